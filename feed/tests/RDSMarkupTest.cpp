// Feed tables and labels read from their markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feed/RDSLabel.h"
#include "feed/RDSTable.h"

namespace rdsmarkup_test {

using Texts = std::vector<std::string>;

// Three header cells (one an empty-element tag, all inside the template's own table) and two
// rows, the second shorter than the first.
const std::string kResultsTable =
    "<rds_table type=\"results\" showheader=\"1\" startrow=\"2\" maxrows=\"20\"><table>\n"
    "<tr><th><rds_rh type=\"lgHeader_Pos\" url=\"p.html\">Pos</rds_rh></th>"
    "<th><rds_rh type=\"lgHeader_Name\">Name &amp; team</rds_rh></th><th><rds_rh "
    "type=\"lgHeader_Laps\"/></th></tr>\n"
    "<rds_rr url=\"r1\" flags=\"f1\"><tr><td><rds_rd format=\"%d\" flags=\"b\">1</rds_rd></td>"
    "<td><rds_rd url=\"d.html\">Ann</rds_rd></td><td><rds_rd>12</rds_rd></td></tr></rds_rr>\n"
    "<rds_rr><tr><td><rds_rd>2</rds_rd></td><td><rds_rd>Bob</rds_rd></td></tr></rds_rr>\n"
    "</table></rds_table>";

// Flattens a row into its cell texts in index order, so that one comparison checks the number,
// order and content of the cells; an empty cell still adds an empty string.
Texts CellTexts(const CRDSRow& row) {
    Texts texts;
    for (int i = 0; i < row.GetCellCount(); ++i)
        texts.push_back(row.CellGetAt(i)->GetText());
    return texts;
}

Texts CellTypes(const CRDSRow& row) {
    Texts types;
    for (int i = 0; i < row.GetCellCount(); ++i)
        types.push_back(row.CellGetAt(i)->GetType());
    return types;
}

// Walks one import from the table's attributes down to single cells, then clears the rows. The
// expected lists follow the markup in kResultsTable piece by piece, so a change to that string has
// to be carried into them.
TEST(RDSTableTest, ReadsHeaderRowsCellsAndTheMarkupAroundThem) {
    CRDSTable table(4);
    ASSERT_EQ(table.RDSImport(kResultsTable), 1);
    EXPECT_EQ(table.GetTableId(), 4);
    EXPECT_EQ(table.GetType(), "results");
    EXPECT_EQ(table.GetShowHeader(), "1");
    EXPECT_EQ(table.GetStartRow(), "2");
    EXPECT_EQ(table.GetMaxRows(), "20");

    const CRDSRow& header = *table.GetHeaderRow();
    EXPECT_EQ(CellTypes(header), (Texts{"lgHeader_Pos", "lgHeader_Name", "lgHeader_Laps"}));
    // The entity comes back decoded, and the empty-element cell counts as a cell with an empty
    // text, which keeps header indexes in step with the columns.
    EXPECT_EQ(CellTexts(header), (Texts{"Pos", "Name & team", ""}));
    EXPECT_EQ(header.CellGetAt(0)->GetUrl(), "p.html");

    // Three header cells and two rows make five markers, and the literal markup around them makes
    // six pieces: eleven entries, starting and ending with markup. A row leaves just #RR# here,
    // because its inside goes into that row's own data.
    EXPECT_EQ(table.GetLayoutList(),
              (Texts{"<table>\n<tr><th>", "#RH#lgHeader_Pos", "</th><th>", "#RH#lgHeader_Name", "</th><th>",
                     "#RH#lgHeader_Laps", "</th></tr>\n", "#RR#", "\n", "#RR#", "\n</table>"}));

    ASSERT_EQ(table.GetRowCount(), 2);
    const CRDSRow& first = *table.RowGetAt(0);
    EXPECT_EQ(first.GetUrl(), "r1");
    EXPECT_EQ(first.GetFlags(), "f1");
    // The row's cells carry no type in the markup; each takes the type of the header cell at its
    // index.
    EXPECT_EQ(CellTypes(first), CellTypes(header));
    EXPECT_EQ(CellTexts(first), (Texts{"1", "Ann", "12"}));
    EXPECT_EQ(first.CellGetAt(0)->GetFormat(), "%d");
    EXPECT_EQ(first.CellGetAt(0)->GetFlags(), "b");
    EXPECT_EQ(first.CellGetAt(1)->GetUrl(), "d.html");
    // Row data follows the same pattern as the layout list: three markers between four pieces of
    // markup, seven entries.
    EXPECT_EQ(first.GetRowData(),
              (Texts{"<tr><td>", "#RD#", "</td><td>", "#RD#", "</td><td>", "#RD#", "</td></tr>"}));

    // The second row is made from the first: its missing third cell keeps the first's value.
    const CRDSRow& second = *table.RowGetAt(1);
    EXPECT_EQ(second.GetUrl(), "");
    EXPECT_EQ(CellTexts(second), (Texts{"2", "Bob", "12"}));
    // Only the missing cell falls back to the first row's content. A cell that is present starts
    // afresh, so the "%d" of the first row's cell does not carry over.
    EXPECT_EQ(second.CellGetAt(0)->GetFormat(), "");
    // The data follows the row's own markup: two markers, although the row has three cells. Code
    // that pairs markers with cells cannot take the two counts to be equal.
    EXPECT_EQ(second.GetRowData(), (Texts{"<tr><td>", "#RD#", "</td><td>", "#RD#", "</td></tr>"}));
    // Reading the second row has left the prototype as the first row made it, so later rows start
    // from the same values.
    EXPECT_EQ(CellTexts(*table.GetRowPrototype()), (Texts{"1", "Ann", "12"}));

    // An index outside 0 to count - 1 gives a null pointer, for cells and rows alike; callers that
    // dereference directly rely on a valid index.
    EXPECT_EQ(first.CellGetAt(-1), nullptr);
    EXPECT_EQ(first.CellGetAt(3), nullptr);
    EXPECT_EQ(table.RowGetAt(2), nullptr);
    EXPECT_EQ(first.CellGetAt(0)->GetViewColumnIndex(), -1);

    // Clear(false) drops the rows only.
    table.Clear(false);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetType(), "results");
    EXPECT_EQ(table.GetHeaderRow()->GetCellCount(), 3);
    EXPECT_EQ(table.GetRowPrototype()->GetCellCount(), 3);
    // The two #RR# markers stay in the layout while the row count is 0, so the number of markers
    // says nothing about the rows held at the moment.
    EXPECT_EQ(table.GetLayoutList().size(), 11u);
}

// The cases pin the rule that markup pieces outnumber markers by one, empty pieces included: even
// a table with no content has one empty piece. They also show the limits of a row: with one header
// cell, three data cells leave one value but still three markers, and a row without any data cell
// has no row data at all, not even its own markup.
TEST(RDSTableTest, OddShapesKeepTheirPieces) {
    struct Row {
        const char* name;
        std::string markup;
        Texts layout;
        Texts headerTexts;
        // The size of this list is also the expected row count, and rowData is indexed in step
        // with it, so a case has to give both lists the same length.
        std::vector<Texts> rowTexts;
        std::vector<Texts> rowData;
    } rows[] = {
        {"header cells deep in the template's markup",
         "<rds_table type=\"t\"><div><span> <rds_rh type=\"a\">A</rds_rh> </span></div></rds_table>",
         {"<div><span>", "#RH#a", "</span></div>"},
         {"A"},
         {},
         {}},
        {"spaces trimmed, tabs and line ends kept, empty pieces kept",
         "<rds_table type=\"t\">  \t<rds_rh type=\"a\"/><rds_rh type=\"b\"/>\r\n </rds_table>",
         {"\t", "#RH#a", "", "#RH#b", "\r\n"},
         {"", ""},
         {},
         {}},
        {"rows without header cells keep their row data",
         "<rds_table type=\"t\"><rds_rr><p><rds_rd>v</rds_rd></p></rds_rr><rds_rr><i/></rds_rr></rds_table>",
         {"", "#RR#", "", "#RR#", ""},
         {},
         {{}, {}},
         {{"<p>", "#RD#", "</p>"}, {}}},
        {"more cells than header cells: values dropped, markers kept",
         "<rds_table type=\"t\"><rds_rh type=\"a\">A</rds_rh><rds_rr><rds_rd>1</rds_rd><rds_rd>2</rds_rd>"
         "<rds_rd>3</rds_rd></rds_rr></rds_table>",
         {"", "#RH#a", "", "#RR#", ""},
         {"A"},
         {{"1"}},
         {{"", "#RD#", "", "#RD#", "", "#RD#", ""}}},
        {"an empty table element", "<rds_table type=\"t\"/>", {""}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRDSTable table(0);
        ASSERT_EQ(table.RDSImport(row.markup), 1);
        EXPECT_EQ(table.GetLayoutList(), row.layout);
        EXPECT_EQ(CellTexts(*table.GetHeaderRow()), row.headerTexts);
        // Stops the test on a wrong count, since the loop below uses the table's row numbers as
        // indexes into the expected lists.
        ASSERT_EQ(table.GetRowCount(), static_cast<int>(row.rowTexts.size()));
        for (int r = 0; r < table.GetRowCount(); ++r) {
            EXPECT_EQ(CellTexts(*table.RowGetAt(r)), row.rowTexts[static_cast<std::size_t>(r)]);
            EXPECT_EQ(table.RowGetAt(r)->GetRowData(), row.rowData[static_cast<std::size_t>(r)]);
        }
    }
}

// Counts the calls that reach the virtual Clear and passes each one on, so the table is really
// emptied and its state can still be checked afterwards.
class CountingTable : public CRDSTable {
public:
    CountingTable() : CRDSTable(1) {}
    void Clear(bool all) override {
        ++clears;
        CRDSTable::Clear(all);
    }
    int clears = 0;
};

TEST(RDSTableTest, RefusedMarkupLeavesTheTableCleared) {
    const char* refused[] = {
        "<rds_table type=\"t\"><rds_rh type=\"a\">",       // not well-formed
        "<table type=\"t\"><rds_rh type=\"a\"/></table>",  // no rds_table
        "<rds_table><rds_rh type=\"a\"/></rds_table>",     // no type
        "<rds_table type=\"\"/>",
        "",
    };
    for (const char* markup : refused) {
        SCOPED_TRACE(markup);
        CountingTable table;
        // A full table first: without it the checks for emptiness below would pass even if a
        // refused import cleared nothing.
        ASSERT_EQ(table.RDSImport(kResultsTable), 1);
        EXPECT_EQ(table.RDSImport(markup), 0);
        // The derived table's own Clear ran for each import.
        EXPECT_EQ(table.clears, 2);
        // A refused import goes further than Clear(false): type, header, prototype and layout are
        // gone as well as the rows.
        EXPECT_EQ(table.GetType(), "");
        EXPECT_EQ(table.GetRowCount(), 0);
        EXPECT_EQ(table.GetHeaderRow()->GetCellCount(), 0);
        EXPECT_EQ(table.GetRowPrototype()->GetCellCount(), 0);
        EXPECT_TRUE(table.GetLayoutList().empty());
    }
}

TEST(RDSTableTest, DamagedMarkupIsReadOrRefusedWithoutHarm) {
    // Every prefix, and every byte replaced by a character that changes the markup's structure:
    // the reader answers 0 or 1 and, under the sanitizers, reads nothing outside its texts.
    const std::string& markup = kResultsTable;
    for (std::size_t length = 0; length < markup.size(); ++length) {
        CRDSTable table(0);
        // Each prefix is a string of its own, so the text after the cut is not there to be read by
        // mistake.
        const int result = table.RDSImport(markup.substr(0, length));
        ASSERT_TRUE(result == 0 || result == 1) << length;
    }
    for (std::size_t at = 0; at < markup.size(); ++at) {
        // The NUL is one of the replacements because the markup is passed as a std::string, whose
        // length does not end at an embedded zero byte.
        for (char replacement : {'<', '>', '/', '"', ' ', '\0'}) {
            std::string changed = markup;
            changed[at] = replacement;
            CRDSTable table(0);
            const int result = table.RDSImport(changed);
            ASSERT_TRUE(result == 0 || result == 1) << at << " " << replacement;
        }
    }
}

// A table of many rows, and a row of many cells, are read in one pass over their text: each
// element takes the markup before it from where the last one ended (a table of 50000 rows once
// moved the rest of its text for every row, minutes for a few megabytes).
TEST(RDSTableTest, ManyRowsAndCellsAreReadInOrder) {
    constexpr int kRows = 50000;
    std::string markup = "<rds_table type='t'><table><tr><th><rds_rh type='a'>A</rds_rh></th></tr>";
    for (int row = 0; row < kRows; ++row)
        markup += "<rds_rr><tr><td><rds_rd>" + std::to_string(row) + "</rds_rd></td></tr></rds_rr>";
    std::string cells;
    for (int cell = 0; cell < kRows; ++cell)
        cells += "<td><rds_rd>c</rds_rd></td>";
    // The wide row comes last and so has index kRows. The table has a single header cell, so what
    // its 50000 data cells leave behind is looked for in the row data.
    markup += "<rds_rr><tr>" + cells + "</tr></rds_rr></table></rds_table>";
    CRDSTable table(1);
    ASSERT_EQ(table.RDSImport(markup), 1);
    ASSERT_EQ(table.GetRowCount(), kRows + 1);
    EXPECT_EQ(table.RowGetAt(0)->CellGetAt(0)->GetText(), "0");
    EXPECT_EQ(table.RowGetAt(kRows - 1)->CellGetAt(0)->GetText(), std::to_string(kRows - 1));
    // One header cell and kRows + 1 rows make kRows + 2 markers, with one more piece of markup
    // than that: 50002 + 50003 = 100005 entries.
    EXPECT_EQ(table.GetLayoutList().size(), 2u * (kRows + 1) + 3);
    EXPECT_EQ(table.GetLayoutList().back(), "</table>");
    // The wide row keeps a marker per cell and the markup between them.
    EXPECT_EQ(table.RowGetAt(kRows)->GetRowData().size(), 2u * kRows + 1);
}

TEST(RDSTableTest, RowsCopyTheirCellsDeeply) {
    CRDSRow row;
    row.SetUrl("u");
    row.SetFlags("f");
    row.AddRowData("<td>");
    row.AddCell("1")->SetType("a");
    CRDSRow copy;
    // The target already holds a cell, which shows that assignment replaces the old cells instead
    // of adding to them.
    copy.AddCell("old");
    copy = row;
    // The source is changed after the copy; if the two rows shared their cells, the copy would
    // read "changed" too.
    row.CellGetAt(0)->SetText("changed");
    EXPECT_EQ(CellTexts(copy), Texts{"1"});
    EXPECT_EQ(copy.GetUrl(), "u");
    EXPECT_EQ(copy.GetFlags(), "f");
    EXPECT_EQ(copy.GetRowData(), Texts{"<td>"});
    // Clearing a row drops its cells and its row data, while the URL stays.
    copy.Clear();
    EXPECT_EQ(copy.GetCellCount(), 0);
    EXPECT_TRUE(copy.GetRowData().empty());
    EXPECT_EQ(copy.GetUrl(), "u");

    // Only the characters given are trimmed, and only at the ends: the last space goes, the tab
    // before it stops the trimming, and the inner space stays.
    EXPECT_EQ(CRDSTable::Trim("  a b\t ", " "), "a b\t");
    EXPECT_EQ(CRDSTable::Trim("   ", " "), "");
}

// A refused element returns 0 and leaves the starting state: type "text", value "-", no format and
// no URL. An accepted one sets all four, with a missing attribute read as empty. The value alone
// does not tell the two apart, since the "time" case is accepted with the text "-"; the return
// value does.
TEST(RDSLabelTest, ReadsTypeFormatUrlAndValueOrRefuses) {
    struct Row {
        const char* element;
        int result;
        const char* type;
        const char* format;
        const char* url;
        const char* value;
    } rows[] = {
        {"<rds_label type=\"laps\" format=\"%d\">12</rds_label>", 1, "laps", "%d", "", "12"},
        {"<rds_label type=\"name\">A &amp; B</rds_label>", 1, "name", "", "", "A & B"},
        {"<rds_label type=\"flag\"/>", 1, "flag", "", "", ""},
        {"<rds_label type=\"time\" url=\"t.html\" extra=\"x\">-</rds_label>", 1, "time", "", "t.html", "-"},
        {"<rds_label format=\"%d\">12</rds_label>", 0, "text", "", "", "-"},
        {"<rds_label type=\"\">12</rds_label>", 0, "text", "", "", "-"},
        {"<rds_info type=\"racetime\"/>", 0, "text", "", "", "-"},
        {"<rds_label type=\"laps\">12", 0, "text", "", "", "-"},
        {"", 0, "text", "", "", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        CRDSLabel label(3);
        EXPECT_EQ(label.GetNumber(), 3);
        // A label that held another element first: every text starts over.
        ASSERT_EQ(label.RDSImport("<rds_label type=\"old\" format=\"f\" url=\"u\">v</rds_label>"), 1);
        EXPECT_EQ(label.RDSImport(row.element), row.result);
        EXPECT_EQ(label.GetType(), row.type);
        EXPECT_EQ(label.GetFormat(), row.format);
        EXPECT_EQ(label.GetUrl(), row.url);
        EXPECT_EQ(label.GetValue(), row.value);
    }
}

}  // namespace rdsmarkup_test
