#include "platform/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace platform {

void AdviseHugePages(void* block, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (block == nullptr || end <= first)
        return;
    // Refused where huge pages are off or not built in; the block works as it is.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

bool PopulatePages(void* block, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    if (block == nullptr || end <= first)
        return true;
#ifdef MADV_POPULATE_WRITE
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

CPagesAhead::CPagesAhead(void* block, std::size_t size) noexcept {
    constexpr std::size_t kSmallest = std::size_t{1} << 20;
    if (block == nullptr || size < kSmallest)
        return;
    try {
        m_thread = std::thread([block, size] { PopulatePages(block, size); });
    } catch (const std::system_error&) {
        // The pages fault in where they are first written, as without it.
    }
}

CPagesAhead::~CPagesAhead() {
    if (m_thread.joinable())
        m_thread.join();
}

void ReleaseFreedMemory() {
    (void)::malloc_trim(0);
}

}  // namespace platform
