// Hints to the system about how the program uses large blocks of memory. Thread-safe; no state.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MB pages inside a large block with huge pages where it
// can, so that filling the block takes one page fault for each 2 MB instead of one for each
// 4 KB (on a virtual machine a 4 KB fault costs about 2 us: a 60 MB block faults for 30 ms).
// Call it before the block is first written. A hint only: nothing happens where the system does
// not offer them, and the block's contents and use are the same either way.
void AdviseHugePages(void* block, std::size_t size);

// Gives the heap's free pages back to the system. The heap keeps what a program freed for its
// next allocations, so a window that held hundreds of megabytes of small blocks leaves the
// program that large after it closed; call it once such a window's containers are gone.
void ReleaseFreedMemory();

}  // namespace platform
