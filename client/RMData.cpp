/*
 * Forwards the client's lookups and edits to the mirror of the race data that the dispatcher
 * holds, and spreads connection notices to the attached observers. Messages enter through
 * ProcessMessage and go to the dispatcher; the On... callbacks then set the connected flag, ask
 * for the view names, rebuild the class info and hand run-related notices to the client. A
 * whole-list message that fails part-way empties the mirror, and the complete set is asked for
 * once more. Competitor and announcement calls take an owner id whose high bits decide which kind
 * of object is searched. Lookups that find no owner give none, zero or QRV_NO_ID, and removals
 * then do nothing.
 */
#include "client/RMData.h"

#include <fmt/format.h>

#include "client/RMCDataComm.h"
#include "client/RMCLiveObjects.h"
#include "client/RMClassInfo.h"
#include "client/RMComm.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/ViewWire.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// The high bits of an owner id tell its kind: 0x80000005 has the event bit, 0x40000007 the run
// bit, 0x20000003 the merge bit. The bits are part of the id, so the finds below get it unmasked.
constexpr DWORD kEventBit = 0x80000000;
constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;

// The replies that replace whole lists of the mirror.
bool IsWholeListCode(WORD code) {
    // kGetAll is also the code OnDamagedDataSet sends as its request, so the request and its reply
    // share one code. A further reply that replaces a whole list has to be added here, or its
    // failure would leave the mirror half replaced.
    return code == DataMessage::kGetAll || code == DataMessage::kTracksAll ||
           code == DataMessage::kEventsAll || code == DataMessage::kRunsAll ||
           code == DataMessage::kMergesAll;
}

}  // namespace

// The dispatcher is given this object while m_classInfo is still empty, so callbacks that use the
// class info (OnAllData, OnAllEvents) must not run before the constructor has finished. The client
// may be null; the callbacks that reach it test for that.
CRMData::CRMData(CBaseModule* module, CRMComm* client) : m_module(module), m_client(client) {
    QRV_TRY {
        m_dispatcher = std::make_unique<CRMCDataComm>(module, this);
        m_classInfo = std::make_unique<CRMClassInfo>();
    }
    QRV_CATCH("CRMData::CRMData()")
}

// The class info was initialised from an event of the mirror, so it goes before the dispatcher
// that leads to the mirror. The observer list is cleared last and is therefore still filled while
// the dispatcher is destroyed.
CRMData::~CRMData() {
    m_classInfo.reset();
    m_dispatcher.reset();
    m_observers.Clear();
}

// ---- forwarded to the mirror ----

void CRMData::OnInitialize(int connectParameter) {
    QRV_TRY {
        GetBaseDataComm()->OnInitialize(kServerModuleType, connectParameter);
    }
    QRV_CATCH("CRMData::OnInitialize()")
}

void CRMData::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    QRV_TRY {
        GetBaseDataComm()->OnModifyModule(moduleType, processId, computerAddress, appeared);
    }
    QRV_CATCH("CRMData::OnModifyModule()")
}

// Covers the data-model edits only. Lap rows and simulated passings are queued in the client, and
// this call does not send them.
void CRMData::Synchronize() {
    QRV_TRY {
        GetBaseDataComm()->Synchronize();
    }
    QRV_CATCH("CRMData::Synchronize()")
}

// Messages fall into two groups. One that changes single objects is dispatched without any
// recovery, while one that replaces a whole list is guarded, because a failure in the middle could
// leave some objects replaced and others not.
void CRMData::ProcessMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (!IsWholeListCode(code)) {
            // An exception from here leaves the mirror as the dispatcher left it; nothing is
            // emptied and nothing is asked for again.
            m_dispatcher->ProcessMessage(message);
            return;
        }
        try {
            m_dispatcher->ProcessMessage(message);
        } catch (CQRVException* failure) {
            // The exception is caught by pointer, so the smart pointer holds it while the recovery
            // runs. If the recovery throws an exception of its own, this one is still freed.
            CQRVExceptionPtr owned(failure);
            OnDamagedDataSet(code, *failure);
            // The failure still travels on after the recovery, so the caller learns that the
            // message was not processed. Releasing the pointer hands ownership to whoever catches
            // it next.
            throw owned.release();
        }
    }
    QRV_CATCH("CRMData::ProcessMessage()")
}

// Nearly every operation below passes through here. It dereferences the dispatcher, so it can be
// used only after the constructor has made the dispatcher and before the destructor resets it.
CData* CRMData::GetBaseDataComm() const {
    return m_dispatcher->GetData();
}

// Read by Attach to decide whether an observer that joins late must be told at once that the data
// is there.
int CRMData::GetAllDataFlag() const {
    return m_dispatcher->GetAllDataFlag();
}

// Plays a lost and a new link to everyone who holds pointers into the mirror. TellDisconnect comes
// before Clear so that observers, views and lap views let go while the objects still exist;
// TellConnect follows once the mirror is empty. It calls TellDisconnect and not OnDisconnect,
// since the latter resets m_dataSetAskedAgain and a set that fails each time would then be
// requested without end.
void CRMData::OnDamagedDataSet(WORD code, const CQRVException& failure) {
    QRV_TRY {
        m_module->WriteLog(fmt::format("Data message {} failed part-way; the mirror is emptied.\n{}", code,
                                       failure.TraceText()),
                           1);
        TellDisconnect();
        GetBaseDataComm()->Clear();
        TellConnect();
        if (m_dataSetAskedAgain) {
            // On a first failure the flag is false, so it is set and kGetAll is sent. If that
            // reply fails too, this branch ends the matter with an empty mirror. The flag stays
            // set until OnAllData or OnDisconnect resets it, so further whole-list failures before
            // then also empty the mirror without a new request.
            m_module->WriteLog("The complete data set failed again; it is not asked for once more.", 1);
            return;
        }
        m_dataSetAskedAgain = true;
        m_module->Send(DataMessage::kGetAll);
    }
    QRV_CATCH("CRMData::OnDamagedDataSet()")
}

// ---- observers ----

void CRMData::Attach(CRMCommObserver* observer) {
    // When the list does not take the observer, it is not told anything. An observer that joins
    // after the data arrived gets OnAllData from inside this call, so it must be ready to handle
    // it before it attaches. It hears neither OnConnect nor OnActiveRunChanged here and has to ask
    // for that state itself.
    QRV_TRY {
        if (!m_observers.Add(observer))
            return;
        if (GetAllDataFlag() != 0)
            observer->OnAllData();
    }
    QRV_CATCH("CRMData::Attach()")
}

void CRMData::Detach(CRMCommObserver* observer) {
    QRV_TRY {
        m_observers.Remove(observer);
    }
    QRV_CATCH("CRMData::Detach()")
}

// Starts the walk that ObserverGetNext continues. The notices in this class use ForEachObserver
// instead.
CRMCommObserver* CRMData::ObserverGetHead() {
    QRV_TRY {
        return m_observers.GetHead();
    }
    QRV_CATCH("CRMData::ObserverGetHead()")
}

CRMCommObserver* CRMData::ObserverGetNext() {
    QRV_TRY {
        return m_observers.GetNext();
    }
    QRV_CATCH("CRMData::ObserverGetNext()")
}

void CRMData::ForEachObserver(const std::function<void(CRMCommObserver&)>& call) {
    QRV_TRY {
        m_observers.ForEach(call);
    }
    QRV_CATCH("CRMData::ForEachObserver()")
}

// ---- the data root's callback ----

void CRMData::TellConnect() {
    // The flag is set before the observers are called, so the state is already "connected" while
    // their OnConnect runs.
    QRV_TRY {
        m_connected = 1;
        ForEachObserver([](CRMCommObserver& observer) { observer.OnConnect(); });
    }
    QRV_CATCH("CRMData::TellConnect()")
}

// Shared by a really lost link and by the recovery from a damaged set. The observers are told
// first, while the views and lap views still exist; only then does the client delete them. Turning
// the order round would leave observers holding pointers to deleted views during their own
// OnDisconnect. The mirror is not emptied here.
void CRMData::TellDisconnect() {
    QRV_TRY {
        m_connected = 0;
        ForEachObserver([](CRMCommObserver& observer) { observer.OnDisconnect(); });
        if (m_client != nullptr)
            m_client->OnDisconnect();
    }
    QRV_CATCH("CRMData::TellDisconnect()")
}

// Only passes the notice on; the request for the complete data set is not sent from here.
void CRMData::OnConnect() {
    QRV_TRY {
        TellConnect();
    }
    QRV_CATCH("CRMData::OnConnect()")
}

// Unlike OnDamagedDataSet, this does not clear the mirror itself, so its objects are still present
// while the observers and the client are told.
void CRMData::OnDisconnect() {
    QRV_TRY {
        // A new link gets one more chance to deliver a sound complete data set.
        m_dataSetAskedAgain = false;
        TellDisconnect();
    }
    QRV_CATCH("CRMData::OnDisconnect()")
}

// A sound set has arrived, so a later damaged one may again be followed by one new request.
// Observers are not told from here: the view names are requested first, and the client calls their
// OnAllData when the names arrive.
void CRMData::OnAllData() {
    QRV_TRY {
        m_dataSetAskedAgain = false;
        m_module->Send(ViewMessage::kViewsAll);
        m_classInfo->Initialize(EventFind(kCompetitorDatabaseID));
    }
    QRV_CATCH("CRMData::OnAllData()")
}

// The event list was replaced, so class info taken from the previous event object is out of date
// and is built again from the new one.
void CRMData::OnAllEvents() {
    QRV_TRY {
        m_classInfo->Initialize(EventFind(kCompetitorDatabaseID));
    }
    QRV_CATCH("CRMData::OnAllEvents()")
}

// Gives a client-side track its way back to this object. The cast yields null for a plain CTrack,
// which is then left untouched. The three callbacks that follow do the same for events, runs and
// merges.
void CRMData::OnInitializeTrack(CTrack* track) {
    QRV_TRY {
        if (auto* client = dynamic_cast<CRMCTrack*>(track))
            client->SetRMData(this);
    }
    QRV_CATCH("CRMData::OnInitializeTrack()")
}

void CRMData::OnInitializeEvent(Cevent* event) {
    QRV_TRY {
        if (auto* client = dynamic_cast<CRMCEvent*>(event))
            client->SetRMData(this);
    }
    QRV_CATCH("CRMData::OnInitializeEvent()")
}

void CRMData::OnInitializeRun(CRun* run) {
    QRV_TRY {
        if (auto* client = dynamic_cast<CRMCRun*>(run))
            client->SetRMData(this);
    }
    QRV_CATCH("CRMData::OnInitializeRun()")
}

void CRMData::OnInitializeMerge(CMerge* merge) {
    QRV_TRY {
        if (auto* client = dynamic_cast<CRMCMerge*>(merge))
            client->SetRMData(this);
    }
    QRV_CATCH("CRMData::OnInitializeMerge()")
}

void CRMData::OnBackupCreated() {
    QRV_TRY {
        ForEachObserver([](CRMCommObserver& observer) { observer.OnBackupCreated(); });
    }
    QRV_CATCH("CRMData::OnBackupCreated()")
}

// Clears nothing in the run itself; it only lets the client empty the lap view it may hold for
// that run.
void CRMData::OnClearAllPassings(DWORD runId) {
    QRV_TRY {
        if (m_client != nullptr)
            m_client->OnClearAllPassings(runId);
    }
    QRV_CATCH("CRMData::OnClearAllPassings()")
}

// ---- tracks ----

int CRMData::TrackGetCount() {
    QRV_TRY {
        return GetBaseDataComm()->GetTracks().GetCount();
    }
    QRV_CATCH("CRMData::TrackGetCount()")
}

CTrack* CRMData::TrackFind(DWORD id) {
    QRV_TRY {
        return GetBaseDataComm()->GetTracks().Find(id);
    }
    QRV_CATCH("CRMData::TrackFind()")
}

// Starts a walk that TrackGetNext continues. No position is passed in or out, so the place in the
// list is kept behind these calls and not by the caller. The same holds for the other GetHead and
// GetNext pairs below.
CTrack* CRMData::TrackGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetTracks().GetHead();
    }
    QRV_CATCH("CRMData::TrackGetHead()")
}

CTrack* CRMData::TrackGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetTracks().GetNext();
    }
    QRV_CATCH("CRMData::TrackGetNext()")
}

CModifyTrack* CRMData::TrackGetModify(const CTrack* track) {
    QRV_TRY {
        return GetBaseDataComm()->TrackGetModify(track);
    }
    QRV_CATCH("CRMData::TrackGetModify()")
}

CTrack* CRMData::GetDefaultTrack() {
    QRV_TRY {
        return GetBaseDataComm()->GetDefaultTrack();
    }
    QRV_CATCH("CRMData::GetDefaultTrack()")
}

// The new record is made by its track, so an unknown track id gives none and callers must test the
// result.
CModifyTrackRecord* CRMData::TrackRecordGetNew(DWORD trackId) {
    QRV_TRY {
        CTrack* track = TrackFind(trackId);
        return track == nullptr ? nullptr : track->TrackRecordGetNew();
    }
    QRV_CATCH("CRMData::TrackRecordGetNew()")
}

// Takes two steps: the track by its id, then the record within that track. Either one missing
// gives none; a record is never created here, that is what TrackRecordGetNew is for.
CModifyTrackRecord* CRMData::TrackRecordGetModify(DWORD trackId, DWORD recordId) {
    QRV_TRY {
        CTrack* track = TrackFind(trackId);
        if (track == nullptr)
            return nullptr;
        CBaseTrackRecord* record = track->TrackRecordFind(recordId);
        return record == nullptr ? nullptr : track->TrackRecordGetModify(record);
    }
    QRV_CATCH("CRMData::TrackRecordGetModify()")
}

// An unknown track or record is ignored silently, so a record that has already gone can be deleted
// again without an error.
void CRMData::TrackRecordDelete(DWORD trackId, DWORD recordId) {
    QRV_TRY {
        CTrack* track = TrackFind(trackId);
        if (track == nullptr)
            return;
        if (CBaseTrackRecord* record = track->TrackRecordFind(recordId))
            track->TrackRecordDelete(record);
    }
    QRV_CATCH("CRMData::TrackRecordDelete()")
}

// ---- events ----

int CRMData::EventGetCount() {
    QRV_TRY {
        return GetBaseDataComm()->GetEvents().GetCount();
    }
    QRV_CATCH("CRMData::EventGetCount()")
}

Cevent* CRMData::EventFind(DWORD id) {
    QRV_TRY {
        return GetBaseDataComm()->GetEvents().Find(id);
    }
    QRV_CATCH("CRMData::EventFind()")
}

Cevent* CRMData::EventGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetEvents().GetHead();
    }
    QRV_CATCH("CRMData::EventGetHead()")
}

Cevent* CRMData::EventGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetEvents().GetNext();
    }
    QRV_CATCH("CRMData::EventGetNext()")
}

CModifyEvent* CRMData::EventGetNew() {
    QRV_TRY {
        return GetBaseDataComm()->EventGetNew();
    }
    QRV_CATCH("CRMData::EventGetNew()")
}

// Takes the event object itself and not its id, so a caller that has only an id calls EventFind
// first. Runs, merges and tracks work the same way.
CModifyEvent* CRMData::EventGetModify(const Cevent* event) {
    QRV_TRY {
        return GetBaseDataComm()->EventGetModify(event);
    }
    QRV_CATCH("CRMData::EventGetModify()")
}

Cevent* CRMData::EventGetRoot(Cevent* event) {
    QRV_TRY {
        return GetBaseDataComm()->EventGetRoot(event);
    }
    QRV_CATCH("CRMData::EventGetRoot()")
}

// ---- runs ----

int CRMData::RunGetCount() {
    QRV_TRY {
        return GetBaseDataComm()->GetRuns().GetCount();
    }
    QRV_CATCH("CRMData::RunGetCount()")
}

CRun* CRMData::RunFind(DWORD id) {
    QRV_TRY {
        return GetBaseDataComm()->GetRuns().Find(id);
    }
    QRV_CATCH("CRMData::RunFind()")
}

CRun* CRMData::RunGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetRuns().GetHead();
    }
    QRV_CATCH("CRMData::RunGetHead()")
}

CRun* CRMData::RunGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetRuns().GetNext();
    }
    QRV_CATCH("CRMData::RunGetNext()")
}

CModifyRun* CRMData::RunGetNew() {
    QRV_TRY {
        return GetBaseDataComm()->RunGetNew();
    }
    QRV_CATCH("CRMData::RunGetNew()")
}

CModifyRun* CRMData::RunGetModify(const CRun* run) {
    QRV_TRY {
        return GetBaseDataComm()->RunGetModify(run);
    }
    QRV_CATCH("CRMData::RunGetModify()")
}

CRun* CRMData::GetDefaultRun() {
    QRV_TRY {
        return GetBaseDataComm()->GetDefaultRun();
    }
    QRV_CATCH("CRMData::GetDefaultRun()")
}

CRun* CRMData::GetActiveRun() {
    QRV_TRY {
        return GetBaseDataComm()->GetActiveRun();
    }
    QRV_CATCH("CRMData::GetActiveRun()")
}

// ---- merges ----

int CRMData::MergeGetCount() {
    QRV_TRY {
        return GetBaseDataComm()->GetMerges().GetCount();
    }
    QRV_CATCH("CRMData::MergeGetCount()")
}

CMerge* CRMData::MergeFind(DWORD id) {
    QRV_TRY {
        return GetBaseDataComm()->GetMerges().Find(id);
    }
    QRV_CATCH("CRMData::MergeFind()")
}

CMerge* CRMData::MergeGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetMerges().GetHead();
    }
    QRV_CATCH("CRMData::MergeGetHead()")
}

CMerge* CRMData::MergeGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetMerges().GetNext();
    }
    QRV_CATCH("CRMData::MergeGetNext()")
}

CModifyMerge* CRMData::MergeGetNew() {
    QRV_TRY {
        return GetBaseDataComm()->MergeGetNew();
    }
    QRV_CATCH("CRMData::MergeGetNew()")
}

CModifyMerge* CRMData::MergeGetModify(const CMerge* merge) {
    QRV_TRY {
        return GetBaseDataComm()->MergeGetModify(merge);
    }
    QRV_CATCH("CRMData::MergeGetModify()")
}

// Only the merge is looked up here. The row id is passed on unchecked, unlike
// TrackRecordGetModify, which finds the record first.
CModifyMergeRow* CRMData::MergeRowGetModify(DWORD mergeId, DWORD rowId) {
    QRV_TRY {
        CMerge* merge = MergeFind(mergeId);
        return merge == nullptr ? nullptr : merge->MergeRowGetModify(rowId);
    }
    QRV_CATCH("CRMData::MergeRowGetModify()")
}

void CRMData::MergeRowRemove(DWORD mergeId, DWORD rowId) {
    QRV_TRY {
        if (CMerge* merge = MergeFind(mergeId))
            merge->MergeRowForwardRemove(rowId);
    }
    QRV_CATCH("CRMData::MergeRowRemove()")
}

// ---- owners ----

Cevent* CRMData::CompetitorEvent(DWORD ownerId) {
    // Tests the bit before searching, so a run id such as 0x40000007 gives none without a look at
    // the events. None can therefore mean either that the id is of another kind or that the event
    // is not in the mirror.
    QRV_TRY {
        return (ownerId & kEventBit) != 0 ? EventFind(ownerId) : nullptr;
    }
    QRV_CATCH("CRMData::CompetitorEvent()")
}

// The event bit takes precedence: 0xC0000001 carries both bits and counts as an event id only.
// This keeps an owner id from ever matching both an event and a run in the competitor calls.
CRun* CRMData::CompetitorRun(DWORD ownerId) {
    QRV_TRY {
        return (ownerId & kEventBit) == 0 && (ownerId & kRunBit) != 0 ? RunFind(ownerId) : nullptr;
    }
    QRV_CATCH("CRMData::CompetitorRun()")
}

// For 0x80000005 with no such event, the first test fails and CompetitorRun then refuses the id
// because of its event bit, so the result is none. A merge id such as 0x20000003 also gives none,
// as competitors are reached through events and runs only.
CCompetitorContainer* CRMData::CompetitorContainerOf(DWORD ownerId) {
    QRV_TRY {
        if (Cevent* event = CompetitorEvent(ownerId))
            return event->GetCompetitorContainer();
        if (CRun* run = CompetitorRun(ownerId))
            return run->GetCompetitorContainer();
        return nullptr;
    }
    QRV_CATCH("CRMData::CompetitorContainerOf()")
}

// Announcements are reached through merges and runs; an event id such as 0x80000005 gives none.
// The merge bit is tested first and settles the matter: when that merge is missing the result is
// none, and the runs are not tried.
CAnnouncementContainer* CRMData::AnnouncementContainerOf(DWORD ownerId) {
    QRV_TRY {
        if ((ownerId & kMergeBit) != 0) {
            CMerge* merge = MergeFind(ownerId);
            return merge == nullptr ? nullptr : merge->GetAnnouncementContainer();
        }
        if ((ownerId & kRunBit) != 0) {
            CRun* run = RunFind(ownerId);
            return run == nullptr ? nullptr : run->GetAnnouncementContainer();
        }
        return nullptr;
    }
    QRV_CATCH("CRMData::AnnouncementContainerOf()")
}

// ---- competitors ----

int CRMData::CompetitorGetCount(DWORD ownerId) {
    // Zero stands both for an owner without competitors and for an unknown owner; callers that
    // must tell them apart have to look up the owner itself.
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? 0 : competitors->GetCount();
    }
    QRV_CATCH("CRMData::CompetitorGetCount()")
}

CBaseCompetitor* CRMData::CompetitorFind(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? nullptr : competitors->CompetitorFind(competitorId);
    }
    QRV_CATCH("CRMData::CompetitorFind(DWORD, DWORD)")
}

CBaseCompetitor* CRMData::CompetitorFind(DWORD ownerId, const std::string& registration) {
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? nullptr : competitors->Find(registration);
    }
    QRV_CATCH("CRMData::CompetitorFind(DWORD, string)")
}

// Returns an id and not a pointer, so the "nothing found" value for an unknown owner is QRV_NO_ID.
DWORD CRMData::CompetitorFindOnTx(DWORD ownerId, DWORD transponder) {
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? QRV_NO_ID : competitors->FindOnTx(transponder);
    }
    QRV_CATCH("CRMData::CompetitorFindOnTx()")
}

// Each step of a walk looks the container up again from the owner id. If the owner leaves the
// mirror in the middle, CompetitorGetNext gives none and the walk ends.
CBaseCompetitor* CRMData::CompetitorGetHead(DWORD ownerId) {
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? nullptr : competitors->CompetitorGetHead();
    }
    QRV_CATCH("CRMData::CompetitorGetHead()")
}

CBaseCompetitor* CRMData::CompetitorGetNext(DWORD ownerId) {
    QRV_TRY {
        CCompetitorContainer* competitors = CompetitorContainerOf(ownerId);
        return competitors == nullptr ? nullptr : competitors->CompetitorGetNext();
    }
    QRV_CATCH("CRMData::CompetitorGetNext()")
}

// Reading goes through the container, but new and changed competitors are requested from the event
// or run itself. None is returned for an unknown owner, so the caller must test before filling it
// in.
CModifyCompetitor* CRMData::CompetitorGetNew(DWORD ownerId) {
    QRV_TRY {
        if (Cevent* event = CompetitorEvent(ownerId))
            return event->CompetitorGetNew();
        if (CRun* run = CompetitorRun(ownerId))
            return run->CompetitorGetNew();
        return nullptr;
    }
    QRV_CATCH("CRMData::CompetitorGetNew()")
}

CModifyCompetitor* CRMData::CompetitorGetModify(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        if (Cevent* event = CompetitorEvent(ownerId))
            return event->CompetitorGetModify(competitorId);
        if (CRun* run = CompetitorRun(ownerId))
            return run->CompetitorGetModify(competitorId);
        return nullptr;
    }
    QRV_CATCH("CRMData::CompetitorGetModify()")
}

// An owner id that matches neither an event nor a run is ignored without notice.
void CRMData::CompetitorRemove(DWORD ownerId, DWORD competitorId) {
    QRV_TRY {
        if (Cevent* event = CompetitorEvent(ownerId))
            event->CompetitorForwardRemove(competitorId);
        else if (CRun* run = CompetitorRun(ownerId))
            run->CompetitorForwardRemove(competitorId);
    }
    QRV_CATCH("CRMData::CompetitorRemove()")
}

// The container is passed the owner id along with the request. Without a matching owner no mark is
// sent, so the caller should not wait for an answer in that case.
void CRMData::CompetitorAskAnswer(DWORD ownerId) {
    QRV_TRY {
        if (CCompetitorContainer* container = CompetitorContainerOf(ownerId))
            container->SendAnswerMark(ownerId);
    }
    QRV_CATCH("CRMData::CompetitorAskAnswer()")
}

// The answer rests on the class info as last initialised by OnAllData or OnAllEvents, not on a
// fresh look at the mirror.
int CRMData::CompetitorGetClassImage(const std::string& className) {
    QRV_TRY {
        return m_classInfo->GetClassImage(className);
    }
    QRV_CATCH("CRMData::CompetitorGetClassImage()")
}

// ---- announcements ----

int CRMData::AnnouncementGetCount(DWORD ownerId) {
    // As with competitors, zero does not tell an empty owner from an unknown one.
    QRV_TRY {
        CAnnouncementContainer* announcements = AnnouncementContainerOf(ownerId);
        return announcements == nullptr ? 0 : announcements->GetCount();
    }
    QRV_CATCH("CRMData::AnnouncementGetCount()")
}

CBaseAnnouncement* CRMData::AnnouncementFind(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        CAnnouncementContainer* announcements = AnnouncementContainerOf(ownerId);
        return announcements == nullptr ? nullptr : announcements->AnnouncementFind(announcementId);
    }
    QRV_CATCH("CRMData::AnnouncementFind(DWORD, DWORD)")
}

CBaseAnnouncement* CRMData::AnnouncementGetHead(DWORD ownerId) {
    QRV_TRY {
        CAnnouncementContainer* announcements = AnnouncementContainerOf(ownerId);
        return announcements == nullptr ? nullptr : announcements->AnnouncementGetHead();
    }
    QRV_CATCH("CRMData::AnnouncementGetHead()")
}

CBaseAnnouncement* CRMData::AnnouncementGetNext(DWORD ownerId) {
    QRV_TRY {
        CAnnouncementContainer* announcements = AnnouncementContainerOf(ownerId);
        return announcements == nullptr ? nullptr : announcements->AnnouncementGetNext();
    }
    QRV_CATCH("CRMData::AnnouncementGetNext()")
}

// Repeats the bit tests of AnnouncementContainerOf, because the edit is requested from the merge
// or run and not from its container. AnnouncementGetModify and AnnouncementRemove do so too; a
// change to the order or meaning of the bits has to be made in all four.
CModifyAnnouncement* CRMData::AnnouncementGetNew(DWORD ownerId) {
    QRV_TRY {
        if ((ownerId & kMergeBit) != 0) {
            CMerge* merge = MergeFind(ownerId);
            return merge == nullptr ? nullptr : merge->AnnouncementGetNew();
        }
        if ((ownerId & kRunBit) != 0) {
            CRun* run = RunFind(ownerId);
            return run == nullptr ? nullptr : run->AnnouncementGetNew();
        }
        return nullptr;
    }
    QRV_CATCH("CRMData::AnnouncementGetNew()")
}

CModifyAnnouncement* CRMData::AnnouncementGetModify(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        if ((ownerId & kMergeBit) != 0) {
            CMerge* merge = MergeFind(ownerId);
            return merge == nullptr ? nullptr : merge->AnnouncementGetModify(announcementId);
        }
        if ((ownerId & kRunBit) != 0) {
            CRun* run = RunFind(ownerId);
            return run == nullptr ? nullptr : run->AnnouncementGetModify(announcementId);
        }
        return nullptr;
    }
    QRV_CATCH("CRMData::AnnouncementGetModify()")
}

// The else keeps an id with the merge bit from reaching the runs, even when its merge is missing;
// nothing is removed then.
void CRMData::AnnouncementRemove(DWORD ownerId, DWORD announcementId) {
    QRV_TRY {
        if ((ownerId & kMergeBit) != 0) {
            if (CMerge* merge = MergeFind(ownerId))
                merge->AnnouncementForwardRemove(announcementId);
        } else if ((ownerId & kRunBit) != 0) {
            if (CRun* run = RunFind(ownerId))
                run->AnnouncementForwardRemove(announcementId);
        }
    }
    QRV_CATCH("CRMData::AnnouncementRemove()")
}

// ---- transponder translations ----

CBaseTxTranslation* CRMData::TxTranslationFind(DWORD transponder) {
    QRV_TRY {
        return GetBaseDataComm()->GetTxTranslations().Find(transponder);
    }
    QRV_CATCH("CRMData::TxTranslationFind(DWORD)")
}

// The search by text is done by the dispatcher, while the search by number above goes straight to
// the mirror's list.
CBaseTxTranslation* CRMData::TxTranslationFind(const std::string& text) {
    QRV_TRY {
        return m_dispatcher->TxTranslationFind(text);
    }
    QRV_CATCH("CRMData::TxTranslationFind(string)")
}

CBaseTxTranslation* CRMData::TxTranslationGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetTxTranslations().GetHead();
    }
    QRV_CATCH("CRMData::TxTranslationGetHead()")
}

CBaseTxTranslation* CRMData::TxTranslationGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetTxTranslations().GetNext();
    }
    QRV_CATCH("CRMData::TxTranslationGetNext()")
}

CModifyTxTranslation* CRMData::TxTranslationGetNew() {
    QRV_TRY {
        return GetBaseDataComm()->TxTranslationGetNew();
    }
    QRV_CATCH("CRMData::TxTranslationGetNew()")
}

// A translation is addressed by its transponder number here and in the removal below; no separate
// id is involved.
CModifyTxTranslation* CRMData::TxTranslationGetModify(DWORD transponder) {
    QRV_TRY {
        return GetBaseDataComm()->TxTranslationGetModify(transponder);
    }
    QRV_CATCH("CRMData::TxTranslationGetModify()")
}

void CRMData::TxTranslationForwardRemove(DWORD transponder) {
    QRV_TRY {
        GetBaseDataComm()->TxTranslationForwardRemove(transponder);
    }
    QRV_CATCH("CRMData::TxTranslationForwardRemove()")
}

// ---- championships ----

CBaseChampionship* CRMData::ChampionshipGetHead() {
    QRV_TRY {
        return GetBaseDataComm()->GetChampionships().GetHead();
    }
    QRV_CATCH("CRMData::ChampionshipGetHead()")
}

CBaseChampionship* CRMData::ChampionshipGetNext() {
    QRV_TRY {
        return GetBaseDataComm()->GetChampionships().GetNext();
    }
    QRV_CATCH("CRMData::ChampionshipGetNext()")
}

CModifyChampionship* CRMData::ChampionshipGetNew() {
    QRV_TRY {
        return GetBaseDataComm()->ChampionshipGetNew();
    }
    QRV_CATCH("CRMData::ChampionshipGetNew()")
}

// Takes the id directly, so unlike with events or runs no object has to be found first.
CModifyChampionship* CRMData::ChampionshipGetModify(DWORD id) {
    QRV_TRY {
        return GetBaseDataComm()->ChampionshipGetModify(id);
    }
    QRV_CATCH("CRMData::ChampionshipGetModify()")
}

void CRMData::ChampionshipForwardRemove(DWORD id) {
    QRV_TRY {
        GetBaseDataComm()->ChampionshipForwardRemove(id);
    }
    QRV_CATCH("CRMData::ChampionshipForwardRemove()")
}

// ---- custom fields ----

CBaseField* CRMData::FieldGetHead(int listNumber, int index) {
    // The list number and the index are passed on without a range check, here and in
    // FieldGetModify.
    QRV_TRY {
        return GetBaseDataComm()->FieldGetHead(listNumber, index);
    }
    QRV_CATCH("CRMData::FieldGetHead()")
}

int CRMData::FieldGetCount(int listNumber) {
    QRV_TRY {
        return GetBaseDataComm()->FieldGetCount(listNumber);
    }
    QRV_CATCH("CRMData::FieldGetCount()")
}

CModifyField* CRMData::FieldGetModify(int listNumber, int index) {
    QRV_TRY {
        return GetBaseDataComm()->FieldGetModify(listNumber, index);
    }
    QRV_CATCH("CRMData::FieldGetModify()")
}
