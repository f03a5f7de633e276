// The single-car qualifying bar's decisions over lap rows written as a qualifying runs: the car on
// track after the warm-up flag, the expected lap time, the passings of other cars, the automatic
// finish, the cars to choose from and what choosing one changes, and the lap progress.
#include <gtest/gtest.h>

#include <vector>

#include "console/passings/SingleCarQualifying.h"
#include "datamodel/BaseRun.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace singlecar_test {

constexpr QRVTIME kSecond = 1000000;
constexpr DWORD kA = 7;
constexpr DWORD kB = 8;
constexpr DWORD kLone = 9;  // a placeholder of a lone transponder

DWORD Colour(int colour) {
    return static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift;
}
const DWORD kFlag = static_cast<DWORD>(SLapRowWire::kRowFlag) << SLapRowWire::kKindShift;

SQualifyingRow Warmup() {
    return {.flags = kFlag};
}
SQualifyingRow Green() {
    return {.flags = kFlag | Colour(1)};
}
SQualifyingRow Pass(DWORD car, int lap, QRVTIME lapTime, int colour = 1, DWORD more = 0) {
    return {.competitor = car,
            .ofRun = car != kLone,
            .flags = Colour(colour) | more,
            .lap = lap,
            .lapTime = lapTime};
}

class Rows : public CQualifyingRows {
public:
    Rows(std::vector<SQualifyingRow> rows) : rows(std::move(rows)) {}
    size_t Count() const override { return rows.size(); }
    SQualifyingRow At(size_t index) const override { return rows[index]; }
    std::vector<SQualifyingRow> rows;
};

using Q = CSingleCarQualifying;

TEST(SingleCarQualifyingTest, TheCarOnTrack) {
    EXPECT_TRUE(Q::IsSingleCarQualifying(kRunFlagSingleCarQualifying | kRunFlagRunning, kRunTypeQualifying));
    EXPECT_FALSE(Q::IsSingleCarQualifying(kRunFlagSingleCarQualifying, kRunTypeRace));
    EXPECT_FALSE(Q::IsSingleCarQualifying(kRunFlagRunning, kRunTypeQualifying));
    struct Case {
        const char* what;
        std::vector<SQualifyingRow> rows;
        int finishLaps;
        DWORD qualifier;
    };
    for (const Case& c : {
             Case{"no finish laps", {Warmup(), Pass(kA, 0, 0)}, -1, Q::kNone},
             Case{"the first car after the warm-up",
                  {Warmup(), Pass(kA, 0, 0), Pass(kA, 1, 0), Pass(kB, 0, 0)},
                  3,
                  kA},
             Case{"the cars before the warm-up do not count",
                  {Pass(kB, 0, 0), Warmup(), Pass(kA, 0, 0)},
                  3,
                  kA},
             Case{"done with its laps", {Warmup(), Pass(kA, 3, 0), Pass(kB, 0, 0)}, 3, kB},
             Case{"deleted and in the pit skipped",
                  {Warmup(), Pass(kA, 0, 0, 1, SLapRowWire::kDeleted), Pass(kB, 0, 0, 1, SLapRowWire::kInPit),
                   Pass(kLone, 0, 0)},
                  3,
                  kLone},
             Case{"nobody since the warm-up", {Pass(kA, 0, 0), Warmup()}, 3, Q::kNone},
         })
        EXPECT_EQ(Q::CurrentQualifier(Rows(c.rows), c.finishLaps), c.qualifier) << c.what;
}

TEST(SingleCarQualifyingTest, ExpectedLapTime) {
    struct Case {
        const char* what;
        std::vector<SQualifyingRow> rows;
        QRVTIME average;
    };
    for (const Case& c : {
             Case{"nothing", {Warmup()}, 0},
             Case{"the first green lap",
                  {Warmup(), Pass(kA, 0, 0, 0), Pass(kA, 1, 61 * kSecond)},
                  61 * kSecond},
             Case{"truncated average over flags",
                  {Pass(kA, 0, 0, 0), Pass(kA, 1, 60 * kSecond), Green(), Pass(kA, 2, 61 * kSecond + 1),
                   Pass(kA, 3, 61 * kSecond + 1)},
                  (182 * kSecond + 2) / 3},
             Case{"another car starts afresh",
                  {Pass(kA, 1, 50 * kSecond), Pass(kB, 0, 0), Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
             Case{"a deleted passing of another car too",
                  {Pass(kA, 1, 50 * kSecond), Pass(kB, 0, 0, 1, SLapRowWire::kDeleted),
                   Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
             Case{"its own lap under yellow",
                  {Pass(kA, 1, 50 * kSecond, 2), Pass(kA, 2, 62 * kSecond)},
                  62 * kSecond},
         })
        EXPECT_EQ(Q::AverageLapTime(Rows(c.rows), kA), c.average) << c.what;
}

TEST(SingleCarQualifyingTest, FinishOtherCarsAndTheChoice) {
    // Laps to go and the automatic finish: finish laps, laps, warm-up given, first passing counts.
    struct Finish {
        int finishLaps;
        int laps;
        bool warmup;
        bool first;
        bool due;
    };
    for (const Finish& c : {Finish{3, 3, false, false, true}, Finish{3, 2, false, false, false},
                            Finish{3, 4, false, false, true}, Finish{3, 3, true, false, false},
                            Finish{1, 1, false, true, false}, Finish{1, 1, false, false, true}})
        EXPECT_EQ(Q::FinishDue(Q::LapsToGo(c.finishLaps, c.laps), c.warmup, c.finishLaps, c.first), c.due)
            << c.finishLaps << " " << c.laps << " " << c.warmup << " " << c.first;
    EXPECT_TRUE(Q::IsFinishFlagAllowed(Rows({Pass(kA, 3, 0)})));
    EXPECT_FALSE(Q::IsFinishFlagAllowed(Rows({Pass(kA, 3, 0, 2)})));

    EXPECT_TRUE(Q::DeletesOtherCar(Pass(kB, 0, 0), kA, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kB, 0, 0), kA, true))
        << "after the automatic warm-up the next car stays";
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kA, 1, 0), kA, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Pass(kB, 0, 0), Q::kNone, false));
    EXPECT_FALSE(Q::DeletesOtherCar(Warmup(), kA, false));

    const Rows rows({Pass(kB, 2, 0), Warmup(), Pass(kA, 0, 0), Pass(kB, 0, 0, 1, SLapRowWire::kDeleted),
                     Pass(kLone, 0, 0), Pass(kA, 1, 0)});
    EXPECT_EQ(Q::CarsAfterWarmup(rows), (std::vector<DWORD>{kA, kB})) << "newest first, the run's cars only";
    EXPECT_EQ(Q::ChooseQualifier(rows, kB),
              (std::vector<std::pair<size_t, bool>>{{5, true}, {3, false}, {2, true}}));
    EXPECT_TRUE(Q::ChooseQualifier(rows, kA).empty()) << "already so";
}

TEST(SingleCarQualifyingTest, ProgressStopsAtTheFinishLine) {
    const QRVTIME lap = 60 * kSecond;
    const QRVTIME next = 1000 * kSecond;  // the next passing expected
    struct Case {
        QRVTIME now;
        double percentage;
    };
    for (const Case& c : {Case{next - lap, 0.0}, Case{next - lap / 2, 50.0}, Case{next, 100.0},
                          Case{next + 5 * kSecond, 100.0}, Case{next - 2 * lap, 0.0}})
        EXPECT_DOUBLE_EQ(Q::Progress(c.now, lap, next), c.percentage) << c.now;
    EXPECT_EQ(Q::Progress(next, 0, next), 0.0);
    EXPECT_EQ(Q::Progress(next, lap, QRVTIME_NONE), 0.0);
}

}  // namespace singlecar_test
