/*
 * Runs the championship list and the transponder translation list against real files in a temp
 * folder, with ListServices in the data manager's place. A test writes a file, loads it into a
 * list, may feed the list messages, and then checks the list, the replies, the codes relayed to
 * others and the files after a save. Where a second list loads from the same folder, it shows what
 * a restart would find. A file has to be written before Load, and a message has to be rewound
 * before the list reads it.
 */
#include <gtest/gtest.h>

#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMChampionship.h"
#include "server/datamanager/DMChampionshipList.h"
#include "server/datamanager/DMTxTranslation.h"
#include "server/datamanager/DMTxTranslationList.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmflat_list_test {

class FlatListTest : public ::testing::Test {
protected:
    // Backup lies inside Data, so creating it creates both folders.
    void SetUp() override {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
    }

    // A championship file of `count` records with ids 0.., each named by its id.
    static Bytes ChampionshipFile(DWORD count) {
        CDatablock block;
        block << kDataManagerVersion << count;
        for (DWORD i = 0; i < count; ++i) {
            CDMChampionship championship;
            CDatablock message;
            // The form carries no id, so SetID has to follow the parse: record 2 gets the text "2"
            // here and the id 2 below.
            message << std::to_string(i) << BYTE(0) << std::string() << std::string();
            message.SetPosition(0);
            championship.MessageToChampionship(message);
            championship.SetID(i);
            championship.Write(block);
        }
        return BufferBytes(block);
    }

    static std::unique_ptr<CMessage> Send(CDMChampionshipList& list, WORD code, DWORD id,
                                          const std::string& text) {
        CMessage message(code, 0, 0, 0);
        message << id;
        // A remove is the id alone; add and modify carry the whole form behind it.
        if (code != DataMessage::kChampionshipRemove)
            message << text << BYTE(0) << std::string() << std::string();
        message.SetPosition(0);
        return list.ProcessMessage(message);
    }

    TempFolder temp;
    ListServices services;
};

TEST_F(FlatListTest, ChampionshipIdsComeFromTheList) {
    WriteBytes(services.data / "Championships.data", ChampionshipFile(3));
    CDMChampionshipList list(services);
    list.Load();
    ASSERT_EQ(list.GetCount(), 3u);

    // Ids 0 to 2 are loaded, so the new record becomes 3 whatever id the sender proposed, here 55.
    std::unique_ptr<CMessage> reply = Send(list, DataMessage::kChampionshipAdd, 55, "new");
    ASSERT_TRUE(reply);
    reply->SetPosition(0);
    DWORD id = 0;
    *reply >> id;
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(list.GetNextID(), 4u);
    // No record has id 9: neither message gets a reply, and neither shows up in the codes checked
    // at the end.
    EXPECT_FALSE(Send(list, DataMessage::kChampionshipModify, 9, "x"));
    EXPECT_FALSE(Send(list, DataMessage::kChampionshipRemove, 9, ""));
    EXPECT_TRUE(Send(list, DataMessage::kChampionshipRemove, 3, ""));
    // Removing 3 does not free its id, and the 0 sent here does not touch record 0: the new record
    // becomes 4.
    EXPECT_TRUE(Send(list, DataMessage::kChampionshipAdd, 0, "again"));
    EXPECT_NE(list.Find(4), nullptr);
    EXPECT_EQ((services.exceptCodes),
              (std::vector<WORD>{DataMessage::kChampionshipAdd, DataMessage::kChampionshipRemove,
                                 DataMessage::kChampionshipAdd}));
}

TEST_F(FlatListTest, ADamagedModifyChangesNothing) {
    WriteBytes(services.data / "Championships.data", ChampionshipFile(3));
    CDMChampionshipList list(services);
    list.Load();
    // The new text is there, the rest of the record is not.
    CMessage cut(DataMessage::kChampionshipModify, 0, 0, 0);
    // The two strings that end the form are missing, so the read fails after the new text was
    // already taken from the message.
    cut << DWORD(1) << std::string("changed") << BYTE(0);
    cut.SetPosition(0);
    try {
        list.ProcessMessage(cut);
        ADD_FAILURE() << "a cut-off modify was taken";
    } catch (CQRVException* exception) {
        CQRVExceptionPtr owned(exception);
    }
    // Still the name from the file: a modify must be read to its end before the record is touched.
    EXPECT_EQ(list.Find(1)->GetText(), "1");
    EXPECT_TRUE(services.exceptCodes.empty());
}

TEST_F(FlatListTest, ADamagedFileKeepsWhatWasReadAndIsCopiedAsideBeforeTheSave) {
    Bytes file = ChampionshipFile(10);
    // Both files have a header of the same size and the same first six records, so the length of
    // this one is the offset of the seventh record in the larger one.
    Bytes six = ChampionshipFile(6);
    // The seventh record's text (after its id and spare byte) claims far more bytes than there are.
    Bytes damaged = file;
    for (int i = 0; i < 4; ++i)
        damaged[six.size() + 5 + i] = 0x7F;
    WriteBytes(services.data / "Championships.data", damaged);
    CDMChampionshipList list(services);
    list.Load();
    // Reading stops at the seventh record; the three whole ones behind it are lost to the list and
    // survive in the copy alone.
    EXPECT_EQ(list.GetCount(), 6u);
    list.Save(1);
    EXPECT_EQ(ReadBytes(services.data / "Championships.data.refused"), damaged);
    CDMChampionshipList reloaded(services);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 6u);
}

TEST_F(FlatListTest, NewerFileIsKeptAndFirstSaveWritesAnEmptyList) {
    Bytes newer = ChampionshipFile(2);
    // The version is stored lowest byte first, so byte 3 is its highest; 0x7F there puts it far
    // above the current version.
    newer[0] = 0xFF;
    newer[3] = 0x7F;
    WriteBytes(services.data / "Championships.data", newer);
    CDMChampionshipList list(services);
    list.Load();
    // Unlike a damaged file, a newer one gives up none of its records, although two follow the
    // header.
    EXPECT_EQ(list.GetCount(), 0u);
    list.Save(1);
    EXPECT_EQ(ReadBytes(services.data / "Championships.data.refused"), newer);

    CDMChampionshipList fresh(services);
    // Without a file the list starts empty, and its changed-only save must still write one.
    std::filesystem::remove(services.data / "Championships.data");
    fresh.Load();
    fresh.Save(1);
    Bytes expected;
    // Eight bytes built by hand, lowest byte first: the version, then a count of zero.
    for (DWORD v : {kDataManagerVersion, DWORD(0)})
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    EXPECT_EQ(ReadBytes(services.data / "Championships.data"), expected);
}

TEST_F(FlatListTest, TranslationsKeepTheirIdsAndTheSetupFileIsConverted) {
    CDatablock setup;
    setup << MakeVersion(2, 0, 0) << DWORD(1);
    CDMTxTranslation translation;
    translation.SetTransponder(1234);
    translation.Write(setup);
    WriteBytes(services.data / "TxTranslationSetup.dat", BufferBytes(setup));
    // Three bytes cannot even hold a version, so the one translation counted below must come from
    // the setup file.
    WriteBytes(services.data / "TxTranslations.data", {1, 2, 3});

    CDMTxTranslationList list(services);
    list.Load();
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(services.data / "TxTranslationSetup.dat"));
    EXPECT_TRUE(services.Logged("TxTranslationSetup.dat file converted from version: 2.0 Build 0"));

    CMessage add(DataMessage::kTxTranslationAdd, 0, 0, 0);
    add << DWORD(1234) << std::string("7");
    add.SetPosition(0);
    // A translation's id is its transponder, which the sender chooses; 1234 is taken by the
    // converted record, so the add is refused.
    EXPECT_FALSE(list.ProcessMessage(add));
    CMessage other(DataMessage::kTxTranslationAdd, 0, 0, 0);
    other << DWORD(99) << std::string("8");
    other.SetPosition(0);
    EXPECT_TRUE(list.ProcessMessage(other));
    list.Save(1);
    CDMTxTranslationList reloaded(services);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 2u);
    EXPECT_NE(reloaded.Find(99), nullptr);
}

}  // namespace dmflat_list_test
