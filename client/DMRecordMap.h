// The building blocks of the decoder-manager client's lists (ports, decoders, modems, TSUs):
// CDMRecordMap keeps the mirrored records by id, CDMEditQueue the operator's editable copies
// until the next synchronisation sends them.
//
// Ownership: both own their records. Threads: the console's user-interface thread; no locks.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/Types.h"

// Records by id, walked in ascending id order with one cursor. The cursor remembers the id it
// last gave, so records added or removed meanwhile never leave it dangling.
template <class Record>
class CDMRecordMap {
public:
    using Map = std::map<DWORD, std::unique_ptr<Record>>;

    CDMRecordMap() = default;
    virtual ~CDMRecordMap() = default;
    CDMRecordMap(const CDMRecordMap&) = delete;
    CDMRecordMap& operator=(const CDMRecordMap&) = delete;

    Record* Find(DWORD id) const {
        auto found = m_records.find(id);
        return found == m_records.end() ? nullptr : found->second.get();
    }
    // Stores the record under the id; a record held under it is deleted.
    Record* Store(DWORD id, std::unique_ptr<Record> record) {
        Record* stored = record.get();
        m_records[id] = std::move(record);
        return stored;
    }
    // Takes the record out of the map; null when none is held under the id.
    std::unique_ptr<Record> Take(DWORD id) {
        auto found = m_records.find(id);
        if (found == m_records.end())
            return nullptr;
        std::unique_ptr<Record> taken = std::move(found->second);
        m_records.erase(found);
        return taken;
    }
    void Clear() { m_records.clear(); }

    // A modify message: the DWORD id at the message's position is read ahead; for a held id the
    // message is rewound and `reread(message)` reads the record again (id first) and returns it,
    // which `notify` gets. An unknown id drops the message.
    template <class Buffer, class Reread, class Notify>
    void ModifyOnMessage(Buffer& message, Reread reread, Notify notify) {
        const DWORD start = message.GetOffset();
        DWORD id = 0;
        message >> id;
        if (Find(id) == nullptr)
            return;
        message.SetPosition(start);
        notify(reread(message));
    }
    // A remove message: for a held id `notify` gets the record while it is valid, then it is
    // deleted. An unknown id changes nothing.
    template <class Buffer, class Notify>
    void RemoveOnMessage(Buffer& message, Notify notify) {
        DWORD id = 0;
        message >> id;
        Record* record = Find(id);
        if (record == nullptr)
            return;
        notify(record);
        Take(id);
    }

    // First, next record in ascending id order; none at the end (and for an empty map).
    Record* GetHead() { return Walk(m_records.begin()); }
    Record* GetNext() { return m_atEnd ? nullptr : Walk(m_records.upper_bound(m_cursor)); }

    size_t GetCount() const { return m_records.size(); }
    const Map& GetRecords() const { return m_records; }

private:
    Record* Walk(typename Map::iterator at) {
        m_atEnd = at == m_records.end();
        if (m_atEnd)
            return nullptr;
        m_cursor = at->first;
        return at->second.get();
    }

    Map m_records;
    DWORD m_cursor = 0;
    bool m_atEnd = true;
};

// New and modified editable copies, each list in the order they were taken.
template <class Editable>
class CDMEditQueue {
public:
    CDMEditQueue() = default;
    virtual ~CDMEditQueue() = default;
    CDMEditQueue(const CDMEditQueue&) = delete;
    CDMEditQueue& operator=(const CDMEditQueue&) = delete;

    Editable* AddNew() { return m_new.emplace_back(std::make_unique<Editable>()).get(); }
    Editable* AddModified() { return m_modified.emplace_back(std::make_unique<Editable>()).get(); }
    const std::vector<std::unique_ptr<Editable>>& GetNew() const { return m_new; }
    const std::vector<std::unique_ptr<Editable>>& GetModified() const { return m_modified; }
    bool IsEmpty() const { return m_new.empty() && m_modified.empty(); }

    // Sends every new copy, then every modified one, and drops each once it is sent, so a
    // failure part-way repeats nothing at the next pass and loses nothing not yet sent.
    template <class Send>
    void SendAll(Send send) {
        SendList(m_new, send, true);
        SendList(m_modified, send, false);
    }
    void Clear() {
        m_new.clear();
        m_modified.clear();
    }

private:
    template <class Send>
    static void SendList(std::vector<std::unique_ptr<Editable>>& list, Send& send, bool isNew) {
        while (!list.empty()) {
            send(*list.front(), isNew);
            list.erase(list.begin());
        }
    }

    std::vector<std::unique_ptr<Editable>> m_new;
    std::vector<std::unique_ptr<Editable>> m_modified;
};
