#include "server/decoder/DecoderList.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "common/IniFile.h"
#include "datamodel/BasePassing.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "kernel/RoadStamps.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "server/decoder/BaseDecoder.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/Decoder.h"
#include "server/decoder/DecoderListServices.h"
#include "server/decoder/DecoderMessageId.h"

namespace {

// The run being timed, in a passings message.
constexpr DWORD kCurrentRun = 0xFFFFFFFF;
// The transponder number of the passings with which a decoder only reports its passing count.
constexpr DWORD kTransponderCounter = 9993;
// Passing flags: resent by the decoder from its memory; GPS synchronised at the passing.
constexpr WORD kFlagResent = 0x02;
constexpr WORD kFlagGPSSynchronised = 0x10;
// Ping-box flags: GPS synchronised.
constexpr WORD kPingBoxGPSSynchronised = 0x01;
// Time-record flags: the decoder's clock was set at this request.
constexpr WORD kTimeFlagSet = 0x0001;
// What P98 decoders answer in place of the request id.
constexpr QRVTIME kP98RequestID = 0x00000000CAFECAFELL;
constexpr INT64 kMicroseconds = 1000000;
// Bytes of one held-back passing in the file: decoder id, numbering, passing number, state, the
// record, its CRC-32; in the second version without the CRC; in the first version decoder id,
// passing number, the record.
constexpr DWORD kRestoredEntrySize = 4 * sizeof(DWORD) + CBasePassing::kMessageSize + sizeof(DWORD);
constexpr DWORD kSecondRestoredEntrySize = 4 * sizeof(DWORD) + CBasePassing::kMessageSize;
constexpr DWORD kFirstRestoredEntrySize = 2 * sizeof(DWORD) + CBasePassing::kMessageSize;
constexpr DWORD kNoNumbering = 0xFFFFFFFF;
constexpr DWORD kRestoredHeaderSize = 2 * sizeof(DWORD);
// The states of an entry.
constexpr DWORD kEntryOffered = 0;
constexpr DWORD kEntryLeftOut = 1;
constexpr DWORD kEntrySent = 2;
// No sound file is larger: the table never holds more entries.
constexpr std::uint64_t kMaxRestoredFileSize =
    kRestoredHeaderSize + std::uint64_t{CDecoderList::kMaxRestoredPassings} * kRestoredEntrySize;
constexpr int kMaxSetAsideNames = 1000;

// One entry of the current version, its CRC last.
void WriteRestoredEntry(CKXBuffer& file, DWORD decoderId, DWORD numbering, DWORD number, DWORD state,
                        const CBasePassing& passing) {
    const DWORD start = file.GetOffset();
    file << decoderId << numbering << number << state;
    passing.PassingToMessage(file);
    const DWORD crc = CalculateCRC32(0, file.GetData() + start, file.GetOffset() - start);
    file << crc;
}

// How reading the restore list's file went.
enum class RestoredRead { Missing, NotPlain, Read, Unreadable };

// Reads at most `maxBytes` of the file at `path` into `bytes` without following a link or waiting
// on a FIFO or a device; `larger` tells that it holds more.
RestoredRead ReadRestoredFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& bytes,
                              bool& larger, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return RestoredRead::Missing;
        if (errno == ELOOP)
            return RestoredRead::NotPlain;
        error = std::strerror(errno);
        return RestoredRead::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return RestoredRead::NotPlain;
    }
    bytes.clear();
    larger = false;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return RestoredRead::Unreadable;
        }
        if (got == 0)
            break;
        const std::uint64_t room = maxBytes - bytes.size();
        if (static_cast<std::uint64_t>(got) > room) {
            bytes.append(block, static_cast<size_t>(room));
            larger = true;
            break;
        }
        bytes.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return RestoredRead::Read;
}

// Times come from decoders and offsets from consoles: their sums wrap instead of overflowing.
INT64 Add(INT64 a, INT64 b) {
    return static_cast<INT64>(static_cast<UINT64>(a) + static_cast<UINT64>(b));
}
INT64 Sub(INT64 a, INT64 b) {
    return static_cast<INT64>(static_cast<UINT64>(a) - static_cast<UINT64>(b));
}

}  // namespace

CDecoderList::CDecoderList(CDecoderListServices& owner) : m_owner(owner), m_syncAt(CDecoder::kTimeNone) {}

CDecoderList::~CDecoderList() = default;

void CDecoderList::ReadSettings(CIniFile& file) {
    QRV_TRY {
        DWORD offset = 0;
        file.Read(kTimebaseSection, "MACAddress", m_timebaseDecoderId, 0xFFFFFFFF);
        file.Read(kTimebaseSection, "Offset", offset, 0);
        file.Read(kTimebaseSection, "TimezoneIndex", m_timeZoneIndex, 0xFFFFFFFF);
        m_utcOffset = static_cast<int>(offset);
        m_timebaseSettled = m_timebaseSettled || m_timebaseDecoderId != CDecoder::kNone;
    }
    QRV_CATCH("CDecoderList::ReadSettings()")
}

void CDecoderList::WriteSettings(CIniFile& file) const {
    QRV_TRY {
        file.Write(kTimebaseSection, "MACAddress", static_cast<int>(m_timebaseDecoderId));
        file.Write(kTimebaseSection, "Offset", m_utcOffset);
        file.Write(kTimebaseSection, "TimezoneIndex", static_cast<int>(m_timeZoneIndex));
    }
    QRV_CATCH("CDecoderList::WriteSettings()")
}

CDecoder* CDecoderList::FindDecoder(DWORD decoderId) const {
    auto found = m_decoders.find(decoderId);
    return found == m_decoders.end() ? nullptr : found->second.get();
}

const CBasePassing* CDecoderList::FindPassing(DWORD decoderId, DWORD passingNumber, DWORD numbering) const {
    auto decoder = m_restored.find(decoderId);
    if (decoder == m_restored.end())
        return nullptr;
    auto passing = decoder->second.find({numbering, passingNumber});
    return passing == decoder->second.end() ? nullptr : passing->second.get();
}

DWORD CDecoderList::EarliestNumbering(DWORD decoderId, DWORD number) const {
    auto decoder = m_restored.find(decoderId);
    if (decoder != m_restored.end())
        for (const auto& [key, passing] : decoder->second)
            if (key.second == number)
                return key.first;
    return kNoNumbering;
}

void CDecoderList::WarnBound(bool& warned, const std::string& text) {
    if (warned)
        return;
    warned = true;
    m_owner.AddWarning(0, 0, text);
}

// ---- decoders ----------------------------------------------------------------------------------------

CDecoder* CDecoderList::AddDecoder(DWORD portId, DWORD decoderId) {
    QRV_TRY {
        auto decoder = std::make_unique<CDecoder>(portId, decoderId, m_owner);
        CDecoder* added = decoder.get();
        m_decoders[decoderId] = std::move(decoder);
        return added;
    }
    QRV_CATCH("CDecoderList::AddDecoder()")
}

bool CDecoderList::IsNumbered(const CDecoder& decoder) const {
    return m_numbered.count(decoder.GetDecoderID()) != 0;
}

bool CDecoderList::NumberDecoder(CDecoder& decoder) {
    QRV_TRY {
        // The number is the top byte of the decoder's key.
        if (m_numbered.size() >= kMaxDecoders) {
            WarnBound(m_decodersBoundWarned, fmt::format("More than {} decoders: {} ignored.", kMaxDecoders,
                                                         decoder.GetMACAddressAsString()));
            return false;
        }
        m_numbered.insert(decoder.GetDecoderID());
        decoder.SetOverrideID(static_cast<DWORD>(m_numbered.size()));
        return true;
    }
    QRV_CATCH("CDecoderList::NumberDecoder()")
}

void CDecoderList::AskVersion(DWORD portId, DWORD decoderId) {
    QRV_TRY {
        // Its version reply makes it known. A line whose decoder number has no id yet reports
        // the id of every decoder, and the question goes to every decoder of it.
        auto ask = std::make_unique<CMessage>(DM_DEC_VERSION, 0, 0, 0);
        *ask << portId << decoderId;
        m_owner.SendToThread(std::move(ask));
    }
    QRV_CATCH("CDecoderList::AskVersion()")
}

bool CDecoderList::ContinueProcessing(CDecoder& decoder, DWORD portId, CMessage& message) {
    QRV_TRY {
        decoder.SetAvailable(true);
        if (portId != kUDPServicePortID) {
            if (!IsNumbered(decoder)) {
                if (!NumberDecoder(decoder))
                    return false;
                decoder.BroadcastDecoder(DM_DECODER_MODIFY);
            }
            if (decoder.GetPortID() == CDecoder::kNone)
                decoder.SetPortID(portId);
            // Taken before it counts as connected, so that connecting starts its synchronisation.
            TakeFirstTimebase(decoder);
            decoder.SetActive(true);
            return true;
        }
        if (decoder.GetPortID() == CDecoder::kNone)
            return true;
        // A decoder on a port speaks through it; through the UDP service only its clock counts.
        if (decoder.GetActive())
            return message.GetCode() == DM_DEC_GET_TIME;
        m_owner.ReconnectPort(decoder.GetPortID());
        return true;
    }
    QRV_CATCH("CDecoderList::ContinueProcessing()")
}

void CDecoderList::OnData(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        // The id of "every decoder" names no decoder of its own.
        if (decoderId == kAllDecoders)
            return;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr && decoderId > kMaxDecoderID) {
            // Its top byte would merge with the number in its key, and its passings would be taken
            // for those of the decoder whose id has the same low 24 bits (a passing is stored once
            // for each decoder id and number).
            WarnBound(m_wideIdWarned,
                      fmt::format("A decoder id of more than 24 bits ({:08X}) ignored.", decoderId));
            return;
        }
        if (decoder == nullptr) {
            // A decoder heard only on the network is no decoder of this track until it reports
            // through a port, so it takes no number there: a neighbour's answer to the scan must
            // not move the numbers of the decoders connected, which the tracks' lines name. The
            // neighbours have a bound of their own, so that a flood of them keeps no decoder of
            // a port out.
            const bool onPort = portId != kUDPServicePortID;
            const size_t known = onPort ? m_numbered.size() : m_decoders.size() - m_numbered.size();
            if (known >= kMaxDecoders) {
                WarnBound(onPort ? m_decodersBoundWarned : m_networkBoundWarned,
                          fmt::format("More than {} decoders{}: {} ignored.", kMaxDecoders,
                                      onPort ? "" : " heard only on the network",
                                      CBaseDecoder::GetMACAddressAsString(decoderId)));
                return;
            }
            decoder = AddDecoder(portId, decoderId);
            if (onPort)
                NumberDecoder(*decoder);
            decoder->BroadcastDecoder(DM_DECODER_ADD);
            // After a start no console may come to name the timebase again: the saved one is
            // taken as soon as it is heard, before it is admitted, so that becoming connected
            // starts its synchronisation.
            if (m_timebase == nullptr && decoderId == m_timebaseDecoderId)
                SetTimebase(m_timebaseDecoderId, m_utcOffset, m_timeZoneIndex);
        }
        if (!ContinueProcessing(*decoder, portId, message))
            return;
        // A decoder new to this server has no session yet either: that is its start, no failure.
        const bool firstInfo = !decoder->GetPassingInfoKnown();
        decoder->ProcessMessage(message);
        if (decoder == m_timebase && message.GetCode() == DM_DEC_PASSINGS_INFO && decoder->GetPowerCycled())
            ResetSync(firstInfo ? "the timebase's first session." : "timebase power failure.");
    }
    QRV_CATCH("CDecoderList::OnData()")
}

void CDecoderList::OnStatus(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr) {
            AskVersion(portId, decoderId);
            return;
        }
        CStatus status;
        status.ParserMessageToStatus(message);
        if (!ContinueProcessing(*decoder, portId, message))
            return;
        status.SetDecoderID(decoder->GetKey());
        const BYTE wasUTC = decoder->GetUTC();
        decoder->SetGPS(status);
        if (wasUTC == 0 && decoder->GetUTC() != 0) {
            if (decoder == m_timebase) {
                ResetSync("timebase decoder switched to UTC");
                decoder->SetUTC(1);
            } else {
                m_owner.SynchronizeDecoders();
            }
        }
        CMessage added(DM_STATUS_ADD, 0, 0, 0);
        status.StatusToMessage(added);
        m_owner.BroadcastMessage(added);
        ReleaseWaitingPassings();
    }
    QRV_CATCH("CDecoderList::OnStatus()")
}

void CDecoderList::OnPingBox(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr || !decoder->GetActive())
            return;
        std::string code;
        message >> code;
        const std::string key = code + decoder->GetMACAddressAsString();
        auto found = m_pingBoxes.find(key);
        if (found == m_pingBoxes.end() && m_pingBoxes.size() >= kMaxPingBoxes) {
            WarnBound(m_pingBoxesBoundWarned,
                      fmt::format("More than {} ping boxes: new ones ignored.", kMaxPingBoxes));
            return;
        }
        // Read into a copy: a short record changes nothing.
        CPingBox pingBox = found != m_pingBoxes.end() ? *found->second : CPingBox(code, decoderId);
        pingBox.ParserMessageToPingBox(message);
        pingBox.SetTimeOffset(TimebaseOffset(*decoder, (pingBox.GetFlags() & kPingBoxGPSSynchronised) != 0,
                                             pingBox.GetUTCTime()));
        WORD code2 = DM_PINGBOX_MODIFY;
        if (found == m_pingBoxes.end()) {
            found = m_pingBoxes.emplace(key, std::make_unique<CPingBox>(pingBox)).first;
            code2 = DM_PINGBOX_ADD;
        } else {
            *found->second = pingBox;
        }
        decoder->Warn(0, "Loop: " + pingBox.PingBoxToString());
        CMessage changed(code2, 0, 0, 0);
        pingBox.PingBoxToMessage(changed);
        m_owner.BroadcastMessage(changed);
    }
    QRV_CATCH("CDecoderList::OnPingBox()")
}

void CDecoderList::OnDisplay(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        std::vector<BYTE> display;
        message >> portId >> decoderId >> display;
        if (FindDecoder(decoderId) == nullptr)
            return;
        CMessage shown(DM_DECODER_DISPLAY, 0, 0, 0);
        shown << decoderId << display;
        m_owner.BroadcastMessage(shown);
    }
    QRV_CATCH("CDecoderList::OnDisplay()")
}

void CDecoderList::CheckDecoders() {
    QRV_TRY {
        bool pingBoxCheck = false;
        if (m_pingBoxCounter > kPingBoxChecks) {
            m_pingBoxCounter = 0;
            pingBoxCheck = true;
        } else {
            ++m_pingBoxCounter;
        }
        std::vector<CDecoder*> deactivated;
        for (auto& [id, decoder] : m_decoders) {
            if (!decoder->GetActive())
                continue;
            if (decoder->IncreaseSilenceCounter() == kSilentChecks) {
                decoder->SetActive(false);
                deactivated.push_back(decoder.get());
            }
            if (pingBoxCheck && decoder->GetExpectedLoopTriggers() != 0)
                decoder->AskPingBox();
        }
        for (CDecoder* lost : deactivated) {
            const DWORD portId = lost->GetPortID();
            if (portId == CDecoder::kNone)
                continue;
            const bool shared = std::any_of(m_decoders.begin(), m_decoders.end(), [&](const auto& entry) {
                return entry.second.get() != lost && entry.second->GetPortID() == portId;
            });
            if (!shared)
                m_owner.ClosePort(portId);
        }
        ReleaseWaitingPassings();
        if (m_waitingCount == 0) {
            m_waitingChecks = 0;
        } else if (++m_waitingChecks >= kWaitingWarnChecks) {
            m_waitingChecks = 0;
            for (const auto& [decoderId, queue] : m_waiting) {
                CDecoder* decoder = FindDecoder(decoderId);
                if (!queue.empty() && decoder != nullptr)
                    decoder->Warn(1, fmt::format("{} passings wait until the decoder's clock and last stored "
                                                 "passing are known.",
                                                 queue.size()));
            }
        }
        SaveRestoredPassings();
    }
    QRV_CATCH("CDecoderList::CheckDecoders()")
}

void CDecoderList::ResetAvailableDecoders() {
    QRV_TRY {
        for (auto& [id, decoder] : m_decoders) {
            if (decoder->GetActive() || !decoder->GetAvailable())
                continue;
            decoder->SetAvailable(false);
            decoder->SetSerialPortNumber(0);
            decoder->BroadcastDecoder(DM_DECODER_MODIFY);
        }
    }
    QRV_CATCH("CDecoderList::ResetAvailableDecoders()")
}

bool CDecoderList::HasUsableTimebase() const {
    return m_timebase != nullptr && m_timebase->GetPortID() != CDecoder::kNone && m_timebase->GetActive();
}

void CDecoderList::OnRemovePort(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        message >> portId;
        for (auto& [id, decoder] : m_decoders) {
            if (decoder->GetPortID() != portId)
                continue;
            decoder->SetActive(false);
            decoder->SetPortID(CDecoder::kNone);
            decoder->BroadcastDecoder(DM_DECODER_MODIFY);
        }
    }
    QRV_CATCH("CDecoderList::OnRemovePort()")
}

void CDecoderList::AllDecodersToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_decoders.size());
        for (const auto& [id, decoder] : m_decoders) {
            decoder->DecoderToMessage(message);
            decoder->SyncToMessage(message);
        }
        message << m_timebaseDecoderId << m_utcOffset << m_timeZoneIndex;
    }
    QRV_CATCH("CDecoderList::AllDecodersToMessage()")
}

void CDecoderList::AllPingBoxesToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_pingBoxes.size());
        for (const auto& [key, pingBox] : m_pingBoxes)
            pingBox->PingBoxToMessage(message);
    }
    QRV_CATCH("CDecoderList::AllPingBoxesToMessage()")
}

// ---- subscriber requests -------------------------------------------------------------------------------

void CDecoderList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code == DM_DECODER_MODIFY) {
            OnModifyDecoder(message);
            return;
        }
        if (code == DM_TIMEBASE) {
            OnTimebase(message);
            return;
        }
        if (code == DM_DEC_DISPLAY) {
            OnDisplay(message);
            return;
        }
        if (code != DM_DECODER_POWER_OFF && code != DM_DECODER_RESET && code != DM_PINGBOX_ASK &&
            code != DM_DISPLAY_ASK)
            return;
        DWORD decoderId = 0;
        message >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr)
            return;
        switch (code) {
            case DM_DECODER_POWER_OFF:
                decoder->PowerOffDecoder();
                break;
            case DM_DECODER_RESET:
                decoder->ResetDecoder();
                break;
            case DM_PINGBOX_ASK:
                decoder->AskPingBox();
                break;
            case DM_DISPLAY_ASK: {
                int first = 0;
                int second = 0;
                message >> first >> second;
                decoder->AskDisplay(first, second);
                break;
            }
            default:
                break;
        }
    }
    QRV_CATCH("CDecoderList::ProcessMessage()")
}

void CDecoderList::OnModifyDecoder(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        message >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr)
            return;
        const DWORD network[] = {decoder->GetIPAddress(), decoder->GetSubnetMask(), decoder->GetGateway(),
                                 decoder->GetDNS()};
        const DWORD timing[] = {decoder->GetSquelch(), decoder->GetGate(), decoder->GetPhotocell1(),
                                decoder->GetPhotocell2()};
        decoder->MessageToDecoder(message);
        const DWORD newNetwork[] = {decoder->GetIPAddress(), decoder->GetSubnetMask(), decoder->GetGateway(),
                                    decoder->GetDNS()};
        const DWORD newTiming[] = {decoder->GetSquelch(), decoder->GetGate(), decoder->GetPhotocell1(),
                                   decoder->GetPhotocell2()};
        if (!std::equal(std::begin(network), std::end(network), std::begin(newNetwork)))
            decoder->SetNetSettings();
        if (!std::equal(std::begin(timing), std::end(timing), std::begin(newTiming)))
            decoder->SetTimingSettings();
        decoder->BroadcastDecoder(DM_DECODER_MODIFY);
    }
    QRV_CATCH("CDecoderList::OnModifyDecoder()")
}

void CDecoderList::OnPassingsNotInRun(CMessage& message) {
    QRV_TRY {
        DWORD key = 0;
        std::string track;
        std::string run;
        message >> key >> track >> run;
        const auto found = std::find_if(m_decoders.begin(), m_decoders.end(),
                                        [&](const auto& entry) { return entry.second->GetKey() == key; });
        // A line names a numbered decoder by its number, another by its id.
        const DWORD number = (key >> 24) != 0 ? key >> 24 : key;
        const std::string text = fmt::format(
            "its passings are stored but not counted in run \"{}\": no line of track \"{}\" takes "
            "decoder {}. Set the decoder of the track's line to {} to count them.",
            run, track, number, number);
        if (found != m_decoders.end())
            found->second->Warn(1, text);
        else
            m_owner.AddWarning(1, 0, fmt::format("Decoder key {:08X}: {}", key, text));
    }
    QRV_CATCH("CDecoderList::OnPassingsNotInRun()")
}

// ---- timebase and synchronisation ----------------------------------------------------------------------

void CDecoderList::TakeFirstTimebase(CDecoder& decoder) {
    QRV_TRY {
        // Without a timebase no clock is synchronised and no passing of a decoder without GPS is
        // timed; no window chooses one, so a track's first decoder is it until a console says
        // otherwise.
        if (m_timebaseSettled || m_timebase != nullptr || m_timebaseDecoderId != CDecoder::kNone)
            return;
        SetTimebase(decoder.GetDecoderID(), m_utcOffset, m_timeZoneIndex);
    }
    QRV_CATCH("CDecoderList::TakeFirstTimebase()")
}

void CDecoderList::OnTimebase(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        int utcOffset = 0;
        DWORD timeZoneIndex = 0;
        message >> decoderId >> utcOffset >> timeZoneIndex;
        SetTimebase(decoderId, utcOffset, timeZoneIndex);
    }
    QRV_CATCH("CDecoderList::OnTimebase()")
}

void CDecoderList::SetTimebase(DWORD decoderId, int utcOffset, DWORD timeZoneIndex) {
    QRV_TRY {
        CDecoder* chosen = decoderId == CDecoder::kNone ? nullptr : FindDecoder(decoderId);
        bool changed = false;
        if (m_timebase != nullptr) {
            if (decoderId == CDecoder::kNone) {
                m_timebase->Warn(0, "Timebase removed.");
                m_timebase = nullptr;
            } else {
                if (chosen != m_timebase) {
                    m_timebase->Warn(0, "Timebase removed.");
                    m_timebase = chosen;
                    if (chosen != nullptr)
                        chosen->Warn(0, "Enabled as timebase.");
                    else
                        m_owner.AddWarning(0, 0, "Enabled as timebase.");
                    changed = true;
                }
                if (utcOffset != m_utcOffset) {
                    changed = true;
                    m_owner.AddWarning(0, 0, fmt::format("UTC offset changed to: {} seconds.", utcOffset));
                }
            }
        } else if (chosen != nullptr) {
            m_timebase = chosen;
            chosen->Warn(0, "Enabled as timebase.");
            changed = true;
        }
        const bool settingsChanged =
            decoderId != m_timebaseDecoderId || utcOffset != m_utcOffset || timeZoneIndex != m_timeZoneIndex;
        // A console that names a decoder, or removes the one there is, has chosen; one that only
        // sets the time zone has not.
        if (decoderId != CDecoder::kNone || m_timebaseDecoderId != CDecoder::kNone)
            m_timebaseSettled = true;
        m_timebaseDecoderId = decoderId;
        m_utcOffset = utcOffset;
        m_timeZoneIndex = timeZoneIndex;
        if (settingsChanged)
            m_owner.SaveSettings();
        CMessage timebase(DM_TIMEBASE, 0, 0, 0);
        timebase << m_timebaseDecoderId << m_utcOffset << m_timeZoneIndex;
        m_owner.BroadcastMessage(timebase);
        if (changed)
            ResetSync("change of timebase");
    }
    QRV_CATCH("CDecoderList::SetTimebase()")
}

void CDecoderList::ResetSync(const std::string& reason) {
    QRV_TRY {
        m_owner.AddWarning(0, 0, "Sync reset because of " + reason);
        for (auto& [id, decoder] : m_decoders)
            decoder->ResetSync(true);
        m_syncAt = CDecoder::kTimeNone;
        m_owner.SynchronizeDecoders();
    }
    QRV_CATCH("CDecoderList::ResetSync()")
}

void CDecoderList::OnSyncAt(CMessage& message) {
    QRV_TRY {
        QRVTIME syncAt = 0;
        message >> syncAt;
        m_syncAt = syncAt;
        m_owner.AddWarning(0, 0, "=====> Sync at: " + TimeToString(syncAt, false, 3));
    }
    QRV_CATCH("CDecoderList::OnSyncAt()")
}

void CDecoderList::OnTime(CMessage& message) {
    QRV_TRY {
        OnTimeRecord(message);
        ReleaseWaitingPassings();
    }
    QRV_CATCH("CDecoderList::OnTime()")
}

void CDecoderList::OnTimeRecord(CMessage& message) {
    QRV_TRY {
        if (m_timebase == nullptr)
            return;
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr || !decoder->GetActive())
            return;
        QRVTIME requestId = 0, decoderTime = 0, utcTime = 0, lag = 0;
        WORD flags = 0;
        message >> requestId >> decoderTime >> utcTime >> flags >> lag;
        if (requestId == kP98RequestID)
            requestId = m_syncAt;
        decoder->SetLag(lag);
        if (requestId != m_syncAt || requestId == decoder->GetSyncAt())
            return;
        const bool isUTC = utcTime != 0;
        const QRVTIME time =
            isUTC ? Add(utcTime, static_cast<INT64>(m_utcOffset) * kMicroseconds) : decoderTime;
        if (isUTC && decoder == m_timebase && decoder->GetUTC() == 0) {
            ResetSync("timebase decoder switched to UTC");
            m_timebase->SetUTC(1);
            return;
        }
        if (!isUTC && decoder->GetUTC() != 0)
            return;
        const BYTE utc = isUTC ? 1 : 0;
        if ((flags & kTimeFlagSet) != 0) {
            decoder->SetLastSync(requestId, time, 0, lag, utc);
            if (decoder == m_timebase) {
                SetComputerClock(Sub(time, requestId), requestId, decoderTime, utcTime, flags, lag);
                CheckSync(requestId);
            }
            return;
        }
        INT64 offset = decoder->GetOffset();
        if (decoder == m_timebase) {
            if (decoder->GetFirstOffset() != CDecoder::kTimeNone) {
                SetComputerClock(Sub(Add(time, decoder->GetFirstOffset()), requestId), requestId, decoderTime,
                                 utcTime, flags, lag);
            } else if (isUTC) {
                offset = 1;
                SetComputerClock(Sub(Add(time, offset), requestId), requestId, decoderTime, utcTime, flags,
                                 lag);
            } else {
                // Its passings go onto the server's clock: nothing to move.
                offset = Sub(requestId, time);
            }
            decoder->SetLastSync(requestId, time, offset, lag, utc);
            CheckSync(requestId);
            return;
        }
        if (m_timebase->GetSyncAt() == requestId) {
            offset = Sub(m_timebase->GetDecoderTimeAtSync(), time);
            if (m_timebase->GetFirstOffset() != CDecoder::kTimeNone)
                offset = Add(offset, m_timebase->GetFirstOffset());
        }
        decoder->SetLastSync(requestId, time, offset, lag, utc);
    }
    QRV_CATCH("CDecoderList::OnTimeRecord()")
}

void CDecoderList::CheckSync(QRVTIME syncAt) {
    QRV_TRY {
        for (auto& [id, decoder] : m_decoders) {
            if (decoder.get() == m_timebase || !decoder->GetActive() ||
                (decoder->GetGPSStatus() & kGPSSynchronised) != 0 || decoder->GetSyncAt() != syncAt)
                continue;
            INT64 offset = Sub(m_timebase->GetDecoderTimeAtSync(), decoder->GetDecoderTimeAtSync());
            if (m_timebase->GetFirstOffset() != CDecoder::kTimeNone)
                offset = Add(offset, m_timebase->GetFirstOffset());
            decoder->SetLastSyncOffset(offset);
        }
    }
    QRV_CATCH("CDecoderList::CheckSync()")
}

void CDecoderList::SetComputerClock(INT64 difference, QRVTIME computerTime, QRVTIME decoderTime,
                                    QRVTIME utcTime, WORD flags, QRVTIME networkLag) {
    QRV_TRY {
        // A lag that was not measured (an answer through a port) is said so, not given as the
        // largest number.
        if (difference < -kMicroseconds || difference > kMicroseconds)
            m_owner.AddWarning(
                0, 0,
                fmt::format(
                    "Computer clock out of sync: {}\t ComputerTime: {} RTCTime: {} UTCTime: {} "
                    "Flags: {:x} NetworkLag: {}",
                    difference, computerTime, decoderTime, utcTime, flags,
                    networkLag == CDecoder::kTimeNone ? std::string("none") : std::to_string(networkLag)));
        if (difference < -kMaxClockStep || difference > kMaxClockStep) {
            m_owner.AddWarning(0, 0, "Sync error, computer clock is more then a day off. Igonore sync.");
            return;
        }
        m_owner.AdjustComputerClock(difference);
    }
    QRV_CATCH("CDecoderList::SetComputerClock()")
}

INT64 CDecoderList::TimebaseOffset(const CDecoder& decoder, bool gpsSynchronised, QRVTIME utcTime) const {
    const INT64 utcOffset = static_cast<INT64>(m_utcOffset) * kMicroseconds;
    if (m_timebase != nullptr && gpsSynchronised)
        return utcOffset;
    return utcTime != 0 ? Add(decoder.GetOffset(), utcOffset) : decoder.GetOffset();
}

// ---- passings ------------------------------------------------------------------------------------------

void CDecoderList::OnPassing(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr) {
            // A line whose decoder has not told its number's id keeps its passings until it has
            // (CP98Protocol) and sends the first of them under the id of every decoder: the
            // question for its version.
            if (decoderId == kAllDecoders)
                AskVersion(portId, decoderId);
            return;
        }
        CDecPassing decoded(0);
        decoded.ParserMessageToPassing(message);
        if (!ContinueProcessing(*decoder, portId, message))
            return;
        if (CanTime(*decoder)) {
            // The ones that waited go first.
            ReleaseWaitingPassings();
            TimePassing(*decoder, decoded);
            return;
        }
        // Dropped or counted now, it would never be asked for again: it waits, uncounted, behind
        // the ones before it.
        std::deque<CDecPassing>& queue = m_waiting[decoderId];
        if (m_waitingCount >= kMaxWaitingPassings) {
            WarnBound(m_waitingBoundWarned,
                      fmt::format("More than {} passings wait for their clock: further ones of the decoder "
                                  "with the most waiting dropped.",
                                  kMaxWaitingPassings));
            // The decoder that fills the bound pays for it, not a neighbour that sends a passing
            // now and then: the newest of the longest queue goes (its number is asked for again
            // once it is timed), or this one when that queue is its own.
            auto longest = std::max_element(
                m_waiting.begin(), m_waiting.end(),
                [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
            if (longest->second.size() <= queue.size())
                return;
            longest->second.pop_back();
            --m_waitingCount;
        }
        if (queue.empty())
            decoder->Warn(1, "passings wait until the decoder's clock and last stored passing are known.");
        queue.push_back(decoded);
        ++m_waitingCount;
    }
    QRV_CATCH("CDecoderList::OnPassing()")
}

bool CDecoderList::CanTime(const CDecoder& decoder) {
    return decoder.GetPassingInfoKnown() &&
           (decoder.GetUTC() != 0 || decoder.GetFirstOffset() != CDecoder::kTimeNone);
}

void CDecoderList::TimePassing(CDecoder& decoder, const CDecPassing& decoded) {
    QRV_TRY {
        const DWORD number = decoded.GetDecoderPassingNr();
        const bool resent = (decoded.GetFlags() & kFlagResent) != 0;
        // Counter passings only count their numbers.
        if (decoded.GetTransponderNr() == kTransponderCounter) {
            decoder.CheckPassingNumber(number, resent);
            return;
        }
        auto passing = std::make_unique<CModifyPassing>();
        *passing = decoded;
        passing->SetDecoderID(decoder.GetKey());
        passing->SetNoise(decoder.GetNoise());
        passing->SetTimebaseOffset(TimebaseOffset(decoder, (decoded.GetFlags() & kFlagGPSSynchronised) != 0,
                                                  decoded.GetDecoderUTCTime()));
        passing->CalculateTimeOfDay(false);
        decoder.CheckPassingNumber(number, resent);
        if (resent) {
            const HeldKey key{decoder.GetDecoderID(), decoder.GetNumbering(), number};
            if (IsHeldOrUnconfirmed(key))
                return;
            if (m_restoredCount + m_unconfirmedCount >= kMaxRestoredPassings) {
                WarnBound(m_restoredBoundWarned,
                          fmt::format("More than {} passings to restore: further ones dropped.",
                                      kMaxRestoredPassings));
                return;
            }
            const CModifyPassing& held =
                *m_restored[key.decoderId]
                     .emplace(std::make_pair(key.numbering, number), std::move(passing))
                     .first->second;
            ++m_restoredCount;
            AppendRestored(key, held);
            decoder.IncreaseRestoredCounter();
            return;
        }
        CMessage added(DM_PASSINGS_ADD, 0, 0, 0);
        added << kCurrentRun << DWORD{1};
        passing->PassingToMessage(added);
        roadstamps::Stamp(roadstamps::Stage::DecoderManager, number);
        m_owner.BroadcastMessage(added);
    }
    QRV_CATCH("CDecoderList::TimePassing()")
}

void CDecoderList::ReleaseWaitingPassings() {
    QRV_TRY {
        if (m_waitingCount == 0)
            return;
        for (auto& [decoderId, queue] : m_waiting) {
            CDecoder* decoder = FindDecoder(decoderId);
            if (queue.empty() || decoder == nullptr || !CanTime(*decoder))
                continue;
            const size_t released = queue.size();
            std::deque<CDecPassing> ready;
            ready.swap(queue);
            m_waitingCount -= released;
            for (const CDecPassing& passing : ready)
                TimePassing(*decoder, passing);
            decoder->Warn(1, fmt::format("{} waiting passings timed.", released));
        }
        if (m_waitingCount == 0)
            m_waitingBoundWarned = false;
    }
    QRV_CATCH("CDecoderList::ReleaseWaitingPassings()")
}

// ---- restoring -----------------------------------------------------------------------------------------

void CDecoderList::OnGetLastPassingID(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        message >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr)
            return;
        int lastPassingId = 0;
        message >> lastPassingId;
        // The gaps of the decoder's numbering that the passing file lacks (an older data manager
        // names none). What is held back or left out here is not asked for again.
        std::vector<CDecoder::Range> gaps;
        if (message.GetBytesLeft() >= sizeof(DWORD)) {
            DWORD count = 0;
            message >> count;
            if (count <= message.GetBytesLeft() / (2 * sizeof(DWORD)))
                for (DWORD i = 0; i < count; ++i) {
                    DWORD first = 0;
                    DWORD last = 0;
                    message >> first >> last;
                    if (first <= last)
                        gaps.emplace_back(first, last);
                }
        }
        decoder->OnGetLastPassingID(static_cast<DWORD>(lastPassingId),
                                    LeaveOutKnown(decoderId, decoder->GetNumbering(), gaps));
        decoder->CheckRestorePassings();
        ReleaseWaitingPassings();
    }
    QRV_CATCH("CDecoderList::OnGetLastPassingID()")
}

void CDecoderList::OnResendPassings(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr)
            return;
        DWORD first = 0;
        DWORD last = 0;
        message >> first >> last;
        decoder->Warn(
            1, fmt::format("recovered passings {}-{}", static_cast<int>(first), static_cast<int>(last)));
        SaveRestoredPassings();
        BroadcastRestoredPassings();
    }
    QRV_CATCH("CDecoderList::OnResendPassings()")
}

std::vector<CDecoder::Range> CDecoderList::LeaveOutKnown(DWORD decoderId, DWORD numbering,
                                                         const std::vector<CDecoder::Range>& gaps) const {
    QRV_TRY {
        if (gaps.empty())
            return gaps;
        // The numbers of that numbering held back, left out or on their way to the data manager.
        std::set<DWORD> known;
        if (auto held = m_restored.find(decoderId); held != m_restored.end())
            for (auto it = held->second.lower_bound({numbering, 0});
                 it != held->second.end() && it->first.first == numbering; ++it)
                known.insert(it->first.second);
        for (auto it = m_leftOut.lower_bound(HeldKey{decoderId, numbering, 0});
             it != m_leftOut.end() && it->decoderId == decoderId && it->numbering == numbering; ++it)
            known.insert(it->number);
        for (const Unconfirmed& restore : m_unconfirmed)
            for (const auto& [key, passing] : restore.passings)
                if (key.decoderId == decoderId && key.numbering == numbering)
                    known.insert(key.number);
        std::vector<CDecoder::Range> left;
        for (auto [first, last] : gaps) {
            bool covered = false;
            for (auto number = known.lower_bound(first); number != known.end() && *number <= last; ++number) {
                if (*number > first)
                    left.emplace_back(first, *number - 1);
                if (*number == last) {
                    covered = true;
                    break;
                }
                first = *number + 1;
            }
            if (!covered)
                left.emplace_back(first, last);
        }
        return left;
    }
    QRV_CATCH("CDecoderList::LeaveOutKnown()")
}

bool CDecoderList::IsHeldOrUnconfirmed(const HeldKey& key) const {
    if (FindPassing(key.decoderId, key.number, key.numbering) != nullptr || m_leftOut.count(key) != 0)
        return true;
    for (const Unconfirmed& restore : m_unconfirmed)
        for (const auto& [unconfirmed, passing] : restore.passings)
            if (unconfirmed == key)
                return true;
    return false;
}

void CDecoderList::RestoredChanged() {
    m_restoredDirty = true;
    SaveRestoredPassings();
}

void CDecoderList::AppendRestored(const HeldKey& key, const CBasePassing& passing) {
    QRV_TRY {
        if (m_restoredFile.empty())
            return;
        // A file behind the table, or none yet, is written whole; so is the first entry, with its
        // header.
        if (m_restoredDirty || m_restoredFileEntries == 0) {
            RestoredChanged();
            return;
        }
        // A rewrite per passing would make a resend of thousands cost minutes: the entry goes
        // after the last, then the count; a crash between them leaves a whole entry after the
        // count, which the start reads.
        CKXBuffer entry(kRestoredEntrySize);
        WriteRestoredEntry(entry, key.decoderId, key.numbering, key.number, kEntryOffered, passing);
        CKXBuffer count(sizeof(DWORD));
        count << static_cast<DWORD>(m_restoredFileEntries + 1);
        const UINT64 at =
            kRestoredHeaderSize + static_cast<UINT64>(m_restoredFileEntries) * kRestoredEntrySize;
        auto bytes = [](const CKXBuffer& buffer) {
            return std::string_view(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetDataLength());
        };
        if (!platform::WriteFileAt(m_restoredFile, at, bytes(entry)) ||
            !platform::WriteFileAt(m_restoredFile, sizeof(DWORD), bytes(count))) {
            RestoredChanged();
            return;
        }
        ++m_restoredFileEntries;
        m_restoredUnsynced = true;
    }
    QRV_CATCH("CDecoderList::AppendRestored()")
}

void CDecoderList::SetRestoredFile(const std::filesystem::path& path) {
    QRV_TRY {
        m_restoredFile = path;
        LoadRestoredPassings();
    }
    QRV_CATCH("CDecoderList::SetRestoredFile()")
}

void CDecoderList::LoadRestoredPassings() {
    QRV_TRY {
        const std::string name = m_restoredFile.string();
        std::string bytes;
        bool larger = false;
        std::string error;
        const RestoredRead read =
            ReadRestoredFile(m_restoredFile, kMaxRestoredFileSize, bytes, larger, error);
        if (read == RestoredRead::Missing)
            return;
        if (read == RestoredRead::Unreadable) {
            m_owner.AddWarning(0, 0,
                               name + " cannot be read (" + error +
                                   "): the passings held back before are not offered, and the file is left "
                                   "as it is; new ones are kept in memory only.");
            m_restoredFile.clear();  // never written over
            return;
        }
        if (read == RestoredRead::NotPlain) {
            // A link or a FIFO is never opened: it goes aside as it is, and a new file starts.
            const std::string kept = SetAsideRestoredFile(nullptr);
            m_owner.AddWarning(
                0, 0,
                name + " is not a plain file: " +
                    (kept.empty() ? "left as it is, and the held-back passings are kept in memory only."
                                  : "kept as " + kept + "; nothing of it is offered."));
            if (kept.empty())
                m_restoredFile.clear();
            return;
        }
        if (bytes.size() < kRestoredHeaderSize) {
            m_owner.AddWarning(0, 0, name + " is too short: the passings held back before are not offered.");
            m_restoredDirty = true;
            return;
        }
        CKXBuffer file(static_cast<DWORD>(bytes.size()) + 1);
        file.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
        file.Reset();
        DWORD version = 0;
        DWORD count = 0;
        file >> version >> count;
        if (version != kRestoredFileVersion && version != 2 && version != 1) {
            m_owner.AddWarning(0, 0, fmt::format("{} has version {}: left as it is.", name, version));
            m_restoredFile.clear();  // never written over
            return;
        }
        // What a cut file still holds is offered; the rest is gone with the cut. Whole entries
        // after the count were appended by a run that died before it counted them.
        const DWORD entrySize = version == 1   ? kFirstRestoredEntrySize
                                : version == 2 ? kSecondRestoredEntrySize
                                               : kRestoredEntrySize;
        const DWORD held = file.GetBytesLeft() / entrySize;
        if (held < count && !larger)
            m_owner.AddWarning(
                0, 0, fmt::format("{} holds {} of the {} passings it announces.", name, held, count));
        // Dropped entries, by reason: a checksum that fails, a key that is not its passing's, a
        // key held already, the bound of the table.
        size_t damaged = 0;
        size_t wrongKey = 0;
        size_t twice = 0;
        size_t overBound = 0;
        Unconfirmed sent{m_nextToken++, {}, false};
        for (DWORD i = 0; i < held; ++i) {
            const DWORD start = file.GetOffset();
            HeldKey key{0, kFirstFileNumbering, 0};
            DWORD state = kEntryOffered;
            DWORD id = 0;
            if (version == 1)
                file >> key.decoderId >> key.number >> id;
            else
                file >> key.decoderId >> key.numbering >> key.number >> state >> id;
            auto passing = std::make_unique<CModifyPassing>();
            passing->MessageToPassing(file);
            if (version == kRestoredFileVersion) {
                DWORD crc = 0;
                file >> crc;
                if (crc != CalculateCRC32(0, file.GetData() + start, entrySize - sizeof(DWORD)) ||
                    state > kEntrySent) {
                    ++damaged;
                    continue;
                }
            } else if (state != kEntryOffered) {
                state = kEntryLeftOut;
            }
            // A passing is held under its own decoder and number; a left-out entry holds none.
            if (key.decoderId > kMaxDecoderID ||
                (state != kEntryLeftOut &&
                 ((static_cast<DWORD>(passing->GetDecoderID()) & kMaxDecoderID) != key.decoderId ||
                  passing->GetDecoderPassingNr() != key.number))) {
                ++wrongKey;
                continue;
            }
            if (IsHeldOrUnconfirmed(key) ||
                std::any_of(sent.passings.begin(), sent.passings.end(),
                            [&](const auto& entry) { return entry.first == key; })) {
                ++twice;
                continue;
            }
            if (m_restoredCount + m_leftOut.size() + sent.passings.size() >= kMaxRestoredPassings) {
                ++overBound;
                continue;
            }
            if (state == kEntryLeftOut) {
                m_leftOut.insert(key);
            } else if (state == kEntrySent) {
                sent.passings.emplace_back(key, std::move(passing));
            } else {
                m_restored[key.decoderId].emplace(std::make_pair(key.numbering, key.number),
                                                  std::move(passing));
                ++m_restoredCount;
            }
        }
        const size_t dropped = damaged + wrongKey + twice + overBound;
        const size_t entries = m_restoredCount + m_leftOut.size() + sent.passings.size();
        if (!sent.passings.empty()) {
            m_unconfirmedCount += sent.passings.size();
            m_unconfirmed.push_back(std::move(sent));
        }
        // Appends go after the last entry the file counts: one that holds anything else (a cut,
        // an uncounted entry, a copy, an older version) is written whole first.
        if (version == kRestoredFileVersion && !larger && dropped == 0 &&
            bytes.size() == kRestoredHeaderSize + static_cast<UINT64>(entries) * kRestoredEntrySize &&
            count == entries)
            m_restoredFileEntries = entries;
        else
            m_restoredDirty = true;
        if (dropped != 0 || larger) {
            // What is dropped is kept as the file was before it is written anew.
            const std::string kept = SetAsideRestoredFile(larger ? nullptr : &bytes);
            std::string reasons;
            const auto reason = [&](size_t n, const char* what) {
                if (n != 0)
                    reasons += fmt::format("{}{} {}", reasons.empty() ? "" : ", ", n, what);
            };
            reason(damaged, "damaged");
            reason(wrongKey, "not of the passing they hold");
            reason(twice, "held twice");
            reason(overBound, "past the bound of the table");
            if (larger)
                reasons +=
                    fmt::format("{}all past {} bytes", reasons.empty() ? "" : ", ", kMaxRestoredFileSize);
            m_owner.AddWarning(
                0, 0,
                fmt::format("{}: entries dropped ({}); the file as it was is {}.", name, reasons,
                            kept.empty() ? std::string("left as it is") : "kept as " + kept));
            if (kept.empty())
                m_restoredFile.clear();  // never written over
            else
                SaveRestoredPassings();
        }
        if (m_restoredCount != 0)
            m_owner.AddWarning(
                0, 0, fmt::format("{} held-back passings to restore from the last run.", m_restoredCount));
        if (m_owner.IsDataManagerAvailable())
            OnDataManagerFound();
    }
    QRV_CATCH("CDecoderList::LoadRestoredPassings()")
}

std::string CDecoderList::SetAsideRestoredFile(const std::string* bytes) {
    QRV_TRY {
        for (int n = 0; n < kMaxSetAsideNames; ++n) {
            std::filesystem::path copy = m_restoredFile;
            copy += ".refused" + (n == 0 ? std::string() : std::to_string(n));
            std::error_code ec;
            const std::filesystem::file_status status = std::filesystem::symlink_status(copy, ec);
            if (status.type() != std::filesystem::file_type::not_found) {
                // The same file refused at an earlier start is kept once only.
                std::string earlier;
                bool longer = false;
                std::string ignored;
                if (bytes != nullptr &&
                    ReadRestoredFile(copy, bytes->size(), earlier, longer, ignored) == RestoredRead::Read &&
                    !longer && earlier == *bytes)
                    return copy.filename().string();
                continue;
            }
            if (bytes == nullptr) {
                if (platform::GetFileCalls().Rename(m_restoredFile.c_str(), copy.c_str()) != 0 ||
                    !platform::SyncFolder(m_restoredFile.parent_path()))
                    return {};
            } else if (!platform::ReplaceFileAtomically(copy, *bytes)) {
                return {};
            }
            return copy.filename().string();
        }
        return {};
    }
    QRV_CATCH("CDecoderList::SetAsideRestoredFile()")
}

void CDecoderList::SaveRestoredPassings() {
    QRV_TRY {
        if (m_restoredFile.empty())
            return;
        if (!m_restoredDirty) {
            // Appends survive a crash of the program at once; a power failure only once synced.
            if (m_restoredUnsynced && platform::SyncFile(m_restoredFile))
                m_restoredUnsynced = false;
            return;
        }
        const size_t entries = m_restoredCount + m_unconfirmedCount + m_leftOut.size();
        CKXBuffer file(static_cast<DWORD>(kRestoredHeaderSize + entries * kRestoredEntrySize));
        file << kRestoredFileVersion << static_cast<DWORD>(entries);
        for (const auto& [decoderId, passings] : m_restored)
            for (const auto& [place, passing] : passings)
                WriteRestoredEntry(file, decoderId, place.first, place.second, kEntryOffered, *passing);
        // Sent to be stored: after a crash they go to the data manager again, not to the offer.
        for (const Unconfirmed& restore : m_unconfirmed)
            for (const auto& [key, passing] : restore.passings)
                WriteRestoredEntry(file, key.decoderId, key.numbering, key.number, kEntrySent, *passing);
        const CBasePassing blank(0);
        for (const HeldKey& key : m_leftOut)
            WriteRestoredEntry(file, key.decoderId, key.numbering, key.number, kEntryLeftOut, blank);
        std::error_code ignored;
        platform::CreateFolders(m_restoredFile.parent_path(), ignored);
        std::string error;
        if (!platform::ReplaceFileAtomically(
                m_restoredFile,
                std::string_view(reinterpret_cast<const char*>(file.GetData()), file.GetDataLength()),
                &error)) {
            // Tried again at the next change or tick; one warning until it works again.
            WarnBound(m_restoredFileWarned, m_restoredFile.string() + " cannot be written: " + error);
            return;
        }
        m_restoredDirty = false;
        m_restoredUnsynced = false;
        m_restoredFileEntries = entries;
        m_restoredFileWarned = false;
    }
    QRV_CATCH("CDecoderList::SaveRestoredPassings()")
}

void CDecoderList::AllRestoredPassingsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        const DWORD countAt = message.GetOffset();
        message << DWORD{0};
        DWORD count = 0;
        for (const auto& [decoderId, passings] : m_restored) {
            for (const auto& [place, passing] : passings) {
                passing->PassingToMessage(message);
                ++count;
            }
        }
        const DWORD end = message.SetPosition(countAt);
        message << count;
        message.SetPosition(end);
        // After the records, for a reader that tells numberings apart, each one's numbering.
        for (const auto& [decoderId, passings] : m_restored)
            for (const auto& [place, passing] : passings)
                message << place.first;
    }
    QRV_CATCH("CDecoderList::AllRestoredPassingsToMessage()")
}

void CDecoderList::BroadcastRestoredPassings() {
    QRV_TRY {
        CMessage all(DM_RESTORED_PASSINGS_ALL, 0, 0, 0);
        AllRestoredPassingsToMessage(all);
        m_owner.BroadcastMessage(all);
    }
    QRV_CATCH("CDecoderList::BroadcastRestoredPassings()")
}

std::unique_ptr<CMessage> CDecoderList::OnAllRestoredPassings(CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_RESTORED_PASSINGS_ALL, request);
        AllRestoredPassingsToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDecoderList::OnAllRestoredPassings()")
}

void CDecoderList::OnAskPassingsAgain(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        DWORD first = 0;
        DWORD last = 0;
        message >> decoderId >> first >> last;
        CDecoder* decoder = FindDecoder(decoderId);
        if (decoder == nullptr || first > last)
            return;
        decoder->ResendPassings(first, last);
    }
    QRV_CATCH("CDecoderList::OnAskPassingsAgain()")
}

void CDecoderList::OnRestorePassings(CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        std::optional<std::vector<HeldKey>> read = ReadChosen(message, &count);
        if (!read)
            return;
        std::vector<HeldKey> chosen = std::move(*read);
        // Restoring puts a passing into the passing file; without the data manager nothing would
        // store it.
        if (!chosen.empty() && !m_owner.IsDataManagerAvailable()) {
            m_owner.AddWarning(0, 0, "The data manager does not run: the passings stay held back.");
            chosen.clear();
        }
        // What is restored is what goes to the data manager: a request can name passings that
        // are not held back, or one twice.
        std::string restored = fmt::format("Manually restored passings: {}", chosen.size());
        if (count != chosen.size())
            restored += fmt::format(" ({} asked for)", count);
        m_owner.AddWarning(0, 0, restored);
        Unconfirmed restore{m_nextToken++, {}, false};
        for (const HeldKey& key : chosen) {
            auto& passings = m_restored[key.decoderId];
            auto found = passings.find({key.numbering, key.number});
            restore.passings.emplace_back(key, std::move(found->second));
            passings.erase(found);
            --m_restoredCount;
        }
        if (m_restoredCount + m_unconfirmedCount < kMaxRestoredPassings)
            m_restoredBoundWarned = false;
        if (restore.passings.empty()) {
            CMessage added(DM_PASSINGS_ADD, 0, 0, 0);
            added << kCurrentRun << DWORD{0};
            m_owner.BroadcastMessage(added);
            BroadcastRestoredPassings();
            return;
        }
        // Written as sent before they go, so that no crash leaves them both stored and offered;
        // the consoles hear that the offer changed once the data manager has them
        // (OnPassingsStored).
        m_unconfirmedCount += restore.passings.size();
        m_unconfirmed.push_back(std::move(restore));
        RestoredChanged();
        SendUnconfirmed(m_unconfirmed.back());
    }
    QRV_CATCH("CDecoderList::OnRestorePassings()")
}

std::optional<std::vector<CDecoderList::HeldKey>> CDecoderList::ReadChosen(CMessage& message,
                                                                           DWORD* requested) const {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        // A count its entries do not fill is a damaged request.
        if (count > message.GetBytesLeft() / (2 * sizeof(DWORD)))
            return std::nullopt;
        if (requested != nullptr)
            *requested = count;
        std::vector<std::pair<DWORD, DWORD>> named(count);
        for (auto& [decoderId, number] : named)
            message >> decoderId >> number;
        const bool numbered = message.GetBytesLeft() >= count * sizeof(DWORD);
        std::vector<HeldKey> chosen;
        std::set<HeldKey> seen;
        for (const auto& [decoderId, number] : named) {
            DWORD numbering = kNoNumbering;
            if (numbered)
                message >> numbering;
            else
                numbering = EarliestNumbering(decoderId, number);
            const HeldKey key{decoderId, numbering, number};
            // A held-back passing is complete without its decoder, which after a start may never
            // come back.
            if (FindPassing(decoderId, number, numbering) != nullptr && seen.insert(key).second)
                chosen.push_back(key);
        }
        return chosen;
    }
    QRV_CATCH("CDecoderList::ReadChosen()")
}

void CDecoderList::OnDiscardRestoredPassings(CMessage& message) {
    QRV_TRY {
        std::optional<std::vector<HeldKey>> chosen = ReadChosen(message);
        if (!chosen)
            return;
        // Taken out of the table, kept until the file no longer holds them.
        std::vector<std::pair<HeldKey, std::unique_ptr<CModifyPassing>>> taken;
        std::vector<HeldKey> leftOut;
        for (const HeldKey& key : *chosen) {
            auto& passings = m_restored[key.decoderId];
            auto found = passings.find({key.numbering, key.number});
            taken.emplace_back(key, std::move(found->second));
            passings.erase(found);
            if (passings.empty())
                m_restored.erase(key.decoderId);
            --m_restoredCount;
            // The decoder's memory still holds it: were it sent again, it would not be offered.
            if (m_restoredCount + m_unconfirmedCount + m_leftOut.size() < kMaxRestoredPassings &&
                m_leftOut.insert(key).second)
                leftOut.push_back(key);
        }
        if (!taken.empty()) {
            RestoredChanged();
            // Nobody hears of an offer the disk does not hold: killed now, the start would offer
            // them again. They stay on offer; the failed write has warned the operator.
            if (m_restoredDirty && !m_restoredFile.empty()) {
                for (const HeldKey& key : leftOut)
                    m_leftOut.erase(key);
                for (auto& [key, passing] : taken)
                    if (m_restored[key.decoderId]
                            .emplace(std::make_pair(key.numbering, key.number), std::move(passing))
                            .second)
                        ++m_restoredCount;
                BroadcastRestoredPassings();
                return;
            }
        }
        m_owner.AddWarning(0, 0, fmt::format("Passings left out for good: {}", taken.size()));
        BroadcastRestoredPassings();
    }
    QRV_CATCH("CDecoderList::OnDiscardRestoredPassings()")
}

void CDecoderList::SendUnconfirmed(Unconfirmed& restore) {
    QRV_TRY {
        // Their numberings first: a passing of a numbering its decoder has left is no copy of the
        // present numbering's passing with its number.
        auto numberings = std::make_unique<CMessage>(DM_DATA_RESTORED_NUMBERINGS, 0, 0, 0);
        *numberings << static_cast<DWORD>(restore.passings.size());
        for (const auto& [key, passing] : restore.passings)
            *numberings << key.decoderId << key.number << key.numbering;
        m_owner.SendToDataManager(std::move(numberings));
        CMessage added(DM_PASSINGS_ADD, 0, 0, 0);
        added << kCurrentRun << static_cast<DWORD>(restore.passings.size());
        for (const auto& [key, passing] : restore.passings)
            passing->PassingToMessage(added);
        m_owner.BroadcastMessage(added);
        auto question = std::make_unique<CMessage>(DM_DATA_PASSINGS_STORED, 0, 0, 0);
        *question << restore.token;
        restore.sent = true;
        m_owner.SendToDataManager(std::move(question));
    }
    QRV_CATCH("CDecoderList::SendUnconfirmed()")
}

void CDecoderList::OnPassingsStored(CMessage& message) {
    QRV_TRY {
        DWORD token = 0;
        int stored = 0;
        message >> token >> stored;
        auto answered = std::find_if(m_unconfirmed.begin(), m_unconfirmed.end(),
                                     [&](const Unconfirmed& restore) { return restore.token == token; });
        if (answered == m_unconfirmed.end() || !answered->sent)
            return;
        // The data manager answers in order: every restore before this one is answered too.
        const size_t restores = static_cast<size_t>(answered - m_unconfirmed.begin()) + 1;
        if (stored == 0) {
            ReturnUnconfirmed(restores);
            RestoredChanged();
            m_owner.AddWarning(0, 0, "Restored passings could not all be stored: they are held back again.");
            BroadcastRestoredPassings();
            return;
        }
        for (size_t i = 0; i < restores; ++i) {
            m_unconfirmedCount -= m_unconfirmed.front().passings.size();
            m_unconfirmed.pop_front();
        }
        RestoredChanged();
        BroadcastRestoredPassings();
    }
    QRV_CATCH("CDecoderList::OnPassingsStored()")
}

void CDecoderList::OnDataManagerLost() {
    QRV_TRY {
        // Maybe stored, maybe not: sent again to the next data manager, which refuses a second
        // copy of what it has.
        for (Unconfirmed& restore : m_unconfirmed)
            restore.sent = false;
    }
    QRV_CATCH("CDecoderList::OnDataManagerLost()")
}

void CDecoderList::OnDataManagerFound() {
    QRV_TRY {
        for (Unconfirmed& restore : m_unconfirmed)
            if (!restore.sent)
                SendUnconfirmed(restore);
    }
    QRV_CATCH("CDecoderList::OnDataManagerFound()")
}

void CDecoderList::ReturnUnconfirmed(size_t count) {
    QRV_TRY {
        for (size_t i = 0; i < count && !m_unconfirmed.empty(); ++i) {
            for (auto& [key, passing] : m_unconfirmed.front().passings) {
                --m_unconfirmedCount;
                if (m_restored[key.decoderId]
                        .emplace(std::make_pair(key.numbering, key.number), std::move(passing))
                        .second)
                    ++m_restoredCount;
            }
            m_unconfirmed.pop_front();
        }
    }
    QRV_CATCH("CDecoderList::ReturnUnconfirmed()")
}
