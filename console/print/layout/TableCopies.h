// CTableCopies: a print table's continuation copies, the part of the table that links them: of a
// table its copies in order, numbered 1, 2, ... as made, and of a copy its parent and number.
// A copy draws from its parent's view with its parent's layout (Table.h), so the table asks this
// part whose rows and layout it shows (Owner). The part only keeps the links: the table makes a
// new copy (CTable::CreateCopy), asks for the copies the record's positions ask for and hands them
// its layout (CTable::PlaceStoredCopies, UpdateLinkedCopies), so this part knows nothing of a
// table but its name.
//
// A parent deleted leaves its copies without a parent (they then draw no rows); a copy deleted
// leaves its parent's list, and a copy taken off (Leave) moves the later ones up a number. A copy
// keeps its number when it loses its parent, so that it is never taken for a table of its own.
//
// Ownership: the table owns its part; the document owns the tables. Threads: the user-interface
// thread.
#pragma once

#include <ranges>
#include <vector>

class CTable;

class CTableCopies {
public:
    explicit CTableCopies(CTable& table) : m_table(table) {}
    ~CTableCopies();
    CTableCopies(const CTableCopies&) = delete;
    CTableCopies& operator=(const CTableCopies&) = delete;

    bool IsCopy() const { return m_parent != nullptr; }
    // The table whose view, rows and layout this one shows: the parent, or the table itself.
    const CTable& Owner() const { return m_parent != nullptr ? m_parent->m_table : m_table; }
    const CTable* Parent() const { return m_parent != nullptr ? &m_parent->m_table : nullptr; }
    // The copy's number (1 for the first); -1 for a table made as no copy.
    int Number() const { return m_number; }
    // The copies in order, each as a CTable*.
    auto Linked() const {
        return m_linked | std::views::transform([](CTableCopies* copy) { return &copy->m_table; });
    }
    int Count() const { return static_cast<int>(m_linked.size()); }

    // Links `copy` (the part of a new table) as the next copy of this table.
    void Link(CTableCopies& copy);
    // A copy leaves its parent, the later copies moving up a number.
    void Leave();
    // A parent lets go of its copies, which then have none; returns them to be removed.
    std::vector<CTable*> Release();

private:
    CTable& m_table;
    CTableCopies* m_parent = nullptr;
    std::vector<CTableCopies*> m_linked;
    int m_number = -1;
};
