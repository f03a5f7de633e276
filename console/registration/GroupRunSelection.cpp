/*
 * Works out what the registration page and the database window offer and show, from ids, flags and
 * names handed in by the caller. The selection object remembers the current event and selected
 * item and answers each change with a value the caller has to carry out, such as a new tree branch
 * or renewed titles. Task tables tie commands to enabling rules that are checked against that
 * state. Class entries and new-run menu groups are built as vectors and later read back by
 * position, so the caller must keep the same vector between the two steps.
 */
#include "console/registration/GroupRunSelection.h"

#include "common/ProgramContext.h"
#include "kernel/KernelHooks.h"

namespace GroupRunSelection {

namespace {
// A bit mask, tested with & so that other flag bits don't matter: flags of 0x03 count as hidden
// too.
constexpr BYTE kHidden = 0x01;
}  // namespace

// The top bit marks a group and wins over the run bit: 0x80000005 and 0xC0000005 are both groups.
// kNoItem is ruled out before the bits are looked at.
bool IsGroup(DWORD id) {
    return id != kNoItem && (id & 0x80000000u) != 0;
}

// A run has the second-highest bit set and the top bit clear, as in 0x40000005. An id with neither
// bit, such as 0x00000005, is neither run nor group.
bool IsRun(DWORD id) {
    return id != kNoItem && (id & 0x80000000u) == 0 && (id & 0x40000000u) != 0;
}

const char* const kTaskGroups[4] = {"lgLabel_Event_Tasks", "lgLabel_Group_Tasks", "lgLabel_Competitor_Tasks",
                                    "lgLabel_Other_Tasks"};

const std::vector<TaskItem>& TaskItems() {
    using enum EEnabling;
    // The leading number of each row is the position of its heading in kTaskGroups, so reordering
    // the headings means renumbering the rows.
    static const std::vector<TaskItem> items = {
        {0, "lgButton_New_Event", kNewEvent, 10, kAlways},
        {0, "lgButton_Edit_Event_Details", kEditEvent, 11, kWithEvent},
        {0, "lgButton_Delete_Event", kDeleteEvent, 14, kWithEvent},
        {0, "lgButton_Edit_Track_Details", kEditTrack, 13, kWithEvent},
        {0, "lgButton_Track_Records", kTrackRecords, 13, kWithEvent},
        {1, "lgButton_New_Group", kNewGroup, 12, kWithEvent},
        {1, "lgButton_Copy_Group", kCopyGroup, 12, kWithEvent},
        {1, "lgButton_New_Run", kNewRun, 18, kWithSelection},
        {1, "lgButton_Modify_Time_Schedule", kModifySchedule, 5, kWithEvent},
        {2, "lgLabel_Show_Competitor_Database", kShowDatabase, 15, kAlways},
        {2, "lgLabel_Import_Competitors", kImport, 2, kWithSelection},
        {2, "lgLabel_Export_Competitors", kExport, 1, kWithSelection},
        {2, "lgButton_Print", kPrint, 0, kWithSelection},
        {3, "lgButton_Switch_View", kSwitchView, 17, kWithSelection},
    };
    return items;
}

bool IsEnabled(EEnabling enabling, bool hasEvent, bool hasSelection) {
    switch (enabling) {
        case EEnabling::kAlways:
            return true;
        case EEnabling::kWithEvent:
            return hasEvent;
        case EEnabling::kWithSelection:
            return hasSelection;
    }
    // Reached only by a value outside the enumeration; such a task stays disabled.
    return false;
}

// Separate from the enabling column of the task table: kNewRun is enabled by a selection there,
// yet needs an event here as well.
bool NeedsEvent(DWORD command) {
    switch (command) {
        case kEditEvent:
        case kDeleteEvent:
        case kEditTrack:
        case kTrackRecords:
        case kNewGroup:
        case kCopyGroup:
        case kNewRun:
        case kModifySchedule:
            return true;
        default:
            return false;
    }
}

// ---- CGroupRunSelection ---------------------------------------------------------------------------

CGroupRunSelection::EventChange CGroupRunSelection::SelectEvent(DWORD eventId, DWORD firstGroup) {
    EventChange change;
    m_eventTasks = eventId != kNoItem;
    // No event, or the same one again, returns the change with its defaults, so firstGroup is
    // ignored. Choosing event 7 twice requests a new branch only the first time.
    if (eventId == kNoItem || eventId == m_event) {
        m_event = eventId;
        return change;
    }
    m_event = eventId;
    change.newBranch = true;
    // m_selected isn't touched here; the caller has to apply this choice.
    change.select = firstGroup;
    return change;
}

bool CGroupRunSelection::IsTaskEnabled(DWORD command) const {
    for (const TaskItem& item : TaskItems())
        if (item.command == command)
            return IsEnabled(item.enabling, m_eventTasks, HasSelection());
    // A command without a row in the table counts as disabled.
    return false;
}

// Guards against re-entry: the first caller gets true and sets the mark, a nested call gets false
// and must leave the work alone.
bool CGroupRunSelection::BeginBusy() {
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

// A selected run takes precedence; the event id is used only when there is no run.
DWORD CGroupRunSelection::TreeChoice(DWORD selectedRun, DWORD selectedEvent) {
    return selectedRun != kNoItem ? selectedRun : selectedEvent;
}

CGroupRunSelection::EReaction CGroupRunSelection::OnRecordNotify(ENotifyKind kind, DWORD id) const {
    // The first test keeps a notification carrying kNoItem from matching an empty selection.
    if (m_selected == kNoItem || id != m_selected)
        return EReaction::kNothing;
    switch (kind) {
        case ENotifyKind::Add:
        case ENotifyKind::Modify:
            return EReaction::kUpdateTitles;
        case ENotifyKind::Remove:
            return EReaction::kClearSelection;
        default:
            return EReaction::kNothing;
    }
}

void CGroupRunSelection::Disconnect() {
    m_event = kNoItem;
    m_selected = kNoItem;
}

// ---- titles ------------------------------------------------------------------------------------

Titles MakeTitles(const ItemNames& item) {
    Titles titles;
    if (item.id == kNoItem)
        return titles;
    // Without a record or a view there is no reliable name or row count, so general titles without
    // either are used.
    if (!item.found || !item.hasView) {
        titles.competitors = CProgramContext::Translate("lgLabel_Competitors_in_Group");
        titles.classes = CProgramContext::Translate("lgLabel_Classes_in_Group");
        return titles;
    }
    // Whatever isn't a group is titled as a run. Group "Junior", run "Heat 1" and 12 rows give the
    // name "Junior - Heat 1" with " (12)" appended, while the class title gets "Heat 1" alone.
    const bool run = !IsGroup(item.id);
    const std::string name = run ? item.groupName + " - " + item.runName : item.groupName;
    titles.competitors =
        CProgramContext::Translate("lgLabel_Competitors_in", name) + " (" + std::to_string(item.rows) + ")";
    titles.classes = CProgramContext::Translate("lgLabel_Classes_in", run ? item.runName : item.groupName);
    return titles;
}

// ---- class list --------------------------------------------------------------------------------

void CClassCounter::Add(const std::string& className, BYTE flags) {
    if ((flags & kHidden) != 0)
        return;
    // A name seen for the first time starts at zero and becomes 1.
    ++m_counts[className];
}

std::vector<ClassEntry> CClassCounter::GetEntries() const {
    std::vector<ClassEntry> entries;
    entries.reserve(m_counts.size());
    for (const auto& [name, count] : m_counts)
        entries.push_back({name, count});
    return entries;
}

// The index is a position in the vector from GetEntries; a list's -1 for "no item" gives an empty
// text.
std::string ClassText(const std::vector<ClassEntry>& entries, int index) {
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return {};
    const ClassEntry& entry = entries[static_cast<size_t>(index)];
    return entry.name + " (" + std::to_string(entry.count) + ")";
}

std::string ClassName(const std::vector<ClassEntry>& entries, int index) {
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return {};
    return entries[static_cast<size_t>(index)].name;
}

// ---- new-run menu ------------------------------------------------------------------------------

std::vector<MenuGroup> NewRunGroups(const std::vector<EventRecord>& events, DWORD eventId) {
    std::vector<MenuGroup> groups;
    if (eventId == kNoItem)
        return groups;
    for (const EventRecord& record : events)
        if (record.parent == eventId && (record.flags & kHidden) == 0)
            groups.push_back({record.id, record.name, kFirstGroup + static_cast<DWORD>(groups.size())});
    return groups;
}

DWORD GroupOfCommand(const std::vector<MenuGroup>& groups, DWORD command) {
    // The lower bound is tested first because the unsigned subtraction would otherwise wrap
    // around.
    if (command < kFirstGroup || command - kFirstGroup >= groups.size())
        return kNoItem;
    return groups[command - kFirstGroup].id;
}

// ---- database window ---------------------------------------------------------------------------

const char* const kDatabaseTaskGroups[2] = {"lgLabel_Competitor_Tasks", "lgLabel_Other_Tasks"};

const std::vector<TaskItem>& DatabaseTaskItems() {
    using enum EEnabling;
    static const std::vector<TaskItem> items = {
        {0, "lgLabel_Add_a_New_Class", kAddClass, 25, kAlways},
        {0, "lgLabel_New_Competitor", kNewCompetitor, 16, kAlways},
        {0, "lgLabel_Import_Competitors", kDatabaseImport, 2, kAlways},
        {0, "lgLabel_Export_Competitors", kDatabaseExport, 1, kAlways},
        {1, "lgButton_Switch_View", kDatabaseSwitchView, 17, kAlways},
        {1, "lgLabel_Print", kDatabasePrint, 0, kAlways},
    };
    return items;
}

std::string DatabaseHeading(int total, int shown) {
    return CProgramContext::Translate("lgLabel_Competitor_in_Database", total, shown, total);
}

// Names and values run in parallel: every column is paired with the same text, so two columns give
// two pairs.
FilterPairs SearchPairs(const std::vector<std::string>& columns, const std::string& text) {
    FilterPairs pairs;
    pairs.names = columns;
    pairs.values.assign(columns.size(), text);
    return pairs;
}

// The reverse of SearchPairs: one column name is repeated, once for each class. No classes give
// empty pairs.
FilterPairs ClassPairs(const std::vector<std::string>& classes) {
    FilterPairs pairs;
    pairs.names.assign(classes.size(), "lgHeader_Class");
    pairs.values = classes;
    return pairs;
}

CDatabaseFilter::EAction CDatabaseFilter::OnClassesSelected(const std::vector<std::string>& names,
                                                            bool dragging) {
    // Returns before the remembered choice is cleared, so a drag or an active search mark leaves
    // it intact.
    if (dragging || m_searchMark)
        return EAction::kNothing;
    m_classChoice.clear();
    if (names.empty())
        return EAction::kShowAll;
    // Only the first name is remembered, even when several classes are selected.
    m_classChoice = names.front();
    return EAction::kFilterClasses;
}

// ---- page --------------------------------------------------------------------------------------

bool CDatabaseVisibility::TogglesDatabase(DWORD key, bool pageShown) {
    return pageShown && key == VirtualKey::kF3;
}

bool CDatabaseVisibility::OnPageVisible(bool visible, bool databaseShown) {
    if (!visible) {
        // The || keeps the memory through repeated hiding: once the database was showing, a second
        // hide with it already closed doesn't erase that.
        m_wasVisible = m_wasVisible || databaseShown;
        return false;
    }
    if (m_wasVisible) {
        // The memory is used up by one return to the page; after that the database's present state
        // is simply passed back.
        m_wasVisible = false;
        return true;
    }
    return databaseShown;
}

}  // namespace GroupRunSelection
