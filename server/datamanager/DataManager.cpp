#include "server/datamanager/DataManager.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "server/clientlist/ClientList.h"
#include "server/datamanager/DMChampionshipList.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMPassingStore.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DMTrackList.h"
#include "server/datamanager/DMTxTranslationList.h"

namespace {

constexpr DWORD kVersion = 0x03010233;  // 3.1 Build 563
constexpr const char* kLogName = "DataManager";

std::filesystem::path ProgramFolderPath() {
    CPackage* package = CPackage::GetProgramPackage();
    if (package != nullptr && !package->GetProgramFolder().empty())
        return std::filesystem::path(package->GetProgramFolder());
    return platform::ProgramFolder::Get();
}

}  // namespace

ModuleInformation DataManagerModuleInformation() {
    return MakeModuleInformation(0, kDataManagerModuleType, "Data Manager", kVersion, kVersion, 0,
                                 &CDataManager::Create);
}

CBaseModule* CDataManager::Create() {
    return new CDataManager;
}

CDataManager::CDataManager() {
    QRV_TRY {
        m_clients = std::make_unique<CClientList>(this);
        m_trackList = std::make_unique<CDMTrackList>(*this);
        m_txTranslationList = std::make_unique<CDMTxTranslationList>(*this);
        m_championshipList = std::make_unique<CDMChampionshipList>(*this);
    }
    QRV_CATCH("CDataManager::CDataManager()")
}

CDataManager::~CDataManager() {
    try {
        SaveLists(0);
        m_passingStore.reset();
        m_passings.reset();
        if (m_logOpen)
            CBaseModule::WriteLog("Data saved.", 1);
        m_clients.reset();
        if (m_logOpen)
            CloseLog(kLogName);
    } catch (CQRVException* e) {
        delete e;
    } catch (...) {
    }
}

void CDataManager::OnInitialize() {
    QRV_TRY {
        m_dataFolder = ProgramFolderPath() / "Data";
        m_backupFolder = m_dataFolder / "Backup";
        std::error_code ignored;
        std::filesystem::create_directories(m_backupFolder, ignored);
        m_logOpen = OpenLog(kLogName, 0) != 0;

        CIniFile settings((ProgramFolderPath() / "Config" / "Server.ini").string());
        settings.Load();
        DWORD acceptRemote = 0;
        settings.Read(kSettingsSection, kAcceptRemoteKey, acceptRemote, 0);
        m_acceptRemote = acceptRemote == 1;

        LoadData();
        SetTimerInterval(kSaveIntervalMs);
        DisconnectAllClients();
    }
    QRV_CATCH("CDataManager::OnInitialize()")
}

void CDataManager::LoadData() {
    QRV_TRY {
        m_trackList->RemoveAllTracks();
        m_txTranslationList->RemoveAllTxTranslations();
        m_championshipList->RemoveAllChampionships();
        m_trackList->Load();
        m_txTranslationList->Load();
        m_championshipList->Load();
        m_loaded = true;
        m_passingStore.reset();
        m_passings = std::make_unique<CDMPassingList>(*this, m_dataFolder);
        CheckFilePermissions(m_dataFolder / "Passings.dat");
        CheckFilePermissions(m_dataFolder / "Passings.data");
        CheckFilePermissions(m_dataFolder / CDMPassingStore::kIdFileName);
        if (!m_passings->Open())
            ShowWarning(m_dataFolder / "Passings.data", "Passings", 0);
        m_passingStore = std::make_unique<CDMPassingStore>(*this, *m_passings, m_dataFolder, m_backupFolder);
        m_passingStore->ReadPassingIDMap();
    }
    QRV_CATCH("CDataManager::LoadData()")
}

void CDataManager::SaveData() {
    QRV_TRY {
        SaveLists(1);
    }
    QRV_CATCH("CDataManager::SaveData()")
}

void CDataManager::SaveLists(int changedOnly) {
    QRV_TRY {
        // Passings are durable as they are stored; the record lists save here.
        if (!m_loaded)
            return;
        m_trackList->SaveTracks(changedOnly);
        m_txTranslationList->Save(changedOnly);
        m_championshipList->Save(changedOnly);
    }
    QRV_CATCH("CDataManager::SaveLists()")
}

void CDataManager::DeleteEvents(DWORD) {
    QRV_TRY {
    }
    QRV_CATCH("CDataManager::DeleteEvents()")
}

void CDataManager::OnTimer() {
    QRV_TRY {
        SaveData();
    }
    QRV_CATCH("CDataManager::OnTimer()")
}

bool CDataManager::IsAdmitted(const CMessage& message) const {
    QRV_TRY {
        if (m_acceptRemote)
            return true;
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return false;
        DWORD computer = message.GetSourceComputer();
        return message.GetSourceProcess() == package->GetProcessId() &&
               (computer == 0 || computer == package->GetLocalAddress());
    }
    QRV_CATCH("CDataManager::IsAdmitted()")
}

std::unique_ptr<CMessage> CDataManager::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (!IsAdmitted(message)) {
            WriteLog(fmt::format("Data message {} of module type {} of another process dropped.",
                                 message.GetCode(), message.GetSourceType()));
            return nullptr;
        }
        if (message.GetSourceType() == kDecoderManagerModuleType) {
            WORD code = message.GetCode();
            if (code != kNewPassings && code != kLastPassingID && code != kPassingSessionKey)
                return nullptr;
        }
        return ProcessDataMessage(message);
    }
    QRV_CATCH("CDataManager::ProcessMessage()")
}

std::unique_ptr<CMessage> CDataManager::ProcessDataMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kConnect:
                return ConnectToDataManager(message);
            case kDisconnect:
                DisconnectFromDataManager(message);
                return nullptr;
            case kAllPassings:
                return OnAllPassingsMessage(message);
            case kNewPassings:
            case kModifiedPassings:
            case kLastPassingID:
            case kPassingSessionKey:
                return m_passingStore->ProcessMessage(message);
            case DataMessage::kTrackAdd:
            case DataMessage::kTrackModify:
            case kMsgAddTimeline:
            case kMsgModifyTimeline:
            case kMsgRemoveTimeline:
            case kMsgAddSection:
            case kMsgModifySection:
            case kMsgRemoveSection:
            case kMsgAddTrackRecord:
            case kMsgModifyTrackRecord:
            case kMsgRemoveTrackRecord:
                return m_trackList->ProcessMessage(message);
            case DataMessage::kFieldAdd:
            case DataMessage::kFieldRemove:
            case DataMessage::kFieldModify:
                ProcessFieldMessage(message);
                return nullptr;
            case DataMessage::kTxTranslationAdd:
            case DataMessage::kTxTranslationModify:
            case DataMessage::kTxTranslationRemove:
                return m_txTranslationList->ProcessMessage(message);
            case DataMessage::kChampionshipAdd:
            case DataMessage::kChampionshipModify:
            case DataMessage::kChampionshipRemove:
                return m_championshipList->ProcessMessage(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDataManager::ProcessDataMessage()")
}

std::unique_ptr<CMessage> CDataManager::ConnectToDataManager(CMessage& message) {
    QRV_TRY {
        if (m_clients->FindClient(message, 0, 0, 0) != nullptr)
            return nullptr;
        m_clients->AddClient(message, 0, 0, 0);
        return std::make_unique<CMessage>(kConnect, message);
    }
    QRV_CATCH("CDataManager::ConnectToDataManager()")
}

void CDataManager::DisconnectFromDataManager(CMessage& message) {
    QRV_TRY {
        m_clients->RemoveClient(message, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::DisconnectFromDataManager()")
}

void CDataManager::DisconnectAllClients() {
    QRV_TRY {
        CMessage disconnect(kDisconnect, 0, 0, 0);
        m_clients->BroadcastMessage(disconnect, 0, 0, 0);
        m_clients->DeleteAllClients();
    }
    QRV_CATCH("CDataManager::DisconnectAllClients()")
}

void CDataManager::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        if (running == 0 && moduleType != kDecoderManagerModuleType)
            m_clients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::OnModifyModule()")
}

void CDataManager::BroadcastMessage(const CMessage& message) {
    QRV_TRY {
        m_clients->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::BroadcastMessage()")
}

void CDataManager::BroadcastMessageExcept(const CMessage& message, const CMessage& request) {
    QRV_TRY {
        m_clients->BroadcastMessageExcept(message, request.GetSourceType(), request.GetSourceProcess(),
                                          request.GetSourceComputer(), 0, 0, 0);
    }
    QRV_CATCH("CDataManager::BroadcastMessageExcept()")
}

void CDataManager::WriteLog(const std::string& text) {
    QRV_TRY {
        CBaseModule::WriteLog(text, 1);
    }
    QRV_CATCH("CDataManager::WriteLog()")
}

DWORD CDataManager::GetPassingCount() const {
    QRV_TRY {
        return m_passings ? m_passings->GetNextPassingID() : 0;
    }
    QRV_CATCH("CDataManager::GetPassingCount()")
}

DWORD CDataManager::ReadPassings(DWORD first, DWORD last, CKXBuffer& block) {
    QRV_TRY {
        return m_passings ? m_passings->ReadPassings(first, last, block) : 0;
    }
    QRV_CATCH("CDataManager::ReadPassings()")
}

std::unique_ptr<CMessage> CDataManager::OnAllPassingsMessage(CMessage& message) {
    QRV_TRY {
        int runId = 0;
        message >> runId;
        // The passings of one run come from the run list, which is not kept yet.
        if (runId != -1)
            return nullptr;
        DWORD first = 0;
        DWORD last = 0;
        message >> first >> last;
        DWORD stored = GetPassingCount();
        DWORD count = 0;
        CKXGrowBuffer block(65536);
        if (stored > 0) {
            if (last > stored - 1)
                last = stored - 1;
            if (first > last)
                first = last;
            count = last - first + 1;
            if (count > kMaxRangePassings) {
                first = last - (kMaxRangePassings - 1);
                count = kMaxRangePassings;
            }
            count = ReadPassings(first, last, block);
        }
        auto reply = std::make_unique<CMessage>(kAllPassings, message);
        *reply << -1 << static_cast<int>(count);
        for (DWORD i = 0; i < count; ++i) {
            CDMPassing passing(0);
            passing.Read(block);
            passing.SetCalculatedBits();
            passing.PassingToMessage(*reply);
        }
        return reply;
    }
    QRV_CATCH("CDataManager::OnAllPassingsMessage()")
}

void CDataManager::ShowWarning(const std::filesystem::path& path, const std::string& kind, int write) {
    QRV_TRY {
        std::string line =
            write != 0 ? "Failed to write [ " + path.string() + " ]. Data is saved in backup directory."
                       : "Failed to open [ " + path.string() + " ] for writing.";
        WriteLog(line);
        std::fprintf(stderr, "TarvexServer: warning (%s): %s\n", kind.c_str(), line.c_str());
        std::fflush(stderr);
    }
    QRV_CATCH("CDataManager::ShowWarning()")
}

void CDataManager::CheckFilePermissions(const std::filesystem::path& path) {
    QRV_TRY {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            (status.st_mode & S_IWUSR) != 0)
            return;
        ::chmod(path.c_str(), (status.st_mode & 07777) | S_IWUSR);
        WriteLog("Read-only attribute on [ " + path.string() + " ] removed.");
    }
    QRV_CATCH("CDataManager::CheckFilePermissions()")
}

void CDataManager::ProcessFieldMessage(CMessage& message) {
    QRV_TRY {
        DWORD kind = 0;
        message >> kind;
        // Only the track fields are kept here so far; the other kinds are ignored.
        if (kind != 0 || m_trackList->ProcessFieldMessage(message) != 1)
            return;
        CMessage all(DataMessage::kTracksAll, 0, 0, 0);
        m_trackList->TracksToMessage(all);
        BroadcastMessage(all);
    }
    QRV_CATCH("CDataManager::ProcessFieldMessage()")
}
