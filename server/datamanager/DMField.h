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
// Default field lists: built from the program's language at the moment they are made. Tracks have
// one "Units" field with the choices kilometres and miles; competitors (and events) have one field
// per entry of a field list of the package object ("lgHeader_CarAdditional",
// "lgHeader_EventAdditional"). Without a package object the names are the keys and the package
// lists give no fields.
//
// The competitor field file (CDMFieldFile), "FieldInfo.data" in the data folder, little-endian:
//   version DWORD (written 3.1 build 563), field count int32, that many field records.
// An older "Fields.data" of the same layout wins when it is there; it is removed once its fields
// are in "FieldInfo.data". Files from 2.2 build 0 up to the data manager's version are read; an
// older, newer, damaged or cut-short file gives the default fields. A refused file is copied aside
// ("<file>.refused", see DMRecordList.h) before anything is saved over it; one that could not be
// copied aside is never written over (the fields then go to the backup folder). A save replaces
// the file atomically; when the data folder refuses it the fields go to "FieldsInfo.data" in the
// backup folder with the write warning, and the changed flag stays set so that the next save tries
// the data folder again.
//
// Ownership: the list owns its fields; the data manager (owner) is borrowed and may be null.
// Threads: the data manager's module thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseField.h"
#include "platform/Types.h"

class CKXBuffer;
class CDMListServices;
class CDMServices;
class CPackage;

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
    // Deletes every field; the list becomes empty.
    void RemoveAllFields();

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

// The records' side of the field messages 16 and 17 of one kind, after the kind: the field list
// applies the message (and tells the subscribers), then every record of `records` (a map from id
// to an owning pointer to a record with AddField and RemoveField) gets an empty value for the
// added field, or loses the value of the removed one. Both return 1 when the records' values
// changed, so that the caller sends the whole list; removing a field that does not exist gives 0.
template <class RecordMap>
int DMAddFieldToRecords(CDMFieldList& fields, CKXBuffer& message, const RecordMap& records) {
    fields.MessageToAddField(message);
    for (const auto& [id, record] : records)
        record->AddField("");
    return 1;
}

template <class RecordMap>
int DMRemoveFieldFromRecords(CDMFieldList& fields, CKXBuffer& message, const RecordMap& records) {
    const int index = fields.MessageToRemoveField(message);
    if (index < 0)
        return 0;
    for (const auto& [id, record] : records)
        record->RemoveField(static_cast<DWORD>(index));
    return 1;
}

// The name of a default field: the translation of `key` in the program's language; the key itself
// without a package object.
std::string DMFieldTranslation(const CPackage* package, const char* key);

// Replaces the fields by one field per entry i of the package's field list `listName`: name the
// translation of the entry, key `listName` followed by i in decimal, the given width and maximum
// length, no choices. An unknown list (or no package) leaves the list empty.
void DMSetPackageListFields(CDMFieldList& fields, const CPackage* package, const std::string& listName,
                            DWORD width, BYTE maximumLength);
// The default track fields: "lgLabel_Units" (50, 20, choice) with the choices "lgCombo_Km" and
// "lgCombo_Miles", translated.
void DMSetDefaultTrackFields(CDMFieldList& fields, const CPackage* package);
// The default competitor fields: the list "lgHeader_CarAdditional" with width 90 and length 30.
void DMSetDefaultCompetitorFields(CDMFieldList& fields, const CPackage* package);

// The file of the competitor field list and the fields-changed flag that says whether the list
// differs from it (see the top of this file). Owned by the data manager; borrows the services.
class CDMFieldFile {
public:
    static constexpr const char* kFileName = "FieldInfo.data";
    static constexpr const char* kOlderFileName = "Fields.data";
    // In the backup folder; written when the data folder refuses the file, never read back.
    static constexpr const char* kBackupFileName = "FieldsInfo.data";
    static constexpr const char* kWarningName = "Fields";
    static constexpr DWORD kOldestVersion = 0x02020000;  // 2.2 build 0

    explicit CDMFieldFile(CDMListServices& services);
    CDMFieldFile(const CDMFieldFile&) = delete;
    CDMFieldFile& operator=(const CDMFieldFile&) = delete;

    // Loads the fields of the file into `fields`. `setDefaultFields` builds the default lists of
    // every kind (this list included); it runs before the file's fields replace the defaults, and
    // alone when no file could be read. An older "Fields.data" that was read is written to
    // "FieldInfo.data" at once and removed when that succeeded.
    void Load(CDMFieldList& fields, const std::function<void()>& setDefaultFields);
    // Writes the fields; with `onlyIfChanged` only when the changed flag is set. True when the
    // fields are in "FieldInfo.data" of the data folder (or nothing was to be written).
    bool Save(const CDMFieldList& fields, int onlyIfChanged);

    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }

private:
    CDMListServices& m_services;
    bool m_changed = false;
    // A refused "FieldInfo.data" that could not be copied aside: it is never written over.
    bool m_keepCurrentFile = false;
    // The write warning was shown for the present run of failed saves.
    bool m_warned = false;
    // An older "Fields.data" that was read, removed once its fields are written.
    std::filesystem::path m_convertedFile;
    DWORD m_convertedVersion = 0;
};
