/*
 * Builds, edits and stores custom field definitions. A field parses and writes its own record, the
 * list owns the fields and turns edit messages into changes that it broadcasts through its owner,
 * and the field file moves a whole list between memory and disk. Loading tries the older file name
 * before the current one and falls back to the defaults; saving tries the data folder before the
 * backup folder. Load leaves behind the flags and the converted-file path that tell Save which
 * files it may replace or remove, so Load has to run first.
 */
#include "server/datamanager/DMField.h"

#include <unistd.h>

#include <system_error>

#include "common/Package.h"
#include "datamodel/Data.h"
#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

// The description carries no choices, so a new field starts with none, and Read and ChoiceAdd
// append to that empty list.
CDMField::CDMField(const DMFieldDescription& description) {
    m_name = description.name;
    m_key = description.key;
    m_width = static_cast<int>(description.presentationValue);
    m_maximumLength = description.maximumLength;
    m_choiceFlag = description.choiceFlag;
    m_columnFormat = static_cast<int>(description.extraValue);
    // Stays 0 for records of files up to 3.0.402, which hold no flags; Read then leaves this value
    // alone.
    m_flags = 0;
}

CDMField::~CDMField() = default;

// The layout has no markers, so the values must be taken in exactly the order Write puts them, and
// the version alone decides which are present. A value absent from the record keeps what the
// constructor set: before 1.0.0 a default field keeps its empty key and width 50. The smallest
// such record takes 4 (reserved) + 4 (name length) + 1 + 1 + 4 + 4 (choice count) = 18 bytes,
// which is kDiskMinimumSize.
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

// Takes no version, so the version at the head of the file must lie above 3.0.402; otherwise Read
// would take the flags byte for the start of the choice count. Save meets this by writing
// kDataManagerVersion first.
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

// The owner serves only to broadcast edits that arrive as messages; with a null owner they still
// change the list, but nobody is told.
CDMFieldList::CDMFieldList(DWORD kind, CDMServices* owner) : m_kind(kind), m_owner(owner) {}

CDMFieldList::~CDMFieldList() = default;

CDMField* CDMFieldList::GetField(DWORD index) const {
    return index < m_fields.size() ? m_fields[index].get() : nullptr;
}

// The result is never null, since the field is freshly made, so DMSetDefaultTrackFields adds
// choices without a check.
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

// Each field has its own heap object, so the returned pointer stays valid when the vector grows. A
// null field is turned away because other methods dereference the elements unchecked.
CDMField* CDMFieldList::AddFieldToVector(std::unique_ptr<CDMField> field) {
    QRV_TRY {
        if (field == nullptr)
            return nullptr;
        m_fields.push_back(std::move(field));
        return m_fields.back().get();
    }
    QRV_CATCH("CDMFieldList::AddFieldToVector()")
}

// Pointers handed out earlier by GetField or FieldAdd dangle after this. Records and subscribers
// are not told.
void CDMFieldList::RemoveAllFields() {
    QRV_TRY {
        m_fields.clear();
    }
    QRV_CATCH("CDMFieldList::RemoveAllFields()")
}

// With three fields, a record holding two values gains one empty text and a record holding five
// loses its last two. Only the tail changes.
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

// The field is parsed before it joins the list, so a throw while reading changes and sends
// nothing. DMAddFieldToRecords extends the records only after this call has returned.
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

// Later fields move down by one: removing index 1 of four turns the old 2 and 3 into 1 and 2. The
// broadcast and the result carry the index from before the removal, and every record must drop its
// value at that same place, or values end up under the wrong field.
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

// The change is assigned into the existing object, so its position and any pointers to it stay
// good, and the records need no refitting.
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

// Without a package the key must not be null, because std::string cannot be built from a null
// pointer.
std::string DMFieldTranslation(const CPackage* package, const char* key) {
    QRV_TRY {
        return package != nullptr ? package->GetTranslation(key) : std::string(key);
    }
    QRV_CATCH("DMFieldTranslation()")
}

void DMSetPackageListFields(CDMFieldList& fields, const CPackage* package, const std::string& listName,
                            DWORD width, BYTE maximumLength) {
    QRV_TRY {
        fields.RemoveAllFields();
        if (package == nullptr)
            return;
        const int count = package->FieldGetCount(listName);
        for (int i = 0; i < count; ++i) {
            // The lookup takes two steps: the list name plus i finds the entry, and the entry is
            // itself the key of the text to translate. Two entries of "lgHeader_CarAdditional"
            // give fields with the keys "lgHeader_CarAdditional0" and "lgHeader_CarAdditional1",
            // which do not vary with the language.
            const std::string key = listName + std::to_string(i);
            const std::string entry = package->FieldGetValue(key);
            fields.FieldAdd(DMFieldTranslation(package, entry.c_str()), key, width, maximumLength, 0);
        }
    }
    QRV_CATCH("DMSetPackageListFields()")
}

// The list is cleared first, so repeated calls do not pile up a second units field.
void DMSetDefaultTrackFields(CDMFieldList& fields, const CPackage* package) {
    QRV_TRY {
        fields.RemoveAllFields();
        CDMField* units =
            fields.FieldAdd(DMFieldTranslation(package, "lgLabel_Units"), "lgLabel_Units", 50, 20, 1);
        units->ChoiceAdd(DMFieldTranslation(package, "lgCombo_Km"));
        units->ChoiceAdd(DMFieldTranslation(package, "lgCombo_Miles"));
    }
    QRV_CATCH("DMSetDefaultTrackFields()")
}

void DMSetDefaultCompetitorFields(CDMFieldList& fields, const CPackage* package) {
    QRV_TRY {
        DMSetPackageListFields(fields, package, "lgHeader_CarAdditional", 90, 30);
    }
    QRV_CATCH("DMSetDefaultCompetitorFields()")
}

CDMFieldFile::CDMFieldFile(CDMListServices& services) : m_services(services) {}

// The first candidate that loads ends the search. The keep flag and the conversion state are reset
// at the start so that a repeated Load does not inherit them.
void CDMFieldFile::Load(CDMFieldList& fields, const std::function<void()>& setDefaultFields) {
    QRV_TRY {
        m_keepCurrentFile = false;
        m_convertedFile.clear();
        m_convertedVersion = 0;
        const std::filesystem::path data = m_services.GetDataFolder();
        std::vector<std::filesystem::path> candidates;
        std::error_code ec;
        if (std::filesystem::exists(data / kOlderFileName, ec))
            candidates.push_back(data / kOlderFileName);
        candidates.push_back(data / kFileName);

        for (const std::filesystem::path& path : candidates) {
            const bool older = path.filename() == kOlderFileName;
            if (!std::filesystem::exists(path, ec))
                continue;
            m_services.CheckFilePermissions(path);
            // Write access is required too, so a read-only file is passed over like an unreadable
            // one.
            if (::access(path.c_str(), R_OK | W_OK) != 0) {
                m_services.ShowWarning(path, kWarningName, 0);
                // Never written over while it cannot be read.
                if (!older)
                    m_keepCurrentFile = true;
                continue;
            }
            // Fields are gathered here first, so a file that fails halfway leaves nothing of
            // itself in the caller's list.
            std::vector<std::unique_ptr<CDMField>> read;
            DWORD version = 0;
            const DMLoadResult result = DMReadListFile(
                path, kDataManagerVersion, CDMField::kDiskMinimumSize, m_services,
                [&](CDatablock& block, DWORD fileVersion) {
                    version = fileVersion;
                    auto field = std::make_unique<CDMField>(DMFieldDescription{});
                    field->Read(block, fileVersion);
                    read.push_back(std::move(field));
                },
                [](DWORD fileVersion) {
                    // A non-empty text refuses the file. Versions compare as plain numbers:
                    // 0x0201FFFF is refused, 0x02020000 is read.
                    return fileVersion < kOldestVersion ? std::string("older than 2.2 Build 0")
                                                        : std::string();
                });
            if (result == DMLoadResult::Loaded) {
                // A valid file may hold no fields, and then the callback that notes the version
                // never runs. Save needs the version for its conversion log line.
                if (version == 0) {
                    // No field told the version: it is the file's first word.
                    CDatablock block;
                    if (block.LoadFile(path, nullptr) && block.GetDataLength() >= 4)
                        block >> version;
                }
                // The callback also fills the lists of the other kinds, so it runs even though
                // this list is replaced next. In the opposite order it would wipe the fields just
                // read.
                setDefaultFields();
                fields.RemoveAllFields();
                for (auto& field : read)
                    fields.AddFieldToVector(std::move(field));
                m_changed = false;
                if (older) {
                    // The fields reach "FieldInfo.data" before the older file goes.
                    m_convertedFile = path;
                    // Path and version must be set before Save, which uses them to remove and log
                    // the older file. The changed flag is raised so that a failed save leaves the
                    // list marked as unsaved.
                    m_convertedVersion = version;
                    m_changed = true;
                    Save(fields, 0);
                }
                return;
            }
            if (result == DMLoadResult::Refused) {
                const bool setAside = !DMSetAsideRefusedFile(path, m_services).empty();
                std::error_code sizeError;
                // An empty file has nothing worth protecting, so it may be written over without a
                // copy. A size that cannot be taken counts as not empty.
                const bool empty = std::filesystem::file_size(path, sizeError) == 0 && !sizeError;
                if (older && setAside) {
                    // Its bytes are kept aside; left in place it would win over "FieldInfo.data" at
                    // every start.
                    platform::RemoveFileDurably(path, ec);
                } else if (!older && !setAside && !empty) {
                    m_keepCurrentFile = true;
                }
            }
        }
        setDefaultFields();
        m_changed = true;
    }
    QRV_CATCH("CDMFieldFile::Load()")
}

// A copy that reaches only the backup folder still returns false, because Load does not look
// there.
bool CDMFieldFile::Save(const CDMFieldList& fields, int onlyIfChanged) {
    QRV_TRY {
        if (onlyIfChanged != 0 && !m_changed)
            return true;
        CDatablock block(4096);
        block << kDataManagerVersion << static_cast<int>(fields.GetCount());
        for (DWORD i = 0; i < fields.GetCount(); ++i)
            fields.GetField(i)->Write(block);

        const std::filesystem::path current = m_services.GetDataFolder() / kFileName;
        if (!m_keepCurrentFile && DMSaveDataFile(current, block, m_services)) {
            m_changed = false;
            // Ends the run of failures, so a later one warns again.
            m_warned = false;
            // The older file goes only after the new one is written. After a failed save the path
            // is kept, and a later successful save does the removal.
            if (!m_convertedFile.empty()) {
                std::error_code ec;
                platform::RemoveFileDurably(m_convertedFile, ec);
                m_services.WriteLog(std::string(kOlderFileName) + " file converted from version: " +
                                    VersionToString(m_convertedVersion, true));
                m_convertedFile.clear();
            }
            return true;
        }
        if (!DMSaveDataFile(m_services.GetBackupFolder() / kBackupFileName, block, m_services))
            return false;
        // The changed flag stays set: the next save tries the data folder again.
        if (!m_warned)
            m_services.ShowWarning(current, kWarningName, 1);
        m_warned = true;
        return false;
    }
    QRV_CATCH("CDMFieldFile::Save()")
}
