// The merge wizard's item, requirement and finish decisions without a window, over a client fed
// as its result manager: what an addition brings (runs, merges, a group's visible runs, the item
// limit), sources shown by id so that a gone one shows as gone, the filter written back kind-only
// or whole to one source or all, the class list, the event list by year, the requirement lists
// per sort type with the profile's values, and the finish page's calculation proposal.
#include "console/merges/model/MergeRequirementChoices.h"
#include "console/merges/model/MergeSourceChoices.h"

#include <gtest/gtest.h>

#include <map>

#include "console/merges/model/tests/MergesTestSupport.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "platform/tests/CommaLocale.h"

namespace mergesource_test {

using namespace mergestest;
using datatest::kCupID;
using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kRunID;

// Connects CMergeSourceChoices, MergeEventLines, MergeProposeCalculation and
// CMergeRequirementChoices to a client held in memory and checks what they leave in a CMergeInfo.
// The fixture connects the client, adds its runs and only then initialises info from it; later
// changes arrive as messages through fed, and the next call must pick them up. On the requirement
// page values travel in a circle: Show loads them from the info, the setters change the page, and
// Next writes them to the info and a value store. The tests of that page that need no client build
// a bare CMergeInfo and pass a null client for the identifiers.
constexpr DWORD kHeat2 = 0x40000020;
constexpr DWORD kHeat3 = 0x40000021;
constexpr DWORD kHidden = 0x40000022;
// No message in these tests brings this id to the client, so a lookup by it finds nothing, as with
// a source removed elsewhere.
constexpr DWORD kGone = 0x40000099;

// The cup with its group: the data set's run "Heat 1" and merge "Final", two more heats and a
// hidden run in the group, each heat with competitors of its own classes.
class MergeSourceChoicesTest : public ::testing::Test {
protected:
    // The client must hold the group and its runs before info is tied to them, so the
    // initialisation of info comes last. Heat 2 brings the classes Cadet and Senior plus a
    // competitor flagged 0x01, whose class Ghost must not turn up in a class list; Heat 3 stays
    // empty.
    void SetUp() override {
        DataSetFields fields;
        fields.runName = "Heat 1";
        fields.runCompetitors = {{1, "11", "Ash", "Senior"}, {2, "12", "Birch", "Junior"}};
        // The two fields become the last identifiers, with the codes 7 and 8, in the identifier
        // test.
        fields.competitorFields = {{"Club", 0}, {"Team", 0}};
        fed.Connect(fields);
        fed.AddRun(kHeat2, kGroupID, "Heat 2", kRunTypeRace,
                   {Competitor(3, "13", "Cadet"), Competitor(4, "14", "Senior"),
                    Competitor(5, "15", "Ghost", 0, {}, 0x01)});
        fed.AddRun(kHeat3, kGroupID, "Heat 3", kRunTypeRace, {});
        // Sent as a raw message with the deleted flag: the client is told of this run in the same
        // group as the visible heats, so adding the group has something to skip.
        fed.FromServer(DataMessage::kRunAdd, RunBytes(kHidden, kGroupID, "Old", kRunFlagDeleted));
        info.Initialize(&fed.client);
        info.SetEventID(QRV_NO_ID, kGroupID);
    }

    // Declared before info, so it is destroyed after it; info was initialised with a pointer to
    // this client.
    FedClient fed;
    CMergeInfo info;
};

// Best out of follows the number of sources on each addition: 1 after the merge, then 4 once the
// group has brought its three visible runs. Adding a group or run again leaves the list as it is,
// and removing a source does not lower the number.
TEST_F(MergeSourceChoicesTest, AdditionsBringRunsMergesAndAGroupsVisibleRunsOnceAndBestOutOfFollows) {
    CMergeSourceChoices choices(info, &fed.client);
    EXPECT_FALSE(choices.Add(QRV_NO_ID));
    ASSERT_TRUE(choices.Add(kMergeID));
    EXPECT_EQ(info.m_bestOutOf, 1);
    ASSERT_TRUE(choices.Add(kGroupID));
    ASSERT_EQ(choices.Count(), 4) << "the merge and the three visible runs, not the hidden one";
    EXPECT_EQ(choices.Row(1).id, kRunID);
    EXPECT_EQ(choices.Row(2).id, kHeat2);
    EXPECT_EQ(choices.Row(3).id, kHeat3);
    EXPECT_EQ(info.m_bestOutOf, 4);
    choices.Add(kGroupID);
    choices.Add(kHeat2);
    EXPECT_EQ(choices.Count(), 4) << "nothing twice";

    // Row 0 is the merge, so kMergeID is free to be added again below. The returned 0 is a row
    // index in what remains; an emptied list gives -1.
    EXPECT_EQ(choices.Remove(0), 0);
    EXPECT_EQ(choices.Count(), 3);
    EXPECT_EQ(info.m_bestOutOf, 4) << "removing keeps best out of";

    // The 52nd source is refused, yet the addition goes on as usual.
    for (DWORD i = 0; choices.Count() < CMergeInfo::kMaxMergeItems; ++i)
        info.AddMergeItem(0x40001000 + i);
    // The merge left the list above, so the limit refuses it and not the check for duplicates. Add
    // still returns true and sets best out of to the count of 51, which shows that its result does
    // not tell whether the source was stored.
    EXPECT_TRUE(choices.Add(kMergeID));
    EXPECT_EQ(choices.Count(), 51);
    EXPECT_EQ(info.m_bestOutOf, 51);
}

// Info holds only the ids of its sources; Row asks the client for name, type and flags on each
// call. A row already fetched is a copy, so it must be fetched again to show a change.
TEST_F(MergeSourceChoicesTest, SourcesAreLookedUpByIdEveryTimeSoAGoneOneShowsAsGone) {
    CMergeSourceChoices choices(info, &fed.client);
    choices.Add(kHeat2);
    choices.Add(kMergeID);
    // Put straight into info, because the test needs a source whose id the client does not know.
    info.AddMergeItem(kGone);
    SMergeSourceRow heat = choices.Row(0);
    EXPECT_TRUE(heat.found);
    // A source's name is joined with that of its event, here the group; the merge below belongs to
    // the cup and reads "Final - Cup".
    EXPECT_EQ(heat.name, "Heat 2 - Group");
    EXPECT_EQ(heat.runType, kRunTypeRace);
    EXPECT_STREQ(heat.filterKey, "lgLabel_None");
    const SMergeSourceRow merge = choices.Row(1);
    EXPECT_TRUE(merge.found && merge.isMerge);
    EXPECT_EQ(merge.name, "Final - Cup");
    EXPECT_FALSE(choices.Row(2).found);
    EXPECT_TRUE(choices.Row(2).name.empty());

    // A rename elsewhere shows at once.
    fed.FromServer(DataMessage::kRunModify, RunBytes(kHeat2, kGroupID, "Heat 2 (rerun)", kRunFlagHasData));
    heat = choices.Row(0);
    EXPECT_EQ(heat.name, "Heat 2 (rerun) - Group");
    EXPECT_EQ(heat.flags & kRunFlagHasData, kRunFlagHasData);
    // The stored kind is set directly, past SaveFilter, to one that the wizard has no label for;
    // the row then falls back to the label for no filter.
    info.MergeItemGetAt(0)->m_filter = CMergeItem::kFilterField;
    EXPECT_STREQ(choices.Row(0).filterKey, "lgLabel_None") << "a field filter has no entry";
}

// The first argument of SaveFilter is the box for one filter for all, the third asks for the kind
// alone. Without the box only the current source is written, so the order matters: a source must
// be selected before anything can be saved.
TEST_F(MergeSourceChoicesTest, TheFilterIsWrittenKindOnlyOrWholeToTheCurrentSourceOrToAll) {
    CMergeSourceChoices choices(info, &fed.client);
    choices.Add(kGroupID);
    ASSERT_EQ(choices.Count(), 3);

    // Nothing current and one filter per source: nothing is written.
    choices.SaveFilter(false, CMergeItem::kFilterPosition, false, "1", "10");
    EXPECT_EQ(info.MergeItemGetAt(0)->m_filter, CMergeItem::kFilterNone);
    EXPECT_EQ(choices.FilterView(false).kind, CMergeItem::kFilterNone);
    EXPECT_FALSE(choices.FilterEnabled(false));

    choices.SelectSource(1, false);
    EXPECT_EQ(choices.CurrentIndex(), 1);
    EXPECT_TRUE(choices.FilterEnabled(false));
    // Choosing the kind stores the kind alone and shows the values the source has.
    choices.SaveFilter(false, CMergeItem::kFilterPosition, true, "7", "8");
    SMergeFilterView view = choices.FilterView(false);
    EXPECT_EQ(view.kind, CMergeItem::kFilterPosition);
    EXPECT_TRUE(view.rangeShown);
    EXPECT_FALSE(view.classesShown);
    EXPECT_STREQ(view.firstLabelKey, "lgLabel_Max_Pos");
    EXPECT_EQ(view.first, 1);
    EXPECT_EQ(view.second, 20);
    choices.SaveFilter(false, CMergeItem::kFilterPosition, false, "1", "10");
    EXPECT_EQ(info.MergeItemGetAt(1)->m_min, 1);
    EXPECT_EQ(info.MergeItemGetAt(1)->m_max, 10);
    EXPECT_EQ(info.MergeItemGetAt(0)->m_filter, CMergeItem::kFilterNone) << "only the current source";
    // Saving for one source also records that the filters differ; saving with the box ticked sets
    // this to 1.
    EXPECT_EQ(info.m_sameForAll, 0);

    // One filter for all: the shown filter goes to every source; an empty edit is 0, and a min
    // above the max stays as typed.
    choices.SaveFilter(true, CMergeItem::kFilterPoints, false, "", "5");
    EXPECT_EQ(info.m_sameForAll, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.MergeItemGetAt(i)->m_filter, CMergeItem::kFilterPoints);
        EXPECT_EQ(info.MergeItemGetAt(i)->m_min, 0);
        EXPECT_EQ(info.MergeItemGetAt(i)->m_max, 5);
    }
    EXPECT_STREQ(choices.Row(2).filterKey, "lgLabel_Points");
    // The qualified filter has its own mark beside the kind. It is set on each source even when
    // only the kind is written, and going back to no filter must clear it again.
    choices.SaveFilter(true, CMergeItem::kFilterQualified, true);
    EXPECT_EQ(info.MergeItemGetAt(2)->m_qualified, 1);
    choices.SaveFilter(true, CMergeItem::kFilterNone, true);
    EXPECT_EQ(info.MergeItemGetAt(2)->m_qualified, 0);

    // Removing the current source leaves none current; with the box ticked the first one is.
    EXPECT_EQ(choices.Remove(1), 0);
    EXPECT_EQ(choices.CurrentIndex(), -1);
    choices.SelectSource(-1, false);
    EXPECT_EQ(choices.CurrentIndex(), -1);
    choices.SelectSource(-1, true);
    EXPECT_EQ(choices.CurrentIndex(), 0);
    choices.Remove(0);
    EXPECT_EQ(choices.Remove(0), -1) << "the list is empty";
}

// Classes are gathered from the competitors of the sources the filter applies to: Heat 2 alone
// gives Cadet and Senior, and with Heat 1 added Junior joins them. Names found in both runs appear
// once.
TEST_F(MergeSourceChoicesTest, TheClassFilterOffersTheTargetsClassesSortedWithTheStoredOnesTicked) {
    CMergeSourceChoices choices(info, &fed.client);
    choices.Add(kRunID);
    choices.Add(kHeat2);
    choices.SelectSource(1, false);
    choices.SaveFilter(false, CMergeItem::kFilterClass, true);
    SMergeFilterView view = choices.FilterView(false);
    ASSERT_TRUE(view.classesShown);
    EXPECT_EQ(view.classes, (std::vector<std::string>{"Cadet", "Senior"})) << "hidden competitors bring none";
    choices.SaveFilter(false, CMergeItem::kFilterClass, false, "", "", {"Senior"});
    // A class filter is stored as a field name with a list of accepted values.
    EXPECT_EQ(info.MergeItemGetAt(1)->m_field, "class");
    EXPECT_EQ(info.MergeItemGetAt(1)->m_values, (std::vector<std::string>{"Senior"}));

    // With one filter for all, every source's classes are offered.
    view = choices.FilterView(true);
    EXPECT_EQ(view.classes, (std::vector<std::string>{"Cadet", "Junior", "Senior"}));
    // The ticks run parallel to the classes and come from the current source's stored values. Only
    // Senior was stored, so the third entry alone is true, although the other source has no class
    // filter.
    EXPECT_EQ(view.ticked, (std::vector<bool>{false, false, true}));
    choices.SaveFilter(false, CMergeItem::kFilterClass, false, "", "", {});
    EXPECT_TRUE(info.MergeItemGetAt(1)->m_values.empty()) << "unticking all stores no value";
}

// Deleted events and events with a parent stay out of the list. Autumn is added after Spring on
// the same date yet comes first, so events of one year and date are ordered by name.
TEST_F(MergeSourceChoicesTest, TheEventListShowsTopLevelEventsNewestFirstUnderTheirYears) {
    // Each event is written by its own serialiser and sent as a message, so the client takes it in
    // as it would from a server.
    auto addEvent = [&](DWORD id, const std::string& name, DWORD date, BYTE flags, DWORD parent = QRV_NO_ID) {
        CModifyEvent event;
        event.SetID(id);
        event.SetName(name);
        event.SetStartDate(date);
        event.SetFlags(flags);
        event.SetParentEventID(parent);
        fed.FromServer(DataMessage::kEventAdd,
                       Concat({Written([&](CKXBuffer& b) { event.EventToMessage(b); }), Le32(0)}));
    };
    // Both dates are noon UTC in the middle of a year, so no local time zone can move them into
    // another year.
    constexpr DWORD k2025 = 1748779200;  // 1 June 2025
    constexpr DWORD k2026 = 1780315200;  // 1 June 2026
    addEvent(0x80000010, "Spring", k2026, 0);
    addEvent(0x80000011, "Autumn", k2026, 0);
    addEvent(0x80000012, "Summer", k2025, 0);
    addEvent(0x80000013, "Deleted", k2026, 0x01);
    addEvent(0x80000014, "Heats", k2026, 0, 0x80000010);
    // The caller supplies the date format, which keeps the expected texts free of the machine's
    // regional settings. The year headings do not come from it: "d" still stands under 2025.
    const auto lines =
        MergeEventLines(fed.client, [](DWORD date) { return date == k2026 ? "1 June 2026" : "d"; });
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(std::to_string(line.indent) + " " + line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0 2026", "3 Autumn, 1 June 2026", "3 Spring, 1 June 2026",
                                               "0 2025", "3 Summer, d", "0 1970", "3 Cup, d"}));
    // An event line carries its id as data and a year heading -1, so a selected heading can be
    // told from an event.
    EXPECT_EQ(lines[1].data, 0x80000011);
    EXPECT_EQ(lines[0].data, -1);
    // An id below the top level is traced to its topmost parent: Heats gives Spring, the group
    // gives the cup.
    EXPECT_EQ(MergeTopLevelEvent(fed.client, 0x80000014), 0x80000010u);
    EXPECT_EQ(MergeTopLevelEvent(fed.client, kGroupID), kCupID);
    EXPECT_EQ(MergeTopLevelEvent(fed.client, 0x80000777), 0x80000777u) << "an unknown id is taken as it is";
}

// ---- the requirement and finish pages ----

class MapStore : public CMergeValueStore {
public:
    // A missing key gives the default without storing it, so values holds only what was written.
    // The counts and the empty check in the tests below depend on that.
    std::string Read(const char* key, const char* defaultValue) override {
        auto found = values.find(key);
        return found != values.end() ? found->second : defaultValue;
    }
    void Write(const char* key, const std::string& value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

// Keeps the order of the entries, so comparing the result checks both which codes are offered and
// where they stand.
std::vector<int> DataOf(const std::vector<SMergeListEntry>& entries) {
    std::vector<int> data;
    for (const auto& entry : entries)
        data.push_back(entry.data);
    return data;
}

// No requirement (0) comes first and 7 last for each sort type; only the codes between them
// differ. An unknown sort type such as 9 gets just these two.
TEST(MergeRequirementChoicesTest, EachSortTypeOffersItsRequirements) {
    EXPECT_EQ(DataOf(MergeRequirementEntries(CMergeInfo::kSortPractice)), (std::vector<int>{0, 1, 2, 7}));
    EXPECT_EQ(DataOf(MergeRequirementEntries(CMergeInfo::kSortRace)), (std::vector<int>{0, 4, 5, 7}));
    EXPECT_EQ(DataOf(MergeRequirementEntries(CMergeInfo::kSortPoints)), (std::vector<int>{0, 7}));
    EXPECT_EQ(DataOf(MergeRequirementEntries(9)), (std::vector<int>{0, 7}));
    EXPECT_EQ(MergeRequirementEntries(CMergeInfo::kSortRace)[2].text, "lgCombo_QualifiedLapPercDown");
}

TEST_F(MergeSourceChoicesTest, IdentifiersOfferTheFixedKeysAndTheFieldsAndNextWaitsForOne) {
    const auto identifiers = MergeIdentifierEntries(&fed.client);
    // The data codes are not in index order: index 1 holds 15, for example. What is stored is the
    // code, what is selected is the index.
    EXPECT_EQ(DataOf(identifiers), (std::vector<int>{0, 15, 5, 4, 6, 1, 2, 7, 8}));
    EXPECT_EQ(identifiers[8].text, "Team");
    CMergeRequirementChoices page;
    page.SetIdentifiers(identifiers);
    info.m_duplicate = 3;  // the number: not offered
    // Code 3 has no entry, so Show selects nothing rather than some other identifier, and Next
    // refuses until one is chosen.
    page.Show(info);
    EXPECT_EQ(page.IdentifierIndex(), -1);
    MapStore store;
    EXPECT_FALSE(page.Next(info, store));
    // Index 7, counted from 0, happens to hold code 7, the first of the two fields.
    page.SelectIdentifier(7);
    EXPECT_TRUE(page.Next(info, store));
    EXPECT_EQ(info.m_duplicate, 7);
}

// Choosing a requirement reads its value from the store, or a default if the store has none; Next
// writes the value to both the definition and the store. Show takes the opposite way and reads
// from the definition, which is why the "12" returns at the end.
TEST(MergeRequirementChoicesTest, RequirementsTakeTheProfilesValuesAndNextWritesThemBack) {
    struct SCase {
        int sortType;
        int kind;
        const char* value;  // shown from an empty profile
        const char* topX;
    };
    const SCase cases[] = {
        {CMergeInfo::kSortPractice, CMergeInfo::kRequireBestLapPercent, "107", ""},
        {CMergeInfo::kSortPractice, CMergeInfo::kRequireBestLapTopXPercent, "107", "3"},
        {CMergeInfo::kSortRace, CMergeInfo::kRequireLapsPercentUp, "50", ""},
        {CMergeInfo::kSortRace, CMergeInfo::kRequireLapsPercentDown, "50", ""},
        {CMergeInfo::kSortPoints, CMergeInfo::kRequirePosition, "30", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        CMergeInfo info;
        info.m_sortType = c.sortType;
        // Were the definition's value used on selection, "99" would show up in place of the
        // defaults in the table.
        info.m_requirementValue = "99";  // the profile wins when a requirement is chosen
        CMergeRequirementChoices page;
        page.SetIdentifiers(MergeIdentifierEntries(nullptr));
        page.Show(info);
        EXPECT_EQ(page.Kind(), CMergeInfo::kRequireNone);
        EXPECT_FALSE(page.ValueShown());
        EXPECT_FALSE(page.DropEnabled());
        MapStore store;
        const auto& entries = page.Requirements();
        // Looks the entry up by its code, since its index depends on the sort type;
        // SelectRequirement wants the index.
        const auto at =
            std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.data == c.kind; });
        page.SelectRequirement(static_cast<int>(at - entries.begin()), store);
        EXPECT_EQ(page.Value(), c.value);
        EXPECT_TRUE(page.ValueShown());
        EXPECT_TRUE(page.DropEnabled());
        EXPECT_EQ(page.TopXShown(), c.kind == CMergeInfo::kRequireBestLapTopXPercent);
        if (page.TopXShown()) {
            EXPECT_EQ(page.TopX(), c.topX);
        }
        page.SetValue("12");
        page.SetDropNotQualified(true);
        ASSERT_TRUE(page.Next(info, store));
        EXPECT_EQ(info.m_requirement, c.kind);
        // The box says drop while the field says keep, so a ticked box is stored as 0.
        EXPECT_EQ(info.m_keepNotQualified, 0);
        // The top X percentage stores its percentage and its X under separate keys, the others a
        // single value.
        EXPECT_EQ(store.values.size(), page.TopXShown() ? 2u : 1u);
        if (c.kind == CMergeInfo::kRequirePosition) {
            // A position is kept as a number in a field of its own, so the percentage text stays
            // untouched.
            EXPECT_EQ(info.m_notQualifiedFrom, 12);
            EXPECT_EQ(info.m_requirementValue, "99") << "the position leaves the value";
            EXPECT_EQ(store.values["Position"], "12");
        } else {
            EXPECT_EQ(info.m_requirementValue, "12");
        }
        // Shown again, the definition's values come back.
        page.Show(info);
        EXPECT_EQ(page.Kind(), c.kind);
        EXPECT_EQ(page.Value(), "12");
        EXPECT_TRUE(page.DropNotQualified());
    }
}

// The percentage is kept as typed, comma or point, for the server reads both; a box that holds no
// number keeps the page from going on, so nothing is stored in part.
TEST(MergeRequirementChoicesTest, TypedPercentagesAreKeptAsTypedAndNonNumbersHoldThePage) {
    // Gives the test a comma as decimal sign, and must live through all the cases.
    CommaDesktop desktop;
    struct SCase {
        int kind;
        const char* value;
        const char* topX;
        const char* refusedLabel;  // null: Next goes on
    };
    const SCase cases[] = {
        {CMergeInfo::kRequireBestLapPercent, "106,5", "", nullptr},
        {CMergeInfo::kRequireBestLapPercent, "106.5", "", nullptr},
        {CMergeInfo::kRequireBestLapPercent, "106%", "", "lgLabel_Perc_BestTm"},
        {CMergeInfo::kRequireBestLapPercent, "1.000,5", "", "lgLabel_Perc_BestTm"},
        {CMergeInfo::kRequireBestLapTopXPercent, "110,25", "3", nullptr},
        {CMergeInfo::kRequireBestLapTopXPercent, "110,25", "3,5", "lgLabel_Top_X"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.topX);
        CMergeInfo info;
        info.m_sortType = CMergeInfo::kSortPractice;
        CMergeRequirementChoices page;
        page.SetIdentifiers(MergeIdentifierEntries(nullptr));
        page.SelectIdentifier(0);
        page.Show(info);
        MapStore store;
        const auto& entries = page.Requirements();
        const auto at =
            std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.data == c.kind; });
        page.SelectRequirement(static_cast<int>(at - entries.begin()), store);
        page.SetValue(c.value);
        page.SetTopX(c.topX);
        const char* label = nullptr;
        std::string typed;
        // The same check decides both calls: when it finds a box to complain about, Next must
        // refuse.
        EXPECT_EQ(page.FindUnreadableNumber(label, typed), c.refusedLabel != nullptr);
        EXPECT_EQ(page.Next(info, store), c.refusedLabel == nullptr);
        if (c.refusedLabel != nullptr) {
            EXPECT_STREQ(label, c.refusedLabel);
            // All boxes are checked before the first write. With "110,25" and "3,5" the good
            // percentage must not reach the store either.
            EXPECT_TRUE(store.values.empty());
        } else {
            EXPECT_EQ(info.m_requirementValue, c.value);
        }
    }
}

// Two cases are kept apart. A kind the page cannot edit is shown as none, and Next then replaces
// it with none; a kind it knows but the sort type does not offer leaves nothing selected, and Next
// refuses.
TEST(MergeRequirementChoicesTest, KindsThePageCannotEditOrTheSortTypeLacksAreShownAsNoneOrNothing) {
    CMergeInfo info;
    info.m_sortType = CMergeInfo::kSortPractice;
    info.m_requirement = CMergeInfo::kRequireMinimumLaps;
    CMergeRequirementChoices page;
    page.SetIdentifiers(MergeIdentifierEntries(nullptr));
    page.Show(info);
    EXPECT_EQ(page.Kind(), CMergeInfo::kRequireNone);
    MapStore store;
    ASSERT_TRUE(page.Next(info, store));
    EXPECT_EQ(info.m_requirement, CMergeInfo::kRequireNone);

    info.m_requirement = CMergeInfo::kRequireBestLapPercent;
    info.m_sortType = CMergeInfo::kSortRace;  // changed on the general page
    page.Show(info);
    EXPECT_EQ(page.RequirementIndex(), -1);
    EXPECT_FALSE(page.ValueShown());
    EXPECT_FALSE(page.Next(info, store)) << "stays until a requirement is chosen";
}

TEST(MergeRequirementChoicesTest, BestOutOfShowsForAverageAndSumAndIsCappedAtTheSources) {
    CMergeInfo info;
    for (DWORD i = 0; i < 4; ++i)
        info.AddMergeItem(0x40000100 + i);
    CMergeRequirementChoices page;
    page.SetIdentifiers(MergeIdentifierEntries(nullptr));
    MapStore store;
    info.m_bestOutOf = 2;
    page.Show(info);
    // With the box hidden, Next must leave the stored 2 alone and not write the number of sources.
    EXPECT_FALSE(page.BestOutOfShown()) << "best result (min)";
    ASSERT_TRUE(page.Next(info, store));
    EXPECT_EQ(info.m_bestOutOf, 2);

    info.m_calculateType = CMergeInfo::kCalculateSum;
    page.Show(info);
    EXPECT_TRUE(page.BestOutOfShown());
    EXPECT_EQ(page.BestOutOf(), "4") << "a new merge proposes every source";
    EXPECT_EQ(page.SourceCount(), 4);
    // Having a merge id is what makes the merge a stored one; until then Show proposes 4, the
    // source count, over the 2 in the definition.
    info.m_mergeId = 0x20000005;
    page.Show(info);
    EXPECT_EQ(page.BestOutOf(), "2") << "a stored merge shows its own";
    // A number above the 4 sources is cut to 4, an empty box becomes 0, and 3 is kept.
    for (const auto& [typed, stored] :
         std::vector<std::pair<std::string, int>>{{"9", 4}, {"", 0}, {"3", 3}}) {
        page.SetBestOutOf(typed);
        ASSERT_TRUE(page.Next(info, store));
        EXPECT_EQ(info.m_bestOutOf, stored) << typed;
    }
}

// The sources pile up from step to step, so each new one without a result turns the answer to
// false until it gets one. Runs and merges are judged by their flags in the client at the time of
// the call.
TEST_F(MergeSourceChoicesTest, CalculationIsProposedWhenEverySourceStillThereHoldsAResult) {
    EXPECT_TRUE(MergeProposeCalculation(info, &fed.client)) << "no sources";
    info.AddMergeItem(kGone);
    EXPECT_TRUE(MergeProposeCalculation(info, &fed.client)) << "a gone source does not count";
    info.AddMergeItem(kHeat2);
    EXPECT_FALSE(MergeProposeCalculation(info, &fed.client)) << "a run without results";
    fed.FromServer(DataMessage::kRunModify, RunBytes(kHeat2, kGroupID, "Heat 2", kRunFlagHasData));
    EXPECT_TRUE(MergeProposeCalculation(info, &fed.client));
    info.AddMergeItem(kMergeID);
    EXPECT_FALSE(MergeProposeCalculation(info, &fed.client)) << "a merge not calculated";
    CModifyMerge calculated;
    calculated.SetID(kMergeID);
    calculated.SetEventID(kCupID);
    calculated.SetName("Final");
    // This flag makes the merge count as calculated here; id, event and name stay the same.
    calculated.SetFlags(kMergeFlagEditorClears);
    fed.ModifyMerge(calculated);
    EXPECT_TRUE(MergeProposeCalculation(info, &fed.client));
}

}  // namespace mergesource_test
