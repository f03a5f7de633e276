/*
 * Reads and writes one file record using the base class's message form; the base reader expects
 * the transponder to be consumed already, so Read takes it first.
 */
#include "server/datamanager/DMTxTranslation.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CDMTxTranslation::CDMTxTranslation() = default;

CDMTxTranslation::~CDMTxTranslation() = default;

void CDMTxTranslation::Read(CKXBuffer& buffer, DWORD /*version*/) {
    QRV_TRY {
        buffer >> m_transponder;
        MessageToTxTranslation(buffer);
    }
    QRV_CATCH("CDMTxTranslation::Read()")
}

// The transponder is not written separately, because TxTranslationToMessage includes it.
void CDMTxTranslation::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        TxTranslationToMessage(buffer);
    }
    QRV_CATCH("CDMTxTranslation::Write()")
}
