/*
 * Turns a map from class keys to schemes into points on the competitors of a run or the rows of a
 * merge. Control runs through view notifications: AssignPoints() drops the old view and attaches a
 * new one, the structure notice finds the class column and sets the sort, and the first data
 * notice with columns writes the points group by group and then records the choice. m_view and
 * m_assigned gate this path, so notices of another view or after the pass has begun do nothing.
 * The client, the id and the schemes have to be set before AssignPoints() is called.
 */
#include "console/championship/PointsAssigner.h"

#include <algorithm>

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/XmlDocument.h"
#include "console/championship/PointsScheme.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

// A view that was removed earlier has already cleared m_view through OnSubjectRemoved(), so a view
// that is gone is not detached from.
CPoints::~CPoints() {
    if (m_view != nullptr)
        Detach(m_view, 1);
    m_schemes.clear();
}

// A key given twice keeps the later scheme. A null scheme is stored as well: its rows get no
// points, and the record names it with an empty text.
void CPoints::SetPointsScheme(const std::string& classKey, CPointsScheme* scheme) {
    m_schemes[classKey] = scheme;
}

// Both "A TAB B" and "A TAB B TAB" give the names A and B, because the loop ends when nothing
// follows the last TAB. An empty key gives one empty name, so it stands for the rows whose class
// text is empty; the loop alone would give no name at all.
std::vector<std::string> CPoints::SplitClassKey(const std::string& classKey) {
    std::vector<std::string> names;
    std::string rest = classKey;
    if (rest.empty())
        return {std::string()};
    while (!rest.empty()) {
        const size_t tab = rest.find('\t');
        names.push_back(rest.substr(0, tab));
        rest = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
    }
    return names;
}

// Can be called again for another pass: m_assigned is reset, which lets the data notice of the new
// view start the writing. Without a client, or with a run id the client does not know, no view is
// created and IsAssigned() stays false.
void CPoints::AssignPoints() {
    QRV_TRY {
        if (m_view != nullptr) {
            // m_view is cleared before Detach(), so that a notice sent during the detaching no
            // longer matches it and is dropped.
            CRMView* old = m_view;
            m_view = nullptr;
            Detach(old, 1);
            m_assigned = false;
        }
        m_assigned = false;
        if (m_client == nullptr)
            return;
        CParameters parameters;
        std::string name;
        if ((m_id & kRunBit) != 0) {
            CRun* run = m_client->RunFind(m_id);
            if (run == nullptr)
                return;
            parameters.Add("UniqueID", static_cast<DWORD>(run->GetID()));
            parameters.Add("SortType", run->GetRunType() == kRunTypeRace ? 0 : 1);
            name = "lgView_Results";
        } else {
            parameters.Add("UniqueID", m_id);
            name = "lgView_MergeResults";
        }
        m_view = m_client->CreateView(name, 1, parameters, 0);
        Attach(m_view);
    }
    QRV_CATCH("CPoints::AssignPoints()")
}

// Ranks are counted from the order of the rows alone, so this sort by position is what makes them
// follow the finishing order. The column index found here is the one by which the group test reads
// each row's class.
void CPoints::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_view || view == nullptr)
            return;
        m_classColumn = view->ColumnFind("lgHeader_Class");
        view->SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CPoints::OnNotifyStructure()")
}

// A notice that comes while the view has no columns leaves m_assigned false, so a later one can
// still start the pass.
void CPoints::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (m_assigned || view != m_view || view == nullptr || view->ColumnGetCount() == 0)
            return;
        // Set before writing: the notices of our own writes must not start another pass.
        m_assigned = true;
        for (const auto& [key, scheme] : m_schemes)
            AssignPoints(view, key, scheme);
        SaveUsedPointsScheme();
    }
    QRV_CATCH("CPoints::OnNotifyData()")
}

void CPoints::OnSubjectRemoved(CRMView* view) {
    if (view == m_view)
        m_view = nullptr;
}

// Walks the rows twice, since the scheme is asked with the size of the whole group for the very
// first row. With rows of the classes A, B, A and the key A, the size is 2, the two A rows get
// ranks 1 and 2, and the B row is passed over without using a rank.
void CPoints::AssignPoints(CRMView* view, const std::string& classKey, CPointsScheme* scheme) {
    QRV_TRY {
        const std::vector<std::string> names = SplitClassKey(classKey);
        auto inGroup = [&](const CRMViewRow* row) {
            const CRMCell* cell = row->GetCell(m_classColumn);
            const std::string text = cell != nullptr ? cell->GetText() : std::string();
            // A class column below 0 puts no row into any group, so no points are written.
            return m_classColumn >= 0 && std::find(names.begin(), names.end(), text) != names.end();
        };
        // The view is a copy of the rows now: writing may change the view under the walk.
        const std::vector<CRMViewRow*> rows = view->GetRows();
        int groupSize = 0;
        for (const CRMViewRow* row : rows)
            if (row->GetRowID() != CRMViewRow::kOwnRow && inGroup(row))
                ++groupSize;
        int rank = 1;
        for (const CRMViewRow* row : rows) {
            if (row->GetRowID() == CRMViewRow::kOwnRow || !inGroup(row))
                continue;
            // Stays 0 for merge rows and for a competitor the client does not find.
            BYTE state = 0;
            // A run's result is classified; its state decides the special rules. A merge row's
            // qualification travels as its group (0: not qualified, kept in the result); the
            // row's position field holds its place, never 0 for a row that is listed.
            bool classified = true;
            if ((m_id & kRunBit) != 0) {
                const CBaseCompetitor* competitor = m_client->CompetitorFind(m_id, row->GetRowID());
                if (competitor != nullptr)
                    state = competitor->GetStatus();
            } else {
                classified = row->GetGroupID() != 0;
            }
            if (scheme != nullptr)
                SetPoints(row, scheme->PointsGetAt(rank, state, groupSize, classified));
            // A row with a special state uses up its rank too: if the second of three is
            // disqualified, the scheme is still asked for rank 3 for the third.
            ++rank;
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CPoints::AssignPoints()")
}

// The record is looked up before a copy to modify is requested, so a competitor or merge row that
// has gone is skipped. The caller synchronises after the whole group, not after each row.
void CPoints::SetPoints(const CRMViewRow* row, double points) {
    QRV_TRY {
        if ((m_id & kRunBit) != 0) {
            if (m_client->CompetitorFind(m_id, row->GetRowID()) == nullptr)
                return;
            if (CModifyCompetitor* copy = m_client->CompetitorGetModify(m_id, row->GetRowID()))
                copy->SetPoints(points);
        } else if ((m_id & kMergeBit) != 0) {
            CMerge* merge = m_client->MergeFind(m_id);
            if (merge == nullptr || merge->MergeRowFind(row->GetRowID()) == nullptr)
                return;
            if (CModifyMergeRow* copy = m_client->MergeRowGetModify(m_id, row->GetRowID()))
                copy->GetModifyTotalsCell().SetPoints(points);
        }
    }
    QRV_CATCH("CPoints::SetPoints()")
}

// The POINTS elements come in the byte order of their keys, as the map holds them. An empty map
// gives PERCLASS 1 and no POINTS element.
std::string CPoints::UsedPointsSchemeText() const {
    CXmlDocument document;
    document.DocumentParse(nullptr);
    document.ElementAdd("ASSIGN");
    document.AttributeSet("PERCLASS", m_schemes.size() != 1 ? 1 : 0);
    document.LevelDown();
    for (const auto& [key, scheme] : m_schemes) {
        document.ElementAdd("POINTS");
        document.AttributeSet("CLASS", key);
        document.AttributeSet("SCHEME", scheme != nullptr ? scheme->GetName() : std::string());
    }
    document.LevelUp();
    return document.DocumentGet();
}

// Needs its own Synchronize(), because those of the groups ran before this parameter was written.
// An id without the run bit is taken as a merge; a run or merge that is not found is left without
// a record.
void CPoints::SaveUsedPointsScheme() {
    QRV_TRY {
        const std::string text = UsedPointsSchemeText();
        if ((m_id & kRunBit) != 0) {
            CRun* run = m_client->RunFind(m_id);
            if (run == nullptr)
                return;
            m_client->RunGetModify(run)->SetParameterString(kPointsScheme, text);
        } else {
            CMerge* merge = m_client->MergeFind(m_id);
            if (merge == nullptr)
                return;
            CModifyMerge* copy = m_client->MergeGetModify(merge);
            copy->GetSettings().Add(kPointsScheme, text);
            // The kind is the merge record's type byte, as the merge definition reads it.
            if (merge->GetMergeKind() == kPointsMerge)
                copy->GetSettings().Add(kUseBestCellPoints, 1);
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CPoints::SaveUsedPointsScheme()")
}
