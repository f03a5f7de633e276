// The decoder-manager client's mirrors of the decoder manager's ports, decoders and modems. Each
// list keeps its records by id (CDMRecordMap), applies the manager's all, add, modify and remove
// messages, tells the client's callback objects, and sends the operator's requests through the
// client to the bound decoder manager. The TSU list (DMTSUList.h) is built the same way.
//
// Messages: an all-records message (int count, then the records) is applied as adds that tell
// nobody, without emptying the map first, and then tells "all" once (the decoders' "all" is the
// client's, after the time base that follows them). An add for an id already held updates that
// record in place and tells "add" again; modify and remove for an unknown id are dropped. Every
// record is read into a scratch copy first, so a damaged message never leaves a half-read record
// in the map.
//
// Edits: PortGetNew and DecoderGetModify hand out editable copies owned by the list's queue
// (CDMEditQueue) until Synchronize sends them; what is sent changes the mirror only when the
// decoder manager's own add or modify message comes back.
//
// Ownership: the client owns the lists; each list owns its records and queued copies. A record
// passed to a callback stays valid until its remove message or the next Clear.
// Threads: the console's user-interface thread; no locks.
#pragma once

#include "client/DMRecordMap.h"
#include "client/DMRecords.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "platform/Types.h"

class CDMComm;
class CMessage;

class CDMPortList {
public:
    explicit CDMPortList(CDMComm& owner) : m_owner(owner) {}
    virtual ~CDMPortList();
    CDMPortList(const CDMPortList&) = delete;
    CDMPortList& operator=(const CDMPortList&) = delete;

    void Clear();
    void GetData();
    void ProcessMessage(CMessage& message);
    void Synchronize();
    CModifyPort* GetNew();
    void Delete(DWORD portId);

    CDMRecordMap<CDMPort>& GetRecords() { return m_records; }
    const CDMEditQueue<CModifyPort>& GetQueue() const { return m_queue; }

protected:
    void OnAllPorts(CMessage& message);
    void OnAddPort(CMessage& message);
    void ModifyPort(CMessage& message);
    void RemovePort(CMessage& message);

private:
    // Reads one port (id, record) and stores it; the stored record.
    CDMPort* ReadPort(CMessage& message);

    CDMComm& m_owner;
    CDMRecordMap<CDMPort> m_records;
    CDMEditQueue<CModifyPort> m_queue;
};

class CDMDecoderList {
public:
    explicit CDMDecoderList(CDMComm& owner) : m_owner(owner) {}
    virtual ~CDMDecoderList();
    CDMDecoderList(const CDMDecoderList&) = delete;
    CDMDecoderList& operator=(const CDMDecoderList&) = delete;

    void Clear();
    void GetData();
    void ProcessMessage(CMessage& message);
    void Synchronize();
    CModifyDecoder* GetModify(DWORD decoderId);
    void PowerOff(DWORD decoderId);
    void Reset(DWORD decoderId);

    CDMRecordMap<CDMDecoder>& GetRecords() { return m_records; }
    const CDMEditQueue<CModifyDecoder>& GetQueue() const { return m_queue; }

protected:
    // Reads the decoders, each with its synchronisation part; tells nobody (the client does,
    // after the time base).
    void OnAllDecoders(CMessage& message);
    void OnAddDecoder(CMessage& message);
    void ModifyDecoder(CMessage& message);
    void OnDecoderSync(CMessage& message);

private:
    // Reads one decoder (id, record and, with `withSync`, its synchronisation part) into the
    // held record or a new one; the stored record.
    CDMDecoder* ReadDecoder(CMessage& message, bool withSync);
    // Sends `code` with the decoder id when the decoder is held.
    void SendCommand(WORD code, DWORD decoderId);

    CDMComm& m_owner;
    CDMRecordMap<CDMDecoder> m_records;
    CDMEditQueue<CModifyDecoder> m_queue;
};

class CDMModemList {
public:
    explicit CDMModemList(CDMComm& owner) : m_owner(owner) {}
    virtual ~CDMModemList();
    CDMModemList(const CDMModemList&) = delete;
    CDMModemList& operator=(const CDMModemList&) = delete;

    void Clear();
    void GetData();
    void ProcessMessage(CMessage& message);

    CDMRecordMap<CDMSerialServerModem>& GetRecords() { return m_records; }

protected:
    void OnAllModems(CMessage& message);
    void OnAddModem(CMessage& message);
    void ModifyModem(CMessage& message);
    void OnRemoveModem(CMessage& message);

private:
    CDMSerialServerModem* ReadModem(CMessage& message);

    CDMComm& m_owner;
    CDMRecordMap<CDMSerialServerModem> m_records;
};
