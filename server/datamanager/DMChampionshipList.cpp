/*
 * Keeps championships in a map ordered by id, fills it from the data file, and turns client
 * messages into changes of that map. A handler reads the id, changes the map, then builds one
 * reply that goes both to the other subscribers and back to the caller. Loaded and added records
 * enter through AddChampionshipToMap, which also moves the id counter on. A null reply means that
 * the code or the id is unknown and nothing was changed or sent.
 */
#include "server/datamanager/DMChampionshipList.h"

#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMChampionship.h"
#include "server/datamanager/Datablock.h"

CDMChampionshipList::CDMChampionshipList(CDMListServices& dataManager) : m_dataManager(dataManager) {}

CDMChampionshipList::~CDMChampionshipList() = default;

void CDMChampionshipList::RemoveAllChampionships() {
    QRV_TRY {
        m_championships.clear();
        m_nextId = 0;
    }
    QRV_CATCH("CDMChampionshipList::RemoveAllChampionships()")
}

// Adds to what the map already holds, so a reload needs RemoveAllChampionships first, or
// championships absent from the file would stay. The file's content is kept afterwards as the
// baseline that Save compares with.
void CDMChampionshipList::Load() {
    QRV_TRY {
        DMLoadDirectList(m_dataManager.GetDataFolder() / kFileName, CDMChampionship::kDiskMinimumSize,
                         m_dataManager, kWarningName, [&](CDatablock& block, DWORD version) {
                             auto championship = std::make_unique<CDMChampionship>();
                             // Read comes before the insertion, so a record that throws never
                             // enters the map, while those before it are already there.
                             championship->Read(block, version);
                             AddChampionshipToMap(std::move(championship));
                         });
        m_inDataFolder = DMReadDataFolderFile(kFileName, m_dataManager);
    }
    QRV_CATCH("CDMChampionshipList::Load()")
}

void CDMChampionshipList::Save(int changedOnly) {
    QRV_TRY {
        DMSaveDirectMap(kFileName, m_championships, m_dataManager, kWarningName, &m_inDataFolder,
                        changedOnly);
    }
    QRV_CATCH("CDMChampionshipList::Save()")
}

std::unique_ptr<CMessage> CDMChampionshipList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kChampionshipAdd:
                return OnAddChampionship(message);
            case DataMessage::kChampionshipModify:
                return OnModifyChampionship(message);
            case DataMessage::kChampionshipRemove:
                return OnRemoveChampionship(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMChampionshipList::ProcessMessage()")
}

// The message is read into a local object first, so a failed read leaves both map and counter
// untouched. SetID follows the read, so the list's own id stands. The raw pointer is taken before
// the move, which empties the unique_ptr.
std::unique_ptr<CMessage> CDMChampionshipList::OnAddChampionship(CMessage& message) {
    QRV_TRY {
        DWORD provisional = 0;
        message >> provisional;
        auto championship = std::make_unique<CDMChampionship>();
        championship->MessageToChampionship(message);
        championship->SetID(m_nextId);
        CDMChampionship* stored = championship.get();
        AddChampionshipToMap(std::move(championship));
        auto reply = std::make_unique<CMessage>(DataMessage::kChampionshipAdd, message);
        stored->ChampionshipToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMChampionshipList::OnAddChampionship()")
}

// The trial read fills a throwaway championship, so a message that cannot be read throws there,
// before the stored one is half overwritten.
std::unique_ptr<CMessage> CDMChampionshipList::OnModifyChampionship(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMChampionship* championship = Find(id);
        if (championship == nullptr)
            return nullptr;
        DMTrialRead(message, [](CKXBuffer& trial) { CDMChampionship().MessageToChampionship(trial); });
        championship->MessageToChampionship(message);
        auto reply = std::make_unique<CMessage>(DataMessage::kChampionshipModify, message);
        championship->ChampionshipToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMChampionshipList::OnModifyChampionship()")
}

// The id counter is not lowered here, so a removed id is not given out again until the list is
// cleared and loaded anew.
std::unique_ptr<CMessage> CDMChampionshipList::OnRemoveChampionship(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (m_championships.erase(id) == 0)
            return nullptr;
        auto reply = std::make_unique<CMessage>(DataMessage::kChampionshipRemove, message);
        *reply << id;
        m_dataManager.BroadcastMessageExcept(*reply, message);
        return reply;
    }
    QRV_CATCH("CDMChampionshipList::OnRemoveChampionship()")
}

void CDMChampionshipList::ChampionshipsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_championships.size());
        for (const auto& [id, championship] : m_championships)
            championship->ChampionshipToMessage(message);
    }
    QRV_CATCH("CDMChampionshipList::ChampionshipsToMessage()")
}

// An id already present has its championship replaced. The counter stays above the highest id
// seen: after ids 3 and 7 it is 8, and a later 5 leaves it there. Excluding 0xFFFFFFFF keeps id +
// 1 from wrapping to 0.
void CDMChampionshipList::AddChampionshipToMap(std::unique_ptr<CDMChampionship> championship) {
    QRV_TRY {
        const DWORD id = championship->GetID();
        m_championships[id] = std::move(championship);
        if (id >= m_nextId && id != 0xFFFFFFFF)
            m_nextId = id + 1;
    }
    QRV_CATCH("CDMChampionshipList::AddChampionshipToMap()")
}

// The map keeps ownership; the pointer is valid until that id is removed or replaced, or the list
// is cleared.
CDMChampionship* CDMChampionshipList::Find(DWORD id) const {
    QRV_TRY {
        auto it = m_championships.find(id);
        return it == m_championships.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CDMChampionshipList::Find()")
}
