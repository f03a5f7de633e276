// The small views that printed reports take their header and footer texts from. A report's table
// object asks for one with the "UniqueID" of the run, merge or event the report is about and
// prints each column's cells where its template places them.
//
// CPrintHeaderView ("lgView_PrintHeader" and "lgView_PrintEventHeader", which behave alike):
// three text columns "lgHeader_Value1" to "lgHeader_Value3" and four rows (ids 0-3): the
// top-level event; the group (the event that holds the run or merge) with the track; the run
// with its start date and time, or the merge; the run type with its distance. An event report
// has two empty rows after the first two. An id with none of the run (bit 30), merge (bit 29)
// and event (bit 31) bits gives no rows; without "UniqueID" the run branch runs and finds no
// run, so the four rows carry empty values.
//
// CPrintFooterView ("lgView_PrintFooter"): three text columns "lgFooter_Value1" to
// "lgFooter_Value3" and five rows (ids 0-4): the print time; then the event's additional fields
// 0, 1, 2 and 4 beside the product and its major version, the maker's web address and the online
// results service's web address. The event is the top-level event of the run, merge or event.
//
// Value cells (names, dates, types, event texts) carry the cell flags 12, also when empty because
// a record is missing; fillers, the product and the web addresses carry 0.
//
// Settings: the two web addresses are "MakerWebAddress" and "ResultsWebAddress" in the section
// "Print" of "Config/Server.ini", read when a footer view is made.
//
// The run's start and the print time are in the date form of the program's language on the
// 24-hour clock (ViewTimes.h, CBaseViewRow), the track's length with its decimal separator, and
// the default track by the name the consoles give it ("lgLabel_Default_Track_Settings").
//
// Both views are built once, from the result manager's mirror, and observe nothing: a later
// change of a name reaches only a view made afresh.
// Ownership and threads: see CBaseView.
#pragma once

#include <string>

#include "server/results/BaseView.h"

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CBaseTrack;

// The kind bits of a report's unique id.
inline constexpr DWORD kReportRunBit = 0x40000000;
inline constexpr DWORD kReportMergeBit = 0x20000000;
inline constexpr DWORD kReportEventBit = 0x80000000;
// The cell flags of a report value.
inline constexpr BYTE kReportValueFlags = 12;

class CPrintHeaderView : public CBaseView {
public:
    using CBaseView::CBaseView;

protected:
    int OnInitialize() override;
};

class CPrintHeaderViewRow : public CBaseViewRow {
public:
    using CBaseViewRow::CBaseViewRow;

    // The rows are filled once, when they are made.
    void UpdateRow(CData* /*data*/) override {}

    // Each empties the row and appends its three cells; a null record is an absent one.
    void AddEvent(const CBaseEvent* event);
    void AddGroupTrack(const CBaseEvent* event, const CBaseTrack* track);
    void AddGroupTrack(const CBaseRun* run);
    void AddRunType(const CBaseRun* run);
    void AddMerge(const CBaseMerge* merge);
    void AddEmptyRow();

    // The run's type name with its distance, as AddRunType shows it.
    static std::string RunTypeText(const CBaseRun& run);
    // The track's name, length and first additional field, as AddGroupTrack shows it.
    static std::string TrackText(const CBaseTrack& track);
};

class CPrintFooterView : public CBaseView {
public:
    static constexpr const char* kSettingsSection = "Print";
    static constexpr const char* kMakerKey = "MakerWebAddress";
    static constexpr const char* kResultsKey = "ResultsWebAddress";
    static constexpr const char* kDefaultMakerAddress = "www.tarvex.example";
    static constexpr const char* kDefaultResultsAddress = "results.tarvex.example";

    using CBaseView::CBaseView;

    // The two web addresses of the settings (defaults where absent).
    static void ReadWebAddresses(std::string& maker, std::string& results);

protected:
    int OnInitialize() override;
};

class CPrintFooterViewRow : public CBaseViewRow {
public:
    using CBaseViewRow::CBaseViewRow;

    void UpdateRow(CData* /*data*/) override {}

    void AddPrintedInfo();
    // The event's additional field 0 (1, 2, 4) and the fixed text of the row; null: no event.
    void AddEventRow1(const CBaseEvent* event);
    void AddEventRow2(const CBaseEvent* event, const std::string& makerAddress);
    void AddEventRow3(const CBaseEvent* event, const std::string& resultsAddress);
    void AddEventRow4(const CBaseEvent* event);

private:
    void AddEventRow(const CBaseEvent* event, int field, const std::string& third);
};
