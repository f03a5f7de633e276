/*
 * Fills two tables once, each in a single walk over the data model's maps that keeps what has the
 * requested event as its root. OnInitialize resolves the id first and returns 0 before adding a
 * column when it leads to no event. The schedule appends and fills its rows, then sorts them, and
 * only then hands out date groups, because a group is a stretch of neighbouring rows with the same
 * date text. The class table gathers its counts completely in a map before it makes the first row.
 * Cells have no names, so a row's AddData calls must follow the order of the AddColumn calls.
 */
#include "server/views/EventViews.h"

#include <map>
#include <set>

#include <fmt/printf.h>

#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/views/ViewTimes.h"

namespace {

// Tells the two kinds of id in "UniqueID" apart: 0x40000005 is looked up as a run, 5 as an event.
constexpr DWORD kRunIdBit = 0x40000000;

std::string YesNo(bool yes) {
    return CProgramContext::Translate(yes ? "lgLabel_Yes" : "lgLabel_No");
}

}  // namespace

// ---- schedule ----

bool CEventScheduleView::RowSort(const CBaseRun& a, const CBaseRun& b) {
    if (a.GetDate() != b.GetDate())
        return a.GetDate() < b.GetDate();
    // Ids break the tie, so two runs with different ids never compare as equal and the order does
    // not depend on where the rows stood before the sort.
    return a.GetID() > b.GetID();
}

int CEventScheduleView::OnInitialize() {
    QRV_TRY {
        CData* data = GetData();
        if (data == nullptr)
            return 0;
        const DWORD id = static_cast<DWORD>(GetParameters().GetValue("UniqueID"));
        Cevent* event = nullptr;
        if ((id & kRunIdBit) != 0) {
            // The id is looked up with the bit still set, since runs are keyed by the full value.
            // The run may belong to a group, hence the climb to the root; an unknown run leaves
            // the event null.
            if (CRun* run = data->GetRuns().Find(id))
                event = data->EventGetRoot(data->GetEvents().Find(run->GetEventID()));
        } else {
            event = data->GetEvents().Find(id);
        }
        if (event == nullptr)
            return 0;

        static constexpr struct {
            // The order of the entries below is the order in which
            // CEventScheduleViewRow::UpdateRow adds its cells. An entry inserted here needs its
            // cell at the same place there.
            BYTE type;
            const char* key;
            int width;
            BYTE alignment;
        } kColumns[] = {
            {kColumnText, "lgHeader_DateTime", 140, kAlignLeft},
            {kColumnText, "lgHeader_Group", 120, kAlignLeft},
            {kColumnText, "lgHeader_Name", 120, kAlignLeft},
            {kColumnText, "lgHeader_Type", 80, kAlignLeft},
            {kColumnText, "lgHeader_Start_Method", 120, kAlignLeft},
            {kColumnText, "lgHeader_Count_First_Passing", 80, kAlignRight},
            {kColumnText, "lgHeader_RaceDistance", 80, kAlignRight},
            {kColumnText, "lgHeader_RaceTime", 80, kAlignRight},
            {kColumnText, "lgHeader_Minimum_Laptime", 70, kAlignRight},
            {kColumnText, "lgHeader_Results", 60, kAlignLeft},
            {kColumnDWord, "lgHeader_UniqueID", 60, kAlignLeft},
        };
        for (const auto& column : kColumns)
            AddColumn(column.type, column.key, column.width, column.alignment);

        for (const auto& [runId, run] : data->GetRuns().GetMap()) {
            // The default run is recognised by its name alone, so a run that bears this name is
            // left out whatever its id.
            if ((run->GetFlags() & kRunFlagDeleted) != 0 || run->GetName() == CData::kDefaultRunName)
                continue;
            // Roots are compared as pointers, so a run belongs here when the climb from its own
            // event ends at the very same event object.
            if (data->EventGetRoot(data->GetEvents().Find(run->GetEventID())) != event)
                continue;
            AppendRow(std::make_unique<CEventScheduleViewRow>(run.get()))->UpdateRow(data);
        }
        SortRows([](const CBaseViewRow& a, const CBaseViewRow& b) {
            // The casts hold because this view appends no other class of row.
            return RowSort(*static_cast<const CEventScheduleViewRow&>(a).GetRun(),
                           *static_cast<const CEventScheduleViewRow&>(b).GetRun());
        });

        std::string previous;
        DWORD group = 1;
        for (const auto& row : GetRows()) {
            auto& scheduleRow = static_cast<CEventScheduleViewRow&>(*row);
            // The formatted text is compared, not the raw time: starts at 09:00 and 17:30 of one
            // day differ as values but give the same text and share a group.
            const std::string date = scheduleRow.GetDateAsString();
            if (date != previous) {
                // The first date text raises the id from 1 to 3 and the next different one to 5.
                // Dates A, A, B thus give groups 3, 3, 5. This works only on sorted rows.
                group += 2;
                SetGroup(group, date);
            }
            scheduleRow.SetGroupID(group);
            previous = date;
        }
        return 1;
    }
    QRV_CATCH("CEventScheduleView::Initialize()")
}

// The run must not be null, because its id is read here for the row id.
CEventScheduleViewRow::CEventScheduleViewRow(const CBaseRun* run) : CBaseViewRow(run->GetID()), m_run(run) {}

std::string CEventScheduleViewRow::GetDateAsString() const {
    QRV_TRY {
        // In the date form of the program's language, as the print header writes the run's start:
        // the desktop's locale may speak another language.
        return m_run != nullptr ? viewtimes::FormatRunDate(m_run->GetDate()) : std::string();
    }
    QRV_CATCH("CEventScheduleViewRow::GetDateAsString()")
}

std::string CEventScheduleViewRow::GetTimeString(DWORD startTime) {
    QRV_TRY {
        // The consoles' one 24-hour clock, as the print header writes a run's start.
        return viewtimes::FormatLocalTime(startTime, "%H:%M");
    }
    QRV_CATCH("CEventScheduleViewRow::GetTimeString()")
}

std::string CEventScheduleViewRow::DistanceText(WORD laps) {
    // The marker for no distance has to be caught first, or it would be printed as an ordinary lap
    // count.
    if (laps == kNoRaceLaps)
        return "-";
    return fmt::sprintf("%d %s", laps,
                        CProgramContext::Translate(laps > 1 ? "lgHeader_Laps" : "lgHeader_Lap"));
}

std::string CEventScheduleViewRow::DurationText(QRVTIME time) {
    return time == QRVTIME_NONE ? std::string("-") : TimeToString(time, true, 0);
}

// Adds eleven cells in column order. The event is looked up by the run's own event id, so the
// group cell names the group that holds the run, not the top-level event. A run type other than
// qualifying or race is shown as practice.
void CEventScheduleViewRow::UpdateRow(CData* data) {
    QRV_TRY {
        ResetRow();
        const WORD flags = m_run->GetFlags();
        const Cevent* event = data != nullptr ? data->GetEvents().Find(m_run->GetEventID()) : nullptr;
        const BYTE type = m_run->GetRunType();
        AddData(GetTimeString(m_run->GetDate()));
        AddData(event != nullptr ? event->GetName() : std::string());
        AddData(m_run->GetName());
        AddData(CProgramContext::Translate(type == kRunTypeQualifying ? "lgLabel_Qualify"
                                           : type == kRunTypeRace     ? "lgLabel_Race"
                                                                      : "lgLabel_Practice"));
        AddData(CProgramContext::Translate((flags & kRunFlagStartOnGreen) != 0 ? "lgLabel_First_Flag"
                                                                               : "lgLabel_First_Passing"));
        AddData(YesNo((flags & kRunFlagCountFirstPassing) != 0));
        AddData(DistanceText(m_run->GetRaceLaps()));
        AddData(DurationText(m_run->GetRaceTime()));
        AddData(DurationText(m_run->GetMinimumLapTime()));
        AddData(YesNo((flags & kRunFlagHasData) != 0));
        AddData(m_run->GetID());
    }
    QRV_CATCH("CEventScheduleViewRow::UpdateRow()")
}

// ---- classes ----

int CEventClassView::OnInitialize() {
    QRV_TRY {
        CData* data = GetData();
        if (data == nullptr)
            return 0;
        const DWORD id = static_cast<DWORD>(GetParameters().GetValue("UniqueID"));
        Cevent* top = data->GetEvents().Find(id);
        if (top == nullptr)
            return 0;
        AddColumn(kColumnText, "lgHeader_Class", 140, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_Competitor_Count", 120, kAlignLeft);

        std::set<std::string> counted;
        std::map<std::string, int> classes;
        for (const auto& [eventId, event] : data->GetEvents().GetMap()) {
            if (event->IsDeleted() || data->EventGetRoot(event.get()) != top)
                continue;
            CCompetitorContainer* competitors = event->GetCompetitorContainer();
            if (competitors == nullptr)
                continue;
            // CompetitorGetNext takes no position, so the container itself keeps the place of the
            // walk. The loop body must not start a second walk over the same container.
            for (CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
                 competitor = competitors->CompetitorGetNext()) {
                // Hidden entries are skipped before their registration is recorded, so a visible
                // entry of the same car met later still counts.
                if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                    continue;
                const std::string& registration = competitor->GetCarRegistration();
                // The insert fails for a registration already seen. A car met first in class A and
                // later in class B adds 1 to A and nothing to B, which gets no row if it has no
                // other car.
                if (registration.empty() || !counted.insert(registration).second)
                    continue;
                // A class text met for the first time starts at 0 in the map; an empty text forms
                // a class of its own.
                ++classes[competitor->GetClass()];
            }
        }
        DWORD rowId = 0;
        for (const auto& [classText, count] : classes)
            AppendRow(std::make_unique<CEventClassViewRow>(rowId++, classText, count))->UpdateRow(data);
        return 1;
    }
    QRV_CATCH("CEventClassView::Initialize()")
}

CEventClassViewRow::CEventClassViewRow(DWORD rowId, std::string classText, int count)
    : CBaseViewRow(rowId), m_class(std::move(classText)), m_count(count) {}

void CEventClassViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_class);
        AddData(m_count);
    }
    QRV_CATCH("CEventClassViewRow::UpdateRow()")
}
