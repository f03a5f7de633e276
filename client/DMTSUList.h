// CDMTSUList: the decoder-manager client's mirror of the decoder manager's TSUs and its track
// picture. Built like the other client lists (DMLists.h): records by id, all/add/modify/remove
// messages (an add for a held id replaces that record), the client's callback objects told of
// every change. The track picture stays as last received, also across Clear.
//
// Edits: GetNew and GetModify hand out copies queued until Synchronize, which sends the new
// ones (DM_TSU_ADD) and then the changed ones (DM_TSU_MODIFY).
//
// Ownership: the client owns the list; the list owns its records, queued copies and picture.
// Threads: the console's user-interface thread; no locks.
#pragma once

#include <vector>

#include "client/DMRecordMap.h"
#include "datamodel/DMTSU.h"
#include "platform/Types.h"

class CDMComm;
class CMessage;

class CDMTSUList {
public:
    explicit CDMTSUList(CDMComm& owner) : m_owner(owner) {}
    virtual ~CDMTSUList();
    CDMTSUList(const CDMTSUList&) = delete;
    CDMTSUList& operator=(const CDMTSUList&) = delete;

    // Deletes the TSUs; the queues and the picture stay.
    void Clear();
    // Asks for the TSUs and the track picture.
    void GetData();
    void Synchronize();
    // Codes 0x60 to 0x65; others are ignored.
    void ProcessMessage(CMessage& message);
    // A new TSU, queued until Synchronize.
    CDMTSU* GetNew();
    // A copy of a held TSU, queued until Synchronize; none for an unknown id.
    CDMTSU* GetModify(DWORD id);

    CDMRecordMap<CDMTSU>& GetRecords() { return m_records; }
    const std::vector<BYTE>& GetTrackPicture() const { return m_trackPicture; }

protected:
    void OnAllTSUs(CMessage& message);
    void OnAddTSU(CMessage& message);
    void ModifyTSU(CMessage& message);
    void RemoveTSU(CMessage& message);
    void OnGetTrackPicture(CMessage& message);
    void OnModifyTrackPicture(CMessage& message);

private:
    // Reads one TSU (id, record) and stores it, replacing a held one; the stored record.
    CDMTSU* ReadTSU(CMessage& message);
    // Replaces the picture by the one of the message (u32 length, bytes).
    void ReadTrackPicture(CMessage& message);

    CDMComm& m_owner;
    CDMRecordMap<CDMTSU> m_records;
    CDMEditQueue<CDMTSU> m_queue;
    std::vector<BYTE> m_trackPicture;
};
