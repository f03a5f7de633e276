/*
 * Turns decoder status reports and ping boxes into message bytes and back; the order of the stream
 * operators is the format. Each full reader takes the leading field into a local and leaves the
 * rest to a partial reader, which can also be called alone. The partial readers compare the bytes
 * left with a fixed size before extracting anything, so writers, readers and size constants have
 * to change together.
 */
#include "datamodel/DecoderRecordWire.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void SDecoderStatusWire::ToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << decoderId << noise << gps << temperature << ac << voltage << satellites << ping;
    }
    QRV_CATCH("SDecoderStatusWire::ToMessage()")
}

// All 12 bytes are checked before the id is consumed: with 11 left it throws with nothing read.
// The id is stored last, so a failure in the body keeps the old one.
void SDecoderStatusWire::FromMessage(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < kSize)
            ThrowQRVException("Decoder status cut short.");
        DWORD id = 0;
        message >> id;
        BodyFromMessage(message);
        decoderId = id;
    }
    QRV_CATCH("SDecoderStatusWire::FromMessage()")
}

void SDecoderStatusWire::BodyFromMessage(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < kBodySize)
            ThrowQRVException("Decoder status cut short.");
        message >> noise >> gps >> temperature >> ac >> voltage >> satellites >> ping;
    }
    QRV_CATCH("SDecoderStatusWire::BodyFromMessage()")
}

void SPingBoxWire::ToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << code << decoderId << clockTime << utcTime << QRVTIME(timeOffset) << flags << strength
                << temperature << activity << count << loopId << act;
    }
    QRV_CATCH("SPingBoxWire::ToMessage()")
}

void SPingBoxWire::FromMessage(CKXBuffer& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        FromMessageAfterCode(message);
        code = std::move(text);
    }
    QRV_CATCH("SPingBoxWire::FromMessage()")
}

// The fixed part is 4 + 3*8 + 3*2 + 1 + 4 + 1 + 1 = 41 bytes. The offset passes through a QRVTIME
// local, matching the cast in ToMessage, because the field itself is an INT64.
void SPingBoxWire::FromMessageAfterCode(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < kSizeAfterCode)
            ThrowQRVException("Ping box cut short.");
        QRVTIME offset = 0;
        message >> decoderId >> clockTime >> utcTime >> offset >> flags >> strength >> temperature >>
            activity >> count >> loopId >> act;
        timeOffset = offset;
    }
    QRV_CATCH("SPingBoxWire::FromMessageAfterCode()")
}
