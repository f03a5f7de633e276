// What the kernel test host (KernelTestHost.cpp) offers the tests and benchmarks that start it:
// its arguments, the lines it writes and the module it runs.
//
//   KernelTestHost --role server|console --home DIR --lock-folder DIR [--port N]
//                  [--password TEXT] [--connect a.b.c.d]
//
// The server listens on --port (0: a free port); the console connects to --connect (default
// 127.0.0.1) on --port. --password is written as the server's "Remote" setting before its kernel
// starts. The host writes "PID <decimal>", then "PORT <n>" (server), then "READY", and one line
// "CODE <code> <value>" per window code of its kernel; its echo module writes the lines below.
// A line "closeall" on its input closes every connection; the end of its input (or "quit") shuts
// the kernel down, after which the host writes "STOPPED" and ends with status 0.
#pragma once

#include "platform/Types.h"

namespace kerneltesthost {

// The host's one module (threaded, in the host's own process).
inline constexpr WORD kEchoModuleType = 0x20;

// Codes the echo module understands.
inline constexpr WORD kNote = 0x100;     // int value: written as "NOTE <value> <source type>"
inline constexpr WORD kRequest = 0x200;  // int value (4 bytes): answered with int value + 1, int 0
inline constexpr WORD kAsk = 0x300;      // WORD type, DWORD process, DWORD computer, int value: a
                                         // synchronous kRequest there; the answer's value (-1 for
                                         // none) goes back to the asker as a kNote
inline constexpr WORD kCount = 0x500;    // counted silently; kRequest answers after them (order)

}  // namespace kerneltesthost
