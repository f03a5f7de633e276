// The timing page's windows offscreen: the frame's splitters kept in the profile from one console
// to the next and its fan-out orders, and the console module giving the program's pages to its
// page selector, with the Decoder Settings and Scoreboard Settings entries reaching the timing
// page.
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiArea>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/admin/AdministratorPage.h"
#include "console/areas/ConsoleAreas.h"
#include "console/championship/ChampionshipDialog.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/registration/SchedulePage.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/TarvexTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/RunSelector.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingView.h"
#include "controls/QRVButton.h"
#include "controls/QRVSplitterWnd.h"
#include "datamodel/tests/FakeModule.h"

namespace timing_windows_test {

using namespace tarvextest;

// Checks the timing frame on its own and then the whole console module around it. The splitter
// test destroys a frame and builds another, so whatever comes back must have gone through the
// profile. For the fan-out, three recording views write into one shared log, which makes the order
// across the panes visible. ConsolePagesTest starts the module in an MDI area with a ResultManager
// playing the server; the dialog and its pages exist only while that connection is up. Counting
// dialogs take the place of real ones, so a command's arrival is seen without a modal window.
class TimingWindowsTest : public consoletest::ProgramTest {};

// Pane 0's size of a splitter.
int First(const CQRVSplitterWnd* splitter) {
    // Qt gives the sizes in pane order, as widths or heights depending on the splitter's
    // direction.
    return splitter->sizes().at(0);
}
// Zero means the pane is collapsed and pane 0 has all the room.
int Second(const CQRVSplitterWnd* splitter) {
    return splitter->sizes().at(1);
}

// The size is set before showing, so each frame lays out its splitters in the same 1000 by 700 and
// the sizes can be compared between frames.
std::unique_ptr<CTimingFrameWnd> ShownFrame() {
    auto frame = std::make_unique<CTimingFrameWnd>();
    frame->resize(1000, 700);
    frame->show();
    return frame;
}

TEST_F(TimingWindowsTest, SplittersComeBackAsTheOperatorLeftThem) {
    auto frame = ShownFrame();
    // First start: the defaults.
    EXPECT_EQ(First(frame->GetResultSplitter()), CTimingFrameWnd::kResultDefault);
    EXPECT_EQ(First(frame->GetPassingSplitter()), CTimingFrameWnd::kPassingDefault);
    // A grip click on the column bar gives the left column all the width.
    frame->GetResultSplitter()->ToggleCollapse();
    EXPECT_EQ(Second(frame->GetResultSplitter()), 0);
    // Destroying the frame leaves its splitter state in the profile, so the profile can be read
    // only after this.
    frame.reset();
    // The fallback of -1 is neither state, so a key that was never written fails the check instead
    // of passing as "not collapsed".
    EXPECT_EQ(m_profile->GetProfileInt(CTimingFrameWnd::kSection, "ResultSplitter1Collapsed", -1), 1);
    // What is kept is the width to return to, 400, and not the width the collapsed splitter has at
    // this moment. Without it the click after the restart could not restore the column.
    EXPECT_EQ(m_profile->GetProfileInt(CTimingFrameWnd::kSection, "ResultSplitter1", -1), 400);

    frame = ShownFrame();
    EXPECT_EQ(Second(frame->GetResultSplitter()), 0) << "came back collapsed";
    frame->GetResultSplitter()->ToggleCollapse();
    EXPECT_EQ(First(frame->GetResultSplitter()), 400) << "one click restores the width";
    // A dragged row bar is kept too.
    frame->GetPassingSplitter()->setSizes({300, 390});
    // Qt fits the requested sizes to the room there is, so the height actually reached is read
    // back and compared, not the 300 asked for.
    const int passing = First(frame->GetPassingSplitter());
    frame.reset();
    // The flag is written back as 0 once the column is open; a leftover 1 would collapse it at the
    // next start.
    EXPECT_EQ(m_profile->GetProfileInt(CTimingFrameWnd::kSection, "ResultSplitter1Collapsed", -1), 0);
    frame = ShownFrame();
    EXPECT_EQ(First(frame->GetPassingSplitter()), passing);
    EXPECT_EQ(First(frame->GetResultSplitter()), 400);
}

// A view that notes every call as "pane:call".
class RecordingView : public CTimingView {
public:
    // The log belongs to the test and is shared by all three views, which keeps their calls in one
    // sequence.
    RecordingView(const char* name, std::vector<std::string>& log) : m_name(name), m_log(log) {}
    void Initialize(CQRVInterface*, CRMComm*, CTimingHost*) override { Note("initialize"); }
    void Connect(CBaseRun*) override { Note("connect"); }
    void Disconnect() override { Note("disconnect"); }
    void UpdateRun() override { Note("update"); }
    void OvalChanged() override { Note("oval"); }
    void ShowPassingCounter() override { Note("show counter"); }
    void ResetPassingCounter() override { Note("reset counter"); }

private:
    // The result view's Connect, for example, adds "result:connect".
    void Note(const char* call) { m_log.push_back(m_name + ":" + call); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST_F(TimingWindowsTest, TheFrameFansOutInItsOrdersAndTakesF12) {
    std::vector<std::string> log;
    RecordingView passing("passing", log), lapchart("lapchart", log), result("result", log);
    CTimingFrameWnd frame;
    // The recorders go in before Initialize(), because that call is the first one the log expects
    // from them. The empty widgets only fill the panes.
    frame.SetView(CTimingFrameWnd::kPassingPane, &passing, new QWidget());
    frame.SetView(CTimingFrameWnd::kLapchartPane, &lapchart, new QWidget());
    frame.SetView(CTimingFrameWnd::kResultPane, &result, new QWidget());
    frame.Initialize(nullptr, nullptr, nullptr);
    // A null run is enough: the frame still has to fan the call out, and the recorders ignore
    // their arguments.
    frame.Connect(nullptr);
    frame.UpdateRun();
    frame.Disconnect();
    frame.OnAllData();
    // The virtual key codes of F5, F10 and F12. Together they leave just two entries, show and
    // then reset the counter, both on the passing view.
    for (DWORD key : {0x74u, 0x79u, 0x7Bu})
        frame.ProcessKeyboardMessage(key);
    // The whole log is compared, so calls that must not happen count too: the passing view gets no
    // update, and the oval change goes to it alone. Connecting runs lap chart, results, passings;
    // disconnecting runs results, passings, lap chart.
    EXPECT_EQ(log,
              (std::vector<std::string>{"result:initialize", "passing:initialize", "lapchart:initialize",  //
                                        "lapchart:connect", "result:connect", "passing:connect",           //
                                        "result:update", "lapchart:update",                                //
                                        "result:disconnect", "passing:disconnect", "lapchart:disconnect",  //
                                        "passing:oval",                                                    //
                                        "passing:show counter", "passing:reset counter"}));
}

// A side dialog slot that counts how often it is shown.
class ShownDialog : public COperatorSideDialog {
public:
    // The dialog is handed over to the page, so the count stays with the test, where it can be
    // read later.
    explicit ShownDialog(int& shown) : m_shown(shown) {}
    void Show() override { ++m_shown; }

private:
    int& m_shown;
};

class OpenedDialog : public CLaunchedDialog {
public:
    explicit OpenedDialog(int& opened) : m_opened(opened) {}
    // Answers OK at once without running an event loop, so the command that opened it returns
    // straight away.
    int DoModal(const CLaunchRequest&, CParameters&) override {
        ++m_opened;
        return kIDOK;
    }

private:
    int& m_opened;
};

// The console module as the program starts it, with the program's page factory.
class ConsolePagesTest : public consoletest::ProgramTest {
protected:
    // The host area, the page factory and the commands are in place before the module is created
    // and initialized. The server connects last, since it talks to the module's client, and that
    // connection brings up the dialog the tests look at.
    void SetUp() override {
        ProgramTest::SetUp();
        // Takes the place of the connect wizard, so opening it raises m_wizards. The function
        // holds this fixture's address and has to be unregistered before the fixture goes.
        CDialogFactory::GetProgramFactory().Register(
            decoderslaunch::kConnectDecoder, [this] { return std::make_unique<OpenedDialog>(m_wizards); });
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1280, 800);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        CTarvex::SetPageFactory(&m_pages);
        RegisterConsoleCommands(CConsoleCommandTable::GetProgramTable());
        m_module = std::make_unique<CTarvex>();
        m_module->SetContainer(&m_operations, nullptr, 0, 1);
        m_module->OnInitialize();
        m_window = m_module->GetChildWnd();
        m_server = std::make_unique<ResultManager>(*m_module->GetResultManagerClient());
        m_server->Connect({{1, "Oval"}}, {{0x80000001, "Spring", 1677672000}});
    }
    // The module goes before the area that hosts its windows. The static hooks are then cleared,
    // since they would otherwise point to members of a fixture that no longer exists.
    void TearDown() override {
        m_module.reset();
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CTarvex::SetPageFactory(nullptr);
        CDialogFactory::GetProgramFactory().Unregister(decoderslaunch::kConnectDecoder);
        ProgramTest::TearDown();
    }

    // Asked of the window on each call and not stored: it is null while the connection is down and
    // a new dialog after a reconnect.
    CTarvexDialog* Dialog() const { return m_window->GetTarvexDialog(); }

    CConsolePageFactory m_pages;
    FakeContainerOperations m_operations;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CTarvex> m_module;
    CTarvexChildWnd* m_window = nullptr;
    std::unique_ptr<ResultManager> m_server;
    int m_wizards = 0;
};

TEST_F(ConsolePagesTest, EveryPageIsTheAreasOwnTheTimingPageAtOne) {
    ASSERT_NE(Dialog(), nullptr);
    for (int index = 0; index < CTarvexPageFactory::kPageCount; ++index) {
        SCOPED_TRACE(index);
        CTarvexPage* page = Dialog()->GetPage(index);
        ASSERT_NE(page, nullptr);
        // Comparing the cast with the index checks both ways: the timing page is found at its own
        // index and at no other. The lines below do the same for their pages.
        EXPECT_EQ(qobject_cast<COperatorPage*>(page) != nullptr, index == CTarvexPageFactory::kTiming);
        EXPECT_EQ(qobject_cast<CChampionshipPage*>(page) != nullptr,
                  index == CTarvexPageFactory::kChampionship);
        EXPECT_EQ(qobject_cast<CAdministratorPage*>(page) != nullptr,
                  index == CTarvexPageFactory::kResultPostProcessing);
        EXPECT_EQ(qobject_cast<CSchedulePage*>(page) != nullptr, index == CTarvexPageFactory::kRegistration);
        EXPECT_EQ(qobject_cast<CPlaceholderPage*>(page), nullptr);
    }
    // Connected and given the complete data, the timing page shows its panel with the event's
    // (empty) run list and no run: every flag button off.
    auto* page = qobject_cast<COperatorPage*>(Dialog()->GetPage(CTarvexPageFactory::kTiming));
    CTimingDialog* panel = page->GetTimingDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    // The event the server announced in SetUp has become the current one without a selection by
    // the operator.
    EXPECT_EQ(panel->GetCurrentEventID(), 0x80000001u);
    EXPECT_EQ(panel->GetRunList()->count(), 0);
    for (int button = 0; button < CFlagButtonState::kButtonCount; ++button)
        EXPECT_FALSE(panel->GetFlagButton(static_cast<CFlagButtonState::Button>(button))->isEnabled());
    // Creating a run needs only an event, so this entry is enabled although the run list is empty.
    EXPECT_TRUE(panel->IsTaskEnabled(1, panel->GetNewRunItem())) << "an event is current";
    Dialog()->SetActivePage(CTarvexPageFactory::kTiming);
    consoletest::SaveShot(*m_area, "timing-page-empty.png");
    Dialog()->SetActivePage(CTarvexPageFactory::kChampionship);
    consoletest::SaveShot(*m_area, "championship-page-empty.png");

    // The connection goes and comes back: a fresh timing page, connected again.
    m_server->Disconnect();
    EXPECT_EQ(Dialog(), nullptr);
    m_server->Connect({{1, "Oval"}}, {{0x80000001, "Spring", 1677672000}});
    ASSERT_NE(Dialog(), nullptr);
    page = qobject_cast<COperatorPage*>(Dialog()->GetPage(CTarvexPageFactory::kTiming));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTimingDialog()->GetCurrentEventID(), 0x80000001u);
}

TEST_F(ConsolePagesTest, DecoderAndScoreboardSettingsReachTheTimingPage) {
    auto* page = qobject_cast<COperatorPage*>(Dialog()->GetPage(CTarvexPageFactory::kTiming));
    ASSERT_NE(page, nullptr);
    int scoreboards = 0;
    // Replaces the page's own scoreboard dialog; the count shows that the window's command
    // travelled as far as the page.
    page->SetSideDialog(COperatorPage::kScoreboard, std::make_unique<ShownDialog>(scoreboards));

    m_window->OnCommand(ConsoleCommand::kDecoderSettings);
    m_window->OnCommand(ConsoleCommand::kScoreboardSettings);
    EXPECT_EQ(m_wizards, 1);
    EXPECT_EQ(scoreboards, 1);
    // A disabled page opens no wizard.
    page->setEnabled(false);
    // The command is sent just as before, but the count stays at 1: the page's enabled state
    // decides.
    m_window->OnCommand(ConsoleCommand::kDecoderSettings);
    EXPECT_EQ(m_wizards, 1);
}

// The runs of one group with a long name, in the selector of a timing panel: closed, each run reads
// by its start and name where its whole text has no room, so Final 1 to Final 7 are told apart;
// the open list keeps both ends of a text it cuts.
TEST_F(TimingWindowsTest, TheRunSelectorTellsTheRunsOfOneGroupApart) {
    // The panel is never connected; the test fills the selector by hand.
    CTimingDialog panel;
    panel.show();
    auto* selector = dynamic_cast<CRunSelector*>(panel.GetRunList());
    ASSERT_NE(selector, nullptr);
    for (int final = 1; final <= 7; ++final) {
        const QString time = QStringLiteral("%1:51").arg(13 + final);
        // The runs differ only in the time at the start and the number at the end, from 14:51 with
        // Final 1 to 20:51 with Final 7. Cutting the end off would lose the number.
        selector->addItem(time +
                          QStringLiteral(" Sommerpokal der Kartfreunde Senior Kart - Final %1").arg(final));
        // Items count from 0 and finals from 1. The short text sits in a role of its own, leaving
        // the item's full text for the open list.
        selector->setItemData(final - 1, time + QStringLiteral(" Final %1").arg(final),
                              CRunSelector::kShortTextRole);
    }
    std::set<QString> shown;
    for (int final = 1; final <= 7; ++final) {
        selector->setCurrentIndex(final - 1);
        const QString text = selector->GetShownText();
        // Holds for the whole text and for the short one, so the check does not depend on how wide
        // the font makes the selector's text.
        EXPECT_TRUE(text.endsWith(QStringLiteral("Final %1").arg(final))) << text.toStdString();
        shown.insert(text);
        if (final == 7)
            consoletest::SaveShot(*selector, "run-selector-closed.png");
    }
    // A set drops duplicates, so 7 entries mean that no two runs were shown alike.
    EXPECT_EQ(shown.size(), 7u) << "each run reads as itself";
    EXPECT_EQ(selector->view()->textElideMode(), Qt::ElideMiddle);
    // A text with room shows whole.
    EXPECT_EQ(CRunSelector::ShownText(QStringLiteral("20:51 Final 2"), QStringLiteral("20:51 Final 2"), 500,
                                      selector->fontMetrics()),
              QStringLiteral("20:51 Final 2"));
}

}  // namespace timing_windows_test
