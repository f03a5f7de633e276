// TarvexRemote, the console for computers that do not run the timing server: the console program
// (CConsoleApp) with the start-up of its own.
//
// Start-up: the package carries the release label "<console's label> Remote"; no server is looked
// for or started and no splash window shows; once the kernel's services run (which sends the
// discovery scan), the operator chooses the server in CConnectServerDialog. Cancel there shuts
// the kernel down and the program ends as the console does after a shutdown; OK without a
// connection ends the start. Once the server's module configuration has arrived, the frame
// rebuilds its menus (File and Help only) and, when the server says it has a password, the
// password step runs (CPasswordDialog over CRemotePasswordModule) before the console module
// starts: a refused or cancelled step shuts the kernel down, the third refusal told first. While
// the step runs the frame holds the end of the connection, so that the end after the third
// refusal waits for its box, and a server that stops meanwhile ends the dialog and then the
// program as it ends the console. The console module's window inserts the smaller menu plan (the
// online service only). The program's lines (standard error output) and its module log
// ("Log/TarvexRemote<MMDDYYYY>.log") carry its own name.
//
// "--loopback-address 127.0.0.N" (N other than 1) makes the program's own address that loopback
// address, from which it also connects: on one computer it then counts as another computer, as a
// test of the password step needs.
//
// Ownership and threads: as CConsoleApp.
#pragma once

#include <functional>
#include <string>

#include "console/shell/ConsoleApp.h"

class CConnectServerDialog;

struct CRemoteOptions : CConsoleOptions {
    // The program's own address; 0: the local interface found (or 127.0.0.1 with --loopback).
    DWORD loopbackAddress = 0;

    // The console's options and "--loopback-address A.B.C.D" (a 127.x.y.z address, implies
    // --loopback). False and `error` set for anything else.
    static bool Parse(int argc, char** argv, CRemoteOptions& options, std::string& error);
};

class CRemoteApp : public CConsoleApp {
public:
    static constexpr const char* kReleaseFormat = "%s Remote";
    static constexpr const char* kProgramName = "TarvexRemote";

    explicit CRemoteApp(CRemoteOptions options);
    ~CRemoteApp() override;

    // The server choice: the dialog, modal; true to go on with the start (connected, or
    // cancelled, when the kernel's shutdown then ends the program).
    bool MakeRemoteConnection();
    // Once the server's configuration is there: the password step when the server has a
    // password, then the console module; the step runs until it has been passed once.
    void StartModules(CKernelInterface& kernel);
    bool IsPasswordPassed() const { return m_passwordPassed; }

    // Tests answer the dialogs: called with each dialog after its set-up and before it runs.
    using ConnectHook = std::function<void(CConnectServerDialog& dialog)>;
    using PasswordHook = std::function<void(class CPasswordDialog& dialog)>;
    void SetConnectHook(ConnectHook hook) { m_connectHook = std::move(hook); }
    void SetPasswordHook(PasswordHook hook) { m_passwordHook = std::move(hook); }

    const char* GetProgramName() const override { return kProgramName; }
    // The server of another computer may stop on its own operator's word: its line says so.
    void TellConnectionEnded() override {}

protected:
    std::unique_ptr<CTarvexPackage> MakePackage() override;
    bool PrepareServer() override { return true; }
    bool ConnectToServer() override;
    void OnFrameCreated(CMainFrame& frame) override;

private:
    CRemoteOptions m_remoteOptions;
    bool m_passwordPassed = false;
    bool m_asking = false;
    bool m_choosing = false;
    bool m_startDeferred = false;
    ConnectHook m_connectHook;
    PasswordHook m_passwordHook;
};
