// The decoder connection wizard's windows: the connection page (the found-decoder list, rescan,
// firmware check and the opening of the chosen decoder's port), the decoder information page
// (facts, warnings, time zone, power off, IP settings, another decoder), the decoder address
// dialog and the frame "CConnectDecoderDialog" around the wizard context (registered by
// RegisterDecodersArea, DecodersArea.h). What they decide is DecoderWizardRules.h.
//
// Ownership: the frame owns the context and its pages; the clients, the launcher, the prompter
// and the look are lent and outlive the frame. Threads: the user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/DMComm.h"
#include "console/decoders/model/DecoderWizardRules.h"
#include "console/shell/WizardFrames.h"
#include "console/upload/model/HttpTransfer.h"

class CDatafeedComm;
class CDialogFactory;
class CLauncher;
class CLauncherPrompter;
class CQRVComboBox;
class CQRVListCtrl;
class CQRVStatic;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTimer;

// What the frame hands to both pages.
struct CDecoderWizardContext {
    CDMComm* decoders = nullptr;
    CDatafeedComm* datafeed = nullptr;
    // Opens a decoder's network settings; null: none.
    CLauncher* launcher = nullptr;
    // The operator's answers; null: message boxes.
    CLauncherPrompter* prompter = nullptr;
    // Opens a web page in the default browser; null: the desktop's.
    std::function<void(const std::string& address)> openPage;
    DecoderWizard::CWizardSettings settings;
    // The COM port devices (the server's table); null: "SerialPorts" of the program folder's
    // Config/Server.ini.
    std::function<std::string(int comPort)> serialDevice;

    CLauncherPrompter& Prompter() const;
    void OpenPage(const std::string& address) const;
    std::string SerialDevice(int comPort) const;
};

class CDecoderNameDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22063;
    static constexpr int kIdName = 22317;

    explicit CDecoderNameDialog(QWidget* parent = nullptr);
    ~CDecoderNameDialog() override;

    void Initialize(CRMComm* client, CDMComm* decoders, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void OnOK();
    std::string GetName() const { return m_name; }

    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOKButton() const { return m_ok; }

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    std::string m_name;
};

class CConnectDecoderConnectionPage : public CWizardPageCallback,
                                      public CDMCallback,
                                      public CDownloadObserver,
                                      private DecoderWizard::CDecoderTimers {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22056;
    static constexpr int kIdList = 22222;
    static constexpr int kIdRescan = 22180;
    static constexpr int kIdCheckUpdates = 22315;
    static constexpr int kIdStatus = 22223;

    explicit CConnectDecoderConnectionPage(CWizardDialog* wizard);
    ~CConnectDecoderConnectionPage() override;

    CConnectDecoderConnectionPage* Initialize(CRMComm* client, CQRVInterface* look,
                                              CDecoderWizardContext* context);
    void SetTargetDecoderID(DWORD id);

    BOOL OnInitDialog() override;
    int SkipPage() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override;
    int IsNextEnabled() override;
    int IsCancelEnabled() override;
    int AutoNavigateToNextPage() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnAllPorts() override;
    void OnAddPort(CDMPort* port) override;
    void OnModifyPort(CDMPort* port) override;
    void OnRemovePort(CDMPort* port) override;
    void OnAllDecoders() override;
    void OnAddDecoder(CDMDecoder* decoder) override;
    void OnModifyDecoder(CDMDecoder* decoder) override;
    void OnAllWarnings() override;
    void OnAddWarning(CDMWarning* warning) override;

    void StatusChange(int) override {}
    void UpdateProgress(unsigned, unsigned) override {}
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override {}

    void OnRescanButton();
    void OnCheckForUpdatesButton();
    void OnClkFoundDecoderList();
    void OnDblclkFoundDecoderList();
    // A timer of the connection expired (the page's own timers call it; tests may too).
    void OnTimer(DWORD id);

    int OpenDecoderPort();
    void FillAvailableDecoderList();
    void ScanComPorts();

    // For tests and the frame.
    CQRVListCtrl* GetList() const { return m_list; }
    QStandardItemModel* GetRows() const { return m_rows; }
    CQRVStatic* GetStatus() const { return m_status; }
    // Shown while the server's decoder UDP service cannot listen.
    QLabel* GetNetworkUnavailable() const { return m_networkUnavailable; }
    QPushButton* GetRescanButton() const { return m_rescan; }
    QPushButton* GetCheckButton() const { return m_check; }
    DecoderWizard::CDecoderConnection& GetConnection() { return *m_connection; }
    const std::map<std::string, std::string>& GetComTable() const { return m_comTable; }
    // Selects the row with that item data (the first), or none for an absent one.
    void SelectRow(long data);
    bool IsTimerRunning(DWORD id) const;

private:
    void Start(DWORD id, int milliseconds) override;
    void Stop(DWORD id) override;
    // The item data of the selected row; nothing without a selection.
    std::optional<long> SelectedData() const;
    void ShowStatus();
    // The network notice shown or hidden as the server's warnings say, the list making room.
    void ShowNetworkUnavailable();
    void ApplyRowLooks();
    void FitColumns();

    CRMComm* m_client = nullptr;
    CDecoderWizardContext* m_context = nullptr;
    std::unique_ptr<DecoderWizard::CDecoderConnection> m_connection;
    DWORD m_targetDecoderId = 1;
    bool m_registered = false;
    bool m_filling = false;
    std::map<std::string, std::string> m_comTable;
    std::map<DWORD, QTimer*> m_timers;
    CUrlDownloader m_downloader;
    CHttpFormData m_form;

    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_rows = nullptr;
    QPushButton* m_rescan = nullptr;
    QPushButton* m_check = nullptr;
    CQRVStatic* m_status = nullptr;
    QLabel* m_networkUnavailable = nullptr;
};

class CConnectDecoderCreatePage : public CWizardPageCallback, public CDMCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22053;
    static constexpr int kIdName = 22302;
    static constexpr int kIdList = 22177;
    static constexpr int kIdSelectOther = 22318;
    static constexpr int kIdPowerOff = 22303;
    static constexpr int kIdSettings = 22298;
    static constexpr int kIdWarnings = 22304;
    static constexpr int kIdTimezoneLabel = 22297;
    static constexpr int kIdTimezone = 22296;

    explicit CConnectDecoderCreatePage(CWizardDialog* wizard);
    ~CConnectDecoderCreatePage() override;

    CConnectDecoderCreatePage* Initialize(CRMComm* client, CQRVInterface* look,
                                          CDecoderWizardContext* context);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnAddWarning(CDMWarning* warning) override;
    void OnAddDecoder(CDMDecoder* decoder) override;
    void OnModifyDecoder(CDMDecoder* decoder) override;

    void OnSelendokTimezoneCombo();
    void OnPowerOffButton();
    void OnSettingsButton();
    void OnSelectOtherButton();
    void FillDecoderList();
    void UpdateDecoderInfo();
    // Sends the zone the combo shows to the time base (nothing without one).
    void ApplyTimezone();

    CQRVStatic* GetNameLabel() const { return m_name; }
    CQRVListCtrl* GetList() const { return m_list; }
    QStandardItemModel* GetRows() const { return m_rows; }
    QPushButton* GetPowerOffButton() const { return m_powerOff; }
    QPushButton* GetSettingsButton() const { return m_settings; }
    QPushButton* GetSelectOtherButton() const { return m_selectOther; }
    QListWidget* GetWarnings() const { return m_warnings; }
    CQRVStatic* GetTimezoneLabel() const { return m_timezoneLabel; }
    CQRVComboBox* GetTimezones() const { return m_timezones; }

private:
    CRMComm* m_client = nullptr;
    CDecoderWizardContext* m_context = nullptr;
    bool m_registered = false;

    CQRVStatic* m_name = nullptr;
    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_rows = nullptr;
    QPushButton* m_selectOther = nullptr;
    QPushButton* m_powerOff = nullptr;
    QPushButton* m_settings = nullptr;
    QListWidget* m_warnings = nullptr;
    CQRVStatic* m_timezoneLabel = nullptr;
    CQRVComboBox* m_timezones = nullptr;
};

// Held before the frame, so that the pages, which use it, go first.
struct CDecoderWizardParts {
    CDecoderWizardContext m_context;
};

class CConnectDecoderDialog : private CDecoderWizardParts, public CTableWizardDialog {
public:
    CConnectDecoderDialog(CRMComm* client, CQRVInterface* look, CDecoderWizardContext context);
    ~CConnectDecoderDialog() override;

    CDecoderWizardContext& GetContext() { return m_context; }
};

// The wizard's settings from the console's profile.
DecoderWizard::CWizardSettings ProgramDecoderWizardSettings();
