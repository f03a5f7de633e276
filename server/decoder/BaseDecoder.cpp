/*
 * Turns a decoder id into MAC address text from three masked bytes, so ids differing only in bits
 * 24-31 look alike.
 */
#include "server/decoder/BaseDecoder.h"

#include <fmt/format.h>

#include "kernel/QRVException.h"

std::string CBaseDecoder::GetMACAddressAsString(DWORD decoderId) {
    QRV_TRY {
        return fmt::format("02-5A-3C-{:02X}-{:02X}-{:02X}", (decoderId >> 16) & 0xFF, (decoderId >> 8) & 0xFF,
                           decoderId & 0xFF);
    }
    QRV_CATCH("CBaseDecoder::GetMACAddressAsString()")
}
