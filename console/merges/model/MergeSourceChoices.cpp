/*
 * Turns the client's records into what the item page shows and writes the page's choices back into
 * the merge definition. The free functions prepare the event list and the filter words, while the
 * class works on the lent definition and keeps one piece of state of its own, the id of the
 * current source. The list index is worked out from that id on each call, so removing another
 * source cannot shift the selection. SelectSource therefore has to run before FilterView has
 * anything to show. SaveFilter and the class list share Targets, which decides between one source
 * and all of them.
 */
#include "console/merges/model/MergeSourceChoices.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/RMComm.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// Bit 0 of events, runs and competitors: hidden (deleted, still listed by the server).
constexpr BYTE kHidden = 0x01;

// A typed number as the page's edits give it: what does not read as a number is 0.
int Number(const std::string& text) {
    // Leading digits count and the rest is ignored: "12abc" gives 12 and "7.5" gives 7. A minus
    // sign is kept, as no range is checked here.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

const std::vector<SMergeFilterEntry>& MergeFilterEntries() {
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // callers that keep it.
    static const std::vector<SMergeFilterEntry> entries = {
        {"lgCombo_Filter_None", CMergeItem::kFilterNone, "lgLabel_None"},
        {"lgCombo_Filter_Position", CMergeItem::kFilterPosition, "lgLabel_Position"},
        {"lgCombo_Filter_Class", CMergeItem::kFilterClass, "lgLabel_Class"},
        {"lgCombo_Filter_Points", CMergeItem::kFilterPoints, "lgLabel_Points"},
        {"lgCombo_Filter_Qualified", CMergeItem::kFilterQualified, "lgLabel_Qualified"},
    };
    return entries;
}

const char* MergeFilterColumnKey(int kind) {
    for (const auto& entry : MergeFilterEntries())
        if (entry.kind == kind)
            return entry.columnKey;
    return "lgLabel_None";
}

DWORD MergeTopLevelEvent(CRMComm& client, DWORD eventId) {
    QRV_TRY {
        DWORD id = eventId;
        // A broken parent chain must not loop: no chain is longer than the event list.
        for (int step = 0, count = client.EventGetCount(); step <= count; ++step) {
            // Two events that name each other as parent make a count of 2: the loop looks up three
            // times, then leaves with the id it has reached.
            Cevent* event = client.EventFind(id);
            if (event == nullptr || event->GetParentEventID() == QRV_NO_ID)
                return id;
            id = event->GetParentEventID();
        }
        return id;
    }
    QRV_CATCH("MergeTopLevelEvent()")
}

std::vector<SMergeEventLine> MergeEventLines(CRMComm& client,
                                             const std::function<std::string(DWORD)>& longDate) {
    QRV_TRY {
        struct SEvent {
            // The values are copied out during the walk, so sorting and building the lines need no
            // further access to the event records.
            DWORD id;
            DWORD date;
            std::string name;
        };
        std::vector<SEvent> events;
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext()) {
            if (event->GetParentEventID() != QRV_NO_ID || (event->GetFlags() & kHidden) != 0 ||
                event->GetID() == kCompetitorDatabaseID)
                continue;
            events.push_back({event->GetID(), event->GetStartDate(), event->GetName()});
        }
        std::sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
            if (a.date != b.date)
                return a.date > b.date;
            if (a.name != b.name)
                return a.name < b.name;
            // The id as last key makes the order total. Events with equal date and name would
            // otherwise be free to change places between two calls, since std::sort does not keep
            // equal elements in order.
            return a.id < b.id;
        });
        std::vector<SMergeEventLine> lines;
        int year = -1;
        for (const SEvent& event : events) {
            // tm_year counts from 1900, so 124 becomes 2024. A date that cannot be broken down is
            // filed under year 0.
            const auto fields = recordtime::BreakDown(event.date);
            const int eventYear = fields ? fields->tm_year + 1900 : 0;
            // Comparing with the previous event is enough because the list is sorted by date,
            // which puts events of one year next to each other. The start value of -1 matches no
            // event's year here, so the first event opens a year line too.
            if (eventYear != year) {
                year = eventYear;
                lines.push_back({std::to_string(year), 0, -1});
            }
            // Event ids have bit 31 set. As a 32-bit int they would turn negative, on the same
            // side as the -1 that marks a year line, hence the wider type.
            lines.push_back({event.name + ", " + longDate(event.date), 3, static_cast<long long>(event.id)});
        }
        return lines;
    }
    QRV_CATCH("MergeEventLines()")
}

// Id, kind and filter word come from the definition, so a source whose record is gone still gets a
// row with these, an empty name and found left false. The index has to be below Count(), as it is
// not checked here.
SMergeSourceRow CMergeSourceChoices::Row(int index) const {
    QRV_TRY {
        const CMergeItem* item = m_info.MergeItemGetAt(index);
        SMergeSourceRow row;
        row.id = item->m_id;
        row.isMerge = IsMergeSourceID(item->m_id);
        row.filterKey = MergeFilterColumnKey(item->m_filter);
        if (m_client == nullptr)
            return row;
        if (IsRunSourceID(item->m_id)) {
            if (CRun* run = m_client->RunFind(item->m_id); run != nullptr) {
                Cevent* group = m_client->EventFind(run->GetEventID());
                // The second half of the name is filled only when the run's event is a group; for
                // a run directly under another event it stays empty.
                const bool isGroup = group != nullptr && group->IsGroup();
                row.found = true;
                row.name = run->GetName() + " - " + (isGroup ? group->GetName() : std::string());
                row.flags = run->GetFlags();
                row.runType = run->GetRunType();
            }
        } else if (row.isMerge) {
            if (CMerge* merge = m_client->MergeFind(item->m_id); merge != nullptr) {
                Cevent* event = m_client->EventFind(merge->GetEventID());
                row.found = true;
                row.name = merge->GetName() + " - " + (event != nullptr ? event->GetName() : std::string());
                row.flags = merge->GetFlags();
            }
        }
        return row;
    }
    QRV_CATCH("CMergeSourceChoices::Row()")
}

// Best out of is reset to the number of sources on each call with a selected id, even if the id
// was present already. With three sources and a group that brings two new runs it becomes 5, and a
// smaller number set before is lost.
bool CMergeSourceChoices::Add(DWORD selectedId) {
    QRV_TRY {
        if (selectedId == QRV_NO_ID)
            return false;
        if (IsRunSourceID(selectedId) || IsMergeSourceID(selectedId)) {
            m_info.AddMergeItem(selectedId);
        } else if (m_client != nullptr) {
            // Collected first: adding does not walk the client's run list while it is read.
            std::vector<DWORD> runs;
            // A run matches by its direct parent only: selecting an event does not bring the runs
            // of the groups below it.
            for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext())
                if (run->GetEventID() == selectedId && (run->GetFlags() & kRunFlagDeleted) == 0)
                    runs.push_back(run->GetID());
            for (DWORD run : runs)
                m_info.AddMergeItem(run);
        }
        m_info.SetBestOutOf(m_info.MergeItemGetCount());
        return true;
    }
    QRV_CATCH("CMergeSourceChoices::Add()")
}

// An index out of range removes nothing but still gets the usual answer about what to select. The
// id is copied before the removal because the item it is read from does not outlive it.
int CMergeSourceChoices::Remove(int index) {
    QRV_TRY {
        if (index < 0 || index >= Count())
            return Count() > 0 ? 0 : -1;
        const DWORD id = m_info.MergeItemGetAt(index)->m_id;
        if (id == m_current)
            m_current = QRV_NO_ID;
        m_info.RemoveMergeItem(id);
        return Count() > 0 ? 0 : -1;
    }
    QRV_CATCH("CMergeSourceChoices::Remove()")
}

void CMergeSourceChoices::SelectSource(int selectedIndex, bool sameForAll) {
    if (selectedIndex >= 0 && selectedIndex < Count())
        m_current = m_info.MergeItemGetAt(selectedIndex)->m_id;
    else if (sameForAll && Count() > 0)
        m_current = m_info.MergeItemGetAt(0)->m_id;
}

// Gives -1 both when no source was chosen and when the remembered id is no longer in the
// definition, so callers need not tell the two apart.
int CMergeSourceChoices::CurrentIndex() const {
    for (int i = 0; i < Count(); ++i)
        if (m_info.MergeItemGetAt(i)->m_id == m_current)
            return i;
    return -1;
}

// The item belongs to the definition. Ask again after adding or removing sources rather than
// keeping the pointer.
CMergeItem* CMergeSourceChoices::Current() const {
    const int index = CurrentIndex();
    return index >= 0 ? m_info.MergeItemGetAt(index) : nullptr;
}

// With one filter for all, the current source plays no part; without it the list holds one item or
// is empty.
std::vector<CMergeItem*> CMergeSourceChoices::Targets(bool sameForAll) const {
    std::vector<CMergeItem*> targets;
    if (sameForAll) {
        for (int i = 0; i < Count(); ++i)
            targets.push_back(m_info.MergeItemGetAt(i));
    } else if (CMergeItem* current = Current(); current != nullptr) {
        targets.push_back(current);
    }
    return targets;
}

// The set sorts the names and drops duplicates: runs with classes A, B and B, C together give A,
// B, C.
std::vector<std::string> CMergeSourceChoices::ClassNames(bool sameForAll) const {
    std::set<std::string> names;
    if (m_client == nullptr)
        return {};
    auto competitorsOf = [&](DWORD owner) {
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(owner); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(owner))
            if ((competitor->GetFlags() & kHidden) == 0)
                names.insert(competitor->GetClass());
    };
    // A stored merge offers the classes of its whole event, so that a class already chosen stays
    // in the list even when the chosen sources no longer hold it.
    if (m_info.m_mergeId != QRV_NO_ID)
        if (CMerge* stored = m_client->MergeFind(m_info.m_mergeId); stored != nullptr)
            competitorsOf(stored->GetEventID());
    for (const CMergeItem* item : Targets(sameForAll)) {
        if (IsRunSourceID(item->m_id)) {
            if (m_client->RunFind(item->m_id) != nullptr)
                competitorsOf(item->m_id);
        } else if (IsMergeSourceID(item->m_id)) {
            // A merge used as source is asked for the classes of its result rows, so one without
            // rows adds none.
            if (CMerge* merge = m_client->MergeFind(item->m_id); merge != nullptr)
                for (const CBaseMergeRow* row : merge->GetRowOrder())
                    names.insert(row->GetTotalsCell().GetClass());
        }
    }
    return {names.begin(), names.end()};
}

// Kind and values are those of the current source even when one filter serves all; the flag only
// widens the classes offered. Without a current source the default view comes back, with range and
// class tree hidden.
SMergeFilterView CMergeSourceChoices::FilterView(bool sameForAll) const {
    QRV_TRY {
        SMergeFilterView view;
        const CMergeItem* current = Current();
        if (current == nullptr)
            return view;
        view.kind = current->m_filter;
        view.first = current->m_min;
        view.second = current->m_max;
        if (view.kind == CMergeItem::kFilterPosition) {
            // The first box holds the lowest position, under the label the list has always used.
            view.rangeShown = true;
            view.firstLabelKey = "lgLabel_Max_Pos";
            view.secondLabelKey = "lgLabel_Min_Pos";
        } else if (view.kind == CMergeItem::kFilterPoints) {
            view.rangeShown = true;
            view.firstLabelKey = "lgLabel_Min_Points";
            view.secondLabelKey = "lgLabel_Max_Points";
        } else if (view.kind == CMergeItem::kFilterClass) {
            view.classesShown = true;
            view.classes = ClassNames(sameForAll);
            // Runs parallel to the class list: classes A, B, C with B stored give false, true,
            // false. A stored class that is not among the names gets no entry.
            for (const std::string& name : view.classes)
                view.ticked.push_back(std::find(current->m_values.begin(), current->m_values.end(), name) !=
                                      current->m_values.end());
        }
        return view;
    }
    QRV_CATCH("CMergeSourceChoices::FilterView()")
}

void CMergeSourceChoices::SaveFilter(bool sameForAll, int kind, bool kindOnly, const std::string& first,
                                     const std::string& second,
                                     const std::vector<std::string>& tickedClasses) {
    QRV_TRY {
        if (Current() == nullptr && !sameForAll)
            return;
        m_info.SetSameForAll(sameForAll ? 1 : 0);
        for (CMergeItem* item : Targets(sameForAll)) {
            item->m_filter = kind;
            // The two numbers are shared by position and points. After 1 to 10 was saved for
            // positions, a save of just the kind as points leaves 1 and 10 in place, and
            // FilterView then shows them as points.
            if (!kindOnly) {
                if (kind == CMergeItem::kFilterPoints || kind == CMergeItem::kFilterPosition) {
                    item->m_min = Number(first);
                    item->m_max = Number(second);
                } else if (kind == CMergeItem::kFilterClass) {
                    item->m_field = "class";
                    item->m_values = tickedClasses;
                }
            }
            // Derived on each save, also when just the kind is stored, so that leaving the
            // qualified filter clears the mark again.
            item->m_qualified = kind == CMergeItem::kFilterQualified ? 1 : 0;
        }
    }
    QRV_CATCH("CMergeSourceChoices::SaveFilter()")
}
