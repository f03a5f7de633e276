// The feed module: the plug-in library as a host loads it (its record, the package handed over,
// the module made from the host's program folder), and the module's once-per-second work.
#include "feed/Feedhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/TarvexPackage.h"
#include "datamodel/tests/FakeModule.h"
#include "feed/RDSTCPIPServer.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/WebServerPage.h"
#include "platform/Path.h"
#include "platform/SharedLibrary.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"

namespace feedhost_test {

// A temporary program folder with `settings` as Config/Feedhost.ini, for the test's life.
class FeedFolder {
public:
    explicit FeedFolder(const std::string& settings) : m_previous(platform::ProgramFolder::Get()) {
        std::filesystem::create_directories(m_folder.Path() / "Config");
        // The stream is a temporary, closed at the end of this statement, so the settings are on
        // disk before a module made later reads them.
        std::ofstream(m_folder.Path() / "Config" / "Feedhost.ini") << settings;
        platform::ProgramFolder::Set(m_folder.Path());
    }
    // The destructor's body runs before the members are destroyed, so the program folder is set
    // back while m_folder still exists.
    ~FeedFolder() { platform::ProgramFolder::Set(m_previous); }

private:
    TempFolder m_folder;
    std::filesystem::path m_previous;
};

// The section [port0] goes by the port's index, while ID=4 is the number the registry finds it by.
// TCP port 0 lets the system pick a free one, so the tests do not collide with a port in use.
constexpr const char* kLoopbackTcpPort =
    "[ports]\ncount=1\nport0=2\n[port0]\nID=4\nport=0\nbindaddress=127.0.0.1\n";

TEST(FeedhostPlugInTest, HostLoadsTheLibraryAndMakesTheModuleFromItsPackage) {
    // Declared first so that it is destroyed last: the creator, the module and its destructor are
    // code inside this library.
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Load(FEEDHOST_PLUGIN));
    auto getInformation = library.FindFunction<GetModuleInformationFunction>(kGetModuleInformationExport);
    auto setPackage = library.FindFunction<SetPackageFunction>(kSetPackageExport);
    ASSERT_NE(getInformation, nullptr);
    ASSERT_NE(setPackage, nullptr);

    const ModuleInformation info = getInformation();
    EXPECT_EQ(info.packageNumber, 5);
    EXPECT_EQ(info.moduleType, 0x26);
    // The initializer fills the 56 bytes after the eight letters with zeros, so comparing all 64
    // bytes tests the padding as well as the name.
    char name[64] = "Feedhost";
    EXPECT_EQ(std::memcmp(info.name, name, sizeof name), 0) << "the name is padded with zero bytes";
    EXPECT_EQ(info.kernelVersion, 0x03010233u);
    EXPECT_EQ(info.moduleVersion, 0x03000233u);
    EXPECT_EQ(info.userInterface, 0u);
    ASSERT_NE(info.creator, nullptr);
    EXPECT_EQ(info.creator(), nullptr) << "no module before the host handed its package";

    // With the package the module reads the host's program folder and starts its ports; deleting
    // it stops them.
    FeedFolder folder(kLoopbackTcpPort);
    CTarvexPackage package;
    package.Initialize();
    EXPECT_EQ(package.GetPackageNumber(), info.packageNumber);
    EXPECT_EQ(package.GetKernelVersion(), info.kernelVersion);
    setPackage(&package);
    CBaseModule* module = info.creator();
    ASSERT_NE(module, nullptr);
    CMessage fromDecoders(0x1234, 0x26, 0, 0);
    fromDecoders.SetSpecial(4, 0, 0, 1, 0, 0);
    EXPECT_EQ(module->ProcessMessage(fromDecoders), nullptr);
    // The module goes while its package is still set; the library's package pointer is cleared
    // next, before the local package is destroyed.
    delete module;
    setPackage(nullptr);
}

TEST(FeedhostTest, WorksOncePerWholeSecond) {
    FeedFolder folder(kLoopbackTcpPort);
    CFeedhost module;
    ASSERT_EQ(module.GetPortCount(), 1u);
    // The cast gives null if id 4 were a port of another kind, so the check below tests the kind
    // along with the id.
    auto* server = dynamic_cast<CRDSTCPIPServer*>(module.GetRegistry().Find(4));
    ASSERT_NE(server, nullptr);
    struct Tick {
        QRVTIME now;
        int secondsWorked;
    };
    // 200 ms apart: only the first event of each new second works.
    for (const Tick& tick : {Tick{5000000, 1}, Tick{5200000, 1}, Tick{5800000, 1}, Tick{5999999, 1},
                             Tick{6000000, 2}, Tick{6400000, 2}, Tick{8100000, 3}}) {
        // The times are microseconds, and what counts is the whole second: 5999999 is still second
        // 5, 6000000 is second 6. From 6400000 to 8100000 second 7 is skipped and not made up for,
        // so the count rises by one, to 3.
        module.OnTimerAt(tick.now);
        EXPECT_EQ(module.GetSecondsWorked(), tick.secondsWorked) << tick.now;
    }
    // Ports added later take the next id and stay stopped; deleting one takes it off the registry.
    CRDSOutputPort* added = module.PortAdd(kRDSPortTCPIP, CFeedPortRegistry::kNextFreeId);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetPortId(), 5u);
    EXPECT_FALSE(added->IsActive());
    EXPECT_TRUE(module.PortDelete(5));
    // Deleting an id that is already gone is reported by the result and is no error.
    EXPECT_FALSE(module.PortDelete(5));
}

TEST(FeedhostTest, MessagesOfOtherModulesAreIgnoredAndEachDataSetRebuilds) {
    FeedFolder folder("[sites]\ncount=2\nsite0=A\nsite1=B\n");
    CFeedhost module;
    EXPECT_EQ(module.GetPortCount(), 0u);
    EXPECT_EQ(module.GetTestPageSize(), 0);
    ASSERT_EQ(module.GetSites().size(), 2u);
    for (WORD sender : {WORD(3), WORD(4), WORD(0x20)}) {
        CMessage message(0x4321, 0x26, 0, 0);
        message.SetSpecial(sender, 0, 0, 1, 0, 0);
        EXPECT_EQ(module.ProcessMessage(message), nullptr);
    }
    // Built once when made, then once per complete data set; a lost link builds nothing.
    module.OnAllData();
    module.OnDisconnect();
    module.OnAllData();
    for (CFeedhostSite* site : module.GetSites())
        EXPECT_EQ(site->GetBuilds(), 3);
    // Site numbers start at 1, so the site at index 1 has number 2.
    EXPECT_EQ(module.GetSites()[1]->GetSiteNumber(), 2);
}

TEST(FeedhostTest, RegistersWithEachWebServerThatAppears) {
    FeedFolder folder("");
    // Declared before the module, which is given its address and is therefore destroyed first.
    FakeContainerOperations container;
    CFeedhost module;
    module.SetContainer(&container, nullptr, 0, 0);
    // Counts over everything sent since the start, as the list is not emptied between calls: the
    // expected values are totals, 1 and then 2.
    auto registrations = [&container] {
        int count = 0;
        for (const auto& message : container.sent) {
            if (message->GetCode() != WebServerMessage::RegisterModule)
                continue;
            EXPECT_EQ(message->GetDestinationType(), kWebServerModuleType);
            // Rewinds the message before reading, because the second call reads the first
            // registration again.
            message->Reset();
            std::string title, webFolder, home;
            *message >> title >> webFolder >> home;
            EXPECT_EQ(title, "Feedhost");
            EXPECT_EQ(webFolder, "rds");
            EXPECT_EQ(home, "_server/index.html");
            ++count;
        }
        return count;
    };
    module.OnModifyModule(kWebServerModuleType, 0x77, 0, 1);
    module.OnModifyModule(kWebServerModuleType, 0x77, 0, 0);
    EXPECT_EQ(registrations(), 1) << "nothing is sent when the web server goes";
    // The web server comes back under another id, 0x78 after 0x77, and is registered with anew.
    module.OnModifyModule(kWebServerModuleType, 0x78, 0, 1);
    EXPECT_EQ(registrations(), 2) << "a restarted web server hears of the module again";
}

}  // namespace feedhost_test
