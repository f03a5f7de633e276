/*
 * Turns the datafeed settings into a message body and back. The body carries no field names or
 * tags, so position alone tells the fields apart and each reader must mirror its writer exactly.
 * Both readers fill a local object and assign it last.
 */
#include "datamodel/DatafeedSettings.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void CScoreboardSettings::SettingsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << enabled << comPort << baudRate << parity << dataBits << stopBits << tcpPort << hold
                << sendSP << sendSR << numberOfLines;
    }
    QRV_CATCH("CScoreboardSettings::SettingsToMessage()")
}

void CScoreboardSettings::MessageToSettings(CKXBuffer& message) {
    QRV_TRY {
        CScoreboardSettings read;
        message >> read.enabled >> read.comPort >> read.baudRate >> read.parity >> read.dataBits >>
            read.stopBits >> read.tcpPort >> read.hold >> read.sendSP >> read.sendSR >> read.numberOfLines;
        *this = read;
    }
    QRV_CATCH("CScoreboardSettings::MessageToSettings()")
}

// The array sizes are fixed and no count is written, so changing one shifts everything after it
// for the other side.
void CDatafeedSettingsRecord::RecordToMessage(CKXBuffer& message) const {
    QRV_TRY {
        output.SettingsToMessage(message);
        for (DWORD value : reservedPair)
            message << value;
        for (DWORD value : reservedNine)
            message << value;
        for (const std::string& text : reservedText)
            message << text;
    }
    QRV_CATCH("CDatafeedSettingsRecord::RecordToMessage()")
}

// MessageToSettings protects just the output part. The outer local covers a body that ends later,
// say in the nine DWORDs, when the output fields have already been read.
void CDatafeedSettingsRecord::MessageToRecord(CKXBuffer& message) {
    QRV_TRY {
        CDatafeedSettingsRecord read;
        read.output.MessageToSettings(message);
        for (DWORD& value : read.reservedPair)
            message >> value;
        for (DWORD& value : read.reservedNine)
            message >> value;
        for (std::string& text : read.reservedText)
            message >> text;
        *this = std::move(read);
    }
    QRV_CATCH("CDatafeedSettingsRecord::MessageToRecord()")
}
