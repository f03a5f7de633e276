// CNumberRanges: a set of 32-bit numbers kept as runs of consecutive numbers. A decoder numbers
// its passings one after the other, so the numbers a store has taken from it since the start are
// one run or a few, whatever their count: a set of them as tree nodes cost about 48 bytes a
// passing for the whole life of the server.
//
// Threads: one at a time.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>

#include "platform/Types.h"

class CNumberRanges {
public:
    // False when the number was in the set already.
    bool Insert(DWORD number) {
        auto after = m_runs.upper_bound(number);  // the first run that begins after it
        auto before = after == m_runs.begin() ? m_runs.end() : std::prev(after);
        if (before != m_runs.end() && number <= before->second)
            return false;
        const bool joinsBefore = before != m_runs.end() && before->second + 1 == number;
        const bool joinsAfter = after != m_runs.end() && number + 1 == after->first;
        if (joinsBefore && joinsAfter) {
            before->second = after->second;
            m_runs.erase(after);
        } else if (joinsBefore) {
            before->second = number;
        } else if (joinsAfter) {
            const DWORD last = after->second;
            m_runs.erase(after);
            m_runs.emplace(number, last);
        } else {
            m_runs.emplace(number, number);
        }
        return true;
    }

    void Erase(DWORD number) {
        auto after = m_runs.upper_bound(number);
        if (after == m_runs.begin())
            return;
        auto run = std::prev(after);
        if (number > run->second)
            return;
        const DWORD first = run->first;
        const DWORD last = run->second;
        m_runs.erase(run);
        if (first < number)
            m_runs.emplace(first, number - 1);
        if (number < last)
            m_runs.emplace(number + 1, last);
    }

    // Every number from `first` to `last` (first <= last) joins the set.
    void InsertRange(DWORD first, DWORD last) {
        // The runs it touches or meets (one that ends just before `first` or begins just after
        // `last` too) become one with it.
        auto from = m_runs.upper_bound(first);
        if (from != m_runs.begin() && (first == 0 || std::prev(from)->second >= first - 1))
            --from;
        auto to = from;
        while (to != m_runs.end() && (last == 0xFFFFFFFF || to->first <= last + 1)) {
            first = std::min(first, to->first);
            last = std::max(last, to->second);
            ++to;
        }
        m_runs.erase(from, to);
        m_runs.emplace(first, last);
    }

    // The gap between the first two runs joins the set: one run fewer, the lowest numbers held
    // as one.
    void JoinFirstRuns() {
        if (m_runs.size() < 2)
            return;
        auto second = std::next(m_runs.begin());
        const DWORD last = second->second;
        m_runs.erase(second);
        m_runs.begin()->second = last;
    }

    bool Contains(DWORD number) const {
        auto after = m_runs.upper_bound(number);
        return after != m_runs.begin() && number <= std::prev(after)->second;
    }
    // The runs of consecutive numbers held (first and last number of each).
    size_t RunCount() const { return m_runs.size(); }
    const std::map<DWORD, DWORD>& GetRuns() const { return m_runs; }

private:
    std::map<DWORD, DWORD> m_runs;  // first number -> last number
};
