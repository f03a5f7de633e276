/*
 * Turns a run's competitors into an editable list of ids and writes that list back as start
 * positions. Load copies the visible competitors, Arrange sorts them and adds empty places, and
 * the result goes into m_rows, which the editing methods change in place. GetCompetitor checks the
 * index and looks the id up through the client, so its null stands for a bad index, an empty place
 * and a vanished competitor alike. Comments sit apart in m_comments under the competitor's id and
 * so follow a competitor through every move. Initialize must come before Load, and Synchronize
 * hands the edits to the client.
 */
#include "console/merges/model/StartingGridModel.h"

#include <algorithm>

#include "client/RMComm.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

std::vector<DWORD> CStartingGridModel::Arrange(std::vector<Stored> competitors) {
    // Positioned competitors first, ascending; then those without a position.
    std::stable_sort(competitors.begin(), competitors.end(), [](const Stored& a, const Stored& b) {
        // A tie, also one between two competitors without a position, falls back to the id, so the
        // result does not depend on the order in which the run lists them.
        if (a.startPosition == b.startPosition)
            return a.id < b.id;
        // At most one of the two positions is 0 here. If it is b's, a goes first; if it is a's,
        // the answer is false, so 0 sorts behind the real positions instead of ahead of them.
        if (a.startPosition == 0 || b.startPosition == 0)
            return b.startPosition == 0;
        return a.startPosition < b.startPosition;
    });
    std::vector<DWORD> rows;
    for (size_t i = 0; i < competitors.size(); ++i) {
        rows.push_back(competitors[i].id);
        if (i + 1 == competitors.size())
            break;
        // Positions 2 and 5 give 5 - (2 + 1) = 2 empty rows; 1 and 12 give 10, still kept; 1 and
        // 13 give 11, which is closed. Equal positions and a next position of 0 give a negative
        // number and add nothing.
        const int gap = competitors[i + 1].startPosition - (competitors[i].startPosition + 1);
        if (gap > 0 && gap <= kMaxGap)
            rows.insert(rows.end(), static_cast<size_t>(gap), kEmpty);
    }
    return rows;
}

void CStartingGridModel::Initialize(CRMComm* client, DWORD runId) {
    m_client = client;
    m_runId = runId;
}

void CStartingGridModel::Load() {
    QRV_TRY {
        CRun* run = m_client != nullptr ? m_client->RunFind(m_runId) : nullptr;
        if (run == nullptr || run->GetCompetitorContainer() == nullptr)
            return;
        std::vector<Stored> stored;
        CCompetitorContainer* container = run->GetCompetitorContainer();
        for (CBaseCompetitor* competitor = container->CompetitorGetHead(); competitor != nullptr;
             competitor = container->CompetitorGetNext()) {
            if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                continue;
            stored.push_back({competitor->GetID(), competitor->GetStartPosition()});
            m_comments[competitor->GetID()] = competitor->GetAdditionalField(kCommentIndex);
        }
        const std::vector<DWORD> arranged = Arrange(std::move(stored));
        m_rows.insert(m_rows.end(), arranged.begin(), arranged.end());
    }
    QRV_CATCH("CStartingGridModel::Load()")
}

const CBaseCompetitor* CStartingGridModel::GetCompetitor(int row) const {
    if (!Inside(row) || m_rows[static_cast<size_t>(row)] == kEmpty || m_client == nullptr)
        return nullptr;
    return m_client->CompetitorFind(m_runId, m_rows[static_cast<size_t>(row)]);
}

std::string CStartingGridModel::GetText(int row, int column) const {
    const CBaseCompetitor* competitor = GetCompetitor(row);
    if (competitor == nullptr)
        return {};
    switch (column) {
        case kColumnComment:
            return GetComment(competitor->GetID());
        case kColumnPlace:
            return std::to_string(row + 1);
        case kColumnNumber:
            return competitor->GetNumber();
        case kColumnName:
            return competitor->GetCombinedName();
        case kColumnClass:
            return competitor->GetClass();
        default:
            return {};
    }
}

std::string CStartingGridModel::GetDragLabel(int row) const {
    const CBaseCompetitor* competitor = GetCompetitor(row);
    return competitor == nullptr ? std::string()
                                 : competitor->GetNumber() + " " + competitor->GetCombinedName();
}

bool CStartingGridModel::CanDrag(int row) const {
    return GetCompetitor(row) != nullptr;
}

bool CStartingGridModel::Move(int from, int target) {
    if (!CanDrag(from) || !Inside(target))
        return false;
    const DWORD id = m_rows[static_cast<size_t>(from)];
    m_rows.erase(m_rows.begin() + from);
    // The erase shortened the rows by one, so the highest target, the old last index, now equals
    // the row count and appends. With four rows, moving 0 to 3 inserts behind the three left.
    m_rows.insert(m_rows.begin() + std::min(target, GetRowCount()), id);
    return true;
}

void CStartingGridModel::Invert(int count) {
    if (count < -1)
        return;
    const int rows = (count == -1 || count > GetRowCount()) ? GetRowCount() : count;
    // Empty places turn round with the rest: A, empty, B, C with a count of 3 becomes B, empty, A,
    // C.
    std::reverse(m_rows.begin(), m_rows.begin() + rows);
}

bool CStartingGridModel::SendToBack(int row) {
    if (!Inside(row))
        return false;
    const DWORD id = m_rows[static_cast<size_t>(row)];
    m_rows.erase(m_rows.begin() + row);
    m_rows.push_back(id);
    return true;
}

bool CStartingGridModel::InsertEmptyRow(int row) {
    if (!Inside(row))
        return false;
    m_rows.insert(m_rows.begin() + row, kEmpty);
    return true;
}

bool CStartingGridModel::DeleteEmptyRow(int row) {
    // The index test has to stay: IsEmptyRow is also true for an index outside the rows, where the
    // erase would be undefined.
    if (!Inside(row) || !IsEmptyRow(row))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

bool CStartingGridModel::RemoveCompetitor(int row) {
    // An index outside the rows counts as empty here, so the erase needs no range test of its own.
    if (IsEmptyRow(row))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

bool CStartingGridModel::SetComment(int row, const std::string& comment) {
    const CBaseCompetitor* competitor = GetCompetitor(row);
    if (competitor == nullptr)
        return false;
    m_comments[competitor->GetID()] = comment;
    return true;
}

std::string CStartingGridModel::GetComment(DWORD competitorId) const {
    const auto found = m_comments.find(competitorId);
    return found == m_comments.end() ? std::string() : found->second;
}

void CStartingGridModel::Synchronize() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        for (int row = 0; row < GetRowCount(); ++row) {
            if (IsEmptyRow(row))
                continue;
            const DWORD id = m_rows[static_cast<size_t>(row)];
            CModifyCompetitor* copy = m_client->CompetitorGetModify(m_runId, id);
            if (copy == nullptr)
                continue;
            // Empty rows are skipped but counted: the rows A, empty, B write the positions 1 and
            // 3.
            copy->SetStartPosition(static_cast<WORD>(row + 1));
            const auto comment = m_comments.find(id);
            if (comment != m_comments.end())
                copy->SetAddData(kCommentIndex, comment->second);
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CStartingGridModel::Synchronize()")
}
