// The scoreboard monitors driven without a server: a real result-manager client on a recording
// container is fed the server's view and lap-row messages (the two results views of the race
// monitor with the positions the test gives, the run's lap rows), and a recording host stands
// for the datafeed module. Each Start makes everything afresh.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/DataCodes.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/KXBuffer.h"
#include "server/datafeed/KelsantHost.h"
#include "server/datafeed/KelsantPassings.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/OutputStream.h"
#include "server/datafeed/tests/DatafeedTestSupport.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace kelsanttest {

using namespace clienttest;
using datatest::kRunID;

inline constexpr WORD kResultManager = 5;
inline constexpr DWORD kResultManagerProcess = 0x4242;
inline constexpr DWORD kNone = 0xFFFFFFFF;
inline constexpr QRVTIME kSecond = 1000000;

// The recording host that also tells the records sent since the last Take, each as its letters
// and first field ("G1", "SR2"), "J" for a passing.
class LetterHost : public RecordingHost {
public:
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        for (const Record& record : records) {
            const std::string& text = record.text;
            const size_t comma = text.find(',');
            const size_t next = text.find(',', comma + 1);
            std::string letters = text.substr(1, comma - 1);
            taken.push_back(letters == "J" ? letters : letters + text.substr(comma + 1, next - comma - 1));
        }
        records.clear();
        return taken;
    }
};
// A row of the race view.
struct RaceLine {
    DWORD id;
    WORD pos;
    std::string number;
    int laps = 0;
    QRVTIME total = QRVTIME_NONE;
    QRVTIME last = QRVTIME_NONE;
    double speed = 0.0;
};
// A row of the best-lap view.
struct BestLine {
    DWORD id;
    WORD pos;
    std::string number;
    int inLap = 0;
    QRVTIME best = QRVTIME_NONE;
    double speed = 0.0;
};

inline CViewCell Cell(BYTE type) {
    CViewCell cell;
    cell.type = type;
    return cell;
}
inline CViewCell Integer(int value) {
    CViewCell cell = Cell(kColumnInteger);
    cell.number = static_cast<DWORD>(value);
    return cell;
}
inline CViewCell Real(double value) {
    CViewCell cell = Cell(kColumnDouble);
    cell.real = value;
    return cell;
}

inline const std::vector<CVGColumn> kRaceColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 35, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 35, kAlignRight},
    {kColumnTime, "Last", "lgHeader_LastTm", 85, kAlignRight},
    {kColumnDouble, "Speed", "lgHeader_LastSpd", 80, kAlignRight},
    {kColumnInteger, "Laps", "lgHeader_Laps", 40, kAlignRight},
    {kColumnTime, "Total", "lgHeader_TotalTm", 75, kAlignRight},
};
inline const std::vector<CVGColumn> kBestLapColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 35, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 35, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 85, kAlignRight},
    {kColumnDouble, "Speed", "lgHeader_BestSpd", 80, kAlignRight},
    {kColumnInteger, "In lap", "lgHeader_In_Lap", 50, kAlignRight},
};

inline std::vector<CViewCell> Cells(const RaceLine& line) {
    return {viewfeed::Number(line.pos), viewfeed::Text(line.number), viewfeed::Time(line.last),
            Real(line.speed),           Integer(line.laps),          viewfeed::Time(line.total)};
}
inline std::vector<CViewCell> Cells(const BestLine& line) {
    return {viewfeed::Number(line.pos), viewfeed::Text(line.number), viewfeed::Time(line.best),
            Real(line.speed), Integer(line.inLap)};
}

struct LapRow {
    DWORD id;
    DWORD kind = 0;
    DWORD competitor = kNone;
    QRVTIME time = QRVTIME_NONE;
    QRVTIME lapTime = QRVTIME_NONE;
    QRVTIME elapsed = QRVTIME_NONE;
};

inline Bytes LapRecord(const LapRow& row) {
    SLapRowWire wire;
    wire.passingId = static_cast<int>(row.id);
    wire.competitorId = static_cast<int>(row.competitor);
    wire.flags = row.kind << SLapRowWire::kKindShift;
    wire.passingTime = row.time;
    wire.lapTime = row.lapTime;
    wire.elapsedTime = row.elapsed;
    return Written([&](CKXBuffer& b) { wire.ToMessage(b); });
}

class KelsantMonitorTest : public ::testing::Test {
protected:
    // The client connected with the data of a run with `runFlags`, the output stream with $SP,
    // $SR and the number of lines as given, the race monitor following the run.
    void Start(WORD runFlags = kRunFlagRunning, int sendSP = 0, int sendSR = 0, int lines = 75) {
        rig.reset();
        rig = std::make_unique<Rig>();
        CRMComm& client = rig->client;
        client.OnInitialize(0);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(
            DataMessage::kGetAll,
            DataSet({.runCompetitors = {{.id = 12, .registration = "12"}, {.id = 17, .registration = "17"}},
                     .runFlags = runFlags,
                     .runType = 1}));
        FromServer(ViewMessage::kViewsAll, ViewNames({"lgView_Results"}));
        CScoreboardSettings settings;
        settings.sendSP = sendSP;
        settings.sendSR = sendSR;
        settings.numberOfLines = lines;
        CKXGrowBuffer body(64);
        settings.SettingsToMessage(body);
        body.Reset();
        rig->stream.MessageToSettings(body);
        rig->race.SetOutputStream(&rig->stream);
        rig->race.OnConnect(kRunID);
        ASSERT_NE(rig->race.GetRaceView(), nullptr);
        ASSERT_NE(rig->race.GetBestLapView(), nullptr);
        ASSERT_NE(rig->race.GetRaceView(), rig->race.GetBestLapView());
        Structure(rig->race.GetBestLapView(), kBestLapColumns);
        Structure(rig->race.GetRaceView(), kRaceColumns);
    }

    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        rig->client.ProcessMessage(*message);
    }
    void Structure(const CRMView* view, const std::vector<CVGColumn>& columns) {
        FromServer(ViewMessage::kViewAttach,
                   Written([&](CKXBuffer& b) { ViewStructureToMessage(b, view->GetID(), columns); }));
    }
    template <class Line>
    void Rows(WORD code, const CRMView* view, const std::vector<Line>& lines) {
        FromServer(code, Written([&](CKXBuffer& b) {
                       ViewRowsHeadToMessage(b, view->GetID(), {}, static_cast<DWORD>(lines.size()));
                       for (const Line& line : lines) {
                           ViewRowHeadToMessage(b, line.id, 1, line.pos);
                           for (const CViewCell& cell : Cells(line))
                               viewfeed::WriteCell(b, cell);
                       }
                   }));
    }
    void Race(WORD code, const std::vector<RaceLine>& lines) { Rows(code, rig->race.GetRaceView(), lines); }
    void Best(WORD code, const std::vector<BestLine>& lines) {
        Rows(code, rig->race.GetBestLapView(), lines);
    }
    // Both views with all their rows; the lines of the first tick taken.
    void Field(const std::vector<RaceLine>& raceLines, const std::vector<BestLine>& bestLines) {
        Race(ViewMessage::kRowsAll, raceLines);
        Best(ViewMessage::kRowsAll, bestLines);
        rig->race.OnTimer();
        rig->host.Take();
    }
    std::vector<WORD> SentCodes() {
        std::vector<WORD> codes;
        for (const auto& message : rig->module.operations.sent)
            codes.push_back(message->GetCode());
        rig->module.operations.sent.clear();
        return codes;
    }

    // Everything a case needs, made afresh by Start; the monitors go before the client.
    struct Rig {
        FakeHostModule module;
        CRMComm client{&module};
        datafeedtest::RecordingLog log;
        COutputStream stream{log};
        LetterHost host;
        CKelsantRaceQual race{&host, &client};
        CKelsantPassings passings{&host, &client, &race};
    };
    std::unique_ptr<Rig> rig;
};

using Records = std::vector<std::string>;

// A record's letters and fields as a strict reader splits them: commas outside double quotes.
inline std::vector<std::string> Fields(const std::string& record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : record.substr(0, record.size() - 2)) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace kelsanttest
