// CDMMergeList: the data manager's stored merges (merged results of several runs and merges of one
// event), with their rows and announcements. It loads "Merges.data" (or falls back to
// "MergesOld.data" in the backup folder, see DMRecordList.h; merges have no file of an older
// program generation), saves the merges when one changed (deleted merges are left out of the
// file), hands out merge ids counted from 0x20000000 (bit 29, the merge kind bit), and applies the
// merge data messages.
//
// Messages: 81 adds a merge (a provisional id the server discards, then the merge's message form),
// 82 modifies one (its id, then the message form); both are answered to the sender with the stored
// merge and sent to every other subscriber. One whose event id is neither an event nor 0xFFFFFFFF
// (none) is refused with a line in the log. A modify that clears flag bit 2 (kMergeFlagEditorClears) of a
// merge that had it empties the merge's rows and announcements and announces the removed rows
// (85). A client deletes a merge by a modify that sets the deleted flag. 83 to 85 (rows) and 70 to
// 72 (announcements) carry the merge id first and go to the merge itself, which sends the change
// to every subscriber; they get no reply. Unknown ids are ignored without a reply.
//
// Every merge carries its own changed mark; a save with `changedOnly` writes only when one is set.
// A save that could not write the file keeps the marks so that the next save writes again.
//
// The competitor values of the merges' cells follow the data manager's competitor field list
// through AddCompetitorField and RemoveCompetitorField; the list keeps no field list of its own.
//
// Ownership: the list owns its merges. The data manager (CDMListServices) is borrowed and outlives
// the list. Threads: the data manager's module thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "server/datamanager/DMRecordList.h"

class CDMFieldList;
class CDMMerge;
class CKXBuffer;
class CMessage;

class CDMMergeList {
public:
    static constexpr DWORD kFirstMergeID = 0x20000000;
    static constexpr const char* kWarningName = "Merges";
    static const DMListFileNames kFileNames;

    // The competitor field list is the data manager's; the merges need nothing of it beyond the
    // field additions and removals they are told of.
    CDMMergeList(CDMListServices& services, const CDMFieldList& competitorFields);
    ~CDMMergeList();
    CDMMergeList(const CDMMergeList&) = delete;
    CDMMergeList& operator=(const CDMMergeList&) = delete;

    // Deletes every merge; the next id goes back to 0x20000000.
    void RemoveAllMerges();
    // Empties the list first, then loads "Merges.data" or, failing that, "MergesOld.data".
    void Load();
    // Writes "Merges.data" (the previous file goes to "MergesOld.data"); with `changedOnly` only
    // when a merge carries the changed mark. Returns false when the file could not be written.
    bool Save(int changedOnly);
    // Stores the merge under its id (a held merge of that id is replaced) and raises the next id
    // past it. Returns the stored merge.
    CDMMerge* AddMergeToMap(std::unique_ptr<CDMMerge> merge);

    // Count of all merges (deleted ones included), then each merge with its rows and
    // announcements, in ascending id order.
    void MergesToMessage(CKXBuffer& message) const;

    // Codes 81 to 85 and 70 to 72; returns the reply to the sender, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddMerge(CMessage& message);
    std::unique_ptr<CMessage> OnModifyMerge(CMessage& message);

    // Marks every merge of the event deleted and sends each one (82) to every subscriber.
    void DeleteMerges(DWORD eventId);
    // A new merge of the event under the next id, named with the "lgLabel_Merge" translation and
    // stored without an announcement and without the changed mark. Owned by the list. Throws when
    // every id is in use (an add from a client is then refused with a line in the log, unanswered).
    CDMMerge* CreateMerge(DWORD eventId);

    // A custom competitor field added or removed: on every competitor of every merge.
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    CDMMerge* FindMerge(DWORD id) const;
    // Every merge (deleted ones included), ascending id; the list keeps them.
    std::vector<CDMMerge*> GetMerges() const;
    DWORD GetCount() const { return static_cast<DWORD>(m_merges.size()); }
    DWORD GetNextID() const { return m_nextId; }
    bool IsChanged() const;

private:
    // False, with a line in the log, when the merge names an event id of another kind.
    bool CheckIDs(const CDMMerge& merge, WORD code);
    std::unique_ptr<CMessage> ReplyAndBroadcast(WORD code, const CDMMerge& merge, const CMessage& request);

    CDMListServices& m_dataManager;
    DWORD m_nextId = kFirstMergeID;
    // The load refused the current file: the next save must not rotate it into the old file.
    bool m_currentRefused = false;
    std::map<DWORD, std::unique_ptr<CDMMerge>> m_merges;
};
