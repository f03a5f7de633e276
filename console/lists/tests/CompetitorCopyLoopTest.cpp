// Finding a competitor by car registration and the copy loop over a client fed by a result
// manager: the matches, the questions with their "to all" answers and Cancel, the transponder
// refusals, and the one synchronisation of a pass, read back from what the client sent.
#include <gtest/gtest.h>

#include "console/lists/CompetitorCopyLoop.h"
#include "console/lists/tests/ListsTestSupport.h"

namespace competitor_copy_loop_test {

using datatest::kDatabaseID;
using datatest::kGroupID;
using datatest::kRunID;
using liststest::CompetitorFields;

// Each test feeds the client a fixed set of records and runs one pass through Copy. It then checks
// both the script in `questions`, for what was asked or told, and the edits the client sent.
class CompetitorCopyLoopTest : public liststest::FedClientTest {
protected:
    void SetUp() override {
        FedClientTest::SetUp();
        // Database 10 and 11 share registrations with group members 1 and 2, so copying them is an
        // update, while 12 matches nobody and is an add. 13 carries member 2's transponder 102,
        // and 14 carries 105 of member 3, which has no registration. The "DUP" pair is fed with 6
        // before 5, so taking the first one fed would not pass as the lower id.
        Connect({.database = {{10, "R12", "Ahlberg-New", "", 0, {101}, "12"},
                              {11, "R14", "Brenner-New", "", 0, {102}, "14"},
                              {12, "R20", "Castell", "", 0, {103}, "20"},
                              {13, "R30", "Dalberg", "", 0, {102}, "30"},
                              {14, "R31", "Eklund", "", 0, {105}, "31"},
                              {15, "", "Nobody", "", 0, {}, "99"}},
                 .group = {{1, "R12", "Ahlberg", "", 0, {101}, "12"},
                           {2, "R14", "Brenner", "", 0, {102}, "14"},
                           {3, "", "", "", 0, {105}, ""},
                           {6, "DUP", "Second", "", 0, {}, "6"},
                           {5, "DUP", "First", "", 0, {}, "5"}}});
    }
    // Dereferences the lookup at once, so `id` must be one of the database ids fed in SetUp, 10 to
    // 15.
    const CBaseCompetitor& Source(DWORD id) { return *client.CompetitorFind(kDatabaseID, id); }
    // Copies the database competitors `ids` into the group in one pass.
    CCompetitorCopyLoop Copy(const std::vector<DWORD>& ids, bool withTransponders = true) {
        // A remembered "to all" answer lives in the loop object. A new one for each call means no
        // answer carries over from an earlier pass.
        CCompetitorCopyLoop loop(client, questions, kGroupID, withTransponders);
        for (DWORD id : ids)
            loop.Copy(Source(id));
        EXPECT_TRUE(module.operations.sent.empty()) << "nothing is sent before the pass ends";
        loop.Synchronize();
        return loop;
    }
};

TEST_F(CompetitorCopyLoopTest, ARegistrationMatchesOnlyByItsWholeBytesAndNeverWhenEmpty) {
    struct Case {
        const char* name;
        DWORD owner;
        std::string registration;
        DWORD found;
    };
    const Case cases[] = {
        {"exact", kGroupID, "R12", 1},
        {"another case", kGroupID, "r12", QRV_NO_ID},
        {"a trailing blank", kGroupID, "R12 ", QRV_NO_ID},
        {"two alike: the lower id", kGroupID, "DUP", 5},
        {"empty, though a placeholder has none", kGroupID, "", QRV_NO_ID},
        {"an object without competitors", kRunID, "R12", QRV_NO_ID},
        {"an owner not held", 0x80000999, "R12", QRV_NO_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBaseCompetitor* found = FindByRegistration(client, c.owner, c.registration);
        // A null result is turned into QRV_NO_ID, so one column of the table covers both hits and
        // misses.
        EXPECT_EQ(found != nullptr ? found->GetID() : QRV_NO_ID, c.found);
    }
}

TEST_F(CompetitorCopyLoopTest, ToAllAnswersHoldForTheRestOfThePassAndCancelEndsIt) {
    struct Case {
        const char* name;
        std::deque<int> answers;
        size_t asked;
        std::string sent;
        int remembered;
    };
    // Every row copies 12, 10, 11. Castell (12) is new and asks nothing, so the first answer goes
    // to 10 and the second, if needed, to 11. With yes then no, R12 is modified, R14 is left alone
    // and nothing is remembered.
    const Case cases[] = {
        {"yes to all",
         {QuestionAnswer::kYesToAll},
         1,
         "add R20/Castell modify R12/Ahlberg-New modify R14/Brenner-New",
         QuestionAnswer::kYesToAll},
        {"no to all", {QuestionAnswer::kNoToAll}, 1, "add R20/Castell", QuestionAnswer::kNoToAll},
        {"yes, then no",
         {QuestionAnswer::kYes, QuestionAnswer::kNo},
         2,
         "add R20/Castell modify R12/Ahlberg-New",
         QuestionAnswer::kNone},
        {"cancel keeps what was queued",
         {QuestionAnswer::kCancel},
         1,
         "add R20/Castell",
         QuestionAnswer::kCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script belongs to the fixture, so it is emptied for each row; otherwise `asked`
        // would count the questions of earlier rows too.
        questions = {};
        questions.answers = c.answers;
        const CCompetitorCopyLoop loop = Copy({12, 10, 11});
        EXPECT_EQ(questions.asked.size(), c.asked);
        int messages = 0;
        EXPECT_EQ(Describe(TakeCompetitorEdits(&messages)), c.sent);
        // The bound is two because a pass can hold both adds and modifies; a row with only the add
        // needs fewer.
        EXPECT_LE(messages, 2) << "one message per kind of edit: one synchronisation";
        EXPECT_EQ(loop.GetRemembered(), c.remembered);
        EXPECT_EQ(loop.IsCancelled(), c.remembered == QuestionAnswer::kCancel);
    }
    ASSERT_FALSE(questions.asked.empty());
    // These are the questions of the last row, the cancelled one. The 12 in the text is the racing
    // number of competitor 10, not the id 12, which is Castell.
    EXPECT_EQ(questions.asked[0],
              "Add Competitor to This Group|Car/Bike [12 Ahlberg-New] is already in this group. Do you want "
              "to update it with the copied data?");
    EXPECT_STREQ(CCompetitorCopyLoop::TextsFor(kRunID).caption, "lgMsgError_Add_Comp_This_Run");
}

TEST_F(CompetitorCopyLoopTest, ATransponderHeldByAnotherRegisteredCompetitorRefusesTheCopy) {
    // Dalberg carries Brenner's transponder; Eklund the placeholder's, which has no registration;
    // Nobody has no registration and so matches nothing, not even the placeholder.
    Copy({13, 14, 15});
    // None of the three has a registration that the group holds, so no update question may come
    // up; the clash on the transponder is told, not asked.
    EXPECT_TRUE(questions.asked.empty());
    ASSERT_EQ(questions.told.size(), 1u);
    EXPECT_EQ(questions.told[0],
              "Add Competitor to This Group|Transponder 102 [14 Brenner] is already used in this group, so "
              "the competitor was not added.");
    const std::vector<liststest::SentCompetitor> edits = TakeCompetitorEdits();
    EXPECT_EQ(Describe(edits), "add R31/Eklund add /Nobody");
    ASSERT_EQ(edits.size(), 2u);
    // Eklund keeps 105 although member 3 has it, because only a holder with a registration blocks
    // a copy.
    EXPECT_EQ(edits[0].record.GetTransponder(0), 105u);
    EXPECT_EQ(edits[0].owner, kGroupID);

    // Without transponders nothing clashes: the new competitor comes without any, the updated one
    // keeps its own.
    questions = {};
    // One answer is enough: Dalberg is new to the group and only Brenner-New, with R14, raises the
    // update question.
    questions.answers = {QuestionAnswer::kYes};
    Copy({13, 11}, false);
    EXPECT_TRUE(questions.told.empty());
    const std::vector<liststest::SentCompetitor> plain = TakeCompetitorEdits();
    EXPECT_EQ(Describe(plain), "add R30/Dalberg modify R14/Brenner-New");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].record.GetTransponderCount(), 0);
    EXPECT_EQ(plain[1].record.GetTransponder(0), 102u);
}

}  // namespace competitor_copy_loop_test
