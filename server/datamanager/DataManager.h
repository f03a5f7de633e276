// CDataManager: the data-manager module (module type 4, "Data Manager") of the timing server, the
// one stored copy of the race data. It keeps its files in "Data" below the program folder (with
// "Backup" inside for what could not be written there), its log "DataManager" in "Log", answers
// the data messages of its subscribers, sends every accepted change to them, and saves what
// changed every 30 seconds and everything once more when it is destroyed.
//
// Who may speak to it: data messages are admitted only from modules of the server's own process
// (the result manager's mirror, the decoder manager, modules the server hosts); those of any other
// process are dropped with a log line, unless the setting "AcceptRemoteModules" (section
// "DataManager" of "Config/Server.ini") is 1. From the decoder manager only the passing codes 113,
// 116 and 117 are taken.
//
// Subscribers: a module subscribes with code 0 (answered with an empty 0 the first time only),
// leaves with code 1 or when the kernel reports that it vanished.
//
// Ownership: the module container owns the module; the module owns its subscriber list and its
// stored lists. Threads: every operation on the module's container thread; no locks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/DMServices.h"

class CClientList;
class CDMPassingList;
class CDMPassingStore;
class CDMTrackList;
class CDMChampionshipList;
class CDMTxTranslationList;
class CKXBuffer;

inline constexpr WORD kDataManagerModuleType = 4;
inline constexpr WORD kDecoderManagerModuleType = 3;

class CDataManager : public CBaseModule, public CDMListServices {
public:
    // Data message codes the module itself handles.
    enum : WORD {
        kConnect = 0,
        kDisconnect = 1,
        kGetAllData = 2,
        kAllPassings = 112,
        kNewPassings = 113,
        kModifiedPassings = 114,
        kLastPassingID = 116,
        kPassingSessionKey = 117,
    };
    static constexpr int kSaveIntervalMs = 30000;
    // The most passings one range answer carries: the newest of a longer range.
    static constexpr DWORD kMaxRangePassings = 50000;
    static constexpr const char* kSettingsSection = "DataManager";
    static constexpr const char* kAcceptRemoteKey = "AcceptRemoteModules";

    CDataManager();
    // The final save, then the lists and the log.
    ~CDataManager() override;

    static CBaseModule* Create();

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnInitialize() override;
    void DisconnectAllClients() override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    void OnTimer() override;

    // CDMServices: a copy to every subscriber; the caller keeps `message`.
    void BroadcastMessage(const CMessage& message) override;
    // The same, skipping the sender of `request`.
    void BroadcastMessageExcept(const CMessage& message, const CMessage& request) override;
    // One line with the time of day in the module's log.
    void WriteLog(const std::string& text) override;

    std::filesystem::path GetDataFolder() const override { return m_dataFolder; }
    std::filesystem::path GetBackupFolder() const override { return m_backupFolder; }
    // The number of stored passings.
    DWORD GetPassingCount() const;
    // Appends the stored records from `first` to `last` to `block`; returns their number.
    DWORD ReadPassings(DWORD first, DWORD last, CKXBuffer& block);

    // A data file could not be written (`write` 1: its data went to the backup folder) or opened
    // (`write` 0). Never blocks the module's thread: a log line, and a line on the server's error
    // output for whoever watches it.
    void ShowWarning(const std::filesystem::path& path, const std::string& kind, int write) override;
    // A data file that its owner may not write gets the owner's write bit back (nothing else
    // changes), with a log line.
    void CheckFilePermissions(const std::filesystem::path& path) override;
    // Deletes the events that use a deleted track. The events are not kept here yet, so there is
    // nothing to delete.
    void DeleteEvents(DWORD trackId) override;

    // Saves the lists that changed since their last save.
    void SaveData();

    CDMTrackList& GetTrackList() const { return *m_trackList; }

private:
    // True when the sender is a module of this process (or remote modules are accepted).
    bool IsAdmitted(const CMessage& message) const;
    std::unique_ptr<CMessage> ProcessDataMessage(CMessage& message);
    std::unique_ptr<CMessage> ConnectToDataManager(CMessage& message);
    void DisconnectFromDataManager(CMessage& message);
    void LoadData();
    // Saves every list; with `changedOnly` only those that changed.
    void SaveLists(int changedOnly);
    std::unique_ptr<CMessage> OnAllPassingsMessage(CMessage& message);
    // Field messages 16, 17, 18: the kind first; a change that realigned the records' values is
    // followed by the whole list of that kind.
    void ProcessFieldMessage(CMessage& message);

    std::filesystem::path m_dataFolder;
    std::filesystem::path m_backupFolder;
    bool m_acceptRemote = false;
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CDMPassingList> m_passings;
    std::unique_ptr<CDMPassingStore> m_passingStore;
    std::unique_ptr<CDMTrackList> m_trackList;
    std::unique_ptr<CDMTxTranslationList> m_txTranslationList;
    std::unique_ptr<CDMChampionshipList> m_championshipList;
    // Set once the lists were loaded: before that there is nothing of theirs to save.
    bool m_loaded = false;
    bool m_logOpen = false;
};

// The record through which the server registers the module: any package, type 4, "Data Manager".
ModuleInformation DataManagerModuleInformation();
