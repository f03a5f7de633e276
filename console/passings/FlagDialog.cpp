/*
 * Moves one flag row of a run to another date and time and sends the changed row through the
 * client. OnInitDialog splits the row's time into a day and a time of that day for the two fields,
 * and GetTime joins the fields again. On OK, accept checks the date text, compares the new time
 * with the row's, asks where needed and leaves the sending to CFlagTime::Commit. The CFlagTime
 * functions keep no state, while the dialog holds on to the lent client and row between the calls.
 */
#include "console/passings/FlagDialog.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/passings/PassingCells.h"
#include "console/passings/PassingPictures.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

// The dialog's size and its header band in the units that Units() turns into widget geometry; the
// controls on the right and at the bottom are placed relative to them.
constexpr int kWidth = 200;
constexpr int kHeight = 122;
constexpr int kBandHeight = 30;

// Day 0 of the record times.
const QDate kFirstDay(1970, 1, 1);

// The flag kind is tested as well as the colour, so a finish or stop row never counts as a Green
// Flag, whatever its colour field holds.
bool IsGreenFlag(const CRMLapViewRow& row) {
    return row.GetRowKind() == SLapRowWire::kRowFlag && row.GetFlagKind() == CPassingCells::kColourFlag &&
           row.GetFlagColour() == CPassingCells::kGreen;
}

}  // namespace

// The kind is tested first because a finish or stop flag has its own picture regardless of colour.
// A colour without a case of its own gets the green picture.
DWORD CFlagTime::HeaderPicture(int colour, int kind) {
    if (kind == CPassingCells::kFinish)
        return CPassingPictures::kHeaderFinish;
    if (kind == CPassingCells::kStop)
        return CPassingPictures::kHeaderStop;
    switch (colour) {
        case CPassingCells::kWarmUp:
            return CPassingPictures::kHeaderWarmUp;
        case CPassingCells::kYellow:
            return CPassingPictures::kHeaderYellow;
        case CPassingCells::kYellowNoCount:
            return CPassingPictures::kHeaderYellowNoCount;
        case CPassingCells::kRed:
            return CPassingPictures::kHeaderRed;
        default:
            return CPassingPictures::kHeaderGreen;
    }
}

// The comparison comes before the request for a copy, so an unchanged time causes no traffic. The
// new time goes into the copy only; `row` is const and still holds its old time on return.
bool CFlagTime::Commit(CRMComm& client, DWORD runId, const CRMLapViewRow& row, QRVTIME time) {
    QRV_TRY {
        if (time == row.GetPassingTime())
            return false;
        CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, row);
        if (copy == nullptr)
            return false;
        copy->SetPassingTime(time);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CFlagTime::Commit()")
}

// Rounds down, where the plain division would round towards zero. For a time of -1 the division
// gives 0 with a negative remainder, so the day becomes -1 and GetTimeOfDay gives kDay - 1. The
// time of day therefore stays within 0 to kDay - 1 before 1970 too.
INT64 CFlagTime::GetDay(QRVTIME time) {
    const INT64 day = time / CQRVTimeEntry::kDay;
    return time % CQRVTimeEntry::kDay < 0 ? day - 1 : day;
}

INT64 CFlagTime::GetTimeOfDay(QRVTIME time) {
    return time - GetDay(time) * CQRVTimeEntry::kDay;
}

QRVTIME CFlagTime::MakeTime(INT64 day, INT64 timeOfDay) {
    return day * CQRVTimeEntry::kDay + timeOfDay;
}

// Comparing the latest passing with the first Green Flag is enough: if the latest lies before it,
// all do. With passings at 100 and 200, moving the only Green Flag to 250 asks; another Green Flag
// at 150 makes the start 150, and nothing is asked.
bool CFlagTime::MustAsk(const std::vector<const CRMLapViewRow*>& rows, const CRMLapViewRow& flag,
                        QRVTIME time) {
    if (!IsGreenFlag(flag) || flag.IsDeleted())
        return false;
    // The run's first Green Flag after the move: this one at its new time, or an earlier one.
    QRVTIME start = time;
    // QRVTIME_NONE means no passing found yet. Without passings the answer is false, as the move
    // can't cost the run any laps.
    QRVTIME latestPassing = QRVTIME_NONE;
    for (const CRMLapViewRow* row : rows) {
        if (row == nullptr || row->IsDeleted() || row->GetPassingTime() == QRVTIME_NONE)
            continue;
        if (row->GetRowKind() == SLapRowWire::kRowFlag) {
            // The flag being moved is skipped by its id, since its row still carries the old time
            // and would otherwise hold `start` back there.
            if (row->GetID() != flag.GetID() && IsGreenFlag(*row))
                start = std::min(start, row->GetPassingTime());
            continue;
        }
        if (latestPassing == QRVTIME_NONE || row->GetPassingTime() > latestPassing)
            latestPassing = row->GetPassingTime();
    }
    // The comparison is strict, so a passing at exactly the start time is enough to move the flag
    // without a question.
    return latestPassing != QRVTIME_NONE && latestPassing < start;
}

// Builds the controls only; the row's values come later, in OnInitDialog. The children are
// parented to the dialog, so Qt deletes them with it. OK is the default button and Cancel gives up
// autoDefault, so that Enter in a field means OK.
CFlagDialog::CFlagDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("FlagDialog"));
        setWindowTitle(QStringLiteral("lgTitle_Adjust_Flag_Time"));
        setModal(true);
        resize(Units(0, 0, kWidth, kHeight).size());

        dialogform::PlaceHeaderBand(this, Units(0, 0, kWidth, kBandHeight));
        auto* rule = new QFrame(this);
        rule->setGeometry(Units(0, kBandHeight, kWidth, 1));
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QStringLiteral("10754"));
        m_picture->setGeometry(Units(kWidth - 34, 2, 30, 26));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setAutoFillBackground(false);
        m_header = new CQRVStatic(QStringLiteral("lgLabel_Change_Flag_Time"), this);
        m_header->setObjectName(QStringLiteral("10623"));
        m_header->setGeometry(Units(8, 10, 140, 10));
        m_header->setAutoFillBackground(false);
        m_header->setAttribute(Qt::WA_TranslucentBackground);

        auto* group = new QGroupBox(QStringLiteral("lgLabel_General"), this);
        group->setGeometry(Units(7, 36, kWidth - 14, 58));
        auto* dateLabel = new QLabel(QStringLiteral("lgLabel_Date:"), this);
        dateLabel->setGeometry(Units(16, 53, 40, 8));
        m_date = new CQRVDatePicker(this);
        m_date->setObjectName(QStringLiteral("FlagDate"));
        m_date->setGeometry(Units(60, 50, 80, 14));
        m_date->setCalendarPopup(true);
        m_date->setMinimumDate(kFirstDay);
        auto* label = new QLabel(QStringLiteral("lgLabel_Time:"), this);
        label->setGeometry(Units(16, 71, 40, 8));
        m_time = new CQRVTimeCtrl(this);
        m_time->setObjectName(QString::number(kTimeControlId));
        m_time->setGeometry(Units(60, 68, 80, 14));
        m_time->SetFormat(true, true, true, 3);
        // The date field holds the day, on every day.
        m_time->SetTimeOfDay(true);

        auto* ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        ok->setObjectName(QStringLiteral("IDOK"));
        ok->setGeometry(Units(kWidth - 114, kHeight - 21, 50, 14));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        cancel->setObjectName(QStringLiteral("IDCANCEL"));
        cancel->setGeometry(Units(kWidth - 57, kHeight - 21, 50, 14));
        cancel->setAutoDefault(false);
        setTabOrder(m_date, m_time);
        setTabOrder(m_time, ok);
        connect(ok, &QPushButton::clicked, this, &CFlagDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &CFlagDialog::reject);
    }
    QRV_CATCH("CFlagDialog::CFlagDialog()")
}

CFlagDialog::~CFlagDialog() = default;

// Without a look the header keeps its present font. Without a client the dialog can still be
// shown, but OK then closes it and sends nothing.
void CFlagDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
        if (look != nullptr)
            m_header->setFont(look->GetBoldFont().GetFont());
    }
    QRV_CATCH("CFlagDialog::Initialize()")
}

// Stores the pointer without touching the fields, so it has to be called before OnInitDialog runs.
// The row is read again in accept and must live until then.
void CFlagDialog::SetPassing(DWORD runId, const CRMLapViewRow* row) {
    m_runId = runId;
    m_row = row;
}

BOOL CFlagDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_row != nullptr) {
            // The day in the date field, the time of that day in the time entry.
            const QRVTIME time = m_row->GetPassingTime();
            // GetTime reverses this step with daysTo, so both must count from kFirstDay; day 1
            // shows as 2 January 1970.
            m_date->setDate(kFirstDay.addDays(CFlagTime::GetDay(time)));
            m_time->SetTime(CFlagTime::GetTimeOfDay(time));
            m_pictureId = CFlagTime::HeaderPicture(m_row->GetFlagColour(), m_row->GetFlagKind());
            m_picture->setPixmap(CPassingPictures::HeaderPicture(m_pictureId));
        }
        m_time->setFocus();
        return 1;
    }
    QRV_CATCH("CFlagDialog::OnInitDialog()")
}

QRVTIME CFlagDialog::GetTime() const {
    return CFlagTime::MakeTime(kFirstDay.daysTo(m_date->date()), m_time->GetEntry().GetTimePart());
}

// `close` starts as true and is cleared only by the two refusals, the incomplete date and the No
// to the question. It lives outside the lambda because a return in there ends just the lambda, and
// the base class's accept is called after it.
void CFlagDialog::accept() {
    bool close = true;
    QRVRunOutermost(
        "CFlagDialog::accept()",
        [this, &close] {
            if (m_client == nullptr || m_row == nullptr)
                return;
            CLauncherPrompter& prompter =
                m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
            // A day begun but not whole ("18.02.7") is not the day the field holds.
            if (!m_date->hasAcceptableInput()) {
                prompter.Tell(CProgramContext::Translate("lgTitle_Adjust_Flag_Time"),
                              IncompleteEntryRefusal("lgLabel_Date:", FromQString(m_date->text())));
                m_date->setFocus();
                close = false;
                return;
            }
            const QRVTIME time = GetTime();
            // An unchanged time closes the dialog without the question, even when the passings
            // already lie before the flag.
            if (time == m_row->GetPassingTime())
                return;
            std::vector<const CRMLapViewRow*> rows;
            const auto& views = m_client->GetLapViews();
            // When the client has no lap view for the run, `rows` stays empty and MustAsk returns
            // false, so the move goes ahead unasked.
            if (auto found = views.find(m_runId); found != views.end() && found->second != nullptr)
                rows.assign(found->second->GetRows().begin(), found->second->GetRows().end());
            if (CFlagTime::MustAsk(rows, *m_row, time)) {
                if (!prompter.AskYesNo(
                        CProgramContext::Translate("lgTitle_Adjust_Flag_Time"),
                        CProgramContext::Translate("lgMsgGeneral_Green_Flag_After_Every_Passing"), true)) {
                    close = false;
                    return;
                }
            }
            // The dialog closes whether or not a row went out; WasSent tells the caller which.
            m_sent = CFlagTime::Commit(*m_client, m_runId, *m_row, time);
        },
        ReportTo("Tarvex: error"));
    if (close)
        CQRVDialog::accept();
}
