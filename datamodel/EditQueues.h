// The operator's edits of a container's records, held as owned editable copies until the
// container's Synchronize sends them: new records, modified copies and copies to remove, each
// queue in the order the edits were made.
//
// A copy is taken of a record the container holds; a null record (an id not held) queues
// nothing. Pointers handed out stay valid until Clear.
//
// Ownership: the queues own every copy. Threads: the thread of the module that owns the data
// model, like the container that holds the queues.
#pragma once

#include <memory>
#include <vector>

template <class TCopy>
class TEditQueues {
public:
    using Queue = std::vector<std::unique_ptr<TCopy>>;

    // Takes over a new record (a blank one for null) and returns it.
    TCopy* AddNew(std::unique_ptr<TCopy> copy) {
        if (copy == nullptr)
            copy = std::make_unique<TCopy>();
        m_new.push_back(std::move(copy));
        return m_new.back().get();
    }
    // An editable copy of `held`, or null when `held` is.
    template <class TRecord>
    TCopy* AddModify(const TRecord* held) {
        return Queued(m_modify, held);
    }
    template <class TRecord>
    void AddRemove(const TRecord* held) {
        Queued(m_remove, held);
    }

    const Queue& GetNew() const { return m_new; }
    const Queue& GetModify() const { return m_modify; }
    const Queue& GetRemove() const { return m_remove; }
    int GetNewCount() const { return static_cast<int>(m_new.size()); }
    int GetModifyCount() const { return static_cast<int>(m_modify.size()); }
    int GetRemoveCount() const { return static_cast<int>(m_remove.size()); }

    void Clear() {
        m_new.clear();
        m_modify.clear();
        m_remove.clear();
    }

private:
    template <class TRecord>
    static TCopy* Queued(Queue& queue, const TRecord* held) {
        if (held == nullptr)
            return nullptr;
        auto copy = std::make_unique<TCopy>();
        *copy = *held;
        queue.push_back(std::move(copy));
        return queue.back().get();
    }

    Queue m_new;
    Queue m_modify;
    Queue m_remove;
};
