// The decoder network settings: its decisions (byte order, address texts, when the address may
// be changed) as tables, and the dialog offscreen over a real decoder-manager client (a decoder
// mirrored from the manager's messages, the sends recorded) and a real result-manager client
// whose data set may hold a running run; questions answered from a script.
#include "console/decoders/model/DecoderSettings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "common/ProgramContext.h"
#include "console/decoders/DecoderSettingsDlg.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVStatic.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

namespace decoder_settings_test {

using namespace clienttest;
using namespace DecoderSettings;

constexpr DWORD kManagerProcess = 0x777;
// FromResultManager stamps its messages with this type and the process below, the same pair that
// Load reports to the client beforehand.
constexpr WORD kResultManager = 5;
constexpr DWORD kResultManagerProcess = 0x4242;
// The launcher test also uses this value plus one as the id of a decoder that is not held.
constexpr DWORD kDecoderId = 0x123456;
constexpr DWORD kRunId = 0x40000000;

// 192.168.1.10 and 255.255.255.0 as the decoder record holds them (first octet lowest).
constexpr DWORD kAddress = 0x0A01A8C0;
constexpr DWORD kMask = 0x00FFFFFF;

// ---- decisions ----------------------------------------------------------------------------------

TEST(DecoderSettingsRules, NetworkOrderBecomesTheUsualDottedOrderAndBack) {
    // The four bytes change places end for end: 0A 01 A8 C0 becomes C0 A8 01 0A, which reads 192,
    // 168, 1, 10.
    EXPECT_EQ(NetworkToHost(kAddress), 0xC0A8010Au);
    EXPECT_EQ(FormatAddress(NetworkToHost(kAddress)), "192.168.1.10");
    EXPECT_EQ(FormatAddress(NetworkToHost(kMask)), "255.255.255.0");
    EXPECT_EQ(HostToNetwork(*ParseAddress("192.168.1.10")), kAddress);
    // A round trip would also succeed if neither function did anything, so the fixed values above
    // pin the direction. 0x12345678 has four different bytes, so a byte lost or copied twice shows
    // up here.
    for (DWORD value : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
        EXPECT_EQ(HostToNetwork(NetworkToHost(value)), value);
}

TEST(DecoderSettingsRules, AddressTextsAreTakenAsAnAddressControlHoldsThem) {
    // `host` and `complete` are separate answers: "192.168" gives an address with its last two
    // octets 0 and is still incomplete. An empty `host` means the text is refused, which differs
    // from the address 0 that an empty text gives.
    struct Case {
        const char* text;
        std::optional<DWORD> host;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"10.0.0.1", 0x0A000001, true},
        {"255.255.255.255", 0xFFFFFFFF, true},
        {"0.0.0.0", 0, true},
        // Blank fields count 0, as in an address control.
        {"10..0.1", 0x0A000001, true},
        {"192.168", 0xC0A80000, false},
        {"", 0, false},
        // No address control holds these.
        {"256.0.0.1", std::nullopt, false},
        {"1.2.3.4.5", std::nullopt, false},
        {"1.2.3.1000", std::nullopt, false},
        {"1.2.3.x", std::nullopt, false},
        {" 1.2.3.4", std::nullopt, false},
        {"-1.2.3.4", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares optionals, so a refused text must give no value at all; returning 0 for it
        // would fail.
        EXPECT_EQ(ParseAddress(c.text), c.host);
        EXPECT_EQ(IsCompleteAddress(c.text), c.complete);
    }
}

TEST(DecoderSettingsRules, ATimedRunOrASelfConfiguredDecoderKeepsTheAddressAndSaysWhy) {
    struct Case {
        bool runTimed;
        int type;
        bool allowed;
        std::string info;
    };
    // Types 9 and 10 mark the border, and 42 shows that the rule goes on above 10. With a timed
    // run and type 10 together, the decoder's reason wins over the run's.
    const std::vector<Case> cases = {
        {false, 0, true, ""},
        {false, 9, true, ""},
        {true, 9, false, kInfoRunTimed},
        {false, 10, false, kInfoOnDecoder},
        {true, 10, false, kInfoOnDecoder},
        {false, 42, false, kInfoOnDecoder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Opening opening = Decide(c.runTimed, c.type);
        EXPECT_EQ(opening.allowed, c.allowed);
        EXPECT_EQ(opening.infoKey, c.info);
    }
}

// ---- the dialog ---------------------------------------------------------------------------------

Bytes DecoderRecord(DWORD address, DWORD mask, int type) {
    // The record is filled through the setters and written by the decoder's own DecoderToMessage,
    // so the test follows its layout except for the type, which is patched in afterwards.
    CModifyDecoder decoder;
    // The hardware id is the id the decoder manager and its clients know the decoder by.
    decoder.SetHardwareID(kDecoderId);
    decoder.SetName("Finish line");
    decoder.SetIPAddress(address);
    decoder.SetSubnetMask(mask);
    CKXGrowBuffer buffer(128);
    decoder.DecoderToMessage(buffer);
    Bytes bytes = WrittenBytes(buffer);
    // The type code follows six DWORDs and the GPS byte.
    const Bytes typeBytes = Le32(static_cast<DWORD>(type));
    // Six times 4 bytes plus 1 gives offset 25. A field added or moved ahead of the type in the
    // record would make this overwrite something else.
    std::copy(typeBytes.begin(), typeBytes.end(), bytes.begin() + 25);
    return bytes;
}

// The result manager's data set: one track, one event and, when asked, a running run on it.
Bytes DataSet(bool running) {
    // The pieces stand in the order the client reads them, so an empty list still needs its zero.
    // The event's 0x80000001 comes back in the run below and ties the two together.
    Bytes all = Concat({Le32(0), Le32(0), Le32(0), Le32(0), Le32(1), datatest::Track(1, "North Ring"),
                        Le32(0), Le32(0), Le32(0), Le32(1),
                        datatest::Event(0x80000001, QRV_NO_ID, "Spring Cup", 0, 1), Le32(0)});
    // The run brings its own trailing pieces along; without one, a single zero takes the place of
    // the whole block.
    if (running)
        all = Concat({all, Le32(1), RunBytes(kRunId, 0x80000001, "Final", kRunFlagRunning), Le32(0),
                      CompetitorList({}), Le32(0)});
    else
        all = Concat({all, Le32(0)});
    return Concat({all, Le32(0), Le32(0), Le32(0)});
}

// `address` and `mask` are filled for a modified record and stay 0 for other codes; `id` stays 0
// when the message has fewer than four bytes.
struct SentDecoder {
    WORD code;
    DWORD id = 0;
    DWORD address = 0;
    DWORD mask = 0;
};

// Both clients run on one fake module whose list of sent messages is the shared record of what
// went out. SetUp connects the decoder client, Load then supplies the data and the decoder, Open
// shows the dialog on them, and TakeSent reads and empties the record.
class DecoderSettingsTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        decoders.OnInitialize();
        // The manager is reported as present, by the 1 at the end, before its connect message
        // arrives. The same call with 0 takes it away again, as a later test does.
        decoders.OnModifyModule(DMCommMessage::kModuleType, kManagerProcess, 0, 1);
        FromManager(DMCommMessage::kConnect, Concat({Le32(0), Text("host")}));
        // The result manager is not reported here; Load does that, because the data set differs
        // from test to test.
        results.OnInitialize(1);
    }

    void FromManager(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        // Gives the message the same type and process that SetUp reported, so that it counts as
        // the manager's.
        message->SetSpecial(DMCommMessage::kModuleType, kManagerProcess, 0, 0, 0, 0);
        decoders.ProcessMessage(*message);
    }
    void FromResultManager(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        results.ProcessMessage(*message);
    }
    // An ASSERT in here leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to end the test as well. It can be called repeatedly in one test to change the run or the
    // decoder.
    void Load(bool running, int type = 1, DWORD address = kAddress, DWORD mask = kMask) {
        results.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromResultManager(DataMessage::kConnect, Le32(0));
        FromResultManager(DataMessage::kGetAll, DataSet(running));
        FromResultManager(ViewMessage::kViewsAll, ViewNames({}));
        // Confirms that the client took the run from the data set, or dropped an earlier one,
        // before a test builds on it.
        ASSERT_EQ(results.GetActiveRun() != nullptr, running);
        // A second call in the same test finds the decoder already there and has to send a change
        // instead of an addition.
        const bool held = decoders.DecoderFind(kDecoderId) != nullptr;
        FromManager(held ? DMCommMessage::kDecoderModify : DMCommMessage::kDecoderAdd,
                    DecoderRecord(address, mask, type));
        ASSERT_NE(decoders.DecoderFind(kDecoderId), nullptr);
        // Throws away what the clients sent while loading, so that a test sees what the dialog
        // caused.
        TakeSent();
    }
    // What went to the decoder manager since the last call; the decoder records read back.
    std::vector<SentDecoder> TakeSent() {
        std::vector<SentDecoder> taken;
        for (const auto& message : module.operations.sent) {
            // The result client sends through the same module; its messages are passed over here
            // and dropped by the clear at the end.
            if (message->GetDestinationType() != DMCommMessage::kModuleType)
                continue;
            SentDecoder sent{message->GetCode()};
            // Reading moves a message's position, so the fields are taken from a copy of its
            // bytes.
            std::unique_ptr<CMessage> copy =
                MessageOf(Bytes(message->GetData(), message->GetData() + message->GetDataLength()));
            // Both the record and the commands start with the decoder's id.
            if (message->GetDataLength() >= 4)
                *copy >> sent.id;
            if (sent.code == DMCommMessage::kDecoderModify) {
                CModifyDecoder decoder;
                // The id has already been read off the copy, so this goes on with the field after
                // it.
                decoder.MessageToDecoder(*copy);
                sent.address = decoder.GetIPAddress();
                sent.mask = decoder.GetSubnetMask();
            }
            taken.push_back(sent);
        }
        module.operations.sent.clear();
        return taken;
    }
    // Opens the dialog as the launcher does and shows it offscreen.
    std::unique_ptr<CDecoderSettingsDialog> Open() {
        // The scripted prompter goes in at construction, so questions are answered without a
        // window. The clients are handed over before the decoder is set.
        auto dialog = std::make_unique<CDecoderSettingsDialog>(nullptr, &prompter);
        dialog->Initialize(&results, &decoders, nullptr);
        dialog->SetDecoder(decoders.DecoderFind(kDecoderId));
        dialog->show();
        return dialog;
    }
    static void Shoot(QWidget& window, const char* file) {
        // Without the environment variable naming a folder this does nothing, so a normal run
        // writes no pictures.
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            window.grab().save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
    }
    static std::string Str(const QString& text) { return text.toStdString(); }

    // Must stay ahead of the two clients: they take its address when they are built, and members
    // are destroyed in reverse order, so it outlives them.
    FakeHostModule module;
    CDMComm decoders{&module};
    CRMComm results{&module};
    consoletest::ScriptedPrompter prompter;
};

TEST_F(DecoderSettingsTest, OpensWithTheAddressInDottedOrderAndOKWithoutAChangeSendsAndAsksNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    auto dialog = Open();
    EXPECT_EQ(Str(dialog->windowTitle()), CProgramContext::Translate("lgTitle_Decoder_TCPIP_Settings"));
    EXPECT_EQ(Str(dialog->GetAddressCtrl()->text()), "192.168.1.10");
    EXPECT_EQ(Str(dialog->GetMaskCtrl()->text()), "255.255.255.0");
    EXPECT_TRUE(dialog->GetAddressCtrl()->isEnabled());
    EXPECT_TRUE(dialog->GetMaskCtrl()->isEnabled());
    EXPECT_TRUE(dialog->GetInformation()->text().isEmpty());
    Shoot(*dialog, "m2b-decoder-settings.png");

    // Both fields still hold the values shown at opening. OK therefore finds no difference and
    // closes as accepted, without a question.
    dialog->GetOKButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(DecoderSettingsTest, AChangedMaskIsAskedForAndYesSendsTheRecordInNetworkOrderThenTheReset) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    // The prompter notes a question as its title, a bar and its text, so one string checks both.
    const std::string question = CProgramContext::Translate("lgTitle_Change_IP") + "|" +
                                 CProgramContext::Translate("lgMsgGeneral_Change_Decoder_settings");

    // No: closed, nothing sent.
    auto dialog = Open();
    dialog->GetMaskCtrl()->setText("255.255.0.0");
    dialog->GetOKButton()->click();
    // Answering No also closes the dialog as accepted; what tells it from Yes is that nothing is
    // sent.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(prompter.asked, std::vector<std::string>{question});
    EXPECT_TRUE(TakeSent().empty());

    // Yes: the modified record, then the reset.
    prompter.otherwise = true;
    // The new dialog is built before the assignment destroys the old one, so for a moment both
    // exist.
    dialog = Open();
    dialog->GetAddressCtrl()->setText("10.0.0.7");
    dialog->GetMaskCtrl()->setText("255.255.0.0");
    dialog->GetOKButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The list keeps growing over the test: one question from the first dialog and one from this
    // one.
    EXPECT_EQ(prompter.asked.size(), 2u);
    const std::vector<SentDecoder> sent = TakeSent();
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DMCommMessage::kDecoderModify);
    EXPECT_EQ(sent[0].id, kDecoderId);
    EXPECT_EQ(sent[0].address, 0x0700000Au);
    EXPECT_EQ(sent[0].mask, 0x0000FFFFu);
    EXPECT_EQ(sent[1].code, DMCommMessage::kDecoderReset);
    EXPECT_EQ(sent[1].id, kDecoderId);
    // The mirror waits for the manager's update.
    EXPECT_EQ(decoders.DecoderFind(kDecoderId)->GetIPAddress(), kAddress);
}

TEST_F(DecoderSettingsTest, ATimedRunOrADecoderOfType10DisablesTheAddressWithItsReason) {
    struct Case {
        bool running;
        int type;
        const char* info;
        const char* shot;
    };
    // The last row has both reasons at once and expects the decoder's, as in the table of
    // decisions.
    const std::vector<Case> cases = {
        {true, 1, kInfoRunTimed, "m2b-decoder-settings-run-timed.png"},
        {false, 10, kInfoOnDecoder, nullptr},
        {true, 10, kInfoOnDecoder, "m2b-decoder-settings-type10.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // The cases share one fixture, so loading again has to replace the previous run and
        // decoder type.
        ASSERT_NO_FATAL_FAILURE(Load(c.running, c.type));
        auto dialog = Open();
        EXPECT_FALSE(dialog->GetAddressCtrl()->isEnabled());
        EXPECT_FALSE(dialog->GetMaskCtrl()->isEnabled());
        EXPECT_EQ(Str(dialog->GetInformation()->text()), CProgramContext::Translate(c.info));
        // Disabled fields still show the address, so the operator can read it.
        EXPECT_EQ(Str(dialog->GetAddressCtrl()->text()), "192.168.1.10");
        if (c.shot != nullptr)
            Shoot(*dialog, c.shot);
        dialog->GetOKButton()->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_TRUE(prompter.asked.empty());
    }
}

TEST_F(DecoderSettingsTest, ADecoderTheManagerReplacedWhileOpenIsComparedAsItIsNowAndOneGoneGetsNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    // Any question would be answered Yes and lead to sends, so an unwanted one shows in both
    // checks below.
    prompter.otherwise = true;
    auto dialog = Open();
    // The manager's update brings the address the operator types.
    FromManager(DMCommMessage::kDecoderModify, DecoderRecord(0x0700000A, kMask, 1));
    dialog->GetAddressCtrl()->setText("10.0.0.7");
    dialog->GetOKButton()->click();
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(TakeSent().empty());

    // The manager goes: its decoders go with it.
    dialog = Open();
    decoders.OnModifyModule(DMCommMessage::kModuleType, kManagerProcess, 0, 0);
    ASSERT_EQ(decoders.DecoderFind(kDecoderId), nullptr);
    // Drops anything sent on the manager's leaving, so the last check covers the click alone.
    TakeSent();
    // Differs from the addresses held before, so the silence comes from the missing decoder and
    // not from equal values.
    dialog->GetAddressCtrl()->setText("10.0.0.8");
    dialog->GetOKButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(DecoderSettingsTest, TheLauncherOpensTheDialogOnlyForAHeldDecoder) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    QWidget owner;
    CDialogFactory factory;
    // The launcher gets its dialogs from this factory, so the registration comes before the first
    // launch.
    RegisterDecoderSettingsDialog(factory);
    CLauncher launcher(&owner, &factory, &prompter);
    launcher.Initialize(SConsoleServices{.client = &results, .decoderClient = &decoders});

    // Whatever the launcher runs modally is read and cancelled once it shows.
    int opened = 0;
    std::string shown;
    QTimer watcher;
    watcher.setInterval(5);
    // A modal dialog holds up the call that opens it, so the test can reach it just from inside
    // the event loop. The timer looks for it every 5 ms.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = owner.findChild<CDecoderSettingsDialog*>();
        // The dialog may already exist as a child before it is shown; the next tick tries again.
        if (dialog == nullptr || !dialog->isVisible())
            return;
        ++opened;
        shown = Str(dialog->GetAddressCtrl()->text());
        // Cancelling ends the modal loop and lets the launcher call below return; without it the
        // test would hang.
        dialog->GetCancelButton()->click();
    });
    watcher.start();
    // No decoder has this id, so the call has to return without showing a dialog.
    decoderslaunch::EditDecoderSettings(launcher, kDecoderId + 1);
    EXPECT_EQ(opened, 0);
    decoderslaunch::EditDecoderSettings(launcher, kDecoderId);
    watcher.stop();
    // One match in total: the cancelled dialog was not seen again on a later tick, and the unknown
    // id added none.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, "192.168.1.10");
    EXPECT_TRUE(TakeSent().empty());
}

}  // namespace decoder_settings_test
