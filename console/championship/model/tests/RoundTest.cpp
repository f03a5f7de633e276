/*
 * Checks how a round and its competitors are read from XML, written back, filtered by class and
 * walked through. ReadRound and WriteRound are the two halves of a round trip; some tests load or
 * save a single competitor in the same way, with the document first placed on the matching
 * element. Entries and result rows are created by their owner through the GetNew methods and
 * handed out as plain pointers, which end with a delete. Each list also has one cursor, which
 * GetHead sets and GetNext without an argument moves.
 */
#include "console/championship/model/Round.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/XmlDocument.h"

namespace round_test {

// A round read from the text of one "round" element.
void ReadRound(const std::string& text, CRound& round) {
    CXmlDocument document;
    // ASSERT_TRUE works only in a function returning void, so the round is filled through a
    // reference and not returned.
    ASSERT_TRUE(document.DocumentParse(text)) << document.ErrorGet();
    ASSERT_TRUE(document.ElementFind("round"));
    round.Load(document);
}

std::string WriteRound(const CRound& round) {
    CXmlDocument document;
    // Save fills the element the document stands on and does not create it, so "round" has to be
    // added first.
    document.ElementAdd("round");
    round.Save(document);
    return document.DocumentGet();
}

// Stored documents rely on each of these readings.
TEST(RoundTest, ReadsTheLenientFormsOfStoredDocuments) {
    CRound round;
    ReadRound(
        "<round name=\"Spring\">"
        "<result name=\"Round\" id=\"4\"/>"  // no short name: first two characters
        "<result name=\"R\"/>"               // one character; no id: 0, not -1
        "<result shortname=\"\"/>"           // empty name: empty short name
        "<competitor no=\"7\" tiesolver=\"\" position=\"2\">"
        "<resultrow id=\"4\" points=\"12,5\"/>"  // decimal comma; no qualified: 1; no position: 0
        "<resultrow id=\"0\" points=\" 7.25x\" qualified=\"-1\" position=\"3\"/>"
        "<resultrow id=\"9\" points=\"abc\" qualified=\"0\"/>"
        "<resultrow id=\"8\" points=\"nan\" qualified=\"\"/>"
        "<resultrow id=\"10\" points=\"1e999\" qualified=\"2\"/>"
        "</competitor>"
        "<competitor no=\"8\" tiesolver=\"3\"/>"
        "</round>",
        round);
    // A result without a name or an id still counts, so all three are kept in the order of the
    // text.
    ASSERT_EQ(round.ResultGetCount(), 3);
    EXPECT_EQ(round.ResultGetAt(0)->GetShortName(), "Ro");
    EXPECT_EQ(round.ResultGetAt(0)->id, 4);
    EXPECT_EQ(round.ResultGetAt(1)->GetShortName(), "R");
    EXPECT_EQ(round.ResultGetAt(1)->id, 0);
    EXPECT_EQ(round.ResultGetAt(2)->GetShortName(), "");
    EXPECT_EQ(round.ResultGetAt(3), nullptr);
    EXPECT_EQ(round.ResultGetAt(-1), nullptr);

    ASSERT_EQ(round.CompetitorGetCount(), 2);
    CCompetitor* seven = round.CompetitorGetAt(0);
    // On a fresh entry the empty attribute leaves the starting value 0.
    EXPECT_EQ(seven->tiesolver, 0);
    EXPECT_EQ(seven->position, 2);
    struct Expected {
        int id;
        double points;
        int position;
        int qualified;
    };
    // One line for each "resultrow" above. "12,5" gives 12.5, and " 7.25x" gives 7.25 because the
    // blank and the trailing letter are ignored. Text that is no number, "nan" and the overflowing
    // "1e999" all give 0. A qualified of -1 or empty becomes 1, while 0 and 2 stay as written.
    const Expected rows[] = {
        {4, 12.5, 0, 1}, {0, 7.25, 3, 1}, {9, 0.0, 0, 0}, {8, 0.0, 0, 1}, {10, 0.0, 0, 2}};
    // The count is asserted first because the loop uses each row without testing for null.
    ASSERT_EQ(seven->ResultGetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CCompetitorResult* row = seven->ResultGetAt(i);
        EXPECT_EQ(row->id, rows[i].id);
        EXPECT_DOUBLE_EQ(row->points, rows[i].points);
        EXPECT_EQ(row->position, rows[i].position);
        EXPECT_EQ(row->qualified, rows[i].qualified);
    }
    // The last row has 2, and the flag is passed on as it is, not reduced to 0 or 1.
    EXPECT_EQ(seven->IsQualified(), 2);
    EXPECT_EQ(round.CompetitorGetAt(1)->tiesolver, 3);
    EXPECT_EQ(round.CompetitorGetAt(1)->IsQualified(), 0);  // no rows

    // A tie solver already held stays when the attribute is empty.
    CCompetitor entry;
    // Load runs here on an entry that already has a value, unlike the fresh entries above, so
    // "left alone" and "set to 0" can be told apart.
    entry.tiesolver = 5;
    CXmlDocument document;
    ASSERT_TRUE(document.DocumentParse("<competitor tiesolver=\"\"/>"));
    ASSERT_TRUE(document.ElementFind("competitor"));
    entry.Load(document);
    EXPECT_EQ(entry.tiesolver, 5);
}

// Rows are not combined: the last one alone decides, and an entry without rows is not qualified.
TEST(RoundTest, QualifiedIsTheLastRowsFlag) {
    CCompetitor entry;
    EXPECT_EQ(entry.IsQualified(), 0);
    entry.ResultGetNew(1)->qualified = 1;
    entry.ResultGetNew(2)->qualified = 0;
    EXPECT_EQ(entry.IsQualified(), 0);
    // A new row starts as qualified, so merely adding it turns the answer from 0 back to 1.
    entry.ResultGetNew(3);
    EXPECT_EQ(entry.IsQualified(), 1);
}

// Both results are read although a competitor stands between them, and that competitor is lost.
// Whoever writes a round must therefore put all the results ahead of the first competitor.
TEST(RoundTest, ACompetitorBeforeTheLastResultIsNotRead) {
    CRound round;
    ReadRound(
        "<round><result id=\"1\"/><competitor no=\"lost\"/><result id=\"2\"/>"
        "<competitor no=\"kept\"/></round>",
        round);
    EXPECT_EQ(round.ResultGetCount(), 2);
    ASSERT_EQ(round.CompetitorGetCount(), 1);
    EXPECT_EQ(round.CompetitorGetAt(0)->GetNo(), "kept");
}

TEST(RoundTest, PointsAreWrittenAsTheirShortestTextWithAPoint) {
    struct Case {
        double points;
        const char* written;
        double readBack;
    };
    // Six significant digits are written, so 1234567 becomes 1.23457e+06 and comes back as
    // 1234570. Values as small as 0.00001 are written as "0", with neither an exponent nor a minus
    // sign.
    const Case cases[] = {{12.5, "12.5", 12.5},
                          {0.0, "0", 0.0},
                          {0.00001, "0", 0.0},
                          {-3.0, "-3", -3.0},
                          {1234567.0, "1.23457e+06", 1234570.0},
                          {-0.00001, "0", 0.0},
                          {0.25, "0.25", 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        CCompetitor entry;
        entry.ResultGetNew(1)->points = c.points;
        CXmlDocument document;
        document.ElementAdd("competitor");
        entry.Save(document);
        // The closing quote is part of the search, so an expected "0" is not found in a longer
        // number such as "0.25".
        EXPECT_NE(document.DocumentGet().find(std::string("points=\"") + c.written + "\""), std::string::npos)
            << document.DocumentGet();
        CXmlDocument reread;
        ASSERT_TRUE(reread.DocumentParse(document.DocumentGet()));
        ASSERT_TRUE(reread.ElementFind("competitor"));
        CCompetitor back;
        back.Load(reread);
        ASSERT_EQ(back.ResultGetCount(), 1);
        EXPECT_DOUBLE_EQ(back.ResultGetAt(0)->points, c.readBack);
    }
}

// Fills nearly every field, writes the round, reads it into a second one and compares. Names and
// comments hold quotes, angle brackets, ampersands and bytes above 0x7F, which have to survive the
// escaping in both directions.
TEST(RoundTest, SaveAndLoadKeepEverything) {
    CRound round;
    CXmlDocument source;
    ASSERT_TRUE(source.DocumentParse(
        "<round><result name=\"Heat 1\" shortname=\"H1\" id=\"3\"/><result name=\"Final\" shortname=\"F\" "
        "id=\"7\"/></round>"));
    ASSERT_TRUE(source.ElementFind("round"));
    round.Load(source);
    // The literal is split after \xFC because "d" is a hexadecimal digit and would otherwise be
    // taken into the escape.
    round.name =
        "Grand \"Prix\" <Nord> & S\xFC"
        "d";
    round.importdate = "18.12.2026 09:30";
    round.date = "12.04.2026";
    round.description = "it's wet";
    for (int i = 0; i < 3; ++i) {
        CCompetitor* entry = round.CompetitorGetNew();
        entry->firstname = "First" + std::to_string(i);
        entry->lastname =
            "L\xE9"
            "on";
        entry->registration = "REG" + std::to_string(i);
        // The middle entry has an empty registration, so an empty text goes through the round trip
        // as well.
        entry->driverregistration = i == 1 ? "" : "DR" + std::to_string(i);
        entry->no = std::to_string(10 - i);
        entry->className = "Pro";
        entry->transponder = "1234567";
        entry->position = i + 1;
        entry->tiesolver = i;  // 0 is not written
        // Result 7 is added before result 3, the reverse of the round's order, so ResultGetAt(0)
        // further down is the "Final" row only if the entry's own order is kept.
        CCompetitorResult* row = entry->ResultGetNew(7);
        row->name = "Final";
        row->points = 25.5 - i;
        row->position = i + 1;
        row->comments = "ok & <fine>";
        row->qualified = i == 2 ? 0 : 1;
        entry->ResultGetNew(3)->points = 3;
    }
    const std::string text = WriteRound(round);
    EXPECT_EQ(text.find("tiesolver=\"0\""), std::string::npos);
    EXPECT_NE(text.find("tiesolver=\"2\""), std::string::npos);

    CRound back;
    ReadRound(text, back);
    // Equal text covers the fields not compared one by one, such as the transponder and the import
    // date, as far as they were written at all. A field that Save left out would be absent from
    // both texts, so the main ones are also compared directly.
    EXPECT_EQ(WriteRound(back), text);
    EXPECT_EQ(back.name, round.name);
    EXPECT_EQ(back.description, "it's wet");
    ASSERT_EQ(back.CompetitorGetCount(), 3);
    EXPECT_EQ(back.CompetitorGetAt(2)->tiesolver, 2);
    EXPECT_EQ(back.CompetitorGetAt(2)->ResultGetAt(0)->comments, "ok & <fine>");
    EXPECT_EQ(back.CompetitorGetAt(2)->ResultGetAt(0)->qualified, 0);
    // The third entry has i = 2, hence 25.5 - 2.
    EXPECT_DOUBLE_EQ(back.CompetitorGetAt(2)->ResultGetAt(0)->points, 23.5);
    EXPECT_EQ(back.CompetitorGetAt(0)->lastname, "L\xE9on");
}

// The filter removes entries whose class is not listed. Only if it removed something does it sort
// the rest by place and number them from 1; otherwise both the order and the gaps stay.
TEST(RoundTest, FilterClassesKeepsListedClassesAndRenumbersAfterARemoval) {
    struct Case {
        const char* name;
        std::vector<std::string> classes;
        std::vector<std::pair<std::string, int>> entries;  // class, place; numbered 0, 1, 2 ...
        std::vector<std::pair<std::string, int>> expected;
        std::string numbers;  // the entries' numbers in the new order
    };
    // In the first case "C" goes and the places 3, 2 and 5 of entries 0, 2 and 3 remain. Sorted,
    // that is 2, 0, 3 with the new places 1, 2, 3. In the last case entry 3 leads, and entries 0
    // and 2, both second, keep their order and become second and third.
    const Case cases[] = {
        {"one removed",
         {"A", "B"},
         {{"A", 3}, {"C", 1}, {"B", 2}, {"A", 5}},
         {{"B", 1}, {"A", 2}, {"A", 3}},
         "203"},
        {"none removed keeps gaps",
         {"A", "B"},
         {{"A", 3}, {"B", 7}, {"A", 5}},
         {{"A", 3}, {"B", 7}, {"A", 5}},
         "012"},
        {"empty list removes all", {}, {{"A", 1}, {"B", 2}}, {}, ""},
        {"case counts", {"Pro"}, {{"pro", 1}, {"Pro", 4}}, {{"Pro", 1}}, "1"},
        {"equal places keep their order",
         {"A"},
         {{"A", 2}, {"X", 1}, {"A", 2}, {"A", 1}},
         {{"A", 1}, {"A", 2}, {"A", 3}},
         "302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRound round;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            CCompetitor* entry = round.CompetitorGetNew();
            entry->className = c.entries[i].first;
            entry->position = c.entries[i].second;
            entry->no = std::to_string(i);
            // Gives each row a place that shows its entry's number, 40 for entry 0 and 41 for
            // entry 1, so the check below can tell whether a row was renumbered or moved to
            // another entry.
            entry->ResultGetNew(1)->position = 40 + static_cast<int>(i);
        }
        round.FilterClasses(c.classes);
        // Stops here on a wrong count, since the loop below would otherwise use a null entry.
        ASSERT_EQ(round.CompetitorGetCount(), static_cast<int>(c.expected.size()));
        std::string numbers;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const CCompetitor* entry = round.CompetitorGetAt(static_cast<int>(i));
            EXPECT_EQ(entry->GetClass(), c.expected[i].first);
            EXPECT_EQ(entry->position, c.expected[i].second);
            // Result rows are not touched.
            EXPECT_EQ(entry->ResultGetAt(0)->position, 40 + std::stoi(entry->no));
            numbers += entry->no;
        }
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(RoundTest, ListsAnswerNullOutsideAndIgnoreUnknownEntries) {
    CRound round;
    EXPECT_EQ(round.CompetitorGetNext(), nullptr);  // no walk started
    CCompetitor* a = round.CompetitorGetNew();
    CCompetitor* b = round.CompetitorGetNew();
    CCompetitor* c = round.CompetitorGetNew();
    // Belongs to no round: the lists must not find it, and deleting it must change nothing.
    CCompetitor stranger;
    EXPECT_EQ(round.CompetitorGetPrev(a), nullptr);
    EXPECT_EQ(round.CompetitorGetPrev(c), b);
    EXPECT_EQ(round.CompetitorGetNext(c), nullptr);
    EXPECT_EQ(round.CompetitorGetNext(a), b);
    EXPECT_EQ(round.CompetitorGetNext(&stranger), nullptr);
    EXPECT_EQ(round.CompetitorGetPrev(&stranger), nullptr);

    // A walk: the entry form of GetNext leaves the cursor alone.
    EXPECT_EQ(round.CompetitorGetHead(), a);
    EXPECT_EQ(round.CompetitorGetNext(b), c);
    // The cursor still stands on the first entry, although the call before asked for the one after
    // b.
    EXPECT_EQ(round.CompetitorGetNext(), b);
    round.CompetitorDelete(&stranger);
    EXPECT_EQ(round.CompetitorGetCount(), 3);
    round.CompetitorDelete(b);  // the walk goes on with the entry after it
    EXPECT_EQ(round.CompetitorGetNext(), c);
    EXPECT_EQ(round.CompetitorGetNext(), nullptr);
    // A finished walk stays finished; asking again does not start over from the head.
    EXPECT_EQ(round.CompetitorGetNext(), nullptr);
    EXPECT_EQ(round.CompetitorGetHead(), a);
    round.CompetitorDelete(a);  // also the first, under the walk
    EXPECT_EQ(round.CompetitorGetNext(), c);
    EXPECT_EQ(round.CompetitorGetNext(), nullptr);
    // The entry a pointed to was deleted above, so the variable needs a new one before it is used
    // again.
    a = round.CompetitorGetNew();

    // ResultGetNew finds before it adds.
    CCompetitorResult* row = a->ResultGetNew(4);
    // A row made in code starts with place -1, while a row read without a position gets 0, as the
    // first test shows.
    EXPECT_EQ(row->position, -1);
    EXPECT_EQ(row->qualified, 1);
    EXPECT_EQ(a->ResultGetNew(4), row);
    EXPECT_EQ(a->ResultGetCount(), 1);
    EXPECT_EQ(a->ResultFind(5), nullptr);
    EXPECT_EQ(a->ResultGetHead(), row);
    EXPECT_EQ(a->ResultGetNext(), nullptr);
}

}  // namespace round_test
