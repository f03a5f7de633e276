// What every decoder of the server shares: how its id is shown.
//
// A decoder id is 32 bits; its low 24 bits are the last three bytes of the decoder's MAC
// address, whose first three bytes are the fixed prefix 02-5A-3C.
// Threads: any; no state.
#pragma once

#include <string>

#include "platform/Types.h"

class CBaseDecoder {
public:
    // "02-5A-3C-" and bits 16-23, 8-15 and 0-7 of the id as two upper-case hex digits each.
    static std::string GetMACAddressAsString(DWORD decoderId);
};
