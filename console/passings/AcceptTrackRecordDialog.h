// CAcceptTrackRecordDialog: the record prompt. While a race is timed, every transponder lap that
// beats the track record of the competitor's class on the run's track is queued, and the prompt
// names the class, the competitor and the lap time and asks whether the record is taken over.
// Yes stores the lap as the class's record (time, date, holder) and, while "Create announcement"
// is ticked, tells it in an announcement of the run: the first for a class is made, a later one
// rewrites it once the first has come back from the server. No drops the lap, Escape all of them.
// A record change re-checks the queued laps, so that a slower lap of the same class goes by
// itself. It follows the run being timed by itself.
//
// Profile: "TrackRecords"/"CreateAnnouncement" (default 1), the check box, read when the window
// is made and written when it goes.
//
// Ownership: the passing view owns the dialog; the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include <map>
#include <string>

#include "console/passings/QuestionForm.h"
#include "datamodel/Subjects.h"

class CBaseTrack;
class QCheckBox;

class CAcceptTrackRecordDialog : public CQuestionPromptDialog,
                                 private CTrackRecordsObserver,
                                 private CAnnouncementsObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10775;
    static constexpr const char* kSection = "TrackRecords";
    static constexpr const char* kKey = "CreateAnnouncement";

    explicit CAcceptTrackRecordDialog(QWidget* parent = nullptr);
    ~CAcceptTrackRecordDialog() override;

    void OnYesButton() override;

    // The announcement the prompt made for a class, QRV_NO_ID for none.
    DWORD GetAnnouncementOf(const std::string& className) const;
    QCheckBox* GetAnnounce() const { return m_announce; }

private:
    // ---- CActiveRunListener ----
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnRunDisconnected() override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    // ---- CTrackRecordsObserver: a record changed ----
    void OnNotify(ENotifyKind kind, CBaseTrackRecord* record) override;
    // ---- CAnnouncementsObserver: an announcement came ----
    void OnNotify(ENotifyKind kind, CAnnouncementsSubject* subject) override;
    using CAnnouncementsObserver::OnSubjectRemoved;
    using CTrackRecordsObserver::OnSubjectRemoved;

    void LetGo();
    void UpdateDialog() override;

    // What is watched while a run is followed.
    CRun* m_run = nullptr;
    CBaseTrack* m_track = nullptr;
    std::string m_pendingText;
    std::string m_pendingClass;
    std::map<std::string, DWORD> m_announcements;
    QCheckBox* m_announce = nullptr;
};
