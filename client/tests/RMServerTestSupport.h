// The result-manager client on a real timing server, as the end-to-end tests of the client and
// of the console use it: console modules of the test, each hosting one client connected as a
// console, and a fixture that starts the server on a fresh program folder and this process's
// console kernel with such modules. Every wait has a deadline; nothing sleeps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "client/tests/LapWatcher.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/DataCodes.h"
#include "kernel/BaseModule.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace clienttest {

inline constexpr WORD kResultManagerType = 5;

// A console module of the test (one of each type at a time, reached through Slot()): one
// result-manager client, connected as a console, that counts the complete data sets it got. The
// observers set with EarlyObservers before the kernel starts are attached before the kernel
// reports any module; they must outlive the module.
template <WORD Type>
class RMClientModule : public CBaseModule {
public:
    static constexpr WORD kType = Type;

    RMClientModule() : m_client(this) { Slot() = this; }
    ~RMClientModule() override {
        for (CRMCommObserver* observer : EarlyObservers())
            m_client.Detach(observer);
        m_client.Detach(&m_counter);
        Slot() = nullptr;
    }

    static RMClientModule*& Slot() {
        static RMClientModule* slot = nullptr;
        return slot;
    }
    static std::vector<CRMCommObserver*>& EarlyObservers() {
        static std::vector<CRMCommObserver*> observers;
        return observers;
    }
    static CBaseModule* Create() { return new RMClientModule; }
    static ModuleInformation Information(const std::string& name = "Client") {
        return MakeModuleInformation(0, Type, name, kerneltest::kKernelVersion, servicetest::kModuleVersion,
                                     1, &RMClientModule::Create);
    }

    void OnInitialize() override {
        for (CRMCommObserver* observer : EarlyObservers())
            m_client.Attach(observer);
        m_client.Attach(&m_counter);
        m_client.OnInitialize(1);
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_client.OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetSourceType() == kResultManagerType)
            m_client.ProcessMessage(message);
        return nullptr;
    }

    CRMComm& Client() { return m_client; }
    // How often the client got the complete data set.
    int GetAllDataCount() const { return m_counter.count; }

private:
    struct AllDataCounter : public CRMCommObserver {
        void OnAllData() override { ++count; }
        int count = 0;
    };
    AllDataCounter m_counter;
    CRMComm m_client;
};

// The finish line of a track, sent from `module` as the console's track edit would send it: it
// counts the laps of decoder `decoderId`, any loop.
inline void AddFinishLine(CBaseModule& module, DWORD trackId, DWORD decoderId) {
    CBaseTimeline finish;
    finish.SetID(0);
    finish.SetFlags(0x01 | kTimelineLapCounter);
    finish.SetDescription("Finish");
    finish.SetDecoderID(decoderId);
    finish.SetLoopID(0);
    auto message = std::make_unique<CMessage>(DataMessage::kTimelineAdd, &module);
    *message << trackId;
    finish.TimeLineToMessage(*message);
    module.Send(std::move(message));
}

// The first console module of a test and the one most tests need.
using ClientModule = RMClientModule<0x31>;
// The second console, for the tests that watch one console's change reach another.
using SecondClientModule = RMClientModule<0x33>;

// A timing server of this build on a fresh program folder and this process as a console of it.
class RMServerTest : public ::testing::Test {
protected:
    // Writes the program folder's Server.ini (the quiet defaults, then `iniLines`), starts the
    // server and the console kernel with `modules`, and pumps until `ready` holds (a fatal
    // failure saying `what` otherwise). The caller adds any other file of the folder first.
    void StartServerAndConsole(const std::vector<ModuleInformation>& modules,
                               const std::function<bool()>& ready, const std::string& what,
                               const std::string& iniLines = {}) {
        servertest::WriteServerIni(Home(), iniLines);
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &port));
        ASSERT_NO_FATAL_FAILURE(m_console.Start(port, m_consoleFolder.Path(), modules));
        PumpUntil(ready, what);
    }
    // The usual start: the client module alone, until it has the complete data set.
    void StartWithClient(const std::string& iniLines = {}) {
        StartServerAndConsole(
            {ClientModule::Information()},
            [] { return ClientModule::Slot() != nullptr && ClientModule::Slot()->GetAllDataCount() == 1; },
            "the client did not get the complete data set", iniLines);
    }
    // The client module alone, until it is connected and has the default track: enough for the
    // tests that add their own events on that track.
    void StartWithTrack(const std::string& iniLines = {}) {
        StartServerAndConsole(
            {ClientModule::Information()},
            [] {
                return ClientModule::Slot() != nullptr && ClientModule::Slot()->Client().IsConnected() &&
                       ClientModule::Slot()->Client().GetDefaultTrack() != nullptr;
            },
            "the client did not get the complete data set", iniLines);
    }
    // Two consoles, "First" (ClientModule) and "Second" (SecondClientModule), until both have the
    // complete data set.
    void StartWithTwoClients(const std::string& iniLines = {}) {
        StartServerAndConsole(
            {ClientModule::Information("First"), SecondClientModule::Information("Second")},
            [] {
                return ClientModule::Slot() != nullptr && ClientModule::Slot()->GetAllDataCount() > 0 &&
                       SecondClientModule::Slot() != nullptr &&
                       SecondClientModule::Slot()->GetAllDataCount() > 0;
            },
            "the two consoles did not get the complete data set", iniLines);
    }
    void TearDown() override {
        m_console.Stop();
        servertest::StopServer(m_server.get());
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    CRMComm& Client() { return ClientModule::Slot()->Client(); }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what;
    }
    // The green flag of run `runId` at `time`, given through `client` as the operator gives it in
    // the passing list, which `watcher` keeps open; returns once the flag is back in it.
    void GiveGreenFlag(CRMComm& client, DWORD runId, QRVTIME time, LapWatcher& watcher) {
        CRMLapView* lapView = client.CreateLapView(runId, 0);
        ASSERT_NE(lapView, nullptr);
        watcher.Attach(lapView);
        PumpUntil([&] { return lapView->HasAllRows(); }, "the passing list did not load");
        CRMModifyLapViewRow* green = client.LapViewRowGetNew(runId);
        ASSERT_NE(green, nullptr);
        green->SetFlagPassing();
        green->SetFlagState(1, 0);
        green->SetPassingTime(time);
        client.Synchronize();
        PumpUntil([&] { return lapView->GetRows().size() == 1; }, "the green flag did not come back");
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<TestHostProcess> m_server;
    servertest::TestConsole m_console;
};

}  // namespace clienttest
