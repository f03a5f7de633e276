// End to end: the general settings dialog of one console changes the console-wide defaults on a
// real timing server, and a second console reads them from its own mirror. This process's console
// kernel hosts two console modules, each with its own result-manager client (two clients of the
// result manager, as two consoles are); the dialog works on the first one's client. The test
// thread is the user-interface thread while it pumps; nothing sleeps.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <fstream>

#include "client/RMComm.h"
#include "console/shell/DefaultRunSettings.h"
#include "console/shell/GeneralSettingsDlg.h"
#include "console/shell/GeneralSettingsPages.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseField.h"
#include "datamodel/Run.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace {

using namespace DefaultRunSettings;
using servertest::TestConsole;

constexpr WORD kResultManagerType = 5;

// A console module of the test: one result-manager client, connected as a console.
template <WORD Type>
class ConsoleModule : public CBaseModule {
public:
    static constexpr WORD kType = Type;

    ConsoleModule() : m_client(this) { Slot() = this; }
    ~ConsoleModule() override {
        m_client.Detach(&m_observer);
        Slot() = nullptr;
    }

    static ConsoleModule*& Slot() {
        static ConsoleModule* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new ConsoleModule; }
    static ModuleInformation Information() {
        return MakeModuleInformation(0, Type, "Console " + std::to_string(Type), kerneltest::kKernelVersion,
                                     servicetest::kModuleVersion, 1, &ConsoleModule::Create);
    }

    void OnInitialize() override {
        m_client.Attach(&m_observer);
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
    bool HasAllData() const { return m_observer.allData; }

private:
    struct Observer : public CRMCommObserver {
        void OnAllData() override { allData = true; }
        bool allData = false;
    };
    Observer m_observer;
    CRMComm m_client;
};

using First = ConsoleModule<0x31>;
using Second = ConsoleModule<0x33>;

class GeneralSettingsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream ini(Home() / "Config" / "Server.ini", std::ios::binary);
        ini << "[System]\r\nTimePort=0\r\n[WebServer]\r\nPort=0\r\n" << servertest::kQuietDecoders;
        ini.close();
        const DWORD port = FreePort();
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_TRUE(
            m_server->Start(TARVEX_SERVER, {"--home", Home().string(), "--port", std::to_string(port),
                                            "--lock-folder", m_folder.Path().string(), "--loopback"}));
        ASSERT_TRUE(m_server->WaitForLine("TarvexServer: running").has_value());
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(), {First::Information(), Second::Information()}));
        PumpUntil(
            [] {
                return First::Slot() != nullptr && First::Slot()->HasAllData() && Second::Slot() != nullptr &&
                       Second::Slot()->HasAllData();
            },
            "the two consoles did not get the complete data set");
        m_look.Initialize();
    }
    void TearDown() override {
        m_console.Stop();
        servertest::StopServer(m_server.get());
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
    CQRVInterface m_look;
};

TEST_F(GeneralSettingsServerTest, ASecondConsoleReadsTheDefaultsTheFirstConsoleSet) {
    CRMComm& first = First::Slot()->Client();
    CRMComm& second = Second::Slot()->Client();
    // A new server has its default run and its competitor fields, and none of the defaults yet.
    ASSERT_NE(first.GetDefaultRun(), nullptr);
    ASSERT_NE(second.GetDefaultRun(), nullptr);
    ASSERT_GE(second.FieldGetCount(kCompetitorFieldList), kFieldCount);
    EXPECT_EQ(second.GetDefaultRun()->GetParameterString(kEnableOval), "");

    CGeneralSettingsDialog dialog;
    dialog.Initialize(&first, &m_look, nullptr, nullptr);
    dialog.show();
    dialog.GetGeneralPage()->GetEdit(0)->setText("Nation");
    dialog.GetStartingGridPage()->GetDescend()->click();
    dialog.GetStartingGridPage()->GetOddRows()->setCurrentIndex(2);
    dialog.GetOvalDefaultsPage()->GetOval()->click();
    dialog.GetDriverIDPage()->GetEnable()->click();
    dialog.GetOKButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    PumpUntil(
        [&] {
            const CRun* run = second.GetDefaultRun();
            const CBaseField* field = second.FieldGetHead(kCompetitorFieldList, 0);
            return run != nullptr && run->GetParameterString(kDriverID) == "1" && field != nullptr &&
                   field->GetName() == "Nation";
        },
        "the second console did not see the new defaults");
    const CRun* run = second.GetDefaultRun();
    EXPECT_EQ(run->GetParameterString(kAscending), "0");
    EXPECT_EQ(run->GetParameterString(kPoleLeft), "1");
    EXPECT_EQ(run->GetParameterString(kOddRows), "3");
    EXPECT_EQ(run->GetParameterString(kEvenRows), "2");
    EXPECT_EQ(run->GetParameterString(kEnableOval), "1");
    EXPECT_EQ(run->GetParameterString(kLineupMethod), "1");
    // The scheme an absent "Lineup Scheme" shows.
    EXPECT_EQ(run->GetParameterString(kLineupScheme), "1");
    EXPECT_EQ(run->GetParameterString(kClassifiedText), kNotClassified);
    // The first console's own mirror changed with the same broadcast.
    PumpUntil([&] { return first.GetDefaultRun()->GetParameterString(kDriverID) == "1"; },
              "the first console's mirror did not change");

    // A dialog opened on the second console shows them.
    CGeneralSettingsDialog again;
    again.Initialize(&second, &m_look, nullptr, nullptr);
    again.show();
    EXPECT_EQ(again.GetGeneralPage()->GetEdit(0)->text(), QStringLiteral("Nation"));
    EXPECT_TRUE(again.GetStartingGridPage()->GetDescend()->GetCheck());
    EXPECT_EQ(again.GetStartingGridPage()->GetOddRows()->currentIndex(), 2);
    EXPECT_TRUE(again.GetOvalDefaultsPage()->GetOval()->isChecked());
    EXPECT_TRUE(again.GetDriverIDPage()->GetEnable()->isChecked());
    again.GetCancelButton()->click();
}

}  // namespace
