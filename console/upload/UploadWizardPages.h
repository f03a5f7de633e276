// The upload wizard: the frame CUploadDialog around one CUpload, and its seven pages in order:
// login, run selection, prepare, offline location, save, upload now, finished. What each page
// decides lives in console/upload/UploadWizard.h; the pages show it and drive it from their timers.
// No page goes back: Back stays disabled throughout.
//
// The services a page needs from outside (the service's address and name, the account key, the
// package's cipher, the browser, the folder choice, the operator's messages, the clock) come in one
// CUploadWizardServices, so that tests answer in place of the operator and the network.
//
// Ownership: the frame owns the job and the pages; the pages own their web clients. The clients
// and the look are lent and outlive the wizard. Threads: the user-interface thread.
#pragma once

#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <string>

#include "console/shell/WizardFrames.h"
#include "console/upload/UploadWizard.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/VexolaWebClient.h"

class CDialogFactory;
class CDMComm;
class CLauncherPrompter;
class CQRVProgressBar;
class CQRVStatic;
class CRMTreeCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

struct CUploadWizardServices {
    CVexolaService service;
    CVexolaAccount::Key key = CVexolaAccount::BuiltInKey();
    // The package's key and alphabet, shared with the service.
    CUploadCipher cipher;
    // Shown in the offline page's title.
    std::string serviceName = "Vexola";
    // Opens an address in the browser; null: the system's browser.
    std::function<bool(const std::string& address)> opener;
    // Asks for a folder, starting at `folder`; true with the chosen one. Null: the folder dialog.
    std::function<bool(std::string& folder)> chooseFolder;
    CLauncherPrompter* prompter = nullptr;
    UploadClock clock = SteadyUploadClock();
};

// The base of the seven pages.
class CUploadWizardPage : public CWizardPageCallback {
    Q_OBJECT

public:
    CUploadWizardPage(DWORD templateId, CWizardDialog* wizard);
    void Initialize(CRMComm* client, CQRVInterface* look, CUpload* job,
                    const CUploadWizardServices* services);

    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }

protected:
    CRMComm* m_client = nullptr;
    CUpload* m_job = nullptr;
    const CUploadWizardServices* m_services = nullptr;
};

class CUploadLoginPage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20006;
    explicit CUploadLoginPage(CWizardDialog* wizard);
    ~CUploadLoginPage() override;

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsNextEnabled() override;
    int AutoNavigateToNextPage() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnNewStatic();

    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    CQRVStatic* StatusText() const { return m_status; }
    CQRVStatic* SpinnerText() const { return m_spinnerText; }
    CUploadLogin& Model() { return *m_model; }
    CVexolaWebClient* WebClient() const { return m_web.get(); }

private:
    void Prepare();
    void Refresh();
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    CQRVStatic* m_link = nullptr;
    CQRVStatic* m_status = nullptr;
    CQRVStatic* m_spinnerText = nullptr;
    QTimer m_spinTimer;
    CTextSpinner m_spinner;
    std::unique_ptr<CUploadLogin> m_model;
    std::unique_ptr<CVexolaWebClient> m_web;
};

class CUploadRunPage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20010;
    explicit CUploadRunPage(CWizardDialog* wizard);
    ~CUploadRunPage() override;

    void SetTreeBitmap(int bitmapId) { SetPictureStrip(bitmapId); }
    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int OnNext() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnSelectAllButton();
    void OnDeselectAllButton();

    CRMTreeCtrl* Tree() const { return m_tree; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* DeselectAllButton() const { return m_deselectAll; }
    CUploadRunChoices* Choices() const { return m_choices.get(); }

private:
    void Prepare();
    bool m_prepared = false;
    CRMTreeCtrl* m_tree = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
    std::unique_ptr<CUploadRunChoices> m_choices;
};

class CUploadPreparePage : public CUploadWizardPage, public CUploadObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20009;
    static constexpr int kBuildDelayMs = 100;
    explicit CUploadPreparePage(CWizardDialog* wizard);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int IsNextEnabled() override { return m_ready ? 1 : 0; }
    int IsCancelEnabled() override { return 0; }
    int AutoNavigateToNextPage() override { return m_ready ? 1 : 0; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnStartUpload(DWORD count) override;
    void OnUpdateUpload(DWORD position) override;
    void OnUpdateStatus(std::string text) override;
    void OnAllDataReceived() override;
    void CreateUploadBlock();

    bool IsReady() const { return m_ready; }
    CQRVProgressBar* ProgressBar() const { return m_bar; }
    CQRVStatic* StatusText() const { return m_status; }
    CQRVStatic* SpinnerText() const { return m_spinnerText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CQRVProgressBar* m_bar = nullptr;
    CQRVStatic* m_status = nullptr;
    CQRVStatic* m_spinnerText = nullptr;
    QTimer m_spinTimer;
    CTextSpinner m_spinner;
    bool m_ready = false;
    bool m_started = false;
};

class CUploadOfflinePage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20003;
    explicit CUploadOfflinePage(CWizardDialog* wizard);

    int SkipPage() override;
    void ShowPage(bool shown) override;
    int IsNextEnabled() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnBrowseButton();

    QLineEdit* LocationEdit() const { return m_location; }
    QPushButton* BrowseButton() const { return m_browse; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_noConnection = nullptr;
    QLabel* m_secretNote = nullptr;
    QLineEdit* m_location = nullptr;
    QPushButton* m_browse = nullptr;
};

class CUploadSavePage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20011;
    explicit CUploadSavePage(CWizardDialog* wizard);

    void ShowPage(bool shown) override;
    int IsNextEnabled() override { return m_saved ? 1 : 0; }
    int AutoNavigateToNextPage() override { return m_saved ? 1 : 0; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    bool IsSaved() const { return m_saved; }
    QLabel* ErrorText() const { return m_error; }

private:
    QLabel* m_preparing = nullptr;
    QLabel* m_error = nullptr;
    bool m_saved = false;
    bool m_tried = false;
};

class CUploadNowPage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20008;
    static constexpr int kTickMs = 50;
    explicit CUploadNowPage(CWizardDialog* wizard);
    ~CUploadNowPage() override;

    BOOL OnInitDialog() override;
    int SkipPage() override;
    void ShowPage(bool shown) override;
    int IsNextEnabled() override { return 0; }
    int CancelPage() override;
    int AutoNavigateToNextPage() override;
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnTimer();

    CUploadNow* Model() const { return m_model.get(); }
    CQRVProgressBar* ProgressBar() const { return m_bar; }
    CQRVStatic* StatusText() const { return m_status; }

private:
    void Prepare();
    void Refresh();
    CQRVProgressBar* m_bar = nullptr;
    CQRVStatic* m_label = nullptr;
    CQRVStatic* m_status = nullptr;
    QTimer m_tick;
    std::unique_ptr<CUploadNow> m_model;
    std::unique_ptr<CVexolaWebClient> m_uploadClient;
    std::unique_ptr<CVexolaWebClient> m_progressClient;
};

class CUploadFinishedPage : public CUploadWizardPage {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 20056;
    static constexpr DWORD kPicture = 22065;
    explicit CUploadFinishedPage(CWizardDialog* wizard);

    BOOL OnInitDialog() override;
    void ShowPage(bool shown) override;
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;
    void OnLinkStatic();

    CQRVStatic* Picture() const { return m_picture; }
    CQRVStatic* Message() const { return m_message; }
    CQRVStatic* Link() const { return m_link; }

private:
    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_message = nullptr;
    CQRVStatic* m_link = nullptr;
    SUploadFinished m_outcome;
    bool m_done = false;
};

// Held before the frame, so that the pages, which use them, go first.
struct CUploadWizardParts {
    CUpload m_job;
    CUploadWizardServices m_services;
};

// The upload wizard for one event.
class CUploadDialog : private CUploadWizardParts, public CTableWizardDialog {
public:
    explicit CUploadDialog(const CUploadWizardServices& services);
    ~CUploadDialog() override;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look);
    void SetEventID(DWORD eventId);
    CUpload& GetJob() { return m_job; }

protected:
    void InitializePages() override;
};

// The page of the wizard's entry; null for a class not of this wizard.
CWizardPageCallback* MakeUploadPage(const std::string& pageClass, CWizardDialog* frame, CRMComm* client,
                                    CQRVInterface* look, CUpload* job, const CUploadWizardServices* services);

// The upload wizard's frame: its seven pages in order.
const CWizardFrameInfo& UploadWizardFrame();
