/*
 * Keeps the transponder translations in a map keyed by transponder, filled by Load from the setup
 * file or the regular file and changed by the add, modify and remove messages. Each handler reads
 * the transponder first, returns null without sending anything when the request does not fit the
 * map, and otherwise broadcasts the result to the other subscribers and returns it as the reply.
 * The handlers set no changed flag; Save passes on the file content that Load remembered in
 * m_inDataFolder.
 */
#include "server/datamanager/DMTxTranslationList.h"

#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMTxTranslation.h"
#include "server/datamanager/Datablock.h"

CDMTxTranslationList::CDMTxTranslationList(CDMListServices& dataManager) : m_dataManager(dataManager) {}

// Defined where CDMTxTranslation is complete, which destroying the owned translations requires.
CDMTxTranslationList::~CDMTxTranslationList() = default;

void CDMTxTranslationList::RemoveAllTxTranslations() {
    QRV_TRY {
        m_translations.clear();
    }
    QRV_CATCH("CDMTxTranslationList::RemoveAllTxTranslations()")
}

// A setup file takes precedence over the regular one. The error_code form of exists does not
// throw, so a failed check counts as no setup file. The map is not emptied first: entries already
// there stay unless a record has the same transponder. m_inDataFolder is read from kFileName even
// after a conversion, because that is the file Save writes.
void CDMTxTranslationList::Load() {
    QRV_TRY {
        const std::filesystem::path setup = m_dataManager.GetDataFolder() / kSetupFileName;
        std::error_code ec;
        const bool fromSetup = std::filesystem::exists(setup, ec);
        const std::filesystem::path path = fromSetup ? setup : m_dataManager.GetDataFolder() / kFileName;
        DWORD fileVersion = 0;
        DMLoadResult result = DMLoadDirectList(path, CDMTxTranslation::kDiskMinimumSize, m_dataManager,
                                               kWarningName, [&](CDatablock& block, DWORD version) {
                                                   // Kept for the log line below, since the version is
                                                   // handed only to this callback; it stays 0 when no
                                                   // record is read.
                                                   fileVersion = version;
                                                   auto translation = std::make_unique<CDMTxTranslation>();
                                                   translation->Read(block, version);
                                                   const DWORD id = translation->GetTransponder();
                                                   // When a transponder occurs twice in the file, the
                                                   // later record replaces the earlier one.
                                                   m_translations[id] = std::move(translation);
                                               });
        if (fromSetup && result == DMLoadResult::Loaded) {
            // Left in place, the setup file would be chosen again at the next load and hide the
            // regular file. It is removed only after a successful load, so a setup file that was
            // refused stays on disk.
            platform::RemoveFileDurably(setup, ec);
            m_dataManager.WriteLog(std::string(kSetupFileName) +
                                   " file converted from version: " + VersionToString(fileVersion, true));
        }
        m_inDataFolder = DMReadDataFolderFile(kFileName, m_dataManager);
    }
    QRV_CATCH("CDMTxTranslationList::Load()")
}

void CDMTxTranslationList::Save(int changedOnly) {
    QRV_TRY {
        DMSaveDirectMap(kFileName, m_translations, m_dataManager, kWarningName, &m_inDataFolder, changedOnly);
    }
    QRV_CATCH("CDMTxTranslationList::Save()")
}

// A null result means there is nothing to answer: either the code is not one of these three or the
// handler ignored the request.
std::unique_ptr<CMessage> CDMTxTranslationList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kTxTranslationAdd:
                return OnAddTxTranslation(message);
            case DataMessage::kTxTranslationModify:
                return OnModifyTxTranslation(message);
            case DataMessage::kTxTranslationRemove:
                return OnRemoveTxTranslation(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMTxTranslationList::ProcessMessage()")
}

// Does not overwrite: a second add for transponder 5000 returns null and leaves the first
// translation as it was. MessageToTxTranslation does not set the transponder, so it is set from
// the id already read. The map is touched only after the message was read in full, so a damaged
// one leaves no entry behind.
std::unique_ptr<CMessage> CDMTxTranslationList::OnAddTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (Find(id) != nullptr)
            return nullptr;
        auto translation = std::make_unique<CDMTxTranslation>();
        translation->MessageToTxTranslation(message);
        translation->SetTransponder(id);
        CDMTxTranslation* stored = translation.get();
        m_translations[id] = std::move(translation);
        auto reply = std::make_unique<CMessage>(DataMessage::kTxTranslationAdd, message);
        stored->TxTranslationToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMTxTranslationList::OnAddTxTranslation()")
}

// The trial read lets a damaged message throw before the stored translation is altered. The
// transponder itself cannot be changed this way, which keeps it equal to its map key; moving a
// short number to another transponder takes a remove and an add.
std::unique_ptr<CMessage> CDMTxTranslationList::OnModifyTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMTxTranslation* translation = Find(id);
        if (translation == nullptr)
            return nullptr;
        DMTrialRead(message, [](CKXBuffer& trial) { CDMTxTranslation().MessageToTxTranslation(trial); });
        translation->MessageToTxTranslation(message);
        auto reply = std::make_unique<CMessage>(DataMessage::kTxTranslationModify, message);
        translation->TxTranslationToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMTxTranslationList::OnModifyTxTranslation()")
}

// erase both tests and removes, returning 0 for an unknown transponder. The reply carries just the
// id, as the translation no longer exists by then.
std::unique_ptr<CMessage> CDMTxTranslationList::OnRemoveTxTranslation(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (m_translations.erase(id) == 0)
            return nullptr;
        auto reply = std::make_unique<CMessage>(DataMessage::kTxTranslationRemove, message);
        *reply << id;
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMTxTranslationList::OnRemoveTxTranslation()")
}

// The count comes first so that the reader knows how many translations follow; an empty list sends
// a single 0.
void CDMTxTranslationList::TxTranslationsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_translations.size());
        for (const auto& [id, translation] : m_translations)
            translation->TxTranslationToMessage(message);
    }
    QRV_CATCH("CDMTxTranslationList::TxTranslationsToMessage()")
}

// The map keeps ownership, so the pointer is valid only until that translation is removed or
// replaced.
CDMTxTranslation* CDMTxTranslationList::Find(DWORD id) const {
    QRV_TRY {
        auto it = m_translations.find(id);
        return it == m_translations.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CDMTxTranslationList::Find()")
}
