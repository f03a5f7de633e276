// CConnectServerDialog: the operator picks a timing server of the own package found on the
// network, or types the name or address of its computer, and connects to it. Choosing a found server of
// another product version tells the operator so and leaves the box empty. "Connect" resolves the text (a name
// that resolves to nothing is refused with a message), asks the kernel for the connection and then asks the
// kernel every 100 ms whether it is connected: the dialog ends with OK once it is, and after the 51st tick
// without a connection it says so and "Connect" may be pressed again. Servers that discovery finds
// while the dialog is open join the list. Cancel or Escape ends the program, after a word that
// says so. What it decides lives in ConnectServer.h.
//
// Ownership: the kernel and the look are lent and outlive the dialog. Threads: the user-interface
// thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/ConnectServer.h"
#include "console/shell/ShellDialogs.h"
#include "controls/QRVDialog.h"
#include "kernel/AvailableServer.h"

class CKernelInterface;
class CQRVStatic;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class CConnectServerDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 157;
    static constexpr int kIdComputer = 226;
    static constexpr int kIdPicture = 228;
    static constexpr int kIdComputerLabel = 239;
    static constexpr int kIdConnect = 165;
    static constexpr DWORD kHeaderPicture = 228;

    // Null notice: message boxes.
    CConnectServerDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice = nullptr);
    ~CConnectServerDialog() override;

    // How often the list looks for servers that discovery found since.
    static constexpr int kListRefreshMs = 500;

    // Lists the timing servers of the own package that the kernel found (name and address; each
    // entry keeps its record), in the order of their texts; the box's field starts empty.
    BOOL OnInitDialog() override;
    // Adds the servers found since, each at its place in the order; what is typed stays.
    void RefreshServers();
    // Cancel, Escape or the window's close: tells that the program ends, then ends the dialog.
    void reject() override;
    void OnSelChangeServerCombo(int index);
    void OnConnectBtn();
    void OnTimer();
    // Puts the chosen text into the box's edit field (queued after a selection, so the box has
    // finished its own handling first).
    void OnChangeTextMessage();

    // Where the notices go (tests record them).
    void SetNotice(ShellNotice notice) { m_notice = std::move(notice); }
    // Tests resolve without the network.
    void SetResolver(CConnectAttempt::Resolver resolver) { m_resolver = std::move(resolver); }

    const CConnectAttempt& GetAttempt() const { return m_attempt; }
    QComboBox* GetComputerBox() const { return m_computer; }
    QPushButton* GetConnectButton() const { return m_connect; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QTimer* GetTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Notify(NoticeIcon icon, const char* captionKey, const std::string& text);

    CKernelInterface* m_kernel;
    ShellNotice m_notice;
    CConnectAttempt::Resolver m_resolver;
    CConnectAttempt m_attempt;
    std::string m_chosenText = "127.0.0.1";
    std::vector<CAvailableServer> m_servers;
    CQRVStatic* m_picture = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_computer = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_listTimer = nullptr;
};
