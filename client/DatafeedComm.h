// CDatafeedComm: a console's client of the server's datafeed module (module type 0x20), which
// sends the scoreboard records. The console module builds it beside its other clients,
// initialises it once with where notices go, tells it of every module that comes or goes and
// hands it every kernel message (it keeps only those of the datafeed module it is bound to).
//
// Binding: the rule of the data root (ModuleBinding.h), kept apart from the console module's
// connected destination: the first datafeed module that comes up is bound and sent DF_CONNECT;
// a local one takes over from one on another computer (DF_DISCONNECT to the old one first); the
// bound one going away (or its DF_DISCONNECT) unbinds the client, which asks the kernel for the
// module list again. The connect reply makes the client ask for the settings (DF_SETTINGS_GET).
//
// What it keeps: the scoreboard settings record (the settings dialog reads and writes it
// directly; fields the console does not know are carried back unchanged) and the output
// statistics, one CQueueInfo per output (the serial port under its COM number, each TCP client
// under its connection handle). Both outlive a lost link; the next connection's settings replace
// what was edited meanwhile. Requests (settings, refresh, clear) are sent only while connected.
//
// Ownership: the hosting module owns the client; the client owns the statistics. The module is
// not owned.
// Threads: the thread that runs the hosting module (the console's user-interface thread); no
// locks.
#pragma once

#include <functional>
#include <memory>

#include "client/DMRecordMap.h"
#include "datamodel/DatafeedSettings.h"
#include "platform/Types.h"

class CBaseModule;
class CMessage;

// One output of the scoreboard feed in the latest statistics.
struct CQueueInfo {
    DWORD key = 0;
    int port = 0;       // COM number of the serial output (0: closed); -1 for a TCP client
    DWORD address = 0;  // TCP client: IPv4 address, octets in their usual order
    DWORD handle = 0;   // TCP client: the connection handle (= key)
    int inQueue = 0;    // bytes waiting
    int totalSent = 0;  // bytes sent so far
    int dataRate = 0;   // bits per second
    bool seen = false;  // named by the latest statistics message
};

class CDatafeedComm {
public:
    // Where the client tells the console of the datafeed module's notices, with the notice's
    // datafeed code: DF_TIE_DETECTED (the module found a tie on best lap time).
    using CommandSink = std::function<void(DWORD command)>;

    static constexpr DWORD kUnbound = 0xFFFFFFFF;
    static constexpr int kDefaultNumberOfLines = 40;

    explicit CDatafeedComm(CBaseModule* module);
    virtual ~CDatafeedComm();
    CDatafeedComm(const CDatafeedComm&) = delete;
    CDatafeedComm& operator=(const CDatafeedComm&) = delete;

    // ---- the hosting module's calls ----
    void OnInitialize(CommandSink window);
    // Binds, takes over or drops a datafeed module. Returns 0.
    int ModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    void ProcessMessage(CMessage& message);
    // Nonzero from the datafeed module's connect reply until the link is lost.
    int IsConnected() const { return m_connected; }

    // ---- settings ----
    CDatafeedSettingsRecord& GetSettings() { return m_settings; }
    // Sends the settings (SendSettings).
    void Synchronize();
    // While connected: DF_SETTINGS_SET with the settings record.
    void SendSettings();

    // ---- requests ----
    // While connected: asks for the scoreboard output of the run again (-1: no run).
    void RefreshKelsant(int runId);
    // While connected: asks for the scoreboard output to be cleared.
    void ClearKelsant();

    // ---- statistics, in ascending key order with one cursor ----
    CQueueInfo* QueueInfoGetHead();
    CQueueInfo* QueueInfoGetNext();
    CQueueInfo* QueueInfoFind(DWORD key);
    size_t QueueInfoGetCount() const { return m_queueInfo.GetCount(); }

    CBaseModule* GetModule() const { return m_module; }
    DWORD GetBoundProcess() const { return m_boundProcess; }
    DWORD GetBoundComputer() const { return m_boundComputer; }

protected:
    void OnConnect(CMessage& message);
    // Forgets the bound module; with `rediscover` asks the kernel for the module list.
    void OnDisconnect(int rediscover);
    void OnGetSettings(CMessage& message);
    void OnTieDetected(CMessage& message);
    void OnQueueMessage(CMessage& message);

private:
    // A message with that code to the bound datafeed module, sent through the module.
    void SendToDatafeed(WORD code, const std::function<void(CMessage&)>& write = {});

    CBaseModule* m_module;
    CommandSink m_window;
    DWORD m_boundProcess = kUnbound;
    DWORD m_boundComputer = kUnbound;
    int m_connected = 0;
    CDatafeedSettingsRecord m_settings;
    CDMRecordMap<CQueueInfo> m_queueInfo;
};
