/*
 * Applies the server's messages to one run and sends the run's own edits back. ProcessMessage
 * sorts a message by its code: the run handles its record, ranges and passings itself and passes
 * the rest to its containers. Two flags steer the passings: m_passingsRequested marks an open
 * request, m_holdsPassings decides whether additions and modifications are taken. ClearAllPassings
 * resets the second one, so the order of calls around it matters.
 */
#include "datamodel/Run.h"

#include <exception>

#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/RecordIO.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

// SetContainers gives the base class plain pointers to the two containers, while the unique_ptr
// members here keep the ownership.
CRun::CRun(CBaseModule* module)
    : m_module(module),
      m_competitorContainer(std::make_unique<CCompetitorContainer>(module, this)),
      m_announcementContainer(std::make_unique<CAnnouncementContainer>(module, this)),
      m_passingList(std::make_unique<CPassingList>(module, this)) {
    SetContainers(m_competitorContainer.get(), m_announcementContainer.get());
}

// The order matters: the base class loses its container pointers before the containers are
// destroyed, so it is not left with dangling ones. The passing list goes after ClearAllPassings,
// which still uses it.
CRun::~CRun() {
    SetContainers(nullptr, nullptr);
    m_competitorContainer.reset();
    m_announcementContainer.reset();
    // The base run's own OnClearAllPassings here: the derived part is gone already. A destructor
    // cannot pass an error on; the list below frees what is left.
    QRVRunOutermost(
        "CRun::~CRun()", [this] { ClearAllPassings(); }, ReportTo("Passings of a run not cleared"));
    m_passingList.reset();
    m_newRanges.clear();
    m_replacedRanges.clear();
}

// A run that has not been filed with a data root yet has nobody to tell, and the call does
// nothing.
void CRun::RunsNotify(ENotifyKind kind) {
    QRV_TRY {
        if (m_data != nullptr)
            m_data->RunsNotify(kind, this);
    }
    QRV_CATCH("CRun::RunsNotify()")
}

// ---- messages ----

void CRun::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kRunModify:
                OnModifyRun(message);
                break;
            case DataMessage::kRangeAdd:
                OnAddRange(message);
                break;
            case DataMessage::kRangeModify:
                OnModifyRange(message);
                break;
            case DataMessage::kRangeRemove:
                OnRemoveRange(message);
                break;
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                ProcessAnnouncementMessage(message);
                break;
            case DataMessage::kPassingsAll:
                OnAllPassings(message);
                break;
            case DataMessage::kPassingsAdd:
                OnAddPassings(message);
                break;
            case DataMessage::kPassingsModify:
                OnModifyPassings(message);
                break;
            default:
                m_competitorContainer->ProcessMessage(message);
                break;
        }
    }
    QRV_CATCH("CRun::ProcessMessage()")
}

// The passing-time choice, observer id, track and event are set before the message code is tested.
// A run from the complete data set therefore gets them too, and the OnAddRun hook finds them
// ready.
bool CRun::OnAddRun(CMessage& message) {
    QRV_TRY {
        MessageToRun(message);
        SetPassingTimeChoice((m_flags & kRunFlagSynchronisedTime) != 0 ? 1 : 0);
        SetObserverRunID(m_id);
        UpdateTrackEvent();
        if (message.GetCode() == DataMessage::kGetAll)
            return false;
        OnAddRun();
        RunsNotify(ENotifyKind::Add);
        return true;
    }
    QRV_CATCH("CRun::OnAddRun()")
}

// MessageToRun overwrites m_flags, so the old word is saved first and every decision compares the
// two. Going from 0x0016 to 0x0010 clears the passings, because 0x0004 went away, and calls
// OnActiveRunChanged, because 0x0002 changed. It notifies Modify, because 0x0001 is the same in
// both.
void CRun::OnModifyRun(CMessage& message) {
    QRV_TRY {
        OnBeginModifyRun();
        const WORD before = m_flags;
        MessageToRun(message);
        const WORD after = m_flags;
        SetPassingTimeChoice((after & kRunFlagSynchronisedTime) != 0 ? 1 : 0);
        UpdateTrackEvent();
        // Results cleared: the run starts over and takes every passing the server sends it.
        if ((before & kRunFlagHasData) != 0 && (after & kRunFlagHasData) == 0) {
            // ClearAllPassings sets m_holdsPassings to 0, so the 1 must be assigned after it; the
            // other way round the run would drop the passings that follow. An open request stays
            // open.
            ClearAllPassings();
            m_holdsPassings = 1;
        }
        if (((before ^ after) & kRunFlagRunning) != 0 || (after & kRunFlagRunning) != 0)
            OnActiveRunChanged();
        OnEndModifyRun();
        ENotifyKind kind = ENotifyKind::Modify;
        if ((before & kRunFlagDeleted) == 0 && (after & kRunFlagDeleted) != 0)
            kind = ENotifyKind::Remove;
        else if ((before & kRunFlagDeleted) != 0 && (after & kRunFlagDeleted) == 0)
            kind = ENotifyKind::Add;
        RunsNotify(kind);
    }
    QRV_CATCH("CRun::OnModifyRun()")
}

// Both pointers start as null and SetTrackEvent is called in every case, so a run whose event is
// no longer found lets go of the old event and track. Call this again after each change of the
// event id.
void CRun::UpdateTrackEvent() {
    QRV_TRY {
        Cevent* event = nullptr;
        CTrack* track = nullptr;
        if (m_data != nullptr) {
            event = m_data->GetEvents().Find(m_eventId);
            if (Cevent* root = m_data->EventGetRoot(event))
                track = m_data->GetTracks().Find(root->GetTrackID());
        }
        SetTrackEvent(track, event);
    }
    QRV_CATCH("CRun::UpdateTrackEvent()")
}

// ---- ranges ----

CBaseRange* CRun::RangeAt(int index) const {
    // The handlers pass an index straight from a message, so both ends are tested: with 3 ranges,
    // -1 and 3 give null.
    if (index < 0 || static_cast<size_t>(index) >= m_ranges.size())
        return nullptr;
    return m_ranges[static_cast<size_t>(index)].get();
}

// The ranges are read into a local list that is swapped in at the end, so a message that breaks
// off half way leaves the old ranges in place. A negative count is taken as 0 here and empties the
// list, unlike in RecordReadCount, which throws.
void CRun::MessageToRanges(CMessage& message) {
    QRV_TRY {
        int count = 0;
        message >> count;
        if (count < 0)
            count = 0;
        RecordCheckCount(message, count, CBaseRange::kMessageSize);
        std::vector<std::unique_ptr<CBaseRange>> ranges;
        ranges.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto range = std::make_unique<CBaseRange>();
            range->MessageToRange(message);
            ranges.push_back(std::move(range));
        }
        m_ranges.swap(ranges);
    }
    QRV_CATCH("CRun::MessageToRanges()")
}

// The plain pointer is taken before the move, which leaves the local unique_ptr empty. It stays
// valid when the list grows, since the list moves only the owning pointers and not the ranges.
void CRun::OnAddRange(CMessage& message) {
    QRV_TRY {
        auto range = std::make_unique<CBaseRange>();
        range->MessageToRange(message);
        CBaseRange* added = range.get();
        m_ranges.push_back(std::move(range));
        if (message.GetCode() != DataMessage::kGetAll)
            OnAddRange(added);
    }
    QRV_CATCH("CRun::OnAddRange()")
}

// The new values are read into a local range first, so a damaged message leaves the stored one as
// it was. They are then assigned into the existing object, which keeps pointers to that range
// valid.
void CRun::OnModifyRange(CMessage& message) {
    QRV_TRY {
        int index = 0;
        message >> index;
        CBaseRange* range = RangeAt(index);
        if (range == nullptr)
            return;
        CBaseRange incoming;
        incoming.MessageToRange(message);
        *range = incoming;
        OnModifyRange(range);
    }
    QRV_CATCH("CRun::OnModifyRange()")
}

// Later ranges move down by one: after position 1 of three is removed, the former position 2 is
// position 1.
void CRun::OnRemoveRange(CMessage& message) {
    QRV_TRY {
        int index = 0;
        message >> index;
        if (RangeAt(index) == nullptr)
            return;
        // The hook still finds the range at its position (the result manager tells its clients
        // which position goes); the removal is the server's and happens even when the hook fails.
        std::exception_ptr failure;
        try {
            OnRemoveRange(m_ranges[static_cast<size_t>(index)].get());
        } catch (...) {
            failure = std::current_exception();
        }
        m_ranges.erase(m_ranges.begin() + index);
        if (failure)
            std::rethrow_exception(failure);
    }
    QRV_CATCH("CRun::OnRemoveRange()")
}

void CRun::RangesToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_ranges.size());
        for (const auto& range : m_ranges)
            range->RangeToMessage(message);
    }
    QRV_CATCH("CRun::RangesToMessage()")
}

// Without a module both queues are kept. New ranges go out before replacements; OnAddRange appends
// at the end, so additions do not shift the positions the replacements name.
void CRun::RangesSynchronize() {
    QRV_TRY {
        if (m_module == nullptr)
            return;
        // Each entry leaves its queue once its message is with the module, so a failure half
        // way repeats nothing at the next pass and loses nothing.
        while (!m_newRanges.empty()) {
            auto message = std::make_unique<CMessage>(DataMessage::kRangeAdd, m_module);
            *message << m_id;
            m_newRanges.front()->RangeToMessage(*message);
            m_module->Send(std::move(message));
            m_newRanges.erase(m_newRanges.begin());
        }
        while (!m_replacedRanges.empty()) {
            auto message = std::make_unique<CMessage>(DataMessage::kRangeModify, m_module);
            *message << m_id << m_replacedRanges.front().first;
            m_replacedRanges.front().second->RangeToMessage(*message);
            m_module->Send(std::move(message));
            m_replacedRanges.erase(m_replacedRanges.begin());
        }
    }
    QRV_CATCH("CRun::RangesSynchronize()")
}

// ---- announcements and competitors ----

void CRun::ProcessAnnouncementMessage(CMessage& message) {
    QRV_TRY {
        m_announcementContainer->ProcessMessage(message);
    }
    QRV_CATCH("CRun::ProcessAnnouncementMessage()")
}

// The hook runs first, and when it throws the observers are not told. The five callbacks below
// work the same way.
void CRun::AddCompetitors() {
    QRV_TRY {
        OnAddCompetitors();
        CompetitorsNotify(ENotifyKind::Add);
    }
    QRV_CATCH("CRun::AddCompetitors()")
}

void CRun::ModifyCompetitors() {
    QRV_TRY {
        OnModifyCompetitors();
        CompetitorsNotify(ENotifyKind::Modify);
    }
    QRV_CATCH("CRun::ModifyCompetitors()")
}

void CRun::RemoveCompetitors() {
    QRV_TRY {
        OnRemoveCompetitors();
        CompetitorsNotify(ENotifyKind::Remove);
    }
    QRV_CATCH("CRun::RemoveCompetitors()")
}

void CRun::AddAnnouncement() {
    QRV_TRY {
        OnAddAnnouncements();
        AnnouncementsNotify(ENotifyKind::Add);
    }
    QRV_CATCH("CRun::AddAnnouncement()")
}

void CRun::ModifyAnnouncement() {
    QRV_TRY {
        OnModifyAnnouncement();
        AnnouncementsNotify(ENotifyKind::Modify);
    }
    QRV_CATCH("CRun::ModifyAnnouncement()")
}

void CRun::RemoveAnnouncement() {
    QRV_TRY {
        OnRemoveAnnouncement();
        AnnouncementsNotify(ENotifyKind::Remove);
    }
    QRV_CATCH("CRun::RemoveAnnouncement()")
}

// The copy is filled before the container takes it over. The returned pointer lets the caller go
// on editing the queued announcement, but it belongs to the container, so do not keep it past the
// next Synchronize.
CModifyAnnouncement* CRun::AnnouncementGetNew(const CBaseAnnouncement* source) {
    QRV_TRY {
        auto announcement = std::make_unique<CModifyAnnouncement>();
        if (source != nullptr)
            *announcement = *source;
        return m_announcementContainer->AddNew(std::move(announcement));
    }
    QRV_CATCH("CRun::AnnouncementGetNew()")
}

CModifyAnnouncement* CRun::AnnouncementGetModify(DWORD announcementId) {
    QRV_TRY {
        return m_announcementContainer->GetModify(announcementId);
    }
    QRV_CATCH("CRun::AnnouncementGetModify()")
}

void CRun::AnnouncementForwardRemove(DWORD announcementId) {
    QRV_TRY {
        m_announcementContainer->ForwardRemove(announcementId);
    }
    QRV_CATCH("CRun::AnnouncementForwardRemove()")
}

// Works like AnnouncementGetNew: the competitor container owns the result, and without a source
// the caller gets a default one to fill in.
CModifyCompetitor* CRun::CompetitorGetNew(const CBaseCompetitor* source) {
    QRV_TRY {
        auto competitor = std::make_unique<CModifyCompetitor>();
        if (source != nullptr)
            *competitor = *source;
        return m_competitorContainer->AddNew(std::move(competitor));
    }
    QRV_CATCH("CRun::CompetitorGetNew()")
}

CModifyCompetitor* CRun::CompetitorGetModify(DWORD competitorId) {
    QRV_TRY {
        return m_competitorContainer->GetModify(competitorId);
    }
    QRV_CATCH("CRun::CompetitorGetModify()")
}

void CRun::CompetitorForwardRemove(DWORD competitorId) {
    QRV_TRY {
        m_competitorContainer->ForwardRemove(competitorId);
    }
    QRV_CATCH("CRun::CompetitorForwardRemove()")
}

// An error in one step ends the pass there, and the queues after it wait for a later call.
void CRun::Synchronize() {
    QRV_TRY {
        m_passingList->Synchronize();
        RangesSynchronize();
        m_announcementContainer->Synchronize(m_id);
        m_competitorContainer->Synchronize(m_id);
    }
    QRV_CATCH("CRun::Synchronize()")
}

// ---- passings ----

void CRun::ClearAllPassings() {
    QRV_TRY {
        if (m_passingList != nullptr) {
            m_passingList->Clear();
            // Reached only when Clear did not throw. Callers that go on following the passings
            // must set this to 1 again afterwards. m_passingsRequested is not touched here, so
            // each caller decides about an open request itself.
            m_holdsPassings = 0;
        }
        OnClearAllPassings();
    }
    QRV_CATCH("CRun::ClearAllPassings()")
}

// ClearAllPassings comes first because it resets m_holdsPassings. Both flags are final before the
// passings are read, so even after a damaged reply the run takes later additions, and
// RetrievePassings can ask again.
void CRun::OnAllPassings(CMessage& message) {
    QRV_TRY {
        // A reply the run no longer waits for (the subscription ended meanwhile) is dropped.
        if (m_passingsRequested == 0)
            return;
        ClearAllPassings();
        m_holdsPassings = 1;
        m_passingsRequested = 0;
        m_passingList->AddPassings(message);
    }
    QRV_CATCH("CRun::OnAllPassings()")
}

// A new request does not reset m_holdsPassings. A run that already holds passings therefore keeps
// taking additions until the reply replaces its list.
void CRun::OnAddPassings(CMessage& message) {
    QRV_TRY {
        if (m_holdsPassings == 1)
            m_passingList->AddPassings(message);
    }
    QRV_CATCH("CRun::OnAddPassings()")
}

void CRun::OnModifyPassings(CMessage& message) {
    QRV_TRY {
        if (m_holdsPassings == 1)
            m_passingList->ModifyPassings(message);
    }
    QRV_CATCH("CRun::OnModifyPassings()")
}

void CRun::SendRunId(WORD code) {
    QRV_TRY {
        if (m_module == nullptr)
            return;
        auto message = std::make_unique<CMessage>(code, m_module);
        *message << m_id;
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CRun::SendRunId()")
}

// The flag is set before the message is sent, because OnAllPassings drops a reply that finds it at
// 0.
void CRun::RetrievePassings() {
    QRV_TRY {
        if (m_passingsRequested == 1)
            return;
        m_passingsRequested = 1;
        SendRunId(DataMessage::kPassingsAll);
    }
    QRV_CATCH("CRun::RetrievePassings()")
}

// Clearing the request flag makes OnAllPassings drop a reply still on its way, and
// ClearAllPassings stops further additions. Both flags are then 0, so a second call sends nothing.
void CRun::DisconnectPassings() {
    QRV_TRY {
        if (m_holdsPassings == 0 && m_passingsRequested == 0)
            return;
        m_passingsRequested = 0;
        ClearAllPassings();
        SendRunId(DataMessage::kPassingsStop);
    }
    QRV_CATCH("CRun::DisconnectPassings()")
}

void CRun::FillPassingVector(std::vector<CBasePassing*>& passings, int competitorId) const {
    QRV_TRY {
        m_passingList->FillPassingVector(passings, competitorId);
    }
    QRV_CATCH("CRun::FillPassingVector()")
}

// Forwards without testing m_holdsPassings. The result belongs to the passing list's queue, so use
// it only until the next Synchronize.
CModifyPassing* CRun::PassingGetNew() {
    QRV_TRY {
        return m_passingList->PassingGetNew();
    }
    QRV_CATCH("CRun::PassingGetNew()")
}

CModifyPassing* CRun::PassingGetModify(DWORD passingId) {
    QRV_TRY {
        return m_passingList->PassingGetModify(passingId);
    }
    QRV_CATCH("CRun::PassingGetModify()")
}
