// End to end: data roots in a console process follow the real timing server's data manager and
// stay equal to it through a scripted editing session.
//
// The console process (this test) hosts three modules:
// - the mirror: a data root on the user-interface thread (the test thread while it pumps) that
//   edits through its own edit queues and synchronisation pass, as a console does;
// - the watcher: a second data root that acts as a second client (it sends what a data root
//   never sends itself: new tracks, timelines, sections, custom fields, decoder passings, backup
//   and restore) and otherwise follows the broadcasts meant for "everybody but the sender";
// - the fetcher: a plain module on its own thread that asks for the complete data set whenever
//   the test wants the server's present state, and for the stored passings of a run.
// After every step both data roots must dump exactly like a data root that was just built from
// a new complete data set; after an orderly stop and restart the server must reload what it held
// (less the deleted records, which it leaves out of its files).
//
// Order without sleeping: the modules of one process reach the server over one connection, in
// order, and its answers come back the same way. A step ends with a barrier per data root (a
// request the data manager answers to the sender only, code 117), taken one after the other:
// when a root has its answer, the data manager has handled everything sent before it and the root
// has received everything the data manager sent it before. The test thread pumps the data roots'
// messages while it waits on the kernel's window posts; nothing sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "client/DMComm.h"
#include "client/DMRecords.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseField.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/DataComm.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/FreePort.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DataManager.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace data_root_mirror_test {

using namespace servicetest;
using namespace servertest;

constexpr WORD kFetcher = 0x30;
constexpr WORD kMirror = 0x31;
constexpr WORD kWatcher = 0x32;

// ---- canonical dump -------------------------------------------------------------------------------

std::string Hex(const CKXBuffer& buffer) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < buffer.GetDataLength(); ++i) {
        BYTE b = buffer.GetData()[i];
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The bytes a writer puts into an empty buffer, as hex.
std::string Written(const std::function<void(CKXBuffer&)>& write) {
    CKXGrowBuffer buffer(256);
    write(buffer);
    return Hex(buffer);
}

std::string Id(DWORD id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

template <class T>
std::string IdOf(const T* object) {
    return object == nullptr ? std::string("none") : Id(object->GetID());
}

// Everything a data root holds, in id order, each record in its own wire form, plus the links
// the root derives (section ends, run track and event, default and active records). Passings are
// not part of it: only a run that follows its passings holds them.
//
// `asStored` leaves out what a restart of the server is meant to change: deleted tracks, events,
// runs and merges (left out of the files) and the competitor database's own custom values (the
// server aligns them with the competitor fields, not the event fields, when it reads the database
// back, and leaves them alone meanwhile; nothing shows them).
std::string Dump(CData& data, bool asStored = false) {
    std::ostringstream out;
    for (int list = 0; list < kFieldListCount; ++list) {
        out << "field list " << list << ": " << data.FieldGetCount(list) << "\n";
        for (int i = 0; i < data.FieldGetCount(list); ++i) {
            CBaseField* field = data.FieldGetHead(list, i);
            out << "  field " << i << " " << field->GetKey() << ": "
                << Written([&](CKXBuffer& b) { field->FieldsToMessage(b); }) << "\n";
        }
    }
    for (const auto& [id, track] : data.GetTracks().GetMap()) {
        if (asStored && track->IsDeleted())
            continue;
        out << "track " << Id(id) << " '" << track->GetName()
            << "': " << Written([&](CKXBuffer& b) { track->TrackToMessage(b); }) << "\n";
        for (CBaseTimeline* timeline : track->GetTimelines().GetItems()) {
            out << "  timeline " << int(timeline->GetID()) << ": "
                << Written([&](CKXBuffer& b) { timeline->TimeLineToMessage(b); }) << " ending:";
            for (CBaseSection* section : timeline->GetEndingSections())
                out << " " << int(section->GetID());
            out << "\n";
        }
        for (CBaseSection* section : track->GetSections().GetItems()) {
            out << "  section " << int(section->GetID()) << ": "
                << Written([&](CKXBuffer& b) { section->SectionToMessage(b); }) << " from "
                << (section->GetStartTimeline() ? int(section->GetStartTimeline()->GetID()) : -1) << " to "
                << (section->GetEndTimeline() ? int(section->GetEndTimeline()->GetID()) : -1) << "\n";
        }
        for (CBaseTrackRecord* record : track->GetTrackRecords().GetItems())
            out << "  record " << Id(record->GetID()) << ": "
                << Written([&](CKXBuffer& b) { record->TrackRecordMessage(b); }) << "\n";
    }
    out << "default track " << IdOf(data.GetDefaultTrack()) << "\n";
    for (const auto& [id, event] : data.GetEvents().GetMap()) {
        if (asStored && event->IsDeleted())
            continue;
        std::string record = Written([&](CKXBuffer& b) { event->EventToMessage(b); });
        if (asStored && id == kCompetitorDatabaseID) {
            // The values are the record's last part: a count and the texts.
            size_t values = 4;
            for (const std::string& value : event->GetAdditionalData())
                values += 4 + value.size();
            record.resize(record.size() - 2 * std::min(values, record.size() / 2));
        }
        out << "event " << Id(id) << " '" << event->GetName() << "': " << record << "\n";
        if (CCompetitorContainer* competitors = event->GetCompetitorContainer())
            out << "  competitors: " << Written([&](CKXBuffer& b) { competitors->ContainerToMessage(b); })
                << "\n";
    }
    for (const auto& [id, run] : data.GetRuns().GetMap()) {
        if (asStored && run->IsDeleted())
            continue;
        out << "run " << Id(id) << " '" << run->GetName()
            << "': " << Written([&](CKXBuffer& b) { run->RunToMessage(b); }) << "\n"
            << "  ranges: " << Written([&](CKXBuffer& b) { run->RangesToMessage(b); }) << "\n"
            << "  track " << IdOf(run->GetTrack()) << " event " << IdOf(run->GetEvent()) << "\n";
        if (CCompetitorContainer* competitors = run->GetCompetitorContainer())
            out << "  competitors: " << Written([&](CKXBuffer& b) { competitors->ContainerToMessage(b); })
                << "\n";
        if (CAnnouncementContainer* announcements = run->GetAnnouncementContainer())
            out << "  announcements: " << Written([&](CKXBuffer& b) { announcements->ContainerToMessage(b); })
                << "\n";
    }
    out << "default run " << IdOf(data.GetDefaultRun()) << "\n";
    out << "active run " << IdOf(data.GetActiveRun()) << "\n";
    for (const auto& [id, merge] : data.GetMerges().GetMap()) {
        if (asStored && merge->IsDeleted())
            continue;
        out << "merge " << Id(id) << " '" << merge->GetName()
            << "': " << Written([&](CKXBuffer& b) { merge->MergeToMessage(b); }) << "\n"
            << "  rows: " << Written([&](CKXBuffer& b) { merge->MergeRowsToMessage(b); }) << "\n";
        if (CAnnouncementContainer* announcements = merge->GetAnnouncementContainer())
            out << "  announcements: " << Written([&](CKXBuffer& b) { announcements->ContainerToMessage(b); })
                << "\n";
    }
    for (const auto& [id, translation] : data.GetTxTranslations().GetMap())
        out << "translation " << Id(id) << ": "
            << Written([&](CKXBuffer& b) { translation->TxTranslationToMessage(b); }) << "\n";
    for (const auto& [id, championship] : data.GetChampionships().GetMap())
        out << "championship " << Id(id) << ": "
            << Written([&](CKXBuffer& b) { championship->ChampionshipToMessage(b); }) << "\n";
    return out.str();
}

// Every record whose custom values do not match its kind's field list one to one, or nothing.
// The competitor database's own values are not checked (see Dump).
std::string Misaligned(CData& data) {
    std::string faults;
    auto check = [&](const std::string& what, size_t values, int listNumber) {
        const size_t fields = static_cast<size_t>(data.FieldGetCount(listNumber));
        if (values != fields)
            faults += (faults.empty() ? "" : "; ") + what + " carries " + std::to_string(values) +
                      " values for " + std::to_string(fields) + " fields";
    };
    auto competitors = [&](CCompetitorContainer* container, const std::string& owner) {
        if (container == nullptr)
            return;
        for (CBaseCompetitor* c = container->CompetitorGetHead(); c != nullptr;
             c = container->CompetitorGetNext())
            check("competitor " + Id(c->GetID()) + " of " + owner, c->GetAdditionalData().size(),
                  kFieldListCompetitors);
    };
    for (const auto& [id, track] : data.GetTracks().GetMap())
        check("track " + Id(id), track->GetAdditionalData().size(), kFieldListTracks);
    for (const auto& [id, event] : data.GetEvents().GetMap()) {
        if (id != kCompetitorDatabaseID)
            check("event " + Id(id), event->GetAdditionalData().size(), kFieldListEvents);
        competitors(event->GetCompetitorContainer(), "event " + Id(id));
    }
    for (const auto& [id, run] : data.GetRuns().GetMap()) {
        check("run " + Id(id), run->GetAdditionalData().size(), kFieldListRuns);
        competitors(run->GetCompetitorContainer(), "run " + Id(id));
    }
    return faults;
}

// A passing list in the layout of the server's 112 reply after the run id: count, records.
std::string PassingsDump(const CPassingList& passings) {
    return Written([&](CKXBuffer& b) {
        b << static_cast<DWORD>(passings.GetCount());
        for (const CBasePassing* passing : passings.GetPassings())
            passing->PassingToMessage(b);
    });
}

// ---- the data roots' host ----------------------------------------------------------------------

// Hosts one data root on the user-interface thread, connected to the data manager (type 4).
// Counts the complete data sets and barrier answers it received; every call happens on the test
// thread, so nothing here needs a lock.
class MirrorModule : public CBaseModule, public QuietCallback {
public:
    explicit MirrorModule(WORD type) : m_type(type), m_comm(this, this) { Slot(type) = this; }
    ~MirrorModule() override { Slot(m_type) = nullptr; }

    static MirrorModule*& Slot(WORD type) {
        static MirrorModule* slots[2] = {nullptr, nullptr};
        return slots[type == kMirror ? 0 : 1];
    }

    void OnInitialize() override { Data().OnInitialize(kDataManagerModuleType, 1); }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        Data().OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (!Data().IsFromServer(message))
            return nullptr;
        // Answers of one connection arrive in order: while a barrier is out, the next complete
        // data set is its answer, and kept from the mirror, which must show what it made itself.
        if (message.GetCode() == DataMessage::kGetAll && m_barriers < m_barriersSent)
            ++m_barriers;
        else
            m_comm.ProcessMessage(message);
        return nullptr;
    }

    // Asks the data manager for an answer to this module alone (its complete data set, once the
    // mirror holds one); returns the number of answers that marks its arrival.
    int SendBarrier() {
        Send(std::make_unique<CMessage>(DataMessage::kGetAll, this));
        return ++m_barriersSent;
    }
    // Sends a message of that code to the data manager with the body `write` puts in.
    void SendRaw(WORD code, const std::function<void(CKXBuffer&)>& write) {
        auto message = std::make_unique<CMessage>(code, this);
        write(*message);
        Send(std::move(message));
    }

    CData& Data() { return *m_comm.GetData(); }
    int GetBarriers() const { return m_barriers; }
    int GetAllDataCount() const { return m_allData; }

    void OnAllData() override { ++m_allData; }
    void OnBackupCreated() override { ++m_backups; }
    int GetBackupCount() const { return m_backups; }

private:
    WORD m_type;
    CDataComm m_comm;
    int m_barriers = 0;
    int m_barriersSent = 0;
    int m_allData = 0;
    int m_backups = 0;
};

template <WORD Type>
CBaseModule* CreateMirror() {
    return new MirrorModule(Type);
}

// ---- the fixture ---------------------------------------------------------------------------------

class DataRootMirrorTest : public ::testing::Test {
protected:
    // Starts the server on the program folder (the same one as before after a stop), then the
    // console kernel with its three modules, and waits until both data roots hold the complete
    // data set.
    void Start() {
        if (!m_home) {
            WriteServerIni(Home(),
                           std::string("[DataManager]\r\nAcceptRemoteModules=1\r\n") + kQuietDecoders);
            m_home = true;
        }
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(
            servertest::StartServer(*m_server, Home(), m_folder.Path(), &port, m_program));

        std::vector<ModuleInformation> modules = {
            ServiceInformation<kFetcher>(),
            MakeModuleInformation(0, kMirror, "Mirror", kerneltest::kKernelVersion, kModuleVersion, 1,
                                  &CreateMirror<kMirror>),
            MakeModuleInformation(0, kWatcher, "Watcher", kerneltest::kKernelVersion, kModuleVersion, 1,
                                  &CreateMirror<kWatcher>)};
        modules.insert(modules.end(), m_moreModules.begin(), m_moreModules.end());
        ASSERT_NO_FATAL_FAILURE(m_console.Start(port, m_consoleFolder.Path(), modules));
        ASSERT_TRUE(m_console.Callback().PumpUntil([] {
            return MirrorModule::Slot(kMirror) != nullptr && MirrorModule::Slot(kWatcher) != nullptr &&
                   MirrorModule::Slot(kMirror)->GetAllDataCount() == 1 &&
                   MirrorModule::Slot(kWatcher)->GetAllDataCount() == 1;
        })) << "the data roots did not receive the complete data set";
        ASSERT_NO_FATAL_FAILURE(FetcherSend(DataMessage::kConnect, {}));
        ASSERT_TRUE(ServiceRegistry::Get().Record(kFetcher)->WaitForCount(1))
            << "the fetcher's connect was not answered";
    }

    // Stops the console kernel.
    void StopConsole() { m_console.Stop(); }
    // The orderly stop: SIGTERM, and the server saves everything before it ends.
    void StopServer() { servertest::StopServer(m_server.get()); }
    void TearDown() override {
        StopConsole();
        StopServer();
        ServiceRegistry::Get().Reset();
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    MirrorModule& Mirror() { return *MirrorModule::Slot(kMirror); }
    MirrorModule& Watcher() { return *MirrorModule::Slot(kWatcher); }

    // Sends one message from the fetcher to the data manager and waits until it left.
    void FetcherSend(WORD code, const std::vector<BYTE>& body) {
        m_console.Send(kFetcher, kDataManagerModuleType, static_cast<DWORD>(m_server->GetPid()),
                       {{code, body}});
    }
    // Sends a request from the fetcher and returns the body of the data manager's answer (the
    // next message of that code to arrive from it).
    std::vector<BYTE> FetcherAsk(WORD code, const std::vector<BYTE>& body) {
        return m_console.Ask(kFetcher, kDataManagerModuleType, static_cast<DWORD>(m_server->GetPid()), code,
                             body);
    }

    // The dump of a data root built from a new complete data set of the server.
    std::string FreshDump(bool asStored = false) {
        std::vector<BYTE> body = FetcherAsk(DataMessage::kGetAll, {});
        QuietCallback callback;
        CDataComm fresh(nullptr, &callback);
        CMessage message(DataMessage::kGetAll, 0, 0, 0);
        if (!body.empty())
            message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message.Reset();
        try {
            fresh.OnGetAllData(message);
        } catch (CQRVException* e) {
            ADD_FAILURE() << "the complete data set does not read:\n" << e->TraceText();
            delete e;
        }
        EXPECT_EQ(message.GetBytesLeft(), 0u) << "the complete data set has bytes no data root reads";
        return Dump(*fresh.GetData(), asStored);
    }

    // Waits, root after root, for an answer that the data manager sends after everything sent
    // before it.
    void Settle() {
        for (MirrorModule* root : {&Mirror(), &Watcher()}) {
            int wanted = root->SendBarrier();
            ASSERT_TRUE(m_console.Callback().PumpUntil([&] { return root->GetBarriers() >= wanted; }))
                << "the data manager did not answer";
        }
    }

    // After a step: both data roots hold exactly what a new complete data set holds. Returns
    // that dump.
    std::string ExpectEqualToServer(const std::string& step) {
        SCOPED_TRACE(step);
        Settle();
        std::string fresh = FreshDump();
        // The server may still be changing records the step led to (its result manager takes the
        // passings after the data manager has answered), so the roots get until the deadline to
        // come to what the new data set holds.
        auto same = [&] { return Dump(Mirror().Data()) == fresh && Dump(Watcher().Data()) == fresh; };
        if (!m_console.Callback().PumpUntil(same)) {
            // Records the server changed after that data set was taken reach the roots too, so
            // the roots can be ahead of it: compare with a data set taken after them.
            Settle();
            fresh = FreshDump();
            m_console.Callback().PumpUntil(same);
        }
        EXPECT_EQ(Dump(Mirror().Data()), fresh) << "the editing mirror differs after: " << step;
        EXPECT_EQ(Dump(Watcher().Data()), fresh) << "the watching mirror differs after: " << step;
        // Every stored record carries one value per field of its kind (each fault told once).
        std::string misaligned = Misaligned(Mirror().Data());
        if (!misaligned.empty() && misaligned != m_misaligned)
            ADD_FAILURE() << "custom values out of line with their fields: " << misaligned;
        m_misaligned = misaligned;
        std::vector<std::string> errors = m_console.Callback().Errors();
        EXPECT_TRUE(errors.empty()) << errors.front();
        return fresh;
    }

    // An orderly stop and a new start on the same folder: the server reloads what it held, less
    // the deleted records.
    void ExpectRestartKeepsEverything() {
        std::string before = FreshDump(true);
        StopConsole();
        StopServer();
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(FreshDump(true), before) << "the restarted server holds something else";
        ExpectEqualToServer("restart");
    }

    // The run's passing list holds exactly the passings the server stores for it (its answer
    // to code 112 with the run id, read into a list of the same passing-time choice).
    void ExpectPassingsEqualToServer(CRun& run, const std::string& step) {
        SCOPED_TRACE(step);
        Settle();
        std::vector<BYTE> body = FetcherAsk(DataMessage::kPassingsAll, Bytes().Dword(run.GetID()));
        ASSERT_GE(body.size(), 4u);
        // The question stored what the data manager had gathered and broadcast it before the
        // answer; the mirrors get that broadcast on their own connections, before their next
        // barrier's answer.
        Settle();
        class Observer : public CPassingListObserver {
        public:
            Observer(DWORD runId, int choice) {
                SetObserverRunID(runId);
                SetPassingTimeChoice(choice);
            }
            void OnAllPassings() override {}
            void OnAddPassings(const CPassingBatch&) override {}
            void OnModifyPassings(const CPassingBatch&) override {}
        } observer(run.GetID(), run.GetPassingTimeChoice());
        CPassingList stored(nullptr, &observer);
        CMessage message(DataMessage::kPassingsAll, 0, 0, 0);
        message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message.Reset();
        DWORD runId = 0;
        message >> runId;
        EXPECT_EQ(runId, run.GetID());
        try {
            stored.AddPassings(message);
        } catch (CQRVException* e) {
            ADD_FAILURE() << "the stored passings do not read:\n" << e->TraceText();
            delete e;
        }
        ASSERT_TRUE(run.GetHoldsPassings()) << "the run does not follow its passings";
        EXPECT_EQ(PassingsDump(*run.GetPassingList()), PassingsDump(stored));
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    // The server program: the build's TarvexServer unless a test needs another.
    const char* m_program = TARVEX_SERVER;
    // Modules of the console beside the three.
    std::vector<ModuleInformation> m_moreModules;
    bool m_home = false;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
    std::string m_misaligned;
};

template <class T>
T* FindByName(TIdMap<T>& map, const std::string& name) {
    for (const auto& entry : map.GetMap())
        if (entry.second->GetName() == name)
            return entry.second.get();
    return nullptr;
}

CBaseTimeline* TimelineByDescription(CTrack& track, const std::string& description) {
    for (CBaseTimeline* timeline : track.GetTimelines().GetItems())
        if (timeline->GetDescription() == description)
            return timeline;
    return nullptr;
}

// ---- tracks, translations, championships, custom fields, passings ----------------------------------

TEST_F(DataRootMirrorTest, TracksTranslationsChampionshipsAndFieldsStayEqual) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectEqualToServer("connect");
    CData& data = Mirror().Data();
    ASSERT_NE(data.GetDefaultTrack(), nullptr);

    // A new track from the second client: its reply to the watcher, a broadcast to the mirror.
    CModifyTrack newTrack;
    newTrack.SetName("Speedway");
    newTrack.SetVenue("North");
    newTrack.SetLength(1234.5);
    newTrack.SetPhotocellTimeout(500);
    Watcher().SendRaw(DataMessage::kTrackAdd, [&](CKXBuffer& b) { newTrack.TrackToMessage(b); });
    ExpectEqualToServer("track added");
    CTrack* track = FindByName(data.GetTracks(), "Speedway");
    ASSERT_NE(track, nullptr);
    const DWORD trackId = track->GetID();
    EXPECT_NE(trackId, data.GetDefaultTrack()->GetID());

    // Timelines, then sections between them, from the second client.
    for (int n = 0; n < 3; ++n) {
        CBaseTimeline timeline;
        timeline.SetDescription("Line " + std::to_string(n));
        timeline.SetDecoderID(0x1000 + n);
        timeline.SetLoopID(static_cast<BYTE>(n));
        timeline.SetTrackOrder(static_cast<BYTE>(n));
        Watcher().SendRaw(DataMessage::kTimelineAdd, [&](CKXBuffer& b) {
            b << trackId;
            timeline.TimeLineToMessage(b);
        });
    }
    ExpectEqualToServer("timelines added");
    ASSERT_EQ(track->GetTimelines().GetCount(), 3);
    BYTE lines[3];
    for (int n = 0; n < 3; ++n) {
        CBaseTimeline* timeline = TimelineByDescription(*track, "Line " + std::to_string(n));
        ASSERT_NE(timeline, nullptr) << n;
        lines[n] = timeline->GetID();
    }
    for (int n = 0; n < 2; ++n) {
        CBaseSection section;
        section.SetName("S" + std::to_string(n));
        section.SetLength(400 + n);
        section.SetStartTimelineID(lines[n]);
        section.SetEndTimelineID(lines[n + 1]);
        section.SetOrder(static_cast<BYTE>(n));
        Watcher().SendRaw(DataMessage::kSectionAdd, [&](CKXBuffer& b) {
            b << trackId;
            section.SectionToMessage(b);
        });
    }
    // The mirror's own edits: the track's record and two track records.
    CModifyTrack* modify = data.TrackGetModify(track);
    ASSERT_NE(modify, nullptr);
    modify->SetVenue("South");
    modify->SetDecimals(2);
    CModifyTrackRecord* fast = track->TrackRecordGetNew();
    fast->SetClass("Open");
    fast->SetLapTime(61234000);
    fast->SetComment("first");
    CModifyTrackRecord* slow = track->TrackRecordGetNew();
    slow->SetClass("Junior");
    slow->SetLapTime(71000000);
    data.Synchronize();
    ExpectEqualToServer("sections, track and track records");
    EXPECT_EQ(track->GetVenue(), "South");
    ASSERT_EQ(track->GetSections().GetCount(), 2);
    ASSERT_EQ(track->GetTrackRecords().GetCount(), 2);
    EXPECT_EQ(track->GetSections().GetItems()[0]->GetEndTimeline(), track->TimelineFind(lines[1]));

    // Changes and removals of the members.
    {
        CBaseTimeline changed(*track->TimelineFind(lines[1]));
        changed.SetDescription("Pit entry");
        changed.SetFlags(changed.GetFlags() | kTimelineInPit);
        Watcher().SendRaw(DataMessage::kTimelineModify, [&](CKXBuffer& b) {
            b << trackId;
            changed.TimeLineToMessage(b);
        });
        CBaseSection section(*track->GetSections().GetItems()[1]);
        section.SetName("Back straight");
        section.SetLength(512);
        Watcher().SendRaw(DataMessage::kSectionModify, [&](CKXBuffer& b) {
            b << trackId;
            section.SectionToMessage(b);
        });
        // The last timeline goes: the second section loses its end.
        Watcher().SendRaw(DataMessage::kTimelineRemove, [&](CKXBuffer& b) { b << trackId << lines[2]; });
    }
    CBaseTrackRecord* open = track->TrackRecordFind(std::string("Open"));
    CBaseTrackRecord* junior = track->TrackRecordFind(std::string("Junior"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(junior, nullptr);
    CModifyTrackRecord* better = track->TrackRecordGetModify(open);
    better->SetLapTime(60999000);
    better->SetComment("improved");
    track->TrackRecordDelete(junior);
    data.Synchronize();
    ExpectEqualToServer("members changed and removed");
    EXPECT_EQ(track->GetTimelines().GetCount(), 2);
    EXPECT_EQ(track->GetTrackRecords().GetCount(), 1);
    EXPECT_EQ(TimelineByDescription(*track, "Pit entry"), track->TimelineFind(lines[1]));

    // Transponder translations: added, changed, removed.
    for (auto [transponder, number] : {std::pair<DWORD, const char*>{1001, "7"}, {1002, "8"}, {1003, "9"}}) {
        CModifyTxTranslation* translation = data.TxTranslationGetNew();
        translation->SetTransponder(transponder);
        translation->SetShortNumber(number);
    }
    data.Synchronize();
    ExpectEqualToServer("translations added");
    EXPECT_EQ(data.GetTxTranslations().GetCount(), 3);
    CModifyTxTranslation* renumbered = data.TxTranslationGetModify(1001);
    ASSERT_NE(renumbered, nullptr);
    renumbered->SetShortNumber("17");
    data.TxTranslationForwardRemove(1002);
    data.Synchronize();
    // From the second client, so that the mirror hears a broadcast of each kind as well.
    {
        CModifyTxTranslation other;
        other.SetTransponder(1003);
        other.SetShortNumber("99");
        Watcher().SendRaw(DataMessage::kTxTranslationModify,
                          [&](CKXBuffer& b) { other.TxTranslationToMessage(b); });
    }
    ExpectEqualToServer("translations changed and removed");
    EXPECT_EQ(data.GetTxTranslations().GetCount(), 2);
    ASSERT_NE(data.GetTxTranslations().Find(1003), nullptr);
    EXPECT_EQ(data.GetTxTranslations().Find(1003)->GetShortNumber(), "99");

    // Championships: the server gives the ids.
    for (const char* text : {"Winter Cup", "Summer Cup"})
        data.ChampionshipGetNew()->SetText(text);
    data.Synchronize();
    ExpectEqualToServer("championships added");
    ASSERT_EQ(data.GetChampionships().GetCount(), 2);
    DWORD winter = QRV_NO_ID;
    DWORD summer = QRV_NO_ID;
    for (const auto& [id, championship] : data.GetChampionships().GetMap())
        (championship->GetText() == "Winter Cup" ? winter : summer) = id;
    ASSERT_NE(winter, QRV_NO_ID);
    ASSERT_NE(summer, QRV_NO_ID);
    CModifyChampionship* renamed = data.ChampionshipGetModify(winter);
    ASSERT_NE(renamed, nullptr);
    renamed->SetText("Winter Cup 2027");
    data.ChampionshipForwardRemove(summer);
    data.Synchronize();
    ExpectEqualToServer("championships changed and removed");
    ASSERT_EQ(data.GetChampionships().GetCount(), 1);
    EXPECT_EQ(data.GetChampionships().Find(winter)->GetText(), "Winter Cup 2027");

    // Track custom fields: one added by the second client (every track gets a value), renamed by
    // the mirror, given a value in a track, and removed again.
    const int fieldsBefore = data.FieldGetCount(kFieldListTracks);
    {
        CModifyField field;
        field.SetName("Surface");
        field.SetKey("lgHeader_Surface");
        Watcher().SendRaw(DataMessage::kFieldAdd, [&](CKXBuffer& b) {
            b << kFieldListTracks;
            field.FieldsToMessage(b);
        });
    }
    ExpectEqualToServer("track field added");
    ASSERT_EQ(data.FieldGetCount(kFieldListTracks), fieldsBefore + 1);
    track = FindByName(data.GetTracks(), "Speedway");  // the whole track list may have been replaced
    ASSERT_NE(track, nullptr);
    CModifyField* field = data.FieldGetModify(kFieldListTracks, fieldsBefore);
    ASSERT_NE(field, nullptr);
    field->SetName("Ground");
    CModifyTrack* valued = data.TrackGetModify(track);
    valued->SetAddData(fieldsBefore, "asphalt");
    data.Synchronize();
    ExpectEqualToServer("track field renamed and filled");
    EXPECT_EQ(data.FieldGetHead(kFieldListTracks, fieldsBefore)->GetName(), "Ground");
    track = FindByName(data.GetTracks(), "Speedway");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetAdditionalField(fieldsBefore), "asphalt");
    Watcher().SendRaw(DataMessage::kFieldRemove,
                      [&](CKXBuffer& b) { b << kFieldListTracks << static_cast<DWORD>(fieldsBefore); });
    ExpectEqualToServer("track field removed");
    EXPECT_EQ(data.FieldGetCount(kFieldListTracks), fieldsBefore);

    // Passings while no run is timed: stored, broadcast for no run, and no mirror changes.
    std::string beforePassings = Dump(data);
    {
        CKXGrowBuffer body(1024);
        body << QRV_NO_ID << static_cast<DWORD>(3);
        for (DWORD i = 0; i < 3; ++i) {
            CModifyPassing passing;
            passing.SetTransponderNr(4711 + i);
            passing.PassingToMessage(body);
        }
        Watcher().SendRaw(DataMessage::kPassingsAdd,
                          [&](CKXBuffer& b) { b.WriteBytes(body.GetData(), body.GetDataLength()); });
    }
    EXPECT_EQ(ExpectEqualToServer("passings without a run"), beforePassings);

    // A deleted track stays in every mirror until the server restarts.
    track = FindByName(data.GetTracks(), "Speedway");
    ASSERT_NE(track, nullptr);
    data.TrackGetModify(track)->SetFlags(kTrackFlagDeleted);
    data.Synchronize();
    ExpectEqualToServer("track deleted");
    track = FindByName(data.GetTracks(), "Speedway");
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->IsDeleted());

    ExpectRestartKeepsEverything();
    EXPECT_EQ(FindByName(Mirror().Data().GetTracks(), "Speedway"), nullptr);
}

// ---- backup and restore --------------------------------------------------------------------------

TEST_F(DataRootMirrorTest, ARestoredBackupReachesEveryMirror) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CData& data = Mirror().Data();
    CModifyTxTranslation* translation = data.TxTranslationGetNew();
    translation->SetTransponder(2001);
    translation->SetShortNumber("21");
    data.ChampionshipGetNew()->SetText("Autumn Trophy");
    CModifyTrack before;
    before.SetName("Before");
    Watcher().SendRaw(DataMessage::kTrackAdd, [&](CKXBuffer& b) { before.TrackToMessage(b); });
    // A console-wide setting, kept in the default run. (A default run that nobody changed is not
    // in the files until the server's final save, and a restore makes it anew.)
    ASSERT_NE(data.GetDefaultRun(), nullptr);
    data.RunGetModify(data.GetDefaultRun())->SetParameterString("PrintLogo", "1");
    data.Synchronize();
    ExpectEqualToServer("before the backup");

    // The backup goes into a folder below the server's backup root; the sender hears of it.
    std::filesystem::create_directories(Home() / "Backups" / "first");
    Watcher().SendRaw(DataMessage::kBackup, [](CKXBuffer& b) { b << std::string("first"); });
    ExpectEqualToServer("backup made");
    EXPECT_EQ(Watcher().GetBackupCount(), 1);
    const std::string backedUp = FreshDump(true);

    // Changes after the backup.
    data.TxTranslationForwardRemove(2001);
    ASSERT_EQ(data.GetChampionships().GetCount(), 1);
    const DWORD trophy = data.GetChampionships().GetMap().begin()->first;
    data.ChampionshipGetModify(trophy)->SetText("Winter Trophy");
    CModifyTrack after;
    after.SetName("After");
    Watcher().SendRaw(DataMessage::kTrackAdd, [&](CKXBuffer& b) { after.TrackToMessage(b); });
    data.Synchronize();
    ExpectEqualToServer("changed after the backup");
    EXPECT_NE(FreshDump(true), backedUp);

    // The restore disconnects every subscriber; the data roots connect again by themselves and
    // fetch the restored data, the fetcher is told to.
    const int mirrorSets = Mirror().GetAllDataCount();
    const int watcherSets = Watcher().GetAllDataCount();
    Watcher().SendRaw(DataMessage::kRestore, [](CKXBuffer& b) { b << std::string("first"); });
    ASSERT_TRUE(m_console.Callback().PumpUntil([&] {
        return Mirror().GetAllDataCount() > mirrorSets && Watcher().GetAllDataCount() > watcherSets;
    })) << "the data roots did not fetch the restored data";
    ASSERT_NO_FATAL_FAILURE(FetcherSend(DataMessage::kConnect, {}));
    ExpectEqualToServer("restored");
    EXPECT_EQ(FreshDump(true), backedUp);
    CData& restored = Mirror().Data();
    EXPECT_NE(restored.GetTxTranslations().Find(2001), nullptr);
    EXPECT_EQ(FindByName(restored.GetTracks(), "After"), nullptr);
    EXPECT_NE(FindByName(restored.GetTracks(), "Before"), nullptr);
}

// ---- records made from XML documents -------------------------------------------------------------

TEST_F(DataRootMirrorTest, RecordsMadeFromXmlReachEveryMirror) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CData& data = Mirror().Data();

    // The track document as the console's track dialog writes it.
    const std::string trackXml =
        "<Track Name=\"Ring\" Length=\"150000\" Units=\"km\" TimeOut=\"0\" Separation=\"50\">\n"
        "<Timeline UniqueID=\"0\" Description=\"SF\" DecoderID=\"1\" LoopID=\"4\" LapCounter=\"1\" "
        "InPit=\"0\" "
        "TrackOrder=\"0\"/>\n"
        "<Timeline UniqueID=\"1\" Description=\"SF-P\" DecoderID=\"1\" LoopID=\"3\" LapCounter=\"1\" "
        "InPit=\"1\" "
        "TrackOrder=\"1\"/>\n"
        "</Track>\n";
    Watcher().SendRaw(DataMessage::kTrackXml, [&](CKXBuffer& b) { b << trackXml; });
    ExpectEqualToServer("track from XML");
    CTrack* ring = FindByName(data.GetTracks(), "Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetTimelines().GetCount(), 2);
    EXPECT_EQ(ring->GetLength(), 1.5);

    // An event on it with a group and runs.
    const std::string eventXml =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Event Name=\"Summer Festival\" "
        "TrackID=\"" +
        std::to_string(ring->GetID()) +
        "\" Date=\"1700000000\">\n"
        "  <Event Name=\"Seniors\">\n"
        "    <Run Name=\"Heat A\"/>\n"
        "    <Run Name=\"Heat B\"/>\n"
        "  </Event>\n"
        "  <Run Name=\"Final\"/>\n"
        "</Event>\n";
    Watcher().SendRaw(DataMessage::kEventXml, [&](CKXBuffer& b) { b << eventXml; });
    ExpectEqualToServer("event from XML");
    Cevent* festival = FindByName(data.GetEvents(), "Summer Festival");
    Cevent* seniors = FindByName(data.GetEvents(), "Seniors");
    ASSERT_NE(festival, nullptr);
    ASSERT_NE(seniors, nullptr);
    EXPECT_EQ(seniors->GetParentEventID(), festival->GetID());
    EXPECT_EQ(seniors->GetTrackID(), ring->GetID());
    for (const char* name : {"Heat A", "Heat B", "Final"}) {
        SCOPED_TRACE(name);
        CRun* run = FindByName(data.GetRuns(), name);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->GetTrack(), ring);
    }
    EXPECT_EQ(FindByName(data.GetRuns(), "Final")->GetEvent(), festival);

    // An event structure: a group with a phase of two heats of two runs each, heat and phase
    // merges, and one start time for the phase.
    const std::string structureXml =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
        "<Event>\n"
        "  <Group Name=\"Club Day\">\n"
        "    <Phase Name=\"Heats\" AutoMerge=\"Points\">\n"
        "      <Heat Name=\"Heat\" Count=\"2\" AutoMerge=\"BestOf\">\n"
        "        <Run Name=\"Race\" Count=\"2\" Laps=\"10\"/>\n"
        "      </Heat>\n"
        "    </Phase>\n"
        "  </Group>\n"
        "</Event>\n";
    const int runsBefore = data.GetRuns().GetCount();
    const int mergesBefore = data.GetMerges().GetCount();
    Watcher().SendRaw(DataMessage::kEventStructureXml, [&](CKXBuffer& b) {
        b << structureXml << static_cast<DWORD>(1) << static_cast<DWORD>(1700000000);
    });
    ExpectEqualToServer("event structure from XML");
    EXPECT_NE(FindByName(data.GetEvents(), "Club Day"), nullptr);
    EXPECT_NE(FindByName(data.GetEvents(), "Heats"), nullptr);
    EXPECT_EQ(data.GetRuns().GetCount(), runsBefore + 4);
    EXPECT_GT(data.GetMerges().GetCount(), mergesBefore);

    ExpectRestartKeepsEverything();
}

// The decoder of the session's passings, and the status bits of its loop 1.
constexpr DWORD kDecoder = 0x0A0B0C;
constexpr BYTE kLoopOneStatus = 0x02;

// Data message 113 as a decoder sends it: no run, then `count` passings of loop 1 of the decoder.
void WritePassings(CKXBuffer& body, DWORD count, DWORD firstNumber) {
    body << QRV_NO_ID << count;
    for (DWORD i = 0; i < count; ++i) {
        CModifyPassing passing;
        passing.SetTransponderNr(5000 + (firstNumber + i) % 2);
        passing.SetDecoderID(kDecoder);
        passing.SetDecoderPassingNr(firstNumber + i);
        passing.SetDecoderRTCTime(1000000 * static_cast<QRVTIME>(firstNumber + i));
        passing.SetHits(30);
        passing.SetStatus(kLoopOneStatus);
        passing.PassingToMessage(body);
    }
}

// The id of the competitor with that last name in the container, or none.
DWORD CompetitorByLastName(CCompetitorContainer& competitors, const std::string& lastName) {
    for (CBaseCompetitor* c = competitors.CompetitorGetHead(); c != nullptr;
         c = competitors.CompetitorGetNext())
        if (c->GetLastName() == lastName)
            return c->GetID();
    return QRV_NO_ID;
}

// An event with a group, two drivers in the group and one in the competitor database, and a
// run of the group with one of them: each step made by the mirror and checked.
struct Meeting {
    DWORD eventId = QRV_NO_ID;
    DWORD groupId = QRV_NO_ID;
    DWORD runId = QRV_NO_ID;
    DWORD lee = QRV_NO_ID;
    DWORD moss = QRV_NO_ID;
};

class DataRootMeetingTest : public DataRootMirrorTest {
protected:
    void AddMeeting(Meeting& meeting) {
        CData& data = Mirror().Data();
        ASSERT_NE(data.GetDefaultTrack(), nullptr);
        ASSERT_NE(data.GetDefaultRun(), nullptr) << "the server holds no default run";
        ASSERT_NE(data.GetEvents().Find(kCompetitorDatabaseID), nullptr)
            << "the server holds no competitor database";
        const DWORD trackId = data.GetDefaultTrack()->GetID();

        CModifyEvent* newEvent = data.EventGetNew();
        newEvent->SetName("Spring Meeting");
        newEvent->SetShortName("SM");
        newEvent->SetTrackID(trackId);
        newEvent->SetAddData(0, "J. Clerk");
        data.Synchronize();
        ExpectEqualToServer("event added");
        Cevent* event = FindByName(data.GetEvents(), "Spring Meeting");
        ASSERT_NE(event, nullptr);
        meeting.eventId = event->GetID();
        CModifyEvent* newGroup = data.EventGetNew();
        newGroup->SetName("Juniors");
        newGroup->SetParentEventID(meeting.eventId);
        newGroup->SetTrackID(trackId);
        data.Synchronize();
        ExpectEqualToServer("group added");
        Cevent* group = FindByName(data.GetEvents(), "Juniors");
        ASSERT_NE(group, nullptr);
        meeting.groupId = group->GetID();
        EXPECT_EQ(group->GetParentEventID(), meeting.eventId);

        Cevent* database = data.GetEvents().Find(kCompetitorDatabaseID);
        CModifyCompetitor* known = database->CompetitorGetNew();
        known->SetNumber("1");
        known->SetFirstName("Ada");
        known->SetLastName("Stone");
        known->SetTransponder(0, 5000);
        for (int n = 0; n < 2; ++n) {
            CModifyCompetitor* driver = group->CompetitorGetNew();
            driver->SetNumber(std::to_string(10 + n));
            driver->SetLastName(n == 0 ? "Lee" : "Moss");
            driver->SetClass("Junior");
            driver->SetTransponder(0, 5000 + n);
            driver->SetAddData(0, "Country " + std::to_string(n));
        }
        data.Synchronize();
        ExpectEqualToServer("competitors added");
        ASSERT_EQ(group->GetCompetitorContainer()->GetCount(), 2);
        EXPECT_EQ(database->GetCompetitorContainer()->GetCount(), 1);
        meeting.lee = CompetitorByLastName(*group->GetCompetitorContainer(), "Lee");
        meeting.moss = CompetitorByLastName(*group->GetCompetitorContainer(), "Moss");
        ASSERT_NE(meeting.lee, QRV_NO_ID);
        ASSERT_NE(meeting.moss, QRV_NO_ID);

        CModifyRun* newRun = data.RunGetNew();
        newRun->SetName("Heat 1");
        newRun->SetEventID(meeting.groupId);
        newRun->SetRunType(kRunTypeRace);
        newRun->SetRaceLaps(10);
        newRun->SetParameterValue("Grid", 3);
        newRun->SetAddData(0, "Sunny");
        data.Synchronize();
        ExpectEqualToServer("run added");
        CRun* run = FindByName(data.GetRuns(), "Heat 1");
        ASSERT_NE(run, nullptr);
        meeting.runId = run->GetID();
        EXPECT_EQ(run->GetEvent(), group);
        EXPECT_EQ(run->GetTrack(), data.GetDefaultTrack());
        CModifyCompetitor* starter =
            run->CompetitorGetNew(group->GetCompetitorContainer()->CompetitorFind(meeting.lee));
        ASSERT_NE(starter, nullptr);
        starter->SetStartPosition(1);
        CModifyAnnouncement* note = run->AnnouncementGetNew();
        note->SetText("Start delayed");
        note->SetPriority(2);
        data.Synchronize();
        ExpectEqualToServer("run competitor and announcement");
        EXPECT_EQ(run->GetCompetitorContainer()->GetCount(), 1);
        EXPECT_EQ(run->GetAnnouncementContainer()->GetCount(), 1);
    }
};

// ---- events, the competitor database, runs and their custom fields ------------------------------

TEST_F(DataRootMeetingTest, EventsCompetitorsRunsAndTheirFieldsStayEqualAndReload) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectEqualToServer("connect");
    Meeting meeting;
    ASSERT_NO_FATAL_FAILURE(AddMeeting(meeting));
    CData& data = Mirror().Data();
    Cevent* group = data.GetEvents().Find(meeting.groupId);
    CRun* run = data.GetRuns().Find(meeting.runId);

    // The group's competitors, the group and the run changed (the run marked as uploaded); a
    // competitor removed.
    CModifyCompetitor* rookie = group->CompetitorGetModify(meeting.lee);
    ASSERT_NE(rookie, nullptr);
    rookie->SetComment("rookie");
    group->CompetitorForwardRemove(meeting.moss);
    data.EventGetModify(group)->SetDescription("Under 16");
    CModifyRun* renamed = data.RunGetModify(run);
    renamed->SetName("Heat 1A");
    renamed->SetRaceLaps(12);
    renamed->SetUploadTimestamp(1234567);
    data.Synchronize();
    ExpectEqualToServer("group competitors, group and run changed");
    EXPECT_EQ(group->GetCompetitorContainer()->GetCount(), 1);
    EXPECT_EQ(group->GetDescription(), "Under 16");
    EXPECT_EQ(run->GetName(), "Heat 1A");
    EXPECT_EQ(run->GetUploadTimestamp(), 1234567u);

    // A change of the uploaded run's competitors or announcements marks it for upload again, in
    // every mirror.
    CBaseCompetitor* starter = run->GetCompetitorContainer()->CompetitorGetHead();
    ASSERT_NE(starter, nullptr);
    run->CompetitorGetModify(starter->GetID())->SetComment("pole");
    const DWORD announcement = run->GetAnnouncementContainer()->AnnouncementGetHead()->GetID();
    CModifyAnnouncement* later = run->AnnouncementGetModify(announcement);
    ASSERT_NE(later, nullptr);
    later->SetText("Start delayed by 10 minutes");
    run->AnnouncementGetNew()->SetText("Track clear");
    data.Synchronize();
    ExpectEqualToServer("run competitor and announcements changed");
    EXPECT_EQ(run->GetUploadTimestamp(), QRV_NO_ID);
    EXPECT_EQ(run->GetAnnouncementContainer()->GetCount(), 2);
    run->AnnouncementForwardRemove(announcement);
    data.Synchronize();
    ExpectEqualToServer("announcement removed");
    EXPECT_EQ(run->GetAnnouncementContainer()->GetCount(), 1);

    // Custom fields of competitors, events and runs: every list with values follows.
    const int competitorFields = data.FieldGetCount(kFieldListCompetitors);
    {
        CModifyField field;
        field.SetName("Team");
        field.SetKey("lgHeader_Team");
        Watcher().SendRaw(DataMessage::kFieldAdd, [&](CKXBuffer& b) {
            b << kFieldListCompetitors;
            field.FieldsToMessage(b);
        });
    }
    ExpectEqualToServer("competitor field added");
    ASSERT_EQ(data.FieldGetCount(kFieldListCompetitors), competitorFields + 1);
    group = data.GetEvents().Find(meeting.groupId);  // whole lists may have replaced the objects
    run = data.GetRuns().Find(meeting.runId);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(run, nullptr);
    CModifyCompetitor* team = group->CompetitorGetModify(meeting.lee);
    ASSERT_NE(team, nullptr);
    team->SetAddData(competitorFields, "Blue");
    const std::string defaultEventField = data.FieldGetHead(kFieldListEvents, 0)->GetName();
    CModifyField* clerk = data.FieldGetModify(kFieldListEvents, 0);
    ASSERT_NE(clerk, nullptr);
    clerk->SetName("Clerk of the Course");
    {
        CModifyField field;
        field.SetName("Tyres");
        field.SetKey("lgHeader_Tyres");
        Watcher().SendRaw(DataMessage::kFieldAdd, [&](CKXBuffer& b) {
            b << kFieldListRuns;
            field.FieldsToMessage(b);
        });
    }
    data.Synchronize();
    ExpectEqualToServer("competitor value, event field renamed, run field added");
    group = data.GetEvents().Find(meeting.groupId);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->GetCompetitorContainer()->CompetitorFind(meeting.lee), nullptr);
    EXPECT_EQ(
        group->GetCompetitorContainer()->CompetitorFind(meeting.lee)->GetAdditionalField(competitorFields),
        "Blue");
    EXPECT_EQ(data.FieldGetHead(kFieldListEvents, 0)->GetName(), "Clerk of the Course");
    Watcher().SendRaw(DataMessage::kFieldRemove,
                      [&](CKXBuffer& b) { b << kFieldListCompetitors << static_cast<DWORD>(0); });
    ExpectEqualToServer("first competitor field removed");
    EXPECT_EQ(data.FieldGetCount(kFieldListCompetitors), competitorFields);

    // Only the competitor fields are stored: the server gives tracks, events and runs their
    // default fields at every start. The session puts them back before the restart.
    data.FieldGetModify(kFieldListEvents, 0)->SetName(defaultEventField);
    data.Synchronize();
    Watcher().SendRaw(DataMessage::kFieldRemove, [&](CKXBuffer& b) {
        b << kFieldListRuns << static_cast<DWORD>(data.FieldGetCount(kFieldListRuns) - 1);
    });
    ExpectEqualToServer("event and run fields back to their defaults");

    // A deleted track takes its events with their runs.
    CModifyTrack arena;
    arena.SetName("Kart Arena");
    Watcher().SendRaw(DataMessage::kTrackAdd, [&](CKXBuffer& b) { arena.TrackToMessage(b); });
    ExpectEqualToServer("second track added");
    CTrack* arenaTrack = FindByName(data.GetTracks(), "Kart Arena");
    ASSERT_NE(arenaTrack, nullptr);
    CModifyEvent* clubNight = data.EventGetNew();
    clubNight->SetName("Club Night");
    clubNight->SetTrackID(arenaTrack->GetID());
    data.Synchronize();
    ExpectEqualToServer("event on the second track");
    Cevent* club = FindByName(data.GetEvents(), "Club Night");
    ASSERT_NE(club, nullptr);
    CModifyRun* practice = data.RunGetNew();
    practice->SetName("Practice");
    practice->SetEventID(club->GetID());
    data.Synchronize();
    ExpectEqualToServer("run on the second track");
    CRun* practiceRun = FindByName(data.GetRuns(), "Practice");
    ASSERT_NE(practiceRun, nullptr);
    EXPECT_EQ(practiceRun->GetTrack(), arenaTrack);
    data.TrackGetModify(arenaTrack)->SetFlags(kTrackFlagDeleted);
    data.Synchronize();
    ExpectEqualToServer("second track deleted");
    EXPECT_TRUE(arenaTrack->IsDeleted());
    EXPECT_TRUE(club->IsDeleted());
    EXPECT_TRUE(practiceRun->IsDeleted());
    EXPECT_FALSE(data.GetEvents().Find(meeting.eventId)->IsDeleted());

    ExpectRestartKeepsEverything();
    CData& reloaded = Mirror().Data();
    EXPECT_EQ(FindByName(reloaded.GetTracks(), "Kart Arena"), nullptr);
    EXPECT_EQ(FindByName(reloaded.GetEvents(), "Club Night"), nullptr);
    ASSERT_NE(reloaded.GetEvents().Find(meeting.groupId), nullptr);
    EXPECT_EQ(reloaded.GetEvents().Find(meeting.groupId)->GetCompetitorContainer()->GetCount(), 1);
    ASSERT_NE(reloaded.GetRuns().Find(meeting.runId), nullptr);
    EXPECT_EQ(reloaded.GetRuns().Find(meeting.runId)->GetName(), "Heat 1A");
}

// ---- a timed run with its passings, a merge, and the cascade of a deleted group --------------------

TEST_F(DataRootMeetingTest, TimedRunPassingsMergesAndCascadeDeleteStayEqual) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectEqualToServer("connect");
    Meeting meeting;
    ASSERT_NO_FATAL_FAILURE(AddMeeting(meeting));
    CData& data = Mirror().Data();
    Cevent* event = data.GetEvents().Find(meeting.eventId);
    Cevent* group = data.GetEvents().Find(meeting.groupId);
    CRun* run = data.GetRuns().Find(meeting.runId);

    // The meeting's track gets its finish line on the decoder's loop 1.
    {
        CBaseTimeline finish;
        finish.SetDescription("Finish");
        finish.SetFlags(finish.GetFlags() | kTimelineLapCounter);
        finish.SetDecoderID(kDecoder);
        finish.SetLoopID(1);
        const DWORD trackId = data.GetDefaultTrack()->GetID();
        Watcher().SendRaw(DataMessage::kTimelineAdd, [&](CKXBuffer& b) {
            b << trackId;
            finish.TimeLineToMessage(b);
        });
    }
    ExpectEqualToServer("finish line");
    ASSERT_EQ(data.GetDefaultTrack()->GetTimelines().GetCount(), 1);

    // The run becomes the active run, follows its passings, and passings arrive as a decoder
    // sends them.
    data.RunGetModify(run)->SetFlags(run->GetFlags() | kRunFlagRunning);
    data.Synchronize();
    ExpectEqualToServer("run activated");
    EXPECT_EQ(data.GetActiveRun(), run);
    ASSERT_EQ(run->GetRangeCount(), 1);
    EXPECT_EQ(run->GetRange(0)->GetEnd(), QRV_NO_ID);

    // A second run cannot become active while the first is: neither added as active nor
    // modified to it.
    CModifyRun* second = data.RunGetNew();
    second->SetName("Heat 2");
    second->SetEventID(meeting.groupId);
    second->SetFlags(second->GetFlags() | kRunFlagRunning);
    data.Synchronize();
    ExpectEqualToServer("second run added as active");
    CRun* heat2 = FindByName(data.GetRuns(), "Heat 2");
    ASSERT_NE(heat2, nullptr);
    EXPECT_FALSE(heat2->IsRunning());
    data.RunGetModify(heat2)->SetFlags(heat2->GetFlags() | kRunFlagRunning);
    data.Synchronize();
    ExpectEqualToServer("second run activated while the first runs");
    EXPECT_FALSE(heat2->IsRunning());
    EXPECT_EQ(data.GetActiveRun(), run);
    run->RetrievePassings();
    ExpectPassingsEqualToServer(*run, "run follows its passings");
    for (DWORD batch = 0; batch < 2; ++batch)
        Watcher().SendRaw(DataMessage::kPassingsAdd, [&](CKXBuffer& b) { WritePassings(b, 3, 3 * batch); });
    // Passings that a console adds take the decoder manager's queue first, so a barrier can be
    // answered before they are stored.
    EXPECT_TRUE(m_console.Callback().PumpUntil([&] { return run->GetPassingList()->GetCount() == 6; }))
        << "the timed run did not get the passings";
    ExpectEqualToServer("passings while timed");
    ExpectPassingsEqualToServer(*run, "passings while timed");
    EXPECT_EQ(run->GetPassingList()->GetCount(), 6) << "the timed run did not get the passings";

    // The operator gives the last passing to the run's competitor (the later steps go on when
    // there is none to correct).
    CBaseCompetitor* starter = run->GetCompetitorContainer()->CompetitorGetHead();
    ASSERT_NE(starter, nullptr);
    const int starterId = static_cast<int>(starter->GetID());
    if (!run->GetPassingList()->GetPassings().empty()) {
        const DWORD lastPassing = run->GetPassingList()->GetPassings().back()->GetPassingID();
        CModifyPassing* corrected = run->PassingGetModify(lastPassing);
        ASSERT_NE(corrected, nullptr);
        EXPECT_NE(corrected->GetCompetitorID(), starterId);
        corrected->SetCompetitorID(starterId);
        data.Synchronize();
        ExpectEqualToServer("passing corrected");
        ExpectPassingsEqualToServer(*run, "passing corrected");
        ASSERT_NE(run->GetPassingList()->PassingFind(lastPassing), nullptr);
        EXPECT_EQ(run->GetPassingList()->PassingFind(lastPassing)->GetCompetitorID(), starterId);
    }

    // A competitor field added while the run is timed: the whole lists replace every run, the
    // active one included, in every mirror.
    {
        CModifyField field;
        field.SetName("Licence");
        field.SetKey("lgHeader_Licence");
        Watcher().SendRaw(DataMessage::kFieldAdd, [&](CKXBuffer& b) {
            b << kFieldListCompetitors;
            field.FieldsToMessage(b);
        });
    }
    ExpectEqualToServer("competitor field added while timed");
    event = data.GetEvents().Find(meeting.eventId);
    group = data.GetEvents().Find(meeting.groupId);
    run = data.GetRuns().Find(meeting.runId);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(data.GetActiveRun(), run);
    run->RetrievePassings();
    ExpectPassingsEqualToServer(*run, "competitor field added while timed");

    // The run stops: its range closes and later passings are not its own.
    data.RunGetModify(run)->SetFlags(run->GetFlags() & ~kRunFlagRunning);
    data.Synchronize();
    ExpectEqualToServer("run stopped");
    EXPECT_EQ(data.GetActiveRun(), nullptr);
    ASSERT_EQ(run->GetRangeCount(), 1);
    EXPECT_EQ(run->GetRange(0)->GetEnd(), 5u);
    EXPECT_NE(run->GetFlags() & kRunFlagHasData, 0);
    Watcher().SendRaw(DataMessage::kPassingsAdd, [&](CKXBuffer& b) { WritePassings(b, 2, 6); });
    ExpectEqualToServer("passings after the stop");
    ExpectPassingsEqualToServer(*run, "passings after the stop");

    // A merge of the run on the event, with an announcement, then changed.
    CModifyMerge* newMerge = data.MergeGetNew();
    newMerge->SetName("Overall");
    newMerge->SetEventID(meeting.eventId);
    newMerge->SetMergeKind(kMergeKindRace);
    newMerge->SetSources({meeting.runId});
    data.Synchronize();
    ExpectEqualToServer("merge added");
    CMerge* merge = FindByName(data.GetMerges(), "Overall");
    ASSERT_NE(merge, nullptr);
    merge->AnnouncementGetNew()->SetText("Provisional");
    data.Synchronize();
    ExpectEqualToServer("merge announcement");
    EXPECT_EQ(merge->GetAnnouncementContainer()->GetCount(), 1);
    data.MergeGetModify(merge)->SetName("Overall result");
    data.Synchronize();
    ExpectEqualToServer("merge renamed");
    EXPECT_EQ(merge->GetName(), "Overall result");

    // Merge rows as the result computation sends them, then changed and removed by the mirror.
    const DWORD mergeId = merge->GetID();
    Watcher().SendRaw(DataMessage::kMergeRowsAdd, [&](CKXBuffer& b) {
        b << mergeId << 2;
        for (DWORD row = 1; row <= 2; ++row) {
            CModifyMergeRow added;
            added.SetID(row);
            added.SetPosition(static_cast<WORD>(row));
            added.SetQualification(1);
            added.SetGap(static_cast<QRVTIME>(row - 1) * 1500000);
            added.MergeRowToMessage(b);
        }
    });
    ExpectEqualToServer("merge rows added");
    ASSERT_EQ(merge->GetMergeRowCount(), 2);
    const DWORD firstRow = merge->GetRowOrder()[0]->GetID();
    const DWORD secondRow = merge->GetRowOrder()[1]->GetID();
    CModifyMergeRow* moved = merge->MergeRowGetModify(secondRow);
    ASSERT_NE(moved, nullptr);
    moved->SetPosition(1);
    merge->MergeRowForwardRemove(firstRow);
    data.Synchronize();
    ExpectEqualToServer("merge rows changed and removed");
    EXPECT_EQ(merge->GetMergeRowCount(), 1);
    ASSERT_NE(merge->MergeRowFind(secondRow), nullptr);
    EXPECT_EQ(merge->MergeRowFind(secondRow)->GetPosition(), 1);

    // Deleting the group takes its run with it; the event and its merge stay.
    data.EventGetModify(group)->SetFlags(kEventFlagDeleted);
    data.Synchronize();
    ExpectEqualToServer("group deleted");
    EXPECT_TRUE(group->IsDeleted());
    EXPECT_TRUE(data.GetRuns().Find(meeting.runId)->IsDeleted());
    EXPECT_FALSE(event->IsDeleted());

    ExpectRestartKeepsEverything();
    CData& reloaded = Mirror().Data();
    EXPECT_EQ(reloaded.GetRuns().Find(meeting.runId), nullptr);
    EXPECT_EQ(reloaded.GetEvents().Find(meeting.groupId), nullptr);
    EXPECT_NE(reloaded.GetEvents().Find(meeting.eventId), nullptr);
    EXPECT_NE(FindByName(reloaded.GetMerges(), "Overall result"), nullptr);
}

// ---- edits behind changes that wait for the disk ------------------------------------------------

// While the server's data folder refuses writes, the editing mirror's changes of the group, a
// competitor and the run wait for the disk, told to no one: the watcher's copy does not show them.
// Its edits of the same records, made on that copy, would undo them once the disk works: each is
// refused (the server's log says so) and the watcher's edit of another competitor is taken. Once
// the disk works, what waited reaches the watcher, whose copy then shows the server's records
// again, and a restart keeps them.
constexpr WORD kOperator = 0x33;

// The operator's view of the server's warnings: a decoder-manager client, as the console's
// warning list has.
class OperatorModule : public CBaseModule {
public:
    OperatorModule() : m_decoders(this) { Slot() = this; }
    ~OperatorModule() override { Slot() = nullptr; }
    static OperatorModule*& Slot() {
        static OperatorModule* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new OperatorModule; }
    void OnInitialize() override { m_decoders.OnInitialize(); }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_decoders.OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetSourceType() == DMCommMessage::kModuleType)
            m_decoders.ProcessMessage(message);
        return nullptr;
    }
    // The warnings so far that hold `part`.
    size_t Told(const std::string& part) const {
        size_t count = 0;
        for (const auto& warning : m_decoders.GetWarnings())
            if (warning->GetText().find(part) != std::string::npos)
                ++count;
        return count;
    }

private:
    CDMComm m_decoders;
};

class DataRootHeldChangesTest : public DataRootMeetingTest {
protected:
    void SetUp() override {
        m_refusal = std::make_unique<DiskRefusal>(Home(), m_folder.Path() / "refuse");
        m_program = TARVEX_SERVER_REFUSING_DISK;
        m_moreModules.push_back(MakeModuleInformation(0, kOperator, "Operator", kerneltest::kKernelVersion,
                                                      kModuleVersion, 1, &OperatorModule::Create));
    }
    const OperatorModule& Operator() { return *OperatorModule::Slot(); }
    void TearDown() override {
        DataRootMeetingTest::TearDown();
        m_refusal.reset();
    }
    std::string DataManagerLog() {
        std::string text;
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                if (entry.path().filename().string().rfind("DataManager", 0) == 0)
                    text += ReadText(entry.path());
        return text;
    }
    size_t InLog(const std::string& part) {
        const std::string text = DataManagerLog();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    std::unique_ptr<DiskRefusal> m_refusal;
};

TEST_F(DataRootHeldChangesTest, AnEditOnACopyBehindAWaitingChangeIsRefusedAndTheCopiesComeRight) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Meeting meeting;
    ASSERT_NO_FATAL_FAILURE(AddMeeting(meeting));
    CData& mirror = Mirror().Data();
    CData& watcher = Watcher().Data();

    m_refusal->Refuse("all", ENOSPC);
    Cevent* group = mirror.GetEvents().Find(meeting.groupId);
    mirror.EventGetModify(group)->SetDescription("Under 16");
    group->CompetitorGetModify(meeting.lee)->SetComment("rookie");
    CRun* run = mirror.GetRuns().Find(meeting.runId);
    CModifyCompetitor* starter =
        run->CompetitorGetModify(run->GetCompetitorContainer()->CompetitorGetHead()->GetID());
    starter->SetComment("pole");
    mirror.Synchronize();
    ASSERT_TRUE(m_console.Callback().PumpUntil([&] {
        return OperatorModule::Slot() != nullptr && Operator().Told("The data folder cannot be written") != 0;
    })) << DataManagerLog();

    // The watcher's copy knows none of it: its edits of the same records are refused.
    Cevent* watchedGroup = watcher.GetEvents().Find(meeting.groupId);
    ASSERT_NE(watchedGroup, nullptr);
    EXPECT_EQ(watchedGroup->GetDescription(), "");
    watcher.EventGetModify(watchedGroup)->SetShortName("U16");
    watchedGroup->CompetitorGetModify(meeting.lee)->SetClass("Senior");
    CRun* watchedRun = watcher.GetRuns().Find(meeting.runId);
    watchedRun->CompetitorGetModify(watchedRun->GetCompetitorContainer()->CompetitorGetHead()->GetID())
        ->SetClass("Senior");
    // Another competitor, which nothing waits for: taken.
    watchedGroup->CompetitorGetModify(meeting.moss)->SetComment("second");
    watcher.Synchronize();
    // The operator is told of each, with its record, in the words of its kind.
    ASSERT_TRUE(m_console.Callback().PumpUntil([&] { return Operator().Told("was refused") == 3; }))
        << DataManagerLog();
    EXPECT_EQ(Operator().Told("The change of event \"Juniors\" was refused"), 1u);
    EXPECT_EQ(Operator().Told("The change of competitor 10 Lee (Juniors) was refused"), 1u);
    EXPECT_EQ(Operator().Told("The change of competitor 10 Lee (Heat 1) was refused"), 1u);
    const std::string refused = "was refused: an earlier change";
    EXPECT_EQ(InLog(refused), 3u);

    m_refusal->TakeWrites();
    ExpectEqualToServer("the disk works again");
    EXPECT_EQ(InLog(refused), 3u);
    // Each file that failed is logged once, and then once a minute.
    EXPECT_LE(InLog("could not be sealed"), 1u) << DataManagerLog();
    Cevent* shown = watcher.GetEvents().Find(meeting.groupId);
    EXPECT_EQ(shown->GetDescription(), "Under 16");
    EXPECT_NE(shown->GetShortName(), "U16");
    CCompetitorContainer& competitors = *shown->GetCompetitorContainer();
    EXPECT_EQ(competitors.CompetitorFind(meeting.lee)->GetComment(), "rookie");
    EXPECT_NE(competitors.CompetitorFind(meeting.lee)->GetClass(), "Senior");
    EXPECT_EQ(competitors.CompetitorFind(meeting.moss)->GetComment(), "second");
    const CBaseCompetitor* shownStarter =
        watcher.GetRuns().Find(meeting.runId)->GetCompetitorContainer()->CompetitorGetHead();
    EXPECT_EQ(shownStarter->GetComment(), "pole");
    EXPECT_NE(shownStarter->GetClass(), "Senior");
    ExpectRestartKeepsEverything();
}

}  // namespace data_root_mirror_test
