/*
 * Checks how a CChampionship is written as XML and read back, by setting it up or loading it from
 * text and then comparing saved text, getters and row order. LoadInto reads into an object that
 * already holds values, so a test can see what a reading replaces and what it leaves alone;
 * fx::Load hands over a new object, which the tests check for null first. fx::SaveText serves as a
 * fingerprint of the state. The walks over rounds and points rows keep their place inside the
 * championship, so a GetHead call starts each of them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/XmlDocument.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "kernel/QRVException.h"

namespace fx = championship_fixture;

namespace championship_document_test {

// Reads `text` into `championship`; answers what Load answered.
bool LoadInto(CChampionship& championship, const std::string& text) {
    // The document is gone when this function returns, so whatever a test reads afterwards has to
    // be held by the championship itself.
    CXmlDocument document;
    // The outcome of the parse is not looked at here. A text that does not parse is expected to
    // show up as false from Load, which the test of broken texts relies on.
    document.DocumentParse(text);
    return championship.Load(document);
}

TEST(ChampionshipDocumentTest, ANewChampionshipWritesItsDefaults) {
    // No validcount is expected in the text, because the default validmethod "all" does not write
    // one.
    CChampionship championship(1, -1);
    EXPECT_EQ(
        fx::SaveText(championship),
        "<championship id=\"\" name=\"\" season=\"\" class=\"\" duplicate=\"noclass\" sort=\"mostpoints\" "
        "tie=\"mostrunswon\" validmethod=\"all\" viewmode=\"viewevent\">\r\n"
        "<footer1/>\r\n<footer2/>\r\n<footer3/>\r\n</championship>\r\n");
    // A document that has its top-level element already is refused, not written into.
    CXmlDocument taken;
    // Any top-level element will do to make Save throw. The comparison afterwards shows that the
    // refusal comes before anything is added.
    taken.ElementAdd("other");
    EXPECT_EQ(fx::OuterTraceOfThrow([&] { championship.Save(taken); }), "CChampionship::Save()");
    EXPECT_EQ(taken.DocumentGet(), "<other/>\r\n");
}

// One loop covers all five options through member pointers: set a code, save, look for the name,
// read it back, save again. A new option code needs its name added to the table at the right
// place, or it goes untested.
TEST(ChampionshipDocumentTest, EveryOptionIsWrittenByNameAndReadBack) {
    struct Option {
        const char* attribute;
        void (CChampionship::*set)(int);
        int (CChampionship::*get)() const;
        // The position in this list is the numeric code: for "tie", code 2 must be written as
        // "lastrun".
        std::vector<const char*> names;
    };
    const Option options[] = {
        {"sort", &CChampionship::SetSort, &CChampionship::GetSort, {"mostpoints", "lesspoints"}},
        {"tie",
         &CChampionship::SetTie,
         &CChampionship::GetTie,
         {"mostrunswon", "mostroundswon", "lastrun", "lastround"}},
        {"duplicate",
         &CChampionship::SetDuplicate,
         &CChampionship::GetDuplicate,
         {"no", "noclass", "driverregistration", "name"}},
        {"validmethod",
         &CChampionship::SetValidMethod,
         &CChampionship::GetValidMethod,
         {"all", "validruns", "validevents"}},
        {"viewmode",
         &CChampionship::SetViewMode,
         &CChampionship::GetViewMode,
         {"viewevent", "viewrun", "viewrunevent"}},
    };
    for (const auto& option : options) {
        for (int code = 0; code < static_cast<int>(option.names.size()); ++code) {
            SCOPED_TRACE(std::string(option.attribute) + " " + option.names[static_cast<std::size_t>(code)]);
            CChampionship written(1, 5);
            (written.*option.set)(code);
            // Set for every option, not just validmethod, to show that a count held in the object
            // stays out of the text as long as the method does not use it.
            written.SetValidCount(3);
            const std::string text = fx::SaveText(written);
            EXPECT_NE(text.find(std::string(option.attribute) + "=\"" +
                                option.names[static_cast<std::size_t>(code)] + "\""),
                      std::string::npos);
            // True only while the loop is on validmethod with "validruns" (1) or "validevents"
            // (2). For the other options validmethod keeps its default, code 0, and the count must
            // be missing.
            const bool counts = written.GetValidMethod() == 1 || written.GetValidMethod() == 2;
            EXPECT_EQ(text.find("validcount=\"3\"") != std::string::npos, counts);
            // Read into an object whose option holds another code.
            CChampionship read(2, 6);
            (read.*option.set)((code + 1) % static_cast<int>(option.names.size()));
            // The target was given the next code, wrapping round: for validmethod code 2 it starts
            // at (2 + 1) % 3 = 0. A reading that ignored the attribute would therefore leave a
            // wrong code behind.
            ASSERT_TRUE(LoadInto(read, text));
            EXPECT_EQ((read.*option.get)(), code);
            // Without the attribute the count stays at the 0 of a new object, although the writer
            // held 3.
            EXPECT_EQ(read.GetValidCount(), counts ? 3 : 0);
            EXPECT_EQ(fx::SaveText(read), text);
        }
    }
    // A code without a name is held but not written.
    CChampionship odd(1, 1);
    // Sort has names for 0 and 1 only, so 7 must make the whole attribute disappear rather than
    // appear empty or as a number.
    odd.SetSort(7);
    EXPECT_EQ(fx::SaveText(odd).find("sort="), std::string::npos);
}

// Options and texts behave differently when the document is silent: an option keeps its code, a
// text is emptied. The valid count depends on the method that was read along with it.
TEST(ChampionshipDocumentTest, ReadingKeepsWhatTheDocumentDoesNotSay) {
    struct Case {
        const char* name;
        const char* document;
        // Set before the reading; the next three are expected after it.
        int sortBefore, duplicateBefore, validcountBefore;
        int sort, duplicate, validcount;
    };
    // The names are matched by exact case: "MostPoints" would turn sort 1 into 0 if case were
    // ignored, but 1 stays. For the count, "validruns" without the attribute turns 4 into 0, while
    // "all" leaves 4 alone even with a 9 in the document. A negative count is taken as it stands.
    const Case cases[] = {
        {"other case keeps the code", "<championship sort=\"MostPoints\"/>", 1, 1, 0, 1, 1, 0},
        {"unknown name keeps the code", "<championship sort=\"best\"/>", 0, 1, 0, 0, 1, 0},
        {"no duplicate keeps 3", "<championship/>", 0, 3, 0, 0, 3, 0},
        {"no validcount under validruns reads 0", "<championship validmethod=\"validruns\"/>", 0, 1, 4, 0, 1,
         0},
        {"validcount under all is not read", "<championship validmethod=\"all\" validcount=\"9\"/>", 0, 1, 4,
         0, 1, 4},
        {"negative validcount", "<championship validmethod=\"validevents\" validcount=\"-2\"/>", 0, 1, 0, 0,
         1, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChampionship championship(1, 1);
        championship.SetSort(c.sortBefore);
        championship.SetDuplicate(c.duplicateBefore);
        championship.SetValidCount(c.validcountBefore);
        // Gives the missing name attribute something to overwrite; on an empty name the check
        // below would prove nothing.
        championship.SetName("old");
        ASSERT_TRUE(LoadInto(championship, c.document));
        EXPECT_EQ(championship.GetSort(), c.sort);
        EXPECT_EQ(championship.GetDuplicate(), c.duplicate);
        EXPECT_EQ(championship.GetValidCount(), c.validcount);
        EXPECT_EQ(championship.GetName(), "");  // the texts read as empty
    }
    CChampionship fresh(1, 1);
    ASSERT_TRUE(LoadInto(fresh, "<championship/>"));
    EXPECT_EQ(fresh.GetDuplicate(), CChampionship::kDuplicateNoClass);
}

// The order of the children matters. Each footer is looked for after the last one found, a footer
// that is not found leaves the place unchanged, and rounds are collected from where the footers
// ended.
TEST(ChampionshipDocumentTest, FootersAndRoundsAreSearchedOnFromTheLastFooterFound) {
    struct Case {
        const char* name;
        const char* children;
        const char* footer1;
        const char* footer2;
        const char* footer3;
        std::vector<std::string> rounds;
    };
    // In "footer3 before footer1" the search finds footer1 as the second child and goes on from
    // there, so the earlier footer3 is passed over and "keep3" stays. In "only footer2" the round
    // "early" lies before the place reached and is lost, while "late" is read. Other elements,
    // such as x, are skipped.
    const Case cases[] = {
        {"in order",
         "<footer1>a</footer1><footer2>b</footer2><footer3>c &amp; d</footer3><round name=\"R\"/>",
         "a",
         "b",
         "c & d",
         {"R"}},
        {"footer3 before footer1", "<footer3>c</footer3><footer1>a</footer1>", "a", "keep2", "keep3", {}},
        {"only footer2",
         "<round name=\"early\"/><footer2>b</footer2><round name=\"late\"/>",
         "keep1",
         "b",
         "keep3",
         {"late"}},
        {"round before footer3",
         "<footer1>a</footer1><round name=\"early\"/><footer3>c</footer3><round name=\"late\"/>",
         "a",
         "keep2",
         "c",
         {"late"}},
        {"no footers",
         "<round name=\"one\"/><x/><round name=\"two\"/>",
         "keep1",
         "keep2",
         "keep3",
         {"one", "two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChampionship championship(1, 1);
        championship.SetFooter1("keep1");
        championship.SetFooter2("keep2");
        championship.SetFooter3("keep3");
        // No case expects this round afterwards, not even the one without rounds in its text: a
        // reading replaces the list, it does not add to it.
        championship.RoundGetNew()->name = "replaced";
        ASSERT_TRUE(LoadInto(championship, std::string("<championship>") + c.children + "</championship>"));
        EXPECT_EQ(championship.GetFooter1(), c.footer1);
        EXPECT_EQ(championship.GetFooter2(), c.footer2);
        EXPECT_EQ(championship.GetFooter3(), c.footer3);
        std::vector<std::string> rounds;
        for (CRound* round = championship.RoundGetHead(); round != nullptr;
             round = championship.RoundGetNext())
            rounds.push_back(round->GetName());
        EXPECT_EQ(rounds, c.rounds);
    }
}

TEST(ChampionshipDocumentTest, ABrokenTextChangesNothingAndAForeignDocumentEmpties) {
    const std::string good =
        fx::Document(R"(sort="lesspoints" validmethod="validruns" validcount="2")", fx::ThreeRounds());
    auto championship = fx::Load(good);
    ASSERT_NE(championship, nullptr);
    // Makes sure there are rows to lose; with none, the checks after each broken text would pass
    // for nothing.
    ASSERT_EQ(championship->PointsRowGetCount(), 4);
    const std::string saved = fx::SaveText(*championship);

    // Every cut of the document, and some damaged ones, are refused without a change.
    std::vector<std::string> broken = {"",
                                       "   ",
                                       "<championship",
                                       "<championship></round></championship>",
                                       "<championship name=\"a\"><round></championship>",
                                       "<championship/><second/>",
                                       "<a><b></a>"};
    // Each cut lacks at least the last three characters. A text that lost no more than a closing
    // line break would still be a whole document and would rightly be accepted.
    for (std::size_t cut = 1; cut + 2 < good.size(); cut += 7)
        broken.push_back(good.substr(0, cut));
    // The same object takes every broken text in turn, so a small change made by one of them would
    // still show in the comparisons that follow.
    for (const auto& text : broken) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(LoadInto(*championship, text));
        EXPECT_EQ(fx::SaveText(*championship), saved);
        EXPECT_EQ(championship->PointsRowGetCount(), 4);
    }

    // Well formed but no championship: no rounds, no rows, the options as they were.
    EXPECT_TRUE(LoadInto(*championship, "<round name=\"x\"/>"));
    EXPECT_EQ(championship->RoundGetCount(), 0);
    EXPECT_EQ(championship->PointsRowGetCount(), 0);
    EXPECT_EQ(championship->PointsRowGetHead(), nullptr);
    EXPECT_EQ(championship->GetSort(), CChampionship::kSortLessPoints);
    // The name survives here, whereas an empty championship element would blank it: with another
    // top-level element the attributes are not read at all.
    EXPECT_EQ(championship->GetName(), "Cup");
}

TEST(ChampionshipDocumentTest, RoundsAreAddedFoundAndDeleted) {
    CChampionship championship(1, 1);
    CRound* a = championship.RoundGetNew();
    CRound* b = championship.RoundGetNew();
    EXPECT_EQ(championship.RoundGetCount(), 2);
    // Indexes run from 0, so with two rounds -1 and 2 are the nearest ones outside. They answer
    // null instead of throwing.
    EXPECT_EQ(championship.RoundGetAt(-1), nullptr);
    EXPECT_EQ(championship.RoundGetAt(2), nullptr);
    EXPECT_EQ(championship.RoundGetAt(1), b);
    EXPECT_EQ(championship.RoundGetHead(), a);
    EXPECT_EQ(championship.RoundGetNext(), b);
    EXPECT_EQ(championship.RoundGetNext(), nullptr);
    EXPECT_TRUE(championship.RoundDelete(a));
    // The championship no longer holds this round, and a round it does not hold is answered with
    // false.
    EXPECT_FALSE(championship.RoundDelete(a));
    EXPECT_EQ(championship.RoundGetHead(), b);
}

// Rows are counted from 1 in MoveRowUp. The first row and a number past the end are ignored, while
// zero and negative numbers throw; none of these may alter the order or the solvers.
TEST(ChampionshipDocumentTest, MoveRowUpSwapsAndNumbersTheTieOfTheMovedRow) {
    // A 10, B 8, C 8, D 8 points, and E 8.0000001, which is not equal; the tie rules cannot
    // separate B, C and D, so their numbers order them.
    const std::vector<fx::Round> rounds = {{"One",
                                            1,
                                            {{"A", "X", 1, {{1, 10, 0}}, "", "", "", 5},
                                             {"B", "X", 0, {{1, 8, 0}}},
                                             {"C", "X", 0, {{1, 8, 0}}},
                                             {"D", "X", 0, {{1, 8, 0}}},
                                             {"E", "X", 0, {{1, 8.0000001, 0}}}}}};
    auto championship = fx::Load(fx::Document("", rounds));
    ASSERT_NE(championship, nullptr);
    // Writes each row as its number directly followed by its solver, so "C1" is competitor C with
    // solver 1, and one comparison covers both order and solvers.
    const auto order = [&] {
        std::string text;
        for (CPointsRow* row = championship->PointsRowGetHead(); row != nullptr;
             row = championship->PointsRowGetNext())
            text += row->GetNo() + std::to_string(row->GetTieSolver()) + " ";
        return text;
    };
    ASSERT_EQ(order(), "A5 E0 B0 C0 D0 ");
    championship->MoveRowUp(1);
    championship->MoveRowUp(6);
    EXPECT_EQ(order(), "A5 E0 B0 C0 D0 ");
    EXPECT_EQ(fx::OuterTraceOfThrow([&] { championship->MoveRowUp(0); }), "CChampionship::MoveRowUp()");
    EXPECT_EQ(fx::OuterTraceOfThrow([&] { championship->MoveRowUp(-3); }), "CChampionship::MoveRowUp()");
    EXPECT_EQ(order(), "A5 E0 B0 C0 D0 ");

    // Row 4 is C in the order A, E, B, C, D. After the swap the whole tie is numbered from 1 in
    // its new order, D included, while A keeps its 5 and E its 0 because neither belongs to that
    // tie.
    championship->MoveRowUp(4);  // C above B
    EXPECT_EQ(order(), "A5 E0 C1 B2 D3 ");
    // The solvers are stored with the rounds and decide the next calculation.
    auto reread = fx::Load(fx::SaveText(*championship));
    ASSERT_NE(reread, nullptr);
    std::string text;
    for (CPointsRow* row = reread->PointsRowGetHead(); row != nullptr; row = reread->PointsRowGetNext()) {
        text += row->GetNo() + std::to_string(row->GetTieSolver()) + " ";
        if (row->GetNo() == "C" || row->GetNo() == "B") {
            // Both still answer the same tie position after the reading, so it is the solver, 1
            // before 2, that puts C above B.
            EXPECT_EQ(row->GetTiePos(), 1);
            EXPECT_EQ(row->GetTiePosSolved(), 0);
        }
    }
    // E's points were stored as "8" ("%g"): now tied without a solver, it falls to its number.
    EXPECT_EQ(text, "A5 C1 B2 D3 E0 ");
}

// A computer with a decimal comma wrote its points that way; the model reads both separators and
// always writes a point, whatever the locale of the computer it runs on.
TEST(ChampionshipDocumentTest, PointsKeepTheirMeaningAcrossDecimalSeparators) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    // A null locale only asks for the current one. The answer is copied because later setlocale
    // calls may overwrite the text it points to.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    // Once one name is accepted, the || stops further calls, so the first installed locale stays
    // in force for the rest of the test.
    for (const char* name : commaLocales)
        comma = comma || std::setlocale(LC_NUMERIC, name) != nullptr;
    const std::string text =
        "<championship><round><result id=\"1\"/><result id=\"2\"/>"
        "<competitor no=\"3\"><resultrow id=\"1\" points=\"12,5\"/><resultrow id=\"2\" "
        "points=\"7.25\"/></competitor>"
        "</round></championship>";
    auto championship = fx::Load(text);
    ASSERT_NE(championship, nullptr);
    // 12.5 + 7.25. Taking only the locale's own separator would cut one value short: 12.5 + 7 =
    // 19.5 under a comma, 12 + 7.25 = 19.25 under a point.
    EXPECT_DOUBLE_EQ(championship->PointsRowGetHead()->GetTotalPoints(true), 19.75);
    const std::string saved = fx::SaveText(*championship);
    EXPECT_NE(saved.find("points=\"12.5\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("points=\"7.25\""), std::string::npos) << saved;
    EXPECT_NE(championship->ExportToXML().find("total=\"19.75\""), std::string::npos);
    // The locale belongs to the whole process, so it is put back for the tests that run later, and
    // only after saving and exporting have both been tried under the comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!comma)
        std::printf("no locale with a decimal comma is installed; read and written under \"%s\"\n",
                    previous.c_str());
}

}  // namespace championship_document_test
