#include "feed/FeedSettings.h"

#include <algorithm>
#include <cstdlib>

#include "common/IniFile.h"
#include "feed/FeedPacket.h"
#include "feed/FeedWebText.h"
#include "feed/RDSMulticastServer.h"
#include "feed/RDSTCPIPServer.h"
#include "kernel/WebServerPage.h"

namespace {

long ReadNumber(CIniFile& settings, const std::string& section, const std::string& key, long defaultValue) {
    DWORD value = 0;
    settings.Read(section, key, value, DWORD(defaultValue));
    return long(int(value));
}

std::string ReadText(CIniFile& settings, const std::string& section, const std::string& key,
                     const std::string& defaultValue) {
    std::string value;
    settings.Read(section, key, value, defaultValue);
    return value;
}

}  // namespace

void CRDSOutputStream::LoadSettings(const std::string& section, CIniFile& settings,
                                    const std::string& programFolder) {
    m_parameters.Add("name", section);
    std::string root = ReadText(settings, section, "root", programFolder);
    std::replace(root.begin(), root.end(), '\\', '/');
    if (root.empty() || root.back() != '/')
        root += '/';
    // A root that is not absolute lies below the program folder.
    if (root.front() != '/')
        root = programFolder + root;
    m_root = root;
    m_parameters.Add("width", int(ReadNumber(settings, section, "width", kDefaultWidth)));
    m_parameters.Add("height", int(ReadNumber(settings, section, "height", kDefaultHeight)));
}

void CRDSOutputStream::PortAttach(CRDSOutputPort* port) {
    if (port != nullptr && !HasPort(port))
        m_ports.push_back(port);
}

void CRDSOutputStream::PortRemove(CRDSOutputPort* port) {
    std::erase(m_ports, port);
}

bool CRDSOutputStream::PortRemove(DWORD id) {
    auto it = std::find_if(m_ports.begin(), m_ports.end(),
                           [id](CRDSOutputPort* port) { return port->GetPortId() == id; });
    if (it == m_ports.end())
        return false;
    m_ports.erase(it);
    return true;
}

bool CRDSOutputStream::HasPort(const CRDSOutputPort* port) const {
    return std::find(m_ports.begin(), m_ports.end(), port) != m_ports.end();
}

void CRDSOutputStream::UpdatePage(DWORD pageKey, BYTE pageSequence, const FeedPacketList& packets) {
    for (CRDSOutputPort* port : m_ports)
        if (port->IsActive())
            port->UpdatePage(pageKey, pageSequence, packets);
}

std::string CRDSOutputStream::GetPortsAsHTML(const std::string& formFields) const {
    std::string html;
    for (const CRDSOutputPort* port : m_ports) {
        html += "<TR><TD width='120px'>" + HtmlText(port->GetName()) + "</TD>";
        if (port->IsActive())
            html += "<TD width='100px' bgcolor='green'><FONT COLOR='white'>" +
                    HtmlText(port->GetStatusText()) + "</FONT></TD><TD>" + HtmlText(port->GetDetailsText()) +
                    "</TD>";
        else
            html += "<TD BGCOLOR='red'>None</TD><TD>N/A</TD>";
        // Removing changes the site, so it is a posted form, not a link.
        html += "<TD><FORM method='post' action='removeport.html?ID=" + std::to_string(port->GetPortId()) +
                "' style='margin: 0px;' onsubmit=\"return confirm('Remove the port from this site?');\">" +
                formFields + "<INPUT type='submit' value='remove'></FORM></TD>\n";
        html += "</TR>\n";
    }
    return html;
}

void CRDSOutputStream::ClearAllPackets(int siteNumber) {
    for (CRDSOutputPort* port : m_ports)
        port->ClearAllPackets(siteNumber);
}

CFeedPortRegistry::CFeedPortRegistry(FeedLogSink log) : m_log(std::move(log)) {}

CFeedPortRegistry::~CFeedPortRegistry() {
    for (auto& [id, port] : m_ports)
        port.reset();
}

CRDSOutputPort* CFeedPortRegistry::PortAdd(int kind, DWORD id) {
    if (id == kNextFreeId)
        id = m_nextPortId;
    if (m_ports.count(id) != 0) {
        WriteLog("Port " + std::to_string(id) + " exists already; the port line is refused.");
        return nullptr;
    }
    std::unique_ptr<CRDSOutputPort> port;
    switch (kind) {
        case kRDSPortSerial: {
            auto serial = std::make_unique<CRDSSerialPort>(id);
            if (m_haveDevices)
                serial->SetDeviceTable(m_devices);
            port = std::move(serial);
            break;
        }
        case kRDSPortTCPIP:
            port = std::make_unique<CRDSTCPIPServer>(id);
            break;
        case kRDSPortMulticast:
            port = std::make_unique<CRDSMulticastServer>(id);
            break;
        default:
            WriteLog("Port kind " + std::to_string(kind) + " is unknown; the port line is refused.");
            return nullptr;
    }
    port->SetLogSink(m_log);
    CRDSOutputPort* added = port.get();
    m_ports[id] = std::move(port);
    if (id >= m_nextPortId)
        m_nextPortId = id + 1;
    return added;
}

bool CFeedPortRegistry::PortDelete(DWORD id, const std::vector<CRDSOutputStream*>& streams) {
    auto it = m_ports.find(id);
    if (it == m_ports.end())
        return false;
    for (CRDSOutputStream* stream : streams)
        stream->PortRemove(it->second.get());
    m_ports.erase(it);
    return true;
}

CRDSOutputPort* CFeedPortRegistry::Find(DWORD id) const {
    auto it = m_ports.find(id);
    return it == m_ports.end() ? nullptr : it->second.get();
}

bool CFeedPortRegistry::Attach(CRDSOutputStream& stream, CRDSOutputPort* port,
                               const std::vector<CRDSOutputStream*>& streams) {
    if (port == nullptr)
        return false;
    if (stream.HasPort(port))
        return true;
    const int bits = stream.GetSiteNumber() & 7;
    for (const CRDSOutputStream* other : streams) {
        if (other != &stream && other->HasPort(port) && (other->GetSiteNumber() & 7) == bits) {
            WriteLog("Port " + std::to_string(port->GetPortId()) + " serves site \"" +
                     other->GetParameter("name") +
                     "\" already, whose pages its readers could not tell from those of site \"" +
                     stream.GetParameter("name") + "\"; the port is not added to the latter.");
            return false;
        }
    }
    stream.PortAttach(port);
    return true;
}

SFeedSettings LoadFeedSettings(
    CIniFile& settings, CFeedPortRegistry& registry, const std::string& programFolder,
    const std::function<std::unique_ptr<CRDSOutputStream>(int number)>& makeStream) {
    SFeedSettings result;
    // Values out of bounds leave the defaults.
    SetFeedPacketSize(kFeedDefaultPacketSize);
    SetFeedPacketDelay(1);
    SetFeedPacketSize(int(ReadNumber(settings, "communication", "packetsize", kFeedDefaultPacketSize)));
    SetFeedPacketDelay(int(ReadNumber(settings, "communication", "packetdelay", 1)));
    result.testPageSize = int(ReadNumber(settings, "communication", "testpagesize", 0));
    registry.SetDeviceTable(CRDSSerialPort::ReadDeviceTable(settings));

    const long portCount = ReadNumber(settings, "ports", "count", 0);
    for (long i = 0; i < portCount; ++i) {
        const std::string key = "port" + std::to_string(i);
        const int kind = int(ReadNumber(settings, "ports", key, 0));
        const DWORD id = DWORD(ReadNumber(settings, key, "ID", -1));
        CRDSOutputPort* port = registry.PortAdd(kind, id);
        if (port == nullptr)
            continue;
        port->LoadSettings(key, settings);
        if (!port->Start())
            registry.WriteLog("Port " + std::to_string(port->GetPortId()) + " (" + port->GetName() +
                              ") did not start.");
    }

    std::vector<CRDSOutputStream*> streams;
    const long siteCount = ReadNumber(settings, "sites", "count", 0);
    for (long i = 0; i < siteCount; ++i) {
        const int number = int(i) + 1;
        std::unique_ptr<CRDSOutputStream> stream =
            makeStream ? makeStream(number) : std::make_unique<CRDSOutputStream>(number);
        const std::string name = ReadText(settings, "sites", "site" + std::to_string(i), "Undefined");
        stream->LoadSettings(name, settings, programFolder);
        std::string ports = ReadText(settings, name, "ports", "");
        std::size_t start = 0;
        while (start <= ports.size()) {
            std::size_t comma = ports.find(',', start);
            if (comma == std::string::npos)
                comma = ports.size();
            const std::string piece = ports.substr(start, comma - start);
            start = comma + 1;
            if (piece.empty())
                continue;
            if (CRDSOutputPort* port = registry.Find(DWORD(std::atoi(piece.c_str()))))
                registry.Attach(*stream, port, streams);
        }
        streams.push_back(stream.get());
        result.sites.push_back({number, std::move(stream)});
    }
    return result;
}
