#include "server/results/RMTrack.h"

#include "datamodel/Data.h"
#include "datamodel/DataCodes.h"
#include "kernel/QRVException.h"
#include "server/results/RMRun.h"
#include "server/results/RMServices.h"

CRMTrack::CRMTrack(CRMServices& services) : CTrack(services.GetModule()), m_services(services) {}

CRMTrack::~CRMTrack() = default;

template <class Write>
void CRMTrack::RelayMember(WORD code, Write write) {
    m_services.Broadcast(code, kToFullClients, [&](CKXBuffer& body) {
        body << GetID();
        write(body);
    });
}

void CRMTrack::OnAddTrack() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kTrackAdd, kToAllClients,
                             [&](CKXBuffer& body) { TrackToMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnAddTrack()")
}

void CRMTrack::OnBeginModifyTrack() {
    QRV_TRY {
        m_savedLength = GetLength();
        m_savedSeparation = GetPhotocellSeparation();
        m_savedTimeout = GetPhotocellTimeout();
    }
    QRV_CATCH("CRMTrack::OnBeginModifyTrack()")
}

void CRMTrack::OnEndModifyTrack() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kTrackModify, kToAllClients,
                             [&](CKXBuffer& body) { TrackToMessage(body); });
        if (GetLength() != m_savedLength || GetPhotocellSeparation() != m_savedSeparation ||
            GetPhotocellTimeout() != m_savedTimeout)
            RecalculateRuns();
    }
    QRV_CATCH("CRMTrack::OnEndModifyTrack()")
}

void CRMTrack::RecalculateRuns() {
    QRV_TRY {
        if (GetData() == nullptr)
            return;
        for (const auto& entry : GetData()->GetRuns().GetMap())
            if (auto* run = dynamic_cast<CRMRun*>(entry.second.get());
                run != nullptr && run->GetTrack() == this)
                run->TriggerRecalculate();
    }
    QRV_CATCH("CRMTrack::RecalculateRuns()")
}

void CRMTrack::OnAddTimeline(CBaseTimeline* timeline) {
    QRV_TRY {
        RelayMember(DataMessage::kTimelineAdd, [&](CKXBuffer& body) { timeline->TimeLineToMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnAddTimeline()")
}

void CRMTrack::OnEndModifyTimeline(CBaseTimeline* timeline) {
    QRV_TRY {
        RelayMember(DataMessage::kTimelineModify,
                    [&](CKXBuffer& body) { timeline->TimeLineToMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnEndModifyTimeline()")
}

void CRMTrack::OnRemoveTimeline(CBaseTimeline* timeline) {
    QRV_TRY {
        RelayMember(DataMessage::kTimelineRemove, [&](CKXBuffer& body) { body << timeline->GetID(); });
    }
    QRV_CATCH("CRMTrack::OnRemoveTimeline()")
}

void CRMTrack::OnAddSection(CBaseSection* section) {
    QRV_TRY {
        RelayMember(DataMessage::kSectionAdd, [&](CKXBuffer& body) { section->SectionToMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnAddSection()")
}

void CRMTrack::OnEndModifySection(CBaseSection* section) {
    QRV_TRY {
        RelayMember(DataMessage::kSectionModify, [&](CKXBuffer& body) { section->SectionToMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnEndModifySection()")
}

void CRMTrack::OnRemoveSection(CBaseSection* section) {
    QRV_TRY {
        RelayMember(DataMessage::kSectionRemove, [&](CKXBuffer& body) { body << section->GetID(); });
    }
    QRV_CATCH("CRMTrack::OnRemoveSection()")
}

void CRMTrack::OnAddTrackRecord(CBaseTrackRecord* record) {
    QRV_TRY {
        RelayMember(DataMessage::kTrackRecordAdd, [&](CKXBuffer& body) { record->TrackRecordMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnAddTrackRecord()")
}

void CRMTrack::OnEndModifyTrackRecord(CBaseTrackRecord* record) {
    QRV_TRY {
        RelayMember(DataMessage::kTrackRecordModify,
                    [&](CKXBuffer& body) { record->TrackRecordMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnEndModifyTrackRecord()")
}

void CRMTrack::OnRemoveTrackRecord(CBaseTrackRecord* record) {
    QRV_TRY {
        RelayMember(DataMessage::kTrackRecordRemove,
                    [&](CKXBuffer& body) { record->TrackRecordMessage(body); });
    }
    QRV_CATCH("CRMTrack::OnRemoveTrackRecord()")
}
