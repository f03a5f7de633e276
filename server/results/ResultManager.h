// CResultManager: the result-manager module (module type 5, "Result Manager") of the timing
// server, the server end for every program that wants results. It keeps a mirror of the whole
// data model connected to the data manager (type 4) like any other client of it; in that mirror
// every track, event, run and merge is an object of the result manager's own kind (CRMTrack,
// CRMEvent, CRMRun, CRMMerge), which relays every change of the data manager to the clients.
//
// Clients. A module connects with code 0 and a DWORD: nonzero makes it a full client (the
// consoles send 1), 0 a light client (the datafeed, the feed plug-in); a second connect is
// ignored and the client keeps its first class. The connect is answered (code 0, DWORD the data
// manager's computer address) at once while the mirror is complete; a client that connects
// before that gets the same message when the mirror completes (full clients first). Get-all
// (2) answers the data set in one message: the full form, or for a light client the light form,
// in which competitors, ranges, announcements, merge rows, translations and championships are
// empty lists. Clients leave with code 1 or when their module stops; they lose their
// subscriptions everywhere then.
//
// Who may do what. Only registered clients are served: get-all, lap-row and view messages of a
// sender that never connected are dropped. Data edits (every code the module does not handle
// itself, forwarded to the data manager with the result manager as sender), the lap-row writes
// (new and modified lap rows) and simulated passings are taken from full clients only; a light
// client's are dropped. A client's 1 is its leaving and is not forwarded, and neither are the
// passing subscription codes 112 and 115: the data manager would take them as the result
// manager's own. Messages of type 5 come only from the module's own queue (the merge
// continuation); those of another process are dropped.
//
// The data manager lost (or stopped) while the mirror was complete: every client gets code 1 and
// is dropped, every view is deleted, the mirror empties and connects again. A change of the
// custom field definitions does the same to the clients and views but leaves the mirror serving,
// so the clients' new connects are answered at once.
//
// The decision table is loaded from "Config/Matrix.data" at the start; a timer of 200 ms drives
// every run that is not deleted, then the data root's timer subject. The module logs to
// "Log/ResultManager<date>.log".
//
// Ownership: the module container owns the module; the module owns its data link (and through it
// the mirror), the view generator, the decision table and both client lists.
// Threads: every operation on the module's container thread; no locks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "datamodel/Data.h"
#include "datamodel/Subjects.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "server/results/RMServices.h"

class CClient;
class CClientList;
class CKXBuffer;
class CRMDataComm;
class CTheMatrix;
class CViewGenerator;

inline constexpr WORD kResultManagerModuleType = 5;

class CResultManager : public CBaseModule,
                       public CDataCallback,
                       public CTxTranslationsObserver,
                       public CChampionshipsObserver,
                       public CRMServices {
public:
    static constexpr int kTimerIntervalMs = static_cast<int>(kResultTimerInterval.count());
    static constexpr const char* kMatrixFile = "Matrix.data";

    // Makes the data link of the mirror, with the module as services and callback.
    using DataCommFactory = std::function<std::unique_ptr<CRMDataComm>(CRMServices&, CDataCallback*)>;

    // The mirror made of CRMTrack, CRMEvent, CRMRun and CRMMerge objects.
    CResultManager();
    // The mirror made by `makeDataComm` (live objects of other kinds).
    explicit CResultManager(const DataCommFactory& makeDataComm);
    ~CResultManager() override;

    static CBaseModule* Create();

    // ---- the module ----
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnInitialize() override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    void OnTimer() override;
    // Code 1 to every full client, then every light client; both lists end empty.
    void DisconnectAllClients() override;

    // ---- CRMServices ----
    void BroadcastMessage(const CMessage& message, int onlyFull) override;
    CBaseModule* GetModule() override { return this; }

    // ---- the data root's callback ----
    void OnConnect() override {}
    void OnDisconnect() override;
    void OnAllData() override;
    void OnInitializeTrack(CTrack* /*track*/) override {}
    void OnAllTracks() override {}
    void OnInitializeEvent(Cevent* /*event*/) override {}
    void OnAllEvents() override {}
    void OnInitializeRun(CRun* run) override;
    void OnAllRuns() override {}
    void OnInitializeMerge(CMerge* /*merge*/) override {}
    void OnAllMerges() override {}
    void OnAddField(int listNumber, CBaseField* field) override;
    void OnModifyField(int listNumber, CBaseField* field) override;
    void OnRemoveField(int listNumber, CBaseField* field) override;
    void OnBackupCreated() override;

    // ---- translations and championships of the mirror, relayed to the full clients ----
    void OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) override;
    void OnNotify(ENotifyKind kind, CBaseChampionship* championship) override;

    CData* GetData() const;
    CTheMatrix& GetTheMatrix() const { return *m_matrix; }
    CViewGenerator& GetViewGenerator() const { return *m_viewGenerator; }
    CClientList& GetFullClients() const { return *m_fullClients; }
    CClientList& GetLightClients() const { return *m_lightClients; }
    // 1 while the mirror holds the complete data set.
    int GetAllDataFlag() const { return m_allData; }

protected:
    std::unique_ptr<CMessage> ProcessClientMessage(CMessage& message);
    void ProcessInternalMessage(CMessage& message);
    // The client with the sender's address, searched among the full clients first; null when the
    // sender never connected.
    CClient* FindClient(const CMessage& message);
    bool IsFullClient(const CMessage& message);
    // A copy of the client's body, with its code, to the data manager the mirror is connected to.
    void ForwardToDataManager(CMessage& message);
    std::unique_ptr<CMessage> OnRequestConnect(CMessage& message);
    std::unique_ptr<CMessage> OnGetAll(CMessage& message);
    void OnContinueMerge(CMessage& message);
    // Hands a lap-row message to the run it names.
    void OnLapRowMessage(CMessage& message);
    // The client of that address leaves: its entries in both lists, its view connections and its
    // lap-row subscriptions go.
    void DropClient(WORD moduleType, DWORD processId, DWORD computerAddress);

private:
    // The custom fields changed: views go, clients reconnect for the new definitions.
    void OnFieldsChanged();
    // Code 0 with the data manager's computer address.
    std::unique_ptr<CMessage> ConnectMessage(const CMessage* request) const;
    bool IsOwnProcess(const CMessage& message) const;
    void Log(const std::string& text);

    std::unique_ptr<CRMDataComm> m_dataComm;
    std::unique_ptr<CTheMatrix> m_matrix;
    std::unique_ptr<CViewGenerator> m_viewGenerator;
    std::unique_ptr<CClientList> m_fullClients;
    std::unique_ptr<CClientList> m_lightClients;
    int m_allData = 0;
    bool m_logOpen = false;
};

// The record through which the server registers the module: any package, type 5, "Result
// Manager", version 3.1.563.
ModuleInformation ResultManagerModuleInformation();
