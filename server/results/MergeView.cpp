/*
 * Shows merges as view rows: OnInitialize attaches to the data root, defines the columns and lists
 * the existing merges, and later notifications reach single rows through NotifyRow, keyed by merge
 * id.
 */
#include "server/results/MergeView.h"

#include "datamodel/Data.h"
#include "datamodel/Merge.h"
#include "kernel/QRVException.h"

namespace {
constexpr const char* kDefaultMergeName = "Def@ult Merge Properties";
}

CMergeView::CMergeView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CMergeView::~CMergeView() = default;

int CMergeView::OnInitialize() {
    QRV_TRY {
        CMergesObserver::Attach(GetData());
        AddColumn(kColumnDWord, "lgHeader_UniqueID", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_EventID", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Name", 120, kAlignLeft);
        ListRecords(GetData()->GetMerges(), kDefaultMergeName,
                    [](const CBaseMerge* merge) { return std::make_unique<CMergeViewRow>(merge); });
        return 1;
    }
    QRV_CATCH("CMergeView::Initialize()")
}

// The lambda captures the merge by reference and builds a row only if NotifyRow calls it.
void CMergeView::OnNotify(ENotifyKind kind, CBaseMerge* merge) {
    QRV_TRY {
        if (merge == nullptr)
            return;
        NotifyRow(kind, merge->GetID(), [&] { return std::make_unique<CMergeViewRow>(merge); });
    }
    QRV_CATCH("CMergeView::OnNotify()")
}

CMergeViewRow::CMergeViewRow(const CBaseMerge* merge) : CBaseViewRow(merge->GetID()), m_merge(merge) {}

// Values must be added in the column order set in OnInitialize. They are read through the stored
// pointer at each update, so the merge must outlive the row.
void CMergeViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_merge->GetID());
        AddData(m_merge->GetEventID());
        AddData(m_merge->GetName());
    }
    QRV_CATCH("CMergeViewRow::UpdateRow()")
}
