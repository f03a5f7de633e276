/*
 * Turns the runs of the data mirror into table rows: initialisation declares the columns and lists
 * the runs already there, and later notifications pass through the same row factory. Each row
 * keeps a pointer to its run and rereads it whenever its cells are rebuilt. Cells carry no column
 * name, so the order of values in UpdateRow has to match the order of columns in OnInitialize.
 */
#include "server/results/RunView.h"

#include <set>

#include "datamodel/BaseField.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Reduces a masked flag to exactly 0 or 1 for an integer column: flags 0x0006 with bit 0x0004
// gives 1, not 4.
int Bit(WORD flags, WORD bit) {
    return (flags & bit) != 0 ? 1 : 0;
}

}  // namespace

CRunView::CRunView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CRunView::~CRunView() = default;

// The custom columns follow the sixteen fixed ones, and their count must be stored before
// ListRecords, because the row factory reads it for each row it makes.
int CRunView::OnInitialize() {
    QRV_TRY {
        CRunsObserver::Attach(GetData());
        AddColumn(kColumnDWord, "lgHeader_UniqueID", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_EventID", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Name", 100, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_IsRunning", 40, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_HasData", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_Type", 40, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_Count_First_Passing", 40, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Count_During_Yellow", 40, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Staggered_Start", 40, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Start_On_Green", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_Minimum_Laptime", 40, kAlignRight);
        AddColumn(kColumnDateTime, "lgHeader_DateTime", 100, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_RaceDistance", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_RaceTime", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Preamble", 40, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_InEvents", 200, kAlignLeft);
        m_customFields = FieldsToColumns(kFieldListRuns);
        ListRecords(GetData()->GetRuns(), CData::kDefaultRunName,
                    [&](const CBaseRun* run) { return std::make_unique<CRunViewRow>(run, m_customFields); });
        return 1;
    }
    QRV_CATCH("CRunView::Initialize()")
}

// A null run is dropped before its id is read. The row is passed as a factory, so NotifyRow
// decides whether one gets built.
void CRunView::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (run == nullptr)
            return;
        NotifyRow(kind, run->GetID(), [&] { return std::make_unique<CRunViewRow>(run, m_customFields); });
    }
    QRV_CATCH("CRunView::OnNotify()")
}

// The run must not be null, since its id is read here, and it must outlive the row, which keeps
// only the pointer.
CRunViewRow::CRunViewRow(const CBaseRun* run, int customFields)
    : CBaseViewRow(run->GetID()), m_run(run), m_customFields(customFields) {}

// Starts from an emptied row, so a repeated update does not append a second set of values. Without
// data the event chain is an empty text, but its cell is still added; leaving it out would shift
// the custom fields one column to the left.
void CRunViewRow::UpdateRow(CData* data) {
    QRV_TRY {
        const WORD flags = m_run->GetFlags();
        ResetRow();
        AddData(m_run->GetID());
        AddData(m_run->GetEventID());
        AddData(m_run->GetName());
        AddData(Bit(flags, kRunFlagRunning));
        AddData(Bit(flags, kRunFlagHasData));
        AddData(static_cast<int>(m_run->GetRunType()));
        AddData(Bit(flags, kRunFlagCountFirstPassing));
        AddData(Bit(flags, kRunFlagCountDuringYellow));
        AddData(Bit(flags, kRunFlagStaggeredStart));
        AddData(Bit(flags, kRunFlagStartOnGreen));
        AddData(static_cast<INT64>(m_run->GetMinimumLapTime()));
        AddData(m_run->GetDate());
        AddData(static_cast<DWORD>(m_run->GetRaceLaps()));
        AddData(static_cast<INT64>(m_run->GetRaceTime()));
        AddData(m_run->GetShortName());
        AddData(data != nullptr ? EventChain(*data, m_run->GetEventID()) : std::string());
        for (int i = 0; i < m_customFields; ++i)
            AddData(m_run->GetAdditionalField(i));
    }
    QRV_CATCH("CRunView::RunRowToMessage()")
}

// Lists the run's own event first, then its parents. If event 5 has parent 2 and event 2 has
// parent 5, the result names 5 and 2 once each: the second insert of 5 fails and ends the loop.
std::string CRunViewRow::EventChain(CData& data, DWORD eventId) {
    QRV_TRY {
        std::string chain;
        std::set<DWORD> passed;
        Cevent* event = data.GetEvents().Find(eventId);
        while (event != nullptr && passed.insert(event->GetID()).second) {
            // Tests the text rather than the step, so an unnamed first event leaves no leading
            // separator.
            if (!chain.empty())
                chain += ", ";
            chain += event->GetName();
            event = data.GetEvents().Find(event->GetParentEventID());
        }
        return chain;
    }
    QRV_CATCH("CRunView::RunRowToMessage()")
}
