// End to end: a result-manager client in a console process follows the real timing server's
// result manager. The console process (this test) hosts one module on the user-interface thread
// (the test thread while it pumps) that owns a CRMComm, as a console module does, and an
// observer that the module attaches before anything is connected.
//
// Order without sleeping: the client's edits come back as the result manager's relays, so the
// test pumps until the mirror shows them; nothing sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "client/RMCLiveObjects.h"
#include "client/RMComm.h"
#include "client/RMData.h"
#include "client/RMLapView.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseField.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace rmcomm_server_test {

using namespace servertest;
using namespace clienttest;

// Writes "<name> <kind>" for every after-call of a view; the view's structure call too.
class ViewJournal : public CRMViewObserver {
public:
    ViewJournal(std::string name, Journal* journal) : m_name(std::move(name)), m_journal(journal) {}
    void OnNotifyStructure(CRMView*) override { m_journal->push_back(m_name + " structure"); }
    void OnNotifyData(ENotifyKind kind, CRMView*) override {
        m_journal->push_back(m_name + " " + std::to_string(static_cast<int>(kind)));
    }

private:
    std::string m_name;
    Journal* m_journal;
};

class RMCommServerTest : public RMServerTest {
protected:
    // Starts a server on a new program folder and the console kernel with the client module, and
    // waits until the client's observer, attached before the kernel reports any module, has
    // heard of the complete data set.
    void Start() {
        ClientModule::EarlyObservers() = {&m_early};
        StartServerAndConsole(
            {ClientModule::Information()},
            [this] { return ClientModule::Slot() != nullptr && EarlyCount("early all data") == 1; },
            "the client's observer did not hear of the complete data set");
    }
    void TearDown() override {
        RMServerTest::TearDown();
        ClientModule::EarlyObservers().clear();
    }

    ClientModule& Module() { return *ClientModule::Slot(); }
    // How often the early observer's journal holds that entry.
    size_t EarlyCount(const std::string& entry) const {
        return std::count(m_earlyJournal.begin(), m_earlyJournal.end(), entry);
    }
    template <class T, class Next>
    T* FindByName(const std::string& name, T* head, Next next) {
        for (T* item = head; item != nullptr; item = next())
            if (item->GetName() == name)
                return item;
        return nullptr;
    }
    Cevent* FindEvent(const std::string& name) {
        return FindByName(name, Client().EventGetHead(), [&] { return Client().EventGetNext(); });
    }
    CRun* FindRun(const std::string& name) {
        return FindByName(name, Client().RunGetHead(), [&] { return Client().RunGetNext(); });
    }

    // An event of the default track and a race of three competitors (transponders 101 to 103),
    // started; the track's finish line counts the laps of decoder 1.
    void MakeRace(DWORD* runId) {
        CRMComm& client = Client();
        CTrack* track = client.GetDefaultTrack();
        AddFinishLine(Module(), track->GetID(), kDecoder);
        PumpUntil([&] { return client.GetDefaultTrack()->TimelineGetHead() != nullptr; },
                  "the finish line did not come back");

        CModifyEvent* event = client.EventGetNew();
        event->SetName("Race Event");
        event->SetTrackID(track->GetID());
        client.Synchronize();
        PumpUntil([&] { return FindEvent("Race Event") != nullptr; }, "the new event did not come back");
        CModifyRun* newRun = client.RunGetNew();
        newRun->SetName("Race");
        newRun->SetEventID(FindEvent("Race Event")->GetID());
        newRun->SetRunType(kRunTypeRace);
        client.Synchronize();
        PumpUntil([&] { return FindRun("Race") != nullptr; }, "the new run did not come back");
        *runId = FindRun("Race")->GetID();
        for (DWORD transponder : {DWORD{101}, DWORD{102}, DWORD{103}}) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(*runId);
            competitor->SetCarRegistration(std::to_string(transponder));
            competitor->SetNumber(std::to_string(transponder - 100));
            competitor->SetLastName("Driver " + std::to_string(transponder));
            competitor->SetTransponder(0, transponder);
        }
        client.Synchronize();
        PumpUntil([&] { return client.CompetitorFindOnTx(*runId, 103) != QRV_NO_ID; },
                  "the competitors did not come back");
        CRun* run = FindRun("Race");
        client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
        client.Synchronize();
        PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the run did not become active");
    }
    // A started console following a new server, a started race of three competitors and its lap
    // view with `log` attached. A photocell time (milliseconds) makes the track pair photocell
    // impulses with transponder passings: the time they wait for a partner and the separation.
    void StartRace(DWORD* runId, LapLog& log, CRMLapView** lapView, DWORD photocellMs = 0) {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(MakeRace(runId));
        if (photocellMs != 0) {
            CModifyTrack* track = Client().TrackGetModify(Client().GetDefaultTrack());
            ASSERT_NE(track, nullptr);
            track->SetPhotocellSeparation(photocellMs);
            track->SetPhotocellTimeout(photocellMs);
            Client().Synchronize();
            PumpUntil([&] { return Client().GetDefaultTrack()->GetPhotocellTimeout() == photocellMs; },
                      "the track's photocell settings did not come back");
        }
        ASSERT_NO_FATAL_FAILURE(OpenLapView(*runId, log, lapView));
    }
    void ExpectNoErrors() {
        std::vector<std::string> errors = m_console.Callback().Errors();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    // The run's lap view with `log` attached, once its rows have loaded.
    void OpenLapView(DWORD runId, LapLog& log, CRMLapView** lapView) {
        *lapView = Client().CreateLapView(runId, 0);
        ASSERT_NE(*lapView, nullptr);
        log.Attach(*lapView);
        PumpUntil([&] { return LapViewLost(runId) || (*lapView)->HasAllRows(); },
                  "the lap rows did not load");
        ASSERT_FALSE(LapViewLost(runId));
    }
    // A lost link deletes the lap view: every wait on one ends then.
    bool LapViewLost(DWORD runId) { return Client().GetLapViews().count(runId) == 0; }
    // The run's result view with `board` attached, once its rows have arrived.
    void OpenResults(DWORD runId, ViewJournal& board, CRMView** results) {
        *results = Client().CreateView("lgView_Results", 0, CParameters("UniqueID", runId), 0);
        ASSERT_NE(*results, nullptr);
        board.Attach(*results);
        PumpUntil([&] { return (*results)->IsWaitingForData() == 0; }, "the result view did not arrive");
    }
    // The laps that the results show for the competitor of `transponder`; "none" without his row.
    std::string Laps(CRMView* results, DWORD runId, DWORD transponder) {
        const CRMViewRow* row = results->RowFind(Client().CompetitorFindOnTx(runId, transponder));
        return row != nullptr ? results->CellFind(row, "lgHeader_Laps")->GetText() : std::string("none");
    }

    // Simulated passings of decoder 1, loop 2, for the active run: transponder, seconds after kStart.
    void Simulate(const std::vector<std::pair<DWORD, int>>& passings) {
        for (const auto& [transponder, second] : passings)
            QueueSimulated(transponder, kStart + second * kSecond);
        Client().SynchronizeSimulation();
    }
    void QueueSimulated(DWORD transponder, QRVTIME time) {
        CModifyPassing* passing = Client().SimulationGetNew();
        passing->SetTransponderNr(transponder);
        passing->SetDecoderID(kDecoder);
        passing->SetStatus(kLoop2);
        passing->SetDecoderRTCTime(time);
        passing->SetTimeOfDay(time);
    }

    static constexpr QRVTIME kSecond = 1000000;
    static constexpr QRVTIME kStart = 10 * 3600 * kSecond;
    static constexpr DWORD kDecoder = 1;
    // The transponder number of a simulated passing that the server takes as a photocell impulse.
    static constexpr DWORD kPhotocellImpulse = 9991;
    // A passing's status: loop 2 (the finish line takes any loop of its decoder).
    static constexpr BYTE kLoop2 = 2 << 1;

    Journal m_earlyJournal;
    LogObserver m_early{"early", &m_earlyJournal};
};

TEST_F(RMCommServerTest, ConnectsGetsAllDataAndTheViewNamesThenTellsObserversAttachedBeforeAndAfter) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(m_earlyJournal, (Journal{"early connect", "early all data"}));
    EXPECT_EQ(Client().IsConnected(), 1);

    // The result manager's catalogue.
    const std::vector<std::string>& names = Client().GetViewNames();
    EXPECT_EQ(names.size(), 26u);
    for (const char* name : {"lgView_Tracks", "lgView_Results", "lgView_MergeInfo"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // The mirror holds the server's defaults, as client objects pointing back at the data root.
    CTrack* track = Client().GetDefaultTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(dynamic_cast<CRMCTrack*>(track), nullptr);
    EXPECT_EQ(dynamic_cast<CRMCTrack*>(track)->GetRMData(), &Client().GetData());
    CRun* defaults = Client().GetDefaultRun();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(dynamic_cast<CRMCRun*>(defaults)->GetRMData(), &Client().GetData());
    EXPECT_NE(Client().EventFind(kCompetitorDatabaseID), nullptr);
    EXPECT_EQ(Client().GetActiveRun(), nullptr);

    // Attached now: all data at once.
    Journal late;
    LogObserver observer("late", &late);
    observer.Attach(&Client());
    EXPECT_EQ(late, (Journal{"late all data"}));
    observer.Detach(&Client());
}

TEST_F(RMCommServerTest, ActiveRunHoldsSimulatedPassingsAndAReconnectKeepsViewIdsAndNames) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRMComm& client = Client();

    // An event and its run, made through the client's own edits.
    CModifyEvent* event = client.EventGetNew();
    event->SetName("Night Race");
    event->SetTrackID(client.GetDefaultTrack()->GetID());
    client.Synchronize();
    PumpUntil([&] { return FindEvent("Night Race") != nullptr; }, "the new event did not come back");
    CModifyRun* newRun = client.RunGetNew();
    newRun->SetName("Heat 1");
    newRun->SetEventID(FindEvent("Night Race")->GetID());
    client.Synchronize();
    PumpUntil([&] { return FindRun("Heat 1") != nullptr; }, "the new run did not come back");
    CRun* run = FindRun("Heat 1");
    const std::string active = "early active " + Hex(run->GetID());

    // Simulated passings wait for an active run.
    for (DWORD transponder : {DWORD{101}, DWORD{102}, DWORD{103}})
        client.SimulationGetNew()->SetTransponderNr(transponder);
    client.SynchronizeSimulation();
    EXPECT_EQ(client.GetSimulationCount(), 3);

    client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
    client.Synchronize();
    PumpUntil([&] { return EarlyCount(active) == 1; }, "the observer did not hear of the active run");
    EXPECT_EQ(client.GetActiveRun(), run);
    EXPECT_EQ(client.GetSimulationCount(), 3) << "Synchronize sent the simulated passings";
    client.SynchronizeSimulation();
    EXPECT_EQ(client.GetSimulationCount(), 0);

    // A view and a lap view, then a changed custom field: the result manager drops its clients
    // and the client connects again on its own.
    const CParameters runParameters("UniqueID", run->GetID());
    CRMView* view = client.CreateView("lgView_Runs", 0, runParameters, 0);
    EXPECT_EQ(view->GetID(), 0u);
    EXPECT_NE(client.CreateLapView(run->GetID(), 0), nullptr);
    m_earlyJournal.clear();
    CModifyField* field = client.FieldGetModify(kFieldListEvents, 0);
    ASSERT_NE(field, nullptr);
    field->SetName("Clerk of the Course");
    client.Synchronize();
    PumpUntil([&] { return EarlyCount("early all data") == 1; }, "the client did not connect again");
    EXPECT_EQ(m_earlyJournal, (Journal{"early disconnect", "early connect", "early all data", active}));
    EXPECT_TRUE(client.GetViews().empty());
    EXPECT_TRUE(client.GetLapViews().empty());
    EXPECT_EQ(client.GetViewNames().size(), 52u) << "the names of the new connection are appended";
    EXPECT_EQ(client.FieldGetHead(kFieldListEvents, 0)->GetName(), "Clerk of the Course");
    EXPECT_EQ(client.CreateView("lgView_Runs", 0, runParameters, 0)->GetID(), 1u);

    // The run stops: the observer hears that no run is active.
    run = FindRun("Heat 1");
    ASSERT_NE(run, nullptr);
    client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
    client.Synchronize();
    PumpUntil([&] { return EarlyCount("early active none") == 1; }, "the observer did not hear the stop");
    EXPECT_EQ(client.GetActiveRun(), nullptr);
    ExpectNoErrors();
}

// The lap rows of a timed race follow the result table of the real server: the load, the
// operator's flag and manual passing coming back as rows once stored, live passings (simulated
// ones for the active run) in and out of sequence, and the deletion and assignment of passings.
// The results of the run follow the same passings.
TEST_F(RMCommServerTest, ALapViewAndTheResultsFollowTheRunsPassingsFlagsManualPassingsAndCorrections) {
    Journal journal;
    LapLog log("log", &journal);
    DWORD runId = 0;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartRace(&runId, log, &lapView));
    CRMComm& client = Client();
    auto lost = [&] { return LapViewLost(runId); };
    EXPECT_EQ(journal, (Journal{"log all "}));
    ViewJournal board("results", &journal);
    CRMView* results = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenResults(runId, board, &results));
    ASSERT_EQ(results->GetRowCount(), 3);

    // A flag and a manual passing come back as rows once the server stored them.
    CRMModifyLapViewRow* flag = client.LapViewRowGetNew(runId);
    ASSERT_NE(flag, nullptr);
    flag->SetFlagPassing();
    flag->SetFlagState(1, 0);
    flag->SetPassingTime(kStart);
    CRMModifyLapViewRow* manual = client.LapViewRowGetNew(runId);
    manual->SetManualPassing();
    manual->SetPassingTime(kStart + 5 * kSecond);
    client.Synchronize();
    EXPECT_TRUE(lapView->GetRows().empty()) << "nothing changes before the server answers";
    PumpUntil([&] { return lost() || lapView->GetRows().size() == 2; },
              "the flag and the manual passing did not come back");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    const CRMLapViewRow* flagRow = lapView->GetRows()[0];
    const CRMLapViewRow* manualRow = lapView->GetRows()[1];
    EXPECT_EQ(flagRow->GetRowKind(), 4);
    EXPECT_EQ(flagRow->GetFlagColour(), 1);
    EXPECT_EQ(flagRow->GetName(), CProgramContext::Translate("lgLabel_Green_Flag"));
    EXPECT_TRUE(manualRow->IsManual());
    EXPECT_EQ(manualRow->GetName(), CProgramContext::Translate("lgLabel_Unassigned_Manual"));
    const DWORD manualId = manualRow->GetID();

    // Live passings in sequence: one row each, in time order, and the results count the laps.
    Simulate({{101, 60}, {102, 62}, {103, 65}, {101, 120}});
    PumpUntil([&] { return lost() || lapView->GetRows().size() == 6; }, "the live passings did not come");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    auto laps = [&](DWORD transponder) { return Laps(results, runId, transponder); };
    PumpUntil([&] { return laps(101) == "1"; }, "the results did not count the lap");
    EXPECT_EQ(results->GetRows().front()->GetRowID(), client.CompetitorFindOnTx(runId, 101)) << "the leader";
    EXPECT_EQ(laps(102), "0");

    // A passing older than the newest one enters in time order at once; the server's replay
    // then counts it.
    journal.clear();
    Simulate({{102, 118}});
    PumpUntil([&] { return lost() || lapView->GetRows().size() == 7; }, "the late passing did not come");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    std::vector<QRVTIME> times;
    for (const CRMLapViewRow* row : lapView->GetRows())
        times.push_back(row->GetPassingTime());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << ::testing::PrintToString(times);
    EXPECT_EQ(lapView->GetRows()[5]->GetPassingTime(), kStart + 118 * kSecond);
    PumpUntil([&] { return laps(102) == "1"; }, "the late passing was not counted");

    // Corrections: the manual passing is given to the third competitor, the flag is deleted.
    CRMModifyLapViewRow* assign = client.LapViewRowGetModify(runId, *lapView->RowFind(manualId));
    ASSERT_NE(assign, nullptr);
    assign->SetTransponder(103);
    const DWORD flagId = lapView->GetRows()[0]->GetID();
    client.LapViewRowGetModify(runId, *lapView->RowFind(flagId))->SetDeleted(true);
    client.Synchronize();
    const DWORD third = client.CompetitorFindOnTx(runId, 103);
    PumpUntil(
        [&] {
            return lost() || (lapView->RowFind(flagId)->IsDeleted() &&
                              lapView->RowFind(manualId)->GetCompetitorID() == third);
        },
        "the corrections did not come back");
    ASSERT_FALSE(lost());
    EXPECT_NE(lapView->RowFind(manualId)->GetName(), CProgramContext::Translate("lgLabel_Unassigned_Manual"));

    log.Detach(lapView);
    board.Detach(results, 1);
    ExpectNoErrors();
}

// A photocell impulse gives a time without a competitor. Once it has waited its time out in the
// server's passing queue it stands alone in the time order; a transponder passing within the
// photocell separation claims it later: the photocell row leaves the time order and the
// competitor's row carries the impulse's time.
TEST_F(RMCommServerTest, APhotocellImpulseStandsAloneUntilATransponderPassingClaimsIt) {
    Journal journal;
    LapLog log("log", &journal);
    DWORD runId = 0;
    CRMLapView* lapView = nullptr;
    // One second of waiting for a partner, one second of separation.
    ASSERT_NO_FATAL_FAILURE(StartRace(&runId, log, &lapView, 1000));
    CRMComm& client = Client();
    auto lost = [&] { return LapViewLost(runId); };

    // The impulse waits for a partner out of the time order, then stands alone at its own time.
    const QRVTIME impulse = kStart + 60 * kSecond;
    QueueSimulated(kPhotocellImpulse, impulse);
    client.SynchronizeSimulation();
    PumpUntil([&] { return lost() || lapView->GetRowCount() == 1; }, "the photocell row did not come");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    PumpUntil([&] { return lost() || lapView->GetRows().size() == 1; },
              "the unpaired photocell row did not enter the time order");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    const CRMLapViewRow* photocell = lapView->GetRows()[0];
    const DWORD photocellId = photocell->GetID();
    EXPECT_TRUE(photocell->IsPhotoCell());
    EXPECT_EQ(photocell->GetPassingTime(), impulse);
    EXPECT_EQ(photocell->GetName(), CProgramContext::Translate("lgLabel_Unassigned_Photocell"));

    // Half a second later the first competitor passes.
    journal.clear();
    QueueSimulated(101, impulse + kSecond / 2);
    client.SynchronizeSimulation();
    const DWORD first = client.CompetitorFindOnTx(runId, 101);
    PumpUntil(
        [&] {
            return lost() || (lapView->GetRowCount() == 2 &&
                              lapView->RowFind(photocellId)->GetPassingTime() == QRVTIME_NONE);
        },
        "the transponder passing did not claim the photocell impulse");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    ASSERT_EQ(lapView->GetRows().size(), 1u) << ::testing::PrintToString(journal);
    const CRMLapViewRow* claimed = lapView->GetRows()[0];
    EXPECT_NE(claimed->GetID(), photocellId);
    EXPECT_EQ(claimed->GetCompetitorID(), first);
    EXPECT_EQ(claimed->GetPassingTime(), impulse + kSecond / 2);
    EXPECT_EQ(claimed->GetPhotocellTime(), impulse);
    EXPECT_EQ(lapView->RowFind(photocellId)->GetPhotocellTime(), impulse);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "log remove " + std::to_string(photocellId)),
              journal.end())
        << ::testing::PrintToString(journal);

    log.Detach(lapView);
    ExpectNoErrors();
}

// The operator clears the results of a stopped run: the server forgets its passings, the lap
// view of every console empties at once and stays empty through the server's replay, and the
// run timed again starts from nothing.
TEST_F(RMCommServerTest, ClearedResultsEmptyTheLapViewAndTheRunStartsOver) {
    Journal journal;
    LapLog log("log", &journal);
    DWORD runId = 0;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartRace(&runId, log, &lapView));
    CRMComm& client = Client();
    auto lost = [&] { return LapViewLost(runId); };
    CRMModifyLapViewRow* flag = client.LapViewRowGetNew(runId);
    flag->SetFlagPassing();
    flag->SetFlagState(1, 0);
    flag->SetPassingTime(kStart);
    client.Synchronize();
    Simulate({{101, 60}, {102, 62}, {101, 120}});
    PumpUntil([&] { return lost() || lapView->GetRowCount() == 4; }, "the passings did not come");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    Journal boardJournal;
    ViewJournal board("results", &boardJournal);
    CRMView* results = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenResults(runId, board, &results));
    auto laps = [&](DWORD transponder) { return Laps(results, runId, transponder); };
    PumpUntil([&] { return laps(101) == "1"; }, "the results did not count the lap");

    // Stopped, then cleared as the console's clear-results command does.
    CRun* run = FindRun("Race");
    client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
    client.Synchronize();
    PumpUntil(
        [&] { return client.GetActiveRun() == nullptr && (FindRun("Race")->GetFlags() & kRunFlagHasData); },
        "the run did not stop");
    journal.clear();
    run = FindRun("Race");
    client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagHasData));
    client.Synchronize();
    PumpUntil([&] { return lost() || lapView->GetRowCount() == 0; }, "the lap view was not emptied");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    // The stop's last row changes come by the lap-row stream, the stopped flags by the run's
    // record, so they may still arrive after the run shows stopped; the clear itself empties the
    // view at once, with no row removed or added before it.
    const auto clear = std::find(journal.begin(), journal.end(), "log clear");
    ASSERT_NE(clear, journal.end()) << ::testing::PrintToString(journal);
    for (auto entry = journal.begin(); entry != clear; ++entry)
        EXPECT_EQ(entry->rfind("log modify ", 0), 0u) << ::testing::PrintToString(journal);
    PumpUntil([&] { return laps(101) == "0"; }, "the results kept the cleared lap");
    EXPECT_EQ(lapView->GetRowCount(), 0) << "the replay brought cleared rows back";

    // Opened again, the lap view loads nothing from the server either.
    log.Detach(lapView);
    journal.clear();
    log.Attach(lapView);
    PumpUntil([&] { return lost() || !journal.empty(); }, "the lap rows did not load again");
    EXPECT_EQ(journal, (Journal{"log all "}));

    // Timed again, the run counts only what comes now.
    run = FindRun("Race");
    client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
    client.Synchronize();
    PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the run did not become active again");
    Simulate({{103, 300}});
    PumpUntil([&] { return lost() || lapView->GetRowCount() == 1; }, "the new passing did not come");
    ASSERT_FALSE(lost()) << ::testing::PrintToString(journal);
    EXPECT_EQ(lapView->GetRows().front()->GetCompetitorID(), client.CompetitorFindOnTx(runId, 103));
    EXPECT_EQ(laps(101), "0");

    log.Detach(lapView);
    board.Detach(results, 1);
    ExpectNoErrors();
}

TEST_F(RMCommServerTest, ViewsFollowTheServersCompetitorListAndResults) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRMComm& client = Client();
    CModifyEvent* event = client.EventGetNew();
    event->SetName("Night Race");
    event->SetTrackID(client.GetDefaultTrack()->GetID());
    client.Synchronize();
    PumpUntil([&] { return FindEvent("Night Race") != nullptr; }, "the new event did not come back");
    CModifyRun* newRun = client.RunGetNew();
    newRun->SetName("Heat 1");
    newRun->SetEventID(FindEvent("Night Race")->GetID());
    client.Synchronize();
    PumpUntil([&] { return FindRun("Heat 1") != nullptr; }, "the new run did not come back");
    const DWORD runId = FindRun("Heat 1")->GetID();

    // The competitor list of the run: attached, structured, all rows.
    Journal journal;
    ViewJournal list("list", &journal);
    CRMView* competitors = client.CreateView("lgView_Competitors", 0, CParameters("UniqueID", runId), 0);
    list.Attach(competitors);
    PumpUntil([&] { return competitors->IsWaitingForData() == 0; }, "the competitor view did not arrive");
    EXPECT_EQ(journal, (Journal{"list structure", "list 0"}));
    EXPECT_EQ(competitors->GetRowCount(), 0);
    ASSERT_GE(competitors->ColumnFind("lgHeader_Car_Transponders"), 0);
    competitors->SetSortColumn("lgHeader_No", 1);

    // Added, sorted by number.
    for (const auto& [number, name, transponder] :
         {std::tuple{"10", "Ten", DWORD{110}}, std::tuple{"9", "Nine", DWORD{109}}}) {
        CModifyCompetitor* competitor = client.CompetitorGetNew(runId);
        competitor->SetCarRegistration(number);
        competitor->SetNumber(number);
        competitor->SetLastName(name);
        competitor->SetTransponder(0, transponder);
    }
    client.Synchronize();
    PumpUntil([&] { return competitors->GetRowCount() == 2; }, "the competitors did not come into the view");
    auto cell = [](CRMView* view, const CRMViewRow* row, const char* name) {
        return view->CellFind(row, name)->GetText();
    };
    ASSERT_EQ(competitors->GetRows().size(), 2u);
    EXPECT_EQ(cell(competitors, competitors->GetRows()[0], "lgHeader_No"), "9");
    EXPECT_EQ(cell(competitors, competitors->GetRows()[1], "lgHeader_Car_Transponders"), "110");
    const DWORD nineId = client.CompetitorFind(runId, std::string("9"))->GetID();
    const DWORD tenId = client.CompetitorFind(runId, std::string("10"))->GetID();
    CRMViewRow* nine = competitors->RowFind(nineId);
    ASSERT_NE(nine, nullptr);

    // A second observer catches up at once and alone.
    journal.clear();
    ViewJournal second("second", &journal);
    second.Attach(competitors);
    EXPECT_EQ(journal, (Journal{"second structure", "second 0"}));

    // Modified in place, then removed.
    client.CompetitorGetModify(runId, nineId)->SetLastName("Niner");
    client.Synchronize();
    PumpUntil([&] { return cell(competitors, nine, "lgHeader_Last_Name") == "Niner"; }, "no modified row");
    EXPECT_EQ(competitors->RowFind(nineId), nine);
    client.CompetitorRemove(runId, tenId);
    client.Synchronize();
    PumpUntil([&] { return competitors->RowFind(tenId) == nullptr; }, "the removed competitor stayed");
    EXPECT_EQ(competitors->GetRows().size(), 1u);

    // The results of the run follow its competitors.
    ViewJournal board("results", &journal);
    CRMView* results = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenResults(runId, board, &results));
    ASSERT_EQ(results->GetRowCount(), 1);
    CRMViewRow* result = results->GetRows().back();
    EXPECT_EQ(cell(results, result, "lgHeader_Last_Name"), "Niner");
    EXPECT_EQ(cell(results, result, "lgHeader_TotalTm"), "-.---");
    client.CompetitorGetModify(runId, nineId)->SetLastName("Nine Again");
    client.Synchronize();
    PumpUntil([&] { return cell(results, result, "lgHeader_Last_Name") == "Nine Again"; },
              "the result row did not change");
    EXPECT_EQ(results->GetRows().back(), result) << "the result row changed in place";

    // Every observer detaches: the server is told and its answer ends the views.
    const DWORD listId = competitors->GetID();
    const DWORD resultsId = results->GetID();
    list.Detach(competitors, 1);
    second.Detach(competitors, 1);
    board.Detach(results, 1);
    PumpUntil([&] { return client.GetViews().count(listId) == 0 && client.GetViews().count(resultsId) == 0; },
              "the server did not end the views");
    ExpectNoErrors();
}

}  // namespace rmcomm_server_test
