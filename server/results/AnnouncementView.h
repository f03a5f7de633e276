// CAnnouncementView ("lgView_Announcements"): the announcements of one run or merge, chosen by
// the parameter "UniqueID". One row per announcement with the announcement id as row id: id,
// time, priority, text; every row belongs to the view's one group 0, titled with the translation
// of "lgTitle_Announcements".
//
// Every announcement of a notification is handled: the announcements of one change go out in
// one message per kind (an add that names an announcement already listed refreshes its row and
// goes out as modified).
//
// An owner that does not exist (or an id that is neither a run nor a merge) leaves the view
// without columns and rows. When the owner goes while the view lives, the view keeps its rows
// and hears nothing more.
//
// Ownership and threads: see CBaseView; the owner's container owns the announcements the rows
// point at.
#pragma once

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CBaseAnnouncement;
class CBaseAnnouncementContainer;

class CAnnouncementView : public CBaseView, public CAnnouncementsObserver {
public:
    CAnnouncementView(CBaseModule* module, CData* data);
    ~CAnnouncementView() override;

    void OnNotify(ENotifyKind kind, CAnnouncementsSubject* subject) override;
    void OnSubjectRemoved(CAnnouncementsSubject* subject) override;

protected:
    int OnInitialize() override;

private:
    CAnnouncementsSubject* m_owner = nullptr;
    CBaseAnnouncementContainer* m_announcements = nullptr;
    DWORD m_ownerId = 0;
};

class CAnnouncementViewRow : public CBaseViewRow {
public:
    explicit CAnnouncementViewRow(const CBaseAnnouncement* announcement);
    void UpdateRow(CData* data) override;

private:
    const CBaseAnnouncement* m_announcement;
};
