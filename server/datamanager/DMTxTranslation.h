// CDMTxTranslation: a transponder translation (the short number shown for a transponder) as the
// data manager stores it in "TxTranslations.data". The translation list loads and saves the file
// and handles its messages.
//
// File record (every file version; also the message form of CBaseTxTranslation): transponder
// DWORD, short number (DWORD length and bytes).
//
// Threads: the data manager's module thread only.
#pragma once

#include "datamodel/BaseTxTranslation.h"
#include "platform/Types.h"

class CKXBuffer;

class CDMTxTranslation : public CBaseTxTranslation {
public:
    static constexpr DWORD kDiskMinimumSize = 8;

    CDMTxTranslation();
    ~CDMTxTranslation() override;
    CDMTxTranslation(const CDMTxTranslation&) = default;
    CDMTxTranslation& operator=(const CDMTxTranslation&) = default;

    // One record; every file version has this layout, so `version` is not used. Throws on a
    // damaged record.
    void Read(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;
};
