// The kinds of record ids. The server gives every record of a kind an id with the kind's bit:
// events bit 31 (from 0x80000001; 0x80000000 is the competitor database), runs bit 30 (from
// 0x40000000), merges bit 29 (from 0x20000000). Messages route competitors and announcements by
// these bits, and the file readers set them again on every id they read, so an id of the wrong
// kind in a stored record would change its meaning at the next start.
#pragma once

#include "platform/Types.h"

inline constexpr DWORD kEventIDBit = 0x80000000;
inline constexpr DWORD kRunIDBit = 0x40000000;
inline constexpr DWORD kMergeIDBit = 0x20000000;

// An event or group: never the competitor database, never "none".
constexpr bool IsEventID(DWORD id) {
    return (id & kEventIDBit) != 0 && id != kEventIDBit && id != QRV_NO_ID;
}

// What a record may name as the event it belongs to: an event, or 0xFFFFFFFF for none. The
// competitor database is nobody's parent.
constexpr bool IsParentEventID(DWORD id) {
    return id == QRV_NO_ID || IsEventID(id);
}
