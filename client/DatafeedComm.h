// CDatafeedComm: a console's client of the server's datafeed module (module type 0x20), which
// sends the scoreboard records. The console module builds it beside its other clients,
// initialises it once with where tie notices go, tells it of every module that comes or goes
// and hands it every kernel message (it keeps only those of a datafeed module).
//
// FIXME: only the hosting module's calls are here; the scoreboard settings, the output
// statistics, the tie notice and the refresh and clear requests are not built yet.
//
// Ownership: the hosting module owns the client; the module is not owned.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include <functional>

#include "platform/Types.h"

class CBaseModule;
class CMessage;

class CDatafeedComm {
public:
    // Where the client sends its commands to the console window (35000: the datafeed module
    // held the scoreboard after a tie). The console posts it to its child window.
    using CommandSink = std::function<void(DWORD command)>;

    explicit CDatafeedComm(CBaseModule* module);
    virtual ~CDatafeedComm();
    CDatafeedComm(const CDatafeedComm&) = delete;
    CDatafeedComm& operator=(const CDatafeedComm&) = delete;

    // ---- the hosting module's calls ----
    void OnInitialize(CommandSink window);
    // Connects to an appearing datafeed module, forgets a vanished one. Returns 0.
    int ModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    void ProcessMessage(CMessage& message);
    // Nonzero from the datafeed module's connect reply until the link is lost.
    int IsConnected() const { return m_connected; }

    // ---- requests ----
    // Sends the scoreboard settings to the datafeed module.
    void Synchronize();
    // Asks for the scoreboard output to be sent again (-1: every output).
    void RefreshKelsant(int output);

    CBaseModule* GetModule() const { return m_module; }

private:
    CBaseModule* m_module;
    CommandSink m_window;
    int m_connected = 0;
};
