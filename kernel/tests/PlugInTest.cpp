#include <gtest/gtest.h>

#include <fstream>

#include "common/ProgramContext.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/Path.h"

namespace plug_in_test {

using namespace kerneltest;

const std::filesystem::path kBuiltPlugIns = KERNEL_TESTDATA_DIR;

class PlugInTest : public KernelEnvironment {
protected:
    void SetUp() override {
        KernelEnvironment::SetUp();
        m_plugIns = m_folder.Path() / "bin";
        std::filesystem::create_directories(m_plugIns);
        CProcess::SetPlugInFolder(m_plugIns);
    }
    void TearDown() override {
        KernelEnvironment::TearDown();
        CProcess::SetPlugInFolder({});
    }

    void Install(const std::string& built, const std::string& as = "") {
        std::filesystem::copy_file(kBuiltPlugIns / (built + ".plugin.so"),
                                   m_plugIns / (as.empty() ? built + ".plugin.so" : as));
    }

    std::vector<std::pair<WORD, std::string>> Registered() {
        std::vector<std::pair<WORD, std::string>> result;
        CKernelInterface::ModuleCursor cursor = 0;
        for (CModuleContainer* c = m_kernel->ModuleGetHead(cursor); c != nullptr;
             c = m_kernel->ModuleGetNext(cursor))
            result.emplace_back(c->GetModuleType(),
                                std::filesystem::path(c->GetLibraryPath()).filename().string());
        return result;
    }

    std::filesystem::path m_plugIns;
};

TEST_F(PlugInTest, LoadsWhatFitsAndSkipsTheRestSilently) {
    Install("TestModule");
    Install("AnyPackage");
    Install("MissingExport");
    Install("WrongPackage");
    Install("WrongKernel");
    std::ofstream(m_plugIns / "Broken.plugin.so") << "not a library";
    Install("TestModule", "TestModule.so");  // not named as a plug-in
    std::filesystem::create_symlink(kBuiltPlugIns / "AnyPackage.plugin.so", m_plugIns / "Linked.plugin.so");

    MakeKernel(kProgramTypeServer, 1);
    EXPECT_EQ(Registered(), (std::vector<std::pair<WORD, std::string>>{{0x26, "TestModule.plugin.so"},
                                                                       {0x27, "AnyPackage.plugin.so"}}));
    CModuleContainer* plugIn = m_kernel->ModuleFind(0x26);
    EXPECT_EQ(plugIn->GetName(), "TestModule");
    EXPECT_EQ(plugIn->GetKernelVersion(), kKernelVersion);

    // Started, the plug-in's module answers a synchronous request, and it was handed the package.
    m_kernel->RegisterModule(ProbeInformation<5>());
    StartAll(3);
    Ask(5, 0x26, OwnProcess(), kLocalAddress, 0);
    auto probe = Probes::Get(5);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return !p.asked.empty(); }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        ASSERT_TRUE(probe->asked[0].hasReply);
        EXPECT_EQ(probe->asked[0].value, 1);  // the package reached the plug-in
        // The plug-in's own copy of the program context follows the host's package: it finds
        // its files in the host's program folder, not beside the executable.
        EXPECT_EQ(probe->asked[0].texts,
                  (std::vector<std::string>{"plug-in", CProgramContext::GetProgramFolderText()}));
        EXPECT_NE(CProgramContext::GetProgramFolder(), platform::GetExecutableFolder());
    }
    Shutdown();
}

TEST_F(PlugInTest, LaterPlugInOrBuiltInModuleOfTheSameTypeReplacesTheEarlier) {
    Install("TestModule", "A.plugin.so");
    Install("TestModule", "B.plugin.so");
    MakeKernel(kProgramTypeServer, 1);
    EXPECT_EQ(Registered(), (std::vector<std::pair<WORD, std::string>>{{0x26, "B.plugin.so"}}));

    m_kernel->RegisterModule(ProbeInformation<0x26>());
    EXPECT_EQ(Registered(), (std::vector<std::pair<WORD, std::string>>{{0x26, ""}}));
}

TEST_F(PlugInTest, NothingIsLoadedWhenPlugInsAreNotAskedFor) {
    Install("TestModule");
    MakeKernel(kProgramTypeConsole, 0);
    EXPECT_TRUE(Registered().empty());
}

}  // namespace plug_in_test
