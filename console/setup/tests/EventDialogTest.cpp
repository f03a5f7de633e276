// The event dialog: its rules without a display (dates holding each other, stored sport texts),
// then the dialog offscreen on a real timing server: an event's form loaded and applied (sport
// texts the list does not offer left alone, fewer than five additional texts), a group's short
// form writing back what it hides, groups added one after another with Next, and a parent the
// mirror does not hold refused.
#include "console/setup/EventDialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/setup/EventFormModel.h"
#include "console/setup/SetupWidgets.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"

namespace event_dialog_test {

// Pure model checks, so no application, client or server is started. The first table reads stored
// sport texts, the second moves one date against the other.
TEST(EventFormModel, StoredSportTextsAndDates) {
    struct SportCase {
        const char* text;
        int index;
    };
    // The index is the entry's place in the sport list, not its code: "3" gives 2 and "11" gives
    // 8. Codes 5 and 9 give -1 like empty or non-numeric text, while the leading blank in " 4"
    // does no harm.
    const SportCase sports[] = {
        {"3", 2},  {"11", 8}, {" 4", 3},  {"1", 0},    {"5", -1},
        {"9", -1}, {"", -1},  {"-1", -1}, {"car", -1}, {"0", -1},
    };
    for (const SportCase& row : sports) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CEventFormModel::FindSport(CEventFormModel::ReadSportCode(row.text)), row.index);
    }

    struct DateCase {
        const char* name;
        bool begin;  // which picker changes
        DWORD value;
        DWORD beginAfter;
        DWORD endAfter;
    };
    // Opened with begin 1000 and end 5000.
    const DateCase dates[] = {
        {"begin inside stays", true, 3000, 3000, 5000},
        {"begin equal to the end stays", true, 5000, 5000, 5000},
        {"begin after the end moves the end", true, 9000, 9000, 9000},
        {"end before the begin moves the begin", false, 500, 500, 500},
        {"end inside stays", false, 2000, 1000, 2000},
    };
    for (const DateCase& row : dates) {
        SCOPED_TRACE(row.name);
        CEventFormModel model;
        // Open is given the begin only. SetEnd(5000) then puts the end after it, so the begin is
        // still 1000 when the row's own change is made.
        model.Open(nullptr, -1, 7, 1000);
        model.SetEnd(5000);
        // One setter runs per row, and the date changed last wins: begin 9000 against end 5000
        // drags the end to 9000, end 500 against begin 1000 drags the begin to 500.
        if (row.begin)
            model.SetBegin(row.value);
        else
            model.SetEnd(row.value);
        EXPECT_EQ(model.GetBegin(), row.beginAfter);
        EXPECT_EQ(model.GetEnd(), row.endAfter);
    }
}

class EventDialogServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        // Comes first because Qt allows no widget before the application object exists.
        consoletest::TestApplication();
        // A fatal failure inside a helper ends only that helper. The macro passes it on, so that
        // SetUp stops here and the test body is not run without a server.
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize();
    }

    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    // Null while the mirror has no event of that name, which is why the tests poll it in PumpUntil
    // after sending a change.
    Cevent* FindEvent(const std::string& name) { return Data().FindEvent(name); }

    // Sends a new event (or group, with a parent) and waits until the mirror has it.
    DWORD AddEvent(const std::string& name, const std::vector<std::string>& additional,
                   DWORD parent = QRV_NO_ID, DWORD begin = 1'700'000'000, DWORD end = 1'700'086'400) {
        return Data().AddEvent(name, parent, [&](CModifyEvent& event) {
            event.SetStartDate(begin);
            event.SetEndDate(end);
            // Sets only the slots given. An event stored with two texts therefore leaves slots 2
            // to 4 untouched, the case the "Two texts" row depends on.
            for (size_t i = 0; i < additional.size(); ++i)
                event.SetAddData(static_cast<int>(i), additional[i]);
        });
    }

    // An ID of -1 means none: (id, -1) opens an existing event or group, (-1, parent) a new group
    // under that parent. The client is handed over before the IDs, which are looked up in it.
    // show() returns at once, unlike exec(), so the test can work on the open dialog.
    void Show(CEventDialog& dialog, int eventID, int parentEventID) {
        dialog.Initialize(&Client(), &m_look);
        dialog.SetEventID(eventID, parentEventID);
        dialog.show();
    }

    // Dialogs get a pointer to this. As a fixture member it outlives the dialogs, which are locals
    // of the test bodies.
    CQRVInterface m_look;
};

TEST_F(EventDialogServerTest, AnEventsFormLoadsAndAppliesItsAdditionalTexts) {
    // `stored` and `afterOK` are in slot order with the sport code in slot 3. `footers` is what
    // the four edits show, that is slots 0, 1, 2 and 4.
    struct Case {
        const char* name;
        std::vector<std::string> stored;
        int sport;
        std::vector<std::string> footers;
        std::vector<std::string> afterOK;
    };
    const std::vector<Case> cases = {
        {"Car meeting",
         {"Chief", "Director", "Clerk", "3", "Steward"},
         2,
         {"Chief", "Director", "Clerk", "Steward"},
         {"Chief", "Director", "Clerk", "3", "Steward"}},
        {"Code five", {"a", "b", "c", "5", "d"}, -1, {"a", "b", "c", "d"}, {"a", "b", "c", "5", "d"}},
        {"Code nine", {"a", "b", "c", "9", "d"}, -1, {"a", "b", "c", "d"}, {"a", "b", "c", "9", "d"}},
        {"No sport", {"a", "b", "c", "", "d"}, -1, {"a", "b", "c", "d"}, {"a", "b", "c", "", "d"}},
        {"Minus one", {"a", "b", "c", "-1", "d"}, -1, {"a", "b", "c", "d"}, {"a", "b", "c", "-1", "d"}},
        {"Two texts",
         {"Only chief", "Only director"},
         -1,
         {"Only chief", "Only director", "", ""},
         {"Only chief", "Only director", "", "", ""}},
    };
    // Runs parallel to `cases`: ids[i] is the event made from cases[i].
    std::vector<DWORD> ids;
    for (const Case& row : cases)
        ids.push_back(AddEvent(row.name, row.stored));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        SCOPED_TRACE(row.name);
        CEventDialog dialog;
        Show(dialog, static_cast<int>(ids[i]), -1);
        EXPECT_EQ(dialog.windowTitle(), "Event Settings");
        EXPECT_EQ(dialog.GetHeaderControl()->text(), "Change Event Settings");
        EXPECT_FALSE(dialog.GetNextButton()->isVisible());
        EXPECT_EQ(dialog.GetSportList()->count(), 9);
        EXPECT_EQ(dialog.GetSportList()->currentIndex(), row.sport);
        // The last edit skips the sport slot: for "Car meeting" f = 3 shows "Steward", which is
        // stored in slot 4.
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(FromQString(dialog.GetFooterEdit(f)->text()), row.footers[static_cast<size_t>(f)]);
        // The new name is what tells the changed event from the stored one. With the old name the
        // wait below would be satisfied before the change came back.
        dialog.GetNameEdit()->setText(dialog.GetNameEdit()->text() + " applied");
        dialog.GetOKButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // OK closes the dialog without waiting for the server, so the results are checked in a loop of
    // their own once every change has been sent.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        SCOPED_TRACE(row.name);
        const std::string renamed = std::string(row.name) + " applied";
        PumpUntil([&] { return FindEvent(renamed) != nullptr; }, "the change did not come back");
        const Cevent* event = FindEvent(renamed);
        // Stops this test before the null pointer is used if the wait ended without the event.
        ASSERT_NE(event, nullptr);
        // Code "5" has no list entry and shows as -1, yet comes back as "5". The two stored texts
        // of "Two texts" come back as five, the last three empty.
        EXPECT_EQ(event->GetAdditionalData(), row.afterOK);
        EXPECT_EQ(event->GetStartDate(), 1'700'000'000u);
    }
}

TEST_F(EventDialogServerTest, AGroupsShortFormWritesBackWhatItHides) {
    const DWORD eventId = AddEvent("Summer Meeting", {"Chief", "Director", "", "1", ""});
    const std::vector<std::string> hidden = {"G1", "G2", "G3", "7", "G4"};
    // Dates and texts differ from the parent's on purpose of the comparison below: a form that
    // wrote the event's values into the group would be caught.
    const DWORD groupId = AddEvent("Juniors", hidden, eventId, 1'690'000'000, 1'690'172'800);

    // Stays open beside the group's dialog, because the group's button position and height are
    // compared with this one's.
    CEventDialog event;
    Show(event, static_cast<int>(eventId), -1);
    event.GetSportList()->setFocus();
    consoletest::ExpectNothingClipped(event);
    consoletest::SaveShot(event, "event_dialog_event.png");

    CEventDialog group;
    Show(group, static_cast<int>(groupId), -1);
    EXPECT_EQ(group.windowTitle(), "Group Settings");
    EXPECT_EQ(group.GetHeaderControl()->text(), "Change Group Settings");
    EXPECT_EQ(group.GetPictureControl()->GetPictureWidth(), 64);
    for (QWidget* hiddenControl : std::vector<QWidget*>{group.GetSportList(), group.GetBeginPicker(),
                                                        group.GetEndPicker(), group.GetFooterEdit(3)})
        EXPECT_FALSE(hiddenControl->isVisible());
    EXPECT_FALSE(group.GetNextButton()->isVisible());
    const QRect general = group.findChild<QGroupBox*>(QStringLiteral("12053"))->geometry();
    // QRect::bottom() is the last row inside the box, hence the + 1, followed by a gap of 8. A box
    // at y 10 with height 100 has bottom 109 and puts OK at 118.
    EXPECT_EQ(group.GetOKButton()->y(), general.bottom() + 1 + 8);
    EXPECT_EQ(group.GetOKButton()->x(), event.GetOKButton()->x());
    EXPECT_LT(group.height(), event.height());
    EXPECT_GT(group.height(), group.GetOKButton()->geometry().bottom());
    consoletest::ExpectNothingClipped(group);
    consoletest::SaveShot(group, "event_dialog_group.png");
    event.GetCancelButton()->click();

    group.GetNameEdit()->setText("Juniors A");
    group.GetDescriptionEdit()->setPlainText("Under sixteen");
    group.GetOKButton()->click();
    PumpUntil([&] { return FindEvent("Juniors A") != nullptr; }, "the group's change did not come back");
    const Cevent* changed = FindEvent("Juniors A");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->GetDescription(), "Under sixteen");
    EXPECT_EQ(changed->GetAdditionalData(), hidden);
    EXPECT_EQ(changed->GetStartDate(), 1'690'000'000u);
    EXPECT_EQ(changed->GetEndDate(), 1'690'172'800u);
    // The dialog was opened with -1 as parent, so the parent written back has to come from the
    // group itself.
    EXPECT_EQ(changed->GetParentEventID(), eventId);
}

TEST_F(EventDialogServerTest, NextAddsOneGroupPerPressToAnEventTheMirrorHolds) {
    const DWORD eventId = AddEvent("Winter Cup", {});
    const DWORD trackId = Client().GetDefaultTrack()->GetID();
    CEventDialog dialog;
    // No event ID but a parent: the dialog creates a group instead of changing one.
    Show(dialog, -1, static_cast<int>(eventId));
    EXPECT_EQ(dialog.windowTitle(), "Group Settings");
    EXPECT_EQ(dialog.GetHeaderControl()->text(), "Create a new group in Winter Cup");
    EXPECT_EQ(dialog.GetNameEdit()->text(), "New Group");
    ASSERT_TRUE(dialog.GetNextButton()->isVisible());
    // Limits as the edits refuse more.
    dialog.GetNameEdit()->setText(QString(41, 'n'));
    EXPECT_EQ(dialog.GetNameEdit()->text().size(), 40);
    // QPlainTextEdit has no maximum length of its own, unlike QLineEdit, so the cut from 201 to
    // 200 characters depends on the dialog's own handling.
    dialog.GetDescriptionEdit()->setPlainText(QString(201, 'd'));
    EXPECT_EQ(dialog.GetDescriptionEdit()->toPlainText().size(), 200);
    dialog.GetDescriptionEdit()->setPlainText("Three heats");
    const char* heats[] = {"Heat 1", "Heat 2", "Heat 3"};
    // Each press sends one group, keeps the dialog open and puts back the default name, selected
    // so that typing replaces it. The description is set once before the loop and has to reach all
    // three groups.
    for (const char* heat : heats) {
        dialog.GetNameEdit()->setText(heat);
        dialog.GetNextButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetNameEdit()->text(), "New Group");
        EXPECT_EQ(dialog.GetNameEdit()->selectedText(), "New Group");
    }
    // Cancel only closes the dialog. The groups sent by Next stay, although the result is
    // Rejected.
    dialog.GetCancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Heat 3 was sent last, so the count below takes the two earlier groups to have arrived before
    // it.
    PumpUntil([&] { return FindEvent("Heat 3") != nullptr; }, "the groups did not come back");
    int groups = 0;
    for (Cevent* event = Client().EventGetHead(); event != nullptr; event = Client().EventGetNext()) {
        if (event->GetParentEventID() != eventId)
            continue;
        ++groups;
        EXPECT_EQ(event->GetTrackID(), trackId);
        EXPECT_EQ(event->GetDescription(), "Three heats");
    }
    EXPECT_EQ(groups, 3);
    for (const char* heat : heats)
        EXPECT_NE(FindEvent(heat), nullptr) << heat;
}

TEST_F(EventDialogServerTest, GroupsOfAnEventTheMirrorLacksAreRefused) {
    const int eventCount = Client().EventGetCount();
    CEventDialog dialog;
    // As an int this is -2147481191: negative, but not the -1 that means no parent. The dialog
    // must compare with -1 and not test the sign.
    Show(dialog, -1, static_cast<int>(0x80000999u));
    EXPECT_EQ(dialog.GetHeaderControl()->text(), "Create a new group in ");
    EXPECT_FALSE(dialog.GetOKButton()->isEnabled());
    EXPECT_FALSE(dialog.GetNextButton()->isEnabled());
    // click() on a disabled button does nothing, so the handlers are called directly to show that
    // they refuse by themselves as well.
    dialog.OnOK();
    dialog.OnNextButton();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Client().EventGetCount(), eventCount);
    dialog.GetCancelButton()->click();
}

TEST_F(EventDialogServerTest, ThePickersHoldEachOther) {
    const DWORD eventId =
        AddEvent("Spring Race", {}, QRV_NO_ID, 1'700'000'000 + 3600, 1'700'000'000 + 2 * 86400);
    CEventDialog dialog;
    Show(dialog, static_cast<int>(eventId), -1);
    // Taken from the picker instead of being computed, so the steps below are relative to the day
    // the dialog really shows.
    const QDate begin = dialog.GetBeginPicker()->date();
    // The end lies about two days after the begin, so five days on passes it and the end has to
    // follow.
    dialog.GetBeginPicker()->setDate(begin.addDays(5));
    EXPECT_EQ(dialog.GetEndPicker()->date(), begin.addDays(5));
    // The time of day the begin had stays with it; the end takes the whole value.
    EXPECT_EQ(dialog.GetModel().GetBegin(), 1'700'000'000u + 3600 + 5 * 86400);
    EXPECT_EQ(dialog.GetModel().GetEnd(), dialog.GetModel().GetBegin());
    // Now the other way round: an end one day before the original begin pulls the begin back with
    // it.
    dialog.GetEndPicker()->setDate(begin.addDays(-1));
    EXPECT_EQ(dialog.GetBeginPicker()->date(), begin.addDays(-1));
    EXPECT_EQ(dialog.GetModel().GetBegin(), dialog.GetModel().GetEnd());
    dialog.GetCancelButton()->click();
}

}  // namespace event_dialog_test
