// CThreadList: the decoder manager's decoder ports. It owns one port thread per configured port
// (CSerialThread for type 0, CSocketThread for type 1) and the decoder UDP service; it makes the
// ports from "DecoderManager.ini" and writes them back, adds, changes and removes ports for the
// subscribers, reopens ports that reconnect automatically, closes TCP ports, pings every port at
// every timer tick from the third on, and delivers every command of the decoder manager to its
// thread (port id 0xFFFFFFFF: the UDP service).
//
// Settings ("DecoderManager.ini"): section "DecoderManager", key "PortCount"; sections
// "DecoderManager:Port<k>" for k = 0 to PortCount-1, each with "Type" (0 serial, 1 TCP; missing
// or 255: no port) and the port's own keys (CPortSettings). Section numbers are positions: the
// k-th port in ascending port id is written as section k, and port ids are given afresh, in
// section order, at every start. Port ids are never reused within a run: every CreateThread takes
// the next one, also when it makes no port.
//
// The ports are written back only once they were read: a server that stops before its ports were
// made from the file (no data manager answered) leaves the file's ports as they are.
//
// Ports that reconnect automatically (AutoReconnect) and that the operator wants open are tried
// again at every timer tick while their line is neither open nor being opened: a decoder that was
// off or not yet on the network when the server started, or whose connection was lost, is found
// when it comes back. The first attempt of a series is told as a reconnection; the port itself
// tells once that its openings fail.
//
// The list never touches a port's connection: settings reach a port thread as port records
// through its queue, and ClosePort hands the close to the port thread (CCommunicationThread).
//
// Ownership: the decoder manager owns the list; the services and the port services outlive it.
// The list owns the port threads and the UDP service. Threads: the decoder manager's thread only;
// the port threads and the UDP service run their own loops.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/Types.h"
#include "server/decoder/DecoderUDPServer.h"

class CCommunicationThread;
class CDecoderManagerServices;
class CDecoderPortServices;
class CIniFile;
class CKXBuffer;
class CMessage;

class CThreadList {
public:
    static constexpr const char* kSection = "DecoderManager";
    static constexpr const char* kPortCountKey = "PortCount";
    // The first ping goes out at this tick after the start.
    static constexpr DWORD kFirstPingTick = 3;
    // The most port sections read from the file.
    static constexpr DWORD kMaxPortSections = 1024;

    // Makes the UDP service (not started) with `udpSettings`.
    CThreadList(CDecoderManagerServices& owner, CDecoderPortServices* portServices,
                const CDecoderUDPSettings& udpSettings = {});
    // Stops the UDP service, closes and stops every port.
    ~CThreadList();

    CThreadList(const CThreadList&) = delete;
    CThreadList& operator=(const CThreadList&) = delete;

    // Starts the UDP service.
    void Initialize();
    // Makes and starts a port for every section that holds one and hands it its settings.
    void ReadSettings(CIniFile& file);
    // "PortCount" and one section per port; nothing before ReadSettings ran.
    void WriteSettings(CIniFile& file) const;
    // A new port thread (not started) of `type` with the next port id, or null for another type.
    CCommunicationThread* CreateThread(BYTE type);

    // DM_PORT_ADD: a port of the same type and connection (COM number; host name and TCP port)
    // takes the record as a change; otherwise a new port is made for it.
    void OnAddPort(CMessage& request);
    // DM_PORT_MODIFY: the port with the record's id takes it.
    void OnModifyPort(CMessage& request);
    // DM_PORT_REMOVE: closes, stops and deletes the port; its removal is broadcast in any case.
    void OnRemovePort(CMessage& request);
    // Reopens a TCP or serial port that reconnects automatically and is neither connected nor
    // being reconnected, with a warning.
    void ReconnectPort(DWORD portId);
    // Closes a TCP port and broadcasts its record; serial ports are never closed here.
    void ClosePort(DWORD portId);
    // Every timer tick: retries the ports that reconnect automatically; from the third on, pings
    // every port.
    void OnTimerEvent();
    // DWORD count, then every port record in ascending port id.
    void AllPortsToMessage(CKXBuffer& message) const;
    // Takes the message and pushes it to the thread its first DWORD names (0xFFFFFFFF: the UDP
    // service); a message for no thread is dropped. 1 when pushed, 0 when dropped.
    int SendToThread(std::unique_ptr<CMessage> message);

    CCommunicationThread* FindThread(DWORD portId) const;
    size_t GetCount() const { return m_threads.size(); }
    CDecoderUDPServer& GetUDPServer() { return *m_udpServer; }
    bool GetSettingsRead() const { return m_settingsRead; }

private:
    // What the destructor does: the UDP service stopped, every port closed and stopped.
    void StopAll();
    // Asks every port that reconnects automatically, is wanted open and is neither open nor being
    // opened to open again.
    void RetryPorts();
    // Marks the reconnection pending and hands the port its own record with Opened set.
    void Reopen(CCommunicationThread& thread);
    // Closes, stops and forgets the thread of the map entry.
    void DeleteThread(std::map<DWORD, std::unique_ptr<CCommunicationThread>>::iterator entry);

    CDecoderManagerServices& m_owner;
    CDecoderPortServices* m_portServices;
    std::unique_ptr<CDecoderUDPServer> m_udpServer;
    std::map<DWORD, std::unique_ptr<CCommunicationThread>> m_threads;
    // Ports in a series of automatic openings since they were last connected (told already).
    std::set<DWORD> m_retrying;
    DWORD m_nextPortId = 0;
    DWORD m_ticks = 0;
    bool m_settingsRead = false;
};
