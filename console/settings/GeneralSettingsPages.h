// The five pages of the general settings dialog (CGeneralSettingsDialog), each a child dialog
// that fills the dialog's page area. What they read and write is decided in DefaultRunSettings.h;
// the pages only show it and take the operator's input.
//
// Page contract: Initialize before the page is made ready; OnInitDialog fills the controls from
// the default run the client holds at that moment (the pages' own defaults without one);
// ApplySettings writes the page's values into the editable copy of the default run (the General
// page queues field definitions instead). A page never closes or applies itself: Return and
// Escape do nothing on it.
//
//   CGeneralPage        names of the competitors' eight additional fields, points schemes
//   CRunDefaultsPage    summary of the default run's timing settings, "ClassifiedText"
//   CStartingGridPage   "Ascending", "PoleLeft", "OddRows", "EvenRows", "AlphaNumeric"
//   COvalDefaultsPage   "Enable Oval", "Lineup Method", "Lineup Scheme", sandbagging
//   CDriverIDPage       "DriverID"
//
// Ownership: the client, the look and the launchers are lent by the dialog and outlive the pages.
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <vector>

#include "console/settings/model/DefaultRunSettings.h"
#include "controls/QRVDialog.h"
#include "datamodel/Subjects.h"

class CLauncher;
class CModifyRun;
class CQRVButton;
class CQRVComboBox;
class CQRVStatic;
class CQRVTimeCtrl;
class CRMComm;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// What every page shares: a child window without a frame that ignores Return and Escape.
class CSettingsPage : public CQRVDialog {
    Q_OBJECT

public:
    CSettingsPage(DWORD templateId, QWidget* parent, int widthUnits, int heightUnits);

    // Hands the look to the base dialog and keeps the client.
    void Initialize(CRMComm* client, CQRVInterface* look);
    CRMComm* GetClient() const { return m_client; }

    // Does nothing: only the dialog closes.
    void OnOK() {}
    void OnCancel() {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Return and Escape would end the page as a dialog.
    void done(int) override {}

    CRMComm* m_client = nullptr;
};

class CGeneralPage : public CSettingsPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10001;
    static constexpr int kIdFirstEdit = 10043;
    static constexpr int kIdFirstCheck = 10259;
    static constexpr int kIdShowHeading = 10267;
    static constexpr int kIdEditSchemes = 10032;

    explicit CGeneralPage(QWidget* parent);
    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher);
    BOOL OnInitDialog() override;
    // Queues the changed field definitions; sends nothing.
    void ApplySettings();
    void OnEditSchemesButton();

    QLineEdit* GetEdit(int index) const { return m_edits[static_cast<size_t>(index)]; }
    QCheckBox* GetCheck(int index) const { return m_checks[static_cast<size_t>(index)]; }
    QPushButton* GetEditSchemesButton() const { return m_editSchemes; }

private:
    CLauncher* m_launcher = nullptr;
    std::array<QLineEdit*, DefaultRunSettings::kFieldCount> m_edits{};
    std::array<QCheckBox*, DefaultRunSettings::kFieldCount> m_checks{};
    CQRVStatic* m_showHeading = nullptr;
    QPushButton* m_editSchemes = nullptr;
};

class CRunDefaultsPage : public CSettingsPage, public CRunsObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10006;
    static constexpr int kIdEdit = 10030;
    static constexpr int kIdSummary = 10067;
    static constexpr int kIdClassified = 10270;
    static constexpr int kSummaryRows = 8;
    static constexpr int kColumnWidth = 150;

    explicit CRunDefaultsPage(QWidget* parent);
    ~CRunDefaultsPage() override;
    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher);
    BOOL OnInitDialog() override;
    // The value column from the current default run.
    void UpdateRun();
    // Runs observer: a change of the default run refreshes the summary.
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    void OnEditButton();
    void ApplySettings(CModifyRun& copy);

    QTreeWidget* GetSummary() const { return m_summary; }
    CQRVComboBox* GetClassified() const { return m_classified; }
    QPushButton* GetEditButton() const { return m_edit; }

private:
    CLauncher* m_launcher = nullptr;
    DWORD m_defaultRunId = QRV_NO_ID;
    QPushButton* m_edit = nullptr;
    QTreeWidget* m_summary = nullptr;
    CQRVComboBox* m_classified = nullptr;
};

class CStartingGridPage : public CSettingsPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10007;
    static constexpr int kIdAscend = 10040;
    static constexpr int kIdDescend = 10041;
    static constexpr int kIdLeft = 10050;
    static constexpr int kIdRight = 10053;
    static constexpr int kIdOddRows = 10051;
    static constexpr int kIdEvenRows = 10042;
    static constexpr int kIdStartPositions = 10043;
    static constexpr DWORD kAscendPicture = 10010;
    static constexpr DWORD kDescendPicture = 10012;
    static constexpr DWORD kLeftPicture = 10013;
    static constexpr DWORD kRightPicture = 10014;

    explicit CStartingGridPage(QWidget* parent);
    BOOL OnInitDialog() override;
    void OnAscendButton();
    void OnDescendButton();
    void OnLeftButton();
    void OnRightButton();
    void ApplySettings(CModifyRun& copy);

    CQRVButton* GetAscend() const { return m_ascend; }
    CQRVButton* GetDescend() const { return m_descend; }
    CQRVButton* GetLeft() const { return m_left; }
    CQRVButton* GetRight() const { return m_right; }
    CQRVComboBox* GetOddRows() const { return m_oddRows; }
    CQRVComboBox* GetEvenRows() const { return m_evenRows; }
    CQRVComboBox* GetStartPositions() const { return m_startPositions; }

private:
    void ShowPressed();

    DefaultRunSettings::Grid m_grid;
    CQRVButton* m_ascend = nullptr;
    CQRVButton* m_descend = nullptr;
    CQRVButton* m_left = nullptr;
    CQRVButton* m_right = nullptr;
    CQRVComboBox* m_oddRows = nullptr;
    CQRVComboBox* m_evenRows = nullptr;
    CQRVComboBox* m_startPositions = nullptr;
};

class COvalDefaultsPage : public CSettingsPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10004;
    static constexpr int kIdOval = 10034;
    static constexpr int kIdMethodLabel = 10069;
    static constexpr int kIdSchemeLabel = 10070;
    static constexpr int kIdBackToLastLap = 10023;
    static constexpr int kIdRaceUpToYellow = 10066;
    static constexpr int kIdTrackOrder = 10027;
    static constexpr int kIdCurrentResult = 10026;
    static constexpr int kIdSandbagging = 10271;
    static constexpr int kIdTime = 10272;

    explicit COvalDefaultsPage(QWidget* parent);
    BOOL OnInitDialog() override;
    void OnEnableOvalFeaturesCheck();
    void OnEnableSandBaggingCheck();
    void ApplySettings(CModifyRun& copy);

    QCheckBox* GetOval() const { return m_oval; }
    QRadioButton* GetMethod(int method) const { return method == 1 ? m_backToLastLap : m_raceUpToYellow; }
    QRadioButton* GetScheme(int scheme) const { return scheme == 1 ? m_trackOrder : m_currentResult; }
    QCheckBox* GetSandbagging() const { return m_sandbagging; }
    CQRVTimeCtrl* GetTime() const { return m_time; }
    CQRVStatic* GetMethodLabel() const { return m_methodLabel; }

private:
    // The controls from the state; the state from the radio buttons and the time entry.
    void Show();
    void Take();

    DefaultRunSettings::COvalDefaults m_state;
    QCheckBox* m_oval = nullptr;
    CQRVStatic* m_methodLabel = nullptr;
    CQRVStatic* m_schemeLabel = nullptr;
    QRadioButton* m_backToLastLap = nullptr;
    QRadioButton* m_raceUpToYellow = nullptr;
    QRadioButton* m_trackOrder = nullptr;
    QRadioButton* m_currentResult = nullptr;
    QCheckBox* m_sandbagging = nullptr;
    CQRVTimeCtrl* m_time = nullptr;
};

class CDriverIDPage : public CSettingsPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10008;
    static constexpr int kIdEnable = 10268;

    explicit CDriverIDPage(QWidget* parent);
    BOOL OnInitDialog() override;
    void ApplySettings(CModifyRun& copy);

    QCheckBox* GetEnable() const { return m_enable; }

private:
    QCheckBox* m_enable = nullptr;
};
