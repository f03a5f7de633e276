// CDMChampionshipList: the data manager's championships, kept in "Championships.data" and written
// whole by a save whose bytes differ from the file's (no rotation; the backup folder takes the file only when
// the data folder cannot). Ids are the list's own: an add gets the next id, whatever id its message carries.
// Messages 257 add, 258 modify, 259 remove (the id first) are answered to the sender and sent to
// every other subscriber; unknown ids are ignored. A damaged file keeps the championships read
// before the damage, and the file itself is copied aside before a save writes over it.
//
// Ownership: the list owns its championships; the data manager is borrowed.
// Threads: the data manager's module thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "datamodel/Data.h"
#include "platform/Types.h"
#include "server/datamanager/DMRecordList.h"

class CDMChampionship;
class CKXBuffer;
class CMessage;

class CDMChampionshipList {
public:
    static constexpr const char* kFileName = "Championships.data";
    static constexpr const char* kWarningName = "Championships";

    explicit CDMChampionshipList(CDMListServices& dataManager);
    virtual ~CDMChampionshipList();
    CDMChampionshipList(const CDMChampionshipList&) = delete;
    CDMChampionshipList& operator=(const CDMChampionshipList&) = delete;

    void RemoveAllChampionships();
    void Load();
    // Writes the whole file; with `changedOnly` only when its bytes differ from the file's.
    void Save(int changedOnly);
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddChampionship(CMessage& message);
    std::unique_ptr<CMessage> OnModifyChampionship(CMessage& message);
    std::unique_ptr<CMessage> OnRemoveChampionship(CMessage& message);
    void ChampionshipsToMessage(CKXBuffer& message) const;
    void AddChampionshipToMap(std::unique_ptr<CDMChampionship> championship);

    CDMChampionship* Find(DWORD id) const;
    DWORD GetCount() const { return static_cast<DWORD>(m_championships.size()); }
    DWORD GetNextID() const { return m_nextId; }

private:
    CDMListServices& m_dataManager;
    DWORD m_nextId = 0;
    std::map<DWORD, std::unique_ptr<CDMChampionship>> m_championships;
    // What "Championships.data" holds (see DMSaveDirectList).
    std::string m_inDataFolder;
};
