// The decoder connection wizard's windows offscreen over a decoder-manager client fed message by
// message: the found-decoder list with COM ports probed on pseudo-terminals of the test's own
// device map, a decoder chosen and recognised, the information page with its time zone, power
// off and Finish, the address dialog's check, and the firmware check posted to the fake support
// site (HTTPS on loopback) with only web pages opened from its reply.
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "console/decoders/DecoderWizardPages.h"
#include "console/decoders/tests/DecoderFeed.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/tests/FakeServiceSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "platform/Path.h"

namespace decoder_pages_test {

using namespace DecoderWizard;
using namespace decoderfeed;

constexpr DWORD kNetworkDecoder = 0x00A51D01;
constexpr DWORD kOldDecoder = 0x00A51D05;
// 10.0.0.7 as the record holds it (first octet lowest).
constexpr DWORD kAddress = 0x0700000A;
constexpr DWORD kMask = 0x00FFFFFF;

class DecoderWizardPagesTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        look.Initialize();
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_freeMaster, &m_freeSlave, name, nullptr, nullptr), 0);
        m_free = name;
        ::close(m_freeSlave);
        m_freeSlave = -1;
        ASSERT_EQ(::openpty(&m_lockedMaster, &m_lockedSlave, name, nullptr, nullptr), 0);
        m_locked = name;
        ASSERT_EQ(::flock(m_lockedSlave, LOCK_EX | LOCK_NB), 0);
        feed.AddDecoder({.id = kNetworkDecoder,
                         .gps = kDecoderGpsAttached | kDecoderGpsSynchronised,
                         .type = 6,
                         .name = "Start/Finish",
                         .firmware = 210,
                         .options = kDecoderOptionGps,
                         .addressMode = 1,
                         .address = kAddress,
                         .mask = kMask});
        feed.AddDecoder({.id = kOldDecoder,
                         .number = 2,
                         .available = 0,
                         .name = "Pit lane",
                         .version = "1.9",
                         .firmware = 104,
                         .com = 2});
        feed.AddPort({.id = 1, .type = kPortTypeSerial, .com = 2, .p98 = 1});
        feed.Warning("Decoder (1, 02-5A-3C-A5-1D-01): GPS synchronised.");
        feed.TakeSent();
    }
    void TearDown() override {
        for (int fd : {m_freeMaster, m_lockedMaster, m_lockedSlave})
            if (fd >= 0)
                ::close(fd);
        ProgramTest::TearDown();
    }

    // The network decoder connected through a port of its own, GPS synchronised.
    void ConnectNetworkDecoder() {
        feed.AddPort({.id = 2, .host = "10.0.0.7"});
        feed.ModifyDecoder({.id = kNetworkDecoder,
                            .port = 2,
                            .connected = 1,
                            .gps = kDecoderGpsAttached | kDecoderGpsSynchronised,
                            .name = "Start/Finish",
                            .options = kDecoderOptionGps});
    }
    CDecoderWizardContext Context() {
        CDecoderWizardContext context;
        context.decoders = &feed.client;
        context.prompter = &prompter;
        context.openPage = [this](const std::string& address) { opened.push_back(address); };
        context.serialDevice = [this](int n) -> std::string {
            if (n == 1)
                return m_free;
            if (n == 2 || n == 3)
                return m_locked;
            return (m_folder.Path() / ("tty" + std::to_string(n))).string();
        };
        return context;
    }
    void Open(CConnectDecoderDialog& wizard) {
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        wizard.OnTimer();
    }
    static std::vector<std::string> Column(QStandardItemModel* rows, int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < rows->rowCount(); ++row)
            texts.push_back(rows->item(row, column)->text().toStdString());
        return texts;
    }
    static void Shot(CWizardDialog& wizard, const std::string& file) {
        wizard.OnTimer();
        QCoreApplication::processEvents();
        consoletest::SaveShot(wizard, file);
        consoletest::ExpectNothingClipped(wizard);
    }

    void SwitchToGerman() {
        const std::filesystem::path languages = m_folder.Path() / "Languages";
        std::filesystem::create_directories(languages);
        std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                                   languages / "Deutsch.lang",
                                   std::filesystem::copy_options::overwrite_existing);
        m_package.LoadLanguages();
        ASSERT_EQ(m_package.SwitchLanguage(7), 1) << "the shipped German is beside the program";
    }

    DecoderFeed feed;
    CQRVInterface look;
    consoletest::ScriptedPrompter prompter;
    std::vector<std::string> opened;
    int m_freeMaster = -1, m_freeSlave = -1, m_lockedMaster = -1, m_lockedSlave = -1;
    std::string m_free, m_locked;
};

TEST_F(DecoderWizardPagesTest, AChosenDecoderIsOpenedRecognisedAndShownWithItsTimeZone) {
    ZoneOfTheTest computer("CET-1CEST,M3.5.0,M10.5.0/3");
    CConnectDecoderDialog wizard(nullptr, &look, Context());
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* page = dynamic_cast<CConnectDecoderConnectionPage*>(wizard.GetCurrentPage());
    ASSERT_NE(page, nullptr) << "no decoder connected: the connection page shows";
    EXPECT_EQ(wizard.GetTitleControl()->text().toStdString(), "Decoder Connection");
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    // The manager holds COM 2 for the pit-lane decoder, which is no longer heard.
    EXPECT_EQ(Column(page->GetRows(), 0),
              (std::vector<std::string>{"Found on COM Ports", "COM1", "COM3", "", "Found on Network",
                                        "Start/Finish", "", "Enter an IP Address Manually"}));
    EXPECT_EQ(Column(page->GetRows(), 2),
              (std::vector<std::string>{"", "No decoder was found.", "In Use", "", "", "10.0.0.7", "", ""}));
    EXPECT_EQ(page->GetRows()->item(5, 3)->text().toStdString(), "Static");
    EXPECT_EQ(page->GetRows()->item(5, 4)->text().toStdString(), "02-5A-3C-A5-1D-01");
    EXPECT_FALSE(page->GetCheckButton()->isEnabled()) << "no support address set";
    EXPECT_EQ(feed.TakeCodes(), (std::vector<WORD>{DMCommMessage::kScanNetwork}));

    // Next on a heading does nothing; on the decoder it opens its port with P3.
    page->SelectRow(kRowHeading);
    wizard.OnNextButton();
    EXPECT_EQ(wizard.GetCurrentPage(), page);
    EXPECT_TRUE(feed.TakeSent().empty());
    page->SelectRow(static_cast<long>(kNetworkDecoder));
    // Every column within the list at its first size: the MAC address shows whole.
    {
        CQRVListCtrl* list = page->GetList();
        QCoreApplication::processEvents();
        const QRect mac = list->visualRect(page->GetRows()->index(5, 4));
        EXPECT_LE(mac.right(), list->viewport()->width()) << "the MAC address is cut";
        EXPECT_GE(mac.width(), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(4));
    }
    Shot(wizard, "decoder-wizard-1-connection.png");
    wizard.OnNextButton();
    std::vector<Sent> sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DMCommMessage::kPortRemove);
    EXPECT_EQ(sent[1].port.GetHostname(), "10.0.0.7");
    EXPECT_EQ(sent[1].port.GetTcpPort(), 5400);
    wizard.OnTimer();
    EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
    EXPECT_FALSE(wizard.GetCancelButton()->isEnabled());
    EXPECT_EQ(page->GetStatus()->text().toStdString(), "Opening the decoder port...");

    feed.RemovePort(1);
    feed.AddPort({.id = 2, .host = "10.0.0.7"});
    EXPECT_EQ(page->GetStatus()->text().toStdString(), "Looking for the decoder...");
    EXPECT_TRUE(page->IsTimerRunning(CDecoderConnection::kLookingTimer));
    feed.ModifyDecoder({.id = kNetworkDecoder,
                        .port = 2,
                        .connected = 1,
                        .gps = kDecoderGpsAttached | kDecoderGpsSynchronised,
                        .type = 6,
                        .name = "Start/Finish",
                        .firmware = 210,
                        .options = kDecoderOptionGps,
                        .address = kAddress,
                        .mask = kMask});
    EXPECT_EQ(page->GetStatus()->text().toStdString(), "Connected to Start/Finish");
    EXPECT_TRUE(page->IsTimerRunning(CDecoderConnection::kRecognisedTimer));
    // Connected: the row turns green.
    EXPECT_EQ(page->GetRows()->item(5, 0)->background().color(), QColor(0, 170, 0));
    page->OnTimer(CDecoderConnection::kRecognisedTimer);
    wizard.OnTimer();

    auto* info = dynamic_cast<CConnectDecoderCreatePage*>(wizard.GetCurrentPage());
    ASSERT_NE(info, nullptr) << "recognised: the wizard moved on by itself";
    EXPECT_EQ(wizard.GetNextButton()->text().toStdString(), "Finish");
    EXPECT_EQ(info->GetNameLabel()->text().toStdString(), "Start/Finish");
    EXPECT_EQ(Column(info->GetRows(), 1),
              (std::vector<std::string>{"4.2", "2026-11-30", "02-5A-3C-A5-1D-01", "10.0.0.7", "255.255.255.0",
                                        "Attached, Synchronized"}));
    EXPECT_TRUE(info->GetPowerOffButton()->isVisible());
    EXPECT_TRUE(info->GetTimezones()->isEnabled());
    ASSERT_EQ(info->GetWarnings()->count(), 1);
    EXPECT_EQ(info->GetTimezones()->count(), static_cast<int>(feed.client.GetTimezones().size()));
    EXPECT_EQ(info->GetTimezones()->currentData().toUInt(), 15u)
        << "the time base has no zone: the computer's own is proposed";

    // Finish needs a zone while one can be chosen.
    info->GetTimezones()->setCurrentIndex(-1);
    wizard.OnNextButton();
    EXPECT_EQ(prompter.told,
              (std::vector<std::string>{
                  "Select a Time Zone|Choose the time zone of the decoders' time base before you finish."}));
    EXPECT_TRUE(wizard.isVisible());
    info->GetTimezones()->hidePopup();

    // A zone: asked, refused, then taken.
    const auto& zones = feed.client.GetTimezones();
    const CDMTimezone& zone = std::next(zones.begin(), static_cast<long>(zones.size() / 2))->second;
    info->GetTimezones()->setCurrentIndex(info->GetTimezones()->findData(static_cast<uint>(zone.index)));
    prompter.yes = {false, true};
    info->OnSelendokTimezoneCombo();
    EXPECT_TRUE(feed.TakeSent().empty());
    info->OnSelendokTimezoneCombo();
    sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DMCommMessage::kTimebase);
    EXPECT_EQ(sent[0].body.size(), 12u);
    EXPECT_EQ(feed.client.GetTimezoneIndex(), zone.index);
    EXPECT_EQ(feed.client.GetUTCOffset(), OffsetToSend(zone.utcOffset, std::time(nullptr)));
    Shot(wizard, "decoder-wizard-2-information.png");

    // Power off asks first.
    prompter.yes = {false, true};
    info->OnPowerOffButton();
    EXPECT_TRUE(feed.TakeSent().empty());
    info->OnPowerOffButton();
    sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DMCommMessage::kDecoderPowerOff);
    EXPECT_EQ(sent[0].id, kNetworkDecoder);

    // Another decoder: back on the connection page, which is not passed over again.
    info->OnSelectOtherButton();
    EXPECT_EQ(wizard.GetCurrentPage(), page);
    wizard.OnNextButton();
    EXPECT_NE(wizard.GetCurrentPage(), page) << "the chosen decoder is open as asked: on at once";
    wizard.OnNextButton();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// Finish takes the zone the combo shows: the computer's own, proposed while the time base has
// none, goes to the time base; a zone the time base has already is not sent again.
TEST_F(DecoderWizardPagesTest, FinishAppliesTheProposedZoneOnlyWhileTheTimeBaseHasNone) {
    ZoneOfTheTest computer("EST5EDT,M3.2.0,M11.1.0");
    ConnectNetworkDecoder();
    feed.Timebase(kNetworkDecoder, 0, CDMComm::kNoTimezone);
    for (const bool zoneKnown : {false, true}) {
        SCOPED_TRACE(zoneKnown ? "the time base has a zone" : "the time base has no zone");
        if (zoneKnown)
            feed.Timebase(kNetworkDecoder, -18000, 8);
        feed.TakeSent();
        CConnectDecoderDialog wizard(nullptr, &look, Context());
        ASSERT_NO_FATAL_FAILURE(Open(wizard));
        auto* info = dynamic_cast<CConnectDecoderCreatePage*>(wizard.GetCurrentPage());
        ASSERT_NE(info, nullptr) << "a decoder is connected: the information page shows at once";
        EXPECT_EQ(info->GetTimezones()->currentData().toUInt(), 8u);
        wizard.OnNextButton();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_TRUE(prompter.told.empty());
        const std::vector<Sent> sent = feed.TakeSent();
        if (zoneKnown) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, DMCommMessage::kTimebase);
        EXPECT_EQ(feed.client.GetTimezoneIndex(), 8u);
        EXPECT_EQ(feed.client.GetUTCOffset(), OffsetToSend(-18000, std::time(nullptr)));
    }
}

// The server's report that the time base decoder's clock is off the computer's comes every
// minute; in a German console the page tells it in German, the difference as a time, with the
// news that the timing follows the decoder's clock. The figures stay in the server's log.
TEST_F(DecoderWizardPagesTest, TheClockDifferenceIsToldInTheConsolesLanguage) {
    ASSERT_NO_FATAL_FAILURE(SwitchToGerman());
    ConnectNetworkDecoder();
    feed.Timebase(kNetworkDecoder, 0, 8);
    feed.Warning(
        "19:04:11 - Computer clock out of sync: 11435798630\t ComputerTime: 1767038651000000 "
        "RTCTime: 0 UTCTime: 1767050086798630 Flags: 0 NetworkLag: none");
    CConnectDecoderDialog wizard(nullptr, &look, Context());
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* info = dynamic_cast<CConnectDecoderCreatePage*>(wizard.GetCurrentPage());
    ASSERT_NE(info, nullptr);
    feed.Warning(
        "19:05:12 - Computer clock out of sync: -45000210\t ComputerTime: 1 RTCTime: 0 UTCTime: 2 "
        "Flags: 0 NetworkLag: 120");
    std::vector<std::string> shown;
    for (int i = 0; i < info->GetWarnings()->count(); ++i)
        shown.push_back(info->GetWarnings()->item(i)->text().toStdString());
    const std::string follows =
        " Die Zeitnahme folgt der Uhr des Decoders: Flaggen, Laufstarts und jede Zeit, die der Server "
        "vergibt, liegen auf ihr.";
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Decoder (1, 02-5A-3C-A5-1D-01): GPS synchronised.",
                         "19:04:11 - Die Uhr des Zeitbasis-Decoders geht 3:10:35.798 gegenüber der Uhr des "
                         "Server-Computers vor." +
                             follows,
                         "19:05:12 - Die Uhr des Zeitbasis-Decoders geht 0:00:45.000 gegenüber der Uhr des "
                         "Server-Computers nach." +
                             follows}));
    Shot(wizard, "decoder-wizard-clock-german.png");
}

// The decoder manager's warnings of the wordings the console knows read German in a German
// console, the ports, decoders and the system's reasons as they came; one it does not know shows
// as it came.
TEST_F(DecoderWizardPagesTest, TheDecoderManagersWarningsAreToldInTheConsolesLanguage) {
    ASSERT_NO_FATAL_FAILURE(SwitchToGerman());
    ConnectNetworkDecoder();
    for (const char* warning : {
             "20:51:02 - Port 3 [TCP/IP 5403] added.",
             "20:51:02 - Port 3 [TCP/IP 5403] opened.",
             "20:51:03 - Decoder (1, 02-5A-3C-A5-1D-01): on port 3, connected.",
             "20:51:03 - Decoder (1, 02-5A-3C-A5-1D-01): Enabled as timebase.",
             "20:51:04 - =====> Sync at: 20:51:04.250",
             "20:51:05 - The web server cannot listen on TCP port 8080 (Address already in use): another "
             "program (a second timing server on this computer?) holds it, so it serves nobody. Give this "
             "server a port of its own with Port in section [WebServer] of its Config/Server.ini.",
             "20:52:10 - Decoder (1, 02-5A-3C-A5-1D-01): Loop Trigger(s) lost. Loop(s) may be faulty!",
             "20:52:11 - Port 2 [COM 2]: The decoder port cannot be opened (Device or resource busy).",
         })
        feed.Warning(warning);
    CConnectDecoderDialog wizard(nullptr, &look, Context());
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* info = dynamic_cast<CConnectDecoderCreatePage*>(wizard.GetCurrentPage());
    ASSERT_NE(info, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < info->GetWarnings()->count(); ++i)
        shown.push_back(info->GetWarnings()->item(i)->text().toStdString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  "Decoder (1, 02-5A-3C-A5-1D-01): GPS synchronised.",
                  "20:51:02 - Port 3 [TCP/IP 5403] hinzugefügt.",
                  "20:51:02 - Port 3 [TCP/IP 5403] geöffnet.",
                  "20:51:03 - Decoder (1, 02-5A-3C-A5-1D-01): an Port 3 verbunden.",
                  "20:51:03 - Decoder (1, 02-5A-3C-A5-1D-01): Als Zeitbasis eingesetzt.",
                  "20:51:04 - =====> Synchronisiert um: 20:51:04.250",
                  "20:51:05 - Der Webserver kann nicht am TCP-Port 8080 empfangen (Address already in "
                  "use): ein anderes Programm (ein zweiter Zeitnahme-Server auf diesem Computer?) belegt "
                  "ihn, daher bedient er niemanden. Geben Sie diesem Server mit Port im Abschnitt "
                  "[WebServer] seiner Config/Server.ini einen eigenen Port.",
                  "20:52:10 - Decoder (1, 02-5A-3C-A5-1D-01): Schleifensignal(e) verloren. Schleife(n) "
                  "möglicherweise defekt!",
                  "20:52:11 - Port 2 [COM 2]: Der Decoder-Port kann nicht geöffnet werden (Device or "
                  "resource busy).",
              }));
    const QAbstractItemView& rows = *info->GetList();  // its measure of the shown cells is public there
    EXPECT_GE(info->GetList()->columnWidth(0), rows.sizeHintForColumn(0)) << "a German label is cut";
    Shot(wizard, "decoder-wizard-warnings-german.png");
    info->GetWarnings()->scrollToTop();
    Shot(wizard, "decoder-wizard-warnings-german-first.png");
}

TEST_F(DecoderWizardPagesTest, TheAddressDialogTakesOnlyAHostAndItsCancelChangesNothing) {
    CConnectDecoderDialog wizard(nullptr, &look, Context());
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* page = dynamic_cast<CConnectDecoderConnectionPage*>(wizard.GetCurrentPage());
    ASSERT_NE(page, nullptr);
    feed.TakeSent();
    std::vector<std::string> okEnabled;
    int round = 0;
    QTimer typist;
    typist.setInterval(10);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDecoderNameDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        for (const char* text : {"", "deco der", "192.168.1.40"}) {
            dialog->GetEdit()->setText(QString::fromLatin1(text));
            okEnabled.push_back(std::string(text) + (dialog->GetOKButton()->isEnabled() ? ":yes" : ":no"));
        }
        if (round++ == 0) {
            dialog->reject();
            return;
        }
        QCoreApplication::processEvents();
        consoletest::SaveShot(*dialog, "decoder-wizard-3-address.png");
        consoletest::ExpectNothingClipped(*dialog);
        dialog->GetOKButton()->click();
    });
    typist.start();
    // A single click on the manual entry opens the dialog.
    page->SelectRow(kRowManual);
    page->OnClkFoundDecoderList();
    EXPECT_TRUE(feed.TakeSent().empty()) << "cancelled";
    EXPECT_EQ(okEnabled, (std::vector<std::string>{":no", "deco der:no", "192.168.1.40:yes"}));
    page->OnClkFoundDecoderList();
    typist.stop();
    const std::vector<Sent> sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].port.GetHostname(), "192.168.1.40");
    EXPECT_EQ(sent[1].port.GetP98Mode(), 1);
    EXPECT_EQ(sent[1].port.GetTcpPort(), 5100);
}

TEST_F(DecoderWizardPagesTest, TheFirmwareCheckPostsEveryDecoderAndOpensTheSitesPage) {
    servicetest::FakeService service;
    ASSERT_TRUE(service.IsRunning());
    CDecoderWizardContext context = Context();
    context.settings.updateAddress = service.Https("softwareupdate/tarvexSignin.jsp");
    context.settings.trustedAuthority = service.Authority();
    context.settings.startAddress = service.Https("start");
    CConnectDecoderDialog wizard(nullptr, &look, std::move(context));
    ASSERT_NO_FATAL_FAILURE(Open(wizard));
    auto* page = dynamic_cast<CConnectDecoderConnectionPage*>(wizard.GetCurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->GetCheckButton()->isEnabled());
    page->GetCheckButton()->click();
    EXPECT_FALSE(page->GetCheckButton()->isEnabled()) << "one check at a time";
    ASSERT_TRUE(servicetest::PumpUntil([&] { return page->GetCheckButton()->isEnabled(); }));
    EXPECT_EQ(opened, (std::vector<std::string>{service.Https("softwareupdate/list?count=2")}));
    const std::vector<QJsonObject> requests = service.Requests("/softwareupdate/tarvexSignin.jsp");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("method").toString(), "POST");
    EXPECT_TRUE(requests[0].value("tls").toBool());
    const QJsonObject fields = requests[0].value("fields").toObject();
    EXPECT_EQ(fields.value("task").toString(), "DecoderUpdate");
    EXPECT_EQ(fields.value("Decoder1").toString(), "02-5A-3C-A5-1D-01");
    EXPECT_EQ(fields.value("Decoder2").toString(), "02-5A-3C-A5-1D-05");

    // The old decoder's row warns, with the reason as its tip.
    page->FillAvailableDecoderList();
    feed.ModifyDecoder({.id = kOldDecoder,
                        .number = 2,
                        .available = 1,
                        .name = "Pit lane",
                        .version = "1.9",
                        .firmware = 104,
                        .com = 2});
    QStandardItem* old = page->GetRows()->item(1, 1);
    ASSERT_EQ(page->GetRows()->item(1, 0)->text().toStdString(), "Pit lane");
    EXPECT_EQ(old->background().color(), QColor(255, 128, 0));
    EXPECT_NE(old->toolTip().toStdString().find("Restoring passings is not possible with this firmware."),
              std::string::npos);
}

}  // namespace decoder_pages_test
