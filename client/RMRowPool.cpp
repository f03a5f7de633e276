#include "client/RMRowPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/Poison.h"

namespace {

// The first block holds a few hundred small rows (a view of a short run costs no more); each
// next one twice as much, up to a megabyte.
constexpr size_t kFirstBlockBytes = size_t{16} << 10;
constexpr size_t kLargestBlockBytes = size_t{1} << 20;

thread_local CRMRowPool* t_scope = nullptr;

}  // namespace

struct CRMRowPool::SCore {
    struct SBlock {
        std::unique_ptr<std::byte[]> bytes;
        size_t size;
    };

    void* Take(std::size_t size);
    // True when the core went with the slot (the pool was gone and this was its last object).
    bool Give(SHead* slot, std::size_t size) noexcept;
    void FreeBlocks() noexcept;

    std::vector<SBlock> blocks;
    // The unused end of the newest block.
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    size_t live = 0;
    SHead* free[kClasses] = {};
    bool orphaned = false;  // the pool is gone; the last object takes the core with it
};

CRMRowPool::CRMRowPool() : m_core(new SCore) {}

CRMRowPool::~CRMRowPool() {
    if (m_core->live == 0) {
        m_core->FreeBlocks();
        delete m_core;
    } else {
        m_core->orphaned = true;
    }
}

size_t CRMRowPool::GetLiveCount() const {
    return m_core->live;
}

size_t CRMRowPool::GetBlockCount() const {
    return m_core->blocks.size();
}

CRMRowPool::CScope::CScope(CRMRowPool& pool) : m_previous(t_scope) {
    t_scope = &pool;
}

CRMRowPool::CScope::~CScope() {
    t_scope = m_previous;
}

void* CRMRowPool::Allocate(std::size_t size) {
    if (t_scope != nullptr && size <= kLargestObject)
        return t_scope->m_core->Take(size);
    auto* slot = static_cast<SHead*>(::operator new(size + kHead));
    slot->core = nullptr;
    return slot + 1;
}

void CRMRowPool::Free(void* object, std::size_t size) noexcept {
    if (object == nullptr)
        return;
    SHead* slot = static_cast<SHead*>(object) - 1;
    if (slot->core == nullptr) {
        ::operator delete(slot, size + kHead);
    } else {
        SCore* core = slot->core;
        if (core->Give(slot, size))
            delete core;
    }
}

void* CRMRowPool::SCore::Take(std::size_t size) {
    const size_t index = ClassOf(size);
    const size_t bytes = index * kGrain;
    SHead* slot = free[index];
    if (slot != nullptr) {
        TARVEX_UNPOISON(slot, bytes);
        free[index] = slot->next;
    } else {
        if (static_cast<size_t>(end - next) < bytes) {
            const size_t blockBytes =
                blocks.empty() ? kFirstBlockBytes : std::min(blocks.back().size * 2, kLargestBlockBytes);
            // The rest of the block before is left unused: at most one slot of the largest class.
            blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(blockBytes), blockBytes});
            next = blocks.back().bytes.get();
            end = next + blockBytes;
            TARVEX_POISON(next, blockBytes);
        }
        slot = reinterpret_cast<SHead*>(next);
        next += bytes;
        TARVEX_UNPOISON(slot, bytes);
    }
    slot->core = this;
    ++live;
    return slot + 1;
}

bool CRMRowPool::SCore::Give(SHead* slot, std::size_t size) noexcept {
    const size_t index = ClassOf(size);
    slot->next = free[index];
    free[index] = slot;
    TARVEX_POISON(slot + 1, index * kGrain - kHead);
    if (--live != 0)
        return false;
    // The view's last object: every block goes at once.
    FreeBlocks();
    return orphaned;
}

void CRMRowPool::SCore::FreeBlocks() noexcept {
    for (SBlock& block : blocks)
        TARVEX_UNPOISON(block.bytes.get(), block.size);
    blocks.clear();
    next = nullptr;
    end = nullptr;
    std::fill(std::begin(free), std::end(free), nullptr);
}
