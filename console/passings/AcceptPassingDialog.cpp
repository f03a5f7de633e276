/*
 * Asks about passings below the minimum lap time, one at a time. New rows enter the queue by ID in
 * OnLapRowAdded, and the handlers that change the queue end in UpdateDialog, which drops what
 * needs no question, fills in the front row and shows or hides the window. Because only IDs wait,
 * a row may disappear before its turn. The follower supplies the run and its notices, so the queue
 * is valid for one run only.
 */
#include "console/passings/AcceptPassingDialog.h"

#include "client/RMLapViewRow.h"
#include "console/passings/PromptRules.h"
#include "console/timing/SideDialogWidgets.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CAcceptPassingDialog::CAcceptPassingDialog(QWidget* parent)
    : CQuestionPromptDialog(kTemplateId, parent,
                            {.width = 239,
                             .height = 98,
                             .bandWidth = 342,
                             .ruleWidth = 319,
                             .pictureId = 10771,
                             .picture = QRect(5, 5, 30, 25),
                             .questionId = 10770,
                             .question = QRect(45, 7, 190, 24),
                             .detailsId = 10772,
                             .details = QRect(7, 43, 225, 32),
                             .yesId = 10768,
                             .yes = QRect(106, 80, 60, 14),
                             .noId = 10767,
                             .no = QRect(172, 80, 60, 14)}) {
    setObjectName(QStringLiteral("AcceptPassing"));
    setWindowTitle(QStringLiteral("lgTitle_Accept_Passing_Dialog"));
}

// Shutdown calls OnRunDisconnected if a run is still followed, and that virtual call reaches this
// class's override only until this body ends.
CAcceptPassingDialog::~CAcceptPassingDialog() {
    QRVRunOutermost(
        "CAcceptPassingDialog::~CAcceptPassingDialog()", [this] { m_follower.Shutdown(); },
        ReportTo("Tarvex: error"));
}

// Old questions must go first: Yes deletes in the follower's current run, which is no longer the
// one they came from.
void CAcceptPassingDialog::OnRunConnected(CRun* /*run*/, CRMLapView* /*lapView*/) {
    QRV_TRY {
        m_queue.Clear();
        UpdateDialog();
    }
    QRV_CATCH("CAcceptPassingDialog::OnRunConnected()")
}

// The follower has already forgotten its run here, so UpdateDialog finds an empty queue and hides
// the prompt.
void CAcceptPassingDialog::OnRunDisconnected() {
    QRV_TRY {
        m_queue.Clear();
        UpdateDialog();
    }
    QRV_CATCH("CAcceptPassingDialog::OnRunDisconnected()")
}

void CAcceptPassingDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row != nullptr && MinimumLapPrompt::Asks(*row) && m_queue.Add(row->GetID()))
            UpdateDialog();
    }
    QRV_CATCH("CAcceptPassingDialog::OnLapRowAdded()")
}

void CAcceptPassingDialog::OnLapRowsModified(CRMLapView* /*lapView*/,
                                             const std::vector<CRMLapViewRow*>& /*rows*/) {
    QRV_TRY {
        UpdateDialog();
    }
    QRV_CATCH("CAcceptPassingDialog::OnLapRowsModified()")
}

// Only the front is checked; rows behind it are checked when they get there. With 5, 6 and 7
// queued, 5 gone and 6 made valid, the prompt asks about 7.
void CAcceptPassingDialog::UpdateDialog() {
    QRV_TRY {
        // Rows gone, or made valid meanwhile, are not asked about.
        while (!m_queue.IsEmpty() && (Current() == nullptr || !Current()->IsInvalid()))
            m_queue.PopFront();
        const CRun* run = m_follower.GetRun();
        if (m_queue.IsEmpty() || run == nullptr) {
            m_queue.Clear();
            hide();
            return;
        }
        const CRMLapViewRow& row = *Current();
        setWindowTitle(sidedialog::Tr("lgTitle_Passing_Below_MinTime"));
        m_question->setText(ToQString(MinimumLapPrompt::Question(row)));
        m_details->setText(ToQString(MinimumLapPrompt::Details(row, run->GetMinimumLapTime())));
        if (!isVisible()) {
            // Centred only when it was hidden, so a prompt the user has moved stays put from one
            // question to the next.
            if (QWidget* owner = parentWidget())
                move(owner->mapToGlobal(owner->rect().center()) - rect().center());
            show();
        }
    }
    QRV_CATCH("CAcceptPassingDialog::UpdateDialog()")
}

// The question is dropped at once, without waiting for the deletion to come back as a removed row.
void CAcceptPassingDialog::OnYesButton() {
    QRV_TRY {
        const CRMLapViewRow* row = Current();
        if (row == nullptr)
            return;
        if (m_client != nullptr)
            MinimumLapPrompt::Delete(*m_client, m_follower.GetRunID(), *row);
        m_queue.PopFront();
        UpdateDialog();
    }
    QRV_CATCH("CAcceptPassingDialog::OnYesButton()")
}
