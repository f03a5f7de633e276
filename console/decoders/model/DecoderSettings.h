// What the decoder network settings dialog decides, kept apart from its window: the byte order
// of the addresses, the dotted text of the address controls, whether the address may be changed
// and why not, and the request that carries a confirmed change to the decoder manager.
//
// Addresses: the decoder record holds the IP address and the subnet mask in network byte order
// as they travel (first octet in the lowest byte of the little-endian DWORD); the controls hold
// them in host order (first octet in the highest bits), as an IP address control does.
//
// Threads: any; Apply only on the thread that runs the decoder client.
#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

class CDMComm;

namespace DecoderSettings {

// Decoders of this type code and above have their address changed on the decoder itself.
inline constexpr int kFirstSelfConfiguredType = 10;

inline constexpr const char* kInfoRunTimed = "lgLabel_Unable_To_Change_IP_Address_During_Active_";
inline constexpr const char* kInfoOnDecoder = "lgLabel_Change_IP_Address_on_Decoder";

// Between the record's network order and the controls' host order (the same swap both ways).
DWORD NetworkToHost(DWORD network);
DWORD HostToNetwork(DWORD host);

// "a.b.c.d" of a host-order address.
std::string FormatAddress(DWORD host);
// An address control's text: up to four dot-separated fields of 0 to 255, an empty field
// counting 0 (as a blank field of an IP address control does); the host-order address, or
// nothing for a text no address control could hold.
std::optional<DWORD> ParseAddress(const std::string& text);
// Whether the text names all four fields (a text ParseAddress takes).
bool IsCompleteAddress(const std::string& text);

struct Opening {
    bool allowed = true;
    // The language key of the information line; empty when the address may be changed.
    std::string infoKey;
};
// Whether the address controls open enabled: not while a run is timed, nor for a decoder that
// takes its address on itself (whose reason wins when both hold).
Opening Decide(bool runTimed, int decoderType);

// Whether the controls' values (network order) differ from the record's.
bool Changed(DWORD recordAddress, DWORD recordMask, DWORD address, DWORD mask);

// Sends the new address and mask of the decoder (network order) in an editable copy, then the
// reset that makes the decoder take them. False, and nothing sent, when the client no longer
// holds the decoder.
bool Apply(CDMComm& client, DWORD decoderId, DWORD address, DWORD mask);

}  // namespace DecoderSettings
