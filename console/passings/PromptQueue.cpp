/*
 * Keeps waiting row ids in arrival order; lookups search from the front, and since Add refuses a
 * queued id, Remove has one entry at most to erase.
 */
#include "console/passings/PromptQueue.h"

#include <algorithm>

bool CPromptQueue::Add(DWORD rowId) {
    if (Contains(rowId))
        return false;
    m_ids.push_back(rowId);
    return true;
}

bool CPromptQueue::Remove(DWORD rowId) {
    const auto found = std::find(m_ids.begin(), m_ids.end(), rowId);
    if (found == m_ids.end())
        return false;
    m_ids.erase(found);
    return true;
}

void CPromptQueue::PopFront() {
    if (!m_ids.empty())
        m_ids.pop_front();
}

void CPromptQueue::RemoveIf(const std::function<bool(DWORD)>& drop) {
    // remove_if only moves the kept ids forward; erase then cuts the leftover tail.
    m_ids.erase(std::remove_if(m_ids.begin(), m_ids.end(), drop), m_ids.end());
}

bool CPromptQueue::Contains(DWORD rowId) const {
    return std::find(m_ids.begin(), m_ids.end(), rowId) != m_ids.end();
}
