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

}  // namespace platform
