/*
 * Converts a championship round, with its results and competitor entries, to and from XML and does
 * the list work on it: lookup by id, cursor walks, deletion and the class filter. Loading and
 * saving run from the round downwards: it steps into its children with LevelDown, hands every
 * child to that child's own Load or Save and steps back with LevelUp. Result rows are tied to the
 * round's results by id alone, so neither list holds pointers into the other. The competitor
 * cursor is a signed index that may stand at -1, and deletion and filtering have to keep it in
 * step with the list.
 */
#include "console/championship/model/Round.h"

#include <algorithm>

#include "common/XmlDocument.h"
#include "console/championship/model/ModelText.h"
#include "console/championship/model/OwnedList.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using championship::ElementAt;
using championship::ListGetAt;
using championship::ListGetHead;
using championship::ListGetNext;
using championship::ReadNumber;
using championship::ReadPoints;

// ---- CCompetitorResult ----------------------------------------------------------------------------

void CCompetitorResult::Load(CXmlDocument& document) {
    // The empty text is tested apart from the number because an absent attribute reads as 0, which
    // would mean not qualified. A stored "0" stays 0, while "-1" and no text both become 1.
    QRV_TRY {
        name = document.AttributeGet("name");
        id = ReadNumber(document.AttributeGet("id"));
        points = ReadPoints(document.AttributeGet("points"));
        position = ReadNumber(document.AttributeGet("position"));
        comments = document.AttributeGet("comments");
        const std::string text = document.AttributeGet("qualified");
        qualified = ReadNumber(text);
        // Rows written before the flag existed, and rows that never knew it, count as qualified.
        if (text.empty() || qualified == -1)
            qualified = 1;
    }
    QRV_CATCH("CCompetitorResult::Load()")
}

void CCompetitorResult::Save(CXmlDocument& document) const {
    // The flag is written for every row, so a row that was read without it, or with -1, is stored
    // with 1 from the next save on.
    QRV_TRY {
        document.AttributeSet("name", name);
        document.AttributeSet("id", id);
        document.AttributeSet("points", PointsToString(points));
        document.AttributeSet("position", position);
        document.AttributeSet("comments", comments);
        document.AttributeSet("qualified", qualified);
    }
    QRV_CATCH("CCompetitorResult::Save()")
}

// ---- CResult --------------------------------------------------------------------------------------

void CResult::Load(CXmlDocument& document) {
    // The fallback takes two bytes: "Race 1" without a short name becomes "Ra". A one-letter or
    // empty name gives what there is, since substr from 0 is valid on any string. The next save
    // stores the derived text like a given one.
    QRV_TRY {
        id = ReadNumber(document.AttributeGet("id"));
        name = document.AttributeGet("name");
        shortname = document.AttributeGet("shortname");
        if (shortname.empty())
            shortname = name.substr(0, 2);
    }
    QRV_CATCH("CResult::Load()")
}

void CResult::Save(CXmlDocument& document) const {
    QRV_TRY {
        document.AttributeSet("name", name);
        document.AttributeSet("shortname", shortname);
        document.AttributeSet("id", id);
    }
    QRV_CATCH("CResult::Save()")
}

// ---- CCompetitor ----------------------------------------------------------------------------------

CCompetitor::~CCompetitor() = default;

void CCompetitor::Load(CXmlDocument& document) {
    // The tie solver keeps its present value when the attribute has no text, which for a new entry
    // is 0. Rows are appended to those already held, so an entry to be read afresh needs
    // ClearResults first.
    QRV_TRY {
        firstname = document.AttributeGet("firstname");
        lastname = document.AttributeGet("lastname");
        registration = document.AttributeGet("registration");
        driverregistration = document.AttributeGet("driverregistration");
        no = document.AttributeGet("no");
        className = document.AttributeGet("class");
        transponder = document.AttributeGet("transponder");
        position = ReadNumber(document.AttributeGet("position"));
        const std::string tie = document.AttributeGet("tiesolver");
        if (!tie.empty())
            tiesolver = ReadNumber(tie);
        if (document.LevelDown()) {
            while (document.ElementFind("resultrow")) {
                auto row = std::make_unique<CCompetitorResult>();
                row->Load(document);
                m_results.push_back(std::move(row));
            }
            // Reached only when LevelDown succeeded, so the steps down and up stay paired and the
            // round's search for the next competitor goes on at the level it started from.
            document.LevelUp();
        }
    }
    QRV_CATCH("CCompetitor::Load()")
}

void CCompetitor::Save(CXmlDocument& document) const {
    // A tie solver of 0 is left out, and Load turns the missing attribute back into the default 0,
    // so the value survives the round trip. An entry without rows never steps down a level.
    QRV_TRY {
        document.AttributeSet("firstname", firstname);
        document.AttributeSet("lastname", lastname);
        document.AttributeSet("registration", registration);
        document.AttributeSet("driverregistration", driverregistration);
        document.AttributeSet("no", no);
        document.AttributeSet("class", className);
        document.AttributeSet("transponder", transponder);
        if (tiesolver != 0)
            document.AttributeSet("tiesolver", tiesolver);
        document.AttributeSet("position", position);
        if (!m_results.empty() && document.LevelDown()) {
            // List order is kept in the document because IsQualified depends on which row is last.
            for (const auto& row : m_results) {
                if (document.ElementAdd("resultrow"))
                    row->Save(document);
            }
            document.LevelUp();
        }
    }
    QRV_CATCH("CCompetitor::Save()")
}

void CCompetitor::ClearResults() {
    QRV_TRY {
        m_results.clear();
        m_resultCursor = 0;
    }
    QRV_CATCH("CCompetitor::ClearResults()")
}

// Looking for the id first keeps repeated calls from adding a second row for one result. Only the
// id of a new row is filled in; name, points and place are left to the caller. The pointer
// survives later additions, because the vector moves the owning pointers and not the rows.
CCompetitorResult* CCompetitor::ResultGetNew(int resultId) {
    QRV_TRY {
        if (CCompetitorResult* row = ResultFind(resultId))
            return row;
        auto row = std::make_unique<CCompetitorResult>();
        row->id = resultId;
        m_results.push_back(std::move(row));
        return m_results.back().get();
    }
    QRV_CATCH("CCompetitor::ResultGetNew()")
}

CCompetitorResult* CCompetitor::ResultFind(int resultId) const {
    QRV_TRY {
        for (const auto& row : m_results) {
            // Load does not check for repeated ids, so with two rows of one id the earlier one is
            // found here and the later one is reached only by walk or index.
            if (row->id == resultId)
                return row.get();
        }
        return nullptr;
    }
    QRV_CATCH("CCompetitor::ResultFind()")
}

CCompetitorResult* CCompetitor::ResultGetHead() {
    QRV_TRY {
        return ListGetHead(m_results, m_resultCursor);
    }
    QRV_CATCH("CCompetitor::ResultGetHead()")
}

CCompetitorResult* CCompetitor::ResultGetNext() {
    QRV_TRY {
        return ListGetNext(m_results, m_resultCursor);
    }
    QRV_CATCH("CCompetitor::ResultGetNext()")
}

CCompetitorResult* CCompetitor::ResultGetAt(int index) const {
    QRV_TRY {
        return ListGetAt(m_results, index);
    }
    QRV_CATCH("CCompetitor::ResultGetAt()")
}

// "Last" means last in the list, not the highest id: rows for results 1 and 3 with flags 1 and 0
// give 0, whatever result 1 says.
int CCompetitor::IsQualified() const {
    QRV_TRY {
        return m_results.empty() ? 0 : m_results.back()->qualified;
    }
    QRV_CATCH("CCompetitor::IsQualified()")
}

// ---- CRound ---------------------------------------------------------------------------------------

CRound::~CRound() {
    // Clearing explicitly makes the entries go before the results; plain member destruction would
    // take m_results first, as it is declared later.
    m_competitors.clear();
    m_results.clear();
}

void CRound::Load(CXmlDocument& document) {
    // A round without children returns before any level change, so no LevelUp is due on that path.
    QRV_TRY {
        name = document.AttributeGet("name");
        importdate = document.AttributeGet("importdate");
        date = document.AttributeGet("date");
        description = document.AttributeGet("description");
        if (!document.LevelDown())
            return;
        while (document.ElementFind("result")) {
            // The result joins the list only after its Load has returned; the competitors below
            // are handled in the same way.
            auto result = std::make_unique<CResult>();
            result->Load(document);
            m_results.push_back(std::move(result));
        }
        // The search goes on from the last result: stored rounds were always written results
        // first, and reading them the same way keeps their meaning.
        while (document.ElementFind("competitor")) {
            auto competitor = std::make_unique<CCompetitor>();
            competitor->Load(document);
            m_competitors.push_back(std::move(competitor));
        }
        document.LevelUp();
    }
    QRV_CATCH("CRound::Load()")
}

void CRound::Save(CXmlDocument& document) const {
    // Results have to be written before competitors: Load searches for competitors from the last
    // result onwards and would miss those placed earlier. The emptiness test comes first, so a
    // childless round does not call LevelDown at all.
    QRV_TRY {
        document.AttributeSet("name", name);
        document.AttributeSet("importdate", importdate);
        document.AttributeSet("date", date);
        document.AttributeSet("description", description);
        if ((m_results.empty() && m_competitors.empty()) || !document.LevelDown())
            return;
        for (const auto& result : m_results) {
            if (document.ElementAdd("result"))
                result->Save(document);
        }
        for (const auto& competitor : m_competitors) {
            if (document.ElementAdd("competitor"))
                competitor->Save(document);
        }
        document.LevelUp();
    }
    QRV_CATCH("CRound::Save()")
}

void CRound::ClearCompetitors() {
    // The cursor goes past any possible end, so CompetitorGetNext answers null, even after new
    // entries were added, until CompetitorGetHead starts a new walk.
    QRV_TRY {
        m_competitors.clear();
        m_competitorCursor = PTRDIFF_MAX;
    }
    QRV_CATCH("CRound::ClearCompetitors()")
}

void CRound::ClearResults() {
    QRV_TRY {
        m_results.clear();
        m_resultCursor = static_cast<std::size_t>(-1);
    }
    QRV_CATCH("CRound::ClearResults()")
}

CCompetitor* CRound::CompetitorGetNew() {
    // The new entry has place 0 until the caller sets one, and would sort ahead of the numbered
    // entries. The cursor is not touched.
    QRV_TRY {
        m_competitors.push_back(std::make_unique<CCompetitor>());
        return m_competitors.back().get();
    }
    QRV_CATCH("CRound::CompetitorGetNew()")
}

void CRound::CompetitorDelete(CCompetitor* competitor) {
    // With entries A, B, C and the walk on B (1), deleting B sets the cursor to 0, and the next
    // step reaches index 1, now C. Deleting A while standing on it gives -1, which is why the
    // cursor is signed. The cursor is adjusted before the erase because the test needs the old
    // size; a cursor at the end stays there.
    QRV_TRY {
        const auto it = std::find_if(m_competitors.begin(), m_competitors.end(),
                                     [&](const auto& entry) { return entry.get() == competitor; });
        if (it == m_competitors.end())
            return;
        const std::ptrdiff_t index = it - m_competitors.begin();
        // A walk that stood on or after the deleted entry goes on with the same next entry.
        if (m_competitorCursor >= index &&
            m_competitorCursor < static_cast<std::ptrdiff_t>(m_competitors.size()))
            --m_competitorCursor;
        m_competitors.erase(it);
    }
    QRV_CATCH("CRound::CompetitorDelete()")
}

CCompetitor* CRound::CompetitorGetHead() {
    QRV_TRY {
        m_competitorCursor = 0;
        return ElementAt(m_competitors, 0);
    }
    QRV_CATCH("CRound::CompetitorGetHead()")
}

CCompetitor* CRound::CompetitorGetNext(const CCompetitor* after) {
    QRV_TRY {
        if (after == nullptr) {
            // The size is cast to signed so that a cursor of -1 counts as before the first entry;
            // compared unsigned it would look past the end. Returning here also keeps PTRDIFF_MAX
            // from being incremented.
            if (m_competitorCursor >= static_cast<std::ptrdiff_t>(m_competitors.size()))
                return nullptr;
            ++m_competitorCursor;
            return ElementAt(m_competitors, static_cast<std::size_t>(m_competitorCursor));
        }
        for (std::size_t i = 0; i < m_competitors.size(); ++i) {
            // This form finds its place by searching, so it can run beside a cursor walk, at the
            // cost of a scan from the start for every step.
            if (m_competitors[i].get() == after)
                return ElementAt(m_competitors, i + 1);
        }
        return nullptr;
    }
    QRV_CATCH("CRound::CompetitorGetNext()")
}

CCompetitor* CRound::CompetitorGetPrev(const CCompetitor* before) const {
    QRV_TRY {
        for (std::size_t i = 1; i < m_competitors.size(); ++i) {
            // Starting at 1 keeps i - 1 in range and lets the first entry fall through to null.
            if (m_competitors[i].get() == before)
                return m_competitors[i - 1].get();
        }
        return nullptr;
    }
    QRV_CATCH("CRound::CompetitorGetPrev()")
}

CCompetitor* CRound::CompetitorGetAt(int index) const {
    QRV_TRY {
        return ListGetAt(m_competitors, index);
    }
    QRV_CATCH("CRound::CompetitorGetAt()")
}

CResult* CRound::ResultGetHead() {
    QRV_TRY {
        return ListGetHead(m_results, m_resultCursor);
    }
    QRV_CATCH("CRound::ResultGetHead()")
}

CResult* CRound::ResultGetNext() {
    QRV_TRY {
        return ListGetNext(m_results, m_resultCursor);
    }
    QRV_CATCH("CRound::ResultGetNext()")
}

CResult* CRound::ResultGetAt(int index) const {
    QRV_TRY {
        return ListGetAt(m_results, index);
    }
    QRV_CATCH("CRound::ResultGetAt()")
}

void CRound::FilterClasses(const std::vector<std::string>& classes) {
    // When nothing is removed the places stay as they were, gaps and equal places included.
    // Otherwise the survivors are renumbered: places 2, 5, 5 become 1, 2, 3, the two fives in list
    // order. The cursor is sent past the end because its index no longer fits the list. An empty
    // class list removes every entry.
    QRV_TRY {
        const std::size_t before = m_competitors.size();
        std::erase_if(m_competitors, [&](const auto& entry) {
            return std::find(classes.begin(), classes.end(), entry->className) == classes.end();
        });
        if (m_competitors.size() == before)
            return;
        m_competitorCursor = PTRDIFF_MAX;
        championship::StableSort(
            m_competitors, [](const auto& a, const auto& b) { return PositionSortFunc(a.get(), b.get()); });
        int place = 1;
        for (const auto& entry : m_competitors)
            entry->position = place++;
    }
    QRV_CATCH("CRound::FilterClasses()")
}

// Strictly less, as a sort requires: equal places must give false both ways round. Both pointers
// are dereferenced, so neither may be null.
bool PositionSortFunc(const CCompetitor* a, const CCompetitor* b) {
    QRV_TRY {
        return a->position < b->position;
    }
    QRV_CATCH("PositionSortFunc()")
}
