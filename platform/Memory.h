// Hints to the system about how the program uses large blocks of memory. Thread-safe; no state
// but a CPagesAhead's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A block of whole huge pages (`size` rounded up to them) that starts on one, straight from the
// system and advised as AdviseHugePages does: its pages are given at their first write, zeroed.
// The heap's aligned blocks of that size keep the system's mapping around them for as long as
// they live, almost twice the block in address space and in the heap's count. Throws
// std::bad_alloc where the system has none. Thread-safe.
void* AllocateHugeBlock(std::size_t size);
// Gives back a block of AllocateHugeBlock with the size it was asked for; null does nothing.
void FreeHugeBlock(void* block, std::size_t size) noexcept;
// The bytes of the blocks of AllocateHugeBlock held now in the whole process: for measuring the
// memory beside the heap's own count.
std::size_t HugeBlockBytes() noexcept;

// Asks the system to back the whole 2 MB pages inside a large block with huge pages where it
// can, so that filling the block takes one page fault for each 2 MB instead of one for each
// 4 KB (on a virtual machine a 4 KB fault costs about 2 us: a 60 MB block faults for 30 ms).
// Call it before the block is first written. A hint only: nothing happens where the system does
// not offer them, and the block's contents and use are the same either way.
void AdviseHugePages(void* block, std::size_t size);

// Has the system give the whole pages inside a block now, as the first write of each would,
// without writing them (madvise MADV_POPULATE_WRITE): safe beside a thread that fills the block
// meanwhile, whose writes then find their pages there. False where the system cannot; the block
// works as it is either way.
bool PopulatePages(void* block, std::size_t size);

// PopulatePages on a thread of its own while the caller fills the blocks (the first one first),
// so that the system clears and maps their pages ahead of the writes instead of at each first
// one. The destructor stops it at the next 2 MB and waits: pages the writes reached first need
// nothing more. Nothing for blocks under a megabyte in all (the thread would cost more) or where
// no thread can start. Any pointers and sizes will do: pages that are not the caller's any more
// are only mapped, never written.
class CPagesAhead {
public:
    CPagesAhead(void* block, std::size_t size, void* second = nullptr, std::size_t secondSize = 0) noexcept;
    ~CPagesAhead();
    CPagesAhead(const CPagesAhead&) = delete;
    CPagesAhead& operator=(const CPagesAhead&) = delete;

private:
    void Run(std::byte* block, std::size_t size, std::byte* second, std::size_t secondSize) noexcept;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Gives the heap's free pages back to the system. The heap keeps what a program freed for its
// next allocations, so a window that held hundreds of megabytes of small blocks leaves the
// program that large after it closed; call it once such a window's containers are gone.
void ReleaseFreedMemory();

}  // namespace platform
