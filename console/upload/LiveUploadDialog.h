// CLiveUploadDialog: the console's modeless live upload window. The operator switches the live
// upload of the result feed to the online service on and off, opens the account settings, and
// follows the worker's last status line and the transfer rate. What it decides lives in
// CLiveUploadControl; the window shows it.
//
// Made once by the wizard facade through the dialog factory ("CLiveUploadDialog") and shown again
// on every later live upload command; OK and Cancel only hide it, so a running upload goes on.
//
// Ownership: the client and the look are lent and outlive the window. Threads: the user-interface
// thread only.
#pragma once

#include <memory>
#include <string>

#include "console/upload/model/LiveUploadControl.h"
#include "controls/QRVDialog.h"

class CQRVStatic;
class CRMComm;
class QCheckBox;
class QLabel;
class QPushButton;

class CLiveUploadDialog : public CQRVDialog, public CLiveUploadView {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 22072;
    static constexpr int kIdAccount = 22356;
    static constexpr int kIdRate = 22354;
    static constexpr int kIdEnable = 22352;
    static constexpr int kIdStatus = 22353;
    static constexpr int kIdSubtitle = 22350;
    static constexpr int kIdTitle = 22349;
    static constexpr int kIdLogo = 22351;
    static constexpr int kLogoPicture = 20057;

    CLiveUploadDialog(CVexolaService service, LiveUploadControlSettings settings, QWidget* parent = nullptr);
    ~CLiveUploadDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    BOOL OnInitDialog() override;
    void OnLiveUploadCheck();
    void OnAccountSettings();
    void OnOK() { hide(); }
    void OnCancel() { hide(); }

    void EnableUploadCheck(bool enable) override;
    void ShowStatus(const std::string& text) override;
    void ShowRate(const std::string& text) override;

    CLiveUploadControl& Control() { return *m_control; }
    QCheckBox* GetEnableCheck() const { return m_enable; }
    QLabel* GetStatus() const { return m_status; }
    QLabel* GetRate() const { return m_rate; }
    QPushButton* GetAccountButton() const { return m_account; }
    QPushButton* GetOkButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override { OnCancel(); }

private:
    std::unique_ptr<CLiveUploadControl> m_control;
    CRMComm* m_client = nullptr;
    CQRVStatic* m_logo = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_rate = nullptr;
    QPushButton* m_account = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_opened = false;
};
