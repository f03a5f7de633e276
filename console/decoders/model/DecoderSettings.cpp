#include "console/decoders/model/DecoderSettings.h"

#include <fmt/format.h>

#include "client/DMComm.h"
#include "datamodel/DMDecoder.h"
#include "kernel/QRVException.h"

namespace DecoderSettings {

namespace {

constexpr int kFields = 4;
constexpr int kLargestField = 255;

DWORD Swap(DWORD value) {
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

// The fields of an address text, or nothing when it is none.
std::optional<int> CountFields(const std::string& text, DWORD* host) {
    DWORD address = 0;
    int fields = 1;
    int value = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (++fields > kFields)
                return std::nullopt;
            address = (address << 8) | static_cast<DWORD>(value);
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3)
                return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > kLargestField)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    address = (address << 8) | static_cast<DWORD>(value);
    // Missing trailing fields are blank, so zero.
    for (int missing = fields; missing < kFields; ++missing)
        address <<= 8;
    if (host != nullptr)
        *host = address;
    return fields;
}

}  // namespace

DWORD NetworkToHost(DWORD network) {
    return Swap(network);
}

DWORD HostToNetwork(DWORD host) {
    return Swap(host);
}

std::string FormatAddress(DWORD host) {
    return fmt::format("{}.{}.{}.{}", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
}

std::optional<DWORD> ParseAddress(const std::string& text) {
    DWORD host = 0;
    if (!CountFields(text, &host))
        return std::nullopt;
    return host;
}

bool IsCompleteAddress(const std::string& text) {
    return CountFields(text, nullptr) == kFields;
}

Opening Decide(bool runTimed, int decoderType) {
    Opening opening;
    if (runTimed) {
        opening.allowed = false;
        opening.infoKey = kInfoRunTimed;
    }
    if (decoderType >= kFirstSelfConfiguredType) {
        opening.allowed = false;
        opening.infoKey = kInfoOnDecoder;
    }
    return opening;
}

bool Changed(DWORD recordAddress, DWORD recordMask, DWORD address, DWORD mask) {
    return recordAddress != address || recordMask != mask;
}

bool Apply(CDMComm& client, DWORD decoderId, DWORD address, DWORD mask) {
    QRV_TRY {
        CModifyDecoder* copy = client.DecoderGetModify(decoderId);
        if (copy == nullptr)
            return false;
        copy->SetIPAddress(address);
        copy->SetSubnetMask(mask);
        client.Synchronize();
        client.DecoderReset(decoderId);
        return true;
    }
    QRV_CATCH("Apply()")
}

}  // namespace DecoderSettings
