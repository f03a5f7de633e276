// The scoreboard feed dialog as the operator reaches it: the console module in this process
// follows a real timing server (whose datafeed module sends the scoreboard records), its timing
// page made by the program's page factory. The Scoreboard Settings entry opens the dialog; its OK
// turns the server's feed on at a TCP port of the test's choice; a scoreboard that connects there
// appears as a row of the output statistics. Cancel sends nothing.
//
// TARVEX_SHOTS=DIR saves the dialog with its scoreboard client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtCore/QAbstractItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <chrono>
#include <thread>

#include "client/DatafeedComm.h"
#include "console/areas/ConsoleAreas.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerConsoleTest.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/sides/ScoreboardDialog.h"
#include "controls/Profile.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace sidedialogs_test {

using servertest::TestConsole;

// A scoreboard at the far end of the feed's TCP server: connected on construction when the port
// listens; closed when it goes.
class ScoreboardClient {
public:
    explicit ScoreboardClient(DWORD port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ScoreboardClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsConnected() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class ScoreboardDialogServerTest : public consoletest::ServerConsoleTest {
protected:
    void SetUp() override {
        ServerConsoleTest::SetUp();
        if (HasFatalFailure())
            return;
        PumpUntil([&] { return Page() != nullptr && Window()->GetDatafeed()->IsConnected() != 0; },
                  "the timing page or the datafeed client did not come");
    }
    CScoreboardDialog* Scoreboard() const {
        return dynamic_cast<CScoreboardDialog*>(Page()->GetSideDialog(COperatorPage::kScoreboard));
    }

    consoletest::ScriptedPrompter m_prompter;
};

TEST_F(ScoreboardDialogServerTest, TheSettingsEntryOpensTheDialogWhoseOKTurnsTheFeedOnForAScoreboard) {
    CDatafeedComm& datafeed = *Window()->GetDatafeed();
    const CScoreboardSettings stored = datafeed.GetSettings().output;
    Window()->OnCommand(ConsoleCommand::kScoreboardSettings);
    CScoreboardDialog* dialog = Scoreboard();
    ASSERT_NE(dialog, nullptr);
    dialog->SetPrompter(&m_prompter);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->GetTimer()->isActive()) << "statistics every second while shown";
    EXPECT_EQ(dialog->GetEnableCheck()->isChecked(), stored.enabled != 0);
    EXPECT_TRUE(dialog->GetEnableCheck()->isEnabled());
    EXPECT_FALSE(dialog->GetComputerName()->text().isEmpty());
    EXPECT_FALSE(dialog->GetAddress()->text().isEmpty());

    // Changed, then cancelled: nothing is sent, and the next show reads the settings afresh.
    dialog->GetEnableCheck()->click();
    dialog->GetTcpPort()->setText(QStringLiteral("1"));
    dialog->findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->GetTimer()->isActive());
    EXPECT_EQ(datafeed.GetSettings().output, stored);
    Window()->OnCommand(ConsoleCommand::kScoreboardSettings);
    EXPECT_EQ(dialog->GetTcpPort()->text().toStdString(),
              stored.tcpPort == 0 ? "" : std::to_string(stored.tcpPort));

    // A port beyond the range is refused with a message; the dialog stays.
    if (!dialog->GetEnableCheck()->isChecked())
        dialog->GetEnableCheck()->click();
    EXPECT_TRUE(dialog->GetTcpPort()->isEnabled());
    dialog->GetTcpPort()->setText(QStringLiteral("70000"));
    dialog->GetOKButton()->click();
    ASSERT_EQ(m_prompter.told.size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(datafeed.GetSettings().output, stored);

    // The feed on at a free port: the server listens there and its scoreboard shows as a row.
    const DWORD feedPort = FreePort();
    dialog->GetTcpPort()->setText(QString::number(feedPort));
    dialog->GetLines()->setValue(25);
    dialog->GetOKButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    std::unique_ptr<ScoreboardClient> scoreboard;
    PumpUntil(
        [&] {
            scoreboard = std::make_unique<ScoreboardClient>(feedPort);
            return scoreboard->IsConnected();
        },
        "the server's feed did not listen at the new port");
    // The server's own answer carries the settings back.
    PumpUntil([&] { return datafeed.GetSettings().output.numberOfLines == 25; },
              "the settings did not come back");
    EXPECT_EQ(datafeed.GetSettings().output.tcpPort, static_cast<int>(feedPort));
    EXPECT_NE(datafeed.GetSettings().output.enabled, 0);

    Window()->OnCommand(ConsoleCommand::kScoreboardSettings);
    ASSERT_TRUE(dialog->isVisible());
    QAbstractItemModel* rows = dialog->GetStatisticsList()->model();
    PumpUntil(
        [&] {
            // The statistics timer is a Qt timer: the pump runs the kernel's messages only.
            QCoreApplication::processEvents();
            for (int row = 0; row < rows->rowCount(); ++row)
                if (rows->index(row, 0).data().toString() == QStringLiteral("127.0.0.1"))
                    return true;
            return false;
        },
        "the scoreboard client did not show as a row");
    if (HasFailure()) {
        for (int row = 0; row < rows->rowCount(); ++row)
            ADD_FAILURE() << "row: " << rows->index(row, 0).data().toString().toStdString();
        for (CQueueInfo* info = datafeed.QueueInfoGetHead(); info != nullptr;
             info = datafeed.QueueInfoGetNext())
            ADD_FAILURE() << "entry " << info->key << " port " << info->port << " address " << info->address;
    }
    EXPECT_EQ(dialog->GetTcpPort()->text().toStdString(), std::to_string(feedPort));
    EXPECT_EQ(dialog->GetLines()->value(), 25);
    consoletest::SaveShot(*dialog, "scoreboard-settings.png");
    consoletest::ExpectNothingClipped(*dialog);

    // The scoreboard goes: its row goes at a later refresh.
    scoreboard.reset();
    PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            return rows->rowCount() == 0;
        },
        "the gone client kept its row");
}

}  // namespace sidedialogs_test
