// The race timed end to end, shared by its test and its benchmark: the real timing server on a
// temporary program folder, the simulated decoder (a P3 decoder on a network, on the decoders' own
// port 5403 of a loopback address of its own) and this process as a console whose module holds a
// result-manager client and a decoder-manager client, as the operator's console does. The
// fixture makes the event, the run with the script's competitors and the decoder's finish line,
// starts the run, sets the time base and shows the script's flags; the decoder plays the race.
// A test or benchmark chooses its race by overriding RaceToRun.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "client/DMComm.h"
#include "client/DatafeedComm.h"
#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "client/RMView.h"
#include "client/tests/LapWatcher.h"
#include "common/TimeZones.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"
#include "tools/decodersim/SimRace.h"
#include "tools/decodersim/SimStation.h"

namespace simrace {

using namespace servertest;
using namespace decodersim;

constexpr WORD kWire = 0x30;
constexpr WORD kConsole = 0x31;
constexpr WORD kResultManagerType = 5;
constexpr DWORD kDecoderId = 0x00A51D02;
// The key the server gives the first decoder it meets, which the finish line names.
constexpr DWORD kDecoderKey = 1;

// A watcher of a view: a view asks the server for its rows once it has one.
class ViewWatcher : public CRMViewObserver {
public:
    void OnNotifyData(int, CRMView*) override {}
};

class DecoderJournal : public CDMCallback {
public:
    void OnDecoderSync(CDMDecoder* decoder) override {
        if (decoder->GetSyncByte() != 0)
            ++utcSyncs;
    }
    int utcSyncs = 0;
};

// The console module: the three clients, fed by the sender of each message.
class ConsoleModule : public CBaseModule {
public:
    ConsoleModule() : m_results(this), m_decoders(this), m_datafeed(this) { Slot() = this; }
    ~ConsoleModule() override {
        m_decoders.RemoveCallback(&journal);
        Slot() = nullptr;
    }
    static ConsoleModule*& Slot() {
        static ConsoleModule* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new ConsoleModule; }

    void OnInitialize() override {
        m_results.OnInitialize(1);
        m_decoders.AddCallback(&journal);
        m_decoders.OnInitialize();
        m_datafeed.OnInitialize([this](DWORD command) { datafeedNotices.push_back(command); });
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_results.OnModifyModule(moduleType, processId, computerAddress, running);
        m_decoders.OnModifyModule(moduleType, processId, computerAddress, running);
        m_datafeed.ModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetSourceType() == kResultManagerType)
            m_results.ProcessMessage(message);
        else if (message.GetSourceType() == DMCommMessage::kModuleType)
            m_decoders.ProcessMessage(message);
        else if (message.GetSourceType() == kDatafeedModuleType)
            m_datafeed.ProcessMessage(message);
        return nullptr;
    }
    CRMComm& Results() { return m_results; }
    CDMComm& Decoders() { return m_decoders; }
    CDatafeedComm& Datafeed() { return m_datafeed; }
    DecoderJournal journal;
    // What the datafeed told the console (DF_TIE_DETECTED).
    std::vector<DWORD> datafeedNotices;

private:
    CRMComm m_results;
    CDMComm m_decoders;
    CDatafeedComm m_datafeed;
};

class SimulatedRaceTest : public ::testing::Test {
protected:
    // A short race: six competitors, five laps.
    virtual RaceSettings RaceToRun() const {
        RaceSettings settings;
        settings.competitors = 6;
        settings.laps = 5;
        settings.seed = 11;
        return settings;
    }
    void SetUp() override {
        const RaceSettings settings = RaceToRun();
        m_race = MakeRace(settings);
        DecoderSettings decoder;
        decoder.decoderId = kDecoderId;
        std::string error;
        m_decoder = SimStation::ListenLoopback(decoder, SimStation::kP3Port, error);
        ASSERT_NE(m_decoder, nullptr) << error;
        m_decoder->SetClock(settings.green);

        WriteServerIni(Home(), std::string(kQuietDecoders) + "[DataManager]\r\nAcceptRemoteModules=1\r\n");
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << "[DecoderManager]\r\nPortCount=1\r\n[DecoderManager:Port0]\r\nType=1\r\nHostname="
            << platform::FormatIpv4(m_decoder->GetAddress()) << "\r\nTCPIPPort=" << SimStation::kP3Port
            << "\r\nOpened=1\r\nAutoReconnect=1\r\n[Timebase]\r\nMACAddress=" << kDecoderId << "\r\n";
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
    void TearDown() override {
        m_console.Stop();
        StopServer(m_server.get());
        servicetest::ServiceRegistry::Get().Reset();
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    CRMComm& Results() { return ConsoleModule::Slot()->Results(); }
    CDMComm& Decoders() { return ConsoleModule::Slot()->Decoders(); }
    CDatafeedComm& Datafeed() { return ConsoleModule::Slot()->Datafeed(); }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what << Diagnosis();
    }
    // What the decoder, the lap view and the server's logs say, for a failure's message.
    std::string Diagnosis() {
        const StationState state = m_decoder->State();
        std::string text = " (decoder: " + std::to_string(state.connections) + " connections, " +
                           std::to_string(state.sent) + " sent, " + std::to_string(state.counts.resent) +
                           " resent; lap views " + std::to_string(Results().GetLapViews().size()) + ")";
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                text += "\n" + entry.path().filename().string() + ":\n" + ReadText(entry.path());
        return text;
    }

    // The server on the program folder and the console connected to it, with the complete data
    // of both clients.
    void StartServer() {
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &port));
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(),
                            {servicetest::ServiceInformation<kWire>(),
                             MakeModuleInformation(0, kConsole, "Console", kerneltest::kKernelVersion,
                                                   servicetest::kModuleVersion, 1, &ConsoleModule::Create)}));
        PumpUntil(
            [] {
                return ConsoleModule::Slot() != nullptr && ConsoleModule::Slot()->Decoders().IsConnected();
            },
            "the decoder-manager client did not connect");
        PumpUntil([&] { return Results().GetDefaultTrack() != nullptr; },
                  "the result-manager data did not come");
    }

    // The decoder comes (again): it is the time base the settings name once the zone is set (the
    // server takes a time base from a console after every start), and its clock synchronises it.
    void BringUpDecoder() {
        PumpUntil([&] { return Decoders().DecoderFind(kDecoderId) != nullptr; }, "the decoder was not made");
        const int syncs = ConsoleModule::Slot()->journal.utcSyncs;
        DWORD zone = 0;
        for (const CTimeZoneEntry& entry : GetTimeZones())
            if (entry.utcOffset == 0) {
                zone = entry.index;
                break;
            }
        Decoders().TimebaseSetTimezone(0, zone);
        PumpUntil([&] { return ConsoleModule::Slot()->journal.utcSyncs > syncs; },
                  "the decoder was not synchronised");
    }

    // The event, the run with the script's competitors, the decoder's loop as the finish line,
    // the run started: a race unless the run type and flags say otherwise.
    void PrepareRace(BYTE runType = kRunTypeRace, WORD runFlags = kRunFlagsNew) {
        CRMComm& client = Results();
        CTrack* track = client.GetDefaultTrack();
        CBaseTimeline finish;
        finish.SetID(0);
        finish.SetFlags(0x01 | kTimelineLapCounter);
        finish.SetDescription("Finish");
        finish.SetDecoderID(kDecoderKey);
        finish.SetLoopID(0);
        // The line goes in the track's own wire form, from a module of the console connected
        // to the result manager.
        ASSERT_EQ(m_console
                      .Ask(kWire, kResultManagerType, static_cast<DWORD>(m_server->GetPid()),
                           DataMessage::kConnect, {1, 0, 0, 0})
                      .size(),
                  4u);
        CMessage timeline(DataMessage::kTimelineAdd, 0, 0, 0);
        timeline << track->GetID();
        finish.TimeLineToMessage(timeline);
        m_console.Send(
            kWire, kResultManagerType, static_cast<DWORD>(m_server->GetPid()),
            {{DataMessage::kTimelineAdd,
              std::vector<BYTE>(timeline.GetData(), timeline.GetData() + timeline.GetDataLength())}});

        CModifyEvent* event = client.EventGetNew();
        event->SetName("Simulated Meeting");
        event->SetTrackID(track->GetID());
        client.Synchronize();
        PumpUntil([&] { return FindEvent("Simulated Meeting") != nullptr; }, "the event did not come back");
        m_eventId = FindEvent("Simulated Meeting")->GetID();
        CModifyRun* newRun = client.RunGetNew();
        newRun->SetName("Final");
        newRun->SetEventID(m_eventId);
        newRun->SetRunType(runType);
        newRun->SetFlags(runFlags);
        client.Synchronize();
        PumpUntil([&] { return FindRun("Final") != nullptr; }, "the run did not come back");
        m_runId = FindRun("Final")->GetID();
        for (const SimCompetitor& fields : m_race.competitors) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(m_runId);
            competitor->SetNumber(fields.number);
            competitor->SetCarRegistration(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass("A");
            competitor->SetTransponder(0, fields.transponder);
        }
        client.Synchronize();
        PumpUntil(
            [&] {
                for (const SimCompetitor& fields : m_race.competitors)
                    if (client.CompetitorFindOnTx(m_runId, fields.transponder) == QRV_NO_ID)
                        return false;
                return true;
            },
            "the competitors did not come back");
        CRun* run = FindRun("Final");
        client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
        client.Synchronize();
        PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the run did not start");
    }

    // The run's lap view, followed by `laps` and loaded whole.
    void FollowLapView(LapWatcher& laps, CRMLapView** lapView) {
        *lapView = Results().CreateLapView(m_runId, 0);
        ASSERT_NE(*lapView, nullptr);
        laps.Attach(*lapView);
        PumpUntil([&] { return (*lapView)->HasAllRows(); }, "the lap rows did not load");
    }

    Cevent* FindEvent(const std::string& name) {
        for (Cevent* event = Results().EventGetHead(); event != nullptr; event = Results().EventGetNext())
            if (event->GetName() == name)
                return event;
        return nullptr;
    }
    CRun* FindRun(const std::string& name) {
        for (CRun* run = Results().RunGetHead(); run != nullptr; run = Results().RunGetNext())
            if (run->GetName() == name)
                return run;
        return nullptr;
    }

    // The script's flags up to `until`, as the operator shows them.
    void ShowFlags(QRVTIME from, QRVTIME until) {
        bool any = false;
        for (const RaceFlag& flag : m_race.flags) {
            if (flag.time < from || flag.time >= until)
                continue;
            CRMModifyLapViewRow* row = Results().LapViewRowGetNew(m_runId);
            ASSERT_NE(row, nullptr);
            row->SetFlagPassing();
            row->SetFlagState(flag.colour, flag.kind);
            row->SetPassingTime(flag.time);
            any = true;
        }
        if (any)
            Results().Synchronize();
    }

    void Play(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
    }

    // The results view's positions and laps equal the script's own standings.
    void ExpectResultsAsScript() {
        CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(results, nullptr);
        ViewWatcher board;
        board.Attach(results);
        const std::vector<Standing> standings = Standings(m_race, m_race.crossings.size());
        std::map<DWORD, std::string> numberOf;
        for (const SimCompetitor& competitor : m_race.competitors)
            numberOf[competitor.transponder] = competitor.number;
        auto cell = [&](const CRMViewRow* row, const char* name) {
            return results->CellFind(row, name)->GetText();
        };
        auto matches = [&] {
            if (results->IsWaitingForData() != 0 || results->GetRows().size() != standings.size())
                return false;
            for (const CRMViewRow* row : results->GetRows()) {
                const size_t at = static_cast<size_t>(std::atoi(cell(row, "lgHeader_Pos").c_str()));
                if (at < 1 || at > standings.size() ||
                    cell(row, "lgHeader_No") != numberOf[standings[at - 1].transponder] ||
                    cell(row, "lgHeader_Laps") != std::to_string(standings[at - 1].laps))
                    return false;
            }
            return true;
        };
        m_console.Callback().PumpUntil(matches);
        std::string shown;
        for (const CRMViewRow* row : results->GetRows())
            shown += " [" + cell(row, "lgHeader_Pos") + " #" + cell(row, "lgHeader_No") + " " +
                     cell(row, "lgHeader_Laps") + "]";
        std::string expected;
        for (size_t i = 0; i < standings.size(); ++i)
            expected += " [" + std::to_string(i + 1) + " #" + numberOf[standings[i].transponder] + " " +
                        std::to_string(standings[i].laps) + "]";
        EXPECT_TRUE(matches()) << "shown:" << shown << "\nexpected:" << expected;
        board.Detach(results, 0);
    }

    // The transponder rows of the run's lap view.
    size_t PassingRows(CRMLapView* lapView) {
        if (Results().GetLapViews().count(m_runId) == 0)
            return 0;  // gone with the link
        size_t count = 0;
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == 0 && !row->IsDeleted())
                ++count;
        return count;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<SimStation> m_decoder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
    SimRaceScript m_race;
    DWORD m_eventId = 0;
    DWORD m_runId = 0;
};

}  // namespace simrace
