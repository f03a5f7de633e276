// CHourlyPrintDialog: the automatic print-outs of the race being timed. Every N laps of the leader
// or every M minutes of race time it sends the report "ResultsOfLap.pmt" with the run ("UniqueID")
// and the leader's completed laps ("LeadLap") to the chosen printer; Preview shows the same
// report for the last completed lap. When it prints is CPrintScheduler's decision.
//
// It follows the run being timed (CActiveRunFollower) only while a trigger is on and only a race:
// switching a trigger on follows the run being timed at once; a new run being timed is followed
// in place of the old one. While following, it reads the leader's laps from the run's lap rows
// and the elapsed time from the server's run-information view ("lgView_RunInfo").
//
// Printer: the default printer is taken silently the first time the dialog shows (none: it stays
// "No printer selected"); Change lets the operator choose. The printer is kept as its name and
// paper size. Profile: "Operator"/"PrintOnLapsCount" (default 10) and "PrintOnTimeCount"
// (default 30), read when the window is made and written when it goes.
//
// Ownership: the operator page owns the dialog; the client, the look, the printer and the printer
// access are lent and outlive it, unless the printer was adopted. Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "client/RMView.h"
#include "console/passings/ActiveRunFollower.h"
#include "console/print/layout/Paper.h"
#include "console/timing/OperatorSideDialog.h"
#include "console/timing/sides/PrintScheduler.h"
#include "controls/QRVDialog.h"

class CParameters;
class CPrintOutPrinter;
class CQRVComboBox;
class CQRVStatic;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CHourlyPrintDialog : public CQRVDialog,
                           public COperatorSideDialog,
                           private CActiveRunListener,
                           private CRMViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10522;
    static constexpr const char* kTemplateName = "ResultsOfLap.pmt";
    static constexpr const char* kSection = "Operator";
    static constexpr const char* kLapsKey = "PrintOnLapsCount";
    static constexpr const char* kMinutesKey = "PrintOnTimeCount";
    static constexpr int kDefaultLaps = 10;
    static constexpr int kDefaultMinutes = 30;

    explicit CHourlyPrintDialog(QWidget* parent = nullptr);
    ~CHourlyPrintDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CPrintOutPrinter* printer);
    BOOL OnInitDialog() override;
    // The system's printers by default.
    void SetPrinterAccess(CPrinterAccess* printers) { m_printers = printers; }
    void SetPrintOutPrinter(CPrintOutPrinter* printer) { m_printer = printer; }
    // A printer the dialog keeps for itself (the console's print preview).
    void AdoptPrintOutPrinter(std::unique_ptr<CPrintOutPrinter> printer);
    CPrintOutPrinter* GetPrintOutPrinter() const { return m_printer; }

    void OnDoNotUseCheck();
    void OnPrintLapCheck();
    void OnPrintTimeCheck();
    void OnSelectPrinter();
    void OnPreviewButton();
    // The default printer without asking (none: nothing changes), else the print dialog.
    void SelectPrinter(bool useDefault);
    // One print request for the run followed; nothing without one.
    void MakePrintOut(const CParameters& parameters, bool preview);

    // ---- COperatorSideDialog ----
    void Show() override;
    bool IsShown() const override { return isVisible(); }
    void Disconnect() override;

    const CPrintScheduler& GetScheduler() const { return m_scheduler; }
    const CActiveRunFollower& GetFollower() const { return m_follower; }
    const std::string& GetPrinterName() const { return m_printerName; }
    QRadioButton* GetOffRadio() const { return m_off; }
    QRadioButton* GetLapsRadio() const { return m_laps; }
    QRadioButton* GetMinutesRadio() const { return m_minutes; }
    QSpinBox* GetLapsSpin() const { return m_lapsCount; }
    QSpinBox* GetMinutesSpin() const { return m_minutesCount; }
    CQRVComboBox* GetLapChoice() const { return m_lapChoice; }
    QPushButton* GetPreviewButton() const { return m_preview; }
    CQRVStatic* GetPrinterText() const { return m_printerText; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { hide(); }
    void accept() override { hide(); }

private:
    // ---- CActiveRunListener ----
    bool AcceptsRun(const CRun& run) override;
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnRunDisconnected() override;
    void OnLapRowsLoaded(CRMLapView* lapView) override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsCleared() override;
    // ---- CRMViewObserver ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // Follows the run being timed now when a trigger is on and nothing is followed.
    void FollowActiveRun();
    void LetRunInfoGo();
    void Print(int leadLap, bool preview);

    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVStatic* m_printerText = nullptr;
    QPushButton* m_change = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_laps = nullptr;
    QRadioButton* m_minutes = nullptr;
    QSpinBox* m_lapsCount = nullptr;
    QSpinBox* m_minutesCount = nullptr;
    CQRVComboBox* m_lapChoice = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_close = nullptr;

    CRMComm* m_client = nullptr;
    CPrintOutPrinter* m_printer = nullptr;
    std::unique_ptr<CPrintOutPrinter> m_ownedPrinter;
    CPrinterAccess* m_printers = nullptr;
    CActiveRunFollower m_follower;
    CPrintScheduler m_scheduler;
    CRMView* m_runInfo = nullptr;
    int m_elapsedColumn = -1;
    std::string m_printerName;
    SPrinterSettings m_printerSettings;
};
