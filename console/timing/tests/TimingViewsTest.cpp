// The live result list and the run information bar as windows (offscreen), over client views fed
// message by message as the result manager sends them: the bands and separator lines follow the
// rows, sorting answers only its three columns, the bar follows its two views and writes a line
// only when its text changes.
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/TarvexPackage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVSegmentCtrl.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace timing_views_test {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

// Each window test follows one path: a window's Connect gives it its views on m_client, m_feed
// then plays the server and sends the view's structure before its rows, and the test reads what
// the window made of them. Cells are matched to columns by position, so the rows built here must
// keep the order of the column lists. The passing and lap chart tests put recorders in place of
// the neighbouring parts and compare the order of the calls. The lineup test goes one level lower
// and hands whole server messages to the client, so that a changed default run has to find its own
// way to the view.
constexpr DWORD kRunId = 0x40000007;
// Times count in microseconds: 62345 * 1000 is 62.345 seconds, which the bar writes as 1:02.345.
constexpr QRVTIME kSecond = 1000000;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The second of the two band colours. They take turns at each change of the lap count, starting
// with white, so laps 12, 12, 11, 0 give white, white, grey, white.
constexpr COLORREF kBand = RGB(220, 220, 220);

// The checks address cells by their index here: 0 is the position, 3 the name, 4 the class, 7 the
// best time. Moving or inserting a column means changing Result() and those indices with it.
const std::vector<CVGColumn> kResultColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnDWord, "", "lgHeader_Marker", 0, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Name", 140, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 60, kAlignLeft},
    {kColumnDWord, "PIC", "lgHeader_PosInClass", 35, kAlignRight},
    {kColumnDWord, "Laps", "lgHeader_Laps", 45, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 85, kAlignRight},
    {kColumnTime, "Last", "lgHeader_LastTm", 85, kAlignRight},
};

// The id also supplies the number and the driver's name, and pos fills both the position and the
// position in class, because every row is in class A. Group 0 puts a row outside the
// qualification.
viewfeed::Row Result(DWORD id, DWORD pos, DWORD laps, QRVTIME best, QRVTIME last, DWORD group = 1,
                     DWORD marker = 0) {
    return {id,
            {Number(pos), Number(marker), Text(std::to_string(id)), Text("Driver " + std::to_string(id)),
             Text("A"), Number(pos), Number(laps), Time(best), Time(last)},
            group};
}

class TimingViewsTest : public ::testing::Test {
protected:
    // The application comes first because Qt allows no widget without one. The client is then told
    // of the result manager under the same module and process numbers that the tests' own messages
    // carry as their sender.
    void SetUp() override {
        consoletest::TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_run.SetID(kRunId);
        m_client.OnInitialize(1);
        m_client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    }
    // The program package is a pointer to a member of this fixture, so it has to be cleared before
    // the fixture is destroyed.
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    CTarvexPackage m_package;
    // Declared before the client, which takes its address, as the client is declared before the
    // feed that refers to it. Members are destroyed in the reverse order, so neither outlives what
    // it points to.
    FakeHostModule m_module;
    CRMComm m_client{&m_module};
    viewfeed::Feed m_feed{m_client};
    // Starts with nothing but its id; a test sets the type or the flags it needs before handing
    // the run to a window.
    CModifyRun m_run;
};

TEST_F(TimingViewsTest, RaceBandsAndSeparatorsFollowTheRows) {
    m_run.SetRunType(kRunTypeRace);
    CResultListCtrl list;
    list.Initialize(&m_client, nullptr, nullptr, nullptr);
    list.SetRun(&m_run, false);
    list.Connect("lgView_Results", 1, CParameters("UniqueID", kRunId), 0);
    list.SetSortColumn("lgHeader_Pos", 1);
    list.resize(700, 300);
    list.show();
    m_feed.Structure(list.GetView(), kResultColumns);
    // Each row serves a rule checked below: row 0 carries the marker, row 1 has equal best and
    // last times, row 2 is a lap down, and row 3 has no laps, no times and group 0.
    m_feed.All(
        list.GetView(),
        {Result(1, 1, 12, 60 * kSecond, 61 * kSecond, 1, 1), Result(2, 2, 12, 62 * kSecond, 62 * kSecond),
         Result(3, 3, 11, 63 * kSecond, 64 * kSecond), Result(4, 4, 0, QRVTIME_NONE, QRVTIME_NONE, 0)});
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetRowColours(), (std::vector<COLORREF>{kWhite, kWhite, kBand, kWhite}));
    // Asks the model for the colour the view would paint, so cell colours are checked without
    // comparing pixels.
    auto colour = [&](int row, int column, int role) {
        return list.model()->data(list.model()->index(row, column), role).value<QColor>();
    };
    EXPECT_EQ(colour(2, 3, Qt::BackgroundRole), QColor(220, 220, 220)) << "the 11-lap row";
    // By the bands alone this row would be white (see the fourth entry above), so the colour for
    // group 0 takes precedence over the band.
    EXPECT_EQ(colour(3, 3, Qt::BackgroundRole), QColor(240, 240, 242)) << "outside the qualification";
    EXPECT_EQ(colour(3, 3, Qt::ForegroundRole), QColor(128, 128, 128));
    EXPECT_EQ(colour(1, 7, Qt::BackgroundRole), QColor(128, 0, 128)) << "its last lap was its best";
    // The class text is coloured by the position in class, which Result() sets equal to pos: 1
    // gives red, 2 gives blue.
    EXPECT_EQ(colour(0, 4, Qt::ForegroundRole), QColor(255, 0, 0)) << "first in class";
    EXPECT_EQ(colour(1, 4, Qt::ForegroundRole), QColor(0, 0, 255)) << "second in class";
    // The marker arrives in a column of its own but shows as an icon in the position column, hence
    // column 0 here.
    EXPECT_FALSE(list.model()->data(list.model()->index(0, 0), Qt::DecorationRole).isNull()) << "marker 1";
    EXPECT_TRUE(list.model()->data(list.model()->index(1, 0), Qt::DecorationRole).isNull()) << "no marker";

    // grab() renders the widget at once, so the lines can be read without waiting for a paint
    // event. A line belongs to the row whose laps differ from the row above: 11 after 12 at row 2,
    // 0 after 11 at row 3.
    list.grab();
    EXPECT_EQ(list.GetPaintedSeparators(), (std::vector<int>{2, 3}));

    // Live: the third car completes its twelfth lap; the bands and lines follow.
    m_feed.Modify(list.GetView(), {Result(3, 3, 12, 63 * kSecond, 64 * kSecond)});
    // Only the third car was sent, yet the last row turns from white to grey: laps 12, 12, 12, 0
    // now hold a single change. Bands must therefore be worked out over the whole list, not just
    // for the modified row.
    EXPECT_EQ(list.GetRowColours(), (std::vector<COLORREF>{kWhite, kWhite, kWhite, kBand}));
    list.grab();
    EXPECT_EQ(list.GetPaintedSeparators(), (std::vector<int>{3}));

    // Only position, position in class and class sort.
    list.OnColumnClick(list.GetModel()->FindListColumnByCaption("Name"));
    EXPECT_EQ(list.GetView()->GetSortColumn(), "lgHeader_Pos") << "the name column does not sort";
    list.OnColumnClick(list.GetModel()->FindListColumnByCaption("Class"));
    EXPECT_EQ(list.GetView()->GetSortColumn(), "lgHeader_Class");

    // Qualifying: no bands, no lines.
    CModifyRun qualifying;
    // The same id with another type, so nothing but the run type can account for the different
    // look below.
    qualifying.SetID(kRunId);
    qualifying.SetRunType(1);
    list.SetRun(&qualifying, true);
    list.Disconnect();
    list.Connect("lgView_Results", 1, CParameters("UniqueID", kRunId), 0);
    // After the reconnect the structure is sent again ahead of the rows, as for the first
    // connection.
    m_feed.Structure(list.GetView(), kResultColumns);
    // Laps 12 and 11 would give a grey second row and a line in a race, so the empty results below
    // come from the run type and not from the data.
    m_feed.All(list.GetView(),
               {Result(1, 1, 12, 60 * kSecond, 61 * kSecond), Result(3, 2, 11, 63 * kSecond, 64 * kSecond)});
    EXPECT_TRUE(list.GetRowColours().empty());
    EXPECT_EQ(colour(1, 3, Qt::BackgroundRole), QColor(255, 255, 255));
    list.grab();
    EXPECT_TRUE(list.GetPaintedSeparators().empty());
}

TEST_F(TimingViewsTest, RunInfoBarFollowsItsTwoViews) {
    // The order must match the cells that info() builds below.
    const std::vector<CVGColumn> columns = {
        {kColumnTime, "", "lgHeader_Best_Laptime", 0, 0}, {kColumnText, "", "lgHeader_BestLapBy", 0, 0},
        {kColumnTime, "", "lgHeader_ElapsedTime", 0, 0},  {kColumnInteger, "", "lgHeader_LapsToGo", 0, 0},
        {kColumnTime, "", "lgHeader_TimeToGo", 0, 0},
    };
    // Builds the view's single row. The laps cell is put together by hand because it is a signed
    // value kept in a DWORD: -1 is stored as 0xFFFFFFFF and only the integer column type tells how
    // to read it.
    auto info = [](QRVTIME best, const char* by, QRVTIME elapsed, int laps, QRVTIME toGo) {
        CViewCell lapsToGo;
        lapsToGo.type = kColumnInteger;
        lapsToGo.number = static_cast<DWORD>(laps);
        return viewfeed::Row{1, {Time(best), Text(by), Time(elapsed), lapsToGo, Time(toGo)}};
    };
    // The running flag makes the display start at 0:00:00 when no elapsed time has come yet; the
    // staggered start flag supplies the notice text.
    m_run.SetFlags(kRunFlagRunning | kRunFlagStaggeredStart);
    CRunInfoDialog bar;
    bar.Initialize(&m_client, nullptr);
    bar.show();
    EXPECT_EQ(bar.GetDisplay()->GetText(), "-.---");
    bar.Connect(&m_run);
    ASSERT_NE(bar.GetRunInfoView(), nullptr);
    // Asking the client for the same view name and parameters gives back the very same object, so
    // the bar shares its view with other users instead of holding a private copy.
    EXPECT_EQ(bar.GetRunInfoView(),
              m_client.CreateView("lgView_RunInfo", 0, CParameters("UniqueID", kRunId), 0))
        << "a shared view";
    m_feed.Structure(bar.GetRunInfoView(), columns);
    m_feed.All(bar.GetRunInfoView(), {info(QRVTIME_NONE, "", QRVTIME_NONE, -1, QRVTIME_NONE)});
    EXPECT_EQ(bar.GetBestText(), "") << "no placeholder without a best lap";
    EXPECT_EQ(bar.GetDisplay()->GetText(), "0:00:00") << "active, no time yet";
    EXPECT_EQ(bar.GetNoticeText(), "Staggered Start");

    // 125 seconds read as 0:02:05. With 3 laps and no time left to go, the line counts laps.
    m_feed.Modify(bar.GetRunInfoView(), {info(62345 * 1000, "Smith", 125 * kSecond, 3, 0)});
    EXPECT_EQ(bar.GetBestText(), "Best: 1:02.345 by Smith");
    EXPECT_EQ(bar.GetDisplay()->GetText(), "0:02:05");
    EXPECT_EQ(bar.GetToGoText(), "Laps to Go: 3");
    // The next message changes only the elapsed time, from 125 to 126 seconds. The write count
    // shows that the best lap line was left alone while the display moved on.
    const int writes = bar.GetBestWrites();
    m_feed.Modify(bar.GetRunInfoView(), {info(62345 * 1000, "Smith", 126 * kSecond, 3, 0)});
    EXPECT_EQ(bar.GetBestWrites(), writes) << "an unchanged line is not written again";
    EXPECT_EQ(bar.GetDisplay()->GetText(), "0:02:06");

    // The group text comes from the second view: the rows message carries a caption for group 0
    // next to its rows. A caption with a bracket is shown whole; one without empties the line
    // again, so the earlier text must not linger.
    m_feed.Structure(bar.GetResultsView(), kResultColumns);
    m_feed.Rows(ViewMessage::kRowsAll, bar.GetResultsView(), {Result(1, 1, 3, 60 * kSecond, 61 * kSecond)},
                {{0, "Not qualified (107%)"}});
    EXPECT_EQ(bar.GetGroupText(), "Not qualified (107%)");
    m_feed.Rows(ViewMessage::kRowsAll, bar.GetResultsView(), {Result(1, 1, 3, 60 * kSecond, 61 * kSecond)},
                {{0, "Not qualified"}});
    EXPECT_EQ(bar.GetGroupText(), "") << "a caption without \"(\"";
    bar.resize(760, bar.height());
    consoletest::SaveShot(bar, "run-info-bar.png");

    // Disconnecting gives up the view and clears each text, so nothing of the old run can be read
    // before the next one is connected.
    bar.Disconnect();
    EXPECT_EQ(bar.GetRunInfoView(), nullptr);
    EXPECT_EQ(bar.GetBestText(), "");
    EXPECT_EQ(bar.GetToGoText(), "");
    EXPECT_EQ(bar.GetNoticeText(), "");
    EXPECT_EQ(bar.GetDisplay()->GetText(), "-.---");
}

// A passing list that notes what the views ask of it.
class RecordingList : public CPassingListSlot {
public:
    void Connect(CBaseRun*) override { log.push_back("connect"); }
    void Disconnect() override { log.push_back("disconnect"); }
    // Notes just how many competitors were asked for, so "filter 3" says nothing about which ones.
    void SetCompetitorFilter(const std::vector<DWORD>& ids) override {
        log.push_back("filter " + std::to_string(ids.size()));
    }
    void ResetFilter() override { log.push_back("all"); }
    void SelectPassing(DWORD rowId) override { log.push_back("select " + std::to_string(rowId)); }
    void ShowMenu(QPoint) override { log.push_back("menu"); }
    // The competitor the view asks for in OnSetCompetitor(). The run has no such competitor, which
    // is why the title ends after "of " without a number.
    DWORD GetShowCompetitorID() const override { return 12; }
    std::vector<std::string> log;
};

// Notes a null run as "connect none", so a plain "connect" in the log proves that the run itself
// was passed on.
class RecordingBar : public CQualifyingBarSlot {
public:
    void Connect(CBaseRun* run) override { log.push_back(run != nullptr ? "connect" : "connect none"); }
    void Disconnect() override { log.push_back("disconnect"); }
    void UpdateRun(CBaseRun*) override { log.push_back("update"); }
    std::vector<std::string> log;
};

TEST_F(TimingViewsTest, PassingViewFiltersAndShowsAllAgain) {
    CPassingView view;
    RecordingList list;
    view.SetPassingList(&list, nullptr);
    view.Initialize(nullptr, &m_client, nullptr);
    view.resize(400, 300);
    // isVisible() is false for any child of a window that is not shown, so without this the checks
    // on the button would not tell its state.
    view.show();
    view.Connect(&m_run);
    EXPECT_EQ(view.GetTitleText(), " Passings");
    EXPECT_FALSE(view.GetShowAllButton()->isVisible());

    // The list's show-passings request: its competitor (one the run does not hold here).
    view.OnSetCompetitor();
    EXPECT_EQ(view.GetTitleText(), " Passings of ");
    EXPECT_TRUE(view.GetShowAllButton()->isVisible());
    view.GetShowAllButton()->click();
    EXPECT_EQ(view.GetTitleText(), " Passings");
    EXPECT_FALSE(view.GetShowAllButton()->isVisible());

    // Switching the run removes any filter.
    view.SetCompetitorFilter({1, 2, 3});
    view.Disconnect();
    EXPECT_FALSE(view.GetShowAllButton()->isVisible());
    // The first "all" is the button's, the second comes from Disconnect(), after the list's own
    // disconnect. Connecting asks for no reset.
    EXPECT_EQ(list.log,
              (std::vector<std::string>{"connect", "filter 1", "all", "filter 3", "disconnect", "all"}));
    view.ShowLineupWindow();  // without a lineup dialog: nothing
}

TEST_F(TimingViewsTest, LapchartViewShowsTheQualifyingBarOnlyInSingleCarQualifying) {
    CPassingView passing;
    RecordingList list;
    passing.SetPassingList(&list, nullptr);
    CLapchartFormView view;
    RecordingBar bar;
    auto* barWidget = new QWidget();
    // The height decides where the chart starts below the bar.
    barWidget->resize(300, 40);
    view.SetQualifyingBar(&bar, barWidget);
    view.SetPassingView(&passing);
    view.Initialize(nullptr, &m_client, nullptr);
    view.resize(400, 300);
    view.show();
    ASSERT_NE(view.GetChart(), nullptr);

    m_run.SetFlags(kRunFlagSingleCarQualifying);
    view.Connect(&m_run);
    EXPECT_TRUE(view.GetBarHolder()->isVisible());
    // In the 400 by 300 pane one pixel stays free at the left and one at the bottom: the width is
    // 400 - 1 = 399 and the height 300 - 40 - 1 = 259. Without the bar the height is 299.
    EXPECT_EQ(view.GetChart()->geometry(), QRect(1, 40, 399, 259)) << "the chart under the bar";

    // The run becomes a race: the chart takes the whole pane.
    m_run.SetFlags(0);
    // The view is given no run here: it reads the changed flags from the run it got in Connect(),
    // so that object has to live as long as the connection.
    view.UpdateRun();
    EXPECT_FALSE(view.GetBarHolder()->isVisible());
    EXPECT_EQ(view.GetChart()->geometry(), QRect(1, 0, 399, 299));
    m_run.SetFlags(kRunFlagSingleCarQualifying);
    view.UpdateRun();
    EXPECT_TRUE(view.GetBarHolder()->isVisible()) << "shown at once";
    view.Disconnect();
    EXPECT_TRUE(view.GetBarHolder()->isVisible()) << "kept until the next run";
    // The bar hears of both updates, also of the one that hides it.
    EXPECT_EQ(bar.log, (std::vector<std::string>{"connect", "update", "update", "disconnect"}));

    // Clicks on passings reach the passing list.
    view.OnPassingClicked(41);
    // A right click selects the row before it opens the menu, so the menu applies to the passing
    // under the mouse.
    view.OnPassingRightClicked(42);
    EXPECT_EQ(list.log, (std::vector<std::string>{"select 41", "select 42", "menu"}));
}

// A lineup dialog that counts how many live.
class CountedLineup : public CPassingTool {
public:
    // The count lives in the test, so it can still be read after the dialog is destroyed.
    explicit CountedLineup(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedLineup() override { --m_alive; }
    void PrepareManualOvalFunctions() override { ++prepared; }
    int prepared = 0;

private:
    int& m_alive;
};

TEST_F(TimingViewsTest, TheLineupDialogLivesExactlyWhileEnableOvalIsOn) {
    // Wraps a body as a message with the result manager as its sender and gives it straight to the
    // client.
    auto fromServer = [&](WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        m_client.ProcessMessage(*message);
    };
    fromServer(DataMessage::kConnect, Le32(0));
    // The complete data creates the default run, here with the oval already on; the page built
    // afterwards must pick that up from the client.
    fromServer(DataMessage::kGetAll, clienttest::DataSet({.defaults = {{"Enable Oval", "1"}}}));
    ASSERT_NE(m_client.GetDefaultRun(), nullptr);

    COperatorPage page;
    page.Initialize(nullptr, SConsoleServices{.client = &m_client});
    auto* passing = dynamic_cast<CPassingView*>(
        page.GetTimingDialog()->GetFrame()->GetView(CTimingFrameWnd::kPassingPane));
    ASSERT_NE(passing, nullptr);
    int alive = 0;
    int made = 0;
    // Set before the page hears of any data, so that the first dialog already comes from here and
    // is counted.
    passing->SetLineupFactory([&](QWidget*) {
        ++made;
        return std::make_unique<CountedLineup>(alive);
    });
    page.OnConnectResultManager();
    page.OnAllData();
    EXPECT_EQ(alive, 1) << "made when the data is complete with the oval on";
    page.OnAllData();
    EXPECT_EQ(made, 1) << "made once";
    page.GetTimingDialog()->GetFrame()->ShowLineupWindow();
    // Showing the lineup window also makes the dialog prepare its manual oval functions, once per
    // request.
    EXPECT_EQ(dynamic_cast<CountedLineup*>(passing->GetLineup())->prepared, 1);

    auto defaults = [](const char* oval) {
        return clienttest::RunBytes(0x40000001, QRV_NO_ID, "Def@ult Run Properties", 0,
                                    {{"Enable Oval", oval}});
    };
    // The page is not called from here on: the modified run alone, coming through the client, has
    // to reach the passing view.
    fromServer(DataMessage::kRunModify, defaults("0"));
    EXPECT_EQ(alive, 0) << "gone when the oval is turned off";
    EXPECT_EQ(passing->GetLineup(), nullptr);
    page.GetTimingDialog()->GetFrame()->ShowLineupWindow();  // without one: nothing
    fromServer(DataMessage::kRunModify, defaults("1"));
    EXPECT_EQ(alive, 1);
    // Turning the oval on again builds a second dialog; the first was destroyed and not merely
    // hidden.
    EXPECT_EQ(made, 2);
}

}  // namespace timing_views_test
