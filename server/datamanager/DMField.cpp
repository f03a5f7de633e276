#include "server/datamanager/DMField.h"

#include "datamodel/Data.h"
#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMServices.h"

namespace {

constexpr DWORD kVersion100 = 0x01000000;
// Files written after 3.0.402 carry the publish flags.
constexpr DWORD kVersion30402 = 0x03000192;

}  // namespace

CDMField::CDMField(const DMFieldDescription& description) {
    m_name = description.name;
    m_key = description.key;
    m_width = static_cast<int>(description.presentationValue);
    m_maximumLength = description.maximumLength;
    m_choiceFlag = description.choiceFlag;
    m_columnFormat = static_cast<int>(description.extraValue);
    m_flags = 0;
}

CDMField::~CDMField() = default;

void CDMField::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        DWORD reserved = 0;
        buffer >> reserved >> m_name;
        if (version >= kVersion100)
            buffer >> m_key >> m_width;
        buffer >> m_maximumLength >> m_choiceFlag >> m_columnFormat;
        if (version > kVersion30402)
            buffer >> m_flags;
        const int count = RecordReadCount(buffer, kTextMinimumSize);
        for (int i = 0; i < count; ++i) {
            std::string choice;
            buffer >> choice;
            m_choices.push_back(std::move(choice));
        }
    }
    QRV_CATCH("CDMField::Read()")
}

void CDMField::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        const DWORD reserved = 0;
        buffer << reserved << m_name << m_key << m_width << m_maximumLength << m_choiceFlag << m_columnFormat
               << m_flags;
        RecordWriteTexts(buffer, m_choices);
    }
    QRV_CATCH("CDMField::Write()")
}

void CDMField::ChoiceAdd(const std::string& text) {
    QRV_TRY {
        m_choices.push_back(text);
    }
    QRV_CATCH("CDMField::ChoiceAdd()")
}

CDMFieldList::CDMFieldList(DWORD kind, CDMServices* owner) : m_kind(kind), m_owner(owner) {}

CDMFieldList::~CDMFieldList() = default;

CDMField* CDMFieldList::GetField(DWORD index) const {
    return index < m_fields.size() ? m_fields[index].get() : nullptr;
}

CDMField* CDMFieldList::FieldAdd(const std::string& name, const std::string& key, DWORD presentationValue,
                                 BYTE maximumLength, BYTE choiceFlag) {
    QRV_TRY {
        DMFieldDescription description;
        description.name = name;
        description.key = key;
        description.presentationValue = presentationValue;
        description.maximumLength = maximumLength;
        description.choiceFlag = choiceFlag;
        return AddFieldToVector(std::make_unique<CDMField>(description));
    }
    QRV_CATCH("CDMFieldList::FieldAdd()")
}

CDMField* CDMFieldList::AddFieldToVector(std::unique_ptr<CDMField> field) {
    QRV_TRY {
        if (field == nullptr)
            return nullptr;
        m_fields.push_back(std::move(field));
        return m_fields.back().get();
    }
    QRV_CATCH("CDMFieldList::AddFieldToVector()")
}

void CDMFieldList::CheckFields(std::vector<std::string>& values) const {
    QRV_TRY {
        values.resize(m_fields.size());
    }
    QRV_CATCH("CDMFieldList::CheckFields()")
}

void CDMFieldList::FieldsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_fields.size());
        for (const auto& field : m_fields)
            field->FieldsToMessage(message);
    }
    QRV_CATCH("CDMFieldList::FieldsToMessage()")
}

void CDMFieldList::MessageToAddField(CKXBuffer& message) {
    QRV_TRY {
        auto field = std::make_unique<CDMField>(DMFieldDescription{});
        field->MessageToField(message);
        const CDMField& stored = *AddFieldToVector(std::move(field));
        if (m_owner != nullptr) {
            CMessage broadcast(DataMessage::kFieldAdd, 0, 0, 0);
            broadcast << static_cast<int>(m_kind);
            stored.FieldsToMessage(broadcast);
            m_owner->BroadcastMessage(broadcast);
        }
    }
    QRV_CATCH("CDMFieldList::MessageToAddField()")
}

int CDMFieldList::MessageToRemoveField(CKXBuffer& message) {
    QRV_TRY {
        DWORD index = 0;
        message >> index;
        if (index >= m_fields.size())
            return -1;
        m_fields.erase(m_fields.begin() + index);
        if (m_owner != nullptr) {
            CMessage broadcast(DataMessage::kFieldRemove, 0, 0, 0);
            broadcast << static_cast<int>(m_kind) << static_cast<int>(index);
            m_owner->BroadcastMessage(broadcast);
        }
        return static_cast<int>(index);
    }
    QRV_CATCH("CDMFieldList::MessageToRemoveField()")
}

void CDMFieldList::MessageToModifyField(CKXBuffer& message) {
    QRV_TRY {
        DWORD index = 0;
        message >> index;
        if (index >= m_fields.size())
            return;
        // Read into a copy so that a damaged message leaves the stored field as it was.
        CDMField changed(*m_fields[index]);
        changed.MessageToField(message);
        *m_fields[index] = changed;
        if (m_owner != nullptr) {
            CMessage broadcast(DataMessage::kFieldModify, 0, 0, 0);
            broadcast << static_cast<int>(m_kind) << static_cast<int>(index);
            m_fields[index]->FieldsToMessage(broadcast);
            m_owner->BroadcastMessage(broadcast);
        }
    }
    QRV_CATCH("CDMFieldList::MessageToModifyField()")
}
