/*
 * Picks the result rows for a view, either the table's sorted list or the hidden competitors
 * gathered by walking all its rows.
 */
#include "server/views/ResultsInView.h"

#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

std::optional<std::vector<CResultRow*>> GetResultsInView(CResultTable& run, int sortType, int showHidden) {
    CResultList* vector = run.GetSortedResultVector(sortType);
    // Tested before showHidden, so a sort type without a list yields none for hidden competitors
    // too.
    if (vector == nullptr)
        return std::nullopt;
    if (showHidden == 0)
        return vector->GetRows();
    std::vector<CResultRow*> hidden;
    for (const auto& [id, row] : run.GetResultRows())
        if (row->GetCompetitor() != nullptr && row->IsHidden())
            hidden.push_back(row.get());
    return hidden;
}
