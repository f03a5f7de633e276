// CUploadChampionshipDialog: publishes chosen championships on the online results service. The
// list of every championship (the manager's one ticked when it opens) with a status column, the
// service account (user name and password of CVexolaAccount), and whether the last
// championship's page opens in the web browser after the upload (profile "Vexola" /
// "OpenChampionship", default 1, written when an upload starts). OK queues the ticked rows,
// clears their ticks and hands them to CChampionshipUpload, which logs in and posts them one by
// one; the dialog closes after the last one, or with OK when nothing was ticked. Cancel closes it
// at any time.
//
// The web client is the dialog's own, on the service of section "OnlineService"; the dialog is
// its observer and passes every completion on to the upload.
//
// Registered with the dialog factory under championshiplaunch::kUpload.
//
// Ownership: the client, the look, the list and its championships are lent for the dialog's life.
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/championship/ChampionshipUpload.h"
#include "controls/QRVDialog.h"

class CChampionship;
class CChampionshipCheckModel;
class CChampionshipList;
class CDialogFactory;
class CQRVListCtrl;
class CQRVStatic;
class CRMComm;
class CVexolaWebClient;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CUploadChampionshipDialog : public CQRVDialog,
                                  public CDownloadObserver,
                                  public CChampionshipUploadView {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11267;
    static constexpr int kIdTitle = 11051;
    static constexpr int kIdSubtitle = 11375;
    static constexpr int kIdPicture = 11054;
    static constexpr int kIdUser = 11376;
    static constexpr int kIdPassword = 11377;
    static constexpr int kIdStatus = 11378;
    static constexpr int kIdList = 11374;
    static constexpr int kIdViewAfter = 11391;
    static constexpr int kStatusColumn = 2;
    static constexpr const char* kProfileSection = "Vexola";
    static constexpr const char* kProfileKey = "OpenChampionship";

    // Opens a checked address; the default hands it to the desktop's browser.
    using PageOpener = std::function<void(const std::string& address)>;

    explicit CUploadChampionshipDialog(QWidget* parent = nullptr);
    ~CUploadChampionshipDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                    CChampionship* championship);
    void SetPageOpener(PageOpener opener) { m_opener = std::move(opener); }

    BOOL OnInitDialog() override;
    void FillUploadList();
    void OnOK();

    // CDownloadObserver: the web client's notices; only the completion matters.
    void StatusChange(int /*status*/) override {}
    void UpdateProgress(unsigned /*done*/, unsigned /*total*/) override {}
    void OnDownloadComplete(bool success) override;
    void OnDownloadBegin() override {}

    // CChampionshipUploadView.
    void ShowRowStatus(int row, const char* key) override;
    void ShowStatusLine(const char* key) override;
    void EnableOK(bool enable) override;
    void OpenPage(const std::string& address) override;
    void Close(bool accepted) override;

    CQRVListCtrl* GetList() const { return m_list; }
    CChampionshipCheckModel* GetModel() const { return m_model; }
    QLineEdit* GetUserEdit() const { return m_user; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    CQRVStatic* GetStatusLine() const { return m_status; }
    QCheckBox* GetViewAfterBox() const { return m_viewAfter; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CVexolaWebClient& GetWebClient() { return *m_webClient; }
    const CChampionshipUpload& GetUpload() const { return *m_upload; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CRMComm* m_client = nullptr;
    CChampionshipList* m_championships = nullptr;
    CChampionship* m_championship = nullptr;
    std::unique_ptr<CVexolaWebClient> m_webClient;
    std::unique_ptr<CChampionshipUpload> m_upload;
    PageOpener m_opener;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    CQRVStatic* m_status = nullptr;
    CQRVListCtrl* m_list = nullptr;
    CChampionshipCheckModel* m_model = nullptr;
    QCheckBox* m_viewAfter = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Puts CUploadChampionshipDialog into the factory under championshiplaunch::kUpload.
void RegisterUploadChampionshipDialog(CDialogFactory& factory);
