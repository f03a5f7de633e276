// CKelsantInformation: the information monitor. It tells the scoreboards about the run being
// timed and its competitors: $I when a feed starts, $F (flags, times, laps to go; a heartbeat
// once a second while no run is active), $B (run), $E (track name and length), $C (classes), $A
// and $COMP (competitors), from the run-information, competitors and results views of the run.
// It remembers the last text of every record, sends a record only when its text changed and
// resends them all on a refresh.
//
// Competitor texts are kept by results row id (the competitor's id). Class numbers count the class
// names met since the last clear, from 1.
//
// Ownership: the datafeed module owns the monitor; the host, the result-manager client and the
// race monitor outlive it; the views belong to the client. Threads: the datafeed module's thread
// only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "platform/Types.h"

class CKelsantHost;
class CKelsantRaceQual;
class CRMComm;
class CRMViewRow;
class CRun;

class CKelsantInformation : public CRMViewObserver {
public:
    CKelsantInformation(CKelsantHost* datafeed, CRMComm* client, CKelsantRaceQual* raceMonitor);
    ~CKelsantInformation() override;

    // Clears (sending $I) and, for a run id other than 0xFFFFFFFF, follows that run's views.
    void OnConnect(DWORD runId);
    // Leaves the views and clears (sending $I).
    void OnDisconnect();

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;

    // $I with the server's local time, class 2.
    void SendInitRecord();
    // The heartbeat $F (class 1), at most once per whole second of the server's clock.
    void SendHeartBeat();
    // Forgets every text sent and the class names, then sends $I.
    void Clear();
    // Resends, class 3: $B, every $A, every $COMP, every $C, both $E.
    void Refresh();

    std::string MakeRecordF(const CRMViewRow& row) const;
    std::string MakeRecordB(const CRMViewRow& row) const;
    std::string MakeRecordE1(const CRMViewRow& row) const;
    std::string MakeRecordE2(const CRMViewRow& row) const;
    // These two call CheckClass, so a new class's $C leaves before them.
    std::string MakeRecordA(const CRMViewRow& row);
    std::string MakeRecordCOMP(const CRMViewRow& row);

    // The class number of the name as decimal text; a new name gets the next number and its $C.
    std::string CheckClass(const std::string& className);

    // Where the server's local time comes from: GetQRVTimeOfDay unless a test sets another clock.
    void SetClock(std::function<QRVTIME()> clock) { m_clock = std::move(clock); }

private:
    void CheckRecordF(const std::string& text);
    void CheckRecordB(const std::string& text);
    void CheckRecordE1(const std::string& text);
    void CheckRecordE2(const std::string& text);
    bool CheckRecordA(const CRMViewRow& row);
    bool CheckRecordCOMP(const CRMViewRow& row);
    void MakeRecordC(int classNumber, const std::string& className);
    // Sends `text` with `recordClass` when it differs from `last`, which keeps it; true when sent.
    bool CheckStored(std::string& last, const std::string& text, int recordClass);
    // Sends $A and $COMP of the results row when changed; tells the race monitor when either went.
    void CheckCompetitor(const CRMViewRow& row);
    void ForgetCompetitor(DWORD rowId);
    void OnRunInfoData(CRMView* view);
    void OnResultsData(ENotifyKind kind, CRMView* view);
    void OnCompetitorsData(CRMView* view);
    void ResetColumns();

    CKelsantHost* m_datafeed;
    CRMComm* m_client;
    CKelsantRaceQual* m_raceMonitor;
    std::function<QRVTIME()> m_clock;

    bool m_firstData = false;
    QRVTIME m_lastTimeOfDay = 0;
    CRMView* m_runInfoView = nullptr;
    CRMView* m_competitorsView = nullptr;
    CRMView* m_resultsView = nullptr;
    DWORD m_runId = 0xFFFFFFFF;

    // Run-information columns.
    int m_lapsToGo = -1;
    int m_timeToGo = -1;
    int m_timeOfDay = -1;
    int m_elapsedTime = -1;
    int m_flag = -1;
    int m_flagSpecial = -1;
    int m_runName = -1;
    int m_track = -1;
    int m_length = -1;
    // Results columns.
    int m_regNumber = -1;
    int m_number = -1;
    int m_transponders = -1;
    int m_firstName = -1;
    int m_lastName = -1;
    int m_name = -1;
    int m_additional0 = -1;
    int m_additional1 = -1;
    int m_class = -1;
    int m_isHidden = -1;

    std::string m_lastF;
    std::string m_lastB;
    std::string m_lastE1;
    std::string m_lastE2;
    std::map<DWORD, std::string> m_textA;
    std::map<DWORD, std::string> m_textCOMP;
    std::vector<std::string> m_classNames;
    std::map<int, std::string> m_textC;
};
