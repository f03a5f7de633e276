// CTSUList: the decoder manager's TSU records and its one track picture. Subscribers fetch, add,
// change and remove TSUs and fetch and replace the picture; the decoder manager keeps the values
// without interpreting them and tells every subscriber of each change. Nothing is written to a
// file: the list is empty at every start of the server.
//
// TSU record: DWORD Id, DWORD Value1, int Value2, int Value3, DWORD Value4 (20 bytes). Track
// picture: DWORD length, then the bytes.
//
// Requests (the replies go to the sender, the broadcasts to every subscriber, the sender too):
//   DM_TSUS_ALL           empty           reply: int count, the TSU records in ascending Id
//   DM_TSU_ADD            TSU record      broadcast: the new record; an Id that exists: nothing
//   DM_TSU_MODIFY         TSU record      broadcast: the changed record; an unknown Id: nothing
//   DM_TSU_REMOVE         DWORD Id        broadcast: DWORD Id; an unknown Id: nothing
//   DM_TRACK_PICTURE_GET  empty           reply: the picture
//   DM_TRACK_PICTURE_MODIFY  the picture  broadcast: the picture
//
// Ownership: the decoder manager owns the list; the services outlive it. Threads: the decoder
// manager's thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/Types.h"

class CDecoderManagerServices;
class CKXBuffer;
class CMessage;

class CTSU {
public:
    CTSU() = default;

    // All five fields.
    void TSUToMessage(CKXBuffer& message) const;
    // The four values after the id.
    void MessageToTSU(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetValue1() const { return m_value1; }
    int GetValue2() const { return m_value2; }
    int GetValue3() const { return m_value3; }
    DWORD GetValue4() const { return m_value4; }

private:
    DWORD m_id = 0;
    DWORD m_value1 = 0;
    int m_value2 = 0;
    int m_value3 = 0;
    DWORD m_value4 = 0;
};

class CTSUList {
public:
    explicit CTSUList(CDecoderManagerServices& owner);
    ~CTSUList();

    CTSUList(const CTSUList&) = delete;
    CTSUList& operator=(const CTSUList&) = delete;

    void ClearTSUList();
    // Codes DM_TSUS_ALL to DM_TRACK_PICTURE_MODIFY; the reply, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);

    std::unique_ptr<CMessage> OnAllTSUs(CMessage& request);
    void OnAddTSU(CMessage& request);
    void OnModifyTSU(CMessage& request);
    void OnRemoveTSU(CMessage& request);
    std::unique_ptr<CMessage> OnGetTrackPicture(CMessage& request);
    void OnModifyTrackPicture(CMessage& request);

    size_t GetCount() const { return m_tsus.size(); }
    const std::vector<BYTE>& GetTrackPicture() const { return m_trackPicture; }

private:
    CDecoderManagerServices& m_owner;
    std::map<DWORD, std::unique_ptr<CTSU>> m_tsus;
    std::vector<BYTE> m_trackPicture;
};
