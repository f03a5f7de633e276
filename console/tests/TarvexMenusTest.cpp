// The console module's menus in the real main frame, windows offscreen: the order after start, the
// enable and check states as the popups open, removal (also after a language switch), and what
// each command does, with a fake datafeed module behind the module's container, fake dialogs in
// the program's dialog factory, a fake timing page and a fake track simulator.
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStyle>

#include <array>
#include <cstdlib>
#include <map>
#include <utility>

#include "client/DatafeedComm.h"
#include "console/areas/ConsoleAreas.h"
#include "console/backup/BackupLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListsLaunch.h"
#include "console/settings/SettingsLaunch.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/MainFrame.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/TarvexTestSupport.h"
#include "console/timing/TimingPageCommands.h"
#include "console/upload/UploadLaunch.h"
#include "controls/QRVMenu.h"
#include "controls/QRVStatic.h"
#include "datamodel/Run.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/ErrorReporter.h"

namespace tarvex_menus_test {

using namespace tarvextest;
using namespace ConsoleCommand;

// The event's id has its top bit set, so it turns negative as an int. The upload test below
// depends on that.
const std::vector<TrackFields> kTracks = {{1, "Oval"}};
const std::vector<EventFields> kEvents = {{0x80000001, "Spring", 1677672000}};

// "-" for a separator, else the entry's text.
QStringList Texts(const QList<QAction*>& actions) {
    // Keeping the separators in the list lets a single comparison check both the order and the
    // grouping of a popup.
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The datafeed module's side: answers the connection and the settings as the module does and
// keeps every request it gets.
class FakeDatafeed {
public:
    // Appear announces the module under this number and Answer stamps the same number on each
    // message, so the console module sees one and the same sender.
    static constexpr DWORD kProcess = 0x2020;

    FakeDatafeed(CTarvex& module, FakeContainerOperations& operations)
        : m_module(module), m_operations(operations) {
        // The feed starts switched on. Once its settings have been delivered, the scoreboard
        // entries become enabled on the next opening of their popup.
        settings.output.enabled = 1;
    }

    // Announces the datafeed and then runs the whole handshake. DF_CONNECT is answered first, then
    // DF_SETTINGS_GET, so on return the module's client holds a copy of `settings`.
    void Appear() {
        m_module.OnModifyModule(CTarvex::kDatafeedType, kProcess, 0, 1);
        Deliver();
    }
    // Hands the module's requests to the datafeed and its answers back until both are quiet.
    void Deliver() {
        // An answer can make the module send again, so a single pass is not enough. The loop ends
        // at the first pass that finds the queue empty.
        for (;;) {
            // The queue is moved out before it is walked, because Receive can add new requests to
            // `sent` and that would invalidate the iteration. A moved-from vector has no promised
            // content, hence the clear afterwards. Requests to other destinations are dropped with
            // the batch.
            std::vector<std::unique_ptr<CMessage>> requests = std::move(m_operations.sent);
            m_operations.sent.clear();
            if (requests.empty())
                return;
            for (const auto& request : requests)
                if (request->GetDestinationType() == CTarvex::kDatafeedType)
                    Receive(*request);
        }
    }
    // Hands over the codes and empties the list, so the next call reports only what arrived since
    // this one.
    std::vector<WORD> TakeReceived() { return std::exchange(received, {}); }

    // The datafeed's own copy of the settings. The module's client keeps another, and the two
    // agree only after a message has carried the record across, so tests check them separately.
    CDatafeedSettingsRecord settings;
    std::vector<WORD> received;
    std::vector<int> refreshedRuns;

private:
    void Receive(const CMessage& sent) {
        // The request is rebuilt from its bytes and code as a message of its own. The cases below
        // read from that one, and `sent` stays untouched.
        std::unique_ptr<CMessage> request =
            MessageOf(Bytes(sent.GetData(), sent.GetData() + sent.GetDataLength()), sent.GetCode());
        received.push_back(sent.GetCode());
        // The code has been noted before the switch, so requests without a case of their own, such
        // as DF_SCOREBOARD_CLEAR, still appear in `received`. Settings that were set are answered
        // with the full record under DF_SETTINGS_GET, the same answer a plain query gets.
        switch (sent.GetCode()) {
            case DF_CONNECT:
                Answer(DF_CONNECT);
                break;
            case DF_SETTINGS_GET:
                AnswerSettings();
                break;
            case DF_SETTINGS_SET:
                settings.MessageToRecord(*request);
                AnswerSettings();
                break;
            case DF_SCOREBOARD_REFRESH: {
                DWORD run = 0;
                *request >> run;
                // The run travels as an unsigned DWORD. The cast brings "no run", sent as
                // 0xFFFFFFFF, back to the -1 that the tests compare with.
                refreshedRuns.push_back(static_cast<int>(run));
                break;
            }
            default:
                break;
        }
    }
    void AnswerSettings() {
        CKXGrowBuffer buffer(128);
        settings.RecordToMessage(buffer);
        Answer(DF_SETTINGS_GET, WrittenBytes(buffer));
    }
    // Calls straight into the module, so its reaction has finished before this returns. Requests
    // made in that reaction wait in the container's queue for the next pass of Deliver.
    void Answer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(CTarvex::kDatafeedType, kProcess, 0, 0, 0, 0);
        m_module.ProcessMessage(*message);
    }

    // Only a reference: after a test resets the module, this datafeed must not be used again until
    // StartModule has made a new pair.
    CTarvex& m_module;
    FakeContainerOperations& m_operations;
};

// A dialog of the factory that notes what it was opened with.
struct Opened {
    std::string name;
    // Holds only the keys that the request carried, so comparing the whole map also shows that a
    // key was absent and not merely zero.
    std::map<std::string, INT64> values;
    bool modeless = false;
};

// Opens no window and waits for nobody. Each opening becomes one entry in the fixture's log, which
// the dialog only refers to and which must outlive it.
class RecordingDialog : public CLaunchedDialog {
public:
    RecordingDialog(std::string name, std::vector<Opened>& log) : m_name(std::move(name)), m_log(log) {}
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        Opened opened{m_name, {}, false};
        // Only these keys are copied from a request. A test that wants to check another value has
        // to add its key here first.
        for (const char* key : {"Restore", "FirstGeneration", uploadlaunch::detail::kEventID})
            if (request.values.IsEnabled(key))
                opened.values[key] = request.values.GetValue(key);
        m_log.push_back(opened);
        return kIDOK;
    }
    bool ShowModeless(const CLaunchRequest& /*request*/) override {
        m_log.push_back({m_name, {}, true});
        return false;
    }

private:
    std::string m_name;
    std::vector<Opened>& m_log;
};

// Is both a page and the receiver of the timing commands, and does nothing but count the calls.
// The counts belong to this one page object and start at zero with each new page.
class TimingPage : public CTarvexPage, public CTimingPageCommands {
public:
    void ShowDecoderDialog() override { ++decoderDialogs; }
    void ShowScoreboardDialog() override { ++scoreboardDialogs; }
    void OnActiveRunStarted() override { ++runsStarted; }
    int decoderDialogs = 0;
    int scoreboardDialogs = 0;
    int runsStarted = 0;
};

// Only the timing page is a fake; the other indexes get placeholders, since these tests need
// nothing from them.
class PageFactory : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override {
        if (index != kTiming)
            return new CPlaceholderPage(index);
        timing = new TimingPage();
        return timing;
    }
    // A borrowed pointer to the newest timing page. It is null until the first one is made and
    // must not be read after that page has been destroyed.
    TimingPage* timing = nullptr;
};

// Counts living simulators through its constructor and destructor. The counter lies outside the
// object, so a test can still read it, and see that the simulator is gone, after the destruction.
class FakeSimulator : public CConsoleTool {
public:
    // The name under which ToggleConsoleTool keeps the tool and under which tests ask the window
    // for it; both must use this same constant.
    static constexpr const char* kName = "FakeSimulator";
    explicit FakeSimulator(int& alive) : m_alive(alive) { ++m_alive; }
    ~FakeSimulator() override { --m_alive; }
    void Initialize(CRMComm* client, CQRVInterface* look) {
        // Becomes true only when both pointers were given, which shows that the command context
        // handed the real services on.
        initialized = client != nullptr && look != nullptr;
    }
    bool initialized = false;

private:
    int& m_alive;
};

// SetUp registers these names and TearDown takes them out again. A dialog added here is covered by
// both, so nothing of one test stays in the program's factory for the next.
const char* const kFakeDialogs[] = {uploadlaunch::kUpload,        uploadlaunch::kUploadSettings,
                                    uploadlaunch::kLiveUpload,    listslaunch::kTranslations,
                                    backuplaunch::kRestoreBackup, settingslaunch::kGeneralSettings};

class TarvexMenusTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The makers capture the fixture, which lives for one test only, while the factory belongs
        // to the program. That is why TearDown has to unregister each name. The name is captured
        // by value, so every maker keeps its own.
        for (const char* name : kFakeDialogs)
            CDialogFactory::GetProgramFactory().Register(
                name, [this, name] { return std::make_unique<RecordingDialog>(name, m_opened); });
        // The areas' commands as the program has them, the track simulator's making the fake.
        RegisterConsoleCommands(CConsoleCommandTable::GetProgramTable());
        // Comes after the areas' commands, so the fake is what this number holds even if they
        // registered a simulator themselves.
        CConsoleCommandTable::GetProgramTable().Register(
            kTrackSimulator, [this](const SConsoleCommandContext& context) {
                ToggleConsoleTool(
                    context, FakeSimulator::kName,
                    [this](const SConsoleCommandContext& made) -> std::unique_ptr<CConsoleTool> {
                        auto simulator = std::make_unique<FakeSimulator>(m_simulators);
                        simulator->Initialize(made.services.client, made.services.look);
                        // The plain pointer is taken before the ownership leaves with the return.
                        // It is good only while the tool is open, so tests read it while
                        // m_simulators is 1.
                        m_lastSimulator = simulator.get();
                        return simulator;
                    });
            });
        m_frame = std::make_unique<CMainFrame>();
        m_frame->Initialize(nullptr, &m_kernel, nullptr);
        ASSERT_TRUE(m_frame->Create());
        m_frame->resize(1000, 700);
        m_frame->AddMenuItems();
        // Taken after the frame has made its own menus and before the module adds any. Later tests
        // compare with this list to see that a removal was complete, so the order of these three
        // steps matters.
        m_frameBar = BarTexts();
        StartModule();
    }
    void TearDown() override {
        // The module goes first, while the frame whose menu bar it must clean up still exists.
        m_module.reset();
        m_frame.reset();
        // The host area is static and pointed into the frame just destroyed. Clearing it keeps the
        // next test from starting with a dangling pointer.
        CTarvex::SetHostArea(nullptr);
        for (const char* name : kFakeDialogs)
            CDialogFactory::GetProgramFactory().Unregister(name);
        ProgramTest::TearDown();
    }

    // Also called in the middle of tests, after `m_module.reset()`. It renews everything tied to
    // the module: the window pointer, the datafeed and the result server. The host area has to be
    // set before the module initializes, because that is when the console window and its menus
    // appear in the frame.
    void StartModule() {
        CTarvex::SetHostArea(m_frame->GetMdiArea());
        m_module = std::make_unique<CTarvex>();
        m_module->SetContainer(&m_operations, nullptr, 0, 1);
        m_module->OnInitialize();
        m_window = m_module->GetChildWnd();
        // The pages are made when the result server connects, so setting the factory after
        // OnInitialize is early enough, but it must precede any Connect.
        m_window->SetPageFactory(&m_pages);
        // Notes the address and reports success, so no browser is started by a test run.
        m_window->SetUrlOpener([this](const std::string& address) {
            m_urls.push_back(address);
            return true;
        });
        m_feed = std::make_unique<FakeDatafeed>(*m_module, m_operations);
        m_server = std::make_unique<ResultManager>(*m_module->GetResultManagerClient());
    }
    QMenuBar* Bar() const { return m_frame->menuBar(); }
    QStringList BarTexts() const { return Texts(Bar()->actions()); }
    // Compares with the caption as it stands on the bar now, whatever the current language is. An
    // unknown caption gives null, which most callers use unchecked, so a wrong caption ends in a
    // crash and not in a failed check.
    QMenu* Popup(const QString& caption) const {
        for (QAction* action : Bar()->actions())
            if (action->text() == caption)
                return action->menu();
        return nullptr;
    }
    // Opens a popup as far as its states go.
    void Open(QMenu* popup) { emit popup->aboutToShow(); }
    // An entry matches if either its in-house menu record or the action's own data holds the
    // number. An action without data reads as 0, so 0 cannot be searched for. Submenus are not
    // entered: for the backup commands, pass the Backup popup itself.
    QAction* Entry(QMenu* popup, DWORD command) const {
        for (QAction* action : popup->actions())
            if (CQRVMenu::GetActionCommand(action) == command || action->data().toUInt() == command)
                return action;
        return nullptr;
    }
    // An entry without a check record counts as unticked. The marks are tested by bit, since other
    // flags may be set beside MF_CHECKED.
    static bool Checked(const QAction* action) {
        DWORD marks = 0;
        return CQRVMenu::GetActionCheck(action, marks) && (marks & MF_CHECKED) != 0;
    }
    // "enabled/checked" of a command in a popup.
    std::string State(QMenu* popup, DWORD command) const {
        // Shows the state as the last opening left it, so call Open first. One string covers both
        // halves: a held output whose feed is switched off reads "off+tick", and an unknown
        // command reads "missing" without being dereferenced.
        const QAction* action = Entry(popup, command);
        if (action == nullptr)
            return "missing";
        return std::string(action->isEnabled() ? "on" : "off") + (Checked(action) ? "+tick" : "");
    }
    // The popup drawn as it opens.
    static QImage Drawn(QMenu* popup) {
        // The states and entries settle in aboutToShow, so the size is taken after it. Grabbing
        // renders the popup without putting it on the screen.
        emit popup->aboutToShow();
        popup->resize(popup->sizeHint());
        return popup->grab().toImage();
    }
    // With `sub`, the popup of that entry of `popup` opens beside it.
    void Shoot(const char* name, QMenu* popup, QAction* sub = nullptr) {
        // Pictures for a person to look at, when asked for.
        const char* folder = std::getenv("TARVEX_SHOTS");
        // Without the variable nothing is shown or saved, and the test goes on with its menus
        // untouched.
        if (folder == nullptr)
            return;
        m_frame->show();
        const QRect title = Bar()->actionGeometry(popup->menuAction());
        popup->popup(Bar()->mapToGlobal(title.bottomLeft()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        // Popups are windows of their own and missing from a grab of the frame, so the picture is
        // put together: first the frame, then each popup at its place relative to the frame. What
        // reaches beyond the frame is cut off.
        QImage shot(m_frame->width(), m_frame->height(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, m_frame->grab());
        painter.drawPixmap(m_frame->mapFromGlobal(popup->pos()), popup->grab());
        if (sub != nullptr) {
            const QRect item = popup->actionGeometry(sub);
            sub->menu()->popup(popup->mapToGlobal(item.topRight()));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sub->menu()));
            painter.drawPixmap(m_frame->mapFromGlobal(sub->menu()->pos()), sub->menu()->grab());
            sub->menu()->hide();
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        shot.save(QString::fromLocal8Bit(folder) + "/" + name);
        popup->hide();
    }

    consoletest::FakeKernel m_kernel;
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_frameBar;
    // Declared before m_module, which keeps a pointer to it as its container, so it is destroyed
    // later. Its `sent` list is the queue that Deliver empties.
    FakeContainerOperations m_operations;
    std::unique_ptr<CTarvex> m_module;
    // Borrowed from m_module. It dangles after `m_module.reset()` until StartModule fetches the
    // new window.
    CTarvexChildWnd* m_window = nullptr;
    std::unique_ptr<FakeDatafeed> m_feed;
    std::unique_ptr<ResultManager> m_server;
    PageFactory m_pages;
    std::vector<Opened> m_opened;
    std::vector<std::string> m_urls;
    int m_simulators = 0;
    FakeSimulator* m_lastSimulator = nullptr;
};

TEST_F(TarvexMenusTest, TheConsolesPopupsStandBetweenFileAndToolsInTheirOrder) {
    EXPECT_EQ(m_frameBar, (QStringList{"File", "Tools", "Help"}));
    EXPECT_EQ(BarTexts(), (QStringList{"File", "Decoder", "Scoreboard", "Vexola", "Tools", "Help"}));
    EXPECT_EQ(Texts(Popup("File")->actions()), (QStringList{"Backup", "-", "Exit"}));
    // Backup is the first entry of File and a popup itself, which is why tests reach it by
    // position 0 and then through its menu.
    EXPECT_EQ(Texts(Popup("File")->actions().at(0)->menu()->actions()),
              (QStringList{"Restore", "Create", "-", "Restore Tarvex 1 Backup"}));
    EXPECT_EQ(Texts(Popup("Decoder")->actions()), (QStringList{"Decoder Settings..."}));
    EXPECT_EQ(Texts(Popup("Scoreboard")->actions()),
              (QStringList{"Hold", "Refresh", "Reset", "-", "Scoreboard Settings..."}));
    EXPECT_EQ(Texts(Popup("Vexola")->actions()),
              (QStringList{"Homepage", "Upload", "&Account Settings", "-", "Live Upload"}));
    EXPECT_EQ(Texts(Popup("Tools")->actions()),
              (QStringList{"Set Remote Password", "-", "Translation Table...", "-", "Track Simulator...", "-",
                           "Options..."}));
    // The popups are the in-house menus; Upload carries its picture.
    for (const char* caption : {"Decoder", "Scoreboard", "Vexola"})
        EXPECT_NE(CQRVMenu::FromHandle(Popup(caption)), nullptr) << caption;
    EXPECT_NE(CQRVMenu::FromHandle(Popup("File")->actions().at(0)->menu()), nullptr);
    EXPECT_GE(CQRVMenu::GetActionData(Entry(Popup("Vexola"), kUpload))->ownPicture, 0);

    // A second insertion doubles nothing.
    m_window->InsertMenus();
    // Still three popups of the frame and three of the console. InsertMenus must stay harmless
    // when called on a bar that already has them.
    EXPECT_EQ(Bar()->actions().size(), 6);
    Shoot("m6a-menu-tools.png", Popup("Tools"));
    Shoot("m6a-menu-file.png", Popup("File"), Popup("File")->actions().at(0));
}

TEST_F(TarvexMenusTest, EveryMenuOfTheFrameIsMeasuredAndDrawnAlike) {
    QList<QMenu*> popups;
    for (QAction* action : Bar()->actions())
        popups << action->menu();
    // The Backup popup hangs below File and is not on the bar, so the loop above does not find it.
    popups << Popup("File")->actions().at(0)->menu();
    // The frame's entries and those the console module put into Tools have their records at once.
    for (QAction* action : Popup("Tools")->actions())
        EXPECT_NE(CQRVMenu::GetActionData(action), nullptr) << action->text().toStdString();
    const QImage first = Drawn(popups.first());
    for (QMenu* popup : popups) {
        SCOPED_TRACE(popup->title().toStdString());
        ASSERT_NE(CQRVMenu::FromHandle(popup), nullptr);
        // The style is compared by pointer: all the menus must share one style object, not merely
        // look the same.
        EXPECT_EQ(popup->style(), popups.first()->style());
        Open(popup);
        for (QAction* action : popup->actions())
            EXPECT_NE(CQRVMenu::GetActionData(action), nullptr) << action->text().toStdString();
        // The texts hold a "&" here and there; no entry of any menu underlines its letter.
        EXPECT_EQ(popup->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, popup), 0);
        // The same frame around the same background.
        const QImage drawn = Drawn(popup);
        // Popups differ in height, so each border is sampled halfway down its own image. The last
        // check of the loop compares the border with a pixel inside the frame, because equal
        // borders alone would also pass if no border were drawn.
        const int middle = drawn.height() / 2;
        EXPECT_EQ(drawn.pixel(0, middle), first.pixel(0, first.height() / 2));
        EXPECT_EQ(drawn.pixel(drawn.width() - 1, middle), first.pixel(first.width() - 1, first.height() / 2));
        EXPECT_NE(drawn.pixel(0, middle), drawn.pixel(drawn.width() / 2, 1));
    }
    Shoot("q2-menu-file.png", Popup("File"), Popup("File")->actions().at(0));
    Shoot("q2-menu-decoder.png", Popup("Decoder"));
    Shoot("q2-menu-scoreboard.png", Popup("Scoreboard"));
    Shoot("q2-menu-online.png", Popup("Vexola"));
    Shoot("q2-menu-tools.png", Popup("Tools"));
    Shoot("q2-menu-help.png", Popup("Help"));
}

TEST(PageLabelsTest, StayInTheirPlacesWhileTheyFitAndElseInsideTheSelectorWithTheirTextsClear) {
    const std::array<int, CTarvexPageFactory::kPageCount> places = {180, 345, 505, 666};
    EXPECT_EQ(CTarvexDialog::GetPageLabelLefts(1200), places);
    EXPECT_EQ(CTarvexDialog::GetPageLabelLefts(818), places);
    // Narrower, first moved left as a row, then closed up from the left edge.
    EXPECT_EQ(CTarvexDialog::GetPageLabelLefts(800), (std::array<int, 4>{162, 327, 487, 648}));
    // At 818 the last label just fits. At 800 the row is 18 pixels short, so each label moves 18
    // left: 180 becomes 162 and 666 becomes 648. At 590 a shift of 228 would push the first label
    // past the left edge, as it has only 180 to give, so the row starts at 0 and closes up to
    // steps of 146.
    EXPECT_EQ(CTarvexDialog::GetPageLabelLefts(590), (std::array<int, 4>{0, 146, 292, 438}));
    // Samples widths across all three arrangements, closed up, shifted and in place, so that a
    // jump at a border between two of them would show.
    for (int width = 590; width <= 900; width += 7) {
        SCOPED_TRACE(width);
        const std::array<int, 4> lefts = CTarvexDialog::GetPageLabelLefts(width);
        EXPECT_GE(lefts[0], 0);
        EXPECT_LE(lefts[3] + CTarvexDialog::kLabelWidth, std::max(width, 818));
        for (int i = 0; i + 1 < 4; ++i)
            EXPECT_GE(lefts[i + 1], lefts[i] + CTarvexDialog::kLabelWidth - 6);
    }
}

TEST_F(TarvexMenusTest, AtTheFramesSmallestSizeEveryPageLabelCanBeClicked) {
    // The page selector exists only while the result server is connected, so this has to come
    // before GetTarvexDialog.
    m_server->Connect(kTracks, kEvents);
    CTarvexDialog* selector = m_window->GetTarvexDialog();
    ASSERT_NE(selector, nullptr);
    m_frame->show();
    m_frame->resize(m_frame->minimumSize());
    // Lets the pending layout events run. Without this the geometries read below could still be
    // those from before the resize.
    QTest::qWait(0);
    ASSERT_EQ(m_frame->size(), QSize(CMainFrame::kMinimumWidth, CMainFrame::kMinimumHeight));
    const QRect shown(selector->mapTo(m_frame.get(), QPoint(0, 0)), selector->size());
    ASSERT_TRUE(m_frame->rect().contains(shown)) << shown.x() << "," << shown.width();
    for (int page = 0; page < CTarvexPageFactory::kPageCount; ++page) {
        SCOPED_TRACE(page);
        const QRect label = selector->GetPageLabel(page)->geometry();
        EXPECT_GE(label.left(), 0);
        EXPECT_LE(label.right(), selector->width() - 1);
        // Where the labels overlap, no text is covered: each ends 6 pixels before its label's edge
        // and starts 11 pixels in.
        if (page + 1 < CTarvexPageFactory::kPageCount) {
            EXPECT_GE(selector->GetPageLabel(page + 1)->geometry().left(),
                      label.left() + CTarvexDialog::kLabelWidth - 6);
        }
    }
    // A click on the last label's middle reaches it: the timing page needs an event first.
    selector->SelectEvent(m_module->GetResultManagerClient()->EventFind(kEvents[0].id));
    const QRect last = selector->GetPageLabel(3)->geometry();
    // The click goes to whatever child lies at that point of the selector, not to the label
    // directly. If something else covered the label, the page would not change and the test would
    // fail.
    QTest::mouseClick(selector->childAt(last.center()), Qt::LeftButton);
    EXPECT_EQ(selector->GetActivePage(), 3);
    consoletest::SaveShot(*m_frame, "q2-frame-smallest.png");
}

// The states are computed when a popup opens, not when something changes. Each step therefore
// opens the popup again before it reads a state; without that it would see the old one.
TEST_F(TarvexMenusTest, StatesFollowTheFeedSettingsAndThePlugInEachTimeAPopupOpens) {
    QMenu* scoreboard = Popup("Scoreboard");
    QMenu* online = Popup("Vexola");
    // Before the datafeed module is known, its feed counts as off.
    Open(scoreboard);
    EXPECT_EQ(State(scoreboard, kScoreboardHold), "off");
    EXPECT_EQ(State(scoreboard, kScoreboardRefresh), "off");
    EXPECT_EQ(State(scoreboard, kScoreboardReset), "off");
    // The settings entry does not depend on the feed, so it is enabled even before the datafeed is
    // known.
    EXPECT_EQ(State(scoreboard, kScoreboardSettings), "on");

    m_feed->Appear();
    Open(scoreboard);
    EXPECT_EQ(State(scoreboard, kScoreboardHold), "on");
    EXPECT_EQ(State(scoreboard, kScoreboardRefresh), "on");
    EXPECT_EQ(State(scoreboard, kScoreboardReset), "on");

    Entry(scoreboard, kScoreboardHold)->trigger();
    // The hold goes to the datafeed as a settings record and comes back in its answer, so the tick
    // checked next has survived the round trip.
    m_feed->Deliver();
    Open(scoreboard);
    EXPECT_EQ(State(scoreboard, kScoreboardHold), "on+tick");
    Shoot("m6a-menu-scoreboard-held.png", scoreboard);

    // The feed switched off elsewhere: a held output stays ticked but greyed.
    m_module->GetDatafeedClient()->GetSettings().output.enabled = 0;
    // Only the client's copy was changed here, with no message sent, which is enough: the states
    // are taken from that copy.
    Open(scoreboard);
    EXPECT_EQ(State(scoreboard, kScoreboardHold), "off+tick");
    EXPECT_EQ(State(scoreboard, kScoreboardReset), "off");

    Open(online);
    EXPECT_EQ(State(online, kLiveUpload), "off");
    EXPECT_EQ(State(online, kUpload), "on");
    // The last argument tells whether the module is there: 1 announces the plug-in, 0 further down
    // takes it away again.
    m_module->OnModifyModule(CTarvex::kFeedPlugInType, 0x77, 0, 1);
    Open(online);
    EXPECT_EQ(State(online, kLiveUpload), "on");
    Shoot("m6a-menu-online.png", online);
    m_module->OnModifyModule(CTarvex::kFeedPlugInType, 0x77, 0, 0);
    Open(online);
    EXPECT_EQ(State(online, kLiveUpload), "off");
}

TEST_F(TarvexMenusTest, RemovalLeavesTheFramesMenusAsTheyWereAndToolsWithTheConsolesEntries) {
    m_module.reset();
    EXPECT_EQ(BarTexts(), m_frameBar);
    EXPECT_EQ(Texts(Popup("File")->actions()), (QStringList{"Exit"}));
    // The whole Tools list, four entries and three separators, is the same as while the module
    // ran. Only popups and the Backup part of File leave with the module.
    EXPECT_EQ(Popup("Tools")->actions().size(), 7);
    // The frame's own entries still work.
    EXPECT_NE(m_frame->GetMenus().FindCommand(FrameCommand::kExit), nullptr);

    // A new console module puts its popups in again.
    StartModule();
    EXPECT_EQ(BarTexts(), (QStringList{"File", "Decoder", "Scoreboard", "Vexola", "Tools", "Help"}));
}

TEST_F(TarvexMenusTest, RemovalAfterTheFrameRebuiltItsMenusTakesNothingOfTheFrames) {
    // The frame empties the bar and makes File, Tools and Help anew; the new File holds no backup
    // popup, so its Exit stays.
    m_frame->AddMenuItems();
    ASSERT_EQ(BarTexts(), m_frameBar);
    // The module's popups are already gone here. The removal has to recognise its own entries and
    // accept finding none; taking the first entries by position would remove the frame's.
    m_module.reset();
    EXPECT_EQ(BarTexts(), m_frameBar);
    EXPECT_EQ(Texts(Popup("File")->actions()), (QStringList{"Exit"}));
}

TEST_F(TarvexMenusTest, ALanguageSwitchBetweenInsertionAndRemovalStillFindsThePopups) {
    std::filesystem::create_directories(m_folder.Path() / "Languages");
    CLanguageFile german;
    german.languageId = 7;
    german.name = "Deutsch";
    german.entries = {
        {"lgMenu_File", "Datei"}, {"lgMenu_Decoder", "Dekoder"}, {"lgMenu_Scoreboard", "Anzeige"}};
    ASSERT_TRUE(WriteLanguageFile((m_folder.Path() / "Languages" / "de.lang").string(), german));
    m_package.LoadLanguages();
    ASSERT_EQ(m_package.SwitchLanguage(7), 1);
    // Makes sure that the switch really changed the lookup. The popups still stand under their
    // English captions, so a removal that translated the keys afresh would look for "Dekoder" and
    // miss "Decoder".
    ASSERT_EQ(m_package.GetTranslation("lgMenu_Decoder"), "Dekoder");

    m_module.reset();
    EXPECT_EQ(BarTexts(), m_frameBar);
    EXPECT_EQ(Texts(Popup("File")->actions()), (QStringList{"Exit"}));
}

TEST_F(TarvexMenusTest, CommandsRunWhatTheTableHoldsForThem) {
    CConsoleCommandTable& program = CConsoleCommandTable::GetProgramTable();
    for (DWORD command :
         {kDecoderSettings, kScoreboardSettings, kScoreboardHold, kScoreboardRefresh, kScoreboardReset,
          kGeneralSettings, kRestoreTarvex1, kRestoreBackup, kCreateBackup, kTranslationTable, kHomepage,
          kUpload, kAccountSettings, kLiveUpload, kTrackSimulator, CTarvexChildWnd::kTieDetectedCommand})
        EXPECT_TRUE(program.IsRegistered(command)) << command;

    // An area's command, registered at start as the areas do, reaches the window that got it.
    constexpr DWORD kAreaCommand = 31500;
    std::vector<const QWidget*> ran;
    // Captures a local list by reference, so the registration in the program's table must be
    // undone before this test ends.
    auto record = [&ran](const SConsoleCommandContext& context) {
        ran.push_back(context.opener.GetCommandOwner());
    };
    program.Register(kAreaCommand, record);
    m_window->OnCommand(kAreaCommand);
    // A number nobody registered runs nothing and is logged, not dropped in silence.
    struct Problems : CErrorReporter {
        void ReportException(const std::string& what, const CQRVException&) override {
            lines.push_back(what);
        }
        void ReportProblem(const std::string& text) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } problems;
    SetErrorReporter(&problems);
    m_window->OnCommand(kAreaCommand + 1);
    // The reporter is a local object behind a global setting. It is taken back before the first
    // ASSERT, since a failing ASSERT leaves the test at once and would leave the pointer dangling.
    SetErrorReporter(nullptr);
    ASSERT_EQ(problems.lines.size(), 1u);
    EXPECT_NE(problems.lines[0].find(std::to_string(kAreaCommand + 1)), std::string::npos)
        << problems.lines[0];
    program.Unregister(kAreaCommand);
    m_window->OnCommand(kAreaCommand);
    // One entry only: neither the unregistered neighbour number nor the command after its removal
    // ran anything.
    EXPECT_EQ(ran, (std::vector<const QWidget*>{m_window}));

    // A window given a table of its own hears that table only: the shell's Hold is not run.
    CConsoleCommandTable own;
    own.Register(kScoreboardHold, record);
    m_window->SetCommandTable(&own);
    m_window->OnCommand(kScoreboardHold);
    m_window->OnCommand(kScoreboardReset);
    // The window only points to its table, and `own` ends with this test while the window lives on
    // until TearDown.
    m_window->SetCommandTable(&program);
    // One run from the area command and one from Hold in the window's own table. Reset is not in
    // that table, so it adds nothing.
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(m_module->GetDatafeedClient()->GetSettings().output.hold, 0);
    m_feed->Deliver();
    EXPECT_TRUE(m_feed->TakeReceived().empty());
}

TEST_F(TarvexMenusTest, ScoreboardCommandsSpeakToTheDatafeedOnlyWhileConnected) {
    // Not connected: Hold still changes the settings copy, nothing is sent.
    m_window->OnCommand(kScoreboardHold);
    EXPECT_EQ(m_module->GetDatafeedClient()->GetSettings().output.hold, 1);
    m_window->OnCommand(kScoreboardRefresh);
    m_window->OnCommand(kScoreboardReset);
    m_feed->Deliver();
    EXPECT_TRUE(m_feed->TakeReceived().empty());

    m_feed->Appear();
    EXPECT_EQ(m_feed->TakeReceived(), (std::vector<WORD>{DF_CONNECT, DF_SETTINGS_GET}));
    // The hold set before the connection is gone: the datafeed's settings, with hold at 0, have
    // replaced the local copy.
    ASSERT_EQ(m_module->GetDatafeedClient()->GetSettings().output.hold, 0);

    // Hold from the menu: the datafeed gets the settings with the hold set, then without it.
    QMenu* scoreboard = Popup("Scoreboard");
    Open(scoreboard);
    Entry(scoreboard, kScoreboardHold)->trigger();
    m_feed->Deliver();
    EXPECT_EQ(m_feed->TakeReceived(), (std::vector<WORD>{DF_SETTINGS_SET}));
    EXPECT_EQ(m_feed->settings.output.hold, 1);
    // A settings message carries the full record, so this checks that setting the hold did not
    // switch the feed off on the way.
    EXPECT_EQ(m_feed->settings.output.enabled, 1);
    Entry(scoreboard, kScoreboardHold)->trigger();
    m_feed->Deliver();
    EXPECT_EQ(m_feed->settings.output.hold, 0);

    // Refresh without a selected run asks for -1; F2 does the same; Reset clears.
    Entry(scoreboard, kScoreboardRefresh)->trigger();
    m_window->ProcessKeyboardMessage(CTarvexChildWnd::kKeyF2, 0);
    Entry(scoreboard, kScoreboardReset)->trigger();
    m_feed->Deliver();
    // The leading DF_SETTINGS_SET belongs to the second click on Hold, whose codes were delivered
    // but not yet taken from the list.
    EXPECT_EQ(m_feed->TakeReceived(), (std::vector<WORD>{DF_SETTINGS_SET, DF_SCOREBOARD_REFRESH,
                                                         DF_SCOREBOARD_REFRESH, DF_SCOREBOARD_CLEAR}));
    EXPECT_EQ(m_feed->refreshedRuns, (std::vector<int>{-1, -1}));
}

TEST_F(TarvexMenusTest, DialogCommandsOpenTheirDialogsWithTheRightValues) {
    // The backup entries open the backup dialog in its three modes.
    QMenu* backup = Popup("File")->actions().at(0)->menu();
    Entry(backup, kCreateBackup)->trigger();
    Entry(backup, kRestoreBackup)->trigger();
    Entry(backup, kRestoreTarvex1)->trigger();
    ASSERT_EQ(m_opened.size(), 3u);
    for (const Opened& opened : m_opened)
        EXPECT_EQ(opened.name, backuplaunch::kRestoreBackup);
    // Two flags tell the three modes apart: creating is 0/0, restoring 1/0, and restoring a
    // first-generation backup 1/1. Both keys are expected every time, also when they are 0.
    EXPECT_EQ(m_opened[0].values, (std::map<std::string, INT64>{{"Restore", 0}, {"FirstGeneration", 0}}));
    EXPECT_EQ(m_opened[1].values, (std::map<std::string, INT64>{{"Restore", 1}, {"FirstGeneration", 0}}));
    EXPECT_EQ(m_opened[2].values, (std::map<std::string, INT64>{{"Restore", 1}, {"FirstGeneration", 1}}));
    m_opened.clear();

    QMenu* tools = Popup("Tools");
    Entry(tools, kTranslationTable)->trigger();
    Entry(tools, kGeneralSettings)->trigger();
    QMenu* online = Popup("Vexola");
    // Live Upload is enabled only while the plug-in is known, and only on opening, so the plug-in
    // is announced and the popup opened before the entries are triggered.
    m_module->OnModifyModule(CTarvex::kFeedPlugInType, 0x77, 0, 1);
    Open(online);
    // Upload without a selected event opens nothing.
    Entry(online, kUpload)->trigger();
    Entry(online, kAccountSettings)->trigger();
    Entry(online, kLiveUpload)->trigger();
    std::vector<std::string> names;
    for (const Opened& opened : m_opened)
        names.push_back(opened.name + (opened.modeless ? " modeless" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{listslaunch::kTranslations, settingslaunch::kGeneralSettings,
                                               uploadlaunch::kUploadSettings, "CLiveUploadDialog modeless"}));
    m_opened.clear();

    m_server->Connect(kTracks, kEvents);
    m_window->SelectEvent(m_module->GetResultManagerClient()->EventFind(0x80000001));
    Entry(online, kUpload)->trigger();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].name, uploadlaunch::kUpload);
    // The id passes through a signed 32-bit value: 0x80000001 arrives as -2147483647. Compared
    // without the cast it would be 2147483649 and would not match the recorded number.
    EXPECT_EQ(m_opened[0].values.at(uploadlaunch::detail::kEventID), static_cast<int>(0x80000001));
}

TEST_F(TarvexMenusTest, TimingPageDialogsNeedThePageSelector) {
    // No page selector before the connection: nothing to call.
    m_window->OnCommand(kDecoderSettings);
    // Neither command may fail here, though there is no page to receive it.
    m_window->OnCommand(kScoreboardSettings);
    m_server->Connect(kTracks, kEvents);
    ASSERT_NE(m_pages.timing, nullptr);
    Entry(Popup("Decoder"), kDecoderSettings)->trigger();
    Entry(Popup("Scoreboard"), kScoreboardSettings)->trigger();
    EXPECT_EQ(m_pages.timing->decoderDialogs, 1);
    EXPECT_EQ(m_pages.timing->scoreboardDialogs, 1);
    // The selector goes with the connection, so the command after this must again find nothing to
    // call. The fake page's counters are no longer read from here on.
    m_server->Disconnect();
    m_window->OnCommand(kDecoderSettings);
    EXPECT_EQ(m_window->GetTarvexDialog(), nullptr);
}

TEST_F(TarvexMenusTest, OnlyARunThatStartsBeingTimedIsToldToThePages) {
    m_server->Connect(kTracks, kEvents);
    CTarvexDialog* selector = m_window->GetTarvexDialog();
    ASSERT_NE(selector, nullptr);
    CRun first(nullptr);
    first.SetID(0x90000001);
    CRun second(nullptr);
    second.SetID(0x90000002);
    // The calls are told apart by the run last seen. The first is new and counts 1, its repetition
    // and the null count nothing, but the null makes the next call with the same run new again.
    selector->OnActiveRunChanged(&first);
    // A modified record of the run being timed, then the end of timing: nothing new started.
    selector->OnActiveRunChanged(&first);
    selector->OnActiveRunChanged(nullptr);
    EXPECT_EQ(m_pages.timing->runsStarted, 1);
    selector->OnActiveRunChanged(&first);
    selector->OnActiveRunChanged(&second);
    // The first run counts as 2 because timing had ended in between. The second counts as 3
    // because one run may follow another directly, without a null between them.
    EXPECT_EQ(m_pages.timing->runsStarted, 3);
    // A fresh data set: the run being timed counts as started again.
    selector->OnAllData();
    selector->OnActiveRunChanged(&second);
    EXPECT_EQ(m_pages.timing->runsStarted, 4);
}

TEST_F(TarvexMenusTest, HomepageOpensOnlyAWebAddressFromTheSettings) {
    QMenu* online = Popup("Vexola");
    Entry(online, kHomepage)->trigger();
    // The setting is read anew on each click, so it can be changed between two triggers without
    // restarting the module.
    m_profile->WriteProfileString("OnlineService", "Homepage", "https://results.test/club");
    Entry(online, kHomepage)->trigger();
    m_profile->WriteProfileString("OnlineService", "Homepage", "file:///usr/bin/xterm");
    Entry(online, kHomepage)->trigger();
    // Three clicks give two addresses: the built-in one while nothing is set, then the one from
    // the settings. The file address is refused and does not fall back to the built-in one.
    EXPECT_EQ(m_urls, (std::vector<std::string>{"https://www.vexola.example/", "https://results.test/club"}));
}

TEST_F(TarvexMenusTest, TheOnlineServicesCaptionIsASettingAndFindsItsPopupAgain) {
    m_module.reset();
    // Written while no module runs, because the popup gets its caption when StartModule inserts
    // the menus. The removal below must then find it under this caption and not under the default
    // one.
    m_profile->WriteProfileString("OnlineService", "Caption", "Results Online");
    StartModule();
    EXPECT_EQ(BarTexts(), (QStringList{"File", "Decoder", "Scoreboard", "Results Online", "Tools", "Help"}));
    m_module.reset();
    EXPECT_EQ(BarTexts(), m_frameBar);
}

TEST_F(TarvexMenusTest, TrackSimulatorStartsAndStopsAndItsOwnCloseStopsIt) {
    QAction* entry = Entry(Popup("Tools"), kTrackSimulator);
    entry->trigger();
    EXPECT_EQ(m_simulators, 1);
    EXPECT_TRUE(m_window->GetTool(FakeSimulator::kName) != nullptr);
    EXPECT_TRUE(m_lastSimulator->initialized);
    entry->trigger();
    // The count shows that the simulator was really destroyed and not just hidden; the next check
    // shows that the window has forgotten its name as well.
    EXPECT_EQ(m_simulators, 0);
    EXPECT_FALSE(m_window->GetTool(FakeSimulator::kName) != nullptr);

    // The command stops it from wherever it comes (the window's own close: the simulator's tests).
    entry->trigger();
    EXPECT_EQ(m_simulators, 1);
    m_window->OnCommand(kTrackSimulator);
    EXPECT_EQ(m_simulators, 0);

    // One still running goes with the window.
    entry->trigger();
    m_module.reset();
    EXPECT_EQ(m_simulators, 0);

    // Without a simulator in the program the entry starts nothing.
    CConsoleCommandTable::GetProgramTable().Unregister(kTrackSimulator);
    // The entry stays in Tools whether or not a command is registered, so the window must accept
    // the number and simply open no tool.
    StartModule();
    m_window->OnCommand(kTrackSimulator);
    EXPECT_FALSE(m_window->GetTool(FakeSimulator::kName) != nullptr);
}

}  // namespace tarvex_menus_test
