// The starting grid list's model on a client fed by the test as its result manager: the rows a
// load gives for stored positions (gaps of up to 10 as empty places), the editing operations as a
// table of row orders, and what one synchronisation sends; and which options the wizard's
// options page enables for each method.
#include "console/merges/model/StartingGridModel.h"

#include <gtest/gtest.h>

#include "console/merges/model/StartingGridWizardChoices.h"
#include "console/merges/model/tests/MergesTestSupport.h"

namespace starting_grid_model_test {

using namespace mergestest;
using datatest::kGroupID;
constexpr DWORD kGridRun = 0x40000009;
// Marks an empty place in the expected row lists, where it stands in the same vector as competitor
// IDs.
constexpr DWORD E = CStartingGridModel::kEmpty;

// Each stored entry is a pair of competitor ID and stored position, so {3, 5} is competitor 3 on
// place 5. The expected rows hold IDs in grid order.
struct ArrangeCase {
    const char* name;
    std::vector<CStartingGridModel::Stored> stored;
    std::vector<DWORD> rows;
};

// The gap counts the missing places between two neighbours: 1 and 12 leave 2 to 11 free, ten
// places that stay as rows, while 1 and 13 leave eleven and all of them go. A position of 0 means
// no place and sorts last without a gap. A shared position is settled by the lower ID, so 5 and 4,
// both on place 2, come out as 4, 5.
TEST(StartingGridModelArrange, OrdersByStoredPositionAndKeepsSmallGapsAsEmptyPlaces) {
    const std::vector<ArrangeCase> cases = {
        {"1, 2, 5: two empty places", {{3, 5}, {1, 1}, {2, 2}}, {1, 2, E, E, 3}},
        {"1, 12: a gap of 10 stays", {{1, 1}, {2, 12}}, {1, E, E, E, E, E, E, E, E, E, E, 2}},
        {"1, 13: a gap of 11 closes", {{1, 1}, {2, 13}}, {1, 2}},
        {"3, 4: nothing above the first", {{1, 3}, {2, 4}}, {1, 2}},
        {"none last, no gap after 7", {{1, 0}, {2, 7}, {3, 0}}, {2, 1, 3}},
        {"a shared position keeps both", {{5, 2}, {4, 2}, {1, 1}}, {1, 4, 5}},
        {"empty run", {}, {}},
    };
    for (const ArrangeCase& c : cases)
        EXPECT_EQ(CStartingGridModel::Arrange(c.stored), c.rows) << c.name;
}

class StartingGridModelTest : public ::testing::Test {
protected:
    // The run has to be fed before Load, which builds the rows from what the client holds at that
    // moment.
    void SetUp() override {
        fed.Connect();
        // Positions 1, 2, 5 and one without; H is hidden; C2 carries a comment.
        CModifyCompetitor second = Competitor(2, "C2", "B", 2);
        // The comment travels as an additional field of the competitor record, so it has to be set
        // before the record goes into the run.
        second.SetAddData(CStartingGridModel::kCommentIndex, "12 laps");
        // The hidden competitor is stored on position 3, inside the gap between 2 and 5. If Load
        // took it in, the first of the two empty rows would hold ID 6.
        fed.AddRun(kGridRun, kGroupID, "Final", 2,
                   {Competitor(1, "C1", "A", 1), second, Competitor(3, "C5", "A", 5),
                    Competitor(4, "C0", "B", 0), Competitor(6, "H", "A", 3, {}, kCompetitorHidden)});
        // Takes away the messages sent so far, so that a test which reads them after Synchronize
        // sees those of its own edits.
        fed.TakeSent();
        model.Initialize(&fed.client, kGridRun);
        model.Load();
    }

    // Declared before the model, which is given a pointer to its client: members are destroyed in
    // reverse order, so the client outlives the model.
    FedClient fed;
    CStartingGridModel model;
};

TEST_F(StartingGridModelTest, LoadsTheVisibleCompetitorsWithTheirPlacesAndComments) {
    // Competitor 4 has position 0 and follows directly after 3, with no empty row between them.
    EXPECT_EQ(model.GetRows(), (std::vector<DWORD>{1, 2, E, E, 3, 4}));
    using M = CStartingGridModel;
    // Rows count from 0 and places from 1, so row 1 shows place 2.
    EXPECT_EQ(model.GetText(1, M::kColumnPlace), "2");
    EXPECT_EQ(model.GetText(1, M::kColumnNumber), "C2");
    EXPECT_EQ(model.GetText(1, M::kColumnClass), "B");
    EXPECT_EQ(model.GetText(1, M::kColumnComment), "12 laps");
    // The test asks just that the name contains the competitor's own text and leaves its exact
    // layout open.
    EXPECT_NE(model.GetText(1, M::kColumnName).find("C2"), std::string::npos);
    // An empty place shows nothing, not even its number, yet the row after it counts it.
    for (int column = 0; column < M::kColumnCount; ++column)
        EXPECT_EQ(model.GetText(2, column), "") << column;
    EXPECT_EQ(model.GetText(4, M::kColumnPlace), "5");
    EXPECT_EQ(model.GetDragLabel(0), "C1 " + model.GetText(0, M::kColumnName));

    CStartingGridModel unknown;
    // No run with this ID was fed. Load then has to end with an empty grid and not fail.
    unknown.Initialize(&fed.client, 0x40000077);
    unknown.Load();
    EXPECT_EQ(unknown.GetRowCount(), 0);
}

// Move takes the row out first and then inserts it at the target index. Moving row 1 onto 4 turns
// 1, 2, E, E, 3, 4 into 1, E, E, 3, 4 and then puts 2 at index 4, which gives 1, E, E, 3, 2, 4.
TEST_F(StartingGridModelTest, EditsRearrangeTheRows) {
    struct EditCase {
        const char* name;
        std::function<bool(CStartingGridModel&)> edit;
        // The value the edit should return: false for a refused one. Invert's result is not looked
        // at, so its lambdas return true themselves.
        bool done;
        std::vector<DWORD> rows;
    };
    // Start: 1, 2, E, E, 3, 4.
    const std::vector<EditCase> cases = {
        {"drag row 1 onto 4", [](auto& m) { return m.Move(1, 4); }, true, {1, E, E, 3, 2, 4}},
        {"drag row 4 onto 1", [](auto& m) { return m.Move(4, 1); }, true, {1, 3, 2, E, E, 4}},
        {"drop on itself", [](auto& m) { return m.Move(1, 1); }, true, {1, 2, E, E, 3, 4}},
        {"onto an empty place", [](auto& m) { return m.Move(0, 2); }, true, {2, E, 1, E, 3, 4}},
        {"an empty place cannot be dragged", [](auto& m) { return m.Move(2, 0); }, false, {1, 2, E, E, 3, 4}},
        {"invert all",
         [](auto& m) {
             // -1 stands for all rows. Empty places are turned round like competitors, so they
             // stay in the middle here.
             m.Invert(-1);
             return true;
         },
         true,
         {4, 3, E, E, 2, 1}},
        {"invert top 3",
         [](auto& m) {
             // Only the first three rows, 1, 2, E, are reversed to E, 2, 1; the rows from index 3
             // on keep their order.
             m.Invert(3);
             return true;
         },
         true,
         {E, 2, 1, E, 3, 4}},
        {"invert top 0",
         [](auto& m) {
             m.Invert(0);
             return true;
         },
         true,
         {1, 2, E, E, 3, 4}},
        {"invert top 999",
         [](auto& m) {
             // A count beyond the six rows acts as the whole grid and gives the same order as -1.
             m.Invert(999);
             return true;
         },
         true,
         {4, 3, E, E, 2, 1}},
        {"invert below -1",
         [](auto& m) {
             // Of the negative values tried, only -1 means all rows; -2 changes nothing.
             m.Invert(-2);
             return true;
         },
         true,
         {1, 2, E, E, 3, 4}},
        {"send row 0 to back", [](auto& m) { return m.SendToBack(0); }, true, {2, E, E, 3, 4, 1}},
        {"send the last to back", [](auto& m) { return m.SendToBack(5); }, true, {1, 2, E, E, 3, 4}},
        {"nothing selected", [](auto& m) { return m.SendToBack(-1); }, false, {1, 2, E, E, 3, 4}},
        {"insert before row 1", [](auto& m) { return m.InsertEmptyRow(1); }, true, {1, E, 2, E, E, 3, 4}},
        {"delete an empty place", [](auto& m) { return m.DeleteEmptyRow(3); }, true, {1, 2, E, 3, 4}},
        {"a competitor is no empty place",
         [](auto& m) { return m.DeleteEmptyRow(0); },
         false,
         {1, 2, E, E, 3, 4}},
        {"remove a competitor", [](auto& m) { return m.RemoveCompetitor(1); }, true, {1, E, E, 3, 4}},
        {"remove on an empty place",
         [](auto& m) { return m.RemoveCompetitor(2); },
         false,
         {1, 2, E, E, 3, 4}},
        {"comment on an empty place",
         [](auto& m) { return m.SetComment(2, "x"); },
         false,
         {1, 2, E, E, 3, 4}},
    };
    // A copy of the loaded order, because the edits change the model's own rows.
    const std::vector<DWORD> start = model.GetRows();
    for (const EditCase& c : cases) {
        // Puts the loaded order back before each case, so no case depends on the one before it.
        model.SetRows(start);
        EXPECT_EQ(c.edit(model), c.done) << c.name;
        EXPECT_EQ(model.GetRows(), c.rows) << c.name;
    }
}

TEST_F(StartingGridModelTest, SynchronizeWritesEveryPlaceAndCommentInOneSynchronisation) {
    model.Move(5, 0);             // C0 to the pole
    // Row 2 is C2 only because the move above pushed it down from row 1; the order of these edits
    // matters.
    model.RemoveCompetitor(2);    // C2 off the grid: it keeps its stored place
    model.SetComment(0, "pole");  // rows: 4, 1, E, E, 3
    model.Synchronize();
    const std::vector<Sent> sent = fed.TakeSent();
    // Keyed by competitor ID, so the comparison does not depend on the order of the records in the
    // message.
    std::map<DWORD, std::pair<int, std::string>> written;
    for (const SentCompetitor& c : ReadCompetitors(sent)) {
        EXPECT_EQ(c.owner, kGridRun);
        written[c.record.GetID()] = {c.record.GetStartPosition(),
                                     c.record.GetAdditionalField(CStartingGridModel::kCommentIndex)};
    }
    // Places come from the row index plus one, with empty rows counted: competitor 3 is in row 4
    // and is written with 5. Competitor 2 must be absent, since a record for it would overwrite
    // its stored place.
    const std::map<DWORD, std::pair<int, std::string>> expected = {
        {4, {1, "pole"}}, {1, {2, ""}}, {3, {5, ""}}};
    EXPECT_EQ(written, expected);
    // Three competitors changed, yet they have to share one modify message.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Sent& s) { return s.code == DataMessage::kCompetitorsModify; }),
              1);
}

TEST(StartingGridWizardChoices, MethodsEnableTheirOptions) {
    std::vector<int> order;
    // The list order is not the numeric order: code 3 comes before 2, so an index in the list
    // cannot be used as a method code.
    for (const auto& entry : startinggrid::kMethods)
        order.push_back(entry.code);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2, 4}));

    struct Case {
        BYTE method;
        bool onlyInRun;
        bool byClass;
        bool qualifiedOnly;
    };
    // For methods 0 and 1 the qualified option goes off once onlyInRun is set, while byClass
    // depends on the method alone. The other methods are tried without onlyInRun.
    const std::vector<Case> cases = {
        {0, false, true, true},  {0, true, true, false},  {1, false, false, true},  {1, true, false, false},
        {2, false, true, false}, {3, false, true, false}, {4, false, false, false},
    };
    for (const Case& c : cases) {
        const startinggrid::OptionStates states = startinggrid::EnabledOptions(c.method, c.onlyInRun);
        EXPECT_EQ(states.byClass, c.byClass) << int(c.method) << c.onlyInRun;
        EXPECT_EQ(states.qualifiedOnly, c.qualifiedOnly) << int(c.method) << c.onlyInRun;
    }
    using startinggrid::ShowsCopyStartOffset;
    // The one combination here that shows the option. Each of the four checks after it changes a
    // single argument and must hide it.
    EXPECT_TRUE(ShowsCopyStartOffset(0, true, startinggrid::kRunHasResults, startinggrid::kRunTypeRace));
    EXPECT_FALSE(ShowsCopyStartOffset(1, true, startinggrid::kRunHasResults, startinggrid::kRunTypeRace));
    EXPECT_FALSE(ShowsCopyStartOffset(0, true, 0, startinggrid::kRunTypeRace));
    EXPECT_FALSE(ShowsCopyStartOffset(0, true, startinggrid::kRunHasResults, startinggrid::kRunTypeQualify));
    EXPECT_FALSE(ShowsCopyStartOffset(0, false, startinggrid::kRunHasResults, startinggrid::kRunTypeRace));
    EXPECT_TRUE(startinggrid::ForcesCompetitorsInRun(startinggrid::kRunTimed));
    EXPECT_FALSE(startinggrid::CompetitorsInRunEnabled(0, 0));
    EXPECT_TRUE(startinggrid::HidesSourceTree(2, 3));
    EXPECT_FALSE(startinggrid::HidesSourceTree(0, 3));
    // The limit itself counts as reached: 9999 is too early and 10000 enables the button. With the
    // first argument true it stays disabled even at 20000.
    EXPECT_FALSE(startinggrid::FinishCancelEnabled(false, 9999));
    EXPECT_TRUE(startinggrid::FinishCancelEnabled(false, 10000));
    EXPECT_FALSE(startinggrid::FinishCancelEnabled(true, 20000));
}

}  // namespace starting_grid_model_test
