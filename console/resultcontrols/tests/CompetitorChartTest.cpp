// The competitor chart: its boxes' expected passing times and looks as tables at a fixed clock,
// the four orders with the leader on and off track, layout, scrolling and the mouse through the
// display-free model; the chart widget offscreen on a client fed with the server's messages
// (boxes, the view's structure and rows, removed competitors, the sort menu, clicks, the empty
// run's caption); and the lap progress bar's geometry and paint.
#include "console/resultcontrols/CompetitorChart.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "client/RMCell.h"
#include "console/resultcontrols/ChartText.h"
#include "console/resultcontrols/LapProgressBar.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/resultcontrols/tests/ChartTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/ViewWire.h"

namespace competitor_chart_test {

using namespace charttest;

constexpr QRVTIME kNo = CRMCompetitorInfo::kNoTime;
constexpr DWORD kPit = 0x800;
DWORD FlagKind(DWORD kind) {
    return kind << 19;
}

// ---- one box ------------------------------------------------------------------------------------

// A result row of the chart's five columns, made directly.
std::unique_ptr<CRMViewRow> MakeRow(const ResultRow& fields) {
    auto row = std::make_unique<CRMViewRow>(fields.competitor);
    const BYTE types[] = {kColumnDWord, kColumnDWord, kColumnTime, kColumnTime, kColumnDWord};
    for (BYTE type : types)
        row->AddCell(CRMCell::Create(type, nullptr));
    auto set = [&](int index, BYTE type, DWORD number, INT64 time) {
        CViewCell cell;
        cell.type = type;
        cell.number = number;
        cell.time = time;
        row->GetCell(index)->SetCell(cell);
    };
    set(0, kColumnDWord, fields.position, 0);
    set(1, kColumnDWord, fields.marker, 0);
    set(2, kColumnTime, 0, fields.lastLap);
    set(3, kColumnTime, 0, fields.timeOfDay);
    set(4, kColumnDWord, fields.flags, 0);
    return row;
}

const SCompetitorChartColumns kColumns{1, 0, 3, 2, 4};

struct BoxFixture {
    explicit BoxFixture(const ResultRow& fields, const std::string& number = "7") {
        competitor.SetID(fields.competitor);
        competitor.SetNumber(number);
        row = MakeRow(fields);
        box.Initialize(&kColumns, &competitor);
        box.SetViewRow(row.get());
    }
    CModifyCompetitor competitor;
    std::unique_ptr<CRMViewRow> row;
    CRMCompetitorInfo box;
};

QRVTIME At(int minutes, double seconds) {
    return kTen + minutes * 60 * kSecond + static_cast<QRVTIME>(seconds * kSecond);
}

TEST(CompetitorInfoTest, ExpectedTimeOnTrackAndBarFollowTheClock) {
    struct Case {
        const char* name;
        DWORD flags;
        DWORD marker;
        QRVTIME now;
        QRVTIME expected;
        bool onTrack;
        double fraction;
        COLORREF bar;
        COLORREF background;
    };
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
    const COLORREF black = RGB(0, 0, 0), grey = RGB(128, 128, 128), pitBlue = RGB(29, 38, 129);
    const Case cases[] = {
        {"half way", 0, 0, At(0, 30), At(1, 0), true, 0.5, green, black},
        {"due", 0, 0, At(1, 0), At(1, 0), true, 1.0, green, black},
        {"late but green", 0, 0, At(1, 5.9), At(1, 0), true, 1.0, green, black},
        {"red from 1.1", 0, 0, At(1, 6), At(1, 0), true, 1.0, red, black},
        {"last moment on track", 0, 0, At(1, 29.999), At(1, 0), true, 1.0, red, black},
        {"off track at 1.5", 0, 0, At(1, 30), At(1, 0), false, 1.0, red, grey},
        {"before the passing", 0, 0, At(0, -1), At(1, 0), true, 0.0, green, black},
        {"pit: 20 % more", kPit, 0, At(1, 12), At(1, 12), true, 1.0, green, pitBlue},
        {"pit: on track until 10:01:48", kPit, 0, At(1, 47.9), At(1, 12), true, 1.0, red, pitBlue},
        {"pit: off track", kPit, 0, At(1, 48), At(1, 12), false, 1.0, red, grey},
        {"finish flag", FlagKind(2), 0, At(0, 30), kNo, false, 0.0, green, grey},
        {"stop flag", FlagKind(3), 0, At(0, 30), kNo, false, 0.0, green, grey},
        {"white flag counts on", FlagKind(1), 0, At(0, 30), At(1, 0), true, 0.5, green, black},
        {"marker 2", 0, 2, At(0, 30), At(1, 0), false, 0.5, green, grey},
        {"marker 3", 0, 3, At(0, 30), At(1, 0), false, 0.5, green, grey},
        {"marker 4 stays", 0, 4, At(0, 30), At(1, 0), true, 0.5, green, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxFixture f({1, 2, c.marker, 60 * kSecond, kTen, c.flags});
        EXPECT_EQ(f.box.GetExpectedTime(), c.expected);
        EXPECT_EQ(f.box.IsOnTrack(c.now), c.onTrack);
        const CRMCompetitorInfo::SProgress progress = f.box.GetProgress(c.now);
        EXPECT_EQ(progress.shown, c.onTrack && c.expected != kNo);
        EXPECT_DOUBLE_EQ(progress.fraction, c.fraction);
        EXPECT_EQ(progress.colour, c.bar);
        EXPECT_EQ(f.box.GetLook(c.now).background, c.background);
    }
}

TEST(CompetitorInfoTest, RowsWithoutTimesOrCellsLeaveNoExpectedTime) {
    BoxFixture noLap({1, 2, 0, kNo, kTen, 0});
    EXPECT_EQ(noLap.box.GetExpectedTime(), kNo);
    EXPECT_FALSE(noLap.box.IsOnTrack(kTen));

    // A row that lacks the cells: not in the pit, no times, grey.
    BoxFixture pit({1, 2, 0, 60 * kSecond, kTen, kPit});
    EXPECT_EQ(pit.box.IsInPit(), 1);
    CRMViewRow bare(1);
    pit.box.SetViewRow(&bare);
    EXPECT_EQ(pit.box.IsInPit(), 0);
    EXPECT_EQ(pit.box.GetExpectedTime(), kNo);
    EXPECT_EQ(pit.box.GetPosition(), -1);

    // Detaching the row keeps the last times: still on track by the clock.
    BoxFixture detached({1, 2, 0, 60 * kSecond, kTen, 0});
    detached.box.SetViewRow(nullptr);
    EXPECT_TRUE(detached.box.IsOnTrack(At(1, 0)));
    EXPECT_EQ(detached.box.GetPosition(), -1);
    EXPECT_EQ(detached.box.GetLook(At(1, 0)).textColour, RGB(255, 255, 255));
}

TEST(CompetitorInfoTest, NumberColourAndPicturesFollowTheRow) {
    struct Case {
        const char* name;
        std::string number;
        DWORD position;
        DWORD marker;
        DWORD flags;
        std::string text;
        COLORREF textColour;
        int passingPicture;
        int markerPicture;
        int textX;
    };
    const COLORREF yellow = RGB(255, 255, 0), white = RGB(255, 255, 255);
    const Case cases[] = {
        {"leader", "7", 1, 0, 0, "7", yellow, -1, -1, 3},
        {"second", "7", 2, 1, 0, "7", white, -1, 0, 3},
        {"no position", "7", 0xFFFFFFFF, 6, 0, "7", white, -1, 5, 3},
        {"empty number", "", 3, 0, 0, "- ?? -", white, -1, -1, 3},
        {"manual passing", "7", 3, 0, 3 << 2, "7", white, 1, -1, 16},
        {"photocell passing", "7", 3, 0, 1 << 2, "7", white, 2, -1, 16},
        {"second photocell", "7", 3, 0, 2 << 2, "7", white, 2, -1, 16},
        {"battery replaces the kind", "7", 3, 0, 3 << 2 | 0x100, "7", white, 5, -1, 16},
        {"warning", "7", 3, 11, 0x400, "7", white, 6, 10, 16},
        {"battery before warning", "7", 3, 0, 0x500, "7", white, 5, -1, 16},
        {"no flags at all", "7", 3, 0, 0xFFFFFFFF, "7", white, -1, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxFixture f({1, c.position, c.marker, 60 * kSecond, kTen, c.flags}, c.number);
        const CRMCompetitorInfo::SLook look = f.box.GetLook(At(0, 30));
        EXPECT_EQ(look.number, c.text);
        EXPECT_EQ(look.textColour, c.textColour);
        EXPECT_EQ(look.passingPicture, c.passingPicture);
        EXPECT_EQ(look.markerPicture, c.markerPicture);
        EXPECT_EQ(look.textX, c.textX);
    }
}

// Whether any pixel of the rectangle differs from white.
bool Drawn(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

// The numbers laid out once draw as drawText draws them, in each font they are asked in, and a
// number wider than its place is clipped to it as drawText clips it.
TEST(ChartTextsTest, ALaidOutNumberDrawsAsDrawTextDoes) {
    controlstest::TestApplication();
    QFont bold;
    bold.setBold(true);
    QFont large = bold;
    large.setPointSize(bold.pointSize() + 6);
    const QRect area(5, 5, 60, 27);
    auto draw = [&](CChartTexts* texts, const QFont& font, bool centred, const std::string& text) {
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0));
        if (texts != nullptr)
            texts->DrawTop(painter, area, centred, text);
        else
            painter.drawText(area,
                             (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                             ToQString(text));
        return image;
    };
    CChartTexts texts;
    for (const bool centred : {false, true})
        for (const QFont* font : {&bold, &large, &bold})
            for (const std::string text : {"7", "128", "- ?? -", "7", "1234567890123"}) {
                SCOPED_TRACE(text + (centred ? " centred" : " left") + (font == &large ? " large" : ""));
                const QImage plain = draw(nullptr, *font, centred, text);
                EXPECT_EQ(draw(&texts, *font, centred, text), plain);
                EXPECT_FALSE(Drawn(plain, QRect(area.right() + 1, 0, 100 - area.right() - 1, 40)));
            }
    EXPECT_EQ(texts.GetCount(), 8u) << "each number once in each font";
    // A field's worth of numbers more is let go rather than held without bound.
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    for (size_t i = 0; i <= CChartTexts::kMostTexts; ++i)
        texts.DrawTop(painter, area, false, std::to_string(i));
    EXPECT_LE(texts.GetCount(), CChartTexts::kMostTexts + 8);
}

// ---- the model on a live client ------------------------------------------------------------------

// Competitors #7, #3, #12, #5 and #9 (ids 1-5); at 10:01:00 ids 1-3 are on track, id 4 has had the
// finish flag and id 5 has no result row. Id 2 leads.
class ChartModelTest : public ::testing::Test {
protected:
    ChartModelTest() {
        controlstest::TestApplication();
        DataSetFields fields;
        fields.runCompetitors = Numbered({"7", "3", "12", "5", "9"});
        fields.runType = 2;
        server = std::make_unique<ChartClient>(fields);
    }

    std::vector<ResultRow> Rows(bool leaderFinished) const {
        return {
            {2, 1, 0, 60 * kSecond, At(0, 30), leaderFinished ? FlagKind(2) : 0},
            {1, 2, 0, 60 * kSecond, At(0, 40), 0},
            {3, 3, 0, 60 * kSecond, At(0, 20), 0},
            {4, 4, 0, 60 * kSecond, At(0, 50), FlagKind(2)},
        };
    }

    std::unique_ptr<ChartClient> server;
    QRVTIME now = At(1, 0);
};

std::string Order(CRMCompetitorChartModel& model) {
    std::string text;
    for (int i = 0; i < model.GetCount(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(model.GetAt(i)->GetCompetitorID());
    return text;
}

TEST_F(ChartModelTest, TheFourOrdersWithTheLeaderOnAndOffTrack) {
    struct Case {
        const char* name;
        int mode;
        bool leaderFinished;
        const char* order;
    };
    const Case cases[] = {
        {"number", 0, false, "2 4 1 5 3"},
        {"result: no row first", 3, false, "5 2 1 3 4"},
        {"expected time, then off track by result", 1, false, "3 2 1 5 4"},
        {"track position: leader, after him, before him, off track", 2, false, "2 1 3 5 4"},
        {"track position, leader off track: as sorted", 2, true, "3 1 5 2 4"},
        {"expected time, leader off track", 1, true, "3 1 5 2 4"},
        {"unknown mode keeps the order (by number since Connect)", 7, false, "2 4 1 5 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRMCompetitorChart chart(nullptr, [this] { return now; });
        chart.Initialize(nullptr, &server->client);
        chart.Connect(kRunID);
        server->ResultStructure();
        server->ResultRows(ViewMessage::kRowsAll, Rows(c.leaderFinished));
        CRMCompetitorChartModel& model = chart.GetModel();
        model.SetSortMode(c.mode);
        model.SortCompetitors(chart.GetResultsView());
        EXPECT_EQ(Order(model), c.order);
        chart.Disconnect();
    }
}

// The chart's refresh runs every 100 ms: it sorts again only when rows, boxes or the mode
// changed, or (in the two on-track orders) when the time alone took a box off track.
TEST_F(ChartModelTest, TheRefreshSortsOnlyWhenTheOrderCanHaveChanged) {
    CRMCompetitorChart chart(nullptr, [this] { return now; });
    chart.Initialize(nullptr, &server->client);
    chart.Connect(kRunID);
    server->ResultStructure();
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    CRMCompetitorChartModel& model = chart.GetModel();
    const CRMView* view = chart.GetResultsView();
    model.SetSortMode(1);
    EXPECT_TRUE(model.SortCompetitorsIfDue(view));
    EXPECT_FALSE(model.SortCompetitorsIfDue(view)) << "nothing changed";
    // Number 3 passed at 0:20 on laps of a minute: off track from 1:50.
    now = At(1, 55);
    EXPECT_TRUE(model.SortCompetitorsIfDue(view)) << "a box went off track";
    const std::string refreshed = Order(model);
    model.SortCompetitors(view);
    EXPECT_EQ(Order(model), refreshed);
    EXPECT_FALSE(model.SortCompetitorsIfDue(view));
    // The number order does not read the time.
    model.SetSortMode(0);
    EXPECT_TRUE(model.SortCompetitorsIfDue(view)) << "another mode";
    now = At(3, 0);
    EXPECT_FALSE(model.SortCompetitorsIfDue(view));
    server->ResultRows(ViewMessage::kRowsModify, Rows(true));
    EXPECT_TRUE(model.SortCompetitorsIfDue(view)) << "rows came";
    chart.Disconnect();
}

TEST(ChartNumberTest, ConvertToIntTakesTheDigitsOnly) {
    EXPECT_EQ(CRMCompetitorChartModel::ConvertToInt("12"), 12);
    EXPECT_EQ(CRMCompetitorChartModel::ConvertToInt("A1-2b"), 12);
    EXPECT_EQ(CRMCompetitorChartModel::ConvertToInt("- ?? -"), 0);
    EXPECT_EQ(CRMCompetitorChartModel::ConvertToInt(""), 0);
}

// Boxes of `count` competitors without rows, laid out in a client of the given size.
struct LayoutFixture {
    LayoutFixture(int count, int width, int height) : model([] { return kTen; }) {
        for (int i = 0; i < count; ++i) {
            competitors.push_back(std::make_unique<CModifyCompetitor>());
            competitors.back()->SetID(static_cast<DWORD>(i + 1));
            competitors.back()->SetNumber(std::to_string(i + 1));
            model.ModifyCompetitor(competitors.back().get(), nullptr, false);
        }
        model.UpdateScreenSize(width, height);
    }
    std::vector<std::unique_ptr<CModifyCompetitor>> competitors;
    CRMCompetitorChartModel model;
};

TEST(ChartLayoutTest, BoxesFillRowsOfTheClientWidth) {
    struct Case {
        const char* name;
        int count, width;
        SChartRect second;
        int contentHeight;
    };
    const Case cases[] = {
        {"50 pixels: 46 wide, one a row", 3, 50, {2, 31, 48, 58}, 118},
        {"two boxes a row", 3, 170, {84, 2, 164, 29}, 60},
        {"a full last row adds an empty one", 2, 170, {84, 2, 164, 29}, 60},
        {"no boxes", 0, 170, {}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f(c.count, c.width, 400);
        if (c.count > 1) {
            EXPECT_EQ(f.model.GetAt(1)->GetLayoutRect(), c.second);
        }
        EXPECT_EQ(f.model.GetContentHeight(), c.contentHeight);
    }
}

TEST(ChartLayoutTest, ScrollingStopsAtTheEndsAndNamesTheVisibleBoxes) {
    // 20 boxes one a row: content 2 + 20 × 29 + 29... = 611 pixels in a window 100 high.
    LayoutFixture f(20, 50, 100);
    CRMCompetitorChartModel& model = f.model;
    EXPECT_EQ(model.GetContentHeight(), 611);
    EXPECT_TRUE(model.GetScrollBar().visible);
    EXPECT_EQ(model.GetScrollBar().page, 4000 * 100 / 611);
    EXPECT_EQ(model.GetFirstVisible(), 0);
    EXPECT_EQ(model.GetEndVisible(), 5);  // boxes 0-3 show, box 4 ends the walk

    model.OnMouseWheel(10 * 120);
    EXPECT_EQ(model.GetScrollPosition(), 511);
    EXPECT_EQ(model.GetFirstVisible(), 17);
    EXPECT_EQ(model.GetEndVisible(), 20);
    EXPECT_EQ(model.GetAt(19)->GetShownRect().top, 553 - 511);
    model.OnMouseWheel(-5000);
    EXPECT_EQ(model.GetScrollPosition(), 0);

    // The scroll bar: top is thumb 1, bottom maximum - page, a page down moves a page of thumb.
    model.OnVScroll(EScrollCode::Bottom, 0);
    EXPECT_EQ(model.GetScrollBar().position, 4000 - model.GetScrollBar().page);
    model.OnVScroll(EScrollCode::Top, 0);
    EXPECT_EQ(model.GetScrollBar().position, 1);
    EXPECT_EQ(model.GetScrollPosition(), 0);
    model.OnVScroll(EScrollCode::ThumbTrack, 2000);
    EXPECT_EQ(model.GetScrollPosition(), 305);

    // Dragging up (beside the boxes) moves the content on, never past its end.
    model.SetScrollPosition(0);
    model.OnMouseMove(49, 95);
    EXPECT_TRUE(model.OnLButtonDown(49, 95).capture);
    model.OnMouseMove(20, 45);
    EXPECT_EQ(model.GetScrollPosition(), 50);
    model.OnMouseMove(20, -2000);
    EXPECT_EQ(model.GetScrollPosition(), 511);
    EXPECT_TRUE(model.OnLButtonUp(20, -2000).release);
    EXPECT_FALSE(model.IsDragging());

    // Content shorter than the window: position 0, no scroll bar.
    LayoutFixture small(2, 50, 400);
    small.model.SetScrollPosition(300);
    EXPECT_EQ(small.model.GetScrollPosition(), 0);
    EXPECT_FALSE(small.model.GetScrollBar().visible);
}

TEST(ChartLayoutTest, ThePressedBoxIsClickedAndRemovedBoxesLoseTheHover) {
    LayoutFixture f(3, 170, 400);
    CRMCompetitorChartModel& model = f.model;
    EXPECT_EQ(model.GetFocusedCompetitor(83, 10), nullptr);  // the gap between two boxes
    EXPECT_EQ(model.OnMouseMove(90, 10).cursor, CRMCompetitorChartModel::ECursor::OverBox);
    EXPECT_EQ(model.OnLButtonDown(90, 10).cursor, CRMCompetitorChartModel::ECursor::Pressing);
    EXPECT_EQ(model.OnLButtonUp(90, 10).clicked, 2u);
    EXPECT_FALSE(model.IsDragging());

    model.RemoveCompetitor(f.competitors[1].get());
    EXPECT_EQ(model.GetHovered(), nullptr);
    EXPECT_EQ(model.GetCount(), 2);
    EXPECT_EQ(model.OnMouseMove(5, 300).cursor, CRMCompetitorChartModel::ECursor::Normal);
}

// ---- the widget ------------------------------------------------------------------------------------

class Clicks : public CCompetitorChartCallback {
public:
    void OnCompetitorClicked(DWORD id) override { clicked.push_back(id); }
    std::vector<DWORD> clicked;
};

class CompetitorChartTest : public ChartModelTest {
protected:
    void SetUp() override {
        look.Initialize();
        chart.SetCursors(ResultPicture::kCursorVertical, ResultPicture::kCursorDragVertical,
                         ResultPicture::kCursorOverBox, ResultPicture::kCursorPressBox,
                         ResultPicture::kMarkers, ResultPicture::kPassingKinds);
        chart.Initialize(&look, &server->client);
        chart.InitializeCompetitorChart(&clicks);
        chart.resize(400, 300);
    }
    CQRVInterface look;
    Clicks clicks;
    CRMCompetitorChart chart{nullptr, [this] { return now; }};
};

TEST_F(CompetitorChartTest, ConnectBuildsBoxesAndFollowsTheViewAndTheCompetitors) {
    chart.Connect(kRunID);
    EXPECT_EQ(chart.GetModel().GetCount(), 5);
    EXPECT_TRUE(chart.IsProgressTimerActive());
    EXPECT_FALSE(chart.IsRefreshTimerActive());
    ASSERT_NE(chart.GetResultsView(), nullptr);
    EXPECT_EQ(chart.GetResultsView()->GetParameters().GetValue("UniqueID"), kRunID);

    server->ResultStructure();
    EXPECT_EQ(chart.GetResultsView()->GetSortColumn(), "lgHeader_Pos");
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    EXPECT_TRUE(chart.IsRefreshTimerActive());
    EXPECT_EQ(chart.GetModel().Find(2)->GetPosition(), 1);
    EXPECT_EQ(chart.GetModel().Find(5)->GetViewRow(), nullptr);

    // A change reads its own rows again and leaves the other boxes as they are: #7 (id 1) passes
    // and is expected a lap later; the first row of id 5 gives its box an expected time.
    const CRMViewRow* leaderRow = chart.GetModel().Find(2)->GetViewRow();
    server->ResultRows(ViewMessage::kRowsModify, {{1, 2, 0, 60 * kSecond, At(1, 40), 0}});
    EXPECT_EQ(chart.GetModel().Find(1)->GetExpectedTime(), At(2, 40));
    EXPECT_EQ(chart.GetModel().Find(2)->GetViewRow(), leaderRow);
    EXPECT_EQ(chart.GetModel().Find(2)->GetExpectedTime(), At(1, 30));
    server->ResultRows(ViewMessage::kRowsAdd, {{5, 5, 0, 60 * kSecond, At(0, 45), 0}});
    ASSERT_NE(chart.GetModel().Find(5)->GetViewRow(), nullptr);
    EXPECT_EQ(chart.GetModel().Find(5)->GetExpectedTime(), At(1, 45));
    EXPECT_EQ(chart.GetModel().Find(1)->GetExpectedTime(), At(2, 40));

    // A row the view takes out leaves its box; a competitor the run loses takes its box along.
    server->ResultRows(ViewMessage::kRowsRemove, {{1}});
    EXPECT_EQ(chart.GetModel().Find(1)->GetViewRow(), nullptr);
    server->FromServer(DataMessage::kCompetitorsRemove, Concat({Le32(kRunID), Le32(1), Le32(3)}));
    EXPECT_EQ(chart.GetModel().Find(3), nullptr);
    EXPECT_EQ(chart.GetModel().GetCount(), 4);

    chart.Disconnect();
    EXPECT_EQ(chart.GetModel().GetCount(), 0);
    EXPECT_FALSE(chart.IsProgressTimerActive());
    EXPECT_FALSE(chart.IsRefreshTimerActive());
    EXPECT_EQ(chart.GetRun(), nullptr);
    EXPECT_EQ(server->client.GetViews().size(), 1u);  // detached: the server's answer deletes it
}

TEST_F(CompetitorChartTest, TheProgramsCloseStopsBothTimersForGood) {
    chart.Connect(kRunID);
    server->ResultStructure();
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    ASSERT_TRUE(chart.IsProgressTimerActive() && chart.IsRefreshTimerActive());

    chart.OnProgramClosing();
    EXPECT_FALSE(chart.IsProgressTimerActive());
    EXPECT_FALSE(chart.IsRefreshTimerActive());
    // Rows still arriving are taken in, but start no timer; nor does another run shown.
    server->ResultRows(ViewMessage::kRowsModify, {{1, 2, 0, 60 * kSecond, At(1, 40), 0}});
    EXPECT_EQ(chart.GetModel().Find(1)->GetExpectedTime(), At(2, 40));
    EXPECT_FALSE(chart.IsRefreshTimerActive());
    chart.Disconnect();
    chart.Connect(kRunID);
    EXPECT_FALSE(chart.IsProgressTimerActive());
    EXPECT_FALSE(chart.IsRefreshTimerActive());
}

TEST_F(CompetitorChartTest, AChosenOrderShowsAtTheNextRefresh) {
    chart.Connect(kRunID);
    server->ResultStructure();
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    chart.GetModel().SetSortMode(2);

    CQRVMenu menu;
    menu.CreatePopupMenu();
    chart.BuildSortMenu(menu);
    std::vector<DWORD> commands;
    for (int i = 0; QAction* action = menu.GetItemAction(i); ++i) {
        commands.push_back(CQRVMenu::GetActionCommand(action));
        DWORD marks = 0;
        CQRVMenu::GetActionCheck(action, marks);
        EXPECT_EQ((marks & MF_CHECKED) != 0, i == 0) << i;
    }
    EXPECT_EQ(commands, (std::vector<DWORD>{30002, 30003, 30000, 30001}));

    chart.OnSortCommand(30003);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Order(chart.GetModel()) == "5 2 1 3 4"; }, 5000));
}

TEST_F(CompetitorChartTest, AClickOnABoxReachesTheCallbackAndDraggingDoesNot) {
    chart.Connect(kRunID);
    server->ResultStructure();
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    chart.GetModel().SetSortMode(0);
    chart.GetModel().SortCompetitors(chart.GetResultsView());
    chart.GetModel().UpdatePositionsFromLap();
    chart.GetModel().SetScrollPosition(0);
    chart.show();
    QTest::mouseMove(&chart, QPoint(90, 10));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(90, 10));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_EQ(clicks.clicked, (std::vector<DWORD>{4}));  // #5, second by number

    // Without a callback a click changes nothing but the cursor.
    chart.InitializeCompetitorChart(nullptr);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.clicked.size(), 1u);
}

TEST_F(CompetitorChartTest, AnEmptyRunShowsItsCaptionAndBoxesPaintTheirState) {
    DataSetFields fields;
    fields.runName = "Final";
    ChartClient empty(fields);
    CRMCompetitorChart caption;
    caption.Initialize(&look, &empty.client);
    caption.resize(400, 100);
    caption.Connect(kRunID);
    QImage image(400, 100, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        caption.PaintChart(painter, image.rect());
    }
    EXPECT_TRUE(Drawn(image, QRect(150, 40, 100, 20)));  // "Group - Final", centred
    EXPECT_FALSE(Drawn(image, QRect(10, 10, 60, 20)));

    chart.Connect(kRunID);
    server->ResultStructure();
    server->ResultRows(ViewMessage::kRowsAll, Rows(false));
    chart.GetModel().SetSortMode(0);
    chart.GetModel().SortCompetitors(chart.GetResultsView());
    chart.GetModel().UpdatePositionsFromLap();
    chart.GetModel().SetScrollPosition(0);
    QImage boxes(400, 300, QImage::Format_RGB32);
    {
        QPainter painter(&boxes);
        chart.PaintChart(painter, boxes.rect());
    }
    // #3 leads on track: a black box with a green bar; #5 finished: a grey box.
    EXPECT_EQ(QColor(boxes.pixel(40, 8)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(boxes.pixel(10, 22)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(boxes.pixel(160, 8)), QColor(128, 128, 128));
}

// ---- the lap progress bar --------------------------------------------------------------------------

TEST(LapProgressBarTest, TheCarRunsFrom32ToTheFinish) {
    struct Case {
        int width;
        double percentage;
        int front;
        int pictureX;
    };
    const Case cases[] = {
        {585, 0, 32, -415},
        {585, 100, 585, -415},
        {1200, 50, 516, 0},
        {1000, 100, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(CRMLapProgressBar::GetCarFront(c.width, 1000, c.percentage), c.front);
        EXPECT_EQ(CRMLapProgressBar::GetPictureX(c.width, 1000), c.pictureX);
    }
}

TEST(LapProgressBarTest, PaintShowsTheAsphaltAndTheCarOnlyWithAText) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    CRMLapProgressBar bar;
    bar.Initialize(&look, ResultPicture::kAsphalt);
    ASSERT_EQ(bar.GetPicture().size(), QSize(1000, 30));
    bar.resize(1200, 30);
    bar.SetLapProgress(50.0);
    auto paint = [&] {
        QImage image(1200, 30, QImage::Format_RGB32);
        QPainter painter(&image);
        bar.PaintBar(painter, image.rect());
        return image;
    };
    const QColor orange(255, 128, 0);
    EXPECT_NE(QColor(paint().pixel(500, 5)), orange);
    EXPECT_EQ(QColor(paint().pixel(1100, 15)), ToQColor(look.GetHeaderColor()));
    bar.SetLapProgress(std::string("12"));
    const QImage image = paint();
    EXPECT_EQ(QColor(image.pixel(487, 5 + 10)), orange);
    EXPECT_EQ(QColor(image.pixel(517, 15)), QColor(255, 255, 255));  // the white line at the front
}

}  // namespace competitor_chart_test
