// CDecoderManager: the timing server's decoder-manager module (module type 3, "Decoder
// Manager"). Every decoder port thread, the decoder UDP service and the decoder protocols post what
// they decode into this module's queue; the module hands it to the lists it owns: the port list
// (CThreadList), the decoder list (CDecoderList), the TSU list (CTSUList). Consoles and plug-ins
// subscribe with DM_CONNECT and then receive every decoder passing, status, warning, port, decoder
// and ping-box change; every decoder passing also goes to the data manager of this process, which
// stores it.
//
// Start: OnInitialize starts the 3-second timer, reads the tune (CDecoderTones), opens the module
// log "DecoderManager", loads "Config/DecoderManager.ini", reads the decoder settings and queues a
// network scan. When the data manager of this process becomes available the module asks it for
// the session key of its passing store; only the first answer makes the ports from the settings
// file and starts them and the UDP service, so no port reads a decoder while no data manager
// stores. Later answers only change the key. Stop: the destructor writes the ports and the decoder
// settings into "DecoderManager.ini", stops every thread, closes the log and saves the file. The
// timebase settings are also saved whenever a console changes them or the first decoder becomes
// the timebase, and the passings held back for restoring are kept in "Data/RestoredPassings.data"
// (CDecoderList), so that neither is lost to a crash; a stop logs how many are still held back.
// That file is this module's alone: the data manager's backups and restores pass over it, so that
// what this module holds and what its file holds never part, whatever the data manager replaced
// before or after its start.
// The data manager's availability reaches the decoder list too: restored passings it has not
// confirmed as stored are held back again when it stops.
//
// Passings reach the data manager in the order of this module's queue: decoder passings are sent
// to it (DM_DATA_ADD_PASSINGS) just before their broadcast to the subscribers (the live results
// wait for the data manager, the subscribers only show them), and the data manager sends the
// passings that other modules add back through this module, which relays them.
//
// Warnings: the module's own, and while it runs those of the server's other services
// (kernel/ServerWarnings.h: a listening port another program holds). Each is a line that begins
// with the local time ("%H:%M:%S - "); it is kept, broadcast
// (DM_WARNING_ADD) and written to the module log, which moves to a new day's file at the first
// warning of a day. At most kMaxWarnings are kept (the oldest go first). The log takes repeats
// the way the kernel's refusal log does (CLogThrottle): warnings that differ only in their
// numbers (a decoder's id, a passing range) are one kind, of which kLogBurst lines a minute are
// written and the rest summed up in one line ("N more like this within 60 s: " and the first of
// them), so a decoder that skips every other passing number cannot grow the log by megabytes. A
// subscriber's log request (DM_LOG) is answered with the newest complete lines of at most
// kMaxLogReply bytes.
//
// Settings of "Config/Server.ini" (read once, at construction): the COM-number table (section
// "SerialPorts", common/SerialDevices.h); section "Decoders", key "SwitchProtocolAccessCode": the
// seven-digit code of the switch-protocol command (none by default: no such command is sent);
// "SetComputerClock" (default 0): 1 lets the computer's clock follow the timebase decoder, which
// needs the right to set the system time (a refusal becomes a warning); without it the server's
// own time of day (the program's clock offset) follows the timebase decoder, the computer's clock
// left alone, until the server stops; "FirmwareSupportAddress":
// where the hint to old decoder firmware sends the operator;
// section "DecoderUDP": the decoder UDP service's ports, destination and serial probe
// (CDecoderUDPSettings).
//
// Who may speak to it: the kernel admits modules of other computers only after their password
// check; of those, every module may subscribe and send the subscriber requests. The internal codes
// (decoded records and the threads' reports, 0x1000 and above) are taken only from the module's
// own threads, that is with this module's own address as sender, and the data manager's codes
// only from the data manager of this process: a peer cannot pass itself off as a decoder or as the
// passing store.
//
// Web pages: "decodermanager/index.html" and "decodermanager/decoders.html" (DecoderWebPages.h).
//
// Ownership: the kernel owns the module; the module owns its lists, the subscriber list, the tone
// table, the warnings and the settings file. Threads: every operation on the module's container
// thread, except the CDecoderPortServices operations, which the port threads and the UDP service
// call from theirs (see there); the lists take no locks.
#pragma once

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/BaseModule.h"
#include "kernel/LogThrottle.h"
#include "kernel/ModuleInformation.h"
#include "kernel/ServerWarnings.h"
#include "platform/Mutex.h"
#include "platform/ThreadAnnotations.h"
#include "platform/Types.h"
#include "server/decoder/DecoderListServices.h"
#include "server/decoder/DecoderPortServices.h"

class CClientList;
class CDecoderList;
class CDecoderTones;
class CIniFile;
class CThreadList;
class CTSUList;
class CWarning;

class CDecoderManager : public CBaseModule,
                        public CDecoderPortServices,
                        public CDecoderListServices,
                        public CServerWarningSink {
public:
    static constexpr WORD kModuleType = 3;
    static constexpr WORD kDataManagerType = 4;
    static constexpr const char* kName = "Decoder Manager";
    static constexpr const char* kLogName = "DecoderManager";
    static constexpr const char* kSettingsFileName = "DecoderManager.ini";
    // The passings held back for restoring, in the data folder.
    static constexpr const char* kRestoredFileName = "RestoredPassings.data";
    static constexpr const char* kServerSection = "Decoders";
    static constexpr const char* kAccessCodeKey = "SwitchProtocolAccessCode";
    static constexpr const char* kSetComputerClockKey = "SetComputerClock";
    static constexpr const char* kFirmwareSupportKey = "FirmwareSupportAddress";
    static constexpr const char* kDefaultFirmwareSupport = "https://www.tarvex.example/support/decoders";
    static constexpr const char* kWebFolder = "decodermanager";
    static constexpr const char* kWebHomePage = "index.html";
    static constexpr const char* kUDPSection = "DecoderUDP";
    static constexpr int kTimerIntervalMs = 3000;
    // A network scan every this many ticks; an automatic synchronisation after this many ticks
    // since the last one.
    static constexpr int kScanTicks = 20;
    static constexpr int kSyncTicks = 20;
    static constexpr size_t kMaxWarnings = 10000;
    static constexpr size_t kLogBurst = 20;
    static constexpr size_t kMaxLogReply = 1024 * 1024;
    static constexpr DWORD kNoSessionKey = 0xFFFFFFFF;

    CDecoderManager();
    // Writes the settings, stops every thread, closes the log, saves the settings file.
    ~CDecoderManager() override;

    static CBaseModule* Create();

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnInitialize() override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    void OnTimer() override;

    // CDecoderManagerServices.
    void BroadcastMessage(const CMessage& message) override;
    void AddWarning(BYTE kind, DWORD decoderId, const std::string& text) override;
    // CServerWarningSink: another service of this server (any thread); queued as a warning.
    void AddServerWarning(const std::string& text) override;

    // CDecoderPortServices, from any thread: the queue, the COM table, the access code.
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override;
    std::string GetSerialDevice(int portNumber) override;
    std::string GetSwitchProtocolAccessCode() override;

    // Asks the UDP service for a network scan; `requested` 1 when a subscriber asked.
    void OnScanNetwork(int requested);

    // CDecoderListServices.
    // Starts a clock synchronisation through the UDP service when a usable timebase decoder
    // exists; false otherwise. Restarts the count to the next automatic one in any case.
    bool SynchronizeDecoders() override;
    void ReconnectPort(DWORD portId) override;
    void ClosePort(DWORD portId) override;
    // Takes the message and pushes it to the thread its first DWORD names (0xFFFFFFFF: the UDP
    // service).
    int SendToThread(std::unique_ptr<CMessage> message) override;
    void SendToDataManager(std::unique_ptr<CMessage> message) override;
    DWORD GetSessionKey() const override { return m_sessionKey; }
    // Null before OnInitialize.
    CDecoderTones* GetTones() override { return m_tones.get(); }
    std::string GetProductName() const override;
    std::string GetFirmwareSupportAddress() const override { return m_firmwareSupportAddress; }
    // The computer's clock only with "SetComputerClock=1" in section "Decoders" of "Server.ini"
    // (a clock the process may not set is reported as a warning); otherwise, and when setting it
    // fails, the program's clock (MoveProgramClock), which every module of the server reads.
    void AdjustComputerClock(INT64 difference) override;
    // The timebase settings into "DecoderManager.ini", saved at once.
    void SaveSettings() override;

    bool IsDataManagerAvailable() const override { return m_dataManagerAvailable; }
    const std::vector<std::unique_ptr<CWarning>>& GetWarnings() const { return m_warnings; }
    CThreadList& GetThreadList() { return *m_threadList; }
    CDecoderList& GetDecoderList() { return *m_decoderList; }
    CTSUList& GetTSUList() { return *m_tsuList; }
    CClientList& GetClients() { return *m_clients; }

protected:
    // The local time in seconds since 1970 (GetTimeOfDay): the warnings' time stamps and the day
    // of the module log.
    virtual DWORD GetLocalSeconds() const;
    // Moves the computer's clock by `difference` microseconds; the error when it cannot. Tests
    // replace it, so that they never touch the real clock.
    virtual std::error_code SetSystemClock(INT64 difference);
    // Moves the program's clock (the clock offset of kernel/Format.h, which GetQRVTimeOfDay and
    // GetTimeOfDay add and the time service hands on to the consoles) by `difference`
    // microseconds. Tests replace it, so that they leave their own process's clock alone.
    virtual void MoveProgramClock(INT64 difference);
    // The clock of the log's repeat windows (monotonic); tests move it.
    virtual CLogThrottle::Clock::time_point GetLogClock() const;

private:
    // What the destructor does: settings written, threads stopped, log closed, file saved.
    void Shutdown();
    std::unique_ptr<CMessage> ProcessOtherModuleMessage(CMessage& message);
    std::unique_ptr<CMessage> ProcessDataManagerMessage(CMessage& message);
    // Decoded records and the threads' reports (0x1000 and above).
    void ProcessInternalMessage(CMessage& message);
    std::unique_ptr<CMessage> ConnectOtherModule(CMessage& message);
    void DisconnectOtherModule(CMessage& message);
    std::unique_ptr<CMessage> OnAllPorts(CMessage& message);
    std::unique_ptr<CMessage> OnAllDecoders(CMessage& message);
    std::unique_ptr<CMessage> OnAllPingBoxes(CMessage& message);
    std::unique_ptr<CMessage> OnAllWarnings(CMessage& message);
    std::unique_ptr<CMessage> GetLogFile(CMessage& message);
    void InternalOnBroadcastMessage(CMessage& message);
    void InternalOnAddWarning(CMessage& message);
    void InternalOnClosePort(CMessage& message);
    void OnAddPassings(CMessage& message);
    void OnGetSessionKey(CMessage& message);
    // One line into the module log: moves the log to the new day's file first, and puts the time
    // before a line that has none (the summaries of repeats).
    void WriteLogLine(const std::string& line);

    // The sender is this module (its threads post with its address).
    bool IsOwnMessage(const CMessage& message) const;
    // The module at that address is the data manager of this process.
    bool IsOwnDataManager(WORD moduleType, DWORD processId, DWORD computerAddress) const;
    // A message to the data manager of this process.
    std::unique_ptr<CMessage> NewDataManagerMessage(WORD code) const;

    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CDecoderList> m_decoderList;
    std::unique_ptr<CThreadList> m_threadList;
    std::unique_ptr<CTSUList> m_tsuList;
    std::unique_ptr<CDecoderTones> m_tones;
    // Made by OnInitialize: settings are written back only when they were read.
    std::unique_ptr<CIniFile> m_settings;
    std::vector<std::unique_ptr<CWarning>> m_warnings;
    DWORD m_logDay = 0;
    CLogThrottle m_logLines;
    int m_scanTicks = 0;
    int m_syncTicks = 0;
    bool m_dataManagerAvailable = false;
    DWORD m_sessionKey = kNoSessionKey;
    bool m_firstSessionKeyPending = true;

    // Read at construction, before any thread runs: no lock.
    std::string m_accessCode;
    bool m_setComputerClock = false;
    std::string m_firmwareSupportAddress;
    // "Config/Server.ini", for the COM table; read by the port threads and the UDP service.
    platform::Mutex m_serverSettingsMutex;
    std::unique_ptr<CIniFile> m_serverSettings GUARDED_BY(m_serverSettingsMutex);
};

// The record through which the server registers the module: any package, type 3.
ModuleInformation DecoderManagerModuleInformation();
