// Feed tables written back as markup: the template's markup around the filled-in rows, escaped
// texts, the row window, and a written element read back by our reader and by Python's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "feed/RDSTable.h"

namespace rdsmarkupwrite_test {

using Texts = std::vector<std::string>;

// Names no row window and no showheader, so that the tests can insert those attributes themselves.
// The two columns matter: Filled sets cells 0 and 1 of a row, and Names reads cell 1.
const std::string kTemplate =
    "<rds_table type=\"results\"><table>\n"
    "<tr><th><rds_rh type=\"position\" url=\"p.html\">Pos</rds_rh></th>"
    "<th><rds_rh type=\"name\">Name &amp; team</rds_rh></th></tr>\n"
    "<rds_rr url=\"r.html\"><tr><td><rds_rd format=\"%d\">1</rds_rd></td>"
    "<td><rds_rd>Ann</rds_rd></td></tr></rds_rr>\n"
    "</table></rds_table>";

// The template's table with its rows replaced by rows of the given name texts.
std::unique_ptr<CRDSTable> Filled(const Texts& names, const std::string& markup = kTemplate) {
    auto table = std::make_unique<CRDSTable>(1);
    EXPECT_EQ(table->RDSImport(markup), 1);
    // Drops the template's sample row but keeps the header, the layout and the row prototype,
    // which the new rows are copied from.
    table->Clear(false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The copy brings the row's URL, formats and surrounding markup along, so only the texts
        // have to be set. Position texts count from 1.
        auto row = std::make_unique<CRDSRow>(*table->GetRowPrototype());
        row->CellGetAt(0)->SetText(std::to_string(i + 1));
        row->CellGetAt(1)->SetText(names[i]);
        table->AddRow(std::move(row));
    }
    return table;
}

// Expects at least two cells in each row, as the result of CellGetAt(1) is used without a null
// check.
Texts Names(const CRDSTable& table) {
    Texts names;
    for (int i = 0; i < table.GetRowCount(); ++i)
        names.push_back(table.RowGetAt(i)->CellGetAt(1)->GetText());
    return names;
}

// Python's XML parser takes the markup whole (exit status 0).
bool PythonParses(const std::string& markup) {
    const std::string command = std::string(PYTHON3) +
                                " -c \"import sys, xml.etree.ElementTree as E; "
                                "E.fromstring(sys.stdin.buffer.read())\"";
    // The markup goes to Python's standard input, which keeps its quotes and line ends away from
    // the shell. A parse error ends Python with a nonzero status, which pclose hands back.
    FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr)
        return false;
    std::fwrite(markup.data(), 1, markup.size(), pipe);
    return ::pclose(pipe) == 0;
}

TEST(RDSMarkupWriteTest, WritesTheTemplateAroundEscapedRowsAndReadsBack) {
    const Texts names = {"A&B <Racing>", "O'Neil \"Jr\"", "Zoë"};
    auto table = Filled(names);
    // Has both characters that matter inside a single-quoted attribute: a bare ampersand would
    // start an entity, and a bare apostrophe would end the value.
    table->GetHeaderRow()->CellGetAt(1)->SetUrl("n.html?a=1&b='2'");
    const std::string written = table->RDSExport();
    const std::string start =
        "<rds_table type=\"results\" ><table>\n<tr><th><rds_rh type='position' url='p.html'>";
    // Searching backwards from position 0 can match only there, so this checks that the text
    // begins with the expected start.
    EXPECT_EQ(written.rfind(start, 0), 0u) << written;
    EXPECT_NE(
        written.find("<rds_rh type='name' url='n.html?a=1&amp;b=&apos;2&apos;'>Name &amp; team</rds_rh>"),
        std::string::npos)
        << written;
    EXPECT_NE(
        written.find("<rds_rr url='r.html'><tr><td><rds_rd format='%d'>1</rds_rd></td><td><rds_rd>A&amp;B "
                     "&lt;Racing&gt;</rds_rd></td></tr></rds_rr>"),
        std::string::npos)
        << written;
    // The markers #RH#, #RR# and #RD# share these first two characters, so one search covers all
    // three.
    EXPECT_EQ(written.find("#R"), std::string::npos) << "no marker is written";
    EXPECT_TRUE(PythonParses(written)) << written;

    CRDSTable back(2);
    ASSERT_EQ(back.RDSImport(written), 1);
    EXPECT_EQ(Names(back), names);
    EXPECT_EQ(back.GetHeaderRow()->CellGetAt(1)->GetText(), "Name & team");
    EXPECT_EQ(back.GetHeaderRow()->CellGetAt(1)->GetUrl(), "n.html?a=1&b='2'");
    // The template's layout had one #RR#; three filled rows were written one directly after
    // another, so they read back as three markers with empty pieces between them.
    EXPECT_EQ(back.GetLayoutList(), (Texts{"<table>\n<tr><th>", "#RH#position", "</th><th>", "#RH#name",
                                           "</th></tr>\n", "#RR#", "", "#RR#", "", "#RR#", "\n</table>"}));
}

TEST(RDSMarkupWriteTest, WritesTheRowWindowAndLeavesOutTheHeaderOnRequest) {
    const Texts ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case {
        const char* attributes;
        Texts names;
    };
    // Rows are numbered from 1 and the window is cut to the rows there are. From -5, seven rows
    // reach number 1, which leaves "a". A start of "x" acts like 0: ten rows from 0 end at number
    // 9, which leaves "a" to "i". A maxrows of 0 means no rows, not all of them.
    for (const Case& c :
         {Case{"", ten}, Case{" startrow=\"3\" maxrows=\"2\"", {"c", "d"}}, Case{" startrow=\"11\"", {}},
          Case{" maxrows=\"0\"", {}}, Case{" startrow=\"-5\" maxrows=\"7\"", {"a"}},
          Case{" startrow=\"x\"", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}}}) {
        std::string markup = kTemplate;
        // The attributes go in just behind the type, still inside the start tag, so each non-empty
        // text has to begin with a space.
        markup.insert(std::string("<rds_table type=\"results\"").size(), c.attributes);
        const std::string written = Filled(ten, markup)->RDSExport();
        CRDSTable back(2);
        ASSERT_EQ(back.RDSImport(written), 1) << written;
        EXPECT_EQ(Names(back), c.names) << c.attributes;
    }

    std::string hidden = kTemplate;
    hidden.insert(std::string("<rds_table type=\"results\"").size(), " showheader=\"false\"");
    const std::string written = Filled({"a"}, hidden)->RDSExport();
    // Only the header cells themselves are left out; the template's table cells around them are
    // written, so the columns remain.
    EXPECT_EQ(written.find("<rds_rh"), std::string::npos);
    EXPECT_NE(written.find("<tr><th></th><th></th></tr>"), std::string::npos) << written;
    // A table that has read nothing still writes an element, but one without a type, which
    // RDSImport would refuse.
    CRDSTable untyped(3);
    EXPECT_EQ(untyped.RDSExport(), "<rds_table></rds_table>");
}

}  // namespace rdsmarkupwrite_test
