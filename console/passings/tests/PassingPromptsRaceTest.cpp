// End to end: the passing view's prompts and the passing list's commands on the timing page as
// the program builds it (InstallPassingsArea), over the real timing server with a simulated P3
// decoder (the simrace fixture). Manual passings given with F10 wait in the assignment dialog and
// one is assigned to a competitor picked in its tree, and a competitor of the group joins the run
// from its menu; the passing list's menu inserts a manual
// passing 1 ms after a passing; after the race, laps below the run's minimum lap time are asked
// about and Yes deletes one; a lap that beats the class's track record is taken over with an
// announcement, which the next record of the class rewrites.
//
// TARVEX_SHOTS=DIR saves the assignment dialog with three manual passings, the passing list's
// menu and both prompts (run under Xvfb with QT_QPA_PLATFORM=xcb to see them as a screen shows
// them).
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/tests/LapWatcher.h"
#include "common/TarvexPackage.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/passings/AcceptPassingDialog.h"
#include "console/passings/AcceptTrackRecordDialog.h"
#include "console/passings/AssignPassingDialog.h"
#include "console/passings/PassingListCtrl.h"
#include "console/passings/PassingMenuModel.h"
#include "console/passings/PassingsArea.h"
#include "console/shell/TarvexPage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/RunControl.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTrack.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace passingprompts_test {

using namespace simrace;

class NoSelection : public CSelectionCallback {
public:
    void SelectEvent(CBaseEvent*) override {}
    void SelectRun(CBaseRun*) override {}
};

class PassingPromptsRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 4;
        settings.laps = 6;
        return settings;
    }
    void CloseWindows() override { m_page.reset(); }

    void OpenPage() {
        m_look.Initialize();
        m_page = std::make_unique<COperatorPage>();
        m_page->SetPrompter(&m_prompter);
        InstallPassingsArea(*m_page);
        m_page->resize(1280, 800);
        m_page->Initialize(&m_selection, SConsoleServices{.client = &Results(),
                                                          .decoderClient = &Decoders(),
                                                          .datafeed = &Datafeed(),
                                                          .look = &m_look});
        m_page->show();
        m_page->OnConnectResultManager();
        m_page->OnAllData();
        m_page->OnRunChanged(FindRun("Final"));
        ASSERT_NE(View(), nullptr);
        ASSERT_NE(List(), nullptr);
        List()->SetPrompter(&m_prompter);
    }
    CPassingView* View() const {
        CTimingFrameWnd* frame = m_page->GetTimingDialog()->GetFrame();
        return frame != nullptr ? dynamic_cast<CPassingView*>(frame->GetView(CTimingFrameWnd::kPassingPane))
                                : nullptr;
    }
    CPassingListCtrl* List() const { return dynamic_cast<CPassingListCtrl*>(View()->GetPassingList()); }
    template <class Tool>
    Tool* ToolOf(CPassingView::Tool which) const {
        return dynamic_cast<Tool*>(View()->GetTool(which));
    }
    size_t Manuals(const CRMLapView* lapView) const {
        size_t count = 0;
        for (const CRMLapViewRow* row : lapView->GetRows())
            count += row->GetRowKind() == SLapRowWire::kRowManual ? 1 : 0;
        return count;
    }
    void SelectRow(int index) {
        List()->selectionModel()->select(List()->model()->index(index, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    int RowOf(DWORD id) const { return List()->GetModel()->FindPassing(id); }

    CQRVInterface m_look;
    NoSelection m_selection;
    liststest::AnsweringPrompter m_prompter;
    std::unique_ptr<COperatorPage> m_page;
};

TEST_F(PassingPromptsRaceTest, ManualPassingsOfF10AreAssignedAndTheListInsertsOneAfterAPassing) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CAssignPassingDialog* assign = ToolOf<CAssignPassingDialog>(CPassingView::kAssign);
    ASSERT_NE(assign, nullptr);
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    const size_t played = 8;
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, played));

    // Three crossings the decoder missed, given with F10 at their times.
    for (size_t i = 0; i < 3; ++i) {
        const QRVTIME at = OnServerClock(m_race.crossings[played + i].time);
        m_page->GetRunControl()->SetClock([at] { return at; });
        m_page->ProcessKeyboardMessage(CRunControl::kKeyF10, 0);
    }
    PumpUntil([&] { return assign->GetQueue().GetCount() == 3; }, "the manual passings did not wait");
    ASSERT_TRUE(assign->isVisible());
    EXPECT_EQ(assign->GetHeader()->text().toStdString(), "Assign a Manual Passing");
    EXPECT_EQ(assign->GetBufferLabel()->text().toStdString(), "In Buffer: 2");
    const DWORD missed = m_race.crossings[played].transponder;
    const DWORD chosenId = Results().CompetitorFindOnTx(m_runId, missed);
    PumpUntil([&] { return assign->FindCompetitorItem(chosenId) != nullptr; }, "the tree did not fill");
    consoletest::SaveShot(*assign, "assign-passing-three-manuals.png");
    consoletest::ExpectNothingClipped(*assign);

    // The first goes to the chosen competitor; the row comes back with it.
    const DWORD first = assign->GetQueue().Front();
    assign->SelectItem(assign->FindCompetitorItem(chosenId));
    assign->OnAssignButton();
    EXPECT_EQ(assign->GetQueue().GetCount(), 2);
    PumpUntil([&] { return lapView->RowFind(first)->GetCompetitorID() == chosenId; },
              "the manual passing did not come back assigned");
    EXPECT_EQ(lapView->RowFind(first)->GetTransponder(), missed);

    // A competitor of the group joins the run from the group menu: the visible ones not in the
    // run yet, in number order.
    CRMComm& client = Results();
    struct Member {
        const char* number;
        const char* name;
        DWORD transponder;
        bool hidden;
    };
    for (const Member& member : {Member{"12", "Zeta", 1212, false}, Member{"7", "Seven", 707, false},
                                 Member{"3", "Hidden", 303, true}, Member{"1", "Ahlberg", 0, false}}) {
        CModifyCompetitor* added = client.CompetitorGetNew(m_eventId);
        ASSERT_NE(added, nullptr);
        added->SetNumber(member.number);
        // The run's own number 1 has its number as registration: that one is in the run already.
        added->SetCarRegistration(std::string(member.number) == "1" ? "1"
                                                                    : std::string("G-") + member.number);
        added->SetLastName(member.name);
        if (member.transponder != 0)
            added->SetTransponder(0, member.transponder);
        added->SetFlags(member.hidden ? kCompetitorHidden : 0);
    }
    client.Synchronize();
    PumpUntil([&] { return client.CompetitorFind(m_eventId, std::string("G-3")) != nullptr; },
              "the group's competitors did not come back");
    std::vector<std::string> offered;
    assign->SetMenuChooser([&](const std::vector<CResultMenuEntry>& menu, QPoint) -> DWORD {
        for (const CResultMenuEntry& entry : menu)
            offered.push_back(entry.text);
        return menu.empty() ? 0 : menu.front().command;
    });
    assign->OnAddFromGroup();
    EXPECT_EQ(offered, (std::vector<std::string>{"7   Seven", "12   Zeta"}));
    PumpUntil([&] { return client.CompetitorFindOnTx(m_runId, 707) != QRV_NO_ID; },
              "the group's competitor did not join the run with its transponder");
    EXPECT_EQ(client.CompetitorFind(m_runId, client.CompetitorFindOnTx(m_runId, 707))->GetNumber(), "7");
    assign->OnCloseButton();
    EXPECT_FALSE(assign->isVisible());

    // The passing list's menu on a passing; Insert Manual puts one 1 ms after it, which the
    // assignment dialog offers.
    const CRMLapViewRow* crossing = nullptr;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (row->GetRowKind() == SLapRowWire::kRowTransponder && row->GetCompetitorID() != QRV_NO_ID)
            crossing = row;
    ASSERT_NE(crossing, nullptr);
    const QRVTIME after = crossing->GetPassingTime() + 1000;
    SelectRow(RowOf(crossing->GetID()));
    std::string menuText;
    liststest::AnswerNextMenu(PassingCommand::kInsertManual, [&](QMenu& menu) {
        menuText = liststest::MenuText(menu);
        liststest::SaveShotWithMenu(*m_page, menu, "passing-list-menu.png");
    });
    const QRect place = List()->visualRect(List()->model()->index(RowOf(crossing->GetID()), 1));
    List()->ShowMenu(List()->viewport()->mapToGlobal(place.center()));
    EXPECT_NE(menuText.find("Insert Manual Passing"), std::string::npos) << menuText;
    EXPECT_NE(menuText.find("Switch Transponder"), std::string::npos) << menuText;
    PumpUntil([&] { return Manuals(lapView) == 4; }, "the inserted manual passing did not come");
    bool found = false;
    for (const CRMLapViewRow* row : lapView->GetRows())
        found = found || (row->GetRowKind() == SLapRowWire::kRowManual && row->GetPassingTime() == after);
    EXPECT_TRUE(found) << "1 ms after the passing";
    PumpUntil([&] { return assign->isVisible() && assign->GetQueue().GetCount() == 1; },
              "the inserted passing was not offered");

    // Filtered on one competitor (as the result list's command does), the list keeps that
    // competitor's passings and the flags; "Show All Passings" brings every passing back. In a list
    // that shows them all already it is greyed.
    auto showAll = [&] {
        for (const CResultMenuEntry& entry : List()->GetContextMenu())
            if (entry.command == PassingCommand::kShowAll)
                return entry.grayed ? std::string("greyed") : std::string("offered");
        return std::string("absent");
    };
    const int all = List()->GetItemCount();
    SelectRow(RowOf(crossing->GetID()));
    EXPECT_EQ(showAll(), "greyed");
    View()->SetCompetitorFilter({crossing->GetCompetitorID()});
    size_t shown = 0;
    for (const CRMLapViewRow* row : lapView->GetRows())
        shown += row->GetRowKind() == SLapRowWire::kRowFlag ||
                 row->GetCompetitorID() == crossing->GetCompetitorID();
    ASSERT_EQ(List()->GetItemCount(), static_cast<int>(shown));
    ASSERT_LT(List()->GetItemCount(), all);
    EXPECT_FALSE(View()->findChild<QPushButton*>(QStringLiteral("ShowAllPassings"))->isHidden());
    SelectRow(1);
    EXPECT_EQ(showAll(), "offered");
    List()->clearSelection();
    EXPECT_EQ(showAll(), "offered") << "also without a selected row";
    List()->OnCommand(PassingCommand::kShowAll);
    EXPECT_EQ(List()->GetItemCount(), all);
    EXPECT_TRUE(List()->ShowAllPassings());
    EXPECT_TRUE(View()->findChild<QPushButton*>(QStringLiteral("ShowAllPassings"))->isHidden());
    laps.Detach(lapView, 1);
}

TEST_F(PassingPromptsRaceTest, ShortLapsAreAskedAboutAndARecordIsTakenOverWithItsAnnouncement) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    CRMComm& client = Results();
    // A record of class "A" that every lap beats, and a minimum lap time above the fastest laps.
    CTrack* track = client.GetDefaultTrack();
    CModifyTrackRecord* record = client.TrackRecordGetNew(track->GetID());
    ASSERT_NE(record, nullptr);
    record->SetClass("A");
    record->SetLapTime(10 * 60 * kSecond);
    CRun* run = FindRun("Final");
    client.RunGetModify(run)->SetMinimumLapTime(m_race.settings.baseLap + kSecond);
    client.Synchronize();
    PumpUntil(
        [&] {
            return track->TrackRecordFind("A") != nullptr &&
                   FindRun("Final")->GetMinimumLapTime() != QRVTIME_NONE &&
                   FindRun("Final")->GetMinimumLapTime() > 0;
        },
        "the record and the minimum lap time did not come back");
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CAcceptPassingDialog* shortLaps = ToolOf<CAcceptPassingDialog>(CPassingView::kAcceptPassing);
    CAcceptTrackRecordDialog* records = ToolOf<CAcceptTrackRecordDialog>(CPassingView::kRecord);
    ASSERT_NE(shortLaps, nullptr);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(shortLaps->GetFollower().GetRunID(), m_runId);
    EXPECT_EQ(records->GetFollower().GetRunID(), m_runId);
    EXPECT_TRUE(records->GetAnnounce()->isChecked()) << "ticked on a new installation";

    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));

    // A lap below the minimum: Yes deletes it.
    PumpUntil([&] { return shortLaps->isVisible(); }, "no lap was asked about");
    consoletest::SaveShot(*shortLaps, "minimum-lap-prompt.png");
    consoletest::ExpectNothingClipped(*shortLaps);
    EXPECT_NE(shortLaps->GetQuestion()->text().toStdString().find("below the minimum lap time"),
              std::string::npos);
    const DWORD asked = shortLaps->GetQueue().Front();
    shortLaps->OnYesButton();
    PumpUntil([&] { return lapView->RowFind(asked)->IsDeleted(); }, "Yes did not delete the short lap");
    shortLaps->OnCancel();
    EXPECT_FALSE(shortLaps->isVisible());

    // Records: Yes takes the first over with a new announcement.
    PumpUntil([&] { return records->isVisible(); }, "no record was detected");
    consoletest::SaveShot(*records, "record-prompt.png");
    consoletest::ExpectNothingClipped(*records);
    const CRMLapViewRow* beaten = lapView->RowFind(records->GetQueue().Front());
    ASSERT_NE(beaten, nullptr);
    const QRVTIME firstRecord = beaten->GetLapTime();
    records->OnYesButton();
    PumpUntil([&] { return track->TrackRecordFind("A")->GetLapTime() == firstRecord; },
              "the record did not change");
    EXPECT_EQ(track->TrackRecordFind("A")->GetComment().rfind("by [", 0), 0u)
        << track->TrackRecordFind("A")->GetComment();
    PumpUntil([&] { return records->GetAnnouncementOf("A") != QRV_NO_ID; },
              "the announcement did not come back");
    const DWORD announcement = records->GetAnnouncementOf("A");
    EXPECT_EQ(run->GetAnnouncementContainer()->GetCount(), 1);

    // Only laps faster than the new record stay; the next record rewrites the announcement.
    ASSERT_FALSE(records->GetQueue().IsEmpty()) << "the race has faster laps than the first one asked";
    for (DWORD id : records->GetQueue().GetIds())
        EXPECT_LT(lapView->RowFind(id)->GetLapTime(), firstRecord);
    const CRMLapViewRow* second = lapView->RowFind(records->GetQueue().Front());
    const QRVTIME secondRecord = second->GetLapTime();
    const std::string before = run->GetAnnouncementContainer()->AnnouncementFind(announcement)->GetText();
    records->OnYesButton();
    PumpUntil([&] { return track->TrackRecordFind("A")->GetLapTime() == secondRecord; },
              "the second record did not change");
    PumpUntil(
        [&] { return run->GetAnnouncementContainer()->AnnouncementFind(announcement)->GetText() != before; },
        "the announcement was not rewritten");
    EXPECT_EQ(run->GetAnnouncementContainer()->GetCount(), 1) << "rewritten, not another";
    records->OnCancel();
    laps.Detach(lapView, 1);
}

}  // namespace passingprompts_test
