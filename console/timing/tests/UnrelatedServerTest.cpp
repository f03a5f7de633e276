// The timing page's record changes with a real timing server: the four ways a placeholder
// competitor (no car registration, the server's answer to a transponder nobody holds) becomes a
// real one, a typed number's registration kept unique, the result list's competitor commands, and
// the panel's clearing of a run's results with the new-run menu's groups. Each change goes out in
// one synchronisation and is read back from the mirror once the server has sent it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "console/timing/ResultMenuModel.h"
#include "console/timing/TimingCommands.h"
#include "console/timing/UnrelatedRules.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace unrelatedserver_test {

using clienttest::ClientModule;
using Result = UnrelatedAssign::EResult;
// Owner id for database competitors: the tests pass it to Add in the place where a run's or
// group's id otherwise goes.
constexpr DWORD kDatabase = 0x80000000;

// Each test gets its own server with one meeting, the group "Seniors" in it and the run "Heat 1"
// in that group. The helpers write through Client() and then pump until the change shows in the
// mirror, so a test can use a returned id at once.
class UnrelatedServerTest : public clienttest::RMServerTest {
protected:
    // The application object comes before the server. A fatal failure while starting the server
    // ends SetUp before a record is added. The three adds run from the outside in, because each
    // needs the id of its parent.
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTrack(servertest::kQuietDecoders));
        meeting = AddEvent("Meeting", QRV_NO_ID);
        group = AddEvent("Seniors", meeting);
        run = AddRun("Heat 1", group);
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    // The flags are set before the event is sent, so an event meant to be hidden from the new-run
    // menu is never listed without its flag.
    DWORD AddEvent(const std::string& name, DWORD parent, BYTE flags = 0) {
        return Data().AddEvent(name, parent, [flags](CModifyEvent& event) { event.SetFlags(flags); });
    }
    DWORD AddRun(const std::string& name, DWORD owner) {
        return Data().AddRun(name, owner, [](CModifyRun& run) {
            run.SetRunType(kRunTypeRace);
            run.SetFlags(kRunFlagsNew);
        });
    }
    // A competitor of `owner`; an empty registration makes a hidden placeholder.
    DWORD Add(DWORD owner, const std::string& registration, const std::string& number,
              std::vector<DWORD> transponders, std::function<void(CModifyCompetitor&)> more = {}) {
        // The record is filled in field by field and goes out with the Synchronize below; nothing
        // set after that call would be part of this change.
        CModifyCompetitor* competitor = Client().CompetitorGetNew(owner);
        competitor->SetCarRegistration(registration);
        // "R-12" gives the driver registration "D-R-12", while a placeholder has neither
        // registration.
        competitor->SetDriverRegistration(registration.empty() ? "" : "D-" + registration);
        competitor->SetNumber(number);
        competitor->SetLastName(number.empty() ? "" : "Driver " + number);
        // Starting out hidden lets the tests see that an assignment takes the flag away again.
        if (registration.empty())
            competitor->SetFlags(kCompetitorHidden);
        // The position in the list is the transponder slot: {5001, 5009} puts 5001 in slot 0 and
        // 5009 in slot 1.
        for (size_t i = 0; i < transponders.size(); ++i)
            competitor->SetTransponder(static_cast<int>(i), transponders[i]);
        // Runs after the standard fields, so a test can override any of them as well as add
        // others.
        if (more)
            more(*competitor);
        Client().Synchronize();
        // 0 stands for no transponder, which is what slot 0 is compared with when the list is
        // empty.
        const DWORD first = transponders.empty() ? 0 : transponders[0];
        // Finds the new record by its content: registration, number and first transponder.
        // Placeholders in one run share an empty registration and number, so only the transponder
        // tells 5001 from 5002. Keep the three together unique within an owner, or the first match
        // in the list is returned.
        auto find = [&]() -> CBaseCompetitor* {
            for (CBaseCompetitor* found = Client().CompetitorGetHead(owner); found != nullptr;
                 found = Client().CompetitorGetNext(owner))
                if (found->GetCarRegistration() == registration && found->GetTransponder(0) == first &&
                    found->GetNumber() == number)
                    return found;
            return nullptr;
        };
        PumpUntil([&] { return find() != nullptr; }, "competitor " + number + " did not come back");
        // The id is read from the record in the mirror. If the search still finds nothing, the
        // caller gets QRV_NO_ID instead of a null dereference.
        return find() != nullptr ? find()->GetID() : QRV_NO_ID;
    }
    // Looks the record up afresh on each call. The tests keep ids across a synchronisation and
    // fetch the pointer again afterwards; the result is null once the record is gone.
    CBaseCompetitor* Get(DWORD owner, DWORD id) { return Client().CompetitorFind(owner, id); }
    // Hidden placeholders count too, as nothing is filtered out. GetNext is given the owner but no
    // position, so the client keeps the place in the walk.
    int Count(DWORD owner) {
        int count = 0;
        for (CBaseCompetitor* found = Client().CompetitorGetHead(owner); found != nullptr;
             found = Client().CompetitorGetNext(owner))
            ++count;
        return count;
    }
    void WaitFor(const std::function<bool()>& done, const std::string& what) { PumpUntil(done, what); }

    DWORD meeting = QRV_NO_ID;
    DWORD group = QRV_NO_ID;
    DWORD run = QRV_NO_ID;
};

// The last argument of ToRunCompetitor says whether the target has passings. With false the
// placeholder absorbs the target and the target's record is removed; with true both records stay
// and exchange their identities.
TEST_F(UnrelatedServerTest, APlaceholderTakesOverARunCompetitorOrSwapsWithOne) {
    const DWORD placeholder = Add(run, "", "", {5001});
    // The minimum lap time is there to show that a take-over carries over more than the name and
    // number.
    const DWORD twelve =
        Add(run, "R-12", "12", {1201}, [](CModifyCompetitor& c) { c.SetMinimumLapTime(42000000); });
    EXPECT_EQ(UnrelatedAssign::ToRunCompetitor(Client(), run, placeholder, placeholder, false),
              Result::kItself);
    EXPECT_EQ(UnrelatedAssign::Message(Result::kItself).first,
              "The unrelated transponder cannot be assigned to itself. Choose a competitor.");

    // Number 12 has no passings: the placeholder becomes number 12 and the old record goes.
    ASSERT_EQ(UnrelatedAssign::ToRunCompetitor(Client(), run, placeholder, twelve, false), Result::kDone);
    // The placeholder's id survives and the target's disappears, so the passings stored under the
    // placeholder need not move. Waiting for both halves keeps the checks below from reading a
    // partly updated mirror.
    WaitFor([&] { return Get(run, twelve) == nullptr && Get(run, placeholder)->GetNumber() == "12"; },
            "the take-over did not come back");
    const CBaseCompetitor* taken = Get(run, placeholder);
    EXPECT_EQ(taken->GetCarRegistration(), "R-12");
    EXPECT_EQ(taken->GetTransponders(), std::vector<DWORD>{5001}) << "its own transponder and passings";
    EXPECT_EQ(taken->GetMinimumLapTime(), 42000000);
    EXPECT_EQ(taken->GetFlags() & kCompetitorHidden, 0);

    // Number 30 has passings of its own: the two swap; a target of two transponders is refused.
    const DWORD second = Add(run, "", "", {5002});
    const DWORD thirty = Add(run, "R-30", "30", {3001});
    const DWORD pair = Add(run, "R-31", "31", {3101, 3102});
    // The refusal must leave the placeholder as it was, since the next line uses the same one for
    // the swap with number 30.
    EXPECT_EQ(UnrelatedAssign::ToRunCompetitor(Client(), run, second, pair, true), Result::kCannotSwitch);
    EXPECT_EQ(UnrelatedAssign::ToRunCompetitor(Client(), run, second, thirty, true), Result::kDone);
    // An empty number on the old number 30 shows that the exchange went both ways; a take-over
    // would have removed that record.
    WaitFor([&] { return Get(run, second)->GetNumber() == "30" && Get(run, thirty)->GetNumber().empty(); },
            "the swap did not come back");
    EXPECT_EQ(Get(run, second)->GetTransponders(), std::vector<DWORD>{5002});
    EXPECT_EQ(Get(run, thirty)->GetTransponders(), std::vector<DWORD>{3001}) << "the old transponder stays";
    EXPECT_TRUE(Get(run, thirty)->GetCarRegistration().empty()) << "a placeholder now";
    EXPECT_EQ(Get(run, thirty)->GetFlags() & kCompetitorHidden, 0) << "and visible";
}

// The last argument of ToGroupCompetitor decides whether the group's record takes the
// placeholder's transponders. The run's record keeps the placeholder's own in either case.
TEST_F(UnrelatedServerTest, AGroupOrDatabaseCompetitorIsTakenOnceAndTheGroupFollows) {
    const DWORD placeholder = Add(run, "", "", {5001, 5009});
    // The same car is entered in the group and in the run under one registration, so assigning the
    // group's record would enter it in the run twice.
    const DWORD inRun = Add(group, "G-1", "1", {101});
    Add(run, "G-1", "1", {101});
    // Three transponders against the placeholder's two show that the group's list is replaced and
    // not merged: {201, 202, 203} becomes {5001, 5009}, with nothing left over in the third slot.
    const DWORD member = Add(group, "G-2", "2", {201, 202, 203});
    EXPECT_EQ(UnrelatedAssign::ToGroupCompetitor(Client(), run, placeholder, group, inRun, true),
              Result::kAlreadyInRun);
    // Without a group the member cannot be looked up, so the call fails and the placeholder stays
    // free for the assignment that follows.
    EXPECT_EQ(UnrelatedAssign::ToGroupCompetitor(Client(), run, placeholder, QRV_NO_ID, member, true),
              Result::kFailed);
    ASSERT_EQ(UnrelatedAssign::ToGroupCompetitor(Client(), run, placeholder, group, member, true),
              Result::kDone);
    // The run's and the group's records both change, so the wait covers both before either is
    // checked.
    WaitFor(
        [&] {
            return Get(run, placeholder)->GetCarRegistration() == "G-2" &&
                   Get(group, member)->GetTransponders() == std::vector<DWORD>{5001, 5009};
        },
        "the group assignment did not come back");
    EXPECT_EQ(Get(run, placeholder)->GetTransponders(), (std::vector<DWORD>{5001, 5009}));

    // Not ticked: the group keeps its transponders.
    const DWORD other = Add(run, "", "", {5002});
    const DWORD third = Add(group, "G-3", "3", {301});
    ASSERT_EQ(UnrelatedAssign::ToGroupCompetitor(Client(), run, other, group, third, false), Result::kDone);
    WaitFor([&] { return Get(run, other)->GetCarRegistration() == "G-3"; }, "the second assignment");
    EXPECT_EQ(Get(group, third)->GetTransponders(), std::vector<DWORD>{301});

    // The database: a competitor new to the group gets a group copy, one already there none.
    Add(kDatabase, "DB-1", "41", {4101});
    // G-3 entered the run through the assignment just above, so the refusal below depends on that
    // change having come back.
    Add(kDatabase, "G-3", "3", {301});
    const DWORD fromDatabase = Add(run, "", "", {5003});
    // The database competitor is named by registration and not by id; one that nobody holds gives
    // kFailed.
    EXPECT_EQ(UnrelatedAssign::ToDatabaseCompetitor(Client(), run, fromDatabase, "nobody"), Result::kFailed);
    EXPECT_EQ(UnrelatedAssign::ToDatabaseCompetitor(Client(), run, fromDatabase, "G-3"),
              Result::kAlreadyInRun);
    // Taken before the assignment, so that the check at the end proves exactly one copy was added
    // to the group.
    const int groupSize = Count(group);
    ASSERT_EQ(UnrelatedAssign::ToDatabaseCompetitor(Client(), run, fromDatabase, "DB-1"), Result::kDone);
    WaitFor(
        [&] {
            // Given a string instead of an id, CompetitorFind searches by car registration. The
            // group copy has an id the test does not know, so this is the way to reach it.
            return Client().CompetitorFind(group, std::string("DB-1")) != nullptr &&
                   Get(run, fromDatabase)->GetCarRegistration() == "DB-1";
        },
        "the database assignment did not come back");
    EXPECT_EQ(Get(run, fromDatabase)->GetNumber(), "41");
    EXPECT_EQ(Client().CompetitorFind(group, std::string("DB-1"))->GetTransponders(),
              std::vector<DWORD>{5003})
        << "the placeholder's transponder, not the database's";
    EXPECT_EQ(Count(group), groupSize + 1);
}

TEST_F(UnrelatedServerTest, ATypedNumberGetsARegistrationNobodyHolds) {
    const DWORD placeholder = Add(run, "", "", {5001});
    const CCrc16 crc;
    // The key the first tick count gives is taken in the database: the next tick's is used.
    const std::string taken = UnrelatedAssign::NumberKey(crc, "7", 100);
    // Number 70 and transponder 7001 have nothing in common with the typed 7, so the registration
    // is the only thing that collides.
    Add(kDatabase, taken, "70", {7001});
    // The clock stands still at 100 throughout. GiveNumber must therefore count on by itself after
    // a collision; if it only asked the clock again, it would get the same taken key each time.
    DWORD ticks = 100;
    ASSERT_EQ(UnrelatedAssign::GiveNumber(Client(), run, placeholder, "7", [&] { return ticks; }),
              Result::kDone);
    WaitFor([&] { return Get(run, placeholder)->GetNumber() == "7"; }, "the number did not come back");
    const CBaseCompetitor* seven = Get(run, placeholder);
    // The key for "7" at tick 100 is held in the database, so the one for 101 is expected.
    EXPECT_EQ(seven->GetCarRegistration(), UnrelatedAssign::NumberKey(crc, "7", 101));
    EXPECT_NE(seven->GetCarRegistration(), taken);
    EXPECT_EQ(seven->GetDriverRegistration(), "D" + seven->GetCarRegistration());
    EXPECT_EQ(seven->GetFlags() & kCompetitorHidden, 0);
    // The key consists of lower-case hexadecimal digits only; npos means that no other character
    // was found.
    EXPECT_EQ(seven->GetCarRegistration().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Client().CompetitorFind(group, seven->GetCarRegistration()), nullptr) << "the run's only";

    // For the group too: the next runs know the car, with its transponder.
    const DWORD another = Add(run, "", "", {5002});
    const int groupSize = Count(group);
    // The final true also puts the competitor into the group. The call for number 7 left it out,
    // and the group was not touched.
    ASSERT_EQ(UnrelatedAssign::GiveNumber(
                  Client(), run, another, "8", [&] { return ticks; }, true),
              Result::kDone);
    WaitFor([&] { return Count(group) == groupSize + 1 && Get(run, another)->GetNumber() == "8"; },
            "the group's competitor did not come back");
    const CBaseCompetitor* eight = Get(run, another);
    // The two records have different owners and are linked by their registration, so the run's key
    // is used to find the group's.
    const CBaseCompetitor* inGroup = Client().CompetitorFind(group, eight->GetCarRegistration());
    ASSERT_NE(inGroup, nullptr);
    EXPECT_EQ(inGroup->GetNumber(), "8");
    EXPECT_EQ(inGroup->GetTransponders(), std::vector<DWORD>{5002});
}

TEST_F(UnrelatedServerTest, ResultListCommandsChangeTheSelectedCompetitors) {
    // A has an individual start by laps, C one by total time and B none, so clearing the starts is
    // tried on both kinds.
    const DWORD a = Add(run, "A", "1", {101}, [](CModifyCompetitor& c) { c.SetGridSourceLaps(2); });
    const DWORD b = Add(run, "B", "2", {201});
    const DWORD c = Add(run, "C", "3", {}, [](CModifyCompetitor& m) { m.SetGridSourceTotalTime(5000000); });
    // Each command copies the mirror's record: the next one waits for the last to come back.
    CResultMenuModel::SetStatus(Client(), run, {a, b}, kCompetitorDnfYes);
    WaitFor(
        [&] {
            return Get(run, a)->GetStatus() == kCompetitorDnfYes &&
                   Get(run, b)->GetStatus() == kCompetitorDnfYes;
        },
        "the status did not come back");
    CResultMenuModel::SetHidden(Client(), run, {b}, true);
    WaitFor([&] { return (Get(run, b)->GetFlags() & kCompetitorHidden) != 0; },
            "the hiding did not come back");
    // The change is relative: from no correction, -1 gives a laps correction of -1.
    CResultMenuModel::AddLaps(Client(), run, {a}, -1);
    WaitFor([&] { return Get(run, a)->GetLapsCorrection() == -1; }, "the lap did not come back");
    // Clearing starts takes every start of the run, selected or not.
    CResultMenuModel::ClearStarts(Client(), run);
    WaitFor(
        [&] {
            return !CResultMenuModel::HasIndividualStart(*Get(run, a)) &&
                   !CResultMenuModel::HasIndividualStart(*Get(run, c));
        },
        "the starts were not cleared");
    // Splitting: C has no transponder and stays; A leaves its passings to a placeholder.
    EXPECT_EQ(CResultMenuModel::MakeUnrelated(Client(), run, {a, c}), 1);
    // Three competitors and the one split off make four. The old id of A is now the placeholder,
    // recognised by its empty registration.
    WaitFor([&] { return Get(run, a)->GetCarRegistration().empty() && Count(run) == 4; }, "the split");
    // The split gave the car a new record whose id is not returned, so it is found by its
    // registration.
    const CBaseCompetitor* moved = Client().CompetitorFind(run, std::string("A"));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->GetID(), a);
    EXPECT_EQ(moved->GetTransponder(0, true), 0u) << "its transponder stays with the passings";
    EXPECT_EQ(Get(run, a)->GetTransponders(), std::vector<DWORD>{101});
    // An empty registration sends A to the unrelated list. B is still hidden from the step above
    // and yet goes to the editor, so being hidden does not make a placeholder. The id 0xFFFF0
    // matches no competitor and is dropped from both lists.
    const CResultMenuModel::SEditPlan plan = CResultMenuModel::PlanEdit(Client(), run, {b, a, 0xFFFF0});
    EXPECT_EQ(plan.editor, std::vector<DWORD>{b});
    EXPECT_EQ(plan.unrelated, std::vector<DWORD>{a});
}

TEST_F(UnrelatedServerTest, ClearResultsResetsTheRunButNeverOneBeingTimed) {
    // Each value is set to something other than zero, so that a field the clearing missed would
    // show. The position correction is the one expected to survive.
    const DWORD a = Add(run, "A", "1", {101}, [](CModifyCompetitor& c) {
        c.SetTotalTimeCorrection(1000);
        c.SetBestLapTimeCorrection(-20);
        c.SetLapsCorrection(1);
        c.SetPointsCorrection(2.5);
        c.SetGridSourceLaps(3);
        c.SetGridSourceTotalTime(70);
        c.SetStatus(kCompetitorDqYes);
        c.SetPositionCorrection(4);
    });
    CModifyAnnouncement* note = Client().AnnouncementGetNew(run);
    ASSERT_NE(note, nullptr);
    note->SetText("Drive-through for car 1");
    CRun* held = Client().RunFind(run);
    // The new flags are added to those the run already has. Running is what makes ClearResults
    // refuse; the data flag is one of the things it must reset later.
    Client().RunGetModify(held)->SetFlags(
        static_cast<WORD>(held->GetFlags() | kRunFlagRunning | kRunFlagHasData));
    Client().Synchronize();
    WaitFor(
        [&] {
            return Client().AnnouncementGetHead(run) != nullptr &&
                   (Client().RunFind(run)->GetFlags() & 2) != 0;
        },
        "the announcement and the start did not come back");

    EXPECT_EQ(TimingCommands::ClearResults(Client(), run), TimingCommands::EClear::kRunActive);
    EXPECT_EQ(TimingCommands::ClearResults(Client(), QRV_NO_ID), TimingCommands::EClear::kNoRun);
    // Fetched again instead of reusing the pointer from before the synchronisation, so the flags
    // are those the server sent back.
    held = Client().RunFind(run);
    // Only the running flag is removed. The data flag stays set, so the wait after the clearing
    // shows that ClearResults itself took it off.
    Client().RunGetModify(held)->SetFlags(static_cast<WORD>(held->GetFlags() & ~kRunFlagRunning));
    Client().Synchronize();
    WaitFor([&] { return (Client().RunFind(run)->GetFlags() & kRunFlagRunning) == 0; }, "the stop");
    EXPECT_NE(Get(run, a)->GetLapsCorrection(), 0) << "the refusal changed nothing";

    ASSERT_EQ(TimingCommands::ClearResults(Client(), run), TimingCommands::EClear::kDone);
    // The announcement, the competitor's status and the run's data flag are three different
    // records, so the wait needs all of them.
    WaitFor(
        [&] {
            return Client().AnnouncementGetHead(run) == nullptr && Get(run, a)->GetStatus() == 0 &&
                   (Client().RunFind(run)->GetFlags() & kRunFlagHasData) == 0;
        },
        "the cleared results did not come back");
    const CBaseCompetitor* cleared = Get(run, a);
    EXPECT_EQ(cleared->GetTotalTimeCorrection(), 0);
    EXPECT_EQ(cleared->GetBestLapTimeCorrection(), 0);
    EXPECT_EQ(cleared->GetLapsCorrection(), 0);
    EXPECT_EQ(cleared->GetPointsCorrection(), 0.0);
    // Both sources of an individual start, 3 laps and a total time of 70, must be gone for this to
    // be false.
    EXPECT_FALSE(CResultMenuModel::HasIndividualStart(*cleared));
    EXPECT_EQ(cleared->GetPositionCorrection(), 4) << "the corrected position stays";
}

TEST_F(UnrelatedServerTest, TheNewRunMenuOffersTheVisibleGroupsByName) {
    AddEvent("Juniors", meeting);
    // The flag 0x01 keeps this group out of the menu although it belongs to the meeting.
    AddEvent("Archived", meeting, 0x01);
    // The inner call makes another meeting and its id becomes the parent, so "Open" must not turn
    // up among this meeting's groups.
    AddEvent("Open", AddEvent("Other meeting", QRV_NO_ID));
    std::vector<std::string> names;
    for (const TimingCommands::SGroup& shown : TimingCommands::GroupsOf(Client(), meeting))
        names.push_back(shown.name);
    // "Seniors" was made first, in SetUp, yet comes second: the order is by name and not by
    // creation.
    EXPECT_EQ(names, (std::vector<std::string>{"Juniors", "Seniors"}));
    EXPECT_TRUE(TimingCommands::GroupsOf(Client(), QRV_NO_ID).empty());
}

}  // namespace unrelatedserver_test
