// CRestoreRows: the rows of the restore passings dialog, decided without a window. Each row is a
// copy of one passing the decoder-manager client offers, keyed by its decoder, the numbering of
// its number (a decoder started again numbers afresh) and its passing number, so that no row points into the
// client's list (which the client replaces whenever the decoder manager sends its offer again); restoring
// finds each chosen row's passing in the client's current list by that key, and a row whose passing is no
// longer offered is skipped.
//
// Columns: 0 the time of day (short form, 3 decimals), 1 its date (the short form of the
// program's language, as every window of the console shows a date), 2 the transponder
// ("Unassigned" without one), 3 the passing number, 4 hits, 5 signal strength, 6 noise.
// Pictures (the passing-kind strip): a manual passing shows 1 in column 2; column 3 shows 2 for a
// photocell passing, 5 for an invalid one, 4 for a deleted one (the later wins).
// Colours, each rule over the ones before: black on white (column 0 on light grey); a photocell
// passing grey on yellow in columns 1-6; a deleted passing red on silver everywhere; column 4
// black on red when the decoder marked the passing (bit 0 of its state), else blue text for a
// lettered transponder (0x6000000 and above, a passing without transponder included).
//
// Column 7 names the run each passing goes to: the run being timed, for a passing made once that
// run's timing had begun (its earliest lap row: the green or warm-up flag, or its first passing),
// else none: a passing made before (in an earlier run, or while no run was timed) never counts in
// the run being timed now, so restoring leaves it out and it stays on offer. The lap rows and the
// offered passings share one clock, the decoders'; a run without lap rows takes every passing.
//
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CBasePassing;

class CRestoreRows {
public:
    enum Column { kTime, kDate, kTransponder, kNumber, kHits, kStrength, kNoise, kRun, kColumnCount };

    // The numbering of an offered passing, as the client tells it.
    using NumberingOf = std::function<DWORD(const CBasePassing*)>;
    static constexpr DWORD kNoNumbering = 0xFFFFFFFF;

    struct Row {
        DWORD decoderId = 0;
        DWORD numbering = kNoNumbering;
        DWORD passingNr = 0;
        QRVTIME timeOfDay = 0;
        DWORD transponder = QRV_NO_ID;
        WORD hits = 0;
        WORD strength = 0;
        BYTE noise = 0;
        BYTE kind = 0;
        bool deleted = false;
        bool invalid = false;
        bool marked = false;  // bit 0 of the passing's state
        // The run being timed does not take it: made before its timing began.
        bool beforeRun = false;
    };
    struct Colours {
        COLORREF text;
        COLORREF background;
    };

    static constexpr int kManualPicture = 1;
    static constexpr int kPhotocellPicture = 2;
    static constexpr int kDeletedPicture = 4;
    static constexpr int kInvalidPicture = 5;
    static constexpr DWORD kLetteredTransponder = 0x6000000;

    // Copies of the offered passings, in the client's order, each placed against the run being
    // timed (`runName` empty: no run is timed), whose timing began at `timingStart`
    // (QRVTIME_NONE: not known, every passing counts in it).
    void Rebuild(const std::vector<std::unique_ptr<CBasePassing>>& offered, const std::string& runName,
                 QRVTIME timingStart, const NumberingOf& numberingOf = {});
    size_t GetCount() const { return m_rows.size(); }
    // The run being timed at the last Rebuild; empty without one.
    const std::string& GetRunName() const { return m_runName; }
    const Row& GetRow(size_t index) const { return m_rows[index]; }

    static Row Copy(const CBasePassing& passing);
    // The column headers (language keys).
    static const char* HeaderKey(int column);
    std::string CellText(const Row& row, int column) const;
    // -1: no picture.
    static int CellPicture(const Row& row, int column);
    static Colours CellColours(const Row& row, int column);
    // The columns' widths in a list `available` wide: each column but the run's takes what its
    // caption (`captions`, margins included) and its widest cell need (`measure` gives a cell
    // text's width, margins included; a cell with a picture needs `picture` more), the run's
    // takes the rest, never less than it needs. A column's need is its own texts', not its widest
    // possible value's: the run's name is what the list is read for.
    std::array<int, kColumnCount> ColumnWidths(const std::array<int, kColumnCount>& captions,
                                               const std::function<int(const std::string&)>& measure,
                                               int picture, int available) const;
    // How much wider than its own size the window grows so that columns of these widths show
    // whole in a list that holds `listRoom` of them at that size: never narrower, and never by
    // more than the screen has to `spare` beside it.
    static int WindowGrowth(const std::array<int, kColumnCount>& widths, int listRoom, int spare);
    // The offered passing of that row; none when it is no longer offered.
    static const CBasePassing* Find(const std::vector<std::unique_ptr<CBasePassing>>& offered, const Row& row,
                                    const NumberingOf& numberingOf = {});

private:
    std::vector<Row> m_rows;
    std::string m_runName;
};
