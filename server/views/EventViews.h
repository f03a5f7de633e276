// The two views that describe a whole event rather than one run, each built once from the result
// manager's mirror when it is made (later changes reach only a view made afresh):
//
// CEventScheduleView ("lgView_EventSchedule", "UniqueID" = an event id, or a run id for the
// run's whole top-level event): one row per run of the top-level event and all its groups, in
// the order of their start times (equal times: the higher run id first), grouped by the start's
// date: the dates get the group ids 3, 5, 7... titled with the date text; rows whose date text is
// empty keep group 1. Deleted runs and the default run are left out. Each row shows the time of
// day, group, name, type, start method, whether the first passing counts, distance, race time,
// minimum lap time, whether the run has results, and the run id (the row id too).
//
// CEventClassView ("lgView_EventClass", "UniqueID" = an event id): the number of competitors of
// each class over the event and its groups (deleted groups left out), one row per class text in
// byte order (row ids 0, 1, 2...). A car registration is counted once, under the class it has
// where it is met first (events in id order, competitors in id order); hidden competitors and
// competitors without a registration are not counted.
//
// An id the mirror does not hold leaves a view without columns and rows; a group's id gives the
// columns and no rows, since no run or event has a group as its top-level event.
//
// Dates and times are local times in the user's locale (ViewTimes.h).
// Ownership and threads: see CBaseView; a schedule row points at its run, which the mirror owns
// and which outlives the view's use of it (rows are filled once).
#pragma once

#include <string>

#include "server/results/BaseView.h"

class CBaseRun;

class CEventScheduleView : public CBaseView {
public:
    using CBaseView::CBaseView;

    // True when a goes before b: the earlier start (unsigned), equal starts the higher run id.
    static bool RowSort(const CBaseRun& a, const CBaseRun& b);

protected:
    int OnInitialize() override;
};

class CEventScheduleViewRow : public CBaseViewRow {
public:
    explicit CEventScheduleViewRow(const CBaseRun* run);

    void UpdateRow(CData* data) override;

    const CBaseRun* GetRun() const { return m_run; }
    // The start's date in the locale's form ("%x"); empty without a run or when the conversion
    // fails.
    std::string GetDateAsString() const;
    // The start's time of day with the locale's clock; empty when the conversion fails.
    static std::string GetTimeString(DWORD startTime);
    // The distance cell: "-" for none, else the laps with "Lap" (0 and 1) or "Laps".
    static std::string DistanceText(WORD laps);
    // A time cell: the short form without decimals, "-" for none.
    static std::string DurationText(QRVTIME time);

private:
    const CBaseRun* m_run;
};

class CEventClassView : public CBaseView {
public:
    using CBaseView::CBaseView;

protected:
    int OnInitialize() override;
};

class CEventClassViewRow : public CBaseViewRow {
public:
    CEventClassViewRow(DWORD rowId, std::string classText, int count);

    void UpdateRow(CData* data) override;

private:
    std::string m_class;
    int m_count;
};
