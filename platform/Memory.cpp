#include "platform/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// The whole pages of `page` bytes (a power of two) inside the block: their start and length, a
// length of 0 when there is none. madvise takes no part of a page.
std::pair<void*, std::size_t> WholePages(void* block, std::size_t size, std::uintptr_t page) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    if (block == nullptr || end <= first)
        return {nullptr, 0};
    return {reinterpret_cast<void*>(first), end - first};
}

std::atomic<std::size_t> g_hugeBlockBytes{0};

std::size_t WholeHugePages(std::size_t size) {
    return (size + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void* AllocateHugeBlock(std::size_t size) {
    const std::size_t bytes = WholeHugePages(std::max<std::size_t>(size, 1));
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Room for a huge page's start in it; what lies before and after the block goes back at once.
    const std::size_t mapped = bytes + kHugePageBytes - page;
    if (bytes < size || mapped < bytes)
        throw std::bad_alloc();
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    if (first > start)
        (void)::munmap(raw, first - start);
    if (const std::uintptr_t end = start + mapped; end > first + bytes)
        (void)::munmap(reinterpret_cast<void*>(first + bytes), end - (first + bytes));
    void* block = reinterpret_cast<void*>(first);
    AdviseHugePages(block, bytes);
    g_hugeBlockBytes.fetch_add(bytes, std::memory_order_relaxed);
    return block;
}

void FreeHugeBlock(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    const std::size_t bytes = WholeHugePages(std::max<std::size_t>(size, 1));
    (void)::munmap(block, bytes);
    g_hugeBlockBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

std::size_t HugeBlockBytes() noexcept {
    return g_hugeBlockBytes.load(std::memory_order_relaxed);
}

void AdviseHugePages(void* block, std::size_t size) {
    const auto [first, length] = WholePages(block, size, std::uintptr_t{kHugePageBytes});
    if (length == 0)
        return;
    // Refused where huge pages are off or not built in; the block works as it is.
    (void)::madvise(first, length, MADV_HUGEPAGE);
}

bool PopulatePages(void* block, std::size_t size) {
    const auto [first, length] =
        WholePages(block, size, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
    if (length == 0)
        return true;
#ifdef MADV_POPULATE_WRITE
    return ::madvise(first, length, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

CPagesAhead::CPagesAhead(void* block, std::size_t size, void* second, std::size_t secondSize) noexcept {
    constexpr std::size_t kSmallest = std::size_t{1} << 20;
    if (block == nullptr)
        size = 0;
    if (second == nullptr)
        secondSize = 0;
    if (size + secondSize < kSmallest)
        return;
    try {
        m_thread = std::thread(&CPagesAhead::Run, this, static_cast<std::byte*>(block), size,
                               static_cast<std::byte*>(second), secondSize);
    } catch (const std::system_error&) {
        // The pages fault in where they are first written, as without it.
    }
}

CPagesAhead::~CPagesAhead() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CPagesAhead::Run(std::byte* block, std::size_t size, std::byte* second,
                      std::size_t secondSize) noexcept {
    constexpr std::size_t kStep = std::size_t{2} << 20;
    for (auto [bytes, left] : {std::pair{block, size}, std::pair{second, secondSize}})
        for (; left > 0 && !m_stop; bytes += std::min(left, kStep), left -= std::min(left, kStep))
            if (!PopulatePages(bytes, std::min(left, kStep)))
                return;
}

void ReleaseFreedMemory() {
    (void)::malloc_trim(0);
}

}  // namespace platform
