// CMergeInfoView ("lgView_MergeInfo", "UniqueID" = a merge id): the sources of one merge, one
// row per id of its source list in list order (group 0, not sorted): a label "R" (run) or "M"
// (merge, bit 29) with the source's place n in the list and a full stop, and a text naming the
// event that holds the source directly (not the top-level event) and the source:
// "Heat A - Final". The numbers are those the merge results view falls back to in its source
// column titles. A source the mirror lacks keeps its label with an empty text; an id with
// neither the run nor the merge bit gets two empty cells. The row id is the source id.
//
// An unknown merge leaves the view without columns and rows. Built once; later changes reach
// only a view made afresh.
// Ownership and threads: see CBaseView.
#pragma once

#include "server/results/BaseView.h"

class CMergeInfoView : public CBaseView {
public:
    using CBaseView::CBaseView;

protected:
    int OnInitialize() override;
};

class CMergeInfoViewRow : public CBaseViewRow {
public:
    CMergeInfoViewRow(DWORD sourceId, int sourceNumber);

    void UpdateRow(CData* data) override;

private:
    int m_sourceNumber;
};
