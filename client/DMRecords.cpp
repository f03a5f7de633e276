#include "client/DMRecords.h"

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void CDMStatus::MessageToStatus(CKXBuffer& message) {
    QRV_TRY {
        m_wire.FromMessage(message);
    }
    QRV_CATCH("CDMStatus::MessageToStatus()")
}

void CDMPingBox::MessageToPingBox(CKXBuffer& message) {
    QRV_TRY {
        m_wire.FromMessageAfterCode(message);
    }
    QRV_CATCH("CDMPingBox::MessageToPingBox()")
}

void CDMWarning::MessageToWarning(CKXBuffer& message) {
    QRV_TRY {
        message >> m_kind >> m_decoderId >> m_text;
    }
    QRV_CATCH("CDMWarning::MessageToWarning()")
}

void CDMSerialServerModem::MessageToModem(CKXBuffer& message) {
    QRV_TRY {
        message >> m_first >> m_second >> m_model >> m_firstInt >> m_secondInt;
        const int count = RecordReadCount(message, sizeof(DWORD));
        for (int i = 0; i < count; ++i) {
            DWORD value = 0;
            message >> value;
            // The record has room for ten; a longer list is read past, not kept.
            if (static_cast<size_t>(i) < kPortCount)
                m_ports[static_cast<size_t>(i)] = value;
        }
    }
    QRV_CATCH("CDMSerialServerModem::MessageToModem()")
}
