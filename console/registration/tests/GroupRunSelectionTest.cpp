// The registration page's decisions without a window: the group and run dialog's selection and
// enabling through a sequence of the page selector's events, the titles, the class counts, the
// new-run group menu, the database window's search and class choice taking turns, its heading,
// and F3 with the page shown or hidden.
#include <gtest/gtest.h>

#include "console/registration/GroupRunSelection.h"
#include "kernel/KernelHooks.h"

namespace grouprunselection_test {

using namespace GroupRunSelection;

// The event and group ids used here lie from 0x80000000 up and the run id from 0x40000000 up. In
// the records of the menu test kSeniors is a group of kMeeting, while kOther is a second event
// with a group of its own.
constexpr DWORD kMeeting = 0x80000010;
constexpr DWORD kOther = 0x80000020;
constexpr DWORD kSeniors = 0x80000011;
constexpr DWORD kHeat = 0x40000005;

// "E" when the event items are enabled, "S" when the selection items are; "-" for neither.
std::string Enabled(const CGroupRunSelection& selection) {
    // One command stands for each kind of enabling: kEditEvent for the items that need an event,
    // kNewRun for those that need a selection. The two expectations below run on every call, so
    // each step of a sequence also proves that New Event and the database stay enabled.
    std::string text;
    if (selection.IsTaskEnabled(kEditEvent))
        text += "E";
    if (selection.IsTaskEnabled(kNewRun))
        text += "S";
    EXPECT_TRUE(selection.IsTaskEnabled(kNewEvent));
    EXPECT_TRUE(selection.IsTaskEnabled(kShowDatabase));
    return text.empty() ? "-" : text;
}

TEST(GroupRunSelectionTest, EventsFromThePageSelectorSelectTheFirstGroupAndTheSameEventClearsIt) {
    CGroupRunSelection selection;
    EXPECT_EQ(Enabled(selection), "-") << "after start only New Event and the database";

    // The caller supplies firstGroup along with the event; newBranch, selected and enabled are the
    // expected answers.
    struct Step {
        const char* name;
        DWORD event;
        DWORD firstGroup;
        bool newBranch;
        DWORD selected;
        const char* enabled;
    };
    // The steps run on one object, so their order matters. The second and third pass the same
    // arguments, yet the third gets no new branch and no selection because kMeeting is already the
    // event. The fourth sets the event to kNoItem, which is why the fifth answers like the second
    // again.
    const Step steps[] = {
        {"an event without groups", kOther, kNoItem, true, kNoItem, "E"},
        {"a new event selects its first group", kMeeting, kSeniors, true, kSeniors, "ES"},
        {"the same event again clears the selection", kMeeting, kSeniors, false, kNoItem, "E"},
        {"no event disables the event items", kNoItem, kNoItem, false, kNoItem, "-"},
        {"after none the event counts as new again", kMeeting, kSeniors, true, kSeniors, "ES"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const CGroupRunSelection::EventChange change = selection.SelectEvent(step.event, step.firstGroup);
        EXPECT_EQ(change.newBranch, step.newBranch);
        EXPECT_EQ(change.select, step.selected);
        // The selection from the answer is handed back before the enabling is checked, since the
        // selection items depend on it.
        selection.SetSelected(change.select);
        EXPECT_EQ(selection.GetEvent(), step.event);
        EXPECT_EQ(Enabled(selection), step.enabled);
    }

    // A run chosen in the tree wins over its group; a group alone stands for itself.
    EXPECT_EQ(CGroupRunSelection::TreeChoice(kHeat, kSeniors), kHeat);
    EXPECT_EQ(CGroupRunSelection::TreeChoice(kNoItem, kSeniors), kSeniors);
    // The notices below are compared with this run, no longer with the group the steps left
    // selected.
    selection.SetSelected(kHeat);

    // Only notices about the selected record count.
    using R = CGroupRunSelection::EReaction;
    struct Notice {
        ENotifyKind kind;
        DWORD id;
        R reaction;
    };
    // Add counts like Modify for the selected id, and All does nothing even with that id. Removing
    // kSeniors, the group paired with the run above, leaves the run selected, and the neighbouring
    // id 0x40000006 shows that the whole id is compared.
    for (const Notice& notice :
         {Notice{ENotifyKind::Modify, kHeat, R::kUpdateTitles},
          Notice{ENotifyKind::Add, kHeat, R::kUpdateTitles},
          Notice{ENotifyKind::Remove, kHeat, R::kClearSelection},
          Notice{ENotifyKind::All, kHeat, R::kNothing}, Notice{ENotifyKind::Remove, kSeniors, R::kNothing},
          Notice{ENotifyKind::Modify, 0x40000006, R::kNothing}})
        EXPECT_EQ(selection.OnRecordNotify(notice.kind, notice.id), notice.reaction)
            << static_cast<int>(notice.kind) << " " << notice.id;

    // The busy mark refuses re-entry until it is cleared.
    EXPECT_TRUE(selection.BeginBusy());
    EXPECT_FALSE(selection.BeginBusy());
    // One call is enough after two attempts: the mark is a flag, not a count, and the refused
    // attempt needs no matching end.
    selection.EndBusy();
    EXPECT_TRUE(selection.BeginBusy());
    selection.EndBusy();

    // Closing the connection forgets event and selection; the event items keep their state.
    selection.Disconnect();
    EXPECT_FALSE(selection.HasEvent());
    EXPECT_FALSE(selection.HasSelection());
    // The last step left kMeeting as the event, so the event items were on. They stay on although
    // HasEvent is now false, so neither can be derived from the other.
    EXPECT_TRUE(selection.EventTasks());
}

TEST(GroupRunSelectionTest, EachTaskItemHasItsGroupPictureAndEnabling) {
    struct Row {
        DWORD command;
        int group;
        int picture;
        EEnabling enabling;
        bool needsEvent;
    };
    using enum EEnabling;
    // Enabling and needsEvent are separate rules: kImport, kExport, kPrint and kSwitchView wait
    // for a selection but do not count as needing an event, while kNewRun does both.
    const Row rows[] = {
        {kNewEvent, 0, 10, kAlways, false},        {kEditEvent, 0, 11, kWithEvent, true},
        {kDeleteEvent, 0, 14, kWithEvent, true},   {kEditTrack, 0, 13, kWithEvent, true},
        {kTrackRecords, 0, 13, kWithEvent, true},  {kNewGroup, 1, 12, kWithEvent, true},
        {kCopyGroup, 1, 12, kWithEvent, true},     {kNewRun, 1, 18, kWithSelection, true},
        {kModifySchedule, 1, 5, kWithEvent, true}, {kShowDatabase, 2, 15, kAlways, false},
        {kImport, 2, 2, kWithSelection, false},    {kExport, 2, 1, kWithSelection, false},
        {kPrint, 2, 0, kWithSelection, false},     {kSwitchView, 3, 17, kWithSelection, false},
    };
    // This must stop the test on a mismatch, because the loop uses one index for both tables and
    // could read past the end of the shorter one.
    ASSERT_EQ(TaskItems().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        EXPECT_EQ(TaskItems()[i].command, rows[i].command) << "panel order";
        EXPECT_EQ(TaskItems()[i].group, rows[i].group);
        EXPECT_EQ(TaskItems()[i].picture, rows[i].picture);
        EXPECT_EQ(TaskItems()[i].enabling, rows[i].enabling);
        // NeedsEvent is asked by command, not by position in the table.
        EXPECT_EQ(NeedsEvent(rows[i].command), rows[i].needsEvent);
    }
    // An event without groups: event items on, selection items off.
    EXPECT_TRUE(IsEnabled(kWithEvent, true, false));
    EXPECT_FALSE(IsEnabled(kWithSelection, true, false));
}

TEST(GroupRunSelectionTest, TitlesNameTheGroupOrRunAndCountItsCompetitors) {
    // The item holds the id, whether the record was found, the group name, the run name, whether
    // the list has a view, and the competitor count.
    struct Row {
        const char* name;
        ItemNames item;
        const char* competitors;
        const char* classes;
    };
    // Without an id both titles are empty, even with a count of 3. With an id, a missing view or a
    // missing record each suffices for the plain "Group" titles, which drop the count. A count of
    // 0 is still printed, as in "Heat 1 (0)".
    const Row rows[] = {
        {"nothing selected", {kNoItem, false, "", "", true, 3}, "", ""},
        {"a group",
         {kSeniors, true, "Seniors", "", true, 3},
         "Competitors in Seniors (3)",
         "Classes in Seniors"},
        {"a run: group and run, the classes the run alone",
         {kHeat, true, "Seniors", "Heat 1", true, 0},
         "Competitors in Seniors - Heat 1 (0)",
         "Classes in Heat 1"},
        {"before the list has a view",
         {kHeat, true, "Seniors", "Heat 1", false, 0},
         "Competitors in Group",
         "Classes in Group"},
        {"a record the mirror lacks",
         {kSeniors, false, "", "", true, 2},
         "Competitors in Group",
         "Classes in Group"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Titles titles = MakeTitles(row.item);
        EXPECT_EQ(titles.competitors, row.competitors);
        EXPECT_EQ(titles.classes, row.classes);
    }
}

TEST(GroupRunSelectionTest, ClassesAreCountedExactlyWithoutHiddenCompetitors) {
    CClassCounter counter;
    counter.Add("Senior", 0);
    counter.Add("senior", 0);
    counter.Add("Junior", 0);
    counter.Add("Senior", 0);
    counter.Add("", 0);
    // A hidden competitor creates no entry for a class of its own and adds nothing to an existing
    // one, so "Senior" stays at 2 after the next line.
    counter.Add("Hidden", 0x01);
    counter.Add("Senior", 0x01);
    const std::vector<ClassEntry> entries = counter.GetEntries();
    // The entries come sorted by name, not in order of adding. Case matters: "Senior" and "senior"
    // are separate classes, with the capital letter first, and the empty name leads.
    EXPECT_EQ(entries, (std::vector<ClassEntry>{{"", 1}, {"Junior", 1}, {"Senior", 2}, {"senior", 1}}));
    EXPECT_EQ(ClassText(entries, 3), "senior (1)");
    // A competitor without a class still makes a real entry, so its text keeps the count, unlike
    // the empty text for a bad index.
    EXPECT_EQ(ClassText(entries, 0), " (1)");
    // Indices outside the entries answer an empty entry.
    for (int index : {-1, 4, 1000}) {
        // With four entries, 4 is the first index past the end.
        EXPECT_EQ(ClassText(entries, index), "");
        EXPECT_EQ(ClassName(entries, index), "");
    }
}

TEST(GroupRunSelectionTest, TheNewRunMenuOffersTheVisibleGroupsOfTheEventInListOrder) {
    // Each record holds its id, its parent, its flags and its name; an event has kNoItem as
    // parent. Karts stands before Seniors although its id is higher, so sorting by id would fail
    // the checks below.
    const std::vector<EventRecord> events = {
        {kMeeting, kNoItem, 0, "Meeting"},      {0x80000012, kMeeting, 0, "Karts"},
        {kOther, kNoItem, 0, "Other"},          {0x80000021, kOther, 0, "Elsewhere"},
        {0x80000013, kMeeting, 0x01, "Hidden"}, {kSeniors, kMeeting, 0, "Seniors"},
    };
    const std::vector<MenuGroup> groups = NewRunGroups(events, kMeeting);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Karts");
    // Commands count up from 32000 over the offered groups alone: Karts gets 32000, Hidden is
    // skipped, Seniors gets 32001. A command therefore has meaning only together with the list it
    // was made from.
    EXPECT_EQ(groups[0].command, 32000u);
    EXPECT_EQ(groups[1].name, "Seniors");
    EXPECT_EQ(groups[1].command, 32001u) << "the hidden group takes no number";
    EXPECT_EQ(GroupOfCommand(groups, 32001), kSeniors);
    // 32002 is the first number after the last group, and the heading's own command must not
    // resolve to a group either.
    for (DWORD nothing : {DWORD{0}, kGroupHeading, DWORD{32002}})
        EXPECT_EQ(GroupOfCommand(groups, nothing), kNoItem) << nothing;
    EXPECT_TRUE(NewRunGroups(events, 0x80000099).empty()) << "an event without groups";
    // The events themselves have kNoItem as parent, so a plain search for children of kNoItem
    // would offer Meeting and Other as groups.
    EXPECT_TRUE(NewRunGroups(events, kNoItem).empty());
}

TEST(GroupRunSelectionTest, ASearchHoldsUntilShowAllOrAClickInTheClassList) {
    using A = CDatabaseFilter::EAction;
    CDatabaseFilter filter;
    struct Step {
        const char* name;
        const char* op;  // "pick", "drag", "search", "showall", "click"
        std::vector<std::string> names;
        A action;
        const char* choice;
        bool searchShown;
    };
    // One filter runs through all steps. An ignored choice leaves the preset untouched: "Junior"
    // picked during the search keeps it empty. Clicking only lifts the wait, and it takes the next
    // pick to filter. Starting or ending a search keeps the preset, here "Junior".
    const Step steps[] = {
        {"two classes filter, the first is the preset",
         "pick",
         {"Senior", "Junior"},
         A::kFilterClasses,
         "Senior",
         false},
        {"no class shows all and clears the preset", "pick", {}, A::kShowAll, "", false},
        {"a choice during a drag is ignored", "drag", {"Junior"}, A::kNothing, "", false},
        {"a search", "search", {}, A::kNothing, "", true},
        {"the class choice waits while the search shows", "pick", {"Junior"}, A::kNothing, "", true},
        {"a click in the class list ends the wait", "click", {}, A::kNothing, "", false},
        {"so the next choice filters", "pick", {"Junior"}, A::kFilterClasses, "Junior", false},
        {"search again", "search", {}, A::kNothing, "Junior", true},
        {"show all ends the search", "showall", {}, A::kNothing, "Junior", false},
        {"and the choice filters again", "pick", {"Rookie"}, A::kFilterClasses, "Rookie", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string op = step.op;
        A action = A::kNothing;
        // Only a class selection returns an action; for the other operations the expected kNothing
        // is just the starting value.
        if (op == "pick" || op == "drag")
            action = filter.OnClassesSelected(step.names, op == "drag");
        else if (op == "search")
            filter.OnSearch();
        else if (op == "showall")
            filter.OnShowAll();
        else
            filter.ClearSearchMark();
        EXPECT_EQ(action, step.action);
        EXPECT_EQ(filter.GetClassChoice(), step.choice);
        EXPECT_EQ(filter.IsSearchShown(), step.searchShown);
    }

    // The pairs: the search pairs every column with the text; the choice repeats the class column.
    const FilterPairs search = SearchPairs({"lgHeader_No", "lgHeader_Last_Name"}, "ahl");
    EXPECT_EQ(search.names, (std::vector<std::string>{"lgHeader_No", "lgHeader_Last_Name"}));
    EXPECT_EQ(search.values, (std::vector<std::string>{"ahl", "ahl"}));
    const FilterPairs classes = ClassPairs({"Senior", "Junior"});
    EXPECT_EQ(classes.names, (std::vector<std::string>{"lgHeader_Class", "lgHeader_Class"}));
    EXPECT_EQ(classes.values, (std::vector<std::string>{"Senior", "Junior"}));
    // The total comes first in the call, then the number shown.
    EXPECT_EQ(DatabaseHeading(5, 2), "You currently have 5 competitors in your database (2 of 5 shown)");
}

TEST(GroupRunSelectionTest, F3TogglesOnlyOnTheShownPageAndTheWindowComesBackWithThePage) {
    EXPECT_TRUE(CDatabaseVisibility::TogglesDatabase(VirtualKey::kF3, true));
    EXPECT_FALSE(CDatabaseVisibility::TogglesDatabase(VirtualKey::kF3, false));
    EXPECT_FALSE(CDatabaseVisibility::TogglesDatabase(VirtualKey::kF2, true));

    CDatabaseVisibility visibility;
    // Left open: hidden, hidden again (the mark stays), back with the page.
    EXPECT_FALSE(visibility.OnPageVisible(false, true));
    // The window is already hidden by now, so this call reports it as closed. Taking that at face
    // value would lose the mark, and the window would not return with the page.
    EXPECT_FALSE(visibility.OnPageVisible(false, false));
    EXPECT_TRUE(visibility.WasVisible());
    EXPECT_TRUE(visibility.OnPageVisible(true, false));
    // Coming back uses up the mark, so the next hiding starts afresh.
    EXPECT_FALSE(visibility.WasVisible());
    // Left closed: stays closed.
    EXPECT_FALSE(visibility.OnPageVisible(false, false));
    // The same two calls as before, but with no mark set, now leave the window closed.
    EXPECT_FALSE(visibility.OnPageVisible(true, false));
}

}  // namespace grouprunselection_test
