/*
 * Codes a lap row as a fixed 58-byte record and validates row counts before a caller loops over
 * them. FromMessage reads the passing id and leaves the other 54 bytes to FromMessageAfterId,
 * which also serves callers that have already read the id.
 */
#include "datamodel/LapRowWire.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

// The casts fix the width on the wire: lap 70000 is sent as 4464 and reads back as 4464.
void SLapRowWire::ToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << passingId << competitorId << transponder << timeline << flags << static_cast<WORD>(lap)
                << static_cast<WORD>(leadLap) << lapTime << passingTime << elapsedTime << photocellTime
                << hits << strength << noise;
    }
    QRV_CATCH("SLapRowWire::ToMessage()")
}

void SLapRowWire::FromMessage(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < kSize)
            ThrowQRVException("Lap row cut short.");
        message >> passingId;
        FromMessageAfterId(message);
    }
    QRV_CATCH("SLapRowWire::FromMessage()")
}

void SLapRowWire::FromMessageAfterId(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < kSize - 4)
            ThrowQRVException("Lap row cut short.");
        WORD lap16 = 0;
        WORD leadLap16 = 0;
        message >> competitorId >> transponder >> timeline >> flags >> lap16 >> leadLap16 >> lapTime >>
            passingTime >> elapsedTime >> photocellTime >> hits >> strength >> noise;
        lap = lap16;
        leadLap = leadLap16;
    }
    QRV_CATCH("SLapRowWire::FromMessageAfterId()")
}

// Dividing avoids the 32-bit wrap of count * kSize: 74051161 rows would multiply to 42 bytes and
// pass. With 100 bytes left the limit is 1 row; a count of 0 passes.
DWORD SLapRowWire::ReadCount(CKXBuffer& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        if (count > message.GetBytesLeft() / kSize)
            ThrowQRVException("Lap-row count past the message.");
        return count;
    }
    QRV_CATCH("SLapRowWire::ReadCount()")
}
