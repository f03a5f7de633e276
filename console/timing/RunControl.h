// CRunControl: what the operator's flags and manual passings do to the connected run, decided
// without a display. A flag that starts timing makes the run active first (the first start takes
// the synchronised-time bit from the reference decoder; a finished run is restarted only after a
// question), a stop asks first and keeps the run active until its row has come back from the
// server or the stop timer has run out, and a manual passing goes only to the run being timed.
// Everything the rules refuse is dropped silently.
//
// The host is the seam to the client, the decoders, the operator and the timer: the run-control
// dialog serves it from the result-manager and decoder-manager clients, a message box and a
// window timer; tests serve it from a script.
//
// The stop timer remembers the run it stops and touches only that run, even when the connection
// moved to another run meanwhile.
//
// A flag that starts timing while another run is timed asks to stop that run and time this one:
// on yes the other run gets its stop row at the moment of the flag and stops at once, and this run
// starts with the flag at that same moment.
//
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "platform/Types.h"

class CRunControlHost {
public:
    virtual ~CRunControlHost() = default;

    // The run being timed; QRV_NO_ID when none.
    virtual DWORD GetActiveRunID() = 0;
    // The flags word and name of a run the client holds; false when it holds none.
    virtual bool FindRun(DWORD runId, WORD& flags, std::string& name) = 0;
    // The first connected decoder has its clock synchronised (false without one).
    virtual bool IsReferenceDecoderSynchronised() = 0;
    // Queues an editable copy of the run with this flags word.
    virtual void QueueRunFlags(DWORD runId, WORD flags) = 0;
    // Queue a new row on the run's lap view; false when the client has no lap view for it.
    virtual bool QueueFlagRow(DWORD runId, int colour, int kind, QRVTIME time) = 0;
    virtual bool QueueManualPassing(DWORD runId, QRVTIME time) = 0;
    // Sends what is queued.
    virtual void Synchronize() = 0;
    // Yes or no from the operator (translated texts); `yesDefault` says which button is default.
    virtual bool Confirm(const std::string& title, const std::string& text, bool yesDefault) = 0;
    virtual void StartStopTimer(int milliseconds) = 0;
    virtual void KillStopTimer() = 0;
    virtual QRVTIME Now() = 0;
};

class CRunControl {
public:
    // Flag colours and kinds as the lap rows carry them.
    static constexpr int kWarmUp = 0;
    static constexpr int kGreen = 1;
    static constexpr int kYellow = 2;
    static constexpr int kYellowNC = 3;
    static constexpr int kRed = 4;
    static constexpr int kColourFlag = 0;
    static constexpr int kWhite = 1;
    static constexpr int kFinish = 2;
    static constexpr int kStop = 3;

    static constexpr int kStopTimerMs = 1500;
    static constexpr DWORD kKeyF5 = 0x74;
    static constexpr DWORD kKeyF6 = 0x75;
    static constexpr DWORD kKeyF7 = 0x76;
    static constexpr DWORD kKeyF8 = 0x77;
    static constexpr DWORD kKeyF10 = 0x79;

    explicit CRunControl(CRunControlHost& host) : m_host(host) {}

    void Connect(DWORD runId);
    // A pending stop and its timer stay: they belong to the run they stop.
    void Disconnect();
    // The connected run's lap view holds all its rows.
    void OnRowsComplete() { m_rowsComplete = true; }
    // A row of the connected run's lap view came from the server.
    void OnRowAdded(int rowKind, int colour, int kind);
    void OnStopTimer();

    // F5 green, F6 yellow, F7 red, F8 finish, F10 a manual passing; other keys are ignored.
    void ProcessKeyboardMessage(DWORD key);
    // Ignored while a request is in progress (a question is open).
    void RequestFlag(int colour, int kind);
    void RequestManualPassing() { AddManualPassing(QRVTIME_NONE); }
    // QRVTIME_NONE: now.
    void AddFlag(int colour, int kind, QRVTIME time);
    void AddManualPassing(QRVTIME time);

    // Warm-up, green, yellow and yellow NC colour flags start timing; red, finish and stop do not.
    static bool StartsTiming(int colour, int kind);

    DWORD GetRunID() const { return m_runId; }
    bool AreRowsComplete() const { return m_rowsComplete; }
    bool IsStopPending() const { return m_stopPending; }
    bool IsRequestOpen() const { return m_requestOpen; }

private:
    // AddFlag, with `stoppedRunId` (or QRV_NO_ID) a run that no longer counts as timed.
    void GiveFlag(int colour, int kind, QRVTIME time, DWORD stoppedRunId);
    void StopAndStart(DWORD activeRunId, const std::string& name, int colour, int kind, QRVTIME time);
    void EndStop();

    CRunControlHost& m_host;
    DWORD m_runId = QRV_NO_ID;
    bool m_rowsComplete = false;
    bool m_stopPending = false;
    DWORD m_stopRunId = QRV_NO_ID;
    bool m_requestOpen = true;
};
