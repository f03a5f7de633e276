// What the decoder manager's lists (the port list, the TSU list, the decoder list) need of the
// module that owns them: its broadcast to the subscribers and its warnings. The decoder manager
// implements it; tests record what the lists broadcast and warn.
//
// Threads: the decoder manager's module thread only, like the lists themselves.
#pragma once

#include <string>

#include "platform/Types.h"

class CMessage;

class CDecoderManagerServices {
public:
    // A copy of `message` to every subscriber (and, for decoder passings, to the data manager);
    // the caller keeps `message`.
    virtual void BroadcastMessage(const CMessage& message) = 0;
    // Stores, broadcasts and logs a warning. `decoderId` is the 24-bit id of the decoder the
    // warning is about (0: none); `text` is the whole message after the time stamp, a decoder's
    // "Decoder (%ld, %s): " prefix included.
    virtual void AddWarning(BYTE kind, DWORD decoderId, const std::string& text) = 0;

protected:
    ~CDecoderManagerServices() = default;
};
