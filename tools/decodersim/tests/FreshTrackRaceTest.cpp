// A race on a fresh program folder, as a new operator times one: nobody has chosen a time base and
// no decoder settings exist. The operator's console adds the decoder's port (as the decoder wizard
// does) and the decoder's first record makes it the time base, saved as a console's choice is, so
// its clock is synchronised and the race is timed with no file written by hand.
//
// Order without sleeping: every wait is for a mirrored change or the decoder's state, with a
// deadline.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/DMRecords.h"
#include "common/IniFile.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace fresh_track_race_test {

using namespace simrace;

class FreshTrack : public SimulatedRaceTest {
protected:
    void SetUp() override {
        const RaceSettings settings = RaceToRun();
        m_race = MakeRace(settings);
        DecoderSettings decoder;
        decoder.decoderId = kDecoderId;
        std::string error;
        m_decoder = SimStation::ListenLoopback(decoder, SimStation::kP3Port, error);
        ASSERT_NE(m_decoder, nullptr) << error;
        m_decoder->SetClock(settings.green);
        // What every test server has (discovery kept quiet, this process let in to read the
        // passing file); no decoder settings.
        WriteServerIni(Home(), std::string(kQuietDecoders) + "[DataManager]\r\nAcceptRemoteModules=1\r\n");
        ASSERT_FALSE(std::filesystem::exists(DecoderSettingsFile()));
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
    std::filesystem::path DecoderSettingsFile() const { return Home() / "Config" / "DecoderManager.ini"; }

    // The decoder's port, added through the decoder-manager client as the wizard adds it.
    void AddDecoderPort() {
        CModifyPort* port = Decoders().PortGetNew();
        port->SetType(kPortTypeTcp);
        port->SetHostname(platform::FormatIpv4(m_decoder->GetAddress()));
        port->SetTcpPort(SimStation::kP3Port);
        port->SetOpened(1);
        port->SetAutoReconnect(1);
        Decoders().Synchronize();
        PumpUntil([&] { return Decoders().PortGetHead() != nullptr; }, "the port did not come back");
    }
};

TEST_F(FreshTrack, TheFirstDecoderBecomesTheTimebaseAndTheRaceIsTimedWithNoSettingWritten) {
    ASSERT_NO_FATAL_FAILURE(AddDecoderPort());
    PumpUntil([&] { return Decoders().GetTimebaseDecoder() == kDecoderId; },
              "the decoder is not the timebase");
    // Being the timebase, its clock is asked for and synchronised.
    ASSERT_TRUE(m_decoder->WaitUntil([](const StationState& state) { return state.counts.timeAnswers > 0; }))
        << Diagnosis();
    ASSERT_NO_FATAL_FAILURE(WaitUntilDecoderSynchronised());
    bool told = false;
    for (const auto& warning : Decoders().GetWarnings())
        told = told || warning->GetText().find("Enabled as timebase.") != std::string::npos;
    EXPECT_TRUE(told) << Diagnosis();
    // Saved at once, as a console's choice: a crash keeps it.
    CIniFile saved(DecoderSettingsFile().string());
    saved.Load();
    DWORD timebase = 0;
    saved.Read("Timebase", "MACAddress", timebase, 0xFFFFFFFF);
    EXPECT_EQ(timebase, kDecoderId);

    // Every crossing timed by the decoder's clock, counted and stored once.
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    ExpectLapRowsAsScript(lapView, m_race.crossings.size());
    ExpectStoredAsScript(m_race.crossings.size());
    ExpectResultsAsScript(m_race.crossings.size());
    laps.Detach(lapView, 0);
}

}  // namespace fresh_track_race_test
