// What the decoder connection wizard decides, kept apart from its windows: the rows of the
// found-decoder list and their colours, which port a chosen row asks for, the probing of the COM
// ports, the firmware warnings, the texts of the decoder information page, the time-zone offset
// sent to the time base, the firmware check's form and reply, and the connection itself
// (CDecoderConnection), the small state machine that replaces the decoder manager's ports by one
// and waits until the decoder reports on it.
//
// Decoder records as the decoder manager fills them: the record id is the hardware id; the
// decoder's number (1 for the start/finish decoder) is the override id; the connected flag is
// "active", the available flag the state value; the firmware number is the build; bit 0 of the
// options tells a GPS receiver is supported; the COM port number on which the decoder was found
// travels in the version byte (0: found on the network) and its IP address mode in the network
// extra byte.
//
// Timers: the machine names its one-shot timers by id and leaves running them to its owner
// (CDecoderTimers); the owner calls OnTimer when one expires.
//
// Threads: the thread that runs the decoder-manager client (the console's user-interface thread).
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

class CDMComm;
class CDMDecoder;
class CDMPort;

namespace DecoderWizard {

// Item data of the rows that are not decoders.
inline constexpr long kRowPlain = -1;  // a COM port row or a blank row
inline constexpr long kRowHeading = -2;
inline constexpr long kRowManual = -3;

// The COM ports probed: COM1 to COM8.
inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 8;

// Firmware numbers: below the first the decoder speaks P98 only; type 6 needs the second for
// driver identification.
inline constexpr WORD kFirstP3Firmware = 110;
inline constexpr WORD kFirstDriverIDFirmware = 128;
inline constexpr int kDriverIDType = 6;
// Decoder types from this code on are reached on the newer P3 TCP port.
inline constexpr int kFirstNewPortType = 10;

inline constexpr DWORD kNoPort = 0xFFFFFFFF;
inline constexpr const char* kUnknownName = "Unknown";

// Settings of section "DecoderWizard" of the console's profile (Config/Tarvex.ini).
struct CWizardSettings {
    static constexpr const char* kSection = "DecoderWizard";
    int p98Port = 5100;
    int p3Port = 5400;
    int p3NewPort = 5403;
    // The support site's update sign-in page and start page; used only when they are https.
    std::string updateAddress;
    std::string startAddress;
    // PEM file of an authority trusted beside the system's for the support site; empty for none.
    std::string trustedAuthority;

    static CWizardSettings FromSettings(const std::function<std::string(const std::string& key)>& read);
};

// ---- decoder facts ------------------------------------------------------------------------------

bool IsAttached(const CDMDecoder& decoder);
bool IsConnected(const CDMDecoder& decoder);
bool IsAvailable(const CDMDecoder& decoder);
int ComPortOf(const CDMDecoder& decoder);
WORD FirmwareOf(const CDMDecoder& decoder);

// Whether the decoder needs a firmware update; `text` (when given) gets the translated reason.
bool NeedUpdate(WORD firmware, int type, std::string* text = nullptr);
bool NeedUpdate(const CDMDecoder& decoder, std::string* text = nullptr);

// Whether the decoder has GPS: its options say a receiver is supported, or its GPS state says
// one is attached (a decoder on the text protocol tells no options, only its GPS state).
bool SupportsGps(DWORD options, BYTE gpsState);
// The language key of the GPS row.
const char* GpsTextKey(DWORD options, BYTE gpsState);
// Column 3 of a network decoder: its IP address mode ("" for modes without a text).
std::string AddressModeText(BYTE mode);

// ---- the found-decoder list ---------------------------------------------------------------------

struct CDecoderRow {
    long data = kRowPlain;
    std::string texts[5];
    bool warning = false;  // the warning triangle in column 0
};

// The whole list from the client's decoders and the COM port table (name to status text).
std::vector<CDecoderRow> BuildDecoderRows(CDMComm& client,
                                          const std::map<std::string, std::string>& comTable);

// Whether the server told that its decoder UDP service cannot listen (another program holds its
// ports): the network list then stays empty whatever answers, and the page says why.
bool IsNetworkUnavailable(const CDMComm& client);

// A warning of the decoder manager as the page shows it. The server's report that the time base
// decoder's clock differs from the computer's ("Computer clock out of sync: " and the difference
// in microseconds, then figures for the log) is told in the program's language, with the
// difference and that the timing follows the decoder's clock; its time of day stays in front.
// A warning of another wording the console knows (ServerWarningTexts.h) is told in the program's
// language after its time of day; one it does not know is shown as it came.
std::string WarningToShow(const std::string& text);

// How one cell is drawn.
// Colours as 0x00BBGGRR.
constexpr DWORD Rgb(BYTE red, BYTE green, BYTE blue) {
    return static_cast<DWORD>(red) | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue) << 16;
}
inline constexpr DWORD kWhite = Rgb(255, 255, 255);
inline constexpr DWORD kBlack = Rgb(0, 0, 0);
inline constexpr DWORD kConnectedGreen = Rgb(0, 170, 0);
inline constexpr DWORD kWarningOrange = Rgb(255, 128, 0);
inline constexpr DWORD kHeadingRed = Rgb(169, 14, 10);

struct CCellLook {
    DWORD background = kWhite;
    DWORD text = kBlack;
    bool bold = false;
    bool operator==(const CCellLook&) const = default;
};
// `decoder` is the row's decoder (null for other rows); `outsideNetwork` whether its address lies
// outside the local subnet.
CCellLook CellLook(const CDMDecoder* decoder, long data, int column, bool outsideNetwork);

// ---- port requests ------------------------------------------------------------------------------

struct CPortRequest {
    DWORD type = 0;  // kPortTypeSerial or kPortTypeTcp
    int comPort = 0;
    std::string host;
    bool p98 = true;
    int decoderType = 0;
};

// `attached` is the port the decoder is attached to, if any: a network decoder whose address is
// not known yet (0.0.0.0, no answer to the network settings so far) is reached as that port
// reaches it.
CPortRequest RequestForDecoder(const CDMDecoder& decoder, const CDMPort* attached = nullptr);
// A COM port row's column 0 text ("COM3"); nothing for another text.
std::optional<CPortRequest> RequestForComRow(const std::string& text);
CPortRequest RequestForAddress(const std::string& address);
// The TCP port a request is opened on.
int TcpPortFor(bool p98, int decoderType, const CWizardSettings& settings);

// What the decoder address dialog takes: an IPv4 address or a host name, not empty, at most 253
// characters, without blanks or control characters.
bool IsAcceptableAddress(const std::string& text);

// ---- COM ports ----------------------------------------------------------------------------------

enum class ComProbe { kFree, kBusy, kAbsent };
// Opens the device without waiting and without becoming its controlling terminal, and closes it
// at once: free, busy (held, locked or refused) or absent.
ComProbe ProbeSerialDevice(const std::string& device);

// The status key of COM n after a probe, or nothing when the port is absent (its entry stays).
// `scoreboardCom` is the scoreboard's serial output (0: none); `managerPorts` the COM numbers of
// the decoder manager's serial ports.
std::optional<std::string> ComStatusKey(int comPort, ComProbe probe, int scoreboardCom,
                                        const std::set<int>& managerPorts);

// Probes COM1 to COM8 through `deviceOf` and updates the table (name to translated status).
void ScanComPorts(std::map<std::string, std::string>& table, const std::function<std::string(int)>& deviceOf,
                  int scoreboardCom, const std::set<int>& managerPorts);

// ---- the decoder information page ---------------------------------------------------------------

// The decoder the page shows: the first attached to a port (ascending record id), or null;
// `recordId` (when given) gets its record id.
const CDMDecoder* ShownDecoder(CDMComm& client, DWORD* recordId = nullptr);
// The six rows of the information list: translated label and value.
std::vector<std::pair<std::string, std::string>> InformationRows(const CDMDecoder& decoder);
// Whether the time-zone combo is enabled for the shown decoder (null: none).
bool TimezoneEnabled(const CDMDecoder* decoder);
bool PowerOffVisible(const CDMDecoder* decoder);

// The time zone of `client`'s list whose standard offset is the computer's own (the index), or
// nothing: what the time-zone combo proposes while the time base has no zone.
std::optional<DWORD> ComputerTimezone(CDMComm& client);

// The computer's extra bias of the moment in minutes, as the time-zone state reports it: the
// daylight bias (negative: clocks ahead) while daylight saving is in force, else 0.
int CurrentBiasMinutes(std::time_t now);
// The offset sent with a chosen zone: its standard offset less the current bias.
int OffsetToSend(int zoneOffset, std::time_t now);

// ---- the firmware check -------------------------------------------------------------------------

// The form's fields: "task" and one "Decoder<n>" per decoder of the client with its MAC text.
std::vector<std::pair<std::string, std::string>> UpdateFormFields(CDMComm& client);
// Whether the text is an http or https address.
bool IsWebAddress(const std::string& text);
bool IsSecureAddress(const std::string& text);
// The page to open after the reply: the jump address when signed in (only http or https), else
// the start page (only https); empty for none.
std::string PageAfterReply(const std::string& reply, const CWizardSettings& settings);

// ---- the connection -----------------------------------------------------------------------------

class CDecoderTimers {
public:
    virtual void Start(DWORD id, int milliseconds) = 0;
    virtual void Stop(DWORD id) = 0;

protected:
    ~CDecoderTimers() = default;
};

class CDecoderConnection {
public:
    // The requested port reported open: the decoder has this long to report.
    static constexpr DWORD kLookingTimer = 0xCAFE0000;
    static constexpr int kLookingPeriod = 10000;
    // The decoder recognised: the wizard moves on after this.
    static constexpr DWORD kRecognisedTimer = 0xCAFECAFE;
    static constexpr int kRecognisedPeriod = 1000;
    // A serial port failed to open: the operator is told after this.
    static constexpr DWORD kUnableTimer = 0xBAD0F00D;
    static constexpr int kUnablePeriod = 100;
    // The decoder recognised on a P98 port with P3 firmware: the port is opened again with P3.
    static constexpr DWORD kSwitchTimer = 0xCAFEF00D;
    static constexpr int kSwitchPeriod = 1000;
    // A decoder that keeps its name "Unknown": the page gives up after this.
    static constexpr DWORD kUnknownTimer = 0xCAFEBEEF;
    static constexpr int kUnknownPeriod = 30000;

    CDecoderConnection(CDMComm& client, CDecoderTimers& timers, CWizardSettings settings);

    void SetTargetDecoderID(DWORD id) { m_targetDecoderId = id; }
    DWORD GetTargetDecoderID() const { return m_targetDecoderId; }
    const CWizardSettings& GetSettings() const { return m_settings; }

    // True only on the first call, and only when some decoder is attached and connected.
    bool SkipPage();
    // The attached decoder whose number is the target's; null for none.
    const CDMDecoder* ExistingDecoder();

    // Opens the port a chosen row asks for (nothing: no row chosen). 0: the wizard may move on at
    // once; 1: it stays.
    int Open(const std::optional<CPortRequest>& request);

    // The decoder manager's notices.
    void OnAllPorts();
    void OnPortAnswer(const CDMPort& port);
    void OnPortRemoved(DWORD portId);
    void OnAllDecoders();
    void OnDecoderReport(const CDMDecoder& decoder);
    // A timer expired (and is stopped); true when the operator must be told the COM port could
    // not be opened.
    bool OnTimer(DWORD id);

    bool IsOpening() const { return m_opening; }
    bool IsLooking() const { return m_looking; }
    bool IsAutoNext() const { return m_autoNext; }
    void ClearAutoNext() { m_autoNext = false; }
    DWORD GetWatchedPort() const { return m_watchedPort; }

    // The status line: its key, the decoder name it is formatted with, and the translation.
    const std::string& GetStatusKey() const { return m_statusKey; }
    std::string GetStatusText() const;

private:
    void SetStatus(const char* key, std::string name = {});
    void RemoveAllPorts();
    void StopTimer(DWORD id);
    void StartTimer(DWORD id, int period);
    void SwitchToP3();

    CDMComm& m_client;
    CDecoderTimers& m_timers;
    CWizardSettings m_settings;
    DWORD m_targetDecoderId = 1;
    bool m_firstShow = true;
    bool m_opening = false;
    bool m_looking = false;
    bool m_autoNext = false;
    DWORD m_watchedPort = kNoPort;
    // Ports this page asked to remove: their last notices are no answer to the new request.
    std::set<DWORD> m_removed;
    std::set<DWORD> m_running;
    std::string m_statusKey;
    std::string m_statusName;
};

}  // namespace DecoderWizard
