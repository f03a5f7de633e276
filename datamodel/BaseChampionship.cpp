/*
 * Moves a championship through a message buffer in a fixed field order and copies a stored one
 * into its editable form.
 */
#include "datamodel/BaseChampionship.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBaseChampionship::~CBaseChampionship() = default;

CKXBuffer& CBaseChampionship::ChampionshipToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_text << m_spareByte << m_secondText << m_thirdText;
        return message;
    }
    QRV_CATCH("CBaseChampionship::ChampionshipToMessage()")
}

CKXBuffer& CBaseChampionship::MessageToChampionship(CKXBuffer& message) {
    QRV_TRY {
        message >> m_text >> m_spareByte >> m_secondText >> m_thirdText;
        return message;
    }
    QRV_CATCH("CBaseChampionship::MessageToChampionship()")
}

CModifyChampionship::~CModifyChampionship() = default;

// Leaves this object's second and third texts untouched. Assigning one CModifyChampionship to
// another uses the defaulted operator instead, which copies all five fields.
CModifyChampionship& CModifyChampionship::operator=(const CBaseChampionship& championship) {
    QRV_TRY {
        if (&championship == this)
            return *this;
        m_id = championship.GetID();
        m_spareByte = championship.GetSpareByte();
        m_text = championship.GetText();
        return *this;
    }
    QRV_CATCH("CModifyChampionship::operator=()")
}
