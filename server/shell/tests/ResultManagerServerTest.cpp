// End to end: consoles and plug-ins reach the race data through the real timing server's result
// manager. A console process (this test) hosts a full client and a light client, each a data root
// connected to the result manager (type 5), and a plain module that asks for complete data sets.
// The full client's edits go through the result manager to the data manager (which admits only
// the server's own modules, so whatever it stores came from the result manager) and come back
// to both mirrors as the result manager's relays; the light client's edits go nowhere. The plain
// module also follows a list view of the result manager while the console edits.
//
// Order without sleeping: the modules of this process reach the server over one connection, in
// order, and its answers come back the same way, so a full client's edit whose relay has arrived
// proves that everything sent before it was handled. The test thread pumps the data roots while
// it waits; nothing sleeps.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "common/Parameters.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/DataComm.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "datamodel/ViewWire.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DataManager.h"
#include "server/results/ResultManager.h"
#include "server/results/TheMatrix.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace result_manager_server_test {

using namespace servertest;
using servicetest::kModuleVersion;
using servicetest::ServiceInformation;

constexpr WORD kFetcher = 0x30;
constexpr WORD kConsole = 0x31;
constexpr WORD kFeed = 0x32;

// Every data file of the server, one after another.
std::string StoredData(const std::filesystem::path& home) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Data"))
        if (entry.is_regular_file())
            text += ReadText(entry.path());
    return text;
}

// A data root of a result-manager client on the user-interface thread (the test thread while it
// pumps): 1 connects as a full client (a console), 0 as a light client (a feed).
class ClientRoot : public CBaseModule, public QuietCallback {
public:
    ClientRoot(WORD type, int parameter) : m_type(type), m_parameter(parameter), m_comm(this, this) {
        Slot(type) = this;
    }
    ~ClientRoot() override { Slot(m_type) = nullptr; }

    static ClientRoot*& Slot(WORD type) {
        static ClientRoot* slots[2] = {nullptr, nullptr};
        return slots[type == kConsole ? 0 : 1];
    }

    void OnInitialize() override { Data().OnInitialize(kResultManagerModuleType, m_parameter); }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        Data().OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        m_comm.ProcessMessage(message);
        return nullptr;
    }

    CData& Data() { return *m_comm.GetData(); }
    int GetAllDataCount() const { return m_allData; }
    Cevent* FindEvent(const std::string& name) {
        for (const auto& [id, event] : Data().GetEvents().GetMap())
            if (event->GetName() == name)
                return event.get();
        return nullptr;
    }

    void OnAllData() override { ++m_allData; }

private:
    WORD m_type;
    int m_parameter;
    CDataComm m_comm;
    int m_allData = 0;
};

template <WORD Type, int Parameter>
CBaseModule* CreateRoot() {
    return new ClientRoot(Type, Parameter);
}

class ResultManagerServerTest : public ::testing::Test {
protected:
    // Starts a server on a new program folder and the console kernel with its three modules, and
    // waits until both data roots hold the result manager's complete data set.
    void Start(bool acceptRemoteModules) {
        WriteServerIni(Home(), std::string(kQuietDecoders) +
                                   (acceptRemoteModules ? "[DataManager]\r\nAcceptRemoteModules=1\r\n" : ""));
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(StartServer(*m_server, Home(), m_folder.Path(), &port));

        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(),
                            {ServiceInformation<kFetcher>(),
                             MakeModuleInformation(0, kConsole, "Console", kerneltest::kKernelVersion,
                                                   kModuleVersion, 1, &CreateRoot<kConsole, 1>),
                             MakeModuleInformation(0, kFeed, "Feed", kerneltest::kKernelVersion,
                                                   kModuleVersion, 1, &CreateRoot<kFeed, 0>)}));
        // Whether a root connected before or after the result manager's mirror was complete, it
        // gets one answer and then the complete data set.
        ASSERT_TRUE(m_console.Callback().PumpUntil([] {
            return ClientRoot::Slot(kConsole) != nullptr && ClientRoot::Slot(kFeed) != nullptr &&
                   ClientRoot::Slot(kConsole)->GetAllDataCount() == 1 &&
                   ClientRoot::Slot(kFeed)->GetAllDataCount() == 1;
        })) << "the clients did not receive the result manager's complete data set";
    }

    void StopConsole() { m_console.Stop(); }
    void StopServer() { servertest::StopServer(m_server.get()); }
    void TearDown() override {
        StopConsole();
        StopServer();
        servicetest::ServiceRegistry::Get().Reset();
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    ClientRoot& Console() { return *ClientRoot::Slot(kConsole); }
    ClientRoot& Feed() { return *ClientRoot::Slot(kFeed); }

    // Sends a message from the fetcher to a server module and returns the body of the next
    // message of that code from that module.
    std::vector<BYTE> FetcherAsk(WORD moduleType, WORD code, const std::vector<BYTE>& body) {
        return m_console.Ask(kFetcher, moduleType, static_cast<DWORD>(m_server->GetPid()), code, body);
    }

    // Pumps the data roots until `done` holds.
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
};

TEST_F(ResultManagerServerTest, AConsolesEditsReachTheDataManagerAndComeBackALightClientCannotEdit) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    CData& console = Console().Data();
    CData& feed = Feed().Data();
    ASSERT_NE(console.GetDefaultTrack(), nullptr);
    const DWORD track = console.GetDefaultTrack()->GetID();

    // A new event: both mirrors get it, from the result manager.
    CModifyEvent* added = console.EventGetNew();
    added->SetName("Night Race");
    added->SetTrackID(track);
    console.Synchronize();
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return Console().FindEvent("Night Race") && Feed().FindEvent("Night Race"); },
                  "the new event did not come back to both clients"));
    Cevent* night = Console().FindEvent("Night Race");

    // Its competitors reach the full client only.
    CModifyCompetitor* driver = night->CompetitorGetNew();
    driver->SetCarRegistration("77");
    driver->SetLastName("Vance");
    night->Synchronize();
    ASSERT_NO_FATAL_FAILURE(PumpUntil([&] { return night->GetCompetitorContainer()->GetCount() == 1; },
                                      "the competitor did not come back"));

    // The light client's edit is dropped; the console's next edit passes it on the way.
    CModifyEvent* refused = feed.EventGetNew();
    refused->SetName("Light Edit");
    refused->SetTrackID(track);
    feed.Synchronize();
    console.EventGetModify(night)->SetName("Night Race 2");
    console.Synchronize();
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return Console().FindEvent("Night Race 2") && Feed().FindEvent("Night Race 2"); },
                  "the renamed event did not come back to both clients"));
    EXPECT_EQ(Console().FindEvent("Light Edit"), nullptr);
    EXPECT_EQ(Feed().FindEvent("Light Edit"), nullptr);
    EXPECT_EQ(Feed().FindEvent("Night Race 2")->GetCompetitorContainer()->GetCount(), 0);

    // A client's get-all now carries the edits: the full form with the competitor.
    ASSERT_EQ(FetcherAsk(kResultManagerModuleType, DataMessage::kConnect, {1, 0, 0, 0}).size(), 4u);
    std::vector<BYTE> complete = FetcherAsk(kResultManagerModuleType, DataMessage::kGetAll, {});
    QuietCallback quiet;
    CDataComm fresh(nullptr, &quiet);
    CMessage message(DataMessage::kGetAll, 0, 0, 0);
    message.WriteBytes(complete.data(), static_cast<DWORD>(complete.size()));
    message.Reset();
    fresh.OnGetAllData(message);
    EXPECT_EQ(message.GetBytesLeft(), 0u);
    Cevent* stored = fresh.GetData()->GetEvents().Find(night->GetID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetName(), "Night Race 2");
    EXPECT_EQ(stored->GetCompetitorContainer()->GetCount(), 1);

    // The data manager stored what the result manager forwarded, and nothing of the light client.
    StopConsole();
    StopServer();
    const std::string data = StoredData(Home());
    EXPECT_NE(data.find("Night Race 2"), std::string::npos);
    EXPECT_NE(data.find("Vance"), std::string::npos);
    EXPECT_EQ(data.find("Light Edit"), std::string::npos);

    // The decision table was written with the built-in rows.
    CTheMatrix builtIn;
    builtIn.LoadDefault();
    std::string expected;
    for (int i = 0; i < CTheMatrix::kWordCount; ++i) {
        expected.push_back(static_cast<char>(builtIn.GetWord(i) & 0xFF));
        expected.push_back(static_cast<char>(builtIn.GetWord(i) >> 8));
    }
    EXPECT_EQ(ReadText(Home() / "Config" / "Matrix.data"), expected);
}

TEST_F(ResultManagerServerTest, AFullClientGetsTheDataManagersCompleteDataSet) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_EQ(FetcherAsk(kResultManagerModuleType, DataMessage::kConnect, {1, 0, 0, 0}).size(), 4u);
    const std::vector<BYTE> relayed = FetcherAsk(kResultManagerModuleType, DataMessage::kGetAll, {});
    FetcherAsk(kDataManagerModuleType, DataMessage::kConnect, {});
    const std::vector<BYTE> stored = FetcherAsk(kDataManagerModuleType, DataMessage::kGetAll, {});
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(relayed, stored);
}

TEST_F(ResultManagerServerTest, AClientFollowsAListViewAsTheConsoleEditsEvents) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_EQ(FetcherAsk(kResultManagerModuleType, DataMessage::kConnect, {1, 0, 0, 0}).size(), 4u);
    std::vector<BYTE> names = FetcherAsk(kResultManagerModuleType, ViewMessage::kViewsAll, {});
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], 26);

    // The fetcher's messages from the result manager: the body of the n-th one of that code.
    auto record = servicetest::ServiceRegistry::Get().Record(kFetcher);
    auto received = [&](WORD code, size_t n) -> std::unique_ptr<CMessage> {
        std::vector<BYTE> body;
        const bool arrived = record->Wait([&] {
            size_t seen = 0;
            for (const servicetest::Incoming& in : record->incoming)
                if (in.code == code && in.sourceType == kResultManagerModuleType && ++seen == n) {
                    body = in.body;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(arrived) << "no message " << code << " number " << n;
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        if (!body.empty())
            message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message->Reset();
        return message;
    };

    auto bytes = [](const CMessage& message) {
        return std::vector<BYTE>(message.GetData(), message.GetData() + message.GetDataLength());
    };
    CMessage connect(ViewMessage::kViewAttach, 0, 0, 0);
    connect << std::string("lgView_Events") << DWORD{3};
    CParameters().ParametersToBuffer(connect);
    m_console.Send(kFetcher, kResultManagerModuleType, static_cast<DWORD>(m_server->GetPid()),
                   {{ViewMessage::kViewAttach, bytes(connect)}});
    const CViewStructure structure = MessageToViewStructure(*received(ViewMessage::kViewAttach, 1));
    EXPECT_EQ(structure.clientViewId, 3u);
    ASSERT_GE(structure.columns.size(), 6u);
    EXPECT_EQ(structure.columns[3].GetKey(), "lgHeader_Name");
    const CViewRows all = MessageToViewRows(*received(ViewMessage::kRowsAll, 1), structure.columns);
    EXPECT_EQ(all.clientViewId, 3u);
    for (const CViewRowRecord& row : all.rows)
        EXPECT_NE(row.cells[3].text, "Night Race");

    // The console's new event and its renaming reach the view's client as one row each.
    CData& console = Console().Data();
    CModifyEvent* added = console.EventGetNew();
    added->SetName("Night Race");
    added->SetTrackID(console.GetDefaultTrack()->GetID());
    console.Synchronize();
    const CViewRows add = MessageToViewRows(*received(ViewMessage::kRowsAdd, 1), structure.columns);
    ASSERT_EQ(add.rows.size(), 1u);
    EXPECT_EQ(add.clientViewId, 3u);
    EXPECT_EQ(add.rows[0].cells[3].text, "Night Race");
    const DWORD id = add.rows[0].rowId;
    EXPECT_EQ(add.rows[0].cells[0].number, id);

    ASSERT_NO_FATAL_FAILURE(PumpUntil([&] { return Console().FindEvent("Night Race") != nullptr; },
                                      "the new event did not come back to the console"));
    console.EventGetModify(Console().FindEvent("Night Race"))->SetName("Night Race 2");
    console.Synchronize();
    const CViewRows modify = MessageToViewRows(*received(ViewMessage::kRowsModify, 1), structure.columns);
    ASSERT_EQ(modify.rows.size(), 1u);
    EXPECT_EQ(modify.rows[0].rowId, id);
    EXPECT_EQ(modify.rows[0].cells[3].text, "Night Race 2");

    // Leaving is confirmed with the name and the id; a view the catalogue lacks is refused alike.
    CMessage leave(ViewMessage::kViewDetach, 0, 0, 0);
    leave << std::string("lgView_Events") << DWORD{3};
    CMessage unknown(ViewMessage::kViewAttach, 0, 0, 0);
    unknown << std::string("lgView_Nothing") << DWORD{4};
    CParameters().ParametersToBuffer(unknown);
    m_console.Send(kFetcher, kResultManagerModuleType, static_cast<DWORD>(m_server->GetPid()),
                   {{ViewMessage::kViewDetach, bytes(leave)}, {ViewMessage::kViewAttach, bytes(unknown)}});
    for (const auto& [n, name, viewId] :
         {std::tuple{1, "lgView_Events", 3u}, std::tuple{2, "lgView_Nothing", 4u}}) {
        std::unique_ptr<CMessage> gone = received(ViewMessage::kViewDetach, static_cast<size_t>(n));
        std::string text;
        DWORD clientViewId = 0;
        *gone >> text >> clientViewId;
        EXPECT_EQ(text, name);
        EXPECT_EQ(clientViewId, viewId);
    }
}

}  // namespace result_manager_server_test
