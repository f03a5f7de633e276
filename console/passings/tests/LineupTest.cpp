// The lineup's decisions: the method and scheme from the default run, which runs and flags bring
// the lineup up, the proposal after each flag and without one, the rows that back to the last
// completed lap deletes, and the leader's arrival that race up to the yellow waits for.
#include <gtest/gtest.h>

#include <vector>

#include "console/passings/Lineup.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace lineup_test {

constexpr QRVTIME kSecond = 1000000;
constexpr int kGreen = 1;
constexpr int kYellow = 2;
constexpr int kYellowNoCount = 3;
constexpr int kRed = 4;

DWORD Flag(int colour, int kind = 0) {
    return static_cast<DWORD>(SLapRowWire::kRowFlag) << SLapRowWire::kKindShift |
           static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift |
           static_cast<DWORD>(kind) << SLapRowWire::kFlagKindShift;
}
SLineupRow FlagRow(int colour, int leadLap) {
    return {Flag(colour), QRV_NO_ID, leadLap, 0};
}
SLineupRow Pass(DWORD car, int leadLap, int colour = kGreen) {
    return {static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift, car, leadLap, 0};
}

TEST(LineupTest, SettingsRunsAndFlags) {
    struct Case {
        INT64 method;
        INT64 scheme;
        DWORD settings;
    };
    for (const Case& c :
         {Case{QRVTIME_NONE, QRVTIME_NONE, CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder},
          Case{-1, -1, CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder},
          Case{2, 2, CLineup::kRaceUpToYellow | CLineup::kRaceResults}, Case{0, 2, CLineup::kRaceResults},
          Case{3, 1, CLineup::kTrackOrder}})
        EXPECT_EQ(CLineup::Settings(c.method, c.scheme), c.settings) << c.method << " " << c.scheme;

    const DWORD both = CLineup::kBackToLastCompletedLap | CLineup::kTrackOrder;
    EXPECT_TRUE(CLineup::UsesOvalFunctions(kRunTypeRace, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeRace, 0, both)) << "not being timed";
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypePractice, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeQualifying, kRunFlagRunning, both));
    EXPECT_FALSE(CLineup::UsesOvalFunctions(kRunTypeRace, kRunFlagRunning, CLineup::kTrackOrder));

    for (int colour : {kYellow, kYellowNoCount, kRed})
        EXPECT_TRUE(CLineup::IsYellowOrRedFlag(Flag(colour))) << colour;
    for (DWORD flags :
         {Flag(kGreen), Flag(0), Flag(0, 2), Flag(0, 3), Flag(kYellow, 2), Pass(7, 1, kYellow).flags})
        EXPECT_FALSE(CLineup::IsYellowOrRedFlag(flags)) << flags;
}

TEST(LineupTest, TheProposalAfterAFlag) {
    struct Case {
        DWORD method;
        int colour;
        int leadLap;
        int lap;
        const char* sentence;
        int sentenceLap;
        int low;
        int high;
        bool editable;
        bool raceTo;
    };
    for (const Case& c : {
             Case{CLineup::kBackToLastCompletedLap, kYellow, 12, 11, "lgLabel_Make_Lineup_For_Lap", 12, 10,
                  12, true, false},
             Case{CLineup::kBackToLastCompletedLap, kRed, 12, 11, "lgLabel_Back_to_Lap", 12, 10, 12, true,
                  false},
             Case{CLineup::kBackToLastCompletedLap, kYellow, 0, 0, "lgLabel_Make_Lineup_For_Lap", 0, -2, 0,
                  true, false},
             Case{CLineup::kRaceUpToYellow, kYellow, 7, 8, "lgLabel_Race_to_Lap", 8, 5, 9, true, true},
             Case{CLineup::kRaceUpToYellow, kYellowNoCount, 7, 7, "lgLabel_Wait_For_Leader", 7, 5, 8, false,
                  false},
         }) {
        const CLineup::Proposal p = CLineup::Propose(c.method | CLineup::kTrackOrder, c.colour, c.leadLap);
        const std::string what =
            std::to_string(c.method) + "/" + std::to_string(c.colour) + "/" + std::to_string(c.leadLap);
        EXPECT_TRUE(p.hasLap) << what;
        EXPECT_EQ(p.lap, c.lap) << what;
        EXPECT_EQ(p.sentence, c.sentence) << what;
        EXPECT_EQ(p.sentenceLap, c.sentenceLap) << what;
        EXPECT_EQ(p.spinLow, c.low) << what;
        EXPECT_EQ(p.spinHigh, c.high) << what;
        EXPECT_EQ(p.lapEditable, c.editable) << what;
        EXPECT_EQ(p.raceTo, c.raceTo) << what;
    }
    EXPECT_EQ(CLineup::Propose(CLineup::kTrackOrder, kRed, 3).flagName, "lgLabel_Red_Flag");
    EXPECT_FALSE(CLineup::Propose(CLineup::kTrackOrder, kRed, 3).hasLap) << "no method";

    const CLineup::Proposal manual = CLineup::ProposeManual(9, true);
    EXPECT_EQ(manual.lap, 8);
    EXPECT_EQ(manual.spinHigh, 10);
    EXPECT_EQ(CLineup::ProposeManual(0, true).lap, 0) << "never negative";
    EXPECT_EQ(CLineup::ProposeManual(5, false).lap, 0);
}

TEST(LineupTest, BackToTheLastCompletedLapDeletesTheInterruptedLap) {
    // A red flag in lead lap 12: the passings of lap 12 before it go, flags and later rows stay.
    const std::vector<SLineupRow> rows = {Pass(1, 11), Pass(2, 11),       Pass(1, 12), FlagRow(kYellow, 12),
                                          Pass(2, 12), FlagRow(kRed, 12), Pass(3, 12), Pass(1, 12, kRed)};
    EXPECT_EQ(CLineup::RowsBackToLap(rows, 5, 11), (std::vector<size_t>{4, 2}));
    EXPECT_TRUE(CLineup::RowsBackToLap(rows, 5, 12).empty()) << "the target lap itself stays";
    EXPECT_TRUE(CLineup::RowsBackToLap(rows, 9, 11).empty()) << "a vanished flag row";
}

TEST(LineupTest, RaceUpToTheYellowWaitsForTheLeader) {
    // Lead lap 7: cars 1 and 2 crossed under green, then the not-counting yellow.
    std::vector<SLineupRow> rows = {Pass(3, 6), Pass(1, 7), Pass(2, 7), Pass(3, 7, kYellow),
                                    FlagRow(kYellowNoCount, 7)};
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), -1);
    rows.push_back(Pass(3, 7, kYellowNoCount));
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), -1) << "car 3 never crossed under green in this lap";
    rows.push_back(Pass(2, 7, kYellowNoCount));
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), 6);
    rows.push_back(Pass(1, 7, kYellowNoCount));
    EXPECT_EQ(CLineup::LeaderArrival(rows, 7), 6) << "the first arrival under the flag";
}

}  // namespace lineup_test
