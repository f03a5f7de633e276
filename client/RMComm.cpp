/*
 * Routes server messages to views and lap views and passes operations on tracks, competitors,
 * events, runs and other records to the data root, m_data. CreateView and CreateLapView fill
 * m_views (by view id) and m_lapViews (by run id); the message handlers find their target there by
 * the id in the message and ignore ids not held. The maps own the views, so ClearAll, OnDisconnect
 * and a view's disconnect message end pointers handed out earlier. Observers and clients keep
 * links to each other, so either side may go first.
 */
#include "client/RMComm.h"

#include <algorithm>

#include "client/RMData.h"
#include "client/RMLapView.h"
#include "client/RMView.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RecordIO.h"
#include "datamodel/Run.h"
#include "datamodel/ViewWire.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

// ---- CRMCommObserver ----

CRMCommObserver::CRMCommObserver() = default;

// The list is swapped out first, so nothing called from the loop can change what it runs over.
// Each client gets a run of its own: a failure with one is reported and the others are still
// detached.
CRMCommObserver::~CRMCommObserver() {
    std::vector<CRMComm*> clients;
    clients.swap(m_clients);
    for (CRMComm* client : clients)
        QRVRunOutermost(
            "CRMCommObserver::~CRMCommObserver()",
            [this, client] {
                // The client's back link goes before Detach is called, so the client's list does
                // not keep a pointer to this observer even when Detach throws.
                std::erase(client->m_linkedObservers, this);
                client->Detach(this);
            },
            ReportTo("Result-manager observer not detached"));
}

// Both links are recorded before the client is asked to attach: if that throws, the destructor
// still knows the client and detaches from it. A second attach to the same client adds no second
// link, but the request is passed on again.
void CRMCommObserver::Attach(CRMComm* client) {
    QRV_TRY {
        if (client == nullptr)
            return;
        if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end()) {
            m_clients.push_back(client);
            client->m_linkedObservers.push_back(this);
        }
        client->Attach(this);
    }
    QRV_CATCH("CRMCommObserver::Attach()")
}

// The request is passed on even when no link was recorded. That covers an observer attached
// through CRMComm::Attach directly, a way that leaves both link lists untouched.
void CRMCommObserver::Detach(CRMComm* client) {
    QRV_TRY {
        if (client == nullptr)
            return;
        if (std::erase(m_clients, client) != 0)
            std::erase(client->m_linkedObservers, this);
        client->Detach(this);
    }
    QRV_CATCH("CRMCommObserver::Detach()")
}

// Called by the client's destructor while it walks m_linkedObservers. It must change this side
// only: an erase in the client's list would invalidate that loop.
void CRMCommObserver::ForgetClient(CRMComm* client) {
    std::erase(m_clients, client);
}

// ---- CRMComm ----

CRMComm::CRMComm(CBaseModule* module) : m_module(module) {
    QRV_TRY {
        m_data = std::make_unique<CRMData>(module, this);
    }
    QRV_CATCH("CRMComm::CRMComm()")
}

// The order matters. Views and lap views were built with a pointer to the data root, so they go
// while it still exists; then the linked observers drop their pointer to this client; the data
// root goes last. A failure in ClearAll is reported and the other two steps still run.
CRMComm::~CRMComm() {
    QRVRunOutermost(
        "CRMComm::~CRMComm()", [this] { ClearAll(); }, ReportTo("Result-manager views not cleared"));
    // An observer that attached through its own Attach would otherwise detach from a freed client.
    for (CRMCommObserver* observer : m_linkedObservers)
        observer->ForgetClient(this);
    // Released here and not with the members, so the data root, which was given a pointer to this
    // client, ends while the client's other members are still there.
    m_data.reset();
}

void CRMComm::OnInitialize(int connectParameter) {
    QRV_TRY {
        m_data->OnInitialize(connectParameter);
    }
    QRV_CATCH("CRMComm::OnInitialize()")
}

// The 0 is fixed: it tells the caller nothing about what the data root made of the change.
int CRMComm::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    QRV_TRY {
        m_data->OnModifyModule(moduleType, processId, computerAddress, appeared);
        return 0;
    }
    QRV_CATCH("CRMComm::OnModifyModule()")
}

int CRMComm::IsConnected() const {
    return m_data->IsConnected();
}

// The sender is checked inside each listed case, so a view or lap message from anyone but the
// server is dropped here and does not reach the data root through the default branch.
void CRMComm::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            // The three lap codes share one handler because each message starts with the run id;
            // the handler looks at the code again to choose the lap view's method.
            case RMCommMessage::kLapViewAttach:
            case RMCommMessage::kLapRowAdd:
            case RMCommMessage::kLapRowsModify:
                if (GetBaseDataComm()->IsFromServer(message))
                    OnProcessLapRowMessage(message);
                break;
            case ViewMessage::kViewsAll:
                if (GetBaseDataComm()->IsFromServer(message))
                    OnAllViews(message);
                break;
            case ViewMessage::kViewAttach:
                if (GetBaseDataComm()->IsFromServer(message))
                    OnViewConnect(message);
                break;
            case ViewMessage::kViewDetach:
                if (GetBaseDataComm()->IsFromServer(message))
                    OnViewDisconnect(message);
                break;
            // The same pattern as the lap codes, with the view id in place of the run id.
            case ViewMessage::kRowsAll:
            case ViewMessage::kRowsAdd:
            case ViewMessage::kRowsModify:
            case ViewMessage::kRowsRemove:
                if (GetBaseDataComm()->IsFromServer(message))
                    OnProcessViewMessage(message);
                break;
            default:
                // The data root drops whatever does not come from its server.
                m_data->ProcessMessage(message);
                break;
        }
    }
    QRV_CATCH("CRMComm::ProcessMessage()")
}

// ---- observers ----

void CRMComm::Attach(CRMCommObserver* observer) {
    QRV_TRY {
        m_data->Attach(observer);
    }
    QRV_CATCH("CRMComm::Attach()")
}

void CRMComm::Detach(CRMCommObserver* observer) {
    QRV_TRY {
        m_data->Detach(observer);
    }
    QRV_CATCH("CRMComm::Detach()")
}

// ---- views and lap views ----

CRMView* CRMComm::CreateView(const std::string& name, int privateFlag, const CParameters& parameters,
                             int groupRows) {
    // A public request reuses a view only if name, parameters and group rows match and that view
    // is not private: two public requests alike in name and parameters with 0 group rows share one
    // view, a third with 5 gets another. A private request skips the search and gets a view of its
    // own each time. The id counter moves on only once the view is built, so a constructor that
    // throws uses up no id. The map owns the view; the caller borrows the pointer.
    QRV_TRY {
        if (privateFlag == 0)
            for (const auto& [id, view] : m_views)
                if (view->GetName() == name && view->CompareParameters(parameters) &&
                    view->GetPrivate() == 0 && view->GetGroupRows() == groupRows)
                    return view.get();
        const DWORD id = static_cast<DWORD>(m_nextViewId);
        auto view =
            std::make_unique<CRMView>(name, id, privateFlag, groupRows, parameters, m_data.get(), m_module);
        ++m_nextViewId;
        CRMView* created = view.get();
        m_views[id] = std::move(view);
        return created;
    }
    QRV_CATCH("CRMComm::CreateView()")
}

// The answers are joined by bitwise or, so the result is non-zero as soon as one view waits and 0
// when there are no views. Lap views are not asked.
int CRMComm::IsWaitingForData() const {
    QRV_TRY {
        int waiting = 0;
        for (const auto& [id, view] : m_views)
            waiting |= view->IsWaitingForData();
        return waiting;
    }
    QRV_CATCH("CRMComm::IsWaitingForData()")
}

// There is one lap view per run: when the run has one already, that one is returned and `option`
// is not applied to it. The answer is null for a run the data root does not find. The pointer is
// borrowed and ends with ClearAll or OnDisconnect.
CRMLapView* CRMComm::CreateLapView(DWORD runId, int option) {
    QRV_TRY {
        auto found = m_lapViews.find(runId);
        if (found != m_lapViews.end())
            return found->second.get();
        CRun* run = RunFind(runId);
        if (run == nullptr)
            return nullptr;
        auto lapView = std::make_unique<CRMLapView>(run, option, m_data.get(), m_module);
        CRMLapView* created = lapView.get();
        m_lapViews[runId] = std::move(lapView);
        return created;
    }
    QRV_CATCH("CRMComm::CreateLapView()")
}

// Null when the run has no lap view. None is created here, so CreateLapView has to come first;
// LapViewRowGetModify follows the same rule.
CRMModifyLapViewRow* CRMComm::LapViewRowGetNew(DWORD runId) {
    QRV_TRY {
        auto found = m_lapViews.find(runId);
        return found != m_lapViews.end() ? found->second->QueueNewRow() : nullptr;
    }
    QRV_CATCH("CRMComm::LapViewRowGetNew()")
}

CRMModifyLapViewRow* CRMComm::LapViewRowGetModify(DWORD runId, const CRMLapViewRow& row) {
    QRV_TRY {
        auto found = m_lapViews.find(runId);
        return found != m_lapViews.end() ? found->second->QueueModifiedRow(row) : nullptr;
    }
    QRV_CATCH("CRMComm::LapViewRowGetModify()")
}

void CRMComm::SynchronizeLapViews() {
    QRV_TRY {
        for (const auto& [runId, lapView] : m_lapViews)
            lapView->Synchronize();
    }
    QRV_CATCH("CRMComm::SynchronizeLapViews()")
}

// The data root goes first, then the lap views in ascending run id. SynchronizeSimulation is not
// among the steps.
void CRMComm::Synchronize() {
    QRV_TRY {
        m_data->Synchronize();
        SynchronizeLapViews();
    }
    QRV_CATCH("CRMComm::Synchronize()")
}

// Each map is swapped into a local one before its views are destroyed, so a call back into this
// client from a view's end meets an empty map and not one in the middle of being cleared. Unlike
// OnDisconnect, this also drops the view names, and it does not tell the lap views to clear their
// passings first.
void CRMComm::ClearAll() {
    QRV_TRY {
        m_viewNames.clear();
        std::map<DWORD, std::unique_ptr<CRMView>> views;
        views.swap(m_views);
        views.clear();
        std::map<DWORD, std::unique_ptr<CRMLapView>> lapViews;
        lapViews.swap(m_lapViews);
        lapViews.clear();
    }
    QRV_CATCH("CRMComm::ClearAll()")
}

// The lap view itself stays in the map, so pointers to it remain valid; a run without one is
// passed over.
void CRMComm::OnClearAllPassings(DWORD runId) {
    QRV_TRY {
        auto found = m_lapViews.find(runId);
        if (found != m_lapViews.end())
            found->second->OnClearAllPassings();
    }
    QRV_CATCH("CRMComm::OnClearAllPassings()")
}

// The lap views are told in one loop that their passings are gone and destroyed in a second, so
// all of them still exist while the last one is being told. A view created by an observer
// meanwhile goes into the emptied m_views and is left alone by the loops here.
void CRMComm::OnDisconnect() {
    QRV_TRY {
        // Taken out of the maps first: a view's observers hear of its end and may ask the client
        // for views again.
        std::map<DWORD, std::unique_ptr<CRMView>> views;
        views.swap(m_views);
        for (auto& [id, view] : views)
            view.reset();
        std::map<DWORD, std::unique_ptr<CRMLapView>> lapViews;
        lapViews.swap(m_lapViews);
        for (auto& [runId, lapView] : lapViews)
            lapView->OnClearAllPassings();
        for (auto& [runId, lapView] : lapViews)
            lapView.reset();
    }
    QRV_CATCH("CRMComm::OnDisconnect()")
}

// Takes the run id off the message, and the lap view's method reads on from there, so that method
// must not expect the id again. For a run without a lap view the rest of the message stays unread.
void CRMComm::OnProcessLapRowMessage(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        message >> runId;
        auto found = m_lapViews.find(runId);
        if (found == m_lapViews.end())
            return;
        switch (message.GetCode()) {
            case RMCommMessage::kLapViewAttach:
                found->second->OnAllPassings(message);
                break;
            case RMCommMessage::kLapRowAdd:
                found->second->OnAddLapRow(message);
                break;
            case RMCommMessage::kLapRowsModify:
                found->second->OnModifyLapRows(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CRMComm::OnProcessLapRowMessage()")
}

// Names are added behind those already held, in message order. The observers are told only after
// the whole list has been read, so if reading throws, none of them hears of it.
void CRMComm::OnAllViews(CMessage& message) {
    QRV_TRY {
        const DWORD count = RecordReadCountDword(message, kTextMinimumSize);
        for (DWORD i = 0; i < count; ++i) {
            std::string name;
            message >> name;
            m_viewNames.push_back(name);
        }
        m_data->ForEachObserver([this](CRMCommObserver& observer) {
            // The active run is asked for anew for each observer, after its OnAllData, so a change
            // made by that handler is seen. Without an active run the observer gets OnAllData
            // alone.
            observer.OnAllData();
            if (CRun* active = GetActiveRun())
                observer.OnActiveRunChanged(active);
        });
    }
    QRV_CATCH("CRMComm::OnAllViews()")
}

// Hands the view its structure, with the message standing just past the id. An id that is not in
// the map, such as that of a view ended by ClearAll before the server's message came, is ignored.
void CRMComm::OnViewConnect(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto found = m_views.find(id);
        if (found != m_views.end())
            found->second->MessageToViewStructure(message);
    }
    QRV_CATCH("CRMComm::OnViewConnect()")
}

// The name is read only to get to the id behind it. The view is moved out and its entry erased
// before it is destroyed at the end of the block, so an observer that answers its end with
// CreateView cannot be given the dying view.
void CRMComm::OnViewDisconnect(CMessage& message) {
    QRV_TRY {
        std::string name;
        DWORD id = 0;
        message >> name >> id;
        auto found = m_views.find(id);
        if (found == m_views.end())
            return;
        std::unique_ptr<CRMView> view = std::move(found->second);
        m_views.erase(found);
    }
    QRV_CATCH("CRMComm::OnViewDisconnect()")
}

// Works as OnProcessLapRowMessage does, keyed by view id. A new row code needs a case here as well
// as in ProcessMessage, otherwise it ends in the default branch without effect.
void CRMComm::OnProcessViewMessage(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto found = m_views.find(id);
        if (found == m_views.end())
            return;
        CRMView& view = *found->second;
        switch (message.GetCode()) {
            case ViewMessage::kRowsAll:
                view.OnAllRows(message);
                break;
            case ViewMessage::kRowsAdd:
                view.OnAddRows(message);
                break;
            case ViewMessage::kRowsModify:
                view.OnModifyRows(message);
                break;
            case ViewMessage::kRowsRemove:
                view.OnRemoveRows(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CRMComm::OnProcessViewMessage()")
}

// ---- other operations ----

CData* CRMComm::GetBaseDataComm() const {
    return m_data->GetBaseDataComm();
}

// The switch is the parameter "DriverID" of the default run and must be exactly 1; another value,
// or no default run, means false.
bool CRMComm::IsDriverIDEnabled() {
    QRV_TRY {
        CRun* defaults = GetDefaultRun();
        return defaults != nullptr && defaults->GetParameterValue("DriverID") == 1;
    }
    QRV_CATCH("CRMComm::IsDriverIDEnabled()")
}

// Finds the competitor in the owner's list that shares a transponder with the given one, which may
// come from another list. The transponders are tried in index order and the first with a holder
// decides. With 0, 1234 and 5678, where only 5678 is held, by competitor 17, the 0 is skipped,
// 1234 yields QRV_NO_ID and competitor 17 is looked up.
CBaseCompetitor* CRMComm::TransponderIn(DWORD ownerId, const CBaseCompetitor* competitor) {
    QRV_TRY {
        if (competitor == nullptr)
            return nullptr;
        for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
            const DWORD transponder = competitor->GetTransponder(i);
            // Zero counts as an empty slot; without this test it would be looked up like a real
            // number.
            if (transponder == 0)
                continue;
            // The lookup gives an id and not a pointer, hence the second call. Its answer is
            // final: the later transponders are not tried even if it is null.
            const DWORD holder = m_data->CompetitorFindOnTx(ownerId, transponder);
            if (holder != QRV_NO_ID)
                return m_data->CompetitorFind(ownerId, holder);
        }
        return nullptr;
    }
    QRV_CATCH("CRMComm::TransponderIn()")
}

// Common part of BackupCreate and BackupRestore, whose messages differ only in their code. The
// message is handed over to the module, and neither caller learns here whether the backup or
// restore succeeded.
void CRMComm::SendFolder(WORD code, const std::string& folder) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(code, m_module);
        *message << folder;
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CRMComm::SendFolder()")
}

void CRMComm::BackupCreate(const std::string& folder) {
    QRV_TRY {
        SendFolder(DataMessage::kBackup, folder);
    }
    QRV_CATCH("CRMComm::BackupCreate()")
}

void CRMComm::BackupRestore(const std::string& folder) {
    QRV_TRY {
        SendFolder(DataMessage::kRestore, folder);
    }
    QRV_CATCH("CRMComm::BackupRestore()")
}

// The queue owns the passing; the caller fills it through the borrowed pointer. Later calls do not
// move it, since the vector holds pointers, but it ends once SynchronizeSimulation has sent it.
CModifyPassing* CRMComm::SimulationGetNew() {
    QRV_TRY {
        m_simulation.push_back(std::make_unique<CModifyPassing>());
        return m_simulation.back().get();
    }
    QRV_CATCH("CRMComm::SimulationGetNew()")
}

// Without an active run the queue is kept as it is, and a later call can still send it. The run id
// is read once, so all passings sent by one call belong to the same run, even if the active run
// changes meanwhile.
void CRMComm::SynchronizeSimulation() {
    QRV_TRY {
        if (m_simulation.empty())
            return;
        CRun* active = GetActiveRun();
        if (active == nullptr)
            return;
        const DWORD runId = active->GetID();
        // A passing leaves the queue once its message is with the module, so a failure half way
        // neither repeats nor loses one at the next call.
        while (!m_simulation.empty()) {
            // Each passing travels in a message of its own, the run id first and the passing
            // behind it, in the order of the SimulationGetNew calls.
            auto message = std::make_unique<CMessage>(RMCommMessage::kSimulationPassing, m_module);
            *message << runId;
            m_simulation.front()->PassingToMessage(*message);
            m_module->Send(std::move(message));
            // Frees the passing, so the pointer SimulationGetNew gave for it must not be used any
            // more.
            m_simulation.erase(m_simulation.begin());
        }
    }
    QRV_CATCH("CRMComm::SynchronizeSimulation()")
}

// ---- the data root's operations ----

int CRMComm::TrackGetCount() {
    QRV_TRY {
        return m_data->TrackGetCount();
    }
    QRV_CATCH("CRMComm::TrackGetCount()")
}

// Like TrackGetCount above, the operations from here on hand their arguments unchanged to the data
// root and return its answer. They add no checks, so what an unknown id or a null pointer leads to
// is decided there.
CTrack* CRMComm::TrackFind(DWORD id) {
    QRV_TRY {
        return m_data->TrackFind(id);
    }
    QRV_CATCH("CRMComm::TrackFind()")
}

CTrack* CRMComm::GetDefaultTrack() {
    QRV_TRY {
        return m_data->GetDefaultTrack();
    }
    QRV_CATCH("CRMComm::GetDefaultTrack()")
}

// Starts a walk that TrackGetNext continues. The client keeps no position and TrackGetNext takes
// none, so the position lies behind the data root, and a second walk begun inside the loop of a
// first can disturb it. The event, run, merge, translation and championship walks have the same
// form.
CTrack* CRMComm::TrackGetHead() {
    QRV_TRY {
        return m_data->TrackGetHead();
    }
    QRV_CATCH("CRMComm::TrackGetHead()")
}

CTrack* CRMComm::TrackGetNext() {
    QRV_TRY {
        return m_data->TrackGetNext();
    }
    QRV_CATCH("CRMComm::TrackGetNext()")
}

CModifyTrack* CRMComm::TrackGetModify(const CTrack* track) {
    QRV_TRY {
        return m_data->TrackGetModify(track);
    }
    QRV_CATCH("CRMComm::TrackGetModify()")
}

CModifyTrackRecord* CRMComm::TrackRecordGetNew(DWORD trackId) {
    QRV_TRY {
        return m_data->TrackRecordGetNew(trackId);
    }
    QRV_CATCH("CRMComm::TrackRecordGetNew()")
}

// A record is addressed by its track's id together with its own, the same pair TrackRecordDelete
// takes.
CModifyTrackRecord* CRMComm::TrackRecordGetModify(DWORD trackId, DWORD recordId) {
    QRV_TRY {
        return m_data->TrackRecordGetModify(trackId, recordId);
    }
    QRV_CATCH("CRMComm::TrackRecordGetModify()")
}

void CRMComm::TrackRecordDelete(DWORD trackId, DWORD recordId) {
    QRV_TRY {
        m_data->TrackRecordDelete(trackId, recordId);
    }
    QRV_CATCH("CRMComm::TrackRecordDelete()")
}

// Looks up by registration text; the overload below takes the competitor id. The type of the
// second argument alone decides, so a registration made of digits must be passed as text.
CBaseCompetitor* CRMComm::CompetitorFind(DWORD ownerId, const std::string& registration) {
    QRV_TRY {
        return m_data->CompetitorFind(ownerId, registration);
    }
    QRV_CATCH("CRMComm::CompetitorFind()")
}

CBaseCompetitor* CRMComm::CompetitorFind(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        return m_data->CompetitorFind(ownerId, competitorId);
    }
    QRV_CATCH("CRMComm::CompetitorFind()")
}

// Answers a competitor id, with QRV_NO_ID for no holder, as TransponderIn relies on. Test against
// that constant and not against 0.
DWORD CRMComm::CompetitorFindOnTx(DWORD ownerId, DWORD transponder) {
    QRV_TRY {
        return m_data->CompetitorFindOnTx(ownerId, transponder);
    }
    QRV_CATCH("CRMComm::CompetitorFindOnTx()")
}

int CRMComm::CompetitorGetCount(DWORD ownerId) {
    QRV_TRY {
        return m_data->CompetitorGetCount(ownerId);
    }
    QRV_CATCH("CRMComm::CompetitorGetCount()")
}

// Competitors are kept per owner, so this walk names its list: pass CompetitorGetNext the same
// owner id as here.
CBaseCompetitor* CRMComm::CompetitorGetHead(DWORD ownerId) {
    QRV_TRY {
        return m_data->CompetitorGetHead(ownerId);
    }
    QRV_CATCH("CRMComm::CompetitorGetHead()")
}

CBaseCompetitor* CRMComm::CompetitorGetNext(DWORD ownerId) {
    QRV_TRY {
        return m_data->CompetitorGetNext(ownerId);
    }
    QRV_CATCH("CRMComm::CompetitorGetNext()")
}

CModifyCompetitor* CRMComm::CompetitorGetNew(DWORD ownerId) {
    QRV_TRY {
        return m_data->CompetitorGetNew(ownerId);
    }
    QRV_CATCH("CRMComm::CompetitorGetNew()")
}

CModifyCompetitor* CRMComm::CompetitorGetModify(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        return m_data->CompetitorGetModify(ownerId, competitorId);
    }
    QRV_CATCH("CRMComm::CompetitorGetModify()")
}

void CRMComm::CompetitorRemove(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        m_data->CompetitorRemove(ownerId, competitorId);
    }
    QRV_CATCH("CRMComm::CompetitorRemove()")
}

void CRMComm::CompetitorAskAnswer(DWORD ownerId) {
    QRV_TRY {
        m_data->CompetitorAskAnswer(ownerId);
    }
    QRV_CATCH("CRMComm::CompetitorAskAnswer()")
}

int CRMComm::CompetitorGetClassImage(const std::string& className) {
    QRV_TRY {
        return m_data->CompetitorGetClassImage(className);
    }
    QRV_CATCH("CRMComm::CompetitorGetClassImage()")
}

int CRMComm::EventGetCount() {
    QRV_TRY {
        return m_data->EventGetCount();
    }
    QRV_CATCH("CRMComm::EventGetCount()")
}

Cevent* CRMComm::EventFind(DWORD id) {
    QRV_TRY {
        return m_data->EventFind(id);
    }
    QRV_CATCH("CRMComm::EventFind()")
}

Cevent* CRMComm::EventGetHead() {
    QRV_TRY {
        return m_data->EventGetHead();
    }
    QRV_CATCH("CRMComm::EventGetHead()")
}

Cevent* CRMComm::EventGetNext() {
    QRV_TRY {
        return m_data->EventGetNext();
    }
    QRV_CATCH("CRMComm::EventGetNext()")
}

CModifyEvent* CRMComm::EventGetNew() {
    QRV_TRY {
        return m_data->EventGetNew();
    }
    QRV_CATCH("CRMComm::EventGetNew()")
}

CModifyEvent* CRMComm::EventGetModify(const Cevent* event) {
    QRV_TRY {
        return m_data->EventGetModify(event);
    }
    QRV_CATCH("CRMComm::EventGetModify()")
}

Cevent* CRMComm::GetDefaultEvent() {
    QRV_TRY {
        return m_data->GetDefaultEvent();
    }
    QRV_CATCH("CRMComm::GetDefaultEvent()")
}

Cevent* CRMComm::EventGetRoot(Cevent* event) {
    QRV_TRY {
        return m_data->EventGetRoot(event);
    }
    QRV_CATCH("CRMComm::EventGetRoot()")
}

int CRMComm::RunGetCount() {
    QRV_TRY {
        return m_data->RunGetCount();
    }
    QRV_CATCH("CRMComm::RunGetCount()")
}

// CreateLapView counts on null for an unknown run and then creates nothing.
CRun* CRMComm::RunFind(DWORD id) {
    QRV_TRY {
        return m_data->RunFind(id);
    }
    QRV_CATCH("CRMComm::RunFind()")
}

CRun* CRMComm::RunGetHead() {
    QRV_TRY {
        return m_data->RunGetHead();
    }
    QRV_CATCH("CRMComm::RunGetHead()")
}

CRun* CRMComm::RunGetNext() {
    QRV_TRY {
        return m_data->RunGetNext();
    }
    QRV_CATCH("CRMComm::RunGetNext()")
}

CModifyRun* CRMComm::RunGetNew() {
    QRV_TRY {
        return m_data->RunGetNew();
    }
    QRV_CATCH("CRMComm::RunGetNew()")
}

CModifyRun* CRMComm::RunGetModify(const CRun* run) {
    QRV_TRY {
        return m_data->RunGetModify(run);
    }
    QRV_CATCH("CRMComm::RunGetModify()")
}

// May be null: IsDriverIDEnabled tests for it before reading a parameter.
CRun* CRMComm::GetDefaultRun() {
    QRV_TRY {
        return m_data->GetDefaultRun();
    }
    QRV_CATCH("CRMComm::GetDefaultRun()")
}

// Asked of the data root at each call, with nothing kept here. Callers must be ready for null, as
// OnAllViews and SynchronizeSimulation are.
CRun* CRMComm::GetActiveRun() {
    QRV_TRY {
        return m_data->GetActiveRun();
    }
    QRV_CATCH("CRMComm::GetActiveRun()")
}

int CRMComm::MergeGetCount() {
    QRV_TRY {
        return m_data->MergeGetCount();
    }
    QRV_CATCH("CRMComm::MergeGetCount()")
}

CMerge* CRMComm::MergeFind(DWORD id) {
    QRV_TRY {
        return m_data->MergeFind(id);
    }
    QRV_CATCH("CRMComm::MergeFind()")
}

CMerge* CRMComm::MergeGetHead() {
    QRV_TRY {
        return m_data->MergeGetHead();
    }
    QRV_CATCH("CRMComm::MergeGetHead()")
}

CMerge* CRMComm::MergeGetNext() {
    QRV_TRY {
        return m_data->MergeGetNext();
    }
    QRV_CATCH("CRMComm::MergeGetNext()")
}

CModifyMerge* CRMComm::MergeGetNew() {
    QRV_TRY {
        return m_data->MergeGetNew();
    }
    QRV_CATCH("CRMComm::MergeGetNew()")
}

CModifyMerge* CRMComm::MergeGetModify(const CMerge* merge) {
    QRV_TRY {
        return m_data->MergeGetModify(merge);
    }
    QRV_CATCH("CRMComm::MergeGetModify()")
}

// The merge id comes first and the row id second. Both are DWORD, so swapped arguments compile
// without complaint; MergeRowRemove has the same order.
CModifyMergeRow* CRMComm::MergeRowGetModify(DWORD mergeId, DWORD rowId) {
    QRV_TRY {
        return m_data->MergeRowGetModify(mergeId, rowId);
    }
    QRV_CATCH("CRMComm::MergeRowGetModify()")
}

void CRMComm::MergeRowRemove(DWORD mergeId, DWORD rowId) {
    QRV_TRY {
        m_data->MergeRowRemove(mergeId, rowId);
    }
    QRV_CATCH("CRMComm::MergeRowRemove()")
}

CBaseAnnouncement* CRMComm::AnnouncementFind(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        return m_data->AnnouncementFind(ownerId, announcementId);
    }
    QRV_CATCH("CRMComm::AnnouncementFind()")
}

int CRMComm::AnnouncementGetCount(DWORD ownerId) {
    QRV_TRY {
        return m_data->AnnouncementGetCount(ownerId);
    }
    QRV_CATCH("CRMComm::AnnouncementGetCount()")
}

// Walks one owner's announcements, in the manner of the competitor walk: AnnouncementGetNext needs
// the same owner id.
CBaseAnnouncement* CRMComm::AnnouncementGetHead(DWORD ownerId) {
    QRV_TRY {
        return m_data->AnnouncementGetHead(ownerId);
    }
    QRV_CATCH("CRMComm::AnnouncementGetHead()")
}

CBaseAnnouncement* CRMComm::AnnouncementGetNext(DWORD ownerId) {
    QRV_TRY {
        return m_data->AnnouncementGetNext(ownerId);
    }
    QRV_CATCH("CRMComm::AnnouncementGetNext()")
}

CModifyAnnouncement* CRMComm::AnnouncementGetNew(DWORD ownerId) {
    QRV_TRY {
        return m_data->AnnouncementGetNew(ownerId);
    }
    QRV_CATCH("CRMComm::AnnouncementGetNew()")
}

CModifyAnnouncement* CRMComm::AnnouncementGetModify(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        return m_data->AnnouncementGetModify(ownerId, announcementId);
    }
    QRV_CATCH("CRMComm::AnnouncementGetModify()")
}

void CRMComm::AnnouncementRemove(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        m_data->AnnouncementRemove(ownerId, announcementId);
    }
    QRV_CATCH("CRMComm::AnnouncementRemove()")
}

// Searches by transponder number; the overload below searches by text. A transponder number
// written as a string therefore goes to the other search.
CBaseTxTranslation* CRMComm::TxTranslationFind(DWORD transponder) {
    QRV_TRY {
        return m_data->TxTranslationFind(transponder);
    }
    QRV_CATCH("CRMComm::TxTranslationFind()")
}

CBaseTxTranslation* CRMComm::TxTranslationFind(const std::string& text) {
    QRV_TRY {
        return m_data->TxTranslationFind(text);
    }
    QRV_CATCH("CRMComm::TxTranslationFind()")
}

CBaseTxTranslation* CRMComm::TxTranslationGetHead() {
    QRV_TRY {
        return m_data->TxTranslationGetHead();
    }
    QRV_CATCH("CRMComm::TxTranslationGetHead()")
}

CBaseTxTranslation* CRMComm::TxTranslationGetNext() {
    QRV_TRY {
        return m_data->TxTranslationGetNext();
    }
    QRV_CATCH("CRMComm::TxTranslationGetNext()")
}

CModifyTxTranslation* CRMComm::TxTranslationGetNew() {
    QRV_TRY {
        return m_data->TxTranslationGetNew();
    }
    QRV_CATCH("CRMComm::TxTranslationGetNew()")
}

// The transponder number itself is the key of a translation here and in
// TxTranslationForwardRemove; there is no separate id to pass.
CModifyTxTranslation* CRMComm::TxTranslationGetModify(DWORD transponder) {
    QRV_TRY {
        return m_data->TxTranslationGetModify(transponder);
    }
    QRV_CATCH("CRMComm::TxTranslationGetModify()")
}

void CRMComm::TxTranslationForwardRemove(DWORD transponder) {
    QRV_TRY {
        m_data->TxTranslationForwardRemove(transponder);
    }
    QRV_CATCH("CRMComm::TxTranslationForwardRemove()")
}

CBaseChampionship* CRMComm::ChampionshipGetHead() {
    QRV_TRY {
        return m_data->ChampionshipGetHead();
    }
    QRV_CATCH("CRMComm::ChampionshipGetHead()")
}

CBaseChampionship* CRMComm::ChampionshipGetNext() {
    QRV_TRY {
        return m_data->ChampionshipGetNext();
    }
    QRV_CATCH("CRMComm::ChampionshipGetNext()")
}

CModifyChampionship* CRMComm::ChampionshipGetNew() {
    QRV_TRY {
        return m_data->ChampionshipGetNew();
    }
    QRV_CATCH("CRMComm::ChampionshipGetNew()")
}

CModifyChampionship* CRMComm::ChampionshipGetModify(DWORD id) {
    QRV_TRY {
        return m_data->ChampionshipGetModify(id);
    }
    QRV_CATCH("CRMComm::ChampionshipGetModify()")
}

void CRMComm::ChampionshipForwardRemove(DWORD id) {
    QRV_TRY {
        m_data->ChampionshipForwardRemove(id);
    }
    QRV_CATCH("CRMComm::ChampionshipForwardRemove()")
}

// Unlike the other head calls this one takes an index, so a field is reached by list number and
// index and not by a walk. FieldGetCount answers for one list number at a time.
CBaseField* CRMComm::FieldGetHead(int listNumber, int index) {
    QRV_TRY {
        return m_data->FieldGetHead(listNumber, index);
    }
    QRV_CATCH("CRMComm::FieldGetHead()")
}

int CRMComm::FieldGetCount(int listNumber) {
    QRV_TRY {
        return m_data->FieldGetCount(listNumber);
    }
    QRV_CATCH("CRMComm::FieldGetCount()")
}

// Takes the same pair of list number and index as FieldGetHead, both plain int, so their order is
// easily confused.
CModifyField* CRMComm::FieldGetModify(int listNumber, int index) {
    QRV_TRY {
        return m_data->FieldGetModify(listNumber, index);
    }
    QRV_CATCH("CRMComm::FieldGetModify()")
}
