// What the decoder connection wizard decides, without a display: the firmware warnings and GPS
// texts, the found-decoder list, the port a choice asks for and the connection's state machine
// over a decoder-manager client fed message by message (timers recorded, run by the test), the
// COM port probes on pseudo-terminals through a device map of the test's own, the time-zone
// offset under a zone with daylight saving, the typed addresses, and the firmware check's reply.
#include "console/decoders/model/DecoderWizardRules.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "client/DMLists.h"
#include "common/Package.h"
#include "common/UTF8Text.h"
#include "console/decoders/tests/DecoderFeed.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace decoder_rules_test {

using namespace DecoderWizard;
using namespace decoderfeed;

constexpr DWORD kNetworkDecoder = 0x00A51D01;
constexpr DWORD kComDecoder = 0x00A51D02;
// 10.0.0.7 as the record holds it (first octet lowest).
constexpr DWORD kAddress = 0x0700000A;

class RecordedTimers : public CDecoderTimers {
public:
    void Start(DWORD id, int milliseconds) override { running[id] = milliseconds; }
    void Stop(DWORD id) override { running.erase(id); }
    bool Runs(DWORD id) const { return running.count(id) != 0; }
    std::map<DWORD, int> running;
};

// ---- texts and rows -----------------------------------------------------------------------------

TEST(DecoderWizardTexts, OldFirmwareAndTypeSixBelowDriverIdentificationAskForAnUpdate) {
    struct Case {
        WORD firmware;
        int type;
        bool needed;
        const char* reason;
    };
    const Case cases[] = {
        {109, 1, true, "Restoring passings is not possible with this firmware."},
        {110, 1, false, ""},
        {110, 6, true, "Driver ID is not supported by this firmware."},
        {127, 6, true, "Driver ID is not supported by this firmware."},
        {128, 6, false, ""},
        // Below both limits the driver-identification line wins.
        {90, 6, true, "Driver ID is not supported by this firmware."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware) + "/" + std::to_string(c.type));
        std::string text;
        EXPECT_EQ(NeedUpdate(c.firmware, c.type, &text), c.needed);
        if (c.needed) {
            EXPECT_EQ(text.rfind("Update Decoder Firmware\r\n", 0), 0u) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

TEST(DecoderWizardTexts, TheGpsRowFollowsSupportThenReceiverThenSynchronisation) {
    struct Case {
        DWORD options;
        BYTE state;
        const char* key;
    };
    const Case cases[] = {
        {0, 0, "lgLabel_Not_Supported"},
        {0, kDecoderGpsSynchronised, "lgLabel_Not_Supported"},
        // A decoder that tells no options (one on the text protocol) has GPS when it reports a
        // receiver: the page says what the decoder's warnings say.
        {0, 3, "lgLabel_Attached_OK"},
        {kDecoderOptionGps, 0, "lgLabel_Supported_Not_Attached"},
        {kDecoderOptionGps, kDecoderGpsSynchronised, "lgLabel_Supported_Not_Attached"},
        {kDecoderOptionGps, kDecoderGpsAttached, "lgLabel_Attached_Not_OK"},
        {kDecoderOptionGps | kDecoderOptionFlash, 3, "lgLabel_Attached_OK"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GpsTextKey(c.options, c.state), c.key) << c.options << "/" << int(c.state);
}

TEST(DecoderWizardTexts, TheInformationRowsShowTheShownDecoder) {
    DecoderFeed feed;
    EXPECT_EQ(ShownDecoder(feed.client), nullptr);
    feed.AddDecoder({.id = 0x00123456, .port = 4, .firmware = 210});
    DWORD id = 0;
    const CDMDecoder* shown = ShownDecoder(feed.client, &id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(id, 0x00123456u);
    const auto rows = InformationRows(*shown);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Version", "4.2"}));
    EXPECT_EQ(rows[1].second, "2026-11-30");
    EXPECT_EQ(rows[2].second, "02-5A-3C-12-34-56");
    EXPECT_EQ(rows[3].second, "0.0.0.0");
    EXPECT_EQ(rows[4].second, "0.0.0.0");
    EXPECT_EQ(rows[5].second, "Not Supported");
    EXPECT_FALSE(TimezoneEnabled(shown));
    EXPECT_FALSE(PowerOffVisible(shown));
    feed.ModifyDecoder(
        {.id = 0x00123456, .port = 4, .gps = kDecoderGpsAttached, .type = 6, .options = kDecoderOptionGps});
    EXPECT_TRUE(TimezoneEnabled(shown));
    EXPECT_TRUE(PowerOffVisible(shown));
    feed.ModifyDecoder({.id = 0x00123456, .port = 4, .gps = kDecoderGpsAttached | kDecoderGpsSynchronised});
    EXPECT_TRUE(TimezoneEnabled(shown)) << "no options told, a receiver reported";
}

// The clock report is told with the difference as a time; other warnings, and a report whose
// number cannot be read, show as they came.
TEST(DecoderWizardTexts, TheClockReportTellsTheDifferenceAndThatTimingFollowsTheDecoder) {
    const std::string follows =
        " The timing follows the decoder's clock: flags, run starts and every time the server stamps lie on "
        "it.";
    struct Row {
        const char* name;
        std::string warning;
        std::string shown;
    } rows[] = {
        {"4 s ahead", "10:00:01 - Computer clock out of sync: 4093223\t ComputerTime: 5 NetworkLag: none",
         "10:00:01 - The time base decoder's clock is 0:00:04.093 ahead of the server computer's clock." +
             follows},
        {"45 s behind", "Computer clock out of sync: -45000000\t ComputerTime: 5",
         "The time base decoder's clock is 0:00:45.000 behind the server computer's clock." + follows},
        {"no number", "10:00:01 - Computer clock out of sync: x", "10:00:01 - Computer clock out of sync: x"},
        {"the lowest number", "Computer clock out of sync: -9223372036854775808",
         "Computer clock out of sync: -9223372036854775808"},
        {"another warning", "10:00:01 - Sync reset because of change of timebase",
         "10:00:01 - Sync reset because of change of timebase"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WarningToShow(row.warning), row.shown);
    }
}

// The server's warnings of a wording the console knows, as the server writes them, are told in a
// German console in German after their time of day, their parts (ports, decoders, numbers, files,
// the system's reasons) as they came; the English console shows each as it came. A wording the
// console does not know, and one whose translated part is not the text the server puts there,
// show as they came.
TEST(DecoderWizardTexts, TheServersWarningsOfAKnownWordingAreToldInTheConsolesLanguage) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Languages");
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               folder.Path() / "Languages" / "Deutsch.lang");
    platform::ProgramFolder::Set(folder.Path());
    CPackage package;
    package.Initialize();
    CPackage::SetProgramPackage(&package);
    ASSERT_EQ(package.SwitchLanguage(7), 1) << "the shipped German is beside the program";
    struct Row {
        const char* name;
        std::string warning;
        std::string german;
    } rows[] = {
        {"a port added", "10:00:01 - Port 3 [TCP/IP 5403] added.",
         "10:00:01 - Port 3 [TCP/IP 5403] hinzugefügt."},
        {"a port with a telephone opened", "10:00:01 - Port 2 [COM 4] (Tel: 0171 22) opened.",
         "10:00:01 - Port 2 [COM 4] (Tel: 0171 22) geöffnet."},
        {"a port that cannot open, with the system's reason",
         "10:00:01 - Port 2 [COM 4]: The decoder port cannot be opened (No such file or directory).",
         "10:00:01 - Port 2 [COM 4]: Der Decoder-Port kann nicht geöffnet werden (No such file or "
         "directory)."},
        {"reconnecting",
         "10:00:02 - Automatically reconnecting to port: Port 3 [TCP/IP Host (10.0.0.7, 5403)]",
         "10:00:02 - Automatische Neuverbindung mit Port: Port 3 [TCP/IP Host (10.0.0.7, 5403)]"},
        {"a decoder connected", "10:00:03 - Decoder (1, 02-5A-3C-A5-1D-01): on port 3, connected.",
         "10:00:03 - Decoder (1, 02-5A-3C-A5-1D-01): an Port 3 verbunden."},
        {"an old firmware",
         "10:00:03 - Decoder (2, 02-5A-3C-A5-1D-05): Pit lane (v1.9, build 104)\r\n\r\n   ----> You need a "
         "firmware "
         "update for this decoder (https://support.example)! <----\r\n",
         "10:00:03 - Decoder (2, 02-5A-3C-A5-1D-05): Pit lane (v1.9, build 104)\r\n\r\n   ----> Dieser "
         "Decoder "
         "braucht ein Firmware-Update (https://support.example)! <----\r\n"},
        {"the time base", "10:00:04 - Decoder (1, 02-5A-3C-A5-1D-01): Enabled as timebase.",
         "10:00:04 - Decoder (1, 02-5A-3C-A5-1D-01): Als Zeitbasis eingesetzt."},
        {"a sync", "10:00:04 - =====> Sync at: 10:00:04.250",
         "10:00:04 - =====> Synchronisiert um: 10:00:04.250"},
        {"passings of no run",
         "10:00:05 - Decoder (2, 02-5A-3C-A5-1D-05): its passings are stored but not counted in run \"Final "
         "3\": "
         "no line of track \"Kerpen\" takes decoder 2. Set the decoder of the track's line to 2 to count "
         "them.",
         "10:00:05 - Decoder (2, 02-5A-3C-A5-1D-05): seine Durchfahrten werden gespeichert, aber im Lauf "
         "\"Final "
         "3\" nicht gezählt: keine Linie der Strecke \"Kerpen\" nimmt Decoder 2. Stellen Sie den Decoder der "
         "Streckenlinie auf 2, um sie zu zählen."},
        {"the UDP service's ports held",
         "10:00:00 - The decoder UDP service cannot listen on UDP port 5403 (Address already in use): "
         "decoders "
         "on the network are not found and not asked for their time. Another program (a second timing "
         "server?) holds it; give this server ports of its own with Pulsor2Port and Pulsor3Port in section "
         "[DecoderUDP] of Config/Server.ini.",
         "10:00:00 - Der Decoder-UDP-Dienst kann nicht am UDP-Port 5403 empfangen (Address already in use): "
         "Decoder im Netzwerk werden weder gefunden noch nach ihrer Zeit gefragt. Ein anderes Programm (ein "
         "zweiter Zeitnahme-Server?) belegt ihn; geben Sie diesem Server mit Pulsor2Port und Pulsor3Port im "
         "Abschnitt [DecoderUDP] der Config/Server.ini eigene Ports."},
        {"the web server's port held, told by an English server",
         "10:00:00 - The web server cannot listen on TCP port 8080 (Address already in use): another program "
         "(a "
         "second timing server on this computer?) holds it, so it serves nobody. Give this server a port of "
         "its "
         "own with Port in section [WebServer] of its Config/Server.ini.",
         "10:00:00 - Der Webserver kann nicht am TCP-Port 8080 empfangen (Address already in use): ein "
         "anderes "
         "Programm (ein zweiter Zeitnahme-Server auf diesem Computer?) belegt ihn, daher bedient er "
         "niemanden. "
         "Geben Sie diesem Server mit Port im Abschnitt [WebServer] seiner Config/Server.ini einen eigenen "
         "Port."},
        {"held-back passings", "10:00:00 - 12 held-back passings to restore from the last run.",
         "10:00:00 - 12 zurückgehaltene Durchfahrten aus dem letzten Serverlauf zum Wiederherstellen."},
        {"a bound", "10:00:00 - More than 64 decoders heard only on the network: 02-5A-3C-A5-1D-09 ignored.",
         "10:00:00 - Mehr als 64 nur im Netzwerk gehörte Decoder: 02-5A-3C-A5-1D-09 übergangen."},
        {"without a time of day", "Enabled as timebase.", "Als Zeitbasis eingesetzt."},
        {"an edit behind a change that waits for the disk, told by an English server",
         "10:00:06 - The change of competitor 10 Lee (Heat 1) was refused: an earlier change of it waits for "
         "the disk and no console shows it yet. Make the change again once the data folder takes the "
         "changes.",
         "10:00:06 - Die Änderung des Teilnehmers 10 Lee (Heat 1) wurde abgelehnt: eine frühere Änderung "
         "wartet auf die Platte und wird noch von keiner Konsole gezeigt. Nehmen Sie die Änderung erneut "
         "vor, "
         "sobald der Datenordner die Änderungen wieder annimmt."},
        {"a run's edit behind a change that waits for the disk",
         "10:00:06 - The change of run \"Final\" was refused: an earlier change of it waits for the disk and "
         "no console shows it yet. Make the change again once the data folder takes the changes.",
         "10:00:06 - Die Änderung des Laufs „Final“ wurde abgelehnt: eine frühere Änderung des Laufs wartet "
         "auf die Platte und wird noch von keiner Konsole gezeigt. Nehmen Sie die Änderung erneut vor, "
         "sobald "
         "der Datenordner die Änderungen wieder annimmt."},
        // Shown as they came.
        {"a service the console does not name",
         "10:00:00 - The radio cannot listen on TCP port 8080 (Address already in use): another program (a "
         "second timing server on this computer?) holds it, so it serves nobody. Give this server a port of "
         "its "
         "own with Port in section [Radio] of its Config/Radio.ini.",
         "10:00:00 - The radio cannot listen on TCP port 8080 (Address already in use): another program (a "
         "second timing server on this computer?) holds it, so it serves nobody. Give this server a port of "
         "its "
         "own with Port in section [Radio] of its Config/Radio.ini."},
        {"another text after a port", "10:00:01 - Port 2 [COM 4]: the line is busy.",
         "10:00:01 - Port 2 [COM 4]: the line is busy."},
        {"the system's words after a port", "10:00:01 - Port 2 [COM 4] Input/output error\r\n",
         "10:00:01 - Port 2 [COM 4] Input/output error\r\n"},
        {"a known wording with more behind it", "10:00:01 - Port 3 [TCP/IP 5403] added. Twice.",
         "10:00:01 - Port 3 [TCP/IP 5403] added. Twice."},
        {"an empty part", "10:00:01 - Port  added.", "10:00:01 - Port  added."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WarningToShow(row.warning), UTF8ToText(row.german)) << "the texts are code page 1252";
    }
    ASSERT_EQ(package.SwitchLanguage(kLanguageEnglish), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WarningToShow(row.warning), row.warning) << "the English console shows the server's words";
    }
    CPackage::SetProgramPackage(nullptr);
}

TEST(DecoderWizardRows, DecodersByWherePortsWithoutADecoderHeadingsAndTheManualEntry) {
    DecoderFeed feed;
    std::map<std::string, std::string> table;
    // Nothing found anywhere: the network section and the manual entry only.
    auto rows = BuildDecoderRows(feed.client, table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].data, kRowHeading);
    EXPECT_EQ(rows[0].texts[0], "Found on Network");
    EXPECT_EQ(rows[1].data, kRowPlain);
    EXPECT_EQ(rows[2].data, kRowManual);

    feed.AddDecoder({.id = kNetworkDecoder, .firmware = 109, .addressMode = 2, .address = kAddress});
    feed.AddDecoder({.id = kComDecoder, .com = 3});
    // Known on COM 5 but no longer heard: neither its row nor the port's.
    feed.AddDecoder({.id = 0x00A51D03, .available = 0, .com = 5});
    table = {{"COM1", "No decoder was found."}, {"COM3", "In Use"}, {"COM5", "In Use"}, {"COM8", "In Use"}};
    rows = BuildDecoderRows(feed.client, table);
    std::vector<long> data;
    for (const CDecoderRow& row : rows)
        data.push_back(row.data);
    EXPECT_EQ(data, (std::vector<long>{kRowHeading, long(kComDecoder), kRowPlain, kRowPlain, kRowPlain,
                                       kRowHeading, long(kNetworkDecoder), kRowPlain, kRowManual}));
    EXPECT_EQ(rows[0].texts[0], "Found on COM Ports");
    EXPECT_EQ(rows[1].texts[2], "COM 3");
    EXPECT_FALSE(rows[1].warning);
    EXPECT_EQ(rows[2].texts[0], "COM1");
    EXPECT_EQ(rows[2].texts[2], "No decoder was found.");
    EXPECT_EQ(rows[3].texts[0], "COM8");
    const CDecoderRow& network = rows[6];
    EXPECT_EQ(network.texts[0], "Finish line");
    EXPECT_EQ(network.texts[1], "4.2");
    EXPECT_EQ(network.texts[2], "10.0.0.7");
    EXPECT_EQ(network.texts[3], "DHCP");
    EXPECT_EQ(network.texts[4], "02-5A-3C-A5-1D-01");
    EXPECT_TRUE(network.warning);

    // Connected on a port: green; old firmware and an address outside the subnet: orange.
    const CDMDecoder* decoder = feed.client.DecoderFind(kNetworkDecoder);
    EXPECT_EQ(CellLook(decoder, network.data, 0, true), CCellLook{});
    feed.ModifyDecoder(
        {.id = kNetworkDecoder, .port = 1, .connected = 1, .firmware = 109, .address = kAddress});
    EXPECT_EQ(CellLook(decoder, network.data, 0, true), (CCellLook{kConnectedGreen, kWhite, false}));
    EXPECT_EQ(CellLook(decoder, network.data, 1, false), (CCellLook{kWarningOrange, kWhite, false}));
    EXPECT_EQ(CellLook(decoder, network.data, 2, true), (CCellLook{kWarningOrange, kWhite, false}));
    EXPECT_EQ(CellLook(decoder, network.data, 2, false), (CCellLook{kConnectedGreen, kWhite, false}));
    EXPECT_EQ(CellLook(nullptr, kRowHeading, 0, false), (CCellLook{kWhite, kHeadingRed, true}));
    EXPECT_EQ(CellLook(nullptr, kRowHeading, 1, false), CCellLook{});
}

// ---- the connection -----------------------------------------------------------------------------

class DecoderConnectionTest : public ::testing::Test {
protected:
    DecoderConnectionTest() : connection(feed.client, timers, CWizardSettings{}) {}

    // Two ports of other decoders and the network decoder the operator may choose.
    void TwoPortsAndADecoder(WORD firmware, int type) {
        feed.AddPort({.id = 1, .host = "10.0.0.1"});
        feed.AddPort({.id = 2, .type = kPortTypeSerial, .com = 2, .p98 = 1});
        feed.AddDecoder({.id = kNetworkDecoder, .type = type, .firmware = firmware, .address = kAddress});
        feed.TakeSent();
    }
    const CDMDecoder& Decoder() { return *feed.client.DecoderFind(kNetworkDecoder); }

    DecoderFeed feed;
    RecordedTimers timers;
    CDecoderConnection connection;
};

TEST_F(DecoderConnectionTest, AChoiceReplacesEveryPortByOneWithTheProtocolOfItsFirmware) {
    struct Case {
        const char* what;
        WORD firmware;
        int type;
        bool p98;
        int tcpPort;
    };
    const Case cases[] = {
        {"P98 firmware", 109, 1, true, 5100},
        {"P3 firmware", 110, 1, false, 5400},
        {"P3 firmware, newer type", 210, 10, false, 5403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderFeed fresh;
        RecordedTimers clock;
        CDecoderConnection machine(fresh.client, clock, CWizardSettings{});
        fresh.AddPort({.id = 1, .host = "10.0.0.1"});
        fresh.AddPort({.id = 2, .type = kPortTypeSerial, .com = 2, .p98 = 1});
        fresh.AddDecoder(
            {.id = kNetworkDecoder, .type = c.type, .firmware = c.firmware, .address = kAddress});
        fresh.TakeSent();
        EXPECT_EQ(machine.Open(RequestForDecoder(*fresh.client.DecoderFind(kNetworkDecoder))), 1);
        const std::vector<Sent> sent = fresh.TakeSent();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].code, DMCommMessage::kPortRemove);
        EXPECT_EQ(sent[0].id, 1u);
        EXPECT_EQ(sent[1].code, DMCommMessage::kPortRemove);
        EXPECT_EQ(sent[1].id, 2u);
        ASSERT_EQ(sent[2].code, DMCommMessage::kPortAdd);
        const CModifyPort& port = sent[2].port;
        EXPECT_EQ(port.GetType(), kPortTypeTcp);
        EXPECT_EQ(port.GetHostname(), "10.0.0.7");
        EXPECT_EQ(port.GetTcpPort(), c.tcpPort);
        EXPECT_EQ(port.GetP98Mode(), c.p98 ? 1 : 0);
        EXPECT_EQ(port.GetOpened(), 1);
        EXPECT_EQ(port.GetAutoReconnect(), 1);
        EXPECT_EQ(port.GetBaudrate(), 9600);
        EXPECT_TRUE(machine.IsOpening());
        EXPECT_EQ(machine.GetStatusKey(), "lgLabel_Opening_Decoder_Port");
    }
}

TEST_F(DecoderConnectionTest, ComRowsAndTypedAddressesOpenWithTheTextProtocol) {
    EXPECT_FALSE(RequestForComRow("Found on COM Ports"));
    EXPECT_FALSE(RequestForComRow("COM12x"));
    EXPECT_FALSE(RequestForComRow(""));
    const std::optional<CPortRequest> com = RequestForComRow("COM4");
    ASSERT_TRUE(com);
    EXPECT_EQ(connection.Open(com), 1);
    std::vector<Sent> sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port.GetType(), kPortTypeSerial);
    EXPECT_EQ(sent[0].port.GetSerialPort(), 4);
    EXPECT_EQ(sent[0].port.GetP98Mode(), 1);

    CWizardSettings moved;
    moved.p98Port = 6100;
    CDecoderConnection machine(feed.client, timers, moved);
    EXPECT_EQ(machine.Open(RequestForAddress("decoder.track.local")), 1);
    sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port.GetHostname(), "decoder.track.local");
    EXPECT_EQ(sent[0].port.GetTcpPort(), 6100);
    EXPECT_EQ(sent[0].port.GetP98Mode(), 1);
}

TEST_F(DecoderConnectionTest, TheDecoderAlreadyOpenAsAskedOrNoChoiceTouchesNoPort) {
    feed.AddPort({.id = 7, .host = "10.0.0.7", .tcpPort = 5400});
    feed.AddDecoder({.id = kNetworkDecoder, .port = 7, .connected = 0, .firmware = 210, .address = kAddress});
    feed.TakeSent();
    // No row chosen: on only with the start/finish decoder connected.
    EXPECT_EQ(connection.Open(std::nullopt), 1);
    feed.ModifyDecoder(
        {.id = kNetworkDecoder, .port = 7, .connected = 1, .firmware = 210, .address = kAddress});
    EXPECT_EQ(connection.Open(std::nullopt), 0);
    EXPECT_EQ(connection.Open(RequestForDecoder(Decoder())), 0);
    EXPECT_TRUE(feed.TakeSent().empty());
    // Another decoder number is not the one the page connects.
    connection.SetTargetDecoderID(2);
    EXPECT_EQ(connection.Open(std::nullopt), 1);
    EXPECT_EQ(connection.Open(RequestForDecoder(Decoder())), 1);
    EXPECT_EQ(feed.TakeCodes(), (std::vector<WORD>{DMCommMessage::kPortRemove, DMCommMessage::kPortAdd}));
}

TEST_F(DecoderConnectionTest, ADecoderWithoutAKnownAddressIsReachedAsItsPortReachesIt) {
    feed.AddPort({.id = 7, .host = "decoder.track.local", .tcpPort = 5403});
    feed.AddDecoder({.id = kNetworkDecoder, .port = 7, .connected = 1, .firmware = 210});
    const CDMPort* port = feed.client.PortFind(7);
    EXPECT_EQ(RequestForDecoder(Decoder(), port).host, "decoder.track.local");
    EXPECT_EQ(RequestForDecoder(Decoder()).host, "0.0.0.0");
    feed.ModifyDecoder(
        {.id = kNetworkDecoder, .port = 7, .connected = 1, .firmware = 210, .address = kAddress});
    EXPECT_EQ(RequestForDecoder(Decoder(), port).host, "10.0.0.7");
}

TEST_F(DecoderConnectionTest, OpenThenLookingThenRecognisedMovesOn) {
    TwoPortsAndADecoder(210, 1);
    ASSERT_EQ(connection.Open(RequestForDecoder(Decoder())), 1);
    feed.TakeSent();
    // The removed ports' last notices are no answer.
    feed.ModifyPort({.id = 1, .opened = 0, .host = "10.0.0.1"});
    connection.OnPortAnswer(*feed.client.PortFind(1));
    EXPECT_TRUE(connection.IsOpening());
    feed.RemovePort(1);
    connection.OnPortRemoved(1);
    feed.RemovePort(2);
    connection.OnPortRemoved(2);

    feed.AddPort({.id = 3, .host = "10.0.0.7"});
    connection.OnPortAnswer(*feed.client.PortFind(3));
    EXPECT_FALSE(connection.IsOpening());
    EXPECT_TRUE(connection.IsLooking());
    EXPECT_EQ(connection.GetStatusKey(), "lgLabel_Looking_For_Decoder");
    EXPECT_EQ(timers.running, (std::map<DWORD, int>{{CDecoderConnection::kLookingTimer, 10000}}));

    // A decoder on another port changes nothing.
    feed.AddDecoder({.id = 0x00A51D09, .port = 1, .connected = 1});
    connection.OnDecoderReport(*feed.client.DecoderFind(0x00A51D09));
    EXPECT_TRUE(timers.Runs(CDecoderConnection::kLookingTimer));

    feed.ModifyDecoder(
        {.id = kNetworkDecoder, .port = 3, .connected = 1, .firmware = 210, .address = kAddress});
    connection.OnDecoderReport(Decoder());
    EXPECT_FALSE(connection.IsLooking());
    EXPECT_EQ(connection.GetStatusText(), "Connected to Finish line");
    EXPECT_EQ(timers.running, (std::map<DWORD, int>{{CDecoderConnection::kRecognisedTimer, 1000}}));
    EXPECT_FALSE(connection.IsAutoNext());
    EXPECT_FALSE(connection.OnTimer(CDecoderConnection::kRecognisedTimer));
    EXPECT_TRUE(connection.IsAutoNext());
    EXPECT_TRUE(timers.running.empty());
    EXPECT_TRUE(feed.TakeSent().empty());
}

TEST_F(DecoderConnectionTest, AP3DecoderFoundOnATextPortIsOpenedAgainWithP3) {
    feed.AddDecoder({.id = kNetworkDecoder, .type = 12, .firmware = 210, .address = kAddress});
    ASSERT_EQ(connection.Open(RequestForAddress("10.0.0.7")), 1);
    feed.TakeSent();
    feed.AddPort({.id = 5, .host = "10.0.0.7", .tcpPort = 5100, .p98 = 1});
    connection.OnPortAnswer(*feed.client.PortFind(5));
    feed.ModifyDecoder(
        {.id = kNetworkDecoder, .port = 5, .connected = 1, .type = 12, .firmware = 210, .address = kAddress});
    connection.OnDecoderReport(Decoder());
    EXPECT_EQ(timers.running, (std::map<DWORD, int>{{CDecoderConnection::kSwitchTimer, 1000}}));
    connection.OnTimer(CDecoderConnection::kSwitchTimer);
    const std::vector<Sent> sent = feed.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DMCommMessage::kPortRemove);
    EXPECT_EQ(sent[0].id, 5u);
    ASSERT_EQ(sent[1].code, DMCommMessage::kPortAdd);
    EXPECT_EQ(sent[1].id, 0u);
    EXPECT_EQ(sent[1].port.GetHostname(), "10.0.0.7");
    EXPECT_EQ(sent[1].port.GetP98Mode(), 0);
    EXPECT_EQ(sent[1].port.GetTcpPort(), 5403);
    EXPECT_EQ(sent[1].port.GetOpened(), 1);
    EXPECT_TRUE(connection.IsOpening());
}

TEST_F(DecoderConnectionTest, ADecoderThatStaysUnknownOrSilentReturnsThePageToIdle) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "silent" : "unknown");
        DecoderFeed fresh;
        RecordedTimers clock;
        CDecoderConnection machine(fresh.client, clock, CWizardSettings{});
        machine.Open(RequestForAddress("10.0.0.7"));
        fresh.AddPort({.id = 1, .host = "10.0.0.7"});
        machine.OnPortAnswer(*fresh.client.PortFind(1));
        DWORD limit = CDecoderConnection::kLookingTimer;
        if (!named) {
            fresh.AddDecoder({.id = kNetworkDecoder, .port = 1, .connected = 1, .name = "Unknown"});
            for (int report = 0; report < 3; ++report)
                machine.OnDecoderReport(*fresh.client.DecoderFind(kNetworkDecoder));
            EXPECT_EQ(clock.running, (std::map<DWORD, int>{{CDecoderConnection::kUnknownTimer, 30000}}));
            EXPECT_TRUE(machine.IsLooking());
            limit = CDecoderConnection::kUnknownTimer;
        }
        machine.OnTimer(limit);
        EXPECT_FALSE(machine.IsLooking());
        EXPECT_FALSE(machine.IsOpening());
        EXPECT_EQ(machine.GetStatusKey(), "lgLabel_No_Decoder_Found");
        EXPECT_TRUE(clock.running.empty());
    }
}

TEST_F(DecoderConnectionTest, APortThatCannotOpenTellsTheOperatorOnlyForASerialLine) {
    connection.Open(RequestForComRow("COM2"));
    feed.AddPort({.id = 4, .type = kPortTypeSerial, .opened = 0, .com = 2, .p98 = 1});
    connection.OnPortAnswer(*feed.client.PortFind(4));
    EXPECT_EQ(connection.GetStatusKey(), "lgLabel_Unable_to_Open_Decoder_Port");
    EXPECT_FALSE(connection.IsOpening());
    EXPECT_FALSE(connection.IsLooking());
    EXPECT_EQ(timers.running, (std::map<DWORD, int>{{CDecoderConnection::kUnableTimer, 100}}));
    EXPECT_TRUE(connection.OnTimer(CDecoderConnection::kUnableTimer));

    connection.Open(RequestForAddress("10.0.0.9"));
    feed.AddPort({.id = 6, .opened = 0, .host = "10.0.0.9"});
    connection.OnPortAnswer(*feed.client.PortFind(6));
    EXPECT_EQ(connection.GetStatusKey(), "lgLabel_Unable_to_Open_Decoder_Port");
    EXPECT_TRUE(timers.running.empty());
}

TEST_F(DecoderConnectionTest, ThePageIsPassedOverOnceWhenADecoderIsConnected) {
    {
        DecoderFeed fresh;
        RecordedTimers clock;
        CDecoderConnection machine(fresh.client, clock, CWizardSettings{});
        EXPECT_FALSE(machine.SkipPage());
    }
    feed.AddDecoder({.id = kNetworkDecoder, .port = 2, .connected = 1});
    feed.AddPort({.id = 2, .host = "10.0.0.7"});
    EXPECT_TRUE(connection.SkipPage());
    EXPECT_FALSE(connection.SkipPage());
    // The first port is watched from the start: its decoder names the status.
    connection.OnAllPorts();
    connection.OnAllDecoders();
    EXPECT_EQ(connection.GetWatchedPort(), 2u);
    EXPECT_EQ(connection.GetStatusText(), "Connected to Finish line");
    EXPECT_FALSE(connection.IsLooking());
}

// ---- COM ports ----------------------------------------------------------------------------------

TEST(DecoderWizardComPorts, FreeLockedAndAbsentLinesThroughTheDeviceMap) {
    int freeMaster = -1, freeSlave = -1, lockedMaster = -1, lockedSlave = -1;
    char freeName[256] = {}, lockedName[256] = {};
    ASSERT_EQ(::openpty(&freeMaster, &freeSlave, freeName, nullptr, nullptr), 0);
    ASSERT_EQ(::openpty(&lockedMaster, &lockedSlave, lockedName, nullptr, nullptr), 0);
    ::close(freeSlave);
    // Another program holds this line as the system's programs do.
    ASSERT_EQ(::flock(lockedSlave, LOCK_EX | LOCK_NB), 0);
    TempFolder folder;
    const std::map<int, std::string> devices = {{1, freeName},
                                                {2, lockedName},
                                                {3, (folder.Path() / "ttyGone").string()},
                                                {4, lockedName},
                                                {5, lockedName}};
    auto deviceOf = [&](int n) {
        auto found = devices.find(n);
        return found != devices.end() ? found->second
                                      : (folder.Path() / ("none" + std::to_string(n))).string();
    };
    EXPECT_EQ(ProbeSerialDevice(freeName), ComProbe::kFree);
    EXPECT_EQ(ProbeSerialDevice(lockedName), ComProbe::kBusy);
    EXPECT_EQ(ProbeSerialDevice(deviceOf(3)), ComProbe::kAbsent);
    EXPECT_EQ(ProbeSerialDevice((folder.Path()).string()), ComProbe::kAbsent) << "a folder is no line";
    // The probe leaves the free line as it found it.
    EXPECT_EQ(ProbeSerialDevice(freeName), ComProbe::kFree);

    // COM6 vanished since the last scan: its entry stays.
    std::map<std::string, std::string> table = {{"COM6", "In Use"}};
    ScanComPorts(table, deviceOf, /*scoreboardCom=*/4, /*managerPorts=*/{5});
    EXPECT_EQ(table, (std::map<std::string, std::string>{{"COM1", "No decoder was found."},
                                                         {"COM2", "In Use"},
                                                         {"COM4", "In Use by Scoreboard"},
                                                         {"COM5", "No decoder was found."},
                                                         {"COM6", "In Use"}}));
    for (int fd : {freeMaster, lockedMaster, lockedSlave})
        ::close(fd);
}

// ---- time zone, addresses, firmware check -------------------------------------------------------

TEST(DecoderWizardTimezone, TheZoneIsSentLessTheComputersCurrentBias) {
    // 1 July and 15 January 2026, noon UTC.
    constexpr std::time_t kSummer = 1782907200;
    constexpr std::time_t kWinter = 1768478400;
    {
        ZoneOfTheTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(CurrentBiasMinutes(kSummer), -60);
        EXPECT_EQ(OffsetToSend(3600, kSummer), 7200);
        EXPECT_EQ(CurrentBiasMinutes(kWinter), 0);
        EXPECT_EQ(OffsetToSend(3600, kWinter), 3600);
    }
    {
        ZoneOfTheTest zone("UTC0");
        EXPECT_EQ(OffsetToSend(-18000, kSummer), -18000);
    }
}

// The combo proposes the computer's own zone by its standard offset, whatever daylight saving
// does at the moment.
TEST(DecoderWizardTimezone, TheComputersOwnZoneIsTheOneOfItsStandardOffset) {
    DecoderFeed feed;
    const struct {
        const char* zone;
        std::optional<DWORD> index;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 15}, {"UTC0", 14}, {"EST5EDT,M3.2.0,M11.1.0", 8}, {"<+0545>-5:45", 23},
        {"<-0017>0:17", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.zone);
        ZoneOfTheTest zone(row.zone);
        EXPECT_EQ(ComputerTimezone(feed.client), row.index);
    }
}

TEST(DecoderWizardAddresses, TypedAddressesMustNameAHost) {
    const std::pair<std::string, bool> cases[] = {
        {"10.0.0.7", true},
        {"decoder-2.track.local", true},
        {std::string(253, 'a'), true},
        {"", false},
        {std::string(254, 'a'), false},
        {"10.0.0.7 ", false},
        {"deco der", false},
        {"decoder\t", false},
        {std::string("dec\x7F"), false},
        {std::string("dec\x01"), false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(IsAcceptableAddress(text), accepted) << text;
}

TEST(DecoderWizardUpdates, TheFormNamesEveryDecoderAndTheReplyOpensOnlyWebPages) {
    DecoderFeed feed;
    feed.AddDecoder({.id = 0x00000102, .available = 0});
    feed.AddDecoder({.id = 0x00A51D01});
    EXPECT_EQ(UpdateFormFields(feed.client),
              (std::vector<std::pair<std::string, std::string>>{{"task", "DecoderUpdate"},
                                                                {"Decoder1", "02-5A-3C-00-01-02"},
                                                                {"Decoder2", "02-5A-3C-A5-1D-01"}}));
    CWizardSettings settings;
    settings.startAddress = "https://support.example/";
    struct Case {
        const char* reply;
        const char* page;
    };
    const Case cases[] = {
        {"[General]\nLoggedIn=1\nJumpURL=https://support.example/update?id=7\n",
         "https://support.example/update?id=7"},
        {"[General]\r\nLoggedIn=1\r\nJumpURL=http://support.example/u\r\n", "http://support.example/u"},
        {"[General]\nLoggedIn=1\nJumpURL=file:///etc/passwd\n", ""},
        {"[General]\nLoggedIn=1\nJumpURL=javascript:alert(1)\n", ""},
        {"[General]\nLoggedIn=1\n", ""},
        {"[General]\nLoggedIn=0\n", "https://support.example/"},
        {"nothing of the kind", "https://support.example/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageAfterReply(c.reply, settings), c.page) << c.reply;
    settings.startAddress = "http://support.example/";
    EXPECT_EQ(PageAfterReply("[General]\nLoggedIn=0\n", settings), "");
}

TEST(DecoderWizardSettings, PortsAndAddressesAreSettings) {
    const std::map<std::string, std::string> values = {
        {"P98TCPPort", "6100"},
        {"P3TCPPort", "5403"},
        {"P3NewTCPPort", "nonsense"},
        {"UpdateAddress", "https://support.example/softwareupdate/tarvexSignin.jsp"}};
    const CWizardSettings settings = CWizardSettings::FromSettings([&](const std::string& key) {
        auto found = values.find(key);
        return found != values.end() ? found->second : std::string();
    });
    EXPECT_EQ(settings.p98Port, 6100);
    EXPECT_EQ(settings.p3Port, 5403);
    EXPECT_EQ(settings.p3NewPort, 5403);
    EXPECT_EQ(TcpPortFor(true, 12, settings), 6100);
    EXPECT_EQ(TcpPortFor(false, 9, settings), 5403);
    EXPECT_EQ(settings.updateAddress, "https://support.example/softwareupdate/tarvexSignin.jsp");
    EXPECT_TRUE(settings.startAddress.empty());
}

}  // namespace decoder_rules_test
