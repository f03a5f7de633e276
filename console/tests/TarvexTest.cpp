// The console module with its child window and page selector, driven by the result manager's
// messages through the module's own client, windows offscreen: routing, hooked keys, the feed
// plug-in flag, connection, all data, disconnection and reconnection, the selection kept in the
// profile, page switching with Ctrl+F1 to Ctrl+F3, the empty event list and the tie question.
#include "console/shell/Tarvex.h"

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiArea>

#include <cstdlib>

#include "client/DatafeedComm.h"
#include "common/ProgramContext.h"
#include "console/areas/ConsoleAreas.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/shell/TarvexSelection.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/TarvexTestSupport.h"
#include "console/timing/ScoreboardHold.h"
#include "controls/QRVStatic.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/KernelMessageId.h"

namespace tarvex_test {

using namespace tarvextest;

// Event dates in seconds, in two different years, because the event list puts a year item above
// the events of each year. Other dates are offsets from these, such as k2024 + 90 * 86400 for
// ninety days later.
constexpr DWORD k2023 = 1677672000;
constexpr DWORD k2024 = 1718452800;

const std::vector<TrackFields> kTracks = {{1, "Oval"}, {2, "Ring"}};
// The rows test both the first selection and the filling of the list. Database has the latest date
// and Group, a child of Summer, the next latest, yet both are passed over, so Summer counts as the
// newest event. The list then holds year, Summer, year, Spring at indexes 0 to 3.
const std::vector<EventFields> kEvents = {
    {0x80000000, "Database", k2024 + 1000},
    {0x80000001, "Spring", k2023, QRV_NO_ID, 0, 2},
    {0x80000002, "Summer", k2024, QRV_NO_ID, 0, 1, "1"},
    {0x80000003, "Group", k2024 + 500, 0x80000002},
};

// Every page a placeholder that shows its title.
class PlaceholderPages : public CTarvexPageFactory {
public:
    // The page is handed over as a raw pointer; the factory keeps no pointer to it.
    CTarvexPage* CreatePage(int index) override { return new CPlaceholderPage(index); }
};

// Runs a module inside an offscreen area, with a result manager that talks straight to the
// module's client. A test that needs data calls m_server->Connect first; before a connection there
// is no page selector and Dialog() returns null.
class TarvexTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        RegisterConsoleCommands(CConsoleCommandTable::GetProgramTable());
        // The page factory and the host area are static settings of CTarvex, so they are in place
        // before the module is built and initialized. They point into this fixture, which is why
        // TearDown has to clear them.
        CTarvex::SetPageFactory(&m_pages);
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1100, 700);
        m_area->show();
        CTarvex::SetHostArea(m_area.get());
        m_module = std::make_unique<CTarvex>();
        // The container is set before OnInitialize because the messages the module sends while
        // starting, the key hooks among them, are recorded in m_operations.sent, where a test
        // reads them back.
        m_module->SetContainer(&m_operations, nullptr, 0, 1);
        m_module->OnInitialize();
        m_window = m_module->GetChildWnd();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // m_window without checking it again.
        ASSERT_NE(m_window, nullptr);
        m_server = std::make_unique<ResultManager>(*m_module->GetResultManagerClient());
    }
    void TearDown() override {
        // The module goes before the area, because its child window sits in that area. After this
        // line m_window is dangling and m_server refers to a client that is gone, so nothing may
        // be sent or queried any more.
        m_module.reset();
        m_area.reset();
        CTarvex::SetHostArea(nullptr);
        CTarvex::SetPageFactory(nullptr);
        ProgramTest::TearDown();
    }

    CTarvexDialog* Dialog() const { return m_window->GetTarvexDialog(); }
    // The profile stores the id as an int, so an id with its top bit set reads back negative and
    // the tests cast the expected id the same way. The default of -7 tells a missing key from the
    // -1 that is stored when no event is selected.
    int StoredEvent() const {
        return m_profile->GetProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -7);
    }
    // The result of save is ignored, so a folder that cannot be written does not fail a test.
    void Shoot(const char* name) {
        // Pictures for a person to look at, when asked for.
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            m_area->grab().save(QString::fromLocal8Bit(folder) + "/" + name);
    }

    FakeContainerOperations m_operations;
    std::unique_ptr<QMdiArea> m_area;
    PlaceholderPages m_pages;
    std::unique_ptr<CTarvex> m_module;
    // Borrowed from m_module, which owns the window; valid until the module is reset.
    CTarvexChildWnd* m_window = nullptr;
    std::unique_ptr<ResultManager> m_server;
};

TEST_F(TarvexTest, TheModuleDescribesItselfAndHooksItsKeysButNotF9) {
    const ModuleInformation info = CTarvex::GetModuleInformation();
    EXPECT_EQ(info.packageNumber, 4);
    EXPECT_EQ(info.moduleType, 56);
    EXPECT_EQ(ModuleInformationName(info), "Tarvex");
    EXPECT_EQ(info.kernelVersion, 0x03010233u);
    EXPECT_EQ(info.moduleVersion, 0x03000233u);
    EXPECT_EQ(info.userInterface, 1u);
    ASSERT_NE(info.creator, nullptr);
    // The creator returns a bare pointer, so the unique_ptr takes it over. This second module
    // never gets a container and therefore adds nothing to m_operations.sent.
    std::unique_ptr<CBaseModule> created(info.creator());
    EXPECT_NE(dynamic_cast<CTarvex*>(created.get()), nullptr);
    created.reset();

    std::vector<std::pair<int, DWORD>> hooks;
    // The container records everything the module sent, so other messages are filtered out. The
    // order of the rest is kept, since the comparison below depends on it.
    for (const auto& message : m_operations.sent) {
        if (message->GetCode() != KernelMessage::KeyboardHook)
            continue;
        int add = 0;
        DWORD key = 0;
        message->Reset();
        *message >> add >> key;
        hooks.emplace_back(add, key);
    }
    // Comparing whole vectors checks the order and number of hooks as well as the keys. An extra
    // hook for F9, virtual key 0x78, would show up between 0x77 and 0x79 and fail the test.
    const std::vector<std::pair<int, DWORD>> expected = {
        {1, 0x71}, {1, 0x72}, {1, 0x74}, {1, 0x75}, {1, 0x76}, {1, 0x77}, {1, 0x79}, {1, 0x7B}, {1, 0x09}};
    EXPECT_EQ(hooks, expected);
    EXPECT_TRUE(m_window->IsCreated());
    EXPECT_EQ(m_window->GetSettingsSection(), "Modules\\Tarvex");
}

TEST_F(TarvexTest, MessagesReachTheClientOfTheSenderTypeOnly) {
    using Route = CTarvex::Route;
    struct Case {
        WORD sender;
        Route route;
    };
    for (const Case& row :
         {Case{3, Route::DecoderManager}, Case{5, Route::ResultManager}, Case{32, Route::Datafeed},
          Case{38, Route::None}, Case{4, Route::None}, Case{1, Route::None}, Case{56, Route::None}}) {
        SCOPED_TRACE(row.sender);
        EXPECT_EQ(CTarvex::GetRoute(row.sender), row.route);
    }

    // The result manager's accept, sent by a module of another type, changes nothing.
    m_module->OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
    // Body, code and process id are the same for each call and only the sender type varies, so a
    // difference in the outcome can come from the routing alone.
    auto accept = [&](WORD sender) {
        std::unique_ptr<CMessage> message = MessageOf(Le32(0), DataMessage::kConnect);
        message->SetSpecial(sender, kResultManagerProcess, 0, 0, 0, 0);
        EXPECT_EQ(m_module->ProcessMessage(*message), nullptr);
    };
    accept(38);
    accept(3);
    EXPECT_EQ(m_module->GetResultManagerClient()->IsConnected(), 0);
    EXPECT_EQ(Dialog(), nullptr);
    accept(5);
    EXPECT_EQ(m_module->GetResultManagerClient()->IsConnected(), 1);
    // The connection made the page selector, hidden until the data set is there.
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_FALSE(Dialog()->isVisible());
}

TEST_F(TarvexTest, TheFeedPlugInFlagFollowsTheLatestReportOfAnyFeedPlugIn) {
    EXPECT_EQ(m_window->GetFeedPlugIn(), 0);
    m_module->OnModifyModule(38, 0x10, 0, 1);
    m_module->OnModifyModule(38, 0x20, 0x0A000001, 1);
    // Two plug-ins have reported themselves present by now. The next report, that 0x10 is gone,
    // clears the flag although 0x20 never left: the flag holds the last report and is not a count
    // of plug-ins.
    EXPECT_EQ(m_window->GetFeedPlugIn(), 1);
    m_module->OnModifyModule(38, 0x10, 0, 0);
    EXPECT_EQ(m_window->GetFeedPlugIn(), 0);
    // The clients ignore it: nothing was asked of any server module.
    EXPECT_EQ(m_module->GetResultManagerClient()->IsConnected(), 0);
}

TEST_F(TarvexTest, ThePageSelectorLivesFromConnectionToLossAndTheSelectionSurvivesAReconnect) {
    EXPECT_EQ(Dialog(), nullptr);
    m_server->Connect(kTracks, kEvents);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_TRUE(m_window->isMaximized());
    EXPECT_EQ(Dialog()->size(), m_window->widget()->size());
    // First start: the newest top-level event, stored in the profile.
    EXPECT_EQ(m_window->GetSelectedEventID(), 0x80000002u);
    EXPECT_EQ(Dialog()->GetSelectedEventID(), 0x80000002u);
    EXPECT_EQ(StoredEvent(), static_cast<int>(0x80000002));
    EXPECT_EQ(Dialog()->GetActivePage(), 0);
    QComboBox* list = Dialog()->GetEventList();
    // Two year items and two events; Database and the child event Group get no row.
    ASSERT_EQ(list->count(), 4);
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // text after the bracket open.
    EXPECT_EQ(list->currentText().toStdString().rfind("Summer - Oval [", 0), 0u);
    EXPECT_FALSE(Dialog()->IsNewEventTimerActive());
    // Every label's text fits its picture.
    for (int i = 0; i < 4; ++i) {
        const CQRVStatic* label = Dialog()->GetPageLabel(i);
        ASSERT_NE(label->GetCustomFont(), nullptr);
        EXPECT_LE(QFontMetrics(label->GetCustomFont()->GetFont()).horizontalAdvance(label->text()),
                  CTarvexDialog::kLabelTextRoom)
            << label->text().toStdString();
    }
    Shoot("m3-page-selector-test.png");

    // The operator picks the older event; a year item puts the selection back.
    list->setCurrentIndex(3);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test emits it by
    // hand to act as the operator.
    emit list->activated(3);
    EXPECT_EQ(m_window->GetSelectedEventID(), 0x80000001u);
    EXPECT_EQ(StoredEvent(), static_cast<int>(0x80000001));
    emit list->activated(0);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(m_window->GetSelectedEventID(), 0x80000001u);

    // A deleted event leaves the selection and the profile alone.
    m_server->Send(DataMessage::kEventModify,
                   EventRecord({0x80000002, "Summer", k2024, QRV_NO_ID, kEventFlagDeleted}));
    // Whatever EventFind gives for the deleted id, SelectEvent must not take it as the new
    // selection.
    m_window->SelectEvent(m_module->GetResultManagerClient()->EventFind(0x80000002));
    EXPECT_EQ(m_window->GetSelectedEventID(), 0x80000001u);
    // Summer was the only listed event of its year, so its year item goes with it and one year
    // item and Spring remain.
    EXPECT_EQ(list->count(), 2);

    m_server->Disconnect();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(m_window->GetSelectedEvent(), nullptr);

    m_server->Connect(kTracks, kEvents);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->isVisible());
    // The full data set brings Summer back undeleted, and it is newer than Spring. The remembered
    // id still wins, so the choice of the newest event applies only when nothing usable is
    // remembered.
    EXPECT_EQ(Dialog()->GetSelectedEventID(), 0x80000001u);
    ASSERT_NE(m_window->GetSelectedEvent(), nullptr);
    EXPECT_EQ(m_window->GetSelectedEvent()->GetName(), "Spring");
}

TEST_F(TarvexTest, ChangesOfTheSelectedEventsTrackAndOfEventsRefillTheList) {
    m_server->Connect(kTracks, kEvents);
    QComboBox* list = Dialog()->GetEventList();
    m_server->Send(DataMessage::kTrackModify, datatest::Track(1, "Oval II"));
    EXPECT_EQ(list->currentText().toStdString().rfind("Summer - Oval II [", 0), 0u);
    m_server->Send(DataMessage::kEventAdd, EventRecord({0x80000009, "Winter", k2024 + 90 * 86400}));
    // Winter falls in the same year as Summer, so the list grows by one row, from 4 to 5. Being
    // newer, Winter takes index 1, directly below the year item.
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->itemText(1).toStdString().rfind("Winter", 0), 0u);
    // The page selector's selection follows its event out.
    m_server->Send(DataMessage::kEventModify,
                   EventRecord({0x80000002, "Summer", k2024, QRV_NO_ID, kEventFlagDeleted}));
    EXPECT_EQ(Dialog()->GetSelectedEventID(), QRV_NO_ID);
    EXPECT_EQ(list->currentIndex(), -1);
}

TEST_F(TarvexTest, CtrlF1ToF3SwitchPagesOnlyWithAnEventSelected) {
    std::vector<std::pair<std::string, std::string>> notices;
    // Database alone gives nothing to select, which is the state that the notice, the new event
    // timer and the stored -1 belong to.
    m_server->Connect(kTracks, {{0x80000000, "Database", k2024}});
    ASSERT_NE(Dialog(), nullptr);
    Dialog()->SetNotifier(
        [&](const std::string& text, const std::string& caption) { notices.emplace_back(text, caption); });
    EXPECT_TRUE(Dialog()->IsNewEventTimerActive());
    EXPECT_EQ(StoredEvent(), -1);

    // The keys go to the native window that holds the area and not to a chosen widget, so the
    // module's own key handling has to pick them up. A widget has no window handle until its
    // native window exists, hence the check.
    QWindow* window = m_area->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(std::string("Select an event in the event list first."),
                                         std::string("Select an Event")));
    EXPECT_EQ(Dialog()->GetActivePage(), 0);
    // isVisibleTo asks whether the page would show if the dialog did, so the answer does not
    // depend on whether the dialog itself is on screen.
    EXPECT_TRUE(Dialog()->GetPage(0)->isVisibleTo(Dialog()));

    m_server->Send(DataMessage::kEventAdd, EventRecord({0x80000001, "Spring", k2023}));
    m_window->SelectEvent(m_module->GetResultManagerClient()->EventFind(0x80000001));
    QTest::keyClick(window, Qt::Key_F3, Qt::ControlModifier);
    // Pages count from 0, so Ctrl+F3 gives page 2.
    EXPECT_EQ(Dialog()->GetActivePage(), 2);
    EXPECT_TRUE(Dialog()->GetPage(2)->isVisibleTo(Dialog()));
    EXPECT_FALSE(Dialog()->GetPage(0)->isVisibleTo(Dialog()));
    EXPECT_EQ(Dialog()->GetPageLabel(2)->GetFGColor(), RGB(255, 255, 255));
    EXPECT_EQ(Dialog()->GetPageLabel(0)->GetFGColor(), RGB(128, 128, 128));
    // A click on a label does the same; the fourth page has no key.
    emit Dialog()->GetPageLabel(3)->Clicked();
    EXPECT_EQ(Dialog()->GetActivePage(), 3);
    Shoot("m3-championship-page-test.png");
    // Still the one notice from before an event was selected: neither the key nor the click raised
    // another.
    EXPECT_EQ(notices.size(), 1u);
}

// Settings with two plain flags in place of the datafeed client. Starting enabled and held, they
// are in the one state that leads to a question, and a cleared hold shows that the answer was yes.
class FakeTieSettings : public CTieSettings {
public:
    bool IsFeedEnabled() const override { return enabled; }
    bool IsOutputOnHold() const override { return hold; }
    void ClearHold() override { hold = false; }
    bool enabled = true;
    bool hold = true;
};

TEST_F(TarvexTest, TheTieQuestionIsAskedOnlyForAHeldOutputAndNoKeepsItHeld) {
    FakeTieSettings settings;
    int asked = 0;
    bool answer = false;
    m_window->SetAsker([&](const std::string& text, const std::string& caption) {
        EXPECT_EQ(caption, CProgramContext::Translate("lgTitle_TieDetected"));
        EXPECT_EQ(text, CProgramContext::Translate("lgMsgGenaral_TieDetected"));
        ++asked;
        return answer;
    });
    // The timing area's question over the fake settings, in place of the datafeed client's copy.
    CConsoleCommandTable own;
    // The handler refers to the local settings, and the window is given a pointer to the local
    // table. Both end with the test body while the window lives on until TearDown, so the
    // program's table is put back at the end.
    own.Register(CTarvexChildWnd::kTieDetectedCommand,
                 [&settings](const SConsoleCommandContext& context) { AskAboutTie(context, settings); });
    m_window->SetCommandTable(&own);
    // The output is still on hold here, so the disabled feed alone must suppress the question.
    settings.enabled = false;
    m_window->OnCommand(CTarvexChildWnd::kTieDetectedCommand);
    EXPECT_EQ(asked, 0);
    settings.enabled = true;
    m_window->OnCommand(CTarvexChildWnd::kTieDetectedCommand);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(settings.hold);
    answer = true;
    m_window->OnCommand(CTarvexChildWnd::kTieDetectedCommand);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(settings.hold);
    // The yes before this cleared the hold, so the same command passes without a question and the
    // count stays at 2.
    m_window->OnCommand(CTarvexChildWnd::kTieDetectedCommand);
    EXPECT_EQ(asked, 2);
    m_window->SetCommandTable(&CConsoleCommandTable::GetProgramTable());
}

// The datafeed module's side of the tie: its notices and settings reach the console module as
// kernel messages; the sent requests are read back from the module's container.
class TarvexTieTest : public TarvexTest {
protected:
    static constexpr DWORD kDatafeedProcess = 0x2020;

    // The sender type stamped on the message is what makes the module route it to its datafeed
    // client.
    void FromDatafeed(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(CTarvex::kDatafeedType, kDatafeedProcess, 0, 0, 0, 0);
        m_module->ProcessMessage(*message);
    }
    // Writes the body with the record's own RecordToMessage, so the test follows the wire layout
    // without repeating it. Fields other than the two flags keep their defaults.
    void SendSettings(int enabled, int hold) {
        CDatafeedSettingsRecord record;
        record.output.enabled = enabled;
        record.output.hold = hold;
        CKXGrowBuffer buffer(128);
        record.RecordToMessage(buffer);
        FromDatafeed(DF_SETTINGS_GET, WrittenBytes(buffer));
    }
    // Returns the codes sent to the datafeed since the previous call and then empties the whole
    // record, including messages to other modules. Each check therefore sees only what came after
    // the one before.
    std::vector<WORD> SentToDatafeed() {
        std::vector<WORD> codes;
        for (const auto& message : m_operations.sent)
            if (message->GetDestinationType() == CTarvex::kDatafeedType)
                codes.push_back(message->GetCode());
        m_operations.sent.clear();
        return codes;
    }
    // The window takes the notice from its event queue.
    void TieDetected() {
        FromDatafeed(DF_TIE_DETECTED);
        // Without this the notice would still be waiting in the queue, and a test that expects no
        // question would pass without having tested anything.
        QCoreApplication::processEvents();
    }
};

TEST_F(TarvexTieTest, TheDatafeedTieNoticeAsksAboutAHeldFeedAndYesReleasesItAndRefreshes) {
    int asked = 0;
    bool answer = false;
    m_window->SetAsker([&](const std::string&, const std::string&) {
        ++asked;
        return answer;
    });
    m_module->OnModifyModule(CTarvex::kDatafeedType, kDatafeedProcess, 0, 1);
    FromDatafeed(DF_CONNECT);
    // The module's appearance brings out the connect request, and its accept the request for the
    // settings. Reading them here also clears the record for the checks below.
    EXPECT_EQ(SentToDatafeed(), (std::vector<WORD>{DF_CONNECT, DF_SETTINGS_GET}));

    // A feed that is off, or not held, is not worth a question.
    SendSettings(0, 1);
    TieDetected();
    SendSettings(1, 0);
    TieDetected();
    EXPECT_EQ(asked, 0);

    // No keeps the hold and sends nothing.
    SendSettings(1, 1);
    TieDetected();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_module->GetDatafeedClient()->GetSettings().output.hold, 1);
    EXPECT_TRUE(SentToDatafeed().empty());

    // Yes sends the settings without the hold and asks for the scoreboard again.
    answer = true;
    TieDetected();
    EXPECT_EQ(asked, 2);
    // The client's own copy loses the hold at once; no settings message came back from the
    // datafeed in between.
    EXPECT_EQ(m_module->GetDatafeedClient()->GetSettings().output.hold, 0);
    // The order counts: the settings without the hold go out before the scoreboard is asked for
    // again.
    EXPECT_EQ(SentToDatafeed(), (std::vector<WORD>{DF_SETTINGS_SET, DF_SCOREBOARD_REFRESH}));
}

TEST(TarvexLifeTest, AModuleThatNeverRanGoesWithoutAWindow) {
    consoletest::TestApplication();
    // The host area is static and shared by all modules, so the test sets the state it needs and
    // does not rely on an earlier test.
    CTarvex::SetHostArea(nullptr);
    auto module = std::make_unique<CTarvex>();
    EXPECT_NE(module->GetResultManagerClient(), nullptr);
    // The window object exists from construction on, but it is not created on screen. Destroying
    // the module in this state, without a container or OnInitialize, must work too.
    EXPECT_FALSE(module->GetChildWnd()->IsCreated());
    module.reset();
}

}  // namespace tarvex_test
