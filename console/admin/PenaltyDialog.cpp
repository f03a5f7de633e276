/*
 * Edits the corrections of queued competitors one at a time, by showing each result without and
 * with its correction. Connect() opens a results view of the run; its structure notice supplies
 * the column numbers and its renewed data makes PrepareNextObjext() fill the controls for the head
 * of the queue. OK and Next go through CommitCurrentObject(), which turns the controls back into
 * corrections and synchronises the client. m_shownId ties the steps together: storing is possible
 * only while it equals the head of the queue, and 0xFFFFFFFF means that nothing is shown.
 */
#include "console/admin/PenaltyDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;

// Room for any points text the dialog writes or an operator types: a cut text would be read back
// as another number and stored as a changed correction.
constexpr int kPointsLength = 24;

QLabel* Arrow(QWidget* parent) {
    auto* arrow = new QLabel(QStringLiteral("\u2192"), parent);
    arrow->setAlignment(Qt::AlignCenter);
    return arrow;
}

}  // namespace

// Spin boxes report through textChanged rather than valueChanged, so an emptied field is noticed
// as well. UpdateButtons() uses m_next and m_ok and so must come after they are made.
CPenaltyDialog::CPenaltyDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Correction"));
        auto* layout = new QVBoxLayout(this);

        // The header band: the competitor and the information line.
        QFrame* band = dialogform::MakeHeaderBand(this);
        auto* bandLayout = new QVBoxLayout(band);
        m_line = new QLabel(band);
        m_line->setObjectName(QStringLiteral("12147"));
        m_info = new QLabel(band);
        m_info->setObjectName(QStringLiteral("12146"));
        bandLayout->addWidget(m_line);
        bandLayout->addWidget(m_info);
        layout->addWidget(band);

        auto* general = new QGroupBox(Tr("lgLabel_General"), this);
        auto* grid = new QGridLayout(general);
        grid->addWidget(new QLabel(Tr("lgLabel_Correct_the_Results"), general), 0, 1, 1, 3);
        grid->addWidget(new QLabel(Tr("lgLabel_Correction"), general), 0, 4);
        auto timeRow = [&](int row, const char* label, CQRVTimeCtrl*& before, CQRVTimeCtrl*& after,
                           QLabel*& text, bool hours) {
            // Builds one row: the uncorrected time, an arrow, the corrected time and the
            // difference as text. The control pointers are taken by reference so that the members
            // get set. The uncorrected field is disabled, so only the other one needs a change
            // signal.
            grid->addWidget(new QLabel(Tr(label), general), row, 0);
            before = new CQRVTimeCtrl(general);
            before->SetFormat(hours, true, true, 3);
            before->setEnabled(false);
            after = new CQRVTimeCtrl(general);
            after->SetFormat(hours, true, true, 3);
            text = new QLabel(general);
            grid->addWidget(before, row, 1);
            grid->addWidget(Arrow(general), row, 2);
            grid->addWidget(after, row, 3);
            grid->addWidget(text, row, 4);
            connect(after, &CQRVTimeCtrl::valueChanged, this, [this] { OnChange(); });
        };
        timeRow(1, "lgLabel_Total_Time:", m_totalOld, m_totalNew, m_totalText, true);
        grid->addWidget(new QLabel(Tr("lgLabel_Laps:"), general), 2, 0);
        m_lapsOld = new QLineEdit(general);
        m_lapsOld->setEnabled(false);
        m_lapsOld->setMaxLength(4);
        m_lapsNew = new QSpinBox(general);
        m_lapsNew->setRange(0, 9999);
        m_lapsText = new QLabel(general);
        grid->addWidget(m_lapsOld, 2, 1);
        grid->addWidget(Arrow(general), 2, 2);
        grid->addWidget(m_lapsNew, 2, 3);
        grid->addWidget(m_lapsText, 2, 4);
        connect(m_lapsNew, &QSpinBox::textChanged, this, [this] { OnChange(); });
        timeRow(3, "lgLabel_Best_Laptime:", m_bestOld, m_bestNew, m_bestText, false);
        grid->addWidget(new QLabel(Tr("lgLabel_Points:"), general), 4, 0);
        m_pointsOld = new QLineEdit(general);
        m_pointsOld->setEnabled(false);
        m_pointsOld->setMaxLength(kPointsLength);
        m_pointsNew = new QLineEdit(general);
        m_pointsNew->setMaxLength(kPointsLength);
        m_pointsText = new QLabel(general);
        grid->addWidget(m_pointsOld, 4, 1);
        grid->addWidget(Arrow(general), 4, 2);
        grid->addWidget(m_pointsNew, 4, 3);
        grid->addWidget(m_pointsText, 4, 4);
        connect(m_pointsNew, &QLineEdit::textChanged, this, [this] { OnChange(); });
        grid->setColumnMinimumWidth(4, 120);
        layout->addWidget(general);

        auto* other = new QGroupBox(Tr("lgLabel_Other"), this);
        auto* otherGrid = new QGridLayout(other);
        m_positionCheck = new QCheckBox(Tr("lgLabel_Correct_Position"), other);
        m_position = new QSpinBox(other);
        m_position->setRange(0, 9999);
        m_position->setEnabled(false);
        otherGrid->addWidget(m_positionCheck, 0, 0);
        otherGrid->addWidget(m_position, 0, 1);
        auto* note = new QLabel(Tr("lgLabel_Position_Penalty_Note"), other);
        note->setWordWrap(true);
        otherGrid->addWidget(note, 1, 0, 1, 2);
        otherGrid->addWidget(new QLabel(Tr("lgLabel_Comment:"), other), 2, 0);
        m_comment = new QLineEdit(other);
        otherGrid->addWidget(m_comment, 3, 0, 1, 2);
        connect(m_positionCheck, &QCheckBox::toggled, this, [this] { OnPositionCheck(); });
        connect(m_position, &QSpinBox::textChanged, this, [this] { OnChange(); });
        layout->addWidget(other);

        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        m_next = new QPushButton(Tr("lgButton_Next"), this);
        m_next->setObjectName(QStringLiteral("12145"));
        m_ok = new QPushButton(Tr("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("1"));
        m_cancel = new QPushButton(Tr("lgButton_Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        for (QPushButton* button : {m_next, m_ok, m_cancel}) {
            // Qt makes buttons in a dialog auto-default, which lets a focused button take the
            // Enter key. Turning that off leaves the choice to the default flag, which
            // UpdateButtons() moves between Next and OK.
            button->setAutoDefault(false);
            buttons->addWidget(button);
        }
        m_ok->setDefault(true);
        layout->addLayout(buttons);
        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        UpdateButtons();
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CPenaltyDialog::CPenaltyDialog()")
}

// Leaves the view if done() has not already done so. The child widgets still exist at this point,
// which Disconnect() needs because it updates the buttons.
CPenaltyDialog::~CPenaltyDialog() {
    QRVRunOutermost(
        "CPenaltyDialog::~CPenaltyDialog()", [this] { Disconnect(); },
        ReportTo("The correction dialog did not leave its view"));
}

void CPenaltyDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CPenaltyDialog::Initialize()")
}

BOOL CPenaltyDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        setWindowTitle(Tr("lgTitle_Correction"));
        m_info->setText(Tr("lgLabel_Penalty_Info"));
        CQRVInterface* look = GetInterface();
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_line->setFont(look->GetBoldFont().GetFont());
        return true;
    }
    QRV_CATCH("CPenaltyDialog::OnInitDialog()")
}

// Drops an earlier view first, so at most one is attached. With no client or an unknown run,
// m_view stays null and PrepareNextObjext() refuses to show anything. m_view is set before
// Attach() because the handlers ignore a view that is not m_view, which would include a notice
// sent while attaching.
void CPenaltyDialog::Connect(DWORD runId) {
    QRV_TRY {
        Disconnect();
        m_runId = runId;
        if (m_client == nullptr || m_client->RunFind(runId) == nullptr)
            return;
        CParameters parameters("UniqueID", runId);
        parameters.Add("ExtraColumns", 1);
        m_view = m_client->CreateView("lgView_Results", 0, parameters, 0);
        Attach(m_view);
    }
    QRV_CATCH("CPenaltyDialog::Connect()")
}

// Can be repeated, as the detaching is skipped without a view. Resetting m_shownId disables OK and
// Next, and the column numbers go back to -1 because they belong to the view just left.
void CPenaltyDialog::Disconnect() {
    QRV_TRY {
        if (m_view != nullptr)
            Detach(m_view, 1);
        m_view = nullptr;
        m_shownId = 0xFFFFFFFF;
        m_totalColumn = m_lapsColumn = m_bestColumn = m_positionColumn = -1;
        UpdateButtons();
    }
    QRV_CATCH("CPenaltyDialog::Disconnect()")
}

// Must run before the data is shown: PrepareNextObjext() reads a cell only through these numbers
// and takes a negative one as a column that is not there.
void CPenaltyDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_view)
            return;
        m_totalColumn = view->ColumnFind("lgHeader_TotalTm");
        m_lapsColumn = view->ColumnFind("lgHeader_Laps");
        m_bestColumn = view->ColumnFind("lgHeader_BestTm");
        m_positionColumn = view->ColumnFind("lgHeader_Pos");
    }
    QRV_CATCH("CPenaltyDialog::OnNotifyStructure()")
}

// This is also the second chance for a competitor whose row was not yet in the view when Next
// asked for it.
void CPenaltyDialog::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        // Only a renewed row set resets the controls; single row changes leave the operator's edits.
        if (view == m_view && kind == ENotifyKind::All)
            PrepareNextObjext();
    }
    QRV_CATCH("CPenaltyDialog::OnNotifyData()")
}

// The view itself is going away, so it is only forgotten and not detached from. Clearing m_shownId
// blocks storing from controls that no longer have a view behind them.
void CPenaltyDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_view) {
        m_view = nullptr;
        m_shownId = 0xFFFFFFFF;
        UpdateButtons();
    }
}

// Returns false with the controls untouched unless run, competitor, view and row are all found.
// Times, laps and position come from the view's row, points from the competitor. The check box is
// set with its signals blocked, since OnPositionCheck() would enable the position by the tick
// alone. The position's range is set before its value because a spin box clamps to its range.
// m_shownPoints takes the texts back from the fields, so CommitCurrentObject() compares like with
// like. UpdateInformation() is called directly because OnChange() does nothing while the dialog is
// hidden.
bool CPenaltyDialog::PrepareNextObjext() {
    QRV_TRY {
        if (m_queue.IsEmpty() || m_client == nullptr)
            return false;
        CRun* run = m_client->RunFind(m_runId);
        const DWORD head = m_queue.Head();
        CBaseCompetitor* competitor = m_client->CompetitorFind(m_runId, head);
        if (run == nullptr || competitor == nullptr || m_view == nullptr)
            return false;
        const CRMViewRow* row = m_view->RowFind(head);
        if (row == nullptr)
            return false;
        auto cell = [&](int column) { return column >= 0 ? row->GetCell(column) : nullptr; };
        PenaltyModel::RowValues values;
        if (const CRMCell* c = cell(m_totalColumn))
            values.totalTime = c->GetTime();
        if (const CRMCell* c = cell(m_lapsColumn))
            values.laps = c->GetInteger();
        if (const CRMCell* c = cell(m_bestColumn))
            values.bestLap = c->GetTime();
        if (const CRMCell* c = cell(m_positionColumn))
            values.position = c->GetInteger();
        values.points = competitor->GetPoints();
        values.rowCount = static_cast<int>(m_view->GetRows().size());
        values.runFlags = run->GetFlags();
        const PenaltyModel::Shown shown = PenaltyModel::Show(values, PenaltyModel::Of(*competitor));

        m_line->setText(
            ToQString(PenaltyModel::HeadLine(CProgramContext::Translate("lgLabel_Correct_Results_for"),
                                             competitor->GetNumber(), competitor->GetCombinedName())));
        m_totalOld->SetTime(shown.totalUncorrected);
        m_totalNew->SetTime(shown.totalCorrected);
        m_lapsOld->setText(QString::number(shown.lapsUncorrected));
        m_lapsNew->setValue(shown.lapsCorrected);
        m_bestOld->SetTime(shown.bestUncorrected);
        m_bestNew->SetTime(shown.bestCorrected);
        m_positionCheck->setEnabled(shown.positionAllowed);
        {
            const QSignalBlocker block(m_positionCheck);
            m_positionCheck->setChecked(shown.positionChecked);
        }
        m_position->setRange(0, shown.positionMaximum);
        m_position->setValue(shown.position);
        m_position->setEnabled(shown.positionAllowed && shown.positionChecked);
        m_pointsOld->setText(ToQString(PenaltyModel::PointsText(shown.pointsUncorrected)));
        m_pointsNew->setText(ToQString(PenaltyModel::PointsText(shown.pointsCorrected)));
        m_shownPoints = {m_pointsOld->text(), m_pointsNew->text(), competitor->GetPointsCorrection()};
        m_comment->setText(ToQString(shown.comment));
        m_shownId = head;
        UpdateInformation();
        UpdateButtons();
        return true;
    }
    QRV_CATCH("CPenaltyDialog::PrepareNextObjext()")
}

// Spin boxes are read as text and not by value(), since an emptied box still reports its last
// number. Whether a position may be corrected is not stored separately: it is read from the
// enabled state that PrepareNextObjext() gave the check box.
PenaltyModel::Edited CPenaltyDialog::ReadControls() const {
    PenaltyModel::Edited edited;
    edited.totalUncorrected = m_totalOld->GetTime();
    edited.totalCorrected = m_totalNew->GetTime();
    edited.lapsUncorrected = PenaltyModel::ReadInteger(FromQString(m_lapsOld->text()));
    edited.lapsCorrected = PenaltyModel::ReadInteger(FromQString(m_lapsNew->text()));
    edited.bestUncorrected = m_bestOld->GetTime();
    edited.bestCorrected = m_bestNew->GetTime();
    edited.pointsUncorrected = PenaltyModel::ReadNumber(FromQString(m_pointsOld->text()));
    edited.pointsCorrected = PenaltyModel::ReadNumber(FromQString(m_pointsNew->text()));
    edited.positionAllowed = m_positionCheck->isEnabled();
    edited.positionChecked = m_positionCheck->isChecked();
    edited.position = PenaltyModel::ReadInteger(FromQString(m_position->text()));
    edited.comment = FromQString(m_comment->text());
    return edited;
}

// Returns true only after the corrections were written and synchronised; on false the callers keep
// the queue and the dialog as they are. The head test stops controls filled for one competitor
// from being stored to another. The stored position correction is read before the editable copy is
// requested and goes into Commit() with the control values.
bool CPenaltyDialog::CommitCurrentObject() {
    QRV_TRY {
        if (m_queue.IsEmpty() || m_client == nullptr || m_shownId != m_queue.Head())
            return false;
        CBaseCompetitor* competitor = m_client->CompetitorFind(m_runId, m_shownId);
        if (competitor == nullptr)
            return false;
        if (const std::string points = FromQString(m_pointsNew->text()); !PenaltyModel::IsNumber(points)) {
            // Refused before an editable copy is requested, so a mistyped number leaves nothing
            // half written. Focus and selection let the operator type over it at once.
            CMessageBoxPrompter::GetProgramPrompter().Tell(CProgramContext::Translate("lgTitle_Correction"),
                                                           TypedNumberRefusal("lgLabel_Points:", points));
            m_pointsNew->setFocus();
            m_pointsNew->selectAll();
            return false;
        }
        const int storedPosition = competitor->GetPositionCorrection();
        CModifyCompetitor* copy = m_client->CompetitorGetModify(m_runId, m_shownId);
        // Without an editable copy nothing is written or sent, and the dialog stays open.
        if (copy == nullptr)
            return false;
        PenaltyModel::Corrections corrections = PenaltyModel::Commit(ReadControls(), storedPosition);
        // Points as shown keep their correction exactly: a text holds fewer digits than a number.
        if (m_pointsOld->text() == m_shownPoints.uncorrected &&
            m_pointsNew->text() == m_shownPoints.corrected)
            corrections.points = m_shownPoints.correction;
        copy->SetComment(corrections.comment);
        copy->SetTotalTimeCorrection(corrections.totalTime);
        copy->SetLapsCorrection(corrections.laps);
        copy->SetBestLapTimeCorrection(corrections.bestLap);
        copy->SetPositionCorrection(corrections.position);
        copy->SetPointsCorrection(corrections.points);
        m_client->Synchronize();
        return true;
    }
    QRV_CATCH("CPenaltyDialog::CommitCurrentObject()")
}

// Corrections are corrected minus uncorrected: laps of 10 changed to 12 give 2, and changed to 9
// give -1. Position has no such text, as it is entered as a place and not as a difference.
void CPenaltyDialog::UpdateInformation() {
    QRV_TRY {
        const PenaltyModel::Edited edited = ReadControls();
        m_totalText->setText(
            ToQString(PenaltyModel::TimeCorrectionText(edited.totalCorrected - edited.totalUncorrected)));
        m_lapsText->setText(
            ToQString(PenaltyModel::LapsCorrectionText(edited.lapsCorrected - edited.lapsUncorrected)));
        m_bestText->setText(
            ToQString(PenaltyModel::TimeCorrectionText(edited.bestCorrected - edited.bestUncorrected)));
        m_pointsText->setText(
            ToQString(PenaltyModel::PointsCorrectionText(edited.pointsCorrected - edited.pointsUncorrected)));
    }
    QRV_CATCH("CPenaltyDialog::UpdateInformation()")
}

// With two competitors queued, Next is visible and takes Enter; with one, Next is hidden and OK
// takes it. With an empty queue, or while the head is not yet shown, both are disabled.
void CPenaltyDialog::UpdateButtons() {
    const bool shown = !m_queue.IsEmpty() && m_shownId == m_queue.Head();
    const bool more = m_queue.Size() > 1;
    m_next->setVisible(more);
    m_next->setEnabled(shown);
    m_ok->setEnabled(shown);
    m_next->setDefault(more);
    m_ok->setDefault(!more);
}

// Filling the controls also fires their signals. While the dialog is visible, the texts may
// briefly mix two competitors, until PrepareNextObjext() makes its own final update.
void CPenaltyDialog::OnChange() {
    if (IsCreated() && isVisible())
        UpdateInformation();
}

// The head leaves the queue only after it was stored. m_shownId is cleared before the next one is
// prepared, so if that fails, the buttons stay disabled until renewed data brings it up.
void CPenaltyDialog::OnNextButton() {
    QRV_TRY {
        if (!CommitCurrentObject())
            return;
        m_queue.Pop();
        m_shownId = 0xFFFFFFFF;
        UpdateButtons();
        PrepareNextObjext();
    }
    QRV_CATCH("CPenaltyDialog::OnNextButton()")
}

// Both the text check and the storing must succeed, otherwise the dialog stays open with the
// edits. Competitors still waiting behind the head are dropped unchanged. Closing uses the base
// reject(), as OnCancel() does, so the dialog result does not tell stored from cancelled.
void CPenaltyDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (!CommitCurrentObject())
            return;
        m_queue.Clear();
        CQRVDialog::reject();
    }
    QRV_CATCH("CPenaltyDialog::OnOK()")
}

// Calls the base reject() by its full name, because the override below leads back here and would
// recurse without end. Corrections already stored with Next remain.
void CPenaltyDialog::OnCancel() {
    QRV_TRY {
        m_queue.Clear();
        CQRVDialog::reject();
    }
    QRV_CATCH("CPenaltyDialog::OnCancel()")
}

// Qt also calls reject() for the Escape key, so leaving that way empties the queue just as the
// Cancel button does.
void CPenaltyDialog::reject() {
    OnCancel();
}

// The tick alone is enough here: the operator can change it only while the box is enabled, which
// means a position correction is allowed.
void CPenaltyDialog::OnPositionCheck() {
    m_position->setEnabled(m_positionCheck->isChecked());
    OnChange();
}

// Leaves the view before the base class ends the dialog, so that no later data notice refills the
// controls.
void CPenaltyDialog::done(int result) {
    QRV_TRY {
        Disconnect();
        CQRVDialog::done(result);
    }
    QRV_CATCH("CPenaltyDialog::done()")
}
