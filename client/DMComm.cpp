/*
 * Keeps a local mirror of what one decoder manager knows and passes its changes on to registered
 * callback objects. Module notices set or drop the binding; messages from the bound manager are
 * dispatched by code to a handler or to one of four lists, which update the mirror before the
 * callbacks are told. Requests go the other way through NewMessage and Send, both of which depend
 * on the held binding. Edits and chosen passings wait until Synchronize. Handlers here mostly read
 * into locals first, so a message that fails halfway leaves the held state as it was.
 */
#include "client/DMComm.h"

#include <algorithm>
#include <cstdio>

#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "client/DMTSUList.h"
#include "common/TimeZones.h"
#include "datamodel/BasePassing.h"
#include "datamodel/ModuleBinding.h"
#include "datamodel/RecordIO.h"
#include "kernel/BaseModule.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

using namespace DMCommMessage;

namespace {

// The decoder id of a passing names the decoder in its low 24 bits.
constexpr DWORD kDecoderIdMask = 0x00FFFFFF;
// A passing in a list message: its id and the record after it.
constexpr DWORD kPassingMinimumSize = CBasePassing::kMessageSize;

}  // namespace

// The lists get a reference to this client while it is still being built. Clear comes last because
// it calls into all four lists.
CDMComm::CDMComm(CBaseModule* module) : m_module(module) {
    QRV_TRY {
        m_ports = std::make_unique<CDMPortList>(*this);
        m_decoders = std::make_unique<CDMDecoderList>(*this);
        m_modems = std::make_unique<CDMModemList>(*this);
        m_tsus = std::make_unique<CDMTSUList>(*this);
        Clear();
    }
    QRV_CATCH("CDMComm::CDMComm()")
}

// Defined here, where the list and record types are complete; the header only declares them, and
// the unique_ptr members need full types to delete.
CDMComm::~CDMComm() = default;

// ---- the hosting module's calls ----

void CDMComm::OnInitialize() {
    QRV_TRY {
        GetAllTimezones();
    }
    QRV_CATCH("CDMComm::OnInitialize()")
}

// Keyed by the zone's index, the value the time base messages carry. Clear leaves this table
// alone, as it does not come from the manager, so it outlives every reconnect.
void CDMComm::GetAllTimezones() {
    QRV_TRY {
        for (const CTimeZoneEntry& entry : GetTimeZones())
            m_timezones[entry.index] = CDMTimezone{entry.name, entry.utcOffset, entry.index};
    }
    QRV_CATCH("CDMComm::GetAllTimezones()")
}

// ModuleBindingApply decides and the three lambdas act: say goodbye, forget, bind. The goodbye has
// to be sent while the old address is still held, because OnDisconnect clears it and Send then
// drops everything.
int CDMComm::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    QRV_TRY {
        ModuleBindingApply(
            kModuleType, m_managerComputer != kUnbound, m_managerComputer, moduleType, computerAddress,
            appeared, [this] { Send(NewMessage(kDisconnect)); },
            [this](int rediscover) { OnDisconnect(rediscover); },
            [&] {
                // The address is stored before the connect request: NewMessage copies it into the
                // message and Send tests it. In the other order the request would never leave.
                m_managerProcess = processId;
                m_managerComputer = computerAddress;
                Send(NewMessage(kConnect));
            });
        return 0;
    }
    QRV_CATCH("CDMComm::OnModifyModule()")
}

void CDMComm::ProcessMessage(CMessage& message) {
    QRV_TRY {
        // Only the bound decoder manager's messages count: a manager that was left (a local one
        // took over) may still have broadcasts on their way.
        if (message.GetSourceType() != kModuleType || m_managerComputer == kUnbound ||
            message.GetSourceComputer() != m_managerComputer ||
            message.GetSourceProcess() != m_managerProcess)
            return;
        ProcessDecoderManagerMessage(message);
    }
    QRV_CATCH("CDMComm::ProcessMessage()")
}

// Single codes are matched first, then the ranges of the lists. Code 0x22 matches no case, lies
// within 0x20 to 0x23 and goes to the ports; 0x53, a request this client only sends, matches
// nothing and is ignored.
void CDMComm::ProcessDecoderManagerMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        switch (code) {
            case kConnect:
                OnConnect(message);
                return;
            case kDisconnect:
                // The manager left by itself, so the kernel is asked for the module list in order
                // to find another.
                OnDisconnect(1);
                return;
            case kLog:
                OnGetLog(message);
                return;
            case kWarningsAll:
                OnAllWarnings(message);
                return;
            case kWarningAdd:
                OnAddWarning(message);
                return;
            case kDecodersAll:
                // Not handed straight to the list like the other decoder codes, because the time
                // base follows the decoders in the same message.
                OnAllDecoders(message);
                return;
            case kDecoderAdd:
            case kDecoderModify:
            case kDecoderSync:
                m_decoders->ProcessMessage(message);
                return;
            case kTimebase:
                OnTimebase(message);
                return;
            case kPingBoxesAll:
                OnAllPingBoxes(message);
                return;
            case kPingBoxAdd:
                OnAddPingBox(message);
                return;
            case kPingBoxModify:
                OnModifyPingBox(message);
                return;
            case kPassingsAdd:
                OnAddPassings(message);
                return;
            case kStatusAdd:
                OnAddStatus(message);
                return;
            case kRestoredPassingsAll:
                OnAllRestoredPassings(message);
                return;
            case kRestoreStatus:
                OnRestoreStatus(message);
                return;
            case kDataFolder:
                OnDataFolder(message);
                return;
            case kDecoderDisplay:
                OnDecoderDisplay(message);
                return;
            default:
                // The ranges rely on the numeric order of the codes: a new code placed between two
                // list codes would be routed to that list.
                break;
        }
        if (code >= kPortsAll && code <= kPortRemove)
            m_ports->ProcessMessage(message);
        else if (code >= kModemsAll && code <= kModemRemove)
            m_modems->ProcessMessage(message);
        else if (code >= kTSUsAll && code <= kTrackPictureModify)
            m_tsus->ProcessMessage(message);
    }
    QRV_CATCH("CDMComm::ProcessDecoderManagerMessage()")
}

// ---- connection ----

void CDMComm::OnConnect(CMessage& /*message*/) {
    // The connect reply carries nothing that is read here; it only starts the requests. The
    // answers arrive later as messages of their own, so the mirror is normally still empty when
    // OnDMConnect is called, and windows should fill themselves on the OnAll callbacks.
    QRV_TRY {
        m_ports->GetData();
        m_decoders->GetData();
        m_modems->GetData();
        m_tsus->GetData();
        Send(NewMessage(kPingBoxesAll));
        Send(NewMessage(kRestoredPassingsAll));
        Send(NewMessage(kWarningsAll));
        m_connected = 1;
        ForEachCallback([](CDMCallback& callback) { callback.OnDMConnect(); });
    }
    QRV_CATCH("CDMComm::OnConnect()")
}

// The mirror is emptied before the callbacks run, so a window that reads it in OnDMDisconnect sees
// no old records and IsConnected gives 0. Record pointers a window kept from the ping boxes or
// warnings are dangling by then. The module list is requested last, when the binding is already
// free for a new manager.
void CDMComm::OnDisconnect(int rediscover) {
    QRV_TRY {
        Clear();
        ForEachCallback([](CDMCallback& callback) { callback.OnDMDisconnect(); });
        if (rediscover != 0 && m_module != nullptr)
            ModuleBindingRequery(*m_module);
    }
    QRV_CATCH("CDMComm::OnDisconnect()")
}

// Also puts the client in its starting state, called from the constructor. Dropping the binding
// makes Send discard whatever is sent until a manager is bound again. The restored and chosen
// passings and their numberings stay, as do the time zones and the callback objects.
void CDMComm::Clear() {
    QRV_TRY {
        m_managerProcess = kUnbound;
        m_managerComputer = kUnbound;
        m_ports->Clear();
        m_decoders->Clear();
        m_modems->Clear();
        m_tsus->Clear();
        m_pingBoxes.clear();
        m_warnings.clear();
        m_dataFolder = {};
        m_logLines.clear();
        m_connected = 0;
        m_timebaseDecoder = kNoDecoder;
        m_utcOffset = 0;
        m_timezoneIndex = kNoTimezone;
    }
    QRV_CATCH("CDMComm::Clear()")
}

// Unbound, the message gets kUnbound as its address; Send then drops it, so callers need no test
// of their own.
std::unique_ptr<CMessage> CDMComm::NewMessage(WORD code) const {
    QRV_TRY {
        return std::make_unique<CMessage>(code, kModuleType, m_managerProcess, m_managerComputer);
    }
    QRV_CATCH("CDMComm::NewMessage()")
}

// Takes ownership either way: a message that is not sent is destroyed here, without an error to
// the caller.
void CDMComm::Send(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        // Unbound, nothing is sent: there is no decoder manager to hear it.
        if (m_module != nullptr && m_managerComputer != kUnbound)
            m_module->Send(std::move(message));
    }
    QRV_CATCH("CDMComm::Send()")
}

// ---- warnings, log, time base ----

void CDMComm::OnGetLog(CMessage& message) {
    // Each log message replaces the lines held before; they are not appended.
    QRV_TRY {
        std::vector<std::string> lines;
        RecordReadTexts(message, lines);
        m_logLines = std::move(lines);
        ForEachCallback([](CDMCallback& callback) { callback.OnGetLog(); });
    }
    QRV_CATCH("CDMComm::OnGetLog()")
}

// The warnings are added behind those already held, not put in their place; only Clear empties the
// list. They are moved over once all have been read, so a damaged record in the middle adds none
// of them.
void CDMComm::OnAllWarnings(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, 1 + 4 + kTextMinimumSize);
        std::vector<std::unique_ptr<CDMWarning>> read;
        for (int i = 0; i < count; ++i)
            read.emplace_back(std::make_unique<CDMWarning>())->MessageToWarning(message);
        std::move(read.begin(), read.end(), std::back_inserter(m_warnings));
        ForEachCallback([](CDMCallback& callback) { callback.OnAllWarnings(); });
    }
    QRV_CATCH("CDMComm::OnAllWarnings()")
}

// The raw pointer stays valid while the vector grows, since growth moves the owning pointers and
// not the warnings. The clock text is matched anywhere in the warning. That request goes through
// the module directly because it is addressed to the kernel, whereas Send is for the manager and
// tests its binding.
void CDMComm::OnAddWarning(CMessage& message) {
    QRV_TRY {
        auto warning = std::make_unique<CDMWarning>();
        warning->MessageToWarning(message);
        CDMWarning* added = m_warnings.emplace_back(std::move(warning)).get();
        if (m_module != nullptr &&
            added->GetText().find(DMCommMessage::kClockDifferenceWarning) != std::string::npos)
            m_module->Send(std::make_unique<CMessage>(KernelMessage::TimerEvent, kKernelModuleType, 0, 0));
        ForEachCallback([added](CDMCallback& callback) { callback.OnAddWarning(added); });
    }
    QRV_CATCH("CDMComm::OnAddWarning()")
}

// The list must read first: it leaves the read position behind the last decoder, where the time
// base's three values start. Callbacks wait for both, so a window can look up the time base
// decoder at once.
void CDMComm::OnAllDecoders(CMessage& message) {
    QRV_TRY {
        m_decoders->ProcessMessage(message);
        message >> m_timebaseDecoder >> m_utcOffset >> m_timezoneIndex;
        ForEachCallback([](CDMCallback& callback) { callback.OnAllDecoders(); });
    }
    QRV_CATCH("CDMComm::OnAllDecoders()")
}

// All three values are read before any is stored, so decoder, offset and zone always come from the
// same message.
void CDMComm::OnTimebase(CMessage& message) {
    QRV_TRY {
        DWORD decoder = 0;
        int offset = 0;
        DWORD zone = 0;
        message >> decoder >> offset >> zone;
        m_timebaseDecoder = decoder;
        m_utcOffset = offset;
        m_timezoneIndex = zone;
        ForEachCallback([=](CDMCallback& callback) { callback.OnTimebase(decoder, offset, zone); });
    }
    QRV_CATCH("CDMComm::OnTimebase()")
}

// The held values change at once, without waiting for the manager's answer, and no callback is
// called from here. Unbound, they still change but nothing is sent. With no time base decoder
// known, kNoDecoder goes out in its place.
void CDMComm::TimebaseSetTimezone(int utcOffset, DWORD timezoneIndex) {
    QRV_TRY {
        m_utcOffset = utcOffset;
        m_timezoneIndex = timezoneIndex;
        std::unique_ptr<CMessage> message = NewMessage(kTimebase);
        *message << m_timebaseDecoder << m_utcOffset << m_timezoneIndex;
        Send(std::move(message));
    }
    QRV_CATCH("CDMComm::TimebaseSetTimezone()")
}

void CDMComm::ScanNetwork() {
    QRV_TRY {
        Send(NewMessage(kScanNetwork));
    }
    QRV_CATCH("CDMComm::ScanNetwork()")
}

// ---- ping boxes ----

std::string CDMComm::PingBoxKey(const std::string& name, DWORD decoderId) {
    // Only the low 24 bits count. Decoder id 0x00012345 with the name "Start" gives
    // "Start02-5A-3C-01-23-45"; id 0x07012345 gives the same key. The fixed width and upper-case
    // digits matter, as the key is compared as text. The text takes 17 characters and its
    // terminator, well within the buffer.
    QRV_TRY {
        char mac[32];
        std::snprintf(
            mac, sizeof mac, "02-5A-3C-%02X-%02X-%02X", static_cast<unsigned>((decoderId >> 16) & 0xFF),
            static_cast<unsigned>((decoderId >> 8) & 0xFF), static_cast<unsigned>(decoderId & 0xFF));
        return name + mac;
    }
    QRV_CATCH("CDMComm::PingBoxKey()")
}

// The box is read completely before its slot is made, because the key needs its decoder id and
// because a failed read must not leave an empty slot in the map. A box already held under the same
// key is destroyed and replaced, so earlier pointers to it end here.
CDMPingBox* CDMComm::ReadPingBox(CMessage& message) {
    QRV_TRY {
        std::string name;
        message >> name;
        auto box = std::make_unique<CDMPingBox>(name);
        box->MessageToPingBox(message);
        auto& slot = m_pingBoxes[PingBoxKey(name, box->GetDecoderID())];
        slot = std::move(box);
        return slot.get();
    }
    QRV_CATCH("CDMComm::ReadPingBox()")
}

// Boxes are stored one by one: if the fifth is damaged, the first four stay in the map, but no
// callback is told. Boxes held before and not named in the message remain.
void CDMComm::OnAllPingBoxes(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, kTextMinimumSize + 4);
        for (int i = 0; i < count; ++i)
            ReadPingBox(message);
        ForEachCallback([](CDMCallback& callback) { callback.OnAllPingBoxes(); });
    }
    QRV_CATCH("CDMComm::OnAllPingBoxes()")
}

void CDMComm::OnAddPingBox(CMessage& message) {
    QRV_TRY {
        CDMPingBox* box = ReadPingBox(message);
        ForEachCallback([box](CDMCallback& callback) { callback.OnAddPingBox(box); });
    }
    QRV_CATCH("CDMComm::OnAddPingBox()")
}

// Unlike an added box, a modified one keeps its object, so pointers the windows hold stay valid.
// The key is made from the message's name and decoder id; if either differs from the held box's,
// nothing is found and the message is ignored.
void CDMComm::OnModifyPingBox(CMessage& message) {
    QRV_TRY {
        std::string name;
        message >> name;
        // The decoder id is read ahead for the key; the box reads it again.
        const DWORD start = message.GetOffset();
        DWORD decoderId = 0;
        message >> decoderId;
        message.SetPosition(start);
        auto found = m_pingBoxes.find(PingBoxKey(name, decoderId));
        if (found == m_pingBoxes.end())
            return;
        CDMPingBox scratch(*found->second);
        scratch.MessageToPingBox(message);
        *found->second = scratch;
        CDMPingBox* box = found->second.get();
        ForEachCallback([box](CDMCallback& callback) { callback.OnModifyPingBox(box); });
    }
    // Reading goes into a copy that is assigned back only when complete, so a damaged message
    // cannot leave a half-changed box.
    QRV_CATCH("CDMComm::OnModifyPingBox()")
}

// ---- passings, status, restoring ----

std::vector<std::unique_ptr<CBasePassing>> CDMComm::ReadPassings(CMessage& message, DWORD count) {
    // The count is checked before reserve, which would otherwise allocate for whatever number the
    // message states. One failed record discards the whole batch, since the passings exist only in
    // the local vector until it is returned.
    QRV_TRY {
        RecordCheckCount(message, count, kPassingMinimumSize);
        std::vector<std::unique_ptr<CBasePassing>> passings;
        passings.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            auto passing = std::make_unique<CBasePassing>(id);
            passing->MessageToPassing(message);
            // Needs the fields just read, so it has to follow MessageToPassing.
            passing->CalculateTimeOfDay(false);
            passings.push_back(std::move(passing));
        }
        return passings;
    }
    QRV_CATCH("CDMComm::ReadPassings()")
}

// The first number is read only to get past it to the count. The passings are not kept: they are
// destroyed when the last callback returns, so a callback must copy what it wants to keep.
void CDMComm::OnAddPassings(CMessage& message) {
    QRV_TRY {
        DWORD skipped = 0;
        DWORD count = 0;
        message >> skipped >> count;
        const std::vector<std::unique_ptr<CBasePassing>> passings = ReadPassings(message, count);
        ForEachCallback([&passings](CDMCallback& callback) { callback.OnAddPassings(passings); });
    }
    QRV_CATCH("CDMComm::OnAddPassings()")
}

// The status lives on this call's stack and is not part of the mirror.
void CDMComm::OnAddStatus(CMessage& message) {
    QRV_TRY {
        CDMStatus status;
        status.MessageToStatus(message);
        ForEachCallback([&status](CDMCallback& callback) { callback.OnAddStatus(&status); });
    }
    QRV_CATCH("CDMComm::OnAddStatus()")
}

// A new offer also cancels choices that were not yet synchronised. An empty offer clears the lists
// but calls no callback. Numberings stand together behind the last record, one per passing: three
// passings need at least 12 bytes there, and with fewer left all three get kNoNumbering.
void CDMComm::OnAllRestoredPassings(CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        std::vector<std::unique_ptr<CBasePassing>> offered = ReadPassings(message, count);
        std::map<const CBasePassing*, DWORD> numberings;
        const bool numbered = message.GetBytesLeft() >= count * sizeof(DWORD);
        for (const auto& passing : offered) {
            // Set afresh for each passing, so that without numberings in the message every entry
            // still exists and holds kNoNumbering.
            DWORD numbering = kNoNumbering;
            if (numbered)
                message >> numbering;
            numberings[passing.get()] = numbering;
        }
        m_chosen.clear();
        m_restored = std::move(offered);
        m_numberings = std::move(numberings);
        if (!m_restored.empty())
            ForEachCallback([](CDMCallback& callback) { callback.OnAllRestoredPassings(); });
    }
    QRV_CATCH("CDMComm::OnAllRestoredPassings()")
}

// Only passed on to the callbacks; the counts are not held, so a window that registers later
// cannot ask for them.
void CDMComm::OnRestoreStatus(CMessage& message) {
    QRV_TRY {
        DWORD decoder = 0;
        DWORD restored = 0;
        DWORD toRestore = 0;
        message >> decoder >> restored >> toRestore;
        ForEachCallback(
            [=](CDMCallback& callback) { callback.OnRestoreStatus(decoder, restored, toRestore); });
    }
    QRV_CATCH("CDMComm::OnRestoreStatus()")
}

// The flag travels as a number and any nonzero value means waiting. The state is replaced as a
// whole, so count and reason always belong to the same flag.
void CDMComm::OnDataFolder(CMessage& message) {
    QRV_TRY {
        CDMDataFolderState state;
        DWORD waiting = 0;
        message >> waiting >> state.passings >> state.reason;
        state.waiting = waiting != 0;
        m_dataFolder = state;
        ForEachCallback([](CDMCallback& callback) { callback.OnDataFolderState(); });
    }
    QRV_CATCH("CDMComm::OnDataFolder()")
}

// Passings are matched by address, not by decoder and number, so the caller must pass a pointer
// taken from the restored list. Moving the owner leaves the passing at its address; the pointer
// and its entry in m_numberings therefore stay good in the chosen list.
void CDMComm::RestorePassing(const CBasePassing* passing) {
    QRV_TRY {
        auto found = std::find_if(m_restored.begin(), m_restored.end(),
                                  [passing](const auto& offered) { return offered.get() == passing; });
        if (found == m_restored.end())
            return;
        m_chosen.push_back(std::move(*found));
        m_restored.erase(found);
    }
    QRV_CATCH("CDMComm::RestorePassing()")
}

// The request holds the count, then a decoder id and passing number for each, then the numberings
// if all are known. Two passings make 1 + 2 x 2 + 2 = 7 numbers. Unbound, the choices are kept
// instead of being lost in Send, until a later call or a new offer.
void CDMComm::RestorePassingsSynchronize() {
    QRV_TRY {
        if (m_chosen.empty() || m_managerComputer == kUnbound)
            return;
        std::unique_ptr<CMessage> message = NewMessage(kRestorePassings);
        *message << static_cast<DWORD>(m_chosen.size());
        std::vector<const CBasePassing*> chosen;
        for (const auto& passing : m_chosen) {
            *message << (passing->GetDecoderID() & kDecoderIdMask) << passing->GetDecoderPassingNr();
            // Collected in the order of the pairs, because the numberings are matched to them by
            // position alone.
            chosen.push_back(passing.get());
        }
        AppendNumberings(*message, chosen);
        Send(std::move(message));
        // Asked for once: the manager's next offer no longer holds what it restored.
        for (const CBasePassing* passing : chosen)
            m_numberings.erase(passing);
        m_chosen.clear();
    }
    // The numberings are erased before the passings are destroyed; a leftover entry could be taken
    // for that of a later passing at the same address.
    QRV_CATCH("CDMComm::RestorePassingsSynchronize()")
}

// All or nothing: a first pass looks for an unknown numbering before anything is written. If one
// of three is unknown, none is appended, since a shorter row could not be assigned to its
// passings.
void CDMComm::AppendNumberings(CMessage& message, const std::vector<const CBasePassing*>& passings) const {
    for (const CBasePassing* passing : passings)
        if (GetNumbering(passing) == kNoNumbering)
            return;  // a manager that does not tell numberings takes none
    for (const CBasePassing* passing : passings)
        message << GetNumbering(passing);
}

// A pointer that is not in the map gives the same answer as a passing whose numbering was not
// told.
DWORD CDMComm::GetNumbering(const CBasePassing* passing) const {
    auto found = m_numberings.find(passing);
    return found != m_numberings.end() ? found->second : kNoNumbering;
}

// Given pointers are only compared until they are found in the restored list, and used after that.
// Passings already chosen have left that list and are skipped. Unbound, the call does nothing and
// the offer stays as it is.
void CDMComm::DiscardPassings(const std::vector<const CBasePassing*>& passings) {
    QRV_TRY {
        if (m_managerComputer == kUnbound)
            return;
        std::vector<const CBasePassing*> offered;
        for (const CBasePassing* passing : passings)
            if (std::any_of(m_restored.begin(), m_restored.end(),
                            [passing](const auto& held) { return held.get() == passing; }))
                offered.push_back(passing);
        if (offered.empty())
            return;
        std::unique_ptr<CMessage> message = NewMessage(kDiscardRestoredPassings);
        *message << static_cast<DWORD>(offered.size());
        for (const CBasePassing* passing : offered)
            *message << (passing->GetDecoderID() & kDecoderIdMask) << passing->GetDecoderPassingNr();
        AppendNumberings(*message, offered);
        Send(std::move(message));
        for (const CBasePassing* passing : offered) {
            // The numbering goes first: the next line destroys the passing, and the pointer may
            // not be used after it.
            m_numberings.erase(passing);
            std::erase_if(m_restored, [passing](const auto& held) { return held.get() == passing; });
        }
    }
    QRV_CATCH("CDMComm::DiscardPassings()")
}

// The value and block are handed on without being stored or interpreted here.
void CDMComm::OnDecoderDisplay(CMessage& message) {
    QRV_TRY {
        DWORD value = 0;
        std::vector<BYTE> block;
        message >> value >> block;
        ForEachCallback([&](CDMCallback& callback) { callback.OnDecoderDisplay(value, block); });
    }
    QRV_CATCH("CDMComm::OnDecoderDisplay()")
}

// ---- lists ----

CDMPort* CDMComm::PortGetHead() {
    // Starts a walk over the mirrored ports. The position is kept in the list, not by the caller.
    QRV_TRY {
        return m_ports->GetRecords().GetHead();
    }
    QRV_CATCH("CDMComm::PortGetHead()")
}

// Takes no position from the caller, so two port walks that overlap disturb each other; finish one
// before starting the next.
CDMPort* CDMComm::PortGetNext() {
    QRV_TRY {
        return m_ports->GetRecords().GetNext();
    }
    QRV_CATCH("CDMComm::PortGetNext()")
}

CDMPort* CDMComm::PortFind(DWORD portId) {
    QRV_TRY {
        return m_ports->GetRecords().Find(portId);
    }
    QRV_CATCH("CDMComm::PortFind()")
}

CModifyPort* CDMComm::PortGetNew() {
    QRV_TRY {
        return m_ports->GetNew();
    }
    QRV_CATCH("CDMComm::PortGetNew()")
}

// The list handles the request; a window learns of the actual removal through OnRemovePort.
void CDMComm::PortDelete(DWORD portId) {
    QRV_TRY {
        m_ports->Delete(portId);
    }
    QRV_CATCH("CDMComm::PortDelete()")
}

CDMDecoder* CDMComm::DecoderGetHead() {
    QRV_TRY {
        return m_decoders->GetRecords().GetHead();
    }
    QRV_CATCH("CDMComm::DecoderGetHead()")
}

// As with the ports, the walk continues from a position held by the list.
CDMDecoder* CDMComm::DecoderGetNext() {
    QRV_TRY {
        return m_decoders->GetRecords().GetNext();
    }
    QRV_CATCH("CDMComm::DecoderGetNext()")
}

CDMDecoder* CDMComm::DecoderFind(DWORD decoderId) {
    QRV_TRY {
        return m_decoders->GetRecords().Find(decoderId);
    }
    QRV_CATCH("CDMComm::DecoderFind()")
}

CModifyDecoder* CDMComm::DecoderGetModify(DWORD decoderId) {
    QRV_TRY {
        return m_decoders->GetModify(decoderId);
    }
    QRV_CATCH("CDMComm::DecoderGetModify()")
}

// Goes out at once and does not wait for Synchronize, unlike edits made through DecoderGetModify.
void CDMComm::DecoderPowerOff(DWORD decoderId) {
    QRV_TRY {
        m_decoders->PowerOff(decoderId);
    }
    QRV_CATCH("CDMComm::DecoderPowerOff()")
}

void CDMComm::DecoderReset(DWORD decoderId) {
    QRV_TRY {
        m_decoders->Reset(decoderId);
    }
    QRV_CATCH("CDMComm::DecoderReset()")
}

// Ports, decoders and TSUs send their queued edits in this order, and the restore request follows.
// If one step throws, the later ones are not reached. Modems have no step here.
void CDMComm::Synchronize() {
    QRV_TRY {
        m_ports->Synchronize();
        m_decoders->Synchronize();
        m_tsus->Synchronize();
        RestorePassingsSynchronize();
    }
    QRV_CATCH("CDMComm::Synchronize()")
}

// ---- callback objects ----

void CDMComm::AddCallback(CDMCallback* callback) {
    QRV_TRY {
        m_callbacks.Add(callback);
    }
    QRV_CATCH("CDMComm::AddCallback()")
}

// May be called from within a callback, as ForEachCallback keeps its own position. The object is
// not owned, so it has to be removed before it is destroyed; a later broadcast would otherwise
// call into freed memory.
void CDMComm::RemoveCallback(CDMCallback* callback) {
    QRV_TRY {
        m_callbacks.Remove(callback);
    }
    QRV_CATCH("CDMComm::RemoveCallback()")
}

CDMCallback* CDMComm::CallbackGetHead() {
    QRV_TRY {
        return m_callbacks.GetHead();
    }
    QRV_CATCH("CDMComm::CallbackGetHead()")
}

// Shares its position with CallbackGetHead; broadcasts do not use it and leave such a walk
// undisturbed.
CDMCallback* CDMComm::CallbackGetNext() {
    QRV_TRY {
        return m_callbacks.GetNext();
    }
    QRV_CATCH("CDMComm::CallbackGetNext()")
}

// Every broadcast of this class passes through here, on the calling thread, so a slow callback
// holds up the handling of further messages.
void CDMComm::ForEachCallback(const std::function<void(CDMCallback&)>& call) {
    QRV_TRY {
        m_callbacks.ForEach(call);
    }
    QRV_CATCH("CDMComm::ForEachCallback()")
}
