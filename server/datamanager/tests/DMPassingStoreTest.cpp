// The passing store's "PassingIDs.data" with real files: every way it can be damaged costs only
// the file itself, which is kept aside while the last passing numbers come back from the passing
// file.
#include "server/datamanager/DMPassingStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BasePassing.h"
#include "kernel/Message.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kDecoderA = 0x0A0B0C;
constexpr DWORD kDecoderB = 0x000042;
constexpr DWORD kNone = 0xFFFFFFFF;

// Data message 113 for the current run: passings of `decoder` with the given decoder numbers.
std::unique_ptr<CMessage> NewPassings(DWORD decoder, const std::vector<DWORD>& numbers) {
    auto message = std::make_unique<CMessage>(DataMessage::kPassingsAdd, 0, 0, 0);
    *message << kNone << static_cast<DWORD>(numbers.size());
    for (DWORD number : numbers) {
        CModifyPassing passing;
        passing.SetDecoderID(decoder);
        passing.SetDecoderPassingNr(number);
        passing.SetTransponderNr(number + 1000);
        passing.PassingToMessage(*message);
    }
    message->SetPosition(0);
    return message;
}

// The open passing file and its store on one data folder, as the data manager makes them.
struct Store {
    Store(RecordingServices& services, const fs::path& data) : list(services, data) {
        EXPECT_TRUE(list.Open()) << services.LogText();
        store = std::make_unique<CDMPassingStore>(services, list, data, data / "Backup");
        store->ReadPassingIDMap();
    }

    // The answer to data message 116 for `decoder`.
    DWORD LastNumber(DWORD decoder) {
        CMessage ask(DataMessage::kLastPassingID, 0, 0, 0);
        ask << decoder << 0;
        ask.SetPosition(0);
        std::unique_ptr<CMessage> reply = store->ProcessMessage(ask);
        reply->Reset();
        DWORD id = 0;
        DWORD number = 0;
        *reply >> id >> number;
        return number;
    }

    CDMPassingList list;
    std::unique_ptr<CDMPassingStore> store;
};

Bytes IdFile(DWORD version, DWORD key, DWORD count, const std::vector<std::pair<DWORD, DWORD>>& entries) {
    Bytes out;
    Put(out, version, 4);
    Put(out, key, 4);
    Put(out, count, 4);
    for (const auto& [decoder, number] : entries) {
        Put(out, decoder, 4);
        Put(out, number, 4);
    }
    return out;
}

class PassingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = temp.Path() / "Data";
        fs::create_directories(data / "Backup");
        // Decoder A's last passing is not its highest number: the last one stored wins.
        {
            Store first(services, data);
            first.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2, 3}));
            first.store->ProcessMessage(*NewPassings(kDecoderB, {10}));
            first.store->ProcessMessage(*NewPassings(kDecoderA, {9, 4}));
            ASSERT_EQ(ReadBytes(IdPath()),
                      IdFile(CDMPassingStore::kIdFileVersion, first.store->GetSessionKey(), 2,
                             {{kDecoderB, 10}, {kDecoderA, 4}}));
        }
        // A key no clock gives now, to tell a kept key from a new one.
        sound = IdFile(CDMPassingStore::kIdFileVersion, key, 2, {{kDecoderB, 10}, {kDecoderA, 4}});
        WriteBytes(IdPath(), sound);
    }

    fs::path IdPath() const { return data / CDMPassingStore::kIdFileName; }
    fs::path KeptPath() const { return data / "PassingIDs.data.refused"; }

    TempFolder temp;
    fs::path data;
    RecordingServices services;
    const DWORD key = 12345;
    Bytes sound;
};

TEST_F(PassingStoreTest, ADamagedIdFileIsKeptAsideAndRebuiltFromThePassingFile) {
    auto cut = [&](size_t length) { return Bytes(sound.begin(), sound.begin() + length); };
    struct Case {
        const char* name;
        Bytes bytes;
        bool keyKept;  // the session key's bytes are there
    };
    const Case cases[] = {
        {"version only", cut(4), false},
        {"version and key", cut(8), true},
        {"cut in the count", cut(10), true},
        {"cut in the last entry", cut(19), true},
        {"huge count", IdFile(CDMPassingStore::kIdFileVersion, key, 0xFFFFFFFF, {{kDecoderA, 77}}), true},
        {"bytes after the entries",
         [&] {
             Bytes longer = sound;
             longer.push_back(0xEE);
             return longer;
         }(),
         true},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.log.clear();
        fs::remove(KeptPath());
        WriteBytes(IdPath(), c.bytes);

        {
            Store next(services, data);
            EXPECT_EQ(next.LastNumber(kDecoderA), 4u);
            EXPECT_EQ(next.LastNumber(kDecoderB), 10u);
            EXPECT_EQ(next.store->GetSessionKey() == key, c.keyKept);
            EXPECT_TRUE(services.Logged("PassingIDs.data refused: ")) << services.LogText();
            EXPECT_TRUE(services.Logged("rebuilt from the passing file")) << services.LogText();
            // The damaged bytes are kept; a sound file replaces them at once.
            if (c.bytes.empty()) {
                EXPECT_FALSE(fs::exists(KeptPath()));
            } else {
                EXPECT_EQ(ReadBytes(KeptPath()), c.bytes);
            }
            EXPECT_EQ(ReadBytes(IdPath()),
                      IdFile(CDMPassingStore::kIdFileVersion, next.store->GetSessionKey(), 2,
                             {{kDecoderB, 10}, {kDecoderA, 4}}));

            // The numbers go on from there.
            next.store->ProcessMessage(*NewPassings(kDecoderB, {11}));
            EXPECT_EQ(next.LastNumber(kDecoderB), 11u);
            EXPECT_EQ(next.list.GetNextPassingID(), 7u);
        }
        // Back to the six passings of the set-up for the next case.
        fs::resize_file(data / "Passings.data", 4 + 47 * 6);
    }
}

TEST_F(PassingStoreTest, ASoundOrNewerIdFileIsReadAsItIs) {
    // A sound file's numbers are taken even where the passing file says otherwise.
    WriteBytes(IdPath(), IdFile(CDMPassingStore::kIdFileVersion, 77, 1, {{kDecoderA, 500}}));
    {
        Store next(services, data);
        EXPECT_EQ(next.LastNumber(kDecoderA), 500u);
        EXPECT_EQ(next.LastNumber(kDecoderB), kNone);
        EXPECT_EQ(next.store->GetSessionKey(), 77u);
    }
    EXPECT_FALSE(fs::exists(KeptPath()));

    // A newer program's file is not ours to rebuild: it is left as it is, also at the end.
    const Bytes newer = IdFile(CDMPassingStore::kIdFileVersion + 1, 5, 0xFFFFFFFF, {});
    WriteBytes(IdPath(), newer);
    {
        Store next(services, data);
        EXPECT_EQ(next.LastNumber(kDecoderA), kNone);
        next.store->ProcessMessage(*NewPassings(kDecoderA, {12}));
        EXPECT_EQ(next.LastNumber(kDecoderA), 12u);
    }
    EXPECT_EQ(ReadBytes(IdPath()), newer);
    EXPECT_FALSE(fs::exists(KeptPath()));
}

}  // namespace
