#include "server/results/RMRelay.h"

#include "datamodel/AnnouncementContainer.h"
#include "datamodel/CompetitorContainer.h"
#include "kernel/QRVException.h"
#include "server/results/RMServices.h"

void RMRelayCompetitors(CRMServices& services, WORD code, DWORD ownerId,
                        const CBaseCompetitorContainer& container, bool removed) {
    QRV_TRY {
        const std::vector<CBaseCompetitor*>& competitors =
            removed ? container.GetRemovedCompetitors() : container.GetChangedCompetitors();
        services.Broadcast(code, kToFullClients, [&](CKXBuffer& body) {
            body << ownerId << static_cast<int>(competitors.size());
            for (const CBaseCompetitor* competitor : competitors) {
                if (removed)
                    body << competitor->GetID();
                else
                    competitor->CompetitorToMessage(body);
            }
        });
    }
    QRV_CATCH("RMRelayCompetitors()")
}

void RMRelayAnnouncements(CRMServices& services, WORD code, DWORD ownerId,
                          const CBaseAnnouncementContainer& container, bool removed) {
    QRV_TRY {
        const std::vector<CBaseAnnouncement*>& announcements =
            removed ? container.GetRemovedAnnouncements() : container.GetChangedAnnouncements();
        for (const CBaseAnnouncement* announcement : announcements)
            services.Broadcast(code, kToFullClients, [&](CKXBuffer& body) {
                body << ownerId;
                if (removed)
                    body << announcement->GetID();
                else
                    announcement->AnnouncementToMessage(body);
            });
    }
    QRV_CATCH("RMRelayAnnouncements()")
}
