// End to end: the result list and the tree of a console follow a real timing server through a
// scripted race. The console process (this test) hosts one module that owns a result-manager
// client; the test thread is the user-interface thread while it pumps. The event, its runs and
// merge and the competitors are made, changed and removed through the client's own edits, and the
// race's passings reach the server as simulated passings of the active run; every wait is for a
// mirrored change, with a deadline.
//
// TARVEX_SHOTS=DIR saves pictures of the list and the tree there (run under Xvfb with
// QT_QPA_PLATFORM=xcb to see them as a screen shows them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "client/RMView.h"
#include "client/tests/LapWatcher.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "server/shell/tests/RaceScript.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace result_controls_server_test {

using clienttest::ClientModule;

class ResultControlsServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTrack(servertest::kQuietDecoders));
    }
    void TearDown() override {
        m_list.reset();
        m_tree.reset();
        RMServerTest::TearDown();
    }

    // The server's module logs, for a failure's message.
    std::string ServerLog() const {
        std::string log;
        for (const auto& folder : {Home() / "Log", m_consoleFolder.Path() / "Log"})
            if (std::filesystem::exists(folder))
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    log +=
                        "\n" + entry.path().filename().string() + ":\n" + servertest::ReadText(entry.path());
        return log;
    }
    using RMServerTest::PumpUntil;
    void PumpUntil(const std::function<bool()>& done, const std::function<std::string()>& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what();
    }
    consoletest::ServerDataBuilder Data() { return {Client(), m_console}; }
    Cevent* FindEvent(const std::string& name) { return Data().FindEvent(name); }
    CRun* FindRun(const std::string& name) { return Data().FindRun(name); }
    CMerge* FindMerge(const std::string& name) { return Data().FindMerge(name); }
    std::string Cell(int item, int column) const {
        return m_list->GetModel()->index(item, column).data().toString().toStdString();
    }
    // One list column's texts, top to bottom.
    std::string Column(const std::string& caption) const {
        const int column = m_list->GetModel()->FindListColumnByCaption(caption);
        std::string texts;
        for (int item = 0; column >= 0 && item < m_list->GetItemCount(); ++item)
            texts += (item > 0 ? " " : "") + Cell(item, column);
        return texts;
    }
    std::string Dump() const {
        std::string text;
        for (int column = 0; column < m_list->GetModel()->columnCount(); ++column) {
            text +=
                "\n" + m_list->GetModel()->headerData(column, Qt::Horizontal).toString().toStdString() + ":";
            for (int item = 0; item < m_list->GetItemCount(); ++item)
                text += " [" + Cell(item, column) + "]";
        }
        return text;
    }
    // The race's crossings as simulated passings of the active run, loop 2 of the script's decoder.
    void Simulate(const std::vector<racescript::Crossing>& crossings) {
        for (const racescript::Crossing& crossing : crossings) {
            CModifyPassing* passing = Client().SimulationGetNew();
            passing->SetTransponderNr(crossing.transponder);
            passing->SetDecoderID(racescript::kDecoderKey);
            passing->SetStatus(kLoop2);
            const QRVTIME time = racescript::kGreen + crossing.second * racescript::kSecond;
            passing->SetDecoderRTCTime(time);
            passing->SetTimeOfDay(time);
        }
        Client().SynchronizeSimulation();
    }
    // One column's text of each competitor, by last name: "Ahlberg=2 Brenner=2 Castell=1".
    std::string ByName(const std::string& caption) const {
        const int name = m_list->GetModel()->FindListColumnByCaption("Last Name");
        const int column = m_list->GetModel()->FindListColumnByCaption(caption);
        std::vector<std::string> texts;
        for (int item = 0; name >= 0 && column >= 0 && item < m_list->GetItemCount(); ++item)
            texts.push_back(Cell(item, name) + "=" + Cell(item, column));
        std::sort(texts.begin(), texts.end());
        std::string joined;
        for (const std::string& text : texts)
            joined += (joined.empty() ? "" : " ") + text;
        return joined;
    }
    void Shot(QWidget& widget, const char* name) {
        if (const char* folder = std::getenv("TARVEX_SHOTS")) {
            widget.repaint();
            widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name);
        }
    }

    // A meeting on the default track: the event with a group, two runs of the group (the race
    // with the script's competitors) and a merge of the event.
    void PrepareMeeting() {
        CRMComm& client = Client();
        const DWORD trackId = client.GetDefaultTrack()->GetID();
        // The console has no track editor yet: the line goes to the server as its edit would.
        clienttest::AddFinishLine(*ClientModule::Slot(), trackId, racescript::kDecoderKey);
        PumpUntil([&] { return client.GetDefaultTrack()->TimelineFind(0) != nullptr; }, "no finish line");
        const DWORD eventId = Data().AddEvent("Spring Meeting", QRV_NO_ID);
        const DWORD groupId = Data().AddEvent("Juniors", eventId);
        struct NewRun {
            const char* name;
            BYTE type;
            DWORD start;
        };
        for (const NewRun& fields :
             {NewRun{"Qualifying", kRunTypeQualifying, 9 * 3600}, NewRun{"Final", kRunTypeRace, 10 * 3600}}) {
            CModifyRun* run = client.RunGetNew();
            run->SetName(fields.name);
            run->SetEventID(groupId);
            run->SetRunType(fields.type);
            run->SetDate(fields.start);
            run->SetFlags(kRunFlagCountDuringYellow);
        }
        CModifyMerge* merge = client.MergeGetNew();
        merge->SetName("Overall");
        merge->SetEventID(eventId);
        client.Synchronize();
        PumpUntil(
            [&] {
                return FindRun("Final") != nullptr && FindRun("Qualifying") != nullptr &&
                       FindMerge("Overall") != nullptr;
            },
            "the runs and the merge did not come back");
        m_runId = FindRun("Final")->GetID();
        for (const racescript::Competitor& fields : racescript::Competitors()) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(m_runId);
            competitor->SetNumber(fields.number);
            competitor->SetCarRegistration(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass("A");
            competitor->SetTransponder(0, fields.transponder);
        }
        client.Synchronize();
        PumpUntil([&] { return client.CompetitorGetCount(m_runId) == 3; },
                  "the competitors did not come back");
    }

    // A passing's status: loop 2 (the finish line takes any loop of its decoder).
    static constexpr BYTE kLoop2 = 2 << 1;

    DWORD m_runId = 0;
    std::unique_ptr<CRMListCtrl> m_list;
    std::unique_ptr<CRMTreeCtrl> m_tree;
};

TEST_F(ResultControlsServerTest, TheTreeAndTheResultListFollowARaceLive) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    CRMComm& client = Client();

    // The tree of everything, the race selected before the tree was filled.
    m_tree = std::make_unique<CRMTreeCtrl>();
    m_tree->SetRMComm(&client);
    ASSERT_TRUE(m_tree->SetTreeImages(10087));
    EXPECT_EQ(m_tree->GetImageList().GetImageCount(), 17);
    m_tree->Initialize(true, true, false, true);
    m_tree->Show(true, true);
    m_tree->SelectRun(m_runId);
    m_tree->Connect(true);
    m_tree->resize(320, 260);
    m_tree->show();
    EXPECT_EQ(m_tree->GetSelectedRun(), m_runId);
    EXPECT_EQ(m_tree->GetSelectedEvent(), FindEvent("Juniors")->GetID());
    const QModelIndex group = m_tree->GetTreeItem(FindEvent("Juniors")->GetID());
    ASSERT_TRUE(group.isValid());
    EXPECT_EQ(group.parent(), m_tree->GetTreeItem(FindEvent("Spring Meeting")->GetID()));
    EXPECT_EQ(m_tree->GetModel()->rowCount(group), 2);

    // The results of the race, sorted by position.
    m_list = std::make_unique<CRMListCtrl>();
    m_list->SetRMComm(&client);
    m_list->SetSortColumn("lgHeader_Pos", 1);
    m_list->Connect("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
    m_list->resize(900, 220);
    m_list->show();
    PumpUntil([&] { return m_list->GetItemCount() == 3; }, "the result list did not fill");
    EXPECT_GE(m_list->GetModel()->columnCount(), 5);

    // Started: the tree shows the run as being timed.
    client.RunGetModify(client.RunFind(m_runId))
        ->SetFlags(static_cast<WORD>(client.RunFind(m_runId)->GetFlags() | kRunFlagRunning));
    client.Synchronize();
    PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the race did not start");
    EXPECT_EQ(m_tree->GetTreeItem(m_runId).data(Qt::DecorationRole).value<QImage>(),
              m_tree->GetImageList().GetImage(CRMTreeModel::RunImage(kRunFlagRunning, kRunTypeRace)));

    PumpUntil([&] { return Column("Last Name").size() == std::string("Ahlberg Brenner Castell").size(); },
              [&] { return "the result rows are not all there: " + Dump(); });
    const auto itemOf = [&](const std::string& lastName) {
        for (int item = 0; item < m_list->GetItemCount(); ++item)
            if (Cell(item, m_list->GetModel()->FindListColumnByCaption("Last Name")) == lastName)
                return item;
        return -1;
    };
    // The operator follows Castell, last after the script; only that row stays selected wherever
    // the results move it.
    const auto onlyCastellSelected = [&](DWORD castellRow) {
        for (int item = 0; item < m_list->GetItemCount(); ++item)
            EXPECT_EQ(m_list->selectionModel()->isRowSelected(item, QModelIndex()),
                      m_list->RowGetID(item) == castellRow)
                << "only Castell's row stays selected, wherever it went" << Dump();
    };
    ASSERT_GE(itemOf("Castell"), 0) << Dump();
    m_list->selectionModel()->select(m_list->GetModel()->index(itemOf("Castell"), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const DWORD castellRow = m_list->RowGetID(itemOf("Castell"));

    // The green flag, given as the operator gives it in the passing list: the laps count from it.
    LapWatcher passingList;
    ASSERT_NO_FATAL_FAILURE(GiveGreenFlag(client, m_runId, racescript::kGreen, passingList));

    // The scripted race, in two parts: the laps are counted as the passings arrive.
    const std::vector<racescript::Crossing>& script = racescript::Crossings();
    Simulate({script.begin(), script.begin() + 4});
    PumpUntil([&] { return ByName("Laps") == "Ahlberg=1 Brenner=0 Castell=0"; },
              [&] { return "the first lap was not counted: " + Dump() + ServerLog(); });
    EXPECT_EQ(Cell(0, m_list->GetModel()->FindListColumnByCaption("Last Name")), "Ahlberg") << Dump();
    onlyCastellSelected(castellRow);
    Simulate({script.begin() + 4, script.end()});
    PumpUntil(
        [&] {
            return Column("Last Name") == "Ahlberg Brenner Castell" &&
                   ByName("Laps") == "Ahlberg=2 Brenner=2 Castell=1";
        },
        [&] { return "the script's result did not come: " + Dump() + ServerLog(); });
    EXPECT_EQ(Column("Pos"), "1 2 3") << Dump();
    onlyCastellSelected(castellRow);

    // Castell's late charge: two quick laps take the lead; the selection moves with the row.
    Simulate({{103, 195}, {103, 240}});
    PumpUntil([&] { return Column("Last Name") == "Castell Ahlberg Brenner"; },
              [&] { return "Castell did not take the lead: " + Dump(); });
    EXPECT_EQ(ByName("Laps"), "Ahlberg=2 Brenner=2 Castell=3") << Dump();
    EXPECT_EQ(Column("Pos"), "1 2 3") << Dump();
    onlyCastellSelected(castellRow);

    // The server's changes to the race's competitors: renamed, added late, removed.
    const DWORD castellId = client.CompetitorFindOnTx(m_runId, racescript::Competitors()[2].transponder);
    const DWORD ahlbergId = client.CompetitorFindOnTx(m_runId, racescript::Competitors()[0].transponder);
    client.CompetitorGetModify(m_runId, castellId)->SetLastName("Castell-Roy");
    CModifyCompetitor* late = client.CompetitorGetNew(m_runId);
    late->SetNumber("44");
    late->SetCarRegistration("44");
    late->SetLastName("Dalberg");
    late->SetClass("A");
    late->SetTransponder(0, 104);
    client.CompetitorRemove(m_runId, ahlbergId);
    client.Synchronize();
    ASSERT_NO_FATAL_FAILURE(PumpUntil(
        [&] {
            const std::string names = Column("Last Name");
            return m_list->GetItemCount() == 3 && names.find("Castell-Roy") != std::string::npos &&
                   names.find("Dalberg") != std::string::npos && names.find("Ahlberg") == std::string::npos;
        },
        [&] {
            return "the list did not follow the server: " + Dump() +
                   (client.IsConnected() ? "" : " (the client lost the server)") + ServerLog();
        }));
    onlyCastellSelected(castellRow);

    // The operator renames the race in the tree; the new name comes back from the server.
    ASSERT_TRUE(m_tree->GetModel()->BeginLabelEdit(m_tree->GetTreeItem(m_runId)));
    m_tree->GetModel()->EndLabelEdit(m_tree->GetTreeItem(m_runId), "Final A", false);
    PumpUntil([&] { return m_tree->GetTreeItem(m_runId).data().toString().endsWith("Final A"); },
              "the new name did not come back");
    EXPECT_EQ(m_tree->GetSelectedRun(), m_runId);

    m_tree->expandAll();
    Shot(*m_tree, "x1-tree.png");
    Shot(*m_list, "x1-results.png");

    // Detached, the view is given back to the server.
    const DWORD viewId = m_list->GetView()->GetID();
    m_list->Disconnect();
    PumpUntil([&] { return client.GetViews().count(viewId) == 0; }, "the server did not end the view");
    EXPECT_EQ(m_list->GetItemCount(), 0);
    Shot(*m_list, "x1-results-empty.png");
    std::vector<std::string> errors = m_console.Callback().Errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace result_controls_server_test
