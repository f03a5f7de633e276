// What the run and merge result lists and the announcements decide, without a window: colours and
// pictures of rows, the menus' check marks and greyed entries, the positions of merge rows after a
// move or a removal, tie marks, setups, the announcement's priority; and, on a client fed by a
// recording module, that a command over several competitors goes out in one synchronisation.
#include <gtest/gtest.h>

#include "console/lists/CompetitorListRules.h"
#include "console/lists/MergePositionModel.h"
#include "console/lists/ResultBands.h"
#include "console/lists/ResultListRules.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"

namespace resultlists_test {

// Calls the rules behind the result lists directly with small tables, and compares menus as one
// line of text so that order, marks and greying are checked together. The last test goes through a
// client instead: Connect gives it a run, a rule sends edits, and TakeCompetitorEdits reads them
// back and empties the recording for the next step. Command numbers have a meaning only within
// their own menu: 34003 is Modify in the run menu and Print Results in the merge menu.
constexpr COLORREF W = RGB(255, 255, 255);
constexpr COLORREF G = CResultBands::kBandColour;
constexpr COLORREF kText = RGB(0, 0, 0);

TEST(ResultListRulesTest, RaceBandsAndLinesFollowTheLapGroups) {
    // The count changes at indexes 2 and 5. Bands flip there and the lines sit there, so a line
    // falls on each band edge as long as the row above has laps.
    const std::vector<int> laps = {10, 10, 9, 9, 9, 8};
    EXPECT_EQ(CResultBands::Build(laps, W), (std::vector<COLORREF>{W, W, G, G, G, W}));
    EXPECT_EQ(CResultBands::Separators(laps), (std::vector<int>{2, 5})) << "above the third and sixth row";
    // 0 laps then 3: the band changes, but a line needs laps above it.
    EXPECT_EQ(CResultBands::Build({0, 3}, W), (std::vector<COLORREF>{W, G}));
    EXPECT_TRUE(CResultBands::Separators({0, 3}).empty());
}

// Background and text are decided separately. A qualification of 0 replaces the band and the text
// colour, while a missing registration replaces the text colour alone and wins over the greyed
// text. Without a band for the row, the list background passed in is used.
TEST(ResultListRulesTest, RowColoursBandsOutsideRowsAndMissingRegistrations) {
    struct Case {
        const char* name;
        std::vector<COLORREF> bands;
        int row;
        unsigned qualification;
        bool noRegistration;
        COLORREF background;
        COLORREF text;
    };
    const Case cases[] = {
        {"a race row on its band", {W, G}, 1, 1, false, G, kText},
        {"not a race: no bands, the list background", {}, 1, 1, false, W, kText},
        {"a row drawn before its band is known", {W}, 3, 1, false, W, kText},
        {"outside the qualification",
         {W, G},
         1,
         0,
         false,
         CResultBands::kOutsideBackground,
         CResultBands::kOutsideText},
        {"no registration: red", {W, G}, 1, 1, true, G, CResultBands::kUnregisteredText},
        {"no registration on a greyed row: still red",
         {W, G},
         0,
         0,
         true,
         CResultBands::kOutsideBackground,
         CResultBands::kUnregisteredText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COLORREF background = 0;
        COLORREF text = 0;
        CResultBands::RowColours(c.bands, c.row, c.qualification, c.noRegistration, W, kText, background,
                                 text);
        EXPECT_EQ(background, c.background);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ResultListRulesTest, MarkersAndCorrectionPictures) {
    struct Case {
        const char* name;
        bool markerColumn;
        int marker;
        bool penalty;
        bool positionCorrected;
        int picture;
    };
    // Picture indexes start at 0, so marker n shows picture n - 1, and -1 means no picture. A
    // missing marker column is decided first, even against corrections; then a penalty or position
    // correction; the marker's own number comes last.
    const Case cases[] = {
        {"marker 0: none", true, 0, false, false, -1},
        {"marker 1: the first picture", true, 1, false, false, 0},
        {"marker 3: picture 2", true, 3, false, false, 2},
        {"marker 10: picture 9", true, 10, false, false, 9},
        {"past the pictures: none", true, 12, false, false, -1},
        {"a penalty mark wins over the marker", true, 3, true, false, CResultBands::kCorrectionPicture},
        {"a position correction wins over the marker", true, 4, false, true,
         CResultBands::kCorrectionPicture},
        {"no marker column: no pictures at all", false, 3, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CResultBands::RowPicture(c.markerColumn, c.marker, c.penalty, c.positionCorrected),
                  c.picture);
    }
    // A correction counts whatever its sign, so -1 lap marks the cell just as half a point does.
    // No time correction is set here, which leaves the total time cell unmarked.
    CModifyCompetitor corrected;
    corrected.SetLapsCorrection(-1);
    corrected.SetPointsCorrection(0.5);
    EXPECT_TRUE(CResultBands::CellCorrected("lgHeader_Laps", corrected));
    EXPECT_TRUE(CResultBands::CellCorrected("lgHeader_Points", corrected));
    EXPECT_FALSE(CResultBands::CellCorrected("lgHeader_TotalTm", corrected));
    EXPECT_FALSE(CResultBands::CellCorrected("lgHeader_Name", corrected));
}

// "text[command]" per entry, "*" for a check mark, "(g)" greyed, "(d)" default, "-" a separator,
// sub-menus in braces.
std::string Describe(const std::vector<CResultMenuEntry>& menu) {
    std::string text;
    for (const CResultMenuEntry& entry : menu) {
        text += text.empty() ? "" : " | ";
        if (entry.IsSeparator()) {
            text += "-";
            continue;
        }
        text += entry.text;
        if (entry.command != 0)
            text += "[" + std::to_string(entry.command) + "]";
        text += std::string(entry.checked ? "*" : "") + (entry.grayed ? "(g)" : "") +
                (entry.isDefault ? "(d)" : "");
        if (!entry.sub.empty())
            text += " {" + Describe(entry.sub) + "}";
    }
    return text;
}

TEST(ResultListRulesTest, DeleteAndEditKeysActTheOtherListKeysAreTakenTheRestPassOn) {
    const unsigned none = static_cast<unsigned>(Qt::NoModifier);
    const unsigned control = static_cast<unsigned>(Qt::ControlModifier);
    const unsigned shift = static_cast<unsigned>(Qt::ShiftModifier);
    struct Case {
        int key;
        unsigned modifiers;
        bool taken;
        DWORD command;
    };
    // Three outcomes: taken with a command, taken with command 0, which uses the key up without
    // doing anything, and not taken, which leaves it to others. The modifiers count as well:
    // Insert edits only with Shift here, and A is taken only with Control.
    const Case cases[] = {
        {Qt::Key_Delete, none, true, CompetitorCommand::kAccelDelete},
        {Qt::Key_Return, none, true, CompetitorCommand::kAccelEdit},
        {Qt::Key_Insert, shift, true, CompetitorCommand::kAccelEdit},
        {Qt::Key_Insert, none, true, 0},  // add: nothing in a result list
        {Qt::Key_A, control, true, 0},    // select all: nothing either
        {Qt::Key_Down, none, false, 0},
        {Qt::Key_A, none, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        const ResultListRules::SResultListKey action = ResultListRules::KeyAction(c.key, c.modifiers);
        EXPECT_EQ(action.taken, c.taken);
        EXPECT_EQ(action.command, c.command);
    }
}

// The number of selected rows and the competitor are separate arguments. The names and the check
// mark need exactly one row and a competitor for it; the number alone chooses between the
// singular, plural and list-only menus.
TEST(ResultListRulesTest, RunMenuTicksTheStateOfOneCompetitorOnly) {
    CModifyCompetitor competitor;
    competitor.SetLastName("Ahlberg");
    competitor.SetStatus(kCompetitorDnfYes);
    EXPECT_EQ(Describe(ResultListRules::RunMenu(1, &competitor)),
              "&Modify Ahlberg\t(Enter)[34003](d) | &Delete Ahlberg\t(Delete)[34004] | - | Active[34005] | "
              "DNS[34006] | DNF {Move to Bottom[34007](g)(d) | - | Yes[34008]* | No[34009]} | "
              "DQ {Move to Bottom[34010](g)(d) | - | Yes[34011] | No[34012]} | - | "
              "Penalties and Corrections[34015] | - | Print Results[34017] | Export Results[34018] | - | "
              "Change Column Settings[34016]");
    competitor.SetStatus(kCompetitorDqNo);
    // This entry lies inside the DQ sub-menu, so FindEntry has to search below the top level.
    EXPECT_TRUE(ResultListRules::FindEntry(ResultListRules::RunMenu(1, &competitor), 34012)->checked);

    // The competitor passed still has a DQ status, so it is the count of three that keeps the
    // check mark away.
    const std::string three = Describe(ResultListRules::RunMenu(3, &competitor));
    EXPECT_EQ(three.find('*'), std::string::npos) << three;
    // rfind with start position 0 can match only at the very beginning, which makes this a test
    // for a prefix.
    EXPECT_EQ(three.rfind("Modify Competitors[34003](d) | Remove Competitors[34004]", 0), 0u) << three;
    // Nothing selected: the list commands only.
    EXPECT_EQ(Describe(ResultListRules::RunMenu(0, nullptr)),
              "Print Results[34017] | Export Results[34018] | - | Change Column Settings[34016]");
    // One row whose competitor left the run: no name, so the entries name the competitor, not a
    // gap; nothing ticked.
    const std::string gone = Describe(ResultListRules::RunMenu(1, nullptr));
    EXPECT_EQ(gone.find('*'), std::string::npos);
    EXPECT_EQ(gone.rfind("&Modify Competitor\t(Enter)[34003](d) | &Delete Competitor\t(Delete)[34004]", 0),
              0u)
        << gone;

    // The way back from a clicked command to the status it sets. -1 stands for a command that sets
    // none, so a caller has to test for it before storing the result.
    EXPECT_EQ(ResultListRules::StateOfCommand(34008), kCompetitorDnfYes);
    EXPECT_EQ(ResultListRules::StateOfCommand(34012), kCompetitorDqNo);
    EXPECT_EQ(ResultListRules::StateOfCommand(34007), -1) << "a sub-menu's title sets nothing";
}

TEST(ResultListRulesTest, MergeMenuGreysTheListCommandsUntilCalculated) {
    EXPECT_EQ(Describe(ResultListRules::MergeMenu(0, nullptr, false)),
              "Print Results[34003](g) | Export Results[34014](g) | - | Change Column Settings[34012](g)");
    EXPECT_EQ(Describe(ResultListRules::MergeMenu(2, nullptr, true)),
              "Modify Competitors[34000](d) | Remove Competitors[34001] | - | Print Results[34003] | "
              "Export Results[34014] | - | Change Column Settings[34012]");
    // The two flags work together: the second alone enables nothing, and the first alone enables
    // only Add. Modify stays the default entry even while greyed.
    EXPECT_EQ(
        Describe(ResultListRules::AnnouncementsMenu(false, true)),
        "Add Announcement[34000](g) | Modify Announcement[34001](g)(d) | Delete Announcement[34002](g)");
    EXPECT_EQ(Describe(ResultListRules::AnnouncementsMenu(true, false)),
              "Add Announcement[34000] | Modify Announcement[34001](g)(d) | Delete Announcement[34002](g)");
}

// Rows 101..106 at positions 1..6, listed in the order given.
std::vector<SMergePlace> Rows(const std::vector<DWORD>& order) {
    std::vector<SMergePlace> rows;
    for (DWORD id : order)
        rows.push_back({id, static_cast<WORD>(id - 100)});
    return rows;
}

TEST(ResultListRulesTest, AMovedMergeRowShiftsTheRowsBetweenByTheirStoredPositions) {
    struct Case {
        const char* name;
        std::vector<DWORD> listOrder;
        DWORD dragged;
        WORD position;
        std::vector<SMergePlace> changes;
    };
    const std::vector<DWORD> byPosition = {101, 102, 103, 104, 105, 106};
    // A list sorted by name: the stored positions decide, not the places in the list.
    const std::vector<DWORD> byName = {104, 106, 101, 105, 103, 102};
    // Move returns only the rows whose position changes, the shifted ones in list order and the
    // dragged one last, and the comparison depends on that order. Sorted by name, moving 105 from
    // 5 to 2 shifts the rows stored at 2 to 4, met in the list as 104, 103, 102. Row 106 stands
    // between them in no position that matters and stays out.
    const Case cases[] = {
        {"5 onto position 2: 2, 3, 4 move down",
         byPosition,
         105,
         2,
         {{102, 3}, {103, 4}, {104, 5}, {105, 2}}},
        {"2 onto position 5: 3, 4, 5 move up", byPosition, 102, 5, {{103, 2}, {104, 3}, {105, 4}, {102, 5}}},
        {"sorted by name, 5 onto 2", byName, 105, 2, {{104, 5}, {103, 4}, {102, 3}, {105, 2}}},
        {"sorted by name, 2 onto 5", byName, 102, 5, {{104, 3}, {105, 4}, {103, 2}, {102, 5}}},
        {"onto its own position: nothing", byPosition, 103, 3, {}},
        {"an unknown row: nothing", byPosition, 999, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMergePositionModel::Move(Rows(c.listOrder), c.dragged, c.position), c.changes);
    }
}

TEST(ResultListRulesTest, RemovedMergeRowsLeaveTheRestNumberedWithoutGaps) {
    // Removing positions 2 and 4 of six, the rows listed in another order than their positions.
    EXPECT_EQ(CMergePositionModel::Renumber(Rows({106, 101, 104, 103, 102, 105}), {102, 104}),
              (std::vector<SMergePlace>{{101, 1}, {103, 2}, {105, 3}, {106, 4}}));
    // Rows of equal position keep the order they came in.
    EXPECT_EQ(CMergePositionModel::Renumber({{7, 3}, {5, 1}, {6, 3}}, {}),
              (std::vector<SMergePlace>{{5, 1}, {7, 2}, {6, 3}}));
}

TEST(ResultListRulesTest, TiesMergeKindsAndSetups) {
    // Totals 30, 25, 25, 20, 0, 0: the two 25s are tied, the zeros are not.
    const std::vector<double> totals = {30, 25, 25, 20, 0, 0};
    std::vector<bool> tied;
    // A total is compared with its direct neighbours only, so the list has to be in order of
    // totals for equal ones to meet. The first and last rows have no neighbour on one side and
    // pass nullopt, which keeps the index within the vector and cannot be mistaken for a total of
    // 0.
    for (std::size_t i = 0; i < totals.size(); ++i)
        tied.push_back(CMergePositionModel::IsTied(
            totals[i], i > 0 ? std::optional<double>(totals[i - 1]) : std::nullopt,
            i + 1 < totals.size() ? std::optional<double>(totals[i + 1]) : std::nullopt));
    EXPECT_EQ(tied, (std::vector<bool>{false, true, true, false, false, false}));

    // Two flags decide: kMergeFlagEditorClears has to be set and kMergeFlagCalculate has to be
    // clear, so a fresh request makes the earlier result count as not calculated.
    EXPECT_TRUE(CMergePositionModel::IsCalculated(kMergeFlagEditorClears));
    EXPECT_FALSE(CMergePositionModel::IsCalculated(kMergeFlagEditorClears | kMergeFlagCalculate))
        << "a calculation asked for again";
    EXPECT_FALSE(CMergePositionModel::IsCalculated(0));
    EXPECT_EQ(CMergePositionModel::SetupName(kMergeKindPractice), "MergePracticeQualify");
    EXPECT_EQ(CMergePositionModel::SetupName(kMergeKindRace), "MergeRace");
    EXPECT_EQ(CMergePositionModel::TemplateName(kMergeKindPoints), "MergePoints.PMT");
    EXPECT_EQ(CMergePositionModel::SetupName(kMergeKindNone), "");
    EXPECT_EQ(CMergePositionModel::TemplateName(kMergeKindNone), "");
    // Both forms of run name header are dropped, with and without a position suffix, and the
    // remaining columns keep their order.
    EXPECT_EQ(CMergePositionModel::WithoutRunNames(
                  {"lgHeader_Pos", "lgHeader_RunName_Pos1", "lgHeader_Name", "lgHeader_RunName2"}),
              (std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name"}));
}

TEST(ResultListRulesTest, AnAnnouncementIsStoredNormalOrWithItsOwnPriority) {
    // A null announcement stands for a new one and gets the normal priority. For a stored one its
    // own value comes back unchanged, even 4, so confirming an edit does not reset it.
    EXPECT_EQ(ResultListRules::PriorityOnOK(nullptr), kAnnouncementNormal) << "a new one";
    CModifyAnnouncement stored;
    stored.SetPriority(4);
    EXPECT_EQ(ResultListRules::PriorityOnOK(&stored), 4) << "kept, though the list has no entry for it";
    stored.SetPriority(kAnnouncementUrgent);
    EXPECT_EQ(ResultListRules::PriorityOnOK(&stored), kAnnouncementUrgent);
    // The ids are joined by commas without blanks, in the order given; no ids give an empty
    // filter.
    EXPECT_EQ(ResultListRules::PrintFilter({}), "");
    EXPECT_EQ(ResultListRules::PrintFilter({7, 12}), "7,12");
}

class ResultCommandsTest : public liststest::FedClientTest {};

TEST_F(ResultCommandsTest, ACommandOnSeveralCompetitorsIsOneSynchronisation) {
    using datatest::kRunID;
    clienttest::DataSetFields fields;
    fields.runCompetitors = {{11, "A1", "Ahlberg"}, {12, "B2", "Berg"}, {13, "C3", "Castell"}};
    // Has to come before the commands, which look the competitors up in the run the client holds.
    // Connect also empties the recording at its end, so the messages counted below come from the
    // commands alone.
    Connect(fields);

    // The result counts the competitors found, 3 of the 4 ids, as 99 is not in the run.
    EXPECT_EQ(ResultListRules::SetResultState(client, kRunID, {11, 12, 99, 13}, kCompetitorDqYes), 3)
        << "a competitor the run does not hold is skipped";
    int messages = 0;
    const std::vector<liststest::SentCompetitor> states = TakeCompetitorEdits(&messages);
    EXPECT_EQ(messages, 1);
    // Stops the test on a wrong count; with an empty list the loop below would pass without
    // checking anything.
    ASSERT_EQ(states.size(), 3u);
    for (const auto& edit : states)
        EXPECT_EQ(edit.record.GetStatus(), kCompetitorDqYes);

    ResultListRules::RemoveFromRun(client, kRunID, {12, 13});
    // Describe is the fixture's own here: inside a test of this class the inherited member hides
    // the menu version above. A removal carries only the id, so no name can be shown.
    EXPECT_EQ(Describe(TakeCompetitorEdits(&messages)), "remove 12 remove 13");
    EXPECT_EQ(messages, 1);
    // The answer follows the order asked for, without the unknown 99. 13 is still held although
    // its removal was just sent: nothing has been fed back to the client since, and sending alone
    // leaves its data as it was.
    EXPECT_EQ(ResultListRules::HeldCompetitors(client, kRunID, {13, 99, 11}), (std::vector<DWORD>{13, 11}));
}

}  // namespace resultlists_test
