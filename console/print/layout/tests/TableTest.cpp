// The table object: its stored records of every version read from fixtures written by a writer of
// their own and written back byte for byte, damaged records refused, the rows each page and copy
// shows, and a table bound to a result view that a result manager feeds message by message: its
// columns, live rows, marks, drawing, rotation and sizing.
#include "console/print/layout/Table.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>
#include <utility>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/ProgramContext.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace table_test {

using templatetest::Bytes;

// The door to the stored record: a holder of a table that is none of the writers CTableEditKey
// names reads the record and reaches none of its writers, neither the table's nor the record's
// own, nor a column to change through the record's reading side.
template <class T>
concept ReachesRecordWriters = requires(T& table) {
    table.EditRecord();
}
|| requires(T& table) {
    static_cast<CTableRecord&>(table);
}
|| requires(T& table) {
    static_cast<CTableWriter&>(table);
}
|| requires(T& table) {
    table.Record().SetRowHeight(20);
}
|| requires(T& table) {
    table.Record().EditColumn(0);
}
|| requires(T& table) {
    (*table.Record().Columns().begin())->width = 100;
}
|| requires(T& table) {
    table.Record().SetVerticalHeaders(1);
};
static_assert(!ReachesRecordWriters<CTable>);
static_assert(!std::is_default_constructible_v<CTableEditKey>);
// What it may read, and what painting gets of a column.
static_assert(requires(const CTable& table) {
    table.Record().GetRowHeight();
    table.Record().ShownHeaderFont(**table.Record().Columns().begin());
});
static_assert(
    std::is_same_v<decltype(*std::declval<const CTable&>().Record().Columns().begin()), const CTableColumn*>);

// The window makes the continuation copies a stored table asks for, as the editor does.
class CCopyingWindow : public printtest::CRecordingWindow {
public:
    CDrawObject* CreateChild(CDrawObject* parent, const QPoint& at) override {
        auto* table = dynamic_cast<CTable*>(parent);
        if (table == nullptr || table->Copies().Number() != -1)
            return nullptr;
        std::unique_ptr<CTable> copy = table->CreateCopy();
        copy->PlaceAt(at);
        return Own(std::move(copy));
    }
};

void Fill(CPrintDatablock& block, const Bytes& bytes) {
    block.SetSize(static_cast<DWORD>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(block.GetData(), bytes.data(), bytes.size());
    block.SetPosition(0);
}

// A table read from a record that starts with its type code, as a page reads it.
std::unique_ptr<CTable> Read(const Bytes& bytes, DWORD version, CDrawObjectServices* window,
                             CRMComm* context = nullptr) {
    CPrintDatablock block;
    Fill(block, bytes);
    int type = 0;
    block >> type;
    EXPECT_EQ(CDrawObject::kTypeTable, type);
    auto table = std::make_unique<CTable>(context, window, type, CDrawObject::kSectionDocument);
    table->Serialize(block, version, 0);
    EXPECT_EQ(0U, block.GetBytesLeft()) << "version " << version << " not read whole";
    return table;
}

Bytes Written(CTable& table) {
    CPrintDatablock block;
    table.Serialize(block, 20, 1);
    return templatetest::BlockBytes(block);
}

TEST(TableRecord, RecordsOfEachVersionReadWithTheirFieldsAndColumnsInOrder) {
    struct Case {
        DWORD version;
        const char* viewName;
        bool keys;
        int sortColumn;
        int underline;
        int resultsSorting;
        const char* picture;
    };
    const Case cases[] = {
        {12, "", false, -1, 0, -1, "Logo.png"},
        {13, "lgView_Results", false, -1, 0, -1, "Logo.png"},
        {14, "lgView_Results", true, -1, 0, -1, ""},
        {20, "lgView_Results", true, 2, 2, 2, "Logo.png"},
    };
    printtest::CRecordingWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto table =
            Read(templatetest::Fixture("table_v" + std::to_string(c.version) + ".rec"), c.version, &window);
        EXPECT_EQ(QRect(150, 200, 400, 300), table->GetBox());
        EXPECT_EQ(c.viewName, table->Record().GetViewName());
        EXPECT_EQ(c.sortColumn, table->Record().GetSortColumn());
        EXPECT_EQ(c.resultsSorting, table->Record().GetResultsSorting());
        EXPECT_EQ(c.picture, table->Record().GetPictureName());
        EXPECT_FALSE(table->HasPicture()) << "no picture file: none drawn, the name kept";
        // The stored id belongs to the session that wrote it; nothing is bound after reading.
        EXPECT_EQ(-1, table->GetUniqueId());
        EXPECT_EQ(nullptr, table->GetView());
        EXPECT_EQ(10, table->Record().GetRowsPerPage());
        EXPECT_EQ(1, table->Record().GetStartRow());
        EXPECT_TRUE(table->Record().GetReversed());
        EXPECT_TRUE(table->Record().GetMarkSpecialFields());
        EXPECT_EQ("Results", table->GetTitleText());
        EXPECT_EQ(SLogFont::Arial(-14, SLogFont::kWeightBold, true), table->Record().GetTitleFont());
        // Stored last to first, read back first to last.
        ASSERT_EQ(3, table->Record().GetColumnCount());
        const char* headers[] = {"Pos", "No", "Name^First"};
        const char* keys[] = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"};
        const int widths[] = {80, 100, 120};
        const int alignments[] = {2, 1, 0};
        for (int i = 0; i < 3; ++i) {
            const CTableColumn& column = *table->Record().Columns()[static_cast<std::size_t>(i)];
            EXPECT_EQ(headers[i], column.headerText);
            EXPECT_EQ(c.keys ? keys[i] : "", column.key);
            EXPECT_EQ(c.keys ? -1 : i, column.viewColumnIndex);
            EXPECT_EQ(widths[i], column.width);
            EXPECT_EQ(alignments[i], column.cellAlignment);
            EXPECT_EQ(RGB(0x80, 0, 0), column.cellTextColour);
            EXPECT_EQ(SLogFont::Arial(-7, SLogFont::kWeightBold), column.headerFont);
        }
    }
}

TEST(TableRecord, TheNewestRecordIsWrittenBackByteForByteWithItsCopyPositions) {
    const Bytes fixture = templatetest::Fixture("table_v20.rec");
    {
        // A window that makes no copies: the positions are kept and stored again.
        printtest::CRecordingWindow window;
        auto table = Read(fixture, 20, &window);
        EXPECT_EQ((std::vector<QPoint>{{600, 200}, {150, 600}}), table->Record().GetUnplacedCopies());
        EXPECT_EQ(fixture, Written(*table));
    }
    CCopyingWindow window;
    auto table = Read(fixture, 20, &window);
    EXPECT_TRUE(table->Copies().Linked().empty()) << "copies are made once the document holds the table";
    table->PlaceStoredCopies();
    ASSERT_EQ(2U, table->Copies().Linked().size());
    EXPECT_TRUE(table->Record().GetUnplacedCopies().empty());
    const CTable& second = *table->Copies().Linked()[1];
    EXPECT_EQ(2, second.Copies().Number());
    EXPECT_EQ(QRect(150, 600, 400, 300), second.GetBox()) << "the parent's layout at its own place";
    EXPECT_EQ(3, second.Record().GetColumnCount());
    EXPECT_TRUE(table->Copies().Linked()[0]->IsCopy());
    EXPECT_EQ(nullptr, table->Copies().Linked()[0]->Copy()) << "a copy is never copied";
    EXPECT_EQ(fixture, Written(*table));
    // An old record comes back as it was read once written in the newest form.
    printtest::CRecordingWindow plain;
    auto old = Read(templatetest::Fixture("table_v13.rec"), 13, &plain);
    auto again = Read(Written(*old), 20, &plain);
    EXPECT_EQ(Written(*old), Written(*again));
}

TEST(TableRecord, ATemplateDocumentMakesTheCopiesAndStoresOnlyTheirPositions) {
    templatetest::STemplateWindow t;
    const Bytes fixture = templatetest::Fixture("table.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Table.pmt", fixture));
    const auto& shared = t.Document().GetSharedObjects();
    ASSERT_EQ(3U, shared.size());
    CTable* parent = nullptr;
    int copies = 0;
    for (const auto& object : shared) {
        auto* table = dynamic_cast<CTable*>(object.get());
        ASSERT_NE(nullptr, table);
        if (table->IsCopy())
            ++copies;
        else
            parent = table;
    }
    EXPECT_EQ(2, copies);
    ASSERT_NE(nullptr, parent);
    EXPECT_EQ(QPoint(150, 600),
              QPoint(parent->Copies().Linked()[1]->GetLeft(), parent->Copies().Linked()[1]->GetTop()));
    CPrintDatablock block;
    t.Document().WriteTemplate(block, CDrawObject::kSectionDocument);
    EXPECT_EQ(fixture, templatetest::BlockBytes(block));
}

TEST(TableRecord, TheBackgroundPictureComesOnlyFromThePicturesFolder) {
    controlstest::TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath("Pictures");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder.filePath("Pictures/Logo.png")));
    ASSERT_TRUE(picture.save(folder.filePath("o.png")));
    const Bytes fixture = templatetest::Fixture("table_v20.rec");
    auto read = [&](const Bytes& bytes) {
        CPrintDatablock block;
        Fill(block, bytes);
        int type = 0;
        block >> type;
        auto table = std::make_unique<CTable>(nullptr, nullptr, type, CDrawObject::kSectionDocument);
        table->SetPictureFolder(folder.path().toStdString());
        table->Serialize(block, 20, 0);
        return table;
    };
    EXPECT_TRUE(read(fixture)->HasPicture());
    // A stored path that leaves the folder is not followed; the name is kept as it was.
    Bytes outside = fixture;
    const std::string name = "Logo.png";
    auto at = std::search(outside.begin(), outside.end(), name.begin(), name.end());
    ASSERT_NE(outside.end(), at);
    const std::string other = "../o.png";
    std::copy(other.begin(), other.end(), at);
    auto table = read(outside);
    EXPECT_FALSE(table->HasPicture());
    EXPECT_EQ(other, table->Record().GetPictureName());
}

TEST(TableRecord, DamagedRecordsAreRefusedWithNothingMade) {
    const Bytes fixture = templatetest::Fixture("table_v20.rec");
    printtest::CRecordingWindow window;
    // Every cut short, from just after the type code on.
    for (std::size_t size = 4; size < fixture.size(); size += 7) {
        Bytes cut(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(size));
        printtest::ExpectRefused([&] { Read(cut, 20, &window); }, "CTable::Serialize()");
    }
    // A copy count far beyond the bytes left is refused before anything is made for it: the
    // count stands before the two positions and the eight closing fields.
    Bytes hostile = fixture;
    std::size_t at = hostile.size() - 8 * 4 - 2 * 8 - 4;
    hostile[at + 3] = 0x40;
    CCopyingWindow copying;
    printtest::ExpectRefused([&] { Read(hostile, 20, &copying); }, "CTable::Serialize()");
}

TEST(TableRows, EachPageAndCopyShowsItsBlockOfRows) {
    struct Case {
        const char* what;
        tablepaper::SRowRule rule;
        int expected;
    };
    auto rule = [](int row, int page, int n, int N, int copies = 0, int copyNumber = -1, int s = 0,
                   bool reversed = false, int ownPage = 0, bool repeats = false) {
        tablepaper::SRowRule r;
        r.row = row;
        r.pageNumber = page;
        r.rowsPerPage = n;
        r.parentRowsPerPage = n;
        r.viewRows = N;
        r.copies = copies;
        r.copyNumber = copyNumber;
        r.startRow = s;
        r.reversed = reversed;
        r.ownPage = ownPage;
        r.repeats = repeats;
        return r;
    };
    const Case cases[] = {
        {"page 2 of a table with one copy", rule(0, 2, 10, 45, 1), 20},
        {"its copy on page 2", rule(0, 2, 10, 45, 1, 1), 30},
        {"the copy's last row on page 2", rule(9, 2, 10, 45, 1, 1), 39},
        {"page 3 without copies", rule(4, 3, 20, 45), 44},
        {"past the rows", rule(5, 3, 20, 45), -1},
        {"reversed", rule(0, 1, 10, 5, 0, -1, 0, true), 4},
        {"all rows fit: shown on the first page", rule(7, 1, 10, 8), 7},
        {"all rows fit: not again on a later page", rule(0, 3, 10, 8), -1},
        {"all rows fit, beyond them", rule(8, 1, 10, 8), -1},
        {"all rows fit a table of page 2", rule(3, 2, 10, 8, 0, -1, 0, false, 2), 3},
        {"all rows fit the header's table: on every page", rule(3, 3, 10, 8, 0, -1, 0, false, 0, true), 3},
        {"start row", rule(0, 1, 10, 45, 0, -1, 2), 2},
        {"a table of page 2 on its own page", rule(0, 2, 10, 45, 0, -1, 0, false, 2), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, tablepaper::ViewRowIndex(c.rule)) << c.what;

    struct Pages {
        int rows, perPage, start, copies, expected;
    };
    const Pages pages[] = {
        {45, 10, 0, 1, 3}, {45, 20, 0, 0, 3}, {40, 20, 0, 0, 2}, {8, 10, 0, 0, 1},
        {1, 10, 0, 0, 0},  {0, 10, 0, 0, 0},  {30, 5, 5, 0, 1},  {30, 3, 5, 0, 1},
    };
    for (const Pages& p : pages)
        EXPECT_EQ(p.expected, tablepaper::PagesNeeded(p.rows, p.perPage, p.start, p.copies))
            << p.rows << " rows, " << p.perPage << " a page, start " << p.start << ", " << p.copies
            << " copies";
}

// Rows in blocks: "-" a blank row before a heading, "A" the heading of block a, "a" its rows,
// "_" a blank row of the block before it.
std::vector<tablepaper::SBlockRow> Blocks(const std::string& pattern) {
    std::vector<tablepaper::SBlockRow> rows;
    for (char c : pattern) {
        if (c == '-')
            rows.push_back({});
        else if (c == '_')
            rows.push_back({rows.empty() ? -1 : rows.back().group, false, true});
        else if (std::isupper(static_cast<unsigned char>(c)) != 0)
            rows.push_back({std::tolower(static_cast<unsigned char>(c)), true});
        else
            rows.push_back({c, false});
    }
    return rows;
}

TEST(TableRows, AColumnThatBeginsInsideABlockShowsItsHeadingFirst) {
    using tablepaper::SColumnStart;
    struct Case {
        const char* what;
        const char* rows;
        int perPage;
        int start;
        std::vector<SColumnStart> columns;
    };
    const Case cases[] = {
        {"blocks split over columns of 4", "-Aaaaaa-Bbbb", 4, 0, {{0, -1}, {4, 1}, {7, -1}, {11, 8}}},
        {"a heading at a column's foot shown again above its rows", "--Aaa", 3, 0, {{0, -1}, {3, 2}}},
        {"a column beginning with a heading or the blank row", "-Aaa-Bbb", 4, 0, {{0, -1}, {4, -1}}},
        {"the start row inside a block", "-Aaaaa", 3, 3, {{3, 1}, {5, 1}}},
        {"rows of another block without a heading of their own", "-Aaabbbb", 4, 0, {{0, -1}, {4, -1}}},
        {"rows without blocks: the formula's columns", "xxxxxxxxxx", 4, 0, {{0, -1}, {4, -1}, {8, -1}}},
        {"a blank row closing a block: no heading over it", "-Aa_", 2, 0, {{0, -1}, {2, 1}, {3, -1}}},
        {"a blank row with the block's text after it", "-A_aa", 2, 0, {{0, -1}, {2, 1}, {3, 1}, {4, 1}}},
        {"one row a column: no room for a heading", "-Aaa", 1, 0, {{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
        {"no rows per page", "-Aaa", 0, 0, {}},
        {"no rows", "", 4, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.columns, tablepaper::ColumnStarts(Blocks(c.rows), c.perPage, c.start)) << c.what;

    // Page 1 shows the first two columns in the table and its copy, page 2 the next two.
    const std::vector<SColumnStart> columns = tablepaper::ColumnStarts(Blocks("-Aaaaaa-Bbbb"), 4, 0);
    auto shown = [&](int row, int page, int copyNumber, bool reversed = false) {
        tablepaper::SRowRule rule;
        rule.row = row;
        rule.pageNumber = page;
        rule.rowsPerPage = 4;
        rule.parentRowsPerPage = 4;
        rule.viewRows = 12;
        rule.copies = 1;
        rule.copyNumber = copyNumber;
        rule.reversed = reversed;
        rule.columns = &columns;
        return tablepaper::ViewRowIndex(rule);
    };
    EXPECT_EQ(0, shown(0, 1, -1));
    EXPECT_EQ(3, shown(3, 1, -1));
    EXPECT_EQ(1, shown(0, 1, 1)) << "the copy begins inside block a: its heading first";
    EXPECT_EQ(4, shown(1, 1, 1));
    EXPECT_EQ(6, shown(3, 1, 1));
    EXPECT_EQ(7, shown(0, 2, -1));
    EXPECT_EQ(8, shown(0, 2, 1));
    EXPECT_EQ(11, shown(1, 2, 1));
    EXPECT_EQ(-1, shown(2, 2, 1)) << "past the last row";
    EXPECT_EQ(-1, shown(0, 3, -1)) << "no column left for page 3";
    EXPECT_EQ(11, shown(0, 1, -1, true)) << "a reversed table keeps the formula";
    EXPECT_EQ(2, tablepaper::PagesForColumns(columns.size(), 1));
    EXPECT_EQ(4, tablepaper::PagesForColumns(columns.size(), 0));
    EXPECT_EQ(0, tablepaper::PagesForColumns(0, 2));
}

TEST(TableColumns, ColumnsPastTheRoomAreNarrowedInProportion) {
    struct Case {
        const char* what;
        std::vector<int> widths;
        int room;
        std::vector<int> fitted;
    };
    // Columns share a unit with each neighbour and start after a border of 2: 100 + 100 + 200
    // reach 2 + 99 + 99 + 199 = 399.
    const Case cases[] = {
        {"within the room", {100, 100, 200}, 399, {100, 100, 200}},
        {"one unit too wide", {100, 100, 200}, 398, {99, 99, 199}},
        {"half the room", {100, 100, 200}, 2 + 199, {50, 50, 100}},
        {"a column left out takes no room", {100, 0, 200}, 2 + 149, {50, 0, 100}},
        {"no room past the border", {100, 100}, 2, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> fitted = tablepaper::FitWidths(c.widths, 2, c.room);
        EXPECT_EQ(c.fitted, fitted);
        int reach = 2;
        for (int w : fitted)
            reach += w > 0 ? w - 1 : 0;
        if (c.room > 2) {
            EXPECT_LE(reach, c.room);
        }
    }
}

// A value is whole before a header is, and a number before a name: a column short of its widest
// value takes the free room and then what other columns hold beyond their widest values; a
// number still short takes from the name, which keeps half its width; a header takes only room no
// value and no other header needs.
TEST(TableColumns, ColumnsTakeWhatTheirValuesLackBeforeAHeaderTakesAny) {
    using tablepaper::SNeeds;
    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<SNeeds> needs;
        int name;
        int freed;
        std::vector<int> given;
        int left;
    };
    const Case cases[] = {
        {"all fit", {30, 100, 40}, {{20, 0}, {80, 0}, {40, 0}}, 1, 50, {30, 100, 40}, 50},
        {"a number takes the name's room beyond its longest name",
         {20, 100, 40},
         {{26, 0}, {60, 0}, {40, 0}},
         1,
         0,
         {26, 94, 40},
         0},
        {"a number takes from a half empty column before the name",
         {20, 100, 60},
         {{30, 0}, {100, 0}, {20, 0}},
         1,
         0,
         {30, 100, 50},
         0},
        {"a number still short takes from the name, which keeps half its width",
         {20, 100, 20},
         {{70, 0}, {100, 0}, {60, 0}},
         1,
         0,
         {70, 50, 20},
         0},
        {"a cut name takes the free room",
         {30, 60, 40},
         {{20, 0}, {90, 0}, {40, 0}},
         1,
         50,
         {30, 90, 40},
         20},
        {"a cut name takes what half empty columns hold beyond their values",
         {60, 60, 60, 60},
         {{20, 0}, {140, 0}, {30, 0}, {30, 0}},
         1,
         0,
         {28, 140, 36, 36},
         0},
        {"a column gives way only down to its widest value",
         {50, 60, 50},
         {{40, 0}, {200, 0}, {45, 0}},
         1,
         0,
         {40, 75, 45},
         0},
        {"a long header takes no room a value needs",
         {40, 100, 40},
         {{30, 90}, {100, 0}, {40, 0}},
         1,
         0,
         {40, 100, 40},
         0},
        {"a long header takes room beyond the values",
         {40, 100, 40},
         {{30, 60}, {80, 0}, {20, 0}},
         1,
         0,
         {60, 90, 30},
         0},
        {"a header takes nothing another header needs", {40, 40}, {{20, 60}, {20, 40}}, -1, 0, {40, 40}, 0},
        {"a column left out takes nothing", {0, 100, 40}, {{30, 0}, {60, 0}, {40, 0}}, 1, 0, {0, 100, 40}, 0},
        {"no name column", {20, 100}, {{30, 0}, {60, 0}}, -1, 40, {30, 100}, 30},
        {"a column of no values keeps its width",
         {20, 100, 60},
         {{0, 0}, {200, 0}, {0, 0}},
         1,
         0,
         {20, 100, 60},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int freed = c.freed;
        EXPECT_EQ(c.given, tablepaper::GiveWay(c.widths, c.needs, c.name, freed));
        EXPECT_EQ(c.left, freed);
    }
}

// Columns past the printable area give up what they hold beyond their widest values first.
TEST(TableColumns, ColumnsPastTheRoomGiveUpTheirSpareRoomFirst) {
    // 2 + 59 + 119 + 59 = 239 reach 20 past a room of 219: the first column holds 30 beyond its
    // value, the last 10, the name none.
    EXPECT_EQ((std::vector<int>{45, 120, 55}), tablepaper::FitWidths({60, 120, 60}, 2, 219, {30, 120, 50}));
    // No spare room: narrowed in proportion.
    EXPECT_EQ((std::vector<int>{50, 100}), tablepaper::FitWidths({100, 200}, 2, 2 + 149, {100, 200}));
}

// A header too wide for its column breaks at the blank nearest its middle where the band holds
// two lines; a header with its own break, or a band of one line, is left as it is.
TEST(TableColumns, AHeaderTooWideBreaksOntoASecondLine) {
    controlstest::TestApplication();
    const SLogFont font = SLogFont::Arial(-9, SLogFont::kWeightBold);
    struct Case {
        const char* text;
        int room;
        int height;
        const char* shown;
    };
    const Case cases[] = {
        {"R1. Best Time", 400, 20, "R1. Best Time"},        {"R1. Best Time", 40, 20, "R1. Best^Time"},
        {"Overall Best Time", 40, 20, "Overall^Best Time"}, {"R1. Best Time", 40, 12, "R1. Best Time"},
        {"Total^Points", 10, 20, "Total^Points"},           {"Laps", 5, 20, "Laps"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, tablepaper::WrappedHeader(c.text, font, c.room, c.height)) << c.text;

    // No break shortens a word: a header needs its longest, which a German caption longer than
    // the English one the template's column was made for takes from the name or the free room.
    const QFontMetricsF metrics(ToQFont(font));
    const struct {
        const char* header;
        const char* longest;
    } words[] = {{"Runden", "Runden"},
                 {"R1. Bestzeit", "Bestzeit"},
                 {"Gesamt^Zeit", "Gesamt"},
                 {" Pit  Stops ", "Stops"},
                 {"", ""}};
    for (const auto& w : words)
        EXPECT_EQ(static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromLatin1(w.longest)))),
                  tablepaper::LongestHeaderWord(w.header, font))
            << w.header;
}

// A table bound to a results view that this test feeds as the result manager.
class LiveTable : public ::testing::Test {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, clienttest::DataSet());
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Results"}));
    }
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    static CVGColumn Column(const std::string& key, const std::string& title, BYTE alignment) {
        return CVGColumn(kColumnText, title, key, 60, alignment);
    }
    static std::vector<CVGColumn> Columns() {
        return {CVGColumn(kColumnDWord, "Pos", "lgHeader_Pos", 40, 1), Column("lgHeader_No", "No", 2),
                Column("lgHeader_Name", "Name", 0), Column("lgHeader_Laps", "Laps", 1)};
    }
    static viewfeed::Row Row(DWORD id, BYTE nameMark = 0) {
        CViewCell name = viewfeed::Text("Driver " + std::to_string(id));
        name.flags = nameMark;
        return {id,
                {viewfeed::Number(id), viewfeed::Text(std::to_string(100 + id)), name,
                 viewfeed::Text(std::to_string(30 - id))}};
    }
    static std::vector<viewfeed::Row> Rows(DWORD count) {
        std::vector<viewfeed::Row> rows;
        for (DWORD id = 1; id <= count; ++id)
            rows.push_back(Row(id, id == 2 ? CTable::kMarkBlue : 0));
        return rows;
    }
    // A table of three columns keyed for the results view, bound with the print parameters.
    std::unique_ptr<CTable> Bound(const CParameters& extra = CParameters()) {
        auto table = std::make_unique<CTable>(&client, &window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        table->SetBox(QRect(20, 20, 420, 40 + 24 + 10 * 22 + 1));
        table->SelectedColumns(STableFixtureEdit::Key(), {60, 80, 180},
                               {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"}, {"Pos", "No", "Name"});
        FixtureEdit(*table).SetTitleHeight(40);
        FixtureEdit(*table).SetHeaderHeight(24);
        FixtureEdit(*table).SetRowHeight(22);
        FixtureEdit(*table).SetRowsPerPage(10);
        FixtureEdit(*table).SetLineWidths(1, 1, 2, 1, 2);
        FixtureEdit(*table).SetMarkSpecialFields(1);
        table->SetTitleText(STableFixtureEdit::Key(), "Race results");
        CParameters parameters = extra;
        parameters.Add("UniqueID", DWORD{7});
        table->Connect("lgView_Results", &parameters);
        return table;
    }
    QImage Drawn(CTable& table, int page, QSize size = QSize(560, 360)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        table.Draw(&painter, 0, page);
        return picture;
    }

    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CCopyingWindow window;
};

TEST_F(LiveTable, BindsToAPrivateViewAndTakesItsColumnsAndSortOrder) {
    auto table = Bound();
    auto other = Bound();
    ASSERT_NE(nullptr, table->GetView());
    EXPECT_NE(table->GetView(), other->GetView()) << "each table has a view of its own";
    feed.Structure(table->GetView(), Columns());
    const auto& columns = table->Record().Columns();
    EXPECT_EQ("Pos", columns[0]->headerText);
    EXPECT_EQ(2, columns[0]->cellAlignment) << "a view's right alignment";
    EXPECT_EQ(1, columns[1]->headerAlignment) << "a view's centred alignment";
    EXPECT_EQ("lgHeader_Pos", table->GetSortKey());

    // Sorting by class asked for, but the view has no class column: the position again.
    auto byClass = Bound(CParameters("SortType", DWORD{2}));
    feed.Structure(byClass->GetView(), Columns());
    EXPECT_EQ("lgHeader_Pos", byClass->GetSortKey());

    // Without an id there is no view, and reconnecting with an empty name keeps the stored one.
    CParameters none;
    table->Connect("", &none);
    EXPECT_EQ(nullptr, table->GetView());
    EXPECT_EQ("lgView_Results", table->Record().GetViewName());

    printtest::ExpectRefused(
        [&] {
            table->SelectedColumns(STableFixtureEdit::Key(), {60, 60}, {"a", "b"}, {"A"});
        },
        "CTable::SelectedColumns()");
    printtest::ExpectRefused(
        [&] {
            table->SelectedColumns(STableFixtureEdit::Key(), {60}, {"a", "b"}, {"A", "B"});
        },
        "CTable::SelectedColumns()");
    EXPECT_EQ(3, table->Record().GetColumnCount()) << "a refused choice changes nothing";
}

TEST_F(LiveTable, BindingATableToAViewLeavesItsRecordByteForByte) {
    struct Case {
        const char* viewName;
        BOOL followsActiveRun;
    };
    // The merge's view has the first run's column only: the table's third run column shows no
    // header, and still keeps its key.
    const std::vector<CVGColumn> viewColumns = {CVGColumn(kColumnDWord, "Pos", "lgHeader_Pos", 40, 1),
                                                Column("lgHeader_Name", "Name", 0),
                                                Column("lgHeader_RunName1", "Run 1", 2)};
    for (const Case& c :
         {Case{"lgView_Results", 0}, Case{"lgView_MergeResults", 0}, Case{"lgView_Results", 1}}) {
        SCOPED_TRACE(std::string(c.viewName) + (c.followsActiveRun ? " following the active run" : ""));
        // A record as a template stores it: captions as keys, a title, another session's run id.
        auto made =
            std::make_unique<CTable>(nullptr, &window, CDrawObject::kTypeTable, CDrawObject::kSectionHeader);
        made->SetBox(QRect(20, 20, 420, 300));
        const std::vector<std::string> keys = {"lgHeader_Pos", "lgHeader_Name", "lgHeader_RunName1",
                                               "lgHeader_RunName3"};
        made->SelectedColumns(STableFixtureEdit::Key(), {60, 180, 80, 80}, keys, keys);
        FixtureEdit(*made).SetViewName(c.viewName);
        made->SetUniqueId(STableFixtureEdit::Key(), 41);
        FixtureEdit(*made).SetFollowActiveRun(c.followsActiveRun);
        made->SetTitleText(STableFixtureEdit::Key(), "");
        const Bytes record = Written(*made);

        auto table = Read(record, 20, &window, &client);
        CParameters parameters("UniqueID", DWORD{7});
        table->Connect("", &parameters);
        ASSERT_NE(nullptr, table->GetView());
        feed.Structure(table->GetView(), viewColumns);
        feed.All(table->GetView(),
                 {{1, {viewfeed::Number(1), viewfeed::Text("Driver 1"), viewfeed::Text("1:02")}}});
        table->NewCurrentRun();
        table->ReloadColumnNames();
        Drawn(*table, 1);
        EXPECT_EQ("Pos", table->Record().Columns()[0]->headerText) << "the view's caption is shown";
        EXPECT_EQ(2, table->Record().Columns()[0]->cellAlignment) << "and its alignment";
        // Following the active run rebinds it to none: the client has no active run.
        EXPECT_EQ(c.followsActiveRun ? -1 : 7, table->GetUniqueId());
        EXPECT_EQ(record, Written(*table)) << "bound, fed, drawn: the record as it was read";

        // A list's view in place of its own, as a printed selection uses it.
        auto listed = Read(record, 20, &window, &client);
        auto list = Read(record, 20, &window, &client);
        list->Connect("", &parameters);
        ASSERT_NE(nullptr, list->GetView());
        feed.Structure(list->GetView(), viewColumns);
        listed->SortLike("lgHeader_Name", 0);
        listed->UseView(list->GetView());
        EXPECT_EQ(record, Written(*listed));
        listed->OnDisconnect();
    }
}

// A server speaking another language than the console (German on a German desktop, the console
// in English): a caption the report keeps as the view column's key prints in the console's
// language; one the console has no text for, and a header the view leaves empty, stay the view's.
TEST_F(LiveTable, CaptionsKeptAsKeysPrintInTheConsolesLanguage) {
    const std::vector<CVGColumn> german = {
        CVGColumn(kColumnDWord, "Pos", "lgHeader_Pos", 40, 1), Column("lgHeader_Laps", "Runden", 1),
        Column("lgHeader_RunName1", "R1. Bestzeit", 2), Column("lgHeader_Name", "", 0)};
    auto made =
        std::make_unique<CTable>(nullptr, &window, CDrawObject::kTypeTable, CDrawObject::kSectionHeader);
    made->SetBox(QRect(20, 20, 420, 300));
    const std::vector<std::string> keys = {"lgHeader_Pos", "lgHeader_Laps", "lgHeader_RunName1",
                                           "lgHeader_Name"};
    made->SelectedColumns(STableFixtureEdit::Key(), {60, 40, 80, 180}, keys, keys);
    FixtureEdit(*made).SetViewName("lgView_Results");
    const Bytes record = Written(*made);
    auto table = Read(record, 20, &window, &client);
    CParameters parameters("UniqueID", DWORD{7});
    table->Connect("", &parameters);
    ASSERT_NE(nullptr, table->GetView());
    feed.Structure(table->GetView(), german);
    const struct { const char* shows; } expected[] = {{"Pos"}, {"Laps"}, {"R1. Bestzeit"}, {""}};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "bound" : "captions reloaded");
        for (std::size_t c = 0; c < std::size(expected); ++c)
            EXPECT_EQ(expected[c].shows, table->Record().Columns()[c]->headerText) << keys[c];
        table->ReloadColumnNames();
    }
    EXPECT_EQ(record, Written(*table)) << "the keys stay keys";
}

TEST_F(LiveTable, RowsArrivingLiveRepaintAndDecideThePages) {
    auto table = Bound();
    CRMView* view = table->GetView();
    feed.Structure(view, Columns());
    int checks = window.PageChecks();
    feed.All(view, Rows(15));
    EXPECT_GT(window.PageChecks(), checks) << "the document checks its pages";
    EXPECT_EQ(2, table->NeedsNoOfPages());
    window.ClearInvalidated();
    feed.Add(view, {Row(16), Row(17), Row(18), Row(19), Row(20), Row(21)});
    EXPECT_FALSE(window.Invalidated().empty()) << "new rows repaint the table";
    EXPECT_EQ(3, table->NeedsNoOfPages());
    // Drawing shows a name in the title band but leaves the record's title as it was.
    EXPECT_EQ("", (Drawn(*table, 1), table->GetTitleText()));

    // A copy continues the rows: page 1 shows 1-10 in the table and 11-20 in the copy.
    CDrawObject* copy = window.CreateChild(table.get(), QPoint(20, 320));
    ASSERT_NE(nullptr, copy);
    table->UpdateLinkedCopies();
    EXPECT_EQ(2, table->NeedsNoOfPages());
    EXPECT_EQ(0, copy->NeedsNoOfPages());
    QImage page(560, 640, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        table->Draw(&painter, 0, 2);
        copy->Draw(&painter, 0, 2);
    }
    printtest::SaveShot(page, "table_page2_with_copy.png");
    // Row 21 opens page 2 in the table; the copy has nothing left to show.
    EXPECT_NE(Drawn(*table, 1), Drawn(*table, 2));
}

TEST_F(LiveTable, OnPaperATableEndsInsideThePrintableAreaAndTheEditModeShowsWhatWouldNot) {
    // The columns reach 20 + 2 + 59 + 79 + 179 = 339; the paper prints up to 300.
    auto table = Bound();
    feed.Structure(table->GetView(), Columns());
    feed.All(table->GetView(), Rows(8));
    window.SetPrintableArea(QRect(0, 0, 300, 400));
    auto rightmostInk = [](const QImage& page) {
        int right = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) != QColor(Qt::white))
                    right = std::max(right, x);
        return right;
    };
    const QImage paper = Drawn(*table, 1);
    printtest::SaveShot(paper, "table_fitted_on_paper.png");
    EXPECT_LT(rightmostInk(paper), 300);
    EXPECT_EQ(180, table->Record().Columns()[2]->width) << "the record keeps the operator's widths";
    EXPECT_EQ(420, table->GetWidth());

    window.SetOutlining(true);
    const QImage editing = Drawn(*table, 1);
    printtest::SaveShot(editing, "table_past_the_printable_area_editing.png");
    EXPECT_EQ(338, rightmostInk(editing)) << "the edit mode draws the columns as they are";
    const QColor beyond = editing.pixelColor(320, 20 + 40 + 24 + 5);
    EXPECT_GT(beyond.red(), beyond.blue() + 40) << "the part past the printable area is marked";
    EXPECT_EQ(QColor(220, 0, 0), editing.pixelColor(299, 200)) << "a rule at the area's edge";

    // The eight rows fit on page 1; on page 2 the table is left off the paper, as a legend above
    // a longer list is, while the edit mode shows it on every page.
    EXPECT_EQ(rightmostInk(editing), rightmostInk(Drawn(*table, 2)));
    window.SetOutlining(false);
    EXPECT_EQ(-1, rightmostInk(Drawn(*table, 2)));
    EXPECT_LT(rightmostInk(Drawn(*table, 1)), 300);
}

TEST_F(LiveTable, MarkedCellsAreFilledAndTheRotatedLayoutShowsOneRow) {
    auto table = Bound();
    CRMView* view = table->GetView();
    feed.Structure(view, Columns());
    feed.All(view, Rows(12));
    QImage page = Drawn(*table, 1);
    printtest::SaveShot(page, "table_page1.png");
    // Row 2's name is marked 11: its cell, widened by 3 each side, in light blue. The name column
    // starts at 20 + 2 + 59 + 79 and data row 1 at 20 + 40 + 24 + 1 + 1 + 22.
    const int nameLeft = 20 + 2 + 59 + 79;
    const int rowTop = 20 + 40 + 24 + 1 + 1 + 22;
    EXPECT_EQ(QColor(90, 90, 255), page.pixelColor(nameLeft + 1, rowTop + 10));
    EXPECT_EQ(QColor(Qt::white), page.pixelColor(nameLeft + 1, rowTop - 12)) << "row 1 is not marked";
    // A row count no box holds draws the rows the box has room for.
    FixtureEdit(*table).SetRowsPerPage(1 << 30);
    EXPECT_EQ(page, Drawn(*table, 1));
    FixtureEdit(*table).SetRowsPerPage(10);
    FixtureEdit(*table).SetMarkSpecialFields(0);
    EXPECT_EQ(QColor(Qt::white), Drawn(*table, 1).pixelColor(nameLeft + 1, rowTop + 10));

    // Upright headers, then headers of two lines: the rows per page follow the header height.
    const QPoint corner(table->GetLeft() + table->GetWidth(), table->GetTop() + table->GetHeight());
    FixtureEdit(*table).SetVerticalHeaders(1);
    FixtureEdit(*table).SetHeaderHeight(70);
    table->Resize(corner, nullptr, 0);
    EXPECT_EQ(7, table->Record().GetRowsPerPage());
    const QImage turned = Drawn(*table, 1);
    printtest::SaveShot(turned, "table_vertical_headers.png");
    EXPECT_EQ(900, table->Record().Columns()[0]->headerFont.escapement) << "the edit turns the stored fonts";
    // A record may hold an upright font in a table of vertical headers: it is drawn turned, and
    // drawing leaves what a save writes as it was.
    FixtureEdit(*table).EditColumn(1)->headerFont.escapement =
        FixtureEdit(*table).EditColumn(1)->headerFont.orientation = 0;
    const Bytes upright = Written(*table);
    EXPECT_EQ(turned, Drawn(*table, 1));
    EXPECT_EQ(upright, Written(*table)) << "painting writes nothing stored";
    FixtureEdit(*table).SetVerticalHeaders(0);
    FixtureEdit(*table).SetHeaderHeight(40);
    FixtureEdit(*table).EditColumn(2)->headerText = "Driver^Name";
    table->Resize(corner, nullptr, 0);
    printtest::SaveShot(Drawn(*table, 1), "table_two_line_headers.png");
    EXPECT_EQ(0, table->Record().Columns()[0]->headerFont.escapement);

    // Rotated: the columns become bands of label and value; never lower than its bands.
    table->SetRotated(1);
    table->Resize(QPoint(240, 30), nullptr, 0);
    EXPECT_EQ(table->Record().GetColumnCount() * 22, table->GetHeight());
    EXPECT_GE(table->GetWidth(), 60 + 30);
    table->Resize(QPoint(300, 120), nullptr, 0);
    EXPECT_EQ(2, table->Record().GetRowsPerPage());
    QImage rotated = Drawn(*table, 1, QSize(360, 160));
    printtest::SaveShot(rotated, "table_rotated.png");
    EXPECT_NE(QColor(Qt::white), rotated.pixelColor(21, 30)) << "the label band has its header colour";
}

TEST_F(LiveTable, ColumnsGivenAtOnceSetTheWidthThatWholeRowCellsReach) {
    // Whole-row cells (a print header's values) and the frame end at the total column width,
    // which the record stores tenth after the common object record (seven ints): it is the
    // columns' sum (60 + 80 + 180), not what the columns before them came to.
    auto table = Bound();
    CPrintDatablock block;
    table->Serialize(block, CWorkspace::kFormatVersion, 1);
    ASSERT_GE(block.GetDataLength(), 68u);
    std::int32_t stored = 0;
    std::memcpy(&stored, block.GetData() + 4 * (7 + 9), sizeof stored);
    EXPECT_EQ(320, stored);
}

TEST_F(LiveTable, ACompetitorNotRunningShowsItsStatusInsteadOfAPlace) {
    auto table = Bound();
    CRMView* view = table->GetView();
    std::vector<CVGColumn> columns = Columns();
    columns.emplace_back(kColumnText, "Status", "lgHeader_Status", 40, 0);
    feed.Structure(view, columns);
    auto row = [](DWORD id, const std::string& status, BYTE statusMark) {
        viewfeed::Row r = Row(id);
        CViewCell cell = viewfeed::Text(status);
        cell.flags = statusMark;
        r.cells.push_back(cell);
        return r;
    };
    feed.All(view, {row(1, CProgramContext::Translate("lgLabel_Active"), 0), row(2, "lgLabel_DNF", 7)});
    const auto& rows = view->GetRows();
    ASSERT_EQ(2U, rows.size());
    int mark = -1;
    EXPECT_EQ("1", table->CellText(*view, *rows[0], 0, mark));
    EXPECT_EQ(0, mark);
    EXPECT_EQ(CProgramContext::Translate("lgLabel_DNF"), table->CellText(*view, *rows[1], 0, mark));
    EXPECT_EQ(7, mark) << "the status cell's mark";
    EXPECT_EQ("Driver 2", table->CellText(*view, *rows[1], 2, mark)) << "other columns keep their text";
}

TEST_F(LiveTable, DeletingACopyRenumbersTheRestAndDeletingTheTableTakesItsCopies) {
    auto table = Bound();
    std::vector<CDrawObject*> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(window.CreateChild(table.get(), QPoint(20, 400 + 100 * i)));
    EXPECT_EQ(nullptr, window.CreateChild(copies[0], QPoint(0, 0))) << "no copy of a copy";
    copies[1]->DeleteThis();
    ASSERT_EQ(2U, table->Copies().Linked().size());
    EXPECT_EQ(1, table->Copies().Linked()[0]->Copies().Number());
    EXPECT_EQ(2, table->Copies().Linked()[1]->Copies().Number());
    EXPECT_EQ(copies[2], table->Copies().Linked()[1]);
    table->DeleteThis();
    EXPECT_TRUE(table->Copies().Linked().empty());
    EXPECT_EQ(nullptr, table->GetView());
    EXPECT_EQ((std::vector<CDrawObject*>{copies[1], copies[0], copies[2], table.get()}), window.Removed());
}

TEST_F(LiveTable, ResizingKeepsWholeRowsAndColumnsWithAKey) {
    auto table = Bound();
    FixtureEdit(*table).SetLineWidths(0, 0, 0, 0, 0);
    // Lower than title, header and one row: that height; then whole rows only.
    table->Resize(QPoint(440, 40), nullptr, 0);
    EXPECT_EQ(40 + 24 + 22, table->GetHeight());
    table->Resize(QPoint(440, 20 + 40 + 24 + 5 * 22 + 7), nullptr, 0);
    EXPECT_EQ(5, table->Record().GetRowsPerPage());
    EXPECT_EQ(40 + 24 + 5 * 22, table->GetHeight());
    // The box was wider than the columns by one column's room: a plain column was appended.
    ASSERT_EQ(4, table->Record().GetColumnCount());
    EXPECT_TRUE(table->Record().Columns()[3]->key.empty());
    // Narrower than the columns: a last column without a key goes, one with a key stops the
    // shrinking.
    table->Resize(QPoint(200, 20 + table->GetHeight()), nullptr, 0);
    EXPECT_EQ(3, table->Record().GetColumnCount());
    table->Resize(QPoint(200, 20 + table->GetHeight()), nullptr, 0);
    EXPECT_EQ(3, table->Record().GetColumnCount());
    EXPECT_EQ(60 + 80 + 180 + 1, table->GetWidth());
}

}  // namespace table_test
