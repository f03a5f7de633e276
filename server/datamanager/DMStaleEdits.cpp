/*
 * Decides, while changes wait for the disk, which incoming edits would overwrite one of them. The
 * decision rests on changed marks and waiting competitors read from the borrowed lists, and on
 * sets of ids kept here, which NoteEdit and the run competitor sink fill and Stored empties. Check
 * chooses the test by message code: an edit of a single record is refused or taken whole, while
 * competitors and passings are judged one by one and a smaller message is built from those left.
 * The message's read position is put back afterwards, so the caller can still handle it.
 */
#include "server/datamanager/DMStaleEdits.h"

#include <functional>
#include <utility>
#include <vector>

#include "datamodel/BasePassing.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/RecordIO.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DMMergeList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DMTrackList.h"

namespace {

// What every refusal's log line says after the record it names.
constexpr const char* kWaits =
    " was refused: an earlier change of it waits for the disk and is not shown yet.";

// Reads from the message and puts its position back where it was.
class Peek {
public:
    // The start is wherever the message stands now, not its first byte, so Peeks can be nested:
    // each puts back the position its own maker had.
    explicit Peek(CMessage& message) : m_message(message), m_start(message.GetOffset()) {}
    ~Peek() { m_message.SetPosition(m_start); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;
    // A message with fewer than four bytes left gives 0 and the position stays, so a cut-off body
    // reads as id 0 or count 0 instead of failing here.
    DWORD Dword() {
        DWORD value = 0;
        if (m_message.GetBytesLeft() >= sizeof value)
            m_message >> value;
        return value;
    }

private:
    CMessage& m_message;
    DWORD m_start;
};

// The records of a 97 or 114 body: each one's id and where its bytes lie in the message.
struct Record {
    // Offsets count from the start of the message's data, with `end` one past the last byte, so
    // Rest can copy the bytes unread.
    DWORD id;
    DWORD begin;
    DWORD end;
};

// The passings of a 114 body (run id, count, passings) from the position on; none for a damaged
// one, which the passing store refuses.
std::vector<Record> PassingRecords(CMessage& message) {
    Peek peek(message);
    std::vector<Record> records;
    peek.Dword();
    const DWORD count = peek.Dword();
    // Multiplied in 64 bits: in 32 bits a huge count could wrap to a small product and pass the
    // test. Without records CheckPassings refuses nothing, and the message goes on whole.
    if (static_cast<UINT64>(count) * CBasePassing::kMessageSize > message.GetBytesLeft())
        return records;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD begin = message.GetOffset();
        const DWORD id = peek.Dword();
        // Only the id is read; the jump to the fixed record size skips the other fields and lands
        // on the next passing.
        message.SetPosition(begin + CBasePassing::kMessageSize);
        records.push_back({id, begin, begin + CBasePassing::kMessageSize});
    }
    return records;
}

// The edit from the same sender with the head the caller writes and the records kept.
std::unique_ptr<CMessage> Rest(const CMessage& message, const std::vector<Record>& kept,
                               const std::function<void(CMessage&)>& head) {
    // Code, destination and source are all taken from the first message, so whoever handles the
    // rest sees the same kind of edit from the same console.
    auto rest = std::make_unique<CMessage>(message.GetCode(), message.GetDestinationType(),
                                           message.GetDestinationProcess(), message.GetDestinationComputer());
    rest->SetSpecial(message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer(),
                     message.GetSynchronous(), message.GetEmptyReply(), message.GetReserved());
    head(*rest);
    // The bytes are copied as they came, in their first order; the count that `head` writes must
    // therefore be the number of records kept.
    for (const Record& record : kept)
        rest->WriteBytes(message.GetData() + record.begin, record.end - record.begin);
    // Rewinds, since writing left the position at the end and the rest is to be read from its
    // head.
    rest->Reset();
    return rest;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

// The track codes after kTrackAdd begin with the track id, so one mark covers whatever part of the
// track they edit; the add itself is not noted. Competitor edits leave no mark here: a run's
// arrive through RunCompetitorSink, an event's are asked of the event list. For one message Check
// has to come first, or a track or passing edit would be refused because of its own mark.
void CDMStaleEdits::NoteEdit(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code > DataMessage::kTrackAdd && code <= DataMessage::kTrackRecordRemove) {
            Peek peek(message);
            m_tracks.insert(peek.Dword());
        } else if (code == DataMessage::kPassingsModify) {
            for (const Record& passing : PassingRecords(message))
                m_passings.insert(passing.id);
        }
    }
    QRV_CATCH("CDMStaleEdits::NoteEdit()")
}

// Clearing the map destroys the sets in it, so a pointer from RunCompetitorSink must not be used
// after this call; ask for a new one.
void CDMStaleEdits::Stored() {
    m_runCompetitors.clear();
    m_tracks.clear();
    m_passings.clear();
}

// An outcome with nothing refused means the edit is taken as it is. With refusals, `rest` holds
// what may still be applied, or is null when no record is left. Passings go first because their
// body starts with a run id, yet the run's changed mark does not decide about them.
CDMStaleEdits::Outcome CDMStaleEdits::Check(CMessage& message, const Lists& lists) const {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code == DataMessage::kPassingsModify)
            return CheckPassings(message, lists);
        Peek peek(message);
        const DWORD owner = peek.Dword();
        if (code == DataMessage::kCompetitorsModify)
            return CheckCompetitors(message, owner, lists);
        Outcome outcome;
        const auto refuse = [&](const char* key, const std::string& kind, const std::string& name) {
            outcome.refused.push_back({key, name, "A change of " + kind + " " + Quoted(name) + kWaits});
        };
        const auto run = [&](DWORD id) {
            // A list that is not there, or an id it does not know, refuses nothing: there is no
            // waiting record to protect, and the edit goes on to its usual handling.
            const CDMRun* found = lists.runs != nullptr ? lists.runs->FindRun(id) : nullptr;
            if (found != nullptr && found->GetChanged() != 0)
                refuse(kRunKey, "run", found->GetName());
        };
        const auto merge = [&](DWORD id) {
            const CDMMerge* found = lists.merges != nullptr ? lists.merges->FindMerge(id) : nullptr;
            if (found != nullptr && found->GetChanged() != 0)
                refuse(kMergeKey, "merge", found->GetName());
        };
        switch (code) {
            case DataMessage::kRunModify:
            case DataMessage::kRangeModify:
                run(owner);
                break;
            case DataMessage::kAnnouncementModify:
                // An announcement's owner may be a run or a merge, and the bits of its id tell
                // which; one of any other owner passes.
                if ((owner & kRunIDBit) != 0)
                    run(owner);
                else if ((owner & kMergeIDBit) != 0)
                    merge(owner);
                break;
            case DataMessage::kMergeModify:
            case DataMessage::kMergeRowsModify:
                merge(owner);
                break;
            case DataMessage::kEventModify: {
                const CDMEvent* event = lists.events != nullptr ? lists.events->FindEvent(owner) : nullptr;
                if (event != nullptr && event->GetChanged() != 0)
                    refuse(kEventKey, "event", event->GetName());
                break;
            }
            case DataMessage::kTrackModify:
            case DataMessage::kTimelineModify:
            case DataMessage::kSectionModify:
            case DataMessage::kTrackRecordModify: {
                const CDMTrack* track = lists.tracks != nullptr ? lists.tracks->FindTrack(owner) : nullptr;
                // The mark set by NoteEdit counts only while the track is still in the list; the
                // track is also needed for its name.
                if (track != nullptr && m_tracks.count(owner) != 0)
                    refuse(kTrackKey, "track", track->GetName());
                break;
            }
            // Other codes, adds and removals among them, carry no whole record to judge and are
            // let through.
            default:
                break;
        }
        return outcome;
    }
    QRV_CATCH("CDMStaleEdits::Check()")
}

CDMStaleEdits::Outcome CDMStaleEdits::CheckPassings(CMessage& message, const Lists& lists) const {
    QRV_TRY {
        Outcome outcome;
        std::vector<Record> kept;
        const std::vector<Record> records = PassingRecords(message);
        for (const Record& passing : records) {
            // With passings 5, 6 and 7 in the message and only 6 noted, 6 is refused and the rest
            // carries 5 and 7 with a count of 2.
            if (m_passings.count(passing.id) == 0) {
                kept.push_back(passing);
                continue;
            }
            // Named after the run that holds it, as the operator sees it.
            const CDMRun* run = lists.runs != nullptr ? lists.runs->FindRunWithPassing(passing.id) : nullptr;
            const std::string name = run != nullptr ? run->GetName() : std::string();
            outcome.refused.push_back(
                {kPassingKey, name,
                 "A change of passing " + std::to_string(passing.id) + " of run " + Quoted(name) + kWaits});
        }
        if (!outcome.refused.empty() && !kept.empty()) {
            // PassingRecords has put the position back to the body's start, so the first value
            // read here is the run id again. The new count is written as a DWORD, as
            // PassingRecords reads it.
            Peek peek(message);
            const DWORD runId = peek.Dword();
            outcome.rest = Rest(message, kept,
                                [&](CMessage& rest) { rest << runId << static_cast<DWORD>(kept.size()); });
        }
        return outcome;
    }
    QRV_CATCH("CDMStaleEdits::CheckPassings()")
}

// Works on a run's or an event's competitors alike. The two differ in where waiting ones are
// known: `changed` points to the run's collected set and stays null for an event, whose list is
// asked instead.
CDMStaleEdits::Outcome CDMStaleEdits::CheckCompetitors(CMessage& message, DWORD owner,
                                                       const Lists& lists) const {
    QRV_TRY {
        Outcome outcome;
        const CDMCompetitorContainer* competitors = nullptr;
        std::string ownerName;
        const std::set<DWORD>* changed = nullptr;
        if ((owner & kRunIDBit) != 0) {
            const CDMRun* run = lists.runs != nullptr ? lists.runs->FindRun(owner) : nullptr;
            // A run without an entry has had no competitor change collected since Stored, so the
            // edit needs no reading at all.
            auto found = m_runCompetitors.find(owner);
            if (run == nullptr || found == m_runCompetitors.end())
                return outcome;
            competitors = &run->GetCompetitors();
            ownerName = run->GetName();
            changed = &found->second;
        } else if (IsEventID(owner) && lists.events != nullptr) {
            const CDMEvent* event = lists.events->FindEvent(owner);
            if (event == nullptr)
                return outcome;
            competitors = &event->GetCompetitors();
            ownerName = event->GetName();
        } else {
            return outcome;
        }
        // The records the edit carries, read as the container reads them; a damaged one is the
        // container's to refuse. The message is past the owner id.
        std::vector<Record> records;
        try {
            // Competitor records vary in length, so the end of one is found only by reading it in
            // full; the scratch competitor takes the fields and is thrown away. Moving the
            // position is harmless, as the Peek in Check restores it.
            const int count = RecordReadCount(message, CBaseCompetitor::kMessageMinimumSize);
            for (int i = 0; i < count; ++i) {
                const DWORD begin = message.GetOffset();
                DWORD id = 0;
                message >> id;
                CDMCompetitor scratch(id);
                scratch.MessageToCompetitor(message);
                records.push_back({id, begin, message.GetOffset()});
            }
        } catch (CQRVException* exception) {
            // Exceptions arrive as pointers, and `owned` takes this one over. Nothing has been
            // refused yet, so records read before the damage have no effect.
            CQRVExceptionPtr owned(exception);
            return outcome;
        }
        std::vector<Record> kept;
        for (const Record& record : records) {
            // `changed` is null only for an event, and that branch is entered only when
            // lists.events is set, so the pointer needs no second test.
            const bool waits = changed != nullptr ? changed->count(record.id) != 0
                                                  : lists.events->IsCompetitorWaiting(owner, record.id);
            const CDMCompetitor* competitor = competitors->FindCompetitor(record.id);
            // A competitor its owner no longer has is kept too: no stored record could be undone,
            // and there is none to name.
            if (!waits || competitor == nullptr) {
                kept.push_back(record);
                continue;
            }
            // Its number and name as the operator knows them, and whose it is.
            std::string name = competitor->GetNumber();
            const std::string person = competitor->GetFirstName().empty()
                                           ? competitor->GetLastName()
                                           : competitor->GetFirstName() + " " + competitor->GetLastName();
            if (!person.empty())
                name += (name.empty() ? "" : " ") + person;
            name += " (" + ownerName + ")";
            outcome.refused.push_back(
                {kCompetitorKey, name, "A change of competitor " + Quoted(name) + kWaits});
        }
        if (!outcome.refused.empty() && !kept.empty())
            outcome.rest =
                Rest(message, kept, [&](CMessage& rest) { rest << owner << static_cast<int>(kept.size()); });
        return outcome;
    }
    QRV_CATCH("CDMStaleEdits::CheckCompetitors()")
}
