// CWalkedList: an ordered list of pointers that the clients notify one by one (result-manager
// observers, decoder-manager callback objects), where a notified object may add or remove
// objects, itself included, while the list is walked.
//
// Every walk (ForEach, and the one shared cursor of GetHead/GetNext) keeps its own position, so
// walks may nest: an object added during a walk is reached later in it; removing an object
// (itself or another) never makes a walk skip or repeat one; an inner walk does not end the
// outer one. An exception from a call ends that walk and travels on.
//
// Ownership: the objects are not owned. Threads: the owner's thread; no locks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

template <class T>
class CWalkedList {
public:
    CWalkedList() { m_walks.push_back(&m_cursor); }
    CWalkedList(const CWalkedList&) = delete;
    CWalkedList& operator=(const CWalkedList&) = delete;

    bool Contains(const T* item) const {
        return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
    }
    // Appends the object unless it is listed (or null); true when it was appended.
    bool Add(T* item) {
        if (item == nullptr || Contains(item))
            return false;
        m_items.push_back(item);
        return true;
    }
    // Removes a listed object; false when it was not listed.
    bool Remove(const T* item) {
        auto found = std::find(m_items.begin(), m_items.end(), item);
        if (found == m_items.end())
            return false;
        const size_t index = static_cast<size_t>(found - m_items.begin());
        m_items.erase(found);
        // Every walk stays on the object it would reach next.
        for (Walk* walk : m_walks)
            if (walk->next > index)
                --walk->next;
        return true;
    }
    void Clear() {
        m_items.clear();
        for (Walk* walk : m_walks)
            walk->next = 0;
    }

    // The shared cursor: first, next object; none at the end, and none again until GetHead.
    T* GetHead() {
        m_cursor.next = 0;
        m_cursor.ended = false;
        return GetNext();
    }
    T* GetNext() {
        if (m_cursor.ended || m_cursor.next >= m_items.size()) {
            m_cursor.ended = true;
            return nullptr;
        }
        return m_items[m_cursor.next++];
    }

    // Calls `call` on every object in list order, on a position of its own.
    void ForEach(const std::function<void(T&)>& call) {
        Walk walk;
        Registration registration(m_walks, &walk);
        while (walk.next < m_items.size())
            call(*m_items[walk.next++]);
    }

    const std::vector<T*>& GetItems() const { return m_items; }
    size_t GetCount() const { return m_items.size(); }

private:
    // `ended` is for the shared cursor only: once past the end it stays there until GetHead.
    struct Walk {
        size_t next = 0;
        bool ended = true;
    };
    // Keeps a walk among the list's walks for as long as it lives.
    class Registration {
    public:
        Registration(std::vector<Walk*>& walks, Walk* walk) : m_walks(walks), m_walk(walk) {
            m_walks.push_back(walk);
        }
        ~Registration() { std::erase(m_walks, m_walk); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        std::vector<Walk*>& m_walks;
        Walk* m_walk;
    };

    std::vector<T*> m_items;
    // Every walk in progress; the shared cursor is always among them.
    std::vector<Walk*> m_walks;
    Walk m_cursor;
};
