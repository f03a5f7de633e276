#include "server/datamanager/DMPassingStore.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "kernel/RoadStamps.h"
#include "platform/Files.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DataFile.h"

namespace {

constexpr DWORD kDecoderIdMask = 0x00FFFFFF;
constexpr DWORD kNone = 0xFFFFFFFF;
// Decoder ids have 24 bits, so no sound file holds more entries than this.
constexpr std::uintmax_t kIdFileMaxSize = 12 + 8ull * (kDecoderIdMask + 1ull);
// Passings read at a time when the decoder map is rebuilt from the passing file (about 3 MB).
constexpr DWORD kRebuildChunk = 65536;
static_assert(2 * CDMPassingStore::kMaxUnrecorded <= kRebuildChunk);
// No sound "PassingNumbers.data" is larger: some thousands of decoders at their bound of runs.
constexpr std::uintmax_t kNumbersFileMaxSize = 64ull << 20;

// Passings a decoder numbered: the ones it can be asked to send again.
bool IsNumberedDecoderPassing(const CDMPassing& passing) {
    const BYTE kind = passing.GetKind();
    return (passing.GetDecoderID() & kDecoderIdMask) != 0 && passing.GetDecoderPassingNr() != 0 &&
           (kind == kPassingKindTransponder || kind == kPassingKindPhotocell1 ||
            kind == kPassingKindPhotocell2);
}

// Numbered passings of the numbering their decoder numbers in now: the ones its numbers stand for.
bool IsOfPresentNumbering(const CDMPassing& passing) {
    return IsNumberedDecoderPassing(passing) && !passing.IsOfEarlierNumbering();
}

// True when the rest of a 113 or 114 body holds the passings its count announces.
bool HoldsPassings(const CMessage& message, DWORD count) {
    return static_cast<UINT64>(count) * CBasePassing::kMessageSize <= message.GetBytesLeft();
}

// The passings of a 113 body, read after its run id and count (checked with HoldsPassings).
std::vector<CDMPassing> ReadBodyPassings(CMessage& message, DWORD count) {
    std::vector<CDMPassing> passings;
    passings.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0;
        message >> id;
        CDMPassing passing(id);
        passing.MessageToPassing(message);
        passings.push_back(passing);
    }
    return passings;
}

// What "PassingIDs.data" holds, or why it cannot be used.
struct IdFile {
    bool newer = false;        // written by a newer program: left alone
    std::string damage;        // empty: the file is sound
    std::optional<DWORD> key;  // the session key, when its bytes are there
    std::map<DWORD, DWORD> entries;
};

// The file is sound only when its length is exactly what its count announces.
IdFile ParseIdFile(const std::string& bytes) {
    IdFile file;
    const UINT64 size = bytes.size();
    CKXBuffer block(static_cast<DWORD>(size) + 1);
    block.WriteBytes(bytes.data(), static_cast<DWORD>(size));
    block.Reset();
    DWORD version = 0;
    if (size >= 4) {
        block >> version;
        if (version > CDMPassingStore::kIdFileVersion) {
            file.newer = true;
            return file;
        }
    }
    // The key comes before anything that can be cut off: a file damaged further on still tells
    // which passing file it belongs to.
    if (size >= 8) {
        DWORD key = 0;
        block >> key;
        file.key = key;
    }
    if (size < 12) {
        file.damage = "only " + std::to_string(size) + " bytes, too short for its version, key and count";
        return file;
    }
    DWORD count = 0;
    block >> count;
    const UINT64 held = size - 12;
    if (static_cast<UINT64>(count) * 8 != held) {
        file.damage =
            std::to_string(count) + " entries announced, " + std::to_string(held) + " bytes after the count";
        return file;
    }
    for (DWORD i = 0; i < count; ++i) {
        DWORD decoder = 0;
        DWORD number = 0;
        block >> decoder >> number;
        file.entries[decoder] = number;
    }
    return file;
}

}  // namespace

CDMPassingStore::CDMPassingStore(CDMServices& services, CDMPassingList& passings,
                                 const std::filesystem::path& dataFolder,
                                 const std::filesystem::path& backupFolder)
    : m_services(services),
      m_passings(passings),
      m_dataFolder(dataFolder),
      m_backupFolder(backupFolder),
      m_sessionKey(GetTimeOfDay()) {}

CDMPassingStore::~CDMPassingStore() {
    QRVRunOutermost(
        "CDMPassingStore::~CDMPassingStore()",
        [this] {
            if (!StoreGathered(true))
                m_services.WriteLog("Passings: " + std::to_string(m_gatheredCount) + " passings and " +
                                    std::to_string(m_heldModifies.size()) +
                                    " changes of passings held for the passing file are not stored: it "
                                    "still refuses them.");
            WritePassingIDMap();
        },
        ReportTo("Passing id map not saved"));
}

std::unique_ptr<CMessage> CDMPassingStore::ProcessMessage(CMessage& message) {
    QRV_TRY {
        // Modifications read the stored passings and the last-passing answers come from the
        // stored ones: what was gathered is stored first.
        if (message.GetCode() != DataMessage::kPassingsAdd)
            StoreGatheredInOrder(false);
        switch (message.GetCode()) {
            case DataMessage::kPassingsAdd:
                OnAddPassing(message);
                return nullptr;
            case DataMessage::kPassingsModify:
                OnModifyPassings(message);
                return nullptr;
            case DataMessage::kLastPassingID:
                return OnGetLastPassingID(message);
            case DataMessage::kPassingSessionKey:
                return OnGetSessionKey(message);
            case DataMessage::kDecoderRenumbered:
                OnDecoderRenumbered(message);
                return nullptr;
            case DataMessage::kRestoredNumberings:
                OnRestoredNumberings(message);
                return nullptr;
            case DataMessage::kPassingsStored:
                return OnPassingsStored(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMPassingStore::ProcessMessage()")
}

void CDMPassingStore::OnAddPassing(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        DWORD count = 0;
        message >> runId >> count;
        if (!HoldsPassings(message, count)) {
            m_services.WriteLog("Passings: a message of new passings is shorter than its count; dropped.");
            m_notStored = true;
            return;
        }
        std::vector<CDMPassing> passings = ReadBodyPassings(message, count);
        // Restored passings of a numbering their decoder has left, as the decoder manager named
        // them right before.
        if (!m_earlierNumbering.empty()) {
            for (CDMPassing& passing : passings)
                if (IsNumberedDecoderPassing(passing) &&
                    m_earlierNumbering.count(
                        {passing.GetDecoderID() & kDecoderIdMask, passing.GetDecoderPassingNr()}) != 0)
                    passing.SetOfEarlierNumbering(true);
            m_earlierNumbering.clear();
        }
        if (roadstamps::Enabled())
            for (const CDMPassing& passing : passings)
                roadstamps::Stamp(roadstamps::Stage::DataManager, passing.GetDecoderPassingNr());
        if (!m_passings.IsOpen()) {
            m_services.WriteLog("Passings: " + std::to_string(count) +
                                " passings not stored: the passing store is closed.");
            m_notStored = m_notStored || count != 0;
            return;
        }
        // A decoder may resend what is stored already (a crash between the passing file and
        // "PassingIDs.data", or a passing restored twice): a decoder passing is stored once.
        const size_t offered = passings.size();
        std::erase_if(passings, [this](const CDMPassing& passing) { return !NoteStored(passing); });
        DropStoredCopies(passings);
        if (passings.size() != offered)
            m_services.WriteLog("Passings: " + std::to_string(offered - passings.size()) +
                                " decoder passings already stored were not stored again.");
        if (m_holding && m_gatheredCount + passings.size() > m_heldBound)
            LeaveInDecoders(passings);
        if (passings.empty())
            return;
        CDMRun* run = nullptr;
        if (m_runs != nullptr)
            run = runId == kCurrentRun ? m_runs->GetCurrentRun() : m_runs->FindRun(runId);
        // The gathered passings come before these in the file.
        DWORD next = GetNextPassingID();
        for (CDMPassing& passing : passings) {
            CheckPassing(passing, run);
            passing.SetPassingID(next++);
            if (run != nullptr && !run->InRange(passing.GetPassingID()))
                m_runs->HoldPassing(*run, passing.GetPassingID());
            // The run places the passing; what it made of it is stored and broadcast.
            if (run == nullptr) {
                passing.SetCalculatedBits();
            } else if (!run->OnAddPassing(passing) && runId == kCurrentRun &&
                       passing.GetKind() == kPassingKindTransponder && IsNumberedDecoderPassing(passing) &&
                       m_toldNotInRun.emplace(run->GetID(), passing.GetDecoderID()).second) {
                m_runs->OnPassingNotInRun(*run, passing.GetDecoderID());
            }
        }
        if (run != nullptr) {
            runId = run->GetID();
            m_runs->OnRowsGathered(*run, passings);
        }
        m_gatheredCount += passings.size();
        m_gathered.push_back({runId, std::move(passings), std::nullopt});
        if (m_gatheredCount >= kMaxGathered)
            StoreGatheredInOrder(true);
    }
    QRV_CATCH("CDMPassingStore::OnAddPassing()")
}

void CDMPassingStore::StoreGatheredInOrder(bool atBound) {
    QRV_TRY {
        if (m_gathered.empty() || (m_runs != nullptr && m_runs->StoreGatheredInOrder(atBound)))
            return;
        StoreGathered();
    }
    QRV_CATCH("CDMPassingStore::StoreGatheredInOrder()")
}

bool CDMPassingStore::StoreGathered(bool retry) {
    QRV_TRY {
        if (m_gathered.empty()) {
            // Only changed passings the file refused may wait: they go first, in their order.
            if (!m_holding)
                return true;
            if (!retry)
                return false;
            m_holding = false;
            ReplayHeldModifies();
            if (!m_holding)
                m_services.WriteLog("Passings: the changed passings held are stored.");
            return !m_holding;
        }
        // While the file refuses, only the data manager's pass retries: every try writes all that
        // is held, and a try for each message would write it hundreds of times a second.
        if (m_holding && !retry)
            return false;
        std::vector<const CDMPassing*> batch;
        for (const Gathered& message : m_gathered)
            for (const CDMPassing& passing : message.passings)
                batch.push_back(&passing);
        // A refused batch stays as it is, with its ids and its place in the runs, and goes first
        // at every later try: nothing after it is stored or told before it, no id of it is given
        // to another passing, and the decoder's passings are stored once the disk works, whether
        // or not the decoder keeps them.
        if (!m_passings.WritePassings(batch)) {
            if (!m_holding)
                m_services.WriteLog("Passings: " + std::to_string(batch.size()) +
                                    " passings are held until the passing file takes them.");
            m_holding = true;
            return false;
        }
        std::vector<Gathered> gathered;
        gathered.swap(m_gathered);
        m_gatheredCount = 0;
        m_renumberingWaits.clear();
        if (m_holding) {
            m_holding = false;
            m_services.WriteLog("Passings: the " + std::to_string(batch.size()) +
                                " passings held are stored.");
        }
        if (roadstamps::Enabled())
            for (const CDMPassing* passing : batch)
                roadstamps::Stamp(roadstamps::Stage::Synced, passing->GetDecoderPassingNr());
        // Durable now. "PassingIDs.data" follows when it must (see Durability); a crash before
        // leaves the passings in the file, where the start finds them (NoteUnrecordedTail).
        for (const Gathered& message : gathered) {
            if (message.renumbering)
                continue;
            CMessage broadcast(DataMessage::kPassingsAdd, 0, 0, 0);
            broadcast << message.runId << static_cast<DWORD>(message.passings.size());
            for (const CDMPassing& passing : message.passings)
                passing.PassingToMessage(broadcast);
            m_services.BroadcastMessage(broadcast);
        }
        // A decoder new to the file is written at once (and a new store's session key with it):
        // the start finds what follows its recorded passing at the end of the passing file.
        // In the order stored: a decoder that numbers afresh does so at its place among them.
        // An earlier numbering's passing is recorded at once: a start reads the passings after
        // the record as the present numbering's.
        bool record = !m_idFileKept;
        for (const Gathered& message : gathered) {
            if (message.renumbering)
                ApplyNumbering(message.renumbering->decoder, message.renumbering->numbering);
            for (const CDMPassing& passing : message.passings) {
                record = NoteLastPassing(passing) || record;
                if (IsOfPresentNumbering(passing))
                    m_numbers.NoteStored(passing.GetDecoderID() & kDecoderIdMask,
                                         passing.GetDecoderPassingNr());
                else if (IsNumberedDecoderPassing(passing))
                    record = true;
            }
        }
        m_unrecorded += batch.size();
        if (record || m_unrecorded >= kMaxUnrecorded || m_numbersUnrecorded)
            WritePassingIDMap();
        ReplayHeldModifies();
        AskAgain();
        return !m_holding;
    }
    QRV_CATCH("CDMPassingStore::StoreGathered()")
}

void CDMPassingStore::OnModifyPassings(CMessage& message) {
    QRV_TRY {
        const DWORD start = message.GetOffset();
        DWORD runId = 0;
        DWORD count = 0;
        message >> runId >> count;
        if (!HoldsPassings(message, count)) {
            m_services.WriteLog(
                "Passings: a message of modified passings is shorter than its count; dropped.");
            return;
        }
        if (!m_passings.IsOpen()) {
            m_services.WriteLog("Passings: " + std::to_string(count) +
                                " modified passings not stored: the passing store is closed.");
            return;
        }
        // A change of a passing waits behind the held or gathered ones it may name, and is
        // applied in its order once they are stored.
        if (m_holding || !m_gathered.empty()) {
            auto copy = std::make_unique<CMessage>(message.GetCode(), 0, 0, 0);
            *copy = message;
            copy->SetPosition(start);
            m_heldModifies.push_back(std::move(copy));
            return;
        }
        CDMRun* run = nullptr;
        if (m_runs != nullptr)
            run = runId == kCurrentRun ? m_runs->GetCurrentRun() : m_runs->FindRun(runId);
        std::vector<CDMPassing> kept;
        for (DWORD i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            // The first run found serves the later passings of the message.
            if (run == nullptr && m_runs != nullptr)
                run = m_runs->FindRunWithPassing(id);
            CDMPassing passing(id);
            bool stored = m_passings.ReadPassing(id, passing);
            passing.SetPassingID(id);
            passing.MessageToPassing(message);
            passing.SetPassingID(id);
            CheckPassing(passing, run);
            if (stored) {
                if (run != nullptr)
                    run->OnModifyPassing(passing);
                kept.push_back(passing);
            }
        }
        std::vector<const CDMPassing*> batch;
        for (const CDMPassing& passing : kept)
            batch.push_back(&passing);
        if (!batch.empty() && !m_passings.WritePassings(batch)) {
            // The file refused the change: it waits, whole, and everything after it waits behind
            // it, as a refused batch of new passings does; the data manager's pass tries again.
            if (!m_holding)
                m_services.WriteLog("Passings: " + std::to_string(kept.size()) +
                                    " changed passings are held until the passing file takes them.");
            auto copy = std::make_unique<CMessage>(message.GetCode(), 0, 0, 0);
            *copy = message;
            copy->SetPosition(start);
            m_heldModifies.push_back(std::move(copy));
            m_holding = true;
            return;
        }

        CMessage broadcast(DataMessage::kPassingsModify, 0, 0, 0);
        broadcast << runId << static_cast<int>(kept.size());
        for (const CDMPassing& passing : kept)
            passing.PassingToMessage(broadcast);
        m_services.BroadcastMessage(broadcast);
    }
    QRV_CATCH("CDMPassingStore::OnModifyPassings()")
}

void CDMPassingStore::LeaveInDecoders(std::vector<CDMPassing>& passings) {
    QRV_TRY {
        const size_t before = passings.size();
        std::erase_if(passings, [this](const CDMPassing& passing) {
            // An earlier numbering's passing cannot be asked for: the decoder's memory holds the
            // present one's under its number.
            if (!IsOfPresentNumbering(passing))
                return false;
            // Not stored: the copy the decoder sends again must be taken.
            ForgetStored(passing);
            m_askAgain[passing.GetDecoderID() & kDecoderIdMask].Insert(passing.GetDecoderPassingNr());
            return true;
        });
        if (before != passings.size() && m_notHeld == 0)
            m_services.WriteLog(
                "Passings: " + std::to_string(m_heldBound) +
                " passings are held; the decoders' next passings stay in their memory and are "
                "asked for again once the passing file takes the held ones.");
        m_notHeld += before - passings.size();
    }
    QRV_CATCH("CDMPassingStore::LeaveInDecoders()")
}

void CDMPassingStore::AskAgain() {
    QRV_TRY {
        if (m_askAgain.empty())
            return;
        std::map<DWORD, CNumberRanges> asked;
        asked.swap(m_askAgain);
        m_services.WriteLog("Passings: " + std::to_string(m_notHeld) +
                            " passings that did not fit in memory are asked of their decoders again.");
        std::vector<CDMPassingRuns::AskedAgain> ranges;
        for (const auto& [decoder, numbers] : asked)
            for (const auto& [first, last] : numbers.GetRuns())
                ranges.push_back({decoder, first, last});
        if (m_runs != nullptr)
            m_runs->AskPassingsAgain(ranges, m_notHeld);
        m_notHeld = 0;
    }
    QRV_CATCH("CDMPassingStore::AskAgain()")
}

DWORD CDMPassingStore::GetNextPassingID() const {
    return static_cast<DWORD>(m_passings.GetNextPassingID() + m_gatheredCount);
}

void CDMPassingStore::ReplayHeldModifies() {
    QRV_TRY {
        std::vector<std::unique_ptr<CMessage>> held;
        held.swap(m_heldModifies);
        for (const std::unique_ptr<CMessage>& message : held)
            OnModifyPassings(*message);
    }
    QRV_CATCH("CDMPassingStore::ReplayHeldModifies()")
}

std::unique_ptr<CMessage> CDMPassingStore::OnGetLastPassingID(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        int reset = 0;
        message >> decoderId >> reset;
        // The numbering the decoder numbers in; a question without it is answered as ever.
        std::optional<DWORD> numbering;
        if (message.GetBytesLeft() >= sizeof(DWORD)) {
            DWORD named = 0;
            message >> named;
            numbering = named;
        }
        RecordPassingIDs();
        const DWORD decoder = decoderId & kDecoderIdMask;
        DWORD answer = kNone;
        std::vector<CDMStoredNumbers::Range> gaps;
        if (reset != 0) {
            // A decoder switched off and on numbers its passings afresh.
            m_storedNumbers.erase(decoder);
            StartNumbering(decoder, numbering.value_or(CDMStoredNumbers::kUnknownNumbering));
        } else {
            answer = LastHeldOrStored(decoderId);
            // While the decoder's renumbering waits for the disk, its new numbering is taken
            // there; nothing is known of its gaps yet.
            if (numbering && m_renumberingWaits.count(decoder) == 0) {
                gaps = GapsToAsk(decoder, *numbering, answer);
                if (m_numbers.GetNumbering(decoder) != *numbering) {
                    auto stored = m_decoderMap.find(decoderId);
                    m_numbers.TakeNumbering(decoder, *numbering,
                                            stored == m_decoderMap.end() ? kNone : stored->second);
                    m_numbersUnrecorded = true;
                }
            }
        }
        auto reply = std::make_unique<CMessage>(DataMessage::kLastPassingID, message);
        *reply << decoderId << answer << static_cast<DWORD>(gaps.size());
        for (const auto& [first, last] : gaps)
            *reply << first << last;
        return reply;
    }
    QRV_CATCH("CDMPassingStore::OnGetLastPassingID()")
}

DWORD CDMPassingStore::LastHeldOrStored(DWORD decoderId) const {
    QRV_TRY {
        // The passings that wait for the disk will be stored: asked for again, they would be
        // offered for restoring as if they were lost.
        auto stored = m_decoderMap.find(decoderId);
        DWORD last = stored == m_decoderMap.end() ? kNone : stored->second;
        const DWORD decoder = decoderId & kDecoderIdMask;
        for (const Gathered& message : m_gathered) {
            if (message.renumbering && message.renumbering->decoder == decoder)
                last = kNone;
            for (const CDMPassing& passing : message.passings)
                if (IsNumberedDecoderPassing(passing) &&
                    (passing.GetDecoderID() & kDecoderIdMask) == decoder &&
                    (last == kNone || passing.GetDecoderPassingNr() > last))
                    last = passing.GetDecoderPassingNr();
        }
        return last;
    }
    QRV_CATCH("CDMPassingStore::LastHeldOrStored()")
}

std::vector<CDMStoredNumbers::Range> CDMPassingStore::GapsToAsk(DWORD decoder, DWORD numbering,
                                                                DWORD last) const {
    QRV_TRY {
        // What waits for the disk is not missing; a renumbering that waits with it leaves the
        // numbering to come unknown until it is stored.
        if (m_renumberingWaits.count(decoder) != 0)
            return {};
        CNumberRanges waiting;
        for (const Gathered& message : m_gathered) {
            for (const CDMPassing& passing : message.passings)
                if (IsOfPresentNumbering(passing) && (passing.GetDecoderID() & kDecoderIdMask) == decoder)
                    waiting.Insert(passing.GetDecoderPassingNr());
        }
        return CDMStoredNumbers::Subtract(m_numbers.Gaps(decoder, numbering, last), waiting);
    }
    QRV_CATCH("CDMPassingStore::GapsToAsk()")
}

void CDMPassingStore::OnDecoderRenumbered(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        message >> decoderId;
        DWORD numbering = CDMStoredNumbers::kUnknownNumbering;
        if (message.GetBytesLeft() >= sizeof(DWORD))
            message >> numbering;
        const DWORD decoder = decoderId & kDecoderIdMask;
        // Its next passing is its last one from then on, whatever number the old numbering
        // reached.
        m_storedNumbers.erase(decoder);
        StartNumbering(decoder, numbering);
        m_services.WriteLog(
            fmt::format("Passings: decoder {:06X} numbers its passings afresh; the numbers "
                        "stored of it before are not refused any more.",
                        decoder));
    }
    QRV_CATCH("CDMPassingStore::OnDecoderRenumbered()")
}

void CDMPassingStore::OnRestoredNumberings(CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        m_earlierNumbering.clear();
        if (count > message.GetBytesLeft() / (3 * sizeof(DWORD))) {
            m_services.WriteLog(
                "Passings: a message of restored passings' numberings is shorter than its count; dropped.");
            return;
        }
        for (DWORD i = 0; i < count; ++i) {
            DWORD decoderId = 0;
            DWORD number = 0;
            DWORD numbering = 0;
            message >> decoderId >> number >> numbering;
            const DWORD decoder = decoderId & kDecoderIdMask;
            const DWORD present = PresentNumbering(decoder);
            // A numbering not known here counts as the present one, as ever.
            if (present != CDMStoredNumbers::kUnknownNumbering && numbering != present)
                m_earlierNumbering.emplace(decoder, number);
        }
    }
    QRV_CATCH("CDMPassingStore::OnRestoredNumberings()")
}

DWORD CDMPassingStore::PresentNumbering(DWORD decoder) const {
    if (m_renumberingWaits.count(decoder) != 0)
        for (auto it = m_gathered.rbegin(); it != m_gathered.rend(); ++it)
            if (it->renumbering && it->renumbering->decoder == decoder)
                return it->renumbering->numbering;
    return m_numbers.GetNumbering(decoder);
}

void CDMPassingStore::StartNumbering(DWORD decoder, DWORD numbering) {
    QRV_TRY {
        // The passings that wait for the disk came before: they are of the numbering before, and
        // count for it once stored.
        if (!m_gathered.empty()) {
            m_gathered.push_back({kCurrentRun, {}, Gathered::Renumbering{decoder, numbering}});
            m_renumberingWaits.insert(decoder);
            return;
        }
        ApplyNumbering(decoder, numbering);
    }
    QRV_CATCH("CDMPassingStore::StartNumbering()")
}

void CDMPassingStore::ApplyNumbering(DWORD decoder, DWORD numbering) {
    m_decoderMap.erase(decoder);
    m_numbers.StartNumbering(decoder, numbering);
    m_numbersUnrecorded = true;
}

std::unique_ptr<CMessage> CDMPassingStore::OnPassingsStored(CMessage& message) {
    QRV_TRY {
        DWORD token = 0;
        message >> token;
        // What was gathered is stored before any message but new passings is taken, so the
        // answer covers every passing that came before the question.
        auto reply = std::make_unique<CMessage>(DataMessage::kPassingsStored, message);
        *reply << token << (m_notStored ? 0 : 1);
        m_notStored = false;
        return reply;
    }
    QRV_CATCH("CDMPassingStore::OnPassingsStored()")
}

std::unique_ptr<CMessage> CDMPassingStore::OnGetSessionKey(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DataMessage::kPassingSessionKey, message);
        *reply << m_sessionKey;
        return reply;
    }
    QRV_CATCH("CDMPassingStore::OnGetSessionKey()")
}

void CDMPassingStore::CheckPassing(CDMPassing& passing, CDMRun* run) {
    QRV_TRY {
        passing.SetPassingBits();
        if (run == nullptr)
            return;
        const BYTE kind = passing.GetKind();
        if (kind == kPassingKindTransponder || kind == kPassingKindFlag)
            return;
        const DWORD transponder = passing.GetTransponderNr();
        passing.SetCompetitorID(transponder == kNone ? kNone : run->GetCompetitors().FindOnTx(transponder));
    }
    QRV_CATCH("CDMPassingStore::CheckPassing()")
}

bool CDMPassingStore::NoteStored(const CDMPassing& passing) {
    // An earlier numbering's passing is told apart from a copy by what it holds
    // (DropStoredCopies), never by its number, which the present numbering gives again.
    if (!IsOfPresentNumbering(passing))
        return true;
    return m_storedNumbers[passing.GetDecoderID() & kDecoderIdMask].Insert(passing.GetDecoderPassingNr());
}

void CDMPassingStore::DropStoredCopies(std::vector<CDMPassing>& passings) {
    QRV_TRY {
        // A passing numbered below its decoder's last stored one may have been stored in an
        // earlier life of the store, which the numbers known since the start do not cover: a
        // restore that a crash cut between the passing file and the decoder manager's own file.
        // Rare (restores only), so the passing file itself is searched for it.
        const auto key = [](const CDMPassing& passing) {
            return std::make_pair(passing.GetDecoderID() & kDecoderIdMask, passing.GetDecoderPassingNr());
        };
        std::multimap<std::pair<DWORD, DWORD>, size_t> candidates;
        for (size_t i = 0; i < passings.size(); ++i) {
            if (!IsNumberedDecoderPassing(passings[i]))
                continue;
            // A decoder that numbers afresh has no copies among its earlier numbering's passings;
            // its last number is of that numbering until its renumbering is stored.
            const DWORD decoder = passings[i].GetDecoderID() & kDecoderIdMask;
            // An earlier numbering's passing may have been stored whatever its number.
            if (passings[i].IsOfEarlierNumbering()) {
                candidates.emplace(key(passings[i]), i);
                continue;
            }
            if (m_renumberingWaits.count(decoder) != 0)
                continue;
            auto last = m_decoderMap.find(decoder);
            if (last != m_decoderMap.end() && passings[i].GetDecoderPassingNr() <= last->second)
                candidates.emplace(key(passings[i]), i);
        }
        if (candidates.empty())
            return;
        std::vector<bool> stored(passings.size(), false);
        ForEachStoredPassing([&](const CDMPassing& held) {
            const auto [from, to] = candidates.equal_range(key(held));
            for (auto it = from; it != to; ++it) {
                const CDMPassing& offered = passings[it->second];
                // A run timed to the millisecond stores the decoder time so rounded.
                const QRVTIME apart = held.GetDecoderRTCTime() - offered.GetDecoderRTCTime();
                if (apart > -1000 && apart < 1000 && held.GetTransponderNr() == offered.GetTransponderNr())
                    stored[it->second] = true;
            }
        });
        size_t at = 0;
        std::erase_if(passings, [&](const CDMPassing&) { return stored[at++]; });
    }
    QRV_CATCH("CDMPassingStore::DropStoredCopies()")
}

void CDMPassingStore::ForgetStored(const CDMPassing& passing) {
    if (!IsOfPresentNumbering(passing))
        return;
    auto decoder = m_storedNumbers.find(passing.GetDecoderID() & kDecoderIdMask);
    if (decoder != m_storedNumbers.end())
        decoder->second.Erase(passing.GetDecoderPassingNr());
}

void CDMPassingStore::NoteUnrecordedTail() {
    QRV_TRY {
        const DWORD count = m_passings.GetNextPassingID();
        if (count == 0)
            return;
        // "PassingIDs.data" leaves out at most kMaxUnrecorded stored passings and a batch; one
        // chunk from the end covers them.
        const DWORD first = count > kRebuildChunk ? count - kRebuildChunk : 0;
        std::vector<CDMPassing> tail;
        CKXBuffer block((count - first) * m_passings.GetRecordSize());
        try {
            const DWORD read = m_passings.ReadPassings(first, count - 1, block);
            block.Reset();
            for (DWORD i = 0; i < read; ++i) {
                tail.emplace_back(first + i);
                tail.back().Read(block);
            }
        } catch (CQRVException* exception) {
            // The passing file logged why; what was read serves.
            CQRVExceptionPtr owned(exception);
        }
        // A decoder's passings after the last one the file names for it were stored but not
        // recorded there: they are known as stored. Where that last one is found, the last
        // after it is the decoder's last passing, as it was before the stop; the file's number
        // stands otherwise.
        std::map<DWORD, size_t> recordedAt;
        for (size_t i = 0; i < tail.size(); ++i) {
            const DWORD decoder = tail[i].GetDecoderID() & kDecoderIdMask;
            auto last = m_decoderMap.find(decoder);
            if (last != m_decoderMap.end() && last->second == tail[i].GetDecoderPassingNr())
                recordedAt[decoder] = i;
        }
        for (size_t i = 0; i < tail.size(); ++i) {
            auto recorded = recordedAt.find(tail[i].GetDecoderID() & kDecoderIdMask);
            if (recorded == recordedAt.end()) {
                NoteStored(tail[i]);
            } else if (i > recorded->second) {
                NoteStored(tail[i]);
                NoteLastPassing(tail[i]);
                ++m_unrecorded;
            }
        }
    }
    QRV_CATCH("CDMPassingStore::NoteUnrecordedTail()")
}

bool CDMPassingStore::NoteLastPassing(const CDMPassing& passing) {
    QRV_TRY {
        // Manual passings and flags carry the decoder id of their timeline, not a number of it;
        // an earlier numbering's passing says nothing of the present numbering's last.
        if (!IsOfPresentNumbering(passing))
            return false;
        // A passing restored from the decoder's memory comes after later ones: it leaves the last
        // one as it is, or the decoder would be asked again for passings stored already. A
        // decoder that numbers afresh is forgotten first (OnDecoderRenumbered, a power cycle).
        const auto [entry, added] =
            m_decoderMap.try_emplace(passing.GetDecoderID() & kDecoderIdMask, passing.GetDecoderPassingNr());
        if (!added && passing.GetDecoderPassingNr() > entry->second)
            entry->second = passing.GetDecoderPassingNr();
        return added;
    }
    QRV_CATCH("CDMPassingStore::NoteLastPassing()")
}

void CDMPassingStore::ReadPassingIDMap() {
    QRV_TRY {
        ReadPassingIDFile();
        // After the key: the file of gaps belongs to the passing file that key names.
        ReadStoredNumbers();
    }
    QRV_CATCH("CDMPassingStore::ReadPassingIDMap()")
}

void CDMPassingStore::ReadPassingIDFile() {
    QRV_TRY {
        const std::filesystem::path path = m_dataFolder / kIdFileName;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // A new store: no last numbers yet, and the key of this start; what the passing file
        // holds all came after the last (absent) record of numbers.
        if (status.type() == std::filesystem::file_type::not_found) {
            NoteUnrecordedTail();
            return;
        }
        m_idFileKept = true;

        IdFile file;
        std::uintmax_t size = 0;
        if (!error)
            size = std::filesystem::file_size(path, error);
        if (error) {
            file.damage = "cannot look at it (" + error.message() + ")";
        } else if (size > kIdFileMaxSize) {
            file.damage = std::to_string(size) + " bytes, more than any decoder map takes";
        } else if (std::optional<std::string> bytes = platform::ReadWholeFile(path)) {
            file = ParseIdFile(*bytes);
        } else {
            file.damage = "cannot be read";
        }
        if (file.newer) {
            m_idFileRefused = true;
            m_services.WriteLog("Passings: " + path.string() + " is newer than this program; left as it is.");
            return;
        }
        if (file.key)
            m_sessionKey = *file.key;
        if (file.damage.empty()) {
            for (const auto& [decoder, number] : file.entries)
                m_decoderMap[decoder] = number;
            NoteUnrecordedTail();
            return;
        }

        // The passing file holds every stored decoder passing number: the map is rebuilt from
        // it, and the damaged file is kept aside before the rebuilt one replaces it. A file that
        // cannot be kept is never written over; the answers then live in memory only.
        DMLogRefusedFile(m_services, kIdFileName, file.damage);
        if (size != 0 && DMSetAsideRefusedFile(path, m_services).empty()) {
            m_idFileRefused = true;
            m_services.WriteLog("Passings: " + path.string() +
                                " is left as it is; the last passing numbers are kept in memory only.");
        }
        const DWORD decoders = RebuildPassingIDMap();
        m_services.WriteLog("WARNING: the last passing numbers of " + std::to_string(decoders) +
                            " decoders were rebuilt from the passing file.");
        WritePassingIDMap();
    }
    QRV_CATCH("CDMPassingStore::ReadPassingIDFile()")
}

void CDMPassingStore::ReadStoredNumbers() {
    QRV_TRY {
        const std::filesystem::path path = m_dataFolder / CDMStoredNumbers::kFileName;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // None (a new store, or one of an older program): nothing is known of any numbering until
        // the decoders name theirs.
        if (status.type() == std::filesystem::file_type::not_found)
            return;
        CDMStoredNumbers numbers;
        CDMStoredNumbers::FileRead read;
        std::uintmax_t size = 0;
        if (!error)
            size = std::filesystem::file_size(path, error);
        if (error)
            read.damage = "cannot look at it (" + error.message() + ")";
        else if (size > kNumbersFileMaxSize)
            read.damage = std::to_string(size) + " bytes, more than the numbers of any decoders take";
        else if (std::optional<std::string> bytes = platform::ReadWholeFile(path))
            read = numbers.FromFile(*bytes);
        else
            read.damage = "cannot be read";
        if (read.newer) {
            m_numbersRefused = true;
            m_services.WriteLog("Passings: " + path.string() + " is newer than this program; left as it is.");
            return;
        }
        if (!read.damage.empty()) {
            // Only what is missing in the middle of the numbers is lost with it: the decoders are
            // asked for what follows their last stored passing, as ever.
            DMLogRefusedFile(m_services, CDMStoredNumbers::kFileName, read.damage);
            if (size != 0 && DMSetAsideRefusedFile(path, m_services).empty())
                m_numbersRefused = true;
            m_numbersUnrecorded = !m_numbersRefused;
            return;
        }
        const DWORD stored = m_passings.GetNextPassingID();
        if (read.sessionKey != m_sessionKey || read.passingCount > stored) {
            m_services.WriteLog("Passings: " + path.string() +
                                " belongs to another passing file; the decoders' numberings are not known.");
            m_numbersUnrecorded = true;
            return;
        }
        m_numbers = std::move(numbers);
        // What was stored after the file was written (a crash since) counts as well.
        ForEachStoredPassing(
            [this](const CDMPassing& passing) {
                if (IsNumberedDecoderPassing(passing))
                    m_numbers.NoteStored(passing.GetDecoderID() & kDecoderIdMask,
                                         passing.GetDecoderPassingNr());
            },
            read.passingCount);
    }
    QRV_CATCH("CDMPassingStore::ReadStoredNumbers()")
}

void CDMPassingStore::WriteStoredNumbers() {
    QRV_TRY {
        if (m_numbersRefused)
            return;
        const std::string bytes = m_numbers.ToFile(m_sessionKey, m_passings.GetNextPassingID());
        const std::filesystem::path path = m_dataFolder / CDMStoredNumbers::kFileName;
        std::string error;
        if (platform::ReplaceFileAtomically(path, bytes, &error)) {
            m_numbersUnrecorded = false;
            return;
        }
        // Kept in memory for the next write; a start without it asks the decoders only for what
        // follows their last stored passings.
        m_numbersUnrecorded = true;
        m_services.WriteLog("Passings: " + path.string() + " cannot be written: " + error + ".");
    }
    QRV_CATCH("CDMPassingStore::WriteStoredNumbers()")
}

DWORD CDMPassingStore::RebuildPassingIDMap() {
    QRV_TRY {
        // In id order, which is the order of arrival, as they were stored.
        ForEachStoredPassing([this](const CDMPassing& passing) { NoteLastPassing(passing); });
        return static_cast<DWORD>(m_decoderMap.size());
    }
    QRV_CATCH("CDMPassingStore::RebuildPassingIDMap()")
}

void CDMPassingStore::ForEachStoredPassing(const std::function<void(const CDMPassing&)>& visit, DWORD from) {
    QRV_TRY {
        const DWORD count = m_passings.GetNextPassingID();
        CKXBuffer block(kRebuildChunk * m_passings.GetRecordSize());
        try {
            for (DWORD first = from; first < count;) {
                const DWORD last = count - first > kRebuildChunk ? first + kRebuildChunk - 1 : count - 1;
                block.Reset();
                const DWORD read = m_passings.ReadPassings(first, last, block);
                if (read == 0)
                    break;
                block.Reset();
                for (DWORD i = 0; i < read; ++i) {
                    CDMPassing passing(0);
                    passing.Read(block);
                    visit(passing);
                }
                first += read;
            }
        } catch (CQRVException* exception) {
            // The passing file logged why; what was read so far serves.
            CQRVExceptionPtr owned(exception);
        }
    }
    QRV_CATCH("CDMPassingStore::ForEachStoredPassing()")
}

void CDMPassingStore::RecordPassingIDs() {
    QRV_TRY {
        if (m_unrecorded != 0 || m_numbersUnrecorded)
            WritePassingIDMap();
    }
    QRV_CATCH("CDMPassingStore::RecordPassingIDs()")
}

void CDMPassingStore::WritePassingIDMap() {
    QRV_TRY {
        WriteStoredNumbers();
        m_unrecorded = 0;
        m_idFileKept = true;
        if (m_idFileRefused)
            return;
        CKXBuffer block(static_cast<DWORD>(12 + 8 * m_decoderMap.size()));
        block << kIdFileVersion << m_sessionKey << static_cast<DWORD>(m_decoderMap.size());
        for (const auto& [decoder, number] : m_decoderMap)
            block << decoder << number;
        std::string_view data(reinterpret_cast<const char*>(block.GetData()), block.GetDataLength());
        std::filesystem::path path = m_dataFolder / kIdFileName;
        std::string error;
        if (platform::ReplaceFileAtomically(path, data, &error))
            return;
        if (platform::ReplaceFileAtomically(m_backupFolder / kIdFileName, data, nullptr))
            m_services.WriteLog("Failed to write [ " + path.string() +
                                " ]. Data is saved in backup directory.");
        else
            m_services.WriteLog("Passings: " + path.string() + " cannot be written: " + error + ".");
    }
    QRV_CATCH("CDMPassingStore::WritePassingIDMap()")
}
