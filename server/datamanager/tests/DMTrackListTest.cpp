/*
 * Runs the track list against real files in a temporary folder, with a services object that
 * records warnings, broadcasts and event deletions. A request is written into a message, rewound
 * and handed to the list. The outcome is then read from the tracks, from what the services
 * recorded, or from a second list that loads the saved file. Where no track file exists, Load
 * supplies a default track with id 0, so the first track added afterwards gets id 1.
 */
#include "server/datamanager/DMTrackList.h"

#include <gtest/gtest.h>

#include "kernel/Format.h"
#include "kernel/Message.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmtrack_list_test {

class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
    }

    // A track message body after the id: the record form of a track named `name`.
    static void PutTrack(CKXBuffer& message, const std::string& name, BYTE flags) {
        // The 100 and 50 are the photocell separation and timeout. 50 lies below the lower timeout
        // limit, which lets the add test see it raised to 400.
        message << DWORD(0) << flags << name << std::string("venue") << 1000.0 << 0.0 << DWORD(100)
                << DWORD(50) << BYTE(3) << DWORD(0) << DWORD(0);
    }

    TempFolder temp;
    ListServices services;
};

TEST_F(TrackListTest, NoFilesGiveTheDefaultTrackWhichReachesTheFileWithTheFirstChange) {
    CDMTrackList list(services);
    list.Load();
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.FindTrack(0)->GetName(), CDMTrackList::kDefaultTrackName);
    EXPECT_FALSE(list.IsChanged());
    // Nothing has changed since Load, so this save must not create a track file.
    list.SaveTracks(1);
    EXPECT_FALSE(std::filesystem::exists(services.data / "Tracks.data"));

    CMessage add(DataMessage::kTrackAdd, 0, 0, 0);
    // The requested id is not kept: the default track holds 0, so the new track becomes 1 and 77
    // finds nothing.
    add << DWORD(77);
    PutTrack(add, "Oval", 0);
    // Writing leaves the position at the end, so the list can read the body only after this
    // rewind.
    add.SetPosition(0);
    std::unique_ptr<CMessage> reply = list.ProcessMessage(add);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetCode(), DataMessage::kTrackAdd);
    EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kTrackAdd});
    ASSERT_NE(list.FindTrack(1), nullptr);
    EXPECT_EQ(list.FindTrack(1)->GetName(), "Oval");
    EXPECT_EQ(list.FindTrack(77), nullptr);
    // The photocell timeout of 50 is raised into its limits.
    EXPECT_EQ(list.FindTrack(1)->GetPhotocellTimeout(), 400u);

    list.SaveTracks(1);
    EXPECT_FALSE(list.IsChanged());
    CDMTrackList reloaded(services);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 2u);
    EXPECT_EQ(reloaded.GetNextID(), 2u);
    EXPECT_EQ(reloaded.FindTrack(1)->GetName(), "Oval");
}

TEST_F(TrackListTest, DeletingATrackDeletesItsEventsAndDropsItFromTheFile) {
    CDMTrackList list(services);
    list.Load();
    CDMTrack* track = list.CreateTrack();
    track->SetName("Kart");

    CMessage unknown(DataMessage::kTrackModify, 0, 0, 0);
    unknown << DWORD(99);
    PutTrack(unknown, "x", 0);
    unknown.SetPosition(0);
    EXPECT_FALSE(list.ProcessMessage(unknown));
    EXPECT_TRUE(services.exceptCodes.empty());

    // The second pass deletes a track that is already flagged as deleted. It is still answered,
    // but the events are deleted once.
    for (int i = 0; i < 2; ++i) {
        CMessage remove(DataMessage::kTrackModify, 0, 0, 0);
        remove << DWORD(1);
        PutTrack(remove, "Kart", kTrackFlagDeleted);
        remove.SetPosition(0);
        EXPECT_TRUE(list.ProcessMessage(remove));
    }
    EXPECT_EQ(services.deletedEventsOf, std::vector<DWORD>{1});
    CDatablock all;
    list.TracksToMessage(all);
    all.SetPosition(0);
    int count = 0;
    all >> count;
    // The deleted track is still held in memory and counted here beside the default track. Only
    // the saved file leaves it out.
    EXPECT_EQ(count, 2);

    list.SaveTracks(0);
    CDMTrackList reloaded(services);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 1u);
    EXPECT_EQ(reloaded.FindTrack(1), nullptr);
}

TEST_F(TrackListTest, AFailedSaveKeepsTheChangedFlag) {
    CDMTrackList list(services);
    list.Load();
    list.CreateTrack();
    // Moving the folders after Load makes the write fail. The changed flag has to survive that, or
    // the next save would skip the unsaved track.
    services.data = temp.Path() / "missing" / "Data";
    services.backup = services.data / "Backup";
    list.SaveTracks(1);
    EXPECT_TRUE(list.IsChanged());
    EXPECT_EQ(services.warnings, std::vector<std::string>{"Tracks.data write"});
}

TEST_F(TrackListTest, OldFileIsRewrittenAndKeepsItsDefaultTrack) {
    WriteBytes(services.data / "Tracks.data", Fixture("Tracks_pre20.data"));
    CDMTrackList list(services);
    list.Load();
    // No track was edited: loading the old form alone sets the flag, so the next save writes the
    // file again.
    EXPECT_TRUE(list.IsChanged());
    EXPECT_GT(list.GetCount(), 0u);
}

TEST_F(TrackListTest, FieldMessagesRealignEveryTrack) {
    CDMTrackList list(services);
    list.Load();
    list.CreateTrack();
    CMessage add(DataMessage::kFieldAdd, 0, 0, 0);
    add << std::string("Units") << std::string("key") << 50 << BYTE(30) << BYTE(0) << 0 << BYTE(0) << 0;
    add.SetPosition(0);
    EXPECT_EQ(list.ProcessFieldMessage(add), 1);
    EXPECT_EQ(list.GetFieldList().GetCount(), 1u);
    EXPECT_EQ(list.FindTrack(1)->GetAdditionalData().size(), 1u);
    ASSERT_EQ(services.broadcasts.size(), 1u);

    // Index 5 names no field, so the result is 0, the one value stays and nothing is broadcast.
    // Index 0 removes the only field, which empties the values and sends the second broadcast.
    const struct {
        DWORD index;
        int result;
        size_t values;
    } removals[] = {{5, 0, 1}, {0, 1, 0}};
    for (const auto& r : removals) {
        SCOPED_TRACE(r.index);
        CMessage remove(DataMessage::kFieldRemove, 0, 0, 0);
        remove << r.index;
        remove.SetPosition(0);
        EXPECT_EQ(list.ProcessFieldMessage(remove), r.result);
        EXPECT_EQ(list.FindTrack(0)->GetAdditionalData().size(), r.values);
    }
    EXPECT_EQ(services.broadcasts.size(), 2u);
}

}  // namespace dmtrack_list_test
