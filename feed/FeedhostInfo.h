// CFeedhostInfo: page 0 of every feed site, the server information page. It carries the race
// clock of the run the site follows (time of day, race time, time left, flag), the site's build
// time and, in every record written in a second divisible by five, the site's settings. Readers
// take it as the heartbeat and the table of contents of a site.
//
// Record (little-endian, texts as a DWORD length and the bytes): DWORD build time; DWORD 4 and
// the clock entries "flag", "racetime", "timeofday", "timetogo" (name, value); DWORD count and
// the site's settings (name, value), or DWORD 0; both lists in ascending name order.
//
// Without a run the site renders the page once a second; with a run it follows the run's
// information view and is rendered at each of the view's data notifications.
//
// Ownership: the site owns the page; the view belongs to the module's result-manager client.
// Threads: the module's thread only.
#pragma once

#include <string>

#include "client/RMView.h"
#include "common/Parameters.h"
#include "feed/OutputPage.h"

class CFeedhostSite;
class CRMComm;
class CRun;

// The feed's name of a flag colour and flag kind, as the lap rows number them: any kind but 0
// names the kind ("white", "finish", "cold" or "none"); kind 0 names the colour ("warmup",
// "green", "yellow", "yellownc", "red" or "none").
std::string FlagToString(int colour, int kind);

class CFeedhostInfo : public COutputPage, public CRMViewObserver {
public:
    static constexpr const char* kRunInfoView = "lgView_RunInfo";

    CFeedhostInfo(CRMComm* client, CFeedhostSite* site);
    ~CFeedhostInfo() override;

    // The site sends the page itself; the repeat countdown never offers it.
    bool ShouldRepeat() override { return false; }

    // Follows the run's information view (none: no view, the site's timer renders the page).
    void RunConnect(CRun* run);
    // Renders the record at the clock's time into the data and builds the packets.
    void RDSExport();
    // The same at the given times: `now` local microseconds, `nowSeconds` local seconds.
    void RDSExportAt(QRVTIME now, DWORD nowSeconds);
    std::string GetFlagName() const;

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    const CParameters& GetClockParameters() const { return m_clockParameters; }
    CRMView* GetView() const { return m_view; }
    CRun* GetCurrentRun() const { return m_currentRun; }

private:
    // The row's time at the column, or no time.
    QRVTIME CellTime(const CRMViewRow* row, int column) const;
    int CellNumber(const CRMViewRow* row, int column) const;
    const CRMViewRow* FirstRow() const;

    CRMComm* m_client;
    CFeedhostSite* m_site;
    CRun* m_currentRun = nullptr;
    CRMView* m_view = nullptr;
    CParameters m_clockParameters;
    DWORD m_lastExportTime;
    int m_timeOfDayColumn = -1;
    int m_raceTimeColumn = -1;
    int m_timeToGoColumn = -1;
    int m_flagColumn = -1;
    int m_flagKindColumn = -1;
};
