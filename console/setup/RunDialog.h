// CRunDialog: the run settings dialog. It creates runs in an event or group (Next sends one and
// starts the next), changes the settings of a run or of the console-wide default run, and edits a
// run copy that a wizard prepared, in place and without sending it. What it decides lives in
// CRunSettingsModel; the dialog shows the model's values and hands the operator's changes to it.
//
// The dialog holds no observer: it shows the mirror as it was at opening and changes data only
// through one synchronisation per OK or Next.
//
// The launchers open it by name ("CRunDialog") with "RunID" (-1 for a new run) and "OwnerID" (the
// event or group of a new run).
//
// Ownership: the client, the look and the in-place copy are lent and must outlive the dialog.
// Threads: the user-interface thread.
#pragma once

#include "console/setup/RunSettingsModel.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CDialogFactory;
class CLauncherPrompter;
class CModifyRun;
class CQRVComboBox;
class CQRVStatic;
class CQRVTimeCtrl;
class CRMComm;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class CRunDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12068;
    static constexpr DWORD kHeaderPicture = 12089;
    static constexpr DWORD kTypePictures = 12315;
    static constexpr int kIdFinishLapsLabel = 12157;
    static constexpr int kIdTimeFormat = 12158;
    static constexpr int kIdFinishTimeLabel = 12159;
    static constexpr int kIdFinishLaps = 12160;
    static constexpr int kIdAnd = 12156;
    static constexpr int kIdFinishTime = 12162;
    static constexpr int kIdRuleTime = 12163;
    static constexpr int kIdStartDate = 12165;
    static constexpr int kIdValueLabel = 12166;
    static constexpr int kIdFinishMode = 12167;
    static constexpr int kIdMinimumLapTime = 12170;
    static constexpr int kIdName = 12171;
    static constexpr int kIdNext = 12172;
    static constexpr int kIdRule = 12173;
    static constexpr int kIdRuleValue = 12174;
    static constexpr int kIdTopX = 12175;
    static constexpr int kIdHeader = 12177;
    static constexpr int kIdPicture = 12178;
    static constexpr int kIdType = 12179;
    static constexpr int kIdStartMethod = 12180;
    static constexpr int kIdStartTime = 12181;
    static constexpr int kIdTopXLabel = 12184;
    static constexpr int kIdCountFirst = 12206;
    static constexpr int kIdNoRaceTimeRed = 12207;
    static constexpr int kIdStartMethodLabel = 12208;
    static constexpr int kIdShortName = 12363;

    explicit CRunDialog(QWidget* parent = nullptr);
    ~CRunDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    // Before the dialog shows: (run id, -1) edits that run, (-1, container id) creates runs.
    void SetViewRow(int runID, int containerID);

    // A run copy prepared by the caller, set after Initialize and before the dialog opens: the
    // dialog shows and writes it and sends nothing.
    CModifyRun* m_pInPlaceRun = nullptr;
    // The name of the group such a run will join, when the group is not stored yet (the wizard).
    std::string m_inPlaceContainerName;

    BOOL OnInitDialog() override;
    void UpdateInformation();
    void UpdateNotQualifiedOptions();
    void UpdateNotQualifiedStatic();
    void UpdateAutoFinish();
    void UpdateSingleCarQualifying();
    void OnSelchangeRunTypeCombo();
    void OnSelchangeNotQualifiedTypeCombo();
    void OnSelChangeFinishCombo();
    // False, with nothing written, when a typed rule number is refused or there is no run.
    bool ApplyChanges();
    void OnOK();
    void OnCancel();
    // Escape and the close box: OnCancel.
    void reject() override;
    void OnNextButton();

    // The start the pickers show, in record seconds; false when it is no valid record time.
    static bool StartOf(const QDate& date, const QTime& time, DWORD& seconds);
    // "HH:mm": the 24-hour clock of every list and view of the console, whatever the desktop's.
    static QString ClockFormat();

    const CRunSettingsModel& GetModel() const { return m_model; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetShortNameEdit() const { return m_shortName; }
    QDateEdit* GetStartDate() const { return m_startDate; }
    QTimeEdit* GetStartTime() const { return m_startTime; }
    QComboBox* GetTypeCombo() const { return m_type; }
    CQRVComboBox* GetStartMethodCombo() const { return m_startMethod; }
    CQRVTimeCtrl* GetMinimumLapTime() const { return m_minimumLapTime; }
    QCheckBox* GetCountFirstCheck() const { return m_countFirst; }
    QCheckBox* GetNoRaceTimeRedCheck() const { return m_noRaceTimeRed; }
    CQRVComboBox* GetFinishModeCombo() const { return m_finishMode; }
    CQRVTimeCtrl* GetFinishTime() const { return m_finishTime; }
    QSpinBox* GetFinishLaps() const { return m_finishLaps; }
    QLabel* GetAndLabel() const { return m_and; }
    CQRVComboBox* GetRuleCombo() const { return m_rule; }
    QLabel* GetValueLabel() const { return m_valueLabel; }
    QLineEdit* GetRuleValueEdit() const { return m_ruleValue; }
    QLabel* GetTopXLabel() const { return m_topXLabel; }
    QLineEdit* GetTopXEdit() const { return m_topX; }
    CQRVTimeCtrl* GetRuleTime() const { return m_ruleTime; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetOKButton() const { return m_ok; }
    CQRVStatic* GetHeaderControl() const { return m_header; }
    // Refusals go to `prompter` (lent, outlives the dialog); message boxes without one.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

private:
    // The model's values into the controls, and back.
    void ShowValues();
    void ReadControls();
    // Tells the operator, and selects the edit, when a typed rule number cannot be taken.
    bool RefuseUnreadableNumber();
    // Tells the operator when the start's date or time shows a part that is not whole.
    bool RefuseIncompleteStart();

    CLauncherPrompter* m_prompter = nullptr;

    CRMComm* m_client = nullptr;
    int m_runID = -1;
    int m_containerID = -1;
    CRunSettingsModel m_model;
    CQRVImageList m_typePictures;
    // While the dialog fills its controls, their change signals are not the operator's.
    bool m_filling = false;

    CQRVStatic* m_header = nullptr;
    CQRVStatic* m_picture = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_shortName = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QComboBox* m_type = nullptr;
    CQRVComboBox* m_startMethod = nullptr;
    CQRVTimeCtrl* m_minimumLapTime = nullptr;
    QCheckBox* m_countFirst = nullptr;
    QCheckBox* m_noRaceTimeRed = nullptr;
    CQRVComboBox* m_finishMode = nullptr;
    QLabel* m_finishTimeLabel = nullptr;
    CQRVTimeCtrl* m_finishTime = nullptr;
    QLabel* m_timeFormat = nullptr;
    QLabel* m_and = nullptr;
    QLabel* m_finishLapsLabel = nullptr;
    QSpinBox* m_finishLaps = nullptr;
    CQRVComboBox* m_rule = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_ruleValue = nullptr;
    QLabel* m_topXLabel = nullptr;
    QLineEdit* m_topX = nullptr;
    CQRVTimeCtrl* m_ruleTime = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Puts the dialog into `factory` as "CRunDialog".
void RegisterRunDialog(CDialogFactory& factory);
