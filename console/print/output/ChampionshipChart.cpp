/*
 * Lays out championship standings as a stack of tables and prints them as one job. Print opens the
 * device first, takes the page width from it and passes that to BuildTables, which adds each
 * championship's tables in reading order. The standings columns start with nominal widths, and
 * FitStandings then widens them to suit the text and the sheets and copies the result onto the
 * round headings printed above. Cells hold pointers to the chart's fonts and borders, so the chart
 * must outlive a print-out it has filled. Totals mode and landscape must be set before building,
 * because the columns and the paper depend on them.
 */
#include "console/print/output/ChampionshipChart.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPagedPaintDevice>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// Alignment values handed to AddColumn; CellWidthFor gets the same value back through the column's
// format when text is measured.
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint8_t kCentre = 2;
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

// The round headings and the legend both label a round through this, counting from 1, so "#3"
// above the standings leads to "#3" in the legend.
std::string Number(int n) {
    return "#" + std::to_string(n);
}

// "Printed: <date time>" of the program's local clock, in the date form of the program's language
// (the desktop's may speak another) and a 24-hour clock, as the result prints write it.
std::string PrintedText() {
    // Stays empty when the time cannot be broken down; the label and its colon are then printed
    // without a date.
    std::string when;
    if (const std::optional<std::tm> local = recordtime::BreakDown(GetTimeOfDay())) {
        // "14:05:09" takes 8 characters and the terminator, so 16 leaves room to spare.
        char clock[16] = {};
        std::strftime(clock, sizeof clock, "%H:%M:%S", &*local);
        when = languagelocale::FormatShortDate(*local) + " " + clock;
    }
    return fmt::sprintf("%s: %s", Tr("lgLabel_Printed"), when);
}

}  // namespace

CChampionshipChart::CChampionshipChart() {
    // Each border is four pairs of a width and a colour. m_gridSeparator is m_grid with a black
    // third side added; it closes the block of fixed columns and each round's block.
    m_frame.InitializeBorder(0, kBlack, 2, kBlack, 0, kBlack, 2, kBlack);
    m_underline.InitializeBorder(0, kBlack, 0, kBlack, 0, kBlack, 1, kBlack);
    m_grid.InitializeBorder(0, kBlack, 0, kBlack, 0, kBlack, 1, kGridColour);
    m_gridSeparator.InitializeBorder(0, kBlack, 0, kBlack, 1, kBlack, 1, kGridColour);
    // Made here as well as in Initialize, so that tables can be built and measured on a chart that
    // was not given a look or client.
    InitializeFonts();
}

// Making the fonts again assigns to the same members, so font pointers already handed to tables
// keep pointing at live fonts.
void CChampionshipChart::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        m_look = look;
        m_client = client;
        InitializeFonts();
    }
    QRV_CATCH("CChampionshipChart::Initialize()")
}

// The fonts are derived by copying: struck and bold from normal, large bold from bold. A setting
// meant for all of them has to be made on m_normal before the first copy.
void CChampionshipChart::InitializeFonts() {
    // The system's user-interface face, sized in the table printer's units.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_normal = system;
    m_normal.setPixelSize(8);
    // Hinting fits glyphs to the pixel grid, which at 8 pixels distorts their widths noticeably;
    // without it, widths measured at this size scale better to the printer's resolution.
    m_normal.setHintingPreference(QFont::PreferNoHinting);
    m_struck = m_normal;
    m_struck.setStrikeOut(true);
    m_bold = m_normal;
    m_bold.setWeight(QFont::Bold);
    m_largeBold = m_bold;
    m_largeBold.setPixelSize(14);
}

void CChampionshipChart::AddChampionship(CChampionship* championship) {
    // Null is dropped here because BuildTables and Print use the stored pointers without checking
    // them.
    if (championship != nullptr)
        m_championships.push_back(championship);
}

// Starting width of a round heading. The 16 and 24 repeat the column widths in AddStandings and
// must change with them: three results give 72 in mode 3, 48 in mode 2 and 24 in mode 1.
int CChampionshipChart::RoundWidth(int results) const {
    return (ShowsResults() ? 16 * results : 0) + (ShowsTotals() ? 24 : 0);
}

// Adds to whatever tables the print-out already holds, and the closing loop looks at those too
// when it picks the widest repeated part. That loop has to come last, since FitStandings sets the
// repeated widths while the tables are being added.
void CChampionshipChart::BuildTables(CQRVPrintOut& printOut, int pageWidth) {
    QRV_TRY {
        if (pageWidth <= 0) {
            // pageWidth is this method's own copy; it is filled in here once, so all championships
            // are fitted to the same width.
            int height = 0;
            CQRVPrintOut::CalculatePaperSize(9, m_landscape != 0, pageWidth, height);
        }
        for (CChampionship* championship : m_championships)
            AddChampionshipTables(printOut, *championship, pageWidth);
        // The sheets across are the print-out's: the widest part that names rows sets them.
        int repeated = 0;
        for (int t = 0; t < printOut.TableGetCount(); ++t)
            repeated = std::max(repeated, printOut.TableGetAt(t)->GetRepeatedWidth());
        printOut.SetRepeatedWidth(repeated);
    }
    QRV_CATCH("CChampionshipChart::BuildTables()")
}

// Uses a fresh print-out for each call, so printing twice does not pile up tables. Returns false
// before any layout is done when no device could be opened. The document name joins the
// championship names with commas, as in "A, B".
bool CChampionshipChart::Print(CPrintOutDestination* destination, CPrintPrompter* prompter) {
    QRV_TRY {
        CQRVPrintOut printOut(&m_normal);
        printOut.SetPrompter(prompter);
        std::string names;
        for (const CChampionship* championship : m_championships)
            names += (names.empty() ? "" : ", ") + championship->GetName();
        printOut.SetDocumentName(CProgramContext::Translate("lgTitle_Championship_Standings_of", names));
        // The columns are fitted to the sheet the operator chose, so the device comes first.
        std::unique_ptr<QPagedPaintDevice> device = printOut.OpenDevice(m_landscape, destination);
        if (device == nullptr)
            return false;
        int width = 0;
        int height = 0;
        CQRVPrintOut::CalculatePaperSize(device->pageLayout(), width, height);
        BuildTables(printOut, width);
        return printOut.PrintOn(*device);
    }
    QRV_CATCH("CChampionshipChart::Print()")
}

// The headings table is added before the standings because it prints above them, but gets its
// final widths afterwards from FitStandings. Its first column starts as wide as the fixed
// standings columns together: 30+30+5+130+35+35+35+20 = 320, or 350 with the 30 of the dropped
// points. Changing a fixed column in AddStandings changes this sum.
void CChampionshipChart::AddChampionshipTables(CQRVPrintOut& printOut, CChampionship& championship,
                                               int pageWidth) {
    QRV_TRY {
        const bool drops = championship.GetValidMethod() != 0;

        CQRVPrintTable* title = printOut.AddTable();
        title->AddHeaderRow(18, nullptr);
        title->AddColumn(
            CProgramContext::Translate("lgTitle_Championship_Standings_of", championship.GetName()), 300,
            kLeft, nullptr, nullptr);
        title->AddColumn(PrintedText(), 150, kLeft, &m_normal, nullptr);

        CQRVPrintTable* name = printOut.AddTable();
        name->AddHeaderRow(17, nullptr);
        name->AddColumn("", 20, kLeft, &m_largeBold, &m_frame);
        name->AddColumn(championship.GetName(), 550, kLeft, &m_largeBold, &m_frame);
        CQRVPrintRow* season = name->AddRow(&m_bold);
        season->AddCell("", nullptr);
        season->AddCell("    " + championship.GetSeason(), nullptr);

        CQRVPrintTable* headings = printOut.AddTable();
        headings->AddHeaderRow(11, &m_bold);
        headings->AddColumn(Tr(""), drops ? 350 : 320, kRight, &m_bold, &m_underline);
        for (int n = 0; n < championship.RoundGetCount(); ++n) {
            // Round n gets heading column n + 1, since column 0 covers the fixed columns;
            // FitStandings relies on that offset.
            const CRound* round = championship.RoundGetAt(n);
            headings->AddColumn(Number(n + 1), RoundWidth(round->ResultGetCount()), kCentre, nullptr,
                                &m_underline);
        }

        CQRVPrintTable* standings = AddStandings(printOut, championship, drops);
        FitStandings(*standings, *headings, championship, drops, pageWidth);

        printOut.AddTable()->AddHeaderRow(20, nullptr);
        AddLegend(printOut, championship);
        AddFooters(printOut, championship);

        CQRVPrintTable* space = printOut.AddTable();
        space->AddHeaderRow(20, nullptr);
        space->AddColumn("", 50, kLeft, &m_normal, nullptr);
    }
    QRV_CATCH("CChampionshipChart::AddChampionshipTables()")
}

// Cells are matched to columns by position, so each row must add its cells in exactly the order
// and number in which the columns were added. The drops flag and the totals mode therefore steer
// both halves of the method alike.
CQRVPrintTable* CChampionshipChart::AddStandings(CQRVPrintOut& printOut, CChampionship& championship,
                                                 bool drops) {
    QRV_TRY {
        CQRVPrintTable* table = printOut.AddTable();
        table->AddHeaderRow(11, &m_bold);
        table->AddColumn(Tr("lgHeader_Pos"), 30, kRight, &m_bold, &m_underline);
        table->AddColumn(Tr("lgHeader_No"), 30, kRight, nullptr, &m_underline);
        table->AddColumn("", 5, kRight, nullptr, &m_underline);
        table->AddColumn(Tr("lgHeader_Name"), 130, kLeft, nullptr, &m_underline);
        table->AddColumn(Tr("lgHeader_Total"), 35, kRight, &m_bold, &m_underline);
        if (drops)
            table->AddColumn(Tr("lgHeader_Drop"), 30, kRight, &m_bold, &m_underline);
        table->AddColumn(Tr("lgHeader_Diff"), 35, kRight, nullptr, &m_underline);
        table->AddColumn(Tr("lgHeader_Gap"), 35, kRight, nullptr, &m_underline);
        table->AddColumn("", 20, kRight, nullptr, &m_underline);
        const int rounds = championship.RoundGetCount();
        for (int n = 0; n < rounds; ++n) {
            // In mode 3 a round with two results gives three columns: 16, 16 and 24 wide.
            // FitStandings counts a round's columns by the same rule to find where the next round
            // starts.
            CRound* round = championship.RoundGetAt(n);
            if (ShowsResults())
                for (int r = 0; r < round->ResultGetCount(); ++r)
                    table->AddColumn(round->ResultGetAt(r)->GetShortName(), 16, kRight, &m_normal,
                                     &m_underline);
            if (ShowsTotals())
                table->AddColumn(Tr("lgHeader_Total"), 24, kRight, &m_bold, &m_underline);
        }

        for (int i = 0; i < championship.PointsRowGetCount(); ++i) {
            const CPointsRow* points = championship.PointsRowGetAt(i);
            CQRVPrintRow* row = table->AddRow(nullptr);
            row->AddCell(std::to_string(points->GetPosition()), &m_grid);
            row->AddCell(points->GetNo(), &m_grid);
            row->AddCell("", &m_grid);
            row->AddCell(points->GetName(), &m_grid);
            row->AddCell(PointsToString(points->GetTotalPoints(true)), &m_grid);
            // Added under the same condition as its column; otherwise the difference, the gap and
            // all round cells would slip one column sideways.
            if (drops)
                row->AddCell(PointsToString(points->GetDropped()), &m_grid);
            row->AddCell(PointsToString(points->GetDiff()), &m_grid);
            row->AddCell(PointsToString(points->GetGap()), &m_grid);
            row->AddCell("", &m_gridSeparator);
            for (int n = 0; n < rounds; ++n) {
                CRound* round = championship.RoundGetAt(n);
                // Null when the row has no points group for this round; its results and its total
                // then all print "x", which keeps the cells in step with the columns.
                const CPointsGroup* group = points->GroupGetRound(round);
                if (ShowsResults()) {
                    const int results = round->ResultGetCount();
                    for (int r = 0; r < results; ++r) {
                        const CPointsCell* cell =
                            group != nullptr ? group->CellGetResult(round->ResultGetAt(r)) : nullptr;
                        // The last column of a round carries the separator. In mode 2 that is the
                        // last result; in mode 3 the total column follows and carries it instead.
                        const bool last = r == results - 1 && m_totalsMode == 2;
                        CQRVPrintCell* printed = row->AddCell(
                            cell != nullptr ? PointsToString(cell->GetPoints()) : std::string("x"),
                            last ? &m_gridSeparator : &m_grid);
                        // A round dropped as a whole marks its group, not its results: without
                        // the round's total column its results would read as counting.
                        if (cell != nullptr && (cell->GetValid() == 0 || group->GetValid() == 0))
                            printed->font = &m_struck;
                    }
                }
                if (ShowsTotals()) {
                    CQRVPrintCell* printed =
                        row->AddCell(group != nullptr ? PointsToString(group->GetPoints()) : std::string("x"),
                                     &m_gridSeparator);
                    // Overrides the font for this one cell; the column's other totals stay bold.
                    if (group != nullptr && group->GetValid() == 0)
                        printed->font = &m_struck;
                }
            }
        }
        return table;
    }
    QRV_CATCH("CChampionshipChart::AddStandings()")
}

// The steps depend on their order: number columns, then headings, then the name, then the breaks
// between sheets, and last the round headings, which need the final widths. Each step shares out
// what the one before it left.
void CChampionshipChart::FitStandings(CQRVPrintTable& standings, CQRVPrintTable& headings,
                                      const CChampionship& championship, bool drops, int pageWidth) const {
    QRV_TRY {
        // Position, number, spacer, name, total, [drop], difference, gap, separator; then the rounds.
        const int fixed = drops ? 9 : 8;
        constexpr int kName = 3;
        const int columns = standings.ColumnGetCount();
        const CQRVPrintRow* header = standings.RowGetAt(0);
        const auto need = [&](int column, int firstRow, int lastRow) {
            // Gives the widest text of one column over a range of rows, or 0 when the range is
            // empty, as for a championship without points rows.
            const CQRVPrintColumn& format = *standings.ColumnGetAt(column);
            int widest = 0;
            for (int r = firstRow; r <= lastRow; ++r) {
                const CQRVPrintRow& row = *standings.RowGetAt(r);
                const CQRVPrintCell* cell = row.CellGetAt(column);
                if (cell == nullptr)
                    continue;
                // Measured in the font the cell is going to print with, since bold text is wider
                // than normal text.
                const QFont* font = cell->ChooseFont(format, row);
                widest =
                    std::max(widest, CQRVPrintOut::CellWidthFor(
                                         cell->text, font != nullptr ? *font : m_normal, format.alignment));
            }
            return widest;
        };
        const int rows = standings.RowGetCount();
        // Numbers are never cut: their columns take what they need, whatever the sheet.
        for (int k = 0; k < columns; ++k) {
            // The name is fitted later from the room that is left, and the spacer and the
            // separator hold no text.
            if (k == kName || k == 2 || k == fixed - 1)
                continue;
            // The starting width is a floor: a 30-wide column stays 30 when its numbers need 12
            // and grows to 41 when they need 41. Row 0 is left out of the measure because headings
            // are fitted separately.
            CQRVPrintColumn& column = *standings.ColumnGetAt(k);
            column.width = std::max(column.width, need(k, 1, rows - 1));
        }
        const int nameNeed = need(kName, 1, rows - 1);
        const auto tableWidth = [&] {
            // Adds up the current widths at each call, so it has to be called again after a column
            // was widened.
            int width = 0;
            for (int k = 0; k < columns; ++k)
                width += standings.ColumnGetAt(k)->width;
            return width;
        };
        // The room of the sheets the table goes across goes to the headings that would lose
        // letters first, on one line where all of them fit, else broken onto a second line
        // between words ("Heat" over "1"), whole even when that takes a further sheet across;
        // then to the longest name: a heading cut to "He" tells nothing, a name cut late still
        // tells who. Side by side headings keep a gap. The table stays a unit narrower than its
        // sheets, which it would otherwise fill to one more sheet across.
        // The columns that name the rows (position, number, spacer, name) print again at the
        // left of every further sheet across.
        const auto repeated = [&] {
            int width = 0;
            for (int k = 0; k <= kName && k < columns; ++k)
                width += standings.ColumnGetAt(k)->width;
            // With the starting widths this is 30+30+5+130 = 195 on a page of 500. On a page of
            // 150 it is 0: repeating the columns would leave no room for the rounds on a further
            // sheet.
            return width < pageWidth ? width : 0;
        };
        const auto sheetsRoom = [&] {
            // Without a page there is no room to share out, and the name keeps its width.
            if (pageWidth <= 0)
                return 0;
            // Finds the sheet the table's right edge falls on and gives the last width that still
            // ends on it. The answer grows when the table spills onto another sheet, which is why
            // it is asked for again before the name is fitted.
            const int sheet = CQRVPrintOut::SheetOf(tableWidth(), pageWidth, repeated());
            return CQRVPrintOut::SheetStart(sheet + 1, pageWidth, repeated()) - 1;
        };
        const int limit = sheetsRoom();
        std::vector<std::pair<std::string, std::string>> parts(static_cast<std::size_t>(columns));
        std::vector<int> oneLine(static_cast<std::size_t>(columns), 0);
        std::vector<int> twoLines(static_cast<std::size_t>(columns), 0);
        const auto headingNeed = [&](int k, const std::string& text) {
            const CQRVPrintColumn& format = *standings.ColumnGetAt(k);
            const CQRVPrintCell* cell = header != nullptr ? header->CellGetAt(k) : nullptr;
            const QFont* font = cell != nullptr ? cell->ChooseFont(format, *header) : nullptr;
            const int width =
                CQRVPrintOut::CellWidthFor(text, font != nullptr ? *font : m_bold, format.alignment);
            // The inset makes the gap between neighbouring headings; an empty heading needs
            // neither text nor gap.
            return width > 0 ? width + CQRVPrintCell::kTextInset : 0;
        };
        for (int k = 0; header != nullptr && k < columns; ++k) {
            const std::size_t at = static_cast<std::size_t>(k);
            const CQRVPrintCell* cell = header->CellGetAt(k);
            const std::string text = cell != nullptr ? cell->text : std::string();
            oneLine[at] = headingNeed(k, text);
            // A heading that cannot be broken keeps its one-line need here too, so it is widened
            // in full even when others take two lines.
            twoLines[at] = oneLine[at];
            const std::size_t blank = text.find(' ');
            // A blank at the very start, or one with nothing behind it, gives no second part, so
            // such a heading stays whole.
            if (blank != std::string::npos && blank > 0 && blank + 1 < text.size()) {
                // The blank nearest the middle.
                std::size_t best = blank;
                // Compares twice the position with the length to avoid halves. "Main Event 12" has
                // 13 characters and blanks at 4 and 10: |8-13| = 5 beats |20-13| = 7, giving
                // "Main" over "Event 12". On a tie the earlier blank stays.
                for (std::size_t b = blank; b != std::string::npos; b = text.find(' ', b + 1))
                    if (std::abs(static_cast<int>(2 * b) - static_cast<int>(text.size())) <
                        std::abs(static_cast<int>(2 * best) - static_cast<int>(text.size())))
                        best = b;
                // The blank itself belongs to neither part.
                parts[at] = {text.substr(0, best), text.substr(best + 1)};
                twoLines[at] = std::max(headingNeed(k, parts[at].first), headingNeed(k, parts[at].second));
            }
        }
        const auto grant = [&](const std::vector<int>& needs) {
            std::vector<int> wants(static_cast<std::size_t>(columns), 0);
            int wanted = 0;
            for (int k = 0; k < columns; ++k) {
                const std::size_t at = static_cast<std::size_t>(k);
                // A column already wide enough asks for nothing, so it is not narrowed.
                wants[at] = std::max(0, needs[at] - standings.ColumnGetAt(k)->width);
                wanted += wants[at];
            }
            // Taken once before the loop, because tableWidth changes as the columns grow.
            const int left = std::max(0, limit - tableWidth());
            // Shares the room in proportion to the wants; the product is formed in long long so
            // that it cannot overflow an int. When the room covers all wants, the factor is 1 and
            // each column gets exactly what it asked for. The test on wanted also prevents a
            // division by zero.
            for (int k = 0; k < columns && wanted > 0; ++k)
                standings.ColumnGetAt(k)->width +=
                    static_cast<int>(static_cast<long long>(wants[static_cast<std::size_t>(k)]) *
                                     std::min(left, wanted) / wanted);
            return wanted <= left;
        };
        if (header != nullptr) {
            int extra = 0;
            for (int k = 0; k < columns; ++k)
                extra += std::max(0, oneLine[static_cast<std::size_t>(k)] - standings.ColumnGetAt(k)->width);
            // With 40 units left and headings short of 60 in all, the two-line widths apply; with
            // 60 or more left, all headings stay on one line.
            if (extra > limit - tableWidth()) {
                for (int k = 0; k < columns; ++k) {
                    // Not held to the limit: this may push the table onto a further sheet.
                    CQRVPrintColumn& column = *standings.ColumnGetAt(k);
                    column.width = std::max(column.width, twoLines[static_cast<std::size_t>(k)]);
                }
                // The headings that do not fit on one line take a second row of the header.
                bool split = false;
                for (int k = 0; k < columns; ++k) {
                    const std::size_t at = static_cast<std::size_t>(k);
                    // A heading counts only if it is still too wide after the widening above and
                    // has a second part. If none does, the header keeps its single row.
                    split =
                        split || (oneLine[at] > standings.ColumnGetAt(k)->width && !parts[at].second.empty());
                }
                if (split) {
                    // The new row takes index 1 and moves the points rows down. The needs of the
                    // numbers and names were measured before this, while row 1 was still the first
                    // points row.
                    standings.AddDummyRow(1, header->GetHeight());
                    CQRVPrintRow* second = standings.RowGetAt(1);
                    for (int k = 0; k < columns; ++k) {
                        const std::size_t at = static_cast<std::size_t>(k);
                        CQRVPrintCell* first = header->CellGetAt(k);
                        // The underline moves to the lower cell, so that it runs beneath both
                        // lines and not between them.
                        CQRVPrintCell* below = second->AddCell(first != nullptr ? first->border : nullptr);
                        below->font = first != nullptr ? first->ChooseFont(*standings.ColumnGetAt(k), *header)
                                                       : nullptr;
                        if (first == nullptr)
                            continue;
                        first->border = nullptr;
                        // Decided per column: a heading that fits stays whole in the upper row
                        // with an empty cell below it.
                        if (oneLine[at] > standings.ColumnGetAt(k)->width && !parts[at].second.empty()) {
                            first->text = parts[at].first;
                            below->text = parts[at].second;
                        }
                    }
                }
            } else {
                grant(oneLine);
            }
        }
        CQRVPrintColumn& name = *standings.ColumnGetAt(kName);
        const int room = sheetsRoom() - tableWidth();
        name.width += std::clamp(nameNeed - name.width, 0, std::max(0, room));

        // A round that would straddle two sheets across starts the next one, the round before it
        // (its columns alike) taking the gap: no heading or number is split between sheets.
        if (pageWidth > 0) {
            // Taken after the name has its final width, because the start of each further sheet
            // depends on it.
            const int names = repeated();
            const auto sheetOf = [&](int at) { return CQRVPrintOut::SheetOf(at, pageWidth, names); };
            int x = 0;
            for (int c = 0; c < fixed && c < columns; ++c)
                x += standings.ColumnGetAt(c)->width;
            // Nothing but the separator column stands directly before the first round, so it takes
            // that round's gap.
            int before = fixed - 1;
            int beforeCount = 1;
            for (int n = 0, c = fixed; n < championship.RoundGetCount() && c < columns; ++n) {
                const CRound* round = championship.RoundGetAt(n);
                // Capped at the columns that are left, so the sums below stay inside the table.
                const int count = std::min(
                    (ShowsResults() ? round->ResultGetCount() : 0) + (ShowsTotals() ? 1 : 0), columns - c);
                int group = 0;
                for (int r = 0; r < count; ++r)
                    group += standings.ColumnGetAt(c + r)->width;
                // A round wider than the free part of a further sheet would straddle wherever it
                // started, so it is left where it is.
                if (group <= pageWidth - names && sheetOf(x) != sheetOf(x + group - 1)) {
                    const int gap = CQRVPrintOut::SheetStart(sheetOf(x) + 1, pageWidth, names) - x;
                    // The remainder goes to the leftmost columns one unit each: a gap of 7 over
                    // three columns adds 3, 2 and 2, which lands the round exactly on the start of
                    // the sheet.
                    for (int r = 0; r < beforeCount; ++r)
                        standings.ColumnGetAt(before + r)->width +=
                            gap / beforeCount + (r < gap % beforeCount ? 1 : 0);
                    // Positions further right are judged from the moved start, so an earlier gap
                    // counts for the later rounds.
                    x += gap;
                }
                x += group;
                before = c;
                beforeCount = std::max(1, count);
                c += count;
            }
            // Both tables repeat the same width, so the round headings stay above their columns on
            // further sheets.
            standings.SetRepeatedWidth(names);
            headings.SetRepeatedWidth(names);
        }

        // Each round heading spans its round's columns, the first one every column before them.
        int first = 0;
        for (int k = 0; k < fixed && k < columns; ++k)
            first += standings.ColumnGetAt(k)->width;
        if (CQRVPrintColumn* column = headings.ColumnGetAt(0))
            column->width = first;
        int k = fixed;
        for (int n = 0; n < championship.RoundGetCount(); ++n) {
            const CRound* round = championship.RoundGetAt(n);
            // k runs on from round to round, so this count must agree with the columns
            // AddStandings made, or later headings would drift off their rounds.
            const int count = (ShowsResults() ? round->ResultGetCount() : 0) + (ShowsTotals() ? 1 : 0);
            int width = 0;
            for (int c = 0; c < count && k < columns; ++c, ++k)
                width += standings.ColumnGetAt(k)->width;
            if (CQRVPrintColumn* column = headings.ColumnGetAt(n + 1))
                column->width = width;
        }
    }
    QRV_CATCH("CChampionshipChart::FitStandings()")
}

// Fills the left half first and gives it the odd round: five rounds make half = 3, with #1 to #3
// on the left and #4 and #5 on the right. Without rounds the heading prints alone.
void CChampionshipChart::AddLegend(CQRVPrintOut& printOut, const CChampionship& championship) {
    QRV_TRY {
        CQRVPrintTable* legend = printOut.AddTable();
        legend->AddHeaderRow(12, &m_bold);
        legend->AddColumn("", 30, kRight, &m_bold, nullptr);
        for (int half = 0; half < 2; ++half) {
            // A gap column between the halves. With it there are 1 + 4 + 5 = 10 columns, matched
            // by the ten cells of each row below.
            if (half == 1)
                legend->AddColumn("", 30, kRight, &m_bold, &m_underline);
            legend->AddColumn("", 30, kRight, &m_bold, &m_underline);
            legend->AddColumn("", 70, kRight, &m_bold, &m_underline);
            legend->AddColumn("", 10, kLeft, nullptr, &m_underline);
            legend->AddColumn(half == 0 ? Tr("lgLabel_Event_Legend") : Tr(""), 180, kLeft, nullptr,
                              &m_underline);
        }
        const int rounds = championship.RoundGetCount();
        const int half = (rounds + 1) / 2;
        for (int i = 0; i < half; ++i) {
            const CRound* left = championship.RoundGetAt(i);
            // Null past the last round, as for index 5 of five rounds; the right-hand cells are
            // then left blank.
            const CRound* right = championship.RoundGetAt(half + i);
            CQRVPrintRow* row = legend->AddRow(nullptr);
            row->AddCell("", nullptr);
            row->AddCell(Number(i + 1), nullptr);
            row->AddCell(left->description, nullptr);
            row->AddCell("", nullptr);
            row->AddCell(left->GetName(), nullptr);
            row->AddCell("", nullptr);
            row->AddCell(right != nullptr ? Number(half + i + 1) : std::string(), nullptr);
            row->AddCell(right != nullptr ? right->description : std::string(), nullptr);
            row->AddCell("", nullptr);
            row->AddCell(right != nullptr ? right->GetName() : std::string(), nullptr);
        }
    }
    QRV_CATCH("CChampionshipChart::AddLegend()")
}

// The first footer is the table's heading and the others are rows, so an empty first footer still
// takes a line when a later one is set. With all three empty no table is added.
void CChampionshipChart::AddFooters(CQRVPrintOut& printOut, const CChampionship& championship) {
    QRV_TRY {
        const std::string footers[] = {championship.GetFooter1(), championship.GetFooter2(),
                                       championship.GetFooter3()};
        if (footers[0].empty() && footers[1].empty() && footers[2].empty())
            return;
        CQRVPrintTable* table = printOut.AddTable();
        table->AddHeaderRow(12, &m_normal);
        table->AddColumn("", 10, kRight, &m_normal, nullptr);
        table->AddColumn(footers[0], 400, kLeft, &m_normal, nullptr);
        for (int i = 1; i < 3; ++i) {
            // An empty later footer leaves no blank line: "A", "" and "C" print as two lines.
            if (footers[i].empty())
                continue;
            CQRVPrintRow* row = table->AddRow(nullptr);
            row->AddCell("", nullptr);
            row->AddCell(footers[i], nullptr);
        }
    }
    QRV_CATCH("CChampionshipChart::AddFooters()")
}
