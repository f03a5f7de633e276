#include "server/results/RMRun.h"

#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "server/results/RMRelay.h"
#include "server/results/RMServices.h"

CRMRun::CRMRun(CRMServices& services) : CRun(services.GetModule()), m_services(services) {}

CRMRun::~CRMRun() = default;

void CRMRun::OnAddRun() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kRunAdd, kToAllClients,
                             [&](CKXBuffer& body) { RunToMessage(body); });
    }
    QRV_CATCH("CRMRun::OnAddRun()")
}

void CRMRun::OnBeginModifyRun() {
    QRV_TRY {
        m_savedFlags = GetFlags();
        m_savedMinimumLapTime = GetMinimumLapTime();
        m_savedRaceTime = GetRaceTime();
        m_savedRaceLaps = GetRaceLaps();
        m_savedRunType = GetRunType();
        m_savedParameters = GetParameters();
    }
    QRV_CATCH("CRMRun::OnBeginModifyRun()")
}

void CRMRun::OnEndModifyRun() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kRunModify, kToAllClients,
                             [&](CKXBuffer& body) { RunToMessage(body); });
        if (NeedsRecalculation())
            TriggerRecalculate();
    }
    QRV_CATCH("CRMRun::OnEndModifyRun()")
}

bool CRMRun::NeedsRecalculation() const {
    QRV_TRY {
        if ((m_savedFlags & m_recalculationMask) != (GetFlags() & m_recalculationMask))
            return true;
        if (GetMinimumLapTime() != m_savedMinimumLapTime)
            return true;
        // Race time and laps end the race of each competitor on his own clock only with a
        // staggered start; otherwise the lap rows read them when they count.
        if ((GetFlags() & kRunFlagStaggeredStart) != 0 &&
            (GetRaceTime() != m_savedRaceTime || GetRaceLaps() != m_savedRaceLaps))
            return true;
        if (GetRunType() != m_savedRunType)
            return true;
        return !(GetParameters() == m_savedParameters);
    }
    QRV_CATCH("CRMRun::NeedsRecalculation()")
}

bool CRMRun::ClearsResults() const {
    return (m_savedFlags & kRunFlagHasData) != 0 && (GetFlags() & kRunFlagHasData) == 0;
}

int CRMRun::RangeIndex(const CBaseRange* range) const {
    for (int i = 0; i < GetRangeCount(); ++i)
        if (GetRange(i) == range)
            return i;
    return -1;
}

void CRMRun::OnAddRange(CBaseRange* range) {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kRangeAdd, kToFullClients, [&](CKXBuffer& body) {
            body << GetID();
            range->RangeToMessage(body);
        });
    }
    QRV_CATCH("CRMRun::OnAddRange()")
}

void CRMRun::RelayRange(WORD code, const CBaseRange* range, bool withRange) {
    QRV_TRY {
        const int index = RangeIndex(range);
        if (index < 0)
            return;
        m_services.Broadcast(code, kToFullClients, [&](CKXBuffer& body) {
            body << GetID() << index;
            if (withRange)
                range->RangeToMessage(body);
        });
    }
    QRV_CATCH("CRMRun::RelayRange()")
}

void CRMRun::OnModifyRange(CBaseRange* range) {
    QRV_TRY {
        RelayRange(DataMessage::kRangeModify, range, true);
    }
    QRV_CATCH("CRMRun::OnModifyRange()")
}

void CRMRun::OnRemoveRange(CBaseRange* range) {
    QRV_TRY {
        RelayRange(DataMessage::kRangeRemove, range, false);
    }
    QRV_CATCH("CRMRun::OnRemoveRange()")
}

void CRMRun::OnAddAnnouncements() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementAdd, GetID(), *GetAnnouncementContainer(),
                             false);
    }
    QRV_CATCH("CRMRun::OnAddAnnouncements()")
}

void CRMRun::OnModifyAnnouncement() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementModify, GetID(),
                             *GetAnnouncementContainer(), false);
    }
    QRV_CATCH("CRMRun::OnModifyAnnouncement()")
}

void CRMRun::OnRemoveAnnouncement() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementRemove, GetID(),
                             *GetAnnouncementContainer(), true);
    }
    QRV_CATCH("CRMRun::OnRemoveAnnouncement()")
}

void CRMRun::OnAddCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsAdd, GetID(), *GetCompetitorContainer(),
                           false);
    }
    QRV_CATCH("CRMRun::OnAddCompetitors()")
}

void CRMRun::OnModifyCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsModify, GetID(), *GetCompetitorContainer(),
                           false);
    }
    QRV_CATCH("CRMRun::OnModifyCompetitors()")
}

void CRMRun::OnRemoveCompetitors() {
    QRV_TRY {
        RMRelayCompetitors(m_services, DataMessage::kCompetitorsRemove, GetID(), *GetCompetitorContainer(),
                           true);
    }
    QRV_CATCH("CRMRun::OnRemoveCompetitors()")
}
