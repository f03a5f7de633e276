/*
 * Turns a round into the texts of its competitor list and of the editor form, and writes an edited
 * form back into the round. ResultColumns and ListRows walk the round's results in the same order,
 * which keeps cells under their headers. ReadCompetitor and ApplyCompetitor both stop at the same
 * row count, so slot n of a form means result n of the round; the results must not be reordered
 * between the two calls. Nothing is remembered here between calls: the round itself holds the
 * data.
 */
#include "console/championship/RoundEditing.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/RMComm.h"
#include "common/LanguageLocale.h"
#include "console/championship/model/ModelText.h"
#include "console/championship/model/Round.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace RoundEditing {

namespace {

constexpr unsigned long kCompetitorDatabase = 0x80000000;

// Compares addresses, not contents, so two competitors with equal numbers and names stay distinct.
// A competitor outside the round gives -1, which makes ReadCompetitor switch off both stepping
// directions.
int IndexOf(const CRound& round, const CCompetitor* competitor) {
    for (int index = 0; index < round.CompetitorGetCount(); ++index)
        if (round.CompetitorGetAt(index) == competitor)
            return index;
    return -1;
}

// Bounds each loop over the form's fixed arrays: a round with 9 results gives 6 rows, one with 2
// gives 2.
int EditorRowCount(const CRound& round) {
    return std::min(round.ResultGetCount(), kEditorRows);
}

// Leading digits count and the rest is ignored: "12a" reads as 12, an empty box as 0.
int ReadPosition(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::vector<std::string> ResultColumns(const CRound& round) {
    std::vector<std::string> names;
    for (int index = 0; index < round.ResultGetCount(); ++index)
        names.push_back(round.ResultGetAt(index)->name);
    return names;
}

std::vector<SListRow> ListRows(const CRound& round) {
    QRV_TRY {
        std::vector<SListRow> rows;
        for (int index = 0; index < round.CompetitorGetCount(); ++index) {
            CCompetitor* competitor = round.CompetitorGetAt(index);
            SListRow row{
                competitor,
                {competitor->position == 0 ? std::string("?") : std::to_string(competitor->position),
                 competitor->no, competitor->firstname, competitor->lastname, competitor->className}};
            for (int result = 0; result < round.ResultGetCount(); ++result) {
                // Looked up by result id, because a competitor may lack a row for some result and
                // its own row order need not match the round's.
                const CCompetitorResult* found = competitor->ResultFind(round.ResultGetAt(result)->id);
                // A missing row still takes a cell; without it the points of later results would
                // slide one column to the left.
                row.cells.push_back(found != nullptr
                                        ? languagelocale::ShowDecimals(PointsToWholeString(found->points))
                                        : std::string("--"));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    QRV_CATCH("ListRows()")
}

SForm ReadCompetitor(const CRound& round, const CCompetitor* competitor) {
    QRV_TRY {
        SForm form;
        const int rows = EditorRowCount(round);
        for (int row = 0; row < rows; ++row)
            form.labels.push_back(round.ResultGetAt(row)->name);
        if (competitor == nullptr)
            return form;
        form.no = competitor->no;
        form.firstName = competitor->firstname;
        form.lastName = competitor->lastname;
        form.className = competitor->className;
        for (int row = 0; row < rows; ++row) {
            const CCompetitorResult* found = competitor->ResultFind(round.ResultGetAt(row)->id);
            // Both boxes stay empty here, which differs from a stored row with 0 points.
            if (found == nullptr)
                continue;
            form.points[static_cast<std::size_t>(row)] =
                languagelocale::ShowDecimals(PointsToWholeString(found->points));
            // 65535 and -1 both stand for an unknown place. ApplyCompetitor skips "?", so opening
            // and saving a form leaves such a stored value untouched.
            form.positions[static_cast<std::size_t>(row)] = found->position == 65535 || found->position == -1
                                                                ? std::string("?")
                                                                : std::to_string(found->position);
        }
        const int index = IndexOf(round, competitor);
        form.previous = index > 0;
        form.next = index >= 0 && index + 1 < round.CompetitorGetCount();
        return form;
    }
    QRV_CATCH("ReadCompetitor()")
}

CCompetitor* ApplyCompetitor(CRound& round, CCompetitor* competitor, const SForm& form) {
    QRV_TRY {
        CCompetitor* target = competitor;
        if (target == nullptr) {
            // The new competitor belongs to the round from this point on. Place 0 is what ListRows
            // shows as "?".
            target = round.CompetitorGetNew();
            target->position = 0;
        }
        target->no = form.no;
        target->firstname = form.firstName;
        target->lastname = form.lastName;
        target->className = form.className;
        int remembered = -1;
        const int rows = EditorRowCount(round);
        for (int row = 0; row < rows; ++row) {
            const CResult* of = round.ResultGetAt(row);
            CCompetitorResult* result = target->ResultGetNew(of->id);
            // A name the row already carries is kept; just an empty one is filled from the round's
            // result.
            if (result->name.empty())
                result->name = of->name;
            const auto slot = static_cast<std::size_t>(row);
            result->points = championship::ReadPoints(form.points[slot]);
            if (form.positions[slot] != "?") {
                result->position = ReadPosition(form.positions[slot]);
                // Used after the loop for one-result rounds: a typed place 3 then also becomes the
                // competitor's round place 3. With several results it has no effect.
                remembered = result->position;
            }
        }
        // In a one-result round the result's place is the round place.
        if (round.ResultGetCount() == 1)
            target->position = remembered;
        return target;
    }
    QRV_CATCH("ApplyCompetitor()")
}

// The set removes duplicates and sorts in one go. The next-call takes no current competitor, so
// the client holds the walk's position; the loop body must not start another walk over the same
// list.
std::vector<std::string> ClassChoices(CRMComm& client) {
    QRV_TRY {
        std::set<std::string> classes;
        for (CBaseCompetitor* competitor = client.CompetitorGetHead(kCompetitorDatabase);
             competitor != nullptr; competitor = client.CompetitorGetNext(kCompetitorDatabase))
            if ((competitor->GetFlags() & 1) == 0 && !competitor->GetClass().empty())
                classes.insert(competitor->GetClass());
        return {classes.begin(), classes.end()};
    }
    QRV_CATCH("ClassChoices()")
}

}  // namespace RoundEditing
