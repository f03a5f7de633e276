/*
 * Maps a class text to a one-byte picture index in m_pictures, which is filled from two sides.
 * Initialize and, at later changes, OnNotify hand competitors to CheckCompetitor, whose picture
 * overwrites what the class had. GetClassImage answers from the same map and adds a picture made
 * from the name when the class is not in it yet.
 */
#include "client/RMClassInfo.h"

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/CompetitorContainer.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

int ClassPictureOf(const CBaseCompetitor& competitor) {
    return competitor.GetGridSourceLaps();
}

CRMClassInfo::CRMClassInfo() = default;

CRMClassInfo::~CRMClassInfo() = default;

// Attaches before it asks for the container, so an event that has no container yet is still
// observed and OnNotify can pick its competitors up.
void CRMClassInfo::Initialize(CBaseEvent* event) {
    QRV_TRY {
        if (event == nullptr)
            return;
        Attach(event);
        CCompetitorContainer* competitors = event->GetCompetitorContainer();
        if (competitors == nullptr)
            return;
        for (CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = competitors->CompetitorGetNext())
            CheckCompetitor(*competitor);
    }
    QRV_CATCH("CRMClassInfo::Initialize()")
}

void CRMClassInfo::OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) {
    QRV_TRY {
        if (kind != ENotifyKind::All && kind != ENotifyKind::Add && kind != ENotifyKind::Modify)
            return;
        auto* event = dynamic_cast<CBaseEvent*>(subject);
        if (event == nullptr || event->GetCompetitorContainer() == nullptr)
            return;
        for (const CBaseCompetitor* competitor : event->GetCompetitorContainer()->GetChangedCompetitors())
            CheckCompetitor(*competitor);
    }
    QRV_CATCH("CRMClassInfo::OnNotify()")
}

// A field of 5 stores picture 4, while 0 gives -1 and stores nothing. Widening to INT64 first
// keeps the subtraction from overflowing at the lowest int. 257 gives 256, of which the low byte,
// 0, is kept.
void CRMClassInfo::CheckCompetitor(const CBaseCompetitor& competitor) {
    QRV_TRY {
        if (competitor.GetLastName() != kClassCompetitor)
            return;
        const INT64 picture = static_cast<INT64>(ClassPictureOf(competitor)) - 1;
        if (picture < 0)
            return;
        m_pictures[competitor.GetClass()] = static_cast<BYTE>(picture & 0xFF);
    }
    QRV_CATCH("CRMClassInfo::CheckCompetitor()")
}

int CRMClassInfo::GetClassImage(const std::string& className) {
    QRV_TRY {
        auto found = m_pictures.find(className);
        if (found != m_pictures.end())
            return found->second;
        const DWORD crc = CalculateCRC32(0, reinterpret_cast<const BYTE*>(className.data()),
                                         static_cast<DWORD>(className.size()));
        const BYTE picture = static_cast<BYTE>(crc % 8);
        m_pictures.emplace(className, picture);
        return picture;
    }
    QRV_CATCH("CRMClassInfo::GetClassImage()")
}
