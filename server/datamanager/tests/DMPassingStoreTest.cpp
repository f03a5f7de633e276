// The passing store's "PassingIDs.data" with real files: every way it can be damaged costs only
// the file itself, which is kept aside while the last passing numbers come back from the passing
// file.
#include "server/datamanager/DMPassingStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "datamodel/BasePassing.h"
#include "kernel/Message.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/NumberRanges.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace dmpassing_store_test {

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

    // The answer to data message 116 that names the decoder's numbering: its last number and the
    // gaps of that numbering below it.
    struct Answer {
        DWORD last = 0;
        std::vector<std::pair<DWORD, DWORD>> gaps;
        bool operator==(const Answer&) const = default;
    };
    Answer Ask(DWORD decoder, DWORD numbering, int reset = 0) {
        CMessage ask(DataMessage::kLastPassingID, 0, 0, 0);
        ask << decoder << reset << numbering;
        ask.SetPosition(0);
        std::unique_ptr<CMessage> reply = store->ProcessMessage(ask);
        reply->Reset();
        DWORD id = 0;
        DWORD count = 0;
        Answer answer;
        *reply >> id >> answer.last >> count;
        for (DWORD i = 0; i < count; ++i) {
            DWORD first = 0;
            DWORD last = 0;
            *reply >> first >> last;
            answer.gaps.emplace_back(first, last);
        }
        return answer;
    }
    void Renumbered(DWORD decoder, DWORD numbering) {
        CMessage renumbered(DataMessage::kDecoderRenumbered, 0, 0, 0);
        renumbered << decoder << numbering;
        renumbered.SetPosition(0);
        store->ProcessMessage(renumbered);
    }
    void Stored(DWORD decoder, const std::vector<DWORD>& numbers) {
        store->ProcessMessage(*NewPassings(decoder, numbers));
        store->StoreGathered();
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
        // Decoder A's last batch ends below its highest number (a passing restored from the
        // decoder's memory): the highest stays its last.
        {
            Store first(services, data);
            first.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2, 3}));
            first.store->ProcessMessage(*NewPassings(kDecoderB, {10}));
            first.store->ProcessMessage(*NewPassings(kDecoderA, {9, 4}));
            first.store->StoreGathered();
            // A new store writes "PassingIDs.data" after its first batch: it keeps the session key.
            ASSERT_EQ(ReadBytes(IdPath()),
                      IdFile(CDMPassingStore::kIdFileVersion, first.store->GetSessionKey(), 2,
                             {{kDecoderB, 10}, {kDecoderA, 9}}));
        }
        // A key no clock gives now, to tell a kept key from a new one.
        sound = IdFile(CDMPassingStore::kIdFileVersion, key, 2, {{kDecoderB, 10}, {kDecoderA, 9}});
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
            EXPECT_EQ(next.LastNumber(kDecoderA), 9u);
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
                             {{kDecoderB, 10}, {kDecoderA, 9}}));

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

// A decoder passing is stored once: a crash before "PassingIDs.data" named the last passings may
// make a decoder resend what is stored already, and an operator may restore a passing twice. A
// decoder switched off and on numbers afresh, and what it numbered before does not count.
TEST_F(PassingStoreTest, ADecoderPassingAlreadyStoredIsNotStoredAgain) {
    // The set-up stored A 1, 2, 3, 9, 4 and B 10. The crash: A's last batch (9, 4) is in the
    // passing file but "PassingIDs.data" still names 3. The start finds them there.
    WriteBytes(IdPath(), IdFile(CDMPassingStore::kIdFileVersion, key, 2, {{kDecoderB, 10}, {kDecoderA, 3}}));
    Store next(services, data);
    ASSERT_EQ(next.LastNumber(kDecoderA), 9u);
    EXPECT_EQ(ReadBytes(IdPath()), sound);
    struct Case {
        const char* name;
        DWORD decoder;
        std::vector<DWORD> numbers;
        DWORD stored;  // how many of them are stored
    };
    const Case cases[] = {
        {"resent after the crash", kDecoderA, {4, 5, 9}, 1},
        {"twice in one message", kDecoderA, {6, 6}, 1},
        {"stored in this session", kDecoderA, {5, 6}, 0},
        {"another decoder's numbers", kDecoderB, {4, 9, 11}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD before = next.list.GetNextPassingID();
        services.log.clear();
        next.store->ProcessMessage(*NewPassings(c.decoder, c.numbers));
        next.store->StoreGathered();
        EXPECT_EQ(next.list.GetNextPassingID() - before, c.stored);
        EXPECT_EQ(services.Logged("already stored were not stored again"), c.stored != c.numbers.size())
            << services.LogText();
    }
    // Passings that no decoder numbered are stored as often as they come.
    auto manual = std::make_unique<CMessage>(DataMessage::kPassingsAdd, 0, 0, 0);
    *manual << kNone << DWORD(2);
    for (int i = 0; i < 2; ++i) {
        CModifyPassing passing;
        passing.SetTransponderNr(77);
        passing.PassingToMessage(*manual);
    }
    manual->SetPosition(0);
    DWORD before = next.list.GetNextPassingID();
    next.store->ProcessMessage(*manual);
    next.store->StoreGathered();
    EXPECT_EQ(next.list.GetNextPassingID() - before, 2u);

    // Switched off and on: the decoder's numbers start again and are stored.
    CMessage cycled(DataMessage::kLastPassingID, 0, 0, 0);
    cycled << kDecoderA << 1;
    cycled.SetPosition(0);
    next.store->ProcessMessage(cycled);
    before = next.list.GetNextPassingID();
    next.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2}));
    next.store->StoreGathered();
    EXPECT_EQ(next.list.GetNextPassingID() - before, 2u);
}

// A decoder's last number is the highest of its numbering: a passing restored from its memory
// after later ones, or a manual passing on its timeline, does not move it back (the decoder would
// be asked again for passings stored already). A decoder whose live numbers went back numbers
// afresh, which the decoder manager says (118): from then on its new numbers are stored.
TEST_F(PassingStoreTest, TheLastNumberIsTheHighestOfTheDecodersNumbering) {
    Store next(services, data);
    ASSERT_EQ(next.LastNumber(kDecoderA), 9u);
    next.store->ProcessMessage(*NewPassings(kDecoderA, {10, 11, 12}));
    next.store->ProcessMessage(*NewPassings(kDecoderB, {30}));
    next.store->StoreGathered();
    const DWORD first = next.list.GetNextPassingID();
    next.store->ProcessMessage(*NewPassings(kDecoderA, {5}));
    auto manual = std::make_unique<CMessage>(DataMessage::kPassingsAdd, 0, 0, 0);
    *manual << kNone << DWORD(1);
    CModifyPassing onTimeline;
    onTimeline.SetKindByte(kPassingKindManual << kPassingKindShift);
    onTimeline.SetDecoderID(kDecoderA);
    onTimeline.PassingToMessage(*manual);
    manual->SetPosition(0);
    next.store->ProcessMessage(*manual);
    EXPECT_EQ(next.LastNumber(kDecoderA), 12u);
    EXPECT_EQ(next.list.GetNextPassingID() - first, 2u);

    // Cleared between two heats: its numbers come again, copies until the decoder manager tells.
    next.store->ProcessMessage(*NewPassings(kDecoderA, {10, 11}));
    next.store->StoreGathered();
    EXPECT_EQ(next.list.GetNextPassingID() - first, 2u);
    CMessage renumbered(DataMessage::kDecoderRenumbered, 0, 0, 0);
    renumbered << (0x01000000 | kDecoderA);  // the decoder's key: its override id over its id
    renumbered.SetPosition(0);
    EXPECT_EQ(next.store->ProcessMessage(renumbered), nullptr);
    EXPECT_TRUE(services.Logged("decoder 0A0B0C numbers its passings afresh")) << services.LogText();
    next.store->ProcessMessage(*NewPassings(kDecoderA, {10, 11}));
    next.store->StoreGathered();
    EXPECT_EQ(next.list.GetNextPassingID() - first, 4u);
    EXPECT_EQ(next.LastNumber(kDecoderA), 11u);
    // The new numbering is stored once as the old one was; the other decoder keeps its numbers.
    next.store->ProcessMessage(*NewPassings(kDecoderA, {11}));
    next.store->ProcessMessage(*NewPassings(kDecoderB, {30}));
    next.store->StoreGathered();
    EXPECT_EQ(next.list.GetNextPassingID() - first, 4u);
    EXPECT_EQ(next.LastNumber(kDecoderB), 30u);
}

// The decoder manager asks whether what it sent is stored (119) before restored passings leave
// its file: the answer comes after everything before the question is stored and broadcast, and
// says whether all of it could be.
TEST(PassingStoreQuestionTest, TheAnswerComesAfterThePassingsBeforeItAndTellsWhetherTheyWereStored) {
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    Store store(services, data);
    auto ask = [&](DWORD token) {
        CMessage question(DataMessage::kPassingsStored, 0, 0, 0);
        question << token;
        question.SetPosition(0);
        std::unique_ptr<CMessage> reply = store.store->ProcessMessage(question);
        EXPECT_NE(reply, nullptr);
        if (!reply)
            return -1;
        reply->Reset();
        DWORD echoed = 0;
        int stored = -1;
        *reply >> echoed >> stored;
        EXPECT_EQ(echoed, token);
        return stored;
    };
    store.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2}));
    ASSERT_TRUE(store.store->HasGathered());
    EXPECT_EQ(ask(7), 1);
    EXPECT_EQ(store.list.GetNextPassingID(), 2u);
    EXPECT_EQ(services.broadcasts.size(), 1u);
    // A copy refused is stored already.
    store.store->ProcessMessage(*NewPassings(kDecoderA, {2}));
    EXPECT_EQ(ask(8), 1);

    struct Case {
        const char* name;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"a message shorter than its count",
         [&] {
             CMessage damaged(DataMessage::kPassingsAdd, 0, 0, 0);
             damaged << kNone << DWORD(3);
             damaged.SetPosition(0);
             store.store->ProcessMessage(damaged);
         }},
        {"the store closed",
         [&] {
             store.list.Close();
             store.store->ProcessMessage(*NewPassings(kDecoderA, {3}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        EXPECT_EQ(ask(9), 0);
        // Each answer covers what came since the one before.
        EXPECT_EQ(ask(10), 1);
    }
}
// The passing file refusing: the batch is held with its ids, later passings wait behind it, and
// the first try once the file works stores them all in order. Past the bound a decoder's passings
// are not held but asked of the decoder again, number by number range, once the held ones are
// stored; a copy the decoder sends of a held passing is not stored twice.
class AskedAgainRuns : public CDMPassingRuns {
public:
    CDMRun* GetCurrentRun() override { return nullptr; }
    CDMRun* FindRun(DWORD) override { return nullptr; }
    CDMRun* FindRunWithPassing(DWORD) override { return nullptr; }
    void AskPassingsAgain(const std::vector<AskedAgain>& ranges, size_t count) override {
        for (const AskedAgain& range : ranges)
            asked.push_back({range.decoderId, range.first, range.last});
        total += count;
    }
    std::vector<std::vector<DWORD>> asked;
    size_t total = 0;
};

TEST(PassingStoreGatheringTest, ARefusedBatchIsHeldWithItsIdsAndPastTheBoundAskedOfTheDecoderAgain) {
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    Store store(services, data);
    AskedAgainRuns runs;
    store.store->SetRuns(&runs);
    store.store->SetHeldBound(4);
    faultyfiles::FaultyFileCalls calls(data);
    calls.diskSyncs = false;
    calls.failKind = faultyfiles::CallKind::PWrite;
    calls.failErrno = ENOSPC;
    calls.Install();
    store.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2}));
    EXPECT_FALSE(store.store->StoreGathered(true));
    EXPECT_TRUE(store.store->IsHolding());
    store.store->ProcessMessage(*NewPassings(kDecoderA, {3, 4}));
    // A copy of a held one is dropped; past the bound, 5 to 7 stay in the decoder.
    store.store->ProcessMessage(*NewPassings(kDecoderA, {2}));
    store.store->ProcessMessage(*NewPassings(kDecoderA, {5, 6}));
    store.store->ProcessMessage(*NewPassings(kDecoderA, {7}));
    EXPECT_EQ(store.store->GetNextPassingID(), 4u);
    EXPECT_FALSE(store.store->StoreGathered()) << "tried again without the data manager's pass";
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_TRUE(runs.asked.empty());
    calls.failKind.reset();
    EXPECT_TRUE(store.store->StoreGathered(true));
    calls.Uninstall();
    EXPECT_FALSE(store.store->IsHolding());
    EXPECT_EQ(store.list.GetNextPassingID(), 4u);
    for (DWORD id = 0; id < 4; ++id) {
        CDMPassing stored(0);
        ASSERT_TRUE(store.list.ReadPassing(id, stored));
        EXPECT_EQ(stored.GetDecoderPassingNr(), id + 1);
    }
    EXPECT_EQ(services.broadcasts.size(), 2u);
    EXPECT_EQ(runs.asked, (std::vector<std::vector<DWORD>>{{kDecoderA, 5, 7}}));
    EXPECT_EQ(runs.total, 3u);
    // Sent again, they are stored, each once.
    store.store->ProcessMessage(*NewPassings(kDecoderA, {5, 6, 7}));
    EXPECT_TRUE(store.store->StoreGathered());
    EXPECT_EQ(store.list.GetNextPassingID(), 7u);
}

// Messages of new passings that come in a burst are stored together: nothing of them is
// broadcast before the batch is durable, and then every message goes out as it came, with its
// passings numbered in order. Anything else the store handles stores them first, and a long
// burst is stored without waiting for the burst to end.
TEST(PassingStoreGatheringTest, ABurstIsStoredOnceThenBroadcastMessageByMessage) {
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    Store store(services, data);
    store.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2}));
    store.store->ProcessMessage(*NewPassings(kDecoderB, {7}));
    store.store->ProcessMessage(*NewPassings(kDecoderA, {3}));
    EXPECT_TRUE(store.store->HasGathered());
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_EQ(store.list.GetNextPassingID(), 0u);

    // The last-passing answer is one of the store's other messages: the burst is stored first,
    // and "PassingIDs.data" written before the answer.
    EXPECT_EQ(store.LastNumber(kDecoderA), 3u);
    EXPECT_EQ(store.store->GetUnrecordedCount(), 0u);
    EXPECT_FALSE(store.store->HasGathered());
    EXPECT_EQ(store.list.GetNextPassingID(), 4u);
    ASSERT_EQ(services.broadcasts.size(), 3u);
    const std::vector<std::vector<DWORD>> numbers = {{1, 2}, {7}, {3}};
    DWORD id = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(services.broadcasts[i].code, DataMessage::kPassingsAdd);
        CMessage broadcast(DataMessage::kPassingsAdd, 0, 0, 0);
        broadcast.WriteBytes(services.broadcasts[i].body.data(),
                             static_cast<DWORD>(services.broadcasts[i].body.size()));
        broadcast.SetPosition(0);
        DWORD run = 0;
        DWORD count = 0;
        broadcast >> run >> count;
        ASSERT_EQ(count, numbers[i].size());
        for (DWORD number : numbers[i]) {
            DWORD passingId = 0;
            broadcast >> passingId;
            CDMPassing passing(passingId);
            passing.MessageToPassing(broadcast);
            EXPECT_EQ(passingId, id++);
            EXPECT_EQ(passing.GetDecoderPassingNr(), number);
            CDMPassing stored(0);
            ASSERT_TRUE(store.list.ReadPassing(passingId, stored));
            EXPECT_EQ(stored.GetDecoderPassingNr(), number);
        }
    }
    EXPECT_EQ(ReadBytes(data / CDMPassingStore::kIdFileName),
              IdFile(CDMPassingStore::kIdFileVersion, store.store->GetSessionKey(), 2,
                     {{kDecoderB, 7}, {kDecoderA, 3}}));

    services.broadcasts.clear();
    std::vector<DWORD> burst(CDMPassingStore::kMaxGathered);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<DWORD>(100 + i);
    store.store->ProcessMessage(*NewPassings(kDecoderA, burst));
    EXPECT_FALSE(store.store->HasGathered());
    EXPECT_EQ(services.broadcasts.size(), 1u);
    EXPECT_EQ(store.list.GetNextPassingID(), 4u + CDMPassingStore::kMaxGathered);
    EXPECT_EQ(store.store->GetUnrecordedCount(), CDMPassingStore::kMaxGathered);

    // "PassingIDs.data" never leaves out more than kMaxUnrecorded stored passings.
    const DWORD last = static_cast<DWORD>(100 + CDMPassingStore::kMaxUnrecorded);
    std::vector<DWORD> rest;
    for (DWORD number = 100 + CDMPassingStore::kMaxGathered; number <= last; ++number)
        rest.push_back(number);
    store.store->ProcessMessage(*NewPassings(kDecoderA, rest));
    EXPECT_EQ(store.store->GetUnrecordedCount(), 0u);
    EXPECT_EQ(ReadBytes(data / CDMPassingStore::kIdFileName),
              IdFile(CDMPassingStore::kIdFileVersion, store.store->GetSessionKey(), 2,
                     {{kDecoderB, 7}, {kDecoderA, last}}));
}

// The numbers missing in the middle of a decoder's numbering are named in the answer to the
// decoder manager's question (116) when it names that numbering, and only then; they come back
// after a start from "PassingNumbers.data", also from one a crash left behind the passing file.
// Numbers waiting for the disk are not missing, and a decoder that numbers afresh while passings
// wait takes its new numbering at its place behind them.
TEST(PassingStoreGapsTest, TheGapsOfTheDecodersOwnNumberingAreNamedAndSurviveAStart) {
    using Answer = Store::Answer;
    using Gaps = std::vector<std::pair<DWORD, DWORD>>;
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    const fs::path numbersFile = data / CDMStoredNumbers::kFileName;
    Bytes behind;
    {
        Store store(services, data);
        EXPECT_EQ(store.Ask(kDecoderA, 500), (Answer{kNone, {}}));
        store.Stored(kDecoderA, {1, 2, 3, 7, 9});
        store.Stored(kDecoderB, {4});
        EXPECT_EQ(store.Ask(kDecoderA, 500), (Answer{9, Gaps{{4, 6}, {8, 8}}}));
        EXPECT_EQ(store.Ask(kDecoderB, 77), (Answer{4, {}}))
            << "numbers stored before its numbering was known";
        // Another numbering: what is stored of it is not known, and nothing is asked for.
        EXPECT_EQ(store.Ask(kDecoderA, 501), (Answer{9, {}}));
        EXPECT_EQ(store.Ask(kDecoderA, 501), (Answer{9, {}}));
        // Numbering afresh: nothing of the numbering before is asked for; its own gaps above its
        // first stored number are.
        store.Renumbered(kDecoderA, 502);
        store.Stored(kDecoderA, {2, 3, 6});
        EXPECT_EQ(store.Ask(kDecoderA, 502), (Answer{6, Gaps{{4, 5}}}));
        // The file as the answer left it; a crash after the next passings would leave it so.
        behind = ReadBytes(numbersFile);
        ASSERT_FALSE(behind.empty());
        store.Stored(kDecoderA, {8});
    }
    {
        Store store(services, data);
        EXPECT_EQ(store.Ask(kDecoderA, 502), (Answer{8, Gaps{{4, 5}, {7, 7}}}));
    }
    WriteBytes(numbersFile, behind);
    {
        Store store(services, data);
        EXPECT_EQ(store.Ask(kDecoderA, 502), (Answer{8, Gaps{{4, 5}, {7, 7}}}))
            << "the passing after the file";
        // Held by a refusing disk: 4 and 10 wait and are not missing (10 is the last); the
        // renumbering behind them waits too, and the numbers of the earlier numbering stored with
        // it do not count for the new one.
        faultyfiles::FaultyFileCalls calls(data);
        calls.diskSyncs = false;
        calls.failKind = faultyfiles::CallKind::PWrite;
        calls.failErrno = ENOSPC;
        calls.Install();
        store.store->ProcessMessage(*NewPassings(kDecoderA, {4, 10}));
        EXPECT_FALSE(store.store->StoreGathered(true));
        EXPECT_EQ(store.Ask(kDecoderA, 502), (Answer{10, Gaps{{5, 5}, {7, 7}, {9, 9}}}));
        store.Renumbered(kDecoderA, 503);
        store.store->ProcessMessage(*NewPassings(kDecoderA, {1, 3}));
        EXPECT_EQ(store.Ask(kDecoderA, 503), (Answer{3, {}})) << "asked while its renumbering waits";
        calls.failKind.reset();
        EXPECT_TRUE(store.store->StoreGathered(true));
        calls.Uninstall();
        EXPECT_EQ(store.Ask(kDecoderA, 503), (Answer{3, Gaps{{2, 2}}}));
        EXPECT_EQ(store.Ask(kDecoderB, 77), (Answer{4, {}}));
    }

    // A file that cannot be taken: every numbering unknown, nothing asked in the middle, the
    // damaged file kept aside.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool keptAside;
    };
    const Case cases[] = {
        {"a flipped byte",
         [&] {
             Bytes bytes = ReadBytes(numbersFile);
             bytes[20] ^= 0x10;
             WriteBytes(numbersFile, bytes);
         },
         true},
        {"cut short",
         [&] {
             const Bytes bytes = ReadBytes(numbersFile);
             WriteBytes(numbersFile, Bytes(bytes.begin(), bytes.begin() + 10));
         },
         true},
        {"another passing file's",
         [&] {
             CDMStoredNumbers other;
             other.StartNumbering(kDecoderA, 503);
             const std::string bytes = other.ToFile(0x5EED, 1);
             WriteBytes(numbersFile, Bytes(bytes.begin(), bytes.end()));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        fs::remove(data / "PassingNumbers.data.refused");
        services.log.clear();
        Store store(services, data);
        const Answer unknown = store.Ask(kDecoderA, 503);
        EXPECT_TRUE(unknown.gaps.empty()) << services.LogText();
        EXPECT_EQ(fs::exists(data / "PassingNumbers.data.refused"), c.keptAside);
        // Known again from then on, and a gap again for the next case to lose.
        store.Stored(kDecoderA, {unknown.last + 2});
        EXPECT_EQ(store.Ask(kDecoderA, 503),
                  (Answer{unknown.last + 2, Gaps{{unknown.last + 1, unknown.last + 1}}}));
    }
}

// A crash at every data-folder call of a decoder's passings, with a gap in each of two numberings,
// and a power failure at every one: a start on what is left names as missing no number the
// passing file holds of the numbering asked about (a number asked for that is stored would be
// offered again as lost), keeps "PassingNumbers.data" as sound (nothing set aside), and
// after the whole of it names the gaps themselves.
TEST(PassingStoreGapsTest, AfterACrashOrAPowerLossAtAnyCallNoStoredNumberIsNamedMissing) {
    using Gaps = std::vector<std::pair<DWORD, DWORD>>;
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    std::vector<fs::path> images;
    {
        Store store(services, data);
        faultyfiles::FaultyFileCalls calls(data);
        calls.diskSyncs = false;
        calls.before = [&](const faultyfiles::FileCall&) {
            const fs::path crash = temp.Path() / ("crash" + std::to_string(images.size()));
            fs::copy(data, crash, fs::copy_options::recursive);
            images.push_back(crash);
            const fs::path power = temp.Path() / ("power" + std::to_string(images.size()));
            calls.PowerLossImage(power);
            images.push_back(power);
        };
        calls.Install();
        store.Ask(kDecoderA, 700);
        store.Stored(kDecoderA, {1, 2, 3});
        store.Stored(kDecoderA, {5, 6});
        store.Ask(kDecoderA, 700);
        store.Renumbered(kDecoderA, 701);
        store.Stored(kDecoderA, {1, 2});
        store.Stored(kDecoderA, {4});
        store.Ask(kDecoderA, 701);
        store.store.reset();
        calls.Uninstall();
    }
    ASSERT_GT(images.size(), 20u);
    // The numbers of each numbering in a passing file: the second begins where they go down.
    const auto storedOf = [](CDMPassingList& list) {
        std::map<DWORD, std::set<DWORD>> numbers;
        DWORD numbering = 700;
        DWORD last = 0;
        for (DWORD id = 0; id < list.GetNextPassingID(); ++id) {
            CDMPassing passing(0);
            EXPECT_TRUE(list.ReadPassing(id, passing));
            if (passing.GetDecoderPassingNr() < last)
                numbering = 701;
            last = passing.GetDecoderPassingNr();
            numbers[numbering].insert(last);
        }
        return numbers;
    };
    for (const fs::path& image : images) {
        SCOPED_TRACE(image.filename().string());
        for (DWORD numbering : {700u, 701u}) {
            const fs::path copy = temp.Path() / "start";
            fs::remove_all(copy);
            fs::copy(image, copy, fs::copy_options::recursive);
            fs::create_directories(copy / "Backup");
            Store started(services, copy);
            const std::set<DWORD> stored = storedOf(started.list)[numbering];
            for (const auto& [first, end] : started.Ask(kDecoderA, numbering).gaps)
                for (DWORD number = first; number <= end; ++number)
                    EXPECT_EQ(stored.count(number), 0u) << "numbering " << numbering << " number " << number;
            EXPECT_FALSE(fs::exists(copy / "PassingNumbers.data.refused"));
        }
    }
    Store whole(services, data);
    EXPECT_EQ(whole.Ask(kDecoderA, 701).gaps, (Gaps{{3, 3}}));
}

// Restored passings of a numbering their decoder has left (the decoder manager names their
// numberings right before them, 123) are stored once by what they hold: neither taken for copies
// of the present numbering's passings of the same numbers, nor those for copies of them, nor do
// they move the present numbering's last number or fill its gaps.
TEST(PassingStoreGapsTest, AnEarlierNumberingsRestoredPassingIsNoCopyOfThePresentOnes) {
    using Answer = Store::Answer;
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    Store store(services, data);
    store.Ask(kDecoderA, 600);
    store.Stored(kDecoderA, {1, 4});
    store.Renumbered(kDecoderA, 601);
    store.Stored(kDecoderA, {1, 2, 3, 5});
    const auto restore = [&](const std::vector<std::pair<DWORD, DWORD>>& numbersAndNumberings, QRVTIME time) {
        CMessage numberings(DataMessage::kRestoredNumberings, 0, 0, 0);
        numberings << static_cast<DWORD>(numbersAndNumberings.size());
        for (const auto& [number, numbering] : numbersAndNumberings)
            numberings << kDecoderA << number << numbering;
        numberings.SetPosition(0);
        store.store->ProcessMessage(numberings);
        auto message = std::make_unique<CMessage>(DataMessage::kPassingsAdd, 0, 0, 0);
        *message << kNone << static_cast<DWORD>(numbersAndNumberings.size());
        for (const auto& [number, numbering] : numbersAndNumberings) {
            CModifyPassing passing;
            passing.SetDecoderID(kDecoderA);
            passing.SetDecoderPassingNr(number);
            passing.SetTransponderNr(number + 2000);
            passing.SetDecoderRTCTime(time + number * 1000000);
            passing.PassingToMessage(*message);
        }
        message->SetPosition(0);
        store.store->ProcessMessage(*message);
        store.store->StoreGathered();
    };
    DWORD before = store.list.GetNextPassingID();
    // The earlier numbering's 2, 3 and 9, restored late: stored, the last number and the gap of
    // the present numbering untouched.
    restore({{2, 600}, {3, 600}, {9, 600}}, 50000000);
    EXPECT_EQ(store.list.GetNextPassingID() - before, 3u) << services.LogText();
    EXPECT_EQ(store.Ask(kDecoderA, 601), (Answer{5, {{4, 4}}}));
    // The same again (a restore a crash cut short, sent once more): copies by what they hold.
    before = store.list.GetNextPassingID();
    restore({{2, 600}, {9, 600}}, 50000000);
    EXPECT_EQ(store.list.GetNextPassingID(), before);
    // The present numbering's 4 restored, and its 9 later live: each stored.
    restore({{4, 601}}, 70000000);
    store.Stored(kDecoderA, {6, 7, 8, 9});
    EXPECT_EQ(store.list.GetNextPassingID() - before, 5u);
    EXPECT_EQ(store.Ask(kDecoderA, 601), (Answer{9, {}}));
    // A restore named with the present numbering is a copy by its number, as ever.
    restore({{4, 601}}, 80000000);
    EXPECT_EQ(store.list.GetNextPassingID() - before, 5u);
}

// With runs that order the stores (the data manager: its runs go first, or a take-over keeps the
// rows waiting), the store hands them what it gathered before another message and at its bound
// instead of writing it; an edit of a stored passing then waits behind the gathered rows and is
// applied, in its order, once they are stored.
class OrderingRuns : public CDMPassingRuns {
public:
    CDMRun* GetCurrentRun() override { return nullptr; }
    CDMRun* FindRun(DWORD) override { return nullptr; }
    CDMRun* FindRunWithPassing(DWORD) override { return nullptr; }
    bool StoreGatheredInOrder(bool atBound) override {
        asked.push_back(atBound);
        return true;
    }
    std::vector<bool> asked;
};

TEST(PassingStoreGatheringTest, RunsThatOrderTheStoresGetTheGatheredRowsAndAnEditWaitsBehindThem) {
    TempFolder temp;
    const fs::path data = temp.Path() / "Data";
    fs::create_directories(data / "Backup");
    RecordingServices services;
    Store store(services, data);
    store.store->ProcessMessage(*NewPassings(kDecoderA, {1, 2}));
    ASSERT_TRUE(store.store->StoreGathered());
    OrderingRuns runs;
    store.store->SetRuns(&runs);
    services.broadcasts.clear();

    store.store->ProcessMessage(*NewPassings(kDecoderA, {3}));
    CDMPassing edited(0);
    ASSERT_TRUE(store.list.ReadPassing(0, edited));
    edited.SetTransponderNr(5000);
    CMessage edit(DataMessage::kPassingsModify, 0, 0, 0);
    edit << kNone << DWORD{1};
    edited.PassingToMessage(edit);
    edit.SetPosition(0);
    store.store->ProcessMessage(edit);
    EXPECT_EQ(runs.asked, std::vector<bool>{false});
    EXPECT_TRUE(store.store->HasGathered());
    CDMPassing stored(0);
    ASSERT_TRUE(store.list.ReadPassing(0, stored));
    EXPECT_EQ(stored.GetTransponderNr(), 1001u) << "the edit went ahead of the rows before it";
    EXPECT_TRUE(services.broadcasts.empty());

    ASSERT_TRUE(store.store->StoreGathered());
    ASSERT_TRUE(store.list.ReadPassing(0, stored));
    EXPECT_EQ(stored.GetTransponderNr(), 5000u);
    ASSERT_EQ(services.broadcasts.size(), 2u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kPassingsAdd);
    EXPECT_EQ(services.broadcasts[1].code, DataMessage::kPassingsModify);

    // At the bound the runs are asked, and nothing is written without them.
    std::vector<DWORD> burst(CDMPassingStore::kMaxGathered);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<DWORD>(100 + i);
    store.store->ProcessMessage(*NewPassings(kDecoderA, burst));
    EXPECT_EQ(runs.asked, (std::vector<bool>{false, true}));
    EXPECT_TRUE(store.store->HasGathered());
    EXPECT_EQ(store.list.GetNextPassingID(), 3u);
}

namespace numberranges_test {

// The runs of numbers answer as a plain set of the same numbers would, through runs that join,
// split and meet at both ends of the number range.
TEST(NumberRangesTest, AnswersAsASetOfTheSameNumbers) {
    CNumberRanges ranges;
    std::set<DWORD> plain;
    std::mt19937 random(11);
    std::uniform_int_distribution<DWORD> near(0, 60);
    const std::vector<DWORD> bases = {0, 1000, 0xFFFFFFFF - 60};
    for (int step = 0; step < 4000; ++step) {
        const DWORD number = bases[static_cast<size_t>(step) % bases.size()] + near(random);
        if (step % 5 == 4) {
            ranges.Erase(number);
            plain.erase(number);
        } else if (step % 7 == 6) {
            // A stretch, to the end of the number range at the top.
            const DWORD last = number > 0xFFFFFFFF - 6 ? 0xFFFFFFFF : number + near(random) % 6;
            ranges.InsertRange(number, last);
            for (DWORD n = number;; ++n) {
                plain.insert(n);
                if (n == last)
                    break;
            }
        } else {
            ASSERT_EQ(ranges.Insert(number), plain.insert(number).second) << number;
        }
        ASSERT_EQ(ranges.Contains(number), plain.count(number) == 1) << number;
    }
    for (DWORD base : bases)
        for (DWORD number = base; number != base + 61; ++number)
            EXPECT_EQ(ranges.Contains(number), plain.count(number) == 1) << number;

    // The lowest gap joined: the numbers between the first two runs count as held.
    CNumberRanges gapped;
    for (DWORD number : {1u, 2u, 5u, 9u})
        gapped.Insert(number);
    gapped.JoinFirstRuns();
    EXPECT_EQ(gapped.GetRuns(), (std::map<DWORD, DWORD>{{1, 5}, {9, 9}}));

    // A decoder's numbers in order are one run, however many.
    CNumberRanges counted;
    for (DWORD number = 1; number <= 100000; ++number)
        counted.Insert(number);
    EXPECT_EQ(counted.RunCount(), 1u);
}

}  // namespace numberranges_test

}  // namespace dmpassing_store_test
