/*
 * Pins down, string by string, the HTML that exports are built from. One converter turns single
 * values into attributes, each with its own leading blank, or into an empty string when the value
 * means "not set". The exporter sets such attributes into page, font and link tags and into a
 * table it holds as state: create it, set font and alignment, fill cells by column and row, then
 * read it out as text. The comparisons are exact, so a changed blank or line break in the output
 * fails here.
 */
#include "controls/ExportHTML.h"

#include <gtest/gtest.h>

#include "kernel/QRVException.h"

namespace export_html_test {

TEST(ParamsHTMLTest, Attributes) {
    const CParamsHTML converter;
    // RGB() keeps red in the lowest byte while HTML wants red first, so printing the number as it
    // is would give d2cfca. 202, 207, 210 must come out as ca, cf, d2.
    EXPECT_EQ(CParamsHTML::ColorToHTML(RGB(202, 207, 210)), "cacfd2");
    // Each channel fills two digits: 0 becomes 00 and 8 becomes 08.
    EXPECT_EQ(CParamsHTML::ColorToHTML(RGB(0, 8, 255)), "0008ff");
    EXPECT_EQ(converter.ConvertColor(RGB(0, 8, 255)), " color=\"#0008ff\"");
    EXPECT_EQ(converter.ConvertWidth(90, false), " width=\"90\"");
    EXPECT_EQ(converter.ConvertWidth(90, true), " width=\"90%\"");
    EXPECT_EQ(converter.ConvertAlignment(0), " align=\"left\"");
    EXPECT_EQ(converter.ConvertAlignment(1), " align=\"center\"");
    EXPECT_EQ(converter.ConvertAlignment(2), " align=\"right\"");
    EXPECT_EQ(converter.ConvertSize(2), " size=\"2\"");
    EXPECT_EQ(converter.ConvertFace("Arial"), " face=\"Arial\"");
    // The empty converters.
    EXPECT_EQ(converter.ConvertColor(0), "");
    EXPECT_EQ(converter.ConvertSize(65535), "");
    // A width of -1 drops the whole attribute, even with the percent flag set.
    EXPECT_EQ(converter.ConvertWidth(-1, true), "");
    EXPECT_EQ(converter.ConvertFace(""), "");
    EXPECT_EQ(converter.ConvertAlignment(3), "");
}

TEST(ExportHTMLTest, PagePieces) {
    const CExportHTML html;
    EXPECT_EQ(
        html.TitleToHTML("Heat 1"),
        "<HTML>\r\n<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><TITLE>Heat "
        "1</TITLE></HEAD>\r\n");
    EXPECT_EQ(html.BodyToHTML(RGB(202, 207, 210)), "<BODY BGCOLOR=\"#cacfd2\">\r\n");
    // The two blanks after FONT are expected: the tag ends in one and the first attribute brings
    // its own.
    EXPECT_EQ(html.SetFont("Arial", RGB(0, 8, 255), 4),
              "<FONT  face=\"Arial\" color=\"#0008ff\" size=\"4\">");
    // Colour 0 counts as "no colour", so black cannot be asked for explicitly; 0xFFFF does the
    // same for the size.
    EXPECT_EQ(html.SetFont("Arial", 0, 0xFFFF), "<FONT  face=\"Arial\">");
    EXPECT_EQ(html.GenerateURL("https://a.example/?x=1&y=2"), "<a href=\"https://a.example/?x=1&amp;y=2\">");
}

TEST(ExportHTMLTest, TableWithHeaderFontAndRowLimit) {
    CExportHTML html;
    // Header row, 2 columns, 3 data rows, 90 percent wide, centred. Valid cells are therefore
    // columns 0 to 1 and rows 0 to 2.
    html.CreateTable(true, 2, 3, 90, true, 1);
    html.TableSetCellFont("Arial", 2, 0);
    // The cell alignment is written once on each TR, not on the single cells.
    html.TableSetCellAlignment(0);
    html.TableFillHeader(0, "No");
    html.TableFillHeader(1, "Name");
    html.TableFillCell(0, 0, "12");
    html.TableFillCell(1, 0, "a<b & \"c\"");
    // Outside the table: nothing changes.
    html.TableFillCell(2, 0, "x");
    html.TableFillCell(0, 3, "x");
    const std::string font = "<FONT face=\"Arial\" size=\"2\">";
    const std::string start = "<TABLE  width=\"90%\" align=\"center\">\r\n";
    const std::string header =
        "<TR  align=\"left\"><TH>" + font + "No</FONT></TH>\r\n<TH>" + font + "Name</FONT></TH>\r\n</TR>\r\n";
    const std::string row0 = "<TR  align=\"left\"><TD>" + font + "12</FONT></TD>\r\n<TD>" + font +
                             "a&lt;b &amp; &quot;c&quot;</FONT></TD>\r\n</TR>\r\n";
    // Rows 1 and 2 are never filled, yet they still print with the font tags around nothing.
    const std::string empty =
        "<TR  align=\"left\"><TD>" + font + "</FONT></TD>\r\n<TD>" + font + "</FONT></TD>\r\n</TR>\r\n";
    // The limit counts data rows only: 0 still gives the header, 2 gives rows 0 and 1, and 100
    // stops at the 3 rows that exist.
    EXPECT_EQ(html.GetTableAsHTML(0), start + header + "</TABLE>\r\n");
    EXPECT_EQ(html.GetTableAsHTML(2), start + header + row0 + empty + "</TABLE>\r\n");
    EXPECT_EQ(html.GetTableAsHTML(100), start + header + row0 + empty + empty + "</TABLE>\r\n");
    html.DeleteTable();
    EXPECT_EQ(html.GetTableAsHTML(1), "error");
    // Filling without a table does nothing.
    html.TableFillCell(0, 0, "x");
    html.TableFillHeader(0, "x");
}

TEST(ExportHTMLTest, CellsWithoutFontStayOnTheRowsLine) {
    CExportHTML html;
    // Width -1 and alignment 7 are both outside what the converters accept, so TABLE carries no
    // attributes.
    html.CreateTable(false, 2, 1, -1, false, 7);
    html.TableFillCell(0, 0, "1");
    html.TableFillCell(1, 0, "2");
    EXPECT_EQ(html.GetTableAsHTML(1),
              "<TABLE >\r\n<TR  align=\"left\"><TD>1</TD><TD>2</TD></TR>\r\n</TABLE>\r\n");
    // Creating again without deleting first replaces the old table; with 0 rows, a limit of 5
    // yields just the frame.
    html.CreateTable(false, 3, 0, 90, true, 1);
    EXPECT_EQ(html.GetTableAsHTML(5), "<TABLE  width=\"90%\" align=\"center\">\r\n</TABLE>\r\n");
}

// A number with decimals carries its value and format as a spreadsheet of any language reads them
// (a German one reads a bare "34.265" as 34265); times, whole numbers and texts stay bare.
TEST(ExportHTMLTest, DecimalsCarryTheirValueForSpreadsheetsOfEveryLanguage) {
    // The format has one zero per decimal: 34.265 gives 0.000 and -0.5 gives 0.0. Digits are
    // needed on both sides of a single point, which rules out ".5", "5." and "1.2.3".
    const struct {
        const char* text;
        const char* cell;
    } rows[] = {
        {"34.265", "<TD sdval=\"34.265\" sdnum=\"1033;0;0.000\">34.265</TD>"},
        {"-0.5", "<TD sdval=\"-0.5\" sdnum=\"1033;0;0.0\">-0.5</TD>"},
        {"12", "<TD>12</TD>"},
        {"1:02.345", "<TD>1:02.345</TD>"},
        {"1.2.3", "<TD>1.2.3</TD>"},
        {".5", "<TD>.5</TD>"},
        {"5.", "<TD>5.</TD>"},
        {"Final 2.5", "<TD>Final 2.5</TD>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CExportHTML html;
        html.CreateTable(false, 1, 1, -1, false, 7);
        html.TableFillCell(0, 0, row.text);
        EXPECT_NE(html.GetTableAsHTML(1).find(row.cell), std::string::npos) << html.GetTableAsHTML(1);
    }
}

TEST(ExportHTMLTest, HeaderOutsideTheTableIsAFault) {
    CExportHTML html;
    html.CreateTable(false, 2, 1, -1, false, 0);
    try {
        // Column 0 exists, but the table was created without a header row. Unlike a cell out of
        // range, or a header filled when there is no table, this throws.
        html.TableFillHeader(0, "No");
        FAIL() << "no exception";
    } catch (CQRVException* e) {
        // The exception arrives as a raw pointer, so it is handed to an owner before the check; e
        // stays valid until the block ends.
        const CQRVExceptionPtr owned(e);
        EXPECT_EQ(e->GetTrace().back(), "CExportHTML::TableFillHeader()");
    }
}

TEST(ExportHTMLTest, StandardFooterNamesTheMakerAndLeavesNoTable) {
    CExportSettings maker;
    maker.name = "R&D <Timing>";
    // The quote must become &quot; or it would end the href attribute early.
    maker.url = "https://timing.example/\"x";
    CExportHTML html(maker);
    const std::string footer = html.DoExportStandardFooter();
    const std::string font = "<FONT face=\"Arial\" size=\"2\">";
    EXPECT_EQ(footer,
              "<FONT  face=\"Arial\" size=\"1\"><B><TABLE  width=\"90%\" align=\"center\">\r\n"
              "<TR  align=\"left\"><TD>" +
                  font + "</FONT></TD>\r\n<TD>" + font +
                  "Generated by: <a href=\"https://timing.example/&quot;x\">R&amp;D &lt;Timing&gt;\r\n</a>"
                  "</FONT></TD>\r\n<TD>" +
                  font + "</FONT></TD>\r\n</TR>\r\n</TABLE>\r\n</FONT></B>");
    // The footer is built with the exporter's own table, which has to be gone afterwards.
    EXPECT_FALSE(html.HasTable());
}

}  // namespace export_html_test
