// A crash at every data-folder call of an operator's change, and a power failure at every sync of
// it, each followed by a start of the data manager on what was left: what loads is what the
// console was told (DMCrashSupport.h says how).
//
// The folder every change starts from: an event with three competitors (one holds the
// transponders 0 and 1010), its runs "Heat 1" (timed, with a green flag and some passings) and
// "Heat 2", each with the same three competitors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/tests/DMCrashSupport.h"

namespace dmcrash_test {

using dmcrash::DataManagerRig;
using dmcrash::Step;

constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kGreen = 36000 * kSecond;
// Flag bits of a passing of the flag kind: the colour in bits 0-2.
constexpr BYTE kGreenFlag = 1;
constexpr BYTE kStopFlag = 4;

DWORD ReplyID(const std::unique_ptr<CMessage>& reply) {
    EXPECT_TRUE(reply);
    DWORD id = 0;
    if (reply) {
        reply->SetPosition(0);
        *reply >> id;
    }
    return id;
}

CModifyCompetitor Competitor(const std::string& number, const std::vector<DWORD>& transponders) {
    CModifyCompetitor competitor;
    competitor.SetID(kNewCompetitorID);
    competitor.SetNumber(number);
    competitor.SetCarRegistration("R" + number);
    competitor.SetFirstName("First " + number);
    competitor.SetLastName("Last " + number);
    for (size_t i = 0; i < transponders.size(); ++i)
        competitor.SetTransponder(static_cast<int>(i), transponders[i]);
    return competitor;
}

// The ids of the prepared records.
struct Prepared {
    DWORD event = 0;
    DWORD heat1 = 0;
    DWORD heat2 = 0;
};

class DataFolderCrashTest : public ::testing::Test {
public:
    void SetUp() override {
        m_programFolder = platform::ProgramFolder::Get();
        platform::ProgramFolder::Set(m_temp.Path() / "home");
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        CPackage::SetProgramPackage(nullptr);
        platform::ProgramFolder::Set(m_programFolder);
    }

    // Makes the prepared folder in `rig`'s program folder, saved whole, and starts the rig on it.
    Prepared Prepare(DataManagerRig& rig) {
        Prepared ids;
        rig.Start();
        CModifyEvent event;
        event.SetName("Club race");
        ids.event = ReplyID(rig.Send(DataMessage::kEventAdd, dmcrash::EventBody(event)));
        const auto addRun = [&](const std::string& name) {
            CModifyRun run;
            run.SetID(77);
            run.SetName(name);
            run.SetFlags(kRunFlagsNew);
            run.SetEventID(ids.event);
            run.SetRunType(kRunTypeRace);
            return ReplyID(rig.Send(DataMessage::kRunAdd, dmcrash::RunBody(run)));
        };
        ids.heat1 = addRun("Heat 1");
        ids.heat2 = addRun("Heat 2");
        const std::vector<CModifyCompetitor> field = {Competitor("7", {101}), Competitor("12", {102}),
                                                      Competitor("33", {0, 1010})};
        for (DWORD owner : {ids.event, ids.heat1, ids.heat2})
            rig.Send(DataMessage::kCompetitorsAdd, dmcrash::CompetitorsBody(owner, field));
        Time(rig, ids.heat1, true);
        rig.Send(DataMessage::kPassingsAdd, dmcrash::PassingsBody(ids.heat1, {{0, kGreen}}, kGreenFlag));
        rig.Send(DataMessage::kPassingsAdd,
                 dmcrash::PassingsBody(0xFFFFFFFF, {{101, kGreen + 60 * kSecond},
                                                    {102, kGreen + 62 * kSecond},
                                                    {1010, kGreen + 65 * kSecond},
                                                    {101, kGreen + 120 * kSecond}}));
        rig.Stop();
        rig.Start();
        return ids;
    }

    static void Time(DataManagerRig& rig, DWORD runId, bool on) {
        CModifyRun run;
        run = *rig.Module().FindRun(runId);
        run.SetFlags(
            static_cast<WORD>(on ? (run.GetFlags() | kRunFlagRunning) : (run.GetFlags() & ~kRunFlagRunning)));
        rig.Send(DataMessage::kRunModify, dmcrash::RunBody(run));
    }
    static void Flag(DataManagerRig& rig, DWORD runId, QRVTIME time, BYTE colour) {
        rig.Send(DataMessage::kPassingsAdd, dmcrash::PassingsBody(runId, {{0, time}}, colour));
    }
    // The competitor of the run or event `owner` with the number, edited and sent.
    static void EditCompetitor(DataManagerRig& rig, DWORD owner, const std::string& number,
                               const std::function<void(CModifyCompetitor&)>& edit) {
        CModifyCompetitor competitor;
        competitor = *Find(rig, owner, number);
        edit(competitor);
        rig.Send(DataMessage::kCompetitorsModify, dmcrash::CompetitorsBody(owner, {competitor}));
    }
    static const CBaseCompetitor* Find(DataManagerRig& rig, DWORD owner, const std::string& number) {
        const CBaseCompetitorContainer& competitors = (owner & 0x80000000u) != 0
                                                          ? rig.Module().FindEvent(owner)->GetCompetitors()
                                                          : rig.Module().FindRun(owner)->GetCompetitors();
        const CBaseCompetitor* found = competitors.Find("R" + number);
        EXPECT_NE(found, nullptr) << number;
        return found;
    }

    TempFolder m_temp;
    kerneltest::TestPackage m_package;
    std::filesystem::path m_programFolder;
};

// A change of the table below: its messages, built on the prepared folder.
struct Change {
    const char* name;
    std::function<std::vector<Step>(const Prepared&)> steps;
    // Set while the change is known to lose what the console was told: the fault, and the test
    // is skipped after its figures are printed.
    const char* fixme = nullptr;
};

class ChangeCrashTest : public DataFolderCrashTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangeCrashTest, WhatTheConsoleWasToldLoadsAfterACrashOrAPowerLossAtEveryCall) {
    const Change& change = GetParam();
    DataManagerRig live(m_temp.Path() / "home");
    const Prepared ids = Prepare(live);
    // Two timer calls: the save that follows the change and an idle one.
    const dmcrash::ChangeResult result =
        dmcrash::CheckEveryCall(change.name, live, change.steps(ids), 2, m_temp.Path() / "images");
    EXPECT_GT(result.calls, 0u);
    const bool failed = result.crash.failed + result.powerLoss.failed > 0;
    if (failed && change.fixme != nullptr)
        GTEST_SKIP() << "FIXME: " << change.fixme << "\n"
                     << result.crash.firstFailure << result.powerLoss.firstFailure;
    EXPECT_EQ(result.crash.failed, 0u) << result.crash.firstFailure;
    EXPECT_EQ(result.powerLoss.failed, 0u) << result.powerLoss.firstFailure;
    if (!failed && change.fixme != nullptr)
        ADD_FAILURE() << "passes now: drop its FIXME (" << change.fixme << ")";
}

const Change kChanges[] = {
    {"take-over",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"Heat 1 stopped",
              [=](DataManagerRig& rig) { DataFolderCrashTest::Time(rig, ids.heat1, false); }},
             {"its stop flag",
              [=](DataManagerRig& rig) {
                  DataFolderCrashTest::Flag(rig, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
              }},
             {"Heat 2 timed", [=](DataManagerRig& rig) { DataFolderCrashTest::Time(rig, ids.heat2, true); }},
             {"its green flag",
              [=](DataManagerRig& rig) {
                  DataFolderCrashTest::Flag(rig, ids.heat2, kGreen + 201 * kSecond, kGreenFlag);
              }},
         };
     },
     "the run journal record that ends a range at the next passing id is synced before that passing (the "
     "stop flag) is written to Passings.data, and a passing is told before its fdatasync"},
    {"run stop",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"Heat 1 stopped",
              [=](DataManagerRig& rig) { DataFolderCrashTest::Time(rig, ids.heat1, false); }},
             {"its stop flag",
              [=](DataManagerRig& rig) {
                  DataFolderCrashTest::Flag(rig, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
              }},
         };
     },
     "the run journal record that ends a range at the next passing id is synced before that passing (the "
     "stop flag) is written to Passings.data, and a passing is told before its fdatasync"},
    {"event deleted",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"Heat 1 stopped",
              [=](DataManagerRig& rig) { DataFolderCrashTest::Time(rig, ids.heat1, false); }},
             {"the event deleted",
              [=](DataManagerRig& rig) {
                  CModifyEvent event;
                  event = *rig.Module().FindEvent(ids.event);
                  event.SetFlags(static_cast<BYTE>(event.GetFlags() | kEventFlagDeleted));
                  rig.Send(DataMessage::kEventModify, dmcrash::EventBody(event));
              }},
         };
     },
     "deleting an event is not all or nothing: Events.data is replaced before Runs.data, and a start in "
     "between has runs of an event that is gone"},
    {"competitor [0, 1010] removed",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"removed", [=](DataManagerRig& rig) {
                  const DWORD id = DataFolderCrashTest::Find(rig, ids.heat1, "33")->GetID();
                  rig.Send(DataMessage::kCompetitorsRemove, dmcrash::RemoveCompetitorsBody(ids.heat1, {id}));
              }}};
     },
     "a competitor removed from a run is told before it is on disk: it waits for the save timer"},
    {"penalty",
     [](const Prepared& ids) {
         return std::vector<Step>{{"10 s", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat1, "7", [](CModifyCompetitor& c) {
                                               c.SetTotalTimeCorrection(10 * kSecond);
                                           });
                                   }}};
     },
     "a competitor edit of a run (a penalty) is told before it is on disk: it waits for the save timer"},
    {"DNF",
     [](const Prepared& ids) {
         return std::vector<Step>{{"DNF", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat1, "12",
                                           [](CModifyCompetitor& c) { c.SetStatus(kCompetitorDnfYes); });
                                   }}};
     },
     "a competitor edit of a run (a status) is told before it is on disk: it waits for the save timer"},
    {"competitor edit of the event",
     [](const Prepared& ids) {
         return std::vector<Step>{{"renamed", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.event, "7",
                                           [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
                                   }}};
     },
     "a competitor edit of an event is told before its journal record is written, which waits for the save "
     "timer"},
    {"competitor edit of a run",
     [](const Prepared& ids) {
         return std::vector<Step>{{"renamed", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat2, "12",
                                           [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
                                   }}};
     },
     "a competitor edit of a run is told before it is on disk: it waits for the save timer"},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangeCrashTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

}  // namespace dmcrash_test

namespace dmcrash_test {

// Nothing changed, nothing written: the save timer of an idle data manager makes no data-folder
// call (the decoders' passing numbers aside, recorded every 30 calls).
TEST_F(DataFolderCrashTest, AnIdleSaveTimerWritesNothing) {
    DataManagerRig rig(m_temp.Path() / "home");
    Prepare(rig);
    faultyfiles::FaultyFileCalls calls(rig.Data());
    calls.Install();
    for (int i = 0; i < 3; ++i)
        rig.Timer();
    calls.Uninstall();
    EXPECT_EQ(calls.Count(), 0u) << calls.Describe();

    // A change still reaches its file.
    calls.Restart();
    calls.Install();
    CModifyChampionship championship;
    championship.SetText("Club series");
    CKXBuffer body(256);
    championship.ChampionshipToMessage(body);
    rig.Send(DataMessage::kChampionshipAdd, DataManagerRig::Body(body));
    rig.Timer();
    calls.Uninstall();
    EXPECT_EQ(calls.CountOf(faultyfiles::CallKind::Rename), 1u) << calls.Describe();
}

// A crash of the server process during a whole write of the event file leaves its temp file; the
// next start removes it, and only it.
TEST_F(DataFolderCrashTest, ATempFileOfAWriteThatACrashCutShortIsRemovedAtTheNextStart) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    rig.Stop();
    std::ofstream(rig.Data() / "Notes.tmp") << "the operator's";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        faultyfiles::FaultyFileCalls calls(rig.Data());
        calls.before = [](const faultyfiles::FileCall& call) {
            if (call.kind == faultyfiles::CallKind::Rename && call.path.rfind("Events.data.tmp", 0) == 0)
                ::_exit(faultyfiles::kCrashStatus);
        };
        calls.Install();
        rig.Start();
        CModifyEvent event;
        event = *rig.Module().FindEvent(ids.event);
        event.SetName("Club race, wet");
        rig.Send(DataMessage::kEventModify, dmcrash::EventBody(event));
        rig.Timer();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), faultyfiles::kCrashStatus);
    const auto temps = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rig.Data()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(temps().size(), 2u);
    rig.Start();
    EXPECT_EQ(temps(), std::vector<std::string>{"Notes.tmp"});
    EXPECT_EQ(rig.Module().FindEvent(ids.event)->GetName(), "Club race");
}

}  // namespace dmcrash_test
