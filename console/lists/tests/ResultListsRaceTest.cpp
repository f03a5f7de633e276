// End to end on a real timing server: the simulated decoder plays a race, and the results page's
// lists show it as the operator sees them: the run result list in lap bands with its separator
// lines and the correction mark, the result state set from its menu; a merge of the race and a
// second run listed by itself once the server has calculated it, with the run-name columns shown
// but never saved, a row dragged to a new place; and the announcements of the run added, changed
// and deleted. The test thread is the console's user-interface thread while it pumps.
//
// TARVEX_SHOTS=DIR saves the run list with its menu, the merge list and the announcements dialogs.
#include <QtGui/QColor>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "client/tests/LapWatcher.h"
#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/AnnouncementsDialog.h"
#include "console/lists/ListDialogs.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/MergePositionModel.h"
#include "console/lists/MergeResultListCtrl.h"
#include "console/lists/ResultBands.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/merges/model/MergeInfo.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/Merge.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace resultlistsrace_test {

using namespace simrace;

class ResultListsRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 8;
        return settings;
    }
    void SetUpConsole() override { m_look.Initialize(); }
    void CloseWindows() override { m_window.reset(); }

    void PlayRace() {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
        PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
                  "the race was not counted");
        laps.Detach(lapView, 0);
    }

    // A window of the results page's size holding `list`.
    template <class List>
    List* OpenList() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 330);
        auto* list = new List(m_window.get());
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        list->SetRMComm(&Results());
        list->Initialize(&m_look, nullptr);
        list->SetPrompter(&m_prompter);
        m_window->show();
        return list;
    }

    static std::vector<int> ListLaps(const CRunResultListCtrl& list) {
        std::vector<int> laps;
        for (int row = 0; row < list.GetItemCount(); ++row)
            laps.push_back(CResultBands::LapsOf(list.GetModel()->GetRow(row), list.GetLapsColumn()));
        return laps;
    }
    std::vector<int> ScriptLaps() const {
        std::vector<int> laps;
        for (const Standing& standing : Standings(m_race, m_race.crossings.size()))
            laps.push_back(standing.laps);
        return laps;
    }

    DWORD NewRun(const std::string& name) {
        CModifyRun* run = Results().RunGetNew();
        run->SetName(name);
        run->SetEventID(m_eventId);
        run->SetRunType(kRunTypeRace);
        Results().Synchronize();
        PumpUntil([&] { return FindRun(name) != nullptr; }, name + " did not come back");
        return FindRun(name) != nullptr ? FindRun(name)->GetID() : QRV_NO_ID;
    }
    CMerge* FindMerge(const std::string& name) {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    }

    CQRVInterface m_look;
    liststest::AnsweringPrompter m_prompter;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(ResultListsRaceTest, ARacedRunIsListedInLapBandsAndItsCommandsReachTheServer) {
    ASSERT_NO_FATAL_FAILURE(PlayRace());
    // A position correction for the last finisher: its row shows the correction mark.
    auto* list = OpenList<CRunResultListCtrl>();
    list->ConnectRun(m_runId);
    EXPECT_FALSE(list->IsNotRace());
    PumpUntil([&] { return ListLaps(*list) == ScriptLaps(); }, "the list does not show the race");
    // Before the operator saved a setup, a race shows its places, laps and times, not every
    // column of the view; the position column has room for the marker and two digits.
    EXPECT_EQ(list->GetModel()->GetChosenNames(), CRunResultListCtrl::DefaultColumns(true));
    EXPECT_EQ(list->GetModel()->FindListColumnByCaption("Has Passings"), -1);
    QStyleOptionViewItem marked;
    marked.initFrom(list);
    marked.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    marked.text = QStringLiteral("24");
    marked.decorationSize = QSize(16, 16);
    marked.font = list->font();
    EXPECT_GE(list->columnWidth(0),
              list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &marked, QSize(), list).width())
        << "a marked 24th place would be cut";
    const DWORD corrected = list->RowGetID(list->GetItemCount() - 1);
    CModifyCompetitor* copy = Results().CompetitorGetModify(m_runId, corrected);
    ASSERT_NE(copy, nullptr);
    copy->SetPositionCorrection(1);
    Results().Synchronize();
    PumpUntil([&] { return Results().CompetitorFind(m_runId, corrected)->GetPositionCorrection() == 1; },
              "the correction did not come back");

    // Bands by laps, a line on top of each lap group on screen.
    const std::vector<int> laps = ListLaps(*list);
    ASSERT_GT(std::set<int>(laps.begin(), laps.end()).size(), 1u) << "the race lapped nobody";
    EXPECT_EQ(list->GetBandColours(), CResultBands::Build(laps, RGB(255, 255, 255)));
    list->grab();
    EXPECT_EQ(list->GetPaintedSeparators(), CResultBands::Separators(laps));
    const int correctedRow = list->GetItemCount() - 1;
    EXPECT_EQ(list->GetImageData(correctedRow, 0, list->GetModel()->GetRow(correctedRow)),
              CResultBands::kCorrectionPicture);

    // The first two set to "did not start" from the menu: one synchronisation, back from the server.
    for (int row : {0, 1})
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<DWORD> chosen = list->GetSelectedIDs();
    ASSERT_EQ(chosen.size(), 2u);
    list->OnCommand(RunResultCommand::kDNS);
    PumpUntil(
        [&] {
            return Results().CompetitorFind(m_runId, chosen[0])->GetStatus() == kCompetitorDns &&
                   Results().CompetitorFind(m_runId, chosen[1])->GetStatus() == kCompetitorDns;
        },
        "the result states did not come back");
    auto statusShown = [&](DWORD id) {
        const CRMView* view = list->GetView();
        for (const CRMViewRow* shown : view->GetRows())
            if (shown->GetRowID() == id)
                return view->CellFind(shown, "lgHeader_Status")->GetText() != "Active";
        return false;
    };
    PumpUntil([&] { return statusShown(chosen[0]) && statusShown(chosen[1]); },
              "the list does not show the states");
    // The rows that changed may show a longer text in the first column: the column made room.
    bool stateShown = false;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        marked.text = list->model()->index(row, 0).data().toString();
        stateShown = stateShown || marked.text.contains(QStringLiteral("DNS"));
        EXPECT_GE(list->columnWidth(0),
                  list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &marked, QSize(), list).width())
            << marked.text.toStdString() << " would be cut";
    }
    EXPECT_TRUE(stateShown) << "the first column shows no state";

    // One row chosen: its state is ticked in the menu.
    list->clearSelection();
    const int row = 2;
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::string menuText;
    liststest::AnswerNextMenu(0, [&](QMenu& menu) {
        menuText = liststest::MenuText(menu);
        liststest::SaveShotWithMenu(*m_window, menu, "run-result-list-menu.png");
    });
    list->ShowContextMenu(
        list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 1)).center()));
    EXPECT_NE(menuText.find("Penalties and Corrections"), std::string::npos) << menuText;
    EXPECT_EQ(ResultListRules::FindEntry(list->GetContextMenu(), RunResultCommand::kActive)->checked, true);
    {
        // The picture with the columns an operator keeps for a race.
        list->clearSelection();
        list->GetModel()->ClearChosenNames();
        for (const char* name : {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class",
                                 "lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_BestTm", "lgHeader_Status"})
            list->AddColumnIndex(name, false);
        list->InsertColumns();
        consoletest::SaveShot(*m_window, "run-result-list-race.png");
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Delete asks; No changes nothing.
    m_prompter.yes = {false};
    list->OnCommand(RunResultCommand::kRemove);
    EXPECT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_NE(Results().CompetitorFind(m_runId, list->RowGetID(row)), nullptr);

    // Setups are kept per run type: the operator's columns of a race come back for a race, a
    // practice run has its own setup and no bands.
    list->GetModel()->ClearChosenNames();
    list->AddColumnIndex("lgHeader_Pos", false);
    list->AddColumnIndex("lgHeader_Name", true);
    list->DisconnectRun();
    EXPECT_EQ(list->GetView(), nullptr);
    EXPECT_EQ(m_profile->GetProfileString("ListCtrl", "RaceSetupColumns"), "lgHeader_Pos|lgHeader_Name");
    CModifyRun* practice = Results().RunGetNew();
    practice->SetName("Practice");
    practice->SetEventID(m_eventId);
    practice->SetRunType(kRunTypePractice);
    Results().Synchronize();
    PumpUntil([&] { return FindRun("Practice") != nullptr; }, "the practice run did not come back");
    list->ConnectRun(FindRun("Practice")->GetID());
    EXPECT_TRUE(list->IsNotRace());
    EXPECT_EQ(list->GetModel()->GetChosenNames(), CRunResultListCtrl::DefaultColumns(false))
        << "not the race's setup";
    list->DisconnectRun();
    list->ConnectRun(m_runId);
    PumpUntil([&] { return list->GetItemCount() == static_cast<int>(m_race.competitors.size()); },
              "the race is not listed again");
    EXPECT_EQ(list->GetModel()->GetChosenNames(),
              (std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name"}));
    EXPECT_EQ(list->GetBandColours().size(), m_race.competitors.size());
    list->DisconnectRun();
}

// In the shipped German a lapped car's gap reads "1 Runde" or "2 Runden": the gap columns show
// it whole, as they show the first column's places and states.
TEST_F(ResultListsRaceTest, InGermanTheGapsOfLappedCarsShowWhole) {
    ASSERT_NO_FATAL_FAILURE(PlayRace());
    CPackage* package = CPackage::GetProgramPackage();
    ASSERT_NE(package, nullptr);
    const DWORD english = package->GetCurrentLanguageId();
    // The console's folder gets the language file the program ships, as the operator's has it.
    const std::filesystem::path languages = CProgramContext::GetProgramFolder() / "Languages";
    std::filesystem::create_directories(languages);
    std::filesystem::copy_file(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
                                   "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang", std::filesystem::copy_options::overwrite_existing);
    package->LoadLanguages();
    ASSERT_EQ(package->SwitchLanguage(7), 1) << "the shipped German is beside the program";
    auto* list = OpenList<CRunResultListCtrl>();
    list->ConnectRun(m_runId);
    PumpUntil([&] { return ListLaps(*list) == ScriptLaps(); }, "the list does not show the race");
    QStyleOptionViewItem cell;
    cell.initFrom(list);
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.font = list->font();
    int lapped = 0;
    for (const char* caption : {"Diff", "Gap"}) {
        const int column = list->GetModel()->FindListColumnByCaption(caption);
        ASSERT_GE(column, 0) << caption;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            cell.text = list->model()->index(row, column).data().toString();
            lapped += cell.text.contains(QStringLiteral("Runde"));
            EXPECT_GE(list->columnWidth(column),
                      list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), list).width())
                << cell.text.toStdString() << " would end in an ellipsis";
        }
    }
    EXPECT_GT(lapped, 0) << "the race lapped nobody";
    consoletest::SaveShot(*m_window, "run-result-list-race-de.png");
    package->SwitchLanguage(english);
}

TEST_F(ResultListsRaceTest, AMergeOfTwoRunsIsListedOnceCalculatedAndItsRowsMove) {
    ASSERT_NO_FATAL_FAILURE(PlayRace());
    const DWORD second = NewRun("Second Heat");
    ASSERT_NE(second, QRV_NO_ID);
    auto* list = OpenList<CMergeResultListCtrl>();
    {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName("Overall");
        info.SetSortType(CMergeInfo::kSortRace);
        ASSERT_NE(info.AddMergeItem(m_runId), nullptr);
        ASSERT_NE(info.AddMergeItem(second), nullptr);
        info.CreateMerge(true);
    }
    PumpUntil([&] { return FindMerge("Overall") != nullptr; }, "the merge did not come back");
    const DWORD mergeId = FindMerge("Overall")->GetID();
    list->ConnectMerge(mergeId);
    if (!CMergePositionModel::IsCalculated(FindMerge("Overall")->GetFlags())) {
        EXPECT_EQ(list->GetView(), nullptr) << "not calculated: no view yet";
        EXPECT_EQ(list->GetEmptyText().toStdString(), "The results are shown when they are calculated.");
    }
    PumpUntil([&] { return list->GetItemCount() == static_cast<int>(m_race.competitors.size()); },
              "the merge list did not fill itself once calculated");
    EXPECT_EQ(list->GetEmptyText().toStdString(), "There are no results to display.");
    // The run-name columns are shown.
    const std::vector<std::string> shown = list->GetModel()->GetShownColumnNames(true);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), CMergePositionModel::IsRunNameColumn));
    EXPECT_TRUE(
        std::any_of(shown.begin(), shown.end(), [](const std::string& n) { return n == "lgHeader_Pos"; }));
    consoletest::SaveShot(*m_window, "merge-result-list.png");
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    consoletest::SaveShot(*m_window, "merge-result-list-run-names.png");
    list->horizontalScrollBar()->setValue(0);

    // The row in fifth place dragged onto the second: asked, then sent in one synchronisation.
    CMerge* merge = FindMerge("Overall");
    ASSERT_TRUE(list->OnStartDrag(4));
    const DWORD dragged = list->GetDraggedID();
    EXPECT_EQ(merge->MergeRowFind(dragged)->GetPosition(), 5);
    EXPECT_FALSE(list->GetDragText().isEmpty()) << "the name as drag label";
    m_prompter.yes = {true};
    list->DropOnRow(1);
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_NE(m_prompter.asked[0].find("to position 2"), std::string::npos) << m_prompter.asked[0];
    PumpUntil(
        [&] {
            return merge->MergeRowFind(dragged) != nullptr &&
                   merge->MergeRowFind(dragged)->GetPosition() == 2;
        },
        "the new position did not come back");

    // Leaving the merge saves its setup without the run names.
    list->DisconnectMerge();
    const std::string saved = m_profile->GetProfileString("ListCtrl", "MergeRaceColumns");
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved.find(CMergePositionModel::kRunNameColumn), std::string::npos) << saved;
}

TEST_F(ResultListsRaceTest, AnnouncementsOfARunAreAddedChangedAndDeleted) {
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    CAnnouncementsDialog dialog;
    dialog.Initialize(&m_look, &Results());
    dialog.SetContainerID(m_runId);
    std::string typed = "Drive-through for car 7: jump start";
    bool shotTaken = false;
    dialog.runEditDialog = [&](CAnnouncementDialog& edit) {
        edit.show();
        edit.GetTextEdit()->setPlainText(QString::fromStdString(typed));
        if (!shotTaken) {
            consoletest::SaveShot(edit, "announcement-dialog.png");
            consoletest::ExpectNothingClipped(edit);
            shotTaken = true;
        }
        edit.OnOK();
    };
    dialog.show();
    EXPECT_EQ(dialog.GetTitleText().toStdString(), "Announcements of Final");
    CRMListCtrl* list = dialog.GetList();
    auto texts = [&] {
        std::vector<std::string> all;
        for (CBaseAnnouncement* a = Results().AnnouncementGetHead(m_runId); a != nullptr;
             a = Results().AnnouncementGetNext(m_runId))
            all.push_back(a->GetText());
        return all;
    };

    // Without a selection, modify and delete do nothing.
    dialog.OnCommand(AnnouncementCommand::kModify);
    dialog.OnCommand(AnnouncementCommand::kDelete);
    dialog.OnCommand(AnnouncementCommand::kAdd);
    PumpUntil([&] { return list->GetItemCount() == 1; }, "the announcement is not listed");
    EXPECT_EQ(texts(), std::vector<std::string>{typed});
    const DWORD id = list->RowGetID(0);
    EXPECT_EQ(Results().AnnouncementFind(m_runId, id)->GetPriority(), kAnnouncementNormal);
    // The row numbers lead, white on grey, before the time and the text; the header's picture is
    // drawn.
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->columnCount(), 3);
    std::vector<std::string> headers;
    for (int column = 0; column < 3; ++column)
        headers.push_back(rows->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"#", "Time", "Text"}));
    EXPECT_EQ(rows->index(0, 0).data().toString().toStdString(), "1");
    EXPECT_EQ(rows->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_EQ(rows->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
    EXPECT_EQ(rows->index(0, 2).data().toString().toStdString(), typed);
    const auto* picture = dialog.findChild<CQRVStatic*>(QString::number(CAnnouncementsDialog::kIdPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPictureWidth(), 48);
    consoletest::SaveShot(dialog, "announcements-dialog.png");
    consoletest::ExpectNothingClipped(dialog);

    // A changed text keeps its priority; more than 100 characters are cut.
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    typed = std::string(120, 'x');
    dialog.OnCommand(AnnouncementCommand::kModify);
    PumpUntil([&] { return texts() == std::vector<std::string>{std::string(100, 'x')}; },
              "the changed text did not come back");
    EXPECT_EQ(Results().AnnouncementFind(m_runId, id)->GetPriority(), kAnnouncementNormal);

    dialog.OnCommand(AnnouncementCommand::kDelete);
    PumpUntil([&] { return list->GetItemCount() == 0 && texts().empty(); },
              "the announcement was not deleted");
    dialog.reject();

    // The console's launcher opens it by name for the run it is given.
    CDialogFactory factory;
    RegisterListDialogs(factory);
    CLauncher launcher(nullptr, &factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Results(), .look = &m_look});
    std::string opened;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::function<void()> closeWhenShown = [&] {
        auto* shown = qobject_cast<CAnnouncementsDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr && std::chrono::steady_clock::now() < deadline) {
            QTimer::singleShot(10, closeWhenShown);
            return;
        }
        if (shown != nullptr) {
            opened = shown->GetTitleText().toStdString();
            shown->reject();
        }
    };
    QTimer::singleShot(10, closeWhenShown);
    listslaunch::ShowAnnouncements(launcher, m_runId);
    EXPECT_EQ(opened, "Announcements of Final");
}

}  // namespace resultlistsrace_test
