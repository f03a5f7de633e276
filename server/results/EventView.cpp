/*
 * Lists events, one row each, with six fixed columns followed by the custom event fields.
 * OnInitialize makes the columns and has ListRecords create the rows, while later event
 * notifications go through NotifyRow. Both get a factory that builds a CEventViewRow, so rows from
 * either path have the same layout. The column order in OnInitialize and the cell order in
 * UpdateRow must be changed together.
 */
#include "server/results/EventView.h"

#include "datamodel/BaseField.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "kernel/QRVException.h"

namespace {
constexpr const char* kDefaultEventName = "Def@ult Event Properties";
}

CEventView::CEventView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CEventView::~CEventView() = default;

// m_customFields has to be set before ListRecords runs, because the factory reads it for each row
// it makes.
int CEventView::OnInitialize() {
    QRV_TRY {
        CEventsObserver::Attach(GetData());
        AddColumn(kColumnDWord, "lgHeader_UniqueID", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_TrackID", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_ParentEventID", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Name", 120, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_ShortName", 50, kAlignLeft);
        AddColumn(kColumnDate, "lgHeader_Date", 80, kAlignLeft);
        m_customFields = FieldsToColumns(kFieldListEvents);
        ListRecords(GetData()->GetEvents(), kDefaultEventName, [&](const CBaseEvent* event) {
            return std::make_unique<CEventViewRow>(event, m_customFields);
        });
        return 1;
    }
    QRV_CATCH("CEventView::Initialize()")
}

// The id is passed beside the factory, so a row object is built only if NotifyRow calls it. A null
// event is ignored.
void CEventView::OnNotify(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (event == nullptr)
            return;
        NotifyRow(kind, event->GetID(),
                  [&] { return std::make_unique<CEventViewRow>(event, m_customFields); });
    }
    QRV_CATCH("CEventView::OnNotify()")
}

// The event must not be null, because its id is read before the body runs.
CEventViewRow::CEventViewRow(const CBaseEvent* event, int customFields)
    : CBaseViewRow(event->GetID()), m_event(event), m_customFields(customFields) {}

// With two custom fields this writes eight cells: the six fixed ones, then additional fields 0 and
// 1.
void CEventViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_event->GetID());
        AddData(m_event->GetTrackID());
        AddData(m_event->GetParentEventID());
        AddData(m_event->GetName());
        AddData(m_event->GetShortName());
        AddData(m_event->GetStartDate());
        for (int i = 0; i < m_customFields; ++i)
            AddData(m_event->GetAdditionalField(i));
    }
    QRV_CATCH("CEventViewRow::EventRowToMessage()")
}
