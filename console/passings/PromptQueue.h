// CPromptQueue: the rows a prompt of the passing view waits to ask about (the assignment of
// manual and photocell passings, the minimum-lap-time prompt, the record prompt), by lap row id,
// oldest first; the first is the one shown. A row is queued once. The prompt shows while the
// queue is not empty; Escape empties it. Ids, not rows, so that a row the lap view removes can
// never be used afterwards: the prompt removes its id, and an id the lap view no longer finds is
// passed over.
//
// Threads: the user-interface thread.
#pragma once

#include <deque>
#include <functional>

#include "platform/Types.h"

class CPromptQueue {
public:
    // False when the row is queued already.
    bool Add(DWORD rowId);
    // False when it was not queued.
    bool Remove(DWORD rowId);
    void Clear() { m_ids.clear(); }
    void PopFront();
    // Drops every queued row for which `drop` holds, the order of the others kept.
    void RemoveIf(const std::function<bool(DWORD)>& drop);

    bool IsEmpty() const { return m_ids.empty(); }
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    // The rows behind the shown one.
    int GetFurther() const { return m_ids.empty() ? 0 : GetCount() - 1; }
    DWORD Front() const { return m_ids.empty() ? QRV_NO_ID : m_ids.front(); }
    bool Contains(DWORD rowId) const;
    const std::deque<DWORD>& GetIds() const { return m_ids; }

private:
    std::deque<DWORD> m_ids;
};
