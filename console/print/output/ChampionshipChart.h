// CChampionshipChart: the standings of one or more championships printed on the table printer
// (TablePrinter.h) as one print job, without a print template. Per championship, in the order
// added, eight tables: the title with the print date, the name with the season, the headings of
// the rounds, the standings (position, number, name, total less dropped points, dropped points
// when the championship drops results, difference, gap, then per round its results' points, its
// total or both), a space, the legend of the rounds in two halves, the footer lines (when any is
// set) and a space. Points that do not count are struck out, the results of a dropped round
// too, in every mode; a missing result prints "x".
//
// Totals mode: 1 one total column per round, 2 one column per result, 3 both (the championship's
// view mode plus one). Landscape 1 turns the paper, 0 keeps the printer's orientation.
//
// Widths: every number (position, total, points of a result or round) is printed whole, its
// column widened as far as it needs, also past the sheet; then the sheet's room that is left goes
// to the name column, as far as its longest name, then to headings that would otherwise lose
// letters. The round headings above stay over their rounds' columns.
//
// BuildTables lays everything out without a display; Print hands it to a destination.
//
// Ownership: the championships, the look and the client are the caller's and outlive the chart;
// the chart owns its fonts and borders. Threads: the user-interface thread.
#pragma once

#include <QtGui/QFont>

#include <vector>

#include "console/print/output/TablePrinter.h"

class CChampionship;
class CPrintPrompter;
class CQRVInterface;
class CRMComm;

class CChampionshipChart {
public:
    static constexpr COLORREF kGridColour = RGB(192, 192, 192);

    CChampionshipChart();

    // Keeps the caller's look and client and makes the fonts.
    void Initialize(CQRVInterface* look, CRMComm* client);
    // Appended to the championships to print; the same one twice prints twice.
    void AddChampionship(CChampionship* championship);
    int ChampionshipGetCount() const { return static_cast<int>(m_championships.size()); }
    // None outside 0 .. count - 1.
    CChampionship* ChampionshipGetAt(int index) const {
        return index >= 0 && index < ChampionshipGetCount() ? m_championships[static_cast<std::size_t>(index)]
                                                            : nullptr;
    }

    void SetTotalsMode(int mode) { m_totalsMode = mode; }
    int GetTotalsMode() const { return m_totalsMode; }
    void SetLandscape(int landscape) { m_landscape = landscape; }
    int GetLandscape() const { return m_landscape; }

    // Appends the tables of every championship to `printOut`, whose default font is the normal one,
    // for a page `pageWidth` units wide (0: A4 in the chart's orientation).
    void BuildTables(CQRVPrintOut& printOut, int pageWidth = 0);
    // Lays out and prints on `destination` (none: the system's); false when nothing was printed.
    // A device that does not start is told through `prompter` (none: message boxes).
    bool Print(CPrintOutDestination* destination = nullptr, CPrintPrompter* prompter = nullptr);

    const QFont& GetNormalFont() const { return m_normal; }
    const QFont& GetStruckFont() const { return m_struck; }
    const QFont& GetBoldFont() const { return m_bold; }
    const QFont& GetLargeBoldFont() const { return m_largeBold; }
    const CQRVBorder& GetGridBorder() const { return m_grid; }
    const CQRVBorder& GetSeparatorBorder() const { return m_gridSeparator; }

private:
    void InitializeFonts();
    void AddChampionshipTables(CQRVPrintOut& printOut, CChampionship& championship, int pageWidth);
    CQRVPrintTable* AddStandings(CQRVPrintOut& printOut, CChampionship& championship, bool drops);
    // Widens the standings' columns as the header says, then lays the round headings over them.
    void FitStandings(CQRVPrintTable& standings, CQRVPrintTable& headings, const CChampionship& championship,
                      bool drops, int pageWidth) const;
    void AddLegend(CQRVPrintOut& printOut, const CChampionship& championship);
    void AddFooters(CQRVPrintOut& printOut, const CChampionship& championship);
    // A round's width in the standings: 16 a result (modes 2 and 3) plus 24 for its total (1 and 3).
    int RoundWidth(int results) const;
    bool ShowsResults() const { return m_totalsMode == 2 || m_totalsMode == 3; }
    bool ShowsTotals() const { return m_totalsMode == 1 || m_totalsMode == 3; }

    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    std::vector<CChampionship*> m_championships;
    int m_totalsMode = 3;
    int m_landscape = 1;
    QFont m_normal;
    QFont m_struck;
    QFont m_bold;
    QFont m_largeBold;
    CQRVBorder m_frame;
    CQRVBorder m_underline;
    CQRVBorder m_grid;
    CQRVBorder m_gridSeparator;
};
