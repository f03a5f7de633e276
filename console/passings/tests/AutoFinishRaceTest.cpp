// End to end: a race on four laps of a six-lap script, timed by the real server from a simulated
// P3 decoder, with the passings area in the timing frame. The automatic finish counts the laps
// down and sends exactly one finish flag, 1 ms before the leader's passing that completes lap
// four, and the server keeps it as the run's one finish flag while the field comes home.
// The race with two laps of every car missed on the way and restored once the field is home:
// the restore carries the leader past the finish lap, and the finish comes out where the race
// without the gap had it, every car finishing on its own next crossing; so too when the server
// stopped or was killed between, passings were left out between two kills, or the field's last
// crossings came in short lives of the server between kills.
//
// TARVEX_SHOTS=DIR saves the countdown and the finished window.
#include <QtTest/QTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include "client/tests/LapWatcher.h"
#include "common/TarvexPackage.h"
#include "console/passings/AutoFinishDialog.h"
#include "console/passings/PassingsArea.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace autofinishrace_test {

using namespace simrace;

constexpr WORD kFinishLaps = 4;

// What the server goes through between the field coming home and the restore of the two laps of
// every car that the line missed.
enum class Stop { None, Orderly, Kill };
struct Outage {
    const char* name;
    // How the server stops and starts again once the field is home (the offer kept over it).
    Stop stop = Stop::None;
    // The offered passings left out (of other cars than the leader's) after that, followed by a
    // kill and a start before the rest is restored.
    size_t leftOut = 0;
    // The crossings from the one that completes the leader's last lap on, each stored live in a
    // server life of its own that a kill ends (the field coming home across restarts).
    size_t inShortLives = 0;
};

class AutoFinishRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    void CloseWindows() override { m_frame.reset(); }

    void OpenFrame() {
        m_look.Initialize();
        m_frame = std::make_unique<CTimingFrameWnd>();
        m_frame->resize(1280, 720);
        auto* view = dynamic_cast<CPassingView*>(m_frame->GetView(CTimingFrameWnd::kPassingPane));
        ASSERT_NE(view, nullptr);
        InstallPassingsArea(*view);
        m_finish = dynamic_cast<CAutoFinishDialog*>(view->GetTool(CPassingView::kAutoFinish));
        ASSERT_NE(m_finish, nullptr);
        m_frame->Initialize(&m_look, &Results(), nullptr);
        m_frame->show();
        m_frame->Connect(FindRun("Final"));
    }

    size_t FinishFlags(CRMLapView* lapView) {
        size_t count = 0;
        for (const CRMLapViewRow* row : lapView->GetRows())
            count += CAutoFinish::IsFinishFlag(row->GetFlags()) ? 1 : 0;
        return count;
    }

    void ComeBack(Stop stop, std::unique_ptr<LapWatcher>& lapWatcher, CRMLapView*& lapView, size_t live,
                  size_t offered);
    void RestoreAfterTheFieldCameHome(const Outage& outage);

    CQRVInterface m_look;
    std::unique_ptr<CTimingFrameWnd> m_frame;
    CAutoFinishDialog* m_finish = nullptr;
};

TEST_F(AutoFinishRaceTest, FinishesOnLapsWithExactlyOneFlag) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CRMComm& client = Results();
    client.RunGetModify(FindRun("Final"))->SetRaceLaps(kFinishLaps);
    client.Synchronize();
    PumpUntil([&] { return m_finish->GetModel().GetFinishLaps() == kFinishLaps; },
              "the changed run did not reach the automatic finish");
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_EQ(m_finish->GetFollower().GetRunID(), m_runId);

    // Every crossing before the script's own chequered flag, which is never shown.
    bool countdownSeen = false;
    for (size_t i = 0; i < m_race.crossings.size() && m_race.crossings[i].time < m_race.finish; ++i) {
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, i, i + 1));
        PumpUntil([&] { return PassingRows(lapView) == i + 1; }, "a crossing did not arrive");
        if (!countdownSeen && m_finish->isVisible() && !m_finish->GetModel().IsFinished()) {
            countdownSeen = true;
            EXPECT_EQ(m_finish->windowTitle().toStdString(), "Prepare for Finish on Laps");
            EXPECT_EQ(m_finish->GetDisplay()->GetText(), " 2");
            EXPECT_TRUE(m_finish->GetPlusButton()->isVisible());
            consoletest::ExpectNothingClipped(*m_finish);
            consoletest::SaveShot(*m_finish, "auto-finish-countdown.png");
            // Beside the passings, over the lap chart below them: neither the list's header and
            // rows nor the results are covered.
            const auto* passings =
                dynamic_cast<const QWidget*>(m_frame->GetView(CTimingFrameWnd::kPassingPane));
            const auto* chart =
                dynamic_cast<const QWidget*>(m_frame->GetView(CTimingFrameWnd::kLapchartPane));
            ASSERT_TRUE(passings != nullptr && chart != nullptr);
            const QRect box = m_finish->frameGeometry();
            EXPECT_FALSE(box.intersects(QRect(passings->mapToGlobal(QPoint(0, 0)), passings->size())));
            EXPECT_TRUE(QRect(chart->mapToGlobal(QPoint(0, 0)), chart->size()).intersects(box));
        }
    }
    EXPECT_TRUE(countdownSeen) << "no countdown two laps before the finish";
    // The pause before the lap finish is a window timer of the dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_finish->GetLapTimer()->isActive(); }, 10000));
    PumpUntil([&] { return FinishFlags(lapView) == 1; }, "no finish flag: " + RowsText(lapView));
    EXPECT_EQ(m_finish->windowTitle().toStdString(), "Final is Finished");
    consoletest::SaveShot(*m_finish, "auto-finish-finished.png");

    // The flag lies 1 ms before the first passing that completed the finish lap.
    const std::vector<CRMLapViewRow*>& rows = lapView->GetRows();
    QRVTIME flagTime = QRVTIME_NONE;
    QRVTIME finishing = QRVTIME_NONE;
    for (const CRMLapViewRow* row : rows) {
        if (CAutoFinish::IsFinishFlag(row->GetFlags()))
            flagTime = row->GetPassingTime();
        else if (row->GetRowKind() != kFlagRowKind && finishing == QRVTIME_NONE &&
                 row->GetLeaderLap() >= kFinishLaps)
            finishing = row->GetPassingTime();
    }
    EXPECT_EQ(flagTime, finishing - 1000) << RowsText(lapView);

    // The flag came back; the window hides itself a while later and nothing more is sent.
    EXPECT_TRUE(m_finish->GetHideTimer()->isActive());
    EXPECT_FALSE(m_finish->GetLapTimer()->isActive());
    EXPECT_EQ(FinishFlags(lapView), 1u);
}

// The console and the server go, the server stopped as `stop` says, and come back; the lap view
// is followed again once it holds `live` crossings and `offered` passings are on offer.
void AutoFinishRaceTest::ComeBack(Stop stop, std::unique_ptr<LapWatcher>& lapWatcher, CRMLapView*& lapView,
                                  size_t live, size_t offered) {
    const WORD laps = static_cast<WORD>(m_race.settings.laps);
    lapWatcher->Detach(lapView, 1);
    lapWatcher.reset();
    m_frame.reset();
    if (stop == Stop::Kill) {
        ::kill(m_server->GetPid(), SIGKILL);
        m_server->Stop(std::chrono::seconds(20));
        m_console.Stop();
    } else {
        m_console.Stop();
        servertest::StopServer(m_server.get());
    }
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    PumpUntil([&] { return m_finish->GetModel().GetFinishLaps() == laps; },
              "the restarted run does not finish automatically");
    lapWatcher = std::make_unique<LapWatcher>();
    ASSERT_NO_FATAL_FAILURE(FollowLapView(*lapWatcher, &lapView));
    PumpUntil([&] { return PassingRows(lapView) == live; }, "the live crossings are not there again");
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == offered; },
              "the lost crossings are not offered again: " +
                  std::to_string(Decoders().GetRestoredPassings().size()) + " of " + std::to_string(offered));
    EXPECT_FALSE(m_finish->GetModel().IsFinished());
}

// The race with two laps of every car missed and restored once the field is home, through the
// outage: the finish comes out where the race without the gap had it, 1 ms before the leader's
// crossing that completed the last lap, and only once.
void AutoFinishRaceTest::RestoreAfterTheFieldCameHome(const Outage& outage) {
    SCOPED_TRACE(outage.name);
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const WORD laps = static_cast<WORD>(m_race.settings.laps);
    CRMComm& client = Results();
    client.RunGetModify(FindRun("Final"))->SetRaceLaps(laps);
    client.Synchronize();
    PumpUntil([&] { return m_finish->GetModel().GetFinishLaps() == laps; },
              "the changed run did not reach the automatic finish");
    auto lapWatcher = std::make_unique<LapWatcher>();
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(*lapWatcher, &lapView));

    // The script, its colour flags as the operator shows them (the chequered flag is the
    // automatic finish's to give); the line drops the first two laps of the field.
    const size_t field = m_race.competitors.size();
    const size_t lostFrom = field;
    const size_t lostTo = 3 * field;
    const size_t lost = lostTo - lostFrom;
    size_t finishing = 0;
    while (m_race.crossings[finishing].time != m_race.finish)
        ++finishing;
    ASSERT_GE(finishing, lostTo);
    const DWORD leader = m_race.crossings[finishing].transponder;
    size_t live = 0;
    size_t flag = 0;
    const auto play = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            for (; flag < m_race.flags.size() && m_race.flags[flag].time <= m_race.crossings[i].time;
                 ++flag) {
                if (m_race.flags[flag].kind == 2)
                    continue;
                PumpUntil([&] { return PassingRows(lapView) == live; },
                          "the crossings before a flag were not counted");
                ASSERT_NO_FATAL_FAILURE(ShowFlags(m_race.flags[flag].time, m_race.flags[flag].time + 1));
            }
            const bool missed = i >= lostFrom && i < lostTo;
            m_decoder->SetMuted(missed);
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
            live += missed ? 0 : 1;
        }
        m_decoder->SetMuted(false);
        PumpUntil([&] { return PassingRows(lapView) == live; }, "the live crossings were not counted");
    };
    ASSERT_NO_FATAL_FAILURE(play(0, finishing));
    PumpUntil([&] { return Decoders().GetRestoredPassings().size() == lost; },
              "the lost crossings were not offered");
    // The leader's last crossings and the next car's, each in a short life of the server.
    size_t played = finishing;
    for (size_t life = 0; life < outage.inShortLives; ++life, ++played) {
        ASSERT_NO_FATAL_FAILURE(ComeBack(Stop::Kill, lapWatcher, lapView, live, lost));
        ASSERT_NO_FATAL_FAILURE(play(played, played + 1));
    }
    // Those lives over, the restore comes before the rest of the field: what the short lives
    // stored counts as it would have live. Else the field comes home first.
    if (outage.inShortLives > 0) {
        ASSERT_NO_FATAL_FAILURE(ComeBack(Stop::Kill, lapWatcher, lapView, live, lost));
    } else {
        ASSERT_NO_FATAL_FAILURE(play(played, m_race.crossings.size()));
        played = m_race.crossings.size();
    }
    // Two laps short, the leader never completed the finish lap.
    EXPECT_EQ(FinishFlags(lapView), 0u) << RowsText(lapView);
    EXPECT_FALSE(m_finish->GetModel().IsFinished());
    if (outage.stop != Stop::None) {
        ASSERT_NO_FATAL_FAILURE(ComeBack(outage.stop, lapWatcher, lapView, live, lost));
    }
    if (outage.leftOut > 0) {
        std::vector<const CBasePassing*> others;
        for (const auto& passing : Decoders().GetRestoredPassings())
            if (passing->GetTransponderNr() != leader && others.size() < outage.leftOut)
                others.push_back(passing.get());
        ASSERT_EQ(others.size(), outage.leftOut);
        Decoders().DiscardPassings(others);
        PumpUntil([&] { return Decoders().GetRestoredPassings().size() == lost - outage.leftOut; },
                  "the passings left out are still offered");
        // The console takes them off its list at once; the decoder manager answers a question
        // only once it has handled what came before it, the leaving out among it.
        ASSERT_GE(m_console
                      .Ask(kWire, DMCommMessage::kModuleType, static_cast<DWORD>(m_server->GetPid()),
                           DMCommMessage::kDecodersAll, {})
                      .size(),
                  4u);
        ASSERT_NO_FATAL_FAILURE(ComeBack(Stop::Kill, lapWatcher, lapView, live, lost - outage.leftOut));
    }

    std::vector<const CBasePassing*> offered;
    for (const auto& passing : Decoders().GetRestoredPassings())
        offered.push_back(passing.get());
    for (const CBasePassing* passing : offered)
        Decoders().RestorePassing(passing);
    Decoders().Synchronize();
    live += offered.size();
    PumpUntil([&] { return PassingRows(lapView) == live; }, "the restored crossings are no lap rows");
    PumpUntil([&] { return m_finish->GetModel().IsFinished(); },
              "the restore did not arm the lap finish: " + RowsText(lapView));
    // The pause before the lap finish is a window timer of the dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_finish->GetLapTimer()->isActive(); }, 10000));
    PumpUntil([&] { return FinishFlags(lapView) == 1; },
              "no finish flag after the restore: " + RowsText(lapView));
    ASSERT_NO_FATAL_FAILURE(play(played, m_race.crossings.size()));
    EXPECT_EQ(FinishFlags(lapView), 1u) << RowsText(lapView);
    // Where the race without the gap had its chequered flag: just before the leader's crossing
    // that completed the last lap.
    QRVTIME flagTime = QRVTIME_NONE;
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (CAutoFinish::IsFinishFlag(row->GetFlags()))
            flagTime = row->GetPassingTime();
    EXPECT_EQ(flagTime, OnServerClock(AsKept(m_race.finish)) - CAutoFinish::kBeforePassing)
        << RowsText(lapView);
    if (outage.leftOut == 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectResultsAsScript(m_race.crossings.size()));
    }
    lapWatcher->Detach(lapView, 1);
}

TEST_F(AutoFinishRaceTest, PassingsRestoredAfterTheFieldCameHomeFinishTheRaceWhereItWouldHaveFinished) {
    RestoreAfterTheFieldCameHome({"the server running on"});
}

TEST_F(AutoFinishRaceTest, PassingsRestoredAfterARestartFinishTheRaceWhereItWouldHaveFinished) {
    RestoreAfterTheFieldCameHome({"an orderly stop and start", Stop::Orderly});
}

// The outages with kills: in place of the orderly stop; with passings left out and a second kill
// before the rest is restored; with the leader's and the next car's last crossings stored live in
// short lives of the server that kills end.
TEST_F(AutoFinishRaceTest, PassingsRestoredAfterAKillFinishTheRaceWhereItWouldHaveFinished) {
    RestoreAfterTheFieldCameHome({"a kill and a start", Stop::Kill});
}

TEST_F(AutoFinishRaceTest,
       PassingsRestoredAfterSomeWereLeftOutBetweenKillsFinishTheRaceWhereItWouldHaveFinished) {
    RestoreAfterTheFieldCameHome({"a kill, three passings left out, another kill", Stop::Kill, 3});
}

TEST_F(AutoFinishRaceTest,
       PassingsRestoredAfterTheLastCrossingsCameInShortLivesFinishTheRaceWhereItWouldHaveFinished) {
    RestoreAfterTheFieldCameHome(
        {"the last crossings of two cars in short lives between kills", Stop::None, 0, 2});
}

}  // namespace autofinishrace_test
