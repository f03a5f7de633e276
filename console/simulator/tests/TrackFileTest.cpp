// Loading track files: native and foreign fixtures written by Python's struct, the choice by
// extension, the speed profile, and damaged files that must fail with the previous track kept.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "console/simulator/model/DataTransfer.h"
#include "console/simulator/model/TrackModel.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace track_file_test {

namespace fs = std::filesystem;

std::vector<BYTE> Fixture(const std::string& name) {
    std::ifstream in(fs::path(TARVEX_SIMULATOR_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int> Numbers(std::istream& in) {
    std::string line;
    std::getline(in, line);
    std::istringstream items(line);
    return std::vector<int>(std::istream_iterator<int>(items), {});
}

// What a loaded track looks like, to see that a failed load changed nothing.
std::string Summary(const CCore& core) {
    std::ostringstream out;
    out << core.m_trackLoaded << " " << core.m_trackSections.size() << " " << core.m_pitSections.size() << " "
        << core.m_trackPoints.size() << " " << core.m_pitPoints.size() << " " << core.m_loops.size() << " "
        << core.m_finishLoop->m_id << " " << (core.m_startPoint ? core.m_startPoint->index : -1) << " "
        << core.m_lapCount << " " << core.m_pitEntryPointIndex;
    return out.str();
}

// The reason a load failed with, or "" when it did not fail.
std::string LoadFailure(CCore& core, const std::vector<BYTE>& bytes, bool foreign) {
    try {
        core.GetDataTransfer().LoadBytes(bytes, foreign);
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        EXPECT_FALSE(e->GetTrace().empty());
        return e->GetReason().empty() ? "no reason" : e->GetReason();
    }
    return "";
}

class TempFolder {
public:
    TempFolder() {
        m_path = fs::temp_directory_path() / ("tarvex_tracks_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const {
        std::ofstream out(m_path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (m_path / name).string();
    }
    fs::path m_path;
};

TEST(TrackFileTest, NativeFileFillsTheCore) {
    CCore core;
    core.OnSize(800, 600);
    core.GetDataTransfer().LoadBytes(Fixture("small.kxt"), false);
    EXPECT_TRUE(core.m_trackLoaded);
    ASSERT_EQ(core.m_trackSections.size(), 3u);
    ASSERT_EQ(core.m_pitSections.size(), 1u);
    EXPECT_EQ(core.m_trackPoints.size(), 80u);
    EXPECT_EQ(core.m_pitPoints.size(), 12u);
    EXPECT_DOUBLE_EQ(core.m_trackSections[1]->m_turn, 3 * std::numbers::pi / 180);

    // Two track loop records (the one without any id dropped) and one pit-lane record whose id
    // comes from its stored id.
    ASSERT_EQ(core.m_loops.size(), 2u);
    EXPECT_EQ(core.m_trackLoopCount, 2);
    EXPECT_EQ(core.m_pitLoopCount, 1);
    EXPECT_EQ(core.m_loops[0]->m_id, 7);
    EXPECT_EQ(core.m_loops[0]->m_point, core.m_trackPoints[3].get());
    EXPECT_EQ(core.m_loops[1]->m_id, 5);
    EXPECT_EQ(core.m_loops[1]->m_point, core.m_pitPoints[2].get());
    // The fixed loops: the pit-lane finish loop's record said kind 0, it stays in the pit lane;
    // the pit-out loop's point lies beyond the pit lane and leaves it unplaced.
    EXPECT_EQ(core.m_finishLoop->m_id, 1);
    EXPECT_EQ(core.m_finishLoop->m_point, core.m_trackPoints[10].get());
    EXPECT_EQ(core.m_pitFinishLoop->m_kind, 3);
    EXPECT_EQ(core.m_pitFinishLoop->m_point, core.m_pitPoints[6].get());
    EXPECT_EQ(core.m_pitInLoop->m_point, core.m_pitPoints[1].get());
    EXPECT_EQ(core.m_pitOutLoop->m_point, nullptr);
    for (CLoop* loop : {core.m_finishLoop.get(), core.m_pitFinishLoop.get(), core.m_loops[0].get()})
        EXPECT_EQ(loop->m_core, &core);

    EXPECT_EQ(core.m_startPoint, core.m_trackPoints[5].get());
    EXPECT_EQ(core.m_startLeftWidth, 10);
    EXPECT_EQ(core.m_pitEntrySection, 2);
    EXPECT_EQ(core.m_pitExitSection, 3);
    EXPECT_EQ(core.m_pitSide, 1);
    EXPECT_EQ(core.m_firstTrackLoopId, 20);
    EXPECT_EQ(core.m_firstPitLoopId, 30);
    EXPECT_EQ(core.m_competitorCount, 12);
    EXPECT_EQ(core.m_retirePercentage, 25);
    EXPECT_EQ(core.m_pitStopCount, 3);
    EXPECT_EQ(core.m_lapCount, 40);
    EXPECT_EQ(core.m_gradientBackground, 1);
    EXPECT_EQ(core.m_pitBoxIndex, 1 - 10);
    // Computed again, not taken from the file (66 and 77): the pit lane leaves at the third
    // section and its 12 straight steps end beside the track's 12th step from there.
    EXPECT_EQ(core.m_pitEntryPointIndex, 50);
    EXPECT_EQ(core.m_pitEndPointIndex, 61);

    // The bend starts a widening of the left side from 10 to 15 over 5 steps.
    std::vector<int> widths;
    for (std::size_t i = 29; i < 37; ++i)
        widths.push_back(core.m_trackPoints[i]->leftWidth);
    EXPECT_EQ(widths, (std::vector<int>{10, 10, 11, 12, 13, 14, 15, 15}));

    // The speed profile as the fixture's own computation has it: down to 82 in the bend,
    // braking before it, accelerating after it, and the pit lane slowing to its limit.
    const std::vector<BYTE> speedBytes = Fixture("small.speeds");
    std::istringstream speeds(std::string(speedBytes.begin(), speedBytes.end()));
    const std::vector<int> trackSpeeds = Numbers(speeds);
    const std::vector<int> pitSpeeds = Numbers(speeds);
    ASSERT_EQ(trackSpeeds.size(), 80u);
    ASSERT_EQ(pitSpeeds.size(), 12u);
    for (std::size_t i = 0; i < 80; ++i)
        EXPECT_EQ(core.m_trackPoints[i]->targetSpeed, trackSpeeds[i]) << i;
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(core.m_pitPoints[i]->targetSpeed, pitSpeeds[i]) << i;
    const auto slowest = std::min_element(trackSpeeds.begin(), trackSpeeds.end());
    EXPECT_GE(*slowest, 82);
    EXPECT_LT(*slowest, 120);
}

TEST(TrackFileTest, ForeignFilesWithAndWithoutPrefixGiveTheSameTrack) {
    const double step = 182 * 2 * 3.141592653589793 / 65536;
    for (const char* name : {"plain.dat", "prefixed.dat"}) {
        SCOPED_TRACE(name);
        CCore core;
        core.GetDataTransfer().LoadBytes(Fixture(name), true);
        EXPECT_TRUE(core.m_trackLoaded);
        ASSERT_EQ(core.m_trackSections.size(), 3u);
        const CTrackSection& first = *core.m_trackSections[0];
        EXPECT_EQ(first.GetLength(), 32);
        EXPECT_DOUBLE_EQ(first.m_turn, step);
        EXPECT_EQ(first.m_leftChangeSteps, 0);
        EXPECT_EQ(first.m_leftTargetWidth, 10);
        // 0xB4 with 5 and 0x03C0: the next section starts a 5-step change of the left side to 15.
        const CTrackSection& second = *core.m_trackSections[1];
        EXPECT_EQ(second.GetLength(), 10);
        EXPECT_EQ(second.m_number, 1);
        EXPECT_EQ(second.m_leftChangeSteps, 5);
        EXPECT_EQ(second.m_leftTargetWidth, 15);
        EXPECT_EQ(second.m_rightChangeSteps, 0);
        EXPECT_EQ(second.m_rightTargetWidth, 10);
        const CTrackSection& third = *core.m_trackSections[2];
        EXPECT_EQ(third.GetLength(), 16);
        EXPECT_DOUBLE_EQ(third.m_turn, -step);
        EXPECT_EQ(third.m_leftChangeSteps, 0);
        EXPECT_EQ(third.m_rightChangeSteps, 4);
        EXPECT_EQ(third.m_rightTargetWidth, 8);
        EXPECT_EQ(core.m_pitEntrySection, 1);
        EXPECT_EQ(core.m_pitExitSection, 2);
        EXPECT_EQ(core.m_pitSide, 1);
        // The widths at the end of the track stream start the track and carry into the pit lane.
        EXPECT_EQ(core.m_startLeftWidth, 15);
        EXPECT_EQ(core.m_startRightWidth, 8);
        ASSERT_EQ(core.m_pitSections.size(), 1u);
        EXPECT_EQ(core.m_pitSections[0]->GetLength(), 6);
        EXPECT_EQ(core.m_pitSections[0]->m_leftTargetWidth, 15);
        EXPECT_EQ(core.m_pitPoints.size(), 6u);
        EXPECT_EQ(core.m_startPoint, core.m_trackPoints[0].get());
        EXPECT_EQ(core.m_pitEntryPointIndex, 32);
    }
}

TEST(TrackFileTest, ExtensionChoosesTheReaderAndUnreadablePathsChangeNothing) {
    TempFolder folder;
    const std::vector<BYTE> native = Fixture("small.kxt");
    const std::vector<BYTE> foreign = Fixture("plain.dat");
    struct Case {
        std::string name;
        const std::vector<BYTE>* bytes;
        std::size_t sections;
    };
    const Case cases[] = {{"Oval.kxt", &native, 3},
                          {"oval.dat", &foreign, 3},
                          {"OVAL.Dat", &foreign, 3},
                          {"track.v2.kxt", &native, 3}};
    for (const Case& c : cases) {
        CCore core;
        EXPECT_EQ(core.GetDataTransfer().Load(folder.Write(c.name, *c.bytes)), 1) << c.name;
        EXPECT_EQ(core.m_trackSections.size(), c.sections) << c.name;
        EXPECT_EQ(core.m_pitPoints.size(), c.bytes == &native ? 12u : 6u) << c.name;
    }

    CCore core;
    ASSERT_EQ(core.GetDataTransfer().Load(folder.Write("good.kxt", native)), 1);
    const std::string before = Summary(core);
    EXPECT_EQ(core.GetDataTransfer().Load(folder.Write("nodot", native)), 0);
    EXPECT_EQ(core.GetDataTransfer().Load((folder.m_path / "missing.kxt").string()), 0);
    fs::create_directory(folder.m_path / "folder.kxt");
    EXPECT_EQ(core.GetDataTransfer().Load((folder.m_path / "folder.kxt").string()), 0);
    EXPECT_EQ(Summary(core), before);
}

TEST(TrackFileTest, EveryTruncationFailsAndKeepsThePreviousTrack) {
    // A foreign file's last 4 bytes are not read; every cut before them fails.
    for (const char* name : {"small.kxt", "plain.dat"}) {
        std::vector<BYTE> whole = Fixture(name);
        const bool foreign = std::string(name).ends_with(".dat");
        if (foreign)
            whole.resize(whole.size() - 4);
        CCore core;
        core.GetDataTransfer().LoadBytes(Fixture("small.kxt"), false);
        const std::string before = Summary(core);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_NE(LoadFailure(core, cut, foreign), "") << name << " cut to " << length;
            ASSERT_EQ(Summary(core), before) << name << " cut to " << length;
        }
    }
    // Cut short, a prefixed file no longer passes the prefix test and is read from its start:
    // whatever that gives, it never reads beyond the bytes nor leaves a half-cleared track.
    const std::vector<BYTE> prefixed = Fixture("prefixed.dat");
    CCore core;
    for (std::size_t length = 0; length < prefixed.size(); length += 7) {
        const std::vector<BYTE> cut(prefixed.begin(), prefixed.begin() + static_cast<std::ptrdiff_t>(length));
        if (LoadFailure(core, cut, true).empty()) {
            EXPECT_TRUE(core.m_trackLoaded);
        }
    }
}

TEST(TrackFileTest, ImpossibleCountsAndValuesFailWithAReason) {
    const std::vector<BYTE> good = Fixture("small.kxt");
    const auto patched = [&good](std::size_t offset, auto value) {
        std::vector<BYTE> bytes = good;
        platform::StoreLittleEndian(bytes.data() + offset, value);
        return bytes;
    };
    struct Case {
        std::vector<BYTE> bytes;
        const char* reason;
    };
    const std::size_t trackCount = 4;
    const std::size_t widths = good.size() - 15 * 4 - 16;
    const Case cases[] = {
        {patched(trackCount, std::int32_t{-1}), "impossible number of track sections"},
        {patched(trackCount, std::int32_t{0x7FFFFFFF}), "impossible number of track sections"},
        {patched(trackCount, std::int32_t{4000}), "ends inside its track sections"},
        {patched(widths, std::nan("")), "impossible width"},
        {patched(widths + 8, 1e300), "impossible width"},
        {patched(8 + 5, std::nan("")), "impossible turn in section 0"},
        {patched(8 + 37 + 5, 7.0), "impossible turn in section 1"},
        {patched(8 + 21, -1e12), "impossible width"},
    };
    for (const Case& c : cases) {
        CCore core;
        const std::string reason = LoadFailure(core, c.bytes, false);
        EXPECT_NE(reason, "");
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_FALSE(core.m_trackLoaded);
    }

    // A foreign stream whose offset points beyond the file, and one that never ends.
    std::vector<BYTE> foreign = Fixture("plain.dat");
    std::vector<BYTE> beyond = foreign;
    platform::StoreLittleEndian(beyond.data() + 24, std::uint32_t{0xFFFFFFF0u});
    std::vector<BYTE> endless = foreign;
    endless.resize(endless.size() - 6);  // the pit stream's end item and the last 4 bytes
    endless.push_back(0);
    for (const auto* bytes : {&beyond, &endless}) {
        CCore core;
        EXPECT_NE(LoadFailure(core, *bytes, true).find("stream"), std::string::npos);
    }
}

}  // namespace track_file_test
