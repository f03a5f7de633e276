// CMergeTable: a merge of the result manager's mirror that calculates its merged result on
// request (the calculation-requested flag, see CRMMerge).
//
// The definition is the XML text under "XML" in the merge's settings:
//   <MERGE>
//     <RESULTS id="40000001"> <FILTER .../> ... </RESULTS>     a run, or a merge (bit 0x20000000)
//     ...
//     <COLLECTOR duplicate="registration" method="min|max|avg|sum" bestx="n" dropmax="1"
//                descending="1"> <FILTER .../> ... </COLLECTOR>
//   </MERGE>
// Each source gives one row per competitor (one source cell, the merged cell a copy of it), which
// the source's filters (CMergeFilter) thin out; the collector (CMergeCollector) joins, calculates,
// orders and numbers them, then its own filters run. The rows go to the data manager as new rows
// of the merge, with the record modified to calculated (flag 0x04 set, 0x02 cleared) and its
// source list set to the ids read. A merged result is a snapshot: later changes of its sources
// change nothing until the next request.
//
// Sources. A run's result comes from its result table. A table that is loading (also one that a
// view keeps loaded) is awaited: the calculation stops on its RESULTS element and resumes when the
// table next tells its observers all (kind 0). The rows are taken in that notification; the
// continue message (RMMessage::kContinueMerge: merge id, run id, calculation number) posted to the
// module's own queue then detaches from the table and goes on. A merge source is taken as stored,
// never calculated first. Unknown ids add no rows but stay in the source list.
//
// Every calculation has its own number: a restart while waiting drops the rows gathered, and a
// notification or continue message of a table the new calculation does not await resumes nothing.
//
// Ownership: the data root owns the table; the table owns its definition document. The result
// tables it is attached to belong to the data root; it detaches from them when it goes.
// Threads: the result manager's thread; no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamodel/Subjects.h"
#include "server/results/RMMerge.h"

class CResultRow;
class CResultTable;
class CXmlDocument;

class CMergeTable : public CRMMerge, public CResultsObserver {
public:
    using Rows = std::vector<std::unique_ptr<CModifyMergeRow>>;

    explicit CMergeTable(CRMServices& services);
    ~CMergeTable() override;

    void GenerateMerge() override;
    void OnContinueMerge(CMessage& message) override;
    void ContinueMerge();
    // Non-zero: the calculation waits for the run's result.
    int RunConnect(DWORD id);
    void MergeConnect(DWORD id);
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    CModifyMergeCell* AddResultCell(CModifyMergeRow& row, DWORD runId, int ranking,
                                    const CResultRow& resultRow);
    // Applies the FILTER children of the definition's current level.
    void Filter(Rows& rows);
    void ContinueCollector();

    const std::vector<DWORD>& GetSourceIds() const { return m_sourceIds; }
    // The run whose result the calculation waits for; 0 when it waits for none.
    DWORD GetAwaitedRun() const { return m_awaitedRun; }
    DWORD GetCalculation() const { return m_calculation; }

private:
    // Takes the rows of the table into the new-row queue.
    void TakeRunRows(CResultTable& table);
    // Filters the rows inside the current element, then queues them.
    void QueueRows(Rows rows);
    // Detaches from the table unless the calculation waits for it.
    void Release(DWORD runId);

    int m_continue = 1;
    std::unique_ptr<CXmlDocument> m_definition;
    std::vector<DWORD> m_sourceIds;
    DWORD m_calculation = 0;
    DWORD m_awaitedRun = 0;
    // The run whose continue message resumes the calculation; 0 for none.
    DWORD m_resumeRun = 0;
    // Every table ever attached to, for the detach at the end.
    std::vector<CResultsSubject*> m_attached;
};
