#include "server/datamanager/DMStaleEdits.h"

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
constexpr const char* kWaits = " was refused: an earlier change of it waits for the disk and is not shown yet.";

// Reads from the message and puts its position back where it was.
class Peek {
public:
    explicit Peek(CMessage& message) : m_message(message), m_start(message.GetOffset()) {}
    ~Peek() { m_message.SetPosition(m_start); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;
    DWORD Dword() {
        DWORD value = 0;
        if (m_message.GetBytesLeft() >= sizeof value)
            m_message >> value;
        return value;
    }
    CMessage& Message() { return m_message; }

private:
    CMessage& m_message;
    DWORD m_start;
};

// The passing ids of a 114 body (run id, count, passings); none for a damaged one.
std::vector<DWORD> PassingIds(CMessage& message) {
    Peek peek(message);
    std::vector<DWORD> ids;
    peek.Dword();
    const DWORD count = peek.Dword();
    if (static_cast<UINT64>(count) * CBasePassing::kMessageSize > message.GetBytesLeft())
        return ids;
    for (DWORD i = 0; i < count; ++i) {
        ids.push_back(peek.Dword());
        message.SetPosition(message.GetOffset() + CBasePassing::kMessageSize - sizeof(DWORD));
    }
    return ids;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

void CDMStaleEdits::NoteEdit(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code > DataMessage::kTrackAdd && code <= DataMessage::kTrackRecordRemove) {
            Peek peek(message);
            m_tracks.insert(peek.Dword());
        } else if (code == DataMessage::kPassingsModify) {
            for (DWORD id : PassingIds(message))
                m_passings.insert(id);
        }
    }
    QRV_CATCH("CDMStaleEdits::NoteEdit()")
}

void CDMStaleEdits::Stored() {
    m_runCompetitors.clear();
    m_tracks.clear();
    m_passings.clear();
}

std::optional<CDMStaleEdits::Refusal> CDMStaleEdits::Check(CMessage& message, const Lists& lists) const {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code == DataMessage::kPassingsModify) {
            for (DWORD id : PassingIds(message)) {
                if (m_passings.count(id) == 0)
                    continue;
                // Named after the run that holds it, as the operator sees it.
                const CDMRun* run = lists.runs != nullptr ? lists.runs->FindRunWithPassing(id) : nullptr;
                const std::string name = run != nullptr ? run->GetName() : std::string();
                return Refusal{kPassingKey, name,
                               "A change of passing " + std::to_string(id) + " of run " + Quoted(name) + kWaits};
            }
            return std::nullopt;
        }
        Peek peek(message);
        const DWORD owner = peek.Dword();
        const auto runRefusal = [&](DWORD id) -> std::optional<Refusal> {
            const CDMRun* run = lists.runs != nullptr ? lists.runs->FindRun(id) : nullptr;
            if (run == nullptr || run->GetChanged() == 0)
                return std::nullopt;
            return Refusal{kRunKey, run->GetName(), "A change of run " + Quoted(run->GetName()) + kWaits};
        };
        const auto mergeRefusal = [&](DWORD id) -> std::optional<Refusal> {
            const CDMMerge* merge = lists.merges != nullptr ? lists.merges->FindMerge(id) : nullptr;
            if (merge == nullptr || merge->GetChanged() == 0)
                return std::nullopt;
            return Refusal{kMergeKey, merge->GetName(), "A change of merge " + Quoted(merge->GetName()) + kWaits};
        };
        switch (code) {
            case DataMessage::kRunModify:
            case DataMessage::kRangeModify:
                return runRefusal(owner);
            case DataMessage::kAnnouncementModify:
                if ((owner & kRunIDBit) != 0)
                    return runRefusal(owner);
                if ((owner & kMergeIDBit) != 0)
                    return mergeRefusal(owner);
                return std::nullopt;
            case DataMessage::kMergeModify:
            case DataMessage::kMergeRowsModify:
                return mergeRefusal(owner);
            case DataMessage::kEventModify: {
                const CDMEvent* event = lists.events != nullptr ? lists.events->FindEvent(owner) : nullptr;
                if (event == nullptr || event->GetChanged() == 0)
                    return std::nullopt;
                return Refusal{kEventKey, event->GetName(),
                               "A change of event " + Quoted(event->GetName()) + kWaits};
            }
            case DataMessage::kCompetitorsModify:
                return CheckCompetitors(peek.Message(), owner, lists);
            case DataMessage::kTrackModify:
            case DataMessage::kTimelineModify:
            case DataMessage::kSectionModify:
            case DataMessage::kTrackRecordModify: {
                const CDMTrack* track = lists.tracks != nullptr ? lists.tracks->FindTrack(owner) : nullptr;
                if (track == nullptr || m_tracks.count(owner) == 0)
                    return std::nullopt;
                return Refusal{kTrackKey, track->GetName(),
                               "A change of track " + Quoted(track->GetName()) + kWaits};
            }
            default:
                return std::nullopt;
        }
    }
    QRV_CATCH("CDMStaleEdits::Check()")
}

std::optional<CDMStaleEdits::Refusal> CDMStaleEdits::CheckCompetitors(CMessage& message, DWORD owner,
                                                                      const Lists& lists) const {
    QRV_TRY {
        const CDMCompetitorContainer* competitors = nullptr;
        std::string ownerName;
        const std::set<DWORD>* changed = nullptr;
        if ((owner & kRunIDBit) != 0) {
            const CDMRun* run = lists.runs != nullptr ? lists.runs->FindRun(owner) : nullptr;
            auto found = m_runCompetitors.find(owner);
            if (run == nullptr || found == m_runCompetitors.end())
                return std::nullopt;
            competitors = &run->GetCompetitors();
            ownerName = run->GetName();
            changed = &found->second;
        } else if (IsEventID(owner)) {
            const CDMEvent* event = lists.events != nullptr ? lists.events->FindEvent(owner) : nullptr;
            if (event == nullptr)
                return std::nullopt;
            competitors = &event->GetCompetitors();
            ownerName = event->GetName();
        } else {
            return std::nullopt;
        }
        // The records the edit carries, read as the container reads them; a damaged one is the
        // container's to refuse.
        std::vector<DWORD> ids;
        try {
            const int count = RecordReadCount(message, CBaseCompetitor::kMessageMinimumSize);
            for (int i = 0; i < count; ++i) {
                DWORD id = 0;
                message >> id;
                CDMCompetitor scratch(id);
                scratch.MessageToCompetitor(message);
                ids.push_back(id);
            }
        } catch (CQRVException* exception) {
            CQRVExceptionPtr owned(exception);
            return std::nullopt;
        }
        for (DWORD id : ids) {
            const bool waits = changed != nullptr ? changed->count(id) != 0
                                                  : lists.events->IsCompetitorWaiting(owner, id);
            const CDMCompetitor* competitor = competitors->FindCompetitor(id);
            if (!waits || competitor == nullptr)
                continue;
            std::string name = competitor->GetNumber();
            const std::string person = competitor->GetFirstName().empty()
                                           ? competitor->GetLastName()
                                           : competitor->GetFirstName() + " " + competitor->GetLastName();
            if (!person.empty())
                name += (name.empty() ? "" : " ") + person;
            name += " (" + ownerName + ")";
            return Refusal{kCompetitorKey, name, "A change of competitor " + Quoted(name) + kWaits};
        }
        return std::nullopt;
    }
    QRV_CATCH("CDMStaleEdits::CheckCompetitors()")
}
