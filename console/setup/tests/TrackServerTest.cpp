// End to end on a real timing server: the track dialog creates and changes tracks (through the
// launcher and the program's dialog factory, as the console opens it), the working copy of track
// records writes back beside another console's edits, and the track records dialog writes on
// Close and nothing on Escape. This process's console kernel hosts two console modules with a
// result-manager client each (two consoles); the dialogs work on the first. Nothing sleeps.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "console/setup/SetupArea.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/TrackDialog.h"
#include "console/setup/TrackRecordsDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Track.h"
#include "platform/Path.h"
#include "platform/tests/CommaLocale.h"

namespace track_server_test {

using First = clienttest::RMClientModule<0x31>;
using Second = clienttest::RMClientModule<0x33>;

// Times and dates in these tests are both counted in microseconds, so 65'123 * kMillisecond is the
// lap time that the records dialog prints as 1:05.123.
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kMillisecond = 1000;
// Competitors are added on the second console and counted on the first under this same ID; with
// different IDs the wait for their arrival would not end.
constexpr DWORD kDatabaseID = 0x80000000;

// Each test edits through the first console and waits for the result to come round by the server.
// The second console serves as an independent witness, or as the other operator whose edits must
// survive.
class TrackServerTest : public clienttest::RMServerTest {
protected:
    // The application must exist before any widget is made. If the consoles fail to start, the
    // macro leaves SetUp at once and GoogleTest skips the test body, so the tests can rely on both
    // clients.
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(servertest::kQuietDecoders));
        m_look.Initialize();
    }

    // The clients belong to the console modules and are reached through each module type's static
    // slot, so the fixture neither owns nor deletes them.
    CRMComm& FirstClient() { return First::Slot()->Client(); }
    CRMComm& SecondClient() { return Second::Slot()->Client(); }

    // The walk takes no iterator: the position between TrackGetHead and TrackGetNext is kept by
    // the client, so don't nest two walks over one client. The first exact match wins, and null
    // means the track has not arrived yet, which is what the waits poll for.
    static CTrack* FindTrack(CRMComm& client, const std::string& name) {
        for (CTrack* track = client.TrackGetHead(); track != nullptr; track = client.TrackGetNext())
            if (track->GetName() == name)
                return track;
        return nullptr;
    }
    static int TrackCount(CRMComm& client) {
        int count = 0;
        for (CTrack* track = client.TrackGetHead(); track != nullptr; track = client.TrackGetNext())
            ++count;
        return count;
    }
    // Sorted by byte value, so capitals come before small letters and "junior" follows "Senior" in
    // the expected lists. Repeats stay in: two records of class "Open" give two entries.
    static std::vector<std::string> RecordClasses(const CTrack& track) {
        std::vector<std::string> classes;
        for (const CBaseTrackRecord* record : track.GetTrackRecords().GetItems())
            classes.push_back(record->GetClass());
        std::sort(classes.begin(), classes.end());
        return classes;
    }
    // Gives null when the track has no record of that class. The waits use this both for a record
    // that has yet to arrive and for one that has yet to disappear.
    static const CBaseTrackRecord* Record(CTrack& track, const std::string& className) {
        return track.TrackRecordFind(className);
    }

    // A track made as the dialog makes new tracks; waits until the first console has it.
    CTrack* MakeTrack(const std::string& name, const std::string& length, const std::string& unit) {
        std::string xml;
        // 2000 and 100 are the photocell timeout and separation that a fresh dialog shows. EXPECT
        // is used because an ASSERT macro cannot return from a function that has a result.
        EXPECT_TRUE(CTrackSettings::MakeNewTrackXml({name, length, unit, false, "2000", "100", true}, xml));
        CTrackSettings::SendNewTrack(FirstClient(), xml);
        // Sending does not put the track into the client's list by itself; it shows up once the
        // server's update has been pumped in. The result can still be null after a failed wait, so
        // callers assert on it before using it.
        PumpUntil([&] { return FindTrack(FirstClient(), name) != nullptr; }, "the new track did not arrive");
        return FindTrack(FirstClient(), name);
    }
    // Fills a fresh working copy without reading the track first, so what it saves are additions.
    // The wait compares the track's total with the number of entries, so call this on a track that
    // has no records yet.
    void AddRecords(DWORD trackID, const std::vector<CTrackRecordEntry>& entries) {
        CTrackRecords records;
        records.Initialize(&FirstClient());
        records.SetTrack(trackID);
        // TrackRecordGetNew hands out an entry inside the working copy, and the assignment fills
        // it in place; SaveToTrack then picks it up.
        for (const CTrackRecordEntry& entry : entries)
            *records.TrackRecordGetNew() = entry;
        records.SaveToTrack();
        PumpUntil(
            [&] {
                // The track is looked up again on each poll, so no track pointer is kept while
                // updates are being pumped in.
                CTrack* track = FirstClient().TrackFind(trackID);
                return track != nullptr &&
                       track->GetTrackRecords().GetCount() == static_cast<int>(entries.size());
            },
            "the records did not arrive");
    }

    // Runs `act` on the dialog a launcher shows, once its modal loop runs.
    template <class Dialog>
    static void WhenShown(std::function<void(Dialog&)> act) {
        // The launcher call blocks in the dialog's modal loop, so the action has to be queued
        // before that call; the zero timer fires as soon as the loop runs. The lambda copies
        // `act`, but whatever `act` captures by reference must live until the launcher returns.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog shown";
                // A modal dialog of another type would keep the launcher call from returning, so
                // it is rejected here and the test fails instead of hanging.
                if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->reject();
                return;
            }
            act(*dialog);
            // The action is expected to close the dialog itself. If it has not, rejecting it lets
            // the launcher's call return and the test run on to its end.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
    }

    CQRVInterface m_look;
    // Stands in for the message boxes: `told` collects the messages as "title|text", `storeAsked`
    // the questions about letters that cannot be stored, and `yes` holds the answers to give.
    consoletest::ScriptedPrompter m_prompter;
};

TEST_F(TrackServerTest, TrackAddThroughTheProgramFactoryMakesATrackWithBothTimelines) {
    // The launcher below gets no factory of its own, so it has to find the dialogs in the
    // program's factory, where they are registered here.
    consoletest::RegisterAreaDialogs(&RegisterSetupArea, CDialogFactory::GetProgramFactory());
    CLauncher launcher(nullptr, nullptr, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &FirstClient(), .look = &m_look});
    // Counted beforehand because the server may already hold tracks, such as the default one; the
    // test then checks for exactly one more.
    const int tracksBefore = TrackCount(FirstClient());

    WhenShown<CTrackDialog>([&](CTrackDialog& dialog) {
        // A new track starts from the default track's length and unit, photocells off.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Track Settings"));
        EXPECT_EQ(dialog.GetTitle()->text(), QStringLiteral("Create New Track"));
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("New Track"));
        EXPECT_EQ(dialog.GetNameEdit()->selectedText(), QStringLiteral("New Track")) << "typing replaces it";
        EXPECT_EQ(dialog.GetLengthEdit()->text(), QStringLiteral("0.00000"));
        EXPECT_EQ(dialog.GetUnitCombo()->count(), 2);
        EXPECT_EQ(dialog.GetUnitCombo()->currentText(), QStringLiteral("Km"));
        EXPECT_FALSE(dialog.GetPhotocellCheck()->isChecked());
        EXPECT_EQ(dialog.GetTimeoutEdit()->text(), QStringLiteral("2000"));
        EXPECT_EQ(dialog.GetSeparationEdit()->text(), QStringLiteral("100"));
        EXPECT_FALSE(dialog.GetTimeoutEdit()->isEnabled());
        EXPECT_FALSE(dialog.GetSeparationEdit()->isEnabled());
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "track_new.png");

        // The ampersand and the quotes have a meaning in XML, and a new track travels as an XML
        // document. Both consoles must find the name again exactly as typed.
        dialog.GetNameEdit()->setText(QStringLiteral("Ring & \"Oval\""));
        // The limit in the message is 2147483647 hundred-thousandths, the largest signed 32-bit
        // value at five decimals. 99999 would need 9999900000, so OK refuses it and the dialog
        // stays open.
        dialog.GetLengthEdit()->setText(QStringLiteral("99999"));
        dialog.GetOKButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_prompter.told,
                  std::vector<std::string>{"Track Settings|The length 99999 is too long: a track "
                                           "can be at most 21474.83647 long, so nothing was "
                                           "created."});
        // The same dialog goes on after the refusal: with a length that fits, the second OK
        // creates the track. Index 1 in the unit list is "Miles".
        dialog.GetLengthEdit()->setText(QStringLiteral("12.5"));
        dialog.GetUnitCombo()->setCurrentIndex(1);
        dialog.GetOKButton()->click();
    });
    // Returns after the queued action has closed the dialog, so the WhenShown call above has to
    // come first.
    setuplaunch::AddTrack(launcher);

    // The two consoles get the track independently of each other, so having it on one says nothing
    // about the other and each is waited for.
    PumpUntil([&] { return FindTrack(SecondClient(), "Ring & \"Oval\"") != nullptr; },
              "the second console did not get the new track");
    PumpUntil([&] { return FindTrack(FirstClient(), "Ring & \"Oval\"") != nullptr; },
              "the first console did not get the new track");
    CTrack* ring = FindTrack(FirstClient(), "Ring & \"Oval\"");
    EXPECT_EQ(TrackCount(FirstClient()), tracksBefore + 1);
    EXPECT_EQ(ring->GetLength(), 12.5);
    EXPECT_EQ(ring->GetAdditionalField(0), "Miles");
    // With the photocells off the timeout is stored as 0, although the disabled edit showed 2000;
    // the separation keeps its 100.
    EXPECT_EQ(ring->GetPhotocellTimeout(), 0u);
    EXPECT_EQ(ring->GetPhotocellSeparation(), 100u);
    // The timelines can arrive after the track itself, so both must be there before the list is
    // indexed.
    PumpUntil([&] { return ring->GetTimelines().GetCount() == 2; }, "the timelines did not arrive");
    const std::vector<CBaseTimeline*>& timelines = ring->GetTimelines().GetItems();
    EXPECT_EQ(timelines[0]->GetDescription(), "SF");
    EXPECT_EQ(timelines[0]->GetLoopID(), 4);
    EXPECT_TRUE(timelines[0]->IsLapCounter());
    EXPECT_FALSE(timelines[0]->IsInPit());
    EXPECT_EQ(timelines[1]->GetDescription(), "SF-P");
    EXPECT_EQ(timelines[1]->GetLoopID(), 3);
    EXPECT_EQ(timelines[1]->GetDecoderID(), 1u);
    EXPECT_TRUE(timelines[1]->IsLapCounter());
    EXPECT_TRUE(timelines[1]->IsInPit());
    // The program's factory outlives this test, so the two dialogs registered above are taken out
    // again to leave it as it was for the next test.
    CDialogFactory::GetProgramFactory().Unregister(setuplaunch::kTrack);
    CDialogFactory::GetProgramFactory().Unregister(setuplaunch::kTrackRecords);
}

TEST_F(TrackServerTest, TheDefaultTrackOpensWithNameAndLengthLockedAndKeepsThem) {
    // A factory local to the test is handed to the launcher, so nothing has to be unregistered at
    // the end.
    CDialogFactory factory;
    consoletest::RegisterAreaDialogs(&RegisterSetupArea, factory);
    CLauncher launcher(nullptr, &factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &FirstClient(), .look = &m_look});
    CTrack* defaults = FirstClient().GetDefaultTrack();
    ASSERT_NE(defaults, nullptr);
    // The dialog shows an empty length for this track. The stored value is kept here to check that
    // OK does not write that empty edit back.
    const double length = defaults->GetLength();

    WhenShown<CTrackDialog>([&](CTrackDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle()->text(), QStringLiteral("Change Track Settings"));
        // The dialog shows a readable name in place of the stored "Def@ult Track Properties". The
        // check after OK makes sure that the shown name does not replace the stored one.
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Default Track Settings"));
        EXPECT_EQ(dialog.GetLengthEdit()->text(), QString());
        EXPECT_FALSE(dialog.GetNameEdit()->isEnabled());
        EXPECT_FALSE(dialog.GetLengthEdit()->isEnabled());
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "track_default.png");
        dialog.GetPhotocellCheck()->click();
        EXPECT_TRUE(dialog.GetTimeoutEdit()->isEnabled());
        // 900 and 300 pass the limits unchanged: the separation is above the least value of 20 and
        // the timeout is above both 400 and the separation.
        dialog.GetTimeoutEdit()->setText(QStringLiteral("900"));
        dialog.GetSeparationEdit()->setText(QStringLiteral("300"));
        dialog.GetOKButton()->click();
    });
    setuplaunch::EditTrack(launcher, defaults->GetID());

    PumpUntil([&] { return FirstClient().GetDefaultTrack()->GetPhotocellTimeout() == 900; },
              "the default track did not change");
    // Fetched again after the change instead of using the pointer taken before the dialog opened.
    defaults = FirstClient().GetDefaultTrack();
    EXPECT_EQ(defaults->GetPhotocellSeparation(), 300u);
    EXPECT_EQ(defaults->GetName(), "Def@ult Track Properties");
    EXPECT_EQ(defaults->GetLength(), length);
    EXPECT_EQ(defaults->GetAdditionalField(0), "Km");
}

// The note under the length warns in red only while the speed has no length to go by.
TEST_F(TrackServerTest, TheLengthNoteIsRedOnlyWhileTheLengthIsMissing) {
    // A length of 0 counts as missing, so the dialog opens with the note already red and the first
    // row can check it before anything is typed.
    CTrack* track = MakeTrack("Noted", "0", "Km");
    ASSERT_NE(track, nullptr);
    CTrackDialog dialog;
    dialog.Initialize(&FirstClient(), &m_look, nullptr);
    dialog.SetTrackID(static_cast<int>(track->GetID()));
    dialog.show();
    const COLORREF red = RGB(255, 0, 0);
    const struct {
        // Null leaves the edit as the dialog opened it; the empty string is a case of its own, an
        // edit that has been cleared.
        const char* length;
        bool red;
    } rows[] = {{nullptr, true}, {"1.25", false}, {"", true}, {"0", true}, {"x", true}, {"0.001", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length != nullptr ? row.length : "as opened");
        if (row.length != nullptr)
            dialog.GetLengthEdit()->setText(QString::fromLatin1(row.length));
        EXPECT_EQ(dialog.GetNote()->GetFGColor() == red, row.red);
    }
    consoletest::SaveShot(dialog, "track_length_set.png");
    // Closes without OK, so the lengths tried above are not stored.
    dialog.reject();
}

TEST_F(TrackServerTest, AnExistingTrackTakesWhatItsSettersAllow) {
    // "Furlongs" is not in the unit list; it is there to show what the dialog does with a unit it
    // cannot offer.
    CTrack* track = MakeTrack("Clamp", "1", "Furlongs");
    ASSERT_NE(track, nullptr);
    const DWORD id = track->GetID();
    struct Row {
        const char* name;
        const char* separation;
        const char* timeout;
        bool photocells;
        bool pressDefault;
        DWORD storedSeparation;
        DWORD storedTimeout;
    };
    // All rows work on one track, so each starts from what the row before stored. The stored pairs
    // of separation and timeout are 20/400, 900/900, 20/1000 and 100/0; neighbours differ, so a
    // wait cannot be met by the values left from the previous row.
    const Row rows[] = {
        {"5 and 300 are raised to 20 and 400", "5", "300", true, false, 20, 400},
        {"a timeout below the separation is raised to it", "900", "500", true, false, 900, 900},
        {"a negative separation counts 0", "-5", "1000", true, false, 20, 1000},
        {"photocells off: timeout 0, Default leaves the edits disabled", "5", "1500", false, true, 100, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTrackDialog dialog;
        dialog.Initialize(&FirstClient(), &m_look, nullptr);
        dialog.SetTrackID(static_cast<int>(id));
        dialog.show();
        EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Clamp"));
        EXPECT_EQ(dialog.GetLengthEdit()->text(), QStringLiteral("1.00000"));
        // A unit that is not among the choices shows the first one, which OK stores.
        EXPECT_EQ(dialog.GetUnitCombo()->currentIndex(), 0);
        // The checkbox opens in the state the previous row stored and a click toggles it, so it is
        // clicked just when it differs from the row. The fourth row thus switches the photocells
        // off after three rows with them on.
        if (dialog.GetPhotocellCheck()->isChecked() != row.photocells)
            dialog.GetPhotocellCheck()->click();
        // setText also works on a disabled edit, so the row without photocells can still put in 5
        // and 1500 for the Default button to replace.
        dialog.GetSeparationEdit()->setText(QString::fromLatin1(row.separation));
        dialog.GetTimeoutEdit()->setText(QString::fromLatin1(row.timeout));
        if (row.pressDefault) {
            // Default overwrites both edits with 2000 and 100 but leaves them disabled while the
            // photocells are off. OK then stores 100 for the separation and 0 for the timeout.
            dialog.GetDefaultButton()->click();
            EXPECT_EQ(dialog.GetTimeoutEdit()->text(), QStringLiteral("2000"));
            EXPECT_EQ(dialog.GetSeparationEdit()->text(), QStringLiteral("100"));
            EXPECT_FALSE(dialog.GetTimeoutEdit()->isEnabled());
        }
        dialog.GetOKButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        PumpUntil(
            [&] {
                CTrack* stored = FirstClient().TrackFind(id);
                return stored->GetPhotocellSeparation() == row.storedSeparation &&
                       stored->GetPhotocellTimeout() == row.storedTimeout;
            },
            "the track did not change");
        // OK has replaced the unknown "Furlongs" with the first choice, although the operator did
        // not touch the unit.
        EXPECT_EQ(FirstClient().TrackFind(id)->GetAdditionalField(0), "Km");
    }

    CTrackDialog dialog;
    dialog.Initialize(&FirstClient(), &m_look, nullptr);
    dialog.SetTrackID(static_cast<int>(id));
    dialog.show();
    dialog.GetNameEdit()->setText(QStringLiteral("Renamed"));
    dialog.GetLengthEdit()->setText(QStringLiteral("7.25"));
    dialog.GetUnitCombo()->setCurrentIndex(1);
    dialog.GetOKButton()->click();
    // The committed name can be read as soon as OK has closed the dialog, before the server's
    // update reaches the client; the stored name needs the wait that follows.
    EXPECT_EQ(dialog.GetCommittedName(), "Renamed");
    PumpUntil([&] { return FirstClient().TrackFind(id)->GetName() == "Renamed"; }, "the name did not change");
    EXPECT_EQ(FirstClient().TrackFind(id)->GetLength(), 7.25);
    EXPECT_EQ(FirstClient().TrackFind(id)->GetAdditionalField(0), "Miles");
}

// A console under a German user's settings, from before the consoles start until they ended (and
// after the application, which takes the locale from the environment).
class TrackServerCommaLocaleTest : public TrackServerTest {
protected:
    struct Application {
        Application() { consoletest::TestApplication(); }
    };
    // Members are constructed in the order they are declared, so the application must stay above
    // the locale, which it would otherwise override from the environment. Both are constructed
    // before SetUp starts the consoles and destroyed after the fixture's teardown.
    Application m_application;
    CommaLocale m_comma;
};

// The length travels with its decimals into the new track's document, shows with a point in the
// dialog and is read back so.
TEST_F(TrackServerCommaLocaleTest, LengthsKeepTheirDecimals) {
    ASSERT_COMMA_LOCALE(m_comma);
    // The C library, reading "0.95" under a comma locale, stops at the point and gives 0, so this
    // length shows at once whether a conversion along the way depends on the locale.
    CTrack* track = MakeTrack("Comma", "0.95", "Km");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetLength(), 0.95);
    const DWORD id = track->GetID();
    CTrackDialog dialog;
    dialog.Initialize(&FirstClient(), &m_look, nullptr);
    dialog.SetTrackID(static_cast<int>(id));
    dialog.show();
    EXPECT_EQ(dialog.GetLengthEdit()->text(), QStringLiteral("0.95000"));
    dialog.GetLengthEdit()->setText(QStringLiteral("1.25"));
    dialog.GetOKButton()->click();
    // Waits for any length other than the old one and compares afterwards, so a wrongly read
    // length fails with its value instead of a timeout.
    PumpUntil([&] { return FirstClient().TrackFind(id)->GetLength() != 0.95; }, "the length did not change");
    EXPECT_EQ(FirstClient().TrackFind(id)->GetLength(), 1.25);
}

// A German operator types his comma: the new track and a changed one get the length typed, the
// other console reads it so, and a length that is no number is refused with the field named.
TEST_F(TrackServerCommaLocaleTest, LengthsTypedWithACommaAreTheLengthsStored) {
    ASSERT_COMMA_LOCALE(m_comma);
    CommaDesktop desktop;
    CTrackDialog dialog;
    dialog.Initialize(&FirstClient(), &m_look, nullptr);
    dialog.SetPrompter(&m_prompter);
    // -1 stands for no existing track: the dialog makes a new one on OK.
    dialog.SetTrackID(-1);
    dialog.show();
    dialog.GetNameEdit()->setText(QStringLiteral("Komma"));
    // Both texts begin with something that reads as a number, 1,234 and 1.234. They must be
    // refused whole, not cut at the first character that does not fit.
    for (const char* refused : {"1,234 km", "1.234,5"}) {
        // The text is selected first so that the keystrokes replace it. Key clicks take the path
        // of real typing, which setText would bypass.
        dialog.GetLengthEdit()->selectAll();
        QTest::keyClicks(dialog.GetLengthEdit(), QString::fromLatin1(refused));
        dialog.GetOKButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << refused;
    }
    EXPECT_EQ(
        m_prompter.told,
        (std::vector<std::string>{"Track Settings|Length: \"1,234 km\" cannot be read as a number, so it was "
                                  "not taken. Type digits, with a point or the decimal sign of your regional "
                                  "settings before the decimals.",
                                  "Track Settings|Length: \"1.234,5\" cannot be read as a number, so it was "
                                  "not taken. Type digits, with a point or the decimal sign of your regional "
                                  "settings before the decimals."}));
    // The comma is a decimal sign here, so "1,234" has to be stored as 1.234 and not as 1234.
    dialog.GetLengthEdit()->selectAll();
    QTest::keyClicks(dialog.GetLengthEdit(), QStringLiteral("1,234"));
    dialog.GetOKButton()->click();
    PumpUntil([&] { return FindTrack(SecondClient(), "Komma") != nullptr; },
              "the other console did not get the track");
    EXPECT_EQ(FindTrack(SecondClient(), "Komma")->GetLength(), 1.234);
    // The next dialog reads the track from the first client, so the track must have come back
    // there too before its ID is taken.
    PumpUntil([&] { return FindTrack(FirstClient(), "Komma") != nullptr; }, "the track did not come back");
    const DWORD id = FindTrack(FirstClient(), "Komma")->GetID();

    CTrackDialog change;
    change.Initialize(&FirstClient(), &m_look, nullptr);
    change.SetTrackID(static_cast<int>(id));
    change.show();
    EXPECT_EQ(change.GetLengthEdit()->text(), QStringLiteral("1.23400"));
    change.GetLengthEdit()->selectAll();
    QTest::keyClicks(change.GetLengthEdit(), QStringLiteral("0,805"));
    change.GetOKButton()->click();
    // Checked on the second console, so the value has been through the server and is not just the
    // first client's own copy.
    PumpUntil([&] { return SecondClient().TrackFind(id)->GetLength() != 1.234; },
              "the length did not change");
    EXPECT_EQ(SecondClient().TrackFind(id)->GetLength(), 0.805);
}

// A German operator's slips in the German console's track dialog: a name with a letter the code
// page lacks is asked about and stored with the nearest one, the dialog showing what it stores;
// "27" typed behind the length's five decimals is refused with its reason, never cut, and "27"
// typed behind a whole length is the length stored. A track's own length with more decimals than
// the form shows stays as it is when the form's length is left alone.
TEST_F(TrackServerCommaLocaleTest, InGermanALetterAndAStrayTwentySevenAreAskedRefusedOrTaken) {
    ASSERT_COMMA_LOCALE(m_comma);
    CommaDesktop desktop;
    CPackage* package = CPackage::GetProgramPackage();
    ASSERT_NE(package, nullptr);
    // The program folder is not the folder of the executable, where Deutsch.lang lies. The file
    // has to be copied over before LoadLanguages runs, or the switch to German below would find no
    // such language.
    const std::filesystem::path languages = CProgramContext::GetProgramFolder() / "Languages";
    std::filesystem::create_directories(languages);
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
    package->LoadLanguages();
    // The package belongs to the whole program, so the switch affects dialogs beyond this test;
    // the last statement of the test therefore switches to 9.
    ASSERT_EQ(package->SwitchLanguage(7), 1);
    const QString typedName = QString(QChar(0x0141)) + QStringLiteral("\u00F3d\u017A Ring");
    CTrackDialog dialog;
    dialog.Initialize(&FirstClient(), &m_look, nullptr);
    dialog.SetPrompter(&m_prompter);
    dialog.SetTrackID(-1);
    dialog.show();
    dialog.GetNameEdit()->selectAll();
    controlstest::TypeText(*dialog.GetNameEdit(), typedName);
    EXPECT_EQ(dialog.GetNameEdit()->text(), typedName) << "nothing lost as it is typed";
    dialog.GetLengthEdit()->selectAll();
    QTest::keyClicks(dialog.GetLengthEdit(), QStringLiteral("1,25000"));
    // End puts the cursor behind the five decimals, so the 27 makes "1,2500027", seven decimals
    // where a track keeps five.
    QTest::keyClick(dialog.GetLengthEdit(), Qt::Key_End);
    QTest::keyClicks(dialog.GetLengthEdit(), QStringLiteral("27"));
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "track-dialog-stray-de.png");
    // One yes, for the question about the name. The refusal of the length that follows is a
    // message and takes no answer.
    m_prompter.yes = {true};
    dialog.GetOKButton()->click();
    // Fatal on purpose: the next check reads the first question and must not run on an empty list.
    ASSERT_EQ(m_prompter.storeAsked.size(), 1u);
    EXPECT_TRUE(m_prompter.storeAsked[0].contains(QStringLiteral("L\u00F3dz Ring")))
        << m_prompter.storeAsked[0].toStdString();
    EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("L\u00F3dz Ring")) << "what is stored is shown";
    EXPECT_TRUE(dialog.isVisible()) << "the length is refused";
    // The expected text is in the code page's bytes, such as \xE4 for the a with dots. The
    // literals are split because a hex escape swallows every hex digit after it: \xFC followed
    // directly by "bernommen" would take the b along.
    EXPECT_EQ(m_prompter.told,
              (std::vector<std::string>{"Streckeneinstellungen|L\xE4nge: \x84"
                                        "1,2500027\x93 hat mehr "
                                        "Nachkommastellen, als eine Strecke beh\xE4lt (f\xFCnf), und wurde "
                                        "daher nicht \xFC"
                                        "bernommen. Geben Sie h\xF6"
                                        "chstens f\xFCnf "
                                        "Nachkommastellen ein."}));
    EXPECT_EQ(dialog.GetLengthEdit()->selectedText(), QStringLiteral("1,2500027"))
        << "ready to be typed again";
    // The refused text is still selected, so the 1 replaces all of it and the 27 lands behind it:
    // the length becomes 127.
    QTest::keyClicks(dialog.GetLengthEdit(), QStringLiteral("1"));
    QTest::keyClicks(dialog.GetLengthEdit(), QStringLiteral("27"));
    dialog.GetOKButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    PumpUntil(
        [&] {
            return FindTrack(SecondClient(),
                             "L\xF3"
                             "dz Ring") != nullptr;
        },
        "the other console did not get the track");
    CTrack* made = FindTrack(SecondClient(),
                             "L\xF3"
                             "dz Ring");
    EXPECT_EQ(made->GetLength(), 127.0);
    PumpUntil(
        [&] {
            return FindTrack(FirstClient(),
                             "L\xF3"
                             "dz Ring") != nullptr;
        },
        "the track did not come back");
    const DWORD id = FindTrack(FirstClient(),
                               "L\xF3"
                               "dz Ring")
                         ->GetID();

    // Another console gave the track a length of more decimals than the form shows.
    CModifyTrack* exact = SecondClient().TrackGetModify(SecondClient().TrackFind(id));
    // Set through the data model and not through the form, which is how a track can hold seven
    // decimals although the form takes no more than five.
    exact->SetLength(1.2500027);
    SecondClient().Synchronize();
    // The dialog below fills its edits from the first client, so the exact length must be there
    // before it opens.
    PumpUntil([&] { return FirstClient().TrackFind(id)->GetLength() == 1.2500027; },
              "the length did not come");
    CTrackDialog change;
    change.Initialize(&FirstClient(), &m_look, nullptr);
    change.SetPrompter(&m_prompter);
    change.SetTrackID(static_cast<int>(id));
    change.show();
    // In German the form shows a comma; under the same desktop settings without the language
    // switch the previous test sees a point. The two last decimals of 1.2500027 are not shown.
    EXPECT_EQ(change.GetLengthEdit()->text(), QStringLiteral("1,25000"));
    change.GetNameEdit()->setFocus();
    // End drops any selection and puts the cursor behind the name, so " 27" is appended instead of
    // replacing the name.
    QTest::keyClick(change.GetNameEdit(), Qt::Key_End);
    QTest::keyClicks(change.GetNameEdit(), QStringLiteral(" 27"));
    change.GetOKButton()->click();
    EXPECT_FALSE(change.isVisible());
    PumpUntil(
        [&] {
            return SecondClient().TrackFind(id)->GetName() ==
                   "L\xF3"
                   "dz Ring 27";
        },
        "the name did not change");
    // Reading the length back from the edit would have stored 1.25. An untouched edit must leave
    // the track's own value alone.
    EXPECT_EQ(SecondClient().TrackFind(id)->GetLength(), 1.2500027)
        << "the length left alone keeps its decimals";
    package->SwitchLanguage(9);
}

TEST_F(TrackServerTest, WritingBackKeepsWhatAnotherConsoleAddedMeanwhile) {
    CTrack* track = MakeTrack("Shared", "2", "Km");
    ASSERT_NE(track, nullptr);
    const DWORD id = track->GetID();
    AddRecords(id, {{"Senior", 65 * kSecond, 1, "old"},
                    {"Junior", 70 * kSecond, 2, ""},
                    {"Cadet", 75 * kSecond, 3, ""}});

    CTrackRecords records;
    records.Initialize(&FirstClient());
    records.SetTrack(id);
    // The working copy is taken here and holds three records. What reaches the track later is
    // unknown to it, and the save must not take that for a deletion.
    records.ReadFromTrack();
    ASSERT_EQ(records.TrackRecordsGetCount(), 3);
    // Cadet was added last and has the longest time, yet comes first: the copy is ordered by class
    // name.
    EXPECT_EQ(records.TrackRecordGetAt(0)->className, "Cadet");

    // Another console adds a record of its own while this copy is open.
    PumpUntil([&] { return SecondClient().TrackFind(id) != nullptr; }, "the second console lacks the track");
    CModifyTrackRecord* other = SecondClient().TrackRecordGetNew(id);
    ASSERT_NE(other, nullptr);
    other->SetClass("Veteran");
    other->SetLapTime(80 * kSecond);
    SecondClient().Synchronize();
    // The foreign record must be on the first client before SaveToTrack runs; otherwise the save
    // would have nothing to keep and the test would prove little.
    PumpUntil([&] { return Record(*FirstClient().TrackFind(id), "Veteran") != nullptr; },
              "the other console's record did not arrive");

    // The operator removes Junior, improves Senior and adds two entries of a new class.
    records.TrackRecordDelete(records.TrackRecordFind("Junior"));
    records.TrackRecordFind("Senior")->lapTime = 64'321 * kMillisecond;
    records.TrackRecordFind("Senior")->comment = "new";
    // Two new entries share a class, so a save that matched new entries by class name would merge
    // them. Both must arrive, which is why "Open" is expected twice.
    for (QRVTIME lap : {90 * kSecond, 91 * kSecond}) {
        CTrackRecordEntry* entry = records.TrackRecordGetNew();
        entry->className = "Open";
        entry->lapTime = lap;
    }
    records.SaveToTrack();

    PumpUntil(
        [&] {
            return RecordClasses(*FirstClient().TrackFind(id)) ==
                   std::vector<std::string>{"Cadet", "Open", "Open", "Senior", "Veteran"};
        },
        "the records were not written back");
    CTrack* stored = FirstClient().TrackFind(id);
    // The class list above looks the same before and after Senior's change, so the new lap time
    // needs a wait of its own.
    PumpUntil([&] { return Record(*stored, "Senior")->GetLapTime() == 64'321 * kMillisecond; },
              "Senior did not change");
    EXPECT_EQ(Record(*stored, "Senior")->GetComment(), "new");
    EXPECT_EQ(Record(*stored, "Veteran")->GetLapTime(), 80 * kSecond);
}

TEST_F(TrackServerTest, TheRecordsDialogWritesOnCloseAndNothingOnEscape) {
    CTrack* track = MakeTrack("Ring", "12.5", "Km");
    ASSERT_NE(track, nullptr);
    const DWORD id = track->GetID();
    // The database's classes: hidden competitors and repeats are left out of the choices.
    struct Member {
        const char* name;
        const char* className;
        BYTE flags;
    };
    // Senior appears twice to test repeats, "junior" has a small letter to test the sorting, and
    // Dan's flag hides him and with him the class "Hidden".
    for (const Member& member : {Member{"Ann", "Senior", 0}, Member{"Bob", "junior", 0},
                                 Member{"Cid", "Senior", 0}, Member{"Dan", "Hidden", 0x01}}) {
        CModifyCompetitor* competitor = SecondClient().CompetitorGetNew(kDatabaseID);
        ASSERT_NE(competitor, nullptr);
        competitor->SetLastName(member.name);
        competitor->SetCarRegistration(member.name);
        competitor->SetClass(member.className);
        competitor->SetFlags(member.flags);
    }
    SecondClient().Synchronize();
    // The hidden competitor counts as well, so the total is 4 although the choices come from three
    // of them.
    PumpUntil([&] { return FirstClient().CompetitorGetCount(kDatabaseID) == 4; },
              "the competitors did not arrive");
    AddRecords(id, {{"Senior", 65'123 * kMillisecond, 1'700'000'000 * kSecond, "dry"},
                    {"junior", 70'456 * kMillisecond, 1'700'100'000 * kSecond, "wet"},
                    {"Cadet", 59'900 * kMillisecond, 1'700'200'000 * kSecond, ""}});

    std::vector<std::string> printed;
    {
        CTrackRecordsDialog dialog;
        dialog.Initialize(&FirstClient(), &m_look);
        dialog.SetTrackID(id);
        dialog.SetPrompter(&m_prompter);
        // Takes the place of the real printing and notes the title and three columns of each row;
        // the third column is left out of the comparison.
        dialog.SetPrinter([&](CQRVListCtrl& list, const std::string& title) {
            printed.push_back(title);
            for (const auto& row : list.GetSnapshot().rows)
                printed.push_back(row[0] + "|" + row[1] + "|" + row[3]);
        });
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Track Records"));
        ASSERT_EQ(dialog.GetModel()->rowCount(), 3);
        std::vector<std::string> choices;
        for (int i = 0; i < dialog.GetClassCombo()->count(); ++i)
            choices.push_back(FromQString(dialog.GetClassCombo()->itemText(i)));
        // The choices come from the competitors and not from the records, so Cadet is missing
        // although a record has it. They are sorted without regard to case, unlike the rows of the
        // list.
        EXPECT_EQ(choices, (std::vector<std::string>{"junior", "Senior"}));
        dialog.SelectRow(1);
        EXPECT_EQ(dialog.GetClassCombo()->currentText(), QStringLiteral("Senior"));
        EXPECT_EQ(dialog.GetTimeCtrl()->GetTime(), 65'123 * kMillisecond);
        EXPECT_EQ(dialog.GetCommentEdit()->text(), QStringLiteral("dry"));
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "track_records.png");

        dialog.OnCommand(CTrackRecordsDialog::kCommandPrint);
        EXPECT_EQ(printed, (std::vector<std::string>{"Track Records: Ring (12.500)", "59.900|Cadet|",
                                                     "1:05.123|Senior|dry", "1:10.456|junior|wet"}));

        // Escape drops a deletion and a changed class.
        dialog.SelectRow(0);
        // The deletion and the typed class are both still held by the dialog when Escape is
        // pressed, so one key press tests that neither of them is written.
        dialog.OnCommand(CTrackRecordsDialog::kCommandDelete);
        dialog.GetClassCombo()->lineEdit()->setText(QStringLiteral("Veteran"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Anything the dialog had sent would reach the server before this console's next record.
    CModifyTrackRecord* marker = FirstClient().TrackRecordGetNew(id);
    marker->SetClass("Marker");
    FirstClient().Synchronize();
    PumpUntil([&] { return Record(*FirstClient().TrackFind(id), "Marker") != nullptr; },
              "the marker did not arrive");
    // Cadet is still there and no Veteran has appeared, so neither the deletion nor the changed
    // class was sent.
    EXPECT_EQ(RecordClasses(*FirstClient().TrackFind(id)),
              (std::vector<std::string>{"Cadet", "Marker", "Senior", "junior"}));

    {
        CTrackRecordsDialog dialog;
        dialog.Initialize(&FirstClient(), &m_look);
        dialog.SetTrackID(id);
        dialog.show();
        // The three original records and the marker. The rows are ordered by class with capitals
        // first: Cadet, Marker, Senior, junior.
        ASSERT_EQ(dialog.GetModel()->rowCount(), 4);
        dialog.SelectRow(1);
        ASSERT_EQ(dialog.GetCurrentEntry()->className, "Marker");
        dialog.OnCommand(CTrackRecordsDialog::kCommandDelete);
        // With the marker's row gone, junior has moved up from row 3 to row 2.
        dialog.SelectRow(2);
        ASSERT_EQ(dialog.GetCurrentEntry()->className, "junior");
        // No other row is selected after this, so Close itself has to take the text still standing
        // in the edit into the entry.
        dialog.GetCommentEdit()->setText(QStringLiteral("damp"));
        dialog.GetCloseButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The deletion and the new comment can arrive in separate updates, so the wait asks for both.
    PumpUntil(
        [&] {
            CTrack* stored = FirstClient().TrackFind(id);
            return Record(*stored, "Marker") == nullptr && Record(*stored, "junior")->GetComment() == "damp";
        },
        "Close did not write the records back");
    CTrack* stored = FirstClient().TrackFind(id);
    EXPECT_EQ(RecordClasses(*stored), (std::vector<std::string>{"Cadet", "Senior", "junior"}));
    // Senior was not edited in this dialog, so its date must come through the write-back
    // unchanged; for junior the same goes for the lap time beside the new comment.
    EXPECT_EQ(Record(*stored, "Senior")->GetDate(), 1'700'000'000 * kSecond);
    EXPECT_EQ(Record(*stored, "junior")->GetLapTime(), 70'456 * kMillisecond);
}

}  // namespace track_server_test
