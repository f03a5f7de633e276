// The run list: the default run, the one active run and its passing ranges, the upload stamp,
// deletions by event, the run field messages, and loading and saving real files in a temp folder.
#include "server/datamanager/DMRunList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmrun_list_test {

// Run ids carry bit 30. In a new list the default run takes this first id, and the first run added
// gets 0x40000001.
constexpr DWORD kDefaultID = 0x40000000;
constexpr DWORD kEvent = 0x80000003;
// The end of a range whose run is still being timed. The same value is written as the empty upload
// stamp in RunsFile and stands for no event in an event id.
constexpr DWORD kOpen = 0xFFFFFFFF;

using Ranges = std::vector<std::pair<DWORD, DWORD>>;

// The ranges in stored order as begin and end pairs. Both ends belong to the range: 100 to 119 is
// twenty passings.
Ranges RangesOf(const CBaseRun& run) {
    Ranges ranges;
    for (int i = 0; i < run.GetRangeCount(); ++i)
        ranges.emplace_back(run.GetRange(i)->GetBegin(), run.GetRange(i)->GetEnd());
    return ranges;
}

// The run in a reply or a broadcast body (id first, then the record form).
std::unique_ptr<CModifyRun> DecodeRun(const Bytes& body) {
    CKXBuffer buffer(1024);
    Fill(buffer, body);
    // The id is taken off first, so that MessageToRun starts at the record itself; it is then set
    // by hand, as the record form does not bring it.
    DWORD id = 0;
    buffer >> id;
    auto run = std::make_unique<CModifyRun>();
    run->SetID(id);
    run->MessageToRun(buffer);
    return run;
}

// A run record of a current-version run file, written from the record layout: no parameters,
// announcements or competitors.
struct FileRun {
    DWORD id;
    WORD flags;
    DWORD event;
    std::string name;
    Ranges ranges;
};

// Each Put must keep the order and width of the current record, as one wrong width shifts
// everything behind it. The version changes the header alone: a newer version with no runs is
// enough to test the version check, without a newer record layout.
Bytes RunsFile(DWORD version, const std::vector<FileRun>& runs) {
    Bytes out;
    Put(out, version, 4);
    Put(out, runs.size(), 4);
    for (const FileRun& r : runs) {
        Put(out, r.id, 4);
        Put(out, 1700000000, 4);  // creation time
        Put(out, r.flags, 2);
        Put(out, r.event, 4);
        PutText(out, r.name);
        Put(out, 0, 4);                      // date and time
        Put(out, 0xFFFF, 2);                 // race laps
        Put(out, 0x7FFFFFFFFFFFFFFFull, 8);  // race time
        Put(out, 0x7FFFFFFFFFFFFFFFull, 8);  // minimum lap time
        Put(out, 0, 1);                      // run type
        PutText(out, "");                    // preamble
        Put(out, kOpen, 4);                  // upload stamp
        Put(out, 0, 4);                      // last fixed value
        Put(out, 0, 4);                      // additional data
        Put(out, 0, 4);                      // parameters
        // A count, then 20 bytes for each range: begin, end and a third value of 4 bytes each, and
        // one of 8.
        Put(out, r.ranges.size(), 4);
        for (const auto& [begin, end] : r.ranges) {
            Put(out, begin, 4);
            Put(out, end, 4);
            Put(out, 1700000001, 4);
            Put(out, 0, 8);
        }
        // Empty lists still take their four-byte count. With the range count before them, a record
        // without ranges ends in 12 bytes of counts, which the cut in the fallback test relies on.
        Put(out, 0, 4);  // announcements
        Put(out, 0, 4);  // competitors
    }
    return out;
}

// Drives the list as a client does, through messages, and watches the replies and what the fake
// services record. A list built later on the same services reads the files this one saved, which
// is how the tests look at a restart.
class RunListTest : public ::testing::Test {
protected:
    // The list is built but not loaded, so a test can set fields or put files in the folder before
    // it calls Load.
    RunListTest() : competitorFields(3, nullptr) {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
        list = std::make_unique<CDMRunList>(services, competitorFields);
    }

    std::unique_ptr<CMessage> Send(WORD code, const CBaseRun& run) {
        CMessage message(code, 0, 0, 0);
        run.RunToMessage(message);
        // The position stands at the end after writing; without this step the list would find
        // nothing to read.
        message.SetPosition(0);
        return list->ProcessMessage(message);
    }

    // A client's add; returns the stored run.
    CDMRun* Add(const std::string& name, WORD flags = kRunFlagsNew, DWORD event = kEvent) {
        CModifyRun run;
        // A stand-alone client id that the list does not keep: it gives the run its own next id,
        // and the reply tells which one.
        run.SetID(77);
        run.SetName(name);
        run.SetFlags(flags);
        run.SetEventID(event);
        std::unique_ptr<CMessage> reply = Send(DataMessage::kRunAdd, run);
        EXPECT_TRUE(reply);
        // The stored run is looked up by the id in the reply. A refused add has no reply, which
        // counts as a failure here and returns null, so a refusal has to be tested with Send.
        return reply ? list->FindRun(DecodeRun(BufferBytes(*reply))->GetID()) : nullptr;
    }

    // A client's modify of a copy of the stored run; returns the reply (null: none).
    std::unique_ptr<CMessage> Modify(DWORD id, const std::function<void(CModifyRun&)>& edit) {
        // Starts from the stored run, because a modify sends the whole record: what edit leaves
        // alone goes back with its stored value. The id must exist, since the result of FindRun is
        // dereferenced unchecked.
        CModifyRun run;
        run = *list->FindRun(id);
        edit(run);
        return Send(DataMessage::kRunModify, run);
    }
    // Sets first and clears afterwards, so a flag named in both ends up clear. The cast brings the
    // int result of the bit operations back to a WORD.
    std::unique_ptr<CMessage> SetFlags(DWORD id, WORD set, WORD clear) {
        return Modify(
            id, [&](CModifyRun& run) { run.SetFlags(static_cast<WORD>((run.GetFlags() | set) & ~clear)); });
    }

    // The codes broadcast to every subscriber since `from`.
    std::vector<WORD> CodesSince(size_t from) const {
        // Callers note broadcasts.size() first and pass it as from. The announcement of a client's
        // own add or modify is recorded in services.exceptCodes and does not show up here.
        std::vector<WORD> codes;
        for (size_t i = from; i < services.broadcasts.size(); ++i)
            codes.push_back(services.broadcasts[i].code);
        return codes;
    }

    TempFolder temp;
    ListServices services;
    CDMFieldList competitorFields;
    // Declared last and so destroyed first, while the services and the field list it was built
    // with still exist.
    std::unique_ptr<CDMRunList> list;
};

TEST_F(RunListTest, FirstStartHasOnlyTheDefaultRunAndNewRunsStartFromIt) {
    // Set before Load, so that the default run is made with one additional value, for the Weather
    // field.
    list->SetDefaultFields();
    list->Load();
    ASSERT_EQ(list->GetCount(), 1u);
    CDMRun* def = list->GetDefaultRun();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetID(), kDefaultID);
    EXPECT_EQ(def->GetEventID(), CDMRunList::kNoEvent);
    EXPECT_EQ(def->GetName(), "Def@ult Run Properties");
    EXPECT_EQ(def->GetAdditionalData().size(), 1u);
    // Making the default run at the first start counts neither as a change to save nor as news for
    // clients.
    EXPECT_FALSE(list->IsChanged());
    EXPECT_TRUE(services.broadcasts.empty());

    // The console keeps its settings on the default run.
    Modify(kDefaultID, [](CModifyRun& run) {
        run.SetRaceLaps(25);
        run.SetRunType(kRunTypeRace);
        run.SetAddData(0, "Sunny");
    });
    // Taken before the run is created, so its creation time can be equal or later but not earlier.
    const DWORD before = GetTimeOfDay();
    // The new run takes laps, type and additional values from the default run, but has its own id,
    // event, name and times.
    CDMRun* run = list->CreateRun(kEvent);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetID(), 0x40000001u);
    EXPECT_EQ(run->GetEventID(), kEvent);
    EXPECT_EQ(run->GetName(), "New Run");
    EXPECT_EQ(run->GetRaceLaps(), 25);
    EXPECT_EQ(run->GetRunType(), kRunTypeRace);
    EXPECT_EQ(run->GetAdditionalData(), std::vector<std::string>{"Sunny"});
    EXPECT_GE(run->GetCreationTime(), before);
    EXPECT_EQ(run->GetDate(), run->GetCreationTime());
    EXPECT_EQ(list->GetDefaultRun(), def);

    // Only the caller announces it, once it is filled.
    const size_t mark = services.broadcasts.size();
    list->RunAutoAdded(*run);
    ASSERT_EQ(CodesSince(mark), std::vector<WORD>{DataMessage::kRunAdd});
    EXPECT_EQ(DecodeRun(services.broadcasts.back().body)->GetID(), 0x40000001u);

    list->Save(1);
    CDMRunList reloaded(services, competitorFields);
    reloaded.SetDefaultFields();
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 2u);
    EXPECT_EQ(reloaded.GetDefaultRun()->GetID(), kDefaultID);
    EXPECT_EQ(reloaded.GetDefaultRun()->GetRaceLaps(), 25);
    // One above the highest id in the file, 0x40000001, so a restart does not hand out an id
    // twice.
    EXPECT_EQ(reloaded.GetNextID(), 0x40000002u);
}

// A new run is filled from the default run, which is being timed here. Copying its running flag,
// data flag or open range as well would leave two runs claiming the same passings.
TEST_F(RunListTest, ANewRunDoesNotTakeTheDefaultRunsTiming) {
    list->Load();
    services.passingCount = 4;
    SetFlags(kDefaultID, kRunFlagRunning, 0);
    ASSERT_EQ(list->GetActiveRun(), list->GetDefaultRun());
    CDMRun* run = list->CreateRun(kEvent);
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(run->GetFlags() & kRunFlagHasData, 0);
    EXPECT_EQ(run->GetRangeCount(), 0);
    // Timing began with four passings stored, so the default run's open range starts at 4 and
    // takes in passing 10.
    EXPECT_EQ(list->FindRunWithPassing(10), list->GetDefaultRun());
}

TEST_F(RunListTest, TheDefaultRunCannotBeDeleted) {
    list->Load();
    std::unique_ptr<CMessage> reply = SetFlags(kDefaultID, kRunFlagDeleted, 0);
    ASSERT_TRUE(reply);
    // The request is answered, not dropped: the reply carries the run as it is stored, so the
    // client that asked sees the deletion undone.
    EXPECT_FALSE(DecodeRun(BufferBytes(*reply))->IsDeleted());
    EXPECT_FALSE(list->GetDefaultRun()->IsDeleted());
    EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kRunModify});

    // Not even by a deletion of "its" event.
    list->DeleteRuns(CDMRunList::kNoEvent);
    EXPECT_TRUE(services.broadcasts.empty());
}

TEST_F(RunListTest, OneActiveRunWhoseRangeCoversThePassingsOfItsTiming) {
    list->Load();
    // Passing ids count from 0, so with 100 stored the next one gets id 100, and a range opened
    // now begins there.
    services.passingCount = 100;
    CDMRun* a = Add("A", kRunFlagsNew | kRunFlagRunning);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetID(), 0x40000001u);
    EXPECT_EQ(list->GetActiveRun(), a);
    EXPECT_EQ(RangesOf(*a), (Ranges{{100, kOpen}}));
    EXPECT_EQ(CodesSince(0), std::vector<WORD>{DataMessage::kRangeAdd});
    EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kRunAdd});

    // A second run asking to be timed is refused, and the reply shows it.
    CDMRun* b = Add("B");
    // From here on the refusal must leave no trace: no flag on the run, no range, no broadcast,
    // and the first run still active.
    size_t mark = services.broadcasts.size();
    std::unique_ptr<CMessage> reply = SetFlags(b->GetID(), kRunFlagRunning, 0);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(DecodeRun(BufferBytes(*reply))->IsRunning());
    EXPECT_FALSE(b->IsRunning());
    EXPECT_EQ(b->GetRangeCount(), 0);
    EXPECT_TRUE(CodesSince(mark).empty());
    EXPECT_EQ(list->GetActiveRun(), a);

    // Stopping with 120 passings stored: the range ends at the last of them.
    services.passingCount = 120;
    mark = services.broadcasts.size();
    reply = SetFlags(a->GetID(), 0, kRunFlagRunning);
    // With 120 stored the last id is 119, so the closed range ends at the count minus one.
    EXPECT_EQ(RangesOf(*a), (Ranges{{100, 119}}));
    EXPECT_NE(DecodeRun(BufferBytes(*reply))->GetFlags() & kRunFlagHasData, 0);
    EXPECT_EQ(list->GetActiveRun(), nullptr);
    EXPECT_EQ(CodesSince(mark), std::vector<WORD>{DataMessage::kRangeModify});

    // Now B may be timed; deleting it while timed ends its timing.
    SetFlags(b->GetID(), kRunFlagRunning, 0);
    EXPECT_EQ(list->GetActiveRun(), b);
    // The data flag is set when timing starts, before a single passing has come in.
    EXPECT_NE(b->GetFlags() & kRunFlagHasData, 0);
    services.passingCount = 130;
    reply = SetFlags(b->GetID(), kRunFlagDeleted, 0);
    EXPECT_FALSE(DecodeRun(BufferBytes(*reply))->IsRunning());
    EXPECT_EQ(list->GetActiveRun(), nullptr);
    // Deleting a timed run closes its range like a stop does: it began at 120, and 130 stored
    // passings end it at 129.
    EXPECT_EQ(RangesOf(*b), (Ranges{{120, 129}}));

    // Looks at both sides of every edge. Passings 120 and 129 still belong to the second run
    // although it is deleted, because deletion leaves its ranges in place.
    const struct {
        DWORD passing;
        const CDMRun* holder;
    } cases[] = {{99, nullptr}, {100, a}, {119, a}, {120, b}, {129, b}, {130, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passing);
        EXPECT_EQ(list->FindRunWithPassing(c.passing), c.holder);
    }
}

// With no passing stored, the usual end of count minus one would wrap round as a DWORD, 0 - 1 =
// 0xFFFFFFFF, which is the mark of an open range. The run would then claim every later passing, so
// the range is removed instead.
TEST_F(RunListTest, ARunStoppedBeforeAnyPassingClaimsNoneOfTheLaterOnes) {
    list->Load();
    CDMRun* run = Add("Dry run", kRunFlagsNew | kRunFlagRunning);
    ASSERT_EQ(RangesOf(*run), (Ranges{{0, kOpen}}));
    const size_t mark = services.broadcasts.size();
    SetFlags(run->GetID(), 0, kRunFlagRunning);
    EXPECT_EQ(run->GetRangeCount(), 0);
    EXPECT_EQ(CodesSince(mark), std::vector<WORD>{DataMessage::kRangeRemove});
    EXPECT_EQ(list->FindRunWithPassing(5), nullptr);
}

TEST_F(RunListTest, ClearingTheTimedFlagRemovesEveryRangeWithOneAnnouncementEach) {
    list->Load();
    CDMRun* run = Add("Heat");
    // Two separate timings of five passings each. With begin 10 the stop comes at a count of 15,
    // so the range ends at 14, and 15 to 29 belong to nobody.
    for (DWORD begin : {10u, 30u}) {
        services.passingCount = begin;
        SetFlags(run->GetID(), kRunFlagRunning, 0);
        services.passingCount = begin + 5;
        SetFlags(run->GetID(), 0, kRunFlagRunning);
    }
    ASSERT_EQ(RangesOf(*run), (Ranges{{10, 14}, {30, 34}}));

    const size_t mark = services.broadcasts.size();
    // Clearing the data flag of a stopped run gives up its passings: both ranges go, and clients
    // hear of each removal separately.
    std::unique_ptr<CMessage> reply = SetFlags(run->GetID(), 0, kRunFlagHasData);
    EXPECT_EQ(run->GetRangeCount(), 0);
    EXPECT_EQ(CodesSince(mark), (std::vector<WORD>{DataMessage::kRangeRemove, DataMessage::kRangeRemove}));
    EXPECT_EQ(DecodeRun(BufferBytes(*reply))->GetFlags() & kRunFlagHasData, 0);
    EXPECT_EQ(list->FindRunWithPassing(12), nullptr);
}

// A stamp says that the stored run has been uploaded, so a later change has to clear it. The test
// follows this for a competitor message and for a modify, and checks that a run without a stamp
// causes no extra announcement.
TEST_F(RunListTest, AnUploadedRunThatChangesIsMarkedForUploadAgain) {
    list->Load();
    CDMRun* run = Add("Final");
    // The upload itself is a modify that brings the stamp.
    Modify(run->GetID(), [](CModifyRun& r) { r.SetUploadTimestamp(1700000000); });
    // The run had no stamp before, so this modify may bring one. Once a stamp is there, the next
    // modify clears it.
    ASSERT_EQ(run->GetUploadTimestamp(), 1700000000u);

    CModifyCompetitor competitor;
    competitor.SetID(kNewCompetitorID);
    competitor.SetCarRegistration("12");
    CMessage add(DataMessage::kCompetitorsAdd, 0, 0, 0);
    add << run->GetID() << 1;
    competitor.CompetitorToMessage(add);
    add.SetPosition(0);
    size_t mark = services.broadcasts.size();
    EXPECT_FALSE(list->ProcessMessage(add));
    EXPECT_EQ(run->GetUploadTimestamp(), CDMRunList::kNoTimestamp);
    // After the competitor broadcasts of the run, one announcement of the run itself.
    const std::vector<WORD> codes = CodesSince(mark);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), DataMessage::kCompetitorsAdd);
    EXPECT_EQ(codes.back(), DataMessage::kRunModify);
    // The order matters as well as the number: the run is announced after its competitors, and
    // once, however many competitor broadcasts came before.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DataMessage::kRunModify), 1);
    EXPECT_EQ(DecodeRun(services.broadcasts.back().body)->GetUploadTimestamp(), CDMRunList::kNoTimestamp);

    // Without a stamp there is nothing to announce.
    CMessage range(DataMessage::kRangeAdd, 0, 0, 0);
    range << run->GetID() << DWORD(1) << DWORD(2) << DWORD(0);
    range.SetPosition(0);
    mark = services.broadcasts.size();
    list->ProcessMessage(range);
    // The competitor above already cleared the stamp, so the range is announced without a run
    // modify after it.
    EXPECT_EQ(CodesSince(mark), std::vector<WORD>{DataMessage::kRangeAdd});

    // A modify of an uploaded run clears the stamp whatever it carries.
    Modify(run->GetID(), [](CModifyRun& r) { r.SetUploadTimestamp(1700000500); });
    // The edit starts from the stored run and so sends the stamp 1700000500 back unchanged; the
    // list must clear it all the same.
    std::unique_ptr<CMessage> reply = Modify(run->GetID(), [](CModifyRun& r) { r.SetName("Final B"); });
    EXPECT_EQ(DecodeRun(BufferBytes(*reply))->GetUploadTimestamp(), CDMRunList::kNoTimestamp);
}

// Deletion by event sets a flag and announces each run as modified, in list order. The runs stay
// in memory and are left out when the file is written, so they are gone after the next load.
TEST_F(RunListTest, RunsOfADeletedEventAreAnnouncedAndLeaveTheFile) {
    list->Load();
    CDMRun* first = Add("Q1");
    CDMRun* other = Add("Other", kRunFlagsNew, 0x80000009);
    CDMRun* second = Add("Q2");
    list->Save(0);

    const size_t mark = services.broadcasts.size();
    list->DeleteRuns(kEvent);
    ASSERT_EQ(CodesSince(mark), (std::vector<WORD>{DataMessage::kRunModify, DataMessage::kRunModify}));
    EXPECT_EQ(DecodeRun(services.broadcasts[mark].body)->GetID(), first->GetID());
    EXPECT_TRUE(DecodeRun(services.broadcasts[mark].body)->IsDeleted());
    EXPECT_EQ(DecodeRun(services.broadcasts[mark + 1].body)->GetID(), second->GetID());
    EXPECT_FALSE(other->IsDeleted());

    // Still in the get-all answer until the server restarts.
    CKXBuffer all(4096);
    list->RunsToMessage(all);
    all.SetPosition(0);
    DWORD count = 0;
    all >> count;
    // The default run and the three added ones, the two deleted runs included.
    EXPECT_EQ(count, 4u);

    EXPECT_TRUE(list->IsChanged());
    list->Save(1);
    EXPECT_FALSE(list->IsChanged());
    CDMRunList reloaded(services, competitorFields);
    reloaded.Load();
    // The default run and the run of the other event.
    EXPECT_EQ(reloaded.GetCount(), 2u);
    EXPECT_EQ(reloaded.FindRun(first->GetID()), nullptr);
    EXPECT_NE(reloaded.FindRun(other->GetID()), nullptr);
}

TEST_F(RunListTest, OverlappingRangesBelongToTheLowerRun) {
    list->Load();
    CDMRun* low = Add("Low");
    CDMRun* high = Add("High");
    // The higher run gets its range first, so the result cannot come from the order in which
    // ranges arrive. The ranges 15 to 30 and 10 to 20 share the passings 15 to 20.
    for (const auto& [run, begin, end] : {std::tuple{high, 15u, 30u}, std::tuple{low, 10u, 20u}}) {
        CMessage range(DataMessage::kRangeAdd, 0, 0, 0);
        range << run->GetID() << begin << end << DWORD(0);
        range.SetPosition(0);
        list->ProcessMessage(range);
    }
    // Even deleted, the lower run keeps its claim: passing 15 is still its own, and the higher run
    // begins to answer at 21.
    SetFlags(low->GetID(), kRunFlagDeleted, 0);
    EXPECT_EQ(list->FindRunWithPassing(15), low);
    EXPECT_EQ(list->FindRunWithPassing(21), high);
    EXPECT_EQ(list->FindRunWithPassing(9), nullptr);
}

// A run's own passing that gets its id after the run stopped (the console stops a run and starts
// the next one in one go; the stop row takes the decoder manager's queue) stays the run's: its
// ranges take the id, the run timed since gives it up, and the saved file says so.
TEST_F(RunListTest, APassingOfAStoppedRunStaysItsOwnAlsoAfterTheNextRunStartedAndAReload) {
    struct Case {
        const char* name;
        bool nextStarted;  // the next run is timed when the stop row gets its id
        DWORD between;     // passings of the next run stored before the stop row
        Ranges stopped;    // the stopped run's ranges afterwards
        Ranges next;       // the next run's ranges afterwards
    } cases[] = {
        {"the next run timed at the same moment", true, 0, {{10, 18}}, {{19, kOpen}}},
        {"a passing of the next run came first", true, 2, {{10, 17}, {20, 20}}, {{18, 19}, {21, kOpen}}},
        {"no run timed yet", false, 0, {{10, 18}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.broadcasts.clear();
        // Every case starts with a new list, and the run file saved by an earlier case is removed,
        // since Load would otherwise read its runs.
        list = std::make_unique<CDMRunList>(services, competitorFields);
        std::filesystem::remove(services.data / "Runs.data");
        list->Load();
        CDMRun* stopped = Add("Final 2");
        CDMRun* next = Add("Final 3");
        services.passingCount = 10;
        SetFlags(stopped->GetID(), kRunFlagRunning, 0);
        services.passingCount = 18;
        // Stopped with 18 stored, the run holds 10 to 17, and a next run started now opens at 18.
        SetFlags(stopped->GetID(), 0, kRunFlagRunning);
        if (c.nextStarted)
            SetFlags(next->GetID(), kRunFlagRunning, 0);
        // In the second case two passings of the next run come first, so the stop row is 20. It
        // does not touch 10 to 17 and becomes a range of its own, 20 to 20, while the next run's
        // open range splits into 18 to 19 and 21 onwards.
        const DWORD stopRow = 18 + c.between;
        const size_t mark = services.broadcasts.size();
        // Called before the count is raised, as the passing is just getting its id. The count that
        // follows includes the row itself.
        list->HoldPassing(*stopped, stopRow);
        services.passingCount = stopRow + 1;
        EXPECT_EQ(RangesOf(*stopped), c.stopped);
        EXPECT_EQ(RangesOf(*next), c.next);
        EXPECT_EQ(list->FindRunWithPassing(stopRow), stopped);
        EXPECT_FALSE(CodesSince(mark).empty()) << "the clients learn the ranges";
        // A passing the run holds already changes nothing.
        const size_t again = services.broadcasts.size();
        list->HoldPassing(*stopped, stopRow);
        EXPECT_EQ(CodesSince(again), std::vector<WORD>{});

        list->Save(1);
        CDMRunList reloaded(services, competitorFields);
        reloaded.Load();
        EXPECT_EQ(RangesOf(*reloaded.FindRun(stopped->GetID())), c.stopped);
        EXPECT_EQ(RangesOf(*reloaded.FindRun(next->GetID())), c.next);
        // Runs from the first passing to one past the stop row, so the passing that falls to the
        // next run is compared as well.
        for (DWORD id = 10; id < stopRow + 2; ++id) {
            SCOPED_TRACE(id);
            const CDMRun* holder = reloaded.FindRunWithPassing(id);
            // The two lists hold different objects, so ids are compared and not pointers;
            // QRV_NO_ID stands in when nobody holds the passing.
            EXPECT_EQ(
                holder != nullptr ? holder->GetID() : QRV_NO_ID,
                list->FindRunWithPassing(id) != nullptr ? list->FindRunWithPassing(id)->GetID() : QRV_NO_ID);
        }
    }
}

// The add code is missing from the list on purpose: an add does not need a known id, while these
// messages name an existing run by the id at the start of their body.
TEST_F(RunListTest, UnknownRunsAreIgnoredWithoutReply) {
    list->Load();
    CModifyRun run;
    run.SetID(0x40000055);
    for (WORD code : {DataMessage::kRunModify, DataMessage::kRangeAdd, DataMessage::kCompetitorsAdd,
                      DataMessage::kPassingsAll, DataMessage::kPassingsStop}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Send(code, run));
    }
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_TRUE(services.exceptCodes.empty());
    EXPECT_EQ(list->GetCount(), 1u);
}

// An event id of another kind would read back as a different event (the reader sets bit 31): 0
// would hang the run below the competitor database.
TEST_F(RunListTest, EventIdsOfAnotherKindAreRefused) {
    list->Load();
    CDMRun* run = Add("Sprint");
    ASSERT_NE(run, nullptr);
    const DWORD id = run->GetID();
    // Zero, the event bit with no number behind it, a run id, and a plain number without any bit:
    // none of them is a usable event id.
    for (DWORD event : {0u, 0x80000000u, 0x40000001u, 12345u}) {
        SCOPED_TRACE(event);
        // Cleared so that the two log lines must come from this event id and not from the one
        // before.
        services.log.clear();
        CModifyRun added;
        added.SetID(77);
        added.SetName("Hostile");
        added.SetEventID(event);
        EXPECT_FALSE(Send(DataMessage::kRunAdd, added));
        EXPECT_FALSE(Modify(id, [&](CModifyRun& edit) {
            edit.SetName("Hostile");
            edit.SetEventID(event);
        }));
        EXPECT_TRUE(services.Logged("Data message 65 refused: event")) << services.LogText();
        EXPECT_TRUE(services.Logged("Data message 66 refused: event")) << services.LogText();
    }
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(run->GetName(), "Sprint");
    EXPECT_EQ(run->GetEventID(), kEvent);
    // The one entry is from the first add; none of the refused messages was passed on to other
    // clients.
    EXPECT_EQ(services.exceptCodes.size(), 1u);
    // None (the default run's) and an event that is not stored are of their kind.
    EXPECT_TRUE(Modify(id, [](CModifyRun& edit) { edit.SetEventID(kOpen); }));
    EXPECT_NE(Add("Elsewhere", kRunFlagsNew, 0x80000777), nullptr);
}

// The name comes early in the record and the cut is at its end. A handler that wrote fields into
// the stored run while reading would already have renamed it, so the message has to be decoded in
// full first.
TEST_F(RunListTest, ADamagedModifyChangesNothing) {
    list->Load();
    CDMRun* run = Add("Sprint");
    CModifyRun edit;
    edit = *run;
    edit.SetName("Changed");
    CMessage message(DataMessage::kRunModify, 0, 0, 0);
    edit.RunToMessage(message);
    CMessage cut(DataMessage::kRunModify, 0, 0, 0);
    cut.WriteBytes(message.GetData(), message.GetDataLength() - 6);
    cut.SetPosition(0);
    try {
        list->ProcessMessage(cut);
        ADD_FAILURE() << "a cut message was taken";
    } catch (CQRVException* exception) {
        // The exception is thrown as a pointer, so the handler has to take ownership or it would
        // leak.
        CQRVExceptionPtr owned(exception);
    }
    EXPECT_EQ(run->GetName(), "Sprint");
}

TEST_F(RunListTest, RunFieldMessagesRealignEveryRunTheDefaultRunIncluded) {
    list->SetDefaultFields();
    const CDMField* weather = list->GetFieldList().GetField(0);
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(list->GetFieldList().GetCount(), 1u);
    EXPECT_EQ(weather->GetName(), "Weather");
    EXPECT_EQ(weather->GetKey(), "lgHeader_Weather");
    EXPECT_EQ(weather->GetWidth(), 60);
    EXPECT_EQ(weather->GetMaximumLength(), 20);
    EXPECT_EQ(weather->GetChoiceFlag(), 1);
    EXPECT_EQ(weather->GetChoices(),
              (std::vector<std::string>{"None", "Sunny", "Cloudy", "Rainy", "Windy", "Foggy", "Snowy"}));

    list->Load();
    CDMRun* run = Add("Heat");
    CMessage add(DataMessage::kFieldAdd, 0, 0, 0);
    add << std::string("Track state") << std::string("key") << 50 << BYTE(30) << BYTE(0) << 0 << BYTE(0) << 0;
    add.SetPosition(0);
    // The result 1 tells that the values of the runs had to be realigned. In the cases below a
    // modified field and an index past the end both give 0, as the number of values stays the
    // same.
    EXPECT_EQ(list->ProcessFieldMessage(add), 1);
    EXPECT_EQ(run->GetAdditionalData().size(), 2u);
    EXPECT_EQ(list->GetDefaultRun()->GetAdditionalData().size(), 2u);

    // The cases build on each other: two fields go in, the first two cases keep both, and the last
    // removes the first, so "Track state" moves up to index 0.
    const struct {
        WORD code;
        DWORD index;
        int result;
        size_t values;
    } cases[] = {
        {DataMessage::kFieldRemove, 5, 0, 2},
        {DataMessage::kFieldModify, 0, 0, 2},
        {DataMessage::kFieldRemove, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code * 100 + c.index);
        CMessage message(c.code, 0, 0, 0);
        message << c.index;
        // A modify carries the full field definition behind the index, in the same order as an
        // add; a remove is the index alone.
        if (c.code == DataMessage::kFieldModify)
            message << std::string("Sky") << std::string("lgHeader_Weather") << 60 << BYTE(20) << BYTE(1) << 0
                    << BYTE(0) << 0;
        message.SetPosition(0);
        EXPECT_EQ(list->ProcessFieldMessage(message), c.result);
        EXPECT_EQ(run->GetAdditionalData().size(), c.values);
        EXPECT_EQ(list->GetDefaultRun()->GetAdditionalData().size(), c.values);
    }
    EXPECT_EQ(list->GetFieldList().GetField(0)->GetName(), "Track state");
}

// Load settles what a file may leave open: which of several active runs goes on, which run is the
// default, and the next id.
TEST_F(RunListTest, LoadTakesTheActiveAndDefaultRunsFromTheFile) {
    // Two runs marked active (only the last keeps it) and a default run with an event id.
    WriteBytes(
        services.data / "Runs.data",
        RunsFile(kDataManagerVersion, {
                                          {0x40000002, 0x0012, kEvent, "Old heat", {{0, kOpen}}},
                                          {0x40000004, 0x0010, 0x80000001, "Def@ult Run Properties", {}},
                                          {0x40000009, 0x0016, kEvent, "Timed", {{7, kOpen}}},
                                      }));
    list->Load();
    ASSERT_EQ(list->GetCount(), 3u);
    // One above the highest id, 0x40000009, not the number of runs; the gaps between the ids are
    // not filled.
    EXPECT_EQ(list->GetNextID(), 0x4000000Au);
    ASSERT_NE(list->GetDefaultRun(), nullptr);
    // Recognised by its name, since it is neither the first record nor has the first run id. Its
    // stored event id is then set back to none.
    EXPECT_EQ(list->GetDefaultRun()->GetID(), 0x40000004u);
    EXPECT_EQ(list->GetDefaultRun()->GetEventID(), CDMRunList::kNoEvent);
    ASSERT_NE(list->GetActiveRun(), nullptr);
    EXPECT_EQ(list->GetActiveRun()->GetID(), 0x40000009u);
    EXPECT_FALSE(list->FindRun(0x40000002)->IsRunning());

    // Stopping the older one (by a console that still shows it active) leaves the timing alone.
    services.passingCount = 50;
    // This asks for timing on a run that lost its active state at the load, while another run is
    // active, so it is refused like any second run.
    SetFlags(0x40000002, kRunFlagRunning, 0);
    EXPECT_EQ(list->GetActiveRun()->GetID(), 0x40000009u);
    SetFlags(0x40000009, 0, kRunFlagRunning);
    // The open range from the file, starting at 7, is closed by the stop: with 50 passings stored
    // it ends at 49.
    EXPECT_EQ(RangesOf(*list->FindRun(0x40000009)), (Ranges{{7, 49}}));
}

TEST_F(RunListTest, LoadFallsBackThroughTheCandidates) {
    const Bytes good = RunsFile(kDataManagerVersion, {{0x40000003, 0x0010, kEvent, "Kept", {}}});
    Bytes cut = RunsFile(kDataManagerVersion,
                         {{0x40000001, 0x0010, CDMRunList::kNoEvent, "Def@ult Run Properties", {}},
                          {0x40000002, 0x0010, kEvent, "Lost", {}}});
    // A record without ranges ends in three four-byte counts, so taking off 10 bytes leaves 2 of
    // the range count. The second record fails after the first one, the default run, has been read
    // in full.
    cut.erase(cut.end() - 10, cut.end());
    const struct {
        const char* what;
        Bytes current;
        bool keptAside;
    } cases[] = {
        {"cut short after its default run", cut, true},
        {"newer version", RunsFile(kDataManagerVersion + 1, {}), true},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The backup folder lies inside the data folder, so this clears both, along with any file
        // a previous case set aside.
        std::filesystem::remove_all(services.data);
        std::filesystem::create_directories(services.backup);
        WriteBytes(services.data / "Runs.data", c.current);
        WriteBytes(services.backup / "RunsOld.data", good);
        CDMRunList loaded(services, competitorFields);
        loaded.Load();
        ASSERT_EQ(loaded.GetCount(), 2u);
        EXPECT_EQ(loaded.FindRun(0x40000003)->GetName(), "Kept");
        // The default run of the refused file went with it and was made anew.
        EXPECT_EQ(loaded.GetDefaultRun()->GetID(), 0x40000004u);
        // A file with content that cannot be used is kept under another name; an empty one has
        // nothing worth keeping.
        EXPECT_EQ(std::filesystem::exists(services.data / "Runs.data.refused"), c.keptAside);
    }
}

TEST_F(RunListTest, AnOlderSetupFileIsConvertedOnceAndReachesTheCurrentFile) {
    WriteBytes(services.data / "RunSetup.dat",
               RunsFile(kDataManagerVersion, {{0x40000005, 0x0010, kEvent, "Converted", {}}}));
    // A valid but empty run file lies next to the setup file, so the converted run can only have
    // come from the latter.
    WriteBytes(services.data / "Runs.data", RunsFile(kDataManagerVersion, {}));
    list->Load();
    EXPECT_FALSE(std::filesystem::exists(services.data / "RunSetup.dat"));
    EXPECT_TRUE(services.Logged("RunSetup.dat file converted from version: 3.1 Build 563"))
        << services.LogText();
    // The setup file is already gone at this point. The changed mark is what makes the next save
    // write the converted runs to the current file; without it they would be lost at the end of
    // the program.
    EXPECT_TRUE(list->IsChanged());
    list->Save(1);
    CDMRunList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_NE(reloaded.FindRun(0x40000005), nullptr);
}

TEST_F(RunListTest, AFailedSaveKeepsTheChangesForTheNextOne) {
    list->Load();
    Add("Unsaved");
    // With the folders gone the write has no place to go and fails, whatever rights the test runs
    // with.
    std::filesystem::remove_all(services.backup);
    std::filesystem::remove_all(services.data);
    list->Save(1);
    EXPECT_EQ(services.warnings, std::vector<std::string>{"Runs.data write"});
    // The mark may go only when the file is written. It is what lets the second save below write
    // the run without any new change.
    EXPECT_TRUE(list->IsChanged());

    std::filesystem::create_directories(services.backup);
    list->Save(1);
    EXPECT_FALSE(list->IsChanged());
    CDMRunList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 2u);
}

}  // namespace dmrun_list_test
