// CDMTxTranslationList: the data manager's transponder translations, kept in "TxTranslations.data"
// (an older "TxTranslationSetup.dat" is preferred when present, read once and deleted) and written
// whole by a save whose bytes differ from the file's (no rotation; the backup folder takes the
// file only when the data folder cannot). A translation is filed under the id its client gave it; an add for
// an id already held is ignored. Messages 128 add, 129 modify, 130 remove (the id first) are answered to the
// sender and sent to every other subscriber; unknown ids are ignored. A damaged file keeps the translations
// read before the damage, and the file itself is copied aside before a save writes over it.
//
// Ownership: the list owns its translations; the data manager is borrowed.
// Threads: the data manager's module thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "datamodel/Data.h"
#include "platform/Types.h"
#include "server/datamanager/DMRecordList.h"

class CDMTxTranslation;
class CKXBuffer;
class CMessage;

class CDMTxTranslationList {
public:
    static constexpr const char* kFileName = "TxTranslations.data";
    static constexpr const char* kSetupFileName = "TxTranslationSetup.dat";
    static constexpr const char* kWarningName = "Transponder Translations";

    explicit CDMTxTranslationList(CDMListServices& dataManager);
    virtual ~CDMTxTranslationList();
    CDMTxTranslationList(const CDMTxTranslationList&) = delete;
    CDMTxTranslationList& operator=(const CDMTxTranslationList&) = delete;

    void RemoveAllTxTranslations();
    void Load();
    // Writes the whole file; with `changedOnly` only when its bytes differ from the file's.
    void Save(int changedOnly);
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddTxTranslation(CMessage& message);
    std::unique_ptr<CMessage> OnModifyTxTranslation(CMessage& message);
    std::unique_ptr<CMessage> OnRemoveTxTranslation(CMessage& message);
    void TxTranslationsToMessage(CKXBuffer& message) const;

    CDMTxTranslation* Find(DWORD id) const;
    DWORD GetCount() const { return static_cast<DWORD>(m_translations.size()); }

private:
    CDMListServices& m_dataManager;
    std::map<DWORD, std::unique_ptr<CDMTxTranslation>> m_translations;
    // What "TxTranslations.data" holds (see DMSaveDirectList).
    std::string m_inDataFolder;
};
