/*
 * Writes the five values of a TSU record to a message and reads back the four that follow its id.
 */
#include "datamodel/DMTSU.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void CDMTSU::TSUToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_first << m_second << m_third << m_fourth;
    }
    QRV_CATCH("CDMTSU::TSUToMessage()")
}

void CDMTSU::MessageToTSU(CKXBuffer& message) {
    QRV_TRY {
        message >> m_first >> m_second >> m_third >> m_fourth;
    }
    QRV_CATCH("CDMTSU::MessageToTSU()")
}
