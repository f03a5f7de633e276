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
