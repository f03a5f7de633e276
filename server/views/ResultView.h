// CResultView ("lgView_Results"): the live results of one run, one row per competitor in the
// order of the view's sort type: positions, marker, competitor, best laps, average and last lap,
// laps, total time, average speed, difference and gap, time of day, the latest lap row's flags
// and pit stops; with "ExtraColumns" three columns on what the result holds (passings, manual
// or photocell passings, penalties), with "DriverIDColumns" the team and its drivers.
//
// Which competitors: those whose hidden flag equals "ShowHidden" (Part of CBaseResultView).
//
// Changes: every notification of the table brings the rows in line with the result rows it
// names (all of them for kind 0), sorts them by position, classifies them and, sorted by class,
// groups them per class. Kind 0 sends every row in one all-rows message (clients replace theirs);
// the other kinds send the rows they created, refilled and removed, in one add, one modify and
// one remove message, each only when it has rows; a row whose position moved without its result
// being named changed is refilled and sent with the modified rows too. A competitor whose hidden flag changes
// moves out of (or into) the view with a removed (added) row. A kind-1 notification for a competitor the view
// shows already refills its row without telling anyone.
//
// Groups: 1 classified, 0 not classified (titled by the classification, see Qualification.h);
// sorted by class (SortType 2 or 3) the i-th class in name order has the groups 2i and 2i + 1,
// titled with the not-classified text (empty there) and the class name; no classification runs.
//
// Ownership and threads: see CBaseResultView.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "server/views/BaseResultView.h"
#include "server/views/Qualification.h"

class CResultViewRow;

class CResultView : public CBaseResultView {
public:
    CResultView(CBaseModule* module, CData* data);
    ~CResultView() override;

    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;

    bool IsResultInView(const CResultRow& result) const;
    // The rows in line with the table's result rows of the notification kind, sorted, classified
    // and grouped; the rows created, refilled and removed are collected for the messages.
    void UpdateResultVector(ENotifyKind kind);

    const std::string& GetNotClassifiedText() const { return m_notClassifiedText; }
    int GetSortOnClass() const { return m_sortOnClass; }

protected:
    int OnInitialize() override;
    std::vector<CBaseViewRow*> GetOrderedRows() const override;
    void ForgetRows() override;

private:
    void CheckQualification();
    void CheckSortOnClass();
    CResultViewRow* CreateRow(CResultRow* result);
    // Lists the row among the modified rows unless it is listed (added or modified) already.
    void ListModified(CResultViewRow* row);
    // The rows collected for the messages are no longer marked as listed.
    void ClearListed();
    // The collected rows dropped unsent.
    void ForgetChanges();
    // The view's rows in display order: all of them, or (the rows not refilled being in order
    // already) the refilled ones placed among the others.
    void SortRows(bool whole);
    // Takes the row out of the view; it waits in the removed rows until they are sent.
    void RemoveRow(CResultViewRow* row);

    int m_sortOnClass = 0;
    int m_extraColumns = 0;
    int m_driverIdColumns = 0;
    int m_customFields = 0;
    std::string m_notClassifiedText;
    // The rows in display order; CBaseView owns them.
    std::vector<CResultViewRow*> m_order;
    CRowChanges m_changes;
    // The rows the current recomputation refilled (group 1, its new position): with a rule and
    // class numbers unchanged they are the only rows whose groups can change.
    std::vector<CResultViewRow*> m_refilled;
    // What the classification gave last: the rule with its limit, the trailing rows placed at
    // the bottom; false until it ran over every row (and after an all-rows recomputation).
    SQualificationRule m_rule;
    std::unordered_set<const CResultViewRow*> m_tailRows;
    bool m_groupsKnown = false;
    std::map<std::string, DWORD> m_classGroups;
    bool m_classGroupsKnown = false;
};

class CResultViewRow : public CBaseResultViewRow {
public:
    CResultViewRow(CResultTable* run, CResultRow* result, int sortType, int extraColumns, int driverIdColumns,
                   int customFields);

    void UpdateRow(CData* data) override;

    // The marker cell: the table's marker, or 8, 9 or 10 for a competitor that did not start,
    // did not finish or is disqualified.
    BYTE GetMarker() const;
    // Laps times track length per hour of total time; 0.0 without a total time.
    double GetAverageSpeed() const;
    // The names of the competitor's drivers, in transponder order, joined by ", ".
    std::string GetDriversText() const;

    // The view lists the row among the rows of its next message.
    bool IsListed() const { return m_listed; }
    void SetListed(bool listed) { m_listed = listed; }
    // The view is placing the row again in its order.
    bool IsSorting() const { return m_sorting; }
    void SetSorting(bool sorting) { m_sorting = sorting; }

private:
    int m_sortType;
    int m_extraColumns;
    int m_driverIdColumns;
    int m_customFields;
    bool m_listed = false;
    bool m_sorting = false;
};
