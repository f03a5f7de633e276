/*
 * Implements walking and editing a pointer list over one vector and one cursor index. Steps in
 * either direction move the cursor by one, after first looking up the element if the caller gives
 * one. RemoveElement shifts the cursor along with the elements, which lets a walk remove entries
 * as it goes.
 */
#include "common/PointerList.h"

#include <algorithm>

#include "kernel/QRVException.h"

CPointerListBase::~CPointerListBase() = default;

void* CPointerListBase::HeadOf() {
    QRV_TRY {
        if (m_elements.empty())
            return nullptr;
        m_cursor = 0;
        return m_elements.front();
    }
    QRV_CATCH("CPointerList::GetHead()")
}

// The size is taken as signed so that a cursor of -1 compares below it and the step lands on index
// 0. A given element is found by its first occurrence, so a list holding a pointer twice must be
// walked with null, or the walk jumps back to the first copy.
void* CPointerListBase::NextOf(const void* previous) {
    QRV_TRY {
        const auto end = static_cast<std::ptrdiff_t>(m_elements.size());
        if (previous != nullptr) {
            m_cursor = FindElement(previous);
            if (m_cursor < 0) {
                m_cursor = end;
                return nullptr;
            }
        }
        if (m_cursor + 1 >= end) {
            m_cursor = end;
            return nullptr;
        }
        ++m_cursor;
        return m_elements[static_cast<size_t>(m_cursor)];
    }
    QRV_CATCH("CPointerList::GetNext()")
}

void* CPointerListBase::TailOf() {
    QRV_TRY {
        if (m_elements.empty())
            return nullptr;
        m_cursor = static_cast<std::ptrdiff_t>(m_elements.size()) - 1;
        return m_elements.back();
    }
    QRV_CATCH("CPointerList::GetTail()")
}

// From the end position, null steps back to the last element: with three elements the cursor goes
// from 3 to 2.
void* CPointerListBase::PrevOf(const void* element) {
    QRV_TRY {
        const auto end = static_cast<std::ptrdiff_t>(m_elements.size());
        if (element != nullptr) {
            m_cursor = FindElement(element);
            if (m_cursor < 0) {
                m_cursor = end;
                return nullptr;
            }
        }
        if (m_cursor <= 0)
            return nullptr;
        --m_cursor;
        return m_elements[static_cast<size_t>(m_cursor)];
    }
    QRV_CATCH("CPointerList::GetPrev()")
}

void* CPointerListBase::AtOf(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size())
        return nullptr;
    return m_elements[static_cast<size_t>(index)];
}

void CPointerListBase::AddElement(const void* element) {
    QRV_TRY {
        m_elements.push_back(const_cast<void*>(element));
    }
    QRV_CATCH("CPointerList::Add()")
}

// With A, B, C and the cursor on B, removing B takes the cursor from 1 to 0, and the next step
// forward returns C.
bool CPointerListBase::RemoveElement(const void* element) {
    QRV_TRY {
        int index = FindElement(element);
        if (index < 0)
            return false;
        m_elements.erase(m_elements.begin() + index);
        // Keep the cursor on the same element, or just before the one that took the removed
        // element's place, so that a walk that removes its current element misses nothing.
        if (index <= m_cursor)
            --m_cursor;
        return true;
    }
    QRV_CATCH("CPointerList::Remove()")
}

int CPointerListBase::FindElement(const void* element) const {
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    return it == m_elements.end() ? -1 : static_cast<int>(it - m_elements.begin());
}

void CPointerListBase::RemoveAllElements() {
    QRV_TRY {
        m_elements.clear();
        m_elements.shrink_to_fit();
        m_cursor = 0;
    }
    QRV_CATCH("CPointerList::RemoveAll()")
}
