// The stored merge list: its files with the fallback to the previous copy, the ids it hands out,
// the add and modify messages, the emptying of a merge's rows, the deletion of an event's merges
// and the messages that pass through to a merge.
#include "server/datamanager/DMMergeList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datamodel/Data.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMAnnouncement.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace fs = std::filesystem;

namespace dmmerge_list_test {

// The version the list accepts for files built by hand here; one higher already counts as newer
// and is refused.
constexpr DWORD kVersion = 0x03010233;
// The current fixture holds merge 0x20000005 of event 0x80000002 (flags 0x06, rows 3 and 7, one
// announcement) and a second merge of no event.
constexpr DWORD kFixtureMerge = 0x20000005;
constexpr DWORD kFixtureEvent = 0x80000002;

// One merge record of the current file layout with no sources, settings, rows or announcements.
void PutMergeRecord(Bytes& out, DWORD id, DWORD eventId, BYTE flags, const std::string& name) {
    // The order and the widths are the file's layout, so a change to the merge record has to be
    // repeated here. The four zero counts at the end mean that the next record starts right after
    // them.
    Put(out, id, 4);
    Put(out, 1000, 4);  // created
    Put(out, flags, 1);
    Put(out, eventId, 4);
    PutText(out, name);
    Put(out, 0, 1);  // option
    Put(out, 0, 4);  // sources
    Put(out, 0, 4);  // parameters
    Put(out, 0, 4);  // rows
    Put(out, 0, 4);  // announcements
}

// Gives each test its own folders, recorded calls and competitor fields. Every list a test makes
// shares these, so a second list sees the files the first one saved.
class MergeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        fs::create_directories(services.backup);
    }

    fs::path Current() const { return services.data / "Merges.data"; }
    // The previous copy, which Load falls back to and which a save fills with the file it
    // replaces.
    fs::path Old() const { return services.backup / "MergesOld.data"; }

    // A merge message: `id` (provisional for an add) and the merge's form after its id.
    static CMessage& PutMerge(CMessage& message, DWORD id, BYTE flags, DWORD eventId,
                              const std::string& name) {
        // The argument types fix the widths on the wire: the plain 1 is a four-byte count of
        // parameters, followed by one name and value, as DWORD(2) counts the two source ids. The
        // 1234 is a time stamp that an add must replace. Rows and announcements are not part of
        // the form, so a modify says nothing about them.
        message << id << DWORD(1234) << flags << eventId << name << BYTE(kMergeKindRace) << DWORD(2)
                << DWORD(0x40000001) << DWORD(0x40000002) << 1 << std::string("XML") << std::string("<m/>");
        // Rewound here, so the message can go straight into ProcessMessage.
        message.SetPosition(0);
        return message;
    }

    // Keeps the list's own order, so comparing the result checks the order as well as the ids.
    std::vector<DWORD> IDs(const CDMMergeList& list) const {
        std::vector<DWORD> ids;
        for (const CDMMerge* merge : list.GetMerges())
            ids.push_back(merge->GetID());
        return ids;
    }

    TempFolder temp;
    ListServices services;
    CDMFieldList competitorFields{3, &services};
};

// CreateMerge is the quiet way to make a merge: it hands out an id and fills in event, name and
// time, but tells nobody and sets no changed mark. A caller that wants the merge on the disk needs
// a full save or another change in the list.
TEST_F(MergeListTest, FirstStartIsEmptyAndACreatedMergeWaitsForAnUnconditionalSave) {
    CDMMergeList list(services, competitorFields);
    list.Load();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(services.warnings.empty());

    CDMMerge* merge = list.CreateMerge(0x80000007);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetID(), 0x20000000u);
    EXPECT_EQ(merge->GetEventID(), 0x80000007u);
    EXPECT_EQ(merge->GetName(), "Merge");
    EXPECT_NEAR(static_cast<double>(merge->GetTimeStamp()), static_cast<double>(GetTimeOfDay()), 5.0);
    EXPECT_EQ(list.FindMerge(0x20000000), merge);
    EXPECT_EQ(list.GetNextID(), 0x20000001u);
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_TRUE(services.exceptCodes.empty());

    // Not announced and not marked: a changed-only save leaves the files alone.
    EXPECT_TRUE(list.Save(1));
    // The save still reported success: having nothing to write is no failure.
    EXPECT_FALSE(fs::exists(Current()));

    // With 0 the file is written whatever the marks say.
    ASSERT_TRUE(list.Save(0));
    CDMMergeList reloaded(services, competitorFields);
    reloaded.Load();
    ASSERT_EQ(IDs(reloaded), std::vector<DWORD>{0x20000000});
    EXPECT_EQ(reloaded.FindMerge(0x20000000)->GetName(), "Merge");
    // The file holds no next id, so the reload works it out from the highest id it read:
    // 0x20000000 gives 0x20000001.
    EXPECT_EQ(reloaded.GetNextID(), 0x20000001u);
}

TEST_F(MergeListTest, TheNextIDFollowsTheHighestLoadedID) {
    Bytes file;
    Put(file, kVersion, 4);
    Put(file, 2, 4);
    PutMergeRecord(file, 0x20000000, 0x80000001, 0, "First");
    PutMergeRecord(file, 0x20000005, 0x80000001, 0, "Second");
    WriteBytes(Current(), file);

    CDMMergeList list(services, competitorFields);
    list.Load();
    EXPECT_EQ(IDs(list), (std::vector<DWORD>{0x20000000, 0x20000005}));
    EXPECT_FALSE(list.IsChanged());
    // The gap from 0x20000001 to 0x20000004 is not filled; the highest id, 0x20000005, decides.
    EXPECT_EQ(list.CreateMerge(0x80000001)->GetID(), 0x20000006u);

    // Emptying the list also starts the ids over at 0x20000000.
    list.RemoveAllMerges();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetNextID(), 0x20000000u);

    // Once the last id is handed out nothing held is replaced.
    file.clear();
    Put(file, kVersion, 4);
    Put(file, 1, 4);
    // Leaves exactly one id to hand out, 0xFFFFFFFF. One step further the counter would wrap to 0
    // and could run into merges that are still held.
    PutMergeRecord(file, 0xFFFFFFFE, 0x80000001, 0, "Last but one");
    WriteBytes(Current(), file);
    list.Load();
    CMessage last(DataMessage::kMergeAdd, 0, 0, 0);
    ASSERT_TRUE(list.ProcessMessage(PutMerge(last, 0, 0, 0x80000001, "Last")));
    ASSERT_EQ(IDs(list), (std::vector<DWORD>{0xFFFFFFFE, 0xFFFFFFFF}));
    CMessage more(DataMessage::kMergeAdd, 0, 0, 0);
    // With the ids used up the two ways in differ: a message is logged and gets no reply, while a
    // direct CreateMerge throws, because its caller expects a merge back.
    EXPECT_FALSE(list.ProcessMessage(PutMerge(more, 0, 0, 0x80000001, "One more")));
    EXPECT_TRUE(services.Logged("every merge id is in use"));
    // The one entry belongs to "Last"; the refused add was not relayed.
    EXPECT_EQ(services.exceptCodes.size(), 1u);
    bool refused = false;
    try {
        list.CreateMerge(0x80000001);
    } catch (CQRVException* exception) {
        CQRVExceptionPtr owned(exception);
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(list.FindMerge(0xFFFFFFFF)->GetName(), "Last");
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(MergeListTest, AnUnreadableCurrentFileFallsBackToTheOldFileAndIsKeptAside) {
    Bytes newer;
    // A well-formed empty file but for its version, so the version alone must cause the refusal.
    Put(newer, kVersion + 1, 4);
    Put(newer, 0, 4);
    Bytes cutShort = Fixture("Merges_31_459.data");
    // The three pop_back calls below need at least three bytes to remove.
    ASSERT_GT(cutShort.size(), 3u);
    cutShort.pop_back();
    cutShort.pop_back();
    cutShort.pop_back();
    struct Case {
        const char* name;
        Bytes current;
        bool keptAside;
    } cases[] = {
        {"empty", {}, false},
        {"newer version", newer, true},
        {"cut short", cutShort, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the refused copy of the case before, which would otherwise satisfy the check
        // below. Backup goes with it and has to be made again.
        fs::remove_all(services.data);
        fs::create_directories(services.backup);
        WriteBytes(Current(), c.current);
        WriteBytes(Old(), Fixture("Merges_31_459.data"));

        CDMMergeList list(services, competitorFields);
        list.Load();
        // Both merges come from the old copy. The cut hits the end of the file, yet the merge
        // before it is not kept on its own: a merge file is taken whole or not at all.
        ASSERT_EQ(list.GetCount(), 2u);
        ASSERT_NE(list.FindMerge(kFixtureMerge), nullptr);
        EXPECT_EQ(list.FindMerge(kFixtureMerge)->GetMergeRowCount(), 2);
        EXPECT_EQ(list.FindMerge(kFixtureMerge)->GetAnnouncements().GetCount(), 1);
        EXPECT_TRUE(services.warnings.empty());
        // An empty file has no bytes worth keeping, so it alone leaves no refused copy.
        EXPECT_EQ(fs::exists(services.data / "Merges.data.refused"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(services.data / "Merges.data.refused"), c.current);
        }
    }
}

TEST_F(MergeListTest, AddAndModifyAnswerTheSenderAndReachTheOthers) {
    CDMMergeList list(services, competitorFields);
    list.Load();
    // Takes 0x20000000, so the add below must become 0x20000001 whatever id it proposes.
    list.CreateMerge(0x80000001);

    CMessage add(DataMessage::kMergeAdd, 0, 0, 0);
    std::unique_ptr<CMessage> reply = list.ProcessMessage(PutMerge(add, 0xFFFFFFFF, 0, 0x80000001, "Finals"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetCode(), DataMessage::kMergeAdd);
    // The merge from CreateMerge left no entry here; the add is relayed to everyone but its
    // sender, who gets the reply instead.
    EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kMergeAdd});
    CDMMerge* merge = list.FindMerge(0x20000001);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetName(), "Finals");
    EXPECT_EQ(merge->GetSources(), (std::vector<DWORD>{0x40000001, 0x40000002}));
    EXPECT_NE(merge->GetTimeStamp(), 1234u);  // the server's own time
    EXPECT_EQ(merge->GetChanged(), 1u);
    CKXBuffer expected(256);
    merge->MergeToMessage(expected);
    // The reply is the merge as now stored, not an echo: this is how the sender learns the final
    // id and the server's time.
    EXPECT_EQ(BufferBytes(*reply), BufferBytes(expected));

    // A modify of an unknown merge is ignored.
    CMessage unknown(DataMessage::kMergeModify, 0, 0, 0);
    EXPECT_FALSE(list.ProcessMessage(PutMerge(unknown, 0x20000009, 0, 0x80000001, "Nobody")));
    EXPECT_EQ(services.exceptCodes.size(), 1u);

    // A damaged modify changes nothing.
    CMessage damaged(DataMessage::kMergeModify, 0, 0, 0);
    // The id, time, deleted flag and event are all readable; the name then claims 1000 bytes and
    // brings one. An apply-as-you-read modify would have deleted the merge before it failed.
    damaged << DWORD(0x20000001) << DWORD(1) << BYTE(kMergeFlagDeleted) << DWORD(0x80000001) << DWORD(1000)
            << 'x';
    damaged.SetPosition(0);
    bool refused = false;
    try {
        list.ProcessMessage(damaged);
    } catch (CQRVException* exception) {
        CQRVExceptionPtr owned(exception);
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(merge->IsDeleted());
    EXPECT_EQ(merge->GetName(), "Finals");
    EXPECT_EQ(merge->GetSources().size(), 2u);
    EXPECT_EQ(services.exceptCodes.size(), 1u);

    CMessage modify(DataMessage::kMergeModify, 0, 0, 0);
    reply = list.ProcessMessage(PutMerge(modify, 0x20000001, 0, 0x80000001, "Grand finals"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetCode(), DataMessage::kMergeModify);
    // The pointer taken after the add still serves: a modify changes the merge in place.
    EXPECT_EQ(merge->GetName(), "Grand finals");
    EXPECT_EQ(services.exceptCodes, (std::vector<WORD>{DataMessage::kMergeAdd, DataMessage::kMergeModify}));

    // The added merge reaches the file; the created one goes with it.
    ASSERT_TRUE(list.Save(1));
    EXPECT_FALSE(list.IsChanged());
    CDMMergeList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_EQ(IDs(reloaded), (std::vector<DWORD>{0x20000000, 0x20000001}));
    EXPECT_EQ(reloaded.FindMerge(0x20000001)->GetName(), "Grand finals");
}

// An event id of another kind would read back as a different event (the reader sets bit 31).
TEST_F(MergeListTest, EventIdsOfAnotherKindAreRefused) {
    CDMMergeList list(services, competitorFields);
    list.Load();
    CMessage add(DataMessage::kMergeAdd, 0, 0, 0);
    ASSERT_TRUE(list.ProcessMessage(PutMerge(add, 0xFFFFFFFF, 0, 0x80000001, "Finals")));
    // With bit 31 set on reading, 0 would come back as 0x80000000 and 0x40000001 as 0xC0000001.
    // 0x80000000 itself would come back unchanged but is refused as well.
    for (DWORD event : {0u, 0x80000000u, 0x40000001u}) {
        SCOPED_TRACE(event);
        // The log is emptied so that each id has to produce its own two refusals.
        services.log.clear();
        CMessage hostileAdd(DataMessage::kMergeAdd, 0, 0, 0);
        EXPECT_FALSE(list.ProcessMessage(PutMerge(hostileAdd, 0xFFFFFFFF, 0, event, "Hostile")));
        CMessage hostileModify(DataMessage::kMergeModify, 0, 0, 0);
        EXPECT_FALSE(list.ProcessMessage(PutMerge(hostileModify, 0x20000000, 0, event, "Hostile")));
        EXPECT_TRUE(services.Logged("Data message 81 refused: event")) << services.LogText();
        EXPECT_TRUE(services.Logged("Data message 82 refused: event")) << services.LogText();
    }
    // The refused adds left no merge behind, and the refused modifies did not rename the one that
    // is there.
    EXPECT_EQ(IDs(list), std::vector<DWORD>{0x20000000});
    EXPECT_EQ(list.FindMerge(0x20000000)->GetName(), "Finals");
    EXPECT_EQ(list.FindMerge(0x20000000)->GetEventID(), 0x80000001u);
    EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kMergeAdd});
    // None is of its kind.
    CMessage none(DataMessage::kMergeModify, 0, 0, 0);
    // 0xFFFFFFFF has bit 31 set already, so it survives the reading unchanged.
    EXPECT_TRUE(list.ProcessMessage(PutMerge(none, 0x20000000, 0, 0xFFFFFFFF, "Finals")));
}

// Bit two is the value 0x04. What counts is the step from set to clear: 0x06 to 0x02 empties the
// rows, while 0x00 to 0x01 has the bit clear on both sides and leaves them.
TEST_F(MergeListTest, ClearingFlagBitTwoEmptiesTheRowsAndTellsEveryone) {
    struct Case {
        const char* name;
        BYTE before;
        BYTE after;
        bool emptied;
    } cases[] = {
        {"cleared", 0x06, 0x02, true},
        {"left set", 0x06, 0x06, false},
        {"set", 0x02, 0x06, false},
        {"left clear", 0x00, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Current(), Fixture("Merges_31_459.data"));
        // The services outlive the loop's lists, so the calls of the case before have to be
        // dropped.
        services.broadcasts.clear();
        services.exceptCodes.clear();
        CDMMergeList list(services, competitorFields);
        list.Load();
        CDMMerge* merge = list.FindMerge(kFixtureMerge);
        ASSERT_NE(merge, nullptr);
        // Sets the starting flags directly, without a message that could itself empty the rows or
        // be recorded.
        merge->SetFlags(c.before);

        CMessage modify(DataMessage::kMergeModify, 0, 0, 0);
        ASSERT_TRUE(list.ProcessMessage(PutMerge(modify, kFixtureMerge, c.after, kFixtureEvent, "Overall")));
        EXPECT_EQ(merge->GetFlags(), c.after);
        EXPECT_EQ(services.exceptCodes, std::vector<WORD>{DataMessage::kMergeModify});
        if (c.emptied) {
            EXPECT_EQ(merge->GetMergeRowCount(), 0);
            ASSERT_EQ(services.broadcasts.size(), 1u);
            // This goes to everyone, the sender included, because the modify reply does not
            // mention rows; the modify itself goes to the others alone.
            EXPECT_EQ(services.broadcasts[0].code, DataMessage::kMergeRowsRemove);
            // Numbers are lowest byte first: merge 0x20000005, a count of 2, then rows 3 and 7.
            EXPECT_EQ(services.broadcasts[0].body,
                      (Bytes{0x05, 0, 0, 0x20, 2, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}));
        } else {
            EXPECT_EQ(merge->GetMergeRowCount(), 2);
            EXPECT_TRUE(services.broadcasts.empty());
        }
        // The mirrors are told of the rows only; the announcements stay on both sides.
        EXPECT_EQ(merge->GetAnnouncements().GetCount(), 1);
    }
}

TEST_F(MergeListTest, DeletingAnEventDeletesItsMergesWhichLeaveTheFileAtTheNextSave) {
    WriteBytes(Current(), Fixture("Merges_31_459.data"));
    CDMMergeList list(services, competitorFields);
    list.Load();
    const std::vector<DWORD> loaded = IDs(list);
    ASSERT_EQ(loaded.size(), 2u);
    // A second merge of the same event, so the deletion has two to find; the next one belongs to
    // another event and must stay.
    const DWORD other = list.CreateMerge(kFixtureEvent)->GetID();
    list.CreateMerge(0x80000003);

    list.DeleteMerges(kFixtureEvent);
    ASSERT_EQ(services.broadcasts.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The broadcasts follow the list's order: the loaded merge first, the created one after
        // it.
        const DWORD id = i == 0 ? kFixtureMerge : other;
        SCOPED_TRACE(id);
        const CDMMerge* merge = list.FindMerge(id);
        // Deleting sets a flag and leaves the merge in the list, so it can still be found and sent
        // as an ordinary modify.
        EXPECT_TRUE(merge->IsDeleted());
        EXPECT_EQ(merge->GetChanged(), 1u);
        EXPECT_EQ(services.broadcasts[i].code, DataMessage::kMergeModify);
        CKXBuffer expected(256);
        merge->MergeToMessage(expected);
        EXPECT_EQ(services.broadcasts[i].body, BufferBytes(expected));
    }
    // Rows and announcements stay until the merge is gone.
    EXPECT_EQ(list.FindMerge(kFixtureMerge)->GetMergeRowCount(), 2);

    // The get-all answer still holds every merge.
    CKXBuffer all(1024);
    list.MergesToMessage(all);
    all.SetPosition(0);
    int count = 0;
    all >> count;
    // Two loaded and two created; the two marked deleted are still counted.
    EXPECT_EQ(count, 4);

    ASSERT_TRUE(list.Save(1));
    EXPECT_FALSE(list.IsChanged());
    CDMMergeList reloaded(services, competitorFields);
    reloaded.Load();
    std::vector<DWORD> kept;
    // Leaves the fixture's second merge and the one of event 0x80000003, and holds whether or not
    // the save also dropped the deleted ones from memory.
    for (DWORD id : IDs(list))
        if (id != kFixtureMerge && id != other)
            kept.push_back(id);
    EXPECT_EQ(IDs(reloaded), kept);
    // The previous file was kept as the old copy.
    EXPECT_EQ(ReadBytes(Old()), Fixture("Merges_31_459.data"));
}

TEST_F(MergeListTest, RowAndAnnouncementMessagesGoToTheirMergeAndReachTheFile) {
    WriteBytes(Current(), Fixture("Merges_31_459.data"));
    CDMMergeList list(services, competitorFields);
    list.Load();
    CDMMerge* merge = list.FindMerge(kFixtureMerge);
    ASSERT_NE(merge, nullptr);

    // An unknown merge id: nothing happens, nothing is answered.
    CMessage unknown(DataMessage::kMergeRowsRemove, 0, 0, 0);
    // The plain 1 is the four-byte count of the row ids that follow.
    unknown << DWORD(0x20000077) << 1 << DWORD(3);
    unknown.SetPosition(0);
    EXPECT_FALSE(list.ProcessMessage(unknown));
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_FALSE(list.IsChanged());

    CMessage remove(DataMessage::kMergeRowsRemove, 0, 0, 0);
    remove << kFixtureMerge << 1 << DWORD(3);
    remove.SetPosition(0);
    // No reply even though the row is removed: the sender hears of it through the broadcast, like
    // everyone else.
    EXPECT_FALSE(list.ProcessMessage(remove));
    EXPECT_EQ(merge->GetMergeRowCount(), 1);
    ASSERT_EQ(services.broadcasts.size(), 1u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kMergeRowsRemove);
    EXPECT_TRUE(services.exceptCodes.empty());

    CMessage announce(DataMessage::kAnnouncementAdd, 0, 0, 0);
    announce << kFixtureMerge << DWORD(0) << DWORD(0) << BYTE(2) << std::string("Podium at five");
    announce.SetPosition(0);
    EXPECT_FALSE(list.ProcessMessage(announce));
    // One announcement came with the file and one was added here.
    EXPECT_EQ(merge->GetAnnouncements().GetCount(), 2);

    // A changed-only save is enough, so changes inside a merge must mark the list as changed too.
    ASSERT_TRUE(list.Save(1));
    CDMMergeList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_EQ(reloaded.FindMerge(kFixtureMerge)->GetMergeRowCount(), 1);
    EXPECT_EQ(reloaded.FindMerge(kFixtureMerge)->GetAnnouncements().GetCount(), 2);
}

TEST_F(MergeListTest, AFailedSaveKeepsTheMarksAndWarns) {
    CDMMergeList list(services, competitorFields);
    list.Load();
    CMessage add(DataMessage::kMergeAdd, 0, 0, 0);
    list.ProcessMessage(PutMerge(add, 0, 0, 0x80000001, "Finals"));

    // A folder in the file's place cannot be replaced.
    fs::create_directories(Current());
    EXPECT_FALSE(list.Save(1));
    // One warning for the one failed save, recorded by ListServices as the file name and "write".
    EXPECT_EQ(services.warnings, std::vector<std::string>{"Merges.data write"});
    EXPECT_TRUE(list.IsChanged());

    // Works because the folder is empty; remove does not delete a folder with contents.
    fs::remove(Current());
    // Nothing was changed since the failure, so this save writes only because the marks were kept.
    ASSERT_TRUE(list.Save(1));
    EXPECT_FALSE(list.IsChanged());
    CDMMergeList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 1u);
}

TEST_F(MergeListTest, CompetitorFieldsReachEveryCell) {
    WriteBytes(Current(), Fixture("Merges_31_459.data"));
    CDMMergeList list(services, competitorFields);
    list.Load();
    // The row is looked up once and read again after both changes, so the cells must be updated in
    // place.
    const CDMMergeRow* row = list.FindMerge(kFixtureMerge)->FindMergeRow(3);
    ASSERT_NE(row, nullptr);
    const size_t before = row->GetMainCell().GetAdditionalData().size();

    list.AddCompetitorField("Team");
    EXPECT_EQ(row->GetMainCell().GetAdditionalData().size(), before + 1);
    EXPECT_EQ(row->GetMainCell().GetAdditionalData().back(), "Team");
    EXPECT_TRUE(list.IsChanged());
    // The old size is the index of the field just added: with two values before, the new one sits
    // at index 2.
    list.RemoveCompetitorField(static_cast<DWORD>(before));
    EXPECT_EQ(row->GetMainCell().GetAdditionalData().size(), before);
}

}  // namespace dmmerge_list_test
