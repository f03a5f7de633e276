/*
 * Keeps the server's picture of one decoder and steers it through commands sent by way of the
 * manager. Replies enter at ProcessMessage, whose handlers store them and mostly broadcast the
 * changed record. After a connect, the passings-info reply gives the range the decoder's memory
 * holds, the data manager is asked what is already stored, and OnGetLastPassingID works out what
 * is missing. CheckRestorePassings requests that once the clock offset is known or the decoder
 * runs on UTC. From then on CheckPassingNumber watches the numbers for gaps and restarts.
 */
#include "server/decoder/Decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"
#include "server/decoder/BaseDecoder.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/DecoderListServices.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderTones.h"

namespace {

// Bit 0 of the GPS state. It is set both in state 1, attached without synchronisation, and in
// state 3, synchronised.
constexpr BYTE kGPSAttached = 0x01;

// Option bits and their names, in the order the version warning lists them.
struct OptionName {
    DWORD bit;
    const char* name;
};
// The order here is the order of the text, not of the bit values: flags 0x000C give "modem,
// flash". Bits without an entry are left out silently.
constexpr OptionName kOptionNames[] = {
    {0x0001, "gps"}, {0x0002, "gprs"}, {0x0008, "modem"}, {0x0004, "flash"}, {0x8000, "dev"},
};

// Expects low <= high; the upper limit is applied last and would win otherwise.
template <class T>
T Clamp(T value, T low, T high) {
    return std::min(std::max(value, low), high);
}

// The lowest byte is the first number: 0x04030201 prints 1, 2, 3 and 4 in that order.
std::string IPAddressToString(DWORD address) {
    return fmt::format("{}.{}.{}.{}", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                       (address >> 24) & 0xFF);
}

// As the system prints "%ld" of a 32-bit value.
long AsLong(DWORD value) {
    // The step through int makes 0xFFFFFFFF come out as -1. Where long has 64 bits, a direct cast
    // would give 4294967295.
    return static_cast<long>(static_cast<int>(value));
}

}  // namespace

// The key starts as the bare decoder id, which is what SetOverrideID yields for override id 0.
CDecoder::CDecoder(DWORD portId, DWORD decoderId, CDecoderListServices& manager)
    : m_manager(manager), m_decoderId(decoderId), m_key(decoderId), m_portId(portId) {
    // With false, ResetSync returns before it uses the manager, so nothing is broadcast for a
    // half-built object.
    ResetSync(false);
}

std::string CDecoder::GetMACAddressAsString() const {
    return CBaseDecoder::GetMACAddressAsString(m_decoderId);
}

std::string CDecoder::DecoderToString() const {
    QRV_TRY {
        return fmt::format("Decoder ({}, {}): ", AsLong(m_overrideId), GetMACAddressAsString());
    }
    QRV_CATCH("CDecoder::DecoderToString()")
}

std::string CDecoder::OptionsToString() const {
    QRV_TRY {
        std::string text;
        for (const OptionName& option : kOptionNames) {
            if ((m_optionFlags & option.bit) == 0)
                continue;
            if (!text.empty())
                text += ", ";
            text += option.name;
        }
        return text;
    }
    QRV_CATCH("CDecoder::OptionsToString()")
}

// The version cell's tag is left open at first so that colour and tip can be added as attributes;
// the later ">" closes it. The build picks the colour: 109 is orange with the old-firmware tip,
// 110 to 255 plain white, 256 red with the new-firmware tip. Name and version are escaped because
// they are text the decoder or a console supplied.
std::string CDecoder::ToHTML(const std::string& oldFirmwareTip, const std::string& newFirmwareTip) const {
    QRV_TRY {
        std::string row = "<TR><TD BGCOLOR=white>" + HtmlEscape(m_name) + "</TD><TD";
        auto tip = [](const char* colour, const std::string& text) {
            return std::string(" BGCOLOR=") + colour + " onmouseover=\"showTip2('" + text +
                   "', 350);\" onmouseout=\"hideTip()\"";
        };
        if (m_build < 110)
            row += tip("orange", oldFirmwareTip);
        else if (m_build <= 255)
            row += " BGCOLOR=white";
        else
            row += tip("red", newFirmwareTip);
        row += ">" + HtmlEscape(m_version) + "</TD><TD BGCOLOR=white>";
        row += IPAddressToString(m_ipAddress);
        row += "</TD><TD BGCOLOR=white>" + GetMACAddressAsString() + "</TD></TR>\n";
        return row;
    }
    QRV_CATCH("CDecoder::ToHTML()")
}

// The key is derived from the override id, so both must change together: override id 2 on decoder
// 0x001234 gives key 0x02001234. The shift leaves room for the low eight bits of the override id
// alone.
void CDecoder::SetOverrideID(DWORD overrideId) {
    m_overrideId = overrideId;
    m_key = (overrideId << 24) | m_decoderId;
}

// The order of the fields is the wire format. MessageToDecoder reads the same order from the
// override id on, so a field added here must be added there at the same place. Noise and
// satellites are not part of the record.
void CDecoder::DecoderToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_decoderId << m_overrideId << m_key << m_portId << m_active << m_available << m_gpsStatus
                << m_type << m_name << m_version << m_dateText << m_spareText << m_versionValue
                << m_versionTime << m_build << m_optionFlags << m_gate << m_squelch << m_photocell1
                << m_photocell2 << m_sync << m_serialPortNumber << m_networkPort << m_addressMode
                << m_ipAddress << m_subnetMask << m_gateway << m_dns << m_expectedLoopTriggers
                << m_loopTriggers;
    }
    QRV_CATCH("CDecoder::DecoderToMessage()")
}

// Starts at the override id, so the caller must already have read the decoder id that
// DecoderToMessage writes first. Timing values out of range are limited, not refused: a gate of 50
// is stored as 100 and one of 5000 as 1000. The new values are just stored here; sending them to
// the decoder or broadcasting them is a separate call.
void CDecoder::MessageToDecoder(CKXBuffer& message) {
    QRV_TRY {
        // Read whole first: a short record changes nothing.
        DWORD overrideId = 0;
        DWORD key = 0;
        DWORD portId = 0;
        int active = 0;
        int available = 0;
        BYTE gpsStatus = 0;
        int type = 0;
        std::string name, version, dateText, spareText;
        DWORD versionValue = 0;
        INT64 versionTime = 0;
        WORD build = 0;
        DWORD optionFlags = 0, gate = 0;
        WORD squelch = 0;
        DWORD photocell1 = 0, photocell2 = 0, sync = 0;
        BYTE serialPortNumber = 0, networkPort = 0, addressMode = 0;
        DWORD ipAddress = 0, subnetMask = 0, gateway = 0, dns = 0;
        BYTE expectedLoopTriggers = 0, loopTriggers = 0;
        message >> overrideId >> key >> portId >> active >> available >> gpsStatus >> type >> name >>
            version >> dateText >> spareText >> versionValue >> versionTime >> build >> optionFlags >> gate >>
            squelch >> photocell1 >> photocell2 >> sync >> serialPortNumber >> networkPort >> addressMode >>
            ipAddress >> subnetMask >> gateway >> dns >> expectedLoopTriggers >> loopTriggers;

        // Key, port id, active and available describe the server's connection to the decoder: a
        // console's copy of them is stale at best, so they stay the server's.
        m_gpsStatus = gpsStatus;
        m_type = type;
        m_name = std::move(name);
        m_version = std::move(version);
        m_dateText = std::move(dateText);
        m_spareText = std::move(spareText);
        m_versionValue = versionValue;
        m_versionTime = versionTime;
        m_build = build;
        m_optionFlags = optionFlags;
        m_squelch = std::min<WORD>(squelch, 200);
        m_gate = Clamp<DWORD>(gate, 100, 1000);
        m_photocell1 = Clamp<DWORD>(photocell1, 20, 10000);
        m_photocell2 = Clamp<DWORD>(photocell2, 20, 10000);
        m_sync = Clamp<DWORD>(sync, 20, 120000);
        m_serialPortNumber = serialPortNumber;
        m_networkPort = networkPort;
        m_addressMode = addressMode;
        m_ipAddress = ipAddress;
        m_subnetMask = subnetMask;
        m_gateway = gateway;
        m_dns = dns;
        m_expectedLoopTriggers = expectedLoopTriggers;
        m_loopTriggers = loopTriggers;
        if (overrideId != m_overrideId) {
            // Warn puts the present override id in front of its text, so this runs before
            // SetOverrideID to log the change under the old id.
            Warn(0, fmt::format("ID changed {}-->{}", AsLong(m_overrideId), AsLong(overrideId)));
            SetOverrideID(overrideId);
        }
    }
    QRV_CATCH("CDecoder::MessageToDecoder()")
}

// Leaves out the decoder id; ResetSync and SetLastSyncOffset write it in front.
void CDecoder::SyncToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_decoderTimeAtSync << m_lag << m_offset << m_drift << m_utc;
    }
    QRV_CATCH("CDecoder::SyncToMessage()")
}

void CDecoder::BroadcastDecoder(WORD code) {
    QRV_TRY {
        CMessage message(code, 0, 0, 0);
        DecoderToMessage(message);
        m_manager.BroadcastMessage(message);
    }
    QRV_CATCH("CDecoder::BroadcastDecoder()")
}

// Every warning carries the decoder's override id and MAC address as a prefix, so callers pass the
// bare text.
void CDecoder::Warn(BYTE kind, const std::string& text) {
    m_manager.AddWarning(kind, m_decoderId, DecoderToString() + text);
}

// ---- replies -----------------------------------------------------------------------------------------

void CDecoder::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DM_DEC_VERSION:
                OnVersion(message);
                break;
            case DM_DEC_NET_SETTINGS:
                // Both net-settings replies share a handler; the flag tells whether the address
                // mode follows the common fields.
                OnNetSettings(message, false);
                break;
            case DM_DEC_TIMING_SETTINGS:
                OnTimingSettings(message);
                break;
            case DM_DEC_PASSINGS_INFO:
                OnPassingsInfo(message);
                break;
            case DM_DEC_NET_SETTINGS_V2:
                OnNetSettings(message, true);
                break;
            case DM_DEC_BEEP:
                OnBeep();
                break;
            case DM_DEC_ERROR:
                OnError(message);
                break;
            // Codes without a handler are dropped without a warning.
            default:
                break;
        }
    }
    QRV_CATCH("CDecoder::ProcessMessage()")
}

// The fields are read into locals first, so a short message throws before anything is changed. The
// record is stored and broadcast for a repeated reply too, but the log text is limited to the
// first reply while the decoder is active; SetActive clears m_versionTold on a loss, so a
// reconnect is logged again. The serial port arrives as a DWORD and is kept as its low byte.
void CDecoder::OnVersion(CMessage& message) {
    QRV_TRY {
        int type = 0;
        std::string name, version;
        DWORD versionValue = 0, optionFlags = 0, serialPort = 0;
        INT64 versionTime = 0;
        WORD build = 0;
        message >> type >> name >> version >> versionValue >> versionTime >> build >> optionFlags >>
            serialPort;
        m_type = type;
        m_name = std::move(name);
        m_version = std::move(version);
        m_versionValue = versionValue;
        m_versionTime = versionTime;
        m_build = build;
        m_optionFlags = optionFlags;
        m_serialPortNumber = static_cast<BYTE>(serialPort);
        BroadcastDecoder(DM_DECODER_MODIFY);
        // The decoder answers every version request of a connection; the log tells it once.
        if (!m_active || m_versionTold)
            return;
        m_versionTold = true;
        const std::string options = OptionsToString();
        std::string text = fmt::format("{} (v{}, build {}{}{})", m_name, m_version, static_cast<int>(m_build),
                                       options.empty() ? "" : ", ", options);
        if (m_build < kOldestBuild)
            text += "\r\n\r\n   ----> You need a firmware update for this decoder (" +
                    m_manager.GetFirmwareSupportAddress() + ")! <----\r\n";
        Warn(0, text);
    }
    QRV_CATCH("CDecoder::OnVersion()")
}

// The older reply has no address mode. The local starts with the present value, so that reply
// leaves the mode as it was.
void CDecoder::OnNetSettings(CMessage& message, bool withAddressMode) {
    QRV_TRY {
        BYTE networkPort = 0;
        BYTE addressMode = m_addressMode;
        DWORD ipAddress = 0, subnetMask = 0, gateway = 0, dns = 0;
        message >> networkPort >> ipAddress >> subnetMask >> gateway >> dns;
        if (withAddressMode)
            message >> addressMode;
        m_networkPort = networkPort;
        m_ipAddress = ipAddress;
        m_subnetMask = subnetMask;
        m_gateway = gateway;
        m_dns = dns;
        m_addressMode = addressMode;
        BroadcastDecoder(DM_DECODER_MODIFY);
    }
    QRV_CATCH("CDecoder::OnNetSettings()")
}

// Squelch comes before gate in this body, the other way round from DecoderToMessage. The limits of
// MessageToDecoder are not applied.
void CDecoder::OnTimingSettings(CMessage& message) {
    QRV_TRY {
        WORD squelch = 0;
        DWORD gate = 0, photocell1 = 0, photocell2 = 0, sync = 0;
        message >> squelch >> gate >> photocell1 >> photocell2 >> sync;
        // What the decoder itself reports is taken as it is.
        m_squelch = squelch;
        m_gate = gate;
        m_photocell1 = photocell1;
        m_photocell2 = photocell2;
        m_sync = sync;
        BroadcastDecoder(DM_DECODER_MODIFY);
    }
    QRV_CATCH("CDecoder::OnTimingSettings()")
}

// First step of a restore: it records the range in the decoder's memory and the numbering it
// belongs to, then asks the data manager what is stored. The range is not yet requested from the
// decoder, because it may hold passings the server already has.
void CDecoder::OnPassingsInfo(CMessage& message) {
    QRV_TRY {
        DWORD sessionKey = 0, sessionId = 0, firstId = 0, lastId = 0;
        message >> sessionKey >> sessionId >> firstId >> lastId;
        m_restoreFrom = firstId;
        m_restoreTo = lastId;
        m_numbering = sessionId;
        if (sessionKey != m_manager.GetSessionKey()) {
            // The decoder's memory belongs to another server session: nothing of it is ours to
            // restore.
            m_passingInfoKnown = 1;
            // The data manager is not asked on this path, and m_restorePending is not set by it.
            return;
        }
        m_powerCycled = 0;
        if (sessionId == 0) {
            // Session id 0 stands for a power cycle. StartNumbering replaces that 0 in m_numbering
            // before the request below copies it; built earlier, the request would name numbering
            // 0.
            m_powerCycled = 1;
            Warn(1, "Power cycle detected.");
            StartNumbering();
        }
        // With the numbering the memory holds, so that the answer names the gaps of its numbers.
        auto request = std::make_unique<CMessage>(DM_DATA_LAST_PASSING_ID, 0, 0, 0);
        *request << m_decoderId << m_powerCycled << m_numbering;
        m_manager.SendToDataManager(std::move(request));
    }
    QRV_CATCH("CDecoder::OnPassingsInfo()")
}

// The decoder's answer to one tone triggers the next, so a melody plays one reply at a time and
// ends when SendTone is given null.
void CDecoder::OnBeep() {
    QRV_TRY {
        SendNextTone();
    }
    QRV_CATCH("CDecoder::OnBeep()")
}

void CDecoder::OnError(CMessage& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        Warn(1, "Error: " + text);
    }
    QRV_CATCH("CDecoder::OnError()")
}

// ---- status and connection ---------------------------------------------------------------------------

void CDecoder::SetGPS(const CStatus& status) {
    QRV_TRY {
        bool changed = false;
        m_noise = static_cast<BYTE>(std::min<WORD>(status.GetNoise(), 255));
        const BYTE gps = status.GetGPS();
        if (gps != m_gpsStatus) {
            // Taken from the old state, before m_gpsStatus is overwritten, because the text
            // depends on the change and not on the new state alone.
            const bool wasAttached = (m_gpsStatus & kGPSAttached) != 0;
            const char* text = nullptr;
            // 1 to 0 or 3 to 0 is a detach, 3 to 1 a lost synchronisation, 0 to 1 an attach, and
            // any change to 3 a synchronisation. The test with wasAttached must come before the
            // plain test for 1, or a lost synchronisation would be told as an attach.
            if (gps == 0 && wasAttached)
                text = "GPS detached";
            else if (gps == 1 && wasAttached)
                text = "GPS synchronization lost";
            else if (gps == 1)
                text = "GPS attached";
            else if (gps == 3)
                text = "GPS synchronization OK";
            // A state without a text, such as 2, is not logged but is still stored and broadcast.
            if (text != nullptr)
                Warn(0, text);
            m_gpsStatus = gps;
            // A synchronised GPS puts the decoder on UTC, which can release a waiting restore.
            // Losing it does not clear m_utc here; ResetSync does, and SetLastSync sets it anew.
            if ((gps & kGPSSynchronised) != 0)
                SetUTC(1);
            // A new noise or satellite value alone is stored without a broadcast; a change of GPS
            // state or loop triggers is what sends the record out.
            changed = true;
        }
        m_satellites = status.GetSatellites();
        if (m_expectedLoopTriggers != 0 && status.GetPing() != m_loopTriggers) {
            // Reached when triggers are expected and their number differs from the last report.
            // With 4 expected, a change from 4 to 3 warns of a loss and one from 3 to 4 reports
            // OK. Storing the count first keeps the same status from warning again.
            m_loopTriggers = status.GetPing();
            Warn(1, m_loopTriggers < m_expectedLoopTriggers ? "Loop Trigger(s) lost. Loop(s) may be faulty!"
                                                            : "Loop Trigger(s) OK");
            AskPingBox();
            changed = true;
        }
        if (changed)
            BroadcastDecoder(DM_DECODER_MODIFY);
    }
    QRV_CATCH("CDecoder::SetGPS()")
}

// Does nothing for a decoder without a port. A call with true clears the silence counter even if
// the decoder is already active, so that step stands before the return for an unchanged state. The
// remaining steps run once per change.
void CDecoder::SetActive(bool active) {
    QRV_TRY {
        if (m_portId == kNone)
            return;
        if (active)
            m_silenceCounter = 0;
        if ((m_active != 0) == active)
            return;
        m_active = active ? 1 : 0;
        Warn(1, fmt::format("on port {}, {}", AsLong(m_portId), active ? "connected." : "lost."));
        if (active) {
            // m_active is set by now, which OnVersion needs to log the version. The requests are
            // sent without waiting; each reply comes back through ProcessMessage on its own.
            m_manager.SynchronizeDecoders();
            AskVersion();
            AskNetSettings();
            AskNetSettingsV2();
            AskTimingSettings();
            AskPassingsInfo();
            SetDisplayText(m_manager.GetProductName());
        } else {
            // Forgets what belonged to the lost connection, so that the next one logs the version
            // and reports GPS and loop triggers from zero.
            m_versionTold = false;
            m_gpsStatus = 0;
            m_satellites = 0;
            m_loopTriggers = 0;
            // Also clears m_offsetKnown and m_utc, so a restore after the reconnect waits for a
            // fresh offset or UTC. No sync message goes out; the record broadcast below tells the
            // clients.
            ResetSync(false);
        }
        BroadcastDecoder(DM_DECODER_MODIFY);
    }
    QRV_CATCH("CDecoder::SetActive()")
}

// ---- synchronisation ---------------------------------------------------------------------------------

void CDecoder::ResetSync(bool send) {
    QRV_TRY {
        m_syncAt = kTimeNone;
        m_decoderTimeAtSync = kTimeNone;
        m_lag = kTimeNone;
        m_firstOffset = kTimeNone;
        m_offset = 0;
        m_drift = 0;
        m_offsetKnown = 0;
        m_utc = 0;
        if (!send)
            return;
        CMessage message(DM_DECODER_SYNC, 0, 0, 0);
        message << m_decoderId;
        SyncToMessage(message);
        m_manager.BroadcastMessage(message);
    }
    QRV_CATCH("CDecoder::ResetSync()")
}

// SetLastSyncOffset must come last: it broadcasts the fields set above it and may start a restore
// that depends on m_utc.
void CDecoder::SetLastSync(QRVTIME syncAt, QRVTIME decoderTime, INT64 offset, QRVTIME lag, BYTE utc) {
    QRV_TRY {
        m_syncAt = syncAt;
        m_decoderTimeAtSync = decoderTime;
        m_lag = lag;
        m_utc = utc;
        SetLastSyncOffset(offset);
    }
    QRV_CATCH("CDecoder::SetLastSync()")
}

// An offset of 0 is a valid result, which is why m_offsetKnown exists beside the value. It must be
// set before CheckRestorePassings, which otherwise returns for a decoder that is not on UTC.
void CDecoder::SetLastSyncOffset(INT64 offset) {
    QRV_TRY {
        m_offset = offset;
        if (offset != 0) {
            // The first offset other than 0 becomes the reference for the drift: offsets 500 and
            // then 530 give drifts 0 and 30.
            if (m_firstOffset == kTimeNone)
                m_firstOffset = offset;
            m_drift = offset - m_firstOffset;
        } else {
            // Drops the reference, so the next offset other than 0 starts again with drift 0.
            m_firstOffset = kTimeNone;
        }
        CMessage message(DM_DECODER_SYNC, 0, 0, 0);
        message << m_decoderId;
        SyncToMessage(message);
        m_manager.BroadcastMessage(message);
        m_offsetKnown = 1;
        CheckRestorePassings();
    }
    QRV_CATCH("CDecoder::SetLastSyncOffset()")
}

// ---- restoring ---------------------------------------------------------------------------------------

void CDecoder::OnGetLastPassingID(DWORD lastPassingId, const std::vector<Range>& gaps) {
    // Splits what is missing into gaps below the last stored number and a tail above it. Nothing
    // is requested here: the ranges wait in m_restoreGaps, m_restoreFrom and m_restoreTo until
    // CheckRestorePassings runs. After a power cycle the whole memory range is left pending, since
    // its numbers are new.
    QRV_TRY {
        m_lastPassingId = lastPassingId;
        m_passingInfoKnown = 1;
        SendFirstTone();
        m_restoreGaps.clear();
        if (m_restoreFrom == kNone || m_restoreTo == kNone)
            return;
        m_restorePending = 1;
        if (m_powerCycled)
            return;
        if (lastPassingId != kNone && lastPassingId > m_restoreTo) {
            // The memory ends below the last number stored of its numbering: it was cleared and
            // numbers afresh under the same session. All it holds is new; nothing of it is asked
            // for as a number of the numbering before.
            Warn(1, fmt::format("passing numbers start again at {}.", AsLong(m_restoreFrom)));
            // m_restoreFrom and m_restoreTo stay as they are, so the whole memory is restored.
            // Setting the last number to the end of the memory lets the next live passing,
            // m_restoreTo + 1, count as neither a restart nor a gap.
            NumberAfresh();
            m_lastPassingId = m_restoreTo;
            return;
        }
        // The numbers missing below the last stored one, as far as the memory holds them.
        const DWORD below = std::min(lastPassingId, m_restoreTo);
        for (const auto& [first, last] : gaps) {
            // With memory 100 to 250 and 200 the last one stored, a gap 90 to 110 is cut to 100 to
            // 110, and 150 to 160 stays whole. A gap wholly outside the memory ends up with from >
            // to and is dropped.
            const DWORD from = std::max(first, m_restoreFrom);
            const DWORD to = std::min(last, below);
            if (lastPassingId != kNone && from <= to)
                m_restoreGaps.emplace_back(from, to);
        }
        if (lastPassingId == m_restoreTo) {
            // The last number held is already stored, so there is no tail; the restore stays
            // pending just for gaps.
            m_restoreFrom = kNone;
            m_restoreTo = kNone;
            if (m_restoreGaps.empty())
                m_restorePending = 0;
        } else if (lastPassingId + 1 > m_restoreFrom) {
            // With 200 stored and memory 100 to 250, the tail becomes 201 to 250. If nothing is
            // stored, kNone + 1 wraps to 0, the test fails and the whole memory is asked for.
            m_restoreFrom = lastPassingId + 1;
        }
    }
    QRV_CATCH("CDecoder::OnGetLastPassingID()")
}

// Acts on the change from 0 alone, so repeated calls with UTC already on do not check the restore
// again.
void CDecoder::SetUTC(BYTE utc) {
    QRV_TRY {
        const bool becameUTC = m_utc == 0 && utc != 0;
        m_utc = utc;
        if (becameUTC)
            CheckRestorePassings();
    }
    QRV_CATCH("CDecoder::SetUTC()")
}

// May be called at any time: it returns unless a restore is pending, the passings can be timed and
// there is a range to ask for. Clearing the pending flag and the ranges at the end keeps a later
// call from requesting the same passings twice.
void CDecoder::CheckRestorePassings() {
    QRV_TRY {
        // A decoder on UTC times its passings by its own clock, so its resent passings need no
        // measured offset.
        const bool tail = m_restoreFrom != kNone && m_restoreTo != kNone;
        if (!m_restorePending || (!m_offsetKnown && m_utc == 0) || (!tail && m_restoreGaps.empty()))
            return;
        // The gaps below the last stored passing first, then what follows it, in ascending order.
        std::vector<Range> ranges;
        ranges.swap(m_restoreGaps);
        if (tail)
            ranges.emplace_back(m_restoreFrom, m_restoreTo);
        m_restoredCount = 0;
        m_restoreTotal = 0;
        for (const auto& [from, to] : ranges) {
            // Uses SetResendPassings because ResendPassings would restart the counters for each
            // range. Ranges are inclusive: 100-110, 150-160 and 201-250 add up to 11 + 11 + 50 =
            // 72 passings.
            SetResendPassings(from, to);
            m_restoreTotal += to - from + 1;
        }
        m_restorePending = 0;
        m_restoreFrom = kNone;
        m_restoreTo = kNone;
    }
    QRV_CATCH("CDecoder::CheckRestorePassings()")
}

// Compares each passing number with the last one. A resent passing is exempt from both tests,
// since it is expected to lie below the live numbers. A live passing with the same number as the
// last one changes nothing.
void CDecoder::CheckPassingNumber(DWORD passingId, bool resent) {
    QRV_TRY {
        // A live passing below the last one: the decoder numbers afresh (its memory was cleared).
        // The data manager stores each number of a decoder once; told first, it takes the new
        // numbers for new passings, not for copies of the old ones.
        if (!resent && m_lastPassingId != kNone && passingId < m_lastPassingId) {
            Warn(1, fmt::format("passing numbers start again at {}.", AsLong(passingId)));
            // The gap test below cannot hold after this, as the number is lower than the last one;
            // the end of the function then makes it the new last number.
            NumberAfresh();
        }
        if (!resent && m_lastPassingId != kNone && passingId > m_lastPassingId + 1) {
            // After 10, a live 14 asks for 11 to 13. The next number in sequence, 11, does not get
            // here.
            const DWORD from = m_lastPassingId + 1;
            const DWORD to = passingId - 1;
            Warn(1, fmt::format("passing with IDs {} - {} missed.", AsLong(from), AsLong(to)));
            ResendPassings(from, to);
        }
        // A resent passing never moves the count back; none counts as the highest value.
        if (!resent || passingId >= m_lastPassingId)
            m_lastPassingId = passingId;
    }
    QRV_CATCH("CDecoder::CheckPassingNumber()")
}

// For a single range: the progress counters start again, replacing those of a restore still
// running. Needs from <= to, because the count is unsigned.
void CDecoder::ResendPassings(DWORD from, DWORD to) {
    QRV_TRY {
        SetResendPassings(from, to);
        m_restoredCount = 0;
        m_restoreTotal = to - from + 1;
    }
    QRV_CATCH("CDecoder::ResendPassings()")
}

// Reports progress at every kRestoreProgressStep passings. The second test reports the end as well
// when the total is not a multiple of the step.
void CDecoder::IncreaseRestoredCounter() {
    QRV_TRY {
        ++m_restoredCount;
        if (m_restoredCount % kRestoreProgressStep != 0 && m_restoredCount != m_restoreTotal)
            return;
        CMessage message(DM_RESTORE_STATUS, 0, 0, 0);
        message << m_decoderId << m_restoredCount << m_restoreTotal;
        m_manager.BroadcastMessage(message);
    }
    QRV_CATCH("CDecoder::IncreaseRestoredCounter()")
}

// ---- commands ----------------------------------------------------------------------------------------

std::unique_ptr<CMessage> CDecoder::NewCommand(WORD code) const {
    // Port id and decoder id open the body of each command; callers append their own fields after
    // them.
    auto command = std::make_unique<CMessage>(code, 0, 0, 0);
    *command << m_portId << m_decoderId;
    return command;
}

// Hands the command over to the manager; the caller's pointer is empty afterwards.
void CDecoder::Send(std::unique_ptr<CMessage> command) {
    m_manager.SendToThread(std::move(command));
}

// The request has no fields of its own. The reply carries the same code and reaches OnVersion
// through ProcessMessage; the other requests work the same way.
void CDecoder::AskVersion() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_VERSION));
    }
    QRV_CATCH("CDecoder::AskVersion()")
}

void CDecoder::AskNetSettings() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_NET_SETTINGS));
    }
    QRV_CATCH("CDecoder::AskNetSettings()")
}

// Asked in addition to the older request because its reply alone brings the address mode.
void CDecoder::AskNetSettingsV2() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_NET_SETTINGS_V2));
    }
    QRV_CATCH("CDecoder::AskNetSettingsV2()")
}

void CDecoder::AskTimingSettings() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_TIMING_SETTINGS));
    }
    QRV_CATCH("CDecoder::AskTimingSettings()")
}

// A body that ends after the session key is a question; SetPassingsInfo uses the same code with
// one more field to set the numbering.
void CDecoder::AskPassingsInfo() {
    QRV_TRY {
        // The reply alone decides the range to restore.
        m_restoreFrom = kNone;
        m_restoreTo = kNone;
        m_powerCycled = 0;
        auto command = NewCommand(DM_DEC_PASSINGS_INFO);
        *command << m_manager.GetSessionKey();
        Send(std::move(command));
    }
    QRV_CATCH("CDecoder::AskPassingsInfo()")
}

void CDecoder::AskPingBox() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_PING_BOX));
    }
    QRV_CATCH("CDecoder::AskPingBox()")
}

void CDecoder::AskDisplay(int first, int second) {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_DISPLAY);
        *command << first << second;
        Send(std::move(command));
    }
    QRV_CATCH("CDecoder::AskDisplay()")
}

// The warning says the command was sent, not that it was carried out; m_active is left alone here
// and in ResetDecoder.
void CDecoder::PowerOffDecoder() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_POWER_OFF));
        Warn(0, "power-off sent.");
    }
    QRV_CATCH("CDecoder::PowerOffDecoder()")
}

void CDecoder::ResetDecoder() {
    QRV_TRY {
        Send(NewCommand(DM_DEC_RESET));
        Warn(1, "reset sent.");
    }
    QRV_CATCH("CDecoder::ResetDecoder()")
}

// Sends the stored fields, so new values must be in place before the call. The code is that of
// AskNetSettings; the added fields, in the order OnNetSettings reads them, make it a change.
void CDecoder::SetNetSettings() {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_NET_SETTINGS);
        *command << m_networkPort << m_ipAddress << m_subnetMask << m_gateway << m_dns;
        Send(std::move(command));
        Warn(0, "network settings changed.");
    }
    QRV_CATCH("CDecoder::SetNetSettings()")
}

// Sends the stored values in the order OnTimingSettings reads them, squelch before gate.
void CDecoder::SetTimingSettings() {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_TIMING_SETTINGS);
        *command << m_squelch << m_gate << m_photocell1 << m_photocell2 << m_sync;
        Send(std::move(command));
        Warn(0, "timing settings changed.");
    }
    QRV_CATCH("CDecoder::SetTimingSettings()")
}

// Asks for an inclusive range and logs it, without touching the progress counters; its callers
// keep those.
void CDecoder::SetResendPassings(DWORD from, DWORD to) {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_RESEND_PASSINGS);
        *command << from << to;
        Send(std::move(command));
        Warn(1, fmt::format("trying to recover passing {}-{}", AsLong(from), AsLong(to)));
    }
    QRV_CATCH("CDecoder::SetResendPassings()")
}

// The session id is the numbering that OnPassingsInfo later reads back to tell which numbers the
// memory holds.
void CDecoder::SetPassingsInfo(DWORD sessionId) {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_PASSINGS_INFO);
        *command << m_manager.GetSessionKey() << sessionId;
        Send(std::move(command));
    }
    QRV_CATCH("CDecoder::SetPassingsInfo()")
}

// Takes the clock's seconds as the number, but keeps it above the previous one so that two
// numberings of a decoder differ.
DWORD CDecoder::NewNumbering(DWORD previous) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Session 1 is what earlier servers gave every decoder.
    DWORD numbering = std::max(static_cast<DWORD>(seconds), DWORD{2});
    // Also covers a clock that was set back: with previous 1000 and a clock at 990 the result is
    // 1001.
    if (numbering <= previous)
        numbering = previous + 1;  // twice in one second
    // If previous is the highest DWORD, adding 1 wraps to 0; the result is then 2, which avoids
    // both 0, the power-cycle mark, and 1.
    return numbering < 2 ? 2 : numbering;
}

// StartNumbering comes first because the message to the data manager carries the new m_numbering.
void CDecoder::NumberAfresh() {
    QRV_TRY {
        // Switched off and on without the line noticing, the decoder still reports a power
        // cycle (session 0): the next server start would take its whole memory for missed and
        // offer what is stored. Its new memory is this session's from here on.
        StartNumbering();
        auto renumbered = std::make_unique<CMessage>(DM_DATA_DECODER_RENUMBERED, 0, 0, 0);
        *renumbered << m_decoderId << m_numbering;
        m_manager.SendToDataManager(std::move(renumbered));
    }
    QRV_CATCH("CDecoder::NumberAfresh()")
}

// Stores the new number and tells the decoder in one step, so that both sides name the same
// numbering.
void CDecoder::StartNumbering() {
    QRV_TRY {
        m_numbering = NewNumbering(m_numbering);
        SetPassingsInfo(m_numbering);
    }
    QRV_CATCH("CDecoder::StartNumbering()")
}

void CDecoder::SetBeep(WORD frequency, WORD duration, WORD hold) {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_BEEP);
        *command << frequency << duration << hold;
        Send(std::move(command));
    }
    QRV_CATCH("CDecoder::SetBeep()")
}

void CDecoder::SetDisplayText(const std::string& text) {
    QRV_TRY {
        auto command = NewCommand(DM_DEC_DISPLAY_TEXT);
        *command << text;
        Send(std::move(command));
    }
    QRV_CATCH("CDecoder::SetDisplayText()")
}

// Starts the melody; OnBeep carries it on with each reply. Without a tone list nothing is sent.
void CDecoder::SendFirstTone() {
    QRV_TRY {
        if (CDecoderTones* tones = m_manager.GetTones())
            SendTone(tones->ToneGetHead());
    }
    QRV_CATCH("CDecoder::SendFirstTone()")
}

void CDecoder::SendNextTone() {
    QRV_TRY {
        if (CDecoderTones* tones = m_manager.GetTones())
            SendTone(tones->ToneGetNext());
    }
    QRV_CATCH("CDecoder::SendNextTone()")
}

// Null marks the end of the tones: no beep is sent, so no reply asks for another. The casts keep
// the low 16 bits of each value, the width the command carries.
void CDecoder::SendTone(const CDecoderTone* tone) {
    if (tone != nullptr)
        SetBeep(static_cast<WORD>(tone->frequency), static_cast<WORD>(tone->length),
                static_cast<WORD>(tone->pause));
}
