// CDMComm: a console's client of the server's decoder manager (module type 3). The console
// module builds it beside its result-manager client, initialises it once, hands it every module
// notice and every message whose sender is a decoder manager, and deletes it in its destructor.
//
// It binds itself to one decoder manager by the rule the data root uses (ModuleBinding.h: the
// first that comes up; a local one takes over from one on another computer) and keeps that
// binding of its own, since the console module's connected destination is the result manager.
// Every message it and its lists send goes to the bound decoder manager.
//
// Connection: DM_CONNECT to the bound manager; on its reply the port, decoder, modem and TSU
// lists ask for their records (DM_PORTS_ALL, DM_DECODERS_ALL, DM_MODEMS_ALL, DM_TSUS_ALL,
// DM_TRACK_PICTURE_GET), then the client asks for the ping boxes, the restorable passings and
// the warnings, sets its connected flag and tells every callback object OnDMConnect. Losing the
// manager (it goes, it sends DM_DISCONNECT, a local one takes over) clears everything it
// supplied except the restorable passings, tells OnDMDisconnect and, unless another manager
// takes over at once, asks the kernel for the module list again (keeping the result manager's
// binding).
//
// What it mirrors: the four lists (ports, decoders, modems, TSUs with the track picture), the
// ping boxes by key (name and the MAC text of its decoder), the warnings in arrival order, the
// log lines of the last DM_LOG, the time base (decoder, UTC offset, time-zone index) and the
// passings the decoders' buffers still hold (restored list) with those the operator chose to
// restore (chosen list). The time-zone table is the one compiled into every program
// (common/TimeZones.h), so an index means the same zone on the server and here.
//
// The server's warning that its clock moved to the time base decoder's (it begins with
// kClockDifferenceWarning) makes the client ask its program's kernel to bring the program's
// clock to the server's at once (the kernel's time synchronisation, otherwise a minute away), so
// that a flag given right after a decoder was synchronised lies on the decoder's clock.
//
// Callback objects (CDMCallback) hear of every change, in registration order; each broadcast
// walks its own position (CWalkedList), so objects may register or unregister during one.
//
// Restoring: DM_RESTORED_PASSINGS_ALL replaces both passing lists. RestorePassing moves an
// offered passing to the chosen list; the next Synchronize asks for the chosen passings and
// drops them from the chosen list, so a passing is never asked for twice; the manager's next
// DM_RESTORED_PASSINGS_ALL offers what is left. Each offered passing comes with its numbering,
// which the requests name after the decoder ids and numbers. DiscardPassings leaves passings
// out for good.
//
// A damaged message costs only that message: the handler throws (with its trace), and what it
// read before the damage stays applied only where a record was complete.
//
// Ownership: the hosting module owns the client; the client owns its lists, records, passings
// and time zones. The module and the callback objects are not owned; an object unregisters
// itself before it goes.
// Threads: the thread that runs the hosting module (the console's user-interface thread); no
// locks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/WalkedList.h"
#include "platform/Types.h"

class CBaseModule;
class CBasePassing;
class CDMDecoder;
class CDMDecoderList;
class CDMModemList;
class CDMPingBox;
class CDMPort;
class CDMPortList;
class CDMSerialServerModem;
class CDMStatus;
class CDMTSU;
class CDMTSUList;
class CDMWarning;
class CMessage;
class CModifyDecoder;
class CModifyPort;

// The codes between the decoder manager and its clients, as the console's client knows them.
namespace DMCommMessage {
inline constexpr WORD kModuleType = 3;
inline constexpr WORD kConnect = 0x10;
inline constexpr WORD kDisconnect = 0x11;
inline constexpr WORD kLog = 0x12;
inline constexpr WORD kWarningsAll = 0x13;
inline constexpr WORD kWarningAdd = 0x14;
// How the decoder manager's warning of a time base decoder's clock off the server computer's
// begins; the difference in microseconds follows.
inline constexpr const char* kClockDifferenceWarning = "Computer clock out of sync: ";
inline constexpr WORD kScanNetwork = 0x16;
inline constexpr WORD kPortsAll = 0x20;
inline constexpr WORD kPortAdd = 0x21;
inline constexpr WORD kPortModify = 0x22;
inline constexpr WORD kPortRemove = 0x23;
inline constexpr WORD kModemsAll = 0x33;
inline constexpr WORD kModemAdd = 0x34;
inline constexpr WORD kModemModify = 0x35;
inline constexpr WORD kModemRemove = 0x36;
inline constexpr WORD kDecodersAll = 0x40;
inline constexpr WORD kDecoderAdd = 0x41;
inline constexpr WORD kDecoderModify = 0x42;
inline constexpr WORD kDecoderPowerOff = 0x44;
inline constexpr WORD kDecoderReset = 0x45;
inline constexpr WORD kTimebase = 0x46;
inline constexpr WORD kDecoderSync = 0x47;
inline constexpr WORD kPingBoxesAll = 0x4A;
inline constexpr WORD kPingBoxAdd = 0x4B;
inline constexpr WORD kPingBoxModify = 0x4C;
inline constexpr WORD kPassingsAdd = 0x50;
inline constexpr WORD kStatusAdd = 0x51;
inline constexpr WORD kRestoredPassingsAll = 0x52;
inline constexpr WORD kRestorePassings = 0x53;
inline constexpr WORD kRestoreStatus = 0x54;
inline constexpr WORD kDiscardRestoredPassings = 0x55;
// Broadcast: whether the server's changes and passings wait for its disk (see DataFolderState).
inline constexpr WORD kDataFolder = 0x56;
inline constexpr WORD kTSUsAll = 0x60;
inline constexpr WORD kTSUAdd = 0x61;
inline constexpr WORD kTSUModify = 0x62;
inline constexpr WORD kTSURemove = 0x63;
inline constexpr WORD kTrackPictureGet = 0x64;
inline constexpr WORD kTrackPictureModify = 0x65;
inline constexpr WORD kDecoderDisplay = 0x71;
}  // namespace DMCommMessage

// The server's data folder as its data manager last told: while `waiting`, changes and passings
// (`passings` of them) wait for the disk, for `reason` (the file and the system's reason).
struct CDMDataFolderState {
    bool waiting = false;
    DWORD passings = 0;
    std::string reason;
};

// One time zone a time base can name.
struct CDMTimezone {
    std::string displayName;
    int utcOffset = 0;  // seconds east of UTC
    DWORD index = 0;
};

// What the decoder-manager client tells the console's windows. Every operation does nothing by
// default. Records passed in belong to the client or its lists; a record passed to a remove,
// to OnAddPassings or to OnAddStatus is gone after the call.
class CDMCallback {
public:
    virtual void OnDMConnect() {}
    virtual void OnDMDisconnect() {}
    virtual void OnAllWarnings() {}
    virtual void OnAddWarning(CDMWarning* /*warning*/) {}
    virtual void OnGetLog() {}
    virtual void OnAllPorts() {}
    virtual void OnAddPort(CDMPort* /*port*/) {}
    virtual void OnModifyPort(CDMPort* /*port*/) {}
    virtual void OnRemovePort(CDMPort* /*port*/) {}
    virtual void OnAllModems() {}
    virtual void OnAddModem(CDMSerialServerModem* /*modem*/) {}
    virtual void OnModifyModem(CDMSerialServerModem* /*modem*/) {}
    virtual void OnRemoveModem(CDMSerialServerModem* /*modem*/) {}
    // The decoders and the time base after them have arrived.
    virtual void OnAllDecoders() {}
    virtual void OnAddDecoder(CDMDecoder* /*decoder*/) {}
    virtual void OnModifyDecoder(CDMDecoder* /*decoder*/) {}
    virtual void OnDecoderSync(CDMDecoder* /*decoder*/) {}
    virtual void OnTimebase(DWORD /*decoderId*/, int /*utcOffset*/, DWORD /*timezoneIndex*/) {}
    virtual void OnAllPingBoxes() {}
    virtual void OnAddPingBox(CDMPingBox* /*box*/) {}
    virtual void OnModifyPingBox(CDMPingBox* /*box*/) {}
    // Each object gets its own copy of the block.
    virtual void OnDecoderDisplay(DWORD /*value*/, std::vector<BYTE> /*block*/) {}
    virtual void OnAllTSUs() {}
    virtual void OnAddTSU(CDMTSU* /*tsu*/) {}
    virtual void OnModifyTSU(CDMTSU* /*tsu*/) {}
    virtual void OnRemoveTSU(CDMTSU* /*tsu*/) {}
    virtual void OnGetTrackPicture(const std::vector<BYTE>& /*picture*/) {}
    virtual void OnModifyTrackPicture(const std::vector<BYTE>& /*picture*/) {}
    // The raw passings of one message (time of day computed), in message order.
    virtual void OnAddPassings(const std::vector<std::unique_ptr<CBasePassing>>& /*passings*/) {}
    virtual void OnAddStatus(CDMStatus* /*status*/) {}
    // The restored list holds the passings on offer (at least one).
    virtual void OnAllRestoredPassings() {}
    virtual void OnRestoreStatus(DWORD /*decoderId*/, DWORD /*restored*/, DWORD /*toRestore*/) {}
    // The server's data folder started or stopped making changes and passings wait
    // (CDMComm::GetDataFolderState).
    virtual void OnDataFolderState() {}

protected:
    ~CDMCallback() = default;
};

class CDMComm {
public:
    static constexpr DWORD kNoDecoder = 0xFFFFFFFF;
    static constexpr DWORD kNoTimezone = 0xFFFFFFFF;
    static constexpr DWORD kUnbound = 0xFFFFFFFF;

    explicit CDMComm(CBaseModule* module);
    virtual ~CDMComm();
    CDMComm(const CDMComm&) = delete;
    CDMComm& operator=(const CDMComm&) = delete;

    // ---- the hosting module's calls ----
    // Loads the time-zone table.
    void OnInitialize();
    // Binds, takes over or drops a decoder manager. Returns 0.
    int OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    // Messages of any module but the bound decoder manager are dropped.
    void ProcessMessage(CMessage& message);
    // Nonzero from the decoder manager's connect reply until the link is lost.
    int IsConnected() const { return m_connected; }

    // ---- ports ----
    CDMPort* PortGetHead();
    CDMPort* PortGetNext();
    CDMPort* PortFind(DWORD portId);
    // A new port, queued until Synchronize; the client owns it.
    CModifyPort* PortGetNew();
    // Asks the decoder manager to remove a port the mirror holds.
    void PortDelete(DWORD portId);

    // ---- decoders ----
    CDMDecoder* DecoderGetHead();
    CDMDecoder* DecoderGetNext();
    CDMDecoder* DecoderFind(DWORD decoderId);
    // An editable copy of a held decoder, queued until Synchronize; none for an unknown id.
    CModifyDecoder* DecoderGetModify(DWORD decoderId);
    // Send the command at once (nothing for an unknown decoder).
    void DecoderPowerOff(DWORD decoderId);
    void DecoderReset(DWORD decoderId);

    // Sends the queued ports, decoders and TSUs, then the restore request of the chosen passings.
    void Synchronize();

    // ---- requests ----
    // Stores the zone and sends DM_TIMEBASE with the held time-base decoder.
    void TimebaseSetTimezone(int utcOffset, DWORD timezoneIndex);
    void ScanNetwork();
    // Moves an offered passing to the chosen list; nothing for one that is not on offer.
    void RestorePassing(const CBasePassing* passing);
    // With chosen passings: asks for them (DM_RESTORE_PASSINGS) and empties the chosen list.
    void RestorePassingsSynchronize();
    // Offered passings the operator leaves out for good: asked for at once
    // (DM_DISCARD_RESTORED_PASSINGS) and off the offer; one that is not on offer is skipped.
    void DiscardPassings(const std::vector<const CBasePassing*>& passings);
    // The numbering of an offered passing (a decoder that numbers afresh starts a new one), so
    // that two passings of one decoder and number are told apart; kNoNumbering from a manager
    // that does not tell it.
    DWORD GetNumbering(const CBasePassing* passing) const;
    static constexpr DWORD kNoNumbering = 0xFFFFFFFF;

    // ---- callback objects ----
    void AddCallback(CDMCallback* callback);
    void RemoveCallback(CDMCallback* callback);
    CDMCallback* CallbackGetHead();
    CDMCallback* CallbackGetNext();
    // Calls `call` on every object in registration order, on a position of its own.
    void ForEachCallback(const std::function<void(CDMCallback&)>& call);

    // ---- what the windows read ----
    const std::map<DWORD, CDMTimezone>& GetTimezones() const { return m_timezones; }
    const std::map<std::string, std::unique_ptr<CDMPingBox>>& GetPingBoxes() const { return m_pingBoxes; }
    const std::vector<std::unique_ptr<CDMWarning>>& GetWarnings() const { return m_warnings; }
    const std::vector<std::string>& GetLogLines() const { return m_logLines; }
    const CDMDataFolderState& GetDataFolderState() const { return m_dataFolder; }
    DWORD GetTimebaseDecoder() const { return m_timebaseDecoder; }
    int GetUTCOffset() const { return m_utcOffset; }
    DWORD GetTimezoneIndex() const { return m_timezoneIndex; }
    const std::vector<std::unique_ptr<CBasePassing>>& GetRestoredPassings() const { return m_restored; }
    const std::vector<std::unique_ptr<CBasePassing>>& GetChosenPassings() const { return m_chosen; }
    CDMPortList& GetPortList() { return *m_ports; }
    CDMDecoderList& GetDecoderList() { return *m_decoders; }
    CDMModemList& GetModemList() { return *m_modems; }
    CDMTSUList& GetTSUList() { return *m_tsus; }

    // ---- for the lists ----
    CBaseModule* GetModule() const { return m_module; }
    DWORD GetManagerProcess() const { return m_managerProcess; }
    DWORD GetManagerComputer() const { return m_managerComputer; }
    // An empty message addressed to the bound decoder manager.
    std::unique_ptr<CMessage> NewMessage(WORD code) const;
    void Send(std::unique_ptr<CMessage> message);

    // The key of a ping box: its name and the MAC text of the decoder id.
    static std::string PingBoxKey(const std::string& name, DWORD decoderId);

protected:
    void ProcessDecoderManagerMessage(CMessage& message);
    void OnConnect(CMessage& message);
    // Forgets the decoder manager; with `rediscover` asks the kernel for the module list.
    void OnDisconnect(int rediscover);
    void OnGetLog(CMessage& message);
    void OnAllWarnings(CMessage& message);
    void OnAddWarning(CMessage& message);
    void OnAllDecoders(CMessage& message);
    void OnTimebase(CMessage& message);
    void OnAllPingBoxes(CMessage& message);
    void OnAddPingBox(CMessage& message);
    void OnModifyPingBox(CMessage& message);
    void OnAddPassings(CMessage& message);
    void OnAddStatus(CMessage& message);
    void OnAllRestoredPassings(CMessage& message);
    void OnRestoreStatus(CMessage& message);
    void OnDataFolder(CMessage& message);
    void OnDecoderDisplay(CMessage& message);
    void GetAllTimezones();
    // Everything the decoder manager supplied, but the restorable passings.
    void Clear();

private:
    // Reads a name and a ping box and stores it under its key; the stored box.
    CDMPingBox* ReadPingBox(CMessage& message);
    // Reads `count` passings (id, record), time of day computed.
    static std::vector<std::unique_ptr<CBasePassing>> ReadPassings(CMessage& message, DWORD count);

    CBaseModule* m_module;
    DWORD m_managerProcess = kUnbound;
    DWORD m_managerComputer = kUnbound;
    int m_connected = 0;
    std::map<DWORD, CDMTimezone> m_timezones;
    std::map<std::string, std::unique_ptr<CDMPingBox>> m_pingBoxes;
    std::vector<std::unique_ptr<CDMWarning>> m_warnings;
    CDMDataFolderState m_dataFolder;
    DWORD m_timebaseDecoder = kNoDecoder;
    int m_utcOffset = 0;
    DWORD m_timezoneIndex = kNoTimezone;
    std::vector<std::unique_ptr<CBasePassing>> m_restored;
    std::vector<std::unique_ptr<CBasePassing>> m_chosen;
    // The numbering of each offered and chosen passing.
    std::map<const CBasePassing*, DWORD> m_numberings;
    // The numberings of `passings`, once each after the pairs of a request, when all are known.
    void AppendNumberings(CMessage& message, const std::vector<const CBasePassing*>& passings) const;
    std::unique_ptr<CDMPortList> m_ports;
    std::unique_ptr<CDMDecoderList> m_decoders;
    std::unique_ptr<CDMModemList> m_modems;
    std::unique_ptr<CDMTSUList> m_tsus;
    std::vector<std::string> m_logLines;
    CWalkedList<CDMCallback> m_callbacks;
};
