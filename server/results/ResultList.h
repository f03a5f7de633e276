// CResultList: result rows in one order of a result table (the race order or the best-lap
// order, of the whole field or of one class), with index access. Index i holds the row whose
// position in the list's ranking is i + 1, except while the table is moving a row.
//
// Ownership: the list points at rows that the result table owns; the table removes a row from
// every list before deleting it.
// Threads: the result manager's thread; no locks.
#pragma once

#include <algorithm>
#include <vector>

class CResultRow;

class CResultList {
public:
    int GetSize() const { return static_cast<int>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    CResultRow* GetAt(int index) const { return m_rows[static_cast<size_t>(index)]; }
    void SetAt(int index, CResultRow* row) { m_rows[static_cast<size_t>(index)] = row; }
    void Add(CResultRow* row) { m_rows.push_back(row); }
    // At `index`, or at the end for an index past it.
    void InsertAt(int index, CResultRow* row) {
        const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), m_rows.size());
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    // The index of the row, or -1.
    int Find(const CResultRow* row) const {
        auto it = std::find(m_rows.begin(), m_rows.end(), row);
        return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
    }
    // Removes the row where it is found; false when it is not in the list.
    bool Remove(const CResultRow* row) {
        const int index = Find(row);
        if (index < 0)
            return false;
        m_rows.erase(m_rows.begin() + index);
        return true;
    }
    void RemoveAll() { m_rows.clear(); }

    std::vector<CResultRow*>& GetRows() { return m_rows; }
    const std::vector<CResultRow*>& GetRows() const { return m_rows; }

private:
    std::vector<CResultRow*> m_rows;
};
