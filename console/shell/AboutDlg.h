// CAboutDlg: the console's about box (Help, About): the product picture with the notice of
// rights, the legal notice, version, build and release label standing on it, a button that shows
// the end-user agreement and OK. Any key and a right click close it as OK does.
//
// The texts are set once the box opens, and only when the caller gave it the kernel interface;
// without one it shows what the base dialog sets (the picture, the buttons).
//
// Ownership: kernel and look are lent and outlive the box. Threads: the user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "controls/QRVDialog.h"

class CKernelInterface;
class QLabel;
class QPushButton;

class CAboutDlg : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 153;
    // Control ids of the template.
    static constexpr int kIdPicture = 218;
    static constexpr int kIdRights = 214;
    static constexpr int kIdCopyright = 215;
    static constexpr int kIdVersion = 180;
    static constexpr int kIdBuild = 181;
    static constexpr int kIdRelease = 233;
    static constexpr int kIdAgreement = 234;
    static constexpr int kIdOK = 1;
    static constexpr const char* kAgreementCaption = "Software License Agreement";

    // Shows the agreement text under a caption (tests record it; default: a message box).
    using AgreementShower = std::function<void(const std::string& caption, const std::string& text)>;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    void SetKernelInterface(CKernelInterface* kernel) { m_kernel = kernel; }
    void SetAgreementShower(AgreementShower shower) { m_agreementShower = std::move(shower); }

    BOOL OnInitDialog() override;
    // Button 234: the agreement in a message box owned by the box.
    void OnAgreementButton();

    // The end-user agreement with the product's name in it: the agreement, the disclaimer of
    // warranty and the applicable law.
    static std::string GetAgreementText(const std::string& productName);

    QLabel* GetControl(int id) const;
    QPushButton* GetAgreementButton() const { return m_agreement; }
    QPushButton* GetOKButton() const { return m_ok; }

protected:
    // Keys and right clicks reach the box from whichever of its controls has them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* AddLabel(int id, const QRect& units);

    CKernelInterface* m_kernel = nullptr;
    AgreementShower m_agreementShower;
    std::map<int, QLabel*> m_controls;
    QPushButton* m_agreement = nullptr;
    QPushButton* m_ok = nullptr;
};
