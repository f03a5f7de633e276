// CDecoderInfoDialog: the decoder status bar at the foot of the timing panel. It tells the
// operator whether a decoder is connected (its name on green, or red), shows the decoder's noise
// as a running graph, the progress while missed passings are fetched from the decoder again, and
// a button to the restore passings dialog while passings are offered. It offers to connect a
// decoder when none appeared within 30 seconds of the start and warns when the shown decoder is
// lost, and while the server's data folder refuses writes it says that changes and passings wait
// for the disk, and when they are on it. What it shows and when its prompts come is
// CDecoderBarState's decision; the bar feeds it
// the decoder-manager client's notices and its own clock, and shows the result.
//
// A double click on the bar opens the decoder connection wizard through the operator page; the
// bar's tooltip names the wizard, so that the operator finds it.
//
// Ownership: a Qt child of the panel's decoder holder; the client, the page and the prompter are
// lent and outlive the bar (it unregisters from the client when it goes). Threads: the
// user-interface thread only.
#pragma once

#include <functional>

#include "client/DMComm.h"
#include "console/timing/sides/DecoderBarState.h"
#include "controls/QRVDialog.h"

class CDMDecoder;
class CLauncherPrompter;
class CTimingHost;
class CQRVButton;
class CQRVHistogramCtrl;
class CQRVProgressBar;
class CRMComm;
class QLabel;
class QTimer;

class CDecoderInfoDialog : public CQRVDialog, public CDMCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10520;
    static constexpr COLORREF kGreen = RGB(0, 128, 0);
    static constexpr COLORREF kRed = RGB(255, 0, 0);
    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr const char* kDiskWaitingKey = "lgLabel_Disk_Waiting";
    static constexpr const char* kDiskWaitingTipKey = "lgMsgGeneral_Disk_Waiting";
    static constexpr const char* kDiskStoredKey = "lgLabel_Disk_Stored";

    explicit CDecoderInfoDialog(QWidget* parent = nullptr);
    ~CDecoderInfoDialog() override;

    BOOL OnInitDialog() override;
    // The client comes from the host's services; the result-manager client is not used.
    void Initialize(CRMComm* client, CQRVInterface* look, CTimingHost* host);
    // Unregisters from the decoder-manager client.
    void OnDestroy();
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // Milliseconds; the steady clock by default.
    void SetClock(CDecoderBarState::Clock clock);
    // Whether a modal window is open is asked here (default: the application's modal widget).
    void SetModalCheck(std::function<bool()> modalOpen) { m_modalOpen = std::move(modalOpen); }

    void UpdatePositions(int width, int height);
    void OnRestoreButton();
    void SelectDecoder(CDMDecoder* decoder);
    void UpdateDecoder();
    // Runs what came due on the clock and arms the timer for the next item.
    void OnTimer();

    // ---- CDMCallback ----
    void OnAllPorts() override;
    void OnAddPort(CDMPort* port) override;
    void OnModifyPort(CDMPort* port) override;
    void OnRemovePort(CDMPort* port) override;
    void OnAllDecoders() override;
    void OnAddDecoder(CDMDecoder* decoder) override;
    void OnModifyDecoder(CDMDecoder* decoder) override;
    void OnAddStatus(CDMStatus* status) override;
    void OnRestoreStatus(DWORD decoderId, DWORD restored, DWORD toRestore) override;
    // The server's changes and passings wait for its disk, or are on it: the name field says so.
    void OnDataFolderState() override;

    const CDecoderBarState& GetState() const { return m_state; }
    QLabel* GetNameField() const { return m_name; }
    QLabel* GetNoiseText() const { return m_noise; }
    CQRVHistogramCtrl* GetHistogram() const { return m_histogram; }
    CQRVProgressBar* GetProgress() const { return m_progress; }
    CQRVButton* GetRestoreButton() const { return m_restore; }
    QTimer* GetTimer() const { return m_timer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    // The decoder as the state reads it; none for a null decoder.
    std::optional<CDecoderBarState::Decoder> Describe(const CDMDecoder* decoder);
    std::optional<CDecoderBarState::Decoder> DescribeShown();
    // The name field, its colours and the noise text as the state says.
    void ShowState();
    void ArmTimer();
    bool IsModalOpen() const;
    CLauncherPrompter& Prompter() const;

    CQRVButton* m_restore = nullptr;
    CQRVProgressBar* m_progress = nullptr;
    QLabel* m_noise = nullptr;
    QLabel* m_name = nullptr;
    CQRVHistogramCtrl* m_histogram = nullptr;
    QTimer* m_timer = nullptr;
    CDMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    std::function<bool()> m_modalOpen;
    CDecoderBarState::Clock m_clock;
    CDecoderBarState m_state;
    bool m_registered = false;
};
