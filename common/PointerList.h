// A list of element pointers in insertion order with one cursor, used wherever the system keeps
// rows, observers, views, connections or queued records.
//
// Ownership: the list never owns its elements; destroying or emptying it frees only its own
// storage. Whoever put an element in deletes it. Copying a list copies the pointers and the
// cursor.
//
// Walking: GetHead() once, then GetNext(NULL) or GetNext(current) until NULL comes back
// (backwards: GetTail() and GetPrev()). There is one cursor per list, so two walks over the same
// list must not interleave.
//
// Threads: no lock; a list stays on its owner's thread.
//
// The typed template is a thin cast layer over CPointerListBase, so the hundred-odd element
// types of the system share one compiled implementation.
#pragma once

#include <cstddef>
#include <vector>

class CPointerListBase {
public:
    CPointerListBase() = default;
    virtual ~CPointerListBase();
    CPointerListBase(const CPointerListBase&) = default;
    CPointerListBase& operator=(const CPointerListBase&) = default;

    int GetCount() const { return static_cast<int>(m_elements.size()); }
    bool IsEmpty() const { return m_elements.empty(); }

protected:
    void* HeadOf();
    void* NextOf(const void* previous);
    void* TailOf();
    void* PrevOf(const void* element);
    void* AtOf(int index) const;
    void AddElement(const void* element);
    bool RemoveElement(const void* element);
    int FindElement(const void* element) const;
    void RemoveAllElements();

private:
    std::vector<void*> m_elements;
    // Index of the element returned last. -1 stands before the first element (after the element
    // under the cursor was removed); m_elements.size() is the end.
    std::ptrdiff_t m_cursor = 0;
};

template <class T>
class CPointerList : public CPointerListBase {
public:
    // The first element, with the cursor set to it; NULL when the list is empty.
    T* GetHead() { return static_cast<T*>(HeadOf()); }

    // With `previous` given, first puts the cursor on it (searched from the front); when it is
    // not in the list the cursor goes to the end and NULL comes back. Then moves the cursor one
    // on and returns the element there, or NULL at the end (and again on every later call).
    T* GetNext(const T* previous = nullptr) { return static_cast<T*>(NextOf(previous)); }

    // The last element, with the cursor set to it; NULL (cursor unchanged) when empty.
    T* GetTail() { return static_cast<T*>(TailOf()); }

    // With `element` given, first puts the cursor on it (searched from the front); when it is not
    // in the list the cursor goes to the end and NULL comes back. Then, unless the cursor is on
    // the first element (NULL, cursor stays), moves it one back and returns the element there.
    T* GetPrev(const T* element = nullptr) { return static_cast<T*>(PrevOf(element)); }

    // The element at `index`, NULL outside 0..GetCount()-1. Leaves the cursor.
    T* GetAt(int index) const { return static_cast<T*>(AtOf(index)); }

    // Appends at the end; the same pointer may be added more than once.
    void Add(T* element) { AddElement(element); }

    // Removes the first occurrence; later elements move up one place. A walk in progress goes on
    // with the element after the removed one. False when the element is not in the list.
    bool Remove(const T* element) { return RemoveElement(element); }

    // Index of the first occurrence, -1 when absent.
    int Find(const T* element) const { return FindElement(element); }

    // Empties the list without touching the elements.
    void RemoveAll() { RemoveAllElements(); }
};
