// Shared pieces of the decoder manager's tests: the owner services of its lists, recorded.
#pragma once

#include <string>
#include <vector>

#include "kernel/Message.h"
#include "server/decoder/DecoderManagerServices.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace managertest {

using decodertest::Bytes;

// One broadcast: its code and body.
struct Broadcast {
    WORD code;
    Bytes body;
    bool operator==(const Broadcast& other) const = default;
};

struct Warned {
    BYTE kind;
    DWORD decoderId;
    std::string text;
    bool operator==(const Warned& other) const = default;
};

// What the lists broadcast and warn, on the test's thread.
class RecordingOwner : public CDecoderManagerServices {
public:
    void BroadcastMessage(const CMessage& message) override {
        broadcasts.push_back({message.GetCode(), decodertest::BodyOf(message)});
    }
    void AddWarning(BYTE kind, DWORD decoderId, const std::string& text) override {
        warnings.push_back({kind, decoderId, text});
    }
    std::vector<Broadcast> TakeBroadcasts() { return std::exchange(broadcasts, {}); }

    std::vector<Broadcast> broadcasts;
    std::vector<Warned> warnings;
};

}  // namespace managertest
