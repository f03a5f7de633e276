// The run settings without a display or a server: a run copy edited in place (the way a wizard
// hands one over, which sends nothing) shows and takes back every setting: the type rows, the
// start method and counting bits, the automatic finish, and each not-qualified rule with its
// named parameters as the server reads them.
#include "console/setup/RunSettingsModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "platform/tests/CommaLocale.h"

namespace run_settings_test {

// Times are in microseconds: the lap time case below enters 62 * kSecond + 500'000, 62.5 seconds,
// and expects the parameter text "62500000".
constexpr INT64 kSecond = 1'000'000;

using Parameters = std::map<std::string, std::string>;

// Opens the model on `copy` as the new-group wizard hands its prepared run over.
CRunSettingsModel OpenInPlace(CModifyRun& copy) {
    CRunSettingsModel model;
    // The model goes on writing to `copy` after this call, since Apply() changes the caller's run.
    // The run therefore has to outlive the returned model, which is why the tests declare it
    // first. The last number is 3600 below the date AnInPlaceCopyKeepsItsNameAndStart gives its
    // run, so that test can tell the run's own start from this one.
    model.Open(nullptr, -1, -1, &copy, 1'700'000'000);
    return model;
}

// The row comes from type and flags together. The single-car bit counts only with type 1: with
// type 0 the same bit still gives the practice row. Types without a row of their own, here 3 and
// 9, fall back to practice.
TEST(RunSettingsModel, TypeRowsOfStoredRuns) {
    struct Case {
        BYTE type;
        WORD flags;
        int row;
    };
    const Case cases[] = {
        {0, 0, CRunSettingsModel::RowPractice},
        {1, kRunFlagSingleCarQualifying, CRunSettingsModel::RowSingleCar},
        {1, 0, CRunSettingsModel::RowQualify},
        {2, 0, CRunSettingsModel::RowRace},
        {3, 0, CRunSettingsModel::RowPractice},
        {9, 0, CRunSettingsModel::RowPractice},
        {0, kRunFlagSingleCarQualifying, CRunSettingsModel::RowPractice},
    };
    for (const Case& row : cases) {
        // std::to_string turns the BYTE into digits; streamed as it is, it would be printed as a
        // character.
        SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.flags));
        EXPECT_EQ(CRunSettingsModel::RowOfRun(row.type, row.flags), row.row);
    }
    // Back from the rows: the single-car row stores a qualifying run.
    EXPECT_EQ(CRunSettingsModel::TypeOfRow(CRunSettingsModel::RowSingleCar), kRunTypeQualifying);
    // Two rows map to the same run type, so the type alone can't restore the row. The single-car
    // flag has to be stored with it, or a single-car run would open again as a plain qualifying.
    EXPECT_EQ(CRunSettingsModel::TypeOfRow(CRunSettingsModel::RowQualify), kRunTypeQualifying);
    EXPECT_EQ(CRunSettingsModel::TypeOfRow(CRunSettingsModel::RowRace), kRunTypeRace);
}

TEST(RunSettingsModel, NumbersAreWrittenAndReadInTheCLocale) {
    // Formatting writes no padding zeros and no trailing point: 107 gives "107", while 99.125
    // keeps all three decimals.
    EXPECT_EQ(CRunSettingsModel::FormatPercentage(107), "107");
    EXPECT_EQ(CRunSettingsModel::FormatPercentage(102.5), "102.5");
    EXPECT_EQ(CRunSettingsModel::FormatPercentage(99.125), "99.125");
    EXPECT_EQ(CRunSettingsModel::FormatPercentage(0), "0");
    // ReadDouble skips leading blanks, takes a sign and an exponent, and stops at the first
    // character that doesn't fit. "102,5" gives 102 because the comma ends the number, "7e1" gives
    // 70, and text without leading digits gives 0 rather than an error.
    const std::pair<const char*, double> reads[] = {
        {"102.5", 102.5}, {" 107", 107}, {"+50", 50}, {"102,5", 102}, {"abc", 0}, {"", 0}, {"7e1", 70}};
    for (const auto& [text, value] : reads) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(CRunSettingsModel::ReadDouble(text), value);
    }
    // Whole numbers follow the same prefix rule: " 12abc" gives 12. The sign is kept, so a caller
    // that can't use a negative number has to deal with it itself, as the "negative laps" case of
    // the finish modes shows.
    EXPECT_EQ(CRunSettingsModel::ReadInteger(" 12abc"), 12);
    EXPECT_EQ(CRunSettingsModel::ReadInteger("-4"), -4);
    EXPECT_EQ(CRunSettingsModel::ReadInteger("x"), 0);
}

// OK refuses a rule value that is no number instead of storing a part of it; a blank edit is 0.
TEST(RunSettingsModel, RuleNumbersThatCannotBeTakenAreFoundWithTheirLabel) {
    // Has to exist while the models read their numbers: it makes the comma a decimal sign, without
    // which "50,5" would not count as a complete number.
    CommaDesktop desktop;
    struct Case {
        int typeRow;
        int rule;
        const char* value;
        const char* topX;
        const char* label;  // null: every number can be taken
    };
    // Percentages pass with a comma or a point, but a trailing sign ("50%") or a thousands
    // separator ("1.000,5") makes the whole text unreadable. The top-X count, the minimum laps and
    // the position have to be whole numbers: "110,5" is fine as a percentage while "3,5" beside it
    // is refused.
    const Case cases[] = {
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleBestLapPercent, "50,5", "", nullptr},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleBestLapPercent, "50.5", "", nullptr},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleBestLapPercent, "", "", nullptr},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleBestLapPercent, "50%", "",
         "lgLabel_Perc_BestTm"},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleBestLapPercent, "1.000,5", "",
         "lgLabel_Perc_BestTm"},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleTopXPercent, "110,5", "3", nullptr},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleTopXPercent, "110,5", "3,5", "lgLabel_Top_X"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RuleLapsPercentUp, "75,5", "", nullptr},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RuleMinLaps, "12,5", "", "lgLabel_Min_Laps"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RulePosition, "8x", "", "lgLabel_Not_Qualified_From"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RulePosition, "8", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.topX);
        CModifyRun run;
        CRunSettingsModel model = OpenInPlace(run);
        // The order matters here and in the tests below: changing the row resets the rule, a rule
        // is taken only if the current row offers it, and picking it fills in default values.
        // Texts set before PickRule() would be overwritten.
        model.SelectTypeRow(c.typeRow);
        model.PickRule(c.rule);
        model.ruleValue = c.value;
        model.ruleTopX = c.topX;
        const char* label = nullptr;
        std::string typed;
        // The result is true when an edit can't be read; only then are the label and the typed
        // text looked at.
        ASSERT_EQ(model.FindUnreadableNumber(label, typed), c.label != nullptr);
        if (c.label != nullptr) {
            EXPECT_STREQ(label, c.label);
            // The text comes back exactly as typed, from the edit the label names. For "110,5"
            // with top X "3,5" it is "3,5", not the percentage.
            EXPECT_EQ(typed, std::string(label) == "lgLabel_Top_X" ? c.topX : c.value);
        }
    }
}

// Each rule, picked on the rows that offer it and given its values, is stored as the server reads
// it, and a dialog opened again on the run shows the same rule and values.
TEST(RunSettingsModel, RulesAreStoredAsNamedParametersAndShownAgain) {
    struct Case {
        const char* name;
        int typeRow;
        int rule;
        std::string value;
        std::string topX;
        INT64 time;
        // Only the names listed here are compared, so a case says nothing about further parameters
        // the run may hold.
        Parameters stored;
        // What the dialog shows again, when it is not the value typed.
        const char* shown = nullptr;
    };
    // A German desktop: the operator's comma is his decimal sign.
    CommaDesktop desktop;
    // Stored numbers carry a point whatever was typed: "50,5" is stored and shown again as "50.5".
    // Choosing no rule stores an empty "type". The last case shows that Apply() itself doesn't
    // refuse unreadable text but stores "0"; a caller that wants to refuse it has to ask
    // FindUnreadableNumber() first.
    const std::vector<Case> cases = {
        {"none", CRunSettingsModel::RowRace, CRunSettingsModel::RuleNone, "", "", 0, {{"type", ""}}},
        {"best lap 102.5 %",
         CRunSettingsModel::RowPractice,
         CRunSettingsModel::RuleBestLapPercent,
         "102.5",
         "",
         0,
         {{"type", "bestlaptime"}, {"percentage", "102.5"}}},
        {"best lap 50,5 % typed with a comma",
         CRunSettingsModel::RowPractice,
         CRunSettingsModel::RuleBestLapPercent,
         "50,5",
         "",
         0,
         {{"type", "bestlaptime"}, {"percentage", "50.5"}},
         "50.5"},
        {"every digit typed is kept",
         CRunSettingsModel::RowQualify,
         CRunSettingsModel::RuleBestLapPercent,
         "106,123456",
         "",
         0,
         {{"type", "bestlaptime"}, {"percentage", "106.123456"}},
         "106.123456"},
        {"best lap 107 %",
         CRunSettingsModel::RowQualify,
         CRunSettingsModel::RuleBestLapPercent,
         "107",
         "",
         0,
         {{"type", "bestlaptime"}, {"percentage", "107"}}},
        {"average of the top 4",
         CRunSettingsModel::RowQualify,
         CRunSettingsModel::RuleTopXPercent,
         "110",
         "4",
         0,
         {{"type", "bestlaptime_topx"}, {"percentage", "110"}, {"topx", "4"}}},
        {"lap time",
         CRunSettingsModel::RowPractice,
         CRunSettingsModel::RuleLapTime,
         "",
         "",
         62 * kSecond + 500'000,
         {{"type", "minbestlaptime"}, {"time", "62500000"}}},
        {"laps up",
         CRunSettingsModel::RowRace,
         CRunSettingsModel::RuleLapsPercentUp,
         "75.5",
         "",
         0,
         {{"type", "laps"}, {"percentage", "75.5"}}},
        {"laps down",
         CRunSettingsModel::RowRace,
         CRunSettingsModel::RuleLapsPercentDown,
         "60",
         "",
         0,
         {{"type", "lapsdown"}, {"percentage", "60"}}},
        {"minimum laps",
         CRunSettingsModel::RowRace,
         CRunSettingsModel::RuleMinLaps,
         "12",
         "",
         0,
         {{"type", "minlaps"}, {"minlaps", "12"}}},
        {"position in a race",
         CRunSettingsModel::RowRace,
         CRunSettingsModel::RulePosition,
         "8",
         "",
         0,
         {{"type", "position"}, {"maxpos", "8"}}},
        {"position in a practice",
         CRunSettingsModel::RowPractice,
         CRunSettingsModel::RulePosition,
         "5",
         "",
         0,
         {{"type", "position"}, {"maxpos", "5"}}},
        {"unreadable percentage",
         CRunSettingsModel::RowQualify,
         CRunSettingsModel::RuleBestLapPercent,
         "abc",
         "",
         0,
         {{"type", "bestlaptime"}, {"percentage", "0"}},
         "0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CModifyRun run;
        CRunSettingsModel model = OpenInPlace(run);
        model.SelectTypeRow(row.typeRow);
        model.PickRule(row.rule);
        // A rule the row doesn't offer would leave RuleNone selected, and the comparisons after it
        // would fail for a misleading reason.
        ASSERT_EQ(model.GetSelectedRule(), row.rule);
        model.ruleValue = row.value;
        model.ruleTopX = row.topX;
        model.ruleTime = row.time;
        ASSERT_TRUE(model.Apply());
        for (const auto& [name, text] : row.stored)
            EXPECT_EQ(run.GetParameterString(name), text) << name;

        // A second model on the same run has only the stored type, flags and parameters to go by,
        // so what it shows must have survived the storing.
        CRunSettingsModel again = OpenInPlace(run);
        EXPECT_EQ(again.GetTypeRow(), row.typeRow);
        EXPECT_EQ(again.GetSelectedRule(), row.rule);
        // These two rules have no text value to compare: RuleNone takes none, and the lap time is
        // held in ruleTime, checked below.
        if (row.rule != CRunSettingsModel::RuleNone && row.rule != CRunSettingsModel::RuleLapTime) {
            EXPECT_EQ(again.ruleValue, row.shown != nullptr ? row.shown : row.value);
        }
        EXPECT_EQ(again.ruleTopX, row.topX);
        EXPECT_EQ(again.ruleTime, row.time);
    }
}

TEST(RunSettingsModel, PickingARuleFillsItsValuesAndKeepsEarlierParameters) {
    struct Case {
        int typeRow;
        int rule;
        const char* value;
        const char* topX;
        bool valueEdit;
        bool time;
        bool topXShown;
        const char* label;
    };
    // The runs start without parameters, so the values are the defaults of each rule: 107 percent
    // of the best lap with a top X of 3, 50 percent of the leader's laps, 10 laps, position 30.
    // The lap time rule swaps the text edit for the time field and leaves both texts empty.
    const Case cases[] = {
        {CRunSettingsModel::RowPractice, CRunSettingsModel::RuleBestLapPercent, "107", "", true, false, false,
         "Percentage of the best lap time:"},
        {CRunSettingsModel::RowQualify, CRunSettingsModel::RuleTopXPercent, "107", "3", true, false, true,
         "Percentage of the best lap time:"},
        {CRunSettingsModel::RowPractice, CRunSettingsModel::RuleLapTime, "", "", false, true, false,
         "Minimum Lap Time:"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RuleLapsPercentUp, "50", "", true, false, false,
         "Percentage of the leader's laps:"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RuleLapsPercentDown, "50", "", true, false, false,
         "Percentage of the leader's laps:"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RuleMinLaps, "10", "", true, false, false,
         "Minimum Laps:"},
        {CRunSettingsModel::RowRace, CRunSettingsModel::RulePosition, "30", "", true, false, false,
         "Not Qualified from Position:"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.rule);
        CModifyRun run;
        CRunSettingsModel model = OpenInPlace(run);
        model.SelectTypeRow(row.typeRow);
        model.PickRule(row.rule);
        EXPECT_EQ(model.ruleValue, row.value);
        EXPECT_EQ(model.ruleTopX, row.topX);
        EXPECT_TRUE(model.IsValueLabelShown());
        EXPECT_EQ(model.IsValueEditShown(), row.valueEdit);
        EXPECT_EQ(model.IsRuleTimeShown(), row.time);
        EXPECT_EQ(model.IsTopXShown(), row.topXShown);
        EXPECT_EQ(model.GetValueLabel(), row.label);
    }

    // A rule the row does not offer is refused; the rules of a race are not those of a qualifying.
    CModifyRun run;
    CRunSettingsModel model = OpenInPlace(run);
    model.SelectTypeRow(CRunSettingsModel::RowRace);
    model.PickRule(CRunSettingsModel::RuleBestLapPercent);
    EXPECT_EQ(model.GetSelectedRule(), CRunSettingsModel::RuleNone);
    EXPECT_FALSE(model.IsValueLabelShown());

    // Another rule writes only its own parameters and "type": the earlier percentage stays.
    model.PickRule(CRunSettingsModel::RuleLapsPercentUp);
    // Differs from the default of 50, so the "80" found at the end can only be the value stored by
    // the first Apply().
    model.ruleValue = "80";
    ASSERT_TRUE(model.Apply());
    // The model stays usable after Apply(). The new rule brings its default of 10, which is stored
    // without being edited.
    model.PickRule(CRunSettingsModel::RuleMinLaps);
    ASSERT_TRUE(model.Apply());
    EXPECT_EQ(run.GetParameterString("type"), "minlaps");
    EXPECT_EQ(run.GetParameterString("minlaps"), "10");
    EXPECT_EQ(run.GetParameterString("percentage"), "80");
}

TEST(RunSettingsModel, ChangingTheTypeRowResetsTheRule) {
    CModifyRun run;
    run.SetRunType(kRunTypePractice);
    run.SetParameterString("type", "bestlaptime");
    run.SetParameterString("percentage", "107");
    CRunSettingsModel model = OpenInPlace(run);
    // The run has to open with a rule selected, or the reset below would prove nothing.
    ASSERT_EQ(model.GetSelectedRule(), CRunSettingsModel::RuleBestLapPercent);
    // Between practice and qualify too.
    model.SelectTypeRow(CRunSettingsModel::RowQualify);
    EXPECT_EQ(model.GetSelectedRule(), CRunSettingsModel::RuleNone);

    // A race that carries a rule only qualifying runs have shows none and saves none.
    CModifyRun race;
    race.SetRunType(kRunTypeRace);
    race.SetParameterString("type", "bestlaptime");
    CRunSettingsModel raceModel = OpenInPlace(race);
    // The stored "bestlaptime" isn't offered for a race, so nothing is selected. Apply() then
    // overwrites "type" with an empty text, even though nobody touched the rule.
    EXPECT_EQ(raceModel.GetSelectedRule(), -1);
    ASSERT_TRUE(raceModel.Apply());
    EXPECT_EQ(race.GetParameterString("type"), "");
}

TEST(RunSettingsModel, SingleCarQualifyingFixesItsSettings) {
    CModifyRun run;
    run.SetFlags(kRunFlagCountDuringYellow);
    run.SetRaceTime(10 * 60 * kSecond);
    CRunSettingsModel model = OpenInPlace(run);
    // Chosen before the row changes, so the staggered start found after Apply() must come from the
    // single-car row and not from this choice.
    model.startRow = CRunSettingsModel::StartFirstPassing;
    model.SelectTypeRow(CRunSettingsModel::RowSingleCar);
    EXPECT_FALSE(model.IsRuleComboEnabled());
    EXPECT_FALSE(model.IsFinishComboEnabled());
    EXPECT_FALSE(model.IsStartMethodEnabled());
    EXPECT_FALSE(model.IsFinishTimeEnabled());
    EXPECT_EQ(model.GetMinimumLaps(), 1);
    EXPECT_EQ(model.GetFinishMode(), CRunSettingsModel::FinishLaps);
    // The rule itself is fixed, but its value can still be edited.
    EXPECT_TRUE(model.IsValueEditShown());
    ASSERT_TRUE(model.Apply());

    EXPECT_EQ(run.GetRunType(), kRunTypeQualifying);
    // The mask leaves out the other bits, such as the yellow one set above, and checks that the
    // staggered start is stored without the green flag start.
    EXPECT_EQ(run.GetFlags() & (kRunFlagSingleCarQualifying | kRunFlagStaggeredStart | kRunFlagStartOnGreen),
              kRunFlagSingleCarQualifying | kRunFlagStaggeredStart);
    // The row brings 3 laps of its own, although the minimum it accepts is 1. The ten minutes set
    // at the start are dropped, because a finish by laps stores no time.
    EXPECT_EQ(run.GetRaceLaps(), 3);
    EXPECT_EQ(run.GetRaceTime(), QRVTIME_NONE);
    EXPECT_EQ(run.GetParameterString("type"), "position");
    EXPECT_EQ(run.GetParameterString("maxpos"), "30");

    // Back to a plain qualifying: the combos open again, the bit goes, no default run means a
    // start on the green flag.
    model.SelectTypeRow(CRunSettingsModel::RowQualify);
    EXPECT_TRUE(model.IsRuleComboEnabled());
    // Leaving the single-car row doesn't bring back the StartFirstPassing chosen before it.
    EXPECT_EQ(model.startRow, CRunSettingsModel::StartGreenFlag);
    ASSERT_TRUE(model.Apply());
    EXPECT_EQ(run.GetFlags() & (kRunFlagSingleCarQualifying | kRunFlagStartOnGreen), kRunFlagStartOnGreen);
}

TEST(RunSettingsModel, FinishModesStoreOnlyWhatTheyName) {
    const INT64 tenMinutes = 10 * 60 * kSecond;
    struct Case {
        const char* name;
        int mode;
        INT64 time;
        const char* laps;
        QRVTIME storedTime;
        WORD storedLaps;
        int reopened;
    };
    // Each mode stores only its own parts: FinishLaps with ten minutes entered still stores
    // QRVTIME_NONE. Laps that are zero, negative or unreadable become kNoRaceLaps; "-4" must not
    // wrap round into a large WORD. The run then opens in the mode that is left: time with "0"
    // laps comes back as FinishTime, and laps of "-4" as FinishNone.
    const Case cases[] = {
        {"none", CRunSettingsModel::FinishNone, tenMinutes, "5", QRVTIME_NONE, kNoRaceLaps,
         CRunSettingsModel::FinishNone},
        {"laps with a time entered", CRunSettingsModel::FinishLaps, tenMinutes, "5", QRVTIME_NONE, 5,
         CRunSettingsModel::FinishLaps},
        {"time", CRunSettingsModel::FinishTime, tenMinutes, "5", tenMinutes, kNoRaceLaps,
         CRunSettingsModel::FinishTime},
        {"time and laps", CRunSettingsModel::FinishTimeAndLaps, tenMinutes, "12", tenMinutes, 12,
         CRunSettingsModel::FinishTimeAndLaps},
        {"time and zero laps", CRunSettingsModel::FinishTimeAndLaps, tenMinutes, "0", tenMinutes, kNoRaceLaps,
         CRunSettingsModel::FinishTime},
        {"negative laps", CRunSettingsModel::FinishLaps, 0, "-4", QRVTIME_NONE, kNoRaceLaps,
         CRunSettingsModel::FinishNone},
        {"laps that are no number", CRunSettingsModel::FinishLaps, 0, "abc", QRVTIME_NONE, kNoRaceLaps,
         CRunSettingsModel::FinishNone},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CModifyRun run;
        CRunSettingsModel model = OpenInPlace(run);
        model.SetFinishMode(row.mode);
        EXPECT_EQ(model.IsAndShown(), row.mode == CRunSettingsModel::FinishTimeAndLaps);
        model.finishTime = row.time;
        model.finishLaps = row.laps;
        ASSERT_TRUE(model.Apply());
        EXPECT_EQ(run.GetRaceTime(), row.storedTime);
        EXPECT_EQ(run.GetRaceLaps(), row.storedLaps);
        EXPECT_EQ(OpenInPlace(run).GetFinishMode(), row.reopened);
    }
}

TEST(RunSettingsModel, StartMethodsAndCountingBits) {
    struct Case {
        const char* name;
        WORD before;
        int startRow;
        bool countFirst;
        bool noRaceTimeRed;
        WORD after;
    };
    // kRunFlagCountDuringYellow is in every result though no case starts with it: Apply() adds it.
    // The start bits are replaced, not added to: "first passing" clears both, and "staggered" also
    // loses the first-passing count because countFirst is false.
    const Case cases[] = {
        {"first passing", kRunFlagStartOnGreen | kRunFlagStaggeredStart, CRunSettingsModel::StartFirstPassing,
         false, false, kRunFlagCountDuringYellow},
        {"green flag", 0, CRunSettingsModel::StartGreenFlag, true, false,
         kRunFlagCountDuringYellow | kRunFlagStartOnGreen | kRunFlagCountFirstPassing},
        {"staggered", kRunFlagCountFirstPassing, CRunSettingsModel::StartStaggered, false, true,
         kRunFlagCountDuringYellow | kRunFlagStaggeredStart | kRunFlagNoRaceTimeDuringRed},
        // Bits the dialog does not own go back as they were.
        {"others kept", kRunFlagHasData | kRunFlagSynchronisedTime, CRunSettingsModel::StartFirstPassing,
         false, false, kRunFlagCountDuringYellow | kRunFlagHasData | kRunFlagSynchronisedTime},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CModifyRun run;
        run.SetFlags(row.before);
        CRunSettingsModel model = OpenInPlace(run);
        // Set after opening, since Open() fills these fields from the stored flags.
        model.startRow = row.startRow;
        model.countFirstPassing = row.countFirst;
        model.noRaceTimeDuringRed = row.noRaceTimeRed;
        ASSERT_TRUE(model.Apply());
        // Compares the whole word, so a stray or lost bit fails the case.
        EXPECT_EQ(run.GetFlags(), row.after);
    }
    // Opening: with both start bits stored, the green flag wins.
    CModifyRun both;
    both.SetFlags(kRunFlagStartOnGreen | kRunFlagStaggeredStart);
    EXPECT_EQ(OpenInPlace(both).startRow, CRunSettingsModel::StartGreenFlag);
}

TEST(RunSettingsModel, AnInPlaceCopyKeepsItsNameAndStart) {
    CModifyRun run;
    run.SetName("Heat 1");
    run.SetShortName("H1");
    run.SetDate(1'700'003'600);
    run.SetMinimumLapTime(40 * kSecond);
    CRunSettingsModel model = OpenInPlace(run);
    EXPECT_TRUE(model.IsInPlace());
    EXPECT_FALSE(model.IsNextShown());
    EXPECT_EQ(model.name, "Heat 1");
    EXPECT_EQ(model.shortName, "H1");
    // The run's own date is shown, not the time handed to Open().
    EXPECT_EQ(model.start, 1'700'003'600u);
    EXPECT_EQ(model.minimumLapTime, 40 * kSecond);
    model.name = "Heat 2";
    // Six characters go in and three are stored: "H2LONG" ends as "H2L".
    model.shortName = "H2LONG";
    // Zero means no minimum: it is stored as QRVTIME_NONE, not as a time of 0, and replaces the 40
    // seconds set before.
    model.minimumLapTime = 0;
    ASSERT_TRUE(model.Apply());
    EXPECT_EQ(run.GetName(), "Heat 2");
    EXPECT_EQ(run.GetShortName(), "H2L");
    EXPECT_EQ(run.GetMinimumLapTime(), QRVTIME_NONE);
}

}  // namespace run_settings_test
