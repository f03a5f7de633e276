// The run journal: run changes appended between two saves of the run file come back at the next
// load, a record cut short by a crash is dropped with nothing after it, appends go on after the
// last whole record, and records written before a save that completed are never applied again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/Message.h"
#include "platform/Files.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmrun_journal_test {

constexpr DWORD kEvent = 0x80000003;
constexpr DWORD kOpen = 0xFFFFFFFF;

using Ranges = std::vector<std::pair<DWORD, DWORD>>;

// What a reload must reproduce: each run's name, timing flags and ranges, and the active run.
struct RunState {
    std::string name;
    WORD flags;
    Ranges ranges;
    bool operator==(const RunState&) const = default;
};
struct ListState {
    std::vector<RunState> runs;
    DWORD active = 0;
    bool operator==(const ListState&) const = default;
};

class RunJournalTest : public ::testing::Test {
protected:
    RunJournalTest() : competitorFields(3, nullptr) {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
    }

    std::unique_ptr<CDMRunList> Loaded() {
        auto loaded = std::make_unique<CDMRunList>(services, competitorFields);
        loaded->Load();
        return loaded;
    }

    static DWORD Add(CDMRunList& list, const std::string& name) {
        CModifyRun run;
        run.SetID(77);
        run.SetName(name);
        run.SetFlags(kRunFlagsNew);
        run.SetEventID(kEvent);
        CMessage message(DataMessage::kRunAdd, 0, 0, 0);
        run.RunToMessage(message);
        message.SetPosition(0);
        std::unique_ptr<CMessage> reply = list.ProcessMessage(message);
        EXPECT_TRUE(reply);
        DWORD id = 0;
        if (reply) {
            reply->SetPosition(0);
            *reply >> id;
        }
        return id;
    }

    static void Modify(CDMRunList& list, DWORD id, const std::function<void(CModifyRun&)>& edit) {
        CModifyRun run;
        run = *list.FindRun(id);
        edit(run);
        CMessage message(DataMessage::kRunModify, 0, 0, 0);
        run.RunToMessage(message);
        message.SetPosition(0);
        list.ProcessMessage(message);
    }
    static void Time(CDMRunList& list, DWORD id, bool on) {
        Modify(list, id, [&](CModifyRun& run) {
            run.SetFlags(static_cast<WORD>(on ? (run.GetFlags() | kRunFlagRunning)
                                              : (run.GetFlags() & ~kRunFlagRunning)));
        });
    }

    static ListState StateOf(const CDMRunList& list) {
        ListState state;
        for (DWORD id = CDMRunList::kFirstRunID; id < list.GetNextID(); ++id) {
            const CDMRun* run = list.FindRun(id);
            if (run == nullptr || run->IsDeleted())
                continue;
            RunState r{run->GetName(), run->GetFlags(), {}};
            for (int i = 0; i < run->GetRangeCount(); ++i)
                r.ranges.emplace_back(run->GetRange(i)->GetBegin(), run->GetRange(i)->GetEnd());
            state.runs.push_back(r);
        }
        state.active = list.GetActiveRun() != nullptr ? list.GetActiveRun()->GetID() : 0;
        return state;
    }

    std::filesystem::path JournalPath() const { return services.data / CDMRunList::kJournalFile; }
    std::string JournalBytes() const { return platform::ReadWholeFile(JournalPath()).value_or(""); }
    void WriteJournal(const std::string& bytes) const {
        ASSERT_TRUE(platform::ReplaceFileAtomically(JournalPath(), bytes));
    }

    TempFolder temp;
    ListServices services;
    CDMFieldList competitorFields;
};

TEST_F(RunJournalTest, ChangesComeBackOnTheFileAndATornLastRecordIsDropped) {
    // The file holds two runs; then one change per record: A timed from passing 10; A stopped at
    // 17 and B timed; B renamed and a third run added and deleted.
    std::unique_ptr<CDMRunList> list = Loaded();
    const DWORD a = Add(*list, "Heat 1");
    const DWORD b = Add(*list, "Heat 2");
    list->Save(1);
    const std::string runsFile = *platform::ReadWholeFile(services.data / "Runs.data");

    services.passingCount = 10;
    Time(*list, a, true);
    ASSERT_TRUE(list->JournalChanges());
    const ListState afterFirst = StateOf(*list);
    const size_t firstEnd = JournalBytes().size();

    services.passingCount = 18;
    Time(*list, a, false);
    Time(*list, b, true);
    const DWORD c = Add(*list, "Spare");
    Modify(*list, c, [](CModifyRun& run) { run.SetFlags(run.GetFlags() | kRunFlagDeleted); });
    ASSERT_TRUE(list->JournalChanges());
    const ListState afterSecond = StateOf(*list);
    const std::string journal = JournalBytes();
    ASSERT_EQ(afterSecond.active, b);
    ASSERT_EQ(afterSecond.runs.at(1).ranges, (Ranges{{10, 17}}));
    list.reset();

    // Every prefix of the second record, the first alone included, gives the state after the
    // first; the whole journal the state after the second. The file itself is never touched.
    for (size_t length = firstEnd; length <= journal.size(); ++length) {
        SCOPED_TRACE(length);
        WriteJournal(journal.substr(0, length));
        std::unique_ptr<CDMRunList> reloaded = Loaded();
        EXPECT_EQ(StateOf(*reloaded), length == journal.size() ? afterSecond : afterFirst);
        EXPECT_EQ(reloaded->FindRun(c), nullptr) << "a deleted run leaves the list as the file has it";
        ASSERT_EQ(*platform::ReadWholeFile(services.data / "Runs.data"), runsFile);
    }

    // After a torn tail, the next append follows the last whole record and is read back.
    WriteJournal(journal.substr(0, journal.size() - 3));
    list = Loaded();
    ASSERT_EQ(StateOf(*list), afterFirst);
    services.passingCount = 30;
    Time(*list, a, false);
    ASSERT_TRUE(list->JournalChanges());
    const ListState stopped = StateOf(*list);
    list.reset();
    EXPECT_EQ(StateOf(*Loaded()), stopped);
    EXPECT_EQ(stopped.runs.at(1).ranges, (Ranges{{10, 29}}));
}

// A record written ahead of the rows its ranges name counts once the passing file holds them: a
// load with fewer passings has the runs as they were before it, and the record goes without a
// copy kept aside (a crash came between, nobody heard of it); appends follow the record before.
TEST_F(RunJournalTest, ARecordWrittenAheadOfItsRowsCountsOnlyWithThem) {
    std::unique_ptr<CDMRunList> list = Loaded();
    const DWORD a = Add(*list, "Heat 1");
    const DWORD b = Add(*list, "Heat 2");
    list->Save(1);
    services.passingCount = 10;
    Time(*list, a, true);
    ASSERT_TRUE(list->JournalChanges());
    const ListState timed = StateOf(*list);
    const size_t firstEnd = JournalBytes().size();
    // A take-over whose two rows take the ids 18 and 19.
    services.passingCount = 18;
    Time(*list, a, false);
    Time(*list, b, true);
    ASSERT_TRUE(list->JournalChanges(20));
    EXPECT_TRUE(list->IsChanged()) << "a change written ahead of its rows is not on the disk yet";
    list->RowsStored();
    EXPECT_FALSE(list->IsChanged());
    const ListState takenOver = StateOf(*list);
    const std::string journal = JournalBytes();
    list.reset();

    struct Case {
        const char* name;
        DWORD stored;
        bool counts;
    };
    const Case cases[] = {{"both rows stored", 20, true},
                          {"passings stored after them", 25, true},
                          {"one row stored", 19, false},
                          {"neither row stored", 18, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteJournal(journal);
        std::filesystem::remove(services.data / "Runs.journal.refused");
        auto loaded = std::make_unique<CDMRunList>(services, competitorFields);
        loaded->Load({}, test.stored);
        EXPECT_EQ(StateOf(*loaded), test.counts ? takenOver : timed);
        EXPECT_EQ(JournalBytes().size(), test.counts ? journal.size() : firstEnd);
        EXPECT_FALSE(std::filesystem::exists(services.data / "Runs.journal.refused"));
        if (test.counts)
            continue;
        // Written again once the rows are there, it follows the record before it.
        services.passingCount = 18;
        Time(*loaded, a, false);
        ASSERT_TRUE(loaded->JournalChanges());
        const ListState stopped = StateOf(*loaded);
        loaded.reset();
        CDMRunList reloaded(services, competitorFields);
        reloaded.Load({}, test.stored);
        EXPECT_EQ(StateOf(reloaded), stopped);
    }
}

TEST_F(RunJournalTest, RecordsFromBeforeACompletedSaveAreNotAppliedAgain) {
    std::unique_ptr<CDMRunList> list = Loaded();
    const DWORD a = Add(*list, "Final");
    list->Save(1);
    services.passingCount = 5;
    Time(*list, a, true);
    ASSERT_TRUE(list->JournalChanges());
    const std::string stale = JournalBytes();
    ASSERT_FALSE(stale.empty());

    // The save empties the journal; a change that only the next save writes (a rename) follows.
    list->Save(1);
    EXPECT_EQ(JournalBytes(), "");
    Modify(*list, a, [](CModifyRun& run) { run.SetName("Final, wet"); });
    list->Save(1);
    const ListState saved = StateOf(*list);
    list.reset();

    // A crash before the emptied journal reached the disk leaves the records from before both
    // saves: the load passes over them, and the rename stays.
    WriteJournal(stale);
    std::unique_ptr<CDMRunList> reloaded = Loaded();
    EXPECT_EQ(StateOf(*reloaded), saved);
    EXPECT_EQ(reloaded->FindRun(a)->GetName(), "Final, wet");
    EXPECT_EQ(JournalBytes(), "") << "a stale journal is cut off at the load";

    // And a journal record whose CRC fails is not replayed at all.
    std::string damaged = stale;
    damaged.back() = static_cast<char>(damaged.back() ^ 0x55);
    WriteJournal(damaged);
    EXPECT_EQ(StateOf(*Loaded()), saved);
}

// A run file that cannot be replaced (a disk that filled again, its previous copy refused) while
// every pass journals the timed run: the journal stops at its bound instead of taking the room
// that is left, the changes keep their marks (the caller holds them, see CDataManager), and once
// the file can be written one save takes them all and empties the journal.
TEST_F(RunJournalTest, TheJournalStaysUnderItsBoundWhileTheFileCannotBeWritten) {
    std::unique_ptr<CDMRunList> list = Loaded();
    const DWORD a = Add(*list, "Heat 1");
    list->Save(1);
    services.passingCount = 10;
    Time(*list, a, true);
    ASSERT_TRUE(list->JournalChanges());
    const std::uint64_t record = JournalBytes().size();
    list->SetJournalBound(3 * record + record / 2);

    faultyfiles::FaultyFileCalls calls(services.data);
    calls.diskSyncs = false;
    calls.failKind = faultyfiles::CallKind::Rename;
    calls.failErrno = ENOSPC;
    calls.Install();
    int journaled = 0;
    for (int pass = 0; pass < 20; ++pass) {
        Modify(*list, a, [&](CModifyRun& run) { run.SetName("Heat 1, pass " + std::to_string(pass)); });
        if (list->JournalChanges()) {
            ++journaled;
        } else {
            list->Save(1);
            EXPECT_TRUE(list->IsChanged()) << "a change that reached no file lost its mark";
        }
    }
    calls.Uninstall();
    EXPECT_EQ(journaled, 2);
    // The records stay under the bound; each whole save that failed left its seal (a 28-byte
    // record naming the file it would have made).
    constexpr std::uint64_t kSealRecord = 28;
    EXPECT_LE(JournalBytes().size(), 3 * record + record / 2 + 18 * kSealRecord);
    // A long hold with nothing new: every try seals for the same file, and the journal keeps its
    // size.
    const std::string held = JournalBytes();
    calls.Install();
    for (int pass = 0; pass < 20; ++pass)
        list->Save(1);
    calls.Uninstall();
    EXPECT_TRUE(list->IsChanged());
    EXPECT_EQ(JournalBytes().size(), held.size()) << "the journal grew during a hold without changes";

    list->Save(1);
    EXPECT_FALSE(list->IsChanged());
    EXPECT_EQ(JournalBytes(), "");
    const ListState saved = StateOf(*list);
    list.reset();
    EXPECT_EQ(StateOf(*Loaded()), saved);
    EXPECT_EQ(saved.runs.at(1).name, "Heat 1, pass 19");
}

// A run whose event is not in the event file, from the run file (its event was deleted and a crash
// came before the run file followed) or from the journal, is left out at the load, with a line in
// the log; a run of an event that is, and the default run, stay. Without the event file's word
// (it was not read) nothing is left out.
TEST_F(RunJournalTest, RunsOfAnEventThatIsNotAreLeftOutOfTheFileAndTheJournal) {
    constexpr DWORD kGone = 0x80000009;
    std::unique_ptr<CDMRunList> list = Loaded();
    const DWORD kept = Add(*list, "Kept");
    const DWORD filed = Add(*list, "Of the deleted event, in the file");
    Modify(*list, filed, [&](CModifyRun& run) { run.SetEventID(kGone); });
    list->Save(1);
    const DWORD journalled = Add(*list, "Of the deleted event, in the journal");
    Modify(*list, journalled, [&](CModifyRun& run) { run.SetEventID(kGone); });
    ASSERT_TRUE(list->JournalChanges());
    list.reset();

    struct Case {
        const char* name;
        std::function<bool(DWORD)> eventExists;
        std::vector<DWORD> present;
    };
    const Case cases[] = {
        {"the event file read", [&](DWORD id) { return id == kEvent; }, {kept}},
        {"no event file's word", {}, {kept, filed, journalled}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        services.log.clear();
        CDMRunList loaded(services, competitorFields);
        loaded.Load(test.eventExists);
        std::vector<DWORD> present;
        for (DWORD id : {kept, filed, journalled})
            if (loaded.FindRun(id) != nullptr)
                present.push_back(id);
        EXPECT_EQ(present, test.present);
        ASSERT_NE(loaded.GetDefaultRun(), nullptr);
        EXPECT_EQ(services.Logged("of a deleted event left out"), static_cast<bool>(test.eventExists))
            << services.LogText();
        EXPECT_EQ(services.Logged("not taken: their event is not in the event file"),
                  static_cast<bool>(test.eventExists))
            << services.LogText();
    }
}

}  // namespace dmrun_journal_test
