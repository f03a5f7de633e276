#include "server/results/RMMerge.h"

#include "datamodel/DataCodes.h"
#include "kernel/QRVException.h"
#include "server/results/RMRelay.h"
#include "server/results/RMServices.h"

CRMMerge::CRMMerge(CRMServices& services) : CMerge(services.GetModule()), m_services(services) {}

CRMMerge::~CRMMerge() = default;

void CRMMerge::OnAddMerge() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kMergeAdd, kToAllClients,
                             [&](CKXBuffer& body) { MergeToMessage(body); });
        if ((GetFlags() & kMergeFlagCalculate) != 0)
            GenerateMerge();
    }
    QRV_CATCH("CRMMerge::OnAddMerge()")
}

void CRMMerge::OnBeginModifyMerge() {
    QRV_TRY {
        m_requestedBefore = (GetFlags() & kMergeFlagCalculate) != 0 ? 1 : 0;
    }
    QRV_CATCH("CRMMerge::OnBeginModifyMerge()")
}

void CRMMerge::OnEndModifyMerge() {
    QRV_TRY {
        m_services.Broadcast(DataMessage::kMergeModify, kToAllClients,
                             [&](CKXBuffer& body) { MergeToMessage(body); });
        if ((GetFlags() & kMergeFlagCalculate) != 0 && m_requestedBefore == 0)
            GenerateMerge();
    }
    QRV_CATCH("CRMMerge::OnEndModifyMerge()")
}

void CRMMerge::RelayRows(WORD code, const std::vector<CBaseMergeRow*>& rows, bool ids) {
    QRV_TRY {
        m_services.Broadcast(code, kToFullClients, [&](CKXBuffer& body) {
            body << GetID() << static_cast<int>(rows.size());
            for (const CBaseMergeRow* row : rows) {
                if (ids)
                    body << row->GetID();
                else
                    row->MergeRowToMessage(body);
            }
        });
    }
    QRV_CATCH("CRMMerge::RelayRows()")
}

void CRMMerge::OnAddMergeRows() {
    QRV_TRY {
        RelayRows(DataMessage::kMergeRowsAdd, GetChangedRows(), false);
    }
    QRV_CATCH("CRMMerge::OnAddMergeRows()")
}

void CRMMerge::OnModifyMergeRows() {
    QRV_TRY {
        RelayRows(DataMessage::kMergeRowsModify, GetChangedRows(), false);
    }
    QRV_CATCH("CRMMerge::OnModifyMergeRows()")
}

void CRMMerge::OnRemoveMergeRows() {
    QRV_TRY {
        RelayRows(DataMessage::kMergeRowsRemove, GetRemovedRows(), true);
    }
    QRV_CATCH("CRMMerge::OnRemoveMergeRows()")
}

void CRMMerge::OnAddAnnouncements() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementAdd, GetID(), *GetAnnouncementContainer(),
                             false);
    }
    QRV_CATCH("CRMMerge::OnAddAnnouncements()")
}

void CRMMerge::OnModifyAnnouncement() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementModify, GetID(),
                             *GetAnnouncementContainer(), false);
    }
    QRV_CATCH("CRMMerge::OnModifyAnnouncement()")
}

void CRMMerge::OnRemoveAnnouncement() {
    QRV_TRY {
        RMRelayAnnouncements(m_services, DataMessage::kAnnouncementRemove, GetID(),
                             *GetAnnouncementContainer(), true);
    }
    QRV_CATCH("CRMMerge::OnRemoveAnnouncement()")
}
