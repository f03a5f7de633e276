// The line object: where it runs and how thick, its record, its copy, its delete button, and
// lines of every thickness painted on the paper.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstring>

#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "controls/QRVEdges.h"

namespace line_test {

using printtest::CRecordingWindow;

// Checks the line object through its geometry, its painting, its stored bytes and its copies. A
// line has no end points of its own: box and thickness together give the drawn rectangle, so the
// tests set these two and compare either GetLineRect or painted pixels. Geometry and records need
// no window, while painting and copying go through a recording window that also counts
// conversions. The screen and PDF cases share the same Draw call but expect different treatment of
// the selection marks.
TEST(Line, RunsAlongTheLongerSideThroughTheMiddle) {
    struct Row {
        const char* name;
        QRect box;
        int thickness;
        QRect line;  // edges: left, top, right, bottom
    } rows[] = {
        {"thickness 1", {0, 0, 200, 10}, 1, EdgeRect(0, 5, 200, 6)},
        {"an even thickness comes out one thicker", {0, 0, 200, 10}, 4, EdgeRect(0, 3, 200, 8)},
        {"thickness 3", {0, 0, 200, 10}, 3, EdgeRect(0, 4, 200, 7)},
        {"an odd box height", {10, 20, 200, 11}, 2, EdgeRect(10, 24, 210, 27)},
        {"vertical", {50, 60, 10, 200}, 2, EdgeRect(54, 60, 57, 260)},
        {"a square box draws a vertical line", {0, 0, 20, 20}, 1, EdgeRect(10, 0, 11, 20)},
    };
    // The line covers thickness / 2 units on either side of the middle plus one for the middle
    // itself, in integer division. Thickness 4 in a box from 0 to 10 runs from 5 - 2 = 3 to 5 + 2
    // + 1 = 8, five units. A height of 11 from top 20 has its middle at 20 + 5 = 25, so thickness
    // 2 runs from 24 to 27. Right and bottom edges are exclusive.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLine line(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionHeader);
        EXPECT_EQ(1, line.GetThickness());
        EXPECT_EQ(RGB(0, 0, 0), line.GetColour());
        line.SetBox(row.box);
        line.SetThickness(row.thickness);
        EXPECT_EQ(row.line, line.GetLineRect());
    }
}

// Rows of the picture that hold a colour other than white at column x.
std::vector<int> InkRows(const QImage& picture, int x, int from, int to) {
    // Takes in `from` and leaves out `to`, and returns the rows in ascending order. With a single
    // line in the range, the size is therefore its painted thickness and the first entry its upper
    // edge. The column must lie on white paper, because a grey background would count as ink in
    // every row.
    std::vector<int> rows;
    for (int y = from; y < to; ++y) {
        if (picture.pixel(x, y) != qRgb(255, 255, 255))
            rows.push_back(y);
    }
    return rows;
}

TEST(Line, LinesOfEachThicknessArePaintedOnThePaper) {
    controlstest::TestApplication();
    CRecordingWindow window;
    CFancyBorder border;
    CPaper paper(nullptr);
    QImage picture(paper.GetOffSet().x() + paper.GetScreenSize().width() + 20, paper.GetOffSet().y() + 260,
                   QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter painter(&picture);
    painter.setBrush(Qt::white);
    paper.Draw(&painter);

    std::vector<std::unique_ptr<CLine>> lines;
    for (int thickness = 1; thickness <= 6; ++thickness) {
        auto horizontal = std::make_unique<CLine>(nullptr, &window, CDrawObject::kTypeLine, 0);
        // Boxes 10 high and 20 apart cannot overlap. The middles fall at 45 for thickness 1 up to
        // 145 for thickness 6, and the lines end at x 420, left of the first vertical box at 460.
        horizontal->SetBox(QRect(120, 20 + thickness * 20, 300, 10));
        horizontal->SetThickness(thickness);
        lines.push_back(std::move(horizontal));
        auto vertical = std::make_unique<CLine>(nullptr, &window, CDrawObject::kTypeLine, 0);
        vertical->SetBox(QRect(440 + thickness * 20, 40, 10, 120));
        vertical->SetThickness(thickness);
        vertical->SetColour(RGB(0, 70, 160));
        lines.push_back(std::move(vertical));
    }
    auto selected = std::make_unique<CLine>(nullptr, &window, CDrawObject::kTypeLine, 0);
    selected->SetBox(QRect(160, 200, 240, 14));
    selected->SetThickness(3);
    selected->SetBorder(&border);
    // Constructing a line makes no delete button, so this one asks for it before it is selected
    // and drawn.
    selected->MakeControls();
    selected->SelectToggle(1);
    lines.push_back(std::move(selected));
    for (auto& line : lines)
        line->Draw(&painter, 0, 1);
    // Painting has to end before the picture is saved and its pixels are read.
    painter.end();
    printtest::SaveShot(picture, "lines.png");
    printtest::SaveShot(picture.copy(100, 20, 560, 240).scaled(1680, 720), "lines_zoomed.png");
    printtest::SaveShot(picture.copy(150, 188, 260, 36).scaled(1560, 216), "selected_line_zoomed.png");

    for (int thickness = 1; thickness <= 6; ++thickness) {
        SCOPED_TRACE(thickness);
        int middle = 20 + thickness * 20 + 5;
        // An even thickness gains one row: 1 to 6 come out as 1, 3, 3, 5, 5 and 7.
        int drawn = thickness / 2 * 2 + 1;
        // The ten rows are exactly the height of the line's box, so ink of a neighbouring line
        // cannot be counted. Column 250 lies well inside the horizontal lines, which run from 120
        // to 420.
        std::vector<int> rows = InkRows(picture, 250, middle - 5, middle + 5);
        ASSERT_EQ(static_cast<std::size_t>(drawn), rows.size());
        EXPECT_EQ(middle - thickness / 2, rows.front());
        EXPECT_EQ(qRgb(0, 0, 0), picture.pixel(250, middle));
        EXPECT_EQ(qRgb(0, 70, 160), picture.pixel(440 + thickness * 20 + 5, 100));
    }
    // The selected line shows its frame, its handles and its delete button at the top-right
    // corner of its box, kept inside it: (400 - 16, 214 - 16).
    ASSERT_EQ(1u, lines.back()->GetButtons().size());
    EXPECT_EQ(QPoint(384, 198), lines.back()->GetButtons()[0]->GetPosition());
    EXPECT_EQ(qRgb(212, 208, 200), picture.pixel(388, 201));  // the button's face
    EXPECT_EQ(qRgb(0, 0, 0), picture.pixel(220, 199));        // the outline, one unit above the box
}

TEST(Line, OnAPrinterTheLineIsConvertedAndShowsNoMarks) {
    controlstest::TestApplication();
    // Declared before the PDF writer, so the folder is removed only after the writer has let go of
    // its file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CRecordingWindow window;
    window.SetPrintScale(2.0);
    CFancyBorder border;
    CLine line(nullptr, &window, CDrawObject::kTypeLine, 0);
    line.SetBox(QRect(150, 100, 200, 10));
    line.SetThickness(2);
    line.SetBorder(&border);
    // Border and selection are both set on purpose: without them the line would have no marks to
    // leave out, and the single conversion below would prove nothing.
    line.SelectToggle(1);
    QPdfWriter pdf(folder.filePath("line.pdf"));
    QPainter painter(&pdf);
    line.Draw(&painter, 0, 1);
    painter.end();
    // The line itself was converted once; the editor's marks are not drawn on paper.
    EXPECT_EQ(1, window.Conversions());
}

// The last argument of Serialize chooses the direction: 1 writes the record, 0 reads it.
TEST(Line, TheRecordHoldsThicknessAndColourAfterTheCommonRecord) {
    CLine line(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    line.SetBox(QRect(110, 30, 400, 10));
    line.SetThickness(5);
    line.SetColour(RGB(0x10, 0x20, 0x30));
    CPrintDatablock block;
    line.Serialize(block, 20, 1);
    ASSERT_EQ(28u + 8u, block.GetDataLength());
    const std::vector<BYTE> own(block.GetData() + 28, block.GetData() + 36);
    // Thickness is stored as four bytes with the lowest first, then the colour as red, green, blue
    // and a zero byte. Three different channel values make a swapped order show up.
    EXPECT_EQ((std::vector<BYTE>{5, 0, 0, 0, 0x10, 0x20, 0x30, 0}), own);

    CPrintDatablock read;
    // The reading side starts after the first four bytes, the object type, which a reader takes
    // from the block beforehand to know which class to create. Leaving them in would shift box,
    // thickness and colour by four bytes.
    read.SetSize(block.GetDataLength() - 4);
    std::memcpy(read.GetData(), block.GetData() + 4, block.GetDataLength() - 4);
    read.SetPosition(0);
    CLine readLine(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    readLine.Serialize(read, 20, 0);
    EXPECT_EQ(line.GetBox(), readLine.GetBox());
    EXPECT_EQ(5, readLine.GetThickness());
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), readLine.GetColour());
    // Nothing may be left over, or the next object in a document would be read from the wrong
    // place.
    EXPECT_EQ(0u, read.GetBytesLeft());
}

TEST(Line, ACopyTakesTheSettingsAndGetsItsOwnDeleteButton) {
    CRecordingWindow window;
    CFancyBorder border;
    CLine line(nullptr, &window, CDrawObject::kTypeLine, CDrawObject::kSectionFooter);
    line.SetBox(QRect(100, 700, 300, 12));
    line.SetThickness(4);
    line.SetColour(RGB(200, 0, 0));
    line.SetBorder(&border);
    std::unique_ptr<CDrawObject> copy = line.Copy();
    auto* copied = dynamic_cast<CLine*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(line.GetBox(), copied->GetBox());
    EXPECT_EQ(4, copied->GetThickness());
    EXPECT_EQ(RGB(200, 0, 0), copied->GetColour());
    // The border is shared by pointer, not duplicated, so it has to outlive both the line and its
    // copy.
    EXPECT_EQ(&border, copied->GetBorder());
    EXPECT_EQ(CDrawObject::kSectionFooter, copied->GetSection());
    EXPECT_EQ(&window, copied->GetWindow());
    ASSERT_EQ(1u, copied->GetButtons().size());
    EXPECT_EQ(CDrawObject::kDeleteControl, copied->GetButtons()[0]->GetId());
    // The source never made controls, so the copy's button was made by Copy itself and not taken
    // over from the original.
    EXPECT_TRUE(line.GetButtons().empty());
    // Assigning a line to itself must leave its settings as they were.
    copied->Assign(*copied);
    EXPECT_EQ(4, copied->GetThickness());
}

// For the wide box x is 300 - 16 = 284 and y is 110 - 16 = 94, since a box only 10 high cannot
// hold the 16-unit button. The narrow box would give 110 - 16 = 94 for x, left of the box, so the
// button stays one unit right of the left edge, at 101. The square box has room both ways: 140 -
// 16 = 124, at the top.
TEST(Line, TheDeleteButtonSitsAtTheTopRightCornerInsideTheBox) {
    struct Row {
        QRect box;
        QPoint at;
    } rows[] = {
        {{100, 100, 200, 10}, {284, 94}},
        {{100, 100, 10, 200}, {101, 100}},
        {{100, 100, 40, 40}, {124, 100}},
    };
    for (const Row& row : rows) {
        CLine line(nullptr, nullptr, CDrawObject::kTypeLine, 0);
        line.SetBox(row.box);
        EXPECT_EQ(row.at, line.CalcControlPos(CDrawObject::kDeleteControl));
        // An id that the line has no control for gives the origin.
        EXPECT_EQ(QPoint(0, 0), line.CalcControlPos(10016));
    }
}

}  // namespace line_test
