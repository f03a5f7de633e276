// Shared pieces of the decoder manager's tests: the owner services of its lists, recorded.
#pragma once

#include <string>
#include <vector>

#include <memory>

#include "kernel/Message.h"
#include "server/decoder/DecoderListServices.h"
#include "server/decoder/DecoderManagerServices.h"
#include "server/decoder/DecoderMessageId.h"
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

// What the decoder list and its decoders ask of the decoder manager, on the test's thread.
class RecordingListOwner : public CDecoderListServices {
public:
    void BroadcastMessage(const CMessage& message) override {
        broadcasts.push_back({message.GetCode(), decodertest::BodyOf(message)});
        if (message.GetCode() == DM_PASSINGS_ADD && dataManagerAvailable)
            toDataManagerInOrder.push_back(DM_DATA_ADD_PASSINGS);
    }
    void AddWarning(BYTE kind, DWORD decoderId, const std::string& text) override {
        warnings.push_back({kind, decoderId, text});
    }
    int SendToThread(std::unique_ptr<CMessage> message) override {
        commands.push_back({message->GetCode(), decodertest::BodyOf(*message)});
        return 1;
    }
    bool SynchronizeDecoders() override {
        ++synchronizations;
        return usableTimebase;
    }
    void ReconnectPort(DWORD portId) override { reconnected.push_back(portId); }
    void ClosePort(DWORD portId) override { closed.push_back(portId); }
    void SendToDataManager(std::unique_ptr<CMessage> message) override {
        toDataManager.push_back({message->GetCode(), decodertest::BodyOf(*message)});
        toDataManagerInOrder.push_back(message->GetCode());
    }
    DWORD GetSessionKey() const override { return sessionKey; }
    bool IsDataManagerAvailable() const override { return dataManagerAvailable; }
    CDecoderTones* GetTones() override { return tones; }
    std::string GetProductName() const override { return "Tarvex"; }
    std::string GetFirmwareSupportAddress() const override { return "https://firmware.test/"; }
    void AdjustComputerClock(INT64 difference) override { clockSteps.push_back(difference); }
    void SaveSettings() override { ++settingsSaved; }

    std::vector<Broadcast> TakeBroadcasts() { return std::exchange(broadcasts, {}); }
    std::vector<Broadcast> TakeCommands() { return std::exchange(commands, {}); }
    std::vector<std::string> TakeWarnings() {
        std::vector<std::string> texts;
        for (const Warned& warned : std::exchange(warnings, {}))
            texts.push_back(warned.text);
        return texts;
    }
    // The codes of the commands sent since the last call.
    std::vector<WORD> TakeCommandCodes() {
        std::vector<WORD> codes;
        for (const Broadcast& command : TakeCommands())
            codes.push_back(command.code);
        return codes;
    }
    // The codes of the broadcasts since the last call.
    std::vector<WORD> TakeBroadcastCodes() {
        std::vector<WORD> codes;
        for (const Broadcast& broadcast : TakeBroadcasts())
            codes.push_back(broadcast.code);
        return codes;
    }

    std::vector<Broadcast> broadcasts;
    std::vector<Warned> warnings;
    std::vector<Broadcast> commands;
    std::vector<Broadcast> toDataManager;
    // The codes of everything that reaches the data manager, the decoder passings that broadcasts
    // carry to it among them, in order.
    std::vector<WORD> toDataManagerInOrder;
    std::vector<DWORD> reconnected;
    std::vector<DWORD> closed;
    std::vector<INT64> clockSteps;
    int synchronizations = 0;
    int settingsSaved = 0;
    bool usableTimebase = false;
    DWORD sessionKey = 0x1234;
    bool dataManagerAvailable = true;
    CDecoderTones* tones = nullptr;
};

}  // namespace managertest
