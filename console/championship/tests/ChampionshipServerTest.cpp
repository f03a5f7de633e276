// The championship list and the manager on a real timing server with two consoles: the older
// championship files moved into records (and only those), new, changed and deleted championships
// announced to both consoles, and the manager offscreen: a championship made in the details
// dialog, its rounds stored and shown, and a tie solved by a move-up click that the second
// console reads.
#include <QtCore/QUrl>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/tests/RMServerTestSupport.h"
#include "common/XmlDocument.h"
#include "console/championship/ChampionshipDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipOptionsDialogs.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/championship/tests/TwoConsoleServerTest.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "datamodel/BaseChampionship.h"

namespace championshipserver_test {

using championshiptest::Find;
using championshiptest::First;
using championshiptest::Second;
using namespace championship_fixture;

std::string OldFile(const std::string& id, const std::string& name) {
    return "<championship id=\"" + id + "\" name=\"" + name + "\" season=\"2005\" sort=\"mostpoints\"/>";
}

class ChampionshipServerTest : public championshiptest::TwoConsoleServerTest {
protected:
    std::filesystem::path Folder() const { return Home() / "Championship"; }
};

TEST_F(ChampionshipServerTest, OlderFilesBecomeRecordsAndChangesReachBothConsoles) {
    std::filesystem::create_directories(Folder() / "dir.xml");
    std::ofstream(Folder() / "old.xml") << OldFile("OLD1", "Old Cup");
    std::ofstream(Folder() / "again.xml") << OldFile("OLD1", "Old Cup again");
    std::ofstream(Folder() / "copy.xml.bak") << OldFile("BAK1", "Backed up");
    std::ofstream(Folder() / "notes.xml") << "<notes/>";
    std::ofstream(Folder() / "broken.xml") << "<championship id=\"X\"";
    std::ofstream(Folder() / "readme.txt") << OldFile("TXT1", "Text");
    ASSERT_NO_FATAL_FAILURE(Start());

    CChampionshipList list;
    int added = 0;
    struct Counter : CChampionshipListObserver {
        explicit Counter(int& count) : count(count) {}
        void OnNotify(ENotifyKind kind, CChampionship* /*championship*/) override {
            if (kind == ENotifyKind::Add)
                ++count;
        }
        int& count;
    } counter(added);
    list.Attach(&counter);
    list.Initialize(&First::Slot()->Client());
    list.LoadChampionships();
    PumpUntil(
        [&] {
            return list.GetCount() == 2 && m_second.GetCount() == 2 &&
                   !std::filesystem::exists(Folder() / "copy.xml.bak") &&
                   (!std::filesystem::exists(Folder() / "old.xml") ||
                    !std::filesystem::exists(Folder() / "again.xml"));
        },
        "the two championship files were not moved");
    EXPECT_EQ(added, 2);
    ASSERT_NE(Find(list, "Backed up"), nullptr);
    EXPECT_TRUE(Find(list, "Old Cup") != nullptr || Find(list, "Old Cup again") != nullptr);
    // What is not a championship of its own id stays in the folder.
    for (const char* kept : {"notes.xml", "broken.xml", "readme.txt", "dir.xml"})
        EXPECT_TRUE(std::filesystem::exists(Folder() / kept)) << kept;
    EXPECT_NE(std::filesystem::exists(Folder() / "old.xml"), std::filesystem::exists(Folder() / "again.xml"));
    // The record's text is the file's, with a carriage return.
    bool found = false;
    for (CBaseChampionship* record = First::Slot()->Client().ChampionshipGetHead(); record != nullptr;
         record = First::Slot()->Client().ChampionshipGetNext())
        if (record->GetText() == OldFile("BAK1", "Backed up") + "\r")
            found = true;
    EXPECT_TRUE(found);

    // A second connection moves nothing more.
    list.LoadChampionships();
    // New: it joins both lists only with the server's announcement, under a new list number.
    auto fresh = list.ChampionshipGetNew();
    fresh->SetName("Fresh");
    fresh->SetSeason("2026");
    const int numberBefore = fresh->GetListNumber();
    list.ChampionshipSave(std::move(fresh));
    EXPECT_EQ(list.GetCount(), 2);
    PumpUntil([&] { return Find(list, "Fresh") != nullptr && Find(m_second, "Fresh") != nullptr; },
              "the new championship was not announced");
    EXPECT_GT(Find(list, "Fresh")->GetListNumber(), numberBefore);
    EXPECT_EQ(list.GetHead()->GetName(), "Fresh") << "the newest season first";
    EXPECT_EQ(list.GetCount(), 3);

    // Changed on the first console, read again in place on the second.
    CChampionship* onSecond = Find(m_second, "Fresh");
    Find(list, "Fresh")->SetFooter1("Changed");
    ASSERT_TRUE(list.ChampionshipSave(*Find(list, "Fresh")));
    PumpUntil([&] { return onSecond->GetFooter1() == "Changed"; },
              "the change did not reach the second console");
    EXPECT_EQ(Find(m_second, "Fresh"), onSecond);

    // Deleted: gone from both once the server says so.
    EXPECT_TRUE(list.ChampionshipDelete(Find(list, "Fresh")));
    EXPECT_EQ(list.GetCount(), 2);
    PumpUntil([&] { return m_second.GetCount() == 2; }, "the removal did not reach the second console");
    EXPECT_FALSE(list.ChampionshipDelete(onSecond)) << "not one of this list";
    list.Detach(&counter);
}

// The real details dialog, driven as the operator would: a name typed, OK clicked.
class TypedDetails : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        CChampionshipDetailsDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, launch.list, launch.championship);
        dialog.show();
        dialog.GetNameEdit()->setText(QStringLiteral("Club Cup"));
        dialog.GetSeasonEdit()->setText(QStringLiteral("2026"));
        dialog.GetOKButton()->click();
        launch.created = dialog.TakeCreated();
        return dialog.result() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

TEST_F(ChampionshipServerTest, TheManagerMakesAChampionshipShowsItsRoundsAndStoresATieSolver) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CDialogFactory factory;
    factory.Register(championshiplaunch::kDetails, [] { return std::make_unique<TypedDetails>(); });
    consoletest::ScriptedPrompter prompter;
    CChampionshipPage page;
    page.resize(1200, 600);
    CLaunchRequest request;
    request.services.client = &First::Slot()->Client();
    request.services.look = &m_look;
    CChampionshipDialog& dialog = *page.GetDialog();
    dialog.Initialize(request, &factory, &prompter);
    page.show();
    dialog.OnConnect();

    dialog.OnCommand(CChampionshipManager::kCommandNew);
    CChampionshipManager& manager = dialog.GetManager();
    PumpUntil(
        [&] {
            return manager.GetSelectedChampionship() != nullptr &&
                   manager.GetSelectedChampionship()->GetName() == "Club Cup";
        },
        "the new championship was not selected");

    // Its rounds, as the round dialogs put them in, stored by the manager.
    CChampionship* championship = manager.GetSelectedChampionship();
    std::string text = Document({}, {{"Spring",
                                      2,
                                      {{"1", "A", 1, {{1, 25, 1}, {2, 20, 2}}, "Anna", "Berg"},
                                       {"2", "A", 2, {{1, 20, 2}, {2, 25, 1}}, "Bo", "Dahl"}},
                                      "12.04.2026"},
                                     {"Summer", 1, {{"3", "A", 1, {{1, 25, 1}}, "Cy", "Eng"}}, "20.06.2026"},
                                     {"Autumn", 1, {{"3", "A", 1, {{1, 5, 1}}, "Cy", "Eng"}}, "03.10.2026"}});
    text.replace(text.find("name=\"Cup\""), 10, "name=\"Club Cup\"");
    CXmlDocument document;
    ASSERT_TRUE(document.DocumentParse(text));
    ASSERT_TRUE(championship->Load(document));
    manager.ShowChampionship(true);
    PumpUntil(
        [&] {
            CChampionship* seen = Find(m_second, "Club Cup");
            return seen != nullptr && seen->RoundGetCount() == 3;
        },
        "the rounds did not reach the second console");
    EXPECT_EQ(dialog.GetRoundList()->model()->rowCount(), 3);

    // Anna and Bo tie on 45 (Anna first by number); ticked, the page offers to move Bo up.
    dialog.GetTiesBox()->click();
    ASSERT_NE(manager.GetPage().find("?action=1&amp;id=2"), std::string::npos) << manager.GetPage();
    consoletest::SaveShot(page, "championship_server.png");
    dialog.OnLinkClicked(QUrl(QStringLiteral("?action=1&id=2")));
    PumpUntil(
        [&] {
            CChampionship* seen = Find(m_second, "Club Cup");
            return seen != nullptr && seen->PointsRowGetCount() == 3 &&
                   seen->PointsRowGetAt(0)->GetName() == "Bo Dahl" &&
                   seen->PointsRowGetAt(0)->GetTieSolver() != 0;
        },
        "the second console did not see the tie solved");
    EXPECT_EQ(Find(m_second, "Club Cup")->PointsRowGetAt(1)->GetName(), "Anna Berg");
}

}  // namespace championshipserver_test
