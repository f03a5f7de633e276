// The standings page of a championship.
#include <string>

#include "common/ProgramContext.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/HtmlPage.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using championship::CHtmlElement;

namespace {

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

// Returns nullptr outside the first three places, which tells the caller to use its ordinary
// class.
const char* PodiumClass(int position, const char* gold, const char* silver, const char* bronze) {
    switch (position) {
        case 1:
            return gold;
        case 2:
            return silver;
        case 3:
            return bronze;
        default:
            return nullptr;
    }
}

// The standings table, the legends and the footers of a championship with rounds.
void AddStandings(const CChampionship& c, CHtmlElement& page, bool showTies) {
    const int roundCount = c.RoundGetCount();
    // Governs the drop header, the drop cells and the legend entry together, so they appear or
    // vanish as one.
    const bool showDrop = c.GetValidMethod() != CChampionship::kValidAll;
    const int view = c.GetViewMode();
    // The combined view turns on both flags. Each round then has its run columns first and its
    // total last.
    const bool runColumns = view == CChampionship::kViewRun || view == CChampionship::kViewRunEvent;
    const bool roundColumns = view == CChampionship::kViewEvent || view == CChampionship::kViewRunEvent;
    const std::string footers[] = {c.GetFooter1(), c.GetFooter2(), c.GetFooter3()};
    CHtmlElement& table = page.Add("table").Attr("class", "points").Attr("cellspacing", "0 px");
    CHtmlElement& first = table.Add("tr").Attr("class", "header");
    // The six fixed columns are position, number, name, total, diff and gap. The drop and tie
    // columns add one each, so the cell spans up to eight.
    first.Add("th").Attr("colspan", 6 + (showDrop ? 1 : 0) + (showTies ? 1 : 0));
    for (int r = 0; r < roundCount; ++r) {
        const CRound* round = c.RoundGetAt(r);
        // The number of columns under this round's date. A round with 2 results in the combined
        // view gives 3, hence a width of 75.
        const int n = (roundColumns ? 1 : 0) + (runColumns ? round->ResultGetCount() : 0);
        first.Add("th", round->GetDate())
            .Attr("class", "event")
            .Attr("width", 25 * n)
            .Attr("colspan", std::to_string(n));
    }
    first.Add("th").Attr("colspan", "2");

    CHtmlElement& second = table.Add("tr");
    // The cells of this row set the column order, and the body rows below must add theirs in the
    // same order.
    if (showTies)
        second.Add("th", Tr("lgLabel_Tasks")).Attr("class", "edit");
    for (const char* key : {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Total"})
        second.Add("th", Tr(key)).Attr("class", "competitor");
    if (showDrop)
        second.Add("th", Tr("lgHeader_Drop")).Attr("class", "competitor");
    second.Add("th", Tr("lgHeader_Diff")).Attr("class", "competitor");
    second.Add("th", Tr("lgHeader_Gap")).Attr("class", "competitor");
    for (int r = 0; r < roundCount; ++r) {
        const CRound* round = c.RoundGetAt(r);
        if (runColumns)
            for (int i = 0; i < round->ResultGetCount(); ++i)
                second.Add("th", round->ResultGetAt(i)->GetShortName()).Attr("class", "result");
        if (roundColumns)
            second.Add("th", Tr("lgHeader_Total")).Attr("class", "eventtotal");
    }

    const std::string dq = Tr("lgLabel_DQ");
    double previousTotal = -1;
    for (int index = 0; index < c.PointsRowGetCount(); ++index) {
        const CPointsRow* row = c.PointsRowGetAt(index);
        const double total = row->GetTotalPoints(true);
        CHtmlElement& tr = table.Add("tr").Attr("class", index % 2 == 0 ? "even" : "odd");
        const std::string position = std::to_string(row->GetPosition());
        // Rows outside a tie, and pages without tie handling, take the plain branch.
        if (showTies && row->GetTiePos() != 0) {
            // The cell is added even when it stays empty, otherwise the rest of the row would
            // shift one column to the left.
            CHtmlElement& tasks = tr.Add("td");
            // The link needs an unsolved tie with the row directly above. Of three unsolved rows
            // with 50 points each, the second and third get it, while the first has no equal to
            // move past.
            if (total == previousTotal && row->GetTiePosSolved() == 0)
                tasks.Add("a", Tr("lgLabel_Move_Up"))
                    .Attr("href", "?action=1&id=" + position)
                    .Attr("class", "task");
            tr.Add("td", position).Attr("class", row->GetTiePosSolved() != 0 ? "tiepossolved" : "tiepos");
        } else {
            // An empty cell fills the tasks column for rows that are not tied.
            if (showTies)
                tr.Add("td");
            tr.Add("td", position).Attr("class", "pos");
        }
        tr.Add("td", row->GetNo()).Attr("class", "no");
        tr.Add("td", row->GetName()).Attr("class", "name");
        tr.Add("td", PointsToString(total)).Attr("class", "total");
        if (showDrop)
            tr.Add("td", PointsToString(row->GetDropped())).Attr("class", "total");
        tr.Add("td", PointsToString(row->GetDiff())).Attr("class", "diff");
        tr.Add("td", PointsToString(row->GetGap())).Attr("class", "gap");
        for (int r = 0; r < roundCount; ++r) {
            const CRound* round = c.RoundGetAt(r);
            // May be null when the row has no entry in this round. The cells are still written,
            // with an x, to keep the columns aligned.
            const CPointsGroup* group = row->GroupGetRound(round);
            if (runColumns) {
                for (int i = 0; i < round->ResultGetCount(); ++i) {
                    const CPointsCell* cell =
                        group != nullptr ? group->CellGetResult(round->ResultGetAt(i)) : nullptr;
                    std::string text = "x";
                    if (cell != nullptr) {
                        const CCompetitorResult* result = cell->GetCompetitorResult();
                        // An unqualified result shows the translated label in place of its points.
                        // A cell without a result object shows its points.
                        text = result == nullptr || result->qualified != 0 ? PointsToString(cell->GetPoints())
                                                                           : dq;
                    }
                    CHtmlElement& td = tr.Add("td", text);
                    const char* podium = cell != nullptr
                                             ? PodiumClass(cell->GetPosition(), "gold", "silver", "bronze")
                                             : nullptr;
                    // A podium class takes precedence here: a dropped run in the first three
                    // places keeps its colour class and is not turned red.
                    if (podium != nullptr) {
                        td.Attr("class", podium);
                    } else {
                        if (cell != nullptr && cell->GetValid() == 0)
                            td.Attr("style", "color:red");
                        td.Attr("class", "result");
                    }
                }
            }
            if (roundColumns) {
                CHtmlElement& td = tr.Add("td", group != nullptr ? PointsToString(group->GetPoints()) : "x");
                const char* podium = group != nullptr
                                         ? PodiumClass(group->GetPosition(), "egold", "esilver", "ebronze")
                                         : nullptr;
                td.Attr("class", podium != nullptr ? podium : "eventtotal");
                // Unlike the run cells, a dropped round total turns red even when it also has a
                // podium class.
                if (group != nullptr && group->GetValid() == 0)
                    td.Attr("style", "color:red");
            }
        }
        // Set at the end of the pass, since the tie check above needs the total of the row before.
        previousTotal = total;
    }

    // The chain ends in Add("tr"), so legend refers to the table row and the cells below go
    // straight into it.
    CHtmlElement& legend = page.Add("table").Attr("class", "runlegend").Attr("cellspacing", "0 px").Add("tr");
    legend.Add("td", Tr("lgLabel_Legend")).Attr("class", "legend");
    // The sample cells use the same classes as the run cells, so the legend follows the style
    // sheet. The numbers in them are fixed text.
    legend.Add("td", "1").Attr("class", "gold");
    legend.Add("td", Tr("lgLabel_First_Place")).Attr("class", "footername");
    legend.Add("td", "2").Attr("class", "silver");
    legend.Add("td", Tr("lgLabel_Second_Place")).Attr("class", "footername");
    legend.Add("td", "3").Attr("class", "bronze");
    legend.Add("td", Tr("lgLabel_Third_Place")).Attr("class", "footername");
    if (showDrop) {
        legend.Add("td", "7").Attr("class", "dropped");
        legend.Add("td", Tr("lgLabel_Dropped")).Attr("class", "footername");
    }
    // Pairs each date with the round's name, because the table header shows the dates alone.
    CHtmlElement& rounds = page.Add("table").Attr("class", "eventlegend").Attr("cellspacing", "0 px");
    for (int r = 0; r < roundCount; ++r) {
        CHtmlElement& tr = rounds.Add("tr");
        tr.Add("td", c.RoundGetAt(r)->GetDate()).Attr("class", "footerdate");
        tr.Add("td", c.RoundGetAt(r)->GetName()).Attr("class", "footername");
    }
    // One filled footer is enough to write the table, and then all three lines go in, empty ones
    // included, so that each keeps its place.
    if (!footers[0].empty() || !footers[1].empty() || !footers[2].empty()) {
        CHtmlElement& footer =
            page.Add("div").Add("table").Attr("cellspacing", "0 px").Attr("class", "footer");
        for (const std::string& text : footers)
            footer.Add("tr").Add("td", text);
    }
}

}  // namespace

// Builds the page as a tree of elements and writes it to text in one go at the end, with the style
// sheet embedded. The width grows with the rounds: 3 rounds give 800. Without rounds the standings
// are left out, and the manager view shows a notice in their place. The two flags are independent,
// so tie links can appear without the manager links.
std::string CChampionship::ToHTML(bool managerView, bool showTies) const {
    QRV_TRY {
        const int roundCount = RoundGetCount();

        CHtmlElement html("html", {});
        CHtmlElement& head = html.Add("head");
        head.Add("title", CProgramContext::Translate("lgTitle_Championship_Standings_of", m_name));
        head.Add("meta").Attr("http-equiv", "content-type").Attr("content", "text/html; charset=utf-8");
        head.Add("style", championship::StandingsPageStyle()).Attr("type", "text/css");

        CHtmlElement& page =
            html.Add("body").Add("div").Attr("style", "width: " + std::to_string(100 * roundCount + 500));
        if (managerView)
            page.Add("div")
                .Attr("class", "info")
                .Add("a", Tr("lgLabel_Select_Another_Championship"))
                .Attr("href", "?action=8");
        page.Add("div", m_name).Attr("class", "headerbig");
        page.Add("div").Attr("class", "headerbottom");
        page.Add("div", "  " + Tr("lgLabel_Season") + ": " + m_season).Attr("class", "headersmall");
        if (managerView && roundCount == 0)
            page.Add("div", Tr("lgLabel_No_Result_Added")).Attr("class", "info");
        if (managerView)
            page.Add("div")
                .Attr("class", "info")
                .Add("a", Tr("lgLabel_New_Event_Result"))
                .Attr("href", "?action=3");
        if (roundCount > 0)
            AddStandings(*this, page, showTies);
        std::string out;
        html.Write(out);
        return out;
    }
    QRV_CATCH("CChampionship::ToHTML()")
}

// The page text is complete before WritePageFile is called, so an exception while building it
// comes before any writing. The result is whatever WritePageFile reports.
bool CChampionship::ExportToHTML(const std::string& path, bool managerView, bool showTies) const {
    QRV_TRY {
        return championship::WritePageFile(path, ToHTML(managerView, showTies));
    }
    QRV_CATCH("CChampionship::ExportToHTML()")
}
