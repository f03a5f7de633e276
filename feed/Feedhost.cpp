#include "feed/Feedhost.h"

#include <set>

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
        m_access = std::make_unique<CFeedAdminAccess>(LoadFeedAdminSettings(settings, programFolder));
        WebServerAddPage(std::make_unique<CFeedhostHomePage>(this));
        WebServerAddPage(std::make_unique<CFeedhostDeletePortPage>(this));
        WebServerAddPage(std::make_unique<CFeedhostFilePage>(this));
        for (CFeedhostSite* site : m_sites) {
            WebServerAddPage(std::make_unique<CFeedContentPage>(this, site));
            WebServerAddPage(std::make_unique<CSiteSettingsPage>(this, site));
            WebServerAddPage(std::make_unique<CEditContentPage>(this, site));
            WebServerAddPage(std::make_unique<CRemovePortPage>(this, site));
        }
        // The pages registered so far are the administration's; a site's page never takes the
        // place of one (a template "content.rds" would otherwise replace the site's content page).
        std::set<std::string> reserved;
        for (const auto& [path, page] : GetWebPages())
            reserved.insert(path);
        for (CFeedhostSite* site : m_sites)
            site->SetWebPages(this,
                              [this, reserved](CFeedhostSite& owner, COutputPage& page,
                                               const std::string& path) -> std::unique_ptr<CWebServerPage> {
                                  if (reserved.count(path) != 0)
                                      return nullptr;
                                  return std::make_unique<CSiteFilePage>(this, &owner, &page, path);
                              });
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

std::string CFeedhost::GetSitesAsHTML() const {
    QRV_TRY {
        std::string html = "<TABLE cellspacing=0 BORDER=0 WIDTH='700px'>\n";
        html +=
            "<TR><TD colspan='8' class='TableHeader' style='vertical-align: middle'>Available "
            "Sites</TD></TR>";
        html +=
            "<TR><TH>Name</TH><TH>Root</TH><TH>Pages</TH><TH>Dimensions</TH><TH>Size</TH><TH>Compr.</TH>"
            "<TH>Ratio</TH><TH>Bandwidth</TH></TR>\n";
        for (const CFeedhostSite* site : m_sites)
            html += site->GetSiteAsHTMLRow();
        return html + "</TABLE>\n";
    }
    QRV_CATCH("CFeedhost::GetSitesAsHTML()")
}

std::string CFeedhost::GetPortsAsHTML(const std::string& formFields) const {
    QRV_TRY {
        std::string html = "<TABLE cellspacing=0 WIDTH='700px'>\n";
        html += "<TR><TD COLSPAN='4' class='TableHeader'>Port(s) overview</TD></TR>\n";
        html += "<TR><TH>Type</TH><TH>Port</TH><TH>Information</TH><TH></TH></TR>\n";
        for (const auto& [id, port] : m_registry->GetPorts())
            html += port->GetPortAsHTML(formFields);
        html +=
            "<TR><TD COLSPAN='4' style='padding: 0px; height: 1px; background-color: black;'></TD></TR>\n";
        html +=
            "<TR><TD COLSPAN='4'><FORM name='addportform' method='post' action='index.html' style='margin: "
            "0px;'>";
        html += formFields;
        html += "Add a port of type: <SELECT name='porttype'>";
        html += "<OPTION value='1'>Serial\n";
        html += "<OPTION value='2' SELECTED>Network (unicast)\n";
        html += "<OPTION value='3'>Network (multicast)\n";
        html += "</SELECT><INPUT type='submit' value='Add'>";
        html += "</FORM>\n";
        return html + "</TD></TR></TABLE>\n";
    }
    QRV_CATCH("CFeedhost::GetPortsAsHTML()")
}

std::string CFeedhost::GetStatisticsAsHTML() const {
    QRV_TRY {
        std::string html = "<TABLE cellspacing=0 width='700px'>\n";
        html += "<TR><TD COLSPAN='7' class='TableHeader'>Stream client(s) overview</TD></TR>\n";
        html +=
            "<TR><TH>Connection</TH><TH>In Queue</TH><TH>Sent</TH><TH>Data "
            "Baudrate</TH><TH>Handle</TH></TR>\n";
        for (const auto& [id, port] : m_registry->GetPorts())
            html += port->GetStatisticsAsHTML();
        return html + "</TABLE>";
    }
    QRV_CATCH("CFeedhost::GetStatisticsAsHTML()")
}

void CFeedhost::FlushLog() {
    for (const std::string& line : m_log->Take()) {
        if (m_logOpen)
            WriteLog(line, 1);
    }
}
