/*
 * Keeps a tick value for each competitor id and draws it as the row's picture, separately from the
 * rows that the view delivers. The bulk commands collect the ids of the rows as shown, write
 * values for them into the selection and then repaint; the paint code asks GetImageData and
 * GetCellColor for each row's picture and colours. Since the ticks are not part of the model, a
 * change to them shows up only through that repaint.
 */
#include "console/lists/CopyCompetitorList.h"

#include "client/RMViewRow.h"
#include "console/lists/ListPictures.h"
#include "kernel/QRVException.h"

namespace {

// The results view's first header word of a qualified competitor.
constexpr DWORD kQualified = 1;

}  // namespace

int CCopySelection::Get(DWORD id) const {
    const auto found = m_values.find(id);
    return found == m_values.end() ? 0 : found->second;
}

void CCopySelection::SetAll(const std::vector<DWORD>& ids, int value) {
    for (DWORD id : ids)
        Set(id, value);
}

// The index counts from 0, so four shown rows get 0, 1, 0, 1. The outcome depends on the sort
// order at the time of the call.
void CCopySelection::SelectEven(const std::vector<DWORD>& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i)
        Set(shown[i], static_cast<int>(i % 2));
}

void CCopySelection::SelectOdd(const std::vector<DWORD>& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i)
        Set(shown[i], i % 2 == 0 ? 1 : 0);
}

CCopyCompetitorList::CCopyCompetitorList(QWidget* parent) : CRMListCtrl(parent) {
    ListPicture::MakeTickPictures(m_ticks);
    SetImageList(&m_ticks);
}

CCopyCompetitorList::~CCopyCompetitorList() = default;

std::vector<DWORD> CCopyCompetitorList::GetShownIDs() const {
    std::vector<DWORD> ids;
    for (int item = 0; item < GetItemCount(); ++item)
        ids.push_back(RowGetID(item));
    return ids;
}

void CCopyCompetitorList::Repaint() {
    viewport()->repaint();
}

// Adds ticks and clears none. Ids without a row yet are accepted too, so this may run before the
// view has delivered its rows.
void CCopyCompetitorList::SetSelectedCompetitors(const std::vector<DWORD>& ids) {
    QRV_TRY {
        m_selection.SetAll(ids, 1);
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SetSelectedCompetitors()")
}

void CCopyCompetitorList::SetCompetitorSelected(DWORD id, int value) {
    QRV_TRY {
        m_selection.Set(id, value);
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SetCompetitorSelected()")
}

void CCopyCompetitorList::SelectAll() {
    QRV_TRY {
        m_selection.SetAll(GetShownIDs(), 1);
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SelectAll()")
}

// Clears the shown rows only; a tick held for an id that has no row stays.
void CCopyCompetitorList::DeselectAll() {
    QRV_TRY {
        m_selection.SetAll(GetShownIDs(), 0);
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::DeselectAll()")
}

void CCopyCompetitorList::SelectEven() {
    QRV_TRY {
        m_selection.SelectEven(GetShownIDs());
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SelectEven()")
}

void CCopyCompetitorList::SelectOdd() {
    QRV_TRY {
        m_selection.SelectOdd(GetShownIDs());
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SelectOdd()")
}

// Overwrites earlier ticks of the shown rows: a header word of 0 unticks the row, any other value
// ticks it.
void CCopyCompetitorList::SelectQualified() {
    QRV_TRY {
        for (int item = 0; item < GetItemCount(); ++item)
            if (const CRMViewRow* row = GetModel()->GetRow(item))
                m_selection.Set(row->GetRowID(), static_cast<int>(row->GetGroupID()));
        Repaint();
    }
    QRV_CATCH("CCopyCompetitorList::SelectQualified()")
}

int CCopyCompetitorList::GetImageData(int /*rowIndex*/, int /*column*/, const CRMViewRow* row) {
    if (row == nullptr)
        return ListPicture::kUnticked;
    return m_selection.IsSelected(row->GetRowID()) ? ListPicture::kTicked : ListPicture::kUnticked;
}

// The base sets both colours first; the background stays as it chose, and the text colour is then
// replaced. A null row is drawn grey.
void CCopyCompetitorList::GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                       COLORREF& text) {
    CRMListCtrl::GetCellColor(rowIndex, column, row, background, text);
    text = row != nullptr && row->GetGroupID() == kQualified ? RGB(0, 0, 0) : RGB(128, 128, 128);
}

void CCopyCompetitorList::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        CRMListCtrl::OnListStructure(pendingLayout);
        SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CCopyCompetitorList::OnListStructure()")
}
