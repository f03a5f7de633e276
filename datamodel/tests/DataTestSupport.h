// Shared pieces of the data-root tests: byte builders that write records straight from their
// wire-form tables, a complete data set built from them, and a minimal owner whose callback,
// live objects and observers write every call into one journal, in call order.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Data.h"
#include "datamodel/DataComm.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace datatest {

// ---- bytes from the wire-form tables ----

inline Bytes Byte(BYTE value) {
    return Bytes{value};
}
inline Bytes Le16(WORD value) {
    return Le(value, 2);
}
inline Bytes Le64(UINT64 value) {
    return Le(value, 8);
}
inline Bytes LeDouble(double value) {
    UINT64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Le64(bits);
}
inline Bytes Zeros(size_t count) {
    return Bytes(count, 0);
}

// name, key, width int, maximum length BYTE, choice BYTE, column int, flags BYTE, int count, texts.
inline Bytes Field(const std::string& name, const std::string& key) {
    return Concat({Text(name), Text(key), Le32(60), Byte(30), Byte(0), Le32(0), Byte(0), Le32(0)});
}

// id, time stamp, flags BYTE, name, venue, length double, spare double, separation, time-out,
// decimals BYTE, spare DWORD, int count, additional texts.
inline Bytes Track(DWORD id, const std::string& name, BYTE flags = 0) {
    return Concat({Le32(id), Le32(1000), Byte(flags), Text(name), Text("Venue"), LeDouble(1200.5),
                   LeDouble(0), Le32(20), Le32(0), Byte(3), Le32(0), Le32(1), Text("m")});
}

// number BYTE, flags BYTE, description, decoder id, loop id BYTE, track order BYTE, spare double.
inline Bytes Timeline(BYTE number, BYTE order) {
    return Concat({Byte(number), Byte(0x03), Text("Line " + std::to_string(number)), Le32(0x00ABCDEF),
                   Byte(1), Byte(order), LeDouble(0)});
}

// number BYTE, flags BYTE, name, description, length double, start BYTE, end BYTE, order BYTE.
inline Bytes Section(BYTE number, BYTE start, BYTE end, BYTE order) {
    return Concat({Byte(number), Byte(0x01), Text("S" + std::to_string(number)), Text(""), LeDouble(100),
                   Byte(start), Byte(end), Byte(order)});
}

// id, spare BYTE, class, lap time, date, comment.
inline Bytes TrackRecord(DWORD id, QRVTIME lapTime, const std::string& className = "Open") {
    return Concat(
        {Le32(id), Byte(0), Text(className), Le64(static_cast<UINT64>(lapTime)), Le64(0), Text("")});
}

// id, creation time, flags BYTE, track id, parent id, name, short name, description, start date,
// end date, value, int count, additional texts.
inline Bytes Event(DWORD id, DWORD parent, const std::string& name, BYTE flags = 0, DWORD track = 1) {
    return Concat({Le32(id), Le32(2000), Byte(flags), Le32(track), Le32(parent), Text(name), Text(""),
                   Text(""), Le32(3000), Le32(3000), Le32(0), Le32(0)});
}

// id, car registration, comment, transponders (none), then every further field empty or zero.
inline Bytes Competitor(DWORD id, const std::string& car) {
    return Concat({Le32(id), Text(car), Text(""), Le32(0), Zeros(88)});
}
inline Bytes Competitors(std::initializer_list<Bytes> records) {
    Bytes all = Le32(static_cast<DWORD>(records.size()));
    for (const Bytes& record : records)
        all.insert(all.end(), record.begin(), record.end());
    return all;
}

// id, creation time, flags WORD, event id, name, date, laps WORD, race time, minimum lap time,
// type BYTE, short name, upload time stamp, value, int count, texts, parameter block.
inline Bytes RunRecord(DWORD id, DWORD event, const std::string& name, WORD flags = 0x0030) {
    return Concat({Le32(id), Le32(0), Le16(flags), Le32(event), Text(name), Le32(0), Le16(10),
                   Le64(0x7FFFFFFFFFFFFFFFULL), Le64(0x7FFFFFFFFFFFFFFFULL), Byte(2), Text(""),
                   Le32(0xFFFFFFFF), Le32(0), Le32(0), Le32(1), Text("Grid"), Text("3")});
}
// begin, end, start time.
inline Bytes Range(DWORD begin, DWORD end) {
    return Concat({Le32(begin), Le32(end), Le32(4000)});
}
// id, timestamp, priority BYTE, text.
inline Bytes Announcement(DWORD id, const std::string& text) {
    return Concat({Le32(id), Le32(5000), Byte(1), Text(text)});
}

// id, time stamp, flags BYTE, event id, name, kind BYTE, DWORD count, source ids, parameters.
inline Bytes Merge(DWORD id, DWORD event, const std::string& name) {
    return Concat(
        {Le32(id), Le32(0), Byte(0), Le32(event), Text(name), Byte(2), Le32(1), Le32(0x40000000), Le32(0)});
}
// id, position WORD, qualification BYTE, difference, gap, totals cell, DWORD count, cells. An
// empty cell is its source id and 106 bytes of zeros (empty texts and lists).
inline Bytes MergeRow(DWORD id, WORD position) {
    return Concat(
        {Le32(id), Le16(position), Byte(1), Le64(0), Le64(0), Le32(0xFFFFFFFF), Zeros(106), Le32(0)});
}

// id, kind BYTE, transponder, time of day, hits WORD, strength WORD, noise BYTE, status BYTE,
// timeline id BYTE, competitor id int, derived bits BYTE, decoder passing number, decoder id,
// decoder RTC time, decoder UTC time, timebase offset (61 bytes).
inline Bytes Passing(DWORD id, int competitor = -1, QRVTIME rtc = 1000, QRVTIME utc = 2000,
                     INT64 offset = 5) {
    return Concat({Le32(id), Byte(0), Le32(4711), Le64(0), Le16(3), Le16(90), Byte(1), Byte(0), Byte(0),
                   Le32(static_cast<DWORD>(competitor)), Byte(0), Le32(id + 100), Le32(0x00ABCDEF),
                   Le64(static_cast<UINT64>(rtc)), Le64(static_cast<UINT64>(utc)),
                   Le64(static_cast<UINT64>(offset))});
}
// count, then the records.
inline Bytes Passings(std::initializer_list<Bytes> records) {
    Bytes all = Le32(static_cast<DWORD>(records.size()));
    for (const Bytes& record : records)
        all.insert(all.end(), record.begin(), record.end());
    return all;
}

// transponder, short number.
inline Bytes TxTranslation(DWORD transponder, const std::string& shortNumber) {
    return Concat({Le32(transponder), Text(shortNumber)});
}
// id, text, spare BYTE, second text, third text.
inline Bytes Championship(DWORD id, const std::string& text) {
    return Concat({Le32(id), Text(text), Byte(0), Text(""), Text("")});
}

inline constexpr DWORD kDatabaseID = 0x80000000;
inline constexpr DWORD kCupID = 0x80000001;
inline constexpr DWORD kGroupID = 0x80000002;
inline constexpr DWORD kRunID = 0x40000000;
inline constexpr DWORD kMergeID = 0x20000000;
inline constexpr QRVTIME kMinute = 60000000;

// A complete data set with something in every part:
//   fields: list 3 "Club", "Email"; tracks: 0 the default track, 1 "Speedway" with timelines
//   2 (order 3), 0 (order 1), 1 (order 2), sections 0 (0 -> 1, order 1) and 1 (1 -> 9, order 0),
//   records 7 (no time) and 5 (one minute); events: the database with competitor 11 "DB", the
//   cup, its group with competitor 21 "G"; a run and a merge with every part; translations 1000
//   "12" and 2000 "7"; championship 1.
inline Bytes CompleteDataSet() {
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(2),
        Field("Club", "lgHeader_Club"),
        Field("Email", "lgHeader_Email"),
        Le32(2),
        Track(0, "Def@ult Track Properties"),
        Le32(0),
        Le32(0),
        Le32(0),
        Track(1, "Speedway"),
        Le32(3),
        Timeline(2, 3),
        Timeline(0, 1),
        Timeline(1, 2),
        Le32(2),
        Section(0, 0, 1, 1),
        Section(1, 1, 9, 0),
        Le32(2),
        TrackRecord(7, QRVTIME_NONE),
        TrackRecord(5, kMinute),
        Le32(3),
        Event(kDatabaseID, QRV_NO_ID, "Database"),
        Competitors({Competitor(11, "DB")}),
        Event(kCupID, QRV_NO_ID, "Cup"),
        Competitors({}),
        Event(kGroupID, kCupID, "Group"),
        Competitors({Competitor(21, "G")}),
        Le32(1),
        RunRecord(kRunID, kGroupID, "Race"),
        Le32(1),
        Range(1, 9),
        Competitors({Competitor(31, "R")}),
        Le32(1),
        Announcement(1, "Penalty"),
        Le32(1),
        Merge(kMergeID, kCupID, "Final"),
        Le32(1),
        MergeRow(41, 1),
        Le32(1),
        Announcement(2, "Note"),
        Le32(2),
        TxTranslation(1000, "12"),
        TxTranslation(2000, "7"),
        Le32(1),
        Championship(1, "<Championship/>"),
    });
}

// Every count 0.
inline Bytes EmptyDataSet() {
    Bytes bytes;
    for (int i = 0; i < 4 + 4 + 2; ++i)
        bytes = Concat({bytes, Le32(0)});
    return bytes;
}

// ---- the minimal owner ----

using Journal = std::vector<std::string>;

inline std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

class LogTrack : public CTrack {
public:
    LogTrack(CBaseModule* module, Journal* journal) : CTrack(module), m_journal(journal) {}

    // The handlers stay reachable beside the hooks of the same names.
    using CTrack::OnAddSection;
    using CTrack::OnAddTimeline;
    using CTrack::OnAddTrack;
    using CTrack::OnAddTrackRecord;
    using CTrack::OnRemoveSection;
    using CTrack::OnRemoveTimeline;
    using CTrack::OnRemoveTrackRecord;

protected:
    void OnAddTrack() override { Log("add track"); }
    void OnBeginModifyTrack() override { Log("begin modify track"); }
    void OnEndModifyTrack() override { Log("end modify track"); }
    void OnAddTimeline(CBaseTimeline* t) override { Log("add timeline", t->GetID()); }
    void OnBeginModifyTimeline(CBaseTimeline* t) override { Log("begin modify timeline", t->GetID()); }
    void OnEndModifyTimeline(CBaseTimeline* t) override { Log("end modify timeline", t->GetID()); }
    void OnRemoveTimeline(CBaseTimeline* t) override { Log("remove timeline", t->GetID()); }
    void OnAddSection(CBaseSection* s) override { Log("add section", s->GetID()); }
    void OnBeginModifySection(CBaseSection* s) override { Log("begin modify section", s->GetID()); }
    void OnEndModifySection(CBaseSection* s) override { Log("end modify section", s->GetID()); }
    void OnRemoveSection(CBaseSection* s) override { Log("remove section", s->GetID()); }
    void OnAddTrackRecord(CBaseTrackRecord* r) override { Log("add record", r->GetID()); }
    void OnBeginModifyTrackRecord(CBaseTrackRecord* r) override { Log("begin modify record", r->GetID()); }
    void OnEndModifyTrackRecord(CBaseTrackRecord* r) override { Log("end modify record", r->GetID()); }
    void OnRemoveTrackRecord(CBaseTrackRecord* r) override { Log("remove record", r->GetID()); }

private:
    void Log(const std::string& what) { m_journal->push_back("hook " + what + " " + Hex(GetID())); }
    void Log(const std::string& what, DWORD member) {
        m_journal->push_back("hook " + what + " " + Hex(GetID()) + "/" + Hex(member));
    }
    Journal* m_journal;
};

class LogEvent : public Cevent {
public:
    LogEvent(CBaseModule* module, Journal* journal) : Cevent(module), m_journal(journal) {}

    using Cevent::OnAddEvent;

protected:
    void OnAddEvent() override { Log("add event"); }
    void OnBeginModifyEvent() override { Log("begin modify event"); }
    void OnEndModifyEvent() override { Log("end modify event"); }
    void OnAddCompetitors() override { Log("add competitors"); }
    void OnModifyCompetitors() override { Log("modify competitors"); }
    void OnRemoveCompetitors() override { Log("remove competitors"); }

private:
    void Log(const std::string& what) { m_journal->push_back("hook " + what + " " + Hex(GetID())); }
    Journal* m_journal;
};

class LogRun : public CRun {
public:
    LogRun(CBaseModule* module, Journal* journal) : CRun(module), m_journal(journal) {}

    using CRun::OnAddPassings;
    using CRun::OnAddRange;
    using CRun::OnAddRun;
    using CRun::OnAllPassings;
    using CRun::OnModifyPassings;
    using CRun::OnModifyRange;
    using CRun::OnRemoveRange;

    // The passing list's reports, with the ids of the batch.
    void OnAllPassings() override { Log("passings all", GetPassingList()->GetCount()); }
    void OnAddPassings(const CPassingBatch& passings) override { LogBatch("passings add", passings); }
    void OnModifyPassings(const CPassingBatch& passings) override { LogBatch("passings modify", passings); }

    // Queues a range edit as only the server's own kinds do.
    void QueueRange(DWORD begin, DWORD end, int replaces = -1) {
        auto range = std::make_unique<CBaseRange>();
        range->SetBegin(begin);
        range->SetEnd(end);
        if (replaces < 0)
            m_newRanges.push_back(std::move(range));
        else
            m_replacedRanges.emplace_back(replaces, std::move(range));
    }

protected:
    void OnAddRun() override { Log("add run"); }
    void OnBeginModifyRun() override { Log("begin modify run"); }
    void OnEndModifyRun() override { Log("end modify run"); }
    void OnActiveRunChanged() override { Log("active run changed"); }
    void OnAddRange(CBaseRange* r) override { Log("add range", r->GetBegin()); }
    void OnModifyRange(CBaseRange* r) override { Log("modify range", r->GetBegin()); }
    void OnRemoveRange(CBaseRange* r) override { Log("remove range", r->GetBegin()); }
    void OnAddAnnouncements() override { Log("add announcements"); }
    void OnModifyAnnouncement() override { Log("modify announcement"); }
    void OnRemoveAnnouncement() override { Log("remove announcement"); }
    void OnAddCompetitors() override { Log("add competitors"); }
    void OnModifyCompetitors() override { Log("modify competitors"); }
    void OnRemoveCompetitors() override { Log("remove competitors"); }
    void OnClearAllPassings() override { Log("clear passings"); }

private:
    void Log(const std::string& what) { m_journal->push_back("hook " + what + " " + Hex(GetID())); }
    void Log(const std::string& what, DWORD member) {
        m_journal->push_back("hook " + what + " " + Hex(GetID()) + "/" + Hex(member));
    }
    void Log(const std::string& what, int count) {
        m_journal->push_back(what + " " + Hex(GetID()) + " (" + std::to_string(count) + ")");
    }
    void LogBatch(const std::string& what, const CPassingBatch& passings) {
        std::string entry = what + " " + Hex(GetID()) + ":";
        for (const CBasePassing* p : passings)
            entry += " " + std::to_string(p->GetPassingID());
        m_journal->push_back(entry);
    }
    Journal* m_journal;
};

class LogMerge : public CMerge {
public:
    LogMerge(CBaseModule* module, Journal* journal) : CMerge(module), m_journal(journal) {}

    using CMerge::OnAddMerge;
    using CMerge::OnAddMergeRows;
    using CMerge::OnModifyMergeRows;
    using CMerge::OnRemoveMergeRows;

protected:
    void OnAddMerge() override { Log("add merge"); }
    void OnBeginModifyMerge() override { Log("begin modify merge"); }
    void OnEndModifyMerge() override { Log("end modify merge"); }
    void OnAddMergeRows() override { Log("add rows"); }
    void OnModifyMergeRows() override { Log("modify rows"); }
    void OnRemoveMergeRows() override { Log("remove rows"); }
    void OnAddAnnouncements() override { Log("add announcements"); }
    void OnModifyAnnouncement() override { Log("modify announcement"); }
    void OnRemoveAnnouncement() override { Log("remove announcement"); }

private:
    void Log(const std::string& what) { m_journal->push_back("hook " + what + " " + Hex(GetID())); }
    Journal* m_journal;
};

class LogCallback : public CDataCallback {
public:
    explicit LogCallback(Journal* journal) : m_journal(journal) {}
    void OnConnect() override { Log("OnConnect"); }
    void OnDisconnect() override {
        Log("OnDisconnect");
        if (onDisconnect)
            onDisconnect();
    }
    void OnAllData() override { Log("OnAllData"); }
    void OnInitializeTrack(CTrack* track) override {
        Log("OnInitializeTrack " + Hex(track->GetID()));
        if (onInitializeTrack)
            onInitializeTrack(track);
    }
    void OnAllTracks() override { Log("OnAllTracks"); }
    void OnInitializeEvent(Cevent* event) override { Log("OnInitializeEvent " + Hex(event->GetID())); }
    void OnAllEvents() override { Log("OnAllEvents"); }
    void OnInitializeRun(CRun*) override { Log("OnInitializeRun"); }
    void OnAllRuns() override { Log("OnAllRuns"); }
    void OnInitializeMerge(CMerge*) override { Log("OnInitializeMerge"); }
    void OnAllMerges() override { Log("OnAllMerges"); }
    void OnAddField(int list, CBaseField* field) override { LogField("OnAddField", list, field); }
    void OnModifyField(int list, CBaseField* field) override { LogField("OnModifyField", list, field); }
    void OnRemoveField(int list, CBaseField* field) override { LogField("OnRemoveField", list, field); }
    void OnBackupCreated() override { Log("OnBackupCreated"); }

    std::function<void()> onDisconnect;
    std::function<void(CTrack*)> onInitializeTrack;

private:
    void Log(const std::string& text) { m_journal->push_back(text); }
    void LogField(const std::string& what, int list, CBaseField* field) {
        Log(what + " " + std::to_string(list) + " " + field->GetName());
    }
    Journal* m_journal;
};

// Creates the logging kinds.
class LogOwner : public CDataComm {
public:
    LogOwner(CBaseModule* module, CDataCallback* callback, Journal* journal)
        : CDataComm(module, callback), m_journal(journal) {}
    std::unique_ptr<CTrack> CreateTrack() override {
        return std::make_unique<LogTrack>(GetModule(), m_journal);
    }
    std::unique_ptr<Cevent> CreateEvent() override {
        return std::make_unique<LogEvent>(GetModule(), m_journal);
    }
    std::unique_ptr<CRun> CreateRun() override { return std::make_unique<LogRun>(GetModule(), m_journal); }
    std::unique_ptr<CMerge> CreateMerge() override {
        return std::make_unique<LogMerge>(GetModule(), m_journal);
    }

private:
    Journal* m_journal;
};

// Observers of the data root's lists, of a track's records and of an event's competitors.
class LogObservers : public CTracksObserver,
                     public CEventsObserver,
                     public CRunsObserver,
                     public CMergesObserver,
                     public CTxTranslationsObserver,
                     public CChampionshipsObserver {
public:
    explicit LogObservers(Journal* journal) : m_journal(journal) {}
    void AttachAll(CData* data) {
        CTracksObserver::Attach(data);
        CEventsObserver::Attach(data);
        CRunsObserver::Attach(data);
        CMergesObserver::Attach(data);
        CTxTranslationsObserver::Attach(data);
        CChampionshipsObserver::Attach(data);
    }
    void OnNotify(ENotifyKind kind, CBaseTrack* track) override { Log("tracks", kind, track->GetID()); }
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override { Log("events", kind, event->GetID()); }
    void OnNotify(ENotifyKind kind, CBaseRun* run) override { Log("runs", kind, run->GetID()); }
    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override { Log("merges", kind, merge->GetID()); }
    void OnNotify(ENotifyKind kind, CBaseTxTranslation* t) override {
        Log("translations", kind, t->GetTransponder());
    }
    void OnNotify(ENotifyKind kind, CBaseChampionship* c) override {
        if (kind == ENotifyKind::All) {
            EXPECT_EQ(c, nullptr);
            m_journal->push_back("championships 0");
        } else {
            Log("championships", kind, c->GetID());
        }
    }

private:
    void Log(const std::string& list, ENotifyKind kind, DWORD id) {
        m_journal->push_back(list + " " + std::to_string(static_cast<int>(kind)) + " " + Hex(id));
    }
    Journal* m_journal;
};

class LogRecords : public CTrackRecordsObserver {
public:
    explicit LogRecords(Journal* journal) : m_journal(journal) {}
    void OnNotify(ENotifyKind kind, CBaseTrackRecord* record) override {
        m_journal->push_back("records " + std::to_string(static_cast<int>(kind)) + " " +
                             Hex(record->GetID()));
    }

private:
    Journal* m_journal;
};

// Logs the kind and the ids of the competitors concerned, read from the event's container
// during the call.
class LogCompetitors : public CCompetitorsObserver {
public:
    LogCompetitors(Journal* journal, Cevent* event) : m_journal(journal), m_event(event) {}
    void OnNotify(ENotifyKind kind, CCompetitorsSubject*) override {
        CCompetitorContainer* container = m_event->GetCompetitorContainer();
        const auto& list = kind == ENotifyKind::Remove ? container->GetRemovedCompetitors()
                                                       : container->GetChangedCompetitors();
        std::string entry =
            "competitors " + std::to_string(static_cast<int>(kind)) + " " + Hex(m_event->GetID()) + ":";
        for (CBaseCompetitor* c : list)
            entry += " " + std::to_string(c->GetID());
        m_journal->push_back(entry);
    }

private:
    Journal* m_journal;
    Cevent* m_event;
};

// Logs the kind and the ids of the competitors concerned, read from a run's container.
class LogRunCompetitors : public CCompetitorsObserver {
public:
    LogRunCompetitors(Journal* journal, CRun* run) : m_journal(journal), m_run(run) {}
    void OnNotify(ENotifyKind kind, CCompetitorsSubject*) override {
        CCompetitorContainer* container = m_run->GetCompetitorContainer();
        const auto& list = kind == ENotifyKind::Remove ? container->GetRemovedCompetitors()
                                                       : container->GetChangedCompetitors();
        std::string entry =
            "competitors " + std::to_string(static_cast<int>(kind)) + " " + Hex(m_run->GetID()) + ":";
        for (CBaseCompetitor* c : list)
            entry += " " + std::to_string(c->GetID());
        m_journal->push_back(entry);
    }

private:
    Journal* m_journal;
    CRun* m_run;
};

// Logs the kind and the ids of the announcements concerned, read from the owner's container.
class LogAnnouncements : public CAnnouncementsObserver {
public:
    LogAnnouncements(Journal* journal, CAnnouncementContainer* container, DWORD ownerId)
        : m_journal(journal), m_container(container), m_ownerId(ownerId) {}
    void OnNotify(ENotifyKind kind, CAnnouncementsSubject*) override {
        const auto& list = kind == ENotifyKind::Remove ? m_container->GetRemovedAnnouncements()
                                                       : m_container->GetChangedAnnouncements();
        std::string entry =
            "announcements " + std::to_string(static_cast<int>(kind)) + " " + Hex(m_ownerId) + ":";
        for (CBaseAnnouncement* a : list)
            entry += " " + std::to_string(a->GetID());
        m_journal->push_back(entry);
    }

private:
    Journal* m_journal;
    CAnnouncementContainer* m_container;
    DWORD m_ownerId;
};

// Logs the kind and the rows concerned (id and position), read from the merge during the call.
class LogMergeRows : public CMergeRowsObserver {
public:
    LogMergeRows(Journal* journal, CMerge* merge) : m_journal(journal), m_merge(merge) {}
    void OnNotify(ENotifyKind kind, CMergeRowsSubject*) override {
        const auto& list =
            kind == ENotifyKind::Remove ? m_merge->GetRemovedRows() : m_merge->GetChangedRows();
        std::string entry =
            "rows " + std::to_string(static_cast<int>(kind)) + " " + Hex(m_merge->GetID()) + ":";
        for (const CBaseMergeRow* row : list) {
            entry += " " + std::to_string(row->GetID()) + "@" + std::to_string(row->GetPosition());
            EXPECT_EQ(m_merge->MergeRowFind(row->GetID()), row);  // still held during the call
        }
        m_journal->push_back(entry);
    }

private:
    Journal* m_journal;
    CMerge* m_merge;
};

}  // namespace datatest
