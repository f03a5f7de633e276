// A race through a timing server whose data folder refuses writes for a while, as a full or a
// broken disk does: the simulated P3 decoder races on, the decoder manager hands its passings to
// the data manager as ever, and nothing in between knows of the disk. Counted against the
// decoder's own numbers: every passing it made is stored exactly once once the disk works, none is
// told to the console (a lap row) before it is on the disk, and an orderly restart and a kill -9
// restart after it find each once, with nothing offered for restoring.
//
// The server is TarvexServerRefusingDisk (the server program with a fault layer on its data
// folder, see server/shell/tests/RefusingDiskServer.cpp); the refusal starts and ends with its
// control file. Order without sleeping: every wait is for the mirror's lap rows, the server's log
// or a stored passing, with a deadline.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/Files.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace refusing_disk_race_test {

using namespace simrace;

struct Refusal {
    const char* name;
    const char* kind;  // the call kind that fails (see RefusingDiskServer.cpp)
    int error;
};

class RefusingDiskRace : public SimulatedRaceTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // Eight competitors of six laps: enough crossings for a third of them to fall in the refusal.
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 8;
        return settings;
    }
    const char* ServerProgram() const override { return TARVEX_SERVER_REFUSING_DISK; }
    void SetUp() override {
        m_refusal = std::make_unique<DiskRefusal>(Home(), m_folder.Path() / "refuse");
        ASSERT_NO_FATAL_FAILURE(SimulatedRaceTest::SetUp());
    }
    void TearDown() override {
        SimulatedRaceTest::TearDown();
        m_refusal.reset();
    }
    std::string DataManagerLog() {
        std::string text;
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                if (entry.path().filename().string().rfind("DataManager", 0) == 0)
                    text += ReadText(entry.path());
        return text;
    }
    // Each crossing played so far once in the passing file (transponder and time), and the
    // decoder's numbers of them each once: none lost, none stored twice.
    void ExpectEachNumberOnce(size_t played, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NO_FATAL_FAILURE(ExpectStoredAsScript(played));
        std::multiset<DWORD> numbers;
        for (const CBasePassing& passing : StoredPassings())
            if (passing.GetKind() == kPassingKindTransponder &&
                (passing.GetDecoderID() & 0x00FFFFFF) == DecoderOnServer())
                numbers.insert(passing.GetDecoderPassingNr());
        EXPECT_EQ(numbers.size(), played);
        EXPECT_EQ(std::set<DWORD>(numbers.begin(), numbers.end()).size(), numbers.size())
            << "a decoder number is stored twice";
    }
    void Restart(bool kill) {
        m_console.Stop();
        if (kill) {
            ASSERT_EQ(::kill(m_server->GetPid(), SIGKILL), 0);
            m_server->Stop(std::chrono::seconds(10));
        } else {
            StopServer(m_server.get());
        }
        ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return !state.connected; }));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    }

    std::unique_ptr<DiskRefusal> m_refusal;
};

TEST_P(RefusingDiskRace, EveryPassingOfTheDecoderIsStoredOnceWhateverTheDiskDidMeanwhile) {
    const Refusal refusal = GetParam();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const size_t total = m_race.crossings.size();
    const size_t holdFrom = total / 3;
    const size_t holdTo = 2 * total / 3;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, holdFrom));
    PumpUntil([&] { return PassingRows(lapView) == holdFrom; }, "the first third was not counted");

    // The disk refuses while a third of the race goes by: the passings wait for it, untold.
    m_refusal->Refuse(refusal.kind, refusal.error);
    ASSERT_NO_FATAL_FAILURE(Play(holdFrom, holdTo));
    PumpUntil(
        [&] {
            return DataManagerLog().find("passings are held until the passing file takes them") !=
                   std::string::npos;
        },
        "the data manager did not hold the passings");
    ASSERT_TRUE(m_decoder->WaitUntil([&](const StationState& state) { return state.sent >= holdTo; }));
    EXPECT_EQ(PassingRows(lapView), holdFrom) << "a passing not on the disk was told";

    // The disk works again: the held passings are stored and told, each once, without the
    // decoder being asked for anything.
    m_refusal->TakeWrites();
    PumpUntil([&] { return PassingRows(lapView) == holdTo; }, "the held passings were not told");
    ASSERT_NO_FATAL_FAILURE(ExpectEachNumberOnce(holdTo, "after the disk worked"));
    EXPECT_EQ(m_decoder->State().counts.resent, 0u) << "the decoder was asked for what was held";
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, holdTo, total));
    PumpUntil([&] { return PassingRows(lapView) == total; }, "the race was not counted");
    laps.Detach(lapView, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectEachNumberOnce(total, "at the finish"));

    ASSERT_NO_FATAL_FAILURE(Restart(false));
    ASSERT_NO_FATAL_FAILURE(ExpectEachNumberOnce(total, "after an orderly restart"));
    ASSERT_NO_FATAL_FAILURE(Restart(true));
    ASSERT_NO_FATAL_FAILURE(ExpectEachNumberOnce(total, "after a kill -9 restart"));
    EXPECT_TRUE(Decoders().GetRestoredPassings().empty()) << "passings stored were offered for restoring";
    std::printf("figures %s: made %zu, held while refused %zu, stored %zu\n", refusal.name, total,
                holdTo - holdFrom, StoredPassings().size());
}

const Refusal kRefusals[] = {
    {"PassingWritesENOSPC", "pwrite", ENOSPC},
    {"PassingSyncsEIO", "fdatasync", EIO},
    {"EveryCallEIO", "all", EIO},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusingDiskRace, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace refusing_disk_race_test
