/*
 * Lists the sources of one merge as labelled rows that are built once: initialization looks up the
 * merge, adds two columns and appends a row for each source id, and each row then fills itself by
 * testing the type bits of its id and looking it up among the merges or runs.
 */
#include "server/views/MergeInfoView.h"

#include <fmt/printf.h>

#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// "Event - Source" with the name of the event that holds the source.
std::string SourceText(CData& data, DWORD eventId, const std::string& name) {
    // An event that is not found leaves its half empty but keeps the separator, so the source
    // "Final" becomes " - Final".
    const Cevent* event = data.GetEvents().Find(eventId);
    return fmt::sprintf("%s - %s", event != nullptr ? event->GetName() : std::string(), name);
}

}  // namespace

int CMergeInfoView::OnInitialize() {
    QRV_TRY {
        CData* data = GetData();
        const DWORD mergeId = static_cast<DWORD>(GetParameters().GetValue("UniqueID"));
        CMerge* merge = data != nullptr ? data->GetMerges().Find(mergeId) : nullptr;
        if (merge == nullptr)
            return 0;
        AddTitledColumn(kColumnText, "", "lgHeader_ShortName", 35, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Name", 200, kAlignLeft);
        int n = 0;
        for (DWORD source : merge->GetSources())
            AppendRow(std::make_unique<CMergeInfoViewRow>(source, ++n))->UpdateRow(data);
        return 1;
    }
    QRV_CATCH("CMergeInfoView::Initialize()")
}

// The source id is stored only as the row id, and UpdateRow reads it back from there.
CMergeInfoViewRow::CMergeInfoViewRow(DWORD sourceId, int sourceNumber)
    : CBaseViewRow(sourceId), m_sourceNumber(sourceNumber) {}

// The reset lets a repeated call replace the cells, and both are appended on each path so the row
// fits its two columns.
void CMergeInfoViewRow::UpdateRow(CData* data) {
    QRV_TRY {
        ResetRow();
        const DWORD source = GetRowID();
        std::string label;
        std::string text;
        if ((source & kMergeIDBit) != 0) {
            // The merge bit is tested first, so an id with both bits counts as a merge.
            label = fmt::sprintf("M%d.", m_sourceNumber);
            if (const CMerge* merge = data != nullptr ? data->GetMerges().Find(source) : nullptr)
                text = SourceText(*data, merge->GetEventID(), merge->GetName());
        } else if ((source & kRunIDBit) != 0) {
            label = fmt::sprintf("R%d.", m_sourceNumber);
            if (const CRun* run = data != nullptr ? data->GetRuns().Find(source) : nullptr)
                text = SourceText(*data, run->GetEventID(), run->GetName());
        }
        AddData(label);
        AddData(text);
    }
    QRV_CATCH("CMergeInfoViewRow::UpdateRow()")
}
