// CPassingStorage<T>: the passings of one run held by value, found by passing id and walked in
// ascending id order. A running run holds every passing it was given, often a million, so each
// costs its record and one pointer, not a tree node and a heap block of its own: the records sit
// in blocks of kBlock that never move once made (a pointer to a held passing stays valid until
// Clear), and a vector of pointers sorted by id indexes them.
//
// Passing ids come in ascending order almost always (the store numbers them as it takes them), so
// Insert appends to the index in constant time; an id below the last one held (a range added
// before others, a passing restored late) is placed by a binary search and a move of the pointers
// behind it. A held id is never given to another record, so the index stays sorted.
//
// T has GetPassingID(). Ownership: the storage owns its records. Threads: one at a time.
#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/Memory.h"
#include "platform/Types.h"

// A block from a huge page's size on starts on one and fills whole ones, so that the system
// can give it nothing but huge pages: its edges on small pages would fault a page every 4 KB.
template <class T>
struct CPassingBlockAllocator {
    using value_type = T;
    static constexpr size_t kHugePage = platform::kHugePageBytes;

    CPassingBlockAllocator() = default;
    template <class U>
    CPassingBlockAllocator(const CPassingBlockAllocator<U>&) {}
    static size_t HugeBytes(size_t n) {
        const size_t bytes = n * sizeof(T);
        return bytes >= kHugePage ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : 0;
    }
    T* allocate(size_t n) {
        if (const size_t bytes = HugeBytes(n); bytes != 0)
            return static_cast<T*>(platform::AllocateHugeBlock(bytes));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* block, size_t n) noexcept {
        if (const size_t bytes = HugeBytes(n); bytes != 0)
            platform::FreeHugeBlock(block, bytes);
        else
            std::allocator<T>().deallocate(block, n);
    }
    bool operator==(const CPassingBlockAllocator&) const = default;
};

template <class T>
class CPassingStorage {
public:
    // Records of a block: the first blocks are small, so that a run of a few passings holds
    // little more than it uses; later ones hold kBlock, enough that a block's own bookkeeping is
    // lost in it.
    static constexpr size_t kFirstBlock = 16;
    static constexpr size_t kBlock = 256;

    CPassingStorage() = default;
    CPassingStorage(const CPassingStorage&) = delete;
    CPassingStorage& operator=(const CPassingStorage&) = delete;
    CPassingStorage(CPassingStorage&&) noexcept = default;
    CPassingStorage& operator=(CPassingStorage&&) noexcept = default;

    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    // The held records in ascending id order.
    const std::vector<T*>& InIdOrder() const { return m_index; }

    T* Find(DWORD id) const {
        auto it = LowerBound(id);
        return it != m_index.end() && (*it)->GetPassingID() == id ? *it : nullptr;
    }

    // Takes the record unless its id is held already; returns the held record and whether it is
    // the new one (false: the one held before, left as it was, and `record` is not moved from).
    std::pair<T*, bool> Insert(T&& record) {
        const DWORD id = record.GetPassingID();
        typename std::vector<T*>::const_iterator at = m_index.end();
        if (!m_index.empty() && m_index.back()->GetPassingID() >= id) {
            at = LowerBound(id);
            if ((*at)->GetPassingID() == id)
                return {*at, false};
        }
        T* stored = Store(std::move(record));
        m_index.insert(at, stored);
        return {stored, true};
    }

    // Room for `count` more records in one block of their own, and in the index: a run's whole
    // list arrives with its count, and one block (on huge pages from a few megabytes) spares the
    // thousands of page faults and blocks of growing a few records at a time. A hint: records
    // beyond it go to blocks as usual. The bytes of the new block, not yet written (none for a
    // count that takes no block of its own).
    std::pair<void*, size_t> Reserve(size_t count) {
        if (count <= kBlock)
            return {nullptr, 0};
        m_index.reserve(m_index.size() + count);
        if (!m_blocks.empty() && m_blocks.back().size() == 0)
            m_blocks.pop_back();
        Block& block = m_blocks.emplace_back();
        block.reserve(count);
        return {block.data(), block.capacity() * sizeof(T)};
    }

    void Clear() {
        m_index = {};
        m_blocks = {};
    }

    // Bytes held beside the records themselves' size: for measuring.
    size_t CapacityBytes() const {
        size_t bytes = m_index.capacity() * sizeof(T*) + m_blocks.capacity() * sizeof(Block);
        for (const Block& block : m_blocks)
            bytes += block.capacity() * sizeof(T);
        return bytes;
    }

private:
    using Block = std::vector<T, CPassingBlockAllocator<T>>;

    typename std::vector<T*>::const_iterator LowerBound(DWORD id) const {
        return std::lower_bound(m_index.begin(), m_index.end(), id,
                                [](const T* held, DWORD key) { return held->GetPassingID() < key; });
    }
    T* Store(T&& record) {
        // A block is reserved whole and never grows past it, so its records never move; each
        // new one is as big as what is held, up to kBlock.
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::clamp(m_index.size(), kFirstBlock, kBlock));
        }
        m_blocks.back().push_back(std::move(record));
        return &m_blocks.back().back();
    }

    std::vector<Block> m_blocks;
    std::vector<T*> m_index;
};
