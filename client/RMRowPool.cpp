#include "client/RMRowPool.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARVEX_SLOT_POISON(slot, size) ASAN_POISON_MEMORY_REGION(slot, size)
#define TARVEX_SLOT_UNPOISON(slot, size) ASAN_UNPOISON_MEMORY_REGION(slot, size)
#else
#define TARVEX_SLOT_POISON(slot, size) static_cast<void>(0)
#define TARVEX_SLOT_UNPOISON(slot, size) static_cast<void>(0)
#endif

namespace {

// The first block holds a few hundred small rows (a view of a short run costs no more); each
// next one twice as much, up to a megabyte.
constexpr size_t kFirstBlockBytes = size_t{16} << 10;
constexpr size_t kLargestBlockBytes = size_t{1} << 20;

thread_local CRMRowPool* t_scope = nullptr;

}  // namespace

CRMRowPool::~CRMRowPool() {
    // An object that outlived its view keeps its block.
    if (m_live == 0)
        FreeBlocks();
    else
        for (SBlock& block : m_blocks)
            static_cast<void>(block.bytes.release());
}

CRMRowPool::CScope::CScope(CRMRowPool& pool) : m_previous(t_scope) {
    t_scope = &pool;
}

CRMRowPool::CScope::~CScope() {
    t_scope = m_previous;
}

void* CRMRowPool::Allocate(std::size_t size) {
    if (t_scope != nullptr && size <= kLargestObject)
        return t_scope->Take(size);
    auto* slot = static_cast<SHead*>(::operator new(size + kHead));
    slot->pool = nullptr;
    return slot + 1;
}

void CRMRowPool::Free(void* object, std::size_t size) noexcept {
    if (object == nullptr)
        return;
    SHead* slot = static_cast<SHead*>(object) - 1;
    if (slot->pool == nullptr)
        ::operator delete(slot, size + kHead);
    else
        slot->pool->Give(slot, size);
}

void* CRMRowPool::Take(std::size_t size) {
    const size_t index = ClassOf(size);
    const size_t bytes = index * kGrain;
    SHead* slot = m_free[index];
    if (slot != nullptr) {
        TARVEX_SLOT_UNPOISON(slot, bytes);
        m_free[index] = slot->next;
    } else {
        if (static_cast<size_t>(m_end - m_next) < bytes) {
            const size_t blockBytes =
                m_blocks.empty() ? kFirstBlockBytes : std::min(m_blocks.back().size * 2, kLargestBlockBytes);
            // The rest of the block before is left unused: at most one slot of the largest class.
            m_blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(blockBytes), blockBytes});
            m_next = m_blocks.back().bytes.get();
            m_end = m_next + blockBytes;
            TARVEX_SLOT_POISON(m_next, blockBytes);
        }
        slot = reinterpret_cast<SHead*>(m_next);
        m_next += bytes;
        TARVEX_SLOT_UNPOISON(slot, bytes);
    }
    slot->pool = this;
    ++m_live;
    return slot + 1;
}

void CRMRowPool::Give(SHead* slot, std::size_t size) noexcept {
    const size_t index = ClassOf(size);
    slot->next = m_free[index];
    m_free[index] = slot;
    TARVEX_SLOT_POISON(slot + 1, index * kGrain - kHead);
    // The view's last object: every block goes at once.
    if (--m_live == 0)
        FreeBlocks();
}

void CRMRowPool::FreeBlocks() noexcept {
    for (SBlock& block : m_blocks)
        TARVEX_SLOT_UNPOISON(block.bytes.get(), block.size);
    m_blocks.clear();
    m_next = nullptr;
    m_end = nullptr;
    std::fill(std::begin(m_free), std::end(m_free), nullptr);
}
