// End to end: this process is the console (its module, its child window and its timing page as
// the program builds them, the wizard registered), talking to a real timing server, with a
// simulated P3 decoder on the decoders' own port of a loopback address of its own. The console's
// Decoder Settings entry opens the wizard; the address typed for the manual entry opens a port,
// the decoder reports on it and is switched to the record protocol, and the information page
// follows with the decoder's facts; chosen again, the decoder already open moves the wizard on at
// once. The wizard runs modally, as the operator sees it: a timer of the test relays the kernel's
// messages to the console and acts on each window that shows.
//
// TARVEX_SHOTS=DIR saves both pages and the address dialog.
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <fstream>

#include "client/DMLists.h"
#include "console/decoders/DecoderWizardPages.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/LauncherServices.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerConsoleTest.h"
#include "controls/QRVStatic.h"
#include "datamodel/DMPort.h"
#include "tools/decodersim/SimStation.h"

namespace decoder_wizard_server_test {

class DecoderWizardServerTest : public consoletest::ServerConsoleTest {
protected:
    void SetUp() override {
        // This area's dialogs only: with no event on the server the console would otherwise offer
        // the new-event dialog.
        RegisterDecoderDialogs(CDialogFactory::GetProgramFactory());
        std::string error;
        decodersim::DecoderSettings decoder;
        decoder.decoderId = kDecoderId;
        // As a decoder on a network: P3 on its port, the text protocol on the wizard's port for a
        // typed address.
        decodersim::NetworkPorts ports;
        ports.textPort = decodersim::SimStation::kP98Port;
        m_station =
            decodersim::SimStation::ListenLoopback(decoder, decodersim::SimStation::kP3Port, error, ports);
        ASSERT_NE(m_station, nullptr) << error;
        const std::string where = m_station->Where();
        m_address = where.substr(0, where.find(':'));
        ServerConsoleTest::SetUp();
        if (HasFatalFailure())
            return;
        PumpUntil(
            [&] { return Page() != nullptr && Decoders() != nullptr && Decoders()->IsConnected() != 0; },
            "the timing page or the decoder-manager client did not come");
    }
    void BeforeConsole() override {
        // The console probes COM1 to COM8 through the server's table of its own folder: none of
        // the computer's lines.
        std::filesystem::create_directories(m_consoleFolder.Path() / "Config");
        {
            std::ofstream table(m_consoleFolder.Path() / "Config" / "Server.ini");
            table << "[SerialPorts]\r\n";
            for (int n = 1; n <= 8; ++n)
                table << "COM" << n << "=" << (m_consoleFolder.Path() / ("none" + std::to_string(n))).string()
                      << "\r\n";
        }
        servertest::ApplyQuietSettings(m_consoleFolder.Path());
    }
    void TearDown() override {
        ServerConsoleTest::TearDown();
        CDialogFactory::GetProgramFactory().Unregister("CConnectDecoderDialog");
    }

    CDMComm* Decoders() const { return Window() != nullptr ? Window()->GetDecoderClient() : nullptr; }

    static constexpr DWORD kDecoderId = 0x00A51D07;
    std::unique_ptr<decodersim::SimStation> m_station;
    std::string m_address;
};

// The steps of the operator, one after the other, each taken once its window is there; every
// tick also hands the kernel's messages to the console.
class Operator {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Operator(servertest::TestConsole& console, std::vector<Step> steps)
        : m_console(console), m_steps(std::move(steps)) {
        m_relay.setInterval(5);
        QObject::connect(&m_relay, &QTimer::timeout, [this] { Tick(); });
        m_relay.start();
        m_started.start();
    }
    size_t StepsTaken() const { return m_next; }
    bool TimedOut() const { return m_timedOut; }

private:
    void Tick() {
        m_console.Callback().PumpUntil([] { return true; });
        if (m_next >= m_steps.size())
            return;
        if (m_started.elapsed() > 60000) {
            m_timedOut = true;
            // Nothing more will come: every window is closed so that the test can report.
            m_next = m_steps.size();
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal->done(QDialog::Rejected);
                QCoreApplication::processEvents();
                if (QApplication::activeModalWidget() == modal)
                    break;
            }
            return;
        }
        if (!m_steps[m_next].ready())
            return;
        // A step may open a modal window of its own: it runs outside this tick, which goes on
        // relaying meanwhile.
        std::function<void()> act = m_steps[m_next++].act;
        QTimer::singleShot(0, [act] { act(); });
    }

    servertest::TestConsole& m_console;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_timedOut = false;
    QTimer m_relay;
    QElapsedTimer m_started;
};

template <class Window>
Window* Shown() {
    return dynamic_cast<Window*>(QApplication::activeModalWidget());
}

template <class Page>
Page* CurrentPage() {
    auto* wizard = Shown<CConnectDecoderDialog>();
    return wizard != nullptr ? dynamic_cast<Page*>(wizard->GetCurrentPage()) : nullptr;
}

void Shot(QWidget& window, const std::string& file) {
    if (auto* wizard = qobject_cast<CWizardDialog*>(&window))
        wizard->OnTimer();
    QCoreApplication::processEvents();
    consoletest::SaveShot(window, file);
    consoletest::ExpectNothingClipped(window);
}

int RowOf(QStandardItemModel* rows, const std::string& text) {
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->item(row, 0)->text().toStdString() == text)
            return row;
    return -1;
}

TEST_F(DecoderWizardServerTest, TheDecoderSettingsEntryConnectsATypedDecoderAndShowsItsFacts) {
    CDMComm& decoders = *Decoders();
    const DWORD decoderId = kDecoderId;
    std::vector<std::string> seen;
    std::vector<std::string> texts;
    Operator operatorAtWork(
        *m_console,
        {
            // The connection page, the decoder not yet known: the manual entry, by a single click.
            {[] { return CurrentPage<CConnectDecoderConnectionPage>() != nullptr; },
             [&] {
                 auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                 seen.push_back("connection page");
                 EXPECT_EQ(RowOf(page->GetRows(), "Found on COM"), -1)
                     << "no COM port of the test's table exists";
                 page->SelectRow(DecoderWizard::kRowManual);
                 page->OnClkFoundDecoderList();
             }},
            // (inside that click) the address dialog.
            {[] { return Shown<CDecoderNameDialog>() != nullptr; },
             [&] {
                 auto* dialog = Shown<CDecoderNameDialog>();
                 seen.push_back("address dialog");
                 dialog->GetEdit()->setText(QString::fromStdString(m_address));
                 Shot(*dialog, "decoder-wizard-server-address.png");
                 dialog->GetOKButton()->click();
             }},
            // The decoder reports, is switched to P3, reports again; the wizard moves on by itself.
            {[&] {
                 // Its facts come one record after the other: the step waits for the last.
                 auto* info = CurrentPage<CConnectDecoderCreatePage>();
                 return info != nullptr && info->GetRows()->rowCount() == 6 &&
                        info->GetRows()->item(3, 1)->text().toStdString() == m_address &&
                        info->GetRows()->item(5, 1)->text().toStdString() == "Attached OK";
             },
             [&] {
                 auto* info = CurrentPage<CConnectDecoderCreatePage>();
                 seen.push_back("information page");
                 texts.push_back(info->GetNameLabel()->text().toStdString());
                 for (int row = 0; row < 6; ++row)
                     texts.push_back(info->GetRows()->item(row, 1)->text().toStdString());
                 Shot(*Shown<CConnectDecoderDialog>(), "decoder-wizard-server-information.png");
                 info->OnSelectOtherButton();
             }},
            // Back on the connection page: the decoder is listed, connected; chosen, it is open as
            // asked and the wizard moves on at once.
            {[] {
                 auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                 return page != nullptr && RowOf(page->GetRows(), "SimDecoder") >= 0;
             },
             [&] {
                 auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                 seen.push_back("connection page again");
                 const int row = RowOf(page->GetRows(), "SimDecoder");
                 EXPECT_TRUE(page->GetList()->selectionModel()->selectedRows().isEmpty())
                     << "the manual entry did its work: Next must not ask for an address again";
                 EXPECT_EQ(page->GetRows()->item(row, 2)->text().toStdString(), m_address);
                 EXPECT_EQ(page->GetRows()->item(row, 0)->background().color(), QColor(0, 170, 0));
                 EXPECT_EQ(page->GetStatus()->text().toStdString(), "Connected to SimDecoder");
                 page->SelectRow(static_cast<long>(decoderId));
                 Shot(*Shown<CConnectDecoderDialog>(), "decoder-wizard-server-connection.png");
                 Shown<CConnectDecoderDialog>()->OnNextButton();
                 EXPECT_NE(CurrentPage<CConnectDecoderCreatePage>(), nullptr);
             }},
            // Finish.
            {[] { return CurrentPage<CConnectDecoderCreatePage>() != nullptr; },
             [&] {
                 seen.push_back("finish");
                 Shown<CConnectDecoderDialog>()->OnNextButton();
             }},
        });
    Window()->OnCommand(ConsoleCommand::kDecoderSettings);
    EXPECT_FALSE(operatorAtWork.TimedOut()) << "stopped before step " << operatorAtWork.StepsTaken();
    EXPECT_EQ(seen, (std::vector<std::string>{"connection page", "address dialog", "information page",
                                              "connection page again", "finish"}));
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "SimDecoder");
    EXPECT_EQ(texts[1], "4.2");
    EXPECT_EQ(texts[3], "02-5A-3C-A5-1D-07");
    EXPECT_EQ(texts[4], m_address) << "the address the decoder reports";
    EXPECT_EQ(texts[5], "255.0.0.0");
    EXPECT_EQ(texts[6], "Attached OK") << "its GPS, as its warnings say";

    // The decoder manager keeps the one port, on the record protocol.
    ASSERT_TRUE(m_console->Callback().PumpUntil(
        [&] { return decoders.GetPortList().GetRecords().GetRecords().size() == 1; }));
    const CDMPort& port = *decoders.GetPortList().GetRecords().GetRecords().begin()->second;
    EXPECT_EQ(port.GetType(), kPortTypeTcp);
    EXPECT_EQ(port.GetHostname(), m_address);
    EXPECT_EQ(port.GetTcpPort(), 5403);
    EXPECT_EQ(port.GetP98Mode(), 0);
    EXPECT_NE(port.GetOpened(), 0);
    EXPECT_GE(m_station->State().connections, 1u);
}

}  // namespace decoder_wizard_server_test
