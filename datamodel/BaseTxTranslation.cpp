/*
 * Writes and reads one transponder translation, and copies one into an editable object. The writer
 * puts the transponder number in front, while the reader fills in only the short number, so the
 * caller must read the number itself and hand it to SetTransponder.
 */
#include "datamodel/BaseTxTranslation.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBaseTxTranslation::~CBaseTxTranslation() = default;

CKXBuffer& CBaseTxTranslation::TxTranslationToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_transponder << m_shortNumber;
        return message;
    }
    QRV_CATCH("CBaseTxTranslation::TxTranslationToMessage()")
}

CKXBuffer& CBaseTxTranslation::MessageToTxTranslation(CKXBuffer& message) {
    QRV_TRY {
        message >> m_shortNumber;
        return message;
    }
    QRV_CATCH("CBaseTxTranslation::MessageToTxTranslation()")
}

CModifyTxTranslation::~CModifyTxTranslation() = default;

CModifyTxTranslation& CModifyTxTranslation::operator=(const CBaseTxTranslation& translation) {
    QRV_TRY {
        if (&translation != this)
            CBaseTxTranslation::operator=(translation);
        return *this;
    }
    QRV_CATCH("CModifyTxTranslation::operator=()")
}
