// The race timed end to end, shared by its test and its benchmark: the real timing server on a
// temporary program folder, the simulated decoder (a P3 decoder on a network, on the decoders' own
// port 5403 of a loopback address of its own, or a P98 decoder at the far end of a pseudo-terminal
// serial line that the server opens as its COM5) and this process as a console whose module holds
// a result-manager client and a decoder-manager client, as the operator's console does. The
// fixture makes the event, the run with the script's competitors and the decoder's finish line,
// starts the run, sets the time base and shows the script's flags; the decoder plays the race.
// A test or benchmark chooses its race by overriding RaceToRun, its decoder by overriding
// DecoderProtocol.
//
// The checks compare what the server shows with the script's own calculations: the results
// view's positions, laps and gaps (Standings), the lap chart view (LapChart), every lap row of the
// lap-row stream, and the passings the server stored.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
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
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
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
constexpr WORD kDataManagerType = 4;
constexpr WORD kResultManagerType = 5;
constexpr DWORD kDecoderId = 0x00A51D02;
// A P98 decoder is known by its small number; the server's serial port it is on.
constexpr int kDecoderNumber = 3;
constexpr int kSerialPort = 5;
constexpr int kFlagRowKind = 4;
// The key the server gives the first decoder it meets, which the finish line names.
constexpr DWORD kDecoderKey = 1;

// A watcher of a view: a view asks the server for its rows once it has one.
class ViewWatcher : public CRMViewObserver {
public:
    void OnNotifyData(ENotifyKind, CRMView*) override {}
};

// The console module: the three clients, fed by the sender of each message.
class ConsoleModule : public CBaseModule {
public:
    ConsoleModule() : m_results(this), m_decoders(this), m_datafeed(this) { Slot() = this; }
    ~ConsoleModule() override { Slot() = nullptr; }
    static ConsoleModule*& Slot() {
        static ConsoleModule* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new ConsoleModule; }

    void OnInitialize() override {
        m_results.OnInitialize(1);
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
    // What the datafeed told the console (DF_TIE_DETECTED).
    std::vector<DWORD> datafeedNotices;

private:
    CRMComm m_results;
    CDMComm m_decoders;
    CDatafeedComm m_datafeed;
};

class SimulatedRaceTest : public ::testing::Test {
protected:
    // A short race: six competitors, six laps of about ten seconds, so that the slowest are
    // lapped.
    virtual RaceSettings RaceToRun() const {
        RaceSettings settings;
        settings.competitors = 6;
        settings.laps = 6;
        settings.baseLap = 10 * kSecond;
        settings.seed = 11;
        return settings;
    }
    // The group of the meeting the run is made in; empty: the run is the meeting's own.
    virtual std::string RaceGroup() const { return {}; }
    virtual Protocol DecoderProtocol() const { return Protocol::kP3; }
    virtual bool DecoderHasGPS() const { return true; }
    // How the server's decoder list names the decoder: by the id it reports, also on a P98 line.
    DWORD DecoderOnServer() const { return kDecoderId; }
    // The decoder UDP service's section of Server.ini: by default it sends no datagram.
    virtual std::string DecoderUDPLines() const { return kQuietDecoders; }
    // The server program: the build's TarvexServer unless a test needs another.
    virtual const char* ServerProgram() const { return TARVEX_SERVER; }
    // The decoder's clock before the server first hears it: by default held at the script's
    // green flag.
    virtual void SetDecoderClock(SimStation& decoder, const RaceSettings& settings) const {
        decoder.SetClock(settings.green);
    }

    void SetUp() override {
        const RaceSettings settings = RaceToRun();
        m_race = MakeRace(settings);
        DecoderSettings decoder;
        decoder.protocol = DecoderProtocol();
        decoder.decoderId = kDecoderId;
        decoder.decoderNumber = kDecoderNumber;
        decoder.gps = DecoderHasGPS();
        std::string error;
        if (decoder.protocol == Protocol::kP3)
            m_decoder = SimStation::ListenLoopback(decoder, SimStation::kP3Port, error);
        else
            m_decoder = SimStation::OpenSerialLine(decoder, error);
        ASSERT_NE(m_decoder, nullptr) << error;
        SetDecoderClock(*m_decoder, settings);

        // The decoder's port, opened as the operator left it.
        std::string port = "[DecoderManager]\r\nPortCount=1\r\n[DecoderManager:Port0]\r\n";
        std::string serialPorts;
        if (decoder.protocol == Protocol::kP3) {
            port += "Type=1\r\nHostname=" + platform::FormatIpv4(m_decoder->GetAddress()) +
                    "\r\nTCPIPPort=" + std::to_string(SimStation::kP3Port) + "\r\n";
        } else {
            port +=
                "Type=0\r\nRS232Port=" + std::to_string(kSerialPort) + "\r\nBaudrate=9600\r\nP98Mode=1\r\n";
            serialPorts =
                "[SerialPorts]\r\nCOM" + std::to_string(kSerialPort) + "=" + m_decoder->LineName() + "\r\n";
        }
        WriteServerIni(Home(),
                       DecoderUDPLines() + serialPorts + "[DataManager]\r\nAcceptRemoteModules=1\r\n");
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << port << "Opened=1\r\nAutoReconnect=1\r\n[Timebase]\r\nMACAddress=" << DecoderOnServer()
            << "\r\n";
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
                           " resent; lap views " + std::to_string(Results().GetLapViews().size()) + "; ports";
        for (CDMPort* port = Decoders().PortGetHead(); port != nullptr; port = Decoders().PortGetNext())
            text +=
                " type " + std::to_string(port->GetType()) + (port->GetOpened() != 0 ? " open" : " closed");
        text += ")";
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
        ASSERT_NO_FATAL_FAILURE(
            servertest::StartServer(*m_server, Home(), m_folder.Path(), &port, ServerProgram()));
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

    // The decoder comes (again): it is the time base the settings name (the server takes it when
    // it hears the decoder, and the console's zone keeps it), and its clock synchronises it. The
    // waits read the decoder's state in the mirror, never a count of events: a synchronisation
    // that came before the wait began counts as well as one that comes later.
    void BringUpDecoder() {
        PumpUntil([&] { return Decoders().DecoderFind(DecoderOnServer()) != nullptr; },
                  "the decoder was not made");
        // The zone goes with the timebase the mirror holds: one sent before the server's news of
        // the timebase arrived would remove it.
        PumpUntil([&] { return Decoders().GetTimebaseDecoder() == DecoderOnServer(); },
                  "the decoder was not taken as the time base");
        DWORD zone = 0;
        for (const CTimeZoneEntry& entry : GetTimeZones())
            if (entry.utcOffset == 0) {
                zone = entry.index;
                break;
            }
        Decoders().TimebaseSetTimezone(0, zone);
        // The decoder manager answers a question only after it has taken the time base: by the
        // answer, the mirror holds what taking it did (a reset of the decoder's synchronisation),
        // and what it shows from then on is the state after the time base.
        ASSERT_GE(m_console
                      .Ask(kWire, DMCommMessage::kModuleType, static_cast<DWORD>(m_server->GetPid()),
                           DMCommMessage::kDecodersAll, {})
                      .size(),
                  4u);
        ASSERT_NO_FATAL_FAILURE(WaitUntilDecoderSynchronised());
    }

    // The decoder's clock as the console mirrors it: on UTC for the P3 decoder with GPS; for a
    // decoder without UTC, the offset the server measured when it asked the decoder's time, which
    // puts its passings on the computer's clock.
    void WaitUntilDecoderSynchronised() {
        auto decoder = [&] { return Decoders().DecoderFind(DecoderOnServer()); };
        if (DecoderProtocol() == Protocol::kP3 && DecoderHasGPS()) {
            PumpUntil([&] { return decoder() != nullptr && decoder()->GetSyncByte() != 0; },
                      "the decoder was not synchronised");
            return;
        }
        // A P98 decoder that reports GPS synchronised is on UTC from that status on (its clock
        // answers carry no UTC time), with no offset to measure.
        PumpUntil(
            [&] {
                return decoder() != nullptr && ((decoder()->GetGpsState() & kDecoderGpsSynchronised) != 0 ||
                                                decoder()->GetSyncTime(2) != 0);
            },
            "the decoder's clock was not measured");
        m_clockOffset = decoder()->GetSyncTime(2);
    }

    // A time of the script on the server's clock.
    QRVTIME OnServerClock(QRVTIME time) const {
        return static_cast<QRVTIME>(static_cast<UINT64>(time) + static_cast<UINT64>(m_clockOffset));
    }

    // The event, the run with the script's competitors, the decoder's loop as the finish line,
    // the run started: a race unless the run type and flags say otherwise.
    // The run "Final" started with the script's competitors (see PrepareMeeting).
    void PrepareRace(BYTE runType = kRunTypeRace, WORD runFlags = kRunFlagsNew) {
        ASSERT_NO_FATAL_FAILURE(PrepareMeeting(runType, runFlags));
        CRMComm& client = Results();
        CRun* run = FindRun("Final");
        client.RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
        client.Synchronize();
        PumpUntil([&] { return client.GetActiveRun() != nullptr; }, "the run did not start");
    }

    // The meeting "Simulated Meeting" and its run "Final" (in the group RaceGroup() names, if
    // any) with the script's competitors, not started; the decoder's loop is the finish line.
    void PrepareMeeting(BYTE runType = kRunTypeRace, WORD runFlags = kRunFlagsNew) {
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
        DWORD runEvent = m_eventId;
        if (const std::string groupName = RaceGroup(); !groupName.empty()) {
            CModifyEvent* group = client.EventGetNew();
            group->SetName(groupName);
            group->SetTrackID(track->GetID());
            group->SetParentEventID(m_eventId);
            client.Synchronize();
            PumpUntil([&] { return FindEvent(groupName) != nullptr; }, "the group did not come back");
            runEvent = FindEvent(groupName)->GetID();
        }
        CModifyRun* newRun = client.RunGetNew();
        newRun->SetName("Final");
        newRun->SetEventID(runEvent);
        newRun->SetRunType(runType);
        newRun->SetFlags(runFlags);
        client.Synchronize();
        PumpUntil([&] { return FindRun("Final") != nullptr && FindRun("Final")->GetEvent() != nullptr; },
                  "the run did not come back");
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
    }

    // The run's lap view, followed by `laps` and loaded whole.
    void FollowLapView(LapWatcher& laps, CRMLapView** lapView) {
        *lapView = Results().CreateLapView(m_runId, 0);
        ASSERT_NE(*lapView, nullptr);
        laps.Attach(*lapView);
        PumpUntil([&] { return (*lapView)->HasAllRows(); }, "the lap rows did not load");
    }

    // The whole script raced: the decoder up, the run prepared, every crossing counted as a lap row.
    void RaceWholeScript(BYTE runType = kRunTypeRace) {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace(runType));
        ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
    }

    // The whole script played in order, flags and all, until every crossing is a lap row.
    void PlayWholeRace() {
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, m_race.crossings.size()));
        PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); },
                  "the race was not counted");
        laps.Detach(lapView, 0);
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
            row->SetPassingTime(OnServerClock(flag.time));
            any = true;
        }
        if (any)
            Results().Synchronize();
    }

    void Play(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
    }

    // Crossings `from` to `to` of the script as they happen, the script's flags in between as the
    // operator shows them: a flag once the crossings before it are lap rows, the next crossing
    // once the flag is one (a flag at the time of a crossing goes first), so that the server
    // computes the race live, in order. After the last crossing of the race the rest of the
    // flags follow.
    void PlayInOrder(CRMLapView* lapView, size_t from, size_t to) {
        auto showFlagsUntil = [&](QRVTIME until, size_t counted) {
            for (; m_flagsShown < m_race.flags.size() && m_race.flags[m_flagsShown].time <= until;
                 ++m_flagsShown) {
                PumpUntil([&] { return PassingRows(lapView) == counted; },
                          "the crossings before a flag were not counted");
                ASSERT_NO_FATAL_FAILURE(
                    ShowFlags(m_race.flags[m_flagsShown].time, m_race.flags[m_flagsShown].time + 1));
                PumpUntil([&] { return FlagRows(lapView) == m_flagsShown + 1 - m_flagsNeverGiven; },
                          "flag " + std::to_string(m_flagsShown) + " was not shown: " + RowsText(lapView));
            }
        };
        for (size_t i = from; i < to; ++i) {
            ASSERT_NO_FATAL_FAILURE(showFlagsUntil(m_race.crossings[i].time, i));
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
        }
        if (to == m_race.crossings.size()) {
            ASSERT_NO_FATAL_FAILURE(showFlagsUntil(m_race.finish, to));
        }
    }

    // The results view's positions, laps and gaps equal the script's own standings. The gap to
    // the competitor ahead and the difference to the leader are the times between the last
    // crossings on the same lap count, or else the laps between them; the difference of a lapped
    // competitor adds its time behind the first on its lap count, as the view codes it (laps in
    // the top 16 bits, a time in the rest).
    void ExpectResultsAsScript(size_t played) {
        CRMView* results = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(results, nullptr);
        ViewWatcher board;
        board.Attach(results);
        const std::vector<Standing> standings = Standings(m_race, played);
        std::vector<INT64> gaps(standings.size(), 0);
        std::vector<INT64> diffs(standings.size(), 0);
        auto laps = [](int count) { return static_cast<INT64>(static_cast<UINT64>(count) << 48); };
        size_t firstOnLaps = 0;
        for (size_t i = 1; i < standings.size(); ++i) {
            const Standing& ahead = standings[i - 1];
            const Standing& own = standings[i];
            if (own.laps != ahead.laps)
                firstOnLaps = i;
            gaps[i] = own.laps < ahead.laps ? laps(ahead.laps - own.laps)
                                            : AsKept(own.lastCrossing) - AsKept(ahead.lastCrossing);
            diffs[i] = laps(standings[0].laps - own.laps) +
                       (AsKept(own.lastCrossing) - AsKept(standings[firstOnLaps].lastCrossing));
        }
        std::map<DWORD, std::string> numberOf;
        for (const SimCompetitor& competitor : m_race.competitors)
            numberOf[competitor.transponder] = competitor.number;
        auto cell = [&](const CRMViewRow* row, const char* name) { return results->CellFind(row, name); };
        auto matches = [&] {
            if (results->IsWaitingForData() != 0 || results->GetRows().size() != standings.size())
                return false;
            for (const CRMViewRow* row : results->GetRows()) {
                const size_t at =
                    static_cast<size_t>(std::atoi(cell(row, "lgHeader_Pos")->GetText().c_str()));
                if (at < 1 || at > standings.size() ||
                    cell(row, "lgHeader_No")->GetText() != numberOf[standings[at - 1].transponder] ||
                    cell(row, "lgHeader_Laps")->GetText() != std::to_string(standings[at - 1].laps) ||
                    cell(row, "lgHeader_Gap")->GetTime() != gaps[at - 1] ||
                    cell(row, "lgHeader_Diff")->GetTime() != diffs[at - 1])
                    return false;
            }
            return true;
        };
        m_console.Callback().PumpUntil(matches);
        std::string shown;
        for (const CRMViewRow* row : results->GetRows())
            shown += " [" + cell(row, "lgHeader_Pos")->GetText() + " #" +
                     cell(row, "lgHeader_No")->GetText() + " " + cell(row, "lgHeader_Laps")->GetText() + " " +
                     cell(row, "lgHeader_Gap")->GetText() + " " + cell(row, "lgHeader_Diff")->GetText() + "]";
        std::string expected;
        for (size_t i = 0; i < standings.size(); ++i)
            expected += " [" + std::to_string(i + 1) + " #" + numberOf[standings[i].transponder] + " " +
                        std::to_string(standings[i].laps) + " " + GapToString(gaps[i], true, true, 3) + " " +
                        GapToString(diffs[i], true, true, 3) + "]";
        EXPECT_TRUE(matches()) << "shown:" << shown << "\nexpected:" << expected;
        board.Detach(results, 1);
    }

    // The lap chart view equals the script's after the first `played` crossings: for each lap the
    // competitors' numbers in the order they completed it, the start crossings as lap 0 under the
    // header row that names the competitors of the grid. The server lays the chart out when the
    // view is made (and when it computes the whole run afresh), so each check makes the view and
    // lets it go, as a console that shows or prints it does.
    void ExpectLapChartAsScript(size_t played) {
        CRMView* chart = Results().CreateView("lgView_Lapchart", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(chart, nullptr);
        ViewWatcher board;
        board.Attach(chart);
        std::map<DWORD, const SimCompetitor*> competitorOf;
        for (const SimCompetitor& competitor : m_race.competitors)
            competitorOf[competitor.transponder] = &competitor;
        // Each row as "lap: numbers..."; the header row as "names:" and the grid's names.
        std::vector<std::string> expected;
        const std::vector<std::vector<DWORD>> laps = LapChart(m_race, played);
        auto positions = [&](const std::vector<DWORD>& order, bool names) {
            std::string text;
            for (size_t at = 0; at < m_race.competitors.size(); ++at) {
                const SimCompetitor* competitor = at < order.size() ? competitorOf[order[at]] : nullptr;
                text += " " + (competitor == nullptr ? std::string(names ? "-" : "")
                               : names               ? competitor->lastName + " (" + competitor->number + ")"
                                                     : competitor->number);
            }
            return text;
        };
        if (laps.size() > 1)
            expected.push_back("names:" + positions(laps.front(), true));
        for (size_t lap = 0; lap < laps.size(); ++lap)
            expected.push_back(std::to_string(lap) + ":" + positions(laps[lap], false));
        auto shown = [&] {
            std::vector<std::string> rows;
            for (const CRMViewRow* row : chart->GetRows()) {
                const bool header = !chart->CellFind(row, "")->GetText().empty();
                std::string text =
                    header ? "names:"
                           : std::to_string(chart->CellFind(row, "lgHeader_Lap")->GetDWord()) + ":";
                for (size_t at = 0; at < m_race.competitors.size(); ++at) {
                    const CRMCell* position = chart->CellFind(row, std::to_string(at));
                    text += " " + (position != nullptr ? position->GetText() : std::string("?"));
                }
                rows.push_back(text);
            }
            return rows;
        };
        m_console.Callback().PumpUntil([&] { return chart->IsWaitingForData() == 0 && shown() == expected; });
        EXPECT_EQ(shown(), expected);
        board.Detach(chart, 1);
    }

    // Every crossing the decoder played (the first `played` of the script) is a lap row of the
    // run's lap-row stream, once, with the competitor's lap and the leader's lap at that moment
    // as the script counts them.
    void ExpectLapRowsAsScript(CRMLapView* lapView, size_t played) {
        std::map<std::pair<DWORD, QRVTIME>, std::pair<int, int>> expected;  // lap, leader's lap
        std::map<DWORD, int> lapOf;
        int leaderLap = 0;
        for (size_t i = 0; i < played; ++i) {
            const Crossing& crossing = m_race.crossings[i];
            auto [entry, added] = lapOf.try_emplace(crossing.transponder, 0);
            if (!added)
                ++entry->second;
            leaderLap = std::max(leaderLap, entry->second);
            expected[{crossing.transponder, OnServerClock(AsKept(crossing.time))}] = {entry->second,
                                                                                      leaderLap};
        }
        std::map<std::pair<DWORD, QRVTIME>, std::pair<int, int>> shown;
        size_t rows = 0;
        auto read = [&] {
            shown.clear();
            rows = 0;
            for (const CRMLapViewRow* row : lapView->GetRows())
                if (row->GetRowKind() == 0 && !row->IsDeleted()) {
                    ++rows;
                    shown[{row->GetTransponder(), row->GetPassingTime()}] = {row->GetLap(),
                                                                             row->GetLeaderLap()};
                }
            return rows == played && shown == expected;
        };
        m_console.Callback().PumpUntil(read);
        EXPECT_EQ(rows, played) << "a crossing counted twice or not at all";
        EXPECT_EQ(shown, expected);
    }

    // The passings the server stored (its passing file, as the data manager reads it back) are
    // the decoder's: every crossing played once with its transponder and the decoder's time,
    // beside the flags. The decoder sent each once, as it happened or again when asked.
    // Every passing of the passing file, as the data manager gives it.
    std::vector<CBasePassing> StoredPassings() {
        CKXBuffer ask(12);
        ask << QRV_NO_ID << DWORD{0} << QRV_NO_ID;  // no run: the whole passing file
        const std::vector<BYTE> body = m_console.Ask(
            kWire, kDataManagerType, static_cast<DWORD>(m_server->GetPid()), DataMessage::kPassingsAll,
            std::vector<BYTE>(ask.GetData(), ask.GetData() + ask.GetDataLength()));
        std::vector<CBasePassing> passings;
        EXPECT_GE(body.size(), 8u);
        if (body.size() < 8)
            return passings;
        CKXBuffer answer(static_cast<DWORD>(body.size()));
        answer.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        answer.Reset();
        int run = 0;
        int count = 0;
        answer >> run >> count;
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            answer >> id;
            passings.emplace_back(id);
            passings.back().MessageToPassing(answer);
        }
        return passings;
    }

    void ExpectStoredAsScript(size_t played) {
        const StationState state = m_decoder->State();
        EXPECT_EQ(state.memory, played);
        EXPECT_EQ(state.sent + state.counts.resent, played);
        std::multiset<std::pair<DWORD, QRVTIME>> stored;
        for (const CBasePassing& passing : StoredPassings()) {
            // Another decoder's passings are stored too, under its own id.
            if (passing.GetKind() == kPassingKindTransponder &&
                (passing.GetDecoderID() & 0x00FFFFFF) == DecoderOnServer())
                stored.insert({passing.GetTransponderNr(), passing.GetDecoderRTCTime()});
        }
        std::multiset<std::pair<DWORD, QRVTIME>> expected;
        for (size_t i = 0; i < played; ++i)
            expected.insert({m_race.crossings[i].transponder, AsKept(m_race.crossings[i].time)});
        EXPECT_EQ(stored, expected);
    }

    // A time as the server keeps it: the track counts to the millisecond (three decimals), and the
    // run cuts the decoder's microseconds to that.
    static QRVTIME AsKept(QRVTIME time) { return time / 1000 * 1000; }

    // The lap view's rows as kind, flags word and time, for a failure's message.
    static std::string RowsText(CRMLapView* lapView) {
        std::string text;
        for (const CRMLapViewRow* row : lapView->GetRows())
            text += " " + std::to_string(row->GetRowKind()) + "/" + std::to_string(row->GetFlags()) + "/" +
                    std::to_string(row->GetPassingTime());
        return text;
    }
    // The race's crossings [from, to) with all but the first and the last missed by the server
    // (the decoder keeps them in its memory and numbers them on).
    void PassWithGap(size_t from, size_t to) {
        const std::vector<Crossing>& crossings = m_race.crossings;
        m_decoder->Pass(crossings[from].transponder, crossings[from].time);
        m_decoder->SetMuted(true);
        for (size_t i = from + 1; i + 1 < to; ++i)
            m_decoder->Pass(crossings[i].transponder, crossings[i].time);
        m_decoder->SetMuted(false);
        m_decoder->Pass(crossings[to - 1].transponder, crossings[to - 1].time);
    }
    size_t FlagRows(CRMLapView* lapView) {
        size_t count = 0;
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == kFlagRowKind && !row->IsDeleted())
                ++count;
        return count;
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
    size_t m_flagsShown = 0;       // of the script's flags, by PlayInOrder
    size_t m_flagsNeverGiven = 0;  // of those, the ones that fell where no server could take them
    // The server's clock minus the decoder's (0 for a decoder on UTC, as the P3 decoder is).
    INT64 m_clockOffset = 0;
};

}  // namespace simrace
