// A race timed end to end while another decoder answers the decoder UDP service on the address
// the server asks: a neighbour (a spare, the next track's decoder) that is heard on the network
// before the race's decoder reports through its port. The race's decoder is still decoder 1, the
// number a new track's line names, so every crossing counts and the results equal the script's,
// for a P3 decoder on a network and a P98 decoder on a serial line, with GPS and without. A
// neighbour that is then connected and sends passings of its own gets the next number: its
// passings are stored but stay out of the run, and the operator is told once why.
#include <gtest/gtest.h>

#include "datamodel/DMPort.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace neighbour_decoder_race_test {

using namespace simrace;

constexpr DWORD kNeighbourId = 0x00A51D77;

struct Road {
    const char* name;
    Protocol protocol;
    bool gps;
};

class NeighbourDecoderRace : public SimulatedRaceTest, public ::testing::WithParamInterface<Road> {
protected:
    Protocol DecoderProtocol() const override { return GetParam().protocol; }
    bool DecoderHasGPS() const override { return GetParam().gps; }
    std::string DecoderUDPLines() const override {
        return "[DecoderUDP]\r\nPulsor2Port=0\r\nPulsor3Port=0\r\nPulsor2DecoderPort="
               "0\r\nPulsor3DecoderPort=" +
               std::to_string(SimStation::kUdpPort) +
               "\r\nDestination=" + platform::FormatIpv4(m_neighbour->GetAddress()) +
               "\r\nProbeLastCOM=0\r\n";
    }

    void SetUp() override {
        DecoderSettings neighbour;
        neighbour.decoderId = kNeighbourId;
        NetworkPorts ports;
        ports.udpPort = SimStation::kUdpPort;
        std::string error;
        m_neighbour = SimStation::ListenLoopback(neighbour, SimStation::kP3Port, error, ports);
        ASSERT_NE(m_neighbour, nullptr) << error;
        m_neighbour->RunClock(RaceToRun().green, 1.0);
        SimulatedRaceTest::SetUp();
    }

    // The neighbour answered the server's scan (the server scans as it starts), and the race's
    // decoder is up: decoder 1, the neighbour without a number.
    void BringUpBoth() {
        PumpUntil([&] { return Decoders().DecoderFind(kNeighbourId) != nullptr; },
                  "the neighbour did not answer the scan");
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        EXPECT_EQ(Decoders().DecoderFind(DecoderOnServer())->GetOverrideID(), 1u);
        EXPECT_EQ(Decoders().DecoderFind(kNeighbourId)->GetOverrideID(), 0u);
    }

    std::unique_ptr<SimStation> m_neighbour;
};

TEST_P(NeighbourDecoderRace, EveryCrossingOfTheRacesDecoderCountsAndTheResultsEqualTheScript) {
    ASSERT_NO_FATAL_FAILURE(BringUpBoth());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
    ExpectStoredAsScript(m_race.crossings.size());
    ExpectResultsAsScript(m_race.crossings.size());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, NeighbourDecoderRace,
    ::testing::Values(Road{"P3WithGPS", Protocol::kP3, true}, Road{"P3WithoutGPS", Protocol::kP3, false},
                      Road{"P98WithGPS", Protocol::kP98, true}, Road{"P98WithoutGPS", Protocol::kP98, false}),
    [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

class ConnectedNeighbourRace : public NeighbourDecoderRace {};

TEST_P(ConnectedNeighbourRace, ItsPassingsAreStoredButStayOutOfTheRunAndTheOperatorIsToldOnce) {
    ASSERT_NO_FATAL_FAILURE(BringUpBoth());
    // The operator connects the neighbour too: it reports through its port and takes number 2.
    CModifyPort* port = Decoders().PortGetNew();
    port->SetType(kPortTypeTcp);
    port->SetHostname(platform::FormatIpv4(m_neighbour->GetAddress()));
    port->SetTcpPort(SimStation::kP3Port);
    port->SetOpened(1);
    Decoders().Synchronize();
    PumpUntil(
        [&] {
            const CDMDecoder* neighbour = Decoders().DecoderFind(kNeighbourId);
            return neighbour != nullptr && neighbour->GetOverrideID() == 2 && neighbour->GetSyncByte() != 0;
        },
        "the neighbour was not connected as decoder 2");
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const size_t half = m_race.crossings.size() / 2;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, half));
    constexpr DWORD kStrangers[] = {9001, 9002, 9001};
    for (DWORD transponder : kStrangers)
        m_neighbour->Pass(transponder, m_race.crossings[half].time);
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, half, m_race.crossings.size()));
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    ExpectLapRowsAsScript(lapView, m_race.crossings.size());
    ExpectResultsAsScript(m_race.crossings.size());
    laps.Detach(lapView, 0);

    auto told = [&] {
        size_t count = 0;
        for (const auto& warning : Decoders().GetWarnings())
            if (warning->GetText().find("02-5A-3C-A5-1D-77") != std::string::npos &&
                warning->GetText().find("not counted in run \"Final\"") != std::string::npos)
                ++count;
        return count;
    };
    PumpUntil([&] { return told() != 0; }, "the operator was not told");
    EXPECT_EQ(told(), 1u);
    // Stored all the same, under the neighbour's own key.
    std::vector<DWORD> theirs;
    for (const CBasePassing& passing : StoredPassings())
        if (passing.GetDecoderID() == (2u << 24 | kNeighbourId))
            theirs.push_back(passing.GetTransponderNr());
    EXPECT_EQ(theirs, std::vector<DWORD>(std::begin(kStrangers), std::end(kStrangers)));
}

INSTANTIATE_TEST_SUITE_P(Roads, ConnectedNeighbourRace,
                         ::testing::Values(Road{"P3WithGPS", Protocol::kP3, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace neighbour_decoder_race_test
