// The feed's settings and its port registry. "Config/Feedhost.ini" in the program folder is read
// once, when the feed module is made, and never written: the packet geometry of the whole
// plug-in ([communication]), the output ports ([ports], each with a section of its own) and the
// sites ([sites], each with a section named after it) with the ports each site sends on. Changes
// made later through the administration pages last until the module ends.
//
// CFeedPortRegistry owns the ports by id; an id is never reused while its port lives, and a port
// line whose id is taken already or whose kind is unknown is refused and logged (no port is left
// running without an entry). CRDSOutputStream is the part of a site that holds its settings and
// the ports it sends on (not owned); the registry takes a port off every stream before deleting
// it. The packets' header word keeps the site number's lowest three bits, so a port takes no two
// sites whose numbers agree in them: at most eight sites, which its readers can tell apart.
//
// Threads: the module's thread only; the ports guard their own queues.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "feed/RDSOutputPort.h"
#include "feed/RDSSerialPort.h"

class CIniFile;

inline constexpr const char* kFeedSettingsFile = "Config/Feedhost.ini";

class CRDSOutputStream {
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;

    // `siteNumber`: 1, 2, ... in settings order.
    explicit CRDSOutputStream(int siteNumber = 0) : m_siteNumber(siteNumber) {}
    virtual ~CRDSOutputStream() = default;

    CRDSOutputStream(const CRDSOutputStream&) = delete;
    CRDSOutputStream& operator=(const CRDSOutputStream&) = delete;

    // Reads the site's section: root (relative to `programFolder`, which ends in '/'), width,
    // height.
    void LoadSettings(const std::string& section, CIniFile& settings, const std::string& programFolder);
    // Adds the port to the list unless it is on it already.
    void PortAttach(CRDSOutputPort* port);
    void PortRemove(CRDSOutputPort* port);
    bool PortRemove(DWORD id);
    bool HasPort(const CRDSOutputPort* port) const;
    // Offers one page's packets to every active port of the list, in list order.
    void UpdatePage(DWORD pageKey, BYTE pageSequence, const FeedPacketList& packets);
    // Drops the site's packets on every port of the list, active or not.
    void ClearAllPackets(int siteNumber);
    // The site's port rows of its content page, each with its remove form (`formFields`, markup
    // such as a hidden token, goes into it).
    std::string GetPortsAsHTML(const std::string& formFields = {}) const;
    std::string GetParameter(const std::string& name) const { return m_parameters.GetString(name); }
    CParameters& GetParameters() { return m_parameters; }

    int GetSiteNumber() const { return m_siteNumber; }
    const std::string& GetRoot() const { return m_root; }
    int GetEventId() const { return m_eventId; }
    void SetEventId(int eventId) { m_eventId = eventId; }
    const std::vector<CRDSOutputPort*>& GetPorts() const { return m_ports; }

protected:
    int m_siteNumber;
    std::string m_root;  // absolute, ending in '/'
    int m_eventId = -1;
    CParameters m_parameters;
    std::vector<CRDSOutputPort*> m_ports;  // attach order; not owned
};

class CFeedPortRegistry {
public:
    static constexpr DWORD kNextFreeId = 0xFFFFFFFFu;

    explicit CFeedPortRegistry(FeedLogSink log = {});
    // Deletes every port, in id order.
    ~CFeedPortRegistry();

    CFeedPortRegistry(const CFeedPortRegistry&) = delete;
    CFeedPortRegistry& operator=(const CFeedPortRegistry&) = delete;

    // A new, stopped port of `kind` under `id` (kNextFreeId: the next free one); null, logged, for
    // an unknown kind or an id that is taken.
    CRDSOutputPort* PortAdd(int kind, DWORD id);
    // Takes the port off every stream of `streams`, then deletes it; false when no port has the id.
    bool PortDelete(DWORD id, const std::vector<CRDSOutputStream*>& streams);
    CRDSOutputPort* Find(DWORD id) const;
    // Attaches the port to the stream unless it serves a site of `streams` that its packets could
    // not tell from the stream's (logged); true when it is on the stream's list.
    bool Attach(CRDSOutputStream& stream, CRDSOutputPort* port,
                const std::vector<CRDSOutputStream*>& streams);

    using Ports = std::map<DWORD, std::unique_ptr<CRDSOutputPort>>;
    const Ports& GetPorts() const { return m_ports; }
    DWORD GetNextPortId() const { return m_nextPortId; }
    void SetDeviceTable(const CRDSSerialPort::DeviceTable& devices) { m_devices = devices; }
    void WriteLog(const std::string& text) const {
        if (m_log)
            m_log(text);
    }

private:
    FeedLogSink m_log;
    CRDSSerialPort::DeviceTable m_devices;
    bool m_haveDevices = false;
    std::map<DWORD, std::unique_ptr<CRDSOutputPort>> m_ports;
    DWORD m_nextPortId = 0;
};

// What LoadFeedSettings read besides the ports.
struct SFeedSettings {
    int testPageSize = 0;
    struct Site {
        int number = 0;  // 1, 2, ... in settings order
        std::unique_ptr<CRDSOutputStream> stream;
    };
    std::vector<Site> sites;
};

// Reads the settings file: the packet geometry (SetFeedPacketSize, SetFeedPacketDelay), then each
// port line (added, configured, started), then each site's section and its "ports" list. A
// missing file gives the defaults. `makeStream` makes each site's stream (the site itself).
SFeedSettings LoadFeedSettings(
    CIniFile& settings, CFeedPortRegistry& registry, const std::string& programFolder,
    const std::function<std::unique_ptr<CRDSOutputStream>(int number)>& makeStream = {});
