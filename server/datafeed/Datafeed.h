// CDatafeed: the timing server's datafeed module (type 0x20, "Datafeed"), registered last. It
// feeds scoreboards with the run being timed: a result-manager client of its own (light set,
// connect parameter 0) follows the run whose active flag is set, three monitors turn that run's
// views and lap rows into Kelsant records, and the output stream sends them over the serial line
// and the scoreboard TCP server.
//
// Consoles talk to it with the datafeed messages (datamodel/DatafeedSettings.h): DF_CONNECT
// subscribes (once per module), DF_DISCONNECT or the module's vanishing unsubscribes; settings
// are answered to anybody, but changes, refreshes and clears are taken from subscribers only.
// Every change of the settings, and a hold after a tie on best lap time, is broadcast to every
// subscriber as DF_SETTINGS_GET; the output statistics go to them every 200 ms while the output
// is on. A message from the result manager is never a datafeed message: it goes to the client.
//
// The run followed (current run) is kept by id and found in the client's mirror when needed, so
// a run that leaves the mirror leaves no dangling pointer. While the output is on, a run stays
// current after its active flag is cleared, until another run becomes active, a refresh names
// another run, or the output is switched off.
//
// Ownership: the kernel owns the module; the module owns the client, the subscriber list, the
// output stream and the monitors. Threads: the module's container thread only (messages, timer
// ticks, module notices and the client's observer calls); no locks. The outputs run threads of
// their own (OutputStream.h).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "datamodel/DatafeedSettings.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "server/datafeed/DatafeedLog.h"
#include "server/datafeed/KelsantHost.h"

class CClientList;
class CKelsantInformation;
class CKelsantPassings;
class CKelsantRaceQual;
class COutputStream;

// The registration record of the datafeed module.
ModuleInformation DatafeedModuleInformation();

class CDatafeed : public CBaseModule, public CRMCommObserver, public CKelsantHost, private CDatafeedLog {
public:
    static constexpr int kTimerIntervalMs = 200;
    static constexpr const char* kLogName = "Datafeed";

    static CBaseModule* Create();

    CDatafeed();
    // Saves the settings, then deletes the monitors, the client, the output stream (closing the
    // outputs) and the subscriber list.
    ~CDatafeed() override;

    // ---- CBaseModule ----
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    // Opens the log, creates the output stream from the settings file, connects the client (connect
    // parameter 0) and starts the 200 ms timer.
    void OnInitialize() override;
    // The client hears of every module first; a vanished module loses its subscription.
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    // While the client is connected: a changed client count empties the serial queue and refreshes
    // the monitors; the race monitor's tick; the heartbeat while no run is active; the statistics
    // to the subscribers while the output is on.
    void OnTimer() override;

    // ---- CRMCommObserver ----
    // The link to the result manager is lost: the monitors leave the run.
    void OnDisconnect() override;
    void OnActiveRunChanged(CRun* run) override;

    // ---- CKelsantHost ----
    void SendKSString(int recordClass, const std::string& text) override;
    void HoldOutputStream() override;
    void TieDetected() override;

    // Moves the monitors to `run` (none: away from the current run, unless the output is on).
    void ChangeToActiveRun(CRun* run);

    // ---- for tests ----
    CRMComm& GetClient() { return *m_client; }
    COutputStream* GetOutputStream() { return m_output.get(); }
    CClientList& GetClientList() { return *m_clients; }
    // The id of the run the monitors follow; 0xFFFFFFFF for none.
    DWORD GetCurrentRunID() const { return m_currentRunId; }

protected:
    // The datafeed messages of any module but the result manager.
    std::unique_ptr<CMessage> ProcessDatafeedMessage(CMessage& message);
    std::unique_ptr<CMessage> OnRequestConnect(CMessage& message);
    void OnDisconnect(CMessage& message);
    std::unique_ptr<CMessage> OnGetSettings(CMessage& message);
    void OnSetSettings(CMessage& message);
    void OnRefreshKelsant(CMessage& message);
    void OnClearKelsant(CMessage& message);

private:
    // CDatafeedLog: the outputs' lines go to the module log with the time of day.
    void WriteLog(const std::string& text) override;

    // Fields 1 to 16 of the settings body.
    void SettingsToMessage(CKXBuffer& message);
    // A DF_SETTINGS_GET with the settings to every subscriber.
    void BroadcastSettings();
    // DF_QUEUE_INFO with the statistics to every subscriber.
    void SendQueuedStringsToGUI();
    // Whether the sender of `message` has subscribed; logs a refusal when not.
    bool IsSubscriber(const CMessage& message, const char* what);
    // The current run in the client's mirror; none when there is none or it left the mirror.
    CRun* GetCurrentRun();
    void RefreshMonitors();

    std::unique_ptr<CRMComm> m_client;
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<COutputStream> m_output;
    DWORD m_currentRunId = 0xFFFFFFFF;
    // Kept and echoed in the settings body, never read.
    std::array<DWORD, 2> m_reservedPair{};
    std::array<DWORD, 9> m_reservedNine{};
    std::array<std::string, 2> m_reservedText;
    int m_lastClientCount = 0;
    bool m_logOpen = false;
    std::unique_ptr<CKelsantRaceQual> m_raceMonitor;
    std::unique_ptr<CKelsantInformation> m_information;
    std::unique_ptr<CKelsantPassings> m_passings;
};
