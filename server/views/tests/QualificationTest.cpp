// The classification rules on plain entries: thresholds, rounding, the rows left out of the
// top-x average, the status rule at the end of the order and the title of group 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "kernel/Format.h"
#include "server/views/Qualification.h"

namespace qualification_test {

// Times here count microseconds, so 66 s is 66,000,000. Cases that need a finer step write
// milliseconds times 1000: 62050 * 1000 is 62.05 s.
constexpr QRVTIME kSecond = 1000000;

// Leaves group alone, so the value a test compares is the one Qualify left there. The default
// status keeps the trailing-status rule out of a case unless the case asks for it.
SQualificationEntry Entry(QRVTIME best, int laps, WORD position, int status = kCompetitorActive) {
    SQualificationEntry entry;
    entry.bestLap = best;
    entry.laps = laps;
    entry.position = position;
    entry.status = status;
    return entry;
}

// Keeps the order of the entries, so a single comparison checks the whole classification and a
// failure prints every row's group.
std::vector<DWORD> Groups(const std::vector<SQualificationEntry>& entries) {
    std::vector<DWORD> groups;
    for (const SQualificationEntry& entry : entries)
        groups.push_back(entry.group);
    return groups;
}

// Looked up when a case is built, so the expected titles follow the program's texts instead of
// fixing one wording.
std::string Laps() {
    return CProgramContext::Translate("lgHeader_Laps");
}

// Filled by position in the case table: a new field belongs at the end with a default, or the
// existing cases would shift.
struct RuleCase {
    const char* name;
    // Empty means a run without a rule. Values are text, as the run stores them, which is how a
    // fraction such as 103.5 gets in.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<SQualificationEntry> entries;
    // One expected group for each entry, in the same order: 1 is classified, 0 is not.
    std::vector<DWORD> groups;
    std::string suffix;  // what follows the base text
    // Cases that leave this out run with the default options. With both flags false, 75 % of 10
    // laps under lapsdown gives 8 instead of 7, and minlaps and minbestlaptime let everyone in and
    // add nothing to the title.
    SQualificationOptions options = {};
};

// Checks the groups and the title from the same call, so the limit that is applied and the limit
// that is shown cannot drift apart.
TEST(QualificationTest, RulesClassifyByTheirThresholdsAndSayItInTheTitle) {
    // A row with this value misses a best lap limit, as row 4 does under bestlaptime. When the
    // leader has it there is no limit to work out, and everyone is classified.
    const QRVTIME none = QRVTIME_NONE;
    // Best laps 60 s, 62 s, 70 s, none; laps 10, 9, 7, 0; positions 1-4.
    const std::vector<SQualificationEntry> field = {Entry(60 * kSecond, 10, 1), Entry(62 * kSecond, 9, 2),
                                                    Entry(70 * kSecond, 7, 3), Entry(none, 0, 4)};
    // A row exactly on a time or lap limit is in: 62 s passes a limit of 62 s, and 9 laps pass 90
    // % of 10. Position is the exception: maxpos 3 already leaves out the third row, which is why
    // its title reads as "from" that position. The top-x title gives the number of rows averaged,
    // not the number asked for: 2 for a topx of 99 in a field of two.
    const std::vector<RuleCase> cases = {
        {"no rule", {}, field, {1, 1, 1, 1}, ""},
        {"unknown rule", {{"type", "fastest"}}, field, {1, 1, 1, 1}, ""},
        // 110 % of 60 s is 66 s.
        {"bestlaptime",
         {{"type", "bestlaptime"}, {"percentage", "110"}},
         field,
         {1, 1, 0, 0},
         " (110% = " + TimeToString(66 * kSecond, true, 3) + ")"},
        {"bestlaptime without percentage", {{"type", "bestlaptime"}}, field, {1, 1, 1, 1}, ""},
        // The fraction a console stores decides: 103.5 % of 60 s is 62.1 s (103 % would be 61.8).
        {"bestlaptime with a fraction",
         {{"type", "bestlaptime"}, {"percentage", "103.5"}},
         {Entry(60 * kSecond, 10, 1), Entry(62050 * 1000, 9, 2), Entry(62150 * 1000, 8, 3)},
         {1, 1, 0},
         " (103.5% = " + TimeToString(62100 * 1000, true, 3) + ")"},
        // 50.5 % of 10 laps is 5.05: 6 laps (50 % would let 5 laps in).
        {"laps with a fraction",
         {{"type", "laps"}, {"percentage", "50.5"}},
         {Entry(60 * kSecond, 10, 1), Entry(61 * kSecond, 6, 2), Entry(62 * kSecond, 5, 3)},
         {1, 1, 0},
         " (50.5% = 6 " + Laps() + ")"},
        {"bestlaptime without a leader's best lap",
         {{"type", "bestlaptime"}, {"percentage", "110"}},
         {Entry(none, 3, 1), Entry(60 * kSecond, 2, 2)},
         {1, 1},
         ""},
        // Top 3 without the row that has no best lap: (60 + 70) / 2 = 65 s, 110 % = 71.5 s.
        {"bestlaptime_topx leaves out rows without best lap",
         {{"type", "bestlaptime_topx"}, {"percentage", "110"}, {"topx", "3"}},
         {Entry(60 * kSecond, 10, 1), Entry(none, 9, 2), Entry(70 * kSecond, 7, 3),
          Entry(80 * kSecond, 6, 4)},
         {1, 0, 1, 0},
         " (110% " + CProgramContext::Translate("lgLabel_Top_X") +
             " 2 = " + TimeToString(71500 * 1000, true, 3) + ")"},
        {"bestlaptime_topx beyond the field uses every row",
         {{"type", "bestlaptime_topx"}, {"percentage", "100"}, {"topx", "99"}},
         {Entry(60 * kSecond, 10, 1), Entry(66 * kSecond, 9, 2)},
         {1, 0},
         " (100% " + CProgramContext::Translate("lgLabel_Top_X") +
             " 2 = " + TimeToString(63 * kSecond, true, 3) + ")"},
        {"bestlaptime_topx absent uses the leader",
         {{"type", "bestlaptime_topx"}, {"percentage", "100"}},
         {Entry(60 * kSecond, 10, 1), Entry(61 * kSecond, 9, 2)},
         {1, 0},
         " (100% " + CProgramContext::Translate("lgLabel_Top_X") +
             " 1 = " + TimeToString(60 * kSecond, true, 3) + ")"},
        {"minbestlaptime",
         {{"type", "minbestlaptime"}, {"time", std::to_string(62 * kSecond)}},
         field,
         {1, 1, 0, 0},
         " (" + TimeToString(62 * kSecond, true, 3) + ")"},
        // 75 % of 10 laps is 7.5: at least 8 laps, or 7 rounded down.
        {"laps rounds up",
         {{"type", "laps"}, {"percentage", "75"}},
         field,
         {1, 1, 0, 0},
         " (75% = 8 " + Laps() + ")"},
        {"lapsdown rounds down",
         {{"type", "lapsdown"}, {"percentage", "75"}},
         field,
         {1, 1, 1, 0},
         " (75% = 7 " + Laps() + ")"},
        {"laps with a whole share",
         {{"type", "laps"}, {"percentage", "90"}},
         field,
         {1, 1, 0, 0},
         " (90% = 9 " + Laps() + ")"},
        {"laps without percentage classifies everyone",
         {{"type", "laps"}},
         field,
         {1, 1, 1, 1},
         " (0% = 0 " + Laps() + ")"},
        {"minlaps", {{"type", "minlaps"}, {"minlaps", "9"}}, field, {1, 1, 0, 0}, " (9 " + Laps() + ")"},
        {"position",
         {{"type", "position"}, {"maxpos", "3"}},
         field,
         {1, 1, 0, 0},
         " (" + CProgramContext::Translate("lgLabel_From_Pos") + " 3)"},
        // The driver result view's differences.
        {"no minlaps there",
         {{"type", "minlaps"}, {"minlaps", "9"}},
         field,
         {1, 1, 1, 1},
         "",
         {false, false}},
        {"no minbestlaptime there",
         {{"type", "minbestlaptime"}, {"time", "1"}},
         field,
         {1, 1, 1, 1},
         "",
         {false, false}},
        {"lapsdown rounds up there",
         {{"type", "lapsdown"}, {"percentage", "75"}},
         field,
         {1, 1, 0, 0},
         " (75% = 8 " + Laps() + ")",
         {false, false}},
    };
    for (const RuleCase& rule : cases) {
        // The checks below do not stop the loop, so each failure has to name its case.
        SCOPED_TRACE(rule.name);
        // A new run for each case, so that no parameter of the case before remains set.
        CModifyRun run;
        for (const auto& [name, value] : rule.parameters)
            run.SetParameterString(name, value);
        // Qualify writes the groups into the entries it is given, and the case itself is const.
        std::vector<SQualificationEntry> entries = rule.entries;
        const std::string title = Qualify(run, "Not yet", entries, rule.options);
        EXPECT_EQ(Groups(entries), rule.groups);
        // An empty suffix demands the base text unchanged, which is how a rule that does not apply
        // shows.
        EXPECT_EQ(title, "Not yet" + rule.suffix);
    }
}

TEST(QualificationTest, TrailingCompetitorsPlacedAtTheBottomAreNeverClassified) {
    CModifyRun run;
    run.SetParameterString("type", "laps");
    // At 0 % the lap limit is 0 and all six rows pass the rule, so a group of 0 can only come from
    // the status rule.
    run.SetParameterString("percentage", "0");
    // A did-not-start in the middle keeps the rule's group; the trailing 4, 3, 4 do not.
    std::vector<SQualificationEntry> entries = {Entry(60 * kSecond, 5, 1),
                                                Entry(61 * kSecond, 5, 2, kCompetitorDns),
                                                Entry(62 * kSecond, 5, 3),
                                                Entry(63 * kSecond, 5, 4, kCompetitorDns),
                                                Entry(64 * kSecond, 5, 5, kCompetitorDnfYes),
                                                Entry(65 * kSecond, 5, 6, kCompetitorDns)};
    Qualify(run, "", entries);
    // The walk goes up from the last row: rows 6, 5 and 4 become 0, the active row 3 ends it, and
    // row 2 is never reached.
    EXPECT_EQ(Groups(entries), (std::vector<DWORD>{1, 1, 1, 0, 0, 0}));

    // Without a rule too; a row without competitor ends the walk.
    CModifyRun plain;
    // The disqualified last row loses its group, then the walk ends at the row without competitor
    // above it.
    std::vector<SQualificationEntry> bottom = {Entry(60 * kSecond, 5, 1, -1),
                                               Entry(61 * kSecond, 5, 2, kCompetitorDqYes)};
    Qualify(plain, "", bottom);
    EXPECT_EQ(Groups(bottom), (std::vector<DWORD>{1, 0}));
    // The other way round: the last row has no competitor, so the walk ends at once and the
    // disqualified row above keeps group 1.
    std::vector<SQualificationEntry> stop = {Entry(60 * kSecond, 5, 1, kCompetitorDqYes),
                                             Entry(61 * kSecond, 5, 2, -1)};
    Qualify(plain, "", stop);
    EXPECT_EQ(Groups(stop), (std::vector<DWORD>{1, 1}));
}

// A package whose texts the test changes.
class TextsPackage : public CPackage {
public:
    using CPackage::SubstituteEnglish;
};

// Every result view asks for the text after every passing; a change of the texts shows at once,
// and a package made later (perhaps where the last one was) gives its own.
TEST(QualificationTest, TheBaseTextFollowsTheTextsOfThePackage) {
    // The second round's package may lie at the address of the first. A text remembered by address
    // alone would still be the DNF wording of round one and fail the first check of round two.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TextsPackage package;
        CPackage::SetProgramPackage(&package);
        const std::string before = NotClassifiedBaseText(nullptr);
        EXPECT_EQ(before, CProgramContext::Translate("lgLabel_NotClassified"));
        // Asked again with nothing changed, the answer must stay the same.
        EXPECT_EQ(NotClassifiedBaseText(nullptr), before);
        package.SubstituteEnglish("lgLabel_DNF", "lgLabel_NotClassified");
        const std::string after = NotClassifiedBaseText(nullptr);
        EXPECT_EQ(after, CProgramContext::Translate("lgLabel_DNF"));
        // Guards the check above: if both labels had the same text, a stale answer would pass it.
        EXPECT_NE(after, before);
        // Must come before the end of the round, where the package is destroyed while the program
        // would still point to it.
        CPackage::SetProgramPackage(nullptr);
    }
}

TEST(QualificationTest, TheBaseTextIsTheDefaultsWordingOrNotClassified) {
    // With no defaults given, the wording falls back to the translated label.
    EXPECT_EQ(NotClassifiedBaseText(nullptr), CProgramContext::Translate("lgLabel_NotClassified"));
    // A title longer than any fixed buffer the texts once had stays whole.
    CModifyRun run;
    run.SetParameterString("type", "position");
    run.SetParameterString("maxpos", "2");
    std::vector<SQualificationEntry> entries = {Entry(1, 1, 1)};
    // The parentheses matter: they ask for 300 copies of x, while braces would be read as a list
    // of characters.
    const std::string base(300, 'x');
    EXPECT_EQ(Qualify(run, base, entries),
              base + " (" + CProgramContext::Translate("lgLabel_From_Pos") + " 2)");
}

}  // namespace qualification_test
