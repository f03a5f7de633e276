// Track files of every version, read through the list-file reader the track list uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace dmtrack_file_test {

// The reader takes this as the newest version it accepts. Adding 1 gives a file that is refused as
// 3.0 Build 1, so the low end of the number holds the build.
constexpr DWORD kTrackFileVersion = 0x03000000;
// Passed to each track's Read. The additional data expected in the tests has two entries to match,
// even where the second one is empty.
constexpr DWORD kFieldCount = 2;
// The largest signed 64-bit value, which stands for a lap time or date that is not set.
constexpr QRVTIME kNone = 0x7FFFFFFFFFFFFFFFLL;

// The result starts as Refused, so a Loaded that was not filled in cannot pass for a successful
// load.
struct Loaded {
    DMLoadResult result = DMLoadResult::Refused;
    std::vector<std::unique_ptr<CDMTrack>> tracks;
};

// Reads one track per record, as the track list does.
std::function<void(CDatablock&, DWORD)> TrackReader(Loaded& loaded, RecordingServices& services) {
    // The function captures both arguments by reference, so it may run only while they live. Both
    // LoadTracks overloads pass it straight into the read call. Each track also gets the address
    // of the services, which is why the tests declare the services before the loaded tracks.
    return [&](CDatablock& block, DWORD version) {
        auto track = std::make_unique<CDMTrack>(&services);
        track->Read(block, version, kFieldCount);
        loaded.tracks.push_back(std::move(track));
    };
}

Loaded LoadTracks(const fs::path& path, RecordingServices& services) {
    Loaded loaded;
    loaded.result = DMReadListFile(path, kTrackFileVersion, CDMTrack::kDiskMinimumSize, services,
                                   TrackReader(loaded, services));
    // Reading can fail after earlier records have already been added. Clearing them keeps the rule
    // that tracks are present only when the result is Loaded.
    if (loaded.result != DMLoadResult::Loaded)
        loaded.tracks.clear();
    return loaded;
}

// The same load from memory, without touching the disk. The name given here is the one that
// appears in the log lines, and CutFilesAreRefused looks for it.
Loaded LoadTracks(const Bytes& bytes, RecordingServices& services) {
    CDatablock block;
    Fill(block, bytes);
    Loaded loaded;
    loaded.result = DMReadListBlock(block, "Tracks.data", kTrackFileVersion, CDMTrack::kDiskMinimumSize,
                                    services, TrackReader(loaded, services));
    if (loaded.result != DMLoadResult::Loaded)
        loaded.tracks.clear();
    return loaded;
}

// Builds a whole file image: version, track count, then the records back to back. The version
// written is the current one, whatever version the tracks were read from, so a track from an older
// file comes out upgraded.
Bytes WriteTracks(const std::vector<std::unique_ptr<CDMTrack>>& tracks) {
    CKXBuffer buffer(1024);
    buffer << kTrackFileVersion << static_cast<DWORD>(tracks.size());
    for (const auto& track : tracks)
        track->Write(buffer);
    return BufferBytes(buffer);
}

// Loads the fixture from a temp copy, so that the file can be compared afterwards.
Loaded LoadFixture(const std::string& name, RecordingServices& services) {
    // The folder is static, so it is shared by the calls and outlives the returned tracks. Loading
    // the same fixture again overwrites its earlier copy.
    static TempFolder folder;
    const fs::path path = folder.Path() / name;
    WriteBytes(path, Fixture(name));
    return LoadTracks(path, services);
}

struct TimelineValues {
    BYTE id;
    BYTE flags;
    const char* name;
    DWORD decoder;
    BYTE loop;
    BYTE order;
    double extra;
};

// Expected rows have to be listed by ascending id, because they are compared by position with the
// list sorted by id. Ids may have gaps, so position and id can differ: in the first test, position
// 2 holds timeline 3.
void ExpectTimelines(const CDMTrack& track, const std::vector<TimelineValues>& expected) {
    const std::vector<CDMTimeline*> timelines = track.GetTimelinesByID();
    // A failed ASSERT leaves only this helper and the calling test continues. It has to come
    // before the loop, which indexes the timelines by the size of the expected list.
    ASSERT_EQ(timelines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("timeline " + std::to_string(expected[i].id));
        EXPECT_EQ(timelines[i]->GetID(), expected[i].id);
        EXPECT_EQ(timelines[i]->GetFlags(), expected[i].flags);
        EXPECT_EQ(timelines[i]->GetDescription(), expected[i].name);
        EXPECT_EQ(timelines[i]->GetDecoderID(), expected[i].decoder);
        EXPECT_EQ(timelines[i]->GetLoopID(), expected[i].loop);
        EXPECT_EQ(timelines[i]->GetTrackOrder(), expected[i].order);
        // Exact comparison of doubles works here because the value is stored and read back, not
        // calculated.
        EXPECT_EQ(timelines[i]->GetSpareValue(), expected[i].extra);
    }
}

struct SectionValues {
    BYTE id;
    BYTE flags;
    const char* name;
    const char* description;
    double length;
    BYTE start;
    BYTE end;
    BYTE order;
};

// Works like ExpectTimelines: rows by ascending section id, and the size check first to protect
// the indexing. The start and end values are timeline ids, not positions in the timeline list.
void ExpectSections(const CDMTrack& track, const std::vector<SectionValues>& expected) {
    const std::vector<CDMSection*> sections = track.GetSectionsByID();
    ASSERT_EQ(sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(expected[i].id));
        EXPECT_EQ(sections[i]->GetID(), expected[i].id);
        EXPECT_EQ(sections[i]->GetFlags(), expected[i].flags);
        EXPECT_EQ(sections[i]->GetName(), expected[i].name);
        EXPECT_EQ(sections[i]->GetDescription(), expected[i].description);
        EXPECT_EQ(sections[i]->GetLength(), expected[i].length);
        EXPECT_EQ(sections[i]->GetStartTimelineID(), expected[i].start);
        EXPECT_EQ(sections[i]->GetEndTimelineID(), expected[i].end);
        EXPECT_EQ(sections[i]->GetOrder(), expected[i].order);
    }
}

TEST(DMTrackFile, CurrentVersionFieldByField) {
    RecordingServices services;
    Loaded loaded = LoadFixture("Tracks_300.data", services);
    // These two checks stop the test before the tracks are indexed; after a refused load the list
    // is empty.
    ASSERT_EQ(loaded.result, DMLoadResult::Loaded) << services.LogText();
    ASSERT_EQ(loaded.tracks.size(), 2u);
    const CDMTrack& a = *loaded.tracks[0];
    EXPECT_EQ(a.GetID(), 1u);
    EXPECT_EQ(a.GetTimeStamp(), 1700000000u);
    EXPECT_EQ(a.GetFlags(), 0);
    EXPECT_EQ(a.GetName(), "Circuit Zolder");
    EXPECT_EQ(a.GetVenue(), "Heusden");
    EXPECT_EQ(a.GetLength(), 4.011);
    EXPECT_EQ(a.GetSpareValue(), -1.25);
    EXPECT_EQ(a.GetPhotocellSeparation(), 25u);
    EXPECT_EQ(a.GetPhotocellTimeout(), 500u);
    EXPECT_EQ(a.GetDecimals(), 3);
    EXPECT_EQ(a.GetSpareWord(), 7u);
    EXPECT_EQ(a.GetAdditionalData(), (std::vector<std::string>{"Km", "FIA 2"}));
    ExpectTimelines(a, {{0, 0x03, "Finish", 0x02000007, 0, 0, 0.5},
                        {1, 0x01, "Split 1", 7, 4, 1, 0.0},
                        {3, 0x07, "Pit in", 8, 1, 2, 0.0}});
    // S1 runs from timeline 0 to 1 and S2 from 1 back to 0, which closes the lap. Their lengths
    // add up to 4.0 while the track length is 4.011, so the track length is a value of its own and
    // not the sum of the sections.
    ExpectSections(a, {{0, 0x01, "S1", "", 1.2, 0, 1, 0}, {2, 0x00, "S2", "back", 2.8, 1, 0, 1}});
    const std::vector<CDMTrackRecord*> records = a.GetTrackRecordsByID();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->GetID(), 0u);
    EXPECT_EQ(records[0]->GetClass(), "Senior");
    EXPECT_EQ(records[0]->GetLapTime(), 95123000);
    EXPECT_EQ(records[0]->GetDate(), 1690000000000000LL);
    EXPECT_EQ(records[0]->GetComment(), "dry");
    EXPECT_EQ(records[1]->GetID(), 4u);
    EXPECT_EQ(records[1]->GetSpareByte(), 9);
    // The second record has neither lap time nor date, and both must come back as the unset value
    // and not as 0.
    EXPECT_EQ(records[1]->GetLapTime(), kNone);
    EXPECT_EQ(records[1]->GetDate(), kNone);

    // Derived state: start/finish timelines, next ids and the lookup.
    EXPECT_EQ(a.GetStartFinishTimeline(), a.FindTimeline(BYTE{0}));
    // Flags decide both results: 0x03 on timeline 0 makes it the start/finish, while 0x07 on
    // timeline 3, with the extra 0x04, makes it the pit start/finish.
    EXPECT_EQ(a.GetPitStartFinishTimeline(), a.FindTimeline(BYTE{3}));
    // The next id is the highest id in use plus one, and gaps are not filled. Timelines 0, 1 and 3
    // give 4, although 2 is free; sections 0 and 2 give 3; records 0 and 4 give 5.
    EXPECT_EQ(a.GetNextTimelineID(), 4u);
    EXPECT_EQ(a.GetNextSectionID(), 3u);
    EXPECT_EQ(a.GetNextTrackRecordID(), 5u);
    EXPECT_EQ(a.FindTimeline(7, 1), a.FindTimeline(BYTE{1}));  // decoder 7 loop 4 has the higher id
    EXPECT_EQ(a.FindTimeline(7, 3), a.FindTimeline(BYTE{0}));  // 0x02000007 shares decoder 7's keys
    EXPECT_EQ(a.FindTimeline(8, 1), a.FindTimeline(BYTE{3}));
    // Timeline 3 covers decoder 8 on loop 1 only, so loop 2 finds nothing. Compare decoder 7
    // above, where timeline 0 has loop 0 and still answers for loop 3.
    EXPECT_EQ(a.FindTimeline(8, 2), nullptr);

    // The second track directly follows the first in the file, so it comes out right only if
    // reading the first one stopped exactly at its end. It also covers a track with no timelines,
    // where the start/finish lookup must give null.
    const CDMTrack& b = *loaded.tracks[1];
    EXPECT_EQ(b.GetName(), "Empty");
    EXPECT_EQ(b.GetTimelines().GetCount(), 0);
    EXPECT_EQ(b.GetStartFinishTimeline(), nullptr);

    // Writing the tracks again must give the fixture byte for byte. This also catches stored
    // values that have no check of their own above.
    EXPECT_EQ(WriteTracks(loaded.tracks), Fixture("Tracks_300.data"));
}

// Checks the conversion from the older layout: the photocell values are divided by 10, and the
// rest must land in the current fields.
TEST(DMTrackFile, Version25HasOlderTimelinesAndLargerPhotocellValues) {
    RecordingServices services;
    Loaded loaded = LoadFixture("Tracks_250.data", services);
    ASSERT_EQ(loaded.result, DMLoadResult::Loaded) << services.LogText();
    ASSERT_EQ(loaded.tracks.size(), 1u);
    const CDMTrack& track = *loaded.tracks[0];
    EXPECT_EQ(track.GetID(), 3u);
    EXPECT_EQ(track.GetName(), "Mariembourg");
    EXPECT_EQ(track.GetSpareValue(), 2.5);
    EXPECT_EQ(track.GetPhotocellSeparation(), 20u);  // 200 / 10
    EXPECT_EQ(track.GetPhotocellTimeout(), 400u);    // 4000 / 10
    EXPECT_EQ(track.GetDecimals(), 2);
    EXPECT_EQ(track.GetSpareWord(), 0xCAFEBABEu);
    EXPECT_EQ(track.GetAdditionalData(), (std::vector<std::string>{"Miles", "x"}));  // aligned with 2 fields
    ExpectTimelines(track, {{0, 0x03, "SF", 5, 1, 0, 0.0}, {4, 0x05, "Pit", 6, 0, 1, 1.5}});
    ExpectSections(track, {{2, 0x01, "Sector", "desc", 0.6, 0, 4, 3}});
    ASSERT_NE(track.FindTrackRecord(5), nullptr);
    EXPECT_EQ(track.FindTrackRecord(5)->GetSpareByte(), 7);
    EXPECT_EQ(track.GetStartFinishTimeline(), track.FindTimeline(BYTE{0}));
    // The pit timeline has flags 0x05. It lacks the 0x02 that the start/finish timelines carry, so
    // it does not count as the pit start/finish.
    EXPECT_EQ(track.GetPitStartFinishTimeline(), nullptr);
    // Highest id plus one again: timelines 0 and 4 give 5, section 2 gives 3 and record 5 gives 6.
    EXPECT_EQ(track.GetNextTimelineID(), 5u);
    EXPECT_EQ(track.GetNextSectionID(), 3u);
    EXPECT_EQ(track.GetNextTrackRecordID(), 6u);

    // Written in the current layout with the reserved words 0; read back it stays the same.
    const Bytes written = WriteTracks(loaded.tracks);
    // The upgraded bytes have their own expected file, since they differ from the old fixture that
    // was read.
    EXPECT_EQ(written, Fixture("Tracks_250.expected"));
    TempFolder folder;
    WriteBytes(folder.Path() / "Tracks.data", written);
    Loaded again = LoadTracks(folder.Path() / "Tracks.data", services);
    ASSERT_EQ(again.result, DMLoadResult::Loaded);
    // Equal bytes after a second pass show that the conversion runs once. The written file carries
    // the current version, so a separation of 20 stays 20 and is not divided by 10 again.
    EXPECT_EQ(WriteTracks(again.tracks), written);
}

// The oldest layout has no separate timelines, so loading has to build them and then connect the
// sections to them by id. The photocell values are divided by 100 here, not by 10 as in the
// version 25 file.
TEST(DMTrackFile, Before20OldSectionsBecomeTimelinesAndSections) {
    RecordingServices services;
    Loaded loaded = LoadFixture("Tracks_pre20.data", services);
    ASSERT_EQ(loaded.result, DMLoadResult::Loaded) << services.LogText();
    ASSERT_EQ(loaded.tracks.size(), 1u);
    const CDMTrack& track = *loaded.tracks[0];
    EXPECT_EQ(track.GetID(), 7u);
    EXPECT_EQ(track.GetTimeStamp(), 1000000u);
    EXPECT_EQ(track.GetFlags(), 0x01);  // the old flag
    EXPECT_EQ(track.GetName(), "Genk");
    EXPECT_EQ(track.GetVenue(), "Home of Champions");
    EXPECT_EQ(track.GetLength(), 1.36);
    EXPECT_EQ(track.GetPhotocellTimeout(), 400u);    // 40000 / 100
    EXPECT_EQ(track.GetPhotocellSeparation(), 25u);  // 2500 / 100
    // Values that have no source in the old record must be 0.
    EXPECT_EQ(track.GetSpareValue(), 0.0);
    EXPECT_EQ(track.GetSpareWord(), 0u);
    EXPECT_EQ(track.GetAdditionalData(), (std::vector<std::string>{"Km", ""}));
    // The start/finish section leaves its loop (decoder 1 loop 1) counting laps and no section;
    // the dropped section leaves nothing (no timeline for decoder 3 loop 2); sections sharing a
    // loop share its timeline. Names come from the decoder entries; decoder 2 loop 1 is in both
    // order lists and ends in the pit with its pit-lane place; decoder 3 loop 0 is the special
    // loop.
    ExpectTimelines(
        track,
        {{0, 0x03, "Finish", 1, 1, 0, 0.0}, {1, 0x04, "Split", 2, 1, 1, 0.0}, {2, 0x25, "", 3, 0, 0, 0.0}});
    // The new sections refer to the timelines created above: S1 runs from 0 to 1 and S2 from 1 to
    // 2. The start/finish section gives no row here, so the section ids start at 0 with S1.
    ExpectSections(track, {{0, 0x00, "S1", "first", 0.5, 0, 1, 0}, {1, 0x01, "S2", "second", 0.86, 1, 2, 0}});
    EXPECT_EQ(track.GetTrackRecords().GetCount(), 0);
    // The lap-counter flags come after the start/finish check: no start/finish timeline yet.
    EXPECT_EQ(track.GetStartFinishTimeline(), nullptr);
    EXPECT_EQ(track.GetNextTimelineID(), 3u);
    EXPECT_EQ(track.GetNextSectionID(), 2u);
    // Timeline 2 has loop 0 and therefore answers for loop 2 of decoder 3, even though the dropped
    // section on that loop left no timeline.
    EXPECT_EQ(track.FindTimeline(3, 2), track.FindTimeline(BYTE{2}));
    EXPECT_EQ(track.FindTimeline(2, 1), track.FindTimeline(BYTE{1}));

    const Bytes written = WriteTracks(loaded.tracks);
    EXPECT_EQ(written, Fixture("Tracks_pre20.expected"));
    TempFolder folder;
    WriteBytes(folder.Path() / "Tracks.data", written);
    Loaded again = LoadTracks(folder.Path() / "Tracks.data", services);
    ASSERT_EQ(again.result, DMLoadResult::Loaded);
    // Now the start/finish is found. The flags 0x03 are already in the written file, so they are
    // there when the check runs, unlike in the first load.
    EXPECT_EQ(again.tracks[0]->GetStartFinishTimeline(), again.tracks[0]->FindTimeline(BYTE{0}));
    EXPECT_EQ(WriteTracks(again.tracks), written);
}

// Every proper prefix of a good file is damaged and refused, with a line in the log.
TEST(DMTrackFile, CutFilesAreRefused) {
    for (const char* name : {"Tracks_300.data", "Tracks_250.data", "Tracks_pre20.data"}) {
        SCOPED_TRACE(name);
        const Bytes whole = Fixture(name);
        // Length 0 is included and the full length is not, so the cuts run from an empty file to
        // one that lacks just its last byte.
        for (size_t length = 0; length < whole.size(); ++length) {
            // A new recorder for each length keeps a log line from an earlier prefix from
            // satisfying the check below.
            RecordingServices services;
            Loaded loaded = LoadTracks(
                Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)), services);
            // ASSERT ends the test at the first wrong length, which the message prints, instead of
            // repeating the failure for the lengths after it.
            ASSERT_EQ(loaded.result, DMLoadResult::Refused) << length;
            ASSERT_TRUE(services.Logged("Tracks.data refused: ")) << length;
        }
        // The whole file must load the same way, which shows that the refusals above come from the
        // cut and not from the fixture or the in-memory path.
        RecordingServices services;
        EXPECT_EQ(LoadTracks(whole, services).result, DMLoadResult::Loaded);
    }
}

// Each damaged file differs from a loadable one in one respect, so the expected log text can name
// the exact reason. A count or length taken from the file must be checked against the bytes
// present before it is used.
TEST(DMTrackFile, HostileCountsAndVersionsAreRefused) {
    // A bare current track record whose lists are cut off after the field count.
    auto trackStart = [](DWORD nameLength) {
        Bytes record;
        Put(record, 1, 4);
        Put(record, 0, 5);
        Put(record, nameLength, 4);
        Put(record, 0, 4 + 8 + 8 + 4 + 4 + 2 + 2 + 1 + 4);
        return record;
    };
    // The count is written as given and is not taken from the records, so a case can claim more
    // tracks than the file holds.
    auto file = [](DWORD version, DWORD count, const Bytes& records) {
        Bytes out;
        Put(out, version, 4);
        Put(out, count, 4);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    };
    // Four 4-byte counts complete a record, 16 bytes in total. Here the second one claims
    // 0xFFFFFFFF timelines, with only 8 bytes left after it.
    Bytes hugeTimelineCount = trackStart(0);
    Put(hugeTimelineCount, 0, 4);           // no field values
    Put(hugeTimelineCount, 0xFFFFFFFF, 4);  // timelines
    Put(hugeTimelineCount, 0, 8);
    Bytes hugeFieldCount = trackStart(0);
    Put(hugeFieldCount, 0x7FFFFFFF, 4);
    Put(hugeFieldCount, 0, 12);
    // With its four counts at 0 this record is complete at 66 bytes. It is the base for the
    // version and track count cases, and the last part of the test loads it successfully.
    Bytes good = trackStart(0);
    Put(good, 0, 16);
    // The bad length is reported at byte 17: 8 bytes of file header plus 9 bytes of the record
    // before it.
    Bytes hugeName = trackStart(0x7FFFFFF0);
    Put(hugeName, 0, 16);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    };
    // The huge track count is reported at byte 8, directly after the header. Record 0 itself is
    // good, so the count must be refused before any record is read. The "too short" case holds the
    // four bytes of a current version, 0x03000000 in little-endian order, but no track count.
    const Case cases[] = {
        {"huge timeline count", file(kTrackFileVersion, 1, hugeTimelineCount), "damaged at byte"},
        {"huge field count", file(kTrackFileVersion, 1, hugeFieldCount), "damaged at byte"},
        {"huge name length", file(kTrackFileVersion, 1, hugeName), "damaged at byte 17 in record 0"},
        {"huge track count", file(kTrackFileVersion, 0xFFFFFFFF, good), "damaged at byte 8 in record 0"},
        {"newer version", file(kTrackFileVersion + 1, 1, good),
         "version 3.0 Build 1 is newer than 3.0 Build 0"},
        {"too short", Bytes{0, 0, 0, 3}, "too short"},
    };
    TempFolder folder;
    const fs::path path = folder.Path() / "Tracks.data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        RecordingServices services;
        EXPECT_EQ(LoadTracks(path, services).result, DMLoadResult::Refused);
        EXPECT_TRUE(services.Logged(c.logged)) << services.LogText();
        // A refused file must stay on disk exactly as it was, so that its content is not lost.
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    WriteBytes(path, file(kTrackFileVersion, 1, good));
    RecordingServices services;
    EXPECT_EQ(LoadTracks(path, services).result, DMLoadResult::Loaded) << services.LogText();
    // A file that does not exist gives Missing, not Refused, so a caller can tell a first start
    // from a damaged file.
    EXPECT_EQ(LoadTracks(folder.Path() / "Missing.data", services).result, DMLoadResult::Missing);
}

// Two saves in a row are needed, because the first has no older file to keep. The second must move
// the content 1 to the previous path and leave 2 in the main file.
TEST(DMTrackFile, SaveKeepsThePreviousCopy) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Tracks.data";
    const fs::path previous = folder.Path() / "TracksOld.data";
    RecordingServices services;
    CKXBuffer first(16);
    first << static_cast<DWORD>(1);
    ASSERT_TRUE(DMSaveDataFile(path, first, services, previous));
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(previous));  // nothing to keep yet

    CKXBuffer second(16);
    second << static_cast<DWORD>(2);
    ASSERT_TRUE(DMSaveDataFile(path, second, services, previous));
    EXPECT_EQ(ReadBytes(path), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(previous), (Bytes{1, 0, 0, 0}));

    // The parent folder does not exist, so the save cannot succeed. It must return false and log
    // the reason, not throw. This call also shows that the path for the previous copy may be left
    // out.
    EXPECT_FALSE(DMSaveDataFile(folder.Path() / "no such folder" / "Tracks.data", second, services));
    EXPECT_TRUE(services.Logged("Tracks.data not saved: ")) << services.LogText();
}

}  // namespace dmtrack_file_test
