// What a cell of the passing list shows, case by case: texts of passings and flag rows, speed,
// hits, the flag in force, the yellow rule, deleted and invalid rows, limits and personal bests,
// pictures.
#include "console/passings/PassingCells.h"

#include <gtest/gtest.h>

#include "console/passings/PassingDrag.h"
#include "console/passings/PassingPictures.h"
#include "kernel/Format.h"

namespace passingcells_test {

// Times count in microseconds, so a lap of 62345 * 1000 is 62.345 s and reads "1:02.345".
constexpr QRVTIME kSecond = 1000000;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Packs a flags word as the cells read it: the row's kind from bit 2, the flag's colour from bit
// 16, the flag's kind from bit 19, and the single marks through extra. Flags(4, 1, 2, 1) is 0x10 |
// 0x10000 | 0x100000 | 0x1 = 0x110011, a deleted finish flag row. Nothing is masked, so a colour
// above 7 would run into the flag's kind.
DWORD Flags(int kind, int colour = 1, int flagKind = 0, DWORD extra = 0) {
    return static_cast<DWORD>(kind) << 2 | static_cast<DWORD>(colour) << 16 |
           static_cast<DWORD>(flagKind) << 19 | extra;
}

// The ordinary row the cases start from: a valid transponder passing under green. Its values keep
// clear of the colour rules, with 25 hits above the limit of 20 and an even leader lap, so that a
// case changes one fact and sees the effect of that fact alone.
SPassingFacts Passing(DWORD flags = Flags(0)) {
    SPassingFacts row;
    row.id = 11;
    row.flags = flags;
    row.competitorId = 7;
    row.unrelated = false;
    row.number = "7";
    row.name = "Smith";
    row.laps = 3;
    row.leaderLap = 4;
    row.lapTime = 62345 * 1000;
    row.passingTime = (10 * 3600 + 5) * kSecond;
    row.elapsedTime = 185 * kSecond;
    row.hits = 25;
    row.strength = 120;
    row.noise = 5;
    row.transponder = 1234567;
    return row;
}

// Background and text are compared as a pair, so a case fails when either of them is wrong.
struct Paint {
    COLORREF background = 0;
    COLORREF text = 0;
    bool operator==(const Paint&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Paint.
// A COLORREF holds red in its lowest byte: in a failure message pure red reads ff and pure blue
// ff0000.
void PrintTo(const Paint& paint, std::ostream* out) {
    *out << "bg " << std::hex << paint.background << " text " << paint.text;
}

// The default run and the empty map of bests switch off the rules that depend on them, so a case
// passes only what its rule needs.
Paint Colours(const SPassingFacts& row, int column, const SPassingRunFacts& run = {},
              const std::map<DWORD, QRVTIME>& best = {}) {
    Paint paint;
    CPassingCells::Colours(row, column, run, best, paint.background, paint.text);
    return paint;
}

TEST(PassingCellsTest, TextsOfPassingsAndFlagRows) {
    const SPassingRunFacts run;
    const SPassingFacts passing = Passing();
    std::vector<std::string> texts;
    // Walks the columns by index, so the expected list below also pins their order and their
    // count.
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        texts.push_back(CPassingCells::Text(passing, column, 41, run));
    // The row index counts from 0 and is shown from 1, hence 41 gives "42". 185 s of elapsed time
    // read "3:05.000". The empty text is the speed, as this run has no track length.
    EXPECT_EQ(texts, (std::vector<std::string>{"42", "7", "Smith", "3", "4", "1:02.345", "", "3:05.000",
                                               "10:00:05.000", "25", "120", "5", "-.---",
                                               TransponderToString(1234567)}));

    SPassingFacts inPit = passing;
    // The pit mark is added to the existing bits, so the passing stays under green; the laps cell
    // then puts "P " before the count.
    inPit.flags |= 0x0800;
    EXPECT_EQ(CPassingCells::Text(inPit, CPassingCells::kLaps, 0, run), "P 3");
    SPassingFacts translated = passing;
    // A translated transponder shows the translation in place of the number, and blue text tells
    // the two apart.
    translated.translated = true;
    translated.translation = "12";
    EXPECT_EQ(CPassingCells::Text(translated, CPassingCells::kTransponder, 0, run), "12");
    EXPECT_EQ(Colours(translated, CPassingCells::kTransponder).text, RGB(0, 0, 255));

    // Manual passings show no hits, strength or transponder, but their noise.
    const SPassingFacts manual = Passing(Flags(3));
    // The row still carries 25 hits, a strength of 120 and a transponder, so the blanks come from
    // the row's kind and not from empty values.
    EXPECT_EQ(CPassingCells::Text(manual, CPassingCells::kHits, 0, run), "");
    EXPECT_EQ(CPassingCells::Text(manual, CPassingCells::kStrength, 0, run), "");
    EXPECT_EQ(CPassingCells::Text(manual, CPassingCells::kNoise, 0, run), "5");
    EXPECT_EQ(CPassingCells::Text(manual, CPassingCells::kTransponder, 0, run), "");

    // A red-flag passing's elapsed time does not count.
    EXPECT_EQ(CPassingCells::Text(Passing(Flags(0, 4)), CPassingCells::kElapsed, 0, run), "-.---");

    // A flag row: number, name, elapsed time and time of day only.
    SPassingFacts flag = Passing(Flags(4, 1));
    // Number, laps, lap time and hits stay filled from Passing(), which shows that kind 4 alone
    // blanks those cells.
    flag.name = "Green Flag";
    std::vector<std::string> flagTexts;
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        flagTexts.push_back(CPassingCells::Text(flag, column, 0, run));
    EXPECT_EQ(flagTexts, (std::vector<std::string>{"1", "", "Green Flag", "", "", "", "", "3:05.000",
                                                   "10:00:05.000", "", "", "", "", ""}));
    // A missing time of day has a placeholder of its own, longer than the "-.---" of a missing
    // elapsed time.
    flag.passingTime = QRVTIME_NONE;
    EXPECT_EQ(CPassingCells::Text(flag, CPassingCells::kTimeOfDay, 0, run), "--:--:--.---");
}

// A time on another day than the run's shows its date before it, so that a flag moved past
// midnight reads in the order the list shows it; the run's own day shows the time alone.
// (In English here: the test has no package, the German form is the passing list's test.)
TEST(PassingCellsTest, ATimeOfAnotherDayThanTheRunsShowsItsDate) {
    constexpr QRVTIME kDay = 86'400 * kSecond;
    // Days count from 1 January 1970, and day * kDay is that day's midnight. (kRunDay + 1) * kDay
    // + 10 s is therefore ten seconds into 30 December.
    constexpr INT64 kRunDay = 20'816;  // 29 December 2026
    // A run day of -1 means the day is not known; there is nothing to compare with then, and the
    // time stands without a date. The flag case lies one second before the run's day begins, so it
    // must already show the 28th.
    const struct {
        const char* name;
        INT64 runDay;
        QRVTIME time;
        bool flag;
        const char* text;
    } rows[] = {
        {"the run's day", kRunDay, kRunDay * kDay + 10 * 3'600 * kSecond, false, "10:00:00.000"},
        {"the next day", kRunDay, (kRunDay + 1) * kDay + 10 * kSecond, false, "12/30/2026 0:00:10.000"},
        {"a flag the day before", kRunDay, kRunDay * kDay - kSecond, true, "12/28/2026 23:59:59.000"},
        {"no run day known", -1, (kRunDay + 1) * kDay, false, "0:00:00.000"},
        {"no time", kRunDay, QRVTIME_NONE, false, "--:--:--.---"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SPassingRunFacts run;
        run.day = row.runDay;
        // Flag rows and passings both go through the date rule, so the table can ask for either.
        SPassingFacts passing = row.flag ? Passing(Flags(4, 1)) : Passing();
        passing.passingTime = row.time;
        EXPECT_EQ(CPassingCells::Text(passing, CPassingCells::kTimeOfDay, 0, run), row.text);
    }
}

TEST(PassingCellsTest, SpeedNeedsATrackLengthAndALapTime) {
    struct Case {
        double length;
        QRVTIME lap;
        const char* speed;
    };
    // The speed is the length times 3600 over the lap's seconds: 1.5 * 3600 / 60 = 90 and 2.0 *
    // 3600 / 45 = 160. Without a length, or with a lap time of zero or none, the cell stays empty
    // and nothing is divided by zero.
    for (const Case& c : {Case{1.5, 60 * kSecond, "90.000"}, Case{0, 60 * kSecond, ""}, Case{1.5, 0, ""},
                          Case{1.5, QRVTIME_NONE, ""}, Case{2.0, 45 * kSecond, "160.000"}}) {
        SPassingFacts row = Passing();
        row.lapTime = c.lap;
        SPassingRunFacts run;
        run.trackLength = c.length;
        EXPECT_EQ(CPassingCells::Text(row, CPassingCells::kSpeed, 0, run), c.speed)
            << c.length << " / " << c.lap;
    }
}

TEST(PassingCellsTest, ColoursOfTheCases) {
    SPassingRunFacts race;
    // The default run facts stand for practice; type 2 makes it a race, where rows with an odd
    // leader lap get a grey band.
    race.runType = 2;
    SPassingRunFacts yellowCounts;
    // With this run flag laps under yellow count, and their text stays black instead of grey.
    yellowCounts.runFlags = CPassingCells::kRunFlagYellowCounts;
    SPassingFacts lowHits = Passing();
    // The limit lies between 19 and 20: fewer than 20 hits turn the cell yellow, exactly 20 do
    // not.
    lowHits.hits = 19;
    SPassingFacts enoughHits = Passing();
    enoughHits.hits = 20;
    // A manual passing has no hits to judge, so even 0 must not turn its cell yellow.
    SPassingFacts lowManual = Passing(Flags(3));
    lowManual.hits = 0;
    SPassingFacts oddLead = Passing();
    oddLead.leaderLap = 5;
    SPassingFacts noCompetitor = Passing();
    // The competitor's id stays 7 here; the red text hangs on this mark and not on a missing id.
    noCompetitor.unrelated = true;
    SPassingFacts belowLimit = Passing();
    // The lap of 62.345 s is below a limit of 63 s and above one of 62 s, so the two rows stand on
    // either side of the rule.
    belowLimit.lapLimit = 63 * kSecond;
    SPassingFacts aboveLimit = Passing();
    aboveLimit.lapLimit = 62 * kSecond;
    // Bests are kept by competitor id. A lap is the personal best when it equals the entry for its
    // competitor: 62.345 s matches here, while the 61 s of otherBest leave the same lap plain.
    const std::map<DWORD, QRVTIME> best = {{7, 62345 * 1000}};
    const std::map<DWORD, QRVTIME> otherBest = {{7, 61 * kSecond}};
    const Paint plain{kWhite, kBlack};

    struct Case {
        const char* what;
        SPassingFacts row;
        int column;
        SPassingRunFacts run;
        std::map<DWORD, QRVTIME> best;
        Paint expected;
    };
    // Several cases make two rules compete. Deleted beats the finish flag's black, even in the
    // number column; invalid beats the personal best; a lap below the limit stays red although it
    // equals the best. With mark bits 9 and 10 both set the cell is red, with bit 9 alone yellow.
    // Changing the order of the checks in Colours() would break these first.
    const std::vector<Case> cases = {
        {"19 hits", lowHits, CPassingCells::kHits, {}, {}, {RGB(255, 255, 0), kBlack}},
        {"20 hits", enoughHits, CPassingCells::kHits, {}, {}, plain},
        {"hits of a manual passing", lowManual, CPassingCells::kHits, {}, {}, plain},
        {"odd leader lap in a race", oddLead, CPassingCells::kName, race, {}, {RGB(220, 220, 220), kBlack}},
        {"odd leader lap in practice", oddLead, CPassingCells::kName, {}, {}, plain},
        {"yellow, laps not counted", Passing(Flags(0, 2)), CPassingCells::kName, race, {}, {kWhite, kGrey}},
        {"yellow, laps counted", Passing(Flags(0, 2)), CPassingCells::kName, yellowCounts, {}, plain},
        {"red flag", Passing(Flags(0, 4)), CPassingCells::kLaps, {}, {}, {kWhite, kGrey}},
        {"stop flag", Passing(Flags(0, 1, 3)), CPassingCells::kLaps, {}, {}, {kWhite, kGrey}},
        {"number column: green", Passing(), CPassingCells::kRowNumber, {}, {}, {RGB(0, 170, 0), kBlack}},
        {"number column: warm-up",
         Passing(Flags(0, 0)),
         CPassingCells::kRowNumber,
         {},
         {},
         {RGB(128, 0, 128), kWhite}},
        {"number column: red",
         Passing(Flags(0, 4)),
         CPassingCells::kRowNumber,
         {},
         {},
         {RGB(255, 0, 0), kBlack}},
        {"number column: no-count yellow",
         Passing(Flags(0, 3)),
         CPassingCells::kRowNumber,
         {},
         {},
         {RGB(255, 214, 47), kBlack}},
        {"finish flag row, any cell",
         Passing(Flags(4, 1, 2)),
         CPassingCells::kLapTime,
         {},
         {},
         {kBlack, kWhite}},
        {"white flag row", Passing(Flags(4, 1, 1)), CPassingCells::kName, {}, {}, {kWhite, kBlack}},
        {"deleted flag row",
         Passing(Flags(4, 1, 2, 0x1)),
         CPassingCells::kRowNumber,
         {},
         {},
         {RGB(192, 192, 192), RGB(255, 0, 0)}},
        {"deleted passing",
         Passing(Flags(0, 1, 0, 0x1)),
         CPassingCells::kHits,
         race,
         best,
         {RGB(192, 192, 192), RGB(255, 0, 0)}},
        {"invalid lap",
         Passing(Flags(0, 1, 0, 0x2)),
         CPassingCells::kLapTime,
         {},
         best,
         {RGB(192, 192, 192), RGB(255, 0, 0)}},
        {"in pit", Passing(Flags(0, 1, 0, 0x800)), CPassingCells::kLead, {}, {}, {RGB(0, 0, 255), kWhite}},
        {"no competitor", noCompetitor, CPassingCells::kName, {}, {}, {kWhite, RGB(255, 0, 0)}},
        {"mark bit 8",
         Passing(Flags(0, 1, 0, 0x100)),
         CPassingCells::kNumber,
         {},
         {},
         {RGB(255, 0, 0), kBlack}},
        {"mark bits 9 and 10",
         Passing(Flags(0, 1, 0, 0x600)),
         CPassingCells::kStrength,
         {},
         {},
         {RGB(255, 0, 0), kBlack}},
        {"mark bit 9",
         Passing(Flags(0, 1, 0, 0x200)),
         CPassingCells::kStrength,
         {},
         {},
         {RGB(255, 255, 0), kBlack}},
        {"below the limit", belowLimit, CPassingCells::kLapTime, {}, best, {RGB(255, 0, 0), kWhite}},
        {"personal best", aboveLimit, CPassingCells::kLapTime, {}, best, {RGB(128, 0, 128), kWhite}},
        {"not the best", Passing(), CPassingCells::kLapTime, {}, otherBest, plain},
    };
    // The case's name goes with the failure, since the loop reports the same source line for all
    // of them.
    for (const Case& c : cases)
        EXPECT_EQ(Colours(c.row, c.column, c.run, c.best), c.expected) << c.what;
}

TEST(PassingCellsTest, PicturesAndInfoTip) {
    EXPECT_EQ(CPassingCells::RowPicture(Passing()), CPassingCells::kNoPicture);
    EXPECT_EQ(CPassingCells::RowPicture(Passing(Flags(3))), CPassingCells::kManualPicture);
    // Kinds 1 and 2 share the photocell picture.
    EXPECT_EQ(CPassingCells::RowPicture(Passing(Flags(1))), CPassingCells::kPhotocellPicture);
    EXPECT_EQ(CPassingCells::RowPicture(Passing(Flags(2))), CPassingCells::kPhotocellPicture);
    // The last argument sets the deleted bit, which wins over the picture of the kind, for flag
    // rows as well.
    EXPECT_EQ(CPassingCells::RowPicture(Passing(Flags(3, 1, 0, 1))), CPassingCells::kDeletedPicture);
    EXPECT_EQ(CPassingCells::RowPicture(Passing(Flags(4, 1, 2, 1))), CPassingCells::kDeletedPicture);
    // Headers and texts are paired by position, and a pair with an empty text is left out: "No"
    // gives no line. Each line shown ends with CR LF.
    EXPECT_EQ(CPassingCells::InfoTip({"#", "No", "Name"}, {"1", "", "Smith"}),
              "#:\t\t1\r\nName:\t\tSmith\r\n");
}

TEST(PassingDragTest, WhatMayBeDraggedWhereItLandsAndItsPicture) {
    // The first argument says whether the list is filtered, the second is the row's kind. Flag
    // rows and manual passings may move; in a filtered list not even a flag may.
    EXPECT_TRUE(CPassingDrag::MayDrag(false, 4));
    EXPECT_TRUE(CPassingDrag::MayDrag(false, 3));
    EXPECT_FALSE(CPassingDrag::MayDrag(false, 0)) << "a transponder passing";
    EXPECT_FALSE(CPassingDrag::MayDrag(false, 1)) << "a photocell passing";
    EXPECT_FALSE(CPassingDrag::MayDrag(true, 4)) << "filtered";

    const QRVTIME target = (10 * 3600 + 5) * kSecond;
    // The dropped row lands 1 ms beside its target, on the far side as seen from where it came.
    // From a second earlier it goes to 10:00:05.001, from a second later to 10:00:04.999; equal
    // times count as coming from below.
    EXPECT_EQ(CPassingDrag::DropTime(target, target - kSecond), target + 1000) << "dragged down";
    EXPECT_EQ(CPassingDrag::DropTime(target, target + kSecond), target - 1000) << "dragged up";
    EXPECT_EQ(CPassingDrag::DropTime(target, target), target - 1000) << "onto itself";
    EXPECT_EQ(CPassingDrag::DropTime(QRVTIME_NONE, target), std::nullopt) << "a target without time";

    // The answer is a direction: -1 above the top, 0 inside, 1 below. The bottom edge itself
    // already scrolls, as 200 in a range from 0 to 200 shows.
    EXPECT_EQ(CPassingDrag::AutoScroll(-3, 0, 200), -1);
    EXPECT_EQ(CPassingDrag::AutoScroll(100, 0, 200), 0);
    EXPECT_EQ(CPassingDrag::AutoScroll(200, 0, 200), 1);

    // The arguments are the row's kind, the flag's colour and the flag's kind. Finish and stop
    // have their own pictures whatever the colour; otherwise the colour decides.
    EXPECT_EQ(CPassingDrag::Picture(3, 0, 0), CPassingPictures::kDragManual);
    EXPECT_EQ(CPassingDrag::Picture(4, 4, 2), CPassingPictures::kDragFinish) << "the kind wins";
    EXPECT_EQ(CPassingDrag::Picture(4, 1, 1), CPassingPictures::kDragGreen) << "white shares green's";
    EXPECT_EQ(CPassingDrag::Picture(4, 0, 3), CPassingPictures::kDragStop);
    EXPECT_EQ(CPassingDrag::Picture(4, 0, 0), CPassingPictures::kDragWarmUp);
    EXPECT_EQ(CPassingDrag::Picture(4, 3, 0), CPassingPictures::kDragYellow);
    EXPECT_EQ(CPassingDrag::Picture(4, 4, 0), CPassingPictures::kDragRed);
    // A transponder passing cannot be dragged, so it has no picture.
    EXPECT_EQ(CPassingDrag::Picture(0, 1, 0), 0u);

    // Empty parts keep their separators, so the title has the same shape for a run without a group
    // or name.
    EXPECT_EQ(CPassingDrag::Title("Group A", "Final", "Passings"), "Group A - Final - Passings");
    EXPECT_EQ(CPassingDrag::Title("", "", "Passings"), " -  - Passings");
}

}  // namespace passingcells_test
