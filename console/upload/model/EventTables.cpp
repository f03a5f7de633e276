/*
 * Sorts the job's run and merge rows into a tree of tracks and events, then writes that tree as
 * nested tables. CTrackTable makes a row for the track of the first row it can place; below that,
 * CEventTable and CEventRow call each other, one event level per turn. The two row lists are
 * shared by the whole descent: a row leaves its list when a table takes it, and the loops stop
 * once a pass takes nothing. Prepare comes first, then WriteHeader, then WriteData, which empties
 * the tables as it writes.
 */
#include "console/upload/model/EventTables.h"

#include <cstdlib>
#include <stdexcept>

#include "client/RMComm.h"
#include "console/upload/model/MergeRow.h"
#include "console/upload/model/RunRow.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Deeper chains than this are taken for a loop in damaged data.
constexpr int kMaxEventDepth = 64;

CBaseEvent* EventOf(const CRunRow* row) {
    return row != nullptr && row->GetRun() != nullptr ? row->GetRun()->GetEvent() : nullptr;
}
CBaseTrack* TrackOf(const CRunRow* row) {
    return row != nullptr && row->GetRun() != nullptr ? row->GetRun()->GetTrack() : nullptr;
}
CBaseEvent* EventOf(const CMergeRow* row) {
    return row != nullptr && row->GetMerge() != nullptr ? row->GetMerge()->GetEvent() : nullptr;
}
CBaseTrack* TrackOf(const CMergeRow* row) {
    return row != nullptr && row->GetMerge() != nullptr ? row->GetMerge()->GetTrack() : nullptr;
}

// Used by the destructor, where an escaping exception would end the program. With the catch, a row
// whose disconnect throws is still deleted and the rows after it still get their turn.
void DisconnectAndDelete(std::unique_ptr<CRunRow>& row) {
    try {
        row->DisconnectRow();
    } catch (...) {
        // Destroyed whatever its views do.
    }
    row.reset();
}

}  // namespace

// ---- runs of one event -------------------------------------------------------------------------

CRunTable::CRunTable() = default;

CRunTable::~CRunTable() {
    for (std::unique_ptr<CRunRow>& row : m_runRows)
        DisconnectAndDelete(row);
}

void CRunTable::PrepareRunTable(CRMComm* client, CBaseEvent* event, std::list<CRunRow*>& runRows) {
    QRV_TRY {
        m_client = client;
        m_event = event;
        PrepareRuns(runRows);
    }
    QRV_CATCH("CRunTable::PrepareRunTable()")
}

// Matches by event ID, not by pointer, and goes through the entire list, so rows of this event
// need not stand together. Null entries, rows without a run and rows of other events stay where
// they are.
void CRunTable::PrepareRuns(std::list<CRunRow*>& runRows) {
    QRV_TRY {
        if (m_event == nullptr)
            throw std::invalid_argument("a run table needs its event");
        for (auto it = runRows.begin(); it != runRows.end();) {
            CRunRow* row = *it;
            if (row != nullptr && row->GetRun() != nullptr &&
                row->GetRun()->GetEventID() == m_event->GetID()) {
                // The table takes the row before the list drops it: if the new node cannot be
                // allocated, the row is still in the job's list and has one owner.
                m_runRows.emplace_back(row);
                it = runRows.erase(it);
            } else {
                ++it;
            }
        }
    }
    QRV_CATCH("CRunTable::PrepareRuns()")
}

// The row count goes out here, so this must run after the rows are prepared and before WriteData()
// drains them. The list must match kColumnCount: 11 plain columns and 3 tables make 14.
void CRunTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_tableNumber = block.OpenTable(kColumnCount, static_cast<DWORD>(m_runRows.size()));
        const std::pair<BYTE, const char*> columns[] = {
            {0, "RunID"},
            {3, "RunName"},
            {6, "RunDate"},
            {0, "RunType"},
            {0, "CountFirstPassing"},
            {0, "CountDuringYellow"},
            {0, "RaceDistance"},
            {4, "RaceTime"},
            {3, "NotQualifiedText"},
            {3, "StartingGridHeader"},
            {3, "StartingGridFooter"},
            {CUploadblock::kTypeTable, "TableCompetitorResult"},
            {CUploadblock::kTypeTable, "TableLapchart"},
            {CUploadblock::kTypeTable, "TableAnnouncement"},
        };
        for (const auto& [type, name] : columns)
            block.AddColumn(type, name);
    }
    QRV_CATCH("CRunTable::WriteHeader()")
}

// Uses up the table: each row is taken off the list, written and destroyed before the next, so a
// second call would find no rows. Closing needs the table number that WriteHeader() stored.
void CRunTable::WriteData(CUploadblock& block) {
    QRV_TRY {
        while (!m_runRows.empty()) {
            std::unique_ptr<CRunRow> row = std::move(m_runRows.front());
            m_runRows.pop_front();
            row->WriteData(block);
            row->DisconnectRow();
        }
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CRunTable::WriteData()")
}

// ---- events of one level -----------------------------------------------------------------------

CEventTable::CEventTable() = default;

CEventTable::~CEventTable() = default;

void CEventTable::PrepareEventTable(CRMComm* client, std::list<CRunRow*>& runRows,
                                    std::list<CMergeRow*>& mergeRows, CBaseTrack* track,
                                    CBaseEvent* parentEvent) {
    QRV_TRY {
        m_client = client;
        m_parentEvent = parentEvent;
        m_track = track;
        PrepareEvents(runRows, mergeRows);
    }
    QRV_CATCH("CEventTable::PrepareEventTable()")
}

// Each pass finds one event of this level through the first row that lies under it, then lets a
// new CEventRow take its rows out of both lists. Example: with 5 run and 2 merge rows, an event
// that takes 3 leaves 4 for the next pass.
void CEventTable::PrepareEvents(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        for (;;) {
            CBaseEvent* event = nullptr;
            for (const CRunRow* row : runRows)
                if ((event = RunRowGetEvent(row)) != nullptr)
                    break;
            if (event == nullptr)
                for (const CMergeRow* row : mergeRows)
                    if ((event = MergeRowGetEvent(row)) != nullptr)
                        break;
            if (event == nullptr)
                return;
            const size_t before = runRows.size() + mergeRows.size();
            m_eventRows.push_back(std::make_unique<CEventRow>());
            m_eventRows.back()->PrepareEvent(m_client, event, runRows, mergeRows);
            // Every row under the event finds its place; a pass that placed none would repeat.
            if (runRows.size() + mergeRows.size() == before)
                return;
        }
    }
    QRV_CATCH("CEventTable::PrepareEvents()")
}

// Climbs from the row's event towards the root and returns the event on that path whose parent is
// this table's parent event. Example: event 9 lies in 5, 5 lies in 2, and 2 has no parent. The
// top-level table gets 2, the table inside event 2 gets 5 and the one inside event 5 gets 9.
CBaseEvent* CEventTable::EventBelowParent(CBaseEvent* event, CBaseTrack* track) const {
    // At the top level only the rows of this table's track belong here.
    if (event == nullptr || track == nullptr || (m_parentEvent == nullptr && track != m_track))
        return nullptr;
    CBaseEvent* current = event;
    for (int depth = 0; current != nullptr && depth < kMaxEventDepth; ++depth) {
        // At the top level m_parentEvent is null, so a parent that is not found is the match
        // there; lower down it ends the climb.
        CBaseEvent* parent = m_client->EventFind(current->GetParentEventID());
        if (parent == m_parentEvent)
            return current;
        current = parent;
    }
    // Reached when the row lies under another branch, or after kMaxEventDepth steps, as with two
    // events that name each other as parent.
    return nullptr;
}

CBaseEvent* CEventTable::RunRowGetEvent(const CRunRow* runRow) const {
    QRV_TRY {
        return EventBelowParent(EventOf(runRow), TrackOf(runRow));
    }
    QRV_CATCH("CEventTable::RunRowGetEvent()")
}

CBaseEvent* CEventTable::MergeRowGetEvent(const CMergeRow* mergeRow) const {
    QRV_TRY {
        return EventBelowParent(EventOf(mergeRow), TrackOf(mergeRow));
    }
    QRV_CATCH("CEventTable::MergeRowGetEvent()")
}

// Counts the direct events of this level; deeper ones are counted by their own tables. The columns
// must stay in the order of the cells in CEventRow::WriteData(), which are written without names.
void CEventTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_tableNumber = block.OpenTable(kColumnCount, static_cast<DWORD>(m_eventRows.size()));
        const std::pair<BYTE, const char*> columns[] = {
            {0, "EventID"},
            {0, "EventTimestamp"},
            {3, "EventName"},
            {3, "EventDescription"},
            {6, "EventDate"},
            {3, "EventFooter1"},
            {3, "EventFooter2"},
            {3, "EventFooter3"},
            {3, "EventFooter4"},
            {1, "sport"},
            {CUploadblock::kTypeTable, "TableEvent"},
            {CUploadblock::kTypeTable, "TableRun"},
            {CUploadblock::kTypeTable, "TableMerge"},
        };
        for (const auto& [type, name] : columns)
            block.AddColumn(type, name);
    }
    QRV_CATCH("CEventTable::WriteHeader()")
}

void CEventTable::WriteData(CUploadblock& block) {
    QRV_TRY {
        while (!m_eventRows.empty()) {
            std::unique_ptr<CEventRow> row = std::move(m_eventRows.front());
            m_eventRows.pop_front();
            row->WriteData(block);
        }
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CEventTable::WriteData()")
}

// ---- one event ---------------------------------------------------------------------------------

CEventRow::CEventRow() = default;

// The header only declares CUploadMergeTable, and unique_ptr needs the complete type to delete it,
// so the destructor is defined here.
CEventRow::~CEventRow() = default;

// Takes the event's own runs and merges first, then passes the rest down for the events below it.
// What these steps remove from the lists is the progress that CEventTable::PrepareEvents()
// measures.
void CEventRow::PrepareEvent(CRMComm* client, CBaseEvent* event, std::list<CRunRow*>& runRows,
                             std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        if (client == nullptr || event == nullptr)
            throw std::invalid_argument("an event row needs the client and its event");
        m_client = client;
        m_event = event;
        PrepareRuns(runRows);
        PrepareMerges(mergeRows);
        PrepareEvents(runRows, mergeRows);
    }
    QRV_CATCH("CEventRow::PrepareEvent()")
}

// A table is made only when a first matching row turns up, so an event without runs keeps a null
// m_runTable, and that is what WriteSubTable() gets.
void CEventRow::PrepareRuns(std::list<CRunRow*>& runRows) {
    QRV_TRY {
        for (const CRunRow* row : runRows)
            if (row != nullptr && row->GetRun() != nullptr &&
                row->GetRun()->GetEventID() == m_event->GetID()) {
                if (m_runTable == nullptr)
                    m_runTable = std::make_unique<CRunTable>();
                m_runTable->PrepareRunTable(m_client, m_event, runRows);
                // Leaving at once is needed, not just quicker: PrepareRunTable() has erased nodes
                // of the list that this loop walks, including the current one.
                return;
            }
    }
    QRV_CATCH("CEventRow::PrepareRuns()")
}

void CEventRow::PrepareMerges(std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        for (const CMergeRow* row : mergeRows)
            if (row != nullptr && row->GetMerge() != nullptr &&
                row->GetMerge()->GetEventID() == m_event->GetID()) {
                if (m_mergeTable == nullptr)
                    m_mergeTable = std::make_unique<CUploadMergeTable>();
                m_mergeTable->PrepareMergeTable(m_client, m_event, mergeRows);
                return;
            }
    }
    QRV_CATCH("CEventRow::PrepareMerges()")
}

// The test starts with the parent, so it looks for this row's event among the ancestors. Example:
// 9 lies in 5 and 5 in 2. In the row of event 2, the first step compares 5 and climbs; the second
// finds that event 5 has parent 2 and returns true.
bool CEventRow::IsBelow(const CBaseEvent* event) const {
    const CBaseEvent* current = event;
    for (int depth = 0; current != nullptr && depth < kMaxEventDepth; ++depth) {
        if (current->GetParentEventID() == m_event->GetID())
            return true;
        current = m_client->EventFind(current->GetParentEventID());
    }
    return false;
}

// Opens a nested table only if some remaining row lies deeper, with this event as its parent; this
// is where the two classes recurse. The lists passed on still hold rows of other branches, which
// EventBelowParent() filters out.
void CEventRow::PrepareEvents(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        // Groups of groups too: a run two levels down needs the table of the group between.
        bool runBelow = false;
        for (const CRunRow* row : runRows)
            runBelow = runBelow || IsBelow(EventOf(row));
        bool mergeBelow = false;
        for (const CMergeRow* row : mergeRows)
            mergeBelow = mergeBelow || IsBelow(EventOf(row));
        if (!runBelow && !mergeBelow)
            return;
        if (m_eventTable == nullptr)
            m_eventTable = std::make_unique<CEventTable>();
        m_eventTable->PrepareEventTable(m_client, runRows, mergeRows,
                                        m_client->TrackFind(m_event->GetTrackID()), m_event);
    }
    QRV_CATCH("CEventRow::PrepareEvents()")
}

// strtol() reads the leading digits and ignores the rest: "7 laps" gives 7, "abc" gives 0.
int CEventRow::SportOf(const std::string& text) {
    if (text.empty())
        return 3;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Ten plain cells and three nested tables, in the column order of CEventTable::WriteHeader().
// Additional text 4 comes before text 3 because the fourth footer stands before the sport. The
// date is computed modulo 2^32: a correction of -3600 becomes 4294963696 as a DWORD, and
// subtracting that adds 3600.
void CEventRow::WriteData(CUploadblock& block) {
    QRV_TRY {
        block << m_event->GetID() << m_event->GetCreationTime() << m_event->GetName()
              << m_event->GetDescription()
              << static_cast<DWORD>(m_event->GetStartDate() - static_cast<DWORD>(GetTimezoneCorrection()))
              << m_event->GetAdditionalField(0) << m_event->GetAdditionalField(1)
              << m_event->GetAdditionalField(2) << m_event->GetAdditionalField(4)
              << SportOf(m_event->GetAdditionalField(3));
        WriteSubTable(block, m_eventTable);
        WriteSubTable(block, m_runTable);
        WriteSubTable(block, m_mergeTable);
    }
    QRV_CATCH("CEventRow::WriteData()")
}

// ---- tracks ------------------------------------------------------------------------------------

CTrackRow::CTrackRow() = default;

CTrackRow::~CTrackRow() = default;

// The null parent makes this a top-level event table, and the track passed along limits it to the
// rows on that track.
void CTrackRow::pTrackRow(CRMComm* client, CBaseTrack* track, std::list<CRunRow*>& runRows,
                          std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        m_client = client;
        m_track = track;
        m_eventTable = std::make_unique<CEventTable>();
        m_eventTable->PrepareEventTable(client, runRows, mergeRows, track, nullptr);
    }
    QRV_CATCH("CTrackRow::pTrackRow()")
}

void CTrackRow::WriteData(CUploadblock& block) {
    QRV_TRY {
        block << m_track->GetID() << m_track->GetTimeStamp() << m_track->GetName() << m_track->GetLength()
              << m_track->GetAdditionalField(0);
        WriteSubTable(block, m_eventTable);
    }
    QRV_CATCH("CTrackRow::WriteData()")
}

CTrackTable::CTrackTable() = default;

CTrackTable::~CTrackTable() = default;

void CTrackTable::PrepareTrackTable(CRMComm* client, std::list<CRunRow*>& runRows,
                                    std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        m_client = client;
        PrepareTracks(runRows, mergeRows);
    }
    QRV_CATCH("CTrackTable::PrepareTrackTable()")
}

// Each pass serves one track: its row takes what it can place, and the next pass starts from the
// first row left. A row without an event or track is passed over, as EventBelowParent() would
// refuse it anyway.
void CTrackTable::PrepareTracks(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        for (;;) {
            // The track of the first row that can be placed: run rows first.
            CBaseTrack* track = nullptr;
            // The event is tested before the assignment. The other way round, a last row with a
            // track but no event would leave track set after the loop.
            for (const CRunRow* row : runRows)
                if (EventOf(row) != nullptr && (track = TrackOf(row)) != nullptr)
                    break;
            if (track == nullptr)
                for (const CMergeRow* row : mergeRows)
                    if (EventOf(row) != nullptr && (track = TrackOf(row)) != nullptr)
                        break;
            if (track == nullptr)
                return;
            const size_t before = runRows.size() + mergeRows.size();
            auto trackRow = std::make_unique<CTrackRow>();
            trackRow->pTrackRow(m_client, track, runRows, mergeRows);
            // Happens for example when the chosen row's event chain loops, so that no top-level
            // event is found. The same row would come up again without end; the empty track row is
            // dropped.
            if (runRows.size() + mergeRows.size() == before)
                return;
            m_trackRows.push_back(std::move(trackRow));
        }
    }
    QRV_CATCH("CTrackTable::PrepareTracks()")
}

void CTrackTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_tableNumber = block.OpenTable(kColumnCount, static_cast<DWORD>(m_trackRows.size()));
        block.AddColumn(0, "TrackID");
        block.AddColumn(0, "TrackTimestamp");
        block.AddColumn(3, "TrackName");
        block.AddColumn(2, "TrackLength");
        block.AddColumn(3, "TrackUnit");
        block.AddColumn(CUploadblock::kTypeTable, "TableEvent");
    }
    QRV_CATCH("CTrackTable::WriteHeader()")
}

// Each track's entire subtree is freed once it is written, before the next track is taken from the
// list.
void CTrackTable::WriteData(CUploadblock& block) {
    QRV_TRY {
        while (!m_trackRows.empty()) {
            std::unique_ptr<CTrackRow> row = std::move(m_trackRows.front());
            m_trackRows.pop_front();
            row->WriteData(block);
        }
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CTrackTable::WriteData()")
}
