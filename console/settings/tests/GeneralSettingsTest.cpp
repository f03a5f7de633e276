// The general settings: the rules that read the default run and write its copy (as tables over
// plain run records and a real result-manager client), and the dialog with its five pages
// offscreen over a real client whose mirror comes from a complete data set and whose sends are
// recorded: what one OK sends, that Cancel sends nothing, and how the pages follow their data.
//
// TARVEX_SHOTS=DIR saves a picture of every page there.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/settings/GeneralSettingsDlg.h"
#include "console/settings/GeneralSettingsPages.h"
#include "console/settings/SettingsLaunch.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "console/setup/SetupLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

namespace general_settings_test {

using namespace clienttest;
using namespace DefaultRunSettings;

// The module type and process number stand for the server side in this fixture. SetUp announces
// them to the client, FromServer stamps them on what it delivers, and TakeSent uses the type to
// pick out what the client sent there.
constexpr WORD kResultManager = 5;
constexpr DWORD kProcess = 0x4242;
// The id the default run has in these tests. TakeSent checks it on each run copy it decodes, so an
// edit sent for another run fails whichever test provoked it.
constexpr DWORD kDefaultRun = 0x40000001;
// Times are counted in microseconds, so 83 * kSecond is 1:23 and 90'250'000 is 1:30.250.
constexpr QRVTIME kSecond = 1'000'000;

using Stored = std::vector<std::pair<std::string, std::string>>;

// A run record holding `stored` as its parameters.
std::unique_ptr<CModifyRun> RunWith(const Stored& stored) {
    // The values are stored as text just as given, so a test can put in a number outside the range
    // a page offers. An empty list gives a run in which each parameter is absent, which the
    // readers treat differently from having no run at all.
    auto run = std::make_unique<CModifyRun>();
    for (const auto& [name, value] : stored)
        run->SetParameterString(name, value);
    return run;
}

// ---- the rules -----------------------------------------------------------------------------------

TEST(DefaultRunSettingsRules, AnIntegerWhoseLow32BitsAreAllOnesCountsAsAbsent) {
    // A null `stored` leaves the parameter out of the run. `read` is what ReadInt must give when
    // its fallback is 7.
    struct Case {
        const char* stored;
        int read;
    };
    // The fallback 7 matches no stored number, so a 7 can only mean absent. 4294967295 is 2^32 - 1
    // and -4294967297 is -2^32 - 1; both have 32 low bits of ones and read as absent, like -1.
    // 4294967298 is 2^32 + 2 and keeps its low part, 2. -2 is an ordinary value: negative numbers
    // as such are not absent.
    const std::vector<Case> cases = {
        {nullptr, 7},
        {"-1", 7},
        {"4294967295", 7},
        {"-4294967297", 7},
        {"0", 0},
        {"2", 2},
        {"-2", -2},
        // Only the low 32 bits count.
        {"4294967298", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        auto run = RunWith(c.stored != nullptr ? Stored{{"Value", c.stored}} : Stored{});
        EXPECT_EQ(ReadInt(*run, "Value", 7), c.read);
    }
}

TEST(DefaultRunSettingsRules, TheSummaryShowsTheStartMethodCountingMinimumLapAndAutomaticFinish) {
    struct Case {
        const char* name;
        WORD flags;
        QRVTIME minimum;
        WORD laps;
        QRVTIME time;
        Summary summary;
    };
    // The lap limit has two unset forms, kNoRaceLaps and 0, and so has the time limit, with
    // QRVTIME_NONE and 0. The staggered flag decides the start method with or without the
    // green-flag bit. For the lap time, 83 s is 0:01:23 and 3725 s is 3600 + 2 * 60 + 5, so
    // 1:02:05; an unset minimum shows 0:00:00 rather than an empty text.
    const std::vector<Case> cases = {
        {"first passing, nothing set",
         0,
         QRVTIME_NONE,
         kNoRaceLaps,
         QRVTIME_NONE,
         {"lgCombo_FirstPassing", "lgCombo_No", "0:00:00", "lgLabel_None"}},
        {"green flag, counts the first",
         kRunFlagStartOnGreen | kRunFlagCountFirstPassing,
         83 * kSecond,
         10,
         QRVTIME_NONE,
         {"lgCombo_GreenFlag", "lgCombo_Yes", "0:01:23", "lgLabel_Laps"}},
        {"bits 5 and 6: staggered",
         kRunFlagStartOnGreen | kRunFlagStaggeredStart,
         0,
         0,
         20 * 60 * kSecond,
         {"lgCombo_StaggeredStart", "lgCombo_No", "0:00:00", "lgLabel_Time"}},
        {"laps and time: empty",
         kRunFlagStaggeredStart,
         3725 * kSecond,
         10,
         20 * 60 * kSecond,
         {"lgCombo_StaggeredStart", "lgCombo_No", "1:02:05", ""}},
        {"zeros are not set", 0, 0, 0, 0, {"lgCombo_FirstPassing", "lgCombo_No", "0:00:00", "lgLabel_None"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run for each case, so no flag or limit of the row before can show in the
        // summary.
        CModifyRun run;
        run.SetFlags(c.flags);
        run.SetMinimumLapTime(c.minimum);
        run.SetRaceLaps(c.laps);
        run.SetRaceTime(c.time);
        const Summary summary = Summarise(run);
        EXPECT_EQ(summary.startMethod, c.summary.startMethod);
        EXPECT_EQ(summary.countFirst, c.summary.countFirst);
        EXPECT_EQ(summary.minimumLapTime, c.summary.minimumLapTime);
        EXPECT_EQ(summary.autoFinish, c.summary.autoFinish);
    }
}

TEST(DefaultRunSettingsRules, ClassifiedTextIsOneOfTheTwoKeysOrATextOfItsOwn) {
    struct Case {
        const char* stored;
        int selection;
        std::string custom;
    };
    // An empty text counts like an absent one and selects the first key. A text that is neither
    // key selects the third item, number 2, and is the only case that fills `custom`.
    const std::vector<Case> cases = {
        {nullptr, 0, ""},
        {"", 0, ""},
        {kNotClassified, 0, ""},
        {kNotQualified, 1, ""},
        {"Did not qualify", 2, "Did not qualify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        auto run = RunWith(c.stored != nullptr ? Stored{{kClassifiedText, c.stored}} : Stored{});
        const Classified classified = ReadClassified(*run);
        EXPECT_EQ(classified.selection, c.selection);
        EXPECT_EQ(classified.custom, c.custom);
    }
    // The edit text is ignored for items 0 and 1, where the key itself is stored and not the
    // wording on screen. For the custom item and for -1 the edit text is what gets stored.
    EXPECT_EQ(ClassifiedToWrite(0, "whatever"), kNotClassified);
    EXPECT_EQ(ClassifiedToWrite(1, "whatever"), kNotQualified);
    EXPECT_EQ(ClassifiedToWrite(2, "Did not qualify"), "Did not qualify");
    EXPECT_EQ(ClassifiedToWrite(-1, "Typed"), "Typed");
}

TEST(DefaultRunSettingsRules, TheGridShowsWhatItCanAndWritesBackWhatItCannotShow) {
    // Each row is checked twice: what the page shows for the stored values, and what an OK without
    // a click writes back. The two differ where a stored value has no place on the page.
    struct Case {
        const char* name;
        std::optional<Stored> stored;  // none: no default run
        // Shown: pressed Ascend, pressed Left, the three combo entries.
        bool ascend;
        bool left;
        int evenIndex;
        int oddIndex;
        int alphaIndex;
        // Written by OK without a change.
        int ascending;
        int poleLeft;
        int evenRows;
        int oddRows;
        int alphaNumeric;
    };
    // No default run and an empty default run are not the same: the first gives one competitor per
    // row (entry 0), the second two (entry 1). A stored 0 is a real value: it releases Ascend and
    // Left and selects no row entry. Any other number presses the button, yet 2 and 3 are written
    // back as they were. Only the alphanumeric value is reduced, so a stored 3 shows entry 0 and
    // is written as 0.
    const std::vector<Case> cases = {
        {"no default run", std::nullopt, true, true, 0, 0, 0, 1, 1, 1, 1, 0},
        {"absent", Stored{}, true, true, 1, 1, 0, 1, 1, 2, 2, 0},
        {"stored -1", Stored{{kAscending, "-1"}, {kEvenRows, "-1"}}, true, true, 1, 1, 0, 1, 1, 2, 2, 0},
        {"all 0",
         Stored{{kAscending, "0"}, {kPoleLeft, "0"}, {kEvenRows, "0"}, {kOddRows, "0"}, {kAlphaNumeric, "0"}},
         false, false, -1, -1, 0, 0, 0, 0, 0, 0},
        {"all 2",
         Stored{{kAscending, "2"}, {kPoleLeft, "2"}, {kEvenRows, "2"}, {kOddRows, "2"}, {kAlphaNumeric, "2"}},
         true, true, 1, 1, 0, 2, 2, 2, 2, 0},
        {"all 3",
         Stored{{kAscending, "3"}, {kPoleLeft, "3"}, {kEvenRows, "3"}, {kOddRows, "3"}, {kAlphaNumeric, "3"}},
         true, true, 2, 2, 0, 3, 3, 3, 3, 0},
        {"alphanumeric, six and seven per row",
         Stored{{kEvenRows, "6"}, {kOddRows, "7"}, {kAlphaNumeric, "1"}}, true, true, 5, -1, 1, 1, 1, 6, 7,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // run.get() is null for the case without stored values, which is how ReadGrid learns that
        // there is no default run.
        auto run = c.stored ? RunWith(*c.stored) : nullptr;
        const Grid grid = ReadGrid(run.get());
        EXPECT_EQ(grid.ascending != 0, c.ascend);
        EXPECT_EQ(grid.poleLeft != 0, c.left);
        EXPECT_EQ(RowIndex(grid.evenRows), c.evenIndex);
        EXPECT_EQ(RowIndex(grid.oddRows), c.oddIndex);
        EXPECT_EQ(AlphaNumericIndex(grid.alphaNumeric), c.alphaIndex);
        CModifyRun copy;
        // The entries passed are the ones just shown, as if the operator touched nothing. For
        // seven per row RowIndex gives -1, so ApplyGrid falls back on the 7 held in `grid`.
        ApplyGrid(copy, grid, RowIndex(grid.evenRows), RowIndex(grid.oddRows),
                  AlphaNumericIndex(grid.alphaNumeric));
        EXPECT_EQ(copy.GetParameterValue(kAscending), c.ascending);
        EXPECT_EQ(copy.GetParameterValue(kPoleLeft), c.poleLeft);
        EXPECT_EQ(copy.GetParameterValue(kEvenRows), c.evenRows);
        EXPECT_EQ(copy.GetParameterValue(kOddRows), c.oddRows);
        EXPECT_EQ(copy.GetParameterValue(kAlphaNumeric), c.alphaNumeric);
    }
}

TEST(DefaultRunSettingsRules, TheOvalSwitchesEnableTheLineupAndTheTimeEntry) {
    // `method` and `scheme` are 1 or 2 for the ticked button of a pair and 0 for neither. The last
    // two members are the enabled states, which do not follow directly from the ticks.
    struct Case {
        const char* name;
        std::optional<Stored> stored;
        bool oval;
        int method;
        int scheme;
        bool sandbagging;
        bool lineupEnabled;
        bool timeEnabled;
    };
    // Without a run nothing is ticked but everything is enabled; with an empty run both pairs
    // start at 1 and everything is disabled. In the last case a stored 3 and a stored 0 match no
    // button, so the pairs begin empty and the oval switch fills them with 1 and 2. A pair that
    // already has a tick keeps it, as method 2 does in the fourth case.
    const std::vector<Case> cases = {
        {"no default run", std::nullopt, false, 0, 0, false, true, true},
        {"absent", Stored{}, false, 1, 1, false, false, false},
        {"off, lineup -1", Stored{{kEnableOval, "0"}, {kLineupMethod, "-1"}, {kLineupScheme, "-1"}}, false, 1,
         1, false, false, false},
        {"on, sandbagging off", Stored{{kEnableOval, "1"}, {kLineupMethod, "2"}, {kEnableSandbagging, "0"}},
         true, 2, 1, false, true, false},
        // The time entry follows the sandbagging box even with the oval features off.
        {"off, sandbagging on", Stored{{kEnableOval, "0"}, {kEnableSandbagging, "1"}}, false, 1, 1, true,
         false, true},
        // Switching on ticks the first method and the second scheme where nothing is ticked.
        {"on, neither ticked", Stored{{kEnableOval, "1"}, {kLineupMethod, "3"}, {kLineupScheme, "0"}}, true,
         1, 2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = c.stored ? RunWith(*c.stored) : nullptr;
        const COvalDefaults oval = COvalDefaults::Read(run.get());
        EXPECT_EQ(oval.IsOval(), c.oval);
        EXPECT_EQ(oval.GetMethod(), c.method);
        EXPECT_EQ(oval.GetScheme(), c.scheme);
        EXPECT_EQ(oval.IsSandbagging(), c.sandbagging);
        EXPECT_EQ(oval.IsLineupEnabled(), c.lineupEnabled);
        EXPECT_EQ(oval.IsTimeEnabled(), c.timeEnabled);
    }

    // Ticking and clearing the boxes afterwards.
    COvalDefaults oval = COvalDefaults::Read(RunWith({}).get());
    // An empty run ticks 1 and 1, so both pairs have to be cleared first. Otherwise SetOval would
    // find a tick in each and leave them alone.
    oval.SetMethod(0);
    oval.SetScheme(0);
    oval.SetOval(true);
    EXPECT_EQ(oval.GetMethod(), 1);
    EXPECT_EQ(oval.GetScheme(), 2);
    // Switching oval on enables the time entry although sandbagging is off. Only the sandbagging
    // switch takes it away again, and that leaves the lineup controls enabled.
    EXPECT_TRUE(oval.IsTimeEnabled());
    oval.SetSandbagging(false);
    EXPECT_FALSE(oval.IsTimeEnabled());
    EXPECT_TRUE(oval.IsLineupEnabled());
}

TEST(DefaultRunSettingsRules, OvalOffWritesNoLineupAndKeepsTheStoredTimeOnWritesTheTimeInMicroseconds) {
    // The lineup values are left out on purpose of the stored run: they read as 1 and 1 before the
    // oval switch is applied, so the scheme written below is 1 and not the 2 that an empty pair
    // would get.
    auto stored = RunWith({{kEnableOval, "1"}, {kSandbaggingTime, "5000000"}});
    COvalDefaults oval = COvalDefaults::Read(stored.get());
    oval.SetSandbagging(false);
    // 1:30.250
    oval.SetTime(90'250'000);
    CModifyRun on;
    // The copy starts from the stored run, as the editable copy of a real run does. Here that
    // makes the old time of 5000000 visible if Apply should fail to replace it.
    on = *stored;
    oval.Apply(on);
    EXPECT_EQ(on.GetParameterString(kEnableOval), "1");
    EXPECT_EQ(on.GetParameterString(kLineupMethod), "1");
    EXPECT_EQ(on.GetParameterString(kLineupScheme), "1");
    EXPECT_EQ(on.GetParameterString(kEnableSandbagging), "0");
    // The time is written even with sandbagging off; what counts is that oval is on.
    EXPECT_EQ(on.GetParameterString(kSandbaggingTime), "90250000");

    // The object still holds 90250000 at this point, but with oval off Apply does not write it.
    // The second copy therefore keeps its 5000000.
    oval.SetOval(false);
    CModifyRun off;
    off = *stored;
    oval.Apply(off);
    EXPECT_EQ(off.GetParameterString(kEnableOval), "0");
    // A stored -1 reads as absent, so the next time the page opens it shows method 1 and scheme 1
    // again.
    EXPECT_EQ(off.GetParameterString(kLineupMethod), "-1");
    EXPECT_EQ(off.GetParameterString(kLineupScheme), "-1");
    EXPECT_EQ(off.GetParameterString(kEnableSandbagging), "0");
    EXPECT_EQ(off.GetParameterString(kSandbaggingTime), "5000000");
}

TEST(DefaultRunSettingsRules, DriverIDIsTickedOnlyForAStored1) {
    for (const auto& [stored, ticked] : std::vector<std::pair<const char*, bool>>{
             {nullptr, false}, {"0", false}, {"1", true}, {"2", false}, {"-1", false}}) {
        SCOPED_TRACE(stored != nullptr ? stored : "absent");
        auto run = RunWith(stored != nullptr ? Stored{{kDriverID, stored}} : Stored{});
        // Reading compares with exactly 1 instead of testing for non-zero. A stored 2 is therefore
        // shown unticked and goes back as "0", unlike the grid's button pairs, which hand an odd
        // value back unchanged.
        EXPECT_EQ(ReadDriverID(run.get()), ticked);
        CModifyRun copy;
        ApplyDriverID(copy, ReadDriverID(run.get()));
        EXPECT_EQ(copy.GetParameterString(kDriverID), ticked ? "1" : "0");
    }
    EXPECT_FALSE(ReadDriverID(nullptr));
}

// ---- a client with a mirror ------------------------------------------------------------------------

std::vector<std::pair<std::string, BYTE>> Fields(int count) {
    // Ten names, so `count` may be at most 10. The last two lie beyond the eight the page uses and
    // show that a longer list is cut to its first eight.
    static const char* const kNames[] = {"Nationality", "Team", "Sponsor", "Engine", "Chassis",
                                         "Tyres",       "Club", "Licence", "Ninth",  "Tenth"};
    std::vector<std::pair<std::string, BYTE>> fields;
    // The first field gets 0x05, the other even ones 0x01 and the odd ones 0x00. The 0x04 is there
    // to show that an edit of the name keeps bits the page knows nothing about.
    for (int i = 0; i < count; ++i)
        // Bit 0 on the even fields, and a bit of another use on the first.
        fields.emplace_back(kNames[i],
                            static_cast<BYTE>((i % 2 == 0 ? kFieldShowOnline : 0) | (i == 0 ? 0x04 : 0)));
    return fields;
}

// One field edit as decoded from its message. The comparison lets a test check the whole list of
// edits at once, including their order and that there are no more of them.
struct SentField {
    DWORD list;
    DWORD index;
    std::string name;
    BYTE flags;
    bool operator==(const SentField& other) const = default;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. The flags
// are turned into an int because a BYTE would be printed as a character.
void PrintTo(const SentField& field, std::ostream* out) {
    *out << "{" << field.list << ", " << field.index << ", " << field.name << ", " << int(field.flags) << "}";
}

// Holds a real client that talks to a recording host instead of a server. Data goes in through
// FromServer, and what the client sends piles up in `module` until TakeSent decodes it. Nothing
// answers an edit, so the mirror changes only when a test delivers a message itself.
class GeneralSettingsTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        look.Initialize();
        // The client is started and told of the result manager before the connect message arrives,
        // because that message comes from the module just announced. The launcher is set up last
        // and gets the same client and look that the dialogs use.
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        dialogs.Initialize(SConsoleServices{.client = &client, .look = &look});
        // The run dialog is replaced by a recorder, so the Edit button can be tested without a
        // second window.
        factory.Register(setuplaunch::kRun, [this] { return std::make_unique<RecordedRunDialog>(this); });
    }

    // The closing TakeSent throws away whatever the client sent while it connected and loaded. The
    // next TakeSent then holds only what the test itself caused.
    void Load(const DataSetFields& fields) {
        FromServer(DataMessage::kGetAll, DataSet(fields));
        FromServer(ViewMessage::kViewsAll, ViewNames({}));
        TakeSent();
    }
    // The message is handed to the client directly and processed before this returns. A test can
    // therefore look at the mirror, or at an open dialog, on the next line without running the
    // event loop.
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // The default run as the server announces a change of it.
    void DefaultRunFromServer(WORD flags, const Stored& parameters) {
        FromServer(DataMessage::kRunModify,
                   RunBytes(kDefaultRun, QRV_NO_ID, "Def@ult Run Properties", flags, parameters));
    }

    // What the client sent since the last call: the run copies (their parameters) and the field edits.
    struct Sent {
        std::vector<CParameters> runs;
        std::vector<SentField> fields;
        // Messages to the result manager that are neither a run nor a field edit. A test that
        // expects 0 here shows that OK or Cancel sent nothing else.
        int others = 0;
    };
    // Decodes and empties the record, so two calls never return the same message. Messages for
    // other modules are skipped, but they are dropped as well by the clear at the end.
    Sent TakeSent() {
        Sent sent;
        for (const auto& message : module.operations.sent) {
            if (message->GetDestinationType() != kResultManager)
                continue;
            // Decoding works on a new message built from the recorded bytes, which leaves the
            // recorded one unread. The reads below must follow the order in the message: the id
            // before the run's body, the list and index before the field's body.
            std::unique_ptr<CMessage> copy =
                MessageOf(Bytes(message->GetData(), message->GetData() + message->GetDataLength()));
            if (message->GetCode() == DataMessage::kRunModify) {
                DWORD id = 0;
                *copy >> id;
                EXPECT_EQ(id, kDefaultRun);
                CModifyRun run;
                run.MessageToRun(*copy);
                sent.runs.push_back(run.GetParameters());
            } else if (message->GetCode() == DataMessage::kFieldModify) {
                SentField field{};
                *copy >> field.list >> field.index;
                CModifyField read;
                read.MessageToField(*copy);
                field.name = read.GetName();
                field.flags = read.GetFlags();
                sent.fields.push_back(field);
            } else {
                ++sent.others;
            }
        }
        module.operations.sent.clear();
        return sent;
    }

    // The dialog is shown, not run modally, so the test keeps control and can click in it. It must
    // be initialised first, since the pages take their data from the client. A client without a
    // loaded data set gives a dialog without data.
    std::unique_ptr<CGeneralSettingsDialog> Open() {
        auto dialog = std::make_unique<CGeneralSettingsDialog>();
        dialog->Initialize(&client, &look, &dialogs);
        dialog->show();
        return dialog;
    }
    static void Shoot(QWidget& window, const char* file) {
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            window.grab().save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
    }
    // Points at and clicks the task panel's entry of `page`, and waits for the posted command.
    static void ClickTask(CGeneralSettingsDialog& dialog, int page) {
        // The entries' rectangles are only valid after a layout, which the hit test below brings
        // about; without it the point would be taken from old or empty rectangles.
        CQRVTasksControl* tasks = dialog.GetTasks();
        tasks->HitTest(QPoint());  // lays out
        // The rectangles are in the panel's content coordinates, while the mouse events need
        // viewport coordinates. With the panel scrolled by 40, an entry centred at height 100 is
        // clicked at 60.
        const QPoint point = tasks->GetGroup(0)->items[static_cast<size_t>(page)]->hit.center() -
                             QPoint(0, tasks->GetScrollPosition());
        QTest::mouseMove(tasks->viewport(), point);
        // On a display the pointer moves through the window system: the item lights up later.
        const CQRVTaskItem& item = *tasks->GetGroup(0)->items[static_cast<size_t>(page)];
        // The click waits until bit 0 of the entry's hover state is set, so the panel has noticed
        // the pointer before the button goes down.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (item.hover & 1) != 0; }, 5000));
        QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {}, point);
        // The page changes only when the posted command is handled. The wait runs the event loop
        // until then, and gives up after five seconds so that a lost command fails the test
        // instead of hanging it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetActivePage() == page; }, 5000));
    }
    static std::string Str(const QString& text) { return text.toStdString(); }
    static std::string Translate(const char* key) { return CProgramContext::Translate(key); }

    // The run dialog the launcher opens: records the run it was opened on.
    class RecordedRunDialog : public CLaunchedDialog {
    public:
        explicit RecordedRunDialog(GeneralSettingsTest* test) : m_test(test) {}
        int DoModal(const CLaunchRequest& request, CParameters&) override {
            m_test->runDialogs.push_back(
                static_cast<DWORD>(request.values.GetValue(setuplaunch::detail::kRunID)));
            return kIDCANCEL;
        }

    private:
        GeneralSettingsTest* m_test;
    };

    // The order of these members matters. The client is given the module's address and the
    // launcher the factory's, so each must come after what it points to; it is then also destroyed
    // before it.
    FakeHostModule module;
    CRMComm client{&module};
    CQRVInterface look;
    CDialogFactory factory;
    CLauncher dialogs{nullptr, &factory};
    std::vector<DWORD> runDialogs;
};

// ---- the dialog ------------------------------------------------------------------------------------

TEST_F(GeneralSettingsTest, OpensOnTheGeneralPageAndEachTaskEntryShowsExactlyItsPage) {
    // The data set holds the run with no flags set; the announcement that follows changes them.
    // The ten fields are more than the page has room for.
    Load({.runFlags = 0,
          .defaults = {{kClassifiedText, "Did not qualify"},
                       {kEnableOval, "1"},
                       {kEnableSandbagging, "1"},
                       {kSandbaggingTime, "90250000"},
                       {kLineupMethod, "2"},
                       {kDriverID, "1"}},
          .competitorFields = Fields(10)});
    // The announced run brings its own parameter list, so the values are given again beside the
    // new flags.
    DefaultRunFromServer(kRunFlagStartOnGreen | kRunFlagCountFirstPassing,
                         {{kClassifiedText, "Did not qualify"},
                          {kEnableOval, "1"},
                          {kEnableSandbagging, "1"},
                          {kSandbaggingTime, "90250000"},
                          {kLineupMethod, "2"},
                          {kDriverID, "1"}});
    auto dialog = Open();
    // The panel follows the mouse only in the active window (on a display as offscreen).
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(Str(dialog->windowTitle()), Translate("lgLabel_Options"));
    EXPECT_EQ(Str(dialog->GetOKButton()->text()), Translate("lgButton_OK"));
    const CQRVTaskGroup* group = dialog->GetTasks()->GetGroup(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Str(group->title), Translate("lgLabel_General"));
    ASSERT_EQ(group->items.size(), 5u);
    // The commands have a gap after the first, so a page's number cannot be found by subtracting
    // 34000. The picture number does equal the page number.
    const DWORD commands[] = {34000, 34002, 34003, 34004, 34005};
    const char* texts[] = {"lgLabel_General", "lgLabel_RunDefaults", "lgLabel_StartingGrid",
                           "lgLabel_OvalDefaults", "lgLabel_DriverID_Defaults"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(group->items[i]->command, commands[i]);
        EXPECT_EQ(Str(group->items[i]->text), Translate(texts[i]));
        EXPECT_EQ(group->items[i]->picture, static_cast<int>(i));
    }

    // In the order of the page numbers that GetActivePage reports; the loops below index this list
    // with them.
    const std::vector<QWidget*> pages = {dialog->GetGeneralPage(), dialog->GetRunDefaultsPage(),
                                         dialog->GetStartingGridPage(), dialog->GetOvalDefaultsPage(),
                                         dialog->GetDriverIDPage()};
    auto shown = [&] {
        std::vector<bool> visible;
        for (QWidget* page : pages)
            visible.push_back(page->isVisible());
        return visible;
    };
    EXPECT_EQ(dialog->GetActivePage(), 0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
    const char* shots[] = {"m4-general.png", "m4-run-defaults.png", "m4-starting-grid.png",
                           "m4-oval-defaults.png", "m4-driver-id.png"};
    // The General page comes last because it is already open: clicking it first would prove
    // nothing. It also leaves that page open for the checks after the loop.
    for (int page : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(page);
        ClickTask(*dialog, page);
        EXPECT_EQ(dialog->GetActivePage(), page);
        std::vector<bool> expected(5, false);
        expected[static_cast<size_t>(page)] = true;
        EXPECT_EQ(shown(), expected);
        // The pages share one place in the dialog, so changing pages must not move or resize the
        // content.
        EXPECT_EQ(pages[static_cast<size_t>(page)]->geometry(), pages[0]->geometry());
        Shoot(*dialog, shots[page]);
        // The pages are not laid out again for their texts: each label, check box and radio
        // button must hold its whole text in the place the page gives it.
        for (const QWidget* child : pages[static_cast<size_t>(page)]->findChildren<QWidget*>()) {
            // What remains after the filter is visible single-line labels, check boxes and radio
            // buttons. Only the open page's children count as visible, which is why this runs
            // inside the loop, after each change of page.
            const auto* label = qobject_cast<const QLabel*>(child);
            if (!child->isVisible() || (label != nullptr && (label->wordWrap() || label->text().isEmpty())) ||
                (label == nullptr && !qobject_cast<const QCheckBox*>(child) &&
                 !qobject_cast<const QRadioButton*>(child)))
                continue;
            EXPECT_LE(child->sizeHint().width(), child->width())
                << (label != nullptr ? Str(label->text())
                                     : Str(qobject_cast<const QAbstractButton*>(child)->text()));
        }
    }

    // What the pages show of this default run.
    EXPECT_EQ(Str(dialog->GetGeneralPage()->GetEdit(7)->text()), "Licence");
    // The General page is open here, so the box is not visible because it is hidden itself, and
    // not because its page is.
    EXPECT_FALSE(dialog->GetGeneralPage()->GetCheck(0)->isVisible());
    QTreeWidget* summary = dialog->GetRunDefaultsPage()->GetSummary();
    // Values stand in column 1: the start method in row 1, counting the first passing in row 2,
    // the minimum lap time in row 4 and the automatic finish in row 7. Rows 0 and 6 are bold.
    // Adding a row shifts these numbers.
    ASSERT_EQ(summary->topLevelItemCount(), 8);
    EXPECT_EQ(Str(summary->topLevelItem(1)->text(1)), Translate("lgCombo_GreenFlag"));
    EXPECT_EQ(Str(summary->topLevelItem(2)->text(1)), Translate("lgCombo_Yes"));
    EXPECT_EQ(Str(summary->topLevelItem(4)->text(1)), "0:00:00");
    EXPECT_TRUE(summary->topLevelItem(0)->font(0).bold());
    EXPECT_TRUE(summary->topLevelItem(6)->font(0).bold());
    EXPECT_FALSE(summary->topLevelItem(1)->font(0).bold());
    // Two keys and the stored text of its own as the third item.
    EXPECT_EQ(dialog->GetRunDefaultsPage()->GetClassified()->count(), 3);
    EXPECT_EQ(Str(dialog->GetRunDefaultsPage()->GetClassified()->currentText()), "Did not qualify");
    COvalDefaultsPage* oval = dialog->GetOvalDefaultsPage();
    EXPECT_TRUE(oval->GetOval()->isChecked());
    EXPECT_TRUE(oval->GetMethod(2)->isChecked());
    EXPECT_TRUE(oval->GetScheme(1)->isChecked());
    EXPECT_TRUE(oval->GetTime()->isEnabled());
    EXPECT_EQ(oval->GetTime()->GetTime(), 90'250'000);
    EXPECT_TRUE(dialog->GetDriverIDPage()->GetEnable()->isChecked());
}

TEST_F(GeneralSettingsTest, CancelSendsNothingAndOKOnAnEmptyDefaultRunWritesEveryDefaultOnce) {
    Load({.competitorFields = Fields(8)});
    // Changes on several pages, then Cancel.
    auto dialog = Open();
    // One change on each of four pages, so that a page writing on its own instead of waiting for
    // OK would show up among the sent messages.
    dialog->GetGeneralPage()->GetEdit(1)->setText("Crew");
    dialog->GetStartingGridPage()->GetDescend()->click();
    dialog->GetOvalDefaultsPage()->GetOval()->click();
    dialog->GetDriverIDPage()->GetEnable()->click();
    dialog->GetCancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    Sent sent = TakeSent();
    EXPECT_TRUE(sent.runs.empty());
    EXPECT_TRUE(sent.fields.empty());
    EXPECT_EQ(sent.others, 0);

    // OK at once: every page, visited or not, in one copy of the default run.
    dialog = Open();
    // This dialog read the mirror anew. The cancelled edits must not come back: no field edit is
    // sent, and the run copy holds the plain defaults.
    dialog->GetOKButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    sent = TakeSent();
    ASSERT_EQ(sent.runs.size(), 1u);
    EXPECT_TRUE(sent.fields.empty());
    EXPECT_EQ(sent.others, 0);
    // The lineup values are -1 although the page shows 1 and 1, because oval is off. "Sandbagging
    // Time" is missing for the same reason: it is left alone, and this run never had one.
    CParameters expected;
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{{kAscending, 1},
                                                                              {kPoleLeft, 1},
                                                                              {kEvenRows, 2},
                                                                              {kOddRows, 2},
                                                                              {kAlphaNumeric, 0},
                                                                              {kEnableOval, 0},
                                                                              {kLineupMethod, -1},
                                                                              {kLineupScheme, -1},
                                                                              {kEnableSandbagging, 0},
                                                                              {kDriverID, 0}})
        expected.Add(name, value);
    expected.Add(kClassifiedText, std::string(kNotClassified));
    EXPECT_TRUE(sent.runs[0] == expected);
    EXPECT_EQ(sent.runs[0].GetString(kSandbaggingTime), "");
    // The mirror waits for the server.
    EXPECT_EQ(client.GetDefaultRun()->GetParameterString(kAscending), "");
}

TEST_F(GeneralSettingsTest, StoredValuesThePagesCannotShowAreWrittenAsTheRulesSay) {
    // Apart from "Ascending" and the classified text, these are values the pages have no control
    // for or must not touch. Each goes its own way on OK: the driver identification and
    // alphanumeric values fall to 0, the pole side and the row count stay.
    Load({.defaults = {{kDriverID, "2"},
                       {kPoleLeft, "3"},
                       {kEvenRows, "9"},
                       {kAlphaNumeric, "2"},
                       {kAscending, "0"},
                       {kClassifiedText, "DNQ"},
                       {kSandbaggingTime, "7000000"}}});
    auto dialog = Open();
    EXPECT_FALSE(dialog->GetDriverIDPage()->GetEnable()->isChecked());
    CStartingGridPage* grid = dialog->GetStartingGridPage();
    EXPECT_FALSE(grid->GetAscend()->GetCheck());
    EXPECT_TRUE(grid->GetDescend()->GetCheck());
    EXPECT_TRUE(grid->GetLeft()->GetCheck());
    EXPECT_FALSE(grid->GetRight()->GetCheck());
    EXPECT_EQ(grid->GetEvenRows()->currentIndex(), -1);
    // "OddRows" is not stored, so it shows the default of two competitors, which is entry 1. Only
    // the entry for one uses the singular label.
    EXPECT_EQ(grid->GetOddRows()->currentIndex(), 1);
    EXPECT_EQ(Str(grid->GetOddRows()->currentText()), "2 " + Translate("lgLabel_Competitors"));
    EXPECT_EQ(Str(grid->GetOddRows()->itemText(0)), "1 " + Translate("lgLabel_Competitor"));
    EXPECT_EQ(grid->GetStartPositions()->currentIndex(), 0);
    // A click on Ascend presses it and releases Descend.
    grid->GetAscend()->click();
    EXPECT_TRUE(grid->GetAscend()->GetCheck());
    EXPECT_FALSE(grid->GetDescend()->GetCheck());
    dialog->GetOKButton()->click();
    const Sent sent = TakeSent();
    ASSERT_EQ(sent.runs.size(), 1u);
    const CParameters& written = sent.runs[0];
    EXPECT_EQ(written.GetString(kDriverID), "0");
    // Clicking the other pair does not touch this value. "Ascending" was clicked and goes from 0
    // to 1, while the 3 that shows as Left is written back as read.
    EXPECT_EQ(written.GetString(kPoleLeft), "3");
    EXPECT_EQ(written.GetString(kAscending), "1");
    // Outside 1-6: back unchanged rather than 0.
    EXPECT_EQ(written.GetString(kEvenRows), "9");
    EXPECT_EQ(written.GetString(kAlphaNumeric), "0");
    EXPECT_EQ(written.GetString(kClassifiedText), "DNQ");
    // Oval off keeps the stored time.
    EXPECT_EQ(written.GetString(kEnableOval), "0");
    EXPECT_EQ(written.GetString(kSandbaggingTime), "7000000");
}

TEST_F(GeneralSettingsTest, OvalOnWithSandbaggingOffStoresTheTimeAndTheFirstMethodAndSecondScheme) {
    // 5 is neither absent nor a button's number, so both pairs start without a tick. An absent
    // value would tick 1 in each, and the scheme would then stay at 1 when oval is switched on.
    Load({.defaults = {{kLineupMethod, "5"}, {kLineupScheme, "5"}}});
    auto dialog = Open();
    COvalDefaultsPage* oval = dialog->GetOvalDefaultsPage();
    for (int pair : {1, 2}) {
        EXPECT_FALSE(oval->GetMethod(pair)->isChecked());
        EXPECT_FALSE(oval->GetMethod(pair)->isEnabled());
        EXPECT_FALSE(oval->GetScheme(pair)->isChecked());
    }
    EXPECT_FALSE(oval->GetTime()->isEnabled());
    EXPECT_FALSE(oval->GetMethodLabel()->isEnabled());
    oval->GetOval()->click();
    EXPECT_TRUE(oval->GetMethod(1)->isChecked());
    EXPECT_TRUE(oval->GetScheme(2)->isChecked());
    EXPECT_TRUE(oval->GetMethod(2)->isEnabled());
    EXPECT_TRUE(oval->GetSandbagging()->isEnabled());
    EXPECT_TRUE(oval->GetTime()->isEnabled());
    // 1:30.250 typed field by field on the page shown, the sandbagging box left clear.
    ClickTask(*dialog, 3);
    // The start value 7:48.976 differs from the typed one in each field: 7 to 1, 48 to 30 and 976
    // to 250. A field that did not take its typing would leave a wrong total.
    oval->GetTime()->SetTime(7 * 60'000'000 + 48'976'000);
    controlstest::TypeIntoField(*oval->GetTime(), 0, "01");
    controlstest::TypeIntoField(*oval->GetTime(), 1, "30");
    controlstest::TypeIntoField(*oval->GetTime(), 2, "250");
    EXPECT_EQ(oval->GetTime()->GetTime(), 90'250'000);
    // On and off again: the box was clear, yet the entry was enabled by the oval box. Only this
    // second click makes the entry follow the sandbagging box and disables it.
    oval->GetSandbagging()->click();
    EXPECT_TRUE(oval->GetTime()->isEnabled());
    oval->GetSandbagging()->click();
    EXPECT_FALSE(oval->GetTime()->isEnabled());
    dialog->GetOKButton()->click();
    const Sent sent = TakeSent();
    ASSERT_EQ(sent.runs.size(), 1u);
    EXPECT_EQ(sent.runs[0].GetString(kEnableOval), "1");
    EXPECT_EQ(sent.runs[0].GetString(kLineupMethod), "1");
    EXPECT_EQ(sent.runs[0].GetString(kLineupScheme), "2");
    EXPECT_EQ(sent.runs[0].GetString(kEnableSandbagging), "0");
    // The entry is disabled and sandbagging is off, but the time typed before is still stored
    // because oval is on.
    EXPECT_EQ(sent.runs[0].GetString(kSandbaggingTime), "90250000");
}

TEST_F(GeneralSettingsTest, OnlyChangedFieldNamesAreSentACaseChangeCountingAndOtherFlagBitsKept) {
    struct Case {
        const char* name;
        int count;
        bool editable;
    };
    // Five fields are fewer than the page's eight, so it shows none of them, not even the five.
    // With ten, only the first eight are shown.
    for (const Case& c : std::vector<Case>{{"five", 5, false}, {"eight", 8, true}, {"ten", 10, true}}) {
        SCOPED_TRACE(c.name);
        Load({.competitorFields = Fields(c.count)});
        auto dialog = Open();
        CGeneralPage* page = dialog->GetGeneralPage();
        for (int i = 0; i < kFieldCount; ++i) {
            EXPECT_EQ(page->GetEdit(i)->isEnabled(), c.editable);
            EXPECT_EQ(page->GetEdit(i)->text().isEmpty(), !c.editable);
        }
        if (c.editable) {
            EXPECT_EQ(Str(page->GetEdit(0)->text()), "Nationality");
            EXPECT_TRUE(page->GetCheck(0)->isChecked());
            EXPECT_FALSE(page->GetCheck(1)->isChecked());
            // Names are compared byte for byte, so a change of case alone is a change. An emptied
            // name is one too and is sent as an empty text, not skipped.
            page->GetEdit(0)->setText("NATIONALITY");
            page->GetEdit(3)->clear();
            // Typed and typed back: unchanged.
            page->GetEdit(5)->setText("Wheels");
            page->GetEdit(5)->setText("Tyres");
            // The hidden box still carries bit 0 through.
            page->GetCheck(2)->setChecked(false);
        }
        dialog->GetOKButton()->click();
        const Sent sent = TakeSent();
        // The run copy is sent in each case, whatever happened to the fields.
        EXPECT_EQ(sent.runs.size(), 1u);
        if (!c.editable) {
            EXPECT_TRUE(sent.fields.empty());
            continue;
        }
        // Field 0 keeps its 0x04 beside bit 0, so 0x05. Field 2 keeps its name and goes from 0x01
        // to 0x00 through its box alone. Field 3 had no flags. Field 5 is missing because its
        // final text equals the stored one.
        EXPECT_EQ(sent.fields, (std::vector<SentField>{
                                   {3, 0, "NATIONALITY", 0x05}, {3, 2, "Sponsor", 0x00}, {3, 3, "", 0x00}}));
    }
}

TEST_F(GeneralSettingsTest, TheSummaryFollowsTheServersChangesAndTheComboTakesTypedText) {
    Load({});
    auto dialog = Open();
    QTreeWidget* summary = dialog->GetRunDefaultsPage()->GetSummary();
    ASSERT_EQ(summary->topLevelItemCount(), 8);
    EXPECT_EQ(Str(summary->topLevelItem(1)->text(1)), Translate("lgCombo_FirstPassing"));
    EXPECT_EQ(Str(summary->topLevelItem(7)->text(1)), Translate("lgLabel_None"));

    // Edit opens the run dialog on the default run; the change it stores arrives from the server.
    dialog->GetRunDefaultsPage()->GetEditButton()->click();
    // The recorder changed nothing, so the new start method below can only come from the server's
    // message. An open dialog has to follow that message without being reopened.
    EXPECT_EQ(runDialogs, std::vector<DWORD>{kDefaultRun});
    DefaultRunFromServer(kRunFlagStartOnGreen | kRunFlagStaggeredStart, {});
    EXPECT_EQ(Str(summary->topLevelItem(1)->text(1)), Translate("lgCombo_StaggeredStart"));
    // Another run's change leaves the summary alone.
    FromServer(DataMessage::kRunModify,
               RunBytes(datatest::kRunID, datatest::kGroupID, "Race", kRunFlagStartOnGreen));
    EXPECT_EQ(Str(summary->topLevelItem(1)->text(1)), Translate("lgCombo_StaggeredStart"));

    CQRVComboBox* combo = dialog->GetRunDefaultsPage()->GetClassified();
    EXPECT_EQ(Str(combo->itemText(1)), Translate(kNotQualified));
    combo->setCurrentIndex(1);
    // The key lands behind the translated text of the chosen item, which turns the choice into
    // typed text. The list keeps its two items, and OK stores what stands in the edit line: the
    // translation with an X, not the key.
    QTest::keyClicks(combo->lineEdit(), "X");
    EXPECT_EQ(combo->count(), 2);
    dialog->GetOKButton()->click();
    const Sent sent = TakeSent();
    ASSERT_EQ(sent.runs.size(), 1u);
    EXPECT_EQ(sent.runs[0].GetString(kClassifiedText), Translate(kNotQualified) + "X");
}

TEST_F(GeneralSettingsTest, WithoutADefaultRunThePagesShowTheirDefaultsAndOKSendsOnlyFieldChanges) {
    // The fields do not depend on the default run, so they stay editable and are the only thing OK
    // can send here.
    Load({.defaultRun = false, .competitorFields = Fields(8)});
    auto dialog = Open();
    EXPECT_EQ(dialog->GetRunDefaultsPage()->GetSummary()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog->GetRunDefaultsPage()->GetClassified()->count(), 0);
    // With no run to open, Edit must not start the run dialog at all.
    dialog->GetRunDefaultsPage()->GetEditButton()->click();
    EXPECT_TRUE(runDialogs.empty());
    CStartingGridPage* grid = dialog->GetStartingGridPage();
    EXPECT_TRUE(grid->GetAscend()->GetCheck());
    EXPECT_TRUE(grid->GetLeft()->GetCheck());
    // Entry 0 is one competitor per row; a default run without stored rows would show entry 1
    // instead.
    EXPECT_EQ(grid->GetEvenRows()->currentIndex(), 0);
    EXPECT_EQ(grid->GetOddRows()->currentIndex(), 0);
    COvalDefaultsPage* oval = dialog->GetOvalDefaultsPage();
    EXPECT_TRUE(oval->GetMethod(1)->isEnabled());
    EXPECT_FALSE(oval->GetMethod(1)->isChecked());
    EXPECT_TRUE(oval->GetTime()->isEnabled());
    dialog->GetGeneralPage()->GetEdit(1)->setText("Crew");
    dialog->GetOKButton()->click();
    const Sent sent = TakeSent();
    EXPECT_TRUE(sent.runs.empty());
    EXPECT_EQ(sent.fields, (std::vector<SentField>{{3, 1, "Crew", 0x00}}));
}

TEST_F(GeneralSettingsTest, TheLaunchersOpenTheRegisteredDialogByItsName) {
    // A factory of its own, since the fixture's holds only the recorder. Create is only asked for
    // an object here; the dialog is not opened.
    CDialogFactory programs;
    RegisterGeneralSettingsDialog(programs);
    EXPECT_TRUE(programs.IsRegistered(settingslaunch::kGeneralSettings));
    EXPECT_NE(programs.Create(settingslaunch::kGeneralSettings), nullptr);
}

}  // namespace general_settings_test
