// CFeedhost: the feed plug-in's module (type 0x26, "Feedhost"). It keeps its own result-manager
// client, reads "Config/Feedhost.ini" once while it is made (never writing it), owns the output
// ports and the sites of the settings, and drives them once per whole second of the local clock:
// the timer comes every 200 ms, and only the first event of each new second works (every site's
// tick, then every port's rate sample). Each site is built once when the module is made and again
// after every complete data set from the result manager.
//
// The ports' log lines (from their own threads as well) go through a relay to the module's log
// "Feedhost", written on the module's thread at each timer event.
//
// Ownership: the kernel owns the module; the module owns the client, the ports (the registry) and
// the sites. Threads: the module's container thread only; the ports run threads of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "feed/FeedSettings.h"
#include "feed/FeedhostSite.h"
#include "feed/FeedhostWebPages.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "platform/Mutex.h"

inline constexpr WORD kFeedhostModuleType = 0x26;
inline constexpr const char* kFeedhostName = "Feedhost";

// The module record the plug-in hands to its host.
ModuleInformation FeedhostModuleInformation();

// Lines from any thread, written later by the module's thread; at most kMaxPending wait, further
// ones are counted and told as one line.
class CFeedLogRelay {
public:
    static constexpr std::size_t kMaxPending = 1000;
    void Post(std::string text);
    std::vector<std::string> Take();

private:
    platform::Mutex m_mutex;
    std::vector<std::string> m_pending GUARDED_BY(m_mutex);
    std::size_t m_lost GUARDED_BY(m_mutex) = 0;
};

class CFeedhost : public CBaseModule, public CRMCommObserver {
public:
    static constexpr int kTimerIntervalMs = 200;
    static constexpr WORD kResultManagerType = 5;

    static CBaseModule* Create();
    // Reads the settings of the program folder (ports started, sites with their ports), then
    // builds every site.
    CFeedhost();
    // The sites, then the ports (each stopped), then the client.
    ~CFeedhost() override;

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    // Opens the log, connects the client (connect parameter 0) and asks for the 200 ms timer.
    void OnInitialize() override;
    // The client hears of every module; a web server that appears gets the module's registration.
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    void OnTimer() override;
    // The work of one timer event at `now` (local microseconds): once per whole second.
    void OnTimerAt(QRVTIME now);
    void OnAllData() override;

    CFeedPortRegistry::Ports::size_type GetPortCount() const { return m_registry->GetPorts().size(); }
    CFeedPortRegistry& GetRegistry() { return *m_registry; }
    const SFeedSettings& GetSettings() const { return m_settings; }
    std::vector<CRDSOutputStream*> GetStreams() const;
    const std::vector<CFeedhostSite*>& GetSites() const { return m_sites; }
    CRDSOutputPort* PortAdd(int kind, DWORD id) { return m_registry->PortAdd(kind, id); }
    bool PortDelete(DWORD id) { return m_registry->PortDelete(id, GetStreams()); }
    int GetTestPageSize() const { return m_testPageSize; }
    void SetTestPageSize(int size) { m_testPageSize = size; }
    // Whole seconds worked so far (for tests).
    int GetSecondsWorked() const { return m_secondsWorked; }
    CRMComm& GetClient() { return *m_client; }
    CFeedAdminAccess& GetAdminAccess() { return *m_access; }

    // The tables of the home page: the sites, the ports with their forms (`formFields`, such as a
    // hidden token, goes into each), the statistics of every port and client, and the debug
    // section (empty).
    std::string GetSitesAsHTML() const;
    std::string GetPortsAsHTML(const std::string& formFields = {}) const;
    std::string GetStatisticsAsHTML() const;
    std::string GetDebugInfoAsHTML() const { return {}; }

private:
    void FlushLog();

    std::shared_ptr<CFeedLogRelay> m_log = std::make_shared<CFeedLogRelay>();
    bool m_logOpen = false;
    std::unique_ptr<CRMComm> m_client;
    std::unique_ptr<CFeedPortRegistry> m_registry;
    std::unique_ptr<CFeedAdminAccess> m_access;
    SFeedSettings m_settings;             // owns the sites
    std::vector<CFeedhostSite*> m_sites;  // settings order
    int m_testPageSize = 0;
    QRVTIME m_lastSecond = -1;
    int m_secondsWorked = 0;
};
