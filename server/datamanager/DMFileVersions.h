// The versions of the data files, as their headers carry them: major, minor and build in the
// bytes 3, 2 and 1-0 (0x030101C5 is 3.1 build 453). The readers compare a file's version with
// these to know which fields it holds.
#pragma once

#include "platform/Types.h"

inline constexpr DWORD kVersion100 = 0x01000000;
inline constexpr DWORD kVersion150 = 0x01050000;
inline constexpr DWORD kVersion20 = 0x02000000;
inline constexpr DWORD kVersion21 = 0x02010000;
// Competitor points became a double after these builds.
inline constexpr DWORD kVersion21391 = 0x02010187;
inline constexpr DWORD kVersion21400 = 0x02010190;
inline constexpr DWORD kVersion22 = 0x02020000;
inline constexpr DWORD kVersion30 = 0x03000000;
// Files written after 3.0.402 carry the publish flags of fields and the announcements of merges.
inline constexpr DWORD kVersion30402 = 0x03000192;
inline constexpr DWORD kVersion310 = 0x03010000;
inline constexpr DWORD kVersion31453 = 0x030101C5;
// Merge cells from 3.1.454 on carry their position, rows from 3.1.459 their difference and gap.
inline constexpr DWORD kVersion31454 = 0x030101C6;
inline constexpr DWORD kVersion31457 = 0x030101C9;
inline constexpr DWORD kVersion31459 = 0x030101CB;
inline constexpr DWORD kVersion31539 = 0x0301021B;
