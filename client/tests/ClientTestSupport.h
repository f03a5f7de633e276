// Shared pieces of the result-manager client's tests: records written by their own writers, a
// complete data set made of them, and an observer that writes every call into a journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseRun.h"
#include "datamodel/tests/DataTestSupport.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"

namespace clienttest {

using datatest::Hex;
using datatest::Journal;

// The bytes a writer puts into an empty buffer.
inline Bytes Written(const std::function<void(CKXBuffer&)>& write) {
    CKXGrowBuffer buffer(256);
    write(buffer);
    return WrittenBytes(buffer);
}

inline Bytes RunBytes(DWORD id, DWORD event, const std::string& name, WORD flags = 0,
                      const std::vector<std::pair<std::string, std::string>>& parameters = {},
                      BYTE runType = 0) {
    CModifyRun run;
    run.SetID(id);
    run.SetRunType(runType);
    run.SetEventID(event);
    run.SetName(name);
    run.SetFlags(flags);
    for (const auto& [key, value] : parameters)
        run.SetParameterString(key, value);
    return Written([&](CKXBuffer& b) { run.RunToMessage(b); });
}

struct CompetitorFields {
    DWORD id = 0;
    std::string registration = {};
    std::string lastName = {};
    std::string className = {};
    int picture = 0;
    std::vector<DWORD> transponders = {};
    std::string number = {};
};

inline Bytes CompetitorBytes(const CompetitorFields& fields) {
    CModifyCompetitor competitor;
    competitor.SetID(fields.id);
    competitor.SetCarRegistration(fields.registration);
    competitor.SetLastName(fields.lastName);
    competitor.SetClass(fields.className);
    competitor.SetGridSourceLaps(fields.picture);
    competitor.SetNumber(fields.number);
    for (size_t i = 0; i < fields.transponders.size(); ++i)
        competitor.SetTransponder(static_cast<int>(i), fields.transponders[i]);
    return Written([&](CKXBuffer& b) { competitor.CompetitorToMessage(b); });
}

// int count, then the records (the list form of competitor messages and data sets).
inline Bytes CompetitorList(const std::vector<CompetitorFields>& records) {
    Bytes all = Le32(static_cast<DWORD>(records.size()));
    for (const CompetitorFields& fields : records) {
        Bytes one = CompetitorBytes(fields);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

struct DataSetFields {
    std::vector<CompetitorFields> database = {};
    std::vector<CompetitorFields> group = {};
    std::vector<CompetitorFields> runCompetitors = {};
    WORD runFlags = 0;
    // The default run's parameters; no default run when `defaultRun` is false.
    bool defaultRun = true;
    std::vector<std::pair<std::string, std::string>> defaults = {};
    // The competitors' field list (list 3): name and flags of each definition.
    std::vector<std::pair<std::string, BYTE>> competitorFields = {};
    // The run's kind (0 practice, 1 qualifying, 2 race) and its name.
    BYTE runType = 0;
    std::string runName = "Race";
};

// A field list: int count, then the definitions.
inline Bytes FieldList(const std::vector<std::pair<std::string, BYTE>>& fields) {
    Bytes all = Le32(static_cast<DWORD>(fields.size()));
    for (const auto& [name, flags] : fields) {
        CModifyField field;
        field.SetName(name);
        field.SetKey(name);
        field.SetFlags(flags);
        Bytes one = Written([&](CKXBuffer& b) { field.FieldsToMessage(b); });
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// The complete data set: the default track; the competitor database, the cup and its group; the
// run kRunID of the group (with one announcement) and the default run 0x40000001; the merge
// kMergeID of the cup with one row and one announcement; translations 1000 "12" and 2000 "7".
inline Bytes DataSet(const DataSetFields& fields = {}) {
    using namespace datatest;
    Bytes runs =
        Concat({RunBytes(kRunID, kGroupID, fields.runName, fields.runFlags, {}, fields.runType), Le32(0),
                CompetitorList(fields.runCompetitors), Le32(1), Announcement(1, "Penalty")});
    if (fields.defaultRun)
        runs = Concat({runs, RunBytes(0x40000001, QRV_NO_ID, "Def@ult Run Properties", 0, fields.defaults),
                       Le32(0), Le32(0), Le32(0)});
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        FieldList(fields.competitorFields),
        Le32(1),
        Track(0, "Def@ult Track Properties"),
        Le32(0),
        Le32(0),
        Le32(1),
        TrackRecord(5, kMinute),
        Le32(3),
        Event(kDatabaseID, QRV_NO_ID, "Database"),
        CompetitorList(fields.database),
        Event(kCupID, QRV_NO_ID, "Cup"),
        Le32(0),
        Event(kGroupID, kCupID, "Group"),
        CompetitorList(fields.group),
        Le32(fields.defaultRun ? 2 : 1),
        runs,
        Le32(1),
        Merge(kMergeID, kCupID, "Final"),
        Le32(1),
        MergeRow(41, 1),
        Le32(1),
        Announcement(2, "Note"),
        Le32(2),
        TxTranslation(1000, "12"),
        TxTranslation(2000, "7"),
        Le32(0),
    });
}

// The body of a view-names reply.
inline Bytes ViewNames(const std::vector<std::string>& names) {
    Bytes all = Le32(static_cast<DWORD>(names.size()));
    for (const std::string& name : names) {
        Bytes one = Text(name);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// A message that a client sent: its code and body.
struct Sent {
    WORD code;
    Bytes body;
    bool operator==(const Sent& other) const = default;
};

inline void PrintTo(const Sent& sent, std::ostream* out) {
    *out << "{" << sent.code << ", " << sent.body.size() << " bytes}";
}

// The messages of `sent` addressed to modules of `moduleType`, in order; empties `sent`.
inline std::vector<Sent> TakeSentTo(std::vector<std::unique_ptr<CMessage>>& sent, WORD moduleType) {
    std::vector<Sent> taken;
    for (const auto& message : sent)
        if (message->GetDestinationType() == moduleType)
            taken.push_back({message->GetCode(),
                             Bytes(message->GetData(), message->GetData() + message->GetDataLength())});
    sent.clear();
    return taken;
}

// Writes "<name> <call>" for every call; the hooks run after the entry.
class LogObserver : public CRMCommObserver {
public:
    LogObserver(std::string name, Journal* journal) : m_name(std::move(name)), m_journal(journal) {}

    void OnConnect() override { Call("connect", onConnect); }
    void OnDisconnect() override { Call("disconnect", onDisconnect); }
    void OnAllData() override { Call("all data", onAllData); }
    void OnActiveRunChanged(CRun* run) override {
        Call("active " + (run == nullptr ? std::string("none") : Hex(run->GetID())), onActiveRunChanged);
    }
    void OnBackupCreated() override { Call("backup", onBackupCreated); }

    std::function<void()> onConnect, onDisconnect, onAllData, onActiveRunChanged, onBackupCreated;

private:
    void Call(const std::string& what, const std::function<void()>& hook) {
        m_journal->push_back(m_name + " " + what);
        if (hook)
            hook();
    }
    std::string m_name;
    Journal* m_journal;
};

// The row ids, comma-separated.
inline std::string Ids(const std::vector<CRMLapViewRow*>& rows) {
    std::string text;
    for (const CRMLapViewRow* row : rows)
        text += (text.empty() ? "" : ",") + std::to_string(row->GetID());
    return text;
}

// A lap-view observer that writes "<name> <call>" for every call; the hook runs after the entry.
class LapLog : public CRMLapViewObserver {
public:
    LapLog(std::string name, Journal* journal) : m_name(std::move(name)), m_journal(journal) {}

    void OnNotifyAll(CRMLapView* lapView) override { Log("all " + Ids(lapView->GetRows())); }
    void OnNotifyAdd(CRMLapView*, CRMLapViewRow* row) override { Log("add " + std::to_string(row->GetID())); }
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Log("modify " + Ids(rows));
    }
    void OnNotifyRemove(CRMLapView*, CRMLapViewRow* row) override {
        Log("remove " + std::to_string(row->GetID()));
    }
    void OnNotifyClear(CRMLapView*) override { Log("clear"); }
    void OnSubjectRemoved(CRMLapView*) override { Log("gone"); }

    std::function<void()> hook;

private:
    void Log(const std::string& what) {
        m_journal->push_back(m_name + " " + what);
        if (hook)
            hook();
    }
    std::string m_name;
    Journal* m_journal;
};

}  // namespace clienttest
