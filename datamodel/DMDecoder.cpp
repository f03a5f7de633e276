/*
 * Turns a decoder record into message bytes and back, and formats its addresses as text. Writer
 * and readers share one fixed field order without tags, so a field added, dropped or given another
 * width in one has to change in its counterpart and at the server alike. The writer puts the
 * hardware id first; the caller has to take it from the message before MessageToDecoder runs.
 */
#include "datamodel/DMDecoder.h"

#include <fmt/format.h>

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {
// An IPv4 address held in network byte order: its first byte on the wire is the first octet.
std::string DottedDecimal(DWORD address) {
    // The lowest byte comes first: 0x0A01A8C0 gives 192.168.1.10.
    return fmt::format("{}.{}.{}.{}", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                       (address >> 24) & 0xFF);
}
}  // namespace

void CDMDecoder::DecoderToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_hardwareId << m_overrideId << m_decoderId << m_portId << m_active << m_stateValue
                << m_gpsState << m_decoderType << m_name << m_firmwareVersion << m_firmwareDate
                << m_firmwareTime << m_versionValue << m_versionTime << m_firmwareBuild << m_options
                << m_timingA << m_timingB << m_timingC << m_timingD << m_timingE << m_versionByte
                << m_networkMode << m_networkExtra << m_ipAddress << m_subnetMask << m_thirdAddress
                << m_fourthAddress << m_loopTriggersExpected << m_loopTriggersPresent;
    }
    QRV_CATCH("CDMDecoder::DecoderToMessage()")
}

void CDMDecoder::MessageToDecoder(CKXBuffer& message) {
    QRV_TRY {
        message >> m_overrideId >> m_decoderId >> m_portId >> m_active >> m_stateValue >> m_gpsState >>
            m_decoderType >> m_name >> m_firmwareVersion >> m_firmwareDate >> m_firmwareTime >>
            m_versionValue >> m_versionTime >> m_firmwareBuild >> m_options >> m_timingA >> m_timingB >>
            m_timingC >> m_timingD >> m_timingE >> m_versionByte >> m_networkMode >> m_networkExtra >>
            m_ipAddress >> m_subnetMask >> m_thirdAddress >> m_fourthAddress >> m_loopTriggersExpected >>
            m_loopTriggersPresent;
    }
    QRV_CATCH("CDMDecoder::MessageToDecoder()")
}

void CDMDecoder::MessageToSync(CKXBuffer& message) {
    // Fills the four times in index order. In an add message this block follows the record, so
    // MessageToDecoder has to run first there.
    QRV_TRY {
        for (QRVTIME& time : m_syncTimes)
            message >> time;
        message >> m_syncByte;
    }
    QRV_CATCH("CDMDecoder::MessageToSync()")
}

std::string CDMDecoder::GetMACAddressAsString() const {
    // Only the low 24 bits of the hardware id count: 0x00123456 gives 02-5A-3C-12-34-56, and the
    // top byte is dropped.
    QRV_TRY {
        return fmt::format("02-5A-3C-{:02X}-{:02X}-{:02X}", (m_hardwareId >> 16) & 0xFF,
                           (m_hardwareId >> 8) & 0xFF, m_hardwareId & 0xFF);
    }
    QRV_CATCH("CDMDecoder::GetMACAddressAsString()")
}

std::string CDMDecoder::GetIPAddressAsString() const {
    QRV_TRY {
        return DottedDecimal(m_ipAddress);
    }
    QRV_CATCH("CDMDecoder::GetIPAddressAsString()")
}

std::string CDMDecoder::GetSubnetMaskAsString() const {
    QRV_TRY {
        return DottedDecimal(m_subnetMask);
    }
    QRV_CATCH("CDMDecoder::GetSubnetMaskAsString()")
}

CModifyDecoder& CModifyDecoder::operator=(const CDMDecoder& decoder) {
    // The base assignment overwrites the sync byte along with the rest, so it is saved before and
    // put back after.
    QRV_TRY {
        if (&decoder == this)
            return *this;
        BYTE syncByte = m_syncByte;
        CDMDecoder::operator=(decoder);
        m_syncByte = syncByte;
        return *this;
    }
    QRV_CATCH("CModifyDecoder::operator=()")
}
