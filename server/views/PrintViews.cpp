/*
 * Fills the header and footer tables of a printed report once, when the view is initialised. The
 * kind bits of the report's id pick the collection to search; a run or merge leads through its
 * event id to the event, the top-level event and that event's track. Each view adds its three
 * columns first, then appends its rows and fills each one right after appending it. A record that
 * is not found travels on as a null pointer, and the row methods turn it into empty cells, so the
 * number of rows stays the same.
 */
#include "server/views/PrintViews.h"

#include <fmt/printf.h>

#include "common/IniFile.h"
#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/views/ViewTimes.h"

namespace {

// Same value as kReportEventBit, so this is the event id whose other bits are all zero. AddEvent
// compares the whole id with it: an event 0x80000005 keeps its own name.
constexpr DWORD kCompetitorDatabase = 0x80000000;
constexpr int kValueWidth = 150;

// The report's records: the top-level event, the event that holds the run or merge, its track.
struct SReportRecords {
    Cevent* root = nullptr;
    Cevent* event = nullptr;
    CTrack* track = nullptr;
};

// The track comes from the top-level event, not from the event asked for, so a group is printed
// with the track its root names. Without a root the track stays null.
SReportRecords RecordsOf(CData& data, DWORD eventId) {
    SReportRecords records;
    records.event = data.GetEvents().Find(eventId);
    records.root = data.EventGetRoot(records.event);
    if (records.root != nullptr)
        records.track = data.GetTracks().Find(records.root->GetTrackID());
    return records;
}

// Keeps the low 32 bits. A value of -1 becomes 0xFFFFFFFF, which has every kind bit set; callers
// then take the run branch because they test the run bit first.
DWORD ReportId(const CParameters& parameters) {
    return static_cast<DWORD>(parameters.GetValue("UniqueID"));
}

// The top-level event a footer names, by the kind of the report's id; null when none.
Cevent* FooterEvent(CData& data, DWORD id) {
    // The kind bit is tested but not stripped: 0x40000007 is looked up among the runs under
    // exactly that id.
    if ((id & kReportRunBit) != 0) {
        CRun* run = data.GetRuns().Find(id);
        return run != nullptr ? RecordsOf(data, run->GetEventID()).root : nullptr;
    }
    if ((id & kReportEventBit) != 0)
        return RecordsOf(data, id).root;
    if ((id & kReportMergeBit) != 0) {
        CMerge* merge = data.GetMerges().Find(id);
        return merge != nullptr ? RecordsOf(data, merge->GetEventID()).root : nullptr;
    }
    return nullptr;
}

}  // namespace

// ---- header ----

int CPrintHeaderView::OnInitialize() {
    // Without data the view still succeeds, with its three columns and no rows.
    QRV_TRY {
        const DWORD id = ReportId(GetParameters());
        AddColumn(kColumnText, "lgHeader_Value1", kValueWidth, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Value2", kValueWidth, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Value3", kValueWidth, kAlignRight);
        CData* data = GetData();
        if (data == nullptr)
            return 1;
        DWORD rowId = 0;
        auto next = [&]() {
            // The counter is captured by reference, so each call makes the row with the next id,
            // and the order of the calls below fixes which content stands under ids 0 to 3. The
            // cast relies on AppendRow returning the row it was given.
            return static_cast<CPrintHeaderViewRow*>(
                AppendRow(std::make_unique<CPrintHeaderViewRow>(rowId++)));
        };
        if ((id & kReportRunBit) != 0) {
            CRun* run = data->GetRuns().Find(id);
            // A missing run yields empty records instead of an early return, so the four rows
            // below are appended either way.
            const SReportRecords records =
                run != nullptr ? RecordsOf(*data, run->GetEventID()) : SReportRecords{};
            next()->AddEvent(records.root);
            next()->AddGroupTrack(records.event, records.track);
            next()->AddGroupTrack(run);
            next()->AddRunType(run);
        } else if ((id & kReportMergeBit) != 0) {
            CMerge* merge = data->GetMerges().Find(id);
            const SReportRecords records =
                merge != nullptr ? RecordsOf(*data, merge->GetEventID()) : SReportRecords{};
            next()->AddEvent(records.root);
            next()->AddGroupTrack(records.event, records.track);
            next()->AddMerge(merge);
            // A merge has no run type; the empty row takes its place and keeps the merge report at
            // four rows, like the run report.
            next()->AddEmptyRow();
        } else if ((id & kReportEventBit) != 0) {
            const SReportRecords records = RecordsOf(*data, id);
            next()->AddEvent(records.root);
            next()->AddGroupTrack(records.event, records.track);
            next()->AddEmptyRow();
            next()->AddEmptyRow();
        }
        return 1;
    }
    QRV_CATCH("CPrintHeaderView::Initialize()")
}

// The top-level name stands in the left column, with fillers beside it. The group, run and merge
// rows leave that column empty and start in the middle one.
void CPrintHeaderViewRow::AddEvent(const CBaseEvent* event) {
    QRV_TRY {
        ResetRow();
        std::string name;
        if (event != nullptr)
            name = event->GetID() == kCompetitorDatabase
                       ? CProgramContext::Translate("lgLabel_Competitor_Database")
                       : event->GetName();
        AddData(name, kReportValueFlags);
        AddData("");
        AddData("");
    }
    QRV_CATCH("CPrintHeaderViewRow::AddEvent()")
}

// The length is turned into text first, and ShowDecimals then works on that text. Both blanks are
// added whatever the parts hold, so an empty additional field leaves a blank at the end.
std::string CPrintHeaderViewRow::TrackText(const CBaseTrack& track) {
    QRV_TRY {
        // On paper as the consoles show them: the default track by the name they give it, the
        // length with the decimal separator of the program's language.
        const std::string name = track.GetName() == kDefaultTrackName
                                     ? CProgramContext::Translate("lgLabel_Default_Track_Settings")
                                     : track.GetName();
        return name + " " + languagelocale::ShowDecimals(DoubleToString(track.GetLength())) + " " +
               track.GetAdditionalField(0);
    }
    QRV_CATCH("CPrintHeaderViewRow::TrackText()")
}

void CPrintHeaderViewRow::AddGroupTrack(const CBaseEvent* event, const CBaseTrack* track) {
    QRV_TRY {
        ResetRow();
        AddData("");
        AddData(event != nullptr ? event->GetName() : std::string(), kReportValueFlags);
        AddData(track != nullptr ? TrackText(*track) : std::string(), kReportValueFlags);
    }
    QRV_CATCH("CPrintHeaderViewRow::AddGroupTrack()")
}

void CPrintHeaderViewRow::AddGroupTrack(const CBaseRun* run) {
    QRV_TRY {
        ResetRow();
        AddData("");
        std::string name;
        std::string start;
        if (run != nullptr) {
            name = run->GetName();
            // The date form of the program's language and the consoles' one 24-hour clock, as the
            // footer's "Printed" line writes them: the desktop's locale ("%x") may speak another
            // language and write "01/01/70" on a German sheet.
            start = viewtimes::FormatRunStart(run->GetDate());
        }
        AddData(name, kReportValueFlags);
        AddData(start, kReportValueFlags);
    }
    QRV_CATCH("CPrintHeaderViewRow::AddGroupTrack()")
}

// Types 0, 1 and 2 index the key table; the type is unsigned, so the one upper check is enough,
// and 3 or more gives the "unknown" label. The distance follows in brackets: with a race time and
// 20 laps it is the time, the word for "and", 20 and the word for laps; with laps alone, 20 and
// that word; with neither limit there are no brackets at all.
std::string CPrintHeaderViewRow::RunTypeText(const CBaseRun& run) {
    QRV_TRY {
        static constexpr const char* kTypeKeys[] = {"lgLabel_Practice", "lgLabel_Qualify", "lgLabel_Race"};
        const BYTE type = run.GetRunType();
        std::string text =
            CProgramContext::Translate(type < std::size(kTypeKeys) ? kTypeKeys[type] : "lgLabel_Unknown");
        const bool hasLaps = run.GetRaceLaps() != kNoRaceLaps;
        const bool hasTime = run.GetRaceTime() != QRVTIME_NONE;
        const std::string laps = CProgramContext::Translate("lgLabel_Laps");
        if (hasLaps && hasTime)
            text += fmt::sprintf(" (%s %s %d %s)", TimeToString(run.GetRaceTime(), true, 0),
                                 CProgramContext::Translate("lgLabel_And"), run.GetRaceLaps(), laps);
        else if (hasLaps)
            text += fmt::sprintf(" (%d %s)", run.GetRaceLaps(), laps);
        else if (hasTime)
            text += fmt::sprintf(" (%s %s)", TimeToString(run.GetRaceTime(), true, 0),
                                 CProgramContext::Translate("lgLabel_Time"));
        return text;
    }
    QRV_CATCH("CPrintHeaderViewRow::RunTypeText()")
}

void CPrintHeaderViewRow::AddRunType(const CBaseRun* run) {
    QRV_TRY {
        ResetRow();
        AddData("");
        AddData(run != nullptr ? RunTypeText(*run) : std::string(), kReportValueFlags);
        AddData("");
    }
    QRV_CATCH("CPrintHeaderViewRow::AddRunType()")
}

void CPrintHeaderViewRow::AddMerge(const CBaseMerge* merge) {
    QRV_TRY {
        ResetRow();
        AddData("");
        AddData(merge != nullptr ? merge->GetName() : std::string(), kReportValueFlags);
        AddData("");
    }
    QRV_CATCH("CPrintHeaderViewRow::AddMerge()")
}

// Three fillers are appended rather than none, so that the row has a cell under each of the three
// columns.
void CPrintHeaderViewRow::AddEmptyRow() {
    QRV_TRY {
        ResetRow();
        AddData("");
        AddData("");
        AddData("");
    }
    QRV_CATCH("CPrintHeaderViewRow::AddEmptyRow()")
}

// ---- footer ----

void CPrintFooterView::ReadWebAddresses(std::string& maker, std::string& results) {
    // The file is loaded afresh on each call, so changed addresses take effect with the next
    // footer view that is made.
    QRV_TRY {
        CIniFile settings((CProgramContext::GetProgramFolder() / "Config" / "Server.ini").string());
        settings.Load();
        settings.Read(kSettingsSection, kMakerKey, maker, kDefaultMakerAddress);
        settings.Read(kSettingsSection, kResultsKey, results, kDefaultResultsAddress);
    }
    QRV_CATCH("CPrintFooterView::ReadWebAddresses()")
}

int CPrintFooterView::OnInitialize() {
    // Unlike the header view, this one does not stop when there is no data: the event is then
    // null, and the five rows still carry the print time, the product and the addresses.
    QRV_TRY {
        const DWORD id = ReportId(GetParameters());
        CData* data = GetData();
        const Cevent* event = data != nullptr ? FooterEvent(*data, id) : nullptr;
        std::string maker;
        std::string results;
        ReadWebAddresses(maker, results);
        AddColumn(kColumnText, "lgFooter_Value1", kValueWidth, kAlignLeft);
        AddColumn(kColumnText, "lgFooter_Value2", kValueWidth, kAlignLeft);
        AddColumn(kColumnText, "lgFooter_Value3", kValueWidth, kAlignRight);
        DWORD rowId = 0;
        auto next = [&]() {
            return static_cast<CPrintFooterViewRow*>(
                AppendRow(std::make_unique<CPrintFooterViewRow>(rowId++)));
        };
        next()->AddPrintedInfo();
        next()->AddEventRow1(event);
        next()->AddEventRow2(event, maker);
        next()->AddEventRow3(event, results);
        next()->AddEventRow4(event);
        return 1;
    }
    QRV_CATCH("CPrintFooterView::Initialize()")
}

// The time is taken when the row is filled, that is when the view is made, not when the paper
// comes out.
void CPrintFooterViewRow::AddPrintedInfo() {
    QRV_TRY {
        ResetRow();
        AddData(fmt::sprintf("%s %s", CProgramContext::Translate("lgLabel_Printed"), CurrentTimeToString()),
                kReportValueFlags);
        AddData("");
        AddData("");
    }
    QRV_CATCH("CPrintFooterViewRow::AddPrintedInfo()")
}

// Shared layout of the four event rows: an empty left cell, the event's field in the middle, the
// fixed text on the right without value flags. It has no QRV_TRY of its own, because each of its
// callers wraps the call in one.
void CPrintFooterViewRow::AddEventRow(const CBaseEvent* event, int field, const std::string& third) {
    ResetRow();
    AddData("");
    AddData(event != nullptr ? event->GetAdditionalField(field) : std::string(), kReportValueFlags);
    AddData(third);
}

void CPrintFooterViewRow::AddEventRow1(const CBaseEvent* event) {
    // The top byte of the version is the major number: 0x05030000 >> 24 gives 5. Without a package
    // the right cell is empty, but the event's field 0 is still printed.
    QRV_TRY {
        const CPackage* package = CProgramContext::GetPackage();
        const std::string product = package != nullptr
                                        ? fmt::sprintf("%s %ld", package->GetProductName(),
                                                       static_cast<long>(package->GetProductVersion() >> 24))
                                        : std::string();
        AddEventRow(event, 0, product);
    }
    QRV_CATCH("CPrintFooterViewRow::AddEventRow1()")
}

void CPrintFooterViewRow::AddEventRow2(const CBaseEvent* event, const std::string& makerAddress) {
    QRV_TRY {
        AddEventRow(event, 1, makerAddress);
    }
    QRV_CATCH("CPrintFooterViewRow::AddEventRow2()")
}

void CPrintFooterViewRow::AddEventRow3(const CBaseEvent* event, const std::string& resultsAddress) {
    QRV_TRY {
        AddEventRow(event, 2, resultsAddress);
    }
    QRV_CATCH("CPrintFooterViewRow::AddEventRow3()")
}

void CPrintFooterViewRow::AddEventRow4(const CBaseEvent* event) {
    QRV_TRY {
        // The fourth line is the event's field 4: field 3 holds the sport's code.
        AddEventRow(event, 4, std::string());
    }
    QRV_CATCH("CPrintFooterViewRow::AddEventRow4()")
}
