// Memory a pool holds for objects but nobody uses marked for AddressSanitizer, so that a read or
// write of a freed object in a pool is found as it is on the heap; nothing in other builds.
//
//     TARVEX_POISON(slot, bytes);     // given back to the pool
//     TARVEX_UNPOISON(slot, bytes);   // taken again
//
// Threads: any.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARVEX_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TARVEX_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TARVEX_POISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#define TARVEX_UNPOISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#endif
