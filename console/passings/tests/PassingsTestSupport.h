// The passings area's tests: a result-manager client fed message by message as its result
// manager would (the data set with the run's competitors, the run's lap rows, the results view),
// recording what it sends back; lap rows written from their wire fields.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/TarvexPackage.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/tests/FakeModule.h"
#include "platform/tests/TempFolder.h"

namespace passingstest {

using datatest::kGroupID;
using datatest::kRunID;

// Times here count microseconds, so kTen + 5 * kSecond + 250 * kMs is 10:00:05.250.
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kMs = 1000;
// 10:00:00 on a day in 2026, local seconds since 1970.
constexpr QRVTIME kTen = (INT64{20440} * 86400 + 10 * 3600) * kSecond;
constexpr DWORD kDefaultRun = 0x40000001;

// The run's competitors: two with numbers, one placeholder of a lone transponder.
constexpr DWORD kSmith = 7;
constexpr DWORD kJones = 8;
constexpr DWORD kPlaceholder = 9;

inline DWORD Kind(int kind) {
    return static_cast<DWORD>(kind) << SLapRowWire::kKindShift;
}
// The colour starts at bit 16 and the kind at bit 19, so a colour above 7 would spill into the
// kind. Flag(1, 2) sets 0x10000 and 0x100000 beside the row kind.
inline DWORD Flag(int colour, int kind) {
    return Kind(SLapRowWire::kRowFlag) | static_cast<DWORD>(colour) << 16 | static_cast<DWORD>(kind) << 19;
}
// A passing under a flag of that colour (and kind).
inline DWORD Under(int colour, int kind = 0, int rowKind = 0) {
    // Same colour and kind bits as Flag(), but the row kind is the caller's; left at 0, it adds no
    // bits.
    return Kind(rowKind) | static_cast<DWORD>(colour) << 16 | static_cast<DWORD>(kind) << 19;
}

// Tests fill this with designated initializers, which must name the fields in the order declared
// here. What is left out describes a passing under colour 1 with no competitor, transponder or lap
// time.
struct Lap {
    DWORD id = QRV_NO_ID;
    QRVTIME time = QRVTIME_NONE;
    DWORD flags = Under(1);
    DWORD competitor = QRV_NO_ID;
    DWORD transponder = 0;
    WORD lap = 0;
    WORD leadLap = 0;
    QRVTIME lapTime = QRVTIME_NONE;
    WORD hits = 30;
};

inline Bytes Record(const Lap& lap) {
    SLapRowWire wire;
    wire.passingId = static_cast<int>(lap.id);
    wire.competitorId = static_cast<int>(lap.competitor);
    wire.transponder = lap.transponder;
    wire.flags = lap.flags;
    wire.passingTime = lap.time;
    wire.lap = lap.lap;
    wire.leadLap = lap.leadLap;
    wire.lapTime = lap.lapTime;
    // Elapsed time is measured from kTen, whatever flag rows the test has loaded: a row at kTen +
    // 5 * kSecond gets 5,000,000. A row without a time must skip the subtraction, or the marker
    // would turn into an ordinary number.
    wire.elapsedTime = lap.time == QRVTIME_NONE ? QRVTIME_NONE : lap.time - kTen;
    wire.hits = lap.hits;
    wire.strength = 100;
    wire.noise = 5;
    return clienttest::Written([&](CKXBuffer& b) { wire.ToMessage(b); });
}

// The run, the number of rows, then the records end to end. An empty list is still a valid body
// with a count of 0.
inline Bytes RowList(const std::vector<Lap>& laps, DWORD runId = kRunID) {
    Bytes all = Concat({Le32(runId), Le32(static_cast<DWORD>(laps.size()))});
    for (const Lap& lap : laps) {
        Bytes one = Record(lap);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

class ClientFixture : public ::testing::Test {
protected:
    // Before any window a derived fixture holds.
    ClientFixture() { consoletest::TestApplication(); }
    // Derived fixtures call this first: it registers the package and profile before the client is
    // fed, then brings up the link, the data set and the views in that order.
    void SetUp() override {
        consoletest::TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>((m_profileFolder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(m_profile.get());
        client.OnInitialize(1);
        // The final 1 reports the result manager as present; tests pass 0 there to drop the link.
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        clienttest::DataSetFields fields;
        fields.runType = RunType();
        fields.runFlags = RunFlags();
        fields.runCompetitors = {{.id = kSmith, .registration = "S-7", .lastName = "Smith", .number = "7"},
                                 {.id = kJones, .registration = "J-12", .lastName = "Jones", .number = "12"},
                                 {.id = kPlaceholder, .transponders = {3333}}};
        FromServer(DataMessage::kGetAll, clienttest::DataSet(fields));
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Results"}));
        // Discards what the client sent while connecting, so a test sees only the messages it
        // causes itself.
        TakeSent();
    }
    // The registered pointers are cleared while the members they point to still exist.
    void TearDown() override {
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }
    // SetUp() asks for these, so a derived fixture can override them to get another kind of run.
    virtual BYTE RunType() const { return 2; }
    virtual WORD RunFlags() const { return 0; }

    // The message carries the same module and process ids that SetUp() announced, and is processed
    // before this returns.
    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    std::vector<clienttest::Sent> TakeSent() {
        return clienttest::TakeSentTo(module.operations.sent, viewfeed::Feed::kResultManager);
    }
    // The run's rows, as the server answers the first observer.
    void LoadRows(const std::vector<Lap>& laps) { FromServer(LapRowMessage::kLapViewAttach, RowList(laps)); }
    // A single added row follows the run id directly, with no count, unlike RowList().
    void AddRow(const Lap& lap) {
        FromServer(LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), Record(lap)}));
    }
    void ModifyRows(const std::vector<Lap>& laps) {
        FromServer(LapRowMessage::kLapRowsModify, RowList(laps));
    }
    // Name and flags are both sent on each call, so leaving out the name sets it back to "Race".
    void ModifyRun(DWORD id, WORD flags, const std::string& name = "Race") {
        FromServer(DataMessage::kRunModify, clienttest::RunBytes(id, kGroupID, name, flags, {}, RunType()));
    }
    CRun* Run() { return client.RunFind(kRunID); }
    // The modified rows of the last 0x8002 the client sent, by id and time of day.
    std::vector<std::pair<DWORD, QRVTIME>> SentModifications() {
        // Rows of all matching messages are gathered in the order sent. TakeSent() empties the
        // record, so messages with other codes are dropped too and a second call returns only
        // newer rows.
        std::vector<std::pair<DWORD, QRVTIME>> rows;
        for (const clienttest::Sent& sent : TakeSent()) {
            if (sent.code != LapRowMessage::kLapRowsModify)
                continue;
            CKXGrowBuffer buffer(256);
            buffer.WriteBytes(sent.body.data(), static_cast<DWORD>(sent.body.size()));
            // Back to the start, since the bytes just written are now read.
            buffer.Reset();
            DWORD runId = 0;
            buffer >> runId;
            const DWORD count = SLapRowWire::ReadCount(buffer);
            for (DWORD i = 0; i < count; ++i) {
                SLapRowWire wire;
                wire.FromMessage(buffer);
                rows.emplace_back(static_cast<DWORD>(wire.passingId), wire.passingTime);
            }
        }
        return rows;
    }

    CTarvexPackage m_package;
    TempFolder m_profileFolder;
    std::unique_ptr<CProfile> m_profile;
    FakeHostModule module;
    // Takes the module's address, so the module is declared before it and destroyed after it.
    CRMComm client{&module};
    viewfeed::Feed feed{client};
};

}  // namespace passingstest
