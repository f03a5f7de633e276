// The manager's decisions without a server (records handed to its list as the client would
// announce them): the selector's lines, the selection and the task states, the action links, the
// commands and the dialogs they open by name, the export; the option forms; and the windows
// offscreen, each saved as a picture under TARVEX_SHOTS.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "console/championship/ChampionshipDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipManager.h"
#include "console/championship/ChampionshipOptions.h"
#include "console/championship/ChampionshipOptionsDialogs.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/Round.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "datamodel/BaseChampionship.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace championshipmanager_test {

using namespace championship_fixture;
using Manager = CChampionshipManager;

// Makes a championship document with its own id, name and season from the shared fixture text. The
// values go in unescaped, so they must not contain characters that XML reserves.
std::string Doc(const std::string& id, const std::string& name, const std::string& season,
                const std::vector<Round>& rounds = {}) {
    std::string text = Document({}, rounds);
    const auto replace = [&](const std::string& from, const std::string& to) {
        // Replaces the first match only. The text has to be there, since std::string::replace
        // throws when find returns npos.
        text.replace(text.find(from), from.size(), to);
    };
    // The championship's element opens the text, so the first matches are its own attributes and
    // the rounds stay untouched.
    replace("id=\"C1\"", "id=\"" + id + "\"");
    replace("name=\"Cup\"", "name=\"" + name + "\"");
    replace("season=\"2026\"", "season=\"" + season + "\"");
    return text;
}

// Three rounds after which Anna and Bo are level on points, wins and second places: a tie no
// rule solves.
std::vector<Round> TiedRounds() {
    // Anna gets 25 + 20 + 25 + 20 = 90 and Bo 20 + 25 + 20 + 25 = 90, each with two first and two
    // second places. The last round gives both 45, so looking at it alone does not part them
    // either. Cy is clearly third with 64.
    return {{"Spring",
             1,
             {{"1", "A", 1, {{1, 25, 1}}, "Anna", "Berg"},
              {"2", "A", 2, {{1, 20, 2}}, "Bo", "Dahl"},
              {"3", "A", 3, {{1, 16, 3}}, "Cy", "Eng"}},
             "12.04.2026"},
            {"Summer",
             1,
             {{"2", "A", 1, {{1, 25, 1}}, "Bo", "Dahl"},
              {"1", "A", 2, {{1, 20, 2}}, "Anna", "Berg"},
              {"3", "A", 3, {{1, 16, 3}}, "Cy", "Eng"}},
             "20.06.2026"},
            {"Autumn",
             2,
             {{"1", "A", 1, {{1, 25, 1}, {2, 20, 2}}, "Anna", "Berg"},
              {"2", "A", 2, {{1, 20, 2}, {2, 25, 1}}, "Bo", "Dahl"},
              {"3", "A", 3, {{1, 16, 3}, {2, 16, 3}}, "Cy", "Eng"}},
             "03.10.2026"}};
}

// A championship dialog of the test: runs `body` in place of a window.
class ScriptedDialog : public CChampionshipLaunchedDialog {
public:
    explicit ScriptedDialog(std::function<int(SChampionshipLaunch&)> body) : m_body(std::move(body)) {}
    // The launch works in both directions: the body reads the list, the championship or the round
    // from it, may set what was created, and its return value stands for the button pressed.
    int DoChampionshipModal(const CLaunchRequest& /*request*/, SChampionshipLaunch& launch) override {
        return m_body(launch);
    }

private:
    std::function<int(SChampionshipLaunch&)> m_body;
};

// Runs a manager with no server and no windows: the view records what it is told, and the prompter
// and the file chooser give answers prepared by the test.
class ManagerTest : public ::testing::Test {
protected:
    struct View : CChampionshipManagerView {
        void OnControlsChanged() override { ++changes; }
        // Keeps the latest page only; an empty text means the page was cleared.
        void OnPageChanged(const std::string& page) override { shown = page; }
        int changes = 0;
        std::string shown;
    };

    void SetUp() override { m_manager.Initialize({}, &m_view, &m_factory, &m_prompter, &m_chooser); }

    // Hands the list a record as a server notice would. The record lives only for this call. Its
    // id is the record's number and is separate from the id inside the document text.
    void Announce(ENotifyKind kind, DWORD id, const std::string& text) {
        CModifyChampionship record;
        record.SetID(id);
        record.SetText(text);
        m_manager.GetList().OnNotify(kind, &record);
    }
    // The selector's lines as plain text. A list number of 0 marks a season heading, which gets
    // the prefix "season ", so a championship without a season stands under "season " with nothing
    // after it.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : m_manager.GetSelectorLines())
            lines.push_back((line.listNumber == 0 ? "season " : "") + line.text);
        return lines;
    }
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    consoletest::ScriptedFileChooser m_chooser;
    View m_view;
    // Declared last and so destroyed first, while the view, factory, prompter and chooser it was
    // given pointers to still exist.
    Manager m_manager;
};

TEST_F(ManagerTest, TheSelectorGroupsChampionshipsBySeasonAndSelectionDrivesTasksAndPage) {
    // With an empty list the display and publish tasks are available along with the new one;
    // editing needs a selected championship.
    EXPECT_TRUE(m_manager.IsTaskEnabled(Manager::kNew));
    EXPECT_TRUE(m_manager.IsTaskEnabled(Manager::kDisplay));
    EXPECT_TRUE(m_manager.IsTaskEnabled(Manager::kPublish));
    EXPECT_FALSE(m_manager.IsTaskEnabled(Manager::kEdit));

    Announce(ENotifyKind::Add, 1, Doc("a", "Karts", "2026", ThreeRounds()));
    Announce(ENotifyKind::Add, 2, Doc("b", "Bikes", "2026"));
    Announce(ENotifyKind::Add, 3, Doc("c", "Loose", ""));
    // Names are sorted within a season whatever the order of arrival, and the empty season comes
    // last.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"season 2026", "Bikes", "Karts", "season ", "Loose"}));
    EXPECT_EQ(m_manager.GetSelectedChampionship(), nullptr);
    EXPECT_NE(m_view.shown.find("?action=7"), std::string::npos) << "the list page";
    // The same task was enabled while the list was empty. Now there are championships but none is
    // selected, and it is off.
    EXPECT_FALSE(m_manager.IsTaskEnabled(Manager::kDisplay));

    // The list page's link of "Karts" (list number 1).
    ASSERT_TRUE(m_manager.OnLink("?action=5&id=1"));
    ASSERT_NE(m_manager.GetSelectedChampionship(), nullptr);
    EXPECT_EQ(m_manager.GetSelectedChampionship()->GetName(), "Karts");
    EXPECT_EQ(m_manager.GetSelectorSelection(), 2);
    EXPECT_EQ(m_manager.GetRoundRows().size(), 3u);
    // The row's number is text for display and starts at 1, while the index starts at 0.
    EXPECT_EQ(m_manager.GetRoundRows()[1].number, "2");
    EXPECT_EQ(m_manager.GetRoundRows()[1].name, "Summer");
    for (Manager::ETask task : {Manager::kEdit, Manager::kDelete, Manager::kNewRound, Manager::kDisplay,
                                Manager::kPrint, Manager::kExport, Manager::kPublish})
        EXPECT_TRUE(m_manager.IsTaskEnabled(task)) << task;
    // Selecting a championship selects none of its rounds, so the tasks for a round stay off until
    // SelectRound.
    EXPECT_FALSE(m_manager.IsTaskEnabled(Manager::kEditRound));
    EXPECT_NE(m_view.shown.find("?action=8"), std::string::npos) << "the standings page";
    m_manager.SelectRound(1);
    EXPECT_TRUE(m_manager.IsTaskEnabled(Manager::kEditRound));

    // Links that do nothing still are the manager's; other addresses are not.
    for (const char* nothing : {"?action=5&id=0", "?action=9", "?action=1", "about:blank?action=2&id=4"})
        EXPECT_TRUE(m_manager.OnLink(nothing)) << nothing;
    // None of the links above may disturb the selection, not even the one with list number 0,
    // which belongs to no championship.
    EXPECT_EQ(m_manager.GetSelectedChampionship()->GetName(), "Karts");
    EXPECT_FALSE(m_manager.OnLink("https://example.org/results"));

    // A change of the selected one keeps it (the round selection goes); one of another returns
    // to the list.
    Announce(ENotifyKind::Modify, 1, Doc("a", "Karts 2", "2026", ThreeRounds()));
    // Fetched anew after the change; a pointer kept from before the notice should not be relied
    // on.
    ASSERT_NE(m_manager.GetSelectedChampionship(), nullptr);
    EXPECT_EQ(m_manager.GetSelectedRoundIndex(), -1);
    EXPECT_EQ(Lines()[2], "Karts 2");
    Announce(ENotifyKind::Modify, 2, Doc("b", "Bikes", "2025"));
    EXPECT_EQ(m_manager.GetSelectedChampionship(), nullptr);

    // A season line selects nothing; a championship line selects it.
    m_manager.OnSelectorChanged(1);
    EXPECT_EQ(m_manager.GetSelectedChampionship()->GetName(), "Karts 2");
    m_manager.OnSelectorChanged(0);
    EXPECT_EQ(m_manager.GetSelectedChampionship(), nullptr);

    // A disconnect empties every control and leaves nothing selected.
    m_manager.OnSelectorChanged(1);
    m_manager.OnDisconnect();
    EXPECT_EQ(m_manager.GetSelectedChampionship(), nullptr);
    EXPECT_TRUE(m_manager.GetSelectorLines().empty());
    EXPECT_TRUE(m_manager.GetRoundRows().empty());
    EXPECT_TRUE(m_view.shown.empty());
    EXPECT_FALSE(m_manager.IsTaskEnabled(Manager::kEdit));
    // A link that acts on the standings is still accepted with nothing selected, and does nothing.
    EXPECT_TRUE(m_manager.OnLink("?action=1&id=2"));
    EXPECT_EQ(m_manager.GetList().GetCount(), 0);
}

// The manager asks the factory for a dialog by name, so each step registers only the dialog it
// needs. A name without a registration makes the command do nothing, yet it still counts as
// handled.
TEST_F(ManagerTest, CommandsOpenTheirDialogsByNameAndNothingWhileUnregistered) {
    Announce(ENotifyKind::Add, 1, Doc("a", "Karts", "2026", ThreeRounds()));
    m_manager.SelectChampionshipByNumber(1);
    // Kept to show that commands without a dialog leave the page as it was.
    const std::string page = m_view.shown;
    // The round dialogs, the print-out and the upload are not registered here: nothing opens.
    for (DWORD command : {Manager::kCommandNewRound, Manager::kCommandPrint, Manager::kCommandUpload})
        EXPECT_TRUE(m_manager.OnCommand(command));
    EXPECT_EQ(m_view.shown, page);

    // The round dialog renames the round and is cancelled: the rounds list shows the change all
    // the same, and the round it got was the selected one.
    std::string edited;
    // The script captures the test's variables by reference, so the dialog may be opened only
    // while this test body runs.
    m_factory.Register(championshiplaunch::kRound, [&] {
        return std::make_unique<ScriptedDialog>([&](SChampionshipLaunch& launch) {
            edited = launch.round->GetName();
            // The launch holds the live round, not a copy. The new name therefore stays although
            // the dialog then reports a cancel, and the rounds list has to be refreshed in either
            // case.
            launch.round->name = "Renamed";
            return CLaunchedDialog::kIDCANCEL;
        });
    });
    m_manager.SelectRound(2);
    m_manager.OnCommand(Manager::kCommandEditRound);
    EXPECT_EQ(edited, "Autumn");
    EXPECT_EQ(m_manager.GetRoundRows()[2].name, "Renamed");

    // Deleting a round asks first, with a warning; No keeps it, Yes removes it.
    m_manager.SelectRound(0);
    // The answers are used in order, No for the first delete and Yes for the second.
    m_prompter.yes = {false, true};
    m_manager.OnCommand(Manager::kCommandDeleteRound);
    EXPECT_EQ(m_manager.GetRoundRows().size(), 3u);
    m_manager.OnCommand(Manager::kCommandDeleteRound);
    ASSERT_EQ(m_manager.GetRoundRows().size(), 2u);
    EXPECT_EQ(m_manager.GetRoundRows()[0].name, "Summer");
    // The selected round no longer exists, so the selection is cleared and does not pass to the
    // round that took its index.
    EXPECT_EQ(m_manager.GetSelectedRoundIndex(), -1);
    ASSERT_EQ(m_prompter.asked.size(), 2u);
    EXPECT_EQ(m_prompter.asked[0],
              "Delete Event|Do you want to delete the selected event from the championship?");
    EXPECT_TRUE(m_prompter.warnings[0]);

    // A new championship: the details dialog makes it, the manager waits for the server.
    m_factory.Register(championshiplaunch::kDetails, [&] {
        return std::make_unique<ScriptedDialog>([&](SChampionshipLaunch& launch) {
            // No championship in the launch tells the dialog to make a new one.
            EXPECT_EQ(launch.championship, nullptr);
            launch.created = launch.list->ChampionshipGetNew();
            return CLaunchedDialog::kIDOK;
        });
    });
    EXPECT_TRUE(m_manager.OnLink("?action=7"));
    // Between the dialog's OK and the server's notice the manager only remembers that it is
    // waiting; nothing new is selected yet.
    EXPECT_TRUE(m_manager.IsSelectingAdded());
    // The record does not come from the object the dialog made, and its id and name are new. It is
    // selected because the manager was waiting for an added championship, and that ends the wait.
    Announce(ENotifyKind::Add, 7, Doc("n", "Newest", "2027"));
    EXPECT_FALSE(m_manager.IsSelectingAdded());
    ASSERT_NE(m_manager.GetSelectedChampionship(), nullptr);
    EXPECT_EQ(m_manager.GetSelectedChampionship()->GetName(), "Newest");
}

TEST_F(ManagerTest, TheExportWritesThePlainPageAndReportsAFailure) {
    TempFolder folder;
    Announce(ENotifyKind::Add, 1, Doc("a", "Karts", "2026", ThreeRounds()));
    m_manager.SelectChampionshipByNumber(1);
    // One path for each export. The first ends in "htm" and not "html"; the second lies in a
    // folder that was never created, so writing to it must fail.
    m_chooser.paths = {folder.Path() / "karts.htm", folder.Path() / "none" / "x.html"};
    m_manager.OnCommand(Manager::kCommandExport);
    // "karts.htm" does not have the ending the export wants, so ".html" is added to the whole name
    // and does not replace "htm".
    const auto written = platform::ReadWholeFile(folder.Path() / "karts.htm.html");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, m_manager.GetSelectedChampionship()->ToHTML(false, false));
    EXPECT_EQ(m_chooser.asked[0].filter, "Championship (*.html)|*.html||");
    EXPECT_TRUE(m_prompter.told.empty());
    m_manager.OnCommand(Manager::kCommandExport);
    // Only the failed export produces a message, and it names the file.
    ASSERT_EQ(m_prompter.told.size(), 1u);
    EXPECT_NE(m_prompter.told[0].find("x.html"), std::string::npos);
}

// Works on the option forms without windows: DetailsFor fills a form, and ApplyDetails and
// ApplyDisplay check it and write it back, returning false when it cannot be accepted.
TEST(ChampionshipOptionsTest, FormsOfNewAndExistingChampionshipsAndWhatOKWrites) {
    namespace O = ChampionshipOptions;
    CChampionshipList list;
    // No championship means a form for a new one, and the year passed in becomes its season.
    const O::SDetails fresh = O::DetailsFor(nullptr, 2026);
    EXPECT_EQ(fresh.name, "New Championship");
    EXPECT_EQ(fresh.season, "2026");
    EXPECT_EQ(fresh.duplicate, CChampionship::kDuplicateNoClass);
    EXPECT_EQ(fresh.viewmode, CChampionship::kViewRunEvent);
    EXPECT_EQ(fresh.sort + fresh.tie + fresh.validmethod, 0);
    EXPECT_FALSE(O::CountShown(fresh.validmethod));
    EXPECT_TRUE(O::CountShown(CChampionship::kValidEvents));

    std::unique_ptr<CChampionship> created;
    O::SDetails form = fresh;
    form.name.clear();
    // An empty name is refused before anything is made, so the output stays null.
    EXPECT_FALSE(O::ApplyDetails(form, list, nullptr, &created));
    EXPECT_EQ(created, nullptr);
    form = fresh;
    form.validmethod = CChampionship::kValidRuns;
    // Reading stops at the first character that is not a digit, so this gives 250.
    form.count = "250x";
    ASSERT_TRUE(O::ApplyDetails(form, list, nullptr, &created));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetValidCount(), 250) << "typed numbers are taken as they are";
    // It has not been stored by the server yet, so it has no record number and holds -1.
    EXPECT_EQ(created->GetRecordId(), -1);
    EXPECT_EQ(created->GetId().size() >= 9, true);
    EXPECT_EQ(O::DetailsFor(created.get(), 2000).count, "250");

    // The display form: one championship, or with the box every one of the list.
    CModifyChampionship a, b;
    a.SetID(1);
    a.SetText(Doc("a", "A", "1"));
    b.SetID(2);
    b.SetText(Doc("b", "B", "1"));
    // The list does not know records 1 and 2 yet, so a modification adds them and returns the new
    // championships.
    CChampionship* first = list.ModifyChampionship(a);
    CChampionship* second = list.ModifyChampionship(b);
    O::SDisplay display{CChampionship::kViewRun, "one", "", "three"};
    // Without the box only the championship passed in is changed; the second keeps the footer from
    // its document.
    ASSERT_TRUE(O::ApplyDisplay(display, false, list, *first));
    EXPECT_EQ(first->GetFooter3(), "three");
    EXPECT_EQ(second->GetFooter1(), "Footer one");
    // An empty footer is a real value: it is written and clears the old text.
    display.footer1.clear();
    ASSERT_TRUE(O::ApplyDisplay(display, true, list, *first));
    EXPECT_EQ(second->GetFooter1(), "");
    EXPECT_EQ(second->GetViewMode(), CChampionship::kViewRun);
    // -1 is no view mode, so the form is refused even though its footers would be fine.
    display.viewmode = -1;
    EXPECT_FALSE(O::ApplyDisplay(display, true, list, *first));
}

class ChampionshipWindowsTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        // The override replaces the base set-up, so it has to be called here, and it comes before
        // the look is initialised.
        consoletest::ProgramTest::SetUp();
        m_look.Initialize();
    }
    CQRVInterface m_look;
};

TEST_F(ChampionshipWindowsTest, TheDetailsDialogShowsANewChampionshipAndItsCountOnlyWhenItCounts) {
    CChampionshipList list;
    CChampionshipDetailsDialog dialog;
    dialog.Initialize(&m_look, nullptr, &list, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("New Championship"));
    // The season is taken from the current year, so only its length is compared and the test holds
    // in any year.
    EXPECT_EQ(dialog.GetSeasonEdit()->text().size(), 4);
    // Combo entries count from 0. These are the defaults of a new championship, the same ones the
    // form test checks by name.
    EXPECT_EQ(dialog.GetDuplicateCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog.GetLayoutCombo()->currentIndex(), 2);
    EXPECT_FALSE(dialog.IsCountShown());
    // Entry 1 is counting by runs, as the result at the end shows. It makes the count field
    // appear, so the layout check and the picture below include it.
    dialog.GetValidCombo()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.IsCountShown());
    dialog.GetCountEdit()->setText(QStringLiteral("3"));
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "championship_details.png");

    dialog.GetNameEdit()->clear();
    // Runs the same check as ApplyDetails; on a refusal the dialog must not close, so that the
    // input is not lost.
    dialog.GetOKButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << "an empty name keeps the dialog open";
    dialog.GetNameEdit()->setText(QStringLiteral("Winter Cup"));
    dialog.GetOKButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Hands over the new championship, which the caller owns from here on.
    const auto created = dialog.TakeCreated();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetName(), "Winter Cup");
    EXPECT_EQ(created->GetValidMethod(), CChampionship::kValidRuns);
    EXPECT_EQ(created->GetValidCount(), 3);
}

TEST_F(ChampionshipWindowsTest, TheDisplayDialogShowsLayoutAndFooters) {
    CChampionshipList list;
    CModifyChampionship record;
    record.SetID(1);
    record.SetText(Doc("a", "Karts", "2026", ThreeRounds()));
    CChampionship* championship = list.ModifyChampionship(record);
    CChampionshipDisplayDialog dialog;
    dialog.Initialize(&m_look, nullptr, &list, championship);
    dialog.show();
    EXPECT_EQ(dialog.GetFooterEdit(0)->text(), QStringLiteral("Footer one"));
    // The document has no view mode, so the first layout applies, unlike a new championship, which
    // starts with the third.
    EXPECT_EQ(dialog.GetLayoutCombo()->currentIndex(), 0);
    dialog.GetLayoutCombo()->setCurrentIndex(2);
    dialog.GetFooterEdit(1)->setText(QString(120, QLatin1Char('x')));
    // The field takes 100 characters at most and cuts longer text, also when it is set from code.
    EXPECT_EQ(dialog.GetFooterEdit(1)->text().size(), 100);
    dialog.GetFooterEdit(1)->setText(QStringLiteral("Organised by the club"));
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "championship_display.png");
    // Nothing is written before OK; only then do layout and footer reach the championship in the
    // list.
    dialog.GetOKButton()->click();
    EXPECT_EQ(championship->GetViewMode(), CChampionship::kViewRunEvent);
    EXPECT_EQ(championship->GetFooter2(), "Organised by the club");
}

TEST_F(ChampionshipWindowsTest, TheManagerShowsTheListThenAChampionshipWithItsTies) {
    CDialogFactory factory;
    consoletest::ScriptedPrompter prompter;
    // Declared after the factory and the prompter, so the page is gone before the objects its
    // dialog points to.
    CChampionshipPage page;
    page.resize(1200, 620);
    CLaunchRequest request;
    request.services.look = &m_look;
    page.GetDialog()->Initialize(request, &factory, &prompter);
    page.show();
    CChampionshipDialog& dialog = *page.GetDialog();
    EXPECT_FALSE(dialog.IsTaskItemEnabled(Manager::kEdit));
    EXPECT_TRUE(dialog.IsTaskItemEnabled(Manager::kNew));

    const auto rounds = TiedRounds();
    for (const auto& [id, text] :
         std::vector<std::pair<DWORD, std::string>>{{1, Doc("a", "Karting Cup", "2026", rounds)},
                                                    {2, Doc("b", "Rookies", "2026")},
                                                    {3, Doc("c", "Endurance", "2025")}}) {
        CModifyChampionship record;
        record.SetID(id);
        record.SetText(text);
        // Records go straight into the list of the dialog's own manager, so the widgets below are
        // filled by its notices alone, without a server.
        dialog.GetManager().GetList().OnNotify(ENotifyKind::Add, &record);
    }
    // Three championships and two season headings, 2026 and 2025.
    EXPECT_EQ(dialog.GetSelector()->count(), 5);
    EXPECT_TRUE(dialog.GetPageView()->toPlainText().contains(QStringLiteral("Select a Championship")));
    consoletest::SaveShot(page, "championship_list.png");

    dialog.OnLinkClicked(QUrl(QStringLiteral("?action=5&id=1")));
    // The later season comes first and "Karting Cup" sorts before "Rookies", so it stands directly
    // under the first heading.
    EXPECT_EQ(dialog.GetSelector()->currentIndex(), 1);
    EXPECT_TRUE(dialog.IsTaskItemEnabled(Manager::kEdit));
    EXPECT_EQ(dialog.GetRoundList()->model()->rowCount(), 3);
    dialog.GetTiesBox()->click();
    // The page is HTML source, so the ampersand is written as an entity, while the address passed
    // to OnLink has a plain one. The tie between the first two lets the second be moved up.
    EXPECT_NE(dialog.GetManager().GetPage().find("?action=1&amp;id=2"), std::string::npos);
    EXPECT_TRUE(dialog.GetPageView()->toPlainText().contains(QStringLiteral("Move Up")));
    // Selects the second round through the view, as a click would, to show that the selection
    // reaches the manager and enables the tasks for a round.
    dialog.GetRoundList()->setCurrentIndex(dialog.GetRoundList()->model()->index(1, 0));
    EXPECT_EQ(dialog.GetManager().GetSelectedRoundIndex(), 1);
    EXPECT_TRUE(dialog.IsTaskItemEnabled(Manager::kDeleteRound));
    consoletest::SaveShot(page, "championship_manager.png");
}

}  // namespace championshipmanager_test
