/*
 * Translates the scoreboard feed's settings into list rows and texts and back, finds this
 * computer's name and address, and keeps the rows of the statistics table. FromSettings and Apply
 * are a pair: a stored value that has no row mostly becomes -1, and Apply skips such a row, so
 * opening the form and pressing OK does not overwrite it. CScoreboardStatistics holds its rows
 * between updates and matches them to queue entries by key.
 */
#include "console/timing/sides/ScoreboardForm.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "client/DatafeedComm.h"
#include "platform/Socket.h"

namespace ScoreboardForm {

namespace {

// The index is the row in the dialog's parity list, so both must keep the same order.
constexpr std::array<BYTE, 5> kParityOfRow = {kDFParityNone, kDFParityOdd, kDFParityEven, kDFParityMark,
                                              kDFParitySpace};

}  // namespace

int ParityRow(BYTE parity) {
    for (size_t row = 0; row < kParityOfRow.size(); ++row)
        if (kParityOfRow[row] == parity)
            return static_cast<int>(row);
    return -1;
}

// A row outside the table throws std::out_of_range, -1 included, since it turns into a huge index;
// Apply tests the row before calling.
BYTE ParityOfRow(int row) {
    return kParityOfRow.at(static_cast<size_t>(row));
}

SScoreboardRows FromSettings(const CScoreboardSettings& settings) {
    SScoreboardRows rows;
    rows.enabled = settings.enabled != 0;
    rows.serialRow = settings.comPort >= 0 && settings.comPort <= kSerialPorts ? settings.comPort : -1;
    const auto rate = std::find(kRates.begin(), kRates.end(), settings.baudRate);
    // Unlike the other lists, a rate that is not in kRates selects the first row instead of none,
    // and Apply then stores that first rate.
    rows.baudRow = rate == kRates.end() ? 0 : static_cast<int>(rate - kRates.begin());
    rows.parityRow = ParityRow(settings.parity);
    // 8 data bits give row 3; Apply adds the 5 back.
    rows.dataBitsRow = settings.dataBits >= 5 && settings.dataBits <= 8 ? settings.dataBits - 5 : -1;
    rows.stopBitsRow = settings.stopBits <= kDFStopBitsTwo ? settings.stopBits : -1;
    // Port 0 is shown as an empty field, which ReadNumber turns back into 0.
    rows.tcpPortText = settings.tcpPort == 0 ? std::string() : std::to_string(settings.tcpPort);
    rows.sendQualifying = settings.sendSP != 0;
    rows.sendRace = settings.sendSR != 0;
    rows.linesText = std::to_string(settings.numberOfLines);
    return rows;
}

// Surrounding blanks are ignored and an empty text counts as 0. On false, value is left untouched.
bool ReadNumber(const std::string& text, int maximum, int& value) {
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (trimmed.empty()) {
        value = 0;
        return true;
    }
    // Nine digits at most, so the largest number, 999999999, fits a 32-bit int and from_chars
    // cannot overflow. Leading zeros count as digits, and a sign is refused.
    if (trimmed.size() > 9 ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int read = 0;
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), read);
    if (read > maximum)
        return false;
    value = read;
    return true;
}

// Returns the language key of the refusal, or an empty string. Both numbers are read before the
// first assignment, so a refusal leaves the settings wholly unchanged.
std::string Apply(const SScoreboardRows& rows, CScoreboardSettings& settings) {
    int tcpPort = 0;
    if (!ReadNumber(rows.tcpPortText, kMaxTcpPort, tcpPort))
        return "lgMsgGeneral_Scoreboard_Port_Invalid";
    int lines = 0;
    if (!ReadNumber(rows.linesText, kMaxLines, lines))
        return "lgMsgGeneral_Scoreboard_Lines_Invalid";
    settings.enabled = rows.enabled ? 1 : 0;
    if (rows.serialRow >= 0 && rows.serialRow <= kSerialPorts)
        settings.comPort = rows.serialRow;
    if (rows.baudRow >= 0 && rows.baudRow < static_cast<int>(kRates.size()))
        settings.baudRate = kRates[static_cast<size_t>(rows.baudRow)];
    if (rows.parityRow >= 0 && rows.parityRow < static_cast<int>(kParityOfRow.size()))
        settings.parity = ParityOfRow(rows.parityRow);
    if (rows.dataBitsRow >= 0 && rows.dataBitsRow <= 3)
        settings.dataBits = static_cast<BYTE>(rows.dataBitsRow + 5);
    if (rows.stopBitsRow >= 0 && rows.stopBitsRow <= kDFStopBitsTwo)
        settings.stopBits = static_cast<BYTE>(rows.stopBitsRow);
    settings.tcpPort = tcpPort;
    settings.sendSP = rows.sendQualifying ? 1 : 0;
    settings.sendSR = rows.sendRace ? 1 : 0;
    settings.numberOfLines = lines;
    return {};
}

std::string HostName() {
    char host[257] = {};
    // One byte is held back in the zeroed buffer so that the name stays terminated.
    if (::gethostname(host, sizeof(host) - 1) != 0)
        return {};
    return host;
}

// An empty or unresolvable name falls back to the loopback address.
std::string HostAddress(const std::string& hostName) {
    const std::optional<DWORD> address = hostName.empty() ? std::nullopt : platform::ResolveIpv4(hostName);
    return address ? platform::FormatIpv4(*address) : std::string("127.0.0.1");
}

}  // namespace ScoreboardForm

std::string CScoreboardStatistics::RateText(int bitsPerSecond) {
    return fmt::format("{:0.2f} Kb/s", static_cast<double>(bitsPerSecond / 1024));
}

std::string CScoreboardStatistics::QueuedText(int bytes) {
    return fmt::format("{:0.2f} KB", static_cast<double>(bytes / 1024));
}

std::string CScoreboardStatistics::SentText(int bytes) {
    return fmt::format("{:0.0f} KB", static_cast<double>(bytes / 1024));
}

// Refreshes known rows in place, adds new ones and finally drops those whose key is no longer
// among the entries, so an empty list clears the table.
void CScoreboardStatistics::Update(const std::vector<CQueueInfo>& entries) {
    for (const CQueueInfo& entry : entries) {
        auto row =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id == entry.key; });
        if (row == m_rows.end()) {
            // An entry with port 0 gets no row of its own. Above 0 it is labelled as a serial
            // port, such as COM 3, and below 0 by its address.
            if (entry.port == 0)
                continue;
            Row added;
            added.id = entry.key;
            added.output =
                entry.port > 0 ? fmt::format("COM {}", entry.port) : platform::FormatIpv4(entry.address);
            // New rows go on top: entries A then B, both new, end up as B, A. Inserting
            // invalidates iterators, so row is taken from the result.
            row = m_rows.insert(m_rows.begin(), added);
        }
        row->rate = RateText(entry.dataRate);
        row->queued = QueuedText(entry.inQueue);
        row->sent = SentText(entry.totalSent);
    }
    std::erase_if(m_rows, [&](const Row& row) {
        return std::none_of(entries.begin(), entries.end(),
                            [&](const CQueueInfo& e) { return e.key == row.id; });
    });
}
