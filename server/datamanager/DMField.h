// Custom field definitions of the data manager: CDMField is the stored definition of one custom
// field (display name, language key, presentation value, maximum length, choice flag, extra
// value, choices and publish flags); CDMFieldList is the ordered list of the definitions of one
// record kind (0 tracks, 1 events, 2 runs, 3 competitors). Every record of a kind carries one
// value text per field of its list, matched by position.
//
// Field file record (little-endian; a text is a DWORD length and its bytes, no terminator):
//   reserved DWORD (written 0, ignored), name, language key (from 1.0.0), presentation value
//   DWORD (from 1.0.0), maximum length BYTE, choice flag BYTE, extra value DWORD, publish flags
//   BYTE (only after 3.0.402), choice count DWORD and the choice texts.
// A field is always written with all nine values. The message form (CBaseField::FieldsToMessage)
// is the same without the reserved word. In the data model the presentation value is called the
// width, the extra value the column format and the publish flags the flags.
//
// CDMFieldList holds what the stored records need of a field list: the definitions, their number
// and the fitting of a record's values to it. The data-manager module adds the field file and the
// field messages.
//
// Ownership: the list owns its fields; the data manager (owner) is borrowed and may be null.
// Threads: the data manager's module thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseField.h"
#include "platform/Types.h"

class CKXBuffer;
class CDMServices;

// What a field is built from; a field read from the file starts from the default description.
struct DMFieldDescription {
    std::string name;
    std::string key;
    DWORD presentationValue = 50;
    BYTE maximumLength = 30;
    BYTE choiceFlag = 0;
    DWORD extraValue = 0;
};

class CDMField : public CBaseField {
public:
    // Smallest record of any version (before 1.0.0: no key, no presentation value, no choices).
    static constexpr DWORD kDiskMinimumSize = 18;

    explicit CDMField(const DMFieldDescription& description);
    ~CDMField() override;
    CDMField(const CDMField&) = default;
    CDMField& operator=(const CDMField&) = default;

    // One field record of a file of `version`; the choices read are appended to those held.
    // Throws on a damaged record.
    void Read(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;
    // Appends a choice; a text already offered is offered twice.
    void ChoiceAdd(const std::string& text);
};

class CDMFieldList {
public:
    CDMFieldList(DWORD kind, CDMServices* owner);
    ~CDMFieldList();
    CDMFieldList(const CDMFieldList&) = delete;
    CDMFieldList& operator=(const CDMFieldList&) = delete;

    DWORD GetKind() const { return m_kind; }
    CDMServices* GetOwner() const { return m_owner; }
    DWORD GetCount() const { return static_cast<DWORD>(m_fields.size()); }
    // The field at `index`, or null past the end.
    CDMField* GetField(DWORD index) const;

    // Appends a field made from the description (extra value 0) and returns it; the caller may
    // add choices to it.
    CDMField* FieldAdd(const std::string& name, const std::string& key, DWORD presentationValue,
                       BYTE maximumLength, BYTE choiceFlag);
    // Appends the field; the list owns it from then on.
    CDMField* AddFieldToVector(std::unique_ptr<CDMField> field);

    // Makes a record's values exactly as many as the fields: empty texts are appended, values past
    // the field count are dropped.
    void CheckFields(std::vector<std::string>& values) const;

    // The field messages (the body positioned after the kind). Each change goes to every
    // subscriber: 16 (kind, field), 17 (kind, index), 18 (kind, index, field). A damaged message
    // throws and changes nothing.
    // The int32 count and every field's message form.
    void FieldsToMessage(CKXBuffer& message) const;
    // Appends a field read from the message.
    void MessageToAddField(CKXBuffer& message);
    // Removes the field at the index read from the message and returns the index; -1, with
    // nothing sent, when there is no such field.
    int MessageToRemoveField(CKXBuffer& message);
    // Replaces the field at the index read from the message; an index past the end changes nothing.
    void MessageToModifyField(CKXBuffer& message);

private:
    DWORD m_kind;
    CDMServices* m_owner;
    std::vector<std::unique_ptr<CDMField>> m_fields;
};
