// What the result charts' tests and the chart demonstration share: a result-manager client with a
// recording module that takes the server's messages from the test: the complete data set (a run
// of the group with its competitors), the structure and rows of the run's result view, and the
// lap rows of the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

namespace charttest {

using clienttest::CompetitorFields;
using clienttest::DataSetFields;
using datatest::kRunID;

inline constexpr WORD kResultManager = 5;
inline constexpr DWORD kResultManagerProcess = 0x4242;
inline constexpr QRVTIME kSecond = 1000000;
// 10:00:00 on a day in 2026, as a time of day of the result rows.
inline constexpr QRVTIME kTen = (1780000000LL / 86400 * 86400 + 10 * 3600) * kSecond;

// A row of the run's result view, as the charts read it.
struct ResultRow {
    DWORD competitor = 0;
    DWORD position = 0xFFFFFFFF;
    DWORD marker = 0;
    QRVTIME lastLap = QRVTIME_NONE;
    QRVTIME timeOfDay = QRVTIME_NONE;
    DWORD flags = 0;
};

// The result view's columns in the server's order, as far as the chart reads them.
inline const std::vector<CVGColumn>& ResultColumns() {
    static const std::vector<CVGColumn> columns = {
        {kColumnDWord, "Pos", "lgHeader_Pos", 35, kAlignRight},
        {kColumnDWord, "", "lgHeader_Marker", 0, kAlignRight},
        {kColumnTime, "Last", "lgHeader_LastTm", 85, kAlignRight},
        {kColumnTime, "Time of Day", "lgHeader_TimeOfDay", 75, kAlignRight},
        {kColumnDWord, "Flags", "lgHeader_RMFlags", 150, kAlignLeft},
    };
    return columns;
}

// A lap row as the server streams it.
struct LapRow {
    DWORD id = 0xFFFFFFFF;
    QRVTIME time = QRVTIME_NONE;
    DWORD flags = 0;
    DWORD competitor = 0xFFFFFFFF;
    WORD lap = 0;
    WORD leadLap = 0;
    QRVTIME photocell = QRVTIME_NONE;
};

inline constexpr DWORD kManualRow = 3 << 2;
inline constexpr DWORD kPhotocellRow = 1 << 2;
inline DWORD FlagRow(DWORD colour, DWORD kind) {
    return 4 << 2 | colour << 16 | kind << 19;
}

class ChartClient {
public:
    // Connected, with the complete data set and the view names.
    explicit ChartClient(const DataSetFields& fields) {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, clienttest::DataSet(fields));
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Results"}));
        module.operations.sent.clear();
    }

    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }

    // The run's shared result view (the one a chart attached to).
    CRMView* ResultsView() {
        for (const auto& [id, view] : client.GetViews())
            if (view->GetName() == "lgView_Results")
                return view.get();
        return nullptr;
    }
    void ResultStructure() {
        CRMView* view = ResultsView();
        FromServer(ViewMessage::kViewAttach, clienttest::Written([&](CKXBuffer& b) {
                       ViewStructureToMessage(b, view->GetID(), ResultColumns());
                   }));
    }
    void ResultRows(WORD code, const std::vector<ResultRow>& rows) {
        CRMView* view = ResultsView();
        FromServer(code, clienttest::Written([&](CKXBuffer& b) {
                       ViewRowsHeadToMessage(b, view->GetID(), {}, static_cast<DWORD>(rows.size()));
                       for (const ResultRow& row : rows) {
                           ViewRowHeadToMessage(b, row.competitor, 0, 0);
                           ViewCell::WriteDWord(b, row.position, 0);
                           ViewCell::WriteDWord(b, row.marker, 0);
                           ViewCell::WriteTime(b, row.lastLap, 0);
                           ViewCell::WriteTime(b, row.timeOfDay, 0);
                           ViewCell::WriteDWord(b, row.flags, 0);
                       }
                   }));
    }

    static Bytes LapRecord(const LapRow& row) {
        SLapRowWire wire;
        wire.passingId = static_cast<int>(row.id);
        wire.competitorId = static_cast<int>(row.competitor);
        wire.flags = row.flags;
        wire.passingTime = row.time;
        wire.photocellTime = row.photocell;
        wire.lap = row.lap;
        wire.leadLap = row.leadLap;
        wire.lapTime = 0;
        return clienttest::Written([&](CKXBuffer& b) { wire.ToMessage(b); });
    }
    // Every lap row of the run (the answer to the lap view's attach).
    void AllLapRows(const std::vector<LapRow>& rows) {
        Bytes all = Concat({Le32(kRunID), Le32(static_cast<DWORD>(rows.size()))});
        for (const LapRow& row : rows) {
            Bytes one = LapRecord(row);
            all.insert(all.end(), one.begin(), one.end());
        }
        FromServer(LapRowMessage::kLapViewAttach, all);
    }
    void AddLapRow(const LapRow& row) {
        FromServer(LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), LapRecord(row)}));
    }
    void ModifyLapRows(const std::vector<LapRow>& rows) {
        Bytes all = Concat({Le32(kRunID), Le32(static_cast<DWORD>(rows.size()))});
        for (const LapRow& row : rows) {
            Bytes one = LapRecord(row);
            all.insert(all.end(), one.begin(), one.end());
        }
        FromServer(LapRowMessage::kLapRowsModify, all);
    }

    FakeHostModule module;
    CRMComm client{&module};
};

// Competitors numbered as given, ids 1, 2, 3... in order.
inline std::vector<CompetitorFields> Numbered(const std::vector<std::string>& numbers) {
    std::vector<CompetitorFields> competitors;
    for (size_t i = 0; i < numbers.size(); ++i) {
        CompetitorFields fields;
        fields.id = static_cast<DWORD>(i + 1);
        fields.registration = "R" + numbers[i];
        fields.lastName = "Driver " + numbers[i];
        fields.number = numbers[i];
        competitors.push_back(fields);
    }
    return competitors;
}

}  // namespace charttest
