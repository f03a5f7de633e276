/*
 * Makes the decisions behind the points windows without touching a widget. Schemes are sorted and
 * described for display, and the points table keeps typed texts that become numbers when they are
 * asked for. The class rows go from ClassesOf() and SetClasses() through Choose() or Combine() to
 * FillAssigner(). A row's key ties this together: the assigner splits it into class names, and
 * ApplyRecorded() finds the row of a recorded choice by it. SetClasses() has to run before
 * LoadLastUsed(), because a recorded choice is put onto rows that already exist.
 */
#include "console/championship/PointsChoices.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "console/championship/PointsAssigner.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace PointsChoices {

namespace {

constexpr int kPointsColumnPositions = 30;
// Also the index of the first class row when the fixed rows are there; it must agree with the
// number of rows SetClasses() puts in front.
constexpr int kFixedRows = 3;

}  // namespace

// Two different schemes are never equal in this order, so the same set of schemes sorts the same
// way whatever order the list hands them out in.
bool SchemeBefore(const CPointsScheme* a, const CPointsScheme* b) {
    if (a->GetAssignType() != b->GetAssignType())
        return a->GetAssignType() < b->GetAssignType();
    const std::string nameA = a->GetName();
    const std::string nameB = b->GetName();
    const int order = nameA.compare(nameB);
    if (order != 0)
        return order < 0;
    // std::less orders any two pointers, which the built-in comparison does not promise for
    // unrelated objects.
    return std::less<const CPointsScheme*>()(a, b);
}

// The pointers are lent by the list, so the result has to be fetched again after a scheme was
// deleted. GetNext() takes no argument: the list keeps the place of the walk, and a second walk
// must not be started inside this one.
std::vector<CPointsScheme*> SortedSchemes(CPointsSchemeList& list) {
    std::vector<CPointsScheme*> rows;
    for (CPointsScheme* scheme = list.GetHead(); scheme != nullptr; scheme = list.GetNext())
        rows.push_back(scheme);
    std::sort(rows.begin(), rows.end(), SchemeBefore);
    return rows;
}

// Asks for each position with state 0 and as classified, so the special rules stay out of the
// text. A scheme with 45 stored points shows the first 30, one with none gives an empty text.
std::string PointsColumnText(const CPointsScheme& scheme) {
    const int count = std::min(static_cast<int>(scheme.GetPoints().size()), kPointsColumnPositions);
    std::string text;
    for (int position = 1; position <= count; ++position) {
        if (!text.empty())
            text += ' ';
        text += CPointsScheme::ShownPointsText(scheme.PointsGetAt(position, 0, -1, true));
    }
    return text;
}

// Entry i is asked for as position i + 1, since positions count from 1. A scheme with 3 points
// gives 4 rows.
void CPointsTable::Load(const CPointsScheme* scheme) {
    m_texts.clear();
    if (scheme != nullptr && scheme->GetAssignType() == CPointsScheme::kTable)
        for (size_t i = 0; i < scheme->GetPoints().size(); ++i)
            m_texts.push_back(
                CPointsScheme::ShownPointsText(scheme->PointsGetAt(static_cast<int>(i + 1), 0, 20, true)));
    m_texts.emplace_back();
}

// In a table of 4 rows, ending an edit in row 3 adds a fifth row and returns 4, while an edit in
// row 1 returns 2. As the last row gets a follower, the returned index is a row that exists.
int CPointsTable::EndEdit(int row, const std::string& text) {
    if (text.empty() || row < 0 || row >= GetRowCount())
        return -1;
    m_texts[static_cast<size_t>(row)] = text.substr(0, kMaxLength);
    if (row == GetRowCount() - 1)
        m_texts.emplace_back();
    return row + 1;
}

// Deleting row 1 of 10, 8, 6 leaves 10, 6, so the 6 moves from position 3 to position 2. An index
// outside the table is ignored.
void CPointsTable::Delete(int row) {
    if (row < 0 || row >= GetRowCount())
        return;
    m_texts.erase(m_texts.begin() + row);
    // The table always ends with a row to type into.
    if (m_texts.empty())
        m_texts.emplace_back();
}

// A zero is dropped in the last row alone. Further up it has to stay, because the index of a value
// is its position: 10, 0, 6, 0 becomes 10, 0, 6, and the 6 still belongs to position 3.
std::vector<double> CPointsTable::ToPoints() const {
    std::vector<double> points;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const double value = CPointsScheme::ReadNumber(m_texts[i]);
        if (value == 0.0 && i + 1 == m_texts.size())
            continue;
        points.push_back(value);
    }
    return points;
}

// To be asked before ToPoints(), which has no way to report a text that is no number. The index
// counts from 0 and so is one less than the position shown in that row.
int CPointsTable::FindUnreadableRow() const {
    for (size_t i = 0; i < m_texts.size(); ++i) {
        double value = 0;
        if (!TypedToDouble(m_texts[i], value) && !(m_texts[i].empty() && i + 1 == m_texts.size()))
            return static_cast<int>(i);
    }
    return -1;
}

// Replaces the rows and with them any scheme chosen so far. The classes B, A, B give five rows:
// all classes, the empty row, the heading, A and B. A single class gives its own row alone, and no
// class gives no rows.
void CClassRows::SetClasses(std::vector<std::string> classes) {
    // std::unique drops neighbouring repeats only, so the names have to be sorted first.
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    m_rows.clear();
    if (classes.size() > 1) {
        SClassRow all;
        all.text = CProgramContext::Translate("lgLabel_Use_one_scheme");
        // The last name gets its TAB too, so this key differs from the one Combine() makes of the
        // same classes; SplitClassKey() reads both alike.
        for (const std::string& name : classes)
            all.key += name + '\t';
        all.fixed = true;
        m_rows.push_back(all);
        SClassRow empty;
        empty.fixed = true;
        m_rows.push_back(empty);
        SClassRow heading;
        heading.text = CProgramContext::Translate("lgLabel_Select_a_scheme_per_class");
        heading.fixed = true;
        m_rows.push_back(heading);
    }
    for (const std::string& name : classes) {
        SClassRow row;
        row.text = name;
        row.key = name;
        row.className = name;
        row.picture = true;
        m_rows.push_back(row);
    }
}

// Gives one entry for each competitor or merge row, repeats included; SetClasses() reduces them.
// An id that is not found gives an empty list.
std::vector<std::string> CClassRows::ClassesOf(CRMComm& client, DWORD id) {
    QRV_TRY {
        std::vector<std::string> classes;
        if ((id & CPoints::kMergeBit) != 0) {
            if (CMerge* merge = client.MergeFind(id))
                for (const CBaseMergeRow* row : merge->GetRowOrder())
                    classes.push_back(row->GetTotalsCell().GetClass());
        } else if ((id & CPoints::kRunBit) != 0 && client.RunFind(id) != nullptr) {
            for (CBaseCompetitor* competitor = client.CompetitorGetHead(id); competitor != nullptr;
                 competitor = client.CompetitorGetNext(id))
                if ((competitor->GetFlags() & kCompetitorHidden) == 0)
                    classes.push_back(competitor->GetClass());
        }
        return classes;
    }
    QRV_CATCH("CClassRows::ClassesOf()")
}

// Row numbers 1 and 2 mean the empty row and the heading only when there are fixed rows. With a
// single class, row 0 is that class, hence the test of HasFixedRows() first.
std::string CClassRows::SchemeText(int row) const {
    if (row < 0 || row >= GetRowCount())
        return {};
    if (HasFixedRows() && (row == 1 || row == 2))
        return {};
    const CPointsScheme* scheme = m_rows[static_cast<size_t>(row)].scheme;
    return scheme != nullptr ? scheme->GetName() : CProgramContext::Translate("lgTitle_Select_Scheme");
}

bool CClassRows::IsSchemeLink(int row) const {
    return !(HasFixedRows() && (row == 1 || row == 2));
}

bool CClassRows::IsBold(int row) const {
    return HasFixedRows() && (row == 0 || row == 2);
}

// Row 0 can be chosen for even when it is the fixed row for all classes; the empty row and the
// heading cannot.
int CClassRows::ChooseRow(const std::vector<int>& selected) const {
    if (selected.size() != 1)
        return -1;
    const int row = selected[0];
    if (row < 0 || row >= GetRowCount() || (HasFixedRows() && (row == 1 || row == 2)))
        return -1;
    return row;
}

// Clearing the other kind of choice keeps FillAssigner() from handing over the key of all classes
// beside that of a single class, which would write points to the same rows twice. A null scheme
// takes a choice back and clears the other kind as well.
void CClassRows::Choose(int row, CPointsScheme* scheme) {
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[static_cast<size_t>(row)].scheme = scheme;
    if (!HasFixedRows())
        return;
    if (row != 0)
        m_rows[0].scheme = nullptr;
    else
        for (size_t i = kFixedRows; i < m_rows.size(); ++i)
            m_rows[i].scheme = nullptr;
}

bool CClassRows::CanCombine(const std::vector<int>& selected) const {
    int classRows = 0;
    for (int row : selected)
        if (row >= 0 && row < GetRowCount() && !m_rows[static_cast<size_t>(row)].fixed)
            ++classRows;
    return classRows >= 2;
}

// With A, B, C in rows 3 to 5, combining rows 3 and 5 leaves B in row 3 and puts the new row at
// index 4, with the key "A TAB C" and the text "A, C". The new row starts without a scheme,
// whatever the joined rows had.
int CClassRows::Combine(const std::vector<int>& selected) {
    if (!CanCombine(selected))
        return -1;
    // The set removes repeats and puts the rows in list order, so the key does not depend on the
    // order of the selection.
    std::set<int> rows;
    for (int row : selected)
        if (row >= 0 && row < GetRowCount() && !m_rows[static_cast<size_t>(row)].fixed)
            rows.insert(row);
    SClassRow combined;
    for (int row : rows) {
        const SClassRow& each = m_rows[static_cast<size_t>(row)];
        if (row != *rows.begin()) {
            combined.key += '\t';
            combined.text += ", ";
        }
        combined.key += each.key;
        combined.text += each.key;
    }
    // Erasing from the highest index down keeps the lower indexes pointing at their rows.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        m_rows.erase(m_rows.begin() + *row);
    m_rows.push_back(combined);
    return GetRowCount() - 1;
}

// One row with a scheme is enough. Classes left without one are not handed to the assigner, so
// their points stay as they are.
bool CClassRows::IsNextEnabled() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const SClassRow& row) { return row.scheme != nullptr; });
}

// The assigner's map is emptied first, so that no scheme of an earlier call remains in it.
void CClassRows::FillAssigner(CPoints& points) const {
    points.SetPointsScheme();
    for (const SClassRow& row : m_rows)
        if (row.scheme != nullptr)
            points.SetPointsScheme(row.key, row.scheme);
}

// PERCLASS counts only when the list has at least two rows; otherwise a recorded scheme goes to
// row 0, whatever classes its key names. The result is true as soon as an ASSIGN element is found,
// even if no row took a scheme, and that ends the search in LoadLastUsed().
bool CClassRows::ApplyRecorded(const std::string& text, CPointsSchemeList& schemes) {
    CXmlDocument document;
    if (text.empty() || !document.DocumentParse(text) || !document.ElementFind("ASSIGN"))
        return false;
    const bool perClass =
        CPointsScheme::ReadInteger(document.AttributeGet("PERCLASS")) != 0 && GetRowCount() >= 2;
    document.LevelDown();
    // Relies on ElementFind() moving on from the element found before, so that an element which
    // fits no row can be skipped.
    while (document.ElementFind("POINTS")) {
        const std::string classKey = document.AttributeGet("CLASS");
        int row = -1;
        if (!perClass) {
            row = GetRowCount() > 0 ? 0 : -1;
        } else {
            // Class rows are found by their key; the fixed rows carry no class.
            for (int i = 0; i < GetRowCount(); ++i)
                if (!m_rows[static_cast<size_t>(i)].fixed && m_rows[static_cast<size_t>(i)].key == classKey) {
                    row = i;
                    break;
                }
        }
        if (row < 0)
            continue;
        // Schemes are recorded by name. One that was renamed or deleted since then is not found,
        // and the row keeps what it had.
        CPointsScheme* scheme = schemes.PointsSchemeFind(document.AttributeGet("SCHEME"));
        if (scheme == nullptr)
            continue;
        m_rows[static_cast<size_t>(row)].scheme = scheme;
    }
    return true;
}

// The record of the run or merge itself comes first. Failing that, the runs are tried in the
// client's order, and the first one of the same event with a usable record wins.
void CClassRows::LoadLastUsed(CRMComm& client, DWORD id, CPointsSchemeList& schemes) {
    QRV_TRY {
        DWORD eventId = 0xFFFFFFFF;
        std::string text;
        if ((id & CPoints::kRunBit) != 0) {
            if (CRun* run = client.RunFind(id)) {
                text = run->GetParameterString(CPoints::kPointsScheme);
                eventId = run->GetEventID();
            }
        } else if (CMerge* merge = client.MergeFind(id)) {
            text = merge->GetSettings().GetString(CPoints::kPointsScheme);
            eventId = merge->GetEventID();
        }
        if (ApplyRecorded(text, schemes))
            return;
        for (CRun* run = client.RunGetHead(); run != nullptr; run = client.RunGetNext())
            if (run->GetEventID() == eventId &&
                ApplyRecorded(run->GetParameterString(CPoints::kPointsScheme), schemes))
                return;
    }
    QRV_CATCH("CClassRows::LoadLastUsed()")
}

}  // namespace PointsChoices
