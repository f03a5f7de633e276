// Stored runs in the run file: the record of every version read through the list-file reader the
// run list uses, the versions without a reader, damaged files, and the run's own handling of its
// fields, copies and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMAnnouncement.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMRunTestSupport.h"

namespace fs = std::filesystem;

namespace dmrun_file_test {

// The version the current program writes.
constexpr DWORD kCurrentVersion = 0x03010233;

// Loads run records through the same reader the run list uses and keeps the resulting runs in file
// order. The member order matters: runs is declared last, so the runs are destroyed before the
// data manager and the field list they were built with.
struct Runs {
    FakeDataManager dataManager;
    TestFields runFields{2, 3};
    TestFields competitorFields{3, 3};
    std::vector<std::unique_ptr<CDMRun>> runs;

    // The callback captures this, so it must not outlive the Runs object it came from. A run joins
    // runs after its Read has returned; a record whose Read throws leaves no half-filled entry
    // behind.
    std::function<void(CDatablock&, DWORD)> Reader() {
        return [this](CDatablock& block, DWORD version) {
            auto run = std::make_unique<CDMRun>(dataManager, competitorFields);
            run->Read(block, version, runFields);
            runs.push_back(std::move(run));
        };
    }

    // Loads a fixture from a temp copy as the run list does.
    DMLoadResult Load(const std::string& name) {
        TempFolder folder;
        const fs::path path = folder.Path() / name;
        WriteBytes(path, Fixture(name));
        // The unreadable-reason function is handed over along with the reader, so a version it
        // names is turned down for the whole file before a record is built. The temp folder lives
        // until the return, which lets the check below read the copy back.
        const DMLoadResult result = DMReadListFile(path, kCurrentVersion, CDMRun::kDiskMinimumSize,
                                                   dataManager, Reader(), CDMRun::GetUnreadableReason);
        EXPECT_EQ(ReadBytes(path), Fixture(name));  // a run file is only ever read here
        return result;
    }

    // Builds the bytes of a whole run file: version, run count, then the records in load order.
    // Writing a run also clears its changed mark, so a test that wants to see the mark left by
    // reading must look at it before calling this.
    Bytes WriteAll() {
        CKXBuffer buffer(1024);
        // The count is streamed as a DWORD to give the four bytes the file header has; size_t has
        // another width on 64-bit builds and would shift every record after it.
        buffer << kCurrentVersion << static_cast<DWORD>(runs.size());
        for (const auto& run : runs)
            run->Write(buffer);
        return BufferBytes(buffer);
    }
};

// Each fixture is read, written back in the current layout and compared byte for byte with its
// expected file. The changed mark is checked before and after writing: 1 after reading an older
// layout, 0 after reading a current one, and 0 for both once written.
TEST(DMRunFile, EveryVersionReadsIntoTheCurrentRecord) {
    struct Case {
        const char* file;
        bool older;
    };
    const Case cases[] = {
        {"Runs_140.data", true},     // below 1.5.0
        {"Runs_150.data", true},     // 1.5.0 up to below 2.0.0: option word, event id offset
        {"Runs_200.data", true},     // 2.0.x: 32-bit times, requirement, penalties
        {"Runs_21_392.data", true},  // 2.1.x: 64-bit times
        {"Runs_300.data", false},    // 3.0.0: the current layout, ids without their bits
        {"Runs_31_563.data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh object per file, since the reader appends to runs and would otherwise mix the
        // records of two fixtures.
        Runs loaded;
        ASSERT_EQ(loaded.Load(c.file), DMLoadResult::Loaded) << loaded.dataManager.LogText();
        for (const auto& run : loaded.runs)
            EXPECT_EQ(run->GetChanged(), c.older ? 1u : 0u);  // an old record is saved in the current layout
        // Swaps the ending for the name of the expected file: in "Runs_140.data" the ending is
        // found at position 8 and its 5 characters are replaced, which gives "Runs_140.expected".
        const std::string expected =
            std::string(c.file).replace(std::string(c.file).find(".data"), 5, ".expected");
        EXPECT_EQ(loaded.WriteAll(), Fixture(expected));
        for (const auto& run : loaded.runs)
            EXPECT_EQ(run->GetChanged(), 0u);
        // Loading is silent: neither the conversion of old records nor the write above may send
        // anything to clients.
        EXPECT_TRUE(loaded.dataManager.broadcasts.empty());
    }
}

// The record carries an event id and no track id, so the track is reached through the event. Event
// and track are put in place before the load, because the links are looked up among what the data
// manager holds.
TEST(DMRunFile, ReadingLinksTheRunToItsEventAndTrack) {
    Runs loaded;
    AddEvent(loaded.dataManager, loaded.competitorFields, 0x80000003, 0x80000001, 4);
    loaded.dataManager.tracks[4] = std::make_unique<CDMTrack>(nullptr);
    ASSERT_EQ(loaded.Load("Runs_300.data"), DMLoadResult::Loaded);
    const CDMRun& run = *loaded.runs[0];
    EXPECT_EQ(run.GetDMEvent(), loaded.dataManager.FindEvent(0x80000003));
    EXPECT_EQ(run.GetDMTrack(), loaded.dataManager.FindTrack(4));
    // No event, no track.
    EXPECT_EQ(loaded.runs[1]->GetDMEvent(), nullptr);
    EXPECT_EQ(loaded.runs[1]->GetDMTrack(), nullptr);
}

TEST(DMRunFile, OldRecordsTakeTheCurrentMeanings) {
    Runs loaded;
    ASSERT_EQ(loaded.Load("Runs_200.data"), DMLoadResult::Loaded);
    const CDMRun& race = *loaded.runs[0];
    EXPECT_EQ(race.GetParameterString("LeaderLaps"), "3");
    // The value counts microseconds: 7200 seconds times 1000000. The 2.0 record holds its times in
    // 32 bits, which end at 4294967295, so the reader has to widen the stored number before it
    // scales it.
    EXPECT_EQ(race.GetRaceTime(), 7200000000);  // two hours, past what 32 bits hold
    EXPECT_EQ(race.GetMinimumLapTime(), QRVTIME_NONE);
    EXPECT_EQ(race.GetEventID(), 0x80000001u);
    // Two total-time penalties for one competitor: the second counts.
    const CDMCompetitor* penalised = race.GetCompetitors().FindCompetitor(65539);
    // Fatal on null, because the next checks go through the pointer.
    ASSERT_NE(penalised, nullptr);
    EXPECT_EQ(penalised->GetTotalTimeCorrection(), 30000);
    EXPECT_EQ(penalised->GetLapsCorrection(), 2);
    const CDMRun& open = *loaded.runs[1];
    EXPECT_EQ(open.GetRaceTime(), QRVTIME_NONE);
    EXPECT_EQ(open.GetEventID(), QRV_NO_ID);  // none stays none, never the competitor database
    EXPECT_EQ(open.GetParameters(), CParameters());
    // A race time of zero is a value of its own and must not turn into QRVTIME_NONE, which the
    // second run above has.
    EXPECT_EQ(loaded.runs[2]->GetRaceTime(), 0);

    // A second object, so that the indexes below count from the first record of this fixture and
    // not on from the three or more runs loaded above.
    Runs old;
    ASSERT_EQ(old.Load("Runs_140.data"), DMLoadResult::Loaded);
    const CDMRun& finished = *old.runs[0];
    EXPECT_EQ(finished.GetRunType(), kRunTypeRace);
    // The mask picks three flags and the expected value names two of them, so this also proves
    // that the deleted flag is clear. Other flags of the run are not looked at.
    EXPECT_EQ(finished.GetFlags() & (kRunFlagStartOnGreen | kRunFlagDeleted | kRunFlagHasData),
              kRunFlagStartOnGreen | kRunFlagHasData);
    EXPECT_EQ(old.runs[1]->GetRunType(), kRunTypePractice);  // old type 7
    EXPECT_EQ(old.runs[1]->GetUploadTimestamp(), QRV_NO_ID);
}

// Covers the gap from 2.2.0 up to below 3.0.0 at three places: the file loader, which refuses
// before any run is made, CDMRun::Read called directly, and the edges of the range in
// GetUnreadableReason.
TEST(DMRunFile, VersionsWithoutAReaderAreRefusedWhole) {
    Runs loaded;
    EXPECT_EQ(loaded.Load("Runs_250.data"), DMLoadResult::Refused);
    EXPECT_TRUE(loaded.runs.empty());
    EXPECT_TRUE(
        loaded.dataManager.Logged("Runs_250.data refused: version 2.5 Build 0: run records from 2.2.0 up "
                                  "to below 3.0.0 have no reader"))
        << loaded.dataManager.LogText();

    // The reader itself refuses them too, and reads the versions on either side.
    for (DWORD version : {0x02020000u, 0x02FFFFFFu}) {
        // The two versions are the ends of the gap. The top byte is the major number, the next the
        // minor and the low 16 bits the build, so 0x02020000 is 2.2 Build 0 and 0x02FFFFFF the
        // last value before 3.0.
        CDMRun run(loaded.dataManager, loaded.competitorFields);
        CKXBuffer buffer(256);
        buffer.WriteBytes(std::vector<BYTE>(200, 0).data(), 200);
        // Puts the position back to the start, so that Read meets 200 bytes of data and does not
        // fail merely because the buffer is at its end.
        buffer.Reset();
        ExpectQRVException([&] { run.Read(buffer, version, loaded.runFields); });
    }
    // An empty reason means the version can be read. These are the direct neighbours of the gap:
    // the last value before 2.2.0 and the first of 3.0.0.
    EXPECT_EQ(CDMRun::GetUnreadableReason(0x0201FFFF), "");
    EXPECT_EQ(CDMRun::GetUnreadableReason(0x03000000), "");
}

// Cuts three fixtures, one from each of three layouts, at every possible length. No prefix may
// pass as a shorter but valid list, whether the cut falls in the header, inside a field or exactly
// between two records.
TEST(DMRunFile, DamagedFilesAreRefused) {
    for (const char* name : {"Runs_140.data", "Runs_200.data", "Runs_31_563.data"}) {
        SCOPED_TRACE(name);
        const Bytes whole = Fixture(name);
        // Starts with the empty block and stops one byte short of the whole file, which would
        // load.
        for (size_t length = 0; length < whole.size(); ++length) {
            // New for every length: a cut file may have delivered some runs before it failed, and
            // an earlier refusal in the log would satisfy the check below.
            Runs loaded;
            CDatablock block;
            Fill(block, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            ASSERT_EQ(DMReadListBlock(block, "Runs.data", kCurrentVersion, CDMRun::kDiskMinimumSize,
                                      loaded.dataManager, loaded.Reader(), CDMRun::GetUnreadableReason),
                      DMLoadResult::Refused)
                << length;
            EXPECT_TRUE(loaded.dataManager.Logged("Runs.data refused")) << length;
        }
    }
}

// Assignment replaces the settings of the target but adds to its ranges. The source therefore gets
// a value in everything that must not travel too: upload timestamp, parameter and competitor.
TEST(DMRunFile, CopyTakesTheSettingsAndAppendsTheRanges) {
    FakeDataManager dataManager;
    TestFields fields(3, 1);
    CDMRun source(dataManager, fields);
    CModifyRun record;
    record.SetID(0x40000009);
    record.SetCreationTime(77);
    record.SetFlags(0x0046);
    record.SetEventID(0x80000004);
    record.SetName("Source");
    record.SetDate(123);
    record.SetRaceLaps(15);
    record.SetRaceTime(600000000);
    record.SetMinimumLapTime(20000000);
    record.SetRunType(kRunTypeQualifying);
    record.SetShortName("preamble");
    record.SetUploadTimestamp(999);
    record.SetRunValue(5);
    record.SetAddData(0, "value");
    record.SetParameterValue("LeaderLaps", 2);
    SetRunRecord(source, record);
    // SetBeginID opens a range and SetEndID closes it, so the source holds the single range 10 to
    // 19.
    source.SetBeginID(10);
    source.SetEndID(19);
    AddCompetitor(source.GetCompetitors(), 1, 100, "Lee");

    CDMRun copy(dataManager, fields);
    // The target gets a range of its own, 0 to 9, before the assignment; without it, appending
    // could not be told from replacing.
    copy.SetBeginID(0);
    copy.SetEndID(9);
    copy = source;
    EXPECT_EQ(copy.GetID(), 0x40000009u);
    EXPECT_EQ(copy.GetCreationTime(), 77u);
    EXPECT_EQ(copy.GetFlags(), source.GetFlags());
    EXPECT_EQ(copy.GetEventID(), 0x80000004u);
    EXPECT_EQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetDate(), 123u);
    EXPECT_EQ(copy.GetRaceLaps(), 15);
    EXPECT_EQ(copy.GetRaceTime(), 600000000);
    EXPECT_EQ(copy.GetMinimumLapTime(), 20000000);
    EXPECT_EQ(copy.GetRunType(), kRunTypeQualifying);
    EXPECT_EQ(copy.GetShortName(), "preamble");
    EXPECT_EQ(copy.GetRunValue(), 5u);
    EXPECT_EQ(copy.GetAdditionalData(), std::vector<std::string>{"value"});
    // Not the upload timestamp, the parameters or the competitors.
    EXPECT_EQ(copy.GetUploadTimestamp(), QRV_NO_ID);
    EXPECT_EQ(copy.GetParameters(), CParameters());
    EXPECT_EQ(copy.GetCompetitors().GetCount(), 0);
    // Its own range stays, the other's follows.
    ASSERT_EQ(copy.GetRangeCount(), 2);
    EXPECT_EQ(copy.GetRange(0)->GetBegin(), 0u);
    EXPECT_EQ(copy.GetRange(1)->GetBegin(), 10u);
    EXPECT_EQ(copy.GetRange(1)->GetEnd(), 19u);
    EXPECT_EQ(copy.GetRange(1)->GetStartTime(), source.GetRange(0)->GetStartTime());
}

// The steps run in order on one run, and each expected list builds on the step before: two empty
// values, then "x" added at the end, then the first value removed, which leaves "" and "x".
TEST(DMRunFile, FieldChangesMarkTheRunChanged) {
    FakeDataManager dataManager;
    TestFields runFields(2, 2);
    TestFields competitorFields(3, 1);
    CDMRun run(dataManager, competitorFields);
    // Brings the run's values in line with the two run fields, as empty strings. The first step
    // counts on these two being there.
    run.CheckFields(runFields);
    EXPECT_EQ(run.GetAdditionalData(), (std::vector<std::string>{"", ""}));
    AddCompetitor(run.GetCompetitors(), 1, 100, "Lee");
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> runValues;
        int competitorValues;
    };
    const Step steps[] = {
        {"add field", [&] { run.AddField("x"); }, {"", "", "x"}, 1},
        {"remove field", [&] { run.RemoveField(0); }, {"", "x"}, 1},
        {"remove past the end", [&] { run.RemoveField(7); }, {"", "x"}, 1},
        {"add competitor field", [&] { run.AddCompetitorField("c"); }, {"", "x"}, 2},
        {"remove competitor field", [&] { run.RemoveCompetitorField(0); }, {"", "x"}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared before every step, so that the mark found afterwards comes from this change. The
        // removal past the end marks the run too, although its values stay as they were.
        run.SetChanged(0);
        step.change();
        EXPECT_EQ(run.GetChanged(), 1u);
        EXPECT_EQ(run.GetAdditionalData(), step.runValues);
        EXPECT_EQ(run.GetCompetitors().FindCompetitor(1)->GetAdditionalCount(), step.competitorValues);
    }
}

TEST(DMRunFile, MessagesReachTheirHandlers) {
    FakeDataManager dataManager;
    TestFields fields(3, 0);
    CDMRun run(dataManager, fields);
    run.SetID(0x40000002);

    // An announcement for the run, broadcast with the run's id.
    CMessage announcement(DataMessage::kAnnouncementAdd, 4, 0, 0);
    // The types are spelled out because each operand's type decides how many bytes go into the
    // message, and the handler reads them back in this order.
    announcement << DWORD{0} << DWORD{0} << BYTE{2} << std::string("Rain expected");
    announcement.Reset();
    EXPECT_EQ(run.ProcessMessage(announcement), nullptr);
    EXPECT_EQ(run.GetAnnouncements().GetCount(), 1);
    ASSERT_EQ(dataManager.broadcasts.size(), 1u);
    EXPECT_EQ(dataManager.broadcasts[0].code, DataMessage::kAnnouncementAdd);
    // The broadcast puts the run id in front of the body. Id 0x40000002 is stored low byte first,
    // hence 02 00 00 40.
    EXPECT_EQ(Bytes(dataManager.broadcasts[0].body.begin(), dataManager.broadcasts[0].body.begin() + 4),
              (Bytes{0x02, 0x00, 0x00, 0x40}));
    // An announcement reaches the clients but does not mark the run for saving, unlike the
    // competitor message below.
    EXPECT_EQ(run.GetChanged(), 0u);

    // A competitor message that changes nothing still marks the run changed.
    CMessage remove(DataMessage::kCompetitorsRemove, 4, 0, 0);
    remove << 0;
    remove.Reset();
    EXPECT_EQ(run.ProcessMessage(remove), nullptr);
    EXPECT_EQ(run.GetChanged(), 1u);

    // A code the run does not handle does nothing.
    run.SetChanged(0);
    // Drops the announcement broadcast from above, so that the empty check at the end speaks for
    // the unhandled code alone.
    dataManager.broadcasts.clear();
    CMessage other(113, 4, 0, 0);
    other << DWORD{1};
    other.Reset();
    EXPECT_EQ(run.ProcessMessage(other), nullptr);
    EXPECT_EQ(run.GetChanged(), 0u);
    EXPECT_TRUE(dataManager.broadcasts.empty());
}

}  // namespace dmrun_file_test
