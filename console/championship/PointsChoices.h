// The decisions of the points windows, kept apart from them: the order and texts of the schemes
// dialog, the points table of the scheme editor, and the class list of the points wizard's
// scheme page with the choice it hands the points assigner and the choice it offers again.
//
// Ownership: schemes are lent by the scheme list that owns them. Threads: the user-interface
// thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CPoints;
class CPointsScheme;
class CPointsSchemeList;
class CRMComm;

namespace PointsChoices {

// Ordinary schemes first, then the ascending and the descending built-in one; by name byte for
// byte within each; equal names by address.
bool SchemeBefore(const CPointsScheme* a, const CPointsScheme* b);
// Every scheme of the list in that order.
std::vector<CPointsScheme*> SortedSchemes(CPointsSchemeList& list);
// The points of positions 1 to 30 at most, joined by blanks.
std::string PointsColumnText(const CPointsScheme& scheme);

// The scheme editor's table: one points text a position, the last row empty for the next one.
class CPointsTable {
public:
    static constexpr int kMaxLength = 5;

    // The scheme's points (none for a built-in scheme or no scheme), then the empty row.
    void Load(const CPointsScheme* scheme);
    int GetRowCount() const { return static_cast<int>(m_texts.size()); }
    const std::string& GetText(int row) const { return m_texts[static_cast<size_t>(row)]; }
    std::string GetPosition(int row) const { return std::to_string(row + 1); }
    // An edit ends with `text`; empty text changes nothing and returns -1. Otherwise the text is
    // kept (cut to kMaxLength), a new empty row follows the last row, and the row to edit next is
    // returned.
    int EndEdit(int row, const std::string& text);
    // Removes the row; the rows after it move up and so take the next position numbers.
    void Delete(int row);
    // The points of every row; a last row of 0 points is left out.
    std::vector<double> ToPoints() const;
    // The first row whose text is not a number as an operator types it (a point or the user's
    // decimal separator; the empty last row aside); -1 when every row can be taken.
    int FindUnreadableRow() const;

private:
    std::vector<std::string> m_texts;
};

// One row of the wizard's class list.
struct SClassRow {
    std::string text;
    // The class key: class names joined by TAB.
    std::string key;
    CPointsScheme* scheme = nullptr;
    // Rows 0 to 2 when there are several classes: all classes, the empty row, the per-class
    // heading.
    bool fixed = false;
    // For the class picture; empty for fixed and combined rows.
    std::string className;
    bool picture = false;
};

class CClassRows {
public:
    // Rows for these class names (any order, repeats allowed): with several classes the three
    // fixed rows (texts are the language keys' translations), then one row per class in byte
    // order.
    void SetClasses(std::vector<std::string> classes);
    // The distinct classes of a run's visible competitors or of every row of a merge.
    static std::vector<std::string> ClassesOf(CRMComm& client, DWORD id);

    const std::vector<SClassRow>& GetRows() const { return m_rows; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    bool HasFixedRows() const { return !m_rows.empty() && m_rows[0].fixed; }
    // What the scheme column shows: the scheme's name, the "choose" text, nothing for rows 1, 2.
    std::string SchemeText(int row) const;
    // Whether the scheme column is drawn as a link (blue).
    bool IsSchemeLink(int row) const;
    // Whether the text column is drawn bold.
    bool IsBold(int row) const;

    // The row a click over this selection chooses for, -1 for none.
    int ChooseRow(const std::vector<int>& selected) const;
    // Gives the row its scheme; the scheme for all classes and those per class exclude each
    // other.
    void Choose(int row, CPointsScheme* scheme);
    // Two or more class rows selected (fixed rows never join a combination).
    bool CanCombine(const std::vector<int>& selected) const;
    // Replaces the selected class rows by one row at the end; its index, -1 when nothing changed.
    int Combine(const std::vector<int>& selected);

    bool IsNextEnabled() const;
    // The chosen schemes into the assigner, from the top.
    void FillAssigner(CPoints& points) const;
    // Offers the choice recorded on the run or merge, else on another run of the same event.
    void LoadLastUsed(CRMComm& client, DWORD id, CPointsSchemeList& schemes);
    // The same from a recorded text; false when it holds no choice.
    bool ApplyRecorded(const std::string& text, CPointsSchemeList& schemes);

private:
    std::vector<SClassRow> m_rows;
};

}  // namespace PointsChoices
