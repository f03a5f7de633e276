// The decoder-manager client driven message by message, with a recording container in place of
// the kernel: binding and the connect sequence, the four hardware lists, ping boxes, warnings,
// the log, the time base, raw passings, status and restoring, and the callback walk.
#include "client/DMComm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "client/DMTSUList.h"
#include "common/TimeZones.h"
#include "datamodel/BasePassing.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/KernelMessageId.h"

namespace dmcomm_test {

using namespace DMCommMessage;

// Without a program package the local computer is 0.
constexpr DWORD kLocal = 0;
// The two remote computers need values that differ from each other and from kLocal, because
// binding and message filtering are tested by computer.
constexpr DWORD kRemote = 0x0A000002;
constexpr DWORD kOtherRemote = 0x0A000003;
// The remote and the local manager both use this process number, so in the takeover test only the
// computer tells them apart.
constexpr DWORD kManagerProcess = 0x777;

using HostModule = FakeHostModule;

// One outgoing message reduced to what the tests compare. The defaulted equality lets a whole
// vector be checked at once, so an extra, missing or reordered message fails as surely as a wrong
// one. The destination process is not recorded.
struct Sent {
    WORD type;
    DWORD computer;
    WORD code;
    Bytes body;
    bool operator==(const Sent& other) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Sent. Only the body's size is printed: two messages that differ just in their
// bytes look alike in the failure text. The switch back to std::dec matters because std::hex would
// otherwise stick to the size.
void PrintTo(const Sent& sent, std::ostream* out) {
    *out << "{type " << sent.type << ", computer " << sent.computer << ", code 0x" << std::hex << sent.code
         << std::dec << ", " << sent.body.size() << " bytes}";
}

Bytes Le16(WORD value) {
    return Le(value, 2);
}
Bytes Le64(UINT64 value) {
    return Le(value, 8);
}
// The braces make one element holding the value; parentheses would ask for that many zero bytes
// instead.
Bytes Byte(BYTE value) {
    return Bytes{value};
}

// The record's own PortToMessage writes the bytes, so they follow its layout. The same helper
// serves as incoming data and as the expected body of an edit, which is why an edit compared with
// it must also set the TCP type.
Bytes PortBytes(DWORD id, const std::string& host) {
    CModifyPort port;
    port.SetID(id);
    port.SetType(kPortTypeTcp);
    port.SetHostname(host);
    CKXGrowBuffer buffer(64);
    port.PortToMessage(buffer);
    return WrittenBytes(buffer);
}

// A decoder record without a sync part, as the add and modify messages take it. In the
// all-decoders message SyncBytes has to follow each one.
Bytes DecoderBytes(DWORD hardwareId, const std::string& name, DWORD decoderId = 0x123456) {
    CModifyDecoder decoder;
    decoder.SetHardwareID(hardwareId);
    decoder.SetName(name);
    CKXGrowBuffer buffer(128);
    decoder.DecoderToMessage(buffer);
    Bytes bytes = WrittenBytes(buffer);
    // The decoder id is the third DWORD of the record.
    Bytes id = Le32(decoderId);
    // The third DWORD starts at offset 8 (two DWORDs of four bytes before it). The four id bytes
    // overwrite what the record wrote there, so the length stays the same.
    std::copy(id.begin(), id.end(), bytes.begin() + 8);
    return bytes;
}

// 33 bytes: four 64-bit values and one byte. The first value is what GetSyncTime(0) gives back, so
// tests put a recognisable number there.
Bytes SyncBytes(QRVTIME first) {
    return Concat({Le64(static_cast<UINT64>(first)), Le64(0), Le64(0), Le64(0), Byte(1)});
}

// The number of port values stands before the values, which lets a reader step over the ones it
// does not keep. Without ports the record ends with a count of zero.
Bytes ModemBytes(DWORD id, const std::string& model, const std::vector<DWORD>& ports) {
    Bytes bytes = Concat(
        {Le32(id), Le32(7), Le16(2), Text(model), Le32(1), Le32(2), Le32(static_cast<DWORD>(ports.size()))});
    for (DWORD port : ports)
        bytes = Concat({bytes, Le32(port)});
    return bytes;
}

// Twenty bytes: the id and four values. The second value, -2, travels as 0xFFFFFFFE and must come
// back as a negative number. Only the first value varies, so tests use it to see which version of
// a record is held.
Bytes TSUBytes(DWORD id, DWORD first) {
    return Concat({Le32(id), Le32(first), Le32(static_cast<DWORD>(-2)), Le32(3), Le32(4)});
}

// Name and decoder id come first because together they identify a box. The strength is a parameter
// so that a test can tell an update from the record it replaced.
Bytes PingBoxBytes(const std::string& name, DWORD decoderId, WORD strength) {
    return Concat({Text(name), Le32(decoderId), Le64(1000), Le64(2000), Le64(3), Le16(4), Le16(strength),
                   Le16(25), Byte(1), Le32(99), Byte(2), Byte(1)});
}

Bytes WarningBytes(BYTE kind, DWORD decoder, const std::string& text) {
    return Concat({Byte(kind), Le32(decoder), Text(text)});
}

// The clock time and the time base offset are separate parameters because the time of day the
// client reports is their sum. The decoder id may carry a top byte, which matters when a passing
// is asked for again.
Bytes PassingBytes(DWORD id, DWORD decoderId, DWORD number, QRVTIME rtc, INT64 offset) {
    CModifyPassing passing;
    passing.SetPassingID(id);
    passing.SetDecoderID(decoderId);
    passing.SetDecoderPassingNr(number);
    passing.SetTransponderNr(1234);
    passing.SetDecoderRTCTime(rtc);
    passing.SetTimebaseOffset(offset);
    CKXGrowBuffer buffer(64);
    passing.PassingToMessage(buffer);
    return WrittenBytes(buffer);
}

// Writes every call as one journal line: "<name> <what>".
class LogCallback : public CDMCallback {
public:
    // The journal is borrowed and must outlive the callback. Several callbacks write to the same
    // one, so their order relative to each other shows; the name in front tells whose line it is.
    LogCallback(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}

    void OnDMConnect() override { Log("connect"); }
    void OnDMDisconnect() override { Log("disconnect"); }
    void OnAllWarnings() override { Log("all warnings"); }
    void OnAddWarning(CDMWarning* w) override { Log("add warning " + w->GetText()); }
    void OnGetLog() override { Log("log"); }
    void OnAllPorts() override { Log("all ports"); }
    void OnAddPort(CDMPort* p) override {
        Log("add port " + std::to_string(p->GetID()) + " " + p->GetHostname());
    }
    void OnModifyPort(CDMPort* p) override { Log("modify port " + std::to_string(p->GetID())); }
    // The host name is read during the call, so a correct line shows that the record still has its
    // contents while the callbacks are told of its removal.
    void OnRemovePort(CDMPort* p) override {
        Log("remove port " + std::to_string(p->GetID()) + " " + p->GetHostname());
    }
    void OnAllModems() override { Log("all modems"); }
    void OnAddModem(CDMSerialServerModem* m) override { Log("add modem " + std::to_string(m->GetID())); }
    void OnModifyModem(CDMSerialServerModem* m) override {
        Log("modify modem " + std::to_string(m->GetID()));
    }
    // ModemBytes sends nonzero numbers, so "int 0" in the journal can only come from the client
    // clearing the field before it calls.
    void OnRemoveModem(CDMSerialServerModem* m) override {
        Log("remove modem " + std::to_string(m->GetID()) + " int " + std::to_string(m->GetFirstInt()));
    }
    void OnAllDecoders() override { Log("all decoders"); }
    void OnAddDecoder(CDMDecoder* d) override { Log("add decoder " + d->GetName()); }
    void OnModifyDecoder(CDMDecoder* d) override { Log("modify decoder " + d->GetName()); }
    void OnDecoderSync(CDMDecoder* d) override { Log("sync decoder " + std::to_string(d->GetSyncTime(0))); }
    void OnTimebase(DWORD d, int o, DWORD z) override {
        Log("timebase " + std::to_string(d) + " " + std::to_string(o) + " " + std::to_string(z));
    }
    void OnAllPingBoxes() override { Log("all ping boxes"); }
    void OnAddPingBox(CDMPingBox* b) override { Log("add ping box " + b->GetCode()); }
    void OnModifyPingBox(CDMPingBox* b) override {
        Log("modify ping box " + b->GetCode() + " " + std::to_string(b->GetStrength()));
    }
    void OnDecoderDisplay(DWORD v, std::vector<BYTE> b) override {
        Log("display " + std::to_string(v) + " " + std::to_string(b.size()));
    }
    void OnAllTSUs() override { Log("all tsus"); }
    void OnAddTSU(CDMTSU* t) override { Log("add tsu " + std::to_string(t->GetID())); }
    void OnModifyTSU(CDMTSU* t) override { Log("modify tsu " + std::to_string(t->GetID())); }
    // Logs the first value and not the id: removing TSU 3 from the test's data gives "remove tsu
    // 30".
    void OnRemoveTSU(CDMTSU* t) override { Log("remove tsu " + std::to_string(t->GetFirstValue())); }
    void OnGetTrackPicture(const std::vector<BYTE>& p) override {
        Log("picture " + std::to_string(p.size()));
    }
    void OnModifyTrackPicture(const std::vector<BYTE>& p) override {
        Log("new picture " + std::to_string(p.size()));
    }
    // One line for each call, with every passing as id@time of day. An empty batch leaves the bare
    // word "passings", so a call without passings is still visible.
    void OnAddPassings(const std::vector<std::unique_ptr<CBasePassing>>& passings) override {
        std::string line = "passings";
        for (const auto& passing : passings)
            line +=
                " " + std::to_string(passing->GetPassingID()) + "@" + std::to_string(passing->GetTimeOfDay());
        Log(line);
    }
    void OnAddStatus(CDMStatus* s) override { Log("status " + std::to_string(s->GetTemperature())); }
    void OnAllRestoredPassings() override { Log("restored passings"); }
    void OnRestoreStatus(DWORD d, DWORD r, DWORD t) override {
        Log("restore status " + std::to_string(d) + " " + std::to_string(r) + "/" + std::to_string(t));
    }

    // Runs inside the broadcast itself, which lets a test change the callback list while the
    // client is walking it. When empty, nothing extra happens.
    std::function<void()> onDisconnect;

private:
    void Log(const std::string& what) {
        // The line is written before the hook runs, so a callback that unregisters itself in the
        // hook still shows that it was told.
        m_journal->push_back(m_name + " " + what);
        if (what == "disconnect" && onDisconnect)
            onDisconnect();
    }
    std::string m_name;
    std::vector<std::string>* m_journal;
};

// Drives the client without a kernel: FromManager hands messages in, TakeSent drains what went out
// and TakeJournal drains what the callbacks heard. Taking empties the record, so an assertion sees
// only what happened since the last take.
class DMCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A is registered before B, and the expected journals rely on that order.
        client.AddCallback(&a);
        client.AddCallback(&b);
        client.OnInitialize();
    }

    // Announces a running manager and demands that exactly one connect request with an empty body
    // went out. Messages left over from earlier would fail the comparison, so take them first. The
    // ASSERT ends only this helper; callers need ASSERT_NO_FATAL_FAILURE to stop as well.
    void Bind(DWORD computer = kLocal) {
        client.OnModifyModule(kModuleType, kManagerProcess, computer, 1);
        ASSERT_EQ(TakeSent(), (std::vector<Sent>{{kModuleType, computer, kConnect, {}}}));
    }
    // Plays the whole handshake, then throws away the client's requests and the connect lines, so
    // that a test starts with empty records.
    void Connect(DWORD computer = kLocal) {
        ASSERT_NO_FATAL_FAILURE(Bind(computer));
        FromManager(kConnect, Concat({Le32(0), Text("host")}), computer);
        TakeSent();
        journal.clear();
    }
    // Stamps the sender on the message, since the client drops messages from a computer other than
    // the bound one. An exception from ProcessMessage passes through to the caller, which the
    // damaged-record check depends on.
    void FromManager(WORD code, const Bytes& body = {}, DWORD computer = kLocal,
                     DWORD process = kManagerProcess) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kModuleType, process, computer, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // Bodies are copied out before the list is cleared, so the result does not depend on the
    // recorded messages any longer.
    std::vector<Sent> TakeSent() {
        std::vector<Sent> taken;
        for (const auto& message : module.operations.sent)
            taken.push_back({message->GetDestinationType(), message->GetDestinationComputer(),
                             message->GetCode(),
                             Bytes(message->GetData(), message->GetData() + message->GetDataLength())});
        module.operations.sent.clear();
        return taken;
    }
    std::vector<WORD> SentCodes() {
        std::vector<WORD> codes;
        for (const Sent& sent : TakeSent())
            codes.push_back(sent.code);
        return codes;
    }
    // Hands over the lines and leaves an empty vector in the same object, so the pointers held by
    // the callbacks stay good.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    // Members are built in this order: the module before the client that works through it, and the
    // journal before the two callbacks that point to it.
    HostModule module;
    CDMComm client{&module};
    std::vector<std::string> journal;
    LogCallback a{"A", &journal};
    LogCallback b{"B", &journal};
};

// The decoder manager's small records refuse a message cut anywhere, each from where its
// owner hands it over (the ping box after its code, the modem after its id).
TEST(DMRecordsTest, EveryRecordRefusesACutMessage) {
    const Bytes status =
        Concat({Le32(0x123456), Le16(3), Byte(1), Byte(0), Byte(1), Byte(12), Byte(7), Byte(9)});
    // The lambda makes a new record at each call, so a partly read one cannot influence the next
    // prefix.
    ExpectEveryPrefixRefused(status, [](CKXBuffer& m) { CDMStatus().MessageToStatus(m); });
    const Bytes box = PingBoxBytes("PB1", 0x123456, 5);
    // Text("PB1") takes seven bytes, four besides its three characters. They are skipped here
    // because the constructor is given the name, just as the four id bytes of the modem are
    // skipped below.
    ExpectEveryPrefixRefused(Bytes(box.begin() + 7, box.end()),
                             [](CKXBuffer& m) { CDMPingBox("PB1").MessageToPingBox(m); });
    ExpectEveryPrefixRefused(WarningBytes(2, 5, "loop"),
                             [](CKXBuffer& m) { CDMWarning().MessageToWarning(m); });
    const Bytes modem = ModemBytes(4, "DS-8", {1, 2, 3});
    ExpectEveryPrefixRefused(Bytes(modem.begin() + 4, modem.end()),
                             [](CKXBuffer& m) { CDMSerialServerModem(4).MessageToModem(m); });
}

// Being bound is not yet being connected: the first step sends only the connect request, and
// IsConnected stays 0 until the manager answers. That answer sets off the eight requests, compared
// in their exact order, and the callbacks.
TEST_F(DMCommTest, ConnectSequenceAsksForEverythingInOrderThenTellsTheCallbacks) {
    // The time zones are there before a manager is bound; they do not come from it.
    EXPECT_EQ(client.GetTimezones().size(), GetTimeZones().size());
    ASSERT_NO_FATAL_FAILURE(Bind());
    EXPECT_EQ(client.IsConnected(), 0);
    FromManager(kConnect, Concat({Le32(0), Text("host")}));
    EXPECT_EQ(SentCodes(), (std::vector<WORD>{kPortsAll, kDecodersAll, kModemsAll, kTSUsAll, kTrackPictureGet,
                                              kPingBoxesAll, kRestoredPassingsAll, kWarningsAll}));
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A connect", "B connect"}));
}

TEST_F(DMCommTest, FirstManagerBindsALocalOneTakesOverAndOnlyTheBoundOnesGoingCounts) {
    // Another type, and nothing bound yet going away: nothing.
    client.OnModifyModule(5, 1, kLocal, 1);
    // The type is right, but it reports a manager going while none is bound, so neither a
    // disconnect nor a new search may follow.
    client.OnModifyModule(kModuleType, 1, kRemote, 0);
    EXPECT_TRUE(TakeSent().empty());

    ASSERT_NO_FATAL_FAILURE(Connect(kRemote));
    // A third computer's manager is ignored, coming or going.
    client.OnModifyModule(kModuleType, 9, kOtherRemote, 1);
    // Same module type, wrong computer: if the client looked at the type alone, this would drop
    // the binding to kRemote.
    client.OnModifyModule(kModuleType, 9, kOtherRemote, 0);
    EXPECT_TRUE(TakeSent().empty());
    // Its messages are dropped too.
    FromManager(kPortAdd, PortBytes(1, "x"), kOtherRemote);
    EXPECT_EQ(client.PortFind(1), nullptr);

    // The local one takes over: goodbye to the remote one, then connect to the local one.
    module.SetConnected(5, 0x55, kRemote);
    client.OnModifyModule(kModuleType, kManagerProcess, kLocal, 1);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{kModuleType, kRemote, kDisconnect, {}},
                                             {kModuleType, kLocal, kConnect, {}}}));
    // Only the goodbye is told here. The connect lines would need the local manager's answer,
    // which this test does not send.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A disconnect", "B disconnect"}));
    EXPECT_EQ(client.GetManagerComputer(), kLocal);
    // A late broadcast of the manager that was left is dropped.
    FromManager(kPortAdd, PortBytes(1, "late"), kRemote);
    EXPECT_EQ(client.PortFind(1), nullptr);

    // The bound manager goes: cleared, told, and the kernel is asked again, while the result
    // manager's binding of the module stays.
    client.OnModifyModule(kModuleType, kManagerProcess, kLocal, 0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A disconnect", "B disconnect"}));
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kKernelModuleType);
    EXPECT_EQ(sent[0].code, KernelMessage::AllModules);
    // These are the values given to SetConnected before the takeover. They are unchanged because
    // the client keeps its own binding, read through GetManagerComputer, apart from the module's.
    EXPECT_EQ(module.GetConnectedType(), 5);
    EXPECT_EQ(module.GetConnectedComputer(), kRemote);
    // Unbound needs a value of its own, since 0 is already the local computer here.
    EXPECT_EQ(client.GetManagerComputer(), CDMComm::kUnbound);
}

TEST_F(DMCommTest, DisconnectFromTheManagerClearsAllButTimeZonesAndRestorablePassings) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    FromManager(kPortAdd, PortBytes(3, "a"));
    FromManager(kWarningAdd, WarningBytes(1, 0, "w"));
    // Decoder, offset and zone are all set to something other than their unbound values, so the
    // checks after the disconnect show a real reset.
    FromManager(kTimebase, Concat({Le32(0x42), Le32(3600), Le32(7)}));
    FromManager(kRestoredPassingsAll, Concat({Le32(1), PassingBytes(5, 0x11, 1, 100, 0)}));
    TakeJournal();
    FromManager(kDisconnect);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A disconnect", "B disconnect"}));
    EXPECT_EQ(client.PortGetHead(), nullptr);
    EXPECT_TRUE(client.GetWarnings().empty());
    EXPECT_EQ(client.GetTimebaseDecoder(), CDMComm::kNoDecoder);
    EXPECT_EQ(client.GetUTCOffset(), 0);
    EXPECT_EQ(client.GetTimezoneIndex(), CDMComm::kNoTimezone);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.GetRestoredPassings().size(), 1u);
    EXPECT_FALSE(client.GetTimezones().empty());
    // The manager ended the connection itself, so no disconnect goes back to it; the client only
    // asks the kernel for the modules again.
    EXPECT_EQ(SentCodes(), (std::vector<WORD>{KernelMessage::AllModules}));
}

TEST_F(DMCommTest, PortsMirrorTheManagerAndEditsGoBackThroughSynchronize) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Sent as 7 then 2, yet the walk below gives 2 then 7: the list is ordered by id, not by
    // arrival.
    FromManager(kPortsAll, Concat({Le32(2), PortBytes(7, "b"), PortBytes(2, "a")}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all ports", "B all ports"}));
    ASSERT_NE(client.PortGetHead(), nullptr);
    EXPECT_EQ(client.PortGetHead()->GetID(), 2u);
    // The walk uses a cursor kept by the client. Past the last port it returns null, and asking
    // again still returns null instead of starting over.
    EXPECT_EQ(client.PortGetNext()->GetID(), 7u);
    EXPECT_EQ(client.PortGetNext(), nullptr);
    EXPECT_EQ(client.PortGetNext(), nullptr);

    // An empty all-records message keeps what is held and still tells "all".
    FromManager(kPortsAll, Le32(0));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all ports", "B all ports"}));
    EXPECT_NE(client.PortFind(7), nullptr);

    // A repeated add updates the held port in place.
    CDMPort* held = client.PortFind(7);
    FromManager(kPortAdd, PortBytes(7, "renamed"));
    // The object is the same one, so a pointer to a held port survives a repeated add and shows
    // the new contents.
    EXPECT_EQ(client.PortFind(7), held);
    EXPECT_EQ(held->GetHostname(), "renamed");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A add port 7 renamed", "B add port 7 renamed"}));

    // Modify and remove of an unknown id: nothing; remove tells while the record is valid.
    FromManager(kPortModify, PortBytes(99, "x"));
    FromManager(kPortRemove, Le32(99));
    EXPECT_TRUE(TakeJournal().empty());
    FromManager(kPortRemove, Le32(2));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A remove port 2 a", "B remove port 2 a"}));
    EXPECT_EQ(client.PortFind(2), nullptr);

    // A damaged modify leaves the port as it was.
    Bytes damaged = PortBytes(7, "broken");
    // With its last three bytes gone the record cannot be read to its end. The reader must throw,
    // and the held port may not keep any of the new host name.
    damaged.erase(damaged.end() - 3, damaged.end());
    ExpectQRVThrow([&] { FromManager(kPortModify, damaged); }, "CDMPortList::ModifyPort()");
    EXPECT_EQ(client.PortFind(7)->GetHostname(), "renamed");
    TakeJournal();

    // Edits: a new port, then nothing for unknown deletes, one remove request for a held port.
    EXPECT_TRUE(TakeSent().empty());
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty()) << "empty queues send nothing";
    // The client queues the new record and returns it to be filled in; nothing is sent until
    // Synchronize, so the fields must be set before that.
    CModifyPort* port = client.PortGetNew();
    port->SetType(kPortTypeTcp);
    port->SetHostname("new");
    client.Synchronize();
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, kPortAdd);
    EXPECT_EQ(sent[0].body, PortBytes(0, "new"));
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty()) << "a port is sent once";
    client.PortDelete(99);
    EXPECT_TRUE(TakeSent().empty());
    // Unlike an added port, a delete request does not wait for Synchronize. It goes out at once,
    // and only for an id that is held.
    client.PortDelete(7);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{kModuleType, kLocal, kPortRemove, Le32(7)}}));
    EXPECT_NE(client.PortFind(7), nullptr) << "the port goes when the manager says so";
}

TEST_F(DMCommTest, DecodersReadTheirSyncPartAndTheTimeBaseAndTakeCommands) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Each decoder is followed directly by its own sync part, and the time base (decoder, offset,
    // zone) stands once after the last. A reader that skipped a sync part would misread everything
    // behind it.
    FromManager(kDecodersAll,
                Concat({Le32(2), DecoderBytes(0x20, "one"), SyncBytes(11), DecoderBytes(0x10, "two"),
                        SyncBytes(22), Le32(0x20), Le32(7200), Le32(5)}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all decoders", "B all decoders"}));
    EXPECT_EQ(client.GetTimebaseDecoder(), 0x20u);
    EXPECT_EQ(client.GetUTCOffset(), 7200);
    EXPECT_EQ(client.GetTimezoneIndex(), 5u);
    ASSERT_NE(client.DecoderFind(0x10), nullptr);
    EXPECT_EQ(client.DecoderFind(0x10)->GetSyncTime(0), 22);
    // Ordered by hardware id: 0x10 comes before 0x20 although it was sent second. Both records
    // carry the same decoder id, so that id cannot be the key.
    EXPECT_EQ(client.DecoderGetHead()->GetName(), "two");
    EXPECT_EQ(client.DecoderGetNext()->GetName(), "one");

    FromManager(kDecoderSync, Concat({Le32(0x20), SyncBytes(33)}));
    // No decoder 0x99 is held, so this sync changes nothing and leaves no line in the journal.
    FromManager(kDecoderSync, Concat({Le32(0x99), SyncBytes(44)}));
    FromManager(kDecoderAdd, DecoderBytes(0x30, "three"));
    FromManager(kDecoderModify, DecoderBytes(0x30, "third"));
    FromManager(kDecoderModify, DecoderBytes(0x99, "unknown"));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A sync decoder 33", "B sync decoder 33",
                                                       "A add decoder three", "B add decoder three",
                                                       "A modify decoder third", "B modify decoder third"}));

    // Two copies of one decoder are both sent, in the order taken; commands only for held ids.
    EXPECT_EQ(client.DecoderGetModify(0x99), nullptr);
    // Each call queues a further copy instead of returning the one already queued. The differing
    // bodies below show that the second name did not overwrite the first.
    client.DecoderGetModify(0x10)->SetName("first copy");
    client.DecoderGetModify(0x10)->SetName("second copy");
    client.DecoderPowerOff(0x99);
    client.DecoderReset(0x99);
    EXPECT_TRUE(TakeSent().empty());
    client.Synchronize();
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, kDecoderModify);
    EXPECT_EQ(Bytes(sent[0].body.begin(), sent[0].body.begin() + 4), Le32(0x10));
    EXPECT_NE(sent[0].body, sent[1].body);
    client.DecoderPowerOff(0x10);
    client.DecoderReset(0x20);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{kModuleType, kLocal, kDecoderPowerOff, Le32(0x10)},
                                             {kModuleType, kLocal, kDecoderReset, Le32(0x20)}}));

    // The operator's zone goes out with the held time-base decoder; the manager's answer counts.
    client.TimebaseSetTimezone(-18000, 12);
    EXPECT_EQ(TakeSent(),
              (std::vector<Sent>{{kModuleType, kLocal, kTimebase,
                                  Concat({Le32(0x20), Le32(static_cast<DWORD>(-18000)), Le32(12)})}}));
    // The answer names no decoder, which is 0xFFFFFFFF and so 4294967295 in the journal. It
    // replaces the 0x20 held until now, even though the request had named it.
    FromManager(kTimebase, Concat({Le32(CDMComm::kNoDecoder), Le32(static_cast<DWORD>(-18000)), Le32(12)}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A timebase 4294967295 -18000 12",
                                                       "B timebase 4294967295 -18000 12"}));
    EXPECT_EQ(client.GetTimebaseDecoder(), CDMComm::kNoDecoder);
}

TEST_F(DMCommTest, ModemsKeepTenPortValuesAndClearTheFirstIntBeforeTheyGo) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::vector<DWORD> twelve;
    for (DWORD i = 1; i <= 12; ++i)
        twelve.push_back(i * 100);
    // Twelve values: ten kept, the rest read past so the next modem still reads right.
    FromManager(kModemsAll, Concat({Le32(2), ModemBytes(4, "", twelve), ModemBytes(5, "box", {9})}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all modems", "B all modems"}));
    CDMSerialServerModem* modem = client.GetModemList().GetRecords().Find(4);
    ASSERT_NE(modem, nullptr);
    // Index 9 is the tenth and last value kept, 10 * 100. Index 10 lies outside and reads as 0,
    // not as the 1100 that was sent.
    EXPECT_EQ(modem->GetPortValue(9), 1000u);
    EXPECT_EQ(modem->GetPortValue(10), 0u);
    EXPECT_EQ(client.GetModemList().GetRecords().Find(5)->GetModel(), "box");

    // No port values: the held ones stay. A repeated add updates in place.
    FromManager(kModemAdd, ModemBytes(4, "renamed", {}));
    EXPECT_EQ(client.GetModemList().GetRecords().Find(4), modem);
    EXPECT_EQ(modem->GetPortValue(0), 100u);
    EXPECT_EQ(modem->GetModel(), "renamed");
    // Modem 77 is not held, so the modify is dropped and does not appear in the journal below.
    FromManager(kModemModify, ModemBytes(77, "x", {}));
    FromManager(kModemRemove, Le32(4));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A add modem 4", "B add modem 4",
                                                       "A remove modem 4 int 0", "B remove modem 4 int 0"}));
    EXPECT_EQ(client.GetModemList().GetRecords().Find(4), nullptr);
}

TEST_F(DMCommTest, TSUsAndTheTrackPictureFollowTheManager) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    CDMTSUList& tsus = client.GetTSUList();
    FromManager(kTSUsAll, Concat({Le32(3), TSUBytes(1, 10), TSUBytes(2, 20), TSUBytes(3, 30)}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all tsus", "B all tsus"}));
    EXPECT_EQ(tsus.GetRecords().GetCount(), 3u);
    EXPECT_EQ(tsus.GetRecords().Find(2)->GetSecondValue(), -2);

    FromManager(kTSUAdd, TSUBytes(2, 21));
    // TSU 9 is unknown and the second removal of TSU 3 finds nothing, so of these four messages
    // only the add and the first removal are told.
    FromManager(kTSUModify, TSUBytes(9, 90));
    FromManager(kTSURemove, Le32(3));
    FromManager(kTSURemove, Le32(3));
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"A add tsu 2", "B add tsu 2", "A remove tsu 30", "B remove tsu 30"}));
    EXPECT_EQ(tsus.GetRecords().Find(2)->GetFirstValue(), 21u);

    FromManager(kTrackPictureGet, Concat({Le32(3), Bytes{1, 2, 3}}));
    FromManager(kDisconnect);
    EXPECT_EQ(tsus.GetRecords().GetCount(), 0u);
    EXPECT_EQ(tsus.GetTrackPicture(), (Bytes{1, 2, 3})) << "the picture outlives Clear";
    // The disconnect made the client ask the kernel for its modules. That message must be taken
    // away, or the exact comparison in Bind would fail.
    TakeSent();
    ASSERT_NO_FATAL_FAILURE(Connect());
    FromManager(kTrackPictureModify, Concat({Le32(1), Bytes{9}}));
    EXPECT_EQ(tsus.GetTrackPicture(), (Bytes{9}));

    // Queued TSUs: new ones first, then changed ones.
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty());
    FromManager(kTSUAdd, TSUBytes(4, 40));
    tsus.GetModify(4)->SetValues(41, -2, 3, 4);
    // Queued after the change to TSU 4 but sent before it, so the sending order comes from the
    // kind of edit and not from when it was made.
    tsus.GetNew()->SetID(5);
    client.Synchronize();
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, kTSUAdd);
    // Only the id was set, so the four values go out as zeros.
    EXPECT_EQ(sent[0].body, Concat({Le32(5), Le32(0), Le32(0), Le32(0), Le32(0)}));
    EXPECT_EQ(sent[1].code, kTSUModify);
    EXPECT_EQ(sent[1].body, TSUBytes(4, 41));
}

TEST_F(DMCommTest, PingBoxesAreKeptByNameAndDecoder) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The key is the name, a fixed part and the low three bytes of the decoder id. The top byte
    // 0xAB does not appear, so ids that differ only there give the same key.
    EXPECT_EQ(CDMComm::PingBoxKey("PB1", 0xAB123456), "PB102-5A-3C-12-34-56");
    FromManager(kPingBoxesAll,
                Concat({Le32(2), PingBoxBytes("PB1", 0x123456, 5), PingBoxBytes("PB1", 0x654321, 6)}));
    // Both held boxes are called PB1; the decoder id decides that only the second one changes. PB2
    // on the same decoder is not yet held, so its modify is ignored, while the add after it makes
    // a third box.
    FromManager(kPingBoxModify, PingBoxBytes("PB1", 0x654321, 60));
    FromManager(kPingBoxModify, PingBoxBytes("PB2", 0x654321, 70));
    FromManager(kPingBoxAdd, PingBoxBytes("PB2", 0x1, 1));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A all ping boxes", "B all ping boxes",
                                                       "A modify ping box PB1 60", "B modify ping box PB1 60",
                                                       "A add ping box PB2", "B add ping box PB2"}));
    const auto& boxes = client.GetPingBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    const CDMPingBox& box = *boxes.at("PB102-5A-3C-12-34-56");
    EXPECT_EQ(box.GetCode(), "PB1");
    EXPECT_EQ(box.GetDecoderID(), 0x123456u);
    EXPECT_EQ(box.GetClockTime(), 1000);
    EXPECT_EQ(box.GetTemperature(), 25);
    EXPECT_EQ(box.GetCount(), 99u);
    EXPECT_EQ(box.GetAct(), 1);
}

TEST_F(DMCommTest, WarningsAccumulateTheLogIsReplacedStatusAndDisplayArePassedOn) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const Bytes all = Concat({Le32(2), WarningBytes(1, 5, "one"), WarningBytes(2, 0, "two")});
    FromManager(kWarningsAll, all);
    // The same message again is appended, not merged: two and two, and one from the single add,
    // make the five checked below.
    FromManager(kWarningsAll, all);
    FromManager(kWarningAdd, WarningBytes(3, 0, "three"));
    ASSERT_EQ(client.GetWarnings().size(), 5u);
    EXPECT_EQ(client.GetWarnings()[0]->GetDecoderID(), 5u);
    EXPECT_EQ(client.GetWarnings()[4]->GetKind(), 3);

    FromManager(kLog, Concat({Le32(2), Text("a"), Text("b")}));
    FromManager(kLog, Concat({Le32(1), Text("c")}));
    EXPECT_EQ(client.GetLogLines(), (std::vector<std::string>{"c"}));

    // A status with temperature 0 shows 0, not the initial 200.
    FromManager(kStatusAdd,
                Concat({Le32(0x123456), Le16(3), Byte(1), Byte(0), Byte(1), Byte(12), Byte(7), Byte(9)}));
    FromManager(kDecoderDisplay, Concat({Le32(4), Le32(2), Bytes{1, 2}}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 "A all warnings", "B all warnings", "A all warnings", "B all warnings",
                                 "A add warning three", "B add warning three", "A log", "B log", "A log",
                                 "B log", "A status 0", "B status 0", "A display 4 2", "B display 4 2"}));
    // A new status starts at 200, so the 0 in the journal must have been read from the message.
    EXPECT_EQ(CDMStatus().GetTemperature(), 200);
}

// The server's clock moved to its time base decoder's: the program's kernel is asked to follow
// it at once (its time synchronisation); no other warning asks.
TEST_F(DMCommTest, AClockDifferenceWarningAsksTheKernelToFollowTheServersClock) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Both warnings have kind 0 and decoder 0, so only the text can decide whether the kernel is
    // asked.
    FromManager(kWarningAdd, WarningBytes(0, 0, "10:00:00 - =====> Sync at: 10:00:00.000"));
    EXPECT_TRUE(TakeSent().empty());
    FromManager(kWarningAdd,
                WarningBytes(0, 0, "10:00:00 - Computer clock out of sync: 4093223\t ComputerTime: 1"));
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{kKernelModuleType, 0, KernelMessage::TimerEvent, {}}}));
    // The warning that triggers the request is still kept in the list like the other one.
    EXPECT_EQ(client.GetWarnings().size(), 2u);
}

TEST_F(DMCommTest, RawPassingsGetTheirTimeOfDayAndChosenPassingsAreAskedForOnce) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    FromManager(kPassingsAdd, Concat({Le32(0xFFFFFFFF), Le32(0)}));
    // Time of day is clock time plus offset: 1000 + 500 gives 8@1500, and 2000 + 0 gives 9@2000.
    FromManager(kPassingsAdd, Concat({Le32(0xFFFFFFFF), Le32(2), PassingBytes(8, 0x11, 1, 1000, 500),
                                      PassingBytes(9, 0x11, 2, 2000, 0)}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A passings", "B passings", "A passings 8@1500 9@2000",
                                                       "B passings 8@1500 9@2000"}));

    // Offered passings; one is chosen.
    FromManager(kRestoredPassingsAll,
                Concat({Le32(3), PassingBytes(1, 0x05123456, 40, 1, 0), PassingBytes(2, 0x05123456, 41, 2, 0),
                        PassingBytes(3, 0x22, 7, 3, 0)}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A restored passings", "B restored passings"}));
    ASSERT_EQ(client.GetRestoredPassings().size(), 3u);
    // The pointers are taken before anything is chosen, because choosing a passing takes it off
    // the offer and shifts the indexes of those behind it.
    const CBasePassing* second = client.GetRestoredPassings()[1].get();
    const CBasePassing* third = client.GetRestoredPassings()[2].get();
    // The third is chosen before the second on purpose: the request has to list them in the order
    // of choosing, not in the order of the offer.
    client.RestorePassing(third);
    client.RestorePassing(second);
    client.RestorePassing(second);  // no longer on offer: nothing
    CBasePassing stranger(99);
    client.RestorePassing(&stranger);
    EXPECT_EQ(client.GetRestoredPassings().size(), 1u);
    ASSERT_EQ(client.GetChosenPassings().size(), 2u);

    client.Synchronize();
    // The count, then decoder and decoder passing number for each: 7 and 41, not the passing ids 3
    // and 2. The decoder id is cut to its low three bytes, so 0x05123456 is sent as 0x123456.
    EXPECT_EQ(TakeSent(),
              (std::vector<Sent>{{kModuleType, kLocal, kRestorePassings,
                                  Concat({Le32(2), Le32(0x22), Le32(7), Le32(0x123456), Le32(41)})}}));
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty()) << "a chosen passing is asked for once";

    // The journal prints in decimal, so decoder 0x22 appears as 34.
    FromManager(kRestoreStatus, Concat({Le32(0x22), Le32(20), Le32(40)}));
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"A restore status 34 20/40", "B restore status 34 20/40"}));
    // An empty offer empties both lists and tells nobody.
    client.RestorePassing(client.GetRestoredPassings()[0].get());
    FromManager(kRestoredPassingsAll, Le32(0));
    EXPECT_TRUE(client.GetRestoredPassings().empty());
    EXPECT_TRUE(client.GetChosenPassings().empty());
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(DMCommTest, CallbacksThatUnregisterDuringABroadcastNeitherSkipNorRepeatOthers) {
    LogCallback c("C", &journal);
    client.AddCallback(&c);
    client.AddCallback(&a);  // registered already: once
    // A leaves from its own notification; B and C are still told in that pass.
    a.onDisconnect = [&] { client.RemoveCallback(&a); };
    ASSERT_NO_FATAL_FAILURE(Connect());
    FromManager(kDisconnect);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A disconnect", "B disconnect", "C disconnect"}));
    // A is gone for good after the pass and B has moved to the head, while the order of the
    // remaining callbacks is unchanged.
    EXPECT_EQ(client.CallbackGetHead(), &b);
    EXPECT_EQ(client.CallbackGetNext(), &c);
    EXPECT_EQ(client.CallbackGetNext(), nullptr);
    // C is a local of this test and is destroyed before the fixture's client, so it has to leave
    // the list here. Removing it a second time must do nothing.
    client.RemoveCallback(&c);
    client.RemoveCallback(&c);
}

}  // namespace dmcomm_test
