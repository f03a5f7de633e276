// CUploadSettingsDialog: shows and changes the organisation's account on the online results
// service (CVexolaAccount: user name and protected password in the server's default run) and opens
// the service's registration page in the browser. OK stores both texts as typed and closes; Cancel
// closes without storing. Without a default run the edits stay empty and OK stores nothing.
//
// Ownership: the client and the look are lent and outlive the dialog. Threads: the user-interface
// thread only.
#pragma once

#include <functional>
#include <string>

#include "console/upload/model/VexolaAccount.h"
#include "controls/QRVDialog.h"

class CQRVStatic;
class CRMComm;
class QLineEdit;
class QPushButton;

class CUploadSettingsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 20001;
    static constexpr int kIdLogo = 20057;
    static constexpr int kIdTitle = 20016;
    static constexpr int kIdSubtitle = 20015;
    static constexpr int kIdUser = 20013;
    static constexpr int kIdPassword = 20014;
    static constexpr int kIdNewUser = 20035;
    // Opens an address in the browser; whether it opened.
    using Opener = std::function<bool(const std::string& address)>;

    explicit CUploadSettingsDialog(QWidget* parent = nullptr);
    ~CUploadSettingsDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    // Null: the system's browser.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    BOOL OnInitDialog() override;
    void ReadSettings();
    void WriteSettings();
    void OnNewStatic();
    void OnOK();
    void OnCancel();

    QLineEdit* GetUserEdit() const { return m_user; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    CQRVStatic* GetNewUserLink() const { return m_newUser; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CRMComm* m_client = nullptr;
    Opener m_opener;
    CQRVStatic* m_logo = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    CQRVStatic* m_newUser = nullptr;
};
