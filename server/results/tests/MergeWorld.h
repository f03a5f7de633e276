// A mirror of the result manager for merge tests: the harness's track and event with the runs a
// case defines, merges added and modified as the data manager sends them, passings delivered per
// run, the merge's continue messages handed back, and what the merge sent to the data manager
// read back (the rows of its 83, its record of its 82) or echoed as the data manager's broadcast.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"
#include "server/results/MergeTable.h"
#include "server/results/RMMessage.h"
#include "server/results/tests/RaceHarness.h"

namespace mergetest {

using namespace racetest;

inline constexpr DWORD kRun1 = 0x40000001;
inline constexpr DWORD kRun2 = 0x40000002;
inline constexpr DWORD kNoTrackRun = 0x40000003;
inline constexpr DWORD kSourceMerge = 0x20000005;
inline constexpr DWORD kMerge = 0x20000001;
inline constexpr int kGreen = CLapRow::kGreen;

inline QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * static_cast<double>(kSecond));
}

inline CModifyCompetitor Competitor(DWORD id, const std::string& registration, double points = 0,
                                    BYTE status = 0, BYTE flags = 0) {
    CModifyCompetitor competitor = Driver(id);
    competitor.SetCarRegistration(registration);
    competitor.SetPoints(points);
    competitor.SetStatus(status);
    competitor.SetFlags(flags);
    return competitor;
}

struct RunDefinition {
    DWORD id;
    DWORD eventId;
    std::vector<CModifyCompetitor> competitors;
    std::string name;
    std::string shortName;
};

// The complete data set: the harness's track and event, and the runs given.
inline std::unique_ptr<CMessage> World(const std::vector<RunDefinition>& runs) {
    auto message = FromDataManager(DataMessage::kGetAll);
    CKXBuffer& body = *message;
    WriteTrackAndEvent(body, 1000.0, 0);
    body << static_cast<DWORD>(runs.size());
    for (const RunDefinition& definition : runs) {
        CModifyRun run;
        run.SetID(definition.id);
        run.SetName(definition.name);
        run.SetShortName(definition.shortName);
        run.SetEventID(definition.eventId);
        run.SetFlags(kRunFlagCountDuringYellow | kRunFlagStartOnGreen);
        run.SetRunType(kRunTypeRace);
        run.RunToMessage(body);
        body << DWORD{0};
        body << static_cast<int>(definition.competitors.size());
        for (const CModifyCompetitor& competitor : definition.competitors)
            competitor.CompetitorToMessage(body);
        body << DWORD{0};
    }
    body << DWORD{0} << DWORD{0} << DWORD{0};
    message->Reset();
    return message;
}

class MergeWorld {
public:
    explicit MergeWorld(const std::vector<RunDefinition>& runs) {
        m_comm = std::make_unique<CRMDataComm>(services, &m_callback);
        m_comm->ProcessMessage(*World(runs));
        m_matrix.LoadDefault();
        for (const RunDefinition& run : runs)
            Table(run.id)->SetTheMatrix(&m_matrix);
        // The data manager accepted the mirror: its edits go out at once.
        Data().OnConnect();
        Sent().clear();
    }

    CData& Data() { return *m_comm->GetData(); }
    std::vector<std::unique_ptr<CMessage>>& Sent() { return services.module.operations.sent; }
    CMergeTable* Merge(DWORD id) { return dynamic_cast<CMergeTable*>(Data().GetMerges().Find(id)); }
    CResultTable* Table(DWORD id) { return dynamic_cast<CResultTable*>(Data().GetRuns().Find(id)); }

    // The data manager adds a merge (81).
    void AddMerge(DWORD id, BYTE kind, BYTE flags, const std::string& xml) {
        CModifyMerge merge;
        merge.SetID(id);
        merge.SetEventID(kEventID);
        merge.SetMergeKind(kind);
        merge.SetFlags(flags);
        merge.GetSettings().Add("XML", xml);
        auto message = FromDataManager(DataMessage::kMergeAdd);
        merge.MergeToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // The data manager stores a modification of the merge's flags (82).
    void ModifyFlags(DWORD id, BYTE flags) {
        CModifyMerge merge;
        merge = *Data().GetMerges().Find(id);
        merge.SetFlags(flags);
        auto message = FromDataManager(DataMessage::kMergeModify);
        merge.MergeToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // The data manager adds stored rows to a merge (83).
    void AddRows(DWORD mergeId, std::vector<std::unique_ptr<CModifyMergeRow>> rows) {
        auto message = FromDataManager(DataMessage::kMergeRowsAdd);
        *message << mergeId << static_cast<int>(rows.size());
        DWORD rowId = 1;
        for (auto& row : rows) {
            row->SetID(rowId++);
            row->MergeRowToMessage(*message);
        }
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    void DeliverPassings(DWORD runId, const std::vector<CModifyPassing>& passings) {
        auto message = FromDataManager(DataMessage::kPassingsAll);
        *message << runId << static_cast<DWORD>(passings.size());
        for (const CModifyPassing& passing : passings)
            passing.PassingToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // Hands every continue message posted so far to the merge, as the module does; the count.
    int ProcessContinues() {
        std::vector<std::unique_ptr<CMessage>> continues;
        auto& sent = Sent();
        for (auto it = sent.begin(); it != sent.end();) {
            if ((*it)->GetCode() == RMMessage::kContinueMerge) {
                continues.push_back(std::move(*it));
                it = sent.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& message : continues) {
            DWORD mergeId = 0;
            *message >> mergeId;
            if (CMergeTable* merge = Merge(mergeId))
                merge->OnContinueMerge(*message);
        }
        return static_cast<int>(continues.size());
    }
    // The messages of that code sent to the data manager.
    std::vector<CMessage*> SentWith(WORD code) {
        std::vector<CMessage*> found;
        for (auto& message : Sent())
            if (message->GetCode() == code)
                found.push_back(message.get());
        return found;
    }
    // The rows of the one 83 sent.
    std::vector<std::unique_ptr<CBaseMergeRow>> SentRows() {
        std::vector<std::unique_ptr<CBaseMergeRow>> rows;
        const auto messages = SentWith(DataMessage::kMergeRowsAdd);
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1)
            return rows;
        CMessage& message = *messages.front();
        message.Reset();
        DWORD mergeId = 0;
        DWORD count = 0;
        message >> mergeId >> count;
        for (DWORD i = 0; i < count; ++i) {
            DWORD rowId = 0;
            message >> rowId;
            auto row = std::make_unique<CBaseMergeRow>();
            row->MessageToMergeRow(message);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // The merge record of the one 82 sent.
    std::unique_ptr<CModifyMerge> SentRecord() {
        auto record = std::make_unique<CModifyMerge>();
        const auto messages = SentWith(DataMessage::kMergeModify);
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1)
            return record;
        CMessage& message = *messages.front();
        message.Reset();
        DWORD id = 0;
        message >> id;
        record->SetID(id);
        record->MessageToMerge(message);
        return record;
    }

    // The data manager stores what the merge sent and broadcasts it back: the record (82) and
    // the rows (83, numbered from 1). What was sent is forgotten.
    // `between` runs after the record and before the rows.
    void EchoCalculation(DWORD mergeId, const std::function<void()>& between = nullptr) {
        std::unique_ptr<CModifyMerge> record = SentRecord();
        std::vector<std::unique_ptr<CModifyMergeRow>> rows;
        for (const auto& sent : SentRows()) {
            auto row = std::make_unique<CModifyMergeRow>();
            *row = *sent;
            rows.push_back(std::move(row));
        }
        Sent().clear();
        auto message = FromDataManager(DataMessage::kMergeModify);
        record->SetID(mergeId);
        record->MergeToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
        if (between)
            between();
        AddRows(mergeId, std::move(rows));
    }
    // Any message of the data manager, as the mirror receives it.
    void Process(CMessage& message) { m_comm->ProcessMessage(message); }

    HarnessServices services;

private:
    QuietCallback m_callback;
    CTheMatrix m_matrix;
    std::unique_ptr<CRMDataComm> m_comm;
};

inline std::vector<RunDefinition> TwoRaces() {
    return {{kRun1,
             kEventID,
             {Competitor(1, "R1", 10), Competitor(2, "R2", 8), Competitor(3, "R3", 0, 0, kCompetitorHidden),
              Competitor(4, "R4", 6, 4)},
             "Heat",
             ""},
            {kRun2, kEventID, {Competitor(11, "R1", 5), Competitor(12, "R2", 7)}, "Heat", ""},
            {kNoTrackRun, 0x80000099, {Competitor(21, "R1", 1)}, "Heat", ""}};
}

inline std::vector<CModifyPassing> Run1Passings() {
    return {Flag(1, At(0), kGreen), Passing(2, 1, At(60)),  Passing(3, 2, At(62)),  Passing(4, 3, At(50)),
            Passing(5, 1, At(120)), Passing(6, 2, At(125)), Passing(7, 1, At(180)), Passing(8, 3, At(100))};
}

inline std::vector<CModifyPassing> Run2Passings() {
    return {Flag(1, At(0), kGreen),  Passing(2, 11, At(61)),  Passing(3, 12, At(59)),
            Passing(4, 11, At(121)), Passing(5, 12, At(118)), Passing(6, 12, At(178))};
}

}  // namespace mergetest
