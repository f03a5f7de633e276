/*
 * Writes a field definition to a kernel message, reads one back and copies one into an editable
 * definition. The reader takes the values in exactly the order the writer puts them, with the
 * choice texts last.
 */
#include "datamodel/BaseField.h"

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBaseField::~CBaseField() = default;

CKXBuffer& CBaseField::FieldsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_name << m_key << m_width << m_maximumLength << m_choiceFlag << m_columnFormat << m_flags;
        RecordWriteTexts(message, m_choices);
        return message;
    }
    QRV_CATCH("CBaseField::FieldsToMessage()")
}

// No id precedes the record, so reading starts at the name. Values are overwritten one by one; a
// throw midway leaves new and old ones mixed.
CKXBuffer& CBaseField::MessageToField(CKXBuffer& message) {
    QRV_TRY {
        message >> m_name >> m_key >> m_width >> m_maximumLength >> m_choiceFlag >> m_columnFormat >> m_flags;
        RecordReadTexts(message, m_choices);
        return message;
    }
    QRV_CATCH("CBaseField::MessageToField()")
}

CModifyField::~CModifyField() = default;

// The choice list is replaced whole, so earlier choices do not linger.
CModifyField& CModifyField::operator=(const CBaseField& field) {
    QRV_TRY {
        if (&field == this)
            return *this;
        m_name = field.GetName();
        m_key = field.GetKey();
        m_width = field.GetWidth();
        m_maximumLength = field.GetMaximumLength();
        m_choiceFlag = field.GetChoiceFlag();
        m_columnFormat = field.GetColumnFormat();
        m_choices = field.GetChoices();
        return *this;
    }
    QRV_CATCH("CModifyField::operator=()")
}
