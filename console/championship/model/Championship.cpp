/*
 * Turns a championship into its stored document and back, exports the standings and manages the
 * rounds and rows in memory. Load replaces rounds and rows and ends with the calculation; Save and
 * ExportToXML read the members as they stand, so changed rounds or options have to be calculated
 * before an export. The document works like a cursor: attributes go to the element last found or
 * added, and a LevelDown needs its LevelUp before the next sibling can follow.
 */
#include "console/championship/model/Championship.h"

#include <algorithm>
#include <utility>

#include "common/XmlDocument.h"
#include "console/championship/model/ModelText.h"
#include "console/championship/model/OwnedList.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The names are part of the stored document: with a changed name, ReadOption no longer recognises
// documents saved before, and the option keeps the value it had. The order inside a table is free,
// since lookups compare code or name.
struct OptionName {
    int code;
    const char* name;
};

// The names under which the option codes are stored; each list is one attribute of the document.
constexpr OptionName kSortNames[] = {{CChampionship::kSortMostPoints, "mostpoints"},
                                     {CChampionship::kSortLessPoints, "lesspoints"}};
constexpr OptionName kTieNames[] = {{CChampionship::kTieMostRunsWon, "mostrunswon"},
                                    {CChampionship::kTieMostRoundsWon, "mostroundswon"},
                                    {CChampionship::kTieLastRun, "lastrun"},
                                    {CChampionship::kTieLastRound, "lastround"}};
constexpr OptionName kDuplicateNames[] = {{CChampionship::kDuplicateNo, "no"},
                                          {CChampionship::kDuplicateNoClass, "noclass"},
                                          {CChampionship::kDuplicateDriverRegistration, "driverregistration"},
                                          {CChampionship::kDuplicateName, "name"}};
constexpr OptionName kValidMethodNames[] = {{CChampionship::kValidAll, "all"},
                                            {CChampionship::kValidRuns, "validruns"},
                                            {CChampionship::kValidEvents, "validevents"}};
constexpr OptionName kViewModeNames[] = {{CChampionship::kViewEvent, "viewevent"},
                                         {CChampionship::kViewRun, "viewrun"},
                                         {CChampionship::kViewRunEvent, "viewrunevent"}};

template <std::size_t N>
const char* NameOf(const OptionName (&table)[N], int code) {
    for (const auto& entry : table) {
        if (entry.code == code)
            return entry.name;
    }
    // Null tells WriteOption to leave the attribute out; codes outside the enums can get here
    // through the setters.
    return nullptr;
}

// An unknown name (another spelling, another case) leaves the code as it was.
template <std::size_t N>
void ReadOption(const CXmlDocument& document, const char* attribute, const OptionName (&table)[N],
                int& code) {
    // An absent attribute reads as empty text and matches no name. tie="LastRun" does not match
    // "lastrun" either, so a championship loaded for the first time stays at kTieMostRunsWon.
    const std::string text = document.AttributeGet(attribute);
    for (const auto& entry : table) {
        if (text == entry.name) {
            code = entry.code;
            return;
        }
    }
}

template <std::size_t N>
void WriteOption(CXmlDocument& document, const char* attribute, const OptionName (&table)[N], int code) {
    // After SetTie(7) no "tie" is written, and a new championship that loads the document keeps
    // its default.
    if (const char* name = NameOf(table, code))
        document.AttributeSet(attribute, std::string(name));
}

// Load and Save share this test, so "validcount" is read under the same methods as it is written.
// Load therefore has to read "validmethod" first.
bool CountsValid(int validmethod) {
    return validmethod == CChampionship::kValidRuns || validmethod == CChampionship::kValidEvents;
}

}  // namespace

CChampionship::CChampionship(int listNumber, int recordId) : m_recordId(recordId), m_listNumber(listNumber) {}

CChampionship::~CChampionship() {
    // Rows can point into the rounds, so they go while the rounds still exist.
    m_rows.clear();
    m_rounds.clear();
}

// The validity check comes before the first change, which is what lets a false leave the
// championship intact. A well-formed document without "championship" gives true: rounds and rows
// are gone, texts and options stay, and the calculation is skipped because there is nothing to
// rank.
bool CChampionship::Load(CXmlDocument& document) {
    QRV_TRY {
        // A record text that did not parse would otherwise read as a championship without
        // rounds, and the next save would store that over the real one.
        if (!document.DocumentIsValid())
            return false;
        ClearRounds();
        ClearRows();
        if (!document.ElementFind("championship"))
            return true;
        m_id = document.AttributeGet("id");
        m_name = document.AttributeGet("name");
        m_season = document.AttributeGet("season");
        m_class = document.AttributeGet("class");
        ReadOption(document, "duplicate", kDuplicateNames, m_duplicate);
        ReadOption(document, "sort", kSortNames, m_sort);
        ReadOption(document, "tie", kTieNames, m_tie);
        ReadOption(document, "validmethod", kValidMethodNames, m_validmethod);
        ReadOption(document, "viewmode", kViewModeNames, m_viewmode);
        if (CountsValid(m_validmethod))
            m_validcount = championship::ReadNumber(document.AttributeGet("validcount"));
        if (document.LevelDown()) {
            // A footer not found leaves the search where it was, so the next one is looked for
            // from there too.
            if (document.ElementFind("footer1"))
                m_footer1 = document.ElementGetText();
            if (document.ElementFind("footer2"))
                m_footer2 = document.ElementGetText();
            if (document.ElementFind("footer3"))
                m_footer3 = document.ElementGetText();
            // The search goes on from the last round found, so CRound::Load has to leave the
            // document at the level where it got it. As the footers were searched first, a round
            // ahead of a found footer is passed over: for round A, footer1, round B, only B is
            // loaded.
            while (document.ElementFind("round"))
                RoundGetNew()->Load(document);
            document.LevelUp();
        }
        CalculateChampionship();
        return true;
    }
    QRV_CATCH("CChampionship::Load()")
}

// Empty footers are written too: Load keeps the old text for an absent footer, so leaving one out
// would keep a deleted text alive in a championship that is re-read in place.
void CChampionship::Save(CXmlDocument& document) const {
    QRV_TRY {
        if (!document.ElementAdd("championship"))
            ThrowQRVException("The championship document already has a top-level element");
        document.AttributeSet("id", m_id);
        document.AttributeSet("name", m_name);
        document.AttributeSet("season", m_season);
        document.AttributeSet("class", m_class);
        WriteOption(document, "duplicate", kDuplicateNames, m_duplicate);
        WriteOption(document, "sort", kSortNames, m_sort);
        WriteOption(document, "tie", kTieNames, m_tie);
        WriteOption(document, "validmethod", kValidMethodNames, m_validmethod);
        WriteOption(document, "viewmode", kViewModeNames, m_viewmode);
        if (CountsValid(m_validmethod))
            document.AttributeSet("validcount", m_validcount);
        document.LevelDown();
        document.ElementAdd("footer1", m_footer1);
        document.ElementAdd("footer2", m_footer2);
        document.ElementAdd("footer3", m_footer3);
        for (const auto& round : m_rounds) {
            // The round writes into the element just added; without this test a failed add would
            // put its data onto the element before it.
            if (document.ElementAdd("round"))
                round->Save(document);
        }
        document.LevelUp();
    }
    QRV_CATCH("CChampionship::Save()")
}

// Rounds appear twice in the same order: first as events with names and result headings, then
// inside each competitor with points and positions, so the two can be matched by place. Texts are
// converted to match the UTF-8 declaration put in front at the end; Save passes them on
// unconverted.
std::string CChampionship::ExportToXML() const {
    QRV_TRY {
        const auto utf8 = [](const std::string& text) { return CXmlDocument::TextToUTF8(text); };
        CXmlDocument document;
        document.ElementAdd("championship");
        document.AttributeSet("id", utf8(m_id));
        document.AttributeSet("name", utf8(m_name));
        document.AttributeSet("season", utf8(m_season));
        document.AttributeSet("class", utf8(m_class));
        document.LevelDown();
        for (const auto& round : m_rounds) {
            document.ElementAdd("event");
            document.AttributeSet("name", utf8(round->GetName()));
            document.AttributeSet("date", utf8(round->GetDate()));
            document.LevelDown();
            for (int i = 0; i < round->ResultGetCount(); ++i) {
                const CResult* result = round->ResultGetAt(i);
                document.ElementAdd("result");
                document.AttributeSet("name", utf8(result->GetName()));
                document.AttributeSet("shortname", utf8(result->GetShortName()));
            }
            document.LevelUp();
        }
        for (const auto& row : m_rows) {
            document.ElementAdd("competitor");
            document.AttributeSet("no", utf8(row->GetNo()));
            document.AttributeSet("firstname", utf8(row->GetFirstName()));
            document.AttributeSet("lastname", utf8(row->GetLastName()));
            document.AttributeSet("class", utf8(row->GetClass()));
            document.AttributeSet("position", row->GetPosition());
            document.AttributeSet("total", PointsToString(row->GetTotalPoints(true)));
            if (m_validmethod != kValidAll)
                document.AttributeSet("dropped", PointsToString(row->GetDropped()));
            document.AttributeSet("diff", PointsToString(row->GetDiff()));
            document.AttributeSet("gap", PointsToString(row->GetGap()));
            document.LevelDown();
            for (const auto& round : m_rounds) {
                // Groups are looked up by the round's address and cells by the result's, so the
                // rows must have been calculated from these same round objects.
                const CPointsGroup* group = row->GroupGetRound(round.get());
                document.ElementAdd("event");
                // A competitor without a group here still gets the bare "event" with its bare
                // results, which keeps later ones in place: somebody who has points only from the
                // third round gets two empty events before the filled one.
                if (group != nullptr) {
                    document.AttributeSet("points", PointsToString(group->GetPoints()));
                    document.AttributeSet("position", group->GetPosition());
                }
                document.LevelDown();
                for (int i = 0; i < round->ResultGetCount(); ++i) {
                    const CPointsCell* cell =
                        group != nullptr ? group->CellGetResult(round->ResultGetAt(i)) : nullptr;
                    document.ElementAdd("result");
                    if (cell != nullptr) {
                        document.AttributeSet("points", PointsToString(cell->GetPoints()));
                        document.AttributeSet("position", cell->GetPosition());
                    }
                }
                document.LevelUp();
            }
            document.LevelUp();
        }
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + document.DocumentGet();
    }
    QRV_CATCH("CChampionship::ExportToXML()")
}

// The cursor goes back to 0 with the list, as its old place could lie past the end of a shorter
// one.
void CChampionship::ClearRounds() {
    QRV_TRY {
        m_rounds.clear();
        m_roundCursor = 0;
    }
    QRV_CATCH("CChampionship::ClearRounds()")
}

void CChampionship::ClearRows() {
    QRV_TRY {
        m_rows.clear();
        m_rowCursor = 0;
    }
    QRV_CATCH("CChampionship::ClearRows()")
}

// The vector holds pointers, so the returned round keeps its address when later rounds make the
// vector grow.
CRound* CChampionship::RoundGetNew() {
    QRV_TRY {
        m_rounds.push_back(std::make_unique<CRound>());
        return m_rounds.back().get();
    }
    QRV_CATCH("CChampionship::RoundGetNew()")
}

// m_roundCursor is not adjusted here, so a walk with RoundGetNext has to start again from
// RoundGetHead after a deletion.
bool CChampionship::RoundDelete(CRound* round) {
    QRV_TRY {
        return championship::ListDelete(m_rounds, round);
    }
    QRV_CATCH("CChampionship::RoundDelete()")
}

CRound* CChampionship::RoundGetHead() {
    QRV_TRY {
        return championship::ListGetHead(m_rounds, m_roundCursor);
    }
    QRV_CATCH("CChampionship::RoundGetHead()")
}

CRound* CChampionship::RoundGetNext() {
    QRV_TRY {
        return championship::ListGetNext(m_rounds, m_roundCursor);
    }
    QRV_CATCH("CChampionship::RoundGetNext()")
}

// Leaves the cursor alone, so it can be used in the middle of a RoundGetHead/RoundGetNext walk;
// PointsRowGetAt does the same for rows.
CRound* CChampionship::RoundGetAt(int index) const {
    QRV_TRY {
        return championship::ListGetAt(m_rounds, index);
    }
    QRV_CATCH("CChampionship::RoundGetAt()")
}

CPointsRow* CChampionship::PointsRowGetHead() {
    QRV_TRY {
        return championship::ListGetHead(m_rows, m_rowCursor);
    }
    QRV_CATCH("CChampionship::PointsRowGetHead()")
}

CPointsRow* CChampionship::PointsRowGetNext() {
    QRV_TRY {
        return championship::ListGetNext(m_rows, m_rowCursor);
    }
    QRV_CATCH("CChampionship::PointsRowGetNext()")
}

CPointsRow* CChampionship::PointsRowGetAt(int index) const {
    QRV_TRY {
        return championship::ListGetAt(m_rows, index);
    }
    QRV_CATCH("CChampionship::PointsRowGetAt()")
}

// The swap exchanges only the owning pointers, so row pointers handed out stay valid. With totals
// A 50, B 40, C 40, D 30, moving place 3 gives A, C, B, D; moved is 40, C gets solver 1 and B
// solver 2, while A and D keep theirs. Moving B from place 2 above A lasts only until the next
// calculation, which under kSortMostPoints ranks by total first and puts A back in front.
void CChampionship::MoveRowUp(int rowNumber) {
    QRV_TRY {
        if (rowNumber < 1)
            ThrowQRVException("The row to move up lies before the first row");
        const auto place = static_cast<std::size_t>(rowNumber);
        if (place > m_rows.size() || place == 1)
            return;
        std::swap(m_rows[place - 1], m_rows[place - 2]);
        const double moved = m_rows[place - 2]->GetTotalPoints(true);
        int solver = 1;
        for (const auto& row : m_rows) {
            // Exactly equal: the rows the calculation sees as tied.
            if (row->GetTotalPoints(true) == moved)
                row->SetTieSolver(solver++);
        }
    }
    QRV_CATCH("CChampionship::MoveRowUp()")
}
