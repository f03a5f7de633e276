// CRMRowIndex: a client view's rows by row id, for the look-up of every row of every rows message
// (a field of thousands, some hundred thousand rows a second in the first laps of a race). One
// array of id and row pairs, found by linear probing from the id's hash: a look-up reads one or
// two neighbouring slots where a node-based map reads a bucket and a node elsewhere in memory.
//
// Ownership: holds the rows' addresses, not the rows (the view owns them). Threads: the view's.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Types.h"

class CRMViewRow;

class CRMRowIndex {
public:
    // The row with that id; null for none.
    CRMViewRow* Find(DWORD id) const {
        if (m_count == 0)
            return nullptr;
        for (size_t at = SlotOf(id);; at = (at + 1) & m_mask) {
            const SSlot& slot = m_slots[at];
            if (slot.row == nullptr)
                return nullptr;
            if (slot.id == id)
                return slot.row;
        }
    }

    // The row for that id, in place of any row it named (`row` not null).
    void Set(DWORD id, CRMViewRow* row) {
        // At most half full: a miss ends at an empty slot within a few steps.
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        for (size_t at = SlotOf(id);; at = (at + 1) & m_mask) {
            SSlot& slot = m_slots[at];
            if (slot.row == nullptr) {
                slot = {id, row};
                ++m_count;
                return;
            }
            if (slot.id == id) {
                slot.row = row;
                return;
            }
        }
    }

    // Forgets the id (an unknown one changes nothing).
    void Erase(DWORD id) {
        if (m_count == 0)
            return;
        size_t at = SlotOf(id);
        while (m_slots[at].row != nullptr && m_slots[at].id != id)
            at = (at + 1) & m_mask;
        if (m_slots[at].row == nullptr)
            return;
        // The entries behind the gap that could not stay in it move up, so that every probe
        // still reaches its id before an empty slot.
        size_t gap = at;
        for (size_t next = (gap + 1) & m_mask; m_slots[next].row != nullptr; next = (next + 1) & m_mask) {
            const size_t home = SlotOf(m_slots[next].id);
            // `next` may fill the gap when its home does not lie in (gap, next], cyclically.
            const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
            if (!stays) {
                m_slots[gap] = m_slots[next];
                gap = next;
            }
        }
        m_slots[gap] = SSlot();
        --m_count;
    }

    void Clear() {
        m_slots.clear();
        m_mask = 0;
        m_count = 0;
    }

    size_t GetCount() const { return m_count; }

private:
    struct SSlot {
        DWORD id = 0;
        CRMViewRow* row = nullptr;
    };

    // Fibonacci hashing: ids that count up spread over the array.
    size_t SlotOf(DWORD id) const { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> 32) & m_mask; }

    void Grow() {
        std::vector<SSlot> old;
        old.swap(m_slots);
        m_slots.resize(old.empty() ? 16 : 2 * old.size());
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const SSlot& slot : old)
            if (slot.row != nullptr)
                Set(slot.id, slot.row);
    }

    std::vector<SSlot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};
