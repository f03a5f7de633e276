// The live result table: the lap-row stream to subscribers, client edits coming back as passing
// edits, live passings with the out-of-sequence replay, competitor events and the passing queue
// that pairs photocells with transponder passings.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "datamodel/LapRowWire.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "server/clientlist/ClientList.h"
#include "server/results/PassingQueue.h"
#include "server/results/ResultList.h"
#include "server/results/tests/RaceHarness.h"

namespace lap_row_stream_test {
using namespace racetest;

constexpr WORD kConsole = 64;
constexpr QRVTIME kMillisecond = kSecond / 1000;

QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * 1e6 + 0.5);
}

RunSetup Race(std::initializer_list<CModifyCompetitor> competitors) {
    RunSetup setup;
    setup.competitors = competitors;
    return setup;
}

// A lap-row message of a console process, handed to the table as the module does (after the
// run id).
void FromClient(CResultTable& table, WORD code, DWORD process,
                const std::function<void(CKXBuffer&)>& body = {}) {
    CMessage message(code, 5, 0, 0);
    message.SetSpecial(kConsole, process, 0, 0, 0, 0);
    message << kRunID;
    if (body)
        body(message);
    message.Reset();
    DWORD runId = 0;
    message >> runId;
    table.ProcessLapRowMessage(message);
}

// Every message sent since `from`, with code `code` to process `process` (any process: 0).
std::vector<CMessage*> Sent(HarnessServices& services, WORD code, DWORD process = 0, size_t from = 0) {
    std::vector<CMessage*> found;
    auto& sent = services.module.operations.sent;
    for (size_t i = from; i < sent.size(); ++i)
        if (sent[i]->GetCode() == code && (process == 0 || sent[i]->GetDestinationProcess() == process))
            found.push_back(sent[i].get());
    return found;
}

// The lap rows of a message from the table (run id, count, rows; or run id and one row).
std::vector<SLapRowWire> Rows(CMessage& message) {
    message.Reset();
    DWORD runId = 0;
    message >> runId;
    EXPECT_EQ(runId, kRunID);
    DWORD count = 1;
    if (message.GetCode() != LapRowMessage::kLapRowAdd)
        count = SLapRowWire::ReadCount(message);
    std::vector<SLapRowWire> rows(count);
    for (SLapRowWire& row : rows)
        row.FromMessage(message);
    EXPECT_EQ(message.GetBytesLeft(), 0u);
    return rows;
}

// The passings of the table's last edit message of that code to the data manager.
std::vector<CModifyPassing> Edits(HarnessServices& services, WORD code) {
    auto sent = Sent(services, code, kDataManagerProcess);
    if (sent.empty())
        return {};
    CMessage& message = *sent.back();
    message.Reset();
    DWORD runId = 0;
    DWORD count = 0;
    message >> runId >> count;
    std::vector<CModifyPassing> passings(count);
    for (CModifyPassing& passing : passings) {
        DWORD id = 0;
        message >> id;
        passing.MessageToPassing(message);
        passing.SetPassingID(id);
    }
    return passings;
}

SLapRowWire ClientRow(int kind, QRVTIME time, int colour = 0, int flagKind = 0) {
    SLapRowWire row;
    row.flags =
        static_cast<DWORD>(kind << 2) | static_cast<DWORD>(colour << 16) | static_cast<DWORD>(flagKind << 19);
    row.passingTime = time;
    return row;
}

TEST(LapRowStream, ASubscriberGetsAllRowsOnceLoadedThenLiveRowsAndLeavesWithItsModule) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    HarnessServices& services = harness.Services();

    // While the table loads there is no reply; the arrival of the passings answers both
    // subscribers in one broadcast.
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
    FromClient(table, LapRowMessage::kLapViewAttach, 0x72);
    EXPECT_TRUE(Sent(services, LapRowMessage::kLapViewAttach).empty());
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(1))});
    for (DWORD process : {0x71u, 0x72u}) {
        auto all = Sent(services, LapRowMessage::kLapViewAttach, process);
        ASSERT_EQ(all.size(), 1u);
        auto rows = Rows(*all[0]);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].GetRowKind(), SLapRowWire::kRowFlag);
        EXPECT_EQ(rows[1].passingId, 2);
        EXPECT_EQ(rows[1].competitorId, 1);
        EXPECT_EQ(rows[1].transponder, 1001u);
    }

    // A live passing reaches every subscriber as one new row.
    const size_t mark = services.module.operations.sent.size();
    harness.DeliverPassings({Passing(3, 2, At(2))}, DataMessage::kPassingsAdd);
    auto added = Sent(services, LapRowMessage::kLapRowAdd, 0, mark);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Rows(*added[0])[0].passingId, 3);

    // Subscribing again gives one subscription and its own reply with every row.
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
    EXPECT_EQ(table.GetLapRowSubscribers().GetCount(), 2);
    auto replies = Sent(services, LapRowMessage::kLapViewAttach, 0x71, mark);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Rows(*replies[0]).size(), 3u);

    // Views gone, one subscriber leaves, the other's module stops: the table lets go.
    harness.watcher.DetachAll();
    FromClient(table, LapRowMessage::kLapViewDetach, 0x72);
    EXPECT_FALSE(table.GetResultRows().empty());
    table.OnModifyModule(kConsole, 0x71, 0);
    EXPECT_EQ(table.GetLapRowSubscribers().GetCount(), 0);
    EXPECT_TRUE(table.GetResultRows().empty());
    EXPECT_EQ(Sent(services, DataMessage::kPassingsStop).size(), 1u);
}

TEST(LapRowStream, RowsCarryStartLapsLowSixteenBitsAndTheElapsedTimeWithoutOffset) {
    CModifyCompetitor late = Driver(1);
    late.SetGridSourceLaps(3);
    late.SetGridSourceTotalTime(5 * kSecond);
    RaceHarness harness(Race({late}));
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(60)), Passing(3, 1, At(120))});
    const CLapRow* row = harness.Table().GetLapRowList().back();
    const SLapRowWire wire = row->ToWire();
    EXPECT_EQ(static_cast<int>(wire.lap), row->GetLap(1));
    EXPECT_EQ(wire.lap, static_cast<DWORD>(row->GetLap(0) + 3));
    EXPECT_EQ(wire.elapsedTime, row->GetElapsedTime(0));
    EXPECT_NE(wire.elapsedTime, row->GetElapsedTime(1));

    // The wire keeps the low 16 bits of the laps and reads them back zero-extended.
    SLapRowWire big;
    big.lap = 70000 & 0xFFFF;
    big.leadLap = 0xFFFF;
    CMessage message(0, 0, 0, 0);
    big.ToMessage(message);
    EXPECT_EQ(message.GetDataLength(), SLapRowWire::kSize);
    message.Reset();
    SLapRowWire back;
    back.FromMessage(message);
    EXPECT_EQ(back.lap, 4464u);
    EXPECT_EQ(back.leadLap, 65535u);
}

TEST(LapRowStream, FlagsManualPassingsCorrectionsAndSimulatedPassingsBecomePassingEdits) {
    RaceHarness harness(Race({Driver(1)}));
    CResultTable& table = harness.Table();
    HarnessServices& services = harness.Services();
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(60))});
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);

    struct FlagCase {
        const char* name;
        int kind;
        int colour;
        int flagKind;
        bool taken;
    } flags[] = {
        {"Green while Green is in force", SLapRowWire::kRowFlag, CLapRow::kGreen, 0, false},
        {"Yellow", SLapRowWire::kRowFlag, CLapRow::kYellow, 0, true},
        {"Warmup is never a repeat", SLapRowWire::kRowFlag, CLapRow::kWarmup, 0, true},
        {"White", SLapRowWire::kRowFlag, CLapRow::kWarmup, CLapRow::kWhite, true},
        {"a transponder row", SLapRowWire::kRowTransponder, 0, 0, false},
    };
    for (const FlagCase& c : flags) {
        SCOPED_TRACE(c.name);
        const size_t before = Sent(services, DataMessage::kPassingsAdd).size();
        FromClient(table, LapRowMessage::kLapRowAdd, 0x71,
                   [&](CKXBuffer& body) { ClientRow(c.kind, At(61), c.colour, c.flagKind).ToMessage(body); });
        ASSERT_EQ(Sent(services, DataMessage::kPassingsAdd).size(), before + (c.taken ? 1 : 0));
        if (!c.taken)
            continue;
        auto edits = Edits(services, DataMessage::kPassingsAdd);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0].GetKind(), kPassingKindFlag);
        EXPECT_EQ(edits[0].GetDerivedBits(), (c.flagKind << 3) | c.colour);
        EXPECT_EQ(edits[0].GetTimeOfDay(), At(61));
    }

    // A manual passing comes back from the data manager as a stored passing and a lap row.
    SLapRowWire manual = ClientRow(SLapRowWire::kRowManual, At(120));
    manual.competitorId = 1;
    manual.transponder = 1001;
    FromClient(table, LapRowMessage::kLapRowAdd, 0x71, [&](CKXBuffer& body) { manual.ToMessage(body); });
    auto edits = Edits(services, DataMessage::kPassingsAdd);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].GetKind(), kPassingKindManual);
    EXPECT_EQ(edits[0].GetCompetitorID(), 1);
    EXPECT_EQ(table.GetLapRowList().size(), 2u);
    // The data manager stores it with its id and puts it on the finish line.
    edits[0].SetPassingID(3);
    edits[0].SetTimelineID(kFinishLine);
    const size_t mark = services.module.operations.sent.size();
    harness.DeliverPassings({edits[0]}, DataMessage::kPassingsAdd);
    auto added = Sent(services, LapRowMessage::kLapRowAdd, 0x71, mark);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Rows(*added[0])[0].GetRowKind(), SLapRowWire::kRowManual);
    EXPECT_EQ(table.FindResultRow(1)->GetLaps(), 1);

    // A correction without passing time moves the passing to the photocell time, marks it
    // invalid and in the pit; a row for a passing the run lacks is skipped.
    SLapRowWire correction = ClientRow(SLapRowWire::kRowTransponder, QRVTIME_NONE);
    correction.passingId = 2;
    correction.photocellTime = At(59.5);
    correction.transponder = 1001;
    correction.flags |= SLapRowWire::kInvalid | SLapRowWire::kInPit;
    SLapRowWire unknown = correction;
    unknown.passingId = 99;
    FromClient(table, LapRowMessage::kLapRowsModify, 0x71, [&](CKXBuffer& body) {
        body << DWORD{2};
        correction.ToMessage(body);
        unknown.ToMessage(body);
    });
    auto modified = Edits(services, DataMessage::kPassingsModify);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].GetPassingID(), 2u);
    EXPECT_EQ(modified[0].GetTimeOfDay(), At(59.5));
    EXPECT_TRUE((modified[0].GetKindByte() & kPassingInvalid) != 0);
    EXPECT_EQ(modified[0].GetDerivedBits() & 0x08, 0x08);

    // A count the message cannot hold edits nothing.
    const size_t modifies = Sent(services, DataMessage::kPassingsModify).size();
    ExpectQRVThrow(
        [&] {
            FromClient(table, LapRowMessage::kLapRowsModify, 0x71, [&](CKXBuffer& body) {
                body << DWORD{1000};
                correction.ToMessage(body);
            });
        },
        "CResultTable::OnModifyLapRows()");
    EXPECT_EQ(Sent(services, DataMessage::kPassingsModify).size(), modifies);

    // A simulated passing of transponder 9991 is a photocell passing without transponder.
    CModifyPassing simulated = Passing(0, -1, At(130));
    simulated.SetTransponderNr(9991);
    FromClient(table, LapRowMessage::kSimulationPassing, 0x71,
               [&](CKXBuffer& body) { simulated.PassingToMessage(body); });
    edits = Edits(services, DataMessage::kPassingsAdd);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].GetKind(), kPassingKindPhotocell1);
    EXPECT_EQ(edits[0].GetTransponderNr(), 0u);
}

TEST(LapRowStream, ABurstOfLatePassingsIsBroadcastAtOnceAndRepairedByOneReplay) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    HarnessServices& services = harness.Services();
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(60))});
    table.OnTimer();
    harness.watcher.kinds.clear();

    // Equal times are in sequence; a passing a microsecond earlier is not.
    harness.DeliverPassings({Passing(3, 2, At(60))}, DataMessage::kPassingsAdd);
    EXPECT_EQ(table.GetRecalculateCountdown(), 0);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
    harness.watcher.kinds.clear();
    const size_t mark = services.module.operations.sent.size();
    // The first of the burst is in sequence and reaches the views; the late ones wait.
    harness.DeliverPassings({Passing(4, 1, At(240)), Passing(5, 2, At(239)), Passing(6, 1, At(180))},
                            DataMessage::kPassingsAdd);
    EXPECT_EQ(table.GetRecalculateCountdown(), CResultTable::kOutOfSequenceTicks);
    EXPECT_EQ(Sent(services, LapRowMessage::kLapRowAdd, 0x71, mark).size(), 3u);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
    harness.watcher.kinds.clear();

    for (int tick = 0; tick < CResultTable::kOutOfSequenceTicks; ++tick)
        table.OnTimer();
    // The first tick reports the gaps the burst changed; the replay reports again.
    EXPECT_EQ(harness.watcher.kinds, (std::vector<ENotifyKind>{ENotifyKind::Modify, ENotifyKind::Modify}));
    auto replays = Sent(services, LapRowMessage::kLapRowsModify, 0x71, mark);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(Rows(*replays[0]).size(), 6u);
    // In time order: passing 6 at 180 s ends competitor 1's first lap, 4 its second.
    EXPECT_EQ(table.FindResultRow(1)->GetLaps(), 2);
    // After the replay a passing earlier than the replayed ones is still found late.
    EXPECT_EQ(table.GetLastPassingTime(), At(240));

    // A modified passing replays at once.
    harness.watcher.kinds.clear();
    harness.DeliverPassings({Passing(6, 1, At(180), kFinishLine, kPassingKindTransponder, kPassingDeleted)},
                            DataMessage::kPassingsModify);
    EXPECT_EQ(table.FindResultRow(1)->GetLaps(), 1);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
}

// A flag shown after crossings it came before, as an operator's click reaches the server behind
// the decoder: its crossings are judged under it at once, the views wait for no timer, and the
// table is the one a replay of the same passings gives.
TEST(LapRowStream, ALateFlagIsTakenAtOnceWithoutHoldingTheViews) {
    const std::vector<CModifyPassing> before = {Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(60)),
                                                Passing(3, 2, At(61)), Passing(4, 1, At(62))};
    // The late yellow arrives with a crossing after it in the same batch.
    const std::vector<CModifyPassing> late = {Flag(5, At(61.5), CLapRow::kYellow), Passing(6, 2, At(63))};

    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    HarnessServices& services = harness.Services();
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
    harness.DeliverPassings({before[0], before[1]});
    harness.DeliverPassings({before[2]}, DataMessage::kPassingsAdd);
    harness.DeliverPassings({before[3]}, DataMessage::kPassingsAdd);
    harness.watcher.kinds.clear();
    const size_t mark = services.module.operations.sent.size();

    harness.DeliverPassings(late, DataMessage::kPassingsAdd);
    EXPECT_EQ(table.GetRecalculateCountdown(), 0);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
    // The flag's row is added before the replay changes it with every other: a subscriber takes
    // a changed row only when it has it. The crossing of its batch is added after the replay.
    auto added = Sent(services, LapRowMessage::kLapRowAdd, 0x71, mark);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Rows(*added[0]).at(0).passingId, 5);
    EXPECT_EQ(Rows(*added[1]).at(0).passingId, 6);
    EXPECT_EQ(Rows(*added[1]).at(0).GetFlagColour(), CLapRow::kYellow);
    auto replays = Sent(services, LapRowMessage::kLapRowsModify, 0x71, mark);
    ASSERT_EQ(replays.size(), 1u);
    auto& sentMessages = services.module.operations.sent;
    EXPECT_LT(std::find_if(sentMessages.begin(), sentMessages.end(),
                           [&](const auto& m) { return m.get() == added[0]; }),
              std::find_if(sentMessages.begin(), sentMessages.end(),
                           [&](const auto& m) { return m.get() == replays[0]; }));
    const std::vector<SLapRowWire> sent = Rows(*replays[0]);
    ASSERT_EQ(sent.size(), 6u);
    for (const SLapRowWire& row : sent) {
        if (row.passingId == 4 || row.passingId == 6) {
            EXPECT_EQ(row.GetFlagColour(), CLapRow::kYellow) << "passing " << row.passingId;
        }
    }
    EXPECT_EQ(table.GetLastPassingTime(), At(63));

    std::vector<CModifyPassing> all = before;
    all.insert(all.end(), late.begin(), late.end());
    RaceHarness replayed(Race({Driver(1), Driver(2)}));
    replayed.Replay(all);
    for (DWORD id : {1u, 2u}) {
        EXPECT_EQ(table.FindResultRow(id)->GetLaps(), replayed.Table().FindResultRow(id)->GetLaps());
        EXPECT_EQ(table.FindResultRow(id)->GetTotalTime(),
                  replayed.Table().FindResultRow(id)->GetTotalTime());
    }
    ASSERT_EQ(table.GetLapRowList().size(), replayed.Table().GetLapRowList().size());
    for (size_t i = 0; i < table.GetLapRowList().size(); ++i)
        EXPECT_EQ(table.GetLapRowList()[i]->ToWire().flags,
                  replayed.Table().GetLapRowList()[i]->ToWire().flags);

    // A live passing after it is in sequence again and reaches the views as it comes.
    harness.watcher.kinds.clear();
    harness.DeliverPassings({Passing(7, 1, At(64))}, DataMessage::kPassingsAdd);
    EXPECT_EQ(table.GetRecalculateCountdown(), 0);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
}

TEST(LapRowStream, CompetitorsJoiningAndLeavingTheLoadedTable) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen), Passing(2, 1, At(60)), Passing(3, 2, At(61)),
                             Passing(5, 1, At(120))});
    harness.watcher.kinds.clear();

    harness.AddCompetitors({Driver(3, "B")});
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Add});
    const CResultRow* joined = table.FindResultRow(3);
    ASSERT_NE(joined, nullptr);
    // The first of a new class leads both class rankings at once.
    EXPECT_EQ(joined->GetPos(2), 1);
    EXPECT_EQ(joined->GetPos(3), 1);

    // The removed row is readable while the views hear of it, then gone; a replay follows.
    struct Reader : CResultsObserver {
        std::vector<int> seen;
        void OnNotify(ENotifyKind kind, CResultsSubject* subject) override {
            if (kind == ENotifyKind::Remove)
                for (const auto& entry : CResultTable::FromSubject(subject)->GetChangedRows())
                    seen.push_back(entry.second->GetLaps() * 100 + entry.second->GetCompetitorID());
        }
    } reader;
    reader.Attach(&table);
    ASSERT_EQ(table.FindResultRow(1)->GetLaps(), 1);
    auto remove = FromDataManager(DataMessage::kCompetitorsRemove);
    *remove << kRunID << 1 << DWORD{1};
    remove->Reset();
    harness.Process(*remove);
    EXPECT_EQ(reader.seen, std::vector<int>{101});
    EXPECT_EQ(table.FindResultRow(1), nullptr);
    EXPECT_EQ(table.GetSortedResultVector(0)->GetSize(), 2);
    EXPECT_EQ(table.GetRecalculateCountdown(), CResultTable::kRecalculateTicks);
    // Live passings until the replay still find every row they touch.
    harness.DeliverPassings({Passing(4, 2, At(121))}, DataMessage::kPassingsAdd);
    table.OnTimer();
    table.OnTimer();
    EXPECT_EQ(table.GetLapRowList().size(), 3u);
    EXPECT_EQ(table.FindResultRow(2)->GetLaps(), 1);
    reader.Detach(&table);
}

// ---- the passing queue ----

// A transponder lap row and a photocell lap row as the table makes them.
struct QueueRows {
    std::vector<std::unique_ptr<CLapRow>> rows;
    CLapRow* Transponder(QRVTIME time) {
        rows.push_back(std::make_unique<CLapRow>());
        CLapRow* row = rows.back().get();
        row->AddPassingToCounter(Passing(static_cast<DWORD>(rows.size()), 1, time), nullptr, 0, nullptr);
        return row;
    }
    CLapRow* Photocell(QRVTIME time) {
        rows.push_back(std::make_unique<CLapRow>());
        CLapRow* row = rows.back().get();
        row->AddPhotocellPassing(
            Passing(static_cast<DWORD>(rows.size()), -1, time, kFinishLine, kPassingKindPhotocell1), 0);
        return row;
    }
};

TEST(PassingQueue, PairsWithinTheSeparationWhicheverComesFirst) {
    struct Case {
        const char* name;
        double photocell;    // seconds
        double transponder;  // seconds
        bool photocellFirst;
        bool paired;
    } cases[] = {
        {"photocell first, 300 ms", 0.0, 0.3, true, true},
        {"transponder first, 300 ms", 0.3, 0.0, false, true},
        {"exactly the separation", 0.0, 0.5, true, true},
        {"a microsecond past it", 0.0, 0.500001, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRows made;
        CPassingQueue queue(2000, 500);
        queue.ClearPassingQueue();
        ASSERT_EQ(queue.GetSlotCount(), 10u);
        CLapRow* photocell = made.Photocell(At(c.photocell));
        CLapRow* transponder = made.Transponder(At(c.transponder));
        if (c.photocellFirst) {
            queue.AddLapRowToQueue(photocell, 1);
            queue.AddLapRowToQueue(transponder, 0);
        } else {
            queue.AddLapRowToQueue(transponder, 0);
            queue.AddLapRowToQueue(photocell, 1);
        }
        queue.ShiftEmptyPassingQueue();
        if (c.paired) {
            EXPECT_EQ(transponder->GetPhotocellTime(), At(c.photocell));
            EXPECT_EQ(photocell->GetQueueState(), CPassingQueue::kStatePaired);
            EXPECT_EQ(photocell->GetPassingTime(), QRVTIME_NONE);
            EXPECT_EQ(queue.GetChangedLapRows(), std::vector<CLapRow*>{transponder});
        } else {
            EXPECT_EQ(transponder->GetPhotocellTime(), QRVTIME_NONE);
            EXPECT_EQ(photocell->GetQueueState(), CPassingQueue::kStateUnpaired);
            EXPECT_EQ(photocell->GetPassingTime(), At(c.photocell));
            EXPECT_EQ(queue.GetUnpairedPhotocells(), std::vector<CLapRow*>{photocell});
        }
    }
}

TEST(PassingQueue, ALateTransponderClaimsAnUnpairedPhotocellAndDisabledQueuesPairNothing) {
    QueueRows made;
    CPassingQueue queue(1000, 50);
    queue.ClearPassingQueue();
    ASSERT_EQ(queue.GetSlotCount(), 5u);
    CLapRow* photocell = made.Photocell(At(1));
    queue.AddLapRowToQueue(photocell, 1);
    for (int tick = 0; tick < 5; ++tick)
        queue.ShiftPassingQueue();
    EXPECT_EQ(photocell->GetQueueState(), CPassingQueue::kStateUnpaired);
    EXPECT_EQ(queue.GetChangedLapRows(), std::vector<CLapRow*>{photocell});
    queue.GetChangedLapRows().clear();

    CLapRow* transponder = made.Transponder(At(1.05));
    queue.AddLapRowToQueue(transponder, 0);
    EXPECT_EQ(transponder->GetPhotocellTime(), At(1));
    EXPECT_EQ(photocell->GetPassingTime(), QRVTIME_NONE);
    EXPECT_TRUE(queue.GetUnpairedPhotocells().empty());
    EXPECT_EQ(queue.GetChangedLapRows().size(), 2u);

    // Photocells without transponders never grow the list past its bound.
    for (size_t i = 0; i < CPassingQueue::kMaxUnpaired + 10; ++i)
        queue.AddLapRowToQueue(made.Photocell(At(10 + static_cast<double>(i))), 1);
    queue.ShiftEmptyPassingQueue();
    EXPECT_EQ(queue.GetUnpairedPhotocells().size(), CPassingQueue::kMaxUnpaired);

    for (DWORD timeout : {0u, 100u}) {
        SCOPED_TRACE(timeout);
        CPassingQueue off(timeout, 50);
        off.ClearPassingQueue();
        CLapRow* cell = made.Photocell(At(50));
        CLapRow* car = made.Transponder(At(50));
        off.AddLapRowToQueue(cell, 1);
        off.AddLapRowToQueue(car, 0);
        off.ShiftEmptyPassingQueue();
        EXPECT_EQ(off.Shift(car), nullptr);
        EXPECT_EQ(car->GetPhotocellTime(), QRVTIME_NONE);
        EXPECT_EQ(cell->GetQueueState(), CPassingQueue::kStateWaiting);
        EXPECT_TRUE(off.GetChangedLapRows().empty());
    }
}

TEST(PassingQueue, TheTablePairsOnReplayAndSendsLivePairingsOnTheTimer) {
    RunSetup setup = Race({Driver(1)});
    RaceHarness harness(setup, 2000);
    CResultTable& table = harness.Table();
    HarnessServices& services = harness.Services();
    FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
    // The track pairs within 50 ms: the replay settles the pair before the first tick.
    harness.DeliverPassings({Flag(1, At(0), CLapRow::kGreen),
                             Passing(2, -1, At(59.98), kFinishLine, kPassingKindPhotocell1),
                             Passing(3, 1, At(60))});
    const CLapRow* car = table.GetLapRowList().back();
    ASSERT_EQ(car->GetPassingID(), 3);
    EXPECT_EQ(car->GetPhotocellTime(), At(59.98));

    // Live: a photocell after the car; the pair forms when it enters and is sent as changed.
    const size_t mark = services.module.operations.sent.size();
    harness.DeliverPassings({Passing(4, 1, At(120))}, DataMessage::kPassingsAdd);
    harness.DeliverPassings({Passing(5, -1, At(120.02), kFinishLine, kPassingKindPhotocell1)},
                            DataMessage::kPassingsAdd);
    auto changed = Sent(services, LapRowMessage::kLapRowsModify, 0x71, mark);
    ASSERT_EQ(changed.size(), 1u);
    auto rows = Rows(*changed[0]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].passingId, 4);
    EXPECT_EQ(rows[0].photocellTime, At(120.02));
}

// ---- a late flag in a long run ----

std::string WireLine(const SLapRowWire& row) {
    return fmt::format("p{} c{} t{} l{} f{:#x} lap{} lead{} lt{} pt{} et{} ct{} h{} s{} n{}", row.passingId,
                       row.competitorId, row.transponder, row.timeline, row.flags, row.lap, row.leadLap,
                       row.lapTime, row.passingTime, row.elapsedTime, row.photocellTime, row.hits,
                       row.strength, row.noise);
}

// Everything a view or a subscriber reads of the table, in its orders.
std::string Everything(CResultTable& table) {
    std::string text;
    for (int which : {0, 1})
        for (const CResultRow* row : table.GetSortedResultVector(which)->GetRows()) {
            text += fmt::format("{}: #{} {}L {} best {} n{} second {} m{} pit {}/{} last {} {}", which,
                                row->GetCompetitorID(), row->GetLaps(), row->GetTotalTime(),
                                row->GetCorrectedBestLap(), row->GetBestLapNumber(), row->GetSecondBestLap(),
                                row->GetQualifyMarker(), row->GetPitStops(), row->GetLastPitLap(),
                                row->GetLastLap(), row->GetLastPassingTime());
            for (int ranking = 0; ranking < CResultRow::kRankings; ++ranking)
                text += fmt::format(" [{} {} {}]", row->GetPos(ranking), row->GetGap(ranking),
                                    row->GetDiff(ranking));
            text += '\n';
        }
    for (const CResultTable::SLeaderRecord& leader : table.GetLeaderHistory())
        text += fmt::format("leader #{} {}L {} {}\n", leader.row->GetCompetitorID(), leader.laps,
                            leader.totalTime, leader.lastPassingTime);
    for (const CLapRow* row : table.GetLapRowList())
        text += WireLine(row->ToWire()) + '\n';
    text +=
        fmt::format("max lap {} last {} elapsed start {}\n", table.GetMaxLap(), table.GetLastPassingTime(),
                    table.GetStartRow() != nullptr ? table.GetStartRow()->GetPassingID() : -1);
    return text;
}

// What a subscriber holds after every message the table sent it, by passing id.
std::map<int, std::string> SubscriberRows(HarnessServices& services) {
    std::map<int, std::string> rows;
    for (const auto& message : services.module.operations.sent) {
        const WORD code = message->GetCode();
        if (code != LapRowMessage::kLapViewAttach && code != LapRowMessage::kLapRowAdd &&
            code != LapRowMessage::kLapRowsModify)
            continue;
        if (code == LapRowMessage::kLapViewAttach)
            rows.clear();
        for (const SLapRowWire& row : Rows(*message))
            // A changed row is taken only when the subscriber has it.
            if (code != LapRowMessage::kLapRowsModify || rows.count(row.passingId) != 0)
                rows[row.passingId] = WireLine(row);
    }
    return rows;
}

// A flag that comes late into a long run is replayed from the latest checkpoint before its time,
// and gives what a replay of the whole run gives, to the views and to a subscriber; without a
// checkpoint before it, or with a crossing in its batch that is earlier than the checkpoints,
// the whole run is replayed. The crossings of its batch reach the subscriber as new rows. 20 cars, about
// 9,000 passings stored and 5,000 taken live; with a photocell queue photocells pair with some crossings and
// stay unpaired beside others. The rows the queue held at the checkpoint get back the times they had then:
// crossings of the flag's batch just behind the checkpoint push the crossing it was taken at out of a
// short queue before the photocell that paired with it comes, which a whole replay never pairs. A photocell
// that waited in the queue at the checkpoint and left it unpaired afterwards (its passing time then its own)
// waits again with no passing time: a second photocell just behind it stays unpaired as in the whole replay.
TEST(LapRowStream, ALateFlagReplayedFromACheckpointGivesTheRowsOfTheWholeReplay) {
    struct Case {
        const char* name;
        DWORD photocellTimeout;
        double secondsBack;     // the flag's time before the last crossing
        double earlierInBatch;  // > 0: a crossing of that many seconds before the last in its batch
        bool fromCheckpoint;    // fewer rows sent than the run has
        // A crossing and its photocell at the stored replay's latest checkpoint, and a crossing for
        // each slot of the queue between the two in the flag's batch (no other photocells).
        bool pairAtCheckpoint = false;
        // Two photocells alone at the checkpoint, 30 ms apart, with no crossing near: the first waits
        // in the queue when the checkpoint is taken, both leave it unpaired.
        bool unpairedAtCheckpoint = false;
    };
    const Case cases[] = {
        {"a second late", 0, 1, 0, true},
        {"half a lap late, behind live checkpoints", 0, 30, 0, true},
        {"at the time of a crossing", 0, -1, 0, true},
        {"ten minutes late, behind every live checkpoint", 0, 600, 0, true},
        {"before the first checkpoint", 0, 1e9, 0, false},
        {"a crossing two hours back in the flag's batch", 0, 1, 7200, true},
        {"a crossing before every checkpoint in the flag's batch", 0, 1, 1e9, false},
        {"photocells, a second late", 2000, 1, 0, true},
        {"photocells, ten minutes late", 2000, 600, 0, true},
        {"a paired crossing pushed out of the queue behind the checkpoint", 200, 1, 0, true, true},
        {"photocells left unpaired behind the checkpoint", 2000, 1, 0, true, false, true},
    };
    constexpr int kField = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(17);
        std::uniform_int_distribution<int> jitter(-3000, 3000);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<CModifyPassing> passings{Flag(1, At(0), CLapRow::kGreen)};
        for (int car = 1; car <= kField; ++car) {
            QRVTIME time = At(car * 0.25);
            for (int lap = 0; lap < 700; ++lap) {
                passings.push_back(Passing(0, car, time));
                // Beside some crossings a photocell: near enough to pair, or too far.
                if (c.photocellTimeout != 0 && !c.pairAtCheckpoint && !c.unpairedAtCheckpoint &&
                    percent(random) < 60) {
                    const int apart = percent(random);
                    passings.push_back(Passing(0, -1,
                                               time + (apart < 40   ? 20000
                                                       : apart < 80 ? -30000
                                                                    : 400000),
                                               kFinishLine, kPassingKindPhotocell1));
                }
                time += 60 * kSecond + car * 200000 + jitter(random) * 1000;
            }
        }
        passings = InIntakeOrder(passings);
        for (size_t i = 0; i < passings.size(); ++i)
            passings[i].SetPassingID(static_cast<DWORD>(i + 1));
        const size_t stored = passings.size() * 9 / 14;
        // The stored replay takes a checkpoint every 2,048 passings (for this field), after the
        // passing `atCheckpoint` the latest time.
        const size_t atCheckpoint = (stored - 1) / 2048 * 2048 - 1;
        const QRVTIME checkpointTime = passings[atCheckpoint].GetTimeOfDay();
        if (c.pairAtCheckpoint) {
            ASSERT_LT(checkpointTime + 20 * kMillisecond, passings[atCheckpoint + 2].GetTimeOfDay());
            passings[atCheckpoint] = Passing(static_cast<DWORD>(atCheckpoint + 1), 1, checkpointTime);
            passings[atCheckpoint + 1] =
                Passing(static_cast<DWORD>(atCheckpoint + 2), -1, checkpointTime + 20 * kMillisecond,
                        kFinishLine, kPassingKindPhotocell1);
        }

        if (c.unpairedAtCheckpoint) {
            const QRVTIME second = checkpointTime + 30 * kMillisecond;
            ASSERT_LT(passings[atCheckpoint - 1].GetTimeOfDay() + 50 * kMillisecond, checkpointTime);
            ASSERT_LT(second + 50 * kMillisecond, passings[atCheckpoint + 2].GetTimeOfDay());
            passings[atCheckpoint] = Passing(static_cast<DWORD>(atCheckpoint + 1), -1, checkpointTime,
                                             kFinishLine, kPassingKindPhotocell1);
            passings[atCheckpoint + 1] = Passing(static_cast<DWORD>(atCheckpoint + 2), -1, second,
                                                 kFinishLine, kPassingKindPhotocell1);
        }

        RunSetup setup;
        for (int car = 1; car <= kField; ++car)
            setup.competitors.push_back(Driver(static_cast<DWORD>(car), car % 2 == 0 ? "A" : "B"));
        RaceHarness harness(setup, c.photocellTimeout);
        CResultTable& table = harness.Table();
        HarnessServices& services = harness.Services();
        FromClient(table, LapRowMessage::kLapViewAttach, 0x71);
        harness.DeliverPassings({passings.begin(), passings.begin() + static_cast<std::ptrdiff_t>(stored)});
        for (size_t i = stored; i < passings.size(); ++i)
            harness.DeliverPassings({passings[i]}, DataMessage::kPassingsAdd);
        ASSERT_GT(table.GetCheckpointCount(), 0u);
        auto lapRow = [&](size_t index) -> const CLapRow* {
            for (const CLapRow* row : table.GetLapRowList())
                if (static_cast<DWORD>(row->GetPassingID()) == passings[index].GetPassingID())
                    return row;
            return nullptr;
        };
        if (c.pairAtCheckpoint) {
            ASSERT_NE(lapRow(atCheckpoint), nullptr);
            ASSERT_EQ(lapRow(atCheckpoint)->GetPhotocellTime(), checkpointTime + 20 * kMillisecond)
                << "the photocell paired with the crossing the checkpoint was taken at";
        }
        if (c.unpairedAtCheckpoint)
            for (size_t index : {atCheckpoint, atCheckpoint + 1}) {
                ASSERT_NE(lapRow(index), nullptr);
                ASSERT_EQ(lapRow(index)->GetPassingTime(), passings[index].GetTimeOfDay())
                    << "the photocell left the queue unpaired, with its own time";
            }

        const QRVTIME last = passings.back().GetTimeOfDay();
        const QRVTIME time = c.secondsBack < 0     ? passings[passings.size() - 40].GetTimeOfDay()
                             : c.secondsBack > 1e8 ? At(1)
                                                   : last - static_cast<QRVTIME>(c.secondsBack * kSecond);
        std::vector<CModifyPassing> batch{
            Flag(static_cast<DWORD>(passings.size() + 1), time, CLapRow::kYellow)};
        if (c.earlierInBatch > 0)
            batch.push_back(Passing(
                static_cast<DWORD>(passings.size() + 2), 3,
                c.earlierInBatch > 1e8 ? At(0.5) : last - static_cast<QRVTIME>(c.earlierInBatch * kSecond)));
        const size_t slots = table.GetPassingQueue()->GetSlotCount();
        if (c.pairAtCheckpoint)
            for (size_t k = 0; k < slots; ++k)
                batch.push_back(Passing(static_cast<DWORD>(passings.size() + 2 + k), static_cast<int>(3 + k),
                                        checkpointTime + static_cast<QRVTIME>(5 + k) * kMillisecond));
        const size_t mark = services.module.operations.sent.size();
        harness.DeliverPassings(batch, DataMessage::kPassingsAdd);
        EXPECT_EQ(table.GetRecalculateCountdown(), 0);

        auto replays = Sent(services, LapRowMessage::kLapRowsModify, 0x71, mark);
        ASSERT_FALSE(replays.empty());
        const size_t sent = Rows(*replays.back()).size();
        if (c.fromCheckpoint)
            EXPECT_LT(sent, table.GetLapRowList().size() / 2);
        else
            EXPECT_EQ(sent, table.GetLapRowList().size());
        if (c.pairAtCheckpoint) {
            // From that very checkpoint: the crossings its queue held are sent again, the one before them
            // not.
            ASSERT_TRUE(slots > 0 && slots < 10);
            std::set<DWORD> ids;
            for (const SLapRowWire& row : Rows(*replays.back()))
                ids.insert(static_cast<DWORD>(row.passingId));
            EXPECT_EQ(ids.count(passings[atCheckpoint].GetPassingID()), 1u);
            EXPECT_EQ(ids.count(passings[atCheckpoint - slots].GetPassingID()), 0u);
            ASSERT_NE(lapRow(atCheckpoint), nullptr);
            EXPECT_EQ(lapRow(atCheckpoint)->GetPhotocellTime(), QRVTIME_NONE)
                << "the photocell came behind the batch's crossing, with the crossing out of the queue";
        }

        const std::string fromFlag = Everything(table);
        const std::map<int, std::string> subscriber = SubscriberRows(services);
        table.Recalculate(0);
        ASSERT_EQ(fromFlag, Everything(table));
        std::map<int, std::string> whole;
        for (const CLapRow* row : table.GetLapRowList())
            whole[row->GetPassingID()] = WireLine(row->ToWire());
        EXPECT_EQ(subscriber, whole);
    }
}

}  // namespace lap_row_stream_test
