// The new-event wizard: its item recognising the server's add of the event it sent (not another
// console's of the same name) and telling the operator once when the add does not come; then the
// whole wizard on a real timing server, opened by the launcher as the console opens it: a track
// made through the launcher's track dialog, the event sent when the finish page shows, Finish
// held until the add arrived, and the created event's id returned.
#include "console/setup/EventWizardDialog.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/CopyGroupWizardDialog.h"
#include "console/setup/EventItem.h"
#include "console/setup/GroupWizardDialog.h"
#include "console/setup/SetupArea.h"
#include "console/setup/SetupLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "kernel/Message.h"

namespace event_wizard_test {

// The rows below fill this by position. Four of the members after the name and the ID are plain
// DWORDs, so changing their order would still compile and silently swap values such as track and
// parent.
struct EventFields {
    DWORD id;
    const char* name;
    DWORD track;
    DWORD parent;
    DWORD begin;
    DWORD end;
};

void Fill(CModifyEvent& event, const EventFields& fields) {
    event.SetID(fields.id);
    event.SetName(fields.name);
    event.SetTrackID(fields.track);
    event.SetParentEventID(fields.parent);
    event.SetStartDate(fields.begin);
    event.SetEndDate(fields.end);
}

// One item sees all the notifications in turn and is never reset, so a wrong match in an early row
// would also spoil the later ones.
TEST(EventItem, TakesOnlyTheAddOfTheEventItSent) {
    CEventItem item;
    item.name = "Spring Cup";
    item.trackID = 5;
    item.beginDate = 1000;
    item.endDate = 2000;
    // The list holds the IDs known before sending. The fields are filled in first, since they are
    // what an incoming add is compared with.
    item.WatchFor({0x80000001});
    struct Case {
        const char* name;
        ENotifyKind kind;
        EventFields event;
    };
    // Each row departs from the sent event in one respect. The first matches in every field and is
    // refused only because its ID was in the list given to WatchFor.
    const Case foreign[] = {
        {"known before sending", ENotifyKind::Add, {0x80000001, "Spring Cup", 5, QRV_NO_ID, 1000, 2000}},
        {"a group", ENotifyKind::Add, {0x80000002, "Spring Cup", 5, 0x80000001, 1000, 2000}},
        {"another track", ENotifyKind::Add, {0x80000003, "Spring Cup", 6, QRV_NO_ID, 1000, 2000}},
        {"other dates", ENotifyKind::Add, {0x80000004, "Spring Cup", 5, QRV_NO_ID, 1000, 2500}},
        {"another case", ENotifyKind::Add, {0x80000005, "spring cup", 5, QRV_NO_ID, 1000, 2000}},
        {"a change, not an add", ENotifyKind::Modify, {0x80000006, "Spring Cup", 5, QRV_NO_ID, 1000, 2000}},
    };
    for (const Case& row : foreign) {
        SCOPED_TRACE(row.name);
        CModifyEvent event;
        Fill(event, row.event);
        item.OnNotify(row.kind, &event);
        EXPECT_FALSE(item.IsFound());
        EXPECT_EQ(item.GetCreatedEventID(), -1);
    }
    CModifyEvent own;
    Fill(own, {0x80000007, "Spring Cup", 5, QRV_NO_ID, 1000, 2000});
    item.OnNotify(ENotifyKind::Add, &own);
    // IDs with the top bit set turn negative as int, here -2147483641. Only -1 means that no event
    // was found, so a test for "less than zero" would be wrong.
    EXPECT_EQ(item.GetCreatedEventID(), static_cast<int>(0x80000007));
    // Identical fields under a new ID: the first match stands and a later one does not replace it.
    CModifyEvent later;
    Fill(later, {0x80000008, "Spring Cup", 5, QRV_NO_ID, 1000, 2000});
    item.OnNotify(ENotifyKind::Add, &later);
    EXPECT_EQ(item.GetCreatedEventID(), static_cast<int>(0x80000007));
    EXPECT_EQ(item.CheckConfirmation(), CEventItem::Confirmation::Found);
}

TEST(EventItem, TellsOnceWhenTheAddDoesNotCome) {
    consoletest::ScriptedPrompter prompter;
    auto now = std::chrono::steady_clock::time_point{};
    CEventItem item;
    item.SetPrompter(&prompter);
    // The lambda holds `now` by reference, so adding to `now` moves the item's time and the test
    // need not wait. The clock is set before WatchFor, from which the time-out is counted.
    item.SetClock([&] { return now; });
    item.name = "Night Race";
    EXPECT_EQ(item.CheckConfirmation(), CEventItem::Confirmation::NotSent);
    item.WatchFor({});
    // One second short of the limit still counts as waiting. The second added below reaches the
    // limit exactly, and that already counts as timed out.
    now += CEventItem::kConfirmTimeout - std::chrono::seconds(1);
    EXPECT_EQ(item.CheckConfirmation(), CEventItem::Confirmation::Waiting);
    EXPECT_TRUE(prompter.told.empty());
    now += std::chrono::seconds(1);
    EXPECT_EQ(item.CheckConfirmation(), CEventItem::Confirmation::TimedOut);
    // The state stays TimedOut when asked again, but the message must not be repeated, as the
    // single entry in `told` shows.
    EXPECT_EQ(item.CheckConfirmation(), CEventItem::Confirmation::TimedOut);
    ASSERT_EQ(prompter.told.size(), 1u);
    EXPECT_EQ(prompter.told[0],
              "Event Wizard|" +
                  CProgramContext::Translate("lgMsgGeneral_Event_Not_Confirmed", std::string("Night Race")));
    EXPECT_EQ(item.GetCreatedEventID(), -1);
}

// ---- the wizard on a real server --------------------------------------------------------------

// The track dialog as the launcher opens it, standing in for the real one: it records the request
// and sends a new track as the real dialog's OK does.
class RecordingTrackDialog : public CLaunchedDialog {
public:
    // Static because the factory makes a new dialog for each request and the test has no hold on
    // it. The list outlives the dialogs, and also the tests, so SetUp clears it.
    static std::vector<int>& Requests() {
        static std::vector<int> requests;
        return requests;
    }
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        // Keeps the track ID asked for, which is -1 when the wizard's New button wants a track
        // that does not exist yet.
        Requests().push_back(static_cast<int>(request.values.GetValue(setuplaunch::detail::kTrackID)));
        CModifyTrack track;
        track.SetName("Riverside Circuit");
        // Length and unit together give the "[1520.5000 m]" expected in the wizard's track list.
        track.SetLength(1520.5);
        track.SetAddData(0, "m");
        CBaseModule* module = request.services.client->GetModule();
        auto message = std::make_unique<CMessage>(DataMessage::kTrackAdd, module);
        track.TrackToMessage(*message);
        module->Send(std::move(message));
        // Returns without waiting for the server, so the track is not yet known to be in the
        // mirror when the dialog reports OK. The wizard has to select it once it arrives.
        return kIDOK;
    }
};

class EventWizardServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize();
        RecordingTrackDialog::Requests().clear();
        consoletest::RegisterAreaDialogs(&RegisterSetupArea, m_factory);
        // Registered after the area's own dialogs, so that the launcher gets the recording one for
        // this request.
        m_factory.Register(setuplaunch::kTrack, [] { return std::make_unique<RecordingTrackDialog>(); });
    }

    // Returns every match and not just the first, so that a test can prove the event was added
    // exactly once. The pointers are the client's own records.
    std::vector<Cevent*> FindEvents(const std::string& name) {
        std::vector<Cevent*> found;
        for (Cevent* event = Client().EventGetHead(); event != nullptr; event = Client().EventGetNext())
            if (event->GetName() == name)
                found.push_back(event);
        return found;
    }

    // Runs `drive` once the launcher's modal wizard is open; the wizard is closed afterwards
    // whatever `drive` did, so that a failed step cannot leave the test waiting.
    void WhenTheWizardOpens(std::function<void(CEventWizardDialog&)> drive) {
        // The zero timer fires only when an event loop runs, here that of the modal wizard. This
        // must therefore be called before the launcher call that blocks. `drive` is captured by
        // value because this function has returned by then.
        QTimer::singleShot(0, [this, drive] {
            CEventWizardDialog* wizard = nullptr;
            // The launcher owns the wizard and hands out no pointer, so it is searched for among
            // the top-level windows. Hidden ones are also listed, hence the visibility check.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<CEventWizardDialog*>(window);
                    found != nullptr && found->isVisible())
                    wizard = found;
            if (wizard == nullptr) {
                ADD_FAILURE() << "the wizard did not open";
                return;
            }
            drive(*wizard);
            // An ASSERT that fails in `drive` leaves only that function, so control still comes
            // here and the blocked launcher call can return.
            if (wizard->isVisible()) {
                ADD_FAILURE() << "the wizard was left open";
                wizard->done(QDialog::Rejected);
            }
        });
    }

    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
};

TEST_F(EventWizardServerTest, TheLauncherRunsTheWizardAndReturnsTheNewEventsID) {
    CLauncher launcher(nullptr, &m_factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    const size_t eventsBefore = static_cast<size_t>(Client().EventGetCount());
    // Only sets up the steps. They run later, inside the AddEvent call below, and may use the
    // test's locals by reference because that call does not return before the wizard is closed.
    WhenTheWizardOpens([&](CEventWizardDialog& wizard) {
        ASSERT_EQ(wizard.GetPageCount(), 3);
        EXPECT_EQ(wizard.windowTitle(), "Event Wizard");
        EXPECT_EQ(wizard.GetPictureControl()->GetPictureWidth(), 64);
        // The casts rely on the page order general, track, finish. A page added or moved in the
        // wizard has to be followed here.
        auto* general = static_cast<CEventGeneralPage*>(wizard.GetPage(0));
        auto* tracks = static_cast<CEventTrackPage*>(wizard.GetPage(1));
        auto* finish = static_cast<CEventFinishPage*>(wizard.GetPage(2));

        // General page: the defaults, then the operator's values.
        EXPECT_EQ(general->GetNameEdit()->text(), "New Event");
        EXPECT_EQ(general->GetNameEdit()->selectedText(), "New Event");
        EXPECT_EQ(general->GetSportList()->currentText(), "Car Racing");
        EXPECT_EQ(general->GetFooterEdit(0)->text(), "Chief of Timing & Scoring");
        EXPECT_EQ(general->GetFooterEdit(1)->text(), "Race Director");
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        // The button states are refreshed on the wizard's timer. Calling the handler directly
        // brings them up to date without waiting for a tick, and is repeated after each change of
        // input.
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
        general->GetNameEdit()->setText("");
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        general->GetNameEdit()->setText("Autumn Trophy");
        general->GetFooterEdit(2)->setText("Clerk of the Course");
        // The first list entry is stored as code "1", which is the fourth additional text checked
        // at the end.
        general->GetSportList()->setCurrentIndex(0);
        wizard.OnTimer();
        EXPECT_EQ(wizard.GetTitleControl()->text(), "General Event Settings");
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "event_wizard_general.png");
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 1);

        // Track page: only the default track exists, so only the placeholder shows.
        ASSERT_EQ(tracks->GetTrackList()->count(), 1);
        EXPECT_EQ(tracks->GetTrackList()->currentText(), "Select a Track");
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        EXPECT_FALSE(tracks->GetEditButton()->isEnabled());
        tracks->GetNewButton()->click();
        EXPECT_EQ(RecordingTrackDialog::Requests(), std::vector<int>{-1});
        // The selection changes only after the server has sent the new track back, so messages
        // have to be pumped before it can be seen.
        PumpUntil([&] { return tracks->GetSelectedTrackID() != -1; }, "the new track was not selected");
        EXPECT_EQ(tracks->GetTrackList()->currentText(), "Riverside Circuit \n [1520.5000 m]");
        EXPECT_TRUE(tracks->GetEditButton()->isEnabled());
        EXPECT_TRUE(tracks->GetDeleteButton()->isEnabled());
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        EXPECT_TRUE(wizard.GetBackButton()->isEnabled());
        consoletest::SaveShot(wizard, "event_wizard_track.png");
        // Entering the finish page is what sends the event. From here on the wizard can no longer
        // be cancelled without leaving an event behind.
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 2);

        // Finish page: the event is on its way; Finish, Cancel and Escape wait for its add.
        EXPECT_TRUE(wizard.GetItem().IsSent());
        EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
        EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
        // The add may already have arrived, and then Finish is rightly enabled. The waiting state
        // is therefore checked only while the event is not found.
        if (!wizard.GetItem().IsFound()) {
            EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
            // By default QDialog rejects itself on Escape, so the wizard has to hold the key back
            // for as long as it waits.
            QTest::keyClick(finish->GetOption(0), Qt::Key_Escape);
            EXPECT_TRUE(wizard.isVisible());
        }
        PumpUntil([&] { return wizard.GetItem().IsFound(); }, "the new event's add did not arrive");
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        EXPECT_EQ(wizard.GetNextButton()->text(), "Finish");
        EXPECT_TRUE(finish->GetOption(0)->isChecked());
        // This choice leaves the groups for later. Another one could open a further dialog, which
        // nothing here would drive.
        finish->GetOption(2)->setChecked(true);
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, "event_wizard_finish.png");
        wizard.GetNextButton()->click();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    // Blocks until the wizard is closed; all the steps above run within this call. It returns the
    // new event's ID, compared below with the mirror's record.
    const int created = setuplaunch::AddEvent(launcher);

    const std::vector<Cevent*> events = FindEvents("Autumn Trophy");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(Client().EventGetCount()), eventsBefore + 1);
    const Cevent* event = events[0];
    EXPECT_EQ(created, static_cast<int>(event->GetID()));
    EXPECT_EQ(event->GetParentEventID(), QRV_NO_ID);
    const CTrack* track = Client().TrackFind(event->GetTrackID());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), "Riverside Circuit");
    // Footers 0 to 2 fill the first three texts and the sport code the fourth. The last footer was
    // left alone and is stored empty.
    EXPECT_EQ(event->GetAdditionalData(),
              (std::vector<std::string>{"Chief of Timing & Scoring", "Race Director", "Clerk of the Course",
                                        "1", ""}));
    // Nothing further was asked or opened: the operator chose to make groups later.
    EXPECT_TRUE(m_prompter.asked.empty());
    EXPECT_EQ(RecordingTrackDialog::Requests().size(), 1u);
}

TEST_F(EventWizardServerTest, CancelBeforeTheFinishPageSendsNothing) {
    CLauncher launcher(nullptr, &m_factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    const int eventsBefore = Client().EventGetCount();
    WhenTheWizardOpens([&](CEventWizardDialog& wizard) {
        // Without this refresh Next would still be disabled, its click would do nothing and the
        // wizard would stay on the first page. The default name is enough to go on.
        wizard.OnTimer();
        wizard.GetNextButton()->click();
        ASSERT_EQ(wizard.GetCurrentPageIndex(), 1);
        wizard.GetCancelButton()->click();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_FALSE(wizard.GetItem().IsSent());
    });
    // -1 stands for no event created, as the wizard was left one page before the one that sends.
    EXPECT_EQ(setuplaunch::AddEvent(launcher), -1);
    EXPECT_EQ(Client().EventGetCount(), eventsBefore);
}

// The console's client can end while one of its wizards is open (the console closing under the
// modal wizard): the wizard, closed as soon as it opened, is torn down after the client without
// touching it.
TEST(SetupWizards, AreTornDownAfterTheirClientEnded) {
    consoletest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    // Each row makes a different wizard type, held through the common base, so the same teardown
    // is run for all three.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CWizardDialog>()> make;
    };
    const Case cases[] = {
        {"new event", [] { return std::make_unique<CEventWizardDialog>(); }},
        {"new group", [] { return std::make_unique<CGroupWizardDialog>(); }},
        {"copy group", [] { return std::make_unique<CCopyGroupWizardDialog>(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto client = std::make_unique<CRMComm>(nullptr);
        std::unique_ptr<CWizardDialog> wizard = row.make();
        wizard->Initialize(client.get(), &look, nullptr);
        // The wizard is the timer's context object, so the call is dropped should the wizard be
        // gone first. It fires inside exec() below, and closing a QDialog ends that with Rejected.
        QTimer::singleShot(0, wizard.get(), [&] { wizard->close(); });
        EXPECT_EQ(wizard->exec(), QDialog::Rejected);
        EXPECT_GE(wizard->GetPageCount(), 3);
        // Written out because the order matters: left to scope, the wizard, declared after the
        // client, would be destroyed first and the case would not be tested.
        client.reset();
        wizard.reset();
    }
}

}  // namespace event_wizard_test
