/*
 * Serves results to connected programs out of a mirror of the data model. Incoming messages enter
 * through ProcessMessage, which splits them by the sender's module type: those of the data manager
 * feed the mirror, while a client's pass the connection and client-class checks before they are
 * answered, handed to a view or a run, or sent on to the data manager. In the other direction the
 * mirror calls back into this class, which informs or drops the clients in its two lists. The flag
 * m_allData links both directions: it decides whether a connect is answered at once or waits for
 * OnAllData.
 */
#include "server/results/ResultManager.h"

#include <vector>

#include <fmt/format.h>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/DataCodes.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"
#include "platform/BuildVersion.h"
#include "server/clientlist/ClientList.h"
#include "server/results/RMDataComm.h"
#include "server/results/RMMerge.h"
#include "server/results/RMMessage.h"
#include "server/results/RMRun.h"
#include "server/results/TheMatrix.h"
#include "server/results/ViewGenerator.h"

namespace {

constexpr const char* kLogName = "ResultManager";
constexpr WORD kDataManagerType = 4;
// The connect parameter with which the mirror subscribes to the data manager: everything.
constexpr int kFullSubscription = 1;

// A closed range test, so the lap-row codes must stay numbered without foreign codes between the
// two bounds. A lap-row code outside them would fall through ProcessClientMessage and be forwarded
// to the data manager as a data edit.
bool IsLapRowCode(WORD code) {
    return code >= RMMessage::kLapViewAttach && code <= RMMessage::kSimulationPassing;
}

// Also a closed range. ProcessClientMessage tests it before the lap-row range and asks only for a
// connected sender, so light clients may use views too.
bool IsViewCode(WORD code) {
    return code >= RMMessage::kViewList && code <= RMMessage::kViewDisconnect;
}

// Lap-row messages that change the run's timing record rather than subscribe to it.
bool IsLapRowWrite(WORD code) {
    // The codes listed here must also lie inside the range of IsLapRowCode, because
    // ProcessClientMessage asks this question only within that branch.
    return code == RMMessage::kLapRowAdd || code == RMMessage::kLapRowsModify ||
           code == RMMessage::kSimulationPassing;
}

// A translation or championship added, modified or removed (a notification of all sends
// nothing) to the full clients, with the codes `addCode`, `addCode` + 1, `addCode` + 2: the
// record, or for a removal only its key.
template <class WriteRecord, class WriteKey>
void RelayListChange(CRMServices& services, ENotifyKind kind, WORD addCode, WriteRecord writeRecord,
                     WriteKey writeKey) {
    if (kind == ENotifyKind::All)
        return;
    // The distance of `kind` from Add selects the code: Add itself gives `addCode` + 0, and
    // Remove, two places further, gives `addCode` + 2. The enumerators must therefore keep the
    // same order and spacing as the message codes.
    services.Broadcast(
        static_cast<WORD>(addCode + static_cast<int>(kind) - static_cast<int>(ENotifyKind::Add)),
        kToFullClients, [&](CKXBuffer& body) {
            if (kind == ENotifyKind::Remove)
                writeKey(body);
            else
                writeRecord(body);
        });
}

std::string Sender(const CMessage& message) {
    return fmt::format("module type {} of process {}", message.GetSourceType(), message.GetSourceProcess());
}

}  // namespace

ModuleInformation ResultManagerModuleInformation() {
    return MakeModuleInformation(0, kResultManagerModuleType, "Result Manager", kBuildVersion, kBuildVersion,
                                 0, &CResultManager::Create);
}

CBaseModule* CResultManager::Create() {
    return new CResultManager;
}

CResultManager::CResultManager()
    : CResultManager([](CRMServices& services, CDataCallback* callback) {
          return std::make_unique<CRMDataComm>(services, callback);
      }) {}

// The data link comes first because the observers and the view generator need the mirror it holds.
// While `makeDataComm` runs, the decision table, the view generator and both client lists are
// still null, and GetData() has no link to go through, so the factory must not cause a callback
// that uses them.
CResultManager::CResultManager(const DataCommFactory& makeDataComm) {
    QRV_TRY {
        m_dataComm = makeDataComm(*this, this);
        CData* data = m_dataComm->GetData();
        CTxTranslationsObserver::Attach(data);
        CChampionshipsObserver::Attach(data);
        m_matrix = std::make_unique<CTheMatrix>();
        m_viewGenerator = std::make_unique<CViewGenerator>(this, data);
        m_fullClients = std::make_unique<CClientList>(this);
        m_lightClients = std::make_unique<CClientList>(this);
    }
    QRV_CATCH("CResultManager::CResultManager()")
}

CResultManager::~CResultManager() {
    // The views read the mirror and the mirror's runs point at the decision table: views first,
    // then the table, then the mirror.
    m_viewGenerator.reset();
    m_matrix.reset();
    m_dataComm.reset();
    // BroadcastMessage dereferences both lists, so they are released only after the views and the
    // mirror, which were given this module to send through.
    m_fullClients.reset();
    m_lightClients.reset();
    if (m_logOpen)
        CloseLog(kLogName);
}

// Goes through m_dataComm unchecked: valid from the moment the constructor has stored the link
// until the destructor releases it.
CData* CResultManager::GetData() const {
    return m_dataComm->GetData();
}

// Text is dropped while the log is not open, so callers need no check of their own.
void CResultManager::Log(const std::string& text) {
    QRV_TRY {
        if (m_logOpen)
            WriteLog(text, 1);
    }
    QRV_CATCH("CResultManager::Log()")
}

// A process id is unique on one computer only, so the address is compared as well: a remote
// process that happens to have the same id is not taken for this one. Address 0 counts as this
// computer. Without a program package the answer is false, and ProcessMessage then drops the
// message.
bool CResultManager::IsOwnProcess(const CMessage& message) const {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return false;
        const DWORD computer = message.GetSourceComputer();
        return message.GetSourceProcess() == package->GetProcessId() &&
               (computer == 0 || computer == package->GetLocalAddress());
    }
    QRV_CATCH("CResultManager::IsOwnProcess()")
}

// ---- start, timer, modules ----

void CResultManager::OnInitialize() {
    // The log opens first so that the later steps can write to it. RedPill fills the table object
    // made in the constructor, whose address OnInitializeRun hands to the runs; replacing the
    // object instead of loading into it would leave those runs with a stale pointer.
    QRV_TRY {
        m_logOpen = OpenLog(kLogName, 0) != 0;
        GetData()->OnInitialize(kDataManagerType, kFullSubscription);
        m_matrix->RedPill(CProgramContext::GetProgramFolder() / "Config" / kMatrixFile);
        SetTimerInterval(kTimerIntervalMs);
    }
    QRV_CATCH("CResultManager::OnInitialize()")
}

void CResultManager::OnTimer() {
    // Each id is looked up again just before use, since the work of one run may have removed
    // another; the cast of a null result is null and the id is skipped. The root's timer subject
    // follows last, when the runs have done their work for this tick.
    QRV_TRY {
        // The ids first: a run's work must not walk the map it might change.
        std::vector<DWORD> runs;
        for (const auto& [id, run] : GetData()->GetRuns().GetMap())
            if (!run->IsDeleted())
                runs.push_back(id);
        for (DWORD id : runs)
            if (auto* run = dynamic_cast<CRMRun*>(GetData()->GetRuns().Find(id)))
                run->OnTimer();
        GetData()->TimerNotify();
    }
    QRV_CATCH("CResultManager::OnTimer()")
}

void CResultManager::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    // The mirror is told of every change, because the module concerned may be the data manager
    // itself. Only a stop goes on to DropClient, and it does so for any module type, whether or
    // not the module was ever a client.
    QRV_TRY {
        GetData()->OnModifyModule(moduleType, processId, computerAddress, running);
        if (running != 0)
            return;
        DropClient(moduleType, processId, computerAddress);
    }
    QRV_CATCH("CResultManager::OnModifyModule()")
}

void CResultManager::DropClient(WORD moduleType, DWORD processId, DWORD computerAddress) {
    // Unlike OnTimer this visits deleted runs as well, since a client may still hold a lap-row
    // subscription there. The ids are copied first so that the map is not being walked while the
    // runs do their work.
    QRV_TRY {
        m_fullClients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
        m_lightClients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
        m_viewGenerator->ClientDisconnect(moduleType, processId, computerAddress, -1);
        std::vector<DWORD> runs;
        for (const auto& entry : GetData()->GetRuns().GetMap())
            runs.push_back(entry.first);
        for (DWORD id : runs)
            if (auto* run = dynamic_cast<CRMRun*>(GetData()->GetRuns().Find(id)))
                run->OnModifyModule(moduleType, processId, computerAddress);
    }
    QRV_CATCH("CResultManager::DropClient()")
}

// ---- clients ----

void CResultManager::BroadcastMessage(const CMessage& message, int onlyFull) {
    // Zero in `onlyFull` reaches both lists; any other value stops after the full clients.
    QRV_TRY {
        m_fullClients->BroadcastMessage(message, 0, 0, 0);
        if (onlyFull == 0)
            m_lightClients->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CResultManager::BroadcastMessage()")
}

// m_allData is left alone here. OnDisconnect clears it beforehand, so returning clients have to
// wait; OnFieldsChanged does not, so they are answered straight away if the mirror is complete.
void CResultManager::DisconnectAllClients() {
    QRV_TRY {
        const CMessage disconnect(DataMessage::kDisconnect, 0, 0, 0);
        for (CClientList* list : {m_fullClients.get(), m_lightClients.get()}) {
            // The message has to go out before the list is emptied, as the list supplies the
            // addresses.
            list->BroadcastMessage(disconnect, 0, 0, 0);
            list->DeleteAllClients();
        }
    }
    QRV_CATCH("CResultManager::DisconnectAllClients()")
}

CClient* CResultManager::FindClient(const CMessage& message) {
    QRV_TRY {
        if (CClient* client = m_fullClients->FindClient(message, 0, 0, 0))
            return client;
        return m_lightClients->FindClient(message, 0, 0, 0);
    }
    QRV_CATCH("CResultManager::FindClient()")
}

// False also for a sender that is not connected at all, so it proves a light client only after
// FindClient has succeeded.
bool CResultManager::IsFullClient(const CMessage& message) {
    QRV_TRY {
        return m_fullClients->FindClient(message, 0, 0, 0) != nullptr;
    }
    QRV_CATCH("CResultManager::IsFullClient()")
}

// ---- messages ----

std::unique_ptr<CMessage> CResultManager::ProcessMessage(CMessage& message) {
    // The returned message is the reply, and null means there is none. Only the client branch can
    // produce one.
    QRV_TRY {
        switch (message.GetSourceType()) {
            case kDataManagerType:
                m_dataComm->ProcessMessage(message);
                return nullptr;
            case kResultManagerModuleType:
                // The own queue only: another server's result manager is no client and posts nothing
                // here.
                if (IsOwnProcess(message))
                    ProcessInternalMessage(message);
                else
                    Log(fmt::format("Message {} of {} dropped.", message.GetCode(), Sender(message)));
                return nullptr;
            // Any other module type counts as a possible client; whether it has connected is
            // checked in the next step.
            default:
                return ProcessClientMessage(message);
        }
    }
    QRV_CATCH("CResultManager::ProcessMessage()")
}

std::unique_ptr<CMessage> CResultManager::ProcessClientMessage(CMessage& message) {
    // The order of the tests matters. Connect is handled before the lookup because its sender is
    // not registered yet, and everything after the lookup can rely on a known client. View and
    // lap-row codes are taken out before the switch, so that what is left at the end can only be a
    // data edit.
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code == DataMessage::kConnect)
            return OnRequestConnect(message);
        if (FindClient(message) == nullptr) {
            Log(fmt::format("Message {} of {} dropped: not connected.", code, Sender(message)));
            return nullptr;
        }
        const bool full = IsFullClient(message);
        if (IsViewCode(code))
            return m_viewGenerator->ProcessMessage(message);
        if (IsLapRowCode(code)) {
            // Light clients may subscribe to lap rows but not change them, so only the write codes
            // are held back here.
            if (IsLapRowWrite(code) && !full)
                Log(fmt::format("Lap-row message {} of light client {} dropped.", code, Sender(message)));
            else
                OnLapRowMessage(message);
            return nullptr;
        }
        switch (code) {
            case DataMessage::kGetAll:
                return OnGetAll(message);
            // A leaving client gets the same cleanup as a stopped module, so no view or run keeps
            // an entry for it.
            case DataMessage::kDisconnect:
                DropClient(message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer());
                return nullptr;
            case DataMessage::kPassingsAll:
            case DataMessage::kPassingsStop:
                // These would start or end the result manager's own subscription to a run's passings.
                Log(fmt::format("Passing subscription message {} of {} dropped.", code, Sender(message)));
                return nullptr;
            // Any code not named above leaves the switch and is forwarded, provided that the
            // sender is a full client.
            default:
                break;
        }
        if (!full) {
            Log(fmt::format("Data message {} of light client {} dropped.", code, Sender(message)));
            return nullptr;
        }
        ForwardToDataManager(message);
        return nullptr;
    }
    QRV_CATCH("CResultManager::ProcessClientMessage()")
}

void CResultManager::ProcessInternalMessage(CMessage& message) {
    // Any other code in the own queue is ignored without a log line.
    QRV_TRY {
        if (message.GetCode() == RMMessage::kContinueMerge)
            OnContinueMerge(message);
    }
    QRV_CATCH("CResultManager::ProcessInternalMessage()")
}

void CResultManager::OnContinueMerge(CMessage& message) {
    // Reading the id moves the read position, so the merge finds the rest of the body next. A
    // merge that has gone while the message waited in the queue, or one that is not a CRMMerge, is
    // skipped.
    QRV_TRY {
        DWORD mergeId = 0;
        message >> mergeId;
        if (auto* merge = dynamic_cast<CRMMerge*>(GetData()->GetMerges().Find(mergeId)))
            merge->OnContinueMerge(message);
    }
    QRV_CATCH("CResultManager::OnContinueMerge()")
}

void CResultManager::OnLapRowMessage(CMessage& message) {
    // As with merges, the run id is consumed here and the run reads on from there. A run that is
    // not found, or is of another kind, drops the message silently.
    QRV_TRY {
        DWORD runId = 0;
        message >> runId;
        if (auto* run = dynamic_cast<CRMRun*>(GetData()->GetRuns().Find(runId)))
            run->ProcessLapRowMessage(message);
    }
    QRV_CATCH("CResultManager::OnLapRowMessage()")
}

void CResultManager::ForwardToDataManager(CMessage& message) {
    // Both conditions are needed to know where to send: the connected module must be a data
    // manager, and it must have a computer address. The copy is addressed to it at construction
    // and then takes over the client's message by assignment.
    QRV_TRY {
        if (GetConnectedType() != kDataManagerType || GetConnectedComputer() == kNoModuleComputer) {
            Log(fmt::format("Data message {} of {} dropped: no data manager.", message.GetCode(),
                            Sender(message)));
            // The edit is not kept for later: once the connection is back, the client has to send
            // it again.
            return;
        }
        auto forward = std::make_unique<CMessage>(message.GetCode(), GetConnectedType(),
                                                  GetConnectedProcess(), GetConnectedComputer());
        *forward = message;
        Send(std::move(forward));
    }
    QRV_CATCH("CResultManager::ForwardToDataManager()")
}

// With a `request` the message is built as the answer to its sender; with null it has no address
// of its own and serves as the broadcast of OnAllData.
std::unique_ptr<CMessage> CResultManager::ConnectMessage(const CMessage* request) const {
    QRV_TRY {
        auto message = request != nullptr ? std::make_unique<CMessage>(DataMessage::kConnect, *request)
                                          : std::make_unique<CMessage>(DataMessage::kConnect, 0, 0, 0);
        *message << GetConnectedComputer();
        return message;
    }
    QRV_CATCH("CResultManager::ConnectMessage()")
}

std::unique_ptr<CMessage> CResultManager::OnRequestConnect(CMessage& message) {
    // A repeated connect ends before AddClient even when its parameter differs. Otherwise one
    // module could stand in both lists and receive every broadcast to both twice.
    QRV_TRY {
        DWORD parameter = 0;
        message >> parameter;
        if (FindClient(message) != nullptr)
            return nullptr;
        (parameter != 0 ? m_fullClients : m_lightClients)->AddClient(message, 0, 0, 0);
        if (m_allData == 1)
            return ConnectMessage(&message);
        return nullptr;
    }
    QRV_CATCH("CResultManager::OnRequestConnect()")
}

std::unique_ptr<CMessage> CResultManager::OnGetAll(CMessage& message) {
    // The body is read in sequence, so its layout must be the same for both client classes: each
    // list starts with its count, and a list withheld from a light client is written as a count of
    // 0 rather than left out. ProcessClientMessage has already established that the sender is
    // connected, so not being in the light list means full.
    QRV_TRY {
        const bool full = m_lightClients->FindClient(message, 0, 0, 0) == nullptr;
        CData& data = *GetData();
        auto reply = std::make_unique<CMessage>(DataMessage::kGetAll, message);
        CKXBuffer& body = *reply;
        const DWORD none = 0;
        data.AllFieldsToMessage(body);

        body << static_cast<DWORD>(data.GetTracks().GetCount());
        for (const auto& [id, track] : data.GetTracks().GetMap()) {
            track->TrackToMessage(body);
            track->TimelinesToMessage(body);
            track->SectionsToMessage(body);
            track->TrackRecordsToMessage(body);
        }

        body << static_cast<DWORD>(data.GetEvents().GetCount());
        for (const auto& [id, event] : data.GetEvents().GetMap()) {
            event->EventToMessage(body);
            // An event may have no competitor container; a full client then gets an empty list as
            // well.
            if (full && event->GetCompetitorContainer() != nullptr)
                event->GetCompetitorContainer()->ContainerToMessage(body);
            else
                body << none;
        }

        body << static_cast<DWORD>(data.GetRuns().GetCount());
        for (const auto& [id, run] : data.GetRuns().GetMap()) {
            // Deleted runs are written too. Skipping one would make the entries fewer than the
            // count sent ahead of them, and the reader would take the following bytes for the
            // wrong list.
            run->RunToMessage(body);
            if (full) {
                run->RangesToMessage(body);
                run->GetCompetitorContainer()->ContainerToMessage(body);
                run->GetAnnouncementContainer()->ContainerToMessage(body);
            } else {
                // Stands in for ranges, competitors and announcements, in this order.
                body << none << none << none;
            }
        }

        body << static_cast<DWORD>(data.GetMerges().GetCount());
        for (const auto& [id, merge] : data.GetMerges().GetMap()) {
            merge->MergeToMessage(body);
            if (full) {
                merge->MergeRowsToMessage(body);
                merge->GetAnnouncementContainer()->ContainerToMessage(body);
            } else {
                // Stands in for the merge rows and the announcements.
                body << none << none;
            }
        }

        if (full) {
            body << static_cast<DWORD>(data.GetTxTranslations().GetCount());
            for (const auto& [id, translation] : data.GetTxTranslations().GetMap())
                translation->TxTranslationToMessage(body);
            body << static_cast<DWORD>(data.GetChampionships().GetCount());
            for (const auto& [id, championship] : data.GetChampionships().GetMap())
                championship->ChampionshipToMessage(body);
        } else {
            body << none << none;
        }
        return reply;
    }
    QRV_CATCH("CResultManager::OnGetAll()")
}

// ---- the data root's callback ----

void CResultManager::OnAllData() {
    // The clients listed now are those that connected while m_allData was 0, as OnDisconnect
    // empties both lists when it clears the flag. One message does for all of them because its
    // body does not depend on the client.
    QRV_TRY {
        std::unique_ptr<CMessage> connect = ConnectMessage(nullptr);
        m_fullClients->BroadcastMessage(*connect, 0, 0, 0);
        m_lightClients->BroadcastMessage(*connect, 0, 0, 0);
        m_allData = 1;
    }
    QRV_CATCH("CResultManager::OnAllData()")
}

void CResultManager::OnDisconnect() {
    QRV_TRY {
        // Clients that connected while the mirror was loading stay: they are answered when it is
        // complete again.
        if (m_allData == 1) {
            // From here on OnRequestConnect only registers a returning client and leaves the
            // answer to OnAllData.
            m_allData = 0;
            DisconnectAllClients();
        }
        m_viewGenerator->ClearData();
    }
    QRV_CATCH("CResultManager::OnDisconnect()")
}

void CResultManager::OnInitializeRun(CRun* run) {
    // The run borrows the table, which stays the module's. A run of another kind, made through a
    // different factory, gets none.
    QRV_TRY {
        if (auto* resultRun = dynamic_cast<CRMRun*>(run))
            resultRun->SetTheMatrix(m_matrix.get());
    }
    QRV_CATCH("CResultManager::OnInitializeRun()")
}

void CResultManager::OnFieldsChanged() {
    // Clients receive the field definitions at the head of the get-all reply, so they must connect
    // and fetch everything anew.
    QRV_TRY {
        m_viewGenerator->ClearData();
        DisconnectAllClients();
    }
    QRV_CATCH("CResultManager::OnFieldsChanged()")
}

// Which field changed does not matter: every change of definitions makes the clients start over.
void CResultManager::OnAddField(int /*listNumber*/, CBaseField* /*field*/) {
    QRV_TRY {
        OnFieldsChanged();
    }
    QRV_CATCH("CResultManager::OnAddField()")
}

void CResultManager::OnModifyField(int /*listNumber*/, CBaseField* /*field*/) {
    QRV_TRY {
        OnFieldsChanged();
    }
    QRV_CATCH("CResultManager::OnModifyField()")
}

void CResultManager::OnRemoveField(int /*listNumber*/, CBaseField* /*field*/) {
    QRV_TRY {
        OnFieldsChanged();
    }
    QRV_CATCH("CResultManager::OnRemoveField()")
}

void CResultManager::OnBackupCreated() {
    QRV_TRY {
        BroadcastMessage(CMessage(DataMessage::kBackup, 0, 0, 0), kToFullClients);
    }
    QRV_CATCH("CResultManager::OnBackupCreated()")
}

// ---- translations and championships ----

void CResultManager::OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) {
    // The removal carries the transponder as its key. `translation` is read only inside the two
    // writers, which are not used for a notification of all.
    QRV_TRY {
        RelayListChange(
            *this, kind, DataMessage::kTxTranslationAdd,
            [&](CKXBuffer& body) { translation->TxTranslationToMessage(body); },
            [&](CKXBuffer& body) { body << translation->GetTransponder(); });
    }
    QRV_CATCH("CResultManager::OnNotify()")
}

// Works as for translations, with the championship's ID as the key of a removal.
void CResultManager::OnNotify(ENotifyKind kind, CBaseChampionship* championship) {
    QRV_TRY {
        RelayListChange(
            *this, kind, DataMessage::kChampionshipAdd,
            [&](CKXBuffer& body) { championship->ChampionshipToMessage(body); },
            [&](CKXBuffer& body) { body << championship->GetID(); });
    }
    QRV_CATCH("CResultManager::OnNotify()")
}
