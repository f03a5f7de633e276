/*
 * Offers laps that beat the class record on the followed run's track and stores the accepted ones.
 * Connecting a run attaches this dialog to the run's announcements and the track's records; LetGo
 * undoes that and empties all state kept for the run. Added laps are queued by row ID, a record
 * change prunes the queue, and UpdateDialog shows the front. After Yes, the announcement's text
 * and class are kept until the announcement itself arrives and its ID can be stored for the class.
 */
#include "console/passings/AcceptTrackRecordDialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "client/RMLapViewRow.h"
#include "console/passings/PromptRules.h"
#include "console/passings/QuestionForm.h"
#include "console/timing/SideDialogWidgets.h"
#include "controls/Profile.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CAcceptTrackRecordDialog::CAcceptTrackRecordDialog(QWidget* parent)
    : CQuestionPromptDialog(kTemplateId, parent,
                            {.width = 199,
                             .height = 115,
                             .bandWidth = 342,
                             .ruleWidth = 319,
                             .pictureId = 10779,
                             .picture = QRect(5, 5, 30, 25),
                             .questionId = 10778,
                             .question = QRect(45, 5, 150, 26),
                             .detailsId = 10780,
                             .details = QRect(7, 43, 186, 32),
                             .yesId = 10777,
                             .yes = QRect(66, 95, 60, 14),
                             .noId = 10776,
                             .no = QRect(132, 95, 60, 14)}) {
    // Without a program profile the box starts ticked, the same as with no stored value.
    QRV_TRY {
        setObjectName(QStringLiteral("AcceptTrackRecord"));
        setWindowTitle(QStringLiteral("lgTitle_Accept_Track_Record_Dialog"));
        m_announce = sidedialog::Place(new QCheckBox(QStringLiteral("lgButton_Create_Announcement"), this),
                                       10769, sidedialog::Units(7, 79, 188, 11));
        const CProfile* profile = CProfile::GetProgramProfile();
        m_announce->setChecked(profile == nullptr || profile->GetProfileInt(kSection, kKey, 1) != 0);
    }
    QRV_CATCH("CAcceptTrackRecordDialog::CAcceptTrackRecordDialog()")
}

CAcceptTrackRecordDialog::~CAcceptTrackRecordDialog() {
    QRVRunOutermost(
        "CAcceptTrackRecordDialog::~CAcceptTrackRecordDialog()",
        [this] {
            // Read here because the check box is a child widget, which Qt deletes later, in the
            // base destructor.
            if (CProfile* profile = CProfile::GetProgramProfile())
                profile->WriteProfileInt(kSection, kKey, m_announce->isChecked() ? 1 : 0);
            // Reaches LetGo through OnRunDisconnected when the follower has a run. The direct call
            // after it covers the case where it has none; a second pass finds null pointers and
            // detaches nothing twice.
            m_follower.Shutdown();
            LetGo();
        },
        ReportTo("Tarvex: error"));
}

// Gives QRV_NO_ID until OnNotify has matched the announcement that came back, so a Yes before then
// reaches Accept without an ID to rewrite.
DWORD CAcceptTrackRecordDialog::GetAnnouncementOf(const std::string& className) const {
    const auto found = m_announcements.find(className);
    return found == m_announcements.end() ? QRV_NO_ID : found->second;
}

// ---- the run being timed ----------------------------------------------------------------------

void CAcceptTrackRecordDialog::OnRunConnected(CRun* run, CRMLapView* /*lapView*/) {
    // LetGo comes first, while m_run and m_track still name the old subjects to detach from. A run
    // without a track is followed too, with m_track null. Attach is qualified because both
    // observer bases bring one.
    QRV_TRY {
        LetGo();
        m_run = run;
        m_track = run != nullptr ? run->GetTrack() : nullptr;
        if (m_run != nullptr)
            CAnnouncementsObserver::Attach(m_run);
        if (m_track != nullptr)
            CTrackRecordsObserver::Attach(m_track);
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnRunConnected()")
}

void CAcceptTrackRecordDialog::OnRunDisconnected() {
    QRV_TRY {
        LetGo();
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnRunDisconnected()")
}

void CAcceptTrackRecordDialog::LetGo() {
    // Detaching needs the pointers, so they are cleared only afterwards.
    if (m_run != nullptr)
        CAnnouncementsObserver::Detach(m_run);
    if (m_track != nullptr)
        CTrackRecordsObserver::Detach(m_track);
    m_run = nullptr;
    m_track = nullptr;
    m_queue.Clear();
    // The IDs belong to the run being left. In the next run, the first record of a class starts
    // without one.
    m_announcements.clear();
    m_pendingText.clear();
    m_pendingClass.clear();
    UpdateDialog();
}

// Compares with the record as it stands now. The result can go stale while the lap waits, which is
// why OnNotify compares again.
void CAcceptTrackRecordDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr || m_run == nullptr || !RecordPrompt::Watches(*row, m_run->GetRunType()))
            return;
        if (RecordPrompt::IsLapRecord(*row, m_track) && m_queue.Add(row->GetID()))
            UpdateDialog();
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnLapRowAdded()")
}

// Checks the whole queue whichever record changed. With 58.5 and 59.0 queued for one class against
// a record of 60.0, accepting 58.5 makes 59.0 slower than the record, and it leaves without being
// asked about.
void CAcceptTrackRecordDialog::OnNotify(ENotifyKind /*kind*/, CBaseTrackRecord* /*record*/) {
    QRV_TRY {
        const CRMLapView* lapView = m_follower.GetLapView();
        m_queue.RemoveIf([&](DWORD id) {
            // Without a lap view no row can be found, so the queue empties.
            const CRMLapViewRow* row = lapView != nullptr ? lapView->RowFind(id) : nullptr;
            return row == nullptr || !RecordPrompt::IsLapRecord(*row, m_track);
        });
        UpdateDialog();
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnNotify()")
}

// Learns the ID of the announcement that Yes asked for, recognising it by its text. An addition
// with another text leaves the pending text in place, so the wait goes on. Once matched, the text
// is cleared and later additions are ignored.
void CAcceptTrackRecordDialog::OnNotify(ENotifyKind kind, CAnnouncementsSubject* subject) {
    QRV_TRY {
        if (kind != ENotifyKind::Add || m_run == nullptr ||
            subject != static_cast<CAnnouncementsSubject*>(m_run) || m_pendingText.empty())
            return;
        const CAnnouncementContainer* container = m_run->GetAnnouncementContainer();
        if (container == nullptr || container->GetChangedAnnouncements().empty())
            return;
        const CBaseAnnouncement* added = container->GetChangedAnnouncements().front();
        if (added == nullptr || added->GetText() != m_pendingText)
            return;
        m_pendingText.clear();
        m_announcements[m_pendingClass] = added->GetID();
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnNotify()")
}

// ---- the question -----------------------------------------------------------------------------

void CAcceptTrackRecordDialog::UpdateDialog() {
    // Drops only rows that are gone; laps that no longer beat the record are taken out by
    // OnNotify.
    QRV_TRY {
        while (!m_queue.IsEmpty() && Current() == nullptr)
            m_queue.PopFront();
        if (m_queue.IsEmpty()) {
            hide();
            return;
        }
        const CRMLapViewRow& row = *Current();
        setWindowTitle(sidedialog::Tr("lgTitle_Track_Record_Detected"));
        m_question->setText(ToQString(RecordPrompt::Question(row)));
        m_details->setText(ToQString(RecordPrompt::Details(row)));
        if (!isVisible()) {
            // Done only while hidden, so a moved prompt keeps its place. For an available area of
            // 1920 by 1040 at the origin and a 400 by 240 prompt, the centres (959, 519) and (199,
            // 119) give a position of (760, 400).
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
            show();
        }
    }
    QRV_CATCH("CAcceptTrackRecordDialog::UpdateDialog()")
}

void CAcceptTrackRecordDialog::OnYesButton() {
    // A row without a competitor counts under the empty class name. If Accept reports that it was
    // not done, the question stays open. The lap is removed by its ID, not as the front of the
    // queue, because a record notice may have changed the front by then.
    QRV_TRY {
        const CRMLapViewRow* row = Current();
        if (row == nullptr || m_client == nullptr || m_run == nullptr)
            return;
        const std::string className = row->GetCompetitor() != nullptr ? row->GetCompetitor()->GetClass() : "";
        const RecordPrompt::SAccepted accepted = RecordPrompt::Accept(
            *m_client, *m_run, *row, m_announce->isChecked(), GetAnnouncementOf(className));
        if (!accepted.done)
            return;
        if (!accepted.announcement.empty()) {
            // Set before Synchronize, so the text is already there to match when the announcement
            // arrives.
            m_pendingText = accepted.announcement;
            m_pendingClass = accepted.className;
        }
        m_queue.Remove(row->GetID());
        m_client->Synchronize();
        UpdateDialog();
    }
    QRV_CATCH("CAcceptTrackRecordDialog::OnYesButton()")
}
