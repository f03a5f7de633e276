// The lap chart: the style's gradient; columns and boxes as tables (box state from the row, tiles,
// marks, insertion in time order); the layout of the normal and the vertical chart with the
// warm-up rule; the chart widget offscreen on a client fed with the server's lap rows: columns
// per leader lap with trailing empty ones dropped, practice in one column, following the end (also
// through the sizes a window gets after its load), clicks by row id, and the messages without rows.
#include "console/resultcontrols/Lapchart.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>

#include "client/RMLapViewRow.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/resultcontrols/tests/ChartTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/RunFlags.h"
#include "kernel/KXBuffer.h"

namespace lapchart_test {

using namespace charttest;

constexpr BYTE kPractice = 0;
constexpr BYTE kQualifying = 1;
constexpr BYTE kRace = 2;

// A lap row read from its wire form, as the lap view makes it.
std::unique_ptr<CRMLapViewRow> MakeRow(const LapRow& fields, CBaseCompetitor* competitor) {
    std::unique_ptr<CMessage> message = MessageOf(ChartClient::LapRecord(fields));
    DWORD id = 0;
    *message >> id;
    auto row = std::make_unique<CRMLapViewRow>();
    row->SetID(id);
    row->MessageToViewRow(*message);
    row->SetCompetitor(competitor);
    return row;
}

TEST(LapchartStyleTest, TheHeaderGradientRunsInOverlappingStrips) {
    controlstest::TestApplication();
    QImage image(4, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        QPainter painter(&image);
        CRMLapchartStyle::DrawGradient(painter, 0, 0, 4, 32, RGB(128, 128, 128), RGB(192, 192, 192), true);
        CRMLapchartStyle::DrawGradient(painter, 0, 34, 4, 36, RGB(0, 0, 0), RGB(255, 255, 255), true);
    }
    EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(Qt::blue));        // the near edge stays
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(128, 128, 128));   // first strip
    EXPECT_EQ(QColor(image.pixel(1, 2)), QColor(130, 130, 130));   // two units a step
    EXPECT_EQ(QColor(image.pixel(1, 31)), QColor(186, 186, 186));  // the 30th strip
    EXPECT_EQ(QColor(image.pixel(1, 32)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(1, 34)), QColor(Qt::blue));  // a length of 2 draws nothing
    EXPECT_EQ(QColor(image.pixel(1, 35)), QColor(Qt::blue));
}

// ---- boxes and columns without a display -------------------------------------------------------

class LapBoxTest : public ::testing::Test {
protected:
    LapBoxTest() {
        driver.SetID(1);
        driver.SetNumber("12");
        driver.SetCarRegistration("R12");
    }
    // A box of a race chart (or of a one-column chart) for the row.
    CRMLapPassing& Box(const LapRow& fields, bool oneColumn = false) {
        model.InitializeLapchartForRun(nullptr);
        if (!oneColumn)
            RaceModel();
        rows.push_back(MakeRow(fields, &driver));
        boxes.push_back(std::make_unique<CRMLapPassing>(&model));
        boxes.back()->UpdatePassing(rows.back().get());
        return *boxes.back();
    }
    void RaceModel() {
        CModifyRun race;
        race.SetRunType(kRace);
        model.InitializeLapchartForRun(&race);
    }
    CModifyCompetitor driver;
    CRMLapchartModel model;
    std::vector<std::unique_ptr<CRMLapViewRow>> rows;
    std::vector<std::unique_ptr<CRMLapPassing>> boxes;
};

TEST_F(LapBoxTest, ColoursTilesAndMarksFollowTheRow) {
    struct Case {
        const char* name;
        DWORD flags;
        WORD lap, leadLap;
        QRVTIME photocell;
        COLORREF frame, tile, text;
        int tileIndex, icon;
        DWORD marks;  // of kOnLeadLap, kDeleted, kInvalid, kCounted, kWarmUpStart, kPhotocellTime
    };
    using P = CRMLapPassing;
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), box = RGB(240, 240, 242);
    const COLORREF purple = RGB(128, 0, 128), green = RGB(0, 170, 0), red = RGB(255, 0, 0);
    const DWORD lead = P::kOnLeadLap, counted = P::kCounted;
    const DWORD greenFlag = 1 << 16;
    const Case cases[] = {
        {"transponder under green", greenFlag, 3, 3, QRVTIME_NONE, green, box, black, 0, -1, lead | counted},
        {"a lap down", greenFlag, 2, 3, QRVTIME_NONE, green, box, black, 0, -1, counted},
        {"manual a lap down", greenFlag | kManualRow, 2, 3, QRVTIME_NONE, green, box, black, 0, 1, counted},
        {"photocell a lap down stays bold", greenFlag | kPhotocellRow, 2, 3, QRVTIME_NONE, green, box, black,
         0, 2, lead | counted},
        {"photocell time", 0, 3, 3, kTen, purple, box, black, 0, -1, lead | counted | P::kPhotocellTime},
        {"photocell passing: no yellow mark", kPhotocellRow, 3, 3, kTen, purple, box, black, 0, 2,
         lead | counted},
        {"warm-up flag", FlagRow(0, 0), 0, 0, QRVTIME_NONE, purple, purple, black, 3, -1,
         lead | P::kWarmUpStart},
        {"green flag", FlagRow(1, 0), 0, 0, QRVTIME_NONE, green, green, black, 6, -1, lead},
        {"yellow NC flag", FlagRow(3, 0), 0, 0, QRVTIME_NONE, RGB(255, 214, 47), RGB(255, 214, 47), black, 7,
         -1, lead},
        {"white flag", FlagRow(1, 1), 0, 0, QRVTIME_NONE, white, white, black, 0, -1, lead},
        {"finish flag", FlagRow(1, 2), 0, 0, QRVTIME_NONE, black, black, black, 8, -1, lead},
        {"stop flag", FlagRow(4, 3), 0, 0, QRVTIME_NONE, RGB(128, 128, 128), RGB(128, 128, 128), black, 9, -1,
         lead},
        {"invalid", 0x2, 3, 3, QRVTIME_NONE, purple, RGB(192, 192, 192), red, 0, -1,
         lead | counted | P::kInvalid},
        {"in pit", 0x800, 3, 3, QRVTIME_NONE, purple, RGB(0, 0, 255), white, 1, -1, lead | counted},
        {"status 8 over pit and invalid", 0x902, 3, 3, QRVTIME_NONE, purple, red, white, 5, -1,
         lead | counted | P::kInvalid},
        {"status 9", 0x200, 3, 3, QRVTIME_NONE, purple, RGB(255, 255, 0), black, 2, -1, lead | counted},
        {"status 10", 0x400, 3, 3, QRVTIME_NONE, purple, red, black, 5, -1, lead | counted},
        {"deleted keeps its tile", 0x1 | greenFlag, 3, 3, QRVTIME_NONE, green, box, black, 0, -1,
         lead | counted | P::kDeleted},
    };
    const DWORD shown =
        P::kOnLeadLap | P::kDeleted | P::kInvalid | P::kCounted | P::kWarmUpStart | P::kPhotocellTime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRMLapPassing& box = Box({1, kTen, c.flags, 1, c.lap, c.leadLap, c.photocell});
        EXPECT_EQ(box.GetFrameColour(), c.frame);
        EXPECT_EQ(box.GetTileColour(), c.tile);
        EXPECT_EQ(box.GetTextColour(), c.text);
        EXPECT_EQ(CRMLapPassing::GetTileIndex(box.GetTileColour()), c.tileIndex);
        EXPECT_EQ(box.GetIcon(), c.icon);
        EXPECT_EQ(box.GetMarks() & shown, c.marks);
    }
    // In practice every number is bold.
    EXPECT_TRUE(Box({1, kTen, 0, 1, 2, 3}, true).Has(CRMLapPassing::kOnLeadLap));
    // A row without a competitor shows its number in dark red.
    rows.push_back(MakeRow({2, kTen, 0, 0xFFFFFFFF}, nullptr));
    CRMLapPassing unrelated(&model);
    unrelated.UpdatePassing(rows.back().get());
    EXPECT_EQ(unrelated.GetTextColour(), RGB(169, 14, 10));
}

TEST_F(LapBoxTest, BoxesStandInTimeOrderAndEqualTimesKeepTheirArrival) {
    RaceModel();
    CRMLapchartLap column;
    column.Initialize(&model, 0, 600, 200);
    const QRVTIME times[] = {kTen + 5, kTen + 1, kTen + 5, QRVTIME_NONE, kTen + 3, kTen + 5};
    DWORD id = 1;
    for (QRVTIME time : times) {
        rows.push_back(MakeRow({id++, time, 0, 1}, &driver));
        auto box = std::make_unique<CRMLapPassing>(&model);
        box->UpdatePassing(rows.back().get());
        column.AddPassing(std::move(box));
    }
    std::string order;
    for (int i = 0; i < column.GetCount(); ++i)
        order += std::to_string(column.GetAt(i)->GetRowID());
    EXPECT_EQ(order, "251364");
    EXPECT_EQ(column.GetCounted(), 6);
    // Taking one out hands it back; one the column does not hold changes nothing.
    std::unique_ptr<CRMLapPassing> taken = column.RemovePassing(column.GetAt(0));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(column.RemovePassing(taken.get()), nullptr);
    EXPECT_EQ(column.GetCounted(), 5);
    column.ClearPassings();
}

// ---- the chart on a live client ----------------------------------------------------------------

class Clicks : public CLapchartCallback {
public:
    void OnPassingClicked(DWORD id) override { left.push_back(id); }
    void OnPassingRightClicked(DWORD id) override { right.push_back(id); }
    std::vector<DWORD> left, right;
};

class LapchartTest : public ::testing::Test {
protected:
    void Start(BYTE runType, WORD runFlags, int width, int height) {
        controlstest::TestApplication();
        chart.reset();
        DataSetFields fields;
        fields.runCompetitors = Numbered({"12", "7", "3", "44", "21", "5", "88", "16", "9", "31"});
        fields.runType = runType;
        fields.runFlags = runFlags;
        server = std::make_unique<ChartClient>(fields);
        chart = std::make_unique<CRMLapchart>();
        chart->Initialize(&look, &server->client);
        chart->InitializeLapchart(ResultPicture::kPassingKinds, ResultPicture::kTiles, &clicks);
        chart->SetCursors(ResultPicture::kCursorVertical, ResultPicture::kCursorHorizontal,
                          ResultPicture::kCursorDragVertical, ResultPicture::kCursorDragHorizontal,
                          ResultPicture::kCursorOverBox, ResultPicture::kCursorPressBox);
        chart->resize(width, height);
        chart->Connect(kRunID);
    }
    // `count` passings of competitors 1, 2, ... on one leader lap, a second apart.
    static std::vector<LapRow> Lap(int count, WORD leadLap, DWORD firstId, QRVTIME start) {
        std::vector<LapRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({firstId + static_cast<DWORD>(i), start + i * kSecond, 1 << 16,
                            static_cast<DWORD>(i % 10 + 1), leadLap, leadLap});
        return rows;
    }
    // A shown chart that loaded a race of 60 leader laps, five passings each, in one go.
    void ShowSixtyLaps() {
        Start(kRace, 0, 600, 200);
        chart->show();
        std::vector<LapRow> rows;
        for (WORD lap = 0; lap < 60; ++lap)
            for (LapRow& row : Lap(5, lap, lap * 10u + 1, kTen + lap * 60 * kSecond))
                rows.push_back(row);
        server->AllLapRows(rows);
    }
    SChartRect Place(int column, int box) {
        return chart->GetModel().GetLapAt(column)->GetAt(box)->GetPlace();
    }

    CQRVInterface look;
    Clicks clicks;
    std::unique_ptr<ChartClient> server;
    std::unique_ptr<CRMLapchart> chart;
};

TEST_F(LapchartTest, ANormalColumnFillsDownThenRight) {
    Start(kRace, 0, 600, 200);
    std::vector<LapRow> rows = Lap(7, 1, 1, kTen);
    // A warm-up flag after six boxes of lap 2: the full line already opened a new one, the flag
    // opens one more.
    std::vector<LapRow> second = Lap(6, 2, 20, kTen + 100 * kSecond);
    second.push_back({40, kTen + 120 * kSecond, FlagRow(0, 0), 0xFFFFFFFF, 2, 2});
    rows.insert(rows.end(), second.begin(), second.end());
    server->AllLapRows(rows);
    CRMLapchartModel& model = chart->GetModel();
    ASSERT_EQ(model.GetLapCount(), 3);
    const int tops[] = {34, 56, 78, 100, 122, 144};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Place(1, i), (SChartRect{4, tops[i], 44, tops[i] + 22})) << i;
    EXPECT_EQ(Place(1, 6), (SChartRect{48, 34, 88, 56}));
    const CRMLapchartLap& lap1 = *model.GetLapAt(1);
    EXPECT_EQ(lap1.GetRect().Height(), 192);
    EXPECT_EQ(lap1.GetRect().Width(), 92);
    EXPECT_EQ(model.GetLapAt(2)->GetAt(6)->GetPlace().left, 92);
    EXPECT_EQ(model.GetLapAt(2)->GetCounted(), 6);  // the flag does not count
    // Columns side by side: 4 apart.
    EXPECT_EQ(model.GetLapAt(0)->GetRect(), (SChartRect{4, 4, 52, 196}));
    EXPECT_EQ(lap1.GetRect().left, 56);
    EXPECT_EQ(model.GetLapAt(2)->GetRect().left, 56 + 92 + 4);
    // A warm-up flag that comes first in its column starts no line.
    server->AddLapRow({41, kTen + 200 * kSecond, FlagRow(0, 0), 0xFFFFFFFF, 3, 3});
    EXPECT_FALSE(model.GetLapAt(3)->GetAt(0)->Has(CRMLapPassing::kNewLine));
    EXPECT_EQ(Place(3, 0), (SChartRect{4, 34, 44, 56}));
}

TEST_F(LapchartTest, SingleCarQualifyingRunsInLinesLeftToRight) {
    Start(kQualifying, kRunFlagSingleCarQualifying, 500, 300);
    CRMLapchartModel& model = chart->GetModel();
    EXPECT_TRUE(model.IsVertical());
    EXPECT_TRUE(model.IsOneColumn());
    EXPECT_EQ(model.GetRunText(), "Single Car Qualifying");
    server->AllLapRows(Lap(11, 0, 1, kTen));
    ASSERT_EQ(model.GetLapCount(), 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Place(0, i), (SChartRect{124 + 40 * i, 4, 164 + 40 * i, 26})) << i;
    EXPECT_EQ(Place(0, 9), (SChartRect{124, 30, 164, 52}));
    EXPECT_EQ(model.GetLapAt(0)->GetRect(), (SChartRect{4, 4, 496, 60}));
}

TEST_F(LapchartTest, TheSingleCarHeaderTextStandsOutFromItsFirstLetter) {
    Start(kQualifying, kRunFlagSingleCarQualifying, 500, 300);
    server->AllLapRows(Lap(11, 0, 1, kTen));
    QImage image(500, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    chart->PaintChart(painter, image.rect());
    painter.end();
    // Inside the header's gradient (x 5 to 122, the lap's top 4 to 60) only the text is white:
    // its shadow alone would be the gradient's own grey where it starts.
    auto whiteIn = [&](int left, int right) {
        int count = 0;
        for (int y = 6; y < 58; ++y)
            for (int x = left; x <= right; ++x)
                count += QColor(image.pixel(x, y)) == QColor(Qt::white) ? 1 : 0;
        return count;
    };
    EXPECT_GT(whiteIn(8, 16), 0) << "the first letters";
    EXPECT_GT(whiteIn(40, 110), 0);
}

TEST_F(LapchartTest, APracticeHeaderShowsItsWholeTextInANarrowColumn) {
    // Ten passings in two lines: a column 92 pixels wide, narrower than " - Practice -" in the
    // header's font.
    Start(kPractice, 0, 600, 200);
    server->AllLapRows(Lap(10, 0, 1, kTen));
    const SChartRect column = chart->GetModel().GetLapAt(0)->GetRect();
    ASSERT_EQ(column.Width(), 92);
    QImage image(600, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    chart->PaintChart(painter, image.rect());
    painter.end();
    // In the header's gradient only the text is white and only the count red.
    int firstWhite = image.width();
    int lastWhite = -1;
    int firstRed = image.width();
    for (int y = column.top + 2; y < column.top + 29; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            if (colour == QColor(Qt::white)) {
                firstWhite = std::min(firstWhite, x);
                lastWhite = std::max(lastWhite, x);
            } else if (colour == QColor(255, 0, 0)) {
                firstRed = std::min(firstRed, x);
            }
        }
    }
    ASSERT_GE(lastWhite, 0);
    EXPECT_GT(firstWhite, column.left + 1);
    EXPECT_LT(lastWhite, firstRed);
    EXPECT_LT(firstRed, column.right);
}

TEST_F(LapchartTest, RaceColumnsFollowTheLeaderLapsAndTrailingEmptyOnesGo) {
    Start(kRace, 0, 600, 200);
    server->AllLapRows(
        {{1, kTen, 0, 1, 0, 0}, {2, kTen + kSecond, 0, 2, 1, 1}, {3, kTen + 2 * kSecond, 0, 3, 5, 5}});
    CRMLapchartModel& model = chart->GetModel();
    ASSERT_EQ(model.GetLapCount(), 6);
    for (int lap = 2; lap <= 4; ++lap)
        EXPECT_EQ(model.GetLapAt(lap)->GetCount(), 0);
    // Row 3 moves to lap 1: columns 5 to 2 go, 0 and 1 stay.
    server->ModifyLapRows({{3, kTen + 2 * kSecond, 0, 3, 1, 1}});
    ASSERT_EQ(model.GetLapCount(), 2);
    EXPECT_EQ(model.GetLapAt(1)->GetCount(), 2);
    EXPECT_EQ(model.GetLapAt(1)->GetCounted(), 2);
    EXPECT_EQ(model.FindBox(3)->GetColumn(), model.GetLapAt(1));
    // A practice puts everything into one column headed by the run text.
    Start(kPractice, 0, 600, 200);
    server->AllLapRows({{1, kTen, 0, 1, 0, 0}, {2, kTen + kSecond, 0, 2, 4, 4}});
    EXPECT_EQ(chart->GetModel().GetLapCount(), 1);
    EXPECT_EQ(chart->GetModel().GetRunText(), " - Practice -");
}

TEST_F(LapchartTest, TheViewFollowsTheEndOnlyWhenItIsThere) {
    Start(kRace, 0, 300, 200);
    std::vector<LapRow> rows;
    for (WORD lap = 0; lap < 10; ++lap)
        for (LapRow& row : Lap(3, lap, lap * 10u + 1, kTen + lap * 60 * kSecond))
            rows.push_back(row);
    server->AllLapRows(rows);
    CRMLapchartModel& model = chart->GetModel();
    // Ten columns of 48 + 4: the content is 524 wide, the view at its end.
    EXPECT_EQ(model.GetScrollExtent(), 524);
    EXPECT_EQ(model.GetPosition(), 524 - model.GetViewLength());
    EXPECT_TRUE(model.GetHorizontalBar().visible);
    EXPECT_FALSE(model.GetVerticalBar().visible);
    server->AddLapRow({200, kTen + 700 * kSecond, 0, 1, 10, 10});
    EXPECT_EQ(model.GetPosition(), 576 - model.GetViewLength());
    // Away from the end the view stays where the operator left it.
    model.SetScrollPosition(100);
    server->AddLapRow({201, kTen + 800 * kSecond, 0, 1, 11, 11});
    EXPECT_EQ(model.GetPosition(), 100);
    // The wheel moves 120 pixels a notch; the bar's top is thumb 1.
    model.OnMouseWheel(120);
    EXPECT_EQ(model.GetPosition(), 220);
    model.OnScroll(EScrollCode::Top, 0);
    EXPECT_EQ(model.GetHorizontalBar().position, 1);
    EXPECT_EQ(model.GetPosition(), 0);
}

TEST_F(LapchartTest, AChartSizedAfterItsLoadStaysAtTheEndAndFollowsNewLaps) {
    // A console that starts on a running race loads the run before its window has its final
    // size: the view at the end of the load stays at the end through every size that follows.
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        {"narrower", QSize(300, 200)},
        {"lower (wider columns)", QSize(600, 120)},
        {"narrower and lower", QSize(250, 90)},
        {"larger", QSize(900, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSixtyLaps();
        CRMLapchartModel& model = chart->GetModel();
        ASSERT_EQ(model.GetEndVisible(), 60);
        chart->resize(c.size);
        EXPECT_EQ(model.GetPosition(), model.GetScrollExtent() - model.GetViewLength());
        EXPECT_EQ(model.GetEndVisible(), model.GetLapCount());
        server->AddLapRow({2000, kTen + 3700 * kSecond, 0, 1, 60, 60});
        ASSERT_EQ(model.GetLapCount(), 61);
        EXPECT_EQ(model.GetEndVisible(), 61) << "the newest lap is in view";
        EXPECT_EQ(model.GetPosition(), model.GetScrollExtent() - model.GetViewLength());
    }
    // A view the operator moved away from the end stays where it is.
    ShowSixtyLaps();
    chart->GetModel().SetScrollPosition(100);
    chart->resize(300, 200);
    EXPECT_EQ(chart->GetModel().GetPosition(), 100);
}

TEST_F(LapchartTest, ClicksReportRowIdsAndDraggingReportsNothing) {
    Start(kRace, 0, 600, 200);
    server->AllLapRows(Lap(3, 0, 7, kTen));
    chart->show();
    const SChartRect box = chart->GetModel().GetLapAt(0)->GetAt(1)->GetScreenRect();
    const QPoint onBox(box.left + 5, box.top + 5);
    QTest::mouseMove(chart.get(), onBox);
    EXPECT_TRUE(chart->GetModel().FindBox(8)->Has(CRMLapPassing::kHighlighted));
    QTest::mouseClick(chart.get(), Qt::LeftButton, {}, onBox);
    QTest::mouseClick(chart.get(), Qt::RightButton, {}, onBox);
    QTest::mouseMove(chart.get(), QPoint(300, 100));
    EXPECT_FALSE(chart->GetModel().FindBox(8)->Has(CRMLapPassing::kHighlighted));
    QTest::mouseClick(chart.get(), Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseClick(chart.get(), Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(clicks.left, (std::vector<DWORD>{8}));
    EXPECT_EQ(clicks.right, (std::vector<DWORD>{8}));
}

TEST_F(LapchartTest, WithoutRowsTheChartSaysWhy) {
    Start(kRace, 0, 400, 120);
    auto painted = [&] {
        QImage image(400, 120, QImage::Format_RGB32);
        QPainter painter(&image);
        chart->PaintChart(painter, image.rect());
        return image;
    };
    const QColor face = chart->palette().color(QPalette::Button);
    auto drawnAt = [&](const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) != face)
                    return true;
        return false;
    };
    // A run without rows: its name and the message at the top.
    EXPECT_TRUE(drawnAt(painted(), QRect(100, 0, 200, 30)));
    EXPECT_FALSE(drawnAt(painted(), QRect(0, 90, 400, 30)));
    // No run: "Select a Run" in the middle.
    chart->Disconnect();
    EXPECT_FALSE(drawnAt(painted(), QRect(100, 0, 200, 30)));
    EXPECT_TRUE(drawnAt(painted(), QRect(100, 45, 200, 30)));
}

}  // namespace lapchart_test
