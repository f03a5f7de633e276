/*
 * Writes a port record to a message and reads it back in one fixed field order; the id is written
 * but not read, since the caller has taken it already.
 */
#include "datamodel/DMPort.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void CDMPort::PortToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << static_cast<BYTE>(m_type) << m_opened << m_autoReconnect << m_serialPort
                << m_baudrate << m_databits << m_parity << m_stopbits << m_hostname << m_tcpPort
                << m_modemInit << m_telephone << m_autoRedial << m_p98Mode;
    }
    QRV_CATCH("CDMPort::PortToMessage()")
}

void CDMPort::MessageToPort(CKXBuffer& message) {
    // The type is one byte in the message but a DWORD here: reading straight into m_type would
    // take four bytes and shift the fields after it.
    QRV_TRY {
        BYTE type = 0;
        message >> type >> m_opened >> m_autoReconnect >> m_serialPort >> m_baudrate >> m_databits >>
            m_parity >> m_stopbits >> m_hostname >> m_tcpPort >> m_modemInit >> m_telephone >> m_autoRedial >>
            m_p98Mode;
        m_type = type;
    }
    QRV_CATCH("CDMPort::MessageToPort()")
}

CModifyPort& CModifyPort::operator=(const CDMPort& port) {
    QRV_TRY {
        if (&port != this)
            CDMPort::operator=(port);
        return *this;
    }
    QRV_CATCH("CModifyPort::operator=()")
}
