#include "controls/ListExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace list_export_test {

CListSnapshot Competitors() {
    CListSnapshot list;
    list.captions = {"No", "Name, first", "Team \"A\""};
    list.widths = {40, 160, 120};
    list.rows = {{"12", "O'Brien, \"Fast\" Pat", "<b>Red</b> & Co"},
                 {"7", "Zoë Ångström", "a\tb"},
                 {"8", "Jürgen Müßig", "€uro Š"},
                 {"", "", ""}};
    return list;
}

// What python3 reads from `file` with `reader` (a Python expression over the file's text `t`
// that yields rows), one row a line, fields joined by '|'. CSV and text files are read strictly
// in the code page the README names for the exports, as a spreadsheet set to it opens them.
std::string ReadBack(const std::filesystem::path& file, const char* reader) {
    const std::string script =
        std::string(
            "import csv, io, re, sys, html.parser\n"
            "b = open(sys.argv[1], 'rb').read()\n"
            // A page is read in the charset it declares, as a browser reads it.
            "m = re.search(rb'charset=([-\\w]+)', b) if sys.argv[1].endswith('.html') else None\n"
            "if sys.argv[1].endswith('.html') and not m: sys.exit('the page declares no charset')\n"
            "t = io.TextIOWrapper(io.BytesIO(b), encoding=m.group(1).decode() if m else 'cp1252', "
            "newline='').read()\n"
            "class P(html.parser.HTMLParser):\n"
            "    def __init__(s):\n"
            "        super().__init__(); s.rows = []; s.cell = None\n"
            "    def handle_starttag(s, tag, a):\n"
            "        if tag == 'tr': s.rows.append([])\n"
            "        if tag in ('td', 'th'): s.cell = ''\n"
            "    def handle_endtag(s, tag):\n"
            "        if tag in ('td', 'th'): s.rows[-1].append(s.cell.strip()); s.cell = None\n"
            "    def handle_data(s, d):\n"
            "        if s.cell is not None: s.cell += d\n"
            "def html_rows(t):\n"
            "    p = P(); p.feed(t); return p.rows\n"
            "for row in ") +
        reader + ":\n    print('|'.join(row))\n";
    const std::filesystem::path scriptFile = file.parent_path() / "read.py";
    std::ofstream(scriptFile) << script;
    const std::string command = "python3 '" + scriptFile.string() + "' '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe) {
        EXPECT_EQ(::pclose(pipe), 0);
    }
    return out;
}

TEST(ListExportTest, CsvIsReadBackWhole) {
    TempFolder folder;
    const auto file = folder.Path() / "list.csv";
    ASSERT_TRUE(CListExport::WriteFile(file.string(), CListExport::ToCSV(Competitors())));
    const std::string bytes = platform::ReadWholeFile(file).value_or("");
    EXPECT_EQ(bytes.substr(0, 38), "\"No\",\"Name, first\",\"Team \"\"A\"\"\"\r\n\"12\",");
    // One byte a letter, no byte-order mark.
    EXPECT_NE(bytes.find("\"Zo\xEB \xC5ngstr\xF6m\""), std::string::npos);
    EXPECT_NE(bytes.find("\"\x80uro \x8A\""), std::string::npos);
    EXPECT_EQ(ReadBack(file, "csv.reader(io.StringIO(t))"),
              "No|Name, first|Team \"A\"\n12|O'Brien, \"Fast\" Pat|<b>Red</b> & Co\n7|Zoë Ångström|a b\n"
              "8|Jürgen Müßig|€uro Š\n||\n");
    // A text file alike, and a letter the code page lacks is a question mark.
    const auto text = folder.Path() / "list.txt";
    CListSnapshot list = Competitors();
    list.rows.push_back({"9", "\xE5\xBC\xA0 Wei", ""});
    ASSERT_TRUE(CListExport::WriteFile(text.string(), CListExport::ToTXT(list)));
    EXPECT_EQ(ReadBack(text, "csv.reader(io.StringIO(t), delimiter='\\t')"),
              "No|Name, first|Team \"A\"\n12|O'Brien, \"Fast\" Pat|<b>Red</b> & Co\n7|Zoë Ångström|a b\n"
              "8|Jürgen Müßig|€uro Š\n||\n9|? Wei|\n");
}

// Names come from imports: none of them is run as a formula by a spreadsheet or breaks a row,
// while numbers and the texts the lists show stay exactly as they are.
struct SHostile {
    const char* name;
    const char* text;
    const char* read;  // what a spreadsheet shows in the cell
};
const SHostile kHostile[] = {
    {"a sum", "=1+1", "'=1+1"},
    {"a link", "=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
    {"a plus formula", "+SUM(A1)", "'+SUM(A1)"},
    {"an at sign", "@x", "'@x"},
    {"a minus formula", "-2+3", "'-2+3"},
    {"a command", "-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
    {"a blank before", " =1+1", "' =1+1"},
    {"a tab inside", "Tab\tName", "Tab Name"},
    {"a line break inside", "Two\r\nLines", "Two Lines"},
    {"a tab in front", "\t=1+1", "' =1+1"},
    // Quotes of the name's own, which a reader may take for the field's and take off.
    {"a sum in quotes", "\"=1+1\"", "'\"=1+1\""},
    {"a link in quotes", "\"=HYPERLINK(\"\"http://x\"\")\"", "'\"=HYPERLINK(\"\"http://x\"\")\""},
    {"a blank and quotes", " \"=3+4\"", "' \"=3+4\""},
    {"an at sign in quotes", "\"@x\"", "'\"@x\""},
    {"a plus formula in quotes", "\"+SUM(A1)\"", "'\"+SUM(A1)\""},
    {"a minus formula in quotes", "\"\"-2+3", "'\"\"-2+3"},
    {"a formula after a blank", "=1+ 1", "'=1+ 1"},
    {"a formula and a word", "=1+1 Formel", "'=1+1 Formel"},
    {"a quoted nickname", "\"Flash\" Gordon", "\"Flash\" Gordon"},
    {"a dash", "-", "-"},
    {"a difference", "+1.350", "+1.350"},
    {"negative points", "-3.5", "-3.5"},
    {"a status", "DNF", "DNF"},
    {"laps behind", "2 Laps", "2 Laps"},
    {"a time", "38.669", "38.669"},
    {"no lap time", "-.---", "-.---"},
    {"an unknown car", "--- 12 ---", "--- 12 ---"},
};

CListSnapshot HostileList() {
    CListSnapshot list;
    list.captions = {"Case", "Name"};
    for (const SHostile& c : kHostile)
        list.rows.push_back({c.name, c.text});
    return list;
}

std::string ExpectedRows() {
    std::string rows = "Case|Name\n";
    for (const SHostile& c : kHostile)
        rows += std::string(c.name) + "|" + c.read + "\n";
    return rows;
}

TEST(ListExportTest, NoFieldIsAFormulaOrBreaksARow) {
    TempFolder folder;
    const auto csv = folder.Path() / "hostile.csv";
    const auto text = folder.Path() / "hostile.txt";
    ASSERT_TRUE(CListExport::WriteFile(csv.string(), CListExport::ToCSV(HostileList())));
    ASSERT_TRUE(CListExport::WriteFile(text.string(), CListExport::ToTXT(HostileList())));
    EXPECT_EQ(ReadBack(csv, "csv.reader(io.StringIO(t))"), ExpectedRows());
    EXPECT_EQ(ReadBack(text, "csv.reader(io.StringIO(t), delimiter='\\t', quoting=csv.QUOTE_NONE)"),
              ExpectedRows());
    // A reader that takes double quotes for the field's and trims blanks in front finds the
    // formula-like texts marked all the same.
    const std::string spreadsheetRead =
        ReadBack(text, "csv.reader(io.StringIO(t), delimiter='\\t', skipinitialspace=True)");
    for (const SHostile& c : kHostile) {
        if (c.read[0] == '\'') {
            EXPECT_NE(spreadsheetRead.find(std::string(c.name) + "|" + c.read + "\n"), std::string::npos)
                << c.name << "\n"
                << spreadsheetRead;
        }
    }
    // A page is opened by a spreadsheet as well: its table texts and headings are guarded alike.
    const auto page = folder.Path() / "hostile.html";
    ASSERT_TRUE(CListExport::WriteFile(
        page.string(), CListExport::ToHTML(HostileList(), "Hostile", "=1+1", "\"@x\"", CExportSettings())));
    const std::string pageRows = ReadBack(page, "html_rows(t)");
    EXPECT_EQ(pageRows.substr(0, pageRows.rfind("|Generated by")), ExpectedRows());
    const std::string pageBytes = platform::ReadWholeFile(page).value_or("");
    EXPECT_NE(pageBytes.find(">'=1+1<BR>"), std::string::npos);
    EXPECT_NE(pageBytes.find(">'&quot;@x&quot;</FONT>"), std::string::npos);
    const std::string bytes = platform::ReadWholeFile(csv).value_or("");
    for (const char* kept : {"\"+1.350\"", "\"-\"", "\"DNF\"", "\"2 Laps\"", "\"38.669\"", "\"-3.5\""})
        EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
}

// The cells of a workbook's first sheet, one row a line, joined by '|': "FORMULA" for a cell
// that holds a formula, else the text it shows.
std::string SheetCells(const std::filesystem::path& book) {
    const std::string script =
        "import sys, zipfile, xml.etree.ElementTree as E\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "n = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
        "ss = [''.join(x.itertext()) for x in E.fromstring(z.read('xl/sharedStrings.xml')).iter(n + 'si')]\n"
        "def cell(c):\n"
        "    if c.find(n + 'f') is not None: return 'FORMULA'\n"
        "    v = c.find(n + 'v')\n"
        "    if v is None: return ''\n"
        "    return ss[int(v.text)] if c.get('t') == 's' else v.text\n"
        "for r in E.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(n + 'row'):\n"
        "    print('|'.join(cell(c) for c in r.iter(n + 'c')))\n";
    const std::filesystem::path scriptFile = book.parent_path() / "cells.py";
    std::ofstream(scriptFile) << script;
    const std::string command = "python3 '" + scriptFile.string() + "' '" + book.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe) {
        EXPECT_EQ(::pclose(pipe), 0);
    }
    return out;
}

// LibreOffice, where it is installed, opens both files as a spreadsheet and saves them as a
// workbook: no cell holds a formula, and each shows the text written.
TEST(ListExportTest, LibreOfficeRunsNoFormulaOfAnExport) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice is not installed";
    TempFolder folder;
    const auto csv = folder.Path() / "hostile.csv";
    const auto text = folder.Path() / "hostile.txt";
    ASSERT_TRUE(CListExport::WriteFile(csv.string(), CListExport::ToCSV(HostileList())));
    ASSERT_TRUE(CListExport::WriteFile(text.string(), CListExport::ToTXT(HostileList())));
    // Comma or tab separated, double quotes, code page 1252 (1), from line 1; US English.
    for (const auto& [file, separator] : {std::pair{csv, "44"}, {text, "9"}}) {
        SCOPED_TRACE(file.filename().string());
        const auto out = folder.Path() / file.stem();
        std::filesystem::create_directories(out);
        const std::string command = "soffice -env:UserInstallation=file://" +
                                    (folder.Path() / "profile").string() +
                                    " --headless --infilter='Text - txt - csv (StarCalc):" + separator +
                                    ",34,1,1,,1033' --convert-to xlsx --outdir '" + out.string() + "' '" +
                                    file.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto book = out / (file.stem().string() + ".xlsx");
        ASSERT_TRUE(std::filesystem::exists(book));
        // Each row's cells as the sheet holds them: "FORMULA" for a formula, else the cell's text.
        const std::string cells = SheetCells(book);
        std::string expected = "Case|Name\n";
        for (const SHostile& c : kHostile) {
            // The sheet takes a signed number for its value.
            const std::string shown = std::string(c.read) == "+1.350" ? "1.35" : c.read;
            expected += std::string(c.name) + "|" + shown + "\n";
        }
        EXPECT_EQ(cells, expected);
        EXPECT_EQ(cells.find("FORMULA"), std::string::npos);
    }
    // The page as the spreadsheet opens it: its headings and its table, no cell a formula.
    const auto page = folder.Path() / "hostile.html";
    ASSERT_TRUE(CListExport::WriteFile(
        page.string(), CListExport::ToHTML(HostileList(), "Hostile", "=1+1", " \"@x\"", CExportSettings())));
    const auto out = folder.Path() / "page";
    std::filesystem::create_directories(out);
    const std::string command = "soffice -env:UserInstallation=file://" +
                                (folder.Path() / "profile").string() +
                                " --headless --infilter=calc_HTML_WebQuery --convert-to xlsx --outdir '" +
                                out.string() + "' '" + page.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string cells = SheetCells(out / "hostile.xlsx");
    EXPECT_EQ(cells.find("FORMULA"), std::string::npos) << cells;
    for (const SHostile& c : kHostile) {
        const std::string shown = std::string(c.read) == "+1.350" ? "1.35" : c.read;
        EXPECT_NE(cells.find(std::string(c.name) + "|" + shown + "\n"), std::string::npos) << c.name << "\n"
                                                                                           << cells;
    }
    EXPECT_NE(cells.find("'=1+1"), std::string::npos) << cells;
    EXPECT_NE(cells.find("' \"@x\""), std::string::npos) << cells;
}

TEST(ListExportTest, TextSeparatesByTabs) {
    CListSnapshot list;
    list.captions = {"No", "Name"};
    list.rows = {{"12", "Smith"}};
    EXPECT_EQ(CListExport::ToTXT(list), "No\tName\r\n12\tSmith\r\n");
    list.rows.clear();
    EXPECT_EQ(CListExport::ToCSV(list), "\"No\",\"Name\"\r\n");
    // Without columns: an empty header line and one empty line per item.
    CListSnapshot bare;
    bare.rows = {{}, {}};
    EXPECT_EQ(CListExport::ToCSV(bare), "\r\n\r\n\r\n");
}

TEST(ListExportTest, HtmlIsReadBackWholeAndEscaped) {
    TempFolder folder;
    const auto file = folder.Path() / "list.html";
    CExportSettings maker;
    ASSERT_TRUE(CListExport::WriteFile(
        file.string(), CListExport::ToHTML(Competitors(), "Heat <1>", "Race", "Results", maker)));
    const std::string bytes = platform::ReadWholeFile(file).value_or("");
    EXPECT_EQ(
        bytes.rfind("<HTML>\r\n<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                    "<TITLE>Heat &lt;1&gt;</TITLE>",
                    0),
        0u)
        << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("<BODY BGCOLOR=\"#cacfd2\">"), std::string::npos);
    EXPECT_EQ(bytes.find("<b>"), std::string::npos);
    // The list's table (header and four rows) and the footer's row.
    EXPECT_EQ(ReadBack(file, "html_rows(t)"),
              "No|Name, first|Team \"A\"\n12|O'Brien, \"Fast\" Pat|<b>Red</b> & Co\n7|Zoë Ångström|a b\n"
              "8|Jürgen Müßig|€uro Š\n||\n"
              "|Generated by: Tarvex|\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 27), "</CENTER></BODY>\r\n</HTML>\r\n");
}

TEST(ListExportTest, FileNamesAndFormats) {
    std::string name = "Heat 1: who?";
    CListExport::CheckFilename(name);
    EXPECT_EQ(name, "Heat 1  who ");
    std::string all = "\"*/:<>?[]\\{}|ok";
    CListExport::CheckFilename(all);
    EXPECT_EQ(all, "             ok");

    struct Row {
        int filter;
        const char* typed;
        const char* written;
    };
    const Row rows[] = {
        {2, "/tmp/list", "/tmp/list.txt"},
        {2, "/tmp/list.txt", "/tmp/list.txt"},
        {1, "/tmp/a.csv.bak", "/tmp/a.csv.bak"},
        {1, "/tmp/LIST.CSV", "/tmp/LIST.CSV.csv"},
        {3, "/tmp/x", "/tmp/x.html"},
        {0, "/tmp/x", "/tmp/x.html"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(CListExport::AddExtension(row.typed, CListExport::GetFormat(row.filter)), row.written);
    }
    EXPECT_EQ(CListExport::GetFilterFromStored(CListExport::GetStoredChoice(CListExport::FormatCSV)), 1);
    EXPECT_EQ(CListExport::GetFilterFromStored(CListExport::GetStoredChoice(CListExport::FormatTXT)), 2);
    EXPECT_EQ(CListExport::GetFilterFromStored(CListExport::GetStoredChoice(CListExport::FormatHTML)), 3);
    EXPECT_EQ(CListExport::GetFilterText(),
              "CSV files (*.csv)|*.csv|Text file (*.txt)|*.txt|HTML files (*.html)|*.html||");
}

TEST(ListExportTest, FileThatCannotBeWrittenAnswersFalse) {
    TempFolder folder;
    EXPECT_FALSE(CListExport::WriteFile((folder.Path() / "missing" / "x.csv").string(), "x"));
    EXPECT_FALSE(CListExport::WriteFile(folder.Path().string(), "x"));
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(CListExport::WriteFile("/dev/full", std::string(1 << 16, 'x')));
    }
}

TEST(ListPrintLayoutTest, PagesOfA4AndLetter) {
    int width = 0;
    int height = 0;
    CListPrintLayout::GetPageUnits(CListPrintLayout::PaperA4, false, width, height);
    EXPECT_EQ(width, 686);
    EXPECT_EQ(height, 970);
    CListPrintLayout::GetPageUnits(CListPrintLayout::PaperLetter, false, width, height);
    EXPECT_EQ(width, 705);
    EXPECT_EQ(height, 911);
    CListPrintLayout::GetPageUnits(CListPrintLayout::PaperA4, true, width, height);
    EXPECT_EQ(width, 970);
}

TEST(ListPrintLayoutTest, HundredRowsBreakAfterTheRowPast870WithCaptionsAndPageNumbers) {
    CListSnapshot list;
    list.captions = {"No", "Name"};
    list.widths = {60, 150};
    for (int i = 0; i < 100; ++i)
        list.rows.push_back({std::to_string(i + 1), "Driver " + std::to_string(i + 1)});
    const auto pages = CListPrintLayout::Layout(list, "Heat 1", "Notice", 686, 970);
    ASSERT_EQ(pages.size(), 2u);
    // The columns share the 666 units between the margins.
    const double scale = 666.0 / 210.0;
    // Title, two captions, 67 rows of two cells, footer, page number.
    ASSERT_EQ(pages[0].texts.size(), 1u + 2u + 67u * 2u + 2u);
    EXPECT_TRUE(pages[0].rule);
    EXPECT_EQ(pages[0].texts[0].y, 30);
    const auto& nameCaption = pages[0].texts[2];
    EXPECT_EQ(nameCaption.x, 10 + static_cast<int>(60 * scale));
    EXPECT_EQ(nameCaption.y, 55);
    EXPECT_EQ(nameCaption.width, 676 - nameCaption.x - 5) << "the last column ends at the right margin";
    const auto& firstCell = pages[0].texts[3];
    EXPECT_EQ(firstCell.x, 10);
    EXPECT_EQ(firstCell.y, 70);
    EXPECT_EQ(firstCell.width, static_cast<int>(60 * scale) - 5);
    EXPECT_EQ(pages[0].texts[5].y, 82);
    EXPECT_EQ(pages[0].texts[pages[0].texts.size() - 2].text, "Notice");
    EXPECT_EQ(pages[0].texts[pages[0].texts.size() - 2].y, 900);

    // The next page starts with the captions, its rows below them.
    const auto& second = pages[1];
    EXPECT_FALSE(second.rule);
    ASSERT_EQ(second.texts.size(), 2u + 33u * 2u + 2u);
    EXPECT_EQ(second.texts[0].text, "No");
    EXPECT_EQ(second.texts[0].y, 30);
    EXPECT_EQ(second.texts[1].x, nameCaption.x);
    EXPECT_EQ(second.texts[2].text, "68");
    EXPECT_EQ(second.texts[2].y, 45);

    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& number = pages[p].texts.back();
        EXPECT_EQ(number.text, "Page " + std::to_string(p + 1) + "/2");
        EXPECT_TRUE(number.rightAligned);
        EXPECT_EQ(number.x, 676);
        EXPECT_EQ(number.y, 900);
    }
}

TEST(ListPrintLayoutTest, ColumnsGetTheRoomTheirTextsNeedWhereTheSheetHoldsIt) {
    // Ten units a letter; the page has 666 between its margins.
    const auto measure = [](CListPrintLayout::FontKind, const std::string& text) {
        return static_cast<int>(text.size()) * 10;
    };
    CListSnapshot list;
    list.captions = {"#", "Name", "Tx"};
    list.widths = {10, 300, 10};
    list.rows = {{"130", "Smith", "1234567"}};
    auto cells = [&](const CListPrintLayout::CPage& page) {
        return std::vector<CListPrintLayout::CText>(page.texts.begin() + 1, page.texts.begin() + 4);
    };
    // Everything fits: the narrow columns widen to their texts, the rest goes by proportion.
    auto fit = cells(CListPrintLayout::Layout(list, "T", "N", 686, 970, measure)[0]);
    EXPECT_GE(fit[0].width, 30);
    EXPECT_GE(fit[2].width, 70);
    EXPECT_GE(fit[1].x, fit[0].x + fit[0].width + 5);
    EXPECT_GE(fit[2].x, fit[1].x + fit[1].width + 5);
    EXPECT_LE(fit[2].x + fit[2].width, 676 - 5) << "the last column ends inside the right margin";

    // A name longer than the sheet: the short columns keep their room, the name takes the rest.
    list.rows.push_back({"131", std::string(100, 'n'), "7"});
    auto crowded = cells(CListPrintLayout::Layout(list, "T", "N", 686, 970, measure)[0]);
    EXPECT_GE(crowded[0].width, 30);
    EXPECT_GE(crowded[2].width, 70);
    EXPECT_LE(crowded[2].x + crowded[2].width, 676 - 5);
    EXPECT_GT(crowded[1].width, 400);
}

// On a sheet too narrow for everything on one line, a caption wider than its texts takes a
// second line and the widest column (the names) gives way; no caption loses a letter.
TEST(ListPrintLayoutTest, CaptionsTakeASecondLineAndTheWidestColumnGivesWayBeforeTheyAreCut) {
    const auto measure = [](CListPrintLayout::FontKind, const std::string& text) {
        return static_cast<int>(text.size()) * 10;
    };
    CListSnapshot list;
    list.captions = {"Name", "Lap Time", "Elapsed Time", "Speed", "Car/Bike Tx"};
    list.widths = {300, 50, 50, 50, 50};
    list.rows = {{std::string(60, 'n'), "1:00.000", "1:00.000", "", "12"},
                 {"Smith", "1:01.000", "2:01.000", "", ""}};
    const auto pages = CListPrintLayout::Layout(list, "T", "N", 686, 970, measure);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<CListPrintLayout::CText> captions;
    for (const auto& text : pages[0].texts)
        if (text.font == CListPrintLayout::FontBold)
            captions.push_back(text);
    std::vector<std::string> shown;
    for (const auto& caption : captions) {
        shown.push_back(caption.text);
        EXPECT_GE(caption.width, measure(caption.font, caption.text))
            << caption.text << " would lose letters";
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Name", "Lap Time", "Elapsed", "Time", "Speed", "Car/", "Bike Tx"}));
    EXPECT_EQ(captions[3].y, captions[2].y + 12) << "the second line under the first";
    EXPECT_EQ(captions[3].x, captions[2].x);
    const auto& firstCell = pages[0].texts[captions.size() + 1];
    EXPECT_EQ(firstCell.y, 55 + 27) << "the rows start under the second line";
    EXPECT_LT(firstCell.width, 600) << "the long name gives way";
    EXPECT_GE(firstCell.width, 50) << "Smith stays whole";

    // Where the sheet holds them, every caption stays on one line.
    const auto wide = CListPrintLayout::Layout(list, "T", "N", 1500, 970, measure);
    std::vector<std::string> oneLine;
    for (const auto& text : wide[0].texts)
        if (text.font == CListPrintLayout::FontBold)
            oneLine.push_back(text.text);
    EXPECT_EQ(oneLine, list.captions);
    EXPECT_EQ(wide[0].texts[list.captions.size() + 1].y, 55 + 15);
}

// Captions longer than their values (a translation's: "Verstrichene Zeit" over "1:00.000") on a
// sheet that holds every value but not every caption: no value is cut, the captions take what is
// left, the least lacking first, and one still too wide is shortened.
TEST(ListPrintLayoutTest, ValuesPrintWholeBeforeLongCaptionsTakeRoom) {
    const auto measure = [](CListPrintLayout::FontKind, const std::string& text) {
        return static_cast<int>(text.size()) * 10;
    };
    CListSnapshot list;
    list.captions = {"Name", "Verstrichene Zeit", "Fahrzeug-Transponder", "Tageszeit"};
    list.widths = {100, 50, 50, 50};
    list.rows = {{"Maximiliane von Hohenstein", "1:00.000", "12", "10:00:00.000"},
                 {"Bo Dahl", "12:00.000", "3", "10:01:00.000"}};
    const auto pages = CListPrintLayout::Layout(list, "T", "N", 600, 970, measure);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<CListPrintLayout::CText> captions;
    std::vector<CListPrintLayout::CText> cells;
    for (const auto& text : pages[0].texts)
        (text.font == CListPrintLayout::FontBold ? captions : cells).push_back(text);
    for (const auto& cell : cells) {
        if (cell.width > 0 && cell.y > 55) {
            EXPECT_GE(cell.width, measure(cell.font, cell.text)) << cell.text << " is cut";
        }
    }
    std::vector<std::string> shown;
    for (const auto& caption : captions)
        shown.push_back(caption.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Name", "Verstrichene", "Zeit", "Fahrzeug-Transponder",
                                               "Tageszeit"}));
    EXPECT_GE(captions[1].width, measure(captions[1].font, "Verstrichene")) << "the least lacking first";
    EXPECT_LT(captions[3].width, measure(captions[3].font, "Fahrzeug-Transponder"))
        << "the caption no sheet holds beside the values is the one shortened";
    EXPECT_LE(captions[4].x + captions[4].width, 590) << "inside the right margin";
}

TEST(ListPrintLayoutTest, NarrowOrEmptyListsStayInsideTheMargins) {
    for (const std::vector<int>& widths : {std::vector<int>{10}, std::vector<int>{0}, std::vector<int>{}}) {
        CListSnapshot list;
        list.captions = {"A"};
        list.widths = widths;
        list.rows = {{"x"}};
        const auto pages = CListPrintLayout::Layout(list, "T", "N", 686, 970);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].texts[1].x, 10);
        EXPECT_LE(pages[0].texts[1].x + pages[0].texts[1].width, 676);
    }
}

}  // namespace list_export_test
