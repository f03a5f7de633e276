// GroupRunSelection: what the registration page decides without a window.
//
//   - the group and run dialog: its task items and when each is enabled, which commands need a
//     current event, the current event and the selected group or run (CGroupRunSelection, with
//     the busy mark that keeps the tree's own selection notices from coming back), what a record
//     notice does to the selection, the two titles, the class counts of the class list, and the
//     group menu of a new run;
//   - the competitor database window: its task items, the heading, the search over every column
//     and how a search and the class choice take turns filtering the list (CDatabaseFilter);
//   - the page: when F3 toggles the database window and whether it comes back with the page
//     (CDatabaseVisibility).
//
// The windows gather the records from the client's mirror into the plain values below and act
// on the answers. Threads: none of its own; plain values only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datamodel/NotifyKind.h"
#include "platform/Types.h"

namespace GroupRunSelection {

inline constexpr DWORD kNoItem = 0xFFFFFFFF;
inline constexpr DWORD kDatabaseID = 0x80000000;

// A group (or event) id has bit 31 set, a run id bit 30.
bool IsGroup(DWORD id);
bool IsRun(DWORD id);

// ---- the group and run dialog's task panel ----
inline constexpr DWORD kNewEvent = 34014;
inline constexpr DWORD kEditEvent = 34017;
inline constexpr DWORD kDeleteEvent = 34018;
inline constexpr DWORD kEditTrack = 34019;
inline constexpr DWORD kTrackRecords = 34022;
inline constexpr DWORD kNewGroup = 34015;
inline constexpr DWORD kCopyGroup = 34020;
inline constexpr DWORD kNewRun = 34016;
inline constexpr DWORD kModifySchedule = 34005;
inline constexpr DWORD kShowDatabase = 34013;
inline constexpr DWORD kImport = 34006;
inline constexpr DWORD kExport = 34007;
inline constexpr DWORD kPrint = 34008;
inline constexpr DWORD kSwitchView = 34021;
// The competitor list's keys.
inline constexpr DWORD kAddCompetitor = 33000;
inline constexpr DWORD kDeleteCompetitor = 33001;
inline constexpr DWORD kEditCompetitor = 33002;
inline constexpr DWORD kSelectAll = 33003;
// The view menu.
inline constexpr DWORD kIconView = 10000;
inline constexpr DWORD kListView = 10001;
// The new-run group menu: its caption, then group n (0-based) as kFirstGroup + n.
inline constexpr DWORD kGroupHeading = 31999;
inline constexpr DWORD kFirstGroup = 32000;

// When an item may be used.
enum class EEnabling { kAlways, kWithEvent, kWithSelection };

struct TaskItem {
    int group;
    const char* key;
    DWORD command;
    int picture;
    EEnabling enabling;
};
extern const char* const kTaskGroups[4];
// The fourteen items in panel order.
const std::vector<TaskItem>& TaskItems();
bool IsEnabled(EEnabling enabling, bool hasEvent, bool hasSelection);
// The commands that answer "select an event first" without a current event.
bool NeedsEvent(DWORD command);

// The current event and the selected group or run of the dialog.
class CGroupRunSelection {
public:
    // What SelectEvent asks of the dialog.
    struct EventChange {
        // Show this event's branch in the tree and empty the competitor list first.
        bool newBranch = false;
        // Then select this item (kNoItem: none).
        DWORD select = kNoItem;
    };
    // The page selector's event (kNoItem: none) with the id of its first group (kNoItem when it
    // has none). The same event again clears the selection; none forgets the event, so that a
    // removed event is never used again.
    EventChange SelectEvent(DWORD eventId, DWORD firstGroup);
    DWORD GetEvent() const { return m_event; }
    bool HasEvent() const { return m_event != kNoItem; }
    // Whether the event items are enabled (the last event reported was one).
    bool EventTasks() const { return m_eventTasks; }

    void SetSelected(DWORD id) { m_selected = id; }
    DWORD GetSelected() const { return m_selected; }
    bool HasSelection() const { return m_selected != kNoItem; }
    bool IsTaskEnabled(DWORD command) const;

    // The busy mark: set while the dialog selects (its own tree selection must not come back) and
    // while it handles a tree selection. Begin answers false when it is set already.
    bool BeginBusy();
    void EndBusy() { m_busy = false; }
    bool IsBusy() const { return m_busy; }
    // The item a tree selection stands for: the run when one is selected, else the group.
    static DWORD TreeChoice(DWORD selectedRun, DWORD selectedEvent);

    enum class EReaction { kNothing, kUpdateTitles, kClearSelection };
    // A notice about the event or run `id`: the selected one added or changed updates the
    // titles, removed clears the selection; anything else changes nothing.
    EReaction OnRecordNotify(ENotifyKind kind, DWORD id) const;

    // The connection closed: no event, nothing selected (the items keep their state).
    void Disconnect();

private:
    DWORD m_event = kNoItem;
    DWORD m_selected = kNoItem;
    bool m_eventTasks = false;
    bool m_busy = false;
};

// ---- titles ----
// What the titles need to know of the selected item.
struct ItemNames {
    DWORD id = kNoItem;
    // The group (for a run: the run and its group) is in the mirror.
    bool found = false;
    std::string groupName;
    std::string runName;
    // The competitor list has a view, and its rows.
    bool hasView = false;
    int rows = 0;
};
struct Titles {
    std::string competitors;
    std::string classes;
};
Titles MakeTitles(const ItemNames& item);

// ---- the class list ----
struct ClassEntry {
    std::string name;
    int count = 0;

    bool operator==(const ClassEntry&) const = default;
};
// Counts competitors by class name, exactly as written; hidden ones (flags bit 0) do not count.
class CClassCounter {
public:
    void Add(const std::string& className, BYTE flags);
    // In byte order of the names; an empty name is a class of its own.
    std::vector<ClassEntry> GetEntries() const;

private:
    std::map<std::string, int> m_counts;
};
// "<name> (<count>)" of entry `index`; empty for an index out of range.
std::string ClassText(const std::vector<ClassEntry>& entries, int index);
// The class name of entry `index`; empty for an index out of range.
std::string ClassName(const std::vector<ClassEntry>& entries, int index);

// ---- the new-run group menu ----
struct EventRecord {
    DWORD id = kNoItem;
    DWORD parent = kNoItem;
    BYTE flags = 0;
    std::string name;
};
struct MenuGroup {
    DWORD id = kNoItem;
    std::string name;
    DWORD command = 0;
};
// The visible groups of `eventId` in list order, numbered from kFirstGroup.
std::vector<MenuGroup> NewRunGroups(const std::vector<EventRecord>& events, DWORD eventId);
// The group a menu answer names; kNoItem for the caption, a dismissed menu or any other answer.
DWORD GroupOfCommand(const std::vector<MenuGroup>& groups, DWORD command);

// ---- the competitor database window ----
inline constexpr DWORD kAddClass = 34000;
inline constexpr DWORD kNewCompetitor = 34001;
inline constexpr DWORD kModifyCompetitor = 34002;
inline constexpr DWORD kRemoveCompetitor = 34003;
inline constexpr DWORD kChangeColumns = 34004;
inline constexpr DWORD kDatabaseImport = 34005;
inline constexpr DWORD kDatabaseExport = 34007;
inline constexpr DWORD kDatabasePrint = 34008;
inline constexpr DWORD kDatabaseSwitchView = 34011;
extern const char* const kDatabaseTaskGroups[2];
const std::vector<TaskItem>& DatabaseTaskItems();

// The heading: the view's rows, the shown rows, the view's rows again.
std::string DatabaseHeading(int total, int shown);

// The filter pairs of a search: every column of the view with the same text.
struct FilterPairs {
    std::vector<std::string> names;
    std::vector<std::string> values;
};
FilterPairs SearchPairs(const std::vector<std::string>& columns, const std::string& text);
// The class choice: the class column once per picked class.
FilterPairs ClassPairs(const std::vector<std::string>& classes);

// A search shows its result until Show all, or until the class list clears the mark; meanwhile
// the class choice does not filter.
class CDatabaseFilter {
public:
    enum class EAction {
        kNothing,
        // Drop the filter, no preset class.
        kShowAll,
        // Drop the filter, then filter on the picked classes; the first is the preset class.
        kFilterClasses,
    };
    EAction OnClassesSelected(const std::vector<std::string>& names, bool dragging);
    void OnSearch() { m_searchMark = true; }
    void OnShowAll() { m_searchMark = false; }
    void ClearSearchMark() { m_searchMark = false; }
    bool IsSearchShown() const { return m_searchMark; }
    const std::string& GetClassChoice() const { return m_classChoice; }

private:
    bool m_searchMark = false;
    std::string m_classChoice;
};

// ---- the page ----
// F3 toggles the database window while the page is shown; the window hidden with the page comes
// back with it.
class CDatabaseVisibility {
public:
    static bool TogglesDatabase(DWORD key, bool pageShown);
    // The page is hidden (false) or shown (true) with the database window as it is now; the
    // answer is whether the database window shows afterwards.
    bool OnPageVisible(bool visible, bool databaseShown);
    bool WasVisible() const { return m_wasVisible; }

private:
    bool m_wasVisible = false;
};

}  // namespace GroupRunSelection
