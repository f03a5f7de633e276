// A crash at every data-folder call of an operator's change, and a power failure at every sync of
// it, each followed by a start of the data manager on what was left: what loads is what the
// console was told (DMCrashSupport.h says how).
//
// The folder every change starts from: an event with three competitors (one holds the
// transponders 0 and 1010), its runs "Heat 1" (timed, with a green flag and some passings) and
// "Heat 2", each with the same three competitors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
#include "datamodel/BaseMerge.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "kernel/KXBuffer.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMBackup.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DMMergeList.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingStore.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/tests/DMCrashSupport.h"

namespace dmcrash_test {

using dmcrash::DataManagerRig;
using dmcrash::State;
using dmcrash::Step;

constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kGreen = 36000 * kSecond;
// Flag bits of a passing of the flag kind: the colour in bits 0-2, the kind in bits 3-5. The stop
// of the timing is colour 0 of kind 3.
constexpr BYTE kGreenFlag = 1;
constexpr BYTE kStopFlag = 3 << 3;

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
    // Each row of the change in the run it was sent for, or not stored: no row stored that no
    // run counts either (a stop row that lost its run).
    bool rowsInTheirRuns = false;
    // What is done, saved and told before the change.
    std::function<void(DataManagerRig&, const Prepared&)> before = nullptr;
};

class ChangeCrashTest : public DataFolderCrashTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangeCrashTest, WhatTheConsoleWasToldLoadsAfterACrashOrAPowerLossAtEveryCall) {
    const Change& change = GetParam();
    DataManagerRig live(m_temp.Path() / "home");
    const Prepared ids = Prepare(live);
    if (change.before) {
        change.before(live, ids);
        live.Timer();
        live.Timer();
    }
    // Two timer calls: the save that follows the change and an idle one.
    const dmcrash::ChangeResult result = dmcrash::CheckEveryCall(
        change.name, live, change.steps(ids), 2, m_temp.Path() / "images", !change.rowsInTheirRuns);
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

// A take-over's four messages: Heat 1 stopped, its stop flag, Heat 2 timed, its green flag, in
// the order of `order` (indexes into that list), as one step: a console hears of none of them
// before all are on the disk.
Step TakeOver(const Prepared& ids, const std::vector<int>& order, const char* name = "the take-over") {
    return {name, [=](DataManagerRig& rig) {
                for (const int i : order) {
                    if (i == 0)
                        DataFolderCrashTest::Time(rig, ids.heat1, false);
                    else if (i == 1)
                        DataFolderCrashTest::Flag(rig, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
                    else if (i == 2)
                        DataFolderCrashTest::Time(rig, ids.heat2, true);
                    else
                        DataFolderCrashTest::Flag(rig, ids.heat2, kGreen + 201 * kSecond, kGreenFlag);
                }
            }};
}

// The order in which the data manager gets a console's take-over: the two run changes come
// straight from the console, the flag rows after them through the result manager and the decoder
// manager's queue.
const std::vector<int> kAsItArrives = {0, 2, 1, 3};

// Heat 2 renamed three times, each rename a record of Runs.journal (no save timer between them
// writes the run file), whose bound is then where they end: no record fits behind them. Then the
// take-over's four messages.
std::vector<Step> TakeOverAtTheJournalBound(const Prepared& ids, const std::vector<int>& order) {
    std::vector<Step> steps;
    for (const char* name : {"Heat 2a", "Heat 2b", "Heat 2c"})
        steps.push_back({std::string("renamed ") + name, [=](DataManagerRig& rig) {
                             CModifyRun run;
                             run = *rig.Module().FindRun(ids.heat2);
                             run.SetName(name);
                             rig.Send(DataMessage::kRunModify, dmcrash::RunBody(run));
                         }});
    const Step bound = {"the journal's bound where it ends", [](DataManagerRig& rig) {
                            const std::filesystem::path journal = rig.Data() / CDMRunList::kJournalFile;
                            ASSERT_GT(std::filesystem::file_size(journal), 0u);
                            rig.Module().GetRunList().SetJournalBound(std::filesystem::file_size(journal));
                        }};
    const Step takeOver = TakeOver(ids, order);
    steps.push_back({bound.name + ", then " + takeOver.name, [=](DataManagerRig& rig) {
                         bound.send(rig);
                         takeOver.send(rig);
                     }});
    return steps;
}

const Change kChanges[] = {
    // As the console sends it (what a data manager without its decoder manager gets).
    {"take-over",
     [](const Prepared& ids) {
         return std::vector<Step>{TakeOver(ids, {0, 1, 2, 3})};
     },
     nullptr, true},
    {"take-over as it arrives",
     [](const Prepared& ids) { return std::vector<Step>{TakeOver(ids, kAsItArrives)}; }, nullptr, true},
    {"take-over with the journal at its bound",
     [](const Prepared& ids) {
         return TakeOverAtTheJournalBound(ids, {0, 1, 2, 3});
     },
     nullptr, true},
    {"take-over as it arrives with the journal at its bound",
     [](const Prepared& ids) { return TakeOverAtTheJournalBound(ids, kAsItArrives); }, nullptr, true},
    // A stop whose row comes after it (the console stopped the run when the row's echo was late).
    {"run stop",
     [](const Prepared& ids) {
         return std::vector<Step>{TakeOver(ids, {0, 1}, "the stop and its row")};
     },
     nullptr, true},
    // A row given to a run that is not timed (a passing added to the run that was timed before),
    // then, in the same pass, a message for the passing store (the decoder manager's question
    // whether its passings are stored; an edit of a passing takes the same road), before which
    // what was gathered is stored.
    {"row of a finished run, then a passing store question",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"the row and the question in one pass",
              [=](DataManagerRig& rig) {
                  CKXBuffer token(8);
                  token << DWORD{1};
                  rig.Burst({{DataMessage::kPassingsAdd,
                              dmcrash::PassingsBody(ids.heat1, {{102, kGreen + 190 * kSecond}})},
                             {DataMessage::kPassingsStored, DataManagerRig::Body(token),
                              kDecoderManagerModuleType}});
              }},
         };
     },
     nullptr, true, [](DataManagerRig& rig, const Prepared& ids) { TakeOver(ids, kAsItArrives).send(rig); }},
    // ... and with the passings of the run being timed that fill the passing store's bound behind
    // it, which stores them before the pass ends.
    {"row of a finished run, then the gathered bound",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"the row and the passings in one pass",
              [=](DataManagerRig& rig) {
                  std::vector<std::pair<DWORD, QRVTIME>> passings;
                  for (size_t i = 0; i < CDMPassingStore::kMaxGathered; ++i)
                      passings.emplace_back(101 + i % 2, kGreen + (300 + static_cast<QRVTIME>(i)) * kSecond);
                  rig.Burst({{DataMessage::kPassingsAdd,
                              dmcrash::PassingsBody(ids.heat1, {{102, kGreen + 190 * kSecond}})},
                             {DataMessage::kPassingsAdd, dmcrash::PassingsBody(0xFFFFFFFF, passings)}});
              }},
         };
     },
     nullptr, true, [](DataManagerRig& rig, const Prepared& ids) { TakeOver(ids, kAsItArrives).send(rig); }},
    {"event deleted",
     [](const Prepared& ids) {
         return std::vector<Step>{
             // The console's stop: its row first, the run stopped once the row came back.
             {"Heat 1's stop row",
              [=](DataManagerRig& rig) {
                  DataFolderCrashTest::Flag(rig, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
              }},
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
     }},
    {"competitor [0, 1010] removed",
     [](const Prepared& ids) {
         return std::vector<Step>{
             {"removed", [=](DataManagerRig& rig) {
                  const DWORD id = DataFolderCrashTest::Find(rig, ids.heat1, "33")->GetID();
                  rig.Send(DataMessage::kCompetitorsRemove, dmcrash::RemoveCompetitorsBody(ids.heat1, {id}));
              }}};
     }},
    {"penalty",
     [](const Prepared& ids) {
         return std::vector<Step>{{"10 s", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat1, "7", [](CModifyCompetitor& c) {
                                               c.SetTotalTimeCorrection(10 * kSecond);
                                           });
                                   }}};
     }},
    {"DNF",
     [](const Prepared& ids) {
         return std::vector<Step>{{"DNF", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat1, "12",
                                           [](CModifyCompetitor& c) { c.SetStatus(kCompetitorDnfYes); });
                                   }}};
     }},
    {"competitor edit of the event",
     [](const Prepared& ids) {
         return std::vector<Step>{{"renamed", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.event, "7",
                                           [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
                                   }}};
     }},
    {"competitor edit of a run",
     [](const Prepared& ids) {
         return std::vector<Step>{{"renamed", [=](DataManagerRig& rig) {
                                       DataFolderCrashTest::EditCompetitor(
                                           rig, ids.heat2, "12",
                                           [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
                                   }}};
     }},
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

// A burst: messages that arrive together share the sync at its end (up to the data manager's
// bound of messages that wait for it), and nothing of the burst is told before what it tells of
// is on the disk. Penalties of a run's competitor (its run journal) alternate with passings of
// the run being timed. At every data-folder call after something was told, a power failure
// would leave all that was told: the folder of only the synced bytes is loaded and holds every
// passing and the last penalty the console heard of.
class BurstCrashTest : public DataFolderCrashTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BurstCrashTest, NothingOfABurstIsToldBeforeTheSyncItSharesIsDone) {
    const std::size_t count = GetParam();
    ASSERT_LE(count, 2u * CDMHeldChanges::kMaxWaitedMessages);
    // One sync of the run journal, and one more past the bound: the message after the bound's
    // last waits no more.
    const std::size_t journalSyncs = count > CDMHeldChanges::kMaxWaitedMessages ? 2 : 1;
    DataManagerRig live(m_temp.Path() / "home");
    const Prepared ids = Prepare(live);
    std::vector<DataManagerRig::Queued> burst;
    CModifyCompetitor competitor;
    competitor = *Find(live, ids.heat1, "7");
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            competitor.SetTotalTimeCorrection(static_cast<QRVTIME>(i + 1) * kSecond);
            burst.push_back(
                {DataMessage::kCompetitorsModify, dmcrash::CompetitorsBody(ids.heat1, {competitor})});
        } else {
            burst.push_back({DataMessage::kPassingsAdd,
                             dmcrash::PassingsBody(
                                 0xFFFFFFFF, {{101, kGreen + (300 + static_cast<QRVTIME>(i)) * kSecond}})});
        }
    }

    // What the console heard of so far: the passing ids told and the penalties told, in order.
    const std::size_t sentBefore = live.Container().sent.size();
    struct Told {
        std::vector<DWORD> passingIds;
        std::size_t penalties = 0;
        std::vector<WORD> order;  // the codes told, repeats of one message's code folded
    };
    const auto told = [&] {
        Told heard;
        for (std::size_t i = sentBefore; i < live.Container().sent.size(); ++i) {
            CMessage& sent = *live.Container().sent[i];
            if (sent.GetDestinationType() != dmcrash::kConsoleType)
                continue;
            const WORD code = sent.GetCode();
            if (code != DataMessage::kCompetitorsModify && code != DataMessage::kPassingsAdd)
                continue;
            if (heard.order.empty() || heard.order.back() != code) {
                heard.order.push_back(code);
                heard.penalties += code == DataMessage::kCompetitorsModify ? 1 : 0;
            }
            if (code == DataMessage::kPassingsAdd) {
                const DWORD at = sent.GetOffset();
                sent.SetPosition(0);
                DWORD run = 0;
                DWORD passings = 0;
                sent >> run >> passings;
                for (DWORD p = 0; p < passings; ++p) {
                    CBasePassing passing(0);
                    DWORD id = 0;
                    sent >> id;
                    passing.MessageToPassing(sent);
                    heard.passingIds.push_back(id);
                }
                sent.SetPosition(at);
            }
        }
        return heard;
    };

    faultyfiles::FaultyFileCalls calls(live.Data());
    calls.diskSyncs = false;
    std::size_t syncsOfJournal = 0;
    std::size_t toldAtLastCall = 0;
    // Images of what a power failure leaves, taken at the first call after something more was told.
    std::vector<std::pair<std::filesystem::path, Told>> images;
    std::size_t checkedTold = 0;
    const auto image = [&] {
        const std::filesystem::path folder = m_temp.Path() / ("power" + std::to_string(images.size()));
        calls.PowerLossImage(folder / "Data");
        images.emplace_back(folder, told());
    };
    calls.before = [&](const faultyfiles::FileCall& call) {
        toldAtLastCall = live.Container().told;
        if (faultyfiles::IsSync(call.kind) && call.path.find("Runs.journal") != std::string::npos)
            ++syncsOfJournal;
        if (live.Container().told > checkedTold) {
            checkedTold = live.Container().told;
            image();
        }
    };
    live.Container().told = 0;
    calls.Install();
    live.Burst(burst);
    image();
    calls.Uninstall();

    EXPECT_EQ(syncsOfJournal, journalSyncs) << calls.Describe();
    if (journalSyncs == 1) {
        EXPECT_EQ(toldAtLastCall, 0u) << "told before the last data-folder call of the burst:\n"
                                      << calls.Describe();
    }
    // Told in the order of the burst, all of it.
    const Told all = told();
    std::vector<WORD> expected;
    for (const DataManagerRig::Queued& message : burst)
        expected.push_back(message.code);
    EXPECT_EQ(all.order, expected);
    EXPECT_EQ(all.passingIds.size(), count / 2);

    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    live.Stop();
    for (const auto& [folder, heard] : images) {
        SCOPED_TRACE(folder.filename().string() + ": " + std::to_string(heard.passingIds.size()) +
                     " passings and " + std::to_string(heard.penalties) + " penalties told");
        std::error_code ignored;
        std::filesystem::remove_all(live.Data(), ignored);
        std::filesystem::rename(folder / "Data", live.Data());
        live.Start();
        const State loaded = live.Read();
        for (const DWORD id : heard.passingIds)
            EXPECT_LT(id, loaded.passings.size());
        if (heard.penalties > 0) {
            EXPECT_GE(Find(live, ids.heat1, "7")->GetTotalTimeCorrection(),
                      static_cast<QRVTIME>(2 * heard.penalties - 1) * kSecond);
        }
        live.Stop();
    }
    platform::SetFileCalls(nullptr);
}

// The bound itself, and past it.
INSTANTIATE_TEST_SUITE_P(Bursts, BurstCrashTest,
                         ::testing::Values(std::size_t{3}, std::size_t{CDMHeldChanges::kMaxWaitedMessages},
                                           std::size_t{CDMHeldChanges::kMaxWaitedMessages + 6}),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return "Of" + std::to_string(info.param);
                         });

// Nothing changed, nothing written: the save timer of an idle data manager makes no data-folder
// call, not even after passings: the decoders' passing numbers are the store's to record when it
// must (a start finds the rest at the end of the passing file), never a timed write that the
// passings behind it would wait for.
TEST_F(DataFolderCrashTest, AnIdleSaveTimerWritesNothing) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    rig.Send(DataMessage::kPassingsAdd, dmcrash::PassingsBody(ids.heat1, {{101, kGreen + 300 * kSecond}}));
    rig.Timer();
    faultyfiles::FaultyFileCalls calls(rig.Data());
    calls.Install();
    for (int i = 0; i < 31; ++i)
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

namespace dmcrash_test {

// Every kind of data-folder call failing (a full disk, a broken one) from the start of a change
// through two save timer calls, then the disk working again for two more. A change that did not
// reach the disk meanwhile (a crash then would lose it) is not told to the console as done, and
// the operator hears why; once the disk works a crash loses nothing the console was told.
TEST_F(DataFolderCrashTest, FailingWritesAreToldAndLoseNothingOnceTheDiskWorks) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    rig.Stop();
    const std::filesystem::path prepared = m_temp.Path() / "prepared";
    std::filesystem::copy(rig.Data(), prepared, std::filesystem::copy_options::recursive);

    struct Failing {
        const char* change;
        std::function<void(DataManagerRig&)> send;
    };
    const Failing changes[] = {
        {"take-over",
         [&](DataManagerRig& live) {
             Time(live, ids.heat1, false);
             Flag(live, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
             Time(live, ids.heat2, true);
             Flag(live, ids.heat2, kGreen + 201 * kSecond, kGreenFlag);
         }},
        {"penalty",
         [&](DataManagerRig& live) {
             EditCompetitor(live, ids.heat1, "7",
                            [](CModifyCompetitor& c) { c.SetTotalTimeCorrection(10 * kSecond); });
         }},
        {"competitor edit of the event",
         [&](DataManagerRig& live) {
             EditCompetitor(live, ids.event, "7", [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
         }},
    };
    using faultyfiles::CallKind;
    const CallKind kinds[] = {CallKind::Open,   CallKind::Write,     CallKind::PWrite,
                              CallKind::FSync,  CallKind::FDataSync, CallKind::FTruncate,
                              CallKind::Rename, CallKind::Unlink,    CallKind::FolderSync};
    std::string faults;
    for (const Failing& change : changes)
        for (const CallKind kind : kinds)
            for (const int error : {ENOSPC, EIO}) {
                const std::string name = std::string(change.change) + ", " + faultyfiles::KindName(kind) +
                                         " " + (error == ENOSPC ? "ENOSPC" : "EIO");
                SCOPED_TRACE(name);
                std::filesystem::remove_all(rig.Data());
                std::filesystem::copy(prepared, rig.Data(), std::filesystem::copy_options::recursive);
                rig.Start();
                rig.StartDecoderManager();
                const dmcrash::WarningMark from = rig.Mark();
                faultyfiles::FaultyFileCalls calls(rig.Data());
                calls.diskSyncs = false;
                calls.failKind = kind;
                calls.failErrno = error;
                calls.Install();
                // Told while the module holds changes for the disk. A write that failed may have
                // had another way to the disk (the whole file for its journal): what is told then
                // is stored, and the images below show whether it is.
                rig.Container().toldWhileFailing = 0;
                rig.Container().failing = [&] { return calls.failed != 0 && rig.Module().IsStoreFailing(); };
                change.send(rig);
                rig.Timer();
                rig.Timer();
                rig.Container().failing = nullptr;
                const std::size_t failed = calls.failed;
                const bool warned = rig.OperatorWarned(from);
                const bool toldWhileFailing = rig.Container().toldWhileFailing != 0;
                // What the module holds, and what a crash while the disk still fails leaves.
                const State accepted = rig.Read();
                const std::filesystem::path failing = m_temp.Path() / "failing";
                calls.CrashImage(failing);
                calls.failKind.reset();
                rig.Timer();
                rig.Timer();
                calls.Uninstall();
                if (failed == 0) {
                    std::printf("[ failing writes ] %s: no call of the kind\n", name.c_str());
                    rig.Stop();
                    std::filesystem::remove_all(failing);
                    continue;
                }
                const State told = rig.Read();
                const std::filesystem::path crashed = m_temp.Path() / "crashed";
                calls.CrashImage(crashed);
                faultyfiles::UnsyncedFileCalls unsynced;
                const auto loadImage = [&](const std::filesystem::path& image) {
                    platform::SetFileCalls(&unsynced);
                    rig.Stop();
                    std::filesystem::remove_all(rig.Data());
                    std::filesystem::rename(image, rig.Data());
                    rig.Start();
                    const State state = rig.Read();
                    platform::SetFileCalls(nullptr);
                    return state;
                };
                const State loaded = loadImage(crashed);
                // Stored all the same (another road to the disk took it): nothing to tell. Not
                // stored: the console must not have heard of it, and the operator must have.
                const bool stored = loadImage(failing) == accepted;
                rig.Stop();
                const bool lost = !(loaded == told);
                std::printf(
                    "[ failing writes ] %s: %zu calls failed; stored while failing: %s; told to the console "
                    "while failing: %s; operator warned: %s; after the disk works: %s\n",
                    name.c_str(), failed, stored ? "yes" : "no", toldWhileFailing ? "yes" : "no",
                    warned ? "yes" : "no", lost ? "LOST" : "kept");
                if (!stored && !warned)
                    faults += name + ": not on the disk, and the operator was not told\n";
                if (!stored && toldWhileFailing)
                    faults += name + ": not on the disk, and told to the console as done\n";
                if (lost)
                    faults += name + ": lost once the disk worked\nloaded:\n" + loaded.Describe() +
                              "told:\n" + told.Describe();
            }
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace dmcrash_test

namespace dmcrash_test {

// The records of a journal: each a 16-byte head (its payload's length first) and the payload.
std::vector<std::pair<size_t, size_t>> JournalRecords(const std::string& bytes) {
    std::vector<std::pair<size_t, size_t>> records;
    for (size_t at = 0; bytes.size() - at >= 16;) {
        const size_t length = static_cast<unsigned char>(bytes[at]) |
                              static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                              static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                              static_cast<size_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        if (bytes.size() - at - 16 < length)
            break;
        records.emplace_back(at, 16 + length);
        at += 16 + length;
    }
    return records;
}

// A journal of seven whole records, a byte of the fourth flipped (a disk's damage): the start
// takes the three before it and no other, keeps the journal as it was under a name of its own
// before anything is cut, and tells the operator in the log and the console what it did not take.
TEST_F(DataFolderCrashTest, AJournalDamagedInItsMiddleIsKeptAsideAndTold) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    rig.Stop();
    const std::filesystem::path prepared = m_temp.Path() / "prepared";
    std::filesystem::copy(rig.Data(), prepared, std::filesystem::copy_options::recursive);
    struct Journal {
        const char* file;
        // The change that appends record `i` (0-based).
        std::function<void(DataManagerRig&, int)> change;
    };
    const Journal journals[] = {
        {CDMRunList::kJournalFile,
         [&](DataManagerRig& live, int i) {
             // Each run renamed in turn: a record of the runs, no row (a stop or a start would
             // bring rows, which the passing file keeps whatever the journal loses).
             CModifyRun run;
             run = *live.Module().FindRun(i % 2 == 0 ? ids.heat1 : ids.heat2);
             run.SetName("Heat, change " + std::to_string(i));
             live.Send(DataMessage::kRunModify, dmcrash::RunBody(run));
         }},
        {CDMEventList::kJournalFile,
         [&](DataManagerRig& live, int i) {
             EditCompetitor(live, ids.event, "7",
                            [&](CModifyCompetitor& c) { c.SetLastName("Edit " + std::to_string(i)); });
             live.Timer();
         }},
    };
    std::string faults;
    for (const Journal& journal : journals) {
        SCOPED_TRACE(journal.file);
        std::filesystem::remove_all(rig.Data());
        std::filesystem::copy(prepared, rig.Data(), std::filesystem::copy_options::recursive);
        rig.Start();
        std::vector<State> states{rig.Read()};
        for (int i = 0; i < 7; ++i) {
            journal.change(rig, i);
            states.push_back(rig.Read());
        }
        std::string bytes = platform::ReadWholeFile(rig.Data() / journal.file).value_or("");
        const auto records = JournalRecords(bytes);
        ASSERT_EQ(records.size(), 7u) << "each change one record";
        ASSERT_EQ(records.back().first + records.back().second, bytes.size());
        // The crash: the folder as it is, the fourth record's last byte flipped.
        const std::filesystem::path crashed = m_temp.Path() / "crashed";
        std::filesystem::copy(rig.Data(), crashed, std::filesystem::copy_options::recursive);
        bytes[records[3].first + records[3].second - 1] ^= 0x20;
        std::ofstream(crashed / journal.file, std::ios::binary | std::ios::trunc) << bytes;
        {
            faultyfiles::UnsyncedFileCalls unsynced;
            platform::SetFileCalls(&unsynced);
            rig.Stop();
            platform::SetFileCalls(nullptr);
        }
        std::filesystem::remove_all(rig.Data());
        std::filesystem::rename(crashed, rig.Data());
        const dmcrash::WarningMark from = rig.Mark();
        rig.Start();
        rig.StartDecoderManager();
        rig.Timer();
        EXPECT_EQ(rig.Read(), states[3]) << "the records before the damaged one are taken, no other";

        bool kept = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.Data()))
            if (entry.path().filename() != journal.file && entry.is_regular_file() &&
                platform::ReadWholeFile(entry.path()) == bytes)
                kept = true;
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(rig.Home() / "Log"))
            log += platform::ReadWholeFile(entry.path()).value_or("");
        // A line that names the journal and says what of it was not taken.
        bool logged = false;
        for (size_t at = 0, end; at < log.size(); at = end + 1) {
            end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            logged = logged || (line.find(journal.file) != std::string::npos &&
                                line.find(" not ") != std::string::npos);
        }
        const bool warned = rig.OperatorWarned(from);
        rig.Stop();
        std::printf("[ damaged journal ] %s: kept aside: %s; logged: %s; operator warned: %s\n", journal.file,
                    kept ? "yes" : "no", logged ? "yes" : "no", warned ? "yes" : "no");
        if (!kept || !logged || !warned)
            faults += std::string(journal.file) + (kept ? "" : " not kept aside;") +
                      (logged ? "" : " not logged;") + (warned ? "" : " not told;") + "\n";
        std::filesystem::remove_all(rig.Home() / "Log");
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace dmcrash_test

namespace dmcrash_test {

// The folder's files, names and sizes, a temp file's process and number left out (the bytes may
// differ in the times of day written into them).
std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().lexically_relative(folder).string();
        const size_t temp = name.rfind(".tmp");
        if (temp != std::string::npos)
            name = name.substr(0, temp + 4);
        files.push_back(name + " " + std::to_string(entry.file_size()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The images the crash tests load are what a real crash leaves: a server process killed at
// each call of a take-over (in a child, _exit at the call) leaves the files the image taken
// before that call in this process holds, and a start on either loads the same.
TEST_F(DataFolderCrashTest, AProcessKilledAtACallLeavesWhatTheImageOfThatCallHolds) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    rig.Stop();
    const std::filesystem::path prepared = m_temp.Path() / "prepared";
    std::filesystem::copy(rig.Data(), prepared, std::filesystem::copy_options::recursive);
    const auto takeOver = [&](DataManagerRig& live) {
        Time(live, ids.heat1, false);
        Flag(live, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
        Time(live, ids.heat2, true);
        Flag(live, ids.heat2, kGreen + 201 * kSecond, kGreenFlag);
        live.Timer();
    };
    const auto fresh = [&] {
        std::filesystem::remove_all(rig.Data());
        std::filesystem::copy(prepared, rig.Data(), std::filesystem::copy_options::recursive);
    };

    fresh();
    rig.Start();
    const std::filesystem::path images = m_temp.Path() / "images";
    std::filesystem::create_directories(images);
    size_t count = 0;
    {
        faultyfiles::FaultyFileCalls calls(rig.Data());
        calls.diskSyncs = false;
        calls.before = [&](const faultyfiles::FileCall& call) {
            calls.CrashImage(images / std::to_string(call.index));
        };
        calls.Install();
        takeOver(rig);
        count = calls.Count();
        faultyfiles::UnsyncedFileCalls unsynced;
        platform::SetFileCalls(&unsynced);
        rig.Stop();
        platform::SetFileCalls(nullptr);
    }
    ASSERT_GT(count, 0u);
    faultyfiles::UnsyncedFileCalls unsynced;
    const auto load = [&] {
        rig.Start();
        const State state = rig.Read();
        platform::SetFileCalls(&unsynced);
        rig.Stop();
        platform::SetFileCalls(nullptr);
        return state;
    };
    for (size_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        fresh();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rig.Start();
            faultyfiles::FaultyFileCalls calls(rig.Data());
            calls.diskSyncs = false;
            calls.crashAt = n;
            calls.Install();
            takeOver(rig);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), faultyfiles::kCrashStatus);
        const std::filesystem::path image = images / std::to_string(n);
        EXPECT_EQ(Listing(rig.Data()), Listing(image));
        const State killed = load();
        std::filesystem::remove_all(rig.Data());
        std::filesystem::rename(image, rig.Data());
        EXPECT_EQ(load(), killed);
    }
}

}  // namespace dmcrash_test

namespace dmcrash_test {

// Whether some file below `folder` holds `bytes` whole.
bool Holds(const std::filesystem::path& folder, const std::string& bytes) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && platform::ReadWholeFile(entry.path()) == bytes)
            return true;
    return false;
}

// A start after a crash replays both journals; a crash at any call of that start, or a power
// failure at any of its syncs, and the start after it loads the same. With the run journal's
// last record damaged, the journal as it was is never gone from the folder either: damage is
// kept, never erased, whatever call a crash comes at.
// A start of the rig on its data folder as it is, with the save timer's first call after it,
// stopped at every data-folder call by a crash and by a power failure; each image is started
// again and must load what the whole start loaded (and `kept` must hold of it, when given).
struct StartResult {
    size_t calls = 0;
    size_t crashChecked = 0, crashFailed = 0, powerChecked = 0, powerFailed = 0;
    std::string first;
    State started;
};
StartResult CheckStartAtEveryCall(const std::string& name, DataManagerRig& rig,
                                  const std::filesystem::path& images,
                                  const std::function<bool(const std::filesystem::path&)>& kept = {}) {
    StartResult result;
    std::error_code ignored;
    std::filesystem::remove_all(images, ignored);
    std::filesystem::create_directories(images);
    std::vector<std::pair<std::filesystem::path, faultyfiles::FileCall>> taken;
    faultyfiles::UnsyncedFileCalls unsynced;
    {
        faultyfiles::FaultyFileCalls calls(rig.Data());
        calls.diskSyncs = false;
        calls.before = [&](const faultyfiles::FileCall& call) {
            const std::filesystem::path crash = images / ("crash" + std::to_string(call.index));
            calls.CrashImage(crash);
            taken.emplace_back(crash, call);
            if (faultyfiles::IsSync(call.kind)) {
                const std::filesystem::path lost = images / ("power" + std::to_string(call.index));
                calls.PowerLossImage(lost);
                taken.emplace_back(lost, call);
            }
        };
        calls.Install();
        rig.Start();
        rig.Timer();
        result.started = rig.Read();
        result.calls = calls.Count();
        calls.Uninstall();
        const faultyfiles::FileCall end{result.calls + 1, faultyfiles::CallKind::Open, "(after the start)",
                                        ""};
        calls.CrashImage(images / "crash-end");
        taken.emplace_back(images / "crash-end", end);
        calls.PowerLossImage(images / "power-end");
        taken.emplace_back(images / "power-end", end);
        platform::SetFileCalls(&unsynced);
        rig.Stop();
        platform::SetFileCalls(nullptr);
    }
    for (const auto& [image, call] : taken) {
        const bool power = image.filename().string().rfind("power", 0) == 0;
        const bool holds = !kept || kept(image);
        std::filesystem::remove_all(rig.Data());
        std::filesystem::rename(image, rig.Data());
        rig.Start();
        const State loaded = rig.Read();
        platform::SetFileCalls(&unsynced);
        rig.Stop();
        platform::SetFileCalls(nullptr);
        const bool good = loaded == result.started && holds;
        (power ? result.powerChecked : result.crashChecked) += 1;
        if (!good) {
            (power ? result.powerFailed : result.crashFailed) += 1;
            if (result.first.empty())
                result.first = std::string(power ? "power loss" : "crash") + " before call " +
                               call.Describe() + (holds ? "" : ": what was to be kept is gone") +
                               "\nloaded:\n" + loaded.Describe() + "the start loaded:\n" +
                               result.started.Describe();
        }
    }
    std::printf(
        "[ crash points ] %s: %zu calls; crash: %zu checked, %zu failed; power loss: %zu checked, %zu "
        "failed\n",
        name.c_str(), result.calls, result.crashChecked, result.crashFailed, result.powerChecked,
        result.powerFailed);
    return result;
}

TEST_F(DataFolderCrashTest, AStartThatReplaysTheJournalsLoadsTheSameAfterACrashAtAnyOfItsCalls) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    // Records in both journals: a competitor edit of the event (the save timer journals it),
    // then a take-over (its run changes journalled with the rows they name).
    EditCompetitor(rig, ids.event, "7", [](CModifyCompetitor& c) { c.SetLastName("Renamed"); });
    rig.Timer();
    TakeOver(ids, kAsItArrives).send(rig);
    const State told = rig.Read();
    const std::filesystem::path crashed = m_temp.Path() / "crashed";
    std::filesystem::copy(rig.Data(), crashed, std::filesystem::copy_options::recursive);
    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    rig.Stop();
    platform::SetFileCalls(nullptr);
    ASSERT_FALSE(platform::ReadWholeFile(crashed / CDMRunList::kJournalFile).value_or("").empty());
    ASSERT_FALSE(platform::ReadWholeFile(crashed / CDMEventList::kJournalFile).value_or("").empty());

    std::string damageFault;
    for (const bool damaged : {false, true}) {
        const std::string name = std::string("start replaying both journals") +
                                 (damaged ? ", the run journal's last record damaged" : "");
        SCOPED_TRACE(name);
        std::filesystem::remove_all(rig.Data());
        std::filesystem::copy(crashed, rig.Data(), std::filesystem::copy_options::recursive);
        std::string journal = *platform::ReadWholeFile(rig.Data() / CDMRunList::kJournalFile);
        if (damaged) {
            journal.back() = static_cast<char>(journal.back() ^ 0x20);
            std::ofstream(rig.Data() / CDMRunList::kJournalFile, std::ios::binary | std::ios::trunc)
                << journal;
        }
        const StartResult result = CheckStartAtEveryCall(
            name, rig, m_temp.Path() / "images",
            [&](const std::filesystem::path& image) { return !damaged || Holds(image, journal); });
        if (!damaged) {
            EXPECT_EQ(result.started, told) << "the start loads what the console was told";
        }
        const size_t count = result.calls;
        const size_t crashFailed = result.crashFailed;
        const size_t powerFailed = result.powerFailed;
        const std::string& first = result.first;
        EXPECT_GT(count, 0u);
        if (damaged && crashFailed + powerFailed > 0)
            damageFault = first;
        else
            EXPECT_EQ(crashFailed + powerFailed, 0u) << first;
    }
    EXPECT_TRUE(damageFault.empty()) << damageFault;
}

// Starts that convert what they find: the lists' setup files in place of their files (each read
// once, converted and removed), the field file under its older name. A crash or a power failure
// at any call of such a start, or of the save after it, loads what the whole start loaded.
TEST_F(DataFolderCrashTest, AStartThatConvertsSetupFilesOrTheOlderFieldFileLoadsTheSameAfterACrashAtAnyCall) {
    DataManagerRig rig(m_temp.Path() / "home");
    Prepare(rig);
    const State told = rig.Read();
    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    rig.Stop();
    platform::SetFileCalls(nullptr);
    const std::filesystem::path prepared = m_temp.Path() / "prepared";
    std::filesystem::copy(rig.Data(), prepared, std::filesystem::copy_options::recursive);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> renames;  // file, the name it is found under
    };
    const Case cases[] = {
        {"start from the setup files", {{"Runs.data", "RunSetup.dat"}, {"Events.data", "EventSetup.dat"}}},
        {"start converting the older field file", {{"FieldInfo.data", "Fields.data"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(rig.Data());
        std::filesystem::copy(prepared, rig.Data(), std::filesystem::copy_options::recursive);
        for (const auto& [file, as] : c.renames) {
            ASSERT_TRUE(std::filesystem::exists(rig.Data() / file)) << file;
            std::filesystem::rename(rig.Data() / file, rig.Data() / as);
        }
        const StartResult result = CheckStartAtEveryCall(c.name, rig, m_temp.Path() / "images");
        EXPECT_EQ(result.started, told) << "the start loads what was prepared";
        EXPECT_GT(result.calls, 0u);
        EXPECT_EQ(result.crashFailed, 0u) << result.first;
        EXPECT_EQ(result.powerFailed, 0u) << result.first;
    }
}

// The folder of a restore: the prepared one with "Heat 1" timed, backed up into "Monday", then
// changed (a competitor renamed, "Heat 2" timed with a passing and stopped) and saved. Returns the
// body of a restore of "Monday".
std::vector<BYTE> MondayBackup(DataFolderCrashTest& test, DataManagerRig& live) {
    const Prepared ids = test.Prepare(live);
    // Each run stopped as a console stops it: its stop row first.
    DataFolderCrashTest::Flag(live, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
    DataFolderCrashTest::Time(live, ids.heat1, false);
    std::filesystem::create_directories(live.Home() / "Backups" / "Monday");
    CKXBuffer folder(64);
    folder << std::string("Monday");
    EXPECT_TRUE(live.Send(DataMessage::kBackup, DataManagerRig::Body(folder))) << "no backup made";
    // What the restore takes back.
    DataFolderCrashTest::EditCompetitor(live, ids.event, "7",
                                        [](CModifyCompetitor& c) { c.SetLastName("After the backup"); });
    DataFolderCrashTest::Time(live, ids.heat2, true);
    live.Send(DataMessage::kPassingsAdd, dmcrash::PassingsBody(0xFFFFFFFF, {{102, kGreen + 300 * kSecond}}));
    DataFolderCrashTest::Flag(live, ids.heat2, kGreen + 400 * kSecond, kStopFlag);
    DataFolderCrashTest::Time(live, ids.heat2, false);
    live.Timer();
    EXPECT_NE(platform::ReadWholeFile(live.Data() / "Passings.data"),
              platform::ReadWholeFile(live.Home() / "Backups" / "Monday" / "Passings.data"));
    return DataManagerRig::Body(folder);
}

// A backup restore, every data-folder call of it: before the restore is through, the data as it
// was or as restored, never a mix and never nothing; once the consoles hear of it, as restored.
TEST_F(DataFolderCrashTest, ABackupRestoreLoadsTheDataBeforeOrAfterItAfterACrashOrAPowerLossAtEveryCall) {
    DataManagerRig live(m_temp.Path() / "home");
    const std::vector<BYTE> restore = MondayBackup(*this, live);
    const dmcrash::ChangeResult result = dmcrash::CheckEveryCall(
        "backup restore", live,
        {{"restore Monday", [&](DataManagerRig& rig) { rig.Send(DataMessage::kRestore, restore); }}}, 2,
        m_temp.Path() / "images");
    EXPECT_GT(result.calls, 0u);
    EXPECT_EQ(result.crash.failed, 0u) << result.crash.firstFailure;
    EXPECT_EQ(result.powerLoss.failed, 0u) << result.powerLoss.firstFailure;
}

// A restore cut short once its files were to be moved (the commit mark written, nothing moved):
// the start finishes it, and a crash or a power failure at any call of that start leaves what the
// start after it finishes the same way: the restored data.
TEST_F(DataFolderCrashTest, AStartThatFinishesARestoreCutShortLoadsTheRestoredDataAfterACrashAtAnyCall) {
    DataManagerRig live(m_temp.Path() / "home");
    const std::vector<BYTE> restore = MondayBackup(*this, live);
    const std::filesystem::path committed = m_temp.Path() / "committed";
    {
        faultyfiles::FaultyFileCalls calls(live.Data());
        calls.diskSyncs = false;
        calls.before = [&](const faultyfiles::FileCall& call) {
            const std::string staging = std::string(CDMBackups::kStagingFolder) + "/";
            if (call.kind == faultyfiles::CallKind::Rename && call.path.rfind(staging, 0) == 0 &&
                call.to.rfind(staging, 0) != 0 && !std::filesystem::exists(committed))
                calls.CrashImage(committed);
        };
        calls.Install();
        live.Send(DataMessage::kRestore, restore);
        calls.Uninstall();
    }
    const State restored = live.Read();
    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    live.Stop();
    platform::SetFileCalls(nullptr);
    ASSERT_TRUE(std::filesystem::exists(committed / CDMBackups::kStagingFolder / CDMBackups::kCommitMark));

    std::filesystem::remove_all(live.Data());
    std::filesystem::rename(committed, live.Data());
    const StartResult result =
        CheckStartAtEveryCall("start finishing a restore", live, m_temp.Path() / "images");
    EXPECT_EQ(result.started, restored) << "the start loads the restored data:\n"
                                        << result.started.Describe() << "restored:\n"
                                        << restored.Describe();
    EXPECT_GT(result.calls, 0u);
    EXPECT_EQ(result.crashFailed, 0u) << result.first;
    EXPECT_EQ(result.powerFailed, 0u) << result.first;
}

// A start that cannot settle what a restore cut short left (its commit mark does not read) may
// load a mix of the backup's files and the earlier ones: the operator hears of it among the
// server's warnings. A staging folder without a mark replaced nothing, and goes without a word.
TEST_F(DataFolderCrashTest, AStartThatCannotFinishARestoreCutShortTellsTheOperator) {
    struct Case {
        const char* name;
        const char* mark;  // null: no mark
        bool warned;
    };
    const Case cases[] = {
        {"a mark that does not read", "not a mark", true},
        {"no mark", nullptr, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(m_temp.Path() / "home");
        DataManagerRig rig(m_temp.Path() / "home");
        const std::filesystem::path staging = rig.Data() / CDMBackups::kStagingFolder;
        std::filesystem::create_directories(staging);
        if (test.mark != nullptr)
            std::ofstream(staging / CDMBackups::kCommitMark) << test.mark;
        std::ofstream(staging / "Runs.data") << "staged";
        rig.Start();
        bool warned = false;
        for (const std::string& text : rig.Warnings())
            warned = warned || (text.find("backup restore") != std::string::npos &&
                                text.find((staging / CDMBackups::kCommitMark).string()) != std::string::npos);
        EXPECT_EQ(warned, test.warned) << ::testing::PrintToString(rig.Warnings());
        EXPECT_EQ(std::filesystem::exists(staging), test.mark != nullptr);
        rig.Stop();
    }
}

// A backup holds every change made before it, the competitor edits that wait in the event
// journal among them: restored, they are all there.
TEST_F(DataFolderCrashTest, ABackupHoldsTheCompetitorEditsOfTheEventJournal) {
    DataManagerRig live(m_temp.Path() / "home");
    const Prepared ids = Prepare(live);
    Flag(live, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
    Time(live, ids.heat1, false);
    EditCompetitor(live, ids.event, "7", [](CModifyCompetitor& c) { c.SetLastName("Before the backup"); });
    live.Timer();
    ASSERT_FALSE(platform::ReadWholeFile(live.Data() / CDMEventList::kJournalFile).value_or("").empty())
        << "the edit is not in the journal";
    const std::string told = live.Summary();
    std::filesystem::create_directories(live.Home() / "Backups" / "Monday");
    CKXBuffer folder(64);
    folder << std::string("Monday");
    ASSERT_TRUE(live.Send(DataMessage::kBackup, DataManagerRig::Body(folder))) << "no backup made";
    EditCompetitor(live, ids.event, "7", [](CModifyCompetitor& c) { c.SetLastName("After the backup"); });
    live.Timer();

    live.Send(DataMessage::kRestore, DataManagerRig::Body(folder));
    EXPECT_EQ(live.Summary(), told);
    live.Stop();
    live.Start();
    EXPECT_EQ(live.Summary(), told);
}

}  // namespace dmcrash_test

namespace dmcrash_test {

// A data folder that takes no write at all (every write and sync fails as on a full disk): a
// change is neither answered nor sent to anyone while it cannot reach the disk, the operator is
// told why, and once the disk takes writes again the save timer writes it, the held answer and
// broadcasts go out in their order, and a restart has it.
// Every call that would change a file fails with `error`; reads and the rest pass.
class FullDisk : public platform::FileCalls {
public:
    // `opens`: an open for writing fails too, as on a disk that takes no new file.
    explicit FullDisk(int error, bool opens = false) : m_error(error), m_opens(opens) {}
    int Open(const char* path, int flags, unsigned mode) override {
        if (m_opens && (flags & O_ACCMODE) != O_RDONLY && (flags & O_DIRECTORY) == 0)
            return Fail();
        return FileCalls::Open(path, flags, mode);
    }
    ssize_t Write(int, const void*, std::size_t) override { return Fail(); }
    ssize_t PWrite(int, const void*, std::size_t, off_t) override { return Fail(); }
    int FSync(int) override { return Fail(); }
    int FDataSync(int) override { return Fail(); }
    int Rename(const char*, const char*) override { return Fail(); }

private:
    int Fail() const {
        errno = m_error;
        return -1;
    }
    int m_error;
    bool m_opens;
};

class HeldChangesTest : public DataFolderCrashTest {
protected:
    static std::vector<BYTE> RunBody(const std::string& name) {
        CModifyRun run;
        run.SetID(77);
        run.SetName(name);
        run.SetEventID(0xFFFFFFFF);
        CKXBuffer body(1024);
        run.RunToMessage(body);
        return DataManagerRig::Body(body);
    }
    static bool HasRun(DataManagerRig& rig, const std::string& name) {
        for (DWORD id = CDMRunList::kFirstRunID; id < CDMRunList::kFirstRunID + 16; ++id)
            if (const CDMRun* run = rig.Module().FindRun(id); run != nullptr && run->GetName() == name)
                return true;
        return false;
    }
    // The messages to the console since `from` of that code.
    static int ToConsole(DataManagerRig& rig, std::size_t from, WORD code) {
        int count = 0;
        for (std::size_t i = from; i < rig.Container().sent.size(); ++i)
            if (rig.Container().sent[i]->GetDestinationType() == dmcrash::kConsoleType &&
                rig.Container().sent[i]->GetCode() == code)
                ++count;
        return count;
    }
    static bool Warned(const DataManagerRig& rig, const std::string& part) {
        for (const std::string& text : rig.Warnings())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(HeldChangesTest, AChangeTheDiskRefusesWaitsUntouchedAndGoesOutOnceWritten) {
    struct Case {
        const char* name;
        int error;
        const char* text;
    };
    const Case cases[] = {{"a full disk", ENOSPC, "No space left on device"},
                          {"a broken disk", EIO, "Input/output error"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(m_temp.Path() / "home");
        DataManagerRig rig(m_temp.Path() / "home");
        rig.Start();
        const std::string name = std::string("Held over ") + test.name;
        FullDisk disk(test.error);
        platform::SetFileCalls(&disk);
        const std::size_t from = rig.Container().sent.size();
        EXPECT_EQ(rig.Send(DataMessage::kRunAdd, RunBody(name)), nullptr) << "answered before it was written";
        rig.Timer();
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kRunAdd), 0) << "told before it was written";
        EXPECT_TRUE(Warned(rig, "The data folder cannot be written"))
            << ::testing::PrintToString(rig.Warnings());
        EXPECT_TRUE(Warned(rig, test.text)) << ::testing::PrintToString(rig.Warnings());

        platform::SetFileCalls(nullptr);
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kRunAdd), 1) << "the held answer did not go out";
        EXPECT_TRUE(Warned(rig, "takes the changes again")) << ::testing::PrintToString(rig.Warnings());
        rig.Stop();
        rig.Start();
        EXPECT_TRUE(HasRun(rig, name));
        rig.Stop();
    }
}

// The decoders' road while the disk refuses: no message waits for the disk (each is handled and
// returns; an answer held behind a change is a message of its own later, never a reply that a
// sender's thread waits for), a passing that did not reach the disk is told to nobody, and it is
// held with its id: once the disk takes writes it is stored and told, after the change before it,
// and the decoder manager's question whether its passings are stored gets "yes" then, without
// anything sent again. Afterwards passings are stored and told at once.
TEST_F(HeldChangesTest, WhileTheDiskRefusesPassingsAreHeldWithTheirIdsAndStoredOnceItWorks) {
    for (const int error : {ENOSPC, EIO}) {
        SCOPED_TRACE(error == ENOSPC ? "ENOSPC" : "EIO");
        std::filesystem::remove_all(m_temp.Path() / "home");
        DataManagerRig rig(m_temp.Path() / "home");
        const Prepared ids = Prepare(rig);
        rig.StartDecoderManager();
        const DWORD storedBefore = static_cast<DWORD>(rig.Read().passings.size());
        const auto passings = [&](QRVTIME at, DWORD first) {
            return rig.Send(DataMessage::kPassingsAdd,
                            dmcrash::PassingsBody(0xFFFFFFFF, {{first, at}, {first + 1, at + kSecond}}),
                            kDecoderManagerModuleType);
        };
        const auto askStored = [&](DWORD token) {
            CKXBuffer body(8);
            body << token;
            return rig.Send(DataMessage::kPassingsStored, DataManagerRig::Body(body),
                            kDecoderManagerModuleType);
        };
        // The decoder manager's answers of that code since `from`: their tokens and verdicts.
        const auto answers = [&](std::size_t from) {
            std::vector<std::pair<DWORD, DWORD>> found;
            for (std::size_t i = from; i < rig.Container().sent.size(); ++i) {
                CMessage& sent = *rig.Container().sent[i];
                if (sent.GetDestinationType() != kDecoderManagerModuleType ||
                    sent.GetCode() != DataMessage::kPassingsStored)
                    continue;
                sent.Reset();
                DWORD token = 0;
                DWORD stored = 0;
                sent >> token >> stored;
                found.emplace_back(token, stored);
            }
            return found;
        };

        FullDisk disk(error);
        platform::SetFileCalls(&disk);
        const std::size_t from = rig.Container().sent.size();
        // A console's change held by the disk, then the decoders' passings behind it.
        EditCompetitor(rig, ids.heat1, "7", [](CModifyCompetitor& c) { c.SetLastName("Held"); });
        EXPECT_EQ(passings(kGreen + 180 * kSecond, 101), nullptr);
        EXPECT_EQ(askStored(1), nullptr) << "answered before the disk took what came before";
        EXPECT_EQ(passings(kGreen + 190 * kSecond, 103), nullptr);
        rig.Timer();
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kPassingsAdd), 0) << "a passing not on the disk was told";
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kCompetitorsModify), 0);
        EXPECT_TRUE(answers(from).empty());
        EXPECT_TRUE(Warned(rig, "The data folder cannot be written"))
            << ::testing::PrintToString(rig.Warnings());

        platform::SetFileCalls(nullptr);
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kCompetitorsModify), 1)
            << "the held change did not go out";
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kPassingsAdd), 2) << "the held passings were not told";
        EXPECT_EQ(answers(from), (std::vector<std::pair<DWORD, DWORD>>{{1, 1}}))
            << "the decoder manager was not told that its passings are stored";
        const auto stored = rig.Read().passings;
        ASSERT_EQ(stored.size(), storedBefore + 4u);
        // In their order, with the ids they were given while held.
        for (DWORD i = 0; i < 4; ++i) {
            CKXBuffer record(CBasePassing::kMessageSize);
            record.WriteBytes(stored[storedBefore + i].data(), CBasePassing::kMessageSize);
            record.Reset();
            DWORD id = 0;
            record >> id;
            CModifyPassing passing;
            passing.MessageToPassing(record);
            EXPECT_EQ(id, storedBefore + i);
            EXPECT_EQ(passing.GetTransponderNr(), 101 + i);
        }
        EXPECT_TRUE(Warned(rig, "takes the changes again")) << ::testing::PrintToString(rig.Warnings());

        // Afterwards: stored, told at once, answered yes at once.
        const std::size_t later = rig.Container().sent.size();
        EXPECT_EQ(passings(kGreen + 200 * kSecond, 105), nullptr);
        EXPECT_EQ(ToConsole(rig, later, DataMessage::kPassingsAdd), 1);
        EXPECT_NE(askStored(2), nullptr) << "the answer waited although nothing was held";
        EXPECT_EQ(rig.Read().passings.size(), storedBefore + 6);
        rig.Stop();
    }
}

// Edits made on a console's copy from before a change that waits for the disk: the whole record
// each carries would undo that change unseen once the disk works. For every kind of record that
// waits (an event, a competitor of an event and of a run, a track, a merge, a passing) the edit is
// refused, logged and told to the operator with a word of its kind; an edit of another record of
// the kind (in the same message too) and an edit that carries only its change (a competitor added,
// a removal) are applied on top of what waits and told once the disk works. A restart keeps the waiting
// changes, not the refused edits.
TEST_F(HeldChangesTest, AnEditFromACopyThatHasNotSeenAHeldChangeIsRefusedOthersGoOnTop) {
    DataManagerRig rig(m_temp.Path() / "home");
    const Prepared ids = Prepare(rig);
    CModifyMerge merge;
    merge.SetName("Standings");
    merge.SetEventID(ids.event);
    CKXBuffer mergeBody(512);
    merge.MergeToMessage(mergeBody);
    const DWORD mergeId = ReplyID(rig.Send(DataMessage::kMergeAdd, DataManagerRig::Body(mergeBody)));
    CModifyTrack added;
    added.SetName("Track");
    CKXBuffer trackBody(512);
    added.TrackToMessage(trackBody);
    const DWORD trackId = ReplyID(rig.Send(DataMessage::kTrackAdd, DataManagerRig::Body(trackBody)));
    ASSERT_NE(rig.Module().FindTrack(trackId), nullptr);
    // Changes of passings: their hits, on the records as stored.
    const auto passingEdit = [&](const std::vector<std::pair<DWORD, WORD>>& edits) {
        const std::vector<std::string> stored = rig.Read().passings;
        CKXBuffer body(256);
        body << DWORD{0xFFFFFFFF} << static_cast<DWORD>(edits.size());
        for (const auto& [id, hits] : edits) {
            CKXBuffer record(CBasePassing::kMessageSize);
            record.WriteBytes(stored.at(id).data(), CBasePassing::kMessageSize);
            record.Reset();
            DWORD storedId = 0;
            record >> storedId;
            CModifyPassing passing;
            passing.MessageToPassing(record);
            passing.SetPassingID(id);
            passing.SetHits(hits);
            passing.PassingToMessage(body);
        }
        return DataManagerRig::Body(body);
    };
    const auto hitsOf = [&](DWORD id) {
        CKXBuffer record(CBasePassing::kMessageSize);
        record.WriteBytes(rig.Read().passings.at(id).data(), CBasePassing::kMessageSize);
        record.Reset();
        DWORD storedId = 0;
        record >> storedId;
        CModifyPassing passing;
        passing.MessageToPassing(record);
        return passing.GetHits();
    };

    // The copies a console holds before the disk refuses.
    CModifyEvent staleEvent;
    staleEvent = *rig.Module().FindEvent(ids.event);
    CModifyTrack staleTrack;
    staleTrack = *rig.Module().FindTrack(trackId);
    CModifyMerge staleMerge;
    staleMerge = *rig.Module().GetMergeList().FindMerge(mergeId);
    const auto staleCompetitor = [&](DWORD owner, const std::string& number) {
        CModifyCompetitor competitor;
        competitor = *Find(rig, owner, number);
        return competitor;
    };
    CModifyCompetitor staleOfEvent = staleCompetitor(ids.event, "7");
    CModifyCompetitor staleOfRun = staleCompetitor(ids.heat2, "7");
    // The passing changes, on the records as the copies hold them (nothing is read while changes
    // wait).
    const std::vector<BYTE> heldPassing = passingEdit({{1, 5}});
    // The stale change of passing 1 comes with a change of passing 2, which nothing waits for.
    const std::vector<BYTE> stalePassing = passingEdit({{1, 9}, {2, 6}});
    CModifyCompetitor twelveOfEvent = staleCompetitor(ids.event, "12");
    twelveOfEvent.SetLastName("On top");

    // A competitor change in the event journal: a whole save of the events seals it first.
    EditCompetitor(rig, ids.event, "33", [](CModifyCompetitor& c) { c.SetComment("journaled"); });
    FullDisk disk(ENOSPC, true);
    platform::SetFileCalls(&disk);
    const auto body = [](const auto& record, auto write) {
        CKXBuffer buffer(1024);
        (record.*write)(buffer);
        return DataManagerRig::Body(buffer);
    };
    // The changes that wait: each made on a copy that shows everything before it.
    CModifyEvent event;
    event = *rig.Module().FindEvent(ids.event);
    event.SetName("Club race, held");
    rig.Send(DataMessage::kEventModify, dmcrash::EventBody(event));
    EditCompetitor(rig, ids.event, "7", [](CModifyCompetitor& c) { c.SetLastName("Held"); });
    EditCompetitor(rig, ids.heat2, "7", [](CModifyCompetitor& c) { c.SetLastName("Held"); });
    CModifyTrack track;
    track = *rig.Module().FindTrack(trackId);
    track.SetName("Track, held");
    rig.Send(DataMessage::kTrackModify, body(track, &CBaseTrack::TrackToMessage));
    merge = *rig.Module().GetMergeList().FindMerge(mergeId);
    merge.SetName("Standings, held");
    rig.Send(DataMessage::kMergeModify, body(merge, &CBaseMerge::MergeToMessage));
    rig.Send(DataMessage::kPassingsModify, heldPassing);
    // The save timer tries again while the disk refuses; the log takes each failing file once.
    for (int pass = 0; pass < 3; ++pass)
        rig.Timer();

    // The edits on the copies from before: each refused, with its word.
    struct Stale {
        const char* name;
        WORD code;
        std::vector<BYTE> body;
        const char* warned;
    };
    staleEvent.SetShortName("stale");
    staleTrack.SetVenue("stale");
    staleMerge.SetName("Standings, stale");
    staleOfEvent.SetFirstName("Stale");
    staleOfRun.SetFirstName("Stale");
    const Stale stale[] = {
        {"an event", DataMessage::kEventModify, dmcrash::EventBody(staleEvent),
         "The change of event \"Club race, held\" was refused"},
        {"a competitor of an event, beside one nothing waits for", DataMessage::kCompetitorsModify,
         dmcrash::CompetitorsBody(ids.event, {staleOfEvent, twelveOfEvent}),
         "The change of competitor 7 First 7 Held (Club race, held) was refused"},
        {"a competitor of a run", DataMessage::kCompetitorsModify,
         dmcrash::CompetitorsBody(ids.heat2, {staleOfRun}),
         "The change of competitor 7 First 7 Held (Heat 2) was refused"},
        {"a track", DataMessage::kTrackModify, body(staleTrack, &CBaseTrack::TrackToMessage),
         "The change of track \"Track, held\" was refused"},
        {"a merge", DataMessage::kMergeModify, body(staleMerge, &CBaseMerge::MergeToMessage),
         "The change of merge \"Standings, held\" was refused"},
        {"a passing, beside one nothing waits for", DataMessage::kPassingsModify, stalePassing,
         "The change of a passing of run \"Heat 1\" was refused"},
    };
    for (const Stale& edit : stale) {
        SCOPED_TRACE(edit.name);
        const std::size_t warnings = rig.Warnings().size();
        EXPECT_EQ(rig.Send(edit.code, edit.body), nullptr);
        EXPECT_TRUE(Warned(rig, edit.warned)) << ::testing::PrintToString(rig.Warnings());
        EXPECT_EQ(rig.Warnings().size(), warnings + 1);
    }
    // Others of the same kinds, and edits that carry only their change: applied on top.
    EditCompetitor(rig, ids.heat2, "12", [](CModifyCompetitor& c) { c.SetLastName("On top"); });
    rig.Send(DataMessage::kCompetitorsAdd, dmcrash::CompetitorsBody(ids.event, {Competitor("44", {104})}));
    rig.Send(DataMessage::kCompetitorsRemove,
             dmcrash::RemoveCompetitorsBody(ids.heat2, {Find(rig, ids.heat2, "33")->GetID()}));
    rig.Timer();

    platform::SetFileCalls(nullptr);
    rig.Timer();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const CDMEvent* stored = rig.Module().FindEvent(ids.event);
        EXPECT_EQ(stored->GetName(), "Club race, held");
        EXPECT_NE(stored->GetShortName(), "stale");
        EXPECT_EQ(rig.Module().FindTrack(trackId)->GetName(), "Track, held");
        EXPECT_NE(rig.Module().FindTrack(trackId)->GetVenue(), "stale");
        EXPECT_EQ(rig.Module().GetMergeList().FindMerge(mergeId)->GetName(), "Standings, held");
        for (DWORD owner : {ids.event, ids.heat2}) {
            EXPECT_EQ(Find(rig, owner, "7")->GetLastName(), "Held");
            EXPECT_EQ(Find(rig, owner, "7")->GetFirstName(), "First 7");
            EXPECT_EQ(Find(rig, owner, "12")->GetLastName(), "On top");
        }
        EXPECT_NE(Find(rig, ids.event, "44"), nullptr);
        const CBaseCompetitorContainer& heat2 = rig.Module().FindRun(ids.heat2)->GetCompetitors();
        EXPECT_EQ(heat2.Find("R33"), nullptr);
        EXPECT_EQ(hitsOf(1), 5);
        EXPECT_EQ(hitsOf(2), 6);
    };
    check("once the disk works");
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(rig.Home() / "Log"))
        if (entry.path().filename().string().rfind("DataManager", 0) == 0)
            log += platform::ReadWholeFile(entry.path()).value_or(std::string());
    size_t sealLines = 0;
    for (size_t at = log.find("could not be sealed"); at != std::string::npos;
         at = log.find("could not be sealed", at + 1))
        ++sealLines;
    EXPECT_LE(sealLines, 1u) << log;
    rig.Stop();
    rig.Start();
    check("after a restart");
    // Once everything is on the disk, the same edits are taken.
    staleMerge = *rig.Module().GetMergeList().FindMerge(mergeId);
    staleMerge.SetName("Standings, later");
    rig.Send(DataMessage::kMergeModify, body(staleMerge, &CBaseMerge::MergeToMessage));
    EXPECT_EQ(rig.Module().GetMergeList().FindMerge(mergeId)->GetName(), "Standings, later");
    rig.Stop();
}

// A take-over while the disk refuses: the stop row of the run that ends and the green row of the
// run that takes over are held like any change and stored once the disk works, with the range
// change that counts their ids and never before it; no id lies in both runs, each row lies in its
// own run, and the decoder passing after them is the new run's, live and after a restart. A kill
// while the disk still refuses leaves no range that names an id whose row is not stored, even
// when only the passing file refuses and the run file could be written.
TEST_F(HeldChangesTest, ATakeOverWhileTheDiskRefusesKeepsItsRowsInTheirRuns) {
    struct Refusal {
        const char* name;
        bool onlyThePassingFile;
        int error;
    };
    const Refusal refusals[] = {{"every write, ENOSPC", false, ENOSPC},
                                {"every write, EIO", false, EIO},
                                {"the passing file's writes, ENOSPC", true, ENOSPC}};
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        std::filesystem::remove_all(m_temp.Path() / "home");
        std::filesystem::remove_all(m_temp.Path() / "killed");
        DataManagerRig rig(m_temp.Path() / "home");
        const Prepared ids = Prepare(rig);
        rig.StartDecoderManager();
        const DWORD first = static_cast<DWORD>(rig.Read().passings.size());

        FullDisk disk(refusal.error);
        faultyfiles::FaultyFileCalls passingWrites(rig.Data());
        passingWrites.diskSyncs = false;
        passingWrites.failKind = faultyfiles::CallKind::PWrite;
        passingWrites.failErrno = refusal.error;
        passingWrites.failOnly = "Passings.data";
        if (refusal.onlyThePassingFile)
            passingWrites.Install();
        else
            platform::SetFileCalls(&disk);
        const std::size_t from = rig.Container().sent.size();
        // A console's copy of the run that takes over, as it stands before the take-over.
        CModifyRun stale;
        stale = *rig.Module().FindRun(ids.heat2);
        Time(rig, ids.heat1, false);
        Flag(rig, ids.heat1, kGreen + 200 * kSecond, kStopFlag);
        Time(rig, ids.heat2, true);
        Flag(rig, ids.heat2, kGreen + 201 * kSecond, kGreenFlag);
        // A rename made on that copy would stop the run again once the disk works: refused, and
        // the operator told.
        stale.SetName("Heat 2, renamed");
        EXPECT_EQ(rig.Send(DataMessage::kRunModify, dmcrash::RunBody(stale)), nullptr);
        EXPECT_TRUE(Warned(rig, "was refused")) << ::testing::PrintToString(rig.Warnings());
        rig.Send(DataMessage::kPassingsAdd,
                 dmcrash::PassingsBody(0xFFFFFFFF, {{102, kGreen + 230 * kSecond}}),
                 kDecoderManagerModuleType);
        rig.Timer();
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kPassingsAdd), 0);
        // A range told names only rows on the disk (the stop of the first run may be, when only the
        // passing file refuses: it names the rows before the take-over).
        for (std::size_t i = from; i < rig.Container().sent.size(); ++i) {
            CMessage& sent = *rig.Container().sent[i];
            const WORD code = sent.GetCode();
            if (sent.GetDestinationType() != dmcrash::kConsoleType ||
                (code != DataMessage::kRangeAdd && code != DataMessage::kRangeModify))
                continue;
            sent.Reset();
            DWORD runId = 0;
            DWORD index = 0;
            DWORD begin = 0;
            DWORD end = 0;
            sent >> runId;
            if (code == DataMessage::kRangeModify)
                sent >> index;
            sent >> begin >> end;
            EXPECT_LE(begin, first) << "a range told begins at a row not on the disk";
            EXPECT_TRUE(end == 0xFFFFFFFF || end < first) << "a range told ends at a row not on the disk";
        }
        // What a kill now leaves.
        std::filesystem::create_directories(m_temp.Path() / "killed");
        std::filesystem::copy(rig.Data(), m_temp.Path() / "killed" / "Data",
                              std::filesystem::copy_options::recursive);
        platform::SetFileCalls(nullptr);
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kPassingsAdd), 3);

        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(rig.Read().passings.size(), first + 3u) << "a row of the take-over is not stored";
            const CDMRun* a = rig.Module().FindRun(ids.heat1);
            const CDMRun* b = rig.Module().FindRun(ids.heat2);
            for (DWORD id = 0; id < first + 3; ++id)
                EXPECT_FALSE(a->InRange(id) && b->InRange(id)) << "passing " << id << " is in both runs";
            EXPECT_TRUE(a->InRange(first)) << "the stop row is not in the run it ends";
            EXPECT_TRUE(b->InRange(first + 1)) << "the green row is not in the run it starts";
            EXPECT_TRUE(b->InRange(first + 2)) << "the passing after the take-over is not the new run's";
            EXPECT_TRUE(b->IsRunning()) << "a stale edit undid the take-over";
            EXPECT_EQ(b->GetName(), "Heat 2");
        };
        check("live");
        rig.Stop();
        rig.Start();
        check("after a restart");

        // The image of the kill, started in the data folder's place.
        rig.Stop();
        std::filesystem::remove_all(rig.Data());
        std::filesystem::rename(m_temp.Path() / "killed" / "Data", rig.Data());
        rig.Start();
        const DWORD stored = static_cast<DWORD>(rig.Read().passings.size());
        for (const DWORD runId : {ids.heat1, ids.heat2}) {
            const CDMRun* run = rig.Module().FindRun(runId);
            for (int i = 0; i < run->GetRangeCount(); ++i) {
                const DWORD begin = run->GetRange(i)->GetBegin();
                const DWORD end = run->GetRange(i)->GetEnd();
                EXPECT_LE(begin, stored) << run->GetName() << " begins at a row that is not stored";
                EXPECT_TRUE(end == 0xFFFFFFFF || end < stored)
                    << run->GetName() << " ends at " << end << ", a row that is not stored (" << stored
                    << ")";
            }
        }
        rig.Stop();
    }
}
}  // namespace dmcrash_test
