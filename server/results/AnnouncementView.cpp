/*
 * Resolves an id to a run or merge, lists its announcements as rows and turns later changes into
 * messages for the connected clients. OnInitialize finds the owner before it attaches the observer
 * and adds columns and rows. OnNotify then reads the changed or removed announcements from the
 * container, matches them to rows by announcement id and passes the collected changes to
 * BroadcastChanges. While the container pointer is null, notifications do nothing.
 */
#include "server/results/AnnouncementView.h"

#include "common/ProgramContext.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/Data.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// The kind of owner is read from the id itself: 0x40000005 is looked up as a run, 0x20000005 as a
// merge, and 5 as neither. The run bit is tested first, so it wins if both are set.
constexpr DWORD kRunIDBit = 0x40000000;
constexpr DWORD kMergeIDBit = 0x20000000;
constexpr DWORD kAnnouncementGroup = 0;

}  // namespace

CAnnouncementView::CAnnouncementView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CAnnouncementView::~CAnnouncementView() = default;

int CAnnouncementView::OnInitialize() {
    QRV_TRY {
        m_ownerId = static_cast<DWORD>(GetParameters().GetValue("UniqueID"));
        CData& data = *GetData();
        if ((m_ownerId & kRunIDBit) != 0) {
            // The lookup uses the whole id, kind bit included.
            CRun* run = data.GetRuns().Find(m_ownerId);
            if (run == nullptr)
                return 0;
            m_owner = run;
            m_announcements = run->GetAnnouncementContainer();
        } else if ((m_ownerId & kMergeIDBit) != 0) {
            CMerge* merge = data.GetMerges().Find(m_ownerId);
            if (merge == nullptr)
                return 0;
            m_owner = merge;
            m_announcements = merge->GetAnnouncementContainer();
        } else {
            return 0;
        }
        CAnnouncementsObserver::Attach(m_owner);
        AddColumn(kColumnDWord, "lgHeader_UniqueID", 40, kAlignRight);
        AddColumn(kColumnDateTime, "lgHeader_Time", 130, kAlignLeft);
        AddColumn(kColumnDWord, "lgHeader_Priority", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Text", 263, kAlignLeft);
        SetGroup(kAnnouncementGroup, CProgramContext::Translate("lgTitle_Announcements"));
        if (m_announcements != nullptr)
            for (CBaseAnnouncement* announcement = m_announcements->AnnouncementGetHead();
                 announcement != nullptr; announcement = m_announcements->AnnouncementGetNext())
                AppendRow(std::make_unique<CAnnouncementViewRow>(announcement))->UpdateRow(GetData());
        return 1;
    }
    QRV_CATCH("CAnnouncementView::Initialize()")
}

void CAnnouncementView::OnNotify(ENotifyKind kind, CAnnouncementsSubject* /*subject*/) {
    QRV_TRY {
        if (m_announcements == nullptr)
            return;
        CRowChanges changes;
        if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify) {
            for (CBaseAnnouncement* announcement : m_announcements->GetChangedAnnouncements()) {
                CBaseViewRow* row = RowFind(announcement->GetID());
                // Only an add creates a row; a modify for an id without a row is skipped.
                if (row == nullptr && kind == ENotifyKind::Add) {
                    row = AppendRow(std::make_unique<CAnnouncementViewRow>(announcement));
                    changes.added.push_back(row);
                } else if (row != nullptr) {
                    changes.modified.push_back(row);
                }
                if (row != nullptr)
                    row->UpdateRow(GetData());
            }
        } else if (kind == ENotifyKind::Remove) {
            for (CBaseAnnouncement* announcement : m_announcements->GetRemovedAnnouncements())
                if (CBaseViewRow* row = RowFind(announcement->GetID())) {
                    // The row is refilled while it is still held, then moved into the changes,
                    // which keep it alive until the remove message is built.
                    row->UpdateRow(GetData());
                    changes.removed.push_back(TakeRow(row));
                }
        }
        BroadcastChanges(changes);
    }
    QRV_CATCH("CAnnouncementView::OnNotify()")
}

void CAnnouncementView::OnSubjectRemoved(CAnnouncementsSubject* subject) {
    // Both pointers are cleared together, so OnNotify returns early and no row is refilled from a
    // departed owner's announcements.
    if (subject == m_owner) {
        m_owner = nullptr;
        m_announcements = nullptr;
    }
}

CAnnouncementViewRow::CAnnouncementViewRow(const CBaseAnnouncement* announcement)
    : CBaseViewRow(announcement->GetID()), m_announcement(announcement) {}

// Cells are appended, so the old ones are reset first; their order must match the AddColumn calls
// in OnInitialize.
void CAnnouncementViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(m_announcement->GetID());
        AddData(m_announcement->GetTimestamp());
        AddData(static_cast<int>(m_announcement->GetPriority()));
        AddData(m_announcement->GetText());
        SetGroupID(kAnnouncementGroup);
    }
    QRV_CATCH("CAnnouncementViewRow::UpdateRow()")
}
