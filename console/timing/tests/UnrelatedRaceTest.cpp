// End to end on the timing page: the simulated decoder plays a race through the real timing
// server while two transponders nobody holds cross the line. The server adds a placeholder for
// each; the transponders-without-a-competitor window queues both and shows itself, the operator
// types 7 for the first, and it comes back from the server as competitor 7. The result list's
// context menu is opened on the timing page over the race, a competitor's edit of a placeholder
// goes to the window, and the panel's new-run menu lists the meeting's group.
//
// TARVEX_SHOTS=DIR saves the window with its two placeholders, the timing page with the result
// list's menu open and the page with its default result columns.
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

#include "common/TarvexPackage.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/shell/TarvexPage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/ResultMenuModel.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingCommands.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/UnrelatedDialog.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "kernel/Format.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace unrelatedrace_test {

using namespace simrace;

constexpr DWORD kF5 = 0x74;
constexpr DWORD kStranger = 9001;
constexpr DWORD kSecondStranger = 9002;

class Selection : public CSelectionCallback {
public:
    void SelectEvent(CBaseEvent* event) override { page->SetTrackandEvent(event); }
    void SelectRun(CBaseRun* run) override { page->SetRun(run); }
    COperatorPage* page = nullptr;
};

class UnrelatedRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 6;
        settings.laps = 3;
        return settings;
    }
    void CloseWindows() override { m_page.reset(); }

    // The run "Final" is made in the meeting's group "Karts".
    std::string RaceGroup() const override { return "Karts"; }

    // The timing page as the page selector makes it, connected, the race chosen and started.
    void OpenPageAndStart() {
        m_look.Initialize();
        m_page = std::make_unique<COperatorPage>();
        m_selection.page = m_page.get();
        m_page->SetPrompter(&m_prompter);
        m_page->resize(1280, 800);
        m_page->Initialize(&m_selection, SConsoleServices{.client = &Results(),
                                                          .decoderClient = &Decoders(),
                                                          .datafeed = &Datafeed(),
                                                          .look = &m_look});
        m_page->show();
        m_page->OnConnectResultManager();
        m_page->OnAllData();
        m_selection.SelectEvent(FindEvent("Simulated Meeting"));
        QComboBox* runs = m_page->GetTimingDialog()->GetRunList();
        for (int i = 0; i < runs->count(); ++i)
            if (runs->itemData(i).toUInt() == m_runId)
                emit runs->activated(i);
        ASSERT_EQ(m_page->GetCurrentRunID(), m_runId);
        PumpUntil([&] { return m_page->GetRunControl()->GetControl().AreRowsComplete(); },
                  "the lap rows did not load");
        m_page->GetRunControl()->SetClock([this] { return OnServerClock(m_race.settings.green); });
        m_page->ProcessKeyboardMessage(kF5, 0);
        PumpUntil([&] { return Results().GetActiveRun() != nullptr; }, "F5 did not start the run");
    }

    CUnrelatedDialog* Window() const {
        return dynamic_cast<CUnrelatedDialog*>(m_page->GetSideDialog(COperatorPage::kUnrelated));
    }
    CResultListCtrl* ResultList() const {
        auto* view = dynamic_cast<CResultFormView*>(
            m_page->GetTimingDialog()->GetFrame()->GetView(CTimingFrameWnd::kResultPane));
        return view != nullptr ? view->GetList() : nullptr;
    }
    CBaseCompetitor* Holder(DWORD transponder) {
        const DWORD id = Results().CompetitorFindOnTx(m_runId, transponder);
        return id == QRV_NO_ID ? nullptr : Results().CompetitorFind(m_runId, id);
    }

    CQRVInterface m_look;
    Selection m_selection;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<COperatorPage> m_page;
};

TEST_F(UnrelatedRaceTest, AnUnknownTransponderGetsNumberSevenAndComesBackAsThatCompetitor) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(OpenPageAndStart());
    CUnrelatedDialog* window = Window();
    ASSERT_NE(window, nullptr) << "the timing page fills its slot itself";
    EXPECT_FALSE(window->isVisible());

    // Half the race, then two strangers cross the line.
    const size_t half = m_race.crossings.size() / 2;
    Play(0, half);
    const QRVTIME at = m_race.crossings[half].time;
    m_decoder->Pass(kStranger, at);
    m_decoder->Pass(kSecondStranger, at + kSecond);
    PumpUntil([&] { return window->GetQueue().GetCount() == 2 && window->isVisible(); },
              "the two placeholders were not queued: " + RowsText(Results().GetLapViews().at(m_runId).get()));
    const DWORD first = window->GetQueue().Front();
    ASSERT_NE(Holder(kStranger), nullptr);
    EXPECT_EQ(first, Holder(kStranger)->GetID());
    EXPECT_TRUE(Holder(kStranger)->GetCarRegistration().empty());
    EXPECT_EQ(window->GetBufferLabel()->text().toStdString(), "In Buffer: 1");
    EXPECT_TRUE(window->GetSkipButton()->isEnabled());
    EXPECT_NE(window->GetTransponderBox()->title().toStdString().find("-- " + TransponderToString(kStranger) +
                                                                      " --"),
              std::string::npos)
        << window->GetTransponderBox()->title().toStdString();
    EXPECT_EQ(window->GetFilterText(), std::to_string(kStranger))
        << "the database list filters on the number";
    EXPECT_TRUE(window->GetCreateButton()->isDefault());
    // The run's competitors, without passings and with: the script's six have passings.
    PumpUntil([&] { return window->GetSecondList()->GetItemCount() == 6; }, "the run's lists did not fill");
    EXPECT_EQ(window->GetFirstLabel()->text().toStdString(), "Competitors without Passings:");
    consoletest::ExpectNothingClipped(*window);
    consoletest::SaveShot(*window, "unrelated-transponders.png");

    // Enter with an empty number does nothing; 7 and Enter number the first one.
    window->OnOK();
    EXPECT_EQ(window->GetQueue().GetCount(), 2);
    window->GetNumberEdit()->setText("7");
    window->OnOK();
    EXPECT_EQ(window->GetQueue().GetCount(), 1);
    EXPECT_TRUE(window->GetNumberEdit()->text().isEmpty());
    EXPECT_FALSE(window->GetSkipButton()->isEnabled()) << "nothing to skip to";
    PumpUntil([&] { return Holder(kStranger) != nullptr && Holder(kStranger)->GetNumber() == "7"; },
              "competitor 7 did not come back");
    const CBaseCompetitor* seven = Holder(kStranger);
    EXPECT_EQ(seven->GetID(), first) << "the placeholder itself, with its passing";
    EXPECT_FALSE(seven->GetCarRegistration().empty());
    EXPECT_EQ(seven->GetDriverRegistration(), "D" + seven->GetCarRegistration());
    EXPECT_EQ(seven->GetFlags() & kCompetitorHidden, 0);
    EXPECT_TRUE(m_prompter.told.empty());

    // Closing empties the queue; editing the other placeholder from the result list brings it back.
    window->OnCancel();
    EXPECT_FALSE(window->isVisible());
    CResultListCtrl* list = ResultList();
    ASSERT_NE(list, nullptr);
    PumpUntil([&] { return list->GetItemCount() == 7; }, "the results do not show competitor 7");
    EXPECT_EQ(list->GetModel()->GetChosenNames().front(), "lgHeader_Pos") << "the default columns";
    consoletest::SaveShot(*m_page, "timing-page-default-columns.png");
    m_page->AddUnrelated(Holder(kSecondStranger));
    EXPECT_EQ(window->GetQueue().GetCount(), 1);
    EXPECT_TRUE(window->isVisible());
    window->OnSkipButton();
    EXPECT_FALSE(window->isVisible());

    // The result list's menu on competitor 7.
    int row = -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->RowGetID(i) == first)
            row = i;
    ASSERT_GE(row, 0);
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::string menuText;
    liststest::AnswerNextMenu(0, [&](QMenu& menu) {
        menuText = liststest::MenuText(menu);
        liststest::SaveShotWithMenu(*m_page, menu, "timing-result-list-menu.png");
    });
    list->ShowContextMenu(
        list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 2)).center()));
    EXPECT_NE(menuText.find("Hide Result"), std::string::npos) << menuText;
    EXPECT_NE(menuText.find("Make Unrelated"), std::string::npos) << menuText;
    EXPECT_NE(menuText.find("Change Column Settings"), std::string::npos) << menuText;

    // Enter on a placeholder row goes to the window, not to the competitor editor.
    const DWORD second = Holder(kSecondStranger)->GetID();
    CResultFormView* view = dynamic_cast<CResultFormView*>(
        m_page->GetTimingDialog()->GetFrame()->GetView(CTimingFrameWnd::kResultPane));
    view->ShowHiddenResults();
    PumpUntil(
        [&] {
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (list->RowGetID(i) == second)
                    return true;
            return false;
        },
        "the hidden placeholder is not listed");
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->RowGetID(i) == second)
            list->selectionModel()->select(list->model()->index(i, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->OnCommand(TimingResultCommand::kKeyEdit);
    EXPECT_EQ(window->GetQueue().Front(), second);
    EXPECT_TRUE(window->isVisible());
    window->OnCancel();

    // The panel's new-run menu: its title, a separator and the meeting's group.
    const std::vector<CResultMenuEntry> groups = m_page->GetTimingDialog()->GetNewRunMenu();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_TRUE(groups[0].isDefault);
    EXPECT_EQ(groups[0].command, TimingCommands::kGroupMenuTitle);
    EXPECT_EQ(groups[2].text, "Karts");
}

}  // namespace unrelatedrace_test
