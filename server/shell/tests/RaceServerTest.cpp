// End to end: a race on the real timing server. A loopback TCP listener stands in for a decoder
// (see RaceScript.h); a console process (this test) hosts a data root connected to the result
// manager as a full client, which makes the event, the run and its competitors and starts the
// run, and a plain module that speaks the wire forms itself: it puts the decoder's loop on the
// track, makes the decoder the timebase, follows the run's stored passings at the data manager
// and its lap rows at the result manager, and sends a flag and a manual passing.
//
// Order without sleeping: every wait is for a message or a mirrored change, with a deadline.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "datamodel/DataComm.h"
#include "datamodel/Event.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Subjects.h"
#include "datamodel/Track.h"
#include "datamodel/ViewWire.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Coding.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DataManager.h"
#include "server/decoder/DecoderManager.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/tests/PortTestSupport.h"
#include "server/results/ResultManager.h"
#include "server/results/ResultTable.h"
#include "server/shell/tests/RaceScript.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace race_server_test {

using namespace servertest;
using porttest::FakeTcpDecoder;
using racescript::kGreen;
using racescript::kSecond;
using servicetest::kModuleVersion;
using servicetest::ServiceInformation;

constexpr WORD kWire = 0x30;
constexpr WORD kConsole = 0x31;
constexpr WORD kRM = kResultManagerModuleType;
// The colour of a green flag in a flag row, and the kind of the stop of the timing.
constexpr DWORD kGreenColour = 1;
constexpr DWORD kStopKind = 3;

std::vector<BYTE> BodyBytes(const CMessage& message) {
    return std::vector<BYTE>(message.GetData(), message.GetData() + message.GetDataLength());
}

std::unique_ptr<CMessage> ToMessage(WORD code, const std::vector<BYTE>& body) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    if (!body.empty())
        message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    message->Reset();
    return message;
}

// The data root of the console: a full client of the result manager on the user-interface
// thread (the test thread while it pumps).
class ConsoleRoot : public CBaseModule, public QuietCallback {
public:
    ConsoleRoot() : m_comm(this, this) { Slot() = this; }
    ~ConsoleRoot() override { Slot() = nullptr; }
    static ConsoleRoot*& Slot() {
        static ConsoleRoot* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new ConsoleRoot; }

    void OnInitialize() override { Data().OnInitialize(kResultManagerModuleType, 1); }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        Data().OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        m_comm.ProcessMessage(message);
        return nullptr;
    }
    void OnAllData() override { ++allData; }

    CData& Data() { return *m_comm.GetData(); }
    template <class Map>
    static auto FindByName(Map& map, const std::string& name) -> decltype(map.begin()->second.get()) {
        for (auto& [id, item] : map)
            if (item->GetName() == name)
                return item.get();
        return nullptr;
    }
    int allData = 0;

private:
    CDataComm m_comm;
};

class RaceServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteServerIni(Home(), std::string(kQuietDecoders) + "[DataManager]\r\nAcceptRemoteModules=1\r\n");
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << "[DecoderManager]\r\nPortCount=1\r\n[DecoderManager:Port0]\r\nType=1\r\nHostname=127.0.0.1\r\n"
            << "TCPIPPort=" << m_decoder.Port() << "\r\nOpened=1\r\nAutoReconnect=0\r\nP98Mode=1\r\n";
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
    }
    void TearDown() override {
        if (m_console)
            m_console->Stop();
        StopServer(m_server.get());
        servicetest::ServiceRegistry::Get().Reset();
    }

    // The server on its folder, the console connected to it with its data, and the wire module a
    // full client of the result manager.
    void StartServerAndConsole() {
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(StartServer(*m_server, Home(), m_folder.Path(), &m_port));
        ASSERT_NO_FATAL_FAILURE(StartConsole());
    }
    void StartConsole() {
        m_console = std::make_unique<TestConsole>();
        ASSERT_NO_FATAL_FAILURE(
            m_console->Start(m_port, m_consoleFolder.Path(),
                             {ServiceInformation<kWire>(),
                              MakeModuleInformation(0, kConsole, "Console", kerneltest::kKernelVersion,
                                                    kModuleVersion, 1, &ConsoleRoot::Create)}));
        PumpUntil([] { return ConsoleRoot::Slot() != nullptr && ConsoleRoot::Slot()->allData == 1; },
                  "the console did not get the complete data set");
        ASSERT_EQ(Ask(DataMessage::kConnect, {1, 0, 0, 0}).size(), 4u);
    }
    // Everything stops as Ctrl+C stops it (the console first, the server saving its data) and
    // starts again on the same folders.
    void Restart() {
        m_console->Stop();
        m_console.reset();
        StopServer(m_server.get());
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole());
    }
    // The console leaves, the last client of the result manager, and a new one attaches to the
    // server that went on running.
    void Reattach() {
        m_console->Stop();
        m_console.reset();
        ASSERT_NO_FATAL_FAILURE(StartConsole());
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    // The server's module logs, for a failure's message.
    std::string ServerLog() const {
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
            log += "\n" + entry.path().filename().string() + ":\n" + ReadText(entry.path());
        return log;
    }
    CData& Data() { return ConsoleRoot::Slot()->Data(); }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console->Callback().PumpUntil(done)) << what;
    }
    std::vector<BYTE> Ask(WORD code, const std::vector<BYTE>& body, WORD to = kRM) {
        return m_console->Ask(kWire, to, static_cast<DWORD>(m_server->GetPid()), code, body);
    }
    void Send(WORD code, const CMessage& body) { SendAll({{code, BodyBytes(body)}}); }
    // The messages back to back, in order, from the wire module to the result manager.
    void SendAll(const std::vector<std::pair<WORD, std::vector<BYTE>>>& messages) {
        m_console->Send(kWire, kRM, static_cast<DWORD>(m_server->GetPid()), messages);
    }
    using Incomings = std::vector<servicetest::Incoming>;
    static Incomings Now() { return servicetest::ServiceRegistry::Get().Record(kWire)->Incomings(); }
    // Waits until `done` holds for the messages the wire module has received (read under the
    // record's lock: `done` takes them as given).
    bool WaitUntil(const std::function<bool(const Incomings&)>& done) {
        auto record = servicetest::ServiceRegistry::Get().Record(kWire);
        return record->Wait([&] { return done(record->incoming); });
    }
    // The bodies of the result manager's messages of that code, in order.
    static std::vector<std::unique_ptr<CMessage>> Received(WORD code, const Incomings& incomings,
                                                           WORD from = kRM) {
        std::vector<std::unique_ptr<CMessage>> all;
        for (const servicetest::Incoming& in : incomings)
            if (in.code == code && in.sourceType == from)
                all.push_back(ToMessage(code, in.body));
        return all;
    }
    static size_t CountOf(WORD code, const Incomings& incomings) {
        return static_cast<size_t>(std::count_if(
            incomings.begin(), incomings.end(),
            [&](const servicetest::Incoming& in) { return in.code == code && in.sourceType == kRM; }));
    }
    // Waits until `count` messages of that code have come.
    void WaitFor(WORD code, size_t count, const std::string& what) {
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return CountOf(code, in) >= count; })) << what;
    }

    // The decoder's loop on the default track's finish line, an event and a race with the three
    // competitors, started; the decoder says who it is.
    void PrepareRace() {
        CTrack* track = Data().GetDefaultTrack();
        ASSERT_NE(track, nullptr);
        CBaseTimeline finish;
        finish.SetID(0);
        finish.SetFlags(0x01 | kTimelineLapCounter);
        finish.SetDescription("Finish");
        finish.SetDecoderID(racescript::kDecoderKey);
        finish.SetLoopID(0);
        CMessage timeline(DataMessage::kTimelineAdd, 0, 0, 0);
        timeline << track->GetID();
        finish.TimeLineToMessage(timeline);
        Send(DataMessage::kTimelineAdd, timeline);

        CModifyEvent* event = Data().EventGetNew();
        event->SetName("Spring Meeting");
        event->SetTrackID(track->GetID());
        Data().Synchronize();
        PumpUntil(
            [&] { return ConsoleRoot::FindByName(Data().GetEvents().GetMap(), "Spring Meeting") != nullptr; },
            "the event did not come back");
        CModifyRun* newRun = Data().RunGetNew();
        newRun->SetName("Final");
        newRun->SetEventID(ConsoleRoot::FindByName(Data().GetEvents().GetMap(), "Spring Meeting")->GetID());
        newRun->SetRunType(kRunTypeRace);
        newRun->SetFlags(kRunFlagsNew);
        Data().Synchronize();
        PumpUntil([&] { return ConsoleRoot::FindByName(Data().GetRuns().GetMap(), "Final") != nullptr; },
                  "the run did not come back");
        CRun* run = ConsoleRoot::FindByName(Data().GetRuns().GetMap(), "Final");
        m_runId = run->GetID();
        // The wire module follows the run's stored passings at the data manager itself.
        Ask(DataMessage::kConnect, {}, kDataManagerModuleType);
        CMessage subscribe(DataMessage::kPassingsAll, 0, 0, 0);
        subscribe << m_runId;
        Ask(DataMessage::kPassingsAll, BodyBytes(subscribe), kDataManagerModuleType);
        ASSERT_NO_FATAL_FAILURE(AddCompetitors(*run));
        for (const racescript::Competitor& fields : racescript::Competitors())
            m_competitorOf[fields.transponder] = run->GetCompetitorContainer()->FindOnTx(fields.transponder);

        Data().RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() | kRunFlagRunning));
        Data().Synchronize();
        PumpUntil([&] { return Data().GetRuns().Find(m_runId)->IsRunning(); }, "the run did not start");
        ASSERT_NO_FATAL_FAILURE(ConnectDecoder());
    }

    // The server's connection to the decoder: the decoder says who it is and is made the timebase.
    void ConnectDecoder() {
        // The decoder says who it is; made the timebase, it is asked for its clock after every
        // question of its connection (its passings info among them), and its GPS then
        // synchronises it.
        const WORD decoderManager = CDecoderManager::kModuleType;
        Ask(DM_CONNECT, {}, decoderManager);
        ASSERT_TRUE(m_decoder.Accept()) << "the server did not connect to the decoder";
        ASSERT_TRUE(m_decoder.Send(racescript::VersionLine()));
        DWORD decoderId = 0;
        ASSERT_TRUE(WaitUntil([&](const Incomings& incomings) {
            for (const servicetest::Incoming& in : incomings)
                if (in.code == DM_DECODER_ADD && in.sourceType == decoderManager && in.body.size() >= 4) {
                    decoderId = platform::LoadDword(in.body.data());
                    return true;
                }
            return false;
        })) << "the decoder was not made";
        CMessage timebase(DM_TIMEBASE, 0, 0, 0);
        timebase << decoderId << DWORD{0} << DWORD{0xFFFFFFFF};
        Ask(DM_TIMEBASE, BodyBytes(timebase), decoderManager);
        std::string asked;
        while (asked.find(";10;") == std::string::npos) {
            decodertest::Bytes more = m_decoder.Read(1);
            ASSERT_EQ(more.size(), 1u) << asked;
            asked += static_cast<char>(more[0]);
        }
        ASSERT_TRUE(m_decoder.Send(racescript::StatusLine()));
    }

    // The script's three competitors in the run.
    void AddCompetitors(CRun& run) {
        for (const racescript::Competitor& fields : racescript::Competitors()) {
            CModifyCompetitor* competitor = run.CompetitorGetNew();
            competitor->SetNumber(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass("A");
            competitor->SetTransponder(0, fields.transponder);
        }
        run.Synchronize();
        PumpUntil([&] { return run.GetCompetitorContainer()->GetCount() == 3; },
                  "the competitors did not come back");
    }

    // A row that the lap-row subscriber adds: a flag or a manual passing.
    void AddRow(const SLapRowWire& row) { SendAll({{LapRowMessage::kLapRowAdd, RowBody(m_runId, row)}}); }
    static std::vector<BYTE> RowBody(DWORD runId, const SLapRowWire& row) {
        CMessage add(LapRowMessage::kLapRowAdd, 0, 0, 0);
        add << runId;
        row.ToMessage(add);
        return BodyBytes(add);
    }
    static SLapRowWire GreenFlag(QRVTIME at) {
        SLapRowWire flag;
        flag.flags = (DWORD{SLapRowWire::kRowFlag} << SLapRowWire::kKindShift) |
                     (kGreenColour << SLapRowWire::kFlagStateShift);
        flag.passingTime = at;
        return flag;
    }
    // The stop of the timing: colour 0, kind 3.
    static SLapRowWire StopFlag(QRVTIME at) {
        SLapRowWire flag;
        flag.flags = (DWORD{SLapRowWire::kRowFlag} << SLapRowWire::kKindShift) |
                     (DWORD{kStopKind} << SLapRowWire::kFlagKindShift);
        flag.passingTime = at;
        return flag;
    }
    // The rows of a lap-row message after the run id (all rows and modify carry a count).
    std::vector<SLapRowWire> Rows(CMessage& message, bool counted) const {
        return RowsOf(m_runId, message, counted);
    }
    static std::vector<SLapRowWire> RowsOf(DWORD runId, CMessage& message, bool counted) {
        DWORD run = 0;
        message >> run;
        EXPECT_EQ(run, runId);
        const DWORD count = counted ? SLapRowWire::ReadCount(message) : 1;
        std::vector<SLapRowWire> rows(count);
        for (SLapRowWire& row : rows)
            row.FromMessage(message);
        EXPECT_EQ(message.GetBytesLeft(), 0u);
        return rows;
    }
    // Every lap row added since the subscription, in order.
    std::vector<SLapRowWire> AddedRows(const Incomings& incomings = Now()) const {
        std::vector<SLapRowWire> all;
        for (auto& message : Received(LapRowMessage::kLapRowAdd, incomings)) {
            std::vector<SLapRowWire> one = Rows(*message, false);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }
    // The run's passings as the data manager stored them, in order.
    std::vector<CBasePassing> StoredPassings(const Incomings& incomings = Now()) const {
        return StoredPassingsOf(m_runId, incomings);
    }
    static std::vector<CBasePassing> StoredPassingsOf(DWORD runId, const Incomings& incomings) {
        std::vector<CBasePassing> all;
        for (const servicetest::Incoming& in : incomings) {
            if (in.sourceType != kDataManagerModuleType ||
                (in.code != DataMessage::kPassingsAll && in.code != DataMessage::kPassingsAdd))
                continue;
            std::unique_ptr<CMessage> message = ToMessage(in.code, in.body);
            DWORD run = 0;
            DWORD count = 0;
            *message >> run >> count;
            if (run != runId)
                continue;
            for (DWORD i = 0; i < count; ++i) {
                DWORD id = 0;
                *message >> id;
                all.emplace_back(id);
                all.back().MessageToPassing(*message);
            }
        }
        return all;
    }
    void SendCrossings(const std::vector<racescript::Crossing>& crossings) {
        // A status line first: the decoder has been silent while the runs changed.
        std::string lines = racescript::StatusLine();
        for (const racescript::Crossing& crossing : crossings)
            lines += racescript::PassingLine(crossing);
        ASSERT_TRUE(m_decoder.Send(lines));
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    FakeTcpDecoder m_decoder;
    std::unique_ptr<TestHostProcess> m_server;
    std::unique_ptr<TestConsole> m_console;
    DWORD m_port = 0;
    DWORD m_runId = 0;
    std::map<DWORD, DWORD> m_competitorOf;  // by transponder
};

TEST_F(RaceServerTest, ASubscribersFlagAndManualPassingComeBackAsStoredPassingsAndLapRows) {
    CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
    attach << m_runId;
    Send(LapRowMessage::kLapViewAttach, attach);
    ASSERT_NO_FATAL_FAILURE(WaitFor(LapRowMessage::kLapViewAttach, 1, "no rows for the subscriber"));
    EXPECT_TRUE(Rows(*Received(LapRowMessage::kLapViewAttach, Now())[0], true).empty());

    AddRow(GreenFlag(kGreen));
    SLapRowWire manual;
    manual.flags = DWORD{SLapRowWire::kRowManual} << SLapRowWire::kKindShift;
    manual.competitorId = static_cast<int>(m_competitorOf[102]);
    manual.transponder = 102;
    manual.passingTime = kGreen + 61 * kSecond;
    AddRow(manual);
    ASSERT_NO_FATAL_FAILURE(WaitFor(LapRowMessage::kLapRowAdd, 2, "the subscriber's rows did not come back"));
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredPassings(in).size() == 2; }))
        << "the data manager did not store both";

    const std::vector<SLapRowWire> rows = AddedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].GetRowKind(), SLapRowWire::kRowFlag);
    EXPECT_EQ(rows[0].GetFlagColour(), static_cast<int>(kGreenColour));
    EXPECT_EQ(rows[0].passingTime, kGreen);
    EXPECT_EQ(rows[1].GetRowKind(), SLapRowWire::kRowManual);
    EXPECT_EQ(rows[1].competitorId, manual.competitorId);
    EXPECT_EQ(rows[1].passingTime, manual.passingTime);
    const std::vector<CBasePassing> stored = StoredPassings();
    EXPECT_EQ(stored[0].GetKind(), kPassingKindFlag);
    EXPECT_EQ(stored[0].GetTimeOfDay(), kGreen);
    EXPECT_EQ(static_cast<int>(stored[0].GetPassingID()), rows[0].passingId);
    EXPECT_EQ(stored[1].GetKind(), kPassingKindManual);
    EXPECT_EQ(stored[1].GetCompetitorID(), manual.competitorId);
    EXPECT_EQ(static_cast<int>(stored[1].GetPassingID()), rows[1].passingId);
}

TEST_F(RaceServerTest, ASubscriberGetsAllRowsThenLiveRowsItsEditsComeBackAndALatePassingReplaysOnce) {
    const std::vector<racescript::Crossing>& crossings = racescript::Crossings();
    // Before the subscription: the green flag and the first lap of everybody.
    AddRow(GreenFlag(kGreen));
    SendCrossings({crossings.begin(), crossings.begin() + 3});
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredPassings(in).size() == 4; }))
        << "the first passings were not stored: " << StoredPassings().size() << ServerLog();

    CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
    attach << m_runId;
    Send(LapRowMessage::kLapViewAttach, attach);
    ASSERT_NO_FATAL_FAILURE(WaitFor(LapRowMessage::kLapViewAttach, 1, "no rows for the subscriber"));
    std::vector<SLapRowWire> all = Rows(*Received(LapRowMessage::kLapViewAttach, Now())[0], true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].GetRowKind(), SLapRowWire::kRowFlag);
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].transponder, crossings[i - 1].transponder);
        EXPECT_EQ(static_cast<DWORD>(all[i].competitorId), m_competitorOf[crossings[i - 1].transponder]);
        EXPECT_EQ(all[i].passingTime, kGreen + crossings[i - 1].second * kSecond);
        EXPECT_EQ(all[i].lap, 0u) << "the first crossing after the green flag starts the race";
    }

    // Live: the rest of the race, one row each, in the decoder's order.
    SendCrossings({crossings.begin() + 3, crossings.end()});
    ASSERT_NO_FATAL_FAILURE(WaitFor(LapRowMessage::kLapRowAdd, crossings.size() - 3, "no live rows"));
    std::vector<SLapRowWire> live = AddedRows();
    ASSERT_EQ(live.size(), crossings.size() - 3);
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(live[i].transponder, crossings[i + 3].transponder);
        EXPECT_EQ(live[i].lap, i < 3 ? 1u : 2u);
    }

    // A manual passing for the third competitor: stored by the data manager on the finish line,
    // and back as a manual lap row.
    SLapRowWire manual;
    manual.flags = DWORD{SLapRowWire::kRowManual} << SLapRowWire::kKindShift;
    manual.competitorId = static_cast<int>(m_competitorOf[103]);
    manual.transponder = 103;
    manual.passingTime = kGreen + 195 * kSecond;
    AddRow(manual);
    ASSERT_NO_FATAL_FAILURE(
        WaitFor(LapRowMessage::kLapRowAdd, live.size() + 1, "the manual passing did not come back"));
    const SLapRowWire manualRow = AddedRows().back();
    EXPECT_EQ(manualRow.GetRowKind(), SLapRowWire::kRowManual);
    EXPECT_EQ(manualRow.competitorId, manual.competitorId);
    EXPECT_EQ(manualRow.passingTime, manual.passingTime);
    EXPECT_EQ(manualRow.lap, 2u);
    // The data manager's own message to this module may come after the result manager's row.
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
        return StoredPassings(in).size() == crossings.size() + 2;
    })) << "the data manager did not store the manual passing";
    const std::vector<CBasePassing> stored = StoredPassings();
    const CBasePassing& storedManual = stored.back();
    EXPECT_EQ(storedManual.GetKind(), kPassingKindManual);
    EXPECT_EQ(storedManual.GetTimeOfDay(), manual.passingTime);
    EXPECT_EQ(static_cast<int>(storedManual.GetPassingID()), manualRow.passingId);
    // The flag comes through the result manager, the crossings straight from the decoder manager:
    // which the data manager stores first is open.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [](const CBasePassing& passing) {
                                return passing.GetKind() == kPassingKindFlag &&
                                       passing.GetTimeOfDay() == kGreen;
                            }),
              1)
        << "the green flag was stored once";

    // A passing older than the newest ones: one replay with every row, lap numbers in time order.
    const size_t replays = CountOf(LapRowMessage::kLapRowsModify, Now());
    ASSERT_TRUE(m_decoder.Send(racescript::PassingLine(103, kGreen + 170 * kSecond)));
    auto replayed = [&](const Incomings& in) {
        for (auto& message : Received(LapRowMessage::kLapRowsModify, in)) {
            std::vector<SLapRowWire> rows = Rows(*message, true);
            if (rows.size() == crossings.size() + 3)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil(replayed)) << "no replay with every row";
    std::unique_ptr<CMessage> replay = std::move(Received(LapRowMessage::kLapRowsModify, Now()).back());
    std::map<QRVTIME, DWORD> lapAt;
    for (const SLapRowWire& row : Rows(*replay, true))
        if (row.competitorId == manual.competitorId)
            lapAt[row.passingTime] = row.lap;
    std::vector<DWORD> laps;
    for (const auto& [time, lap] : lapAt)
        laps.push_back(lap);
    EXPECT_EQ(laps, (std::vector<DWORD>{0, 1, 2, 3}));
    // One replay: a round trip after it finds no second one.
    Ask(ViewMessage::kViewsAll, {});
    EXPECT_EQ(CountOf(LapRowMessage::kLapRowsModify, Now()) - replays, 1u);
}

// What a replay of the script makes of the race, calculated from the crossings alone: the laps
// (the first crossing starts the race), the last lap time and the order (more laps first, then
// the earlier last crossing).
struct Replayed {
    DWORD transponder;
    int laps;
    QRVTIME lastLap;
};
std::vector<Replayed> Replay(const std::vector<racescript::Crossing>& crossings) {
    std::map<DWORD, std::vector<int>> seconds;
    for (const racescript::Crossing& crossing : crossings)
        seconds[crossing.transponder].push_back(crossing.second);
    std::vector<Replayed> order;
    for (const auto& [transponder, times] : seconds)
        order.push_back({transponder, static_cast<int>(times.size()) - 1,
                         (times.back() - times[times.size() - 2]) * kSecond});
    std::stable_sort(order.begin(), order.end(), [&](const Replayed& a, const Replayed& b) {
        if (a.laps != b.laps)
            return a.laps > b.laps;
        return seconds[a.transponder].back() < seconds[b.transponder].back();
    });
    return order;
}

// A client's copy of a view, kept by applying the result manager's messages for it in order
// (with a view id, only those of that client view).
struct FollowedView {
    std::optional<DWORD> viewId;
    std::vector<CVGColumn> columns;
    std::map<DWORD, std::string> groups;
    std::map<DWORD, CViewRowRecord> rows;
    bool complete = false;  // an all-rows message came

    static FollowedView Of(DWORD id) {
        FollowedView view;
        view.viewId = id;
        return view;
    }

    void Apply(const std::vector<servicetest::Incoming>& incomings) {
        for (const servicetest::Incoming& in : incomings) {
            if (in.sourceType != kRM)
                continue;
            std::unique_ptr<CMessage> message = ToMessage(in.code, in.body);
            if (in.code == ViewMessage::kViewAttach) {
                CViewStructure structure = MessageToViewStructure(*message);
                if (viewId && structure.clientViewId != *viewId)
                    continue;
                columns = structure.columns;
                rows.clear();
                continue;
            }
            const std::optional<ENotifyKind> kind = ViewMessage::RowsKind(in.code);
            if (!kind || columns.empty())
                continue;
            // Rows of another client view do not follow these columns.
            if (viewId && (in.body.size() < 4 || platform::LoadDword(in.body.data()) != *viewId))
                continue;
            CViewRows read = MessageToViewRows(*message, columns);
            complete = complete || kind == ENotifyKind::All;
            groups = read.groups;
            if (kind == ENotifyKind::All)
                rows.clear();
            for (CViewRowRecord& row : read.rows) {
                if (kind == ENotifyKind::Remove)
                    rows.erase(row.rowId);
                else
                    rows[row.rowId] = std::move(row);
            }
        }
    }
    const CViewCell& Cell(DWORD rowId, const std::string& key) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].GetKey() == key)
                return rows.at(rowId).cells.at(i);
        throw std::out_of_range(key);
    }
};

TEST_F(RaceServerTest, AClientFollowsTheResultsLiveAndTheyMatchAReplayWithTheNotClassifiedGroup) {
    // Classified: every competitor with the leader's laps.
    CRun* run = Data().GetRuns().Find(m_runId);
    CModifyRun* rule = Data().RunGetModify(run);
    rule->SetParameterString("type", "laps");
    rule->SetParameterString("percentage", "100");
    Data().Synchronize();
    PumpUntil([&] { return Data().GetRuns().Find(m_runId)->GetParameterString("type") == "laps"; },
              "the rule did not come back");

    CMessage attach(ViewMessage::kViewAttach, 0, 0, 0);
    attach << std::string("lgView_Results") << DWORD{7};
    CParameters("UniqueID", m_runId).ParametersToBuffer(attach);
    Send(ViewMessage::kViewAttach, attach);
    // The flag comes through the result manager, the crossings straight from the decoder manager:
    // the flag is stored first, so that the race starts with it.
    AddRow(GreenFlag(kGreen));
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredPassings(in).size() == 1; }))
        << "the green flag was not stored";

    // Live: the view follows every crossing until it shows what a replay of the script makes.
    const std::vector<Replayed> replay = Replay(racescript::Crossings());
    SendCrossings(racescript::Crossings());
    FollowedView view;
    auto matches = [&](const Incomings& incomings) {
        view = FollowedView();
        view.Apply(incomings);
        if (view.rows.size() != replay.size())
            return false;
        for (size_t i = 0; i < replay.size(); ++i) {
            const DWORD id = m_competitorOf[replay[i].transponder];
            if (view.rows.count(id) == 0 || view.Cell(id, "lgHeader_Laps").GetInteger() != replay[i].laps ||
                view.Cell(id, "lgHeader_Pos").number != i + 1)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(matches)) << "the results did not reach the replay" << ServerLog();
    EXPECT_GT(CountOf(ViewMessage::kRowsModify, Now()), 0u) << "the rows changed in place as passings came";

    for (const Replayed& expected : replay) {
        SCOPED_TRACE(expected.transponder);
        const DWORD id = m_competitorOf[expected.transponder];
        EXPECT_EQ(view.Cell(id, "lgHeader_LastTm").time, expected.lastLap);
        // Classified with the leader's laps (group 1), the others not (group 0).
        EXPECT_EQ(view.rows.at(id).groupId, expected.laps == replay.front().laps ? 1u : 0u);
    }
    ASSERT_EQ(view.groups.count(0), 1u);
    EXPECT_EQ(view.groups.at(0), CProgramContext::Translate("lgLabel_NotClassified") +
                                     " (100% = " + std::to_string(replay.front().laps) + " " +
                                     CProgramContext::Translate("lgHeader_Laps") + ")");
}

// What a client reads of a run: its lap rows as the result manager sends them to a new
// subscriber, its results and its clock.
struct RunReading {
    std::vector<SLapRowWire> rows;
    std::map<DWORD, CViewRowRecord> results;
    QRVTIME clock = QRVTIME_NONE;
};

std::vector<BYTE> RowBytes(const SLapRowWire& row) {
    CMessage message(0, 0, 0, 0);
    row.ToMessage(message);
    return BodyBytes(message);
}

// The console's take-over of the timing by the next run, in the four messages that the run control
// sends back to back (the running run stops, gets its stop row, the next run starts, gets its
// green flag), at several moments and after stops by hand, and then a restart of everything: each
// run keeps its own flag rows, and every lap row, result and clock reads the same after the
// restart as live.
TEST_F(RaceServerTest, EachRunKeepsItsFlagRowsAndResultsThroughTakeOversAndARestart) {
    struct Moment {
        const char* name;
        bool stopByHand;         // a stop row while the run is still timed comes first
        bool stopCameBack;       // ... and is stored before the run stops and the next one starts
        QRVTIME greenAfterStop;  // the next run's green flag after the stop row's time
    };
    const Moment moments[] = {
        {"take-over, the green flag at the stop's millisecond", false, false, 0},
        {"take-over, the green flag the next millisecond", false, false, 1000},
        {"a stop by hand, then the take-over before the stop row came back", true, false, 0},
        {"a stop by hand, the next run started at once when its row came back", true, true, 1000},
    };
    constexpr QRVTIME kRunLength = 200 * kSecond;
    const std::vector<racescript::Crossing>& crossings = racescript::Crossings();
    auto runMessage = [&](DWORD runId, bool running) {
        CModifyRun copy;
        copy = *Data().GetRuns().Find(runId);
        const WORD flags = copy.GetFlags();
        copy.SetFlags(static_cast<WORD>(running ? flags | kRunFlagRunning : flags & ~kRunFlagRunning));
        CMessage message(DataMessage::kRunModify, 0, 0, 0);
        copy.RunToMessage(message);
        return std::pair{DataMessage::kRunModify, BodyBytes(message)};
    };
    auto rowMessage = [&](DWORD runId, const SLapRowWire& row) {
        return std::pair{LapRowMessage::kLapRowAdd, RowBody(runId, row)};
    };
    // Read under the record's lock inside a wait, so given the messages.
    auto storedFlags = [&](DWORD runId, const Incomings& incomings) {
        size_t count = 0;
        for (const CBasePassing& passing : StoredPassingsOf(runId, incomings))
            count += passing.GetKind() == kPassingKindFlag ? 1 : 0;
        return count;
    };
    auto running = [&](DWORD runId) { return Data().GetRuns().Find(runId)->IsRunning(); };

    std::vector<DWORD> runs = {m_runId};
    std::vector<QRVTIME> greens = {kGreen};
    std::vector<QRVTIME> stops;
    SendAll({rowMessage(m_runId, GreenFlag(kGreen))});
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return storedFlags(m_runId, in) == 1; }))
        << "the first run's green flag was not stored";
    for (size_t i = 0;; ++i) {
        const DWORD run = runs[i];
        const QRVTIME green = greens[i];
        const QRVTIME stop = green + kRunLength;
        stops.push_back(stop);
        // The run's race, stored before it stops.
        const size_t flagsBefore = storedFlags(run, Now());
        // A status line first: the decoder has been silent while the runs changed.
        std::string lines = racescript::StatusLine();
        for (const racescript::Crossing& crossing : crossings)
            lines += racescript::PassingLine(crossing.transponder, green + crossing.second * kSecond);
        ASSERT_TRUE(m_decoder.Send(lines));
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
            return StoredPassingsOf(run, in).size() == crossings.size() + flagsBefore;
        })) << "run "
            << i << ": " << StoredPassingsOf(run, Now()).size() << ServerLog();
        if (i == std::size(moments)) {
            // The last run is stopped by hand and stops when its row is back.
            SendAll({rowMessage(run, StopFlag(stop))});
            ASSERT_TRUE(
                WaitUntil([&](const Incomings& in) { return storedFlags(run, in) == flagsBefore + 1; }));
            SendAll({runMessage(run, false)});
            PumpUntil([&] { return !running(run); }, "the last run did not stop");
            break;
        }
        const Moment& moment = moments[i];
        SCOPED_TRACE(moment.name);
        CModifyRun* added = Data().RunGetNew();
        const std::string name = "Final " + std::to_string(i + 2);
        added->SetName(name);
        added->SetEventID(Data().GetRuns().Find(run)->GetEventID());
        added->SetRunType(kRunTypeRace);
        Data().Synchronize();
        PumpUntil([&] { return ConsoleRoot::FindByName(Data().GetRuns().GetMap(), name) != nullptr; },
                  "the next run did not come back");
        CRun* next = ConsoleRoot::FindByName(Data().GetRuns().GetMap(), name);
        ASSERT_NO_FATAL_FAILURE(AddCompetitors(*next));
        runs.push_back(next->GetID());
        greens.push_back(stop + moment.greenAfterStop);

        std::vector<std::pair<WORD, std::vector<BYTE>>> messages;
        if (moment.stopByHand)
            SendAll({rowMessage(run, StopFlag(moment.stopCameBack ? stop : stop - kSecond))});
        if (moment.stopCameBack) {
            ASSERT_TRUE(
                WaitUntil([&](const Incomings& in) { return storedFlags(run, in) == flagsBefore + 1; }));
            messages = {runMessage(run, false), runMessage(next->GetID(), true),
                        rowMessage(next->GetID(), GreenFlag(greens.back()))};
        } else {
            messages = {runMessage(run, false), rowMessage(run, StopFlag(stop)),
                        runMessage(next->GetID(), true), rowMessage(next->GetID(), GreenFlag(greens.back()))};
        }
        SendAll(messages);
        PumpUntil([&] { return !running(run) && running(runs.back()); }, "the next run was not timed");
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return storedFlags(runs.back(), in) == 1; }))
            << "the next run's green flag was not stored";
    }

    // Each run as a client reads it: all lap rows, the results and the run's clock.
    DWORD viewId = 100;
    auto read = [&](DWORD runId) {
        RunReading reading;
        const size_t mark = Now().size();
        CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
        attach << runId;
        const DWORD resultsView = ++viewId;
        CMessage results(ViewMessage::kViewAttach, 0, 0, 0);
        results << std::string("lgView_Results") << resultsView;
        CParameters("UniqueID", runId).ParametersToBuffer(results);
        const DWORD infoView = ++viewId;
        CMessage info(ViewMessage::kViewAttach, 0, 0, 0);
        info << std::string("lgView_RunInfo") << infoView;
        CParameters("UniqueID", runId).ParametersToBuffer(info);
        SendAll({{LapRowMessage::kLapViewAttach, BodyBytes(attach)},
                 {ViewMessage::kViewAttach, BodyBytes(results)},
                 {ViewMessage::kViewAttach, BodyBytes(info)}});
        FollowedView resultRows = FollowedView::Of(resultsView);
        FollowedView infoRow = FollowedView::Of(infoView);
        bool rowsCame = false;
        EXPECT_TRUE(WaitUntil([&](const Incomings& in) {
            const Incomings since(in.begin() + static_cast<std::ptrdiff_t>(mark), in.end());
            for (auto& message : Received(LapRowMessage::kLapViewAttach, since)) {
                DWORD id = 0;
                *message >> id;
                if (id != runId)
                    continue;
                message->SetPosition(0);
                reading.rows = RowsOf(runId, *message, true);
                rowsCame = true;
            }
            resultRows = FollowedView::Of(resultsView);
            resultRows.Apply(since);
            infoRow = FollowedView::Of(infoView);
            infoRow.Apply(since);
            return rowsCame && resultRows.complete && infoRow.complete && infoRow.rows.count(0) == 1;
        })) << "run "
            << runId << " was not read";
        reading.results = resultRows.rows;
        if (infoRow.rows.count(0) == 1)
            reading.clock = infoRow.Cell(0, "lgHeader_ElapsedTime").time;
        return reading;
    };
    auto readAll = [&] {
        std::vector<RunReading> all;
        for (DWORD runId : runs)
            all.push_back(read(runId));
        return all;
    };

    const std::vector<RunReading> live = readAll();
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        const std::vector<SLapRowWire>& rows = live[i].rows;
        std::vector<const SLapRowWire*> flags;
        for (const SLapRowWire& row : rows)
            if (row.GetRowKind() == SLapRowWire::kRowFlag)
                flags.push_back(&row);
        ASSERT_GE(flags.size(), 2u);
        EXPECT_EQ(rows.size() - flags.size(), crossings.size()) << "the run's own crossings";
        // Its own green flag first, by passing id, and its own stop rows after it.
        const auto first = std::min_element(flags.begin(), flags.end(),
                                            [](auto* a, auto* b) { return a->passingId < b->passingId; });
        EXPECT_EQ((*first)->GetFlagColour(), static_cast<int>(kGreenColour));
        EXPECT_EQ((*first)->passingTime, greens[i]);
        QRVTIME stopped = QRVTIME_NONE;
        for (const SLapRowWire* flag : flags) {
            if (flag == *first)
                continue;
            EXPECT_EQ(flag->GetFlagKind(), static_cast<int>(kStopKind));
            EXPECT_GT(flag->passingTime, greens[i]) << "a stop row of another run";
            EXPECT_LE(flag->passingTime, stops[i]);
            stopped = std::min(stopped, flag->passingTime);
        }
        EXPECT_EQ(live[i].clock, stopped - greens[i]) << "the clock stands at the stop";
        EXPECT_FALSE(live[i].results.empty());
    }

    ASSERT_NO_FATAL_FAILURE(Restart());
    const std::vector<RunReading> restarted = readAll();
    ASSERT_EQ(restarted.size(), live.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1) + " after the restart");
        ASSERT_EQ(restarted[i].rows.size(), live[i].rows.size());
        for (size_t r = 0; r < live[i].rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(RowBytes(restarted[i].rows[r]), RowBytes(live[i].rows[r]));
        }
        EXPECT_EQ(restarted[i].results, live[i].results);
        EXPECT_EQ(restarted[i].clock, live[i].clock);
    }
}

// A competitor who carried a transponder with passings leaves the run while the race goes on, in
// each way the transponder can leave him: every passing of the transponder, his and the later
// ones, belongs to the same competitor live, after the console left and a new one attached (the
// result manager loads the run again), and after a restart.
TEST_F(RaceServerTest, ARemovedCompetitorsPassingsGoToOneHolderLiveOnAReloadAndAfterARestart) {
    enum class Way { Removed, TakenByModify };
    struct Shape {
        const char* name;
        DWORD transponder;
        Way way;
        DWORD sharedBy;  // a third competitor's first transponder; 0: none carries it too
        DWORD taker;     // the script transponder of the competitor a modify gives it to
    };
    const Shape shapes[] = {
        {"removed, its transponders starting with 0", 1010, Way::Removed, 0, 0},
        {"removed, another competitor carrying it too", 2020, Way::Removed, 2021, 0},
        {"taken by another competitor's modify", 3030, Way::TakenByModify, 0, 101},
        {"taken by a modify, a third competitor carrying it too", 4040, Way::TakenByModify, 4041, 102},
    };
    CRun* run = Data().GetRuns().Find(m_runId);
    auto add = [&](const std::string& name, std::vector<DWORD> transponders) {
        CModifyCompetitor* competitor = run->CompetitorGetNew();
        competitor->SetNumber(name);
        competitor->SetLastName(name);
        for (size_t i = 0; i < transponders.size(); ++i)
            competitor->SetTransponder(static_cast<int>(i), transponders[i]);
        const int before = run->GetCompetitorContainer()->GetCount();
        run->Synchronize();
        PumpUntil([&] { return run->GetCompetitorContainer()->GetCount() == before + 1; },
                  name + " did not come back");
    };
    for (const Shape& shape : shapes) {
        ASSERT_NO_FATAL_FAILURE(add("Y" + std::to_string(shape.transponder), {0, shape.transponder}));
        if (shape.sharedBy != 0) {
            ASSERT_NO_FATAL_FAILURE(
                add("X" + std::to_string(shape.transponder), {shape.sharedBy, shape.transponder}));
        }
    }
    std::map<DWORD, DWORD> leaving;  // by transponder
    for (const Shape& shape : shapes)
        leaving[shape.transponder] = run->GetCompetitorContainer()->FindOnTx(shape.transponder);

    constexpr int kBefore = 4;
    constexpr int kAfter = 8;
    int second = 0;
    auto cross = [&](int times) {
        const size_t stored = StoredPassings().size();
        std::vector<racescript::Crossing> crossings;
        for (int i = 0; i < times; ++i)
            for (const Shape& shape : shapes)
                crossings.push_back({shape.transponder, second += 3});
        ASSERT_NO_FATAL_FAILURE(SendCrossings(crossings));
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
            return StoredPassings(in).size() == stored + crossings.size();
        })) << "the crossings were not stored"
            << ServerLog();
    };
    ASSERT_NO_FATAL_FAILURE(cross(kBefore));
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        if (shape.way == Way::Removed) {
            run->CompetitorForwardRemove(leaving[shape.transponder]);
        } else {
            const DWORD takerId = m_competitorOf[shape.taker];
            CModifyCompetitor* taker = run->CompetitorGetModify(takerId);
            taker->SetTransponder(1, shape.transponder);
        }
        run->Synchronize();
        PumpUntil(
            [&] {
                return run->GetCompetitorContainer()->CompetitorFind(leaving[shape.transponder]) == nullptr;
            },
            "the competitor did not leave");
    }
    ASSERT_NO_FATAL_FAILURE(cross(kAfter));

    // Whom the run gives the transponder to now, as the console's data show it.
    // Whom each transponder's passings belong to: an unrelated competitor made for it where no
    // one else carries it, else the one who does (the one with the lower id of two).
    auto holders = [&] {
        CCompetitorContainer& competitors = *Data().GetRuns().Find(m_runId)->GetCompetitorContainer();
        std::map<DWORD, DWORD> holder = {{1010, QRV_NO_ID},
                                         {2020, competitors.FindOnTx(2021)},
                                         {3030, m_competitorOf[101]},
                                         {4040, m_competitorOf[102]}};
        for (CBaseCompetitor* c = competitors.CompetitorGetHead(); c != nullptr;
             c = competitors.CompetitorGetNext())
            if (c->GetTransponders() == std::vector<DWORD>{1010})
                holder[1010] = c->GetID();
        return holder;
    };
    // The lap rows of every shape's transponder, by passing id, as a new lap-row subscriber gets
    // them: read again until each names its transponder's holder (a replay may be due), or the
    // deadline passes.
    using Reading = std::map<DWORD, std::map<int, int>>;  // transponder: passing id -> competitor id
    auto read = [&](const std::map<DWORD, DWORD>& holder) {
        CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
        attach << m_runId;
        Reading reading;
        auto settled = [&] {
            for (const Shape& shape : shapes) {
                const std::map<int, int>& rows = reading[shape.transponder];
                if (rows.size() != static_cast<size_t>(kBefore + kAfter))
                    return false;
                for (const auto& [passing, competitor] : rows)
                    if (static_cast<DWORD>(competitor) != holder.at(shape.transponder))
                        return false;
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::unique_ptr<CMessage> message = ToMessage(
                LapRowMessage::kLapViewAttach, Ask(LapRowMessage::kLapViewAttach, BodyBytes(attach)));
            reading.clear();
            for (const SLapRowWire& row : Rows(*message, true))
                if (row.GetRowKind() != SLapRowWire::kRowFlag)
                    reading[row.transponder][row.passingId] = row.competitorId;
        } while (!settled() && std::chrono::steady_clock::now() < deadline);
        return reading;
    };
    auto expectOneHolder = [&](const char* when, const std::map<DWORD, DWORD>& holder,
                               const Reading& reading) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(when) + ", " + shape.name);
            const DWORD id = holder.at(shape.transponder);
            ASSERT_NE(id, QRV_NO_ID) << "no competitor holds the transponder";
            EXPECT_NE(id, leaving[shape.transponder]);
            std::map<int, int> expected;
            for (const auto& [passing, competitor] : reading.at(shape.transponder))
                expected[passing] = static_cast<int>(id);
            EXPECT_EQ(reading.at(shape.transponder).size(), static_cast<size_t>(kBefore + kAfter));
            EXPECT_EQ(reading.at(shape.transponder), expected);
        }
    };

    const std::map<DWORD, DWORD> live = holders();
    const Reading liveRows = read(live);
    ASSERT_NO_FATAL_FAILURE(expectOneHolder("live", live, liveRows));
    const CBaseCompetitor* unrelated =
        Data().GetRuns().Find(m_runId)->GetCompetitorContainer()->CompetitorFind(live.at(1010));
    ASSERT_NE(unrelated, nullptr);
    EXPECT_TRUE(unrelated->GetCarRegistration().empty());
    EXPECT_NE(unrelated->GetFlags() & kCompetitorHidden, 0);

    ASSERT_NO_FATAL_FAILURE(Reattach());
    EXPECT_EQ(holders(), live);
    const Reading reloaded = read(live);
    EXPECT_EQ(reloaded, liveRows) << "on a reload";

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(holders(), live);
    const Reading restarted = read(live);
    EXPECT_EQ(restarted, liveRows) << "after the restart";
}

// A competitor added while the run is timed keeps its passings over an orderly restart, whatever
// slot its transponder is in and whether the transponder had passed before anyone held it.
TEST_F(RaceServerTest, ACompetitorAddedLiveKeepsItsPassingsOverARestartWhateverSlotItsTransponderIsIn) {
    struct Shape {
        const char* number;
        std::vector<DWORD> transponders;
        bool passedBefore;  // crossings before the competitor is added: an unrelated holder made
    };
    const Shape shapes[] = {
        {"10", {0, 1010}, false}, {"11", {1011}, false}, {"12", {1012, 0}, false},
        {"20", {0, 2020}, true},  {"21", {2021}, true},
    };
    CRun* run = Data().GetRuns().Find(m_runId);
    int second = 0;
    auto cross = [&](const std::vector<DWORD>& transponders) {
        const size_t stored = StoredPassings().size();
        std::vector<racescript::Crossing> crossings;
        for (DWORD transponder : transponders)
            crossings.push_back({transponder, second += 3});
        ASSERT_NO_FATAL_FAILURE(SendCrossings(crossings));
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
            return StoredPassings(in).size() == stored + crossings.size();
        })) << "the crossings were not stored"
            << ServerLog();
    };
    auto transponderOf = [](const Shape& shape) {
        return shape.transponders[0] != 0 ? shape.transponders[0] : shape.transponders[1];
    };
    for (const Shape& shape : shapes) {
        if (shape.passedBefore) {
            ASSERT_NO_FATAL_FAILURE(cross({transponderOf(shape)}));
        }
    }
    for (const Shape& shape : shapes) {
        CModifyCompetitor* competitor = run->CompetitorGetNew();
        competitor->SetNumber(shape.number);
        competitor->SetLastName(shape.number);
        for (size_t i = 0; i < shape.transponders.size(); ++i)
            competitor->SetTransponder(static_cast<int>(i), shape.transponders[i]);
        run->Synchronize();
        PumpUntil(
            [&] {
                CCompetitorContainer& competitors = *Data().GetRuns().Find(m_runId)->GetCompetitorContainer();
                for (CBaseCompetitor* c = competitors.CompetitorGetHead(); c != nullptr;
                     c = competitors.CompetitorGetNext())
                    if (c->GetNumber() == shape.number)
                        return true;
                return false;
            },
            std::string(shape.number) + " did not come back");
    }
    for (const Shape& shape : shapes)
        ASSERT_NO_FATAL_FAILURE(cross({transponderOf(shape), transponderOf(shape)}));

    // The number of the competitor each row of a shape's transponder belongs to, by passing id.
    auto read = [&] {
        std::map<DWORD, std::map<int, std::string>> holders;
        CCompetitorContainer& competitors = *Data().GetRuns().Find(m_runId)->GetCompetitorContainer();
        CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
        attach << m_runId;
        std::unique_ptr<CMessage> message =
            ToMessage(LapRowMessage::kLapViewAttach, Ask(LapRowMessage::kLapViewAttach, BodyBytes(attach)));
        for (const SLapRowWire& row : Rows(*message, true)) {
            if (row.GetRowKind() == SLapRowWire::kRowFlag)
                continue;
            const CBaseCompetitor* holder = competitors.CompetitorFind(static_cast<DWORD>(row.competitorId));
            holders[row.transponder][row.passingId] = holder != nullptr ? holder->GetNumber() : "(none)";
        }
        return holders;
    };
    const auto live = read();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.number);
        ASSERT_EQ(live.count(transponderOf(shape)), 1u);
        EXPECT_EQ(live.at(transponderOf(shape)).size(), shape.passedBefore ? 3u : 2u);
        for (const auto& [passing, number] : live.at(transponderOf(shape)))
            EXPECT_EQ(number, shape.number) << "live, passing " << passing;
    }
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(read(), live) << "after the restart";
}

// Kills of the server (SIGKILL) at chosen moments of the run changes an operator makes, and a
// start on the same folders: what a client reads of every run afterwards is what it read live.
class RunKillTest : public RaceServerTest {
protected:
    void KillAndRestart() {
        ::kill(m_server->GetPid(), SIGKILL);
        m_server->Stop(std::chrono::seconds(20));
        m_console->Stop();
        m_console.reset();
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole());
        ASSERT_NO_FATAL_FAILURE(ConnectDecoder());
        Ask(DataMessage::kConnect, {}, kDataManagerModuleType);
        for (DWORD run : m_followed)
            Follow(run, false);
    }
    // The wire module follows the run's stored passings at the data manager.
    void Follow(DWORD runId, bool remember = true) {
        CMessage subscribe(DataMessage::kPassingsAll, 0, 0, 0);
        subscribe << runId;
        Ask(DataMessage::kPassingsAll, BodyBytes(subscribe), kDataManagerModuleType);
        if (remember)
            m_followed.push_back(runId);
    }
    bool Running(DWORD runId) { return Data().GetRuns().Find(runId)->IsRunning(); }
    std::pair<WORD, std::vector<BYTE>> RunMessage(DWORD runId, bool running) {
        CModifyRun copy;
        copy = *Data().GetRuns().Find(runId);
        const WORD flags = copy.GetFlags();
        copy.SetFlags(static_cast<WORD>(running ? flags | kRunFlagRunning : flags & ~kRunFlagRunning));
        CMessage message(DataMessage::kRunModify, 0, 0, 0);
        copy.RunToMessage(message);
        return {DataMessage::kRunModify, BodyBytes(message)};
    }
    static std::pair<WORD, std::vector<BYTE>> RowMessage(DWORD runId, const SLapRowWire& row) {
        return {LapRowMessage::kLapRowAdd, RowBody(runId, row)};
    }
    static size_t StoredFlags(DWORD runId, const Incomings& incomings) {
        size_t count = 0;
        for (const CBasePassing& passing : StoredPassingsOf(runId, incomings))
            count += passing.GetKind() == kPassingKindFlag ? 1 : 0;
        return count;
    }
    // The script's crossings for the run whose green flag is at `green`, stored in that run.
    void Race(DWORD runId, QRVTIME green) {
        const size_t before = StoredPassingsOf(runId, Now()).size();
        std::string lines = racescript::StatusLine();
        for (const racescript::Crossing& crossing : racescript::Crossings())
            lines += racescript::PassingLine(crossing.transponder, green + crossing.second * kSecond);
        ASSERT_TRUE(m_decoder.Send(lines));
        ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
            return StoredPassingsOf(runId, in).size() == before + racescript::Crossings().size();
        })) << "run "
            << runId << ": " << StoredPassingsOf(runId, Now()).size() << ServerLog();
    }
    // A new run of the event with the script's competitors, not timed.
    DWORD NewRun(const std::string& name) {
        CModifyRun* added = Data().RunGetNew();
        added->SetName(name);
        added->SetEventID(Data().GetRuns().Find(m_runId)->GetEventID());
        added->SetRunType(kRunTypeRace);
        Data().Synchronize();
        PumpUntil([&] { return ConsoleRoot::FindByName(Data().GetRuns().GetMap(), name) != nullptr; },
                  "the next run did not come back");
        CRun* next = ConsoleRoot::FindByName(Data().GetRuns().GetMap(), name);
        AddCompetitors(*next);
        return next->GetID();
    }
    // Whether every competitor's laps in the results are the last lap its rows count. A run
    // started or stopped replays its passings a few timer ticks later, and the results of the
    // passings taken meanwhile reach the views with that replay: a reading to compare with a
    // later one waits for it.
    static bool LapsAgree(const std::vector<SLapRowWire>& rows, const FollowedView& results) {
        std::map<DWORD, DWORD> laps;
        for (const SLapRowWire& row : rows)
            if (row.competitorId >= 0 && row.GetRowKind() != SLapRowWire::kRowFlag &&
                (row.flags & SLapRowWire::kDeleted) == 0) {
                DWORD& counted = laps[static_cast<DWORD>(row.competitorId)];
                counted = std::max(counted, row.lap);
            }
        for (const auto& [id, row] : results.rows)
            if (static_cast<DWORD>(results.Cell(id, "lgHeader_Laps").GetInteger()) != laps[id])
                return false;
        return true;
    }
    // What a client reads of the run: all its lap rows, its results and its clock; `settled`
    // waits until the results count the laps of the rows.
    RunReading Read(DWORD runId, bool settled = false) {
        RunReading reading;
        const size_t mark = Now().size();
        CMessage attach(LapRowMessage::kLapViewAttach, 0, 0, 0);
        attach << runId;
        const DWORD resultsView = ++m_viewId;
        CMessage results(ViewMessage::kViewAttach, 0, 0, 0);
        results << std::string("lgView_Results") << resultsView;
        CParameters("UniqueID", runId).ParametersToBuffer(results);
        const DWORD infoView = ++m_viewId;
        CMessage info(ViewMessage::kViewAttach, 0, 0, 0);
        info << std::string("lgView_RunInfo") << infoView;
        CParameters("UniqueID", runId).ParametersToBuffer(info);
        SendAll({{LapRowMessage::kLapViewAttach, BodyBytes(attach)},
                 {ViewMessage::kViewAttach, BodyBytes(results)},
                 {ViewMessage::kViewAttach, BodyBytes(info)}});
        FollowedView resultRows = FollowedView::Of(resultsView);
        FollowedView infoRow = FollowedView::Of(infoView);
        bool rowsCame = false;
        EXPECT_TRUE(WaitUntil([&](const Incomings& in) {
            const Incomings since(in.begin() + static_cast<std::ptrdiff_t>(mark), in.end());
            for (auto& message : Received(LapRowMessage::kLapViewAttach, since)) {
                DWORD id = 0;
                *message >> id;
                if (id != runId)
                    continue;
                message->SetPosition(0);
                reading.rows = RowsOf(runId, *message, true);
                rowsCame = true;
            }
            resultRows = FollowedView::Of(resultsView);
            resultRows.Apply(since);
            infoRow = FollowedView::Of(infoView);
            infoRow.Apply(since);
            return rowsCame && resultRows.complete && infoRow.complete && infoRow.rows.count(0) == 1 &&
                   (!settled || LapsAgree(reading.rows, resultRows));
        })) << "run "
            << runId << " was not read" << ServerLog();
        reading.results = resultRows.rows;
        if (infoRow.rows.count(0) == 1)
            reading.clock = infoRow.Cell(0, "lgHeader_ElapsedTime").time;
        return reading;
    }
    // The clock of a run still timed runs on with the time of day: it is compared only for a run
    // that stopped.
    static void ExpectSame(const RunReading& restarted, const RunReading& live, bool timed = false) {
        ASSERT_EQ(restarted.rows.size(), live.rows.size());
        for (size_t r = 0; r < live.rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(RowBytes(restarted.rows[r]), RowBytes(live.rows[r]));
        }
        EXPECT_EQ(restarted.results, live.results);
        if (!timed) {
            EXPECT_EQ(restarted.clock, live.clock);
        }
    }
    static std::vector<const SLapRowWire*> FlagRows(const RunReading& reading) {
        std::vector<const SLapRowWire*> flags;
        for (const SLapRowWire& row : reading.rows)
            if (row.GetRowKind() == SLapRowWire::kRowFlag)
                flags.push_back(&row);
        return flags;
    }
    std::string RunsFile() const { return ReadText(Home() / "Data" / "Runs.data"); }
    // Waits until the file of the runs holds `text`. A save tells no one, so the data folder is
    // watched for files written or moved into place, with a deadline.
    bool WaitUntilSaved(const std::string& text) const {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 ||
            ::inotify_add_watch(watch, (Home() / "Data").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool found = false;
        while (!(found = RunsFile().find(text) != std::string::npos)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
                char events[4096];
                while (::read(watch, events, sizeof events) > 0) {
                }
            }
        }
        ::close(watch);
        return found;
    }

    // Waits until the file in the data folder is larger than `than` bytes, with a deadline.
    bool WaitUntilLarger(const std::string& file, std::uintmax_t than) const {
        const std::filesystem::path path = Home() / "Data" / file;
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, (Home() / "Data").c_str(),
                                             IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto size = [&] {
            std::error_code ec;
            const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
            return ec ? std::uintmax_t{0} : bytes;
        };
        bool larger = false;
        while (!(larger = size() > than)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
                char events[4096];
                while (::read(watch, events, sizeof events) > 0) {
                }
            }
        }
        ::close(watch);
        return larger;
    }

    std::vector<DWORD> m_followed;
    DWORD m_viewId = 100;
};

// A take-over (the running run stops, gets its stop row, the next run starts and gets its green
// flag, back to back) and a run started on its own after a stop, each killed before the answer
// reached the console, after it (with the new run's passings stored), and after the next save of
// the lists: after the restart every run reads as the console read it live; a change that the
// console never saw is either wholly there or wholly gone, and no run holds another's rows.
TEST_F(RunKillTest, RunChangesSurviveAKillAtEveryMoment) {
    enum class Change { TakeOver, Start };
    enum class Kill { BeforeAnswer, AfterAnswer, AfterSave };
    struct Moment {
        const char* name;
        Change change;
        Kill kill;
    };
    const Moment moments[] = {
        {"take-over, killed once the console saw it", Change::TakeOver, Kill::AfterAnswer},
        {"take-over, killed after the next save", Change::TakeOver, Kill::AfterSave},
        {"take-over, killed before the answer", Change::TakeOver, Kill::BeforeAnswer},
        {"start, killed once the console saw it", Change::Start, Kill::AfterAnswer},
        {"start, killed after the next save", Change::Start, Kill::AfterSave},
        {"start, killed before the answer", Change::Start, Kill::BeforeAnswer},
    };
    constexpr QRVTIME kRunLength = 200 * kSecond;
    const size_t crossings = racescript::Crossings().size();

    Follow(m_runId, false);
    m_followed.push_back(m_runId);
    DWORD current = m_runId;
    QRVTIME green = kGreen;
    SendAll({RowMessage(current, GreenFlag(green))});
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(current, in) == 1; }));
    ASSERT_NO_FATAL_FAILURE(Race(current, green));
    int runNumber = 1;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const QRVTIME stop = green + kRunLength;
        const QRVTIME nextGreen = stop + 1000;
        const DWORD next = NewRun("Final " + std::to_string(++runNumber));
        Follow(next);
        std::vector<std::pair<WORD, std::vector<BYTE>>> change;
        if (moment.change == Change::TakeOver) {
            change = {RunMessage(current, false), RowMessage(current, StopFlag(stop)), RunMessage(next, true),
                      RowMessage(next, GreenFlag(nextGreen))};
        } else {
            SendAll({RowMessage(current, StopFlag(stop))});
            ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(current, in) == 2; }));
            SendAll({RunMessage(current, false)});
            PumpUntil([&] { return !Running(current); }, "the run did not stop");
            change = {RunMessage(next, true), RowMessage(next, GreenFlag(nextGreen))};
        }
        SendAll(change);

        if (moment.kill == Kill::BeforeAnswer) {
            ASSERT_NO_FATAL_FAILURE(KillAndRestart());
            const RunReading before = Read(current);
            const RunReading after = Read(next);
            // Each run holds its own rows only, whatever part of the change was stored.
            EXPECT_EQ(before.rows.size() - FlagRows(before).size(), crossings);
            for (const SLapRowWire* flag : FlagRows(before))
                EXPECT_TRUE(flag->passingTime == green || flag->passingTime == stop) << flag->passingTime;
            for (const SLapRowWire* flag : FlagRows(after))
                EXPECT_EQ(flag->passingTime, nextGreen);
            EXPECT_EQ(after.rows.size(), FlagRows(after).size());
            EXPECT_FALSE(Running(current) && Running(next));
            if (!Running(next)) {
                EXPECT_TRUE(after.rows.empty()) << "rows of a run that was never started";
            }
            // The rest of the change, so that the next run is timed as asked.
            if (!Running(next)) {
                if (Running(current))
                    SendAll({RunMessage(current, false)});
                SendAll({RunMessage(next, true)});
                if (after.rows.empty())
                    SendAll({RowMessage(next, GreenFlag(nextGreen))});
                PumpUntil([&] { return !Running(current) && Running(next); }, "the next run was not timed");
            } else if (after.rows.empty()) {
                // A start killed between its run and its green flag comes back timed without the
                // flag (seen rarely under load): the console gives the green again.
                SendAll({RowMessage(next, GreenFlag(nextGreen))});
            }
            ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(next, in) == 1; }));
            ASSERT_NO_FATAL_FAILURE(Race(next, nextGreen));
        } else {
            PumpUntil([&] { return !Running(current) && Running(next); }, "the next run was not timed");
            ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(next, in) == 1; }));
            // The passings after the change are the next run's.
            ASSERT_NO_FATAL_FAILURE(Race(next, nextGreen));
            if (moment.kill == Kill::AfterSave) {
                // A change that waits for the save timer, and the save that wrote it.
                CRun* run = Data().GetRuns().Find(next);
                CModifyCompetitor* renamed =
                    run->CompetitorGetModify(run->GetCompetitorContainer()->FindOnTx(101));
                ASSERT_NE(renamed, nullptr);
                renamed->SetLastName("Saved " + std::to_string(runNumber));
                Data().Synchronize();
                ASSERT_TRUE(WaitUntilSaved("Saved " + std::to_string(runNumber)))
                    << "the lists were not saved";
            }
            const RunReading liveBefore = Read(current, true);
            const RunReading liveAfter = Read(next, true);
            ASSERT_EQ(FlagRows(liveBefore).size(), 2u);
            EXPECT_EQ(liveBefore.clock, stop - green) << "the clock stands at the stop";
            ASSERT_EQ(FlagRows(liveAfter).size(), 1u);
            EXPECT_EQ(liveAfter.rows.size(), crossings + 1);
            ASSERT_NO_FATAL_FAILURE(KillAndRestart());
            {
                SCOPED_TRACE("the run that was timed before");
                ExpectSame(Read(current), liveBefore);
            }
            {
                SCOPED_TRACE("the run timed now");
                ExpectSame(Read(next), liveAfter, true);
            }
            EXPECT_FALSE(Running(current));
            EXPECT_TRUE(Running(next));
        }
        current = next;
        green = nextGreen;
    }
}

// A take-over killed at moments from at once to 20 ms after its four messages (the server takes
// a few milliseconds for all four), once per moment:
// after the restart the state is the one before it (the timed run with its own rows still timed,
// the next run not started and without a row) or the one after it (the stopped run with its stop
// row, the next run timed with its green flag), nothing between; and when the console had heard
// anything of it, the one after it.
TEST_F(RunKillTest, ATakeOverKilledAtAnyMomentIsWhollyThereOrWhollyGone) {
    constexpr QRVTIME kRunLength = 200 * kSecond;
    // Microseconds.
    const int moments[] = {0, 300, 600, 900, 1200, 1500, 1800, 2200, 2600, 3000, 4000, 6000, 10000, 20000};
    Follow(m_runId, false);
    m_followed.push_back(m_runId);
    DWORD current = m_runId;
    QRVTIME green = kGreen;
    SendAll({RowMessage(current, GreenFlag(green))});
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(current, in) == 1; }));
    ASSERT_NO_FATAL_FAILURE(Race(current, green));
    const auto times = [](const std::vector<const SLapRowWire*>& flags) {
        std::vector<QRVTIME> at;
        for (const SLapRowWire* flag : flags)
            at.push_back(flag->passingTime);
        return at;
    };
    int before = 0;
    int after = 0;
    int neither = 0;
    int heardOf = 0;
    int runNumber = 1;
    for (const int delay : moments) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " us after the take-over");
        const QRVTIME stop = green + kRunLength;
        const QRVTIME nextGreen = stop + 1000;
        const DWORD next = NewRun("Final " + std::to_string(++runNumber));
        Follow(next);
        const size_t rowsBefore = Read(current).rows.size();
        const size_t mark = Now().size();
        SendAll({RunMessage(current, false), RowMessage(current, StopFlag(stop)), RunMessage(next, true),
                 RowMessage(next, GreenFlag(nextGreen))});
        // The moment of the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(m_server->GetPid(), SIGKILL);
        m_server->Stop(std::chrono::seconds(20));
        m_console->Stop();
        // Whether the console had heard of any of it: a change of either run, a row or a range.
        bool heard = false;
        const Incomings in = Now();
        for (size_t i = mark; i < in.size(); ++i) {
            const WORD code = in[i].code;
            if (in[i].body.size() < 4 ||
                (code != DataMessage::kRunModify && code != DataMessage::kPassingsAdd &&
                 code != DataMessage::kRangeAdd && code != DataMessage::kRangeModify &&
                 code != DataMessage::kRangeRemove && code != LapRowMessage::kLapRowAdd))
                continue;
            const DWORD run = static_cast<DWORD>(in[i].body[0]) | static_cast<DWORD>(in[i].body[1]) << 8 |
                              static_cast<DWORD>(in[i].body[2]) << 16 |
                              static_cast<DWORD>(in[i].body[3]) << 24;
            heard = heard || run == current || run == next;
        }
        m_console.reset();
        ASSERT_NO_FATAL_FAILURE(StartServerAndConsole());
        ASSERT_NO_FATAL_FAILURE(ConnectDecoder());
        Ask(DataMessage::kConnect, {}, kDataManagerModuleType);
        for (DWORD run : m_followed)
            Follow(run, false);

        const RunReading stopped = Read(current);
        const RunReading started = Read(next);
        const bool whole = !Running(current) && Running(next) &&
                           times(FlagRows(stopped)) == std::vector<QRVTIME>{green, stop} &&
                           stopped.rows.size() == rowsBefore + 1 &&
                           times(FlagRows(started)) == std::vector<QRVTIME>{nextGreen} &&
                           started.rows.size() == 1;
        const bool none = Running(current) && !Running(next) &&
                          times(FlagRows(stopped)) == std::vector<QRVTIME>{green} &&
                          stopped.rows.size() == rowsBefore && started.rows.empty();
        std::printf("[ take-over kills ] %d us: %s%s\n", delay,
                    whole  ? "after it"
                    : none ? "before it"
                           : "neither",
                    heard ? ", the console had heard of it" : "");
        EXPECT_TRUE(whole || none) << "the stopped run: running " << Running(current) << ", "
                                   << FlagRows(stopped).size() << " flag row(s) of " << stopped.rows.size()
                                   << "; the next: running " << Running(next) << ", " << started.rows.size()
                                   << " row(s)";
        if (heard) {
            EXPECT_TRUE(whole) << "the console had heard of the take-over";
            ++heardOf;
        }
        after += whole ? 1 : 0;
        before += none ? 1 : 0;
        neither += whole || none ? 0 : 1;
        if (!whole) {
            // The take-over again, so that the next moment starts from the run it timed.
            SendAll({RunMessage(current, false), RowMessage(current, StopFlag(stop)), RunMessage(next, true),
                     RowMessage(next, GreenFlag(nextGreen))});
            PumpUntil([&] { return !Running(current) && Running(next); }, "the take-over did not happen");
            ASSERT_TRUE(WaitUntil([&](const Incomings& got) { return StoredFlags(next, got) >= 1; }));
        }
        current = next;
        green = nextGreen;
    }
    std::printf("[ take-over kills ] %zu moments: %d before it, %d after it (%d heard of), %d neither\n",
                std::size(moments), before, after, heardOf, neither);
}

// An edit of a competitor (number, name and class in one go), a penalty (a time, a laps and a
// position correction) and a moved flag, each killed before the answer reached the console and
// after the console saw it and the lists were saved: after the restart the edit is there whole or
// not at all, and once saved it is there.
TEST_F(RunKillTest, AKilledEditIsWhollyThereOrWhollyGone) {
    enum class Edit { Competitor, Penalty, Flag };
    struct Moment {
        const char* name;
        Edit edit;
        bool saved;  // killed once the console saw it and the file held it
    };
    const Moment moments[] = {
        {"competitor, killed before the answer", Edit::Competitor, false},
        {"competitor, killed after the save", Edit::Competitor, true},
        {"penalty, killed before the answer", Edit::Penalty, false},
        {"penalty, killed after the save", Edit::Penalty, true},
        {"flag move, killed before the answer", Edit::Flag, false},
        {"flag move, killed once the console saw it", Edit::Flag, true},
    };
    constexpr INT64 kCorrection = 4321987;
    Follow(m_runId);
    SendAll({RowMessage(m_runId, GreenFlag(kGreen))});
    ASSERT_TRUE(WaitUntil([&](const Incomings& in) { return StoredFlags(m_runId, in) == 1; }));
    ASSERT_NO_FATAL_FAILURE(Race(m_runId, kGreen));
    auto competitor = [&](DWORD transponder) {
        CRun* run = Data().GetRuns().Find(m_runId);
        return run->GetCompetitorContainer()->CompetitorFind(
            run->GetCompetitorContainer()->FindOnTx(transponder));
    };
    auto greenRow = [&](const RunReading& reading) -> const SLapRowWire* {
        for (const SLapRowWire* flag : FlagRows(reading))
            if (flag->GetFlagColour() == static_cast<int>(kGreenColour))
                return flag;
        return nullptr;
    };
    QRVTIME green = kGreen;
    int edition = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        ++edition;
        const RunReading before = Read(m_runId);
        const std::string number = "9" + std::to_string(edition);
        const std::string name = "Edited " + std::to_string(edition);
        CRun* run = Data().GetRuns().Find(m_runId);
        if (moment.edit == Edit::Flag) {
            const SLapRowWire* flag = greenRow(before);
            ASSERT_NE(flag, nullptr);
            SLapRowWire moved = *flag;
            moved.passingTime = green + kSecond;
            CMessage modify(LapRowMessage::kLapRowsModify, 0, 0, 0);
            modify << m_runId << DWORD{1};
            moved.ToMessage(modify);
            SendAll({{LapRowMessage::kLapRowsModify, BodyBytes(modify)}});
        } else {
            CBaseCompetitor* held = competitor(moment.edit == Edit::Competitor ? 102 : 103);
            ASSERT_NE(held, nullptr);
            CModifyCompetitor* edited = run->CompetitorGetModify(held->GetID());
            if (moment.edit == Edit::Competitor) {
                edited->SetNumber(number);
                edited->SetLastName(name);
                edited->SetClass("B" + std::to_string(edition));
            } else {
                edited->SetTotalTimeCorrection(kCorrection * edition);
                edited->SetLapsCorrection(-edition);
                edited->SetPositionCorrection(edition);
            }
            Data().Synchronize();
        }
        if (moment.saved) {
            if (moment.edit == Edit::Flag) {
                ASSERT_TRUE(WaitUntil([&](const Incomings& in) {
                    for (auto& message : Received(LapRowMessage::kLapRowsModify, in))
                        for (const SLapRowWire& row : Rows(*message, true))
                            if (row.GetRowKind() == SLapRowWire::kRowFlag &&
                                row.passingTime == green + kSecond)
                                return true;
                    return false;
                })) << "the moved flag did not come back";
            } else {
                // The name, or the time correction as the file stores it (8 bytes, little-endian).
                std::string saved = name;
                if (moment.edit == Edit::Penalty) {
                    saved.clear();
                    for (int byte = 0; byte < 8; ++byte)
                        saved += static_cast<char>(((kCorrection * edition) >> (8 * byte)) & 0xFF);
                }
                ASSERT_TRUE(WaitUntilSaved(saved)) << "the edit was not saved";
            }
        }
        ASSERT_NO_FATAL_FAILURE(KillAndRestart());
        const RunReading after = Read(m_runId);
        EXPECT_EQ(after.rows.size(), before.rows.size());
        bool there = false;
        if (moment.edit == Edit::Flag) {
            const SLapRowWire* flag = greenRow(after);
            ASSERT_NE(flag, nullptr);
            there = flag->passingTime == green + kSecond;
            EXPECT_TRUE(there || flag->passingTime == green) << flag->passingTime;
            if (there)
                green += kSecond;
        } else if (moment.edit == Edit::Competitor) {
            const CBaseCompetitor* held = competitor(102);
            ASSERT_NE(held, nullptr);
            there = held->GetLastName() == name;
            EXPECT_EQ(held->GetNumber() == number, there);
            EXPECT_EQ(held->GetClass() == "B" + std::to_string(edition), there);
        } else {
            const CBaseCompetitor* held = competitor(103);
            ASSERT_NE(held, nullptr);
            there = held->GetTotalTimeCorrection() == kCorrection * edition;
            EXPECT_EQ(held->GetLapsCorrection() == -edition, there);
            EXPECT_EQ(held->GetPositionCorrection() == edition, there);
        }
        if (moment.saved) {
            EXPECT_TRUE(there) << "an edit the console saw and the file held was lost";
        }
        if (!there && moment.edit != Edit::Flag)
            ExpectSame(after, before, true);
    }
}

// An event's competitor added, then edited: the server is killed once the edit reached the
// event journal (about a second later, long before the event file is written again), and after
// the restart the event holds the competitor as edited.
TEST_F(RunKillTest, AnEventCompetitorEditSurvivesAKillOnceJournalled) {
    const DWORD eventId = Data().GetRuns().Find(m_runId)->GetEventID();
    const std::string journal = "Events.journal";
    auto journalSize = [&] {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(Home() / "Data" / journal, ec);
        return ec ? std::uintmax_t{0} : bytes;
    };
    auto event = [&]() -> Cevent& { return *Data().GetEvents().Find(eventId); };
    auto find = [&]() -> CBaseCompetitor* { return event().GetCompetitorContainer()->Find("E77"); };

    const std::uintmax_t empty = journalSize();
    CModifyCompetitor* added = event().CompetitorGetNew();
    ASSERT_NE(added, nullptr);
    added->SetCarRegistration("E77");
    added->SetNumber("77");
    added->SetLastName("Entered");
    added->SetTransponder(0, 7700);
    event().Synchronize();
    PumpUntil([&] { return find() != nullptr; }, "the competitor did not come back");
    ASSERT_TRUE(WaitUntilLarger(journal, empty)) << "the add was not journalled" << ServerLog();

    const std::uintmax_t afterAdd = journalSize();
    CModifyCompetitor* edited = event().CompetitorGetModify(find()->GetID());
    ASSERT_NE(edited, nullptr);
    edited->SetLastName("Edited once");
    edited->SetClass("C9");
    event().Synchronize();
    ASSERT_TRUE(WaitUntilLarger(journal, afterAdd)) << "the edit was not journalled" << ServerLog();
    ASSERT_NO_FATAL_FAILURE(KillAndRestart());

    PumpUntil([&] { return Data().GetEvents().Find(eventId) != nullptr && find() != nullptr; },
              "the event's competitor did not come back");
    const CBaseCompetitor* held = find();
    EXPECT_EQ(held->GetLastName(), "Edited once");
    EXPECT_EQ(held->GetClass(), "C9");
    EXPECT_EQ(held->GetTransponder(0), 7700u);
}

}  // namespace race_server_test
