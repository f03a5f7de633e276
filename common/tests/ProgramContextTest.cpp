#include <gtest/gtest.h>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace program_context_test {

class ProgramContextTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ProgramFolder::Set(m_home.Path()); }
    void TearDown() override {
        CPackage::SetProgramPackage(nullptr);
        platform::ProgramFolder::Set(m_previous);
    }

    TempFolder m_home;
    std::filesystem::path m_previous = platform::ProgramFolder::Get();
};

TEST_F(ProgramContextTest, WithoutAPackageTheChosenFolderAndTheBuiltInEnglish) {
    EXPECT_EQ(CProgramContext::GetProgramFolder(), platform::ProgramFolder::Get());
    EXPECT_EQ(CProgramContext::GetProgramFolderText(), platform::ProgramFolder::Get().string() + "/");
    EXPECT_EQ(CProgramContext::Translate("lgLabel_Extra_Flag"), "Extra Flag");
    EXPECT_EQ(CProgramContext::Translate("lgHint_Name_Server", "Tarvex 3"), "Tarvex 3 Server");
    // A key without a text, and a text whose format lacks its argument: the key.
    EXPECT_EQ(CProgramContext::Translate("lgLabel_No_Such_Key"), "lgLabel_No_Such_Key");
    EXPECT_EQ(CProgramContext::Translate("lgHint_Name_Server"), "lgHint_Name_Server");
}

TEST_F(ProgramContextTest, ThePackageDecidesFolderAndTexts) {
    CTarvexPackage package;
    package.Initialize();
    CPackage::SetProgramPackage(&package);
    // The folder the package took at start stays the program's, whatever is chosen later.
    TempFolder elsewhere;
    platform::ProgramFolder::Set(elsewhere.Path());
    EXPECT_EQ(CProgramContext::GetProgramFolderText(), m_home.Path().string() + "/");
    EXPECT_EQ(CProgramContext::Resolve("Config\\Server.ini"), m_home.Path() / "Config" / "Server.ini");
    EXPECT_FALSE(CProgramContext::Resolve("..\\Server.ini").has_value());
    // The product's own English: this product calls the extra flag "Run Stopped".
    EXPECT_EQ(CProgramContext::Translate("lgLabel_Extra_Flag"), "Run Stopped");
    EXPECT_EQ(CProgramContext::Translate("lgHint_Name_Server", "Tarvex 3"), "Tarvex 3 Server");
}

}  // namespace program_context_test
