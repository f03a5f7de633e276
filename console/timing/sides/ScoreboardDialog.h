// CScoreboardDialog: the console's window onto the server's scoreboard feed (the datafeed
// module): whether the feed is on, its serial port and line settings, its TCP port, the optional
// qualifying and race result records with their number of lines, this computer's name and
// address for the scoreboards to connect to, and, refreshed every second while shown, what each
// output (the serial line, every TCP client) has queued and sent. OK sends the settings
// (CDatafeedComm::Synchronize); Cancel sends nothing, and the next show reads the settings afresh.
// While the datafeed module is not connected everything but OK and Cancel is disabled. What the
// controls mean and the statistics rows are ScoreboardForm's and CScoreboardStatistics' decisions.
//
// Ownership: the operator page owns the dialog; the clients, the look and the prompter are lent
// and outlive it. Threads: the user-interface thread only.
#pragma once

#include "console/timing/OperatorSideDialog.h"
#include "console/timing/sides/ScoreboardForm.h"
#include "controls/QRVDialog.h"

class CDatafeedComm;
class CLauncherPrompter;
class CQRVListCtrl;
class CTimingHost;
class CQRVStatic;
class CRMComm;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTimer;

class CScoreboardDialog : public CQRVDialog, public COperatorSideDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10530;
    static constexpr int kStatisticsMs = 1000;

    explicit CScoreboardDialog(QWidget* parent = nullptr);
    ~CScoreboardDialog() override;

    // The datafeed client comes from the host's services; the result-manager client is not used.
    void Initialize(CRMComm* client, CQRVInterface* look, CTimingHost* host);
    // For a dialog without a page (tests).
    void SetDatafeed(CDatafeedComm* datafeed) { m_datafeed = datafeed; }
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    void UpdateInformation();
    void EnableControls(bool on);
    void OnEnableCheck();
    // False (and nothing changed or sent) when a typed number is refused.
    bool ApplySettings();
    void UpdateStatistics();
    void OnOK();

    // ---- COperatorSideDialog ----
    void Show() override;
    bool IsShown() const override { return isVisible(); }

    QCheckBox* GetEnableCheck() const { return m_enable; }
    QComboBox* GetBaudRate() const { return m_baudRate; }
    QComboBox* GetDataBits() const { return m_dataBits; }
    QComboBox* GetStopBits() const { return m_stopBits; }
    QComboBox* GetParity() const { return m_parity; }
    QComboBox* GetSerialPort() const { return m_serialPort; }
    QLineEdit* GetTcpPort() const { return m_tcpPort; }
    QCheckBox* GetSendQualifying() const { return m_sendQualifying; }
    QCheckBox* GetSendRace() const { return m_sendRace; }
    QSpinBox* GetLines() const { return m_lines; }
    CQRVStatic* GetComputerName() const { return m_computerName; }
    CQRVStatic* GetAddress() const { return m_address; }
    CQRVListCtrl* GetStatisticsList() const { return m_statisticsList; }
    const CScoreboardStatistics& GetStatistics() const { return m_statistics; }
    QTimer* GetTimer() const { return m_timer; }
    QPushButton* GetOKButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void accept() override;
    void reject() override { hide(); }

private:
    SScoreboardRows ReadRows() const;
    CLauncherPrompter& Prompter() const;

    QComboBox* m_baudRate = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_parity = nullptr;
    CQRVStatic* m_tcpLabel = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVStatic* m_picture = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_tcpPort = nullptr;
    QComboBox* m_serialPort = nullptr;
    QCheckBox* m_enable = nullptr;
    CQRVStatic* m_computerName = nullptr;
    CQRVStatic* m_address = nullptr;
    QCheckBox* m_sendQualifying = nullptr;
    QCheckBox* m_sendRace = nullptr;
    QSpinBox* m_lines = nullptr;
    CQRVListCtrl* m_statisticsList = nullptr;
    QStandardItemModel* m_statisticsModel = nullptr;
    QTimer* m_timer = nullptr;
    CDatafeedComm* m_datafeed = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CScoreboardStatistics m_statistics;
};
