// CChampionshipList: the console's championships, one CChampionship per championship record of
// the result-manager client's mirror, re-read in place from the record's text on every addition
// or change the client announces, handed out in display order (season descending, then name
// ascending, byte-wise; equal ones in a fixed order).
//
// Records change only through the client: ChampionshipSave writes a championship's document into
// its record (or a new one) and synchronises, ChampionshipDelete asks for the record's removal.
// Nothing changes in the list until the server's announcement comes back; a saved new
// championship then arrives as a new object with a new list number.
//
// List numbers identify a championship for as long as the console runs (the list page's links
// carry them): every object the list makes takes the next one, and numbers are never reused, not
// even after the list was emptied.
//
// On every connection (LoadChampionships) the championships of the older file storage, one XML
// file each in the server folder "Championship", are moved into records: a file is moved only when
// it is a well-formed document whose root is "championship" and whose "id" no championship of the
// list (and no file moved before it) has; it is removed from the folder once the server announces
// its new record. Files that are not moved stay where they are.
//
// Observers (CChampionshipListObserver) hear every announcement after the list has handled it:
// All (everything re-read; no championship), Add and Modify (the championship), Remove (none).
// They may attach and detach while they are told.
//
// Ownership: the list owns its championships; the client and the file services are lent and
// outlive the list (or are taken away with Initialize()). Threads: the user-interface thread,
// which also delivers the client's announcements and the file service's replies.
#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/WalkedList.h"
#include "datamodel/Subjects.h"
#include "kernel/FileServerCallback.h"

class CChampionship;
class CChampionshipList;
class CRMComm;
class CFileServices;

class CChampionshipListObserver {
public:
    virtual ~CChampionshipListObserver();
    // `championship` is null for All and Remove.
    virtual void OnNotify(ENotifyKind kind, CChampionship* championship) = 0;

private:
    friend class CChampionshipList;
    // The lists this observer is attached to; each detaches it when it goes.
    std::vector<CChampionshipList*> m_lists;
};

class CChampionshipList : public CFileServerCallback, public CChampionshipsObserver {
public:
    // The folder of the older file storage.
    static constexpr const char* kFolder = "Championship";

    CChampionshipList();
    ~CChampionshipList() override;
    CChampionshipList(const CChampionshipList&) = delete;
    CChampionshipList& operator=(const CChampionshipList&) = delete;

    // Keeps the client and follows its championship records; `files` (lent) answers the moves of
    // older files, none for the client's own module.
    void Initialize(CRMComm* client, CFileServices* files = nullptr);
    // Empties the list (the connection ended); list numbers go on counting. Observers are not
    // told. Replies to the file requests sent so far are dropped.
    void Initialize();

    // Starts the move of older championship files into records.
    void LoadChampionships();

    void OnNotify(ENotifyKind kind, CBaseChampionship* record) override;
    // The championship of the record, made or re-read in place.
    CChampionship* ModifyChampionship(const CBaseChampionship& record);
    void RemoveChampionship(const CBaseChampionship& record);

    // Sorts and returns the first in display order (none for an empty list); GetNext the next.
    CChampionship* GetHead();
    CChampionship* GetNext();
    int GetCount() const { return static_cast<int>(m_championships.size()); }
    // The championship with that list number, or none.
    CChampionship* FindByNumber(int listNumber) const;
    bool Contains(const CChampionship* championship) const;

    void Attach(CChampionshipListObserver* observer);
    void Detach(CChampionshipListObserver* observer);
    CChampionshipListObserver* ObserverGetHead() { return m_observers.GetHead(); }
    CChampionshipListObserver* ObserverGetNext() { return m_observers.GetNext(); }

    // A new championship, not in the list, with a fresh id: the digits of the day, the month
    // from 0, the years since 1900, the hour, the second and a random number, different from the
    // id of every championship of the list.
    std::unique_ptr<CChampionship> ChampionshipGetNew();
    // Stores a new championship in a new record; it joins the list when the server announces it.
    void ChampionshipSave(std::unique_ptr<CChampionship> championship);
    // Stores a championship of the list in its record; false when the client holds no such
    // record (nothing is sent).
    bool ChampionshipSave(CChampionship& championship);
    // Takes a championship of the list out of it and asks for its record's removal; false (and
    // nothing sent) for one the list does not hold.
    bool ChampionshipDelete(CChampionship* championship);

    // The list page: every championship with its season, each name a link "?action=5&id=<list
    // number>", and the link "?action=7" for a new one.
    std::string ToHTML();
    // Writes the list page into the file as a whole; false when it cannot be written.
    bool ExportToHTML(const std::string& path);

    void OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) override;
    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;

    // The display order: true when a comes before b.
    static bool ChampionshipSortFunc(const CChampionship* a, const CChampionship* b);

private:
    void SortChampionships();
    void CancelFileRequests();
    void DropObserver(CChampionshipListObserver* observer);
    bool IdKnown(const std::string& id) const;

    CRMComm* m_client = nullptr;
    CFileServices* m_files = nullptr;
    std::unique_ptr<CFileServices> m_ownFiles;
    int m_nextNumber = 1;
    // Every object the list holds: those of m_championships and those deleted whose removal the
    // server has not announced yet.
    std::map<DWORD, std::unique_ptr<CChampionship>> m_records;
    std::vector<CChampionship*> m_championships;
    std::size_t m_cursor = 0;
    CWalkedList<CChampionshipListObserver> m_observers;
    std::mt19937 m_random;
    // Older files: the listing asked for, the reads asked for (request to file name) and the files
    // moved whose records the server has not announced yet (id to file path).
    DWORD m_listingRequest = 0;
    bool m_listingOpen = false;
    std::map<DWORD, std::string> m_reads;
    std::map<std::string, std::string> m_moving;
};
