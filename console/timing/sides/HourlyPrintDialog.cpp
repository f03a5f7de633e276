/*
 * Builds the window for the automatic lap print-outs and carries events from the followed run to
 * print requests. The operator's choice sets the scheduler's mode first and then asks m_follower
 * for a run, which AcceptsRun allows only for a race with a trigger on. Once connected, lap rows
 * and notices from m_runInfo feed m_scheduler, and a lap number it returns goes through Print and
 * MakePrintOut to m_printer. Preview takes the same path without asking whether a print is due.
 * The counts are read from the spin boxes at each event, so an edited count works from the next
 * one.
 */
#include "console/timing/sides/HourlyPrintDialog.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "console/print/layout/PrintJob.h"
#include "console/print/output/PrintPreview.h"
#include "console/timing/SideDialogWidgets.h"
#include "console/timing/sides/PrintOutPrinter.h"
#include "controls/Profile.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using sidedialog::Place;
using sidedialog::Tr;
using sidedialog::Units;

// The ranges are set before the stored counts are filled in, because a new QSpinBox stops at 99
// and would cut a stored 250 down. A stored count outside its range is pulled to the nearest end:
// 3 laps becomes 5, and the destructor then writes 5 to the profile.
CHourlyPrintDialog::CHourlyPrintDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent), m_follower(*this) {
    QRV_TRY {
        setObjectName(QStringLiteral("HourlyPrint"));
        setWindowTitle(QStringLiteral("lgTitle_Print_Schedular"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 261, 188).size());
        const sidedialog::SHeaderBand band = sidedialog::PlaceHeaderBand(this, Units(0, 0, 270, 35), 35, 270);
        m_picture = Place(band.picture, 10644, Units(3, 3, 35, 28));
        m_title = Place(band.title, 10623, Units(40, 6, 215, 8));
        m_title->setText(QStringLiteral("lgLabel_Hourly_Printout_Info"));
        m_subtitle = Place(band.subtitle, 10789, Units(55, 16, 200, 16));
        m_subtitle->setText(QStringLiteral("lgLabel_Hourly_Printout_Info_Special"));

        auto* printerGroup =
            Place(new QGroupBox(QStringLiteral("lgLabel_Select_a_Printer"), this), 0, Units(5, 40, 251, 32));
        m_printerText = Place(new CQRVStatic(QStringLiteral("lgLabel_No_Printer_Selected"), this), 10672,
                              Units(12, 54, 170, 8));
        m_change =
            Place(new QPushButton(QStringLiteral("lgButton_Change"), this), 10693, Units(190, 51, 60, 14));
        m_change->setAutoDefault(false);
        (void)printerGroup;

        Place(new QGroupBox(QStringLiteral("lgLabel_PrintEvery"), this), 0, Units(5, 76, 251, 82));
        m_off = Place(new QRadioButton(QStringLiteral("lgButton_Do_Not_Use_Hourly_Print_Outs"), this), 10760,
                      Units(12, 88, 230, 10));
        m_laps = Place(new QRadioButton(QString(), this), 10667, Units(12, 104, 12, 10));
        m_lapsCount = Place(new QSpinBox(this), 10633, Units(26, 102, 45, 14));
        m_lapsCount->setRange(5, 1000);
        Place(new QLabel(QStringLiteral("lgLabel_Laps"), this), 0, Units(76, 105, 60, 8));
        m_minutes = Place(new QRadioButton(QString(), this), 10668, Units(12, 122, 12, 10));
        m_minutesCount = Place(new QSpinBox(this), 10717, Units(26, 120, 45, 14));
        m_minutesCount->setRange(5, 1440);
        Place(new QLabel(QStringLiteral("lgLabel_Minutes"), this), 0, Units(76, 123, 50, 8));
        m_lapChoice = Place(new CQRVComboBox(this), 10669, Units(130, 120, 120, 14));
        m_lapsCount->setEnabled(false);
        m_minutesCount->setEnabled(false);

        sidedialog::PlaceRule(this, Units(0, 163, 270, 1));
        m_preview =
            Place(new QPushButton(QStringLiteral("lgButton_Preview"), this), 12105, Units(130, 169, 60, 14));
        m_preview->setAutoDefault(false);
        m_preview->setEnabled(false);
        m_close = Place(new QPushButton(QStringLiteral("lgButton_Close"), this), 2, Units(195, 169, 60, 14));
        m_close->setDefault(true);

        auto on = [this](QAbstractButton* source, const char* frame, void (CHourlyPrintDialog::*handler)()) {
            // Qt does not support an exception leaving a slot, so the handlers wired here run
            // under QRVRunOutermost, each with its own frame name for the report.
            connect(source, &QAbstractButton::clicked, this, [this, frame, handler] {
                QRVRunOutermost(
                    frame, [this, handler] { (this->*handler)(); }, ReportTo("Tarvex: error"));
            });
        };
        on(m_change, "CHourlyPrintDialog::OnSelectPrinter()", &CHourlyPrintDialog::OnSelectPrinter);
        on(m_off, "CHourlyPrintDialog::OnDoNotUseCheck()", &CHourlyPrintDialog::OnDoNotUseCheck);
        on(m_laps, "CHourlyPrintDialog::OnPrintLapCheck()", &CHourlyPrintDialog::OnPrintLapCheck);
        on(m_minutes, "CHourlyPrintDialog::OnPrintTimeCheck()", &CHourlyPrintDialog::OnPrintTimeCheck);
        on(m_preview, "CHourlyPrintDialog::OnPreviewButton()", &CHourlyPrintDialog::OnPreviewButton);
        connect(m_close, &QPushButton::clicked, this, [this] { hide(); });
        // Read with the window, before its first show, so that a dialog never shown writes back what
        // it read.
        const CProfile* profile = CProfile::GetProgramProfile();
        m_lapsCount->setValue(static_cast<WORD>(
            profile != nullptr ? profile->GetProfileInt(kSection, kLapsKey, kDefaultLaps) : kDefaultLaps));
        m_minutesCount->setValue(static_cast<WORD>(
            profile != nullptr ? profile->GetProfileInt(kSection, kMinutesKey, kDefaultMinutes)
                               : kDefaultMinutes));
    }
    QRV_CATCH("CHourlyPrintDialog::CHourlyPrintDialog()")
}

// Reading the spin boxes here still works, because Qt deletes child widgets in the QWidget
// destructor, which runs after this body.
CHourlyPrintDialog::~CHourlyPrintDialog() {
    QRVRunOutermost(
        "CHourlyPrintDialog::~CHourlyPrintDialog()",
        [this] {
            // The follower stops before the run-information view is released. LetRunInfoGo may run
            // again after an earlier release, since it skips a null view.
            m_follower.Shutdown();
            LetRunInfoGo();
            if (CProfile* profile = CProfile::GetProgramProfile()) {
                profile->WriteProfileInt(kSection, kLapsKey, m_lapsCount->value());
                profile->WriteProfileInt(kSection, kMinutesKey, m_minutesCount->value());
            }
        },
        ReportTo("Tarvex: error"));
}

// A null printer does not displace an adopted one; without an adopted one it leaves m_printer
// null, and MakePrintOut then does nothing. The order of the two lap choices matters, as
// OnNotifyData reads index 0 as the last completed lap and any other index as the next. The
// follower starts last, when the client and the widgets its callbacks use are ready.
void CHourlyPrintDialog::Initialize(CQRVInterface* look, CRMComm* client, CPrintOutPrinter* printer) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        if (printer != nullptr || m_ownedPrinter == nullptr)
            m_printer = printer;
        sidedialog::MakeBold(m_title, look);
        m_lapChoice->Initialize(look);
        m_lapChoice->clear();
        m_lapChoice->addItem(Tr("lgLabel_Last_Completed"));
        m_lapChoice->addItem(Tr("lgLabel_Next_Completed"));
        m_lapChoice->setCurrentIndex(0);
        m_follower.Initialize(client);
    }
    QRV_CATCH("CHourlyPrintDialog::Initialize()")
}

BOOL CHourlyPrintDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        const bool time = m_scheduler.GetMode() == CPrintScheduler::Mode::kMinutes;
        m_minutes->setChecked(time);
        m_minutesCount->setEnabled(time);
        if (m_scheduler.GetMode() == CPrintScheduler::Mode::kOff)
            m_off->setChecked(true);
        m_picture->SetPNG(10746);
        return true;
    }
    QRV_CATCH("CHourlyPrintDialog::OnInitDialog()")
}

void CHourlyPrintDialog::Show() {
    QRV_TRY {
        if (parentWidget() != nullptr) {
            // The size was fixed in the constructor, so rect() is already right before the first
            // show.
            const QPoint centre = parentWidget()->mapToGlobal(parentWidget()->rect().center());
            move(centre - rect().center());
        }
        show();
        raise();
    }
    QRV_CATCH("CHourlyPrintDialog::Show()")
}

void CHourlyPrintDialog::showEvent(QShowEvent* event) {
    CQRVDialog::showEvent(event);
    QRVRunOutermost(
        "CHourlyPrintDialog::showEvent()",
        [this] {
            // The default printer is looked up at each show until a printer has a name; after
            // that, hiding and showing the dialog keeps the operator's choice.
            if (m_printerName.empty())
                SelectPrinter(true);
        },
        ReportTo("Tarvex: error"));
}

// ---- the operator's choices -------------------------------------------------------------------------

void CHourlyPrintDialog::OnDoNotUseCheck() {
    // Only the trigger goes off here. A run already followed stays connected, so its lap rows
    // still move the scheduler's lead lap and Preview keeps working.
    QRV_TRY {
        m_lapsCount->setEnabled(false);
        m_minutesCount->setEnabled(false);
        m_scheduler.SetMode(CPrintScheduler::Mode::kOff);
    }
    QRV_CATCH("CHourlyPrintDialog::OnDoNotUseCheck()")
}

// The mode must be set before FollowActiveRun, because AcceptsRun refuses every run while the mode
// is off. Calling setChecked does not emit clicked, so the handler does not call itself.
void CHourlyPrintDialog::OnPrintLapCheck() {
    QRV_TRY {
        m_laps->setChecked(true);
        m_scheduler.SetMode(CPrintScheduler::Mode::kLaps);
        m_lapsCount->setEnabled(true);
        m_minutesCount->setEnabled(false);
        FollowActiveRun();
    }
    QRV_CATCH("CHourlyPrintDialog::OnPrintLapCheck()")
}

// Coming from another mode, SetMode also drops the count of finished periods, so the next
// elapsed-time report starts it afresh. As with the lap trigger, the mode comes before the request
// for a run.
void CHourlyPrintDialog::OnPrintTimeCheck() {
    QRV_TRY {
        m_minutes->setChecked(true);
        m_scheduler.SetMode(CPrintScheduler::Mode::kMinutes);
        m_minutesCount->setEnabled(true);
        m_lapsCount->setEnabled(false);
        FollowActiveRun();
    }
    QRV_CATCH("CHourlyPrintDialog::OnPrintTimeCheck()")
}

// A run already followed is left alone. Taking it again would pass through OnRunConnected, which
// resets the scheduler, so a mere change from laps to minutes would lose the lead lap and any
// pending lap.
void CHourlyPrintDialog::FollowActiveRun() {
    if (m_client == nullptr || m_follower.GetRunID() != QRV_NO_ID)
        return;
    // Asked again, the follower takes the run being timed now, if this dialog accepts it.
    m_follower.Shutdown();
    m_follower.Initialize(m_client);
}

// Despite the name, the dialog does not stay idle: with a client, the follower is started again at
// once and may take whatever run AcceptsRun allows. With both triggers off that is none.
void CHourlyPrintDialog::Disconnect() {
    QRV_TRY {
        m_follower.Shutdown();
        if (m_client != nullptr)
            m_follower.Initialize(m_client);
    }
    QRV_CATCH("CHourlyPrintDialog::Disconnect()")
}

// ---- the printer ---------------------------------------------------------------------------------------

void CHourlyPrintDialog::OnSelectPrinter() {
    SelectPrinter(false);
}

// With no result, from a cancelled dialog or a missing default printer, the method returns before
// touching any member, so the earlier name, settings and label stay together as they were.
void CHourlyPrintDialog::SelectPrinter(bool useDefault) {
    QRV_TRY {
        CPrinterAccess& printers = m_printers != nullptr ? *m_printers : CPrinterAccess::GetSystem();
        std::optional<SPrinterSettings> chosen;
        if (useDefault) {
            SPrinterSettings settings;
            SPrinterMetrics metrics;
            if (printers.GetDefaultPrinter(settings, metrics))
                chosen = settings;
        } else {
            // The print dialog gets the current settings only when a printer has been chosen
            // before; otherwise null, as m_printerSettings then holds nothing chosen.
            chosen = printers.RunPrintDialog(m_printerName.empty() ? nullptr : &m_printerSettings, this);
        }
        if (!chosen)
            return;
        m_printerSettings = *chosen;
        m_printerName = chosen->printer;
        m_printerText->setText(ToQString(m_printerName));
    }
    QRV_CATCH("CHourlyPrintDialog::SelectPrinter()")
}

// ---- print requests -----------------------------------------------------------------------------------

void CHourlyPrintDialog::OnPreviewButton() {
    QRV_TRY {
        Print(m_scheduler.PreviewLap(), true);
    }
    QRV_CATCH("CHourlyPrintDialog::OnPreviewButton()")
}

// For run 7 and 20 completed laps the report gets UniqueID 7 and LeadLap 20. The run is tested
// before the parameters are built, so that QRV_NO_ID is never sent as a run.
void CHourlyPrintDialog::Print(int leadLap, bool preview) {
    if (m_follower.GetRunID() == QRV_NO_ID)
        return;
    CParameters parameters("UniqueID", m_follower.GetRunID());
    parameters.Add("LeadLap", leadLap);
    MakePrintOut(parameters, preview);
}

// Public, so it tests the run again itself and does not rely on Print. The printer name is written
// both to the job and into its settings, so the two always agree, even when no printer was chosen
// and both are empty.
void CHourlyPrintDialog::MakePrintOut(const CParameters& parameters, bool preview) {
    QRV_TRY {
        if (m_follower.GetRunID() == QRV_NO_ID || m_printer == nullptr)
            return;
        CPrintJob job;
        job.templateName = kTemplateName;
        job.parameters = parameters;
        job.printerName = m_printerName;
        job.printerSettings = m_printerSettings;
        job.printerSettings.printer = m_printerName;
        job.copies = 1;
        job.blackHeader = 0;
        job.useCurrentColumns = 0;
        m_printer->Print(job, preview);
    }
    QRV_CATCH("CHourlyPrintDialog::MakePrintOut()")
}

// Adopting another printer destroys the one adopted before, so m_printer is pointed at the new one
// straight away. A printer lent earlier is merely no longer used.
void CHourlyPrintDialog::AdoptPrintOutPrinter(std::unique_ptr<CPrintOutPrinter> printer) {
    m_ownedPrinter = std::move(printer);
    m_printer = m_ownedPrinter.get();
}

// The preview window is asked for at each request and not kept, so it may come and go between
// print-outs. When there is none, the request is dropped without a message.
void CPreviewPrintOutPrinter::Print(const CPrintJob& job, bool preview) {
    QRV_TRY {
        if (CPrintPreview* target = m_preview ? m_preview() : nullptr)
            target->Print(job, preview ? 1 : 0);
    }
    QRV_CATCH("CPreviewPrintOutPrinter::Print()")
}

// ---- the run being timed ---------------------------------------------------------------------------------

bool CHourlyPrintDialog::AcceptsRun(const CRun& run) {
    return m_scheduler.GetMode() != CPrintScheduler::Mode::kOff && run.GetRunType() == kRunTypeRace;
}

// The scheduler is reset before the lap rows are handed over; the other way round, the lead lap
// just taken from them would be lost and the next row could count as new.
void CHourlyPrintDialog::OnRunConnected(CRun* run, CRMLapView* lapView) {
    QRV_TRY {
        m_scheduler.Reset();
        LetRunInfoGo();
        if (m_client != nullptr && run != nullptr) {
            // m_runInfo must be set before Attach, because OnNotifyStructure and OnNotifyData
            // ignore a view that is not m_runInfo, and the first notices can arrive during Attach.
            m_runInfo = m_client->CreateView("lgView_RunInfo", 0, CParameters("UniqueID", run->GetID()), 0);
            // A view another window holds tells its columns and rows at once.
            CRMViewObserver::Attach(m_runInfo);
        }
        m_preview->setEnabled(true);
        if (lapView != nullptr && lapView->HasAllRows())
            OnLapRowsLoaded(lapView);
    }
    QRV_CATCH("CHourlyPrintDialog::OnRunConnected()")
}

// The scheduler keeps its laps and periods here; OnRunConnected clears them when the next run
// arrives.
void CHourlyPrintDialog::OnRunDisconnected() {
    QRV_TRY {
        LetRunInfoGo();
        m_preview->setEnabled(false);
    }
    QRV_CATCH("CHourlyPrintDialog::OnRunDisconnected()")
}

// The column index belongs to the view just released, so it goes back to -1 and OnNotifyData stays
// idle until the next view tells its structure.
void CHourlyPrintDialog::LetRunInfoGo() {
    if (m_runInfo != nullptr)
        CRMViewObserver::Detach(m_runInfo, 1);
    m_runInfo = nullptr;
    m_elapsedColumn = -1;
}

// Walks from the newest row back: with lead laps 11, 12 and kNoLap at the end, 12 is taken. When
// no row carries a lead lap, the scheduler keeps what it had.
void CHourlyPrintDialog::OnLapRowsLoaded(CRMLapView* lapView) {
    QRV_TRY {
        if (lapView == nullptr)
            return;
        // The newest row that carries a lead lap (a flag row may carry none).
        const auto& rows = lapView->GetRows();
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            if ((*row)->GetLeaderLap() != CPrintScheduler::kNoLap) {
                // This only records the lap and prints nothing, so joining a race under way at
                // lead lap 21 does not print lap 20 late.
                m_scheduler.OnAllRows((*row)->GetLeaderLap());
                return;
            }
    }
    QRV_CATCH("CHourlyPrintDialog::OnLapRowsLoaded()")
}

void CHourlyPrintDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return;
        if (const std::optional<int> lap = m_scheduler.OnLapRow(row->GetLeaderLap(), m_lapsCount->value()))
            Print(*lap, false);
    }
    QRV_CATCH("CHourlyPrintDialog::OnLapRowAdded()")
}

void CHourlyPrintDialog::OnLapRowsCleared() {
    m_scheduler.OnClear();
}

void CHourlyPrintDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == m_runInfo)
            m_elapsedColumn = view->ColumnFind("lgHeader_ElapsedTime");
    }
    QRV_CATCH("CHourlyPrintDialog::OnNotifyStructure()")
}

// There is no timer behind the minutes trigger: a print can come only when the view sends a
// notice. Only the first row that is not the view's own row is read, and a missing cell or time
// there ends the call.
void CHourlyPrintDialog::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view != m_runInfo || m_elapsedColumn < 0 ||
            m_scheduler.GetMode() != CPrintScheduler::Mode::kMinutes)
            return;
        for (const CRMViewRow* row : view->GetRows()) {
            if (row->GetRowID() == CRMViewRow::kOwnRow)
                continue;
            const CRMCell* cell = row->GetCell(m_elapsedColumn);
            if (cell == nullptr)
                return;
            const QRVTIME elapsed = cell->GetTime();
            if (elapsed == QRVTIME_NONE)
                return;
            // The period and the lap choice are read at each notice. Changing the minutes during a
            // race therefore restarts the scheduler's period count.
            if (const std::optional<int> lap =
                    m_scheduler.OnElapsed(elapsed, m_minutesCount->value(), m_lapChoice->currentIndex() != 0))
                Print(*lap, false);
            return;
        }
    }
    QRV_CATCH("CHourlyPrintDialog::OnNotifyData()")
}

// The view itself is going away, so the pointer is dropped without Detach; LetRunInfoGo then finds
// null and leaves it alone.
void CHourlyPrintDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_runInfo) {
        m_runInfo = nullptr;
        m_elapsedColumn = -1;
    }
}
