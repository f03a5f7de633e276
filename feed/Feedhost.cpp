#include "feed/Feedhost.h"

#include "common/IniFile.h"
#include "common/ProgramContext.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/BuildVersion.h"

namespace {

constexpr BYTE kFeedhostPackageNumber = 5;
constexpr DWORD kFeedhostKernelVersion = kBuildVersion;  // the kernel this plug-in was built with
constexpr DWORD kFeedhostModuleVersion = 0x03000233u;    // 3.0 build 563
constexpr QRVTIME kSecond = 1000000;

}  // namespace

ModuleInformation FeedhostModuleInformation() {
    return MakeModuleInformation(kFeedhostPackageNumber, kFeedhostModuleType, kFeedhostName,
                                 kFeedhostKernelVersion, kFeedhostModuleVersion, 0, &CFeedhost::Create);
}

void CFeedLogRelay::Post(std::string text) {
    platform::MutexLock lock(m_mutex);
    if (m_pending.size() >= kMaxPending) {
        ++m_lost;
        return;
    }
    m_pending.push_back(std::move(text));
}

std::vector<std::string> CFeedLogRelay::Take() {
    platform::MutexLock lock(m_mutex);
    std::vector<std::string> lines;
    lines.swap(m_pending);
    if (m_lost != 0) {
        lines.push_back(std::to_string(m_lost) + " further lines were not logged.");
        m_lost = 0;
    }
    return lines;
}

CBaseModule* CFeedhost::Create() {
    CBaseModule* module = nullptr;
    QRVRunOutermost(
        "CFeedhost::Create()", [&module] { module = new CFeedhost; },
        ReportTo("The feed module could not be made"));
    return module;
}

CFeedhost::CFeedhost() {
    QRV_TRY {
        SetWebServerModule(kFeedhostName, "rds", "_server/index.html");
        m_client = std::make_unique<CRMComm>(this);
        // The relay outlives the ports that hold it through their sink.
        std::weak_ptr<CFeedLogRelay> relay = m_log;
        m_registry = std::make_unique<CFeedPortRegistry>([relay](const std::string& line) {
            if (auto log = relay.lock())
                log->Post(line);
        });
        const std::string programFolder = CProgramContext::GetProgramFolderText();
        CIniFile settings(programFolder + kFeedSettingsFile);
        settings.Load();
        m_settings = LoadFeedSettings(settings, *m_registry, programFolder, [this, relay](int number) {
            auto site =
                std::make_unique<CFeedhostSite>(number, m_client.get(), [relay](const std::string& line) {
                    if (auto log = relay.lock())
                        log->Post(line);
                });
            m_sites.push_back(site.get());
            return site;
        });
        m_testPageSize = m_settings.testPageSize;
        for (CFeedhostSite* site : m_sites)
            site->Build(site->GetRoot(), site->GetEventId(), true);
    }
    QRV_CATCH("CFeedhost::CFeedhost()")
}

CFeedhost::~CFeedhost() {
    QRVRunOutermost(
        "CFeedhost::~CFeedhost()",
        [this] {
            m_sites.clear();
            m_settings.sites.clear();
            m_registry.reset();
            if (m_client)
                m_client->Detach(this);
            m_client.reset();
            FlushLog();
            if (m_logOpen)
                CloseLog(kFeedhostName);
        },
        ReportTo("The feed module did not end cleanly"));
}

std::vector<CRDSOutputStream*> CFeedhost::GetStreams() const {
    std::vector<CRDSOutputStream*> streams;
    for (const auto& site : m_settings.sites)
        streams.push_back(site.stream.get());
    return streams;
}

std::unique_ptr<CMessage> CFeedhost::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (message.GetSourceType() == kResultManagerType)
            m_client->ProcessMessage(message);
        return nullptr;
    }
    QRV_CATCH("CFeedhost::ProcessMessage()")
}

void CFeedhost::OnInitialize() {
    QRV_TRY {
        m_logOpen = OpenLog(kFeedhostName, 0) != 0;
        m_client->OnInitialize(0);
        m_client->Attach(this);
        SetTimerInterval(kTimerIntervalMs);
        FlushLog();
    }
    QRV_CATCH("CFeedhost::OnInitialize()")
}

void CFeedhost::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        m_client->OnModifyModule(moduleType, processId, computerAddress, running);
        if (moduleType == kWebServerModuleType && running != 0)
            WebServerRegisterModule(processId, computerAddress);
    }
    QRV_CATCH("CFeedhost::OnModifyModule()")
}

void CFeedhost::OnTimer() {
    OnTimerAt(GetQRVTimeOfDay());
}

void CFeedhost::OnTimerAt(QRVTIME now) {
    QRV_TRY {
        FlushLog();
        const QRVTIME second = now / kSecond * kSecond;
        if (second == m_lastSecond)
            return;
        m_lastSecond = second;
        ++m_secondsWorked;
        for (CFeedhostSite* site : m_sites)
            site->OnTimerEvent();
        for (const auto& [id, port] : m_registry->GetPorts())
            port->DetermineDataRate();
    }
    QRV_CATCH("CFeedhost::OnTimerAt()")
}

void CFeedhost::OnAllData() {
    QRV_TRY {
        // A run timed before the data arrived is followed as if it had just become active.
        CRun* active = m_client->GetActiveRun();
        for (CFeedhostSite* site : m_sites) {
            site->Build(site->GetRoot(), site->GetEventId(), true);
            if (active != nullptr)
                site->OnActiveRunChanged(active);
        }
    }
    QRV_CATCH("CFeedhost::OnAllData()")
}

void CFeedhost::FlushLog() {
    for (const std::string& line : m_log->Take()) {
        if (m_logOpen)
            WriteLog(line, 1);
    }
}
