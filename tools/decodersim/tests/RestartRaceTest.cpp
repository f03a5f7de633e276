// A race through a timing server that dies (SIGKILL) and is started again with no console
// connected, as at a track where the timing computer restarts on its own: every passing the
// decoder made is stored exactly once, after the operator's restore where passings were resent.
//
// - A P3 decoder with GPS, killed mid-race: the decoder races on while the server is down; the
//   server started again takes the timebase it saved, knows the decoder's clock by its GPS, asks
//   for what it missed and holds it back, times the rest of the race live; a console that comes
//   later restores what was held back.
// - The race ends while the server is down, and the server is killed once more before the
//   operator restored: what was held back is offered again from the data folder.
// - Killed between the passing file and the record of the last passing numbers: the decoder
//   resends passings that are already stored, and restoring them stores nothing twice.
// - A P98 decoder without GPS on a serial line: the new server does not know its decoder number,
//   asks the line who is there, takes the saved timebase and measures its clock; passings made
//   before it is measured wait for it.
// - Killed after the operator restored passings, at every moment of the restore's road: what the
//   kill left unsure is offered again, nothing is lost and nothing stored twice.
// - A decoder whose memory is cleared while the server runs numbers its passings from 1 again:
//   every one of them is stored.
// - Stopped in order and started again: nothing is asked for again and nothing offered.
// - A decoder switched off and on unnoticed, then a kill: only what was missed is offered.
//
// Each prints its figures (made, stored before the operator's restore, restored).
//
// Order without sleeping: every wait is for the decoder's state, a mirrored change or a stored
// passing's broadcast, with a deadline.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include "common/IniFile.h"
#include "platform/Coding.h"
#include "platform/Files.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace restart_race_test {

using namespace simrace;

class RestartRace : public SimulatedRaceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SimulatedRaceTest::SetUp());
        ListenToStore();
    }
    // The data manager tells this process of every passing it stores.
    void ListenToStore() {
        m_console.Ask(kWire, kDataManagerType, static_cast<DWORD>(m_server->GetPid()), DataMessage::kConnect,
                      {});
    }
    // The server on the program folder, and no console.
    void StartServerAlone() {
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &m_port));
    }
    // A console comes to the running server, with its clients' data, and listens to what the data
    // manager stores.
    void ConnectConsole() {
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(m_port, m_consoleFolder.Path(),
                            {servicetest::ServiceInformation<kWire>(),
                             MakeModuleInformation(0, kConsole, "Console", kerneltest::kKernelVersion,
                                                   servicetest::kModuleVersion, 1, &ConsoleModule::Create)}));
        PumpUntil(
            [] {
                return ConsoleModule::Slot() != nullptr && ConsoleModule::Slot()->Decoders().IsConnected();
            },
            "the decoder-manager client did not connect");
        ListenToStore();
    }
    void StartServerWithConsole() {
        ASSERT_NO_FATAL_FAILURE(StartServerAlone());
        ASSERT_NO_FATAL_FAILURE(ConnectConsole());
    }
    // SIGKILL: nothing of the server's stop runs.
    void KillServer() {
        m_console.Stop();
        ASSERT_EQ(::kill(m_server->GetPid(), SIGKILL), 0);
        m_server->Stop(std::chrono::seconds(10));
        if (DecoderProtocol() == Protocol::kP3) {
            ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return !state.connected; }));
        }
    }

    // The decoder's passings in the passing file: transponder and decoder time (to the millisecond,
    // as a run keeps them).
    std::multiset<std::pair<DWORD, QRVTIME>> Stored() {
        CKXBuffer ask(12);
        ask << QRV_NO_ID << DWORD{0} << QRV_NO_ID;  // no run: the whole passing file
        const std::vector<BYTE> body = m_console.Ask(
            kWire, kDataManagerType, static_cast<DWORD>(m_server->GetPid()), DataMessage::kPassingsAll,
            std::vector<BYTE>(ask.GetData(), ask.GetData() + ask.GetDataLength()));
        std::multiset<std::pair<DWORD, QRVTIME>> stored;
        if (body.size() < 8)
            return stored;
        CKXBuffer answer(static_cast<DWORD>(body.size()));
        answer.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        answer.Reset();
        int run = 0;
        int count = 0;
        answer >> run >> count;
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            answer >> id;
            CBasePassing passing(id);
            passing.MessageToPassing(answer);
            if (passing.GetKind() == kPassingKindTransponder)
                stored.insert({passing.GetTransponderNr(), AsKept(passing.GetDecoderRTCTime())});
        }
        return stored;
    }
    // Waits until the passing file holds `count` of the decoder's passings: each stored batch is
    // broadcast, so between two looks something was stored.
    size_t WaitStored(size_t count) {
        auto record = servicetest::ServiceRegistry::Get().Record(kWire);
        auto broadcasts = [&] {
            size_t seen = 0;
            for (const servicetest::Incoming& in : record->incoming)
                if (in.code == DataMessage::kPassingsAdd && in.sourceType == kDataManagerType)
                    ++seen;
            return seen;
        };
        for (;;) {
            size_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(record->mutex);
                seen = broadcasts();
            }
            const size_t stored = Stored().size();
            if (stored >= count)
                return stored;
            if (!record->Wait([&] { return broadcasts() > seen; })) {
                ADD_FAILURE() << "stored " << stored << " of " << count << Diagnosis();
                return stored;
            }
        }
    }
    // Every crossing of the script up to `played` is stored, once.
    void ExpectStoredOnce(size_t played) {
        std::multiset<std::pair<DWORD, QRVTIME>> expected;
        for (size_t i = 0; i < played; ++i)
            expected.insert({m_race.crossings[i].transponder, AsKept(m_race.crossings[i].time)});
        EXPECT_EQ(Stored(), expected);
    }
    // The operator restores every passing on offer once `count` are; returns how many.
    size_t RestoreOffered(size_t count) {
        PumpUntil([&] { return Decoders().GetRestoredPassings().size() == count; },
                  "not " + std::to_string(count) +
                      " passings offered: " + std::to_string(Decoders().GetRestoredPassings().size()));
        std::vector<const CBasePassing*> chosen;
        for (const auto& passing : Decoders().GetRestoredPassings())
            chosen.push_back(passing.get());
        for (const CBasePassing* passing : chosen)
            Decoders().RestorePassing(passing);
        Decoders().Synchronize();
        return chosen.size();
    }
    // The passings the decoder list's file holds back for restoring, as a start reads them: the
    // ones it offers, and (`sent`) the ones restored and sent to be stored, which the start sends
    // to the data manager again instead of offering them.
    std::multiset<std::pair<DWORD, QRVTIME>> HeldInFile(
        std::multiset<std::pair<DWORD, QRVTIME>>* sent = nullptr) {
        std::multiset<std::pair<DWORD, QRVTIME>> held;
        const std::string bytes =
            platform::ReadWholeFile(Home() / "Data" / "RestoredPassings.data").value_or(std::string());
        if (bytes.size() < 8)
            return held;
        CKXBuffer file(static_cast<DWORD>(bytes.size()));
        file.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
        file.SetPosition(0);
        DWORD version = 0;
        file >> version;
        // The current version ends each entry in its CRC.
        const size_t entry = 16 + CBasePassing::kMessageSize + (version >= 3 ? 4 : 0);
        file.SetPosition(8);
        for (size_t i = 0; i < (bytes.size() - 8) / entry; ++i) {
            DWORD decoder = 0;
            DWORD numbering = 0;
            DWORD number = 0;
            DWORD state = 0;
            DWORD id = 0;
            file >> decoder >> numbering >> number >> state >> id;
            CBasePassing passing(id);
            passing.MessageToPassing(file);
            if (version >= 3) {
                DWORD crc = 0;
                file >> crc;
            }
            const std::pair<DWORD, QRVTIME> key{passing.GetTransponderNr(),
                                                AsKept(passing.GetDecoderRTCTime())};
            if (state == 0)
                held.insert(key);
            else if (state == 2 && sent != nullptr)
                sent->insert(key);
        }
        return held;
    }
    void Figures(const char* scenario, size_t made, size_t storedBefore, size_t restored, size_t stored) {
        std::printf("figures %s: made %zu, stored before restoring %zu, restored %zu, stored %zu\n", scenario,
                    made, storedBefore, restored, stored);
        std::fflush(stdout);
    }

    DWORD m_port = 0;
};

class RestartRaceOnASerialLine : public RestartRace {
protected:
    Protocol DecoderProtocol() const override { return Protocol::kP98; }
    bool DecoderHasGPS() const override { return false; }
};

TEST_F(RestartRace, AP3DecoderWithGPSLosesNothingToAKillAndARestartWithoutAConsole) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t third = made / 3;
    Play(0, third);
    WaitStored(third);
    const DWORD chosenZone = Decoders().GetTimezoneIndex();
    ASSERT_NO_FATAL_FAILURE(KillServer());
    // The console's zone was saved when it was chosen, not at a stop that never came.
    CIniFile settings((Home() / "Config" / "DecoderManager.ini").string());
    settings.Load();
    DWORD zone = 0xFFFFFFFF;
    settings.Read("Timebase", "TimezoneIndex", zone, 0xFFFFFFFF);
    EXPECT_EQ(zone, chosenZone);

    Play(third, 2 * third);
    ASSERT_NO_FATAL_FAILURE(StartServerAlone());
    // Nobody chooses a timebase: the saved one is taken, its GPS makes its clock known, and what
    // the server missed is asked for.
    ASSERT_TRUE(m_decoder->WaitUntil([&](const StationState& state) {
        return state.counts.resent >= third && state.connected;
    })) << Diagnosis();
    Play(2 * third, made);

    ASSERT_NO_FATAL_FAILURE(ConnectConsole());
    const size_t before = WaitStored(made - third);
    const size_t restored = RestoreOffered(third);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    Figures("P3 with GPS, killed mid-race", made, before, restored, stored);
}

TEST_F(RestartRace, ARaceThatEndsWhileTheServerIsDownIsOfferedAgainAfterASecondKill) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t half = made / 2;
    Play(0, half);
    WaitStored(half);
    ASSERT_NO_FATAL_FAILURE(KillServer());
    // The rest of the race, the finish among it, while nobody listens.
    Play(half, made);
    ASSERT_NO_FATAL_FAILURE(StartServerAlone());
    ASSERT_TRUE(m_decoder->WaitUntil([&](const StationState& state) {
        return state.counts.resent >= made - half;
    })) << Diagnosis();
    // Held back for the operator, who has not come yet when the server dies again.
    ASSERT_NO_FATAL_FAILURE(ConnectConsole());
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == made - half; },
              "the missed passings were not held back");
    ASSERT_NO_FATAL_FAILURE(KillServer());

    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    const size_t before = WaitStored(half);
    const size_t restored = RestoreOffered(made - half);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    Figures("race ended while down, killed again before restoring", made, before, restored, stored);
}

TEST_F(RestartRace, PassingsAKillLeftOutOfTheNumberFileAreFoundInThePassingFile) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t half = made / 2;
    constexpr DWORD kUnrecorded = 5;
    Play(0, half);
    WaitStored(half);
    ASSERT_NO_FATAL_FAILURE(KillServer());
    // Killed after the last passings reached the passing file and before "PassingIDs.data"
    // named them: it names an earlier last passing.
    const std::filesystem::path ids = Home() / "Data" / "PassingIDs.data";
    std::string bytes = platform::ReadWholeFile(ids).value_or(std::string());
    ASSERT_GE(bytes.size(), 20u);
    auto* data = reinterpret_cast<BYTE*>(bytes.data());
    bool found = false;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8)
        if (platform::LoadDword(data + at) == (kDecoderId & 0x00FFFFFF)) {
            ASSERT_LE(platform::LoadDword(data + at + 4), half);
            platform::StoreDword(data + at + 4, static_cast<DWORD>(half) - kUnrecorded);
            found = true;
        }
    ASSERT_TRUE(found);
    ASSERT_TRUE(platform::ReplaceFileAtomically(ids, bytes));

    // The start finds them at the end of the passing file: the decoder is asked for none of them
    // again, and none is stored a second time.
    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    ExpectStoredOnce(half);
    Play(half, made);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_EQ(m_decoder->State().counts.resent, 0u);
    Figures("killed between the passing and its number", made, half, 0, stored);
}

TEST_F(RestartRaceOnASerialLine, AP98DecoderWithoutGPSLosesNothingToAKillAndARestartWithoutAConsole) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t half = made / 2;
    Play(0, half);
    WaitStored(half);
    ASSERT_NO_FATAL_FAILURE(KillServer());
    const size_t asked = m_decoder->State().counts.versionAnswers;
    ASSERT_NO_FATAL_FAILURE(StartServerAlone());
    // A P98 decoder keeps no memory to resend: the race goes on once the new server knows who is
    // on the line, before it has measured the decoder's clock.
    ASSERT_TRUE(m_decoder->WaitUntil([&](const StationState& state) {
        return state.counts.versionAnswers > asked;
    })) << Diagnosis();
    Play(half, made);
    ASSERT_NO_FATAL_FAILURE(ConnectConsole());
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    Figures("P98 without GPS, killed mid-race", made, stored, 0, stored);
}

// When the kill comes after the operator restored: before the server heard of it, once the
// decoder manager no longer offers the passings (they are on their way to the data manager), or
// once the data manager has stored them.
enum class KillPoint { kAtOnce, kNoLongerOffered, kStored };

class KilledAfterARestore : public RestartRace, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledAfterARestore, NothingIsLostAndNothingStoredTwice) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t third = made / 3;
    Play(0, third);
    WaitStored(third);
    // The line drops passings for a while; the next one shows the gap, which the server asks for
    // and holds back.
    m_decoder->SetMuted(true);
    Play(third, 2 * third);
    m_decoder->SetMuted(false);
    const size_t played = 2 * third + 1;
    Play(2 * third, played);
    WaitStored(third + 1);
    const size_t restored = RestoreOffered(third);
    if (GetParam() == KillPoint::kNoLongerOffered)
        PumpUntil([&] { return Decoders().GetRestoredPassings().empty(); }, "the restore was not taken");
    if (GetParam() == KillPoint::kStored)
        WaitStored(played);
    ASSERT_NO_FATAL_FAILURE(KillServer());

    // Every crossing is stored, offered again from the data folder, or was sent to be stored,
    // which the start completes; nothing is both offered and stored.
    std::multiset<std::pair<DWORD, QRVTIME>> sent;
    const std::multiset<std::pair<DWORD, QRVTIME>> held = HeldInFile(&sent);
    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    const std::multiset<std::pair<DWORD, QRVTIME>> stored = Stored();
    for (size_t i = 0; i < played; ++i) {
        const std::pair<DWORD, QRVTIME> crossing{m_race.crossings[i].transponder,
                                                 AsKept(m_race.crossings[i].time)};
        EXPECT_TRUE(stored.count(crossing) + held.count(crossing) + sent.count(crossing) != 0)
            << "crossing " << i << " lost";
        EXPECT_FALSE(stored.count(crossing) != 0 && held.count(crossing) != 0)
            << "crossing " << i << " stored and offered";
    }
    // Restoring what is offered again stores only what was not stored; the race goes on.
    const size_t again = held.empty() ? 0 : RestoreOffered(held.size());
    Play(played, made);
    const size_t all = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_TRUE(Decoders().GetRestoredPassings().empty());
    Figures("killed after a restore", made, stored.size(), restored + again, all);
}

INSTANTIATE_TEST_SUITE_P(RestoreRoad, KilledAfterARestore,
                         ::testing::Values(KillPoint::kAtOnce, KillPoint::kNoLongerOffered,
                                           KillPoint::kStored),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                             switch (info.param) {
                                 case KillPoint::kAtOnce:
                                     return std::string("AtOnce");
                                 case KillPoint::kNoLongerOffered:
                                     return std::string("OnceNoLongerOffered");
                                 default:
                                     return std::string("OnceStored");
                             }
                         });

TEST_F(RestartRace, ADecoderWhoseMemoryIsClearedWhileTheServerRunsHasEveryPassingStored) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t half = made / 2;
    Play(0, half);
    WaitStored(half);
    // Cleared between two heats: the same decoder numbers from 1 again, on the same line.
    m_decoder->ClearMemory();
    Play(half, made);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_EQ(m_decoder->State().counts.resent, 0u);
    Figures("memory cleared while the server runs", made, half, 0, stored);
}

// The decoder switched off and on so quickly that the server does not notice (its next passing
// starts a new numbering), then the server killed: after the restart only what the decoder made
// while the server was down is offered, nothing it stored of the new numbering.
TEST_F(RestartRace, ADecoderSwitchedOffAndOnUnnoticedHasOnlyWhatWasMissedOfferedAfterAKill) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t third = made / 3;
    Play(0, third);
    WaitStored(third);
    m_decoder->PowerCycle();
    Play(third, 2 * third);
    WaitStored(2 * third);
    ASSERT_NO_FATAL_FAILURE(KillServer());
    Play(2 * third, made);
    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    const size_t restored = RestoreOffered(made - 2 * third);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_EQ(m_decoder->State().counts.resent, made - 2 * third) << "only the missed asked for";
    Figures("switched off and on unnoticed, then killed", made, 2 * third, restored, stored);
}

// Passings the line lost before the decoder was switched off and on, and passings with the same
// numbers it lost after (its new numbering): both are held back and offered, and restoring the new
// numbering's takes none of the earlier one's.
TEST_F(RestartRace, TwoNumberingsOfOneDecoderAreOfferedApartAndRestoredEachOnItsOwn) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const std::vector<Crossing>& crossings = m_race.crossings;
    // Numbers 1 to 4 of each numbering: the first and the last come live, 2 and 3 are resent.
    PassWithGap(0, 4);
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == 2; }, "the first gap was not offered");
    m_decoder->PowerCycle();
    PassWithGap(4, 8);
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == 4; },
              "the new numbering's gap was not offered beside the first: " +
                  std::to_string(Decoders().GetRestoredPassings().size()));
    std::map<DWORD, std::set<DWORD>> numbersOf;  // by numbering
    std::map<DWORD, std::set<QRVTIME>> timesOf;
    for (const auto& passing : Decoders().GetRestoredPassings()) {
        numbersOf[Decoders().GetNumbering(passing.get())].insert(passing->GetDecoderPassingNr());
        timesOf[Decoders().GetNumbering(passing.get())].insert(AsKept(passing->GetDecoderRTCTime()));
    }
    ASSERT_EQ(numbersOf.size(), 2u) << "two numberings";
    for (const auto& [numbering, numbers] : numbersOf)
        EXPECT_EQ(numbers, (std::set<DWORD>{2, 3})) << "numbering " << numbering;
    const DWORD later = std::prev(numbersOf.end())->first;
    EXPECT_EQ(timesOf[later], (std::set<QRVTIME>{AsKept(crossings[5].time), AsKept(crossings[6].time)}));

    std::vector<const CBasePassing*> chosen;
    for (const auto& passing : Decoders().GetRestoredPassings())
        if (Decoders().GetNumbering(passing.get()) == later)
            chosen.push_back(passing.get());
    for (const CBasePassing* passing : chosen)
        Decoders().RestorePassing(passing);
    Decoders().Synchronize();
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == 2; }, "the restore was not taken");
    WaitStored(6);
    const std::multiset<std::pair<DWORD, QRVTIME>> stored = Stored();
    for (size_t i = 0; i < 8; ++i) {
        const bool held = i == 1 || i == 2;
        EXPECT_EQ(stored.count({crossings[i].transponder, AsKept(crossings[i].time)}), held ? 0u : 1u)
            << "crossing " << i;
    }
    for (const auto& passing : Decoders().GetRestoredPassings())
        EXPECT_NE(Decoders().GetNumbering(passing.get()), later) << "the earlier numbering's stay on offer";
}

// Passings lost in the middle of the numbers: the line dropped some, the server asked for them and
// held them back for the operator, and a disk's damage took some of them from the file that keeps
// them while the server was down. The passings after them are stored, so asking only for what
// follows the last stored one would never bring them back: the start asks for every gap of the
// decoder's numbering, and only for what is neither stored nor still on offer, and the operator
// restores them with the rest. Every number the decoder gave is stored once.
TEST_F(RestartRace, PassingsLostInTheMiddleOfTheNumbersAreAskedForAgainAtAStart) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t third = made / 3;
    Play(0, third);
    WaitStored(third);
    m_decoder->SetMuted(true);
    Play(third, 2 * third);
    m_decoder->SetMuted(false);
    const size_t played = 2 * third + 1;
    Play(2 * third, played);
    WaitStored(third + 1);
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == third; }, "the gap was not offered");
    const size_t resentLive = m_decoder->State().counts.resent;
    ASSERT_NO_FATAL_FAILURE(KillServer());

    // A byte of each of the first entries flipped: the start drops them (their CRC fails).
    constexpr size_t kDamaged = 3;
    const std::filesystem::path offered = Home() / "Data" / "RestoredPassings.data";
    std::string bytes = platform::ReadWholeFile(offered).value_or(std::string());
    const size_t entry = 16 + CBasePassing::kMessageSize + 4;
    ASSERT_EQ(bytes.size(), 8 + third * entry);
    for (size_t i = 0; i < kDamaged; ++i)
        bytes[8 + i * entry + 30] = static_cast<char>(bytes[8 + i * entry + 30] ^ 0x40);
    ASSERT_TRUE(platform::ReplaceFileAtomically(offered, bytes));
    // The race goes on while the server is down.
    constexpr size_t kWhileDown = 3;
    Play(played, played + kWhileDown);

    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    const size_t restored = RestoreOffered(third + kWhileDown);
    WaitStored(played + kWhileDown);
    ExpectStoredOnce(played + kWhileDown);
    EXPECT_EQ(m_decoder->State().counts.resent, resentLive + kDamaged + kWhileDown)
        << "asked for more than was lost";
    EXPECT_TRUE(std::filesystem::exists(Home() / "Data" / "RestoredPassings.data.refused"));
    Play(played + kWhileDown, made);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_TRUE(Decoders().GetRestoredPassings().empty());
    Figures("lost in the middle of the numbers, asked for at the start", made, played - third, restored,
            stored);
}

// A decoder switched off and on numbers afresh: neither numbering's passings are taken for copies
// of the other's (the earlier numbering's held back passings, restored once the new numbering has
// passed their numbers, are stored, and so are the new numbering's after them), and a start does
// not ask it for the gap its earlier numbering left (its memory would answer with passings of the
// new one under those numbers).
TEST_F(RestartRace, ADecoderThatNumbersAfreshHasNeitherNumberingTakenForTheOther) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const std::vector<Crossing>& crossings = m_race.crossings;
    // Numbers 1 to 6 of the first numbering: 1 and 6 live, 2 to 5 lost on the line and held back.
    PassWithGap(0, 6);
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == 4; }, "the gap was not offered");
    m_decoder->PowerCycle();
    constexpr size_t kAfresh = 8;
    Play(6, 6 + kAfresh);
    WaitStored(2 + kAfresh);
    // The earlier numbering's 2 and 3, restored after the new one's 2 and 3 are stored.
    std::vector<const CBasePassing*> chosen;
    for (const auto& passing : Decoders().GetRestoredPassings())
        if (passing->GetDecoderPassingNr() <= 3)
            chosen.push_back(passing.get());
    ASSERT_EQ(chosen.size(), 2u);
    for (const CBasePassing* passing : chosen)
        Decoders().RestorePassing(passing);
    Decoders().Synchronize();
    WaitStored(4 + kAfresh);
    const size_t resent = m_decoder->State().counts.resent;

    // The server dies, and with a power cut the file of what it held back for the operator: the
    // earlier numbering's 4 and 5 are gone for good, the decoder's memory no longer holds them.
    ASSERT_NO_FATAL_FAILURE(KillServer());
    std::filesystem::remove(Home() / "Data" / "RestoredPassings.data");
    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return state.connected; }));
    const size_t made = crossings.size();
    Play(6 + kAfresh, made);
    const size_t stored = WaitStored(made - 2);
    std::multiset<std::pair<DWORD, QRVTIME>> expected;
    for (size_t i = 0; i < made; ++i)
        if (i != 3 && i != 4)
            expected.insert({crossings[i].transponder, AsKept(crossings[i].time)});
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(m_decoder->State().counts.resent, resent) << "the earlier numbering's gap was asked for";
    EXPECT_TRUE(Decoders().GetRestoredPassings().empty());
    Figures("numbered afresh, the earlier numbering restored late", made, 2 + kAfresh, 2, stored);
}

// Stopped in order (SIGTERM) and started again: the decoder's memory holds only what is stored,
// so nothing is asked for again, nothing is offered and the race goes on.
TEST_F(RestartRace, AnOrderlyRestartOffersNothing) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    const size_t made = m_race.crossings.size();
    const size_t half = made / 2;
    Play(0, half);
    WaitStored(half);
    m_console.Stop();
    servertest::StopServer(m_server.get());
    ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return !state.connected; }));
    ASSERT_NO_FATAL_FAILURE(StartServerWithConsole());
    ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return state.connected; }));
    Play(half, made);
    const size_t stored = WaitStored(made);
    ExpectStoredOnce(made);
    EXPECT_EQ(m_decoder->State().counts.resent, 0u);
    EXPECT_TRUE(Decoders().GetRestoredPassings().empty());
    Figures("stopped in order and started again", made, half, 0, stored);
}

}  // namespace restart_race_test
