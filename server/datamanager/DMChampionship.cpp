/*
 * Read and Write stream the same five fields in the same order and must change together; three
 * empty texts give 4 + 1 + 3 * 4 = 17 bytes, kDiskMinimumSize.
 */
#include "server/datamanager/DMChampionship.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CDMChampionship::CDMChampionship() = default;

CDMChampionship::~CDMChampionship() = default;

void CDMChampionship::Read(CKXBuffer& buffer, DWORD /*version*/) {
    QRV_TRY {
        buffer >> m_id >> m_spareByte >> m_text >> m_secondText >> m_thirdText;
    }
    QRV_CATCH("CDMChampionship::Read()")
}

void CDMChampionship::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        buffer << m_id << m_spareByte << m_text << m_secondText << m_thirdText;
    }
    QRV_CATCH("CDMChampionship::Write()")
}
