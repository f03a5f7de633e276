#include "console/print/layout/TableBinding.h"

#include "client/RMComm.h"
#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/layout/TableRecord.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"

namespace {

// The names of the run columns of a merge result: "lgHeader_RunName" and the number.
std::string RunNameKey(int i) {
    return "lgHeader_RunName" + std::to_string(i);
}

}  // namespace

void CTableBinding::TakeParameters(const CParameters* parameters) {
    INT64 id = parameters != nullptr ? parameters->GetValue("UniqueID") : -1;
    m_boundId = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(id)));
    m_viewParameters.Clear();
    if (parameters != nullptr)
        m_viewParameters = *parameters;
}

void CTableBinding::AfterRead(const CTableRecord& record, CRMComm* context) {
    m_boundId = -1;
    if (record.GetFollowActiveRun() && context != nullptr) {
        if (CRun* run = context->GetActiveRun())
            m_boundId = static_cast<int>(run->GetID());
    }
}

bool CTableBinding::FollowActiveRun(const CTableRecord& record, CRMComm* context) {
    if (!record.GetFollowActiveRun() || context == nullptr)
        return false;
    CRun* run = context->GetActiveRun();
    m_boundId = run != nullptr ? static_cast<int>(run->GetID()) : -1;
    if (run != nullptr)
        m_runName = run->GetName();
    return true;
}

std::string CTableBinding::BoundName(CRMComm* context) const {
    if (context == nullptr || m_boundId == -1)
        return {};
    const DWORD id = static_cast<DWORD>(m_boundId);
    if (const CRun* run = context->RunFind(id))
        return run->GetName();
    if (const CMerge* merge = context->MergeFind(id))
        return merge->GetName();
    return {};
}

void CTableBinding::FindSpecialColumns(const CRMView& view, bool unknownOnly) {
    if (!unknownOnly || m_statusColumn < 0)
        m_statusColumn = view.ColumnFind("lgHeader_Status");
    if (!unknownOnly || m_positionColumn < 0)
        m_positionColumn = view.ColumnFind("lgHeader_Pos");
    if (!unknownOnly || m_classPositionColumn < 0)
        m_classPositionColumn = view.ColumnFind("lgHeader_PosInClass");
}

void CTableBinding::TakeStructure(const CTableRecord& record, CRMView& view) {
    FindSpecialColumns(view, false);
    int sort = record.GetSortColumn();
    std::string sortType = m_viewParameters.GetString("SortType");
    if (sortType == "2" || sortType == "3" || m_viewParameters.GetString("SortByClass") == "1")
        sort = view.ColumnFind("lgHeader_Class");
    if (sort < 0 && m_positionColumn >= 0)
        sort = m_positionColumn;
    if (m_listSortKey) {
        // Rows that sort equal go by row id: a subset of the list's rows sorted so keeps the
        // list's order, and with no sorting both keep the order the server sends.
        m_sortKey = *m_listSortKey;
        if (!m_sortKey.empty())
            view.SetSortColumn(m_sortKey, m_listAscending);
    } else if (const CColumn* column = sort >= 0 ? view.ColumnGetAt(static_cast<DWORD>(sort)) : nullptr) {
        m_sortKey = column->GetName();
        view.SetSortColumn(m_sortKey, 1);
    }
}

std::vector<CTableBinding::SShown> CTableBinding::CaptionsFor(const CTableRecord& record,
                                                              const CRMView& view) const {
    std::vector<SShown> shown;
    const auto& columns = record.Columns();
    // A merge of fewer runs has fewer run columns: the table's further ones show no header.
    if (view.GetName() == "lgView_MergeResults") {
        for (int i = 1; i < record.GetColumnCount(); ++i) {
            std::string name = RunNameKey(i);
            if (view.ColumnFind(name) >= 0)
                continue;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (columns[c]->key == name)
                    shown.push_back({c, std::string(), 0, true});
            }
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& key = columns[c]->key;
        int index = key.empty() ? -1 : view.ColumnFind(key);
        if (index < 0)
            continue;
        const CColumn* viewColumn = view.ColumnGetAt(static_cast<DWORD>(index));
        shown.push_back({c, CaptionOf(*columns[c], *viewColumn),
                         CTableColumn::AlignmentOf(viewColumn->GetAlignment()), false});
    }
    return shown;
}

std::string CTableBinding::CaptionOf(const CTableColumn& column, const CColumn& viewColumn) {
    const std::string& key = viewColumn.GetName();
    // An empty caption is the view's choice (a column shown without a header), kept as it is.
    if (viewColumn.GetCaption().empty() || key.empty() || column.storedHeaderText.stored != key)
        return viewColumn.GetCaption();
    std::string own = CProgramContext::Translate(key.c_str());
    return own != key ? own : viewColumn.GetCaption();
}

void CTableBinding::TakeLayoutOf(const CTableBinding& source) {
    m_boundId = source.m_boundId;
    m_runName = source.m_runName;
    m_statusColumn = source.m_statusColumn;
    m_positionColumn = source.m_positionColumn;
    m_classPositionColumn = source.m_classPositionColumn;
}
