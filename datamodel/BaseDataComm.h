// The part of every data root (CData) that the rest of the program looks at: the list subjects
// through which the mirror announces additions, changes and removals, the id maps of the live
// tracks, events, runs and merges and of the flat translation and championship records, and the
// four custom field lists, with the few lookups that owners hand on to windows.
//
// Subjects, in base order: tracks, events, runs, merges, translations, championships, timer.
// The live objects and the data root's handlers notify them through their pointer back to the
// data root; observers attach through the family's observer class (Subjects.h). Only the
// timing server's result manager ticks the timer subject.
//
// Id maps (TIdMap) hold at most one object per 32-bit id, walk in ascending id order (the id
// taken as unsigned) and own their objects. Field lists: 0 tracks, 1 events, 2 runs,
// 3 competitors; a field is addressed by list number and index, and the lists own their
// definitions although they are plain pointer lists.
//
// Ownership: everything in the maps and lists belongs to the data root. Clear destroys the
// tracks, events, runs, merges and championships, in that order, without telling anybody; the
// data root (CData::Clear) also empties the translations and field lists. The destructor runs
// Clear, frees what is left, and then the subjects let their observers go (OnSubjectRemoved).
//
// Threads: the thread of the module that owns the data root; no locks.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/PointerList.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CTrack;
class Cevent;
class CRun;
class CMerge;
class CBaseField;
class CBaseTxTranslation;
class CBaseChampionship;

inline constexpr int kFieldListCount = 4;

// An ordered map from record id to an owned object, with one walking cursor that survives
// removals (it resumes after the id it returned last). T must be complete wherever an object is
// stored, taken or destroyed.
template <class T>
class TIdMap {
public:
    using Map = std::map<DWORD, std::unique_ptr<T>>;

    TIdMap() = default;
    ~TIdMap() { Clear(); }
    TIdMap(const TIdMap&) = delete;
    TIdMap& operator=(const TIdMap&) = delete;

    T* Find(DWORD id) const {
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second.get();
    }
    int GetCount() const { return static_cast<int>(m_objects.size()); }
    bool IsEmpty() const { return m_objects.empty(); }
    const Map& GetMap() const { return m_objects; }

    // Stores the object under the id and hands back the object it displaced (null when the id
    // was free); the caller decides when the displaced one goes.
    std::unique_ptr<T> Put(DWORD id, std::unique_ptr<T> object) {
        std::unique_ptr<T>& slot = m_objects[id];
        std::unique_ptr<T> displaced = std::move(slot);
        slot = std::move(object);
        return displaced;
    }
    // Takes the object out of the map; null when the id is not held.
    std::unique_ptr<T> Take(DWORD id) {
        auto it = m_objects.find(id);
        if (it == m_objects.end())
            return nullptr;
        std::unique_ptr<T> taken = std::move(it->second);
        m_objects.erase(it);
        return taken;
    }
    // Destroys every object in ascending id order. The map is empty before the first destructor
    // runs, so nothing reached from a destructor finds a half-destroyed object here.
    void Clear() {
        Map objects;
        objects.swap(m_objects);
        for (auto& entry : objects)
            entry.second.reset();
    }

    T* GetHead() {
        m_cursorAtEnd = m_objects.empty();
        if (m_cursorAtEnd)
            return nullptr;
        m_cursorId = m_objects.begin()->first;
        return m_objects.begin()->second.get();
    }
    T* GetNext() {
        if (m_cursorAtEnd)
            return nullptr;
        auto it = m_objects.upper_bound(m_cursorId);
        m_cursorAtEnd = it == m_objects.end();
        if (m_cursorAtEnd)
            return nullptr;
        m_cursorId = it->first;
        return it->second.get();
    }

private:
    Map m_objects;
    bool m_cursorAtEnd = true;
    DWORD m_cursorId = 0;
};

class CBaseDataComm : public CTracksSubject,
                      public CEventsSubject,
                      public CRunsSubject,
                      public CMergesSubject,
                      public CTxTranslationsSubject,
                      public CChampionshipsSubject,
                      public CTimerSubject {
public:
    CBaseDataComm();
    ~CBaseDataComm() override;
    CBaseDataComm(const CBaseDataComm&) = delete;
    CBaseDataComm& operator=(const CBaseDataComm&) = delete;

    // Destroys the tracks, events, runs, merges and championships, each map in ascending id
    // order; tells nobody.
    void Clear();

    // The field list of that number; null for a number other than 0-3.
    CPointerList<CBaseField>* GetFieldVector(int listNumber);
    // The definition at that index of that list; null for a bad number or an index outside the
    // list (negative included).
    CBaseField* FieldGetHead(int listNumber, int index);
    // 0 for a number other than 0-3.
    int FieldGetCount(int listNumber);
    // The first translation in ascending id order whose short number is the given text, letters
    // compared without regard to case (no trimming); null when none. Transponder fields are read
    // in capitals, as transponder codes are written, so a short number typed or stored with
    // lower-case letters must still be found from them.
    CBaseTxTranslation* TxTranslationFind(const std::string& text) const;
    // The top-level event of the tree that holds the event: the event itself when its parent id
    // is none, else the first ancestor without a parent. Null for no event, for a parent that
    // the mirror lacks, and for a chain of parent ids that comes back to an event it passed.
    Cevent* EventGetRoot(Cevent* event) const;

    TIdMap<CTrack>& GetTracks() { return m_tracks; }
    TIdMap<Cevent>& GetEvents() { return m_events; }
    TIdMap<CRun>& GetRuns() { return m_runs; }
    TIdMap<CMerge>& GetMerges() { return m_merges; }
    TIdMap<CBaseTxTranslation>& GetTxTranslations() { return m_txTranslations; }
    TIdMap<CBaseChampionship>& GetChampionships() { return m_championships; }

protected:
    // Destroys every definition of the list and empties it.
    void FieldsClear(int listNumber);

    TIdMap<CTrack> m_tracks;
    TIdMap<Cevent> m_events;
    TIdMap<CRun> m_runs;
    TIdMap<CMerge> m_merges;
    TIdMap<CBaseTxTranslation> m_txTranslations;
    TIdMap<CBaseChampionship> m_championships;
    // The lists own their definitions (FieldsClear, the destructor).
    CPointerList<CBaseField> m_fields[kFieldListCount];
};
