// A transponder translation: the short number under which a transponder is shown.
//
// Wire form: transponder number DWORD (the record's key), short number text. The reader starts
// after the transponder number. Threads: the data model's thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

class CBaseTxTranslation {
public:
    static constexpr DWORD kMessageMinimumSize = 8;

    CBaseTxTranslation() = default;
    virtual ~CBaseTxTranslation();
    CBaseTxTranslation(const CBaseTxTranslation&) = default;
    CBaseTxTranslation& operator=(const CBaseTxTranslation&) = default;

    CKXBuffer& TxTranslationToMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToTxTranslation(CKXBuffer& message);

    DWORD GetTransponder() const { return m_transponder; }
    void SetTransponder(DWORD transponder) { m_transponder = transponder; }
    const std::string& GetShortNumber() const { return m_shortNumber; }

protected:
    DWORD m_transponder = QRV_NO_ID;
    std::string m_shortNumber;
};

class CModifyTxTranslation : public CBaseTxTranslation {
public:
    CModifyTxTranslation() = default;
    ~CModifyTxTranslation() override;
    CModifyTxTranslation(const CModifyTxTranslation&) = default;
    CModifyTxTranslation& operator=(const CModifyTxTranslation&) = default;
    // Copies both fields.
    CModifyTxTranslation& operator=(const CBaseTxTranslation& translation);

    void SetShortNumber(const std::string& number) { m_shortNumber = number; }
};
