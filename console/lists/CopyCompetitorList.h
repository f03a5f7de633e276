// The check list of the copy-competitors dialog: a result list (CRMListCtrl) whose rows carry a
// tick by competitor id. CCopySelection holds the ticks without a window; CCopyCompetitorList
// shows them as row pictures (ListPicture's ticked and unticked marks), draws qualified rows
// (first header word 1) black and the others grey, and sorts by position whenever the view's
// columns arrive.
//
// The ticks are kept by competitor id, never by row position: they survive every change of the
// view's rows. Ids are only added or changed, never removed; an id not held counts as not ticked.
//
// Ownership: the list owns its picture list. Threads: the user-interface thread only.
#pragma once

#include <map>
#include <vector>

#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVImageList.h"

class CCopySelection {
public:
    void Set(DWORD id, int value) { m_values[id] = value; }
    // 0 for an id not held.
    int Get(DWORD id) const;
    bool IsSelected(DWORD id) const { return Get(id) != 0; }
    void SetAll(const std::vector<DWORD>& ids, int value);
    // Over the rows shown, in display order: the 2nd, 4th... rows ticked, the others not.
    void SelectEven(const std::vector<DWORD>& shown);
    // The 1st, 3rd... rows ticked, the others not.
    void SelectOdd(const std::vector<DWORD>& shown);
    const std::map<DWORD, int>& GetValues() const { return m_values; }

private:
    std::map<DWORD, int> m_values;
};

class CCopyCompetitorList : public CRMListCtrl {
    Q_OBJECT

public:
    explicit CCopyCompetitorList(QWidget* parent = nullptr);
    ~CCopyCompetitorList() override;

    void SetSelectedCompetitors(const std::vector<DWORD>& ids);
    void SetCompetitorSelected(DWORD id, int value);
    int IsCompetitorSelected(DWORD id) const { return m_selection.Get(id); }
    const CCopySelection& GetSelection() const { return m_selection; }

    void SelectAll();
    void DeselectAll();
    void SelectEven();
    void SelectOdd();
    // The value of each row becomes its first header word: the results view marks a qualified
    // competitor with 1.
    void SelectQualified();

    // The row ids in display order.
    std::vector<DWORD> GetShownIDs() const;

    int GetImageData(int rowIndex, int column, const CRMViewRow* row) override;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;

protected:
    void OnListStructure(const std::string& pendingLayout) override;

private:
    void Repaint();

    CCopySelection m_selection;
    CQRVImageList m_ticks;
};
