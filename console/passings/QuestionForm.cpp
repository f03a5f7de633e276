/*
 * Builds the yes-or-no form that the prompts share and keeps its queue of lap row ids in step with
 * the run. An id leaves the queue through No, through cancelling, or when the lap view drops its
 * row, and each of these paths ends in UpdateDialog, where the derived prompt asks about the new
 * front or hides. Initialize has to run before the first question, because the constructor sets
 * neither client nor picture.
 */
#include "console/passings/QuestionForm.h"

#include <QtWidgets/QPushButton>

#include "console/timing/SideDialogWidgets.h"
#include "controls/QRVStatic.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// No gives up auto-default so that Enter still reaches Yes while No has the focus.
CQuestionPromptDialog::CQuestionPromptDialog(DWORD templateId, QWidget* parent, const SQuestionPlaces& places)
    : CQRVDialog(templateId, parent), m_follower(*this) {
    QRV_TRY {
        using sidedialog::Place;
        using sidedialog::Units;
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setModal(false);
        setFixedSize(Units(0, 0, places.width, places.height).size());
        const sidedialog::SHeaderBand band =
            sidedialog::PlaceHeaderBand(this, Units(0, 0, places.bandWidth, 35), 35, places.ruleWidth);
        auto units = [](const QRect& r) { return Units(r.x(), r.y(), r.width(), r.height()); };
        m_picture = Place(band.picture, places.pictureId, units(places.picture));
        m_picture->setAlignment(Qt::AlignCenter);
        m_question = Place(band.title, places.questionId, units(places.question));
        m_question->setWordWrap(true);
        m_question->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_question->setText(QStringLiteral("lgLabel_Question"));
        band.subtitle->hide();
        m_details = Place(new CQRVStatic(QStringLiteral("lgLabel_PasingTime"), this), places.detailsId,
                          units(places.details));
        m_details->setWordWrap(true);
        m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_yes = Place(new QPushButton(QStringLiteral("lgButton_Yes"), this), places.yesId, units(places.yes));
        m_no = Place(new QPushButton(QStringLiteral("lgButton_No"), this), places.noId, units(places.no));
        m_yes->setDefault(true);
        m_no->setAutoDefault(false);
        connect(m_yes, &QPushButton::clicked, this, [this] {
            // OnYesButton is pure virtual here; the call is made at the click, when the derived
            // prompt is complete. An exception is reported at this point instead of passing into
            // Qt's event loop.
            QRVRunOutermost(
                "CQuestionPromptDialog::CQuestionPromptDialog()", [this] { OnYesButton(); },
                ReportTo("Tarvex: error"));
        });
        connect(m_no, &QPushButton::clicked, this, [this] {
            QRVRunOutermost(
                "CQuestionPromptDialog::CQuestionPromptDialog()", [this] { OnNoButton(); },
                ReportTo("Tarvex: error"));
        });
    }
    QRV_CATCH("CQuestionPromptDialog::CQuestionPromptDialog()")
}

CQuestionPromptDialog::~CQuestionPromptDialog() = default;

// The follower is started last, because its callbacks use the queue and UpdateDialog and so need
// the client and the look in place.
void CQuestionPromptDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_picture->SetPNG(kPicture);
        sidedialog::MakeBold(m_question, look);
        m_follower.Initialize(client);
    }
    QRV_CATCH("CQuestionPromptDialog::Initialize()")
}

// The row is looked up by id at each call, so no pointer outlives a row that the lap view has
// dropped.
const CRMLapViewRow* CQuestionPromptDialog::Current() const {
    const CRMLapView* lapView = m_follower.GetLapView();
    return lapView != nullptr && !m_queue.IsEmpty() ? lapView->RowFind(m_queue.Front()) : nullptr;
}

// Remove tells whether the id was queued; a row that was not leaves the question on screen
// untouched.
void CQuestionPromptDialog::OnLapRowRemoved(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row != nullptr && m_queue.Remove(row->GetID()))
            UpdateDialog();
    }
    QRV_CATCH("CQuestionPromptDialog::OnLapRowRemoved()")
}

void CQuestionPromptDialog::OnLapRowsCleared() {
    QRV_TRY {
        m_queue.Clear();
        UpdateDialog();
    }
    QRV_CATCH("CQuestionPromptDialog::OnLapRowsCleared()")
}

// With rows 12 and 15 queued, No drops 12 and the form asks about 15.
void CQuestionPromptDialog::OnNoButton() {
    QRV_TRY {
        if (m_queue.IsEmpty())
            return;
        m_queue.PopFront();
        UpdateDialog();
    }
    QRV_CATCH("CQuestionPromptDialog::OnNoButton()")
}

// reject() leads here and not to the base dialog, so hiding is left to UpdateDialog finding the
// queue empty.
void CQuestionPromptDialog::OnCancel() {
    QRV_TRY {
        m_queue.Clear();
        UpdateDialog();
    }
    QRV_CATCH("CQuestionPromptDialog::OnCancel()")
}
