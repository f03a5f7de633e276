// What the scoreboard feed dialog decides, without a window: the controls' rows from the
// datafeed's settings and the settings from the rows (ScoreboardForm), and the statistics rows,
// one per output (CScoreboardStatistics).
//
// Rows: the serial port list "None", "COM1" ... "COM8" by port number; the rates 9600, 19200,
// 38400, 57600, 115200 and 230400 (a stored rate not among them shows 9600 and is sent as 9600);
// data bits "5" to "8"; stop bits one, one and a half, two; parity rows None, Odd, Even, Mark,
// Space, each standing for the settings' parity of that meaning. A row of -1 (none chosen, or a
// stored value the list does not hold) leaves that setting as it was.
// Texts typed: the TCP port is a decimal number 0 (none) or 1-65535, empty meaning 0; the number
// of lines 0-9999. Anything else is refused with a message and nothing is changed.
//
// Statistics: an output first reported gets a row at the top, the serial output as "COM n", a
// TCP client as its dotted address; a serial output on no port gets none; a row whose output is
// no longer reported goes. Cells: the rate in Kb/s ("%0.2f", the whole part of rate / 1024; rates
// are bits per second), the queued bytes in KB ("%0.2f", whole part of bytes / 1024) and the bytes
// sent in KB ("%0.0f").
//
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "datamodel/DatafeedSettings.h"
#include "platform/Types.h"

struct CQueueInfo;

struct SScoreboardRows {
    bool enabled = false;
    int serialRow = 0;
    int baudRow = 0;
    int parityRow = 0;
    int dataBitsRow = 0;
    int stopBitsRow = 0;
    std::string tcpPortText;
    bool sendQualifying = false;
    bool sendRace = false;
    std::string linesText;
};

namespace ScoreboardForm {

inline constexpr std::array<int, 6> kRates = {9600, 19200, 38400, 57600, 115200, 230400};
inline constexpr int kSerialPorts = 8;
inline constexpr int kMaxLines = 9999;
inline constexpr int kMaxTcpPort = 65535;

// The parity list's rows in their order: None, Odd, Even, Mark, Space.
int ParityRow(BYTE parity);
BYTE ParityOfRow(int row);

SScoreboardRows FromSettings(const CScoreboardSettings& settings);
// Empty when the rows were written into `settings`, else the language key of the refusal (and
// `settings` is unchanged).
std::string Apply(const SScoreboardRows& rows, CScoreboardSettings& settings);
// A decimal number within 0 ... maximum; an empty text is 0. False for anything else.
bool ReadNumber(const std::string& text, int maximum, int& value);

// This computer's host name and its first IPv4 address ("127.0.0.1" when the lookup fails).
std::string HostName();
std::string HostAddress(const std::string& hostName);

}  // namespace ScoreboardForm

class CScoreboardStatistics {
public:
    struct Row {
        DWORD id = 0;
        std::string output;
        std::string rate;
        std::string queued;
        std::string sent;
    };

    // The latest entries of the datafeed client, in its order.
    void Update(const std::vector<CQueueInfo>& entries);
    const std::vector<Row>& GetRows() const { return m_rows; }

    static std::string RateText(int bitsPerSecond);
    static std::string QueuedText(int bytes);
    static std::string SentText(int bytes);

private:
    std::vector<Row> m_rows;
};
