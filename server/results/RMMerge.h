// CRMMerge: a merge of the result manager's mirror. It passes every change that the data manager
// makes to the merge on to the result manager's clients, with the code the change arrived with:
//
//   81, 82  merge added, modified (the merge record)                    full and light clients
//   83, 84  rows added, modified (merge id, count, the rows)            full clients
//   85      rows removed (merge id, count, row ids)                     full clients
//   70, 71  announcement added, modified (merge id, record), one each    full clients
//   72      announcement removed (merge id, announcement id), one each   full clients
//
// A console asks for a calculation by storing the merge with the calculation-requested flag
// (0x02): a merge added with it, or modified so that it becomes set, starts GenerateMerge. A
// modification that keeps it set starts nothing, and neither does a merge of the complete data
// set. The calculation itself belongs to the merge table, which derives from this class and
// overrides the seams below; here they do nothing.
//
// Ownership: the data root owns the merge; the services outlive it.
// Threads: the result manager's thread; no locks.
#pragma once

#include "datamodel/Merge.h"

class CRMServices;

class CRMMerge : public CMerge {
public:
    explicit CRMMerge(CRMServices& services);
    ~CRMMerge() override;

    // The message handlers stay reachable beside the hooks of the same names below.
    using CMerge::OnAddMerge;
    using CMerge::OnAddMergeRows;
    using CMerge::OnModifyMergeRows;
    using CMerge::OnRemoveMergeRows;

    // ---- seams of the merge calculation ----
    // Starts a calculation of the merged result.
    virtual void GenerateMerge() {}
    // The module's continue message (0x8030), read up to and including the merge id: a source
    // that the calculation waited for has its result.
    virtual void OnContinueMerge(CMessage& /*message*/) {}

protected:
    void OnAddMerge() override;
    void OnBeginModifyMerge() override;
    void OnEndModifyMerge() override;
    void OnAddMergeRows() override;
    void OnModifyMergeRows() override;
    void OnRemoveMergeRows() override;
    void OnAddAnnouncements() override;
    void OnModifyAnnouncement() override;
    void OnRemoveAnnouncement() override;

    CRMServices& GetServices() const { return m_services; }

private:
    // Merge id, count, then the rows of the change (`ids`: only their ids).
    void RelayRows(WORD code, const std::vector<CBaseMergeRow*>& rows, bool ids);

    CRMServices& m_services;
    // The calculation-requested flag before the modification under way (0 or 1).
    int m_requestedBefore = 0;
};
