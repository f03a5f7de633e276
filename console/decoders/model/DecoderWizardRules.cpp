#include "console/decoders/model/DecoderWizardRules.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "client/DMComm.h"
#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "common/ProgramContext.h"
#include "console/decoders/model/ServerWarningTexts.h"
#include "console/upload/model/VexolaDataParser.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace DecoderWizard {

namespace {

const CDMRecordMap<CDMDecoder>::Map& Decoders(CDMComm& client) {
    return client.GetDecoderList().GetRecords().GetRecords();
}

int ReadPort(const std::function<std::string(const std::string&)>& read, const char* key, int fallback) {
    const std::string text = read(key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && value > 0 && value < 65536 ? static_cast<int>(value) : fallback;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

CWizardSettings CWizardSettings::FromSettings(
    const std::function<std::string(const std::string& key)>& read) {
    QRV_TRY {
        CWizardSettings settings;
        settings.p98Port = ReadPort(read, "P98TCPPort", settings.p98Port);
        settings.p3Port = ReadPort(read, "P3TCPPort", settings.p3Port);
        settings.p3NewPort = ReadPort(read, "P3NewTCPPort", settings.p3NewPort);
        settings.updateAddress = read("UpdateAddress");
        settings.startAddress = read("StartAddress");
        settings.trustedAuthority = read("TrustedAuthority");
        return settings;
    }
    QRV_CATCH("CWizardSettings::FromSettings()")
}

// ---- decoder facts ------------------------------------------------------------------------------

bool IsAttached(const CDMDecoder& decoder) {
    return decoder.GetPortID() != kNoPort;
}

bool IsConnected(const CDMDecoder& decoder) {
    return decoder.GetActive() != 0;
}

bool IsAvailable(const CDMDecoder& decoder) {
    return decoder.GetStateValue() != 0;
}

int ComPortOf(const CDMDecoder& decoder) {
    return decoder.GetVersionByte();
}

WORD FirmwareOf(const CDMDecoder& decoder) {
    return decoder.GetFirmwareBuild();
}

bool NeedUpdate(WORD firmware, int type, std::string* text) {
    QRV_TRY {
        bool needed = false;
        auto reason = [&](const char* key) {
            if (text != nullptr)
                *text = CProgramContext::Translate("lgLabel_Update_Decoder_Firmware") + "\r\n" +
                        CProgramContext::Translate(key);
        };
        if (firmware < kFirstP3Firmware) {
            needed = true;
            reason("lgLabel_Restore_Passings_Disabled");
        }
        if (type == kDriverIDType && firmware < kFirstDriverIDFirmware) {
            needed = true;
            reason("lgLabel_Driver_ID_Support_Disabled");
        }
        return needed;
    }
    QRV_CATCH("NeedUpdate()")
}

bool NeedUpdate(const CDMDecoder& decoder, std::string* text) {
    return NeedUpdate(FirmwareOf(decoder), decoder.GetDecoderType(), text);
}

bool SupportsGps(DWORD options, BYTE gpsState) {
    return (options & kDecoderOptionGps) != 0 || (gpsState & kDecoderGpsAttached) != 0;
}

const char* GpsTextKey(DWORD options, BYTE gpsState) {
    if (!SupportsGps(options, gpsState))
        return "lgLabel_Not_Supported";
    if ((gpsState & kDecoderGpsAttached) == 0)
        return "lgLabel_Supported_Not_Attached";
    if ((gpsState & kDecoderGpsSynchronised) != 0)
        return "lgLabel_Attached_OK";
    return "lgLabel_Attached_Not_OK";
}

std::string AddressModeText(BYTE mode) {
    static const char* const texts[] = {"Obtaining", "Static", "DHCP", "APIPA"};
    return mode < 4 ? texts[mode] : std::string();
}

// ---- the found-decoder list ---------------------------------------------------------------------

namespace {

CDecoderRow DecoderRowOf(DWORD recordId, const CDMDecoder& decoder) {
    CDecoderRow row;
    row.data = static_cast<long>(recordId);
    row.texts[0] = decoder.GetName();
    row.texts[1] = decoder.GetFirmwareVersion();
    const int com = ComPortOf(decoder);
    row.texts[2] = com != 0 ? "COM " + std::to_string(com) : decoder.GetIPAddressAsString();
    if (com == 0)
        row.texts[3] = AddressModeText(decoder.GetNetworkExtra());
    row.texts[4] = decoder.GetMACAddressAsString();
    row.warning = NeedUpdate(decoder);
    return row;
}

CDecoderRow TextRow(long data, const std::string& text) {
    CDecoderRow row;
    row.data = data;
    row.texts[0] = text;
    return row;
}

}  // namespace

bool IsNetworkUnavailable(const CDMComm& client) {
    for (const auto& warning : client.GetWarnings())
        if (warning->GetText().find(kDecoderUDPUnavailableWarning) != std::string::npos)
            return true;
    return false;
}

namespace {

// The length of the "%H:%M:%S - " a warning of the decoder manager begins with; 0 without it.
size_t TimeOfDayLength(const std::string& text) {
    constexpr std::string_view kForm = "00:00:00 - ";
    if (text.size() < kForm.size())
        return 0;
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = kForm[i] == '0';
        if (digit ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != kForm[i])
            return 0;
    }
    return kForm.size();
}

}  // namespace

std::string WarningToShow(const std::string& text) {
    QRV_TRY {
        const std::string_view marker = DMCommMessage::kClockDifferenceWarning;
        const size_t at = text.find(marker);
        if (at == std::string::npos) {
            const size_t body = TimeOfDayLength(text);
            if (std::optional<std::string> shown =
                    TranslateServerWarning(std::string_view(text).substr(body)))
                return text.substr(0, body) + *shown;
            return text;
        }
        const char* number = text.c_str() + at + marker.size();
        char* end = nullptr;
        errno = 0;
        const long long difference = std::strtoll(number, &end, 10);
        if (end == number || errno != 0 || difference == std::numeric_limits<long long>::min())
            return text;
        const QRVTIME magnitude = difference < 0 ? -static_cast<QRVTIME>(difference) : difference;
        return text.substr(0, at) + CProgramContext::Translate(difference < 0 ? "lgLabel_Decoder_Clock_Behind"
                                                                              : "lgLabel_Decoder_Clock_Ahead",
                                                               TimeToString(magnitude, false, 3));
    }
    QRV_CATCH("WarningToShow()")
}

std::vector<CDecoderRow> BuildDecoderRows(CDMComm& client,
                                          const std::map<std::string, std::string>& comTable) {
    QRV_TRY {
        std::vector<CDecoderRow> rows;
        for (const auto& [id, decoder] : Decoders(client))
            if (IsAvailable(*decoder) && ComPortOf(*decoder) != 0)
                rows.push_back(DecoderRowOf(id, *decoder));
        for (const auto& [name, status] : comTable) {
            int number = 0;
            if (std::sscanf(name.c_str(), "COM%d", &number) != 1)
                continue;
            bool known = false;
            for (const auto& [id, decoder] : Decoders(client))
                known = known || ComPortOf(*decoder) == number;
            if (known)
                continue;
            CDecoderRow row = TextRow(kRowPlain, name);
            row.texts[2] = status;
            rows.push_back(row);
        }
        if (!rows.empty()) {
            rows.insert(rows.begin(),
                        TextRow(kRowHeading, CProgramContext::Translate("lgLabel_Found_on_COM")));
            rows.push_back(TextRow(kRowPlain, {}));
        }
        rows.push_back(TextRow(kRowHeading, CProgramContext::Translate("lgLabel_Found_on_Network")));
        for (const auto& [id, decoder] : Decoders(client))
            if (IsAvailable(*decoder) && ComPortOf(*decoder) == 0)
                rows.push_back(DecoderRowOf(id, *decoder));
        rows.push_back(TextRow(kRowPlain, {}));
        rows.push_back(TextRow(kRowManual, CProgramContext::Translate("lgLabel_Enter_IP_Manually")));
        return rows;
    }
    QRV_CATCH("BuildDecoderRows()")
}

CCellLook CellLook(const CDMDecoder* decoder, long data, int column, bool outsideNetwork) {
    CCellLook look;
    if (decoder != nullptr) {
        if (IsAttached(*decoder) && IsConnected(*decoder)) {
            look.background = kConnectedGreen;
            look.text = kWhite;
        }
        if (column == 1 && NeedUpdate(*decoder))
            look.background = kWarningOrange;
        if (column == 2 && ComPortOf(*decoder) == 0 && outsideNetwork)
            look.background = kWarningOrange;
    } else if (data == kRowHeading && column == 0) {
        look.text = kHeadingRed;
        look.bold = true;
    }
    return look;
}

// ---- port requests ------------------------------------------------------------------------------

CPortRequest RequestForDecoder(const CDMDecoder& decoder, const CDMPort* attached) {
    CPortRequest request;
    request.p98 = FirmwareOf(decoder) < kFirstP3Firmware;
    request.decoderType = decoder.GetDecoderType();
    const int com = ComPortOf(decoder);
    if (com != 0) {
        request.type = kPortTypeSerial;
        request.comPort = com;
    } else {
        request.type = kPortTypeTcp;
        request.host = decoder.GetIPAddressAsString();
        if (decoder.GetIPAddress() == 0 && attached != nullptr && attached->GetType() == kPortTypeTcp &&
            !attached->GetHostname().empty())
            request.host = attached->GetHostname();
    }
    return request;
}

std::optional<CPortRequest> RequestForComRow(const std::string& text) {
    int number = 0;
    if (text.find("COM") == std::string::npos || text.size() > 5 ||
        std::sscanf(text.c_str(), "COM%d", &number) != 1)
        return std::nullopt;
    CPortRequest request;
    request.type = kPortTypeSerial;
    request.comPort = number;
    return request;
}

CPortRequest RequestForAddress(const std::string& address) {
    CPortRequest request;
    request.type = kPortTypeTcp;
    request.host = address;
    return request;
}

int TcpPortFor(bool p98, int decoderType, const CWizardSettings& settings) {
    if (p98)
        return settings.p98Port;
    return decoderType < kFirstNewPortType ? settings.p3Port : settings.p3NewPort;
}

bool IsAcceptableAddress(const std::string& text) {
    if (text.empty() || text.size() > 253)
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

// ---- COM ports ----------------------------------------------------------------------------------

ComProbe ProbeSerialDevice(const std::string& device) {
    if (device.empty())
        return ComProbe::kAbsent;
    const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY || errno == EACCES || errno == EPERM ? ComProbe::kBusy : ComProbe::kAbsent;
    // The programs of the system hold their lines with an exclusive lock; a line that is no
    // terminal is no serial port.
    ComProbe probe = ComProbe::kFree;
    if (!::isatty(fd))
        probe = ComProbe::kAbsent;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        probe = ComProbe::kBusy;
    ::close(fd);
    return probe;
}

std::optional<std::string> ComStatusKey(int comPort, ComProbe probe, int scoreboardCom,
                                        const std::set<int>& managerPorts) {
    switch (probe) {
        case ComProbe::kFree:
            return std::string("lgLabel_No_Decoder_Found");
        case ComProbe::kBusy:
            if (scoreboardCom == comPort)
                return std::string("lgLabel_In_Use_by_Scoreboard");
            if (managerPorts.count(comPort) != 0)
                return std::string("lgLabel_No_Decoder_Found");
            return std::string("lgLabel_In_Use");
        case ComProbe::kAbsent:
            break;
    }
    return std::nullopt;
}

void ScanComPorts(std::map<std::string, std::string>& table, const std::function<std::string(int)>& deviceOf,
                  int scoreboardCom, const std::set<int>& managerPorts) {
    QRV_TRY {
        for (int n = kFirstComPort; n <= kLastComPort; ++n) {
            const std::optional<std::string> key =
                ComStatusKey(n, ProbeSerialDevice(deviceOf(n)), scoreboardCom, managerPorts);
            if (key)
                table["COM" + std::to_string(n)] = CProgramContext::Translate(key->c_str());
        }
    }
    QRV_CATCH("ScanComPorts()")
}

// ---- the decoder information page ---------------------------------------------------------------

const CDMDecoder* ShownDecoder(CDMComm& client, DWORD* recordId) {
    for (const auto& [id, decoder] : Decoders(client))
        if (IsAttached(*decoder)) {
            if (recordId != nullptr)
                *recordId = id;
            return decoder.get();
        }
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> InformationRows(const CDMDecoder& decoder) {
    QRV_TRY {
        auto label = [](const char* key) { return CProgramContext::Translate(key); };
        return {
            {label("lgLabel_Version"), decoder.GetFirmwareVersion()},
            {label("lgLabel_Date"), decoder.GetFirmwareDate()},
            {label("lgLabel_EA"), decoder.GetMACAddressAsString()},
            {label("lgLabel_IPAddress"), decoder.GetIPAddressAsString()},
            {label("lgLabel_Subnet_Mask"), decoder.GetSubnetMaskAsString()},
            {label("lgLabel_GPS"), label(GpsTextKey(decoder.GetOptions(), decoder.GetGpsState()))},
        };
    }
    QRV_CATCH("InformationRows()")
}

bool TimezoneEnabled(const CDMDecoder* decoder) {
    return decoder != nullptr && SupportsGps(decoder->GetOptions(), decoder->GetGpsState()) &&
           (decoder->GetGpsState() & kDecoderGpsAttached) != 0;
}

std::optional<DWORD> ComputerTimezone(CDMComm& client) {
    ::tzset();
    // -timezone: the standard offset east of UTC, whatever daylight saving does now.
    const long standard = -::timezone;
    for (const auto& [index, zone] : client.GetTimezones())
        if (zone.utcOffset == standard)
            return index;
    return std::nullopt;
}

bool PowerOffVisible(const CDMDecoder* decoder) {
    return decoder != nullptr && decoder->GetDecoderType() == kDriverIDType;
}

int CurrentBiasMinutes(std::time_t now) {
    ::tzset();
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr || local.tm_isdst <= 0)
        return 0;
    // The zone's standard offset is -timezone (seconds west of UTC); in daylight time the clock
    // is ahead of it by the daylight bias.
    const long standard = -::timezone;
    return static_cast<int>(-(local.tm_gmtoff - standard) / 60);
}

int OffsetToSend(int zoneOffset, std::time_t now) {
    return zoneOffset - CurrentBiasMinutes(now) * 60;
}

// ---- the firmware check -------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> UpdateFormFields(CDMComm& client) {
    QRV_TRY {
        std::vector<std::pair<std::string, std::string>> fields = {{"task", "DecoderUpdate"}};
        int count = 0;
        for (const auto& [id, decoder] : Decoders(client))
            fields.emplace_back("Decoder" + std::to_string(++count), decoder->GetMACAddressAsString());
        return fields;
    }
    QRV_CATCH("UpdateFormFields()")
}

bool IsWebAddress(const std::string& text) {
    return (StartsWithNoCase(text, "http://") && text.size() > 7) || IsSecureAddress(text);
}

bool IsSecureAddress(const std::string& text) {
    return StartsWithNoCase(text, "https://") && text.size() > 8;
}

std::string PageAfterReply(const std::string& reply, const CWizardSettings& settings) {
    QRV_TRY {
        CVexolaDataParser parser;
        parser.Load(reply.c_str());
        if (parser.ReadInt("General", "LoggedIn", 0) == 1) {
            const std::string jump = parser.ReadString("General", "JumpURL", "");
            return IsWebAddress(jump) ? jump : std::string();
        }
        return IsSecureAddress(settings.startAddress) ? settings.startAddress : std::string();
    }
    QRV_CATCH("PageAfterReply()")
}

// ---- the connection -----------------------------------------------------------------------------

CDecoderConnection::CDecoderConnection(CDMComm& client, CDecoderTimers& timers, CWizardSettings settings)
    : m_client(client), m_timers(timers), m_settings(std::move(settings)) {}

bool CDecoderConnection::SkipPage() {
    QRV_TRY {
        const bool first = m_firstShow;
        m_firstShow = false;
        if (!first)
            return false;
        for (const auto& [id, decoder] : Decoders(m_client))
            if (IsAttached(*decoder) && IsConnected(*decoder))
                return true;
        return false;
    }
    QRV_CATCH("CDecoderConnection::SkipPage()")
}

const CDMDecoder* CDecoderConnection::ExistingDecoder() {
    for (const auto& [id, decoder] : Decoders(m_client))
        if (IsAttached(*decoder) && decoder->GetOverrideID() == m_targetDecoderId)
            return decoder.get();
    return nullptr;
}

void CDecoderConnection::SetStatus(const char* key, std::string name) {
    m_statusKey = key;
    m_statusName = std::move(name);
}

std::string CDecoderConnection::GetStatusText() const {
    if (m_statusKey.empty())
        return {};
    if (m_statusName.empty())
        return CProgramContext::Translate(m_statusKey.c_str());
    return CProgramContext::Translate(m_statusKey.c_str(), m_statusName);
}

void CDecoderConnection::StartTimer(DWORD id, int period) {
    m_running.insert(id);
    m_timers.Start(id, period);
}

void CDecoderConnection::StopTimer(DWORD id) {
    if (m_running.erase(id) != 0)
        m_timers.Stop(id);
}

void CDecoderConnection::RemoveAllPorts() {
    QRV_TRY {
        std::vector<DWORD> ids;
        for (const auto& [id, port] : m_client.GetPortList().GetRecords().GetRecords())
            ids.push_back(id);
        for (DWORD id : ids) {
            m_removed.insert(id);
            m_client.PortDelete(id);
        }
        m_client.Synchronize();
    }
    QRV_CATCH("CDecoderConnection::RemoveAllPorts()")
}

int CDecoderConnection::Open(const std::optional<CPortRequest>& request) {
    QRV_TRY {
        const CDMDecoder* existing = ExistingDecoder();
        const CDMPort* port = existing != nullptr ? m_client.PortFind(existing->GetPortID()) : nullptr;
        if (!request)
            return existing != nullptr && IsConnected(*existing) ? 0 : 1;
        const int p98Mode = request->p98 ? 1 : 0;
        if (port != nullptr && port->GetType() == request->type && port->GetP98Mode() == p98Mode &&
            (request->type == kPortTypeTcp ? port->GetHostname() == request->host
                                           : port->GetSerialPort() == request->comPort) &&
            port->GetOpened() != 0)
            return 0;
        RemoveAllPorts();
        CModifyPort* added = m_client.PortGetNew();
        added->SetType(request->type);
        added->SetP98Mode(p98Mode);
        if (request->type == kPortTypeSerial) {
            added->SetSerialPort(static_cast<BYTE>(request->comPort));
        } else {
            added->SetHostname(request->host);
            added->SetTcpPort(TcpPortFor(request->p98, request->decoderType, m_settings));
        }
        added->SetOpened(1);
        m_client.Synchronize();
        SetStatus("lgLabel_Opening_Decoder_Port");
        m_opening = true;
        return 1;
    }
    QRV_CATCH("CDecoderConnection::Open()")
}

void CDecoderConnection::OnAllPorts() {
    QRV_TRY {
        const auto& ports = m_client.GetPortList().GetRecords().GetRecords();
        m_watchedPort = ports.empty() ? kNoPort : ports.begin()->first;
    }
    QRV_CATCH("CDecoderConnection::OnAllPorts()")
}

void CDecoderConnection::OnPortAnswer(const CDMPort& port) {
    QRV_TRY {
        if ((!m_opening && !m_looking) || m_removed.count(port.GetID()) != 0)
            return;
        m_watchedPort = port.GetID();
        m_opening = false;
        if (port.GetOpened() != 0) {
            SetStatus("lgLabel_Looking_For_Decoder");
            m_looking = true;
            StartTimer(kLookingTimer, kLookingPeriod);
            return;
        }
        SetStatus("lgLabel_Unable_to_Open_Decoder_Port");
        m_looking = false;
        StopTimer(kLookingTimer);
        StopTimer(kUnknownTimer);
        if (port.GetType() == kPortTypeSerial)
            StartTimer(kUnableTimer, kUnablePeriod);
    }
    QRV_CATCH("CDecoderConnection::OnPortAnswer()")
}

void CDecoderConnection::OnPortRemoved(DWORD portId) {
    // The removal is through: the decoder manager may give the id to a new port now.
    m_removed.erase(portId);
}

void CDecoderConnection::OnAllDecoders() {
    QRV_TRY {
        std::vector<const CDMDecoder*> decoders;
        for (const auto& [id, decoder] : Decoders(m_client))
            decoders.push_back(decoder.get());
        for (const CDMDecoder* decoder : decoders)
            OnDecoderReport(*decoder);
    }
    QRV_CATCH("CDecoderConnection::OnAllDecoders()")
}

void CDecoderConnection::OnDecoderReport(const CDMDecoder& decoder) {
    QRV_TRY {
        if (m_watchedPort == kNoPort || decoder.GetPortID() != m_watchedPort)
            return;
        StopTimer(kLookingTimer);
        const bool connected = IsConnected(decoder);
        SetStatus(connected ? "lgLabel_Connected_to" : "lgLabel_Connected_to_Lost", decoder.GetName());
        if (!m_looking || !connected)
            return;
        if (decoder.GetName() == kUnknownName) {
            // Its name follows in a later report; one that never comes must not hold the page.
            if (m_running.count(kUnknownTimer) == 0)
                StartTimer(kUnknownTimer, kUnknownPeriod);
            return;
        }
        StopTimer(kUnknownTimer);
        m_looking = false;
        const CDMPort* port = m_client.PortFind(m_watchedPort);
        if (port != nullptr && port->GetP98Mode() != 0 && FirmwareOf(decoder) >= kFirstP3Firmware)
            StartTimer(kSwitchTimer, kSwitchPeriod);
        else
            StartTimer(kRecognisedTimer, kRecognisedPeriod);
    }
    QRV_CATCH("CDecoderConnection::OnDecoderReport()")
}

void CDecoderConnection::SwitchToP3() {
    QRV_TRY {
        const CDMPort* watched = m_watchedPort != kNoPort ? m_client.PortFind(m_watchedPort) : nullptr;
        if (watched == nullptr)
            return;
        int decoderType = 0;
        for (const auto& [id, decoder] : Decoders(m_client))
            if (decoder->GetPortID() == m_watchedPort) {
                decoderType = decoder->GetDecoderType();
                break;
            }
        // The copy first: the mirror drops the record once the removal comes back.
        const CDMPort copy = *watched;
        m_removed.insert(m_watchedPort);
        m_client.PortDelete(m_watchedPort);
        m_client.Synchronize();
        CModifyPort* added = m_client.PortGetNew();
        *added = copy;
        added->SetID(0);
        added->SetOpened(1);
        added->SetP98Mode(0);
        if (copy.GetType() == kPortTypeTcp)
            added->SetTcpPort(TcpPortFor(false, decoderType, m_settings));
        m_client.Synchronize();
        SetStatus("lgLabel_Opening_Decoder_Port");
        m_opening = true;
    }
    QRV_CATCH("CDecoderConnection::SwitchToP3()")
}

bool CDecoderConnection::OnTimer(DWORD id) {
    QRV_TRY {
        StopTimer(id);
        switch (id) {
            case kLookingTimer:
            case kUnknownTimer:
                StopTimer(kLookingTimer);
                StopTimer(kUnknownTimer);
                SetStatus("lgLabel_No_Decoder_Found");
                m_looking = false;
                return false;
            case kRecognisedTimer:
                m_autoNext = true;
                return false;
            case kUnableTimer:
                return true;
            case kSwitchTimer:
                SwitchToP3();
                return false;
            default:
                return false;
        }
    }
    QRV_CATCH("CDecoderConnection::OnTimer()")
}

}  // namespace DecoderWizard
