// End to end: this process is the console (its module, its child window and its timing page as
// the program builds them, the wizard registered), talking to a real timing server, with a
// simulated P3 decoder on the decoders' own port of a loopback address of its own. The console's
// Decoder Settings entry opens the wizard; the address typed for the manual entry opens a port,
// the decoder reports on it and is switched to the record protocol, and the information page
// follows with the decoder's facts; chosen again, the decoder already open moves the wizard on at
// once. The wizard runs modally, as the operator sees it: a timer of the test relays the kernel's
// messages to the console and acts on each window that shows. Then whole races, each on a fresh
// program folder with the TarvexDecoderSim program, connected through the wizard and timed from
// the timing page (DecoderRaceServerTest below).
//
// TARVEX_SHOTS=DIR saves both pages, the address dialog, and each race's wizard and timing page.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "client/DMLists.h"
#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "console/decoders/DecoderWizardPages.h"
#include "console/decoders/DecodersArea.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/decoders/tests/DecoderFeed.h"
#include "console/launch/LauncherServices.h"
#include "console/passings/FlagDialog.h"
#include "console/passings/PassingCells.h"
#include "console/passings/PassingListCtrl.h"
#include "console/setup/TrackSettings.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerConsoleTest.h"
#include "console/tests/ServerDataBuilder.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/RunInfoTexts.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "datamodel/BaseRun.h"
#include "datamodel/DMPort.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"
#include "tools/decodersim/SimRace.h"
#include "tools/decodersim/SimStation.h"

namespace decoder_wizard_server_test {

class DecoderWizardServerTest : public consoletest::ServerConsoleTest {
protected:
    void SetUp() override {
        // This area's dialogs only: with no event on the server the console would otherwise offer
        // the new-event dialog.
        consoletest::RegisterAreaDialogs(&RegisterDecodersArea, CDialogFactory::GetProgramFactory());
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
        CDialogFactory::GetProgramFactory().Unregister(decoderslaunch::kConnectDecoder);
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
                 EXPECT_EQ(RowOf(page->GetRows(), "Found on COM Ports"), -1)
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
                        info->GetRows()->item(5, 1)->text().toStdString() == "Attached, Synchronized";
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
    EXPECT_EQ(texts[6], "Attached, Synchronized") << "its GPS, as its warnings say";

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

// A server whose decoder UDP ports another program holds hears no decoder of the network: the
// connection page says so, with the settings that give it ports of its own.
class DecoderWizardUnreachableNetworkTest : public DecoderWizardServerTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_held2.Open(platform::kIpv4Any, 0, false));
        ASSERT_FALSE(m_held3.Open(platform::kIpv4Any, 0, false));
        DecoderWizardServerTest::SetUp();
    }
    std::string ServerIni() const override {
        return "[DecoderUDP]\r\nPulsor2Port=" + std::to_string(m_held2.GetLocalPort()) +
               "\r\nPulsor3Port=" + std::to_string(m_held3.GetLocalPort()) +
               "\r\nPulsor2DecoderPort=0\r\nPulsor3DecoderPort=0\r\nDestination=127.0.0.1\r\nProbeLastCOM="
               "0\r\n";
    }

    platform::UdpSocket m_held2;
    platform::UdpSocket m_held3;
};

TEST_F(DecoderWizardUnreachableNetworkTest, TheConnectionPageSaysWhyNoDecoderOfTheNetworkIsFound) {
    std::string shown;
    Operator operatorAtWork(*m_console,
                            {
                                {[] {
                                     auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                                     return page != nullptr && !page->GetNetworkUnavailable()->isHidden();
                                 },
                                 [&] {
                                     auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                                     shown = page->GetNetworkUnavailable()->text().toStdString();
                                     Shot(*Shown<CConnectDecoderDialog>(),
                                          "decoder-wizard-server-network-unavailable.png");
                                     static_cast<QDialog*>(Shown<CConnectDecoderDialog>())->reject();
                                 }},
                            });
    Window()->OnCommand(ConsoleCommand::kDecoderSettings);
    EXPECT_FALSE(operatorAtWork.TimedOut()) << "the page did not say why";
    EXPECT_EQ(shown.rfind("This server cannot hear decoders on the network", 0), 0u) << shown;
    EXPECT_NE(shown.find("Pulsor2Port and Pulsor3Port"), std::string::npos) << shown;
}

// A server whose listening ports other programs hold (the scoreboard output's, the web server's
// and the time service's) tells every console: the information page's warnings list names each
// port and the setting that moves it.
class DecoderWizardHeldPortsTest : public DecoderWizardServerTest {
protected:
    void SetUp() override {
        for (platform::TcpListener& held : m_held)
            ASSERT_FALSE(held.Open(platform::kIpv4Any, 0));
        std::filesystem::create_directories(Home() / "Config");
        std::ofstream(Home() / "Config" / "Scoreboard.ini", std::ios::binary)
            << "[Modules\\Datafeed]\r\nKSEnable=1\r\nKSTCPIPPort=" << m_held[0].GetLocalPort() << "\r\n";
        DecoderWizardServerTest::SetUp();
    }
    std::string ServerIni() const override {
        return std::string(servertest::kQuietDecoders) +
               "[WebServer]\r\nPort=" + std::to_string(m_held[1].GetLocalPort()) +
               "\r\n[System]\r\nTimePort=" + std::to_string(m_held[2].GetLocalPort()) + "\r\n";
    }

    platform::TcpListener m_held[3];
};

TEST_F(DecoderWizardHeldPortsTest, EveryPortAnotherProgramHoldsReachesTheWarningsList) {
    std::vector<std::string> listed;
    Operator operatorAtWork(
        *m_console, {
                        {[] { return CurrentPage<CConnectDecoderConnectionPage>() != nullptr; },
                         [&] {
                             auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                             page->SelectRow(DecoderWizard::kRowManual);
                             page->OnClkFoundDecoderList();
                         }},
                        {[] { return Shown<CDecoderNameDialog>() != nullptr; },
                         [&] {
                             auto* dialog = Shown<CDecoderNameDialog>();
                             dialog->GetEdit()->setText(QString::fromStdString(m_address));
                             dialog->GetOKButton()->click();
                         }},
                        {[] {
                             auto* info = CurrentPage<CConnectDecoderCreatePage>();
                             return info != nullptr && info->GetWarnings()->count() >= 3;
                         },
                         [&] {
                             auto* info = CurrentPage<CConnectDecoderCreatePage>();
                             for (int row = 0; row < info->GetWarnings()->count(); ++row)
                                 listed.push_back(info->GetWarnings()->item(row)->text().toStdString());
                             // The scoreboard output's warning in sight, for the picture.
                             for (QListWidgetItem* item : info->GetWarnings()->findItems(
                                      QStringLiteral("scoreboard"), Qt::MatchContains))
                                 info->GetWarnings()->scrollToItem(item, QAbstractItemView::PositionAtTop);
                             Shot(*Shown<CConnectDecoderDialog>(), "decoder-wizard-server-held-ports.png");
                             static_cast<QDialog*>(Shown<CConnectDecoderDialog>())->reject();
                         }},
                    });
    Window()->OnCommand(ConsoleCommand::kDecoderSettings);
    EXPECT_FALSE(operatorAtWork.TimedOut()) << "stopped before step " << operatorAtWork.StepsTaken();
    struct Expected {
        const char* service;
        WORD port;
        const char* setting;
    };
    const Expected expected[] = {
        {"The scoreboard output", m_held[0].GetLocalPort(),
         "with KSTCPIPPort in section [Modules\\Datafeed] of its Config/Scoreboard.ini"},
        {"The web server", m_held[1].GetLocalPort(),
         "with Port in section [WebServer] of its Config/Server.ini"},
        {"The time service", m_held[2].GetLocalPort(),
         "with TimePort in section [System] of its Config/Server.ini"},
    };
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.service);
        const std::string begins =
            std::string(row.service) + " cannot listen on TCP port " + std::to_string(row.port);
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const std::string& line) {
            return line.find(begins) != std::string::npos;
        });
        ASSERT_NE(found, listed.end()) << ::testing::PrintToString(listed);
        EXPECT_NE(found->find(row.setting), std::string::npos) << *found;
    }
}

// ---- a race timed through the wizard -----------------------------------------------------------

// End to end as a new operator times a race: a fresh program folder whose only settings keep
// discovery on the simulated decoder's loopback address; the real TarvexDecoderSim program; the
// wizard finds the decoder on the network or is given its address, and connects it as P3 or P98;
// the time base is the decoder the server met first, in the computer's zone, which the wizard
// proposes and Finish applies. The operator gives Green on the timing page, the decoder plays its
// race, and every passing must carry the decoder's time of it as today's time of day, count its
// lap, and the automatic finish must show the chequered flag. The computer runs in a zone off
// UTC, so that a passing timed in UTC, or not timed at all, shows.
struct RaceRoad {
    const char* name;
    bool p3;
    bool byAddress;
};

class DecoderRaceServerTest : public consoletest::ServerConsoleTest,
                              public ::testing::WithParamInterface<RaceRoad> {
protected:
    static constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
    static constexpr DWORD kCentralEurope = 15;
    // Laps of 20 s, raced four times as fast: 5 s, above the 3 s within which a transponder's
    // second passing counts as the same one.
    static constexpr int kLapSeconds = 20;
    static constexpr int kSpeed = 4;

    void SetUp() override {
        consoletest::RegisterAreaDialogs(&RegisterDecodersArea, CDialogFactory::GetProgramFactory());
        m_zone = std::make_unique<decoderfeed::ZoneOfTheTest>(kZone);
        m_settings.competitors = 4;
        m_settings.laps = 3;
        m_settings.baseLap = kLapSeconds * decodersim::kSecond;
        m_settings.seed = 5;
        m_race = decodersim::MakeRace(m_settings);
        const RaceRoad road = GetParam();
        std::vector<std::string> arguments = {road.p3 ? "--p3" : "--p98-tcp",
                                              road.p3 ? "loopback" : "loopback:5100"};
        for (const auto& [option, value] :
             std::vector<std::pair<std::string, int>>{{"--competitors", m_settings.competitors},
                                                      {"--laps", m_settings.laps},
                                                      {"--lap-seconds", kLapSeconds},
                                                      {"--seed", static_cast<int>(m_settings.seed)},
                                                      {"--speed", kSpeed}}) {
            arguments.push_back(option);
            arguments.push_back(std::to_string(value));
        }
        m_sim.SetMergeErrorOutput(true);
        ASSERT_TRUE(m_sim.Start(TARVEX_DECODERSIM, arguments));
        const std::optional<std::string> where = m_sim.WaitForLine("decoder: ");
        ASSERT_TRUE(where.has_value()) << "the simulator did not listen";
        m_address = where->substr(0, where->find(':'));
        ServerConsoleTest::SetUp();
        if (HasFatalFailure())
            return;
        PumpUntil(
            [&] { return Page() != nullptr && Decoders() != nullptr && Decoders()->IsConnected() != 0; },
            "the timing page or the decoder-manager client did not come");
        Page()->SetPrompter(&m_prompter);
    }
    std::string ServerIni() const override {
        // The simulator's UDP answers on the decoders' own port of its own address.
        return "[DecoderUDP]\r\nPulsor2Port=0\r\nPulsor3Port=0\r\nPulsor2DecoderPort=5400\r\n"
               "Pulsor3DecoderPort=5403\r\nDestination=" +
               m_address + "\r\nProbeLastCOM=0\r\n";
    }
    void BeforeConsole() override {
        std::filesystem::create_directories(m_consoleFolder.Path() / "Config");
        std::ofstream table(m_consoleFolder.Path() / "Config" / "Server.ini");
        table << "[SerialPorts]\r\n";
        for (int n = 1; n <= 8; ++n)
            table << "COM" << n << "=" << (m_consoleFolder.Path() / ("none" + std::to_string(n))).string()
                  << "\r\n";
        table.close();
        servertest::ApplyQuietSettings(m_consoleFolder.Path());
    }
    void TearDown() override {
        ServerConsoleTest::TearDown();
        if (m_sim.GetPid() > 0)
            ::kill(m_sim.GetPid(), SIGTERM);
        m_sim.Stop(std::chrono::seconds(10));
        CDialogFactory::GetProgramFactory().Unregister(decoderslaunch::kConnectDecoder);
        m_zone.reset();
    }

    CDMComm* Decoders() const { return Window() != nullptr ? Window()->GetDecoderClient() : nullptr; }
    CRMComm& Results() const { return *Window()->GetClient(); }

    static constexpr int kPassingRow = 0;
    static constexpr int kFlagRow = 4;
    static constexpr int kAnyFlag = -1;
    // The run's live rows of one kind; flag rows also of one flag kind unless `flagKind` is
    // kAnyFlag. Empty while the console has no lap view of the run.
    std::vector<const CRMLapViewRow*> LapRows(DWORD runId, int kind, int flagKind) const {
        std::vector<const CRMLapViewRow*> found;
        auto view = Results().GetLapViews().find(runId);
        if (view != Results().GetLapViews().end())
            for (const CRMLapViewRow* row : view->second->GetRows())
                if (row->GetRowKind() == kind && !row->IsDeleted() &&
                    (kind == kPassingRow || flagKind == kAnyFlag || row->GetFlagKind() == flagKind))
                    found.push_back(row);
        return found;
    }

    // Runs the user-interface thread (its timers included) and hands it the kernel's messages
    // until `done` holds or the limit has passed.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        QEventLoop loop;
        QTimer relay;
        relay.setInterval(5);
        QElapsedTimer started;
        started.start();
        bool held = done();
        QObject::connect(&relay, &QTimer::timeout, [&] {
            m_console->Callback().PumpUntil([] { return true; });
            held = done();
            if (held || started.elapsed() > std::chrono::milliseconds(limit).count())
                loop.quit();
        });
        if (!held) {
            relay.start();
            loop.exec();
        }
        return held;
    }

    consoletest::ServerDataBuilder Data() const { return {Results(), *m_console}; }
    CTrack* FindTrack(const std::string& name) const { return Data().FindTrack(name); }
    Cevent* FindEvent(const std::string& name) const { return Data().FindEvent(name); }
    CRun* FindRun(const std::string& name) const { return Data().FindRun(name); }

    // A track of its own with its start/finish line on the first decoder, as the track dialog
    // makes it; the meeting, its group and the race "Final" with the script's competitors, to be
    // finished on the script's laps.
    void PrepareMeeting() {
        CRMComm& client = Results();
        PumpUntil([&] { return client.GetDefaultTrack() != nullptr; }, "the server's data did not come");
        CTrackSettings::Form form;
        ASSERT_TRUE(CTrackSettings::Fill(client, -1, form));
        form.name = "Oval";
        std::string xml;
        ASSERT_TRUE(CTrackSettings::MakeNewTrackXml(form, xml));
        CTrackSettings::SendNewTrack(client, xml);
        PumpUntil([&] { return FindTrack("Oval") != nullptr; }, "the track did not come back");
        const DWORD trackId = FindTrack("Oval")->GetID();
        auto onOval = [trackId](CModifyEvent& event) { event.SetTrackID(trackId); };
        const DWORD meeting = Data().AddEvent("Simulated Meeting", QRV_NO_ID, onOval);
        const DWORD group = Data().AddEvent("Karts", meeting, onOval);
        m_runId = Data().AddRun("Final", group, [this](CModifyRun& run) {
            run.SetRunType(kRunTypeRace);
            run.SetRaceLaps(static_cast<WORD>(m_settings.laps));
        });
        PumpUntil([&] { return FindRun("Final") != nullptr && FindRun("Final")->GetEvent() != nullptr; },
                  "the run did not come back");
        for (const decodersim::SimCompetitor& fields : m_race.competitors) {
            CModifyCompetitor* competitor = client.CompetitorGetNew(m_runId);
            competitor->SetNumber(fields.number);
            competitor->SetCarRegistration(fields.number);
            competitor->SetLastName(fields.lastName);
            competitor->SetClass("A");
            competitor->SetTransponder(0, fields.transponder);
        }
        client.Synchronize();
        PumpUntil(
            [&] {
                for (const decodersim::SimCompetitor& fields : m_race.competitors)
                    if (client.CompetitorFindOnTx(m_runId, fields.transponder) == QRV_NO_ID)
                        return false;
                return true;
            },
            "the competitors did not come back");
    }

    // The wizard from the console's Decoder Settings entry: the decoder found on the network or
    // typed, connected, its facts shown, Finish.
    void ConnectThroughTheWizard() {
        const RaceRoad road = GetParam();
        std::vector<std::string> facts;
        std::vector<Operator::Step> steps;
        if (road.byAddress) {
            steps.push_back({[] { return CurrentPage<CConnectDecoderConnectionPage>() != nullptr; },
                             [] {
                                 auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                                 page->SelectRow(DecoderWizard::kRowManual);
                                 page->OnClkFoundDecoderList();
                             }});
            steps.push_back({[] { return Shown<CDecoderNameDialog>() != nullptr; },
                             [&] {
                                 auto* dialog = Shown<CDecoderNameDialog>();
                                 dialog->GetEdit()->setText(QString::fromStdString(m_address));
                                 dialog->GetOKButton()->click();
                             }});
        } else {
            steps.push_back(
                {[] {
                     auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                     return page != nullptr && RowOf(page->GetRows(), "SimDecoder") >= 0;
                 },
                 [&] {
                     auto* page = CurrentPage<CConnectDecoderConnectionPage>();
                     const int row = RowOf(page->GetRows(), "SimDecoder");
                     EXPECT_GT(row, RowOf(page->GetRows(), "Found on Network"));
                     facts.push_back(page->GetRows()->item(row, 1)->text().toStdString());
                     facts.push_back(page->GetRows()->item(row, 2)->text().toStdString());
                     // Its firmware number: a decoder of the text protocol's is one
                     // to update.
                     EXPECT_EQ(page->GetRows()->item(row, 0)->toolTip().contains("Update"), !GetParam().p3);
                     Shot(*Shown<CConnectDecoderDialog>(),
                          std::string("decoder-race-found-") + GetParam().name + ".png");
                     page->SelectRow(page->GetRows()->item(row, 0)->data(Qt::UserRole).toLongLong());
                     Shown<CConnectDecoderDialog>()->OnNextButton();
                 }});
        }
        steps.push_back({[&] {
                             auto* info = CurrentPage<CConnectDecoderCreatePage>();
                             return info != nullptr && info->GetRows()->rowCount() == 6 &&
                                    info->GetRows()->item(3, 1)->text().toStdString() == m_address &&
                                    info->GetRows()->item(5, 1)->text().toStdString() ==
                                        "Attached, Synchronized";
                         },
                         [&] {
                             auto* info = CurrentPage<CConnectDecoderCreatePage>();
                             EXPECT_TRUE(info->GetTimezones()->isEnabled());
                             EXPECT_EQ(info->GetTimezones()->currentData().toUInt(), kCentralEurope)
                                 << "the computer's own zone proposed";
                             Shot(*Shown<CConnectDecoderDialog>(),
                                  std::string("decoder-race-information-") + GetParam().name + ".png");
                             Shown<CConnectDecoderDialog>()->OnNextButton();
                         }});
        Operator operatorAtWork(*m_console, steps);
        Window()->OnCommand(ConsoleCommand::kDecoderSettings);
        ASSERT_FALSE(operatorAtWork.TimedOut())
            << "stopped before step " << operatorAtWork.StepsTaken() << SimOutput();
        ASSERT_EQ(operatorAtWork.StepsTaken(), steps.size());
        if (!road.byAddress) {
            EXPECT_EQ(facts, (std::vector<std::string>{"4.2", m_address}));
        }
        // One port, on the decoder's own protocol, and the time base in the computer's zone.
        ASSERT_TRUE(RunUntil([&] {
            const auto& ports = Decoders()->GetPortList().GetRecords().GetRecords();
            return ports.size() == 1 && ports.begin()->second->GetOpened() != 0 &&
                   ports.begin()->second->GetP98Mode() == (road.p3 ? 0 : 1) &&
                   Decoders()->GetTimezoneIndex() == kCentralEurope &&
                   Decoders()->GetTimebaseDecoder() != CDMComm::kNoDecoder;
        })) << "the decoder's port or the time base did not come"
            << SimOutput();
        const CDMPort& port = *Decoders()->GetPortList().GetRecords().GetRecords().begin()->second;
        EXPECT_EQ(port.GetHostname(), m_address);
        EXPECT_EQ(port.GetTcpPort(), road.p3 ? 5403 : 5100);
    }

    // What the simulator printed and the server logged, for a failure's message.
    std::string SimOutput() const {
        std::string text = "\ndecoders:";
        if (Decoders() != nullptr)
            for (const auto& [id, decoder] : Decoders()->GetDecoderList().GetRecords().GetRecords())
                text += " " + std::to_string(id) + " " + decoder->GetName() + " port " +
                        std::to_string(decoder->GetPortID()) + " available " +
                        std::to_string(decoder->GetStateValue()) + " ip " + decoder->GetIPAddressAsString() +
                        ";";
        text += "\nsimulator:";
        for (const std::string& line : m_sim.Lines())
            text += "\n  " + line;
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                text += "\n" + entry.path().filename().string() + ":\n" + servertest::ReadText(entry.path());
        return text;
    }

    std::unique_ptr<decoderfeed::ZoneOfTheTest> m_zone;
    decodersim::RaceSettings m_settings;
    decodersim::SimRaceScript m_race;
    TestHostProcess m_sim;
    std::string m_address;
    DWORD m_runId = QRV_NO_ID;
    consoletest::ScriptedPrompter m_prompter;
};

// Microseconds since 1970 of the UTC time `utc` on the computer's clock.
QRVTIME LocalTime(QRVTIME utc) {
    const std::time_t seconds = static_cast<std::time_t>(utc / 1000000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return utc + static_cast<QRVTIME>(local.tm_gmtoff) * 1000000;
}

TEST_P(DecoderRaceServerTest, TheWizardConnectsTheDecoderAndARaceIsTimedOnTheComputersClock) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughTheWizard());

    // The timing page: the meeting, the run chosen in its run list, Green.
    Window()->GetTarvexDialog()->SelectEvent(FindEvent("Simulated Meeting"));
    CTimingDialog* panel = Page()->GetTimingDialog();
    QComboBox* runs = panel->GetRunList();
    ASSERT_TRUE(RunUntil([&] { return runs->findData(static_cast<uint>(m_runId)) >= 0; }))
        << "the run list has no Final";
    emit runs->activated(runs->findData(static_cast<uint>(m_runId)));
    ASSERT_TRUE(RunUntil([&] { return Page()->GetRunControl()->GetControl().AreRowsComplete(); }));
    panel->GetFlagButton(CFlagButtonState::kGreen)->click();
    auto lapView = [&]() -> CRMLapView* {
        auto found = Results().GetLapViews().find(m_runId);
        return found != Results().GetLapViews().end() ? found->second.get() : nullptr;
    };
    auto rows = [&](int kind, int flagKind) { return LapRows(m_runId, kind, flagKind); };
    ASSERT_TRUE(RunUntil([&] {
        return Results().GetActiveRun() != nullptr && rows(kFlagRow, 0).size() == 1;
    })) << "Green did not start the run";
    const QRVTIME green = rows(kFlagRow, 0).front()->GetPassingTime();

    // The field starts; the race is timed and finished by the console itself.
    ASSERT_TRUE(m_sim.Send(""));
    ASSERT_TRUE(m_sim.WaitForLine("race: finished", std::chrono::seconds(120))) << SimOutput();
    ASSERT_TRUE(RunUntil([&] {
        return rows(kPassingRow, 0).size() == m_race.crossings.size() && rows(kFlagRow, 2).size() == 1;
    })) << "the race was not timed to its finish: "
        << rows(kPassingRow, 0).size() << " of " << m_race.crossings.size() << " passings, "
        << rows(kFlagRow, 2).size() << " chequered flags; rows (kind/flags/transponder/time):" <<
        [&] {
            std::string text;
            for (const CRMLapViewRow* row : lapView()->GetRows())
                text += " " + std::to_string(row->GetRowKind()) + "/" + std::to_string(row->GetFlags()) +
                        "/" + std::to_string(row->GetTransponder()) + "/" +
                        std::to_string(row->GetPassingTime());
            return text;
        }()
        << SimOutput();
    Shot(*Page(), std::string("decoder-race-timing-") + GetParam().name + ".png");

    // Every passing at the decoder's time of it, on the computer's clock, today, after Green.
    std::map<DWORD, std::vector<QRVTIME>> decoderTimes;
    for (const std::string& line : m_sim.Lines()) {
        unsigned long number = 0, transponder = 0;
        long long utc = 0;
        if (std::sscanf(line.c_str(), "passing %lu %lu %lld", &number, &transponder, &utc) == 3)
            decoderTimes[static_cast<DWORD>(transponder)].push_back(LocalTime(utc) / 1000 * 1000);
    }
    std::map<DWORD, std::vector<QRVTIME>> timed;
    std::map<DWORD, int> laps;
    const QRVTIME today = LocalTime(static_cast<QRVTIME>(std::time(nullptr)) * 1000000) / 86400000000LL;
    for (const CRMLapViewRow* row : rows(kPassingRow, 0)) {
        SCOPED_TRACE(row->GetTransponder());
        EXPECT_EQ(row->GetPassingTime() / 86400000000LL, today) << "today";
        EXPECT_GT(row->GetPassingTime(), green) << "after Green";
        timed[row->GetTransponder()].push_back(row->GetPassingTime() / 1000 * 1000);
        laps[row->GetTransponder()] = std::max<int>(laps[row->GetTransponder()], row->GetLap());
    }
    for (auto& [transponder, times] : timed)
        std::sort(times.begin(), times.end());
    EXPECT_EQ(timed, decoderTimes);
    // Each competitor's laps, as the script counts them.
    for (const decodersim::Standing& standing : decodersim::Standings(m_race, m_race.crossings.size())) {
        SCOPED_TRACE(standing.transponder);
        EXPECT_EQ(laps[standing.transponder], standing.laps);
    }
    EXPECT_GT(rows(kFlagRow, 2).front()->GetPassingTime(), green) << "the finish after the start";
}

// The README's first race at a person's pace and the run after it. The field waits for Enter
// however long the operator takes from the wizard's information page to the green flag (in the
// test: until the green flag's row is back), so no crossing comes before the flag: every lap
// counts, the automatic finish shows the chequered flag and the race clock stands at the last
// car's finish. A new run of the group is then timed with one question, which stops the first.
class FirstRaceServerTest : public DecoderRaceServerTest {};

TEST_P(FirstRaceServerTest, EveryLapCountsTheClockStandsAtTheFinishAndTheNextRunIsOneQuestionAway) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughTheWizard());
    ASSERT_TRUE(
        m_sim.WaitForLine("race: the decoder's clock is synchronised; give the green flag, then press "
                          "Enter to start the field"))
        << SimOutput();

    Window()->GetTarvexDialog()->SelectEvent(FindEvent("Simulated Meeting"));
    CTimingDialog* panel = Page()->GetTimingDialog();
    QComboBox* runs = panel->GetRunList();
    auto choose = [&](DWORD runId) {
        ASSERT_TRUE(RunUntil([&] { return runs->findData(static_cast<uint>(runId)) >= 0; }))
            << "the run list lacks run " << runId;
        emit runs->activated(runs->findData(static_cast<uint>(runId)));
        ASSERT_TRUE(RunUntil([&] {
            return Page()->GetCurrentRunID() == runId &&
                   Page()->GetRunControl()->GetControl().AreRowsComplete();
        }));
    };
    auto rows = [&](DWORD runId, int kind, int flagKind) { return LapRows(runId, kind, flagKind); };
    ASSERT_NO_FATAL_FAILURE(choose(m_runId));
    panel->GetFlagButton(CFlagButtonState::kGreen)->click();
    ASSERT_TRUE(RunUntil([&] { return rows(m_runId, kFlagRow, 0).size() == 1; }))
        << "Green did not start the run";
    const QRVTIME green = rows(m_runId, kFlagRow, 0).front()->GetPassingTime();
    for (const std::string& line : m_sim.Lines())
        EXPECT_NE(line.rfind("race: started", 0), 0u) << "the field waits for Enter";

    ASSERT_TRUE(m_sim.Send(""));
    ASSERT_TRUE(m_sim.WaitForLine("race: finished", std::chrono::seconds(120))) << SimOutput();
    ASSERT_TRUE(RunUntil([&] {
        return rows(m_runId, kPassingRow, 0).size() == m_race.crossings.size() &&
               rows(m_runId, kFlagRow, 2).size() == 1;
    })) << rows(m_runId, kPassingRow, 0).size()
        << " of " << m_race.crossings.size() << " passings" << SimOutput();
    std::map<DWORD, int> laps;
    QRVTIME last = green;
    for (const CRMLapViewRow* row : rows(m_runId, kPassingRow, 0)) {
        laps[row->GetTransponder()] = std::max<int>(laps[row->GetTransponder()], row->GetLap());
        last = std::max(last, row->GetPassingTime());
    }
    for (const decodersim::Standing& standing : decodersim::Standings(m_race, m_race.crossings.size())) {
        SCOPED_TRACE(standing.transponder);
        EXPECT_EQ(laps[standing.transponder], m_settings.laps) << "every lap counted";
        EXPECT_EQ(standing.laps, m_settings.laps);
    }

    // Two seconds after the last car's finish the bar still shows the race time it finished at.
    CRunInfoDialog* bar =
        dynamic_cast<CResultFormView*>(panel->GetFrame()->GetView(CTimingFrameWnd::kResultPane))
            ->GetRunInfo();
    SRunInfoValues finished;
    finished.elapsed = (last - green) / 1000000 * 1000000;
    const std::string standing = CRunInfoTexts::Make(finished, kRunFlagRunning).display;
    ASSERT_TRUE(RunUntil([&] { return LocalTime(platform::GetUtcMicroseconds()) > last + 2500000; }));
    EXPECT_TRUE(RunUntil([&] { return bar->GetDisplay()->GetText() == standing; }, std::chrono::seconds(5)))
        << bar->GetDisplay()->GetText() << " instead of " << standing;
    Shot(*Page(), "first-race-finished.png");
    // The columns the race is followed by, up to the time of day, in the pane as it opened.
    auto* passings = dynamic_cast<CPassingListCtrl*>(
        dynamic_cast<CPassingView*>(panel->GetFrame()->GetView(CTimingFrameWnd::kPassingPane))
            ->GetListPlace());
    ASSERT_NE(passings, nullptr);
    for (int column : {CPassingCells::kNumber, CPassingCells::kName, CPassingCells::kLaps,
                       CPassingCells::kLapTime, CPassingCells::kTimeOfDay}) {
        SCOPED_TRACE(column);
        const CQRVHeaderCtrl& header = *passings->GetHeaderCtrl();
        EXPECT_GE(header.sectionViewportPosition(column), 0);
        EXPECT_LE(header.sectionViewportPosition(column) + header.sectionSize(column),
                  passings->viewport()->width());
    }

    // The next run of the group: its green flag asks once, stops the first run and times this one.
    CModifyRun* next = Results().RunGetNew();
    next->SetName("Final 2");
    next->SetEventID(FindEvent("Karts")->GetID());
    next->SetRunType(kRunTypeRace);
    Results().Synchronize();
    ASSERT_TRUE(
        RunUntil([&] { return FindRun("Final 2") != nullptr && FindRun("Final 2")->GetEvent() != nullptr; }));
    const DWORD nextId = FindRun("Final 2")->GetID();
    ASSERT_NO_FATAL_FAILURE(choose(nextId));
    ASSERT_TRUE(panel->GetFlagButton(CFlagButtonState::kGreen)->isEnabled());
    m_prompter.yes = {true};
    panel->GetFlagButton(CFlagButtonState::kGreen)->click();
    EXPECT_EQ(m_prompter.asked, (std::vector<std::string>{"Stop Run|Are you sure you want to Stop Timing of "
                                                          "\"Final\"\r\nand Start Timing of \"Final 2\"?"}));
    ASSERT_TRUE(RunUntil([&] {
        return Results().GetActiveRun() != nullptr && Results().GetActiveRun()->GetID() == nextId &&
               rows(nextId, kFlagRow, 0).size() == 1;
    })) << "the next run is not timed";
    EXPECT_EQ(FindRun("Final")->GetFlags() & kRunFlagRunning, 0) << "the first run stopped";
    EXPECT_EQ(Page()->GetCurrentRunID(), nextId) << "the page stays on the run now timed";
    EXPECT_EQ(m_prompter.asked.size(), 1u) << "one question";
}

// A field that starts before any flag: its crossings come while no run is timed, belong to no run
// and the passing view says how many. Under the warm-up flag the crossings are the run's, and
// the green flag's row moved before them in the flag-time dialog makes them count.
class OutsideTheRunServerTest : public DecoderRaceServerTest {};

TEST_P(OutsideTheRunServerTest,
       CrossingsBeforeAnyFlagAreNoticedAndWarmUpCrossingsCountOnceTheGreenFlagIsMoved) {
    ASSERT_NO_FATAL_FAILURE(PrepareMeeting());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughTheWizard());
    ASSERT_TRUE(m_sim.WaitForLine("race: the decoder's clock is synchronised")) << SimOutput();
    Window()->GetTarvexDialog()->SelectEvent(FindEvent("Simulated Meeting"));
    CTimingDialog* panel = Page()->GetTimingDialog();
    QComboBox* runs = panel->GetRunList();
    ASSERT_TRUE(RunUntil([&] { return runs->findData(static_cast<uint>(m_runId)) >= 0; }));
    emit runs->activated(runs->findData(static_cast<uint>(m_runId)));
    ASSERT_TRUE(RunUntil([&] {
        return Page()->GetCurrentRunID() == m_runId &&
               Page()->GetRunControl()->GetControl().AreRowsComplete();
    }));
    auto* view = dynamic_cast<CPassingView*>(panel->GetFrame()->GetView(CTimingFrameWnd::kPassingPane));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetNoticeText(), "");
    auto rows = [&](int kind) { return LapRows(m_runId, kind, kAnyFlag); };
    const auto start = static_cast<long>(m_settings.competitors);
    const std::string notice =
        CProgramContext::Translate("lgLabel_Passings_Before_Run", static_cast<int>(start), "Final");

    // The start line's crossings, before any flag.
    ASSERT_TRUE(m_sim.Send(""));
    ASSERT_TRUE(m_sim.WaitForLine("passing " + std::to_string(start) + " ", std::chrono::seconds(30)))
        << SimOutput();
    ASSERT_TRUE(RunUntil([&] { return view->GetNoticeText() == notice; })) << view->GetNoticeText();
    EXPECT_TRUE(rows(0).empty()) << "no run holds them";

    // Warm-up: the next crossing is the run's; the green flag follows it.
    panel->GetFlagButton(CFlagButtonState::kWarmUp)->click();
    ASSERT_TRUE(RunUntil([&] { return !rows(0).empty(); }, std::chrono::seconds(30))) << SimOutput();
    panel->GetFlagButton(CFlagButtonState::kGreen)->click();
    ASSERT_TRUE(RunUntil([&] {
        for (const CRMLapViewRow* row : rows(4))
            if (row->GetFlagColour() == 1 && row->GetFlagKind() == 0)
                return true;
        return false;
    })) << "Green did not come";
    ASSERT_TRUE(m_sim.WaitForLine("race: finished", std::chrono::seconds(120))) << SimOutput();
    const auto outside = start;
    ASSERT_TRUE(RunUntil([&] {
        return static_cast<long>(rows(0).size()) == static_cast<long>(m_race.crossings.size()) - outside;
    })) << rows(0).size()
        << " of " << m_race.crossings.size() << " passings in the run";
    EXPECT_EQ(view->GetNoticeText(), notice) << "still shown while the run is timed";
    Shot(*Page(), "outside-the-run-noticed.png");

    // The green flag moved to just before the run's first crossing: every crossing of the run
    // counts, each car is short only of its start, which no run holds.
    const CRMLapViewRow* green = nullptr;
    for (const CRMLapViewRow* row : rows(4))
        if (row->GetFlagColour() == 1 && row->GetFlagKind() == 0)
            green = row;
    ASSERT_NE(green, nullptr);
    const QRVTIME first = rows(0).front()->GetPassingTime();
    CQRVInterface look;
    CFlagDialog dialog;
    dialog.Initialize(&Results(), &look);
    dialog.SetPassing(m_runId, green);
    dialog.show();
    dialog.GetTimeCtrl()->SetTime(first - 1000);
    dialog.accept();
    ASSERT_TRUE(dialog.WasSent());
    auto laps = [&] {
        std::map<DWORD, int> counted;
        for (const CRMLapViewRow* row : rows(0))
            counted[row->GetTransponder()] = std::max<int>(counted[row->GetTransponder()], row->GetLap());
        return counted;
    };
    std::map<DWORD, int> expected;
    for (const decodersim::SimCompetitor& competitor : m_race.competitors)
        expected[competitor.transponder] = m_settings.laps - 1;
    EXPECT_TRUE(RunUntil([&] { return laps() == expected; })) << [&] {
        std::string text;
        for (const auto& [transponder, count] : laps())
            text += " " + std::to_string(transponder) + ":" + std::to_string(count);
        return text;
    }();
}

INSTANTIATE_TEST_SUITE_P(Readme, OutsideTheRunServerTest, ::testing::Values(RaceRoad{"P3", true, false}),
                         [](const ::testing::TestParamInfo<RaceRoad>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Readme, FirstRaceServerTest,
                         ::testing::Values(RaceRoad{"P3FoundOnTheNetwork", true, false}),
                         [](const ::testing::TestParamInfo<RaceRoad>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    Roads, DecoderRaceServerTest,
    ::testing::Values(RaceRoad{"P3FoundOnTheNetwork", true, false}, RaceRoad{"P3ByAddress", true, true},
                      RaceRoad{"P98FoundOnTheNetwork", false, false}, RaceRoad{"P98ByAddress", false, true}),
    [](const ::testing::TestParamInfo<RaceRoad>& info) { return std::string(info.param.name); });

}  // namespace decoder_wizard_server_test
