// CTableBinding: a print table's tie to a result view of the server. It owns the run or merge the
// table is bound to (the id given with the print parameters, or the active run when the table
// follows it), the run's name, the print parameters of the view, the columns whose texts a cell
// of a results view replaces (status, position, class position) and the sorting the view gets:
// the template's, the class's, the position's or a printing list's.
//
// What the view shows of the table's columns, its captions and alignments, CaptionsFor hands back
// for the table to show; the table's record it sees only as const, so binding (connecting,
// following the active run, sorting, taking captions) is no edit of the template by construction.
//
// Threads: the user-interface thread, like the views.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/Parameters.h"

class CRMComm;
class CRMView;
class CTableRecord;

class CColumn;
class CTableColumn;

class CTableBinding {
public:
    // What a table column shows of its view column.
    struct SShown {
        std::size_t column = 0;
        std::string caption;
        int alignment = 0;
        // Only the header caption is shown (emptied): a merge's run column the view lacks.
        bool headerOnly = false;
    };

    // The run or merge id bound to; -1 for none.
    int BoundId() const { return m_boundId; }
    void SetBoundId(int id) { m_boundId = id; }
    const std::string& GetRunName() const { return m_runName; }
    void SetRunName(const std::string& name) { m_runName = name; }
    const CParameters& GetViewParameters() const { return m_viewParameters; }
    // Takes the print parameters a connection brings, their "UniqueID" as the bound id.
    void TakeParameters(const CParameters* parameters);
    // A table read from a template: the stored id belongs to the session that wrote it, so the
    // table binds to the active run when it follows it, else to nothing until it is connected.
    void AfterRead(const CTableRecord& record, CRMComm* context);
    // Binds to the active run when the table follows it; false when it does not follow it.
    bool FollowActiveRun(const CTableRecord& record, CRMComm* context);
    // The name of the run or merge bound to; empty when the client has none.
    std::string BoundName(CRMComm* context) const;

    // Sorts `view` as a printing list sorts its own (an empty name sorts nothing), in place of
    // the template's sorting, from the next structure on.
    void SortLike(const std::string& column, int ascending) {
        m_listSortKey = column;
        m_listAscending = ascending;
    }
    // The view's structure arrived: the status and position columns are found and the view is
    // sorted by the template's column, the class, the position or as the list.
    void TakeStructure(const CTableRecord& record, CRMView& view);
    // The status and position columns alone (a list's view keeps its own sorting); with
    // `unknownOnly` only those not yet found.
    void FindSpecialColumns(const CRMView& view, bool unknownOnly);
    // The captions and alignments of the view's columns that the record's columns name.
    std::vector<SShown> CaptionsFor(const CTableRecord& record, const CRMView& view) const;
    // The caption a column shows of its view column: the view's, which the server gives in its
    // own language, unless the report keeps the column's caption as the view column's language
    // key: then that key's text in the language of whoever prints (the server may speak another).
    static std::string CaptionOf(const CTableColumn& column, const CColumn& viewColumn);
    int StatusColumn() const { return m_statusColumn; }
    int PositionColumn() const { return m_positionColumn; }
    int ClassPositionColumn() const { return m_classPositionColumn; }
    const std::string& SortKey() const { return m_sortKey; }
    // A copy of a table binds like the table: the id, the run's name and the special columns.
    void TakeLayoutOf(const CTableBinding& source);

private:
    int m_boundId = 0;
    std::string m_runName;
    CParameters m_viewParameters;
    int m_statusColumn = -1;
    int m_positionColumn = -1;
    int m_classPositionColumn = -1;
    std::string m_sortKey;
    // The printing list's sorting; it is no part of the template.
    std::optional<std::string> m_listSortKey;
    int m_listAscending = 1;
};
