/*
 * Turns the console's add, edit, delete and print commands into modal dialogs made by name from a
 * factory, and marks or removes deleted records through the client itself. A command fills a
 * CLaunchRequest from MakeRequest and passes it to Run, directly or through Open; a dialog's
 * answers come back in a CParameters reply. The competitor editor and the correction dialog are
 * created once, in the constructor, and kept, so that entries can be queued on them before they
 * are shown. Initialize has to supply the services first: commands that look a record up in the
 * client return quietly when its pointer is null.
 */
#include "console/shell/DialogLib.h"

#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"

namespace {

// A name that is not enabled in the reply counts as "no", the same as a value of 0, so a dialog
// need not fill in answers it has nothing to say about.
bool Replied(const CParameters& reply, const char* name) {
    return reply.IsEnabled(name) && reply.GetValue(name) != 0;
}

// Gives -1 when the reply does not carry the name, the same value the commands here use for "no
// id".
int ReplyID(const CParameters& reply, const char* name) {
    if (!reply.IsEnabled(name))
        return -1;
    return static_cast<int>(reply.GetValue(name));
}

}  // namespace

// A null factory or prompter selects the program-wide one. Objects passed in must outlive this
// one, because later commands go on using them.
CDialogLib::CDialogLib(QWidget* owner, CDialogFactory* factory, CLauncherPrompter* prompter)
    : m_owner(owner),
      m_factory(factory != nullptr ? factory : &CDialogFactory::GetProgramFactory()),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {
    // Either pointer may stay empty when the factory has no such dialog. That is not reported
    // here: each use of m_carDriver and m_penalty tests the pointer first and decides whether to
    // tell the operator.
    m_carDriver = m_factory->Create(LaunchedDialogName(ELaunchedDialog::kCarDriverDialog));
    m_penalty = m_factory->Create(LaunchedDialogName(ELaunchedDialog::kPenaltyDialog));
}

CDialogLib::~CDialogLib() = default;

// Requests made after this call carry the new services; a request already made keeps the ones it
// was given.
void CDialogLib::Initialize(const SConsoleServices& services) {
    m_services = services;
}

// The common start of every request. Whatever Initialize was given as dialogLib and prompter is
// replaced by this object and its own prompter, so a launched dialog that opens another one or
// asks a question goes through the same pair.
CLaunchRequest CDialogLib::MakeRequest() {
    CLaunchRequest request;
    request.services = m_services;
    // These two must follow the assignment of m_services, which would overwrite them.
    request.services.dialogLib = this;
    request.services.prompter = m_prompter;
    request.pictureStrip = m_pictureStrip;
    return request;
}

// Only asks the factory; no dialog is created and the operator is told nothing.
bool CDialogLib::HasDialog(ELaunchedDialog which) const {
    return m_factory->IsRegistered(LaunchedDialogName(which));
}

// Creates a new dialog for each call and destroys it on return, so nothing the operator entered
// survives except through `reply` or the client's data. Returns DoModal's result, or -1 after
// telling the operator that the dialog is not registered; EventAdd and GroupAdd stop on any
// negative result.
int CDialogLib::Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply) {
    std::unique_ptr<CLaunchedDialog> dialog = m_factory->Create(LaunchedDialogName(which));
    if (!dialog) {
        TellNotRegistered(*m_prompter, LaunchedDialogName(which));
        return -1;
    }
    return dialog->DoModal(request, reply);
}

// Short form for commands that do not need the dialog's answers: the reply is dropped and only the
// result code comes back. TrackEdit(7), for example, sends the single pair kTrackID = 7.
int CDialogLib::Open(ELaunchedDialog which, LaunchValues values) {
    CLaunchRequest request = MakeRequest();
    for (const auto& [key, value] : values)
        request.values.Add(key, value);
    CParameters reply;
    return Run(which, request, reply);
}

// ---- tracks ---------------------------------------------------------------------------------

void CDialogLib::TrackAdd() {
    // Track id -1 stands for a track that does not exist yet, so there is nothing to look up in
    // the client first.
    QRV_TRY {
        Open(ELaunchedDialog::kTrackDialog, {{LaunchValue::kTrackID, -1}});
    }
    QRV_CATCH("CDialogLib::TrackAdd()")
}

// An id the client cannot find opens nothing and gives no message.
void CDialogLib::TrackEdit(int trackID) {
    QRV_TRY {
        if (m_services.client == nullptr ||
            m_services.client->TrackFind(static_cast<DWORD>(trackID)) == nullptr)
            return;
        Open(ELaunchedDialog::kTrackDialog, {{LaunchValue::kTrackID, trackID}});
    }
    QRV_CATCH("CDialogLib::TrackEdit()")
}

void CDialogLib::TrackDelete(int trackID) {
    // The order is look up, ask, check the active run, then mark. The record is not removed: the
    // deleted bit is OR-ed into its flags, which leaves the other bits as they were, and
    // Synchronize follows once the change is made.
    QRV_TRY {
        if (m_services.client == nullptr)
            return;
        CTrack* track = m_services.client->TrackFind(static_cast<DWORD>(trackID));
        if (track == nullptr)
            return;
        if (!m_prompter->AskYesNo(CProgramContext::Translate("lgTitle_Delete_Track"),
                                  CProgramContext::Translate("lgMsgGeneral_Delete_Track", track->GetName()),
                                  false))
            return;
        CRun* active = m_services.client->GetActiveRun();
        if (active != nullptr && active->GetTrack() != nullptr &&
            active->GetTrack()->GetID() == track->GetID()) {
            // The active run is read after the operator has answered, so the refusal goes by the
            // state at that moment. Tracks are compared by id, not by pointer.
            m_prompter->Tell(CProgramContext::Translate("lgTitle_Unable_to_Delete_Track"),
                             CProgramContext::Translate("lgMsgGeneral_Unable_to_Delete_Track"));
            return;
        }
        CModifyTrack* modify = m_services.client->TrackGetModify(track);
        if (modify == nullptr)
            return;
        modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kTrackFlagDeleted));
        m_services.client->Synchronize();
    }
    QRV_CATCH("CDialogLib::TrackDelete()")
}

void CDialogLib::TrackRecordsEdit(int trackID) {
    QRV_TRY {
        if (m_services.client == nullptr ||
            m_services.client->TrackFind(static_cast<DWORD>(trackID)) == nullptr)
            return;
        Open(ELaunchedDialog::kTrackRecordsDialog, {{LaunchValue::kTrackID, trackID}});
    }
    QRV_CATCH("CDialogLib::TrackRecordsEdit()")
}

// ---- events and groups ------------------------------------------------------------------------

int CDialogLib::EventAdd(int parentEventID, int /*unused*/) {
    // With a parent id the plain event dialog opens; with -1 the wizard runs, and its reply may
    // start a second wizard for the new event. If the reply holds event id 12 and a non-zero
    // kStartGroupWizard, GroupAdd(12) runs to its end and then 12 is returned. The copy wizard is
    // considered only when the group wizard was not asked for.
    QRV_TRY {
        CLaunchRequest request = MakeRequest();
        CParameters reply;
        if (parentEventID != -1) {
            // Event id -1 with a real parent means a new group below that parent; EventEdit sends
            // the reverse, a real event id with parent -1.
            request.values.Add(LaunchValue::kEventID, -1);
            request.values.Add(LaunchValue::kParentEventID, parentEventID);
            Run(ELaunchedDialog::kEventDialog, request, reply);
            // The reply is not read on this path, so the caller gets -1 whatever the operator did.
            return -1;
        }
        if (Run(ELaunchedDialog::kEventWizardDialog, request, reply) < 0)
            return -1;
        const int created = ReplyID(reply, LaunchValue::kEventID);
        if (Replied(reply, LaunchValue::kStartGroupWizard))
            GroupAdd(created);
        else if (Replied(reply, LaunchValue::kStartCopyEventWizard))
            GroupCopy(created);
        return created;
    }
    QRV_CATCH("CDialogLib::EventAdd()")
}

void CDialogLib::EventEdit(int eventID) {
    QRV_TRY {
        if (m_services.client == nullptr ||
            m_services.client->EventFind(static_cast<DWORD>(eventID)) == nullptr)
            return;
        Open(ELaunchedDialog::kEventDialog,
             {{LaunchValue::kEventID, eventID}, {LaunchValue::kParentEventID, -1}});
    }
    QRV_CATCH("CDialogLib::EventEdit()")
}

// Climbs from the active run's event through the parents, looking for `event`. With the run in
// group 12 whose parent is top event 5, the ids tried are 12 and 5: true for event 5, false for
// event 9. The client and `event` must not be null; EventDelete checks both before calling.
bool CDialogLib::IsActiveRunBelow(const Cevent* event) {
    CRun* active = m_services.client->GetActiveRun();
    if (active == nullptr)
        return false;
    // A parent chain that loops is as broken as one with a missing link: refuse.
    std::set<DWORD> seen;
    for (DWORD id = active->GetEventID(); id != QRV_NO_ID;) {
        // insert() reports false for an id already met, so a chain 12, 5, 12 stops at its third
        // step.
        if (id == event->GetID() || !seen.insert(id).second)
            return true;
        const Cevent* step = m_services.client->EventFind(id);
        if (step == nullptr)
            return true;
        id = step->GetParentEventID();
    }
    return false;
}

void CDialogLib::EventDelete(int eventID) {
    // Events and groups take the same path; having a parent makes it a group, which changes only
    // the texts shown. All questions and refusals come before the first change, so backing out
    // leaves the data untouched.
    QRV_TRY {
        if (m_services.client == nullptr)
            return;
        Cevent* event = m_services.client->EventFind(static_cast<DWORD>(eventID));
        if (event == nullptr)
            return;
        const bool group = event->GetParentEventID() != QRV_NO_ID;
        if (!m_prompter->AskYesNo(
                CProgramContext::Translate(group ? "lgTitle_Confirm_Group_Delete"
                                                 : "lgTitle_Confirm_Event_Delete"),
                CProgramContext::Translate(group ? "lgMsgGeneral_Delete_Group" : "lgMsgGeneral_Delete_Event",
                                           event->GetName()),
                true))
            return;
        if (IsActiveRunBelow(event)) {
            m_prompter->Tell(CProgramContext::Translate("lgTitle_Unable_to_Delete"),
                             CProgramContext::Translate(group ? "lgMsgGeneral_Unable_to_Delete_Group"
                                                              : "lgMsgGeneral_Unable_to_Delete_Event"));
            return;
        }
        const DWORD trackID = event->GetTrackID();
        bool trackInUse = false;
        for (Cevent* other = m_services.client->EventGetHead(); other != nullptr;
             other = m_services.client->EventGetNext())
            if (other != event && other->GetTrackID() == trackID && !other->IsDeleted()) {
                // One other undeleted event with this track id is enough to keep the track. With
                // events 5 and 8 on track 3, deleting 5 finds 8 and keeps the track; deleting 8
                // later, when 5 counts as deleted, marks track 3 as well. EventGetNext takes no
                // position, so do not start another walk over the events inside this loop.
                trackInUse = true;
                break;
            }
        if (CModifyEvent* modify = m_services.client->EventGetModify(event))
            modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kEventFlagDeleted));
        // The last event on a track takes the track with it.
        if (!trackInUse)
            if (CTrack* track = m_services.client->TrackFind(trackID))
                if (CModifyTrack* modify = m_services.client->TrackGetModify(track))
                    modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kTrackFlagDeleted));
        m_services.client->Synchronize();
    }
    QRV_CATCH("CDialogLib::EventDelete()")
}

void CDialogLib::GroupAdd(int eventID) {
    // Runs the wizard again for the same event as long as its reply asks for another group. A
    // negative result, such as -1 for an unregistered dialog, ends the loop.
    QRV_TRY {
        for (;;) {
            // Request and reply are made anew on each pass, so the last pass's wish for another
            // group cannot carry over and repeat the loop.
            CLaunchRequest request = MakeRequest();
            // This wizard gets no picture strip.
            request.pictureStrip = -1;
            request.values.Add(LaunchValue::kEventID, eventID);
            CParameters reply;
            if (Run(ELaunchedDialog::kGroupWizardDialog, request, reply) < 0 ||
                !Replied(reply, LaunchValue::kStartNewGroupWizard))
                break;
        }
    }
    QRV_CATCH("CDialogLib::GroupAdd()")
}

void CDialogLib::GroupCopy(int eventID) {
    QRV_TRY {
        Open(ELaunchedDialog::kCopyGroupWizardDialog, {{LaunchValue::kEventID, eventID}});
    }
    QRV_CATCH("CDialogLib::GroupCopy()")
}

// ---- runs and classes ---------------------------------------------------------------------------

void CDialogLib::RunAdd(int ownerID) {
    // A new run is run id -1 with a real owner; RunEdit sends a real run id with owner -1. The
    // owner must be an event the client can find.
    QRV_TRY {
        if (m_services.client == nullptr ||
            m_services.client->EventFind(static_cast<DWORD>(ownerID)) == nullptr)
            return;
        Open(ELaunchedDialog::kRunDialog, {{LaunchValue::kRunID, -1}, {LaunchValue::kOwnerID, ownerID}});
    }
    QRV_CATCH("CDialogLib::RunAdd()")
}

void CDialogLib::RunEdit(int runID) {
    QRV_TRY {
        if (m_services.client == nullptr || m_services.client->RunFind(static_cast<DWORD>(runID)) == nullptr)
            return;
        Open(ELaunchedDialog::kRunDialog, {{LaunchValue::kRunID, runID}, {LaunchValue::kOwnerID, -1}});
    }
    QRV_CATCH("CDialogLib::RunEdit()")
}

void CDialogLib::DefaultRunEdit() {
    // Goes through RunEdit, which looks the id up again, so a default run that cannot be found by
    // its id opens nothing.
    QRV_TRY {
        CRun* run = m_services.client != nullptr ? m_services.client->GetDefaultRun() : nullptr;
        if (run == nullptr)
            return;
        RunEdit(static_cast<int>(run->GetID()));
    }
    QRV_CATCH("CDialogLib::DefaultRunEdit()")
}

// True only when the operator confirmed with OK; a cancelled dialog and an unregistered one both
// give false.
bool CDialogLib::ClassEdit(const std::string& name, int isNew, int ownerID, CQRVImageList* pictures) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest();
        request.values.Add(LaunchValue::kClassName, name);
        request.values.Add(LaunchValue::kNewClass, isNew);
        request.values.Add(LaunchValue::kOwnerID, ownerID);
        request.pictures = pictures;
        CParameters reply;
        return Run(ELaunchedDialog::kClassDialog, request, reply) == CLaunchedDialog::kIDOK;
    }
    QRV_CATCH("CDialogLib::ClassEdit()")
}

// ---- the kept competitor editor and correction dialog -------------------------------------------

int CDialogLib::QueueCompetitor(const char* what, int ownerID, int competitorID, const std::string* text,
                                bool show) {
    // All five competitor commands end here: one entry goes to the kept editor, which is shown
    // only if `show` is set. Several calls without it can therefore come before one that shows the
    // editor. The result is 0 when nothing was shown, otherwise that of CarDriverShow.
    if (!m_carDriver) {
        // Told once, when the editor would show.
        if (show)
            TellNotRegistered(*m_prompter, LaunchedDialogName(ELaunchedDialog::kCarDriverDialog));
        return 0;
    }
    CParameters values;
    values.Add(LaunchValue::kOwnerID, ownerID);
    // For -1 the key is left out altogether instead of being sent with a placeholder id.
    if (competitorID != -1)
        values.Add(LaunchValue::kCompetitorID, competitorID);
    // A null pointer means there is no text, as in the edit commands; an empty string is still
    // passed on.
    if (text != nullptr)
        values.Add(LaunchValue::kText, *text);
    // Must come before the show, which is modal: queued afterwards, the entry would reach the
    // editor only once the operator had closed it.
    m_carDriver->Queue(what, values);
    return show ? CarDriverShow() : 0;
}

int CDialogLib::AddEventCompetitor(int ownerID, const std::string& text) {
    QRV_TRY {
        return QueueCompetitor(LaunchQueue::kAddEventCompetitor, ownerID, -1, &text, true);
    }
    QRV_CATCH("CDialogLib::AddEventCompetitor()")
}

// The run's id travels as kOwnerID, the key AddEventCompetitor also uses; the queue name is what
// tells the two apart.
int CDialogLib::AddRunCompetitor(int runID, const std::string& text) {
    QRV_TRY {
        return QueueCompetitor(LaunchQueue::kAddRunCompetitor, runID, -1, &text, true);
    }
    QRV_CATCH("CDialogLib::AddRunCompetitor()")
}

int CDialogLib::EditMergeCompetitor(int ownerID, int competitorID, int show) {
    QRV_TRY {
        return QueueCompetitor(LaunchQueue::kEditMergeCompetitor, ownerID, competitorID, nullptr, show != 0);
    }
    QRV_CATCH("CDialogLib::EditMergeCompetitor()")
}

int CDialogLib::EditEventCompetitor(int ownerID, int competitorID, int show) {
    QRV_TRY {
        return QueueCompetitor(LaunchQueue::kEditEventCompetitor, ownerID, competitorID, nullptr, show != 0);
    }
    QRV_CATCH("CDialogLib::EditEventCompetitor()")
}

int CDialogLib::EditRunCompetitor(int ownerID, int competitorID, int show) {
    QRV_TRY {
        return QueueCompetitor(LaunchQueue::kEditRunCompetitor, ownerID, competitorID, nullptr, show != 0);
    }
    QRV_CATCH("CDialogLib::EditRunCompetitor()")
}

// Can be called on its own to show the editor after entries were queued without showing. Returns 1
// for OK and 0 for everything else, whereas PenaltyShow hands back the dialog's own result code.
int CDialogLib::CarDriverShow() {
    QRV_TRY {
        if (!m_carDriver) {
            // QueueCompetitor has already tested the pointer on its way here, so the operator does
            // not get this message twice for one command.
            TellNotRegistered(*m_prompter, LaunchedDialogName(ELaunchedDialog::kCarDriverDialog));
            return 0;
        }
        CParameters reply;
        return m_carDriver->DoModal(MakeRequest(), reply) == CLaunchedDialog::kIDOK ? 1 : 0;
    }
    QRV_CATCH("CDialogLib::CarDriverShow()")
}

// Opens a new dialog through Run on each call; the kept correction dialog in m_penalty is a
// different one.
void CDialogLib::PenaltiesShow(int runID) {
    QRV_TRY {
        Open(ELaunchedDialog::kPenaltiesDialog, {{LaunchValue::kRunID, runID}});
    }
    QRV_CATCH("CDialogLib::PenaltiesShow()")
}

void CDialogLib::PenalyEdit(int runID, int competitorID, int show) {
    // The run id matters only when the dialog is shown: the queued entry holds just the
    // competitor. Competitors can be queued with `show` 0 and the run given later to PenaltyShow.
    QRV_TRY {
        if (!m_penalty) {
            // Without `show` a missing dialog passes silently, as it does for the competitor
            // editor.
            if (show != 0)
                TellNotRegistered(*m_prompter, LaunchedDialogName(ELaunchedDialog::kPenaltyDialog));
            return;
        }
        CParameters values;
        values.Add(LaunchValue::kCompetitorID, competitorID);
        // The correction dialog keeps each competitor once.
        m_penalty->Queue(LaunchQueue::kAddCompetitor, values);
        if (show != 0)
            PenaltyShow(runID);
    }
    QRV_CATCH("CDialogLib::PenalyEdit()")
}

int CDialogLib::PenaltyShow(int runID) {
    // The run goes into the request, not into the queued entries, so one showing has one run for
    // its competitors. Returns -1 when the dialog is not registered.
    QRV_TRY {
        if (!m_penalty) {
            TellNotRegistered(*m_prompter, LaunchedDialogName(ELaunchedDialog::kPenaltyDialog));
            return -1;
        }
        CLaunchRequest request = MakeRequest();
        request.values.Add(LaunchValue::kRunID, runID);
        CParameters reply;
        return m_penalty->DoModal(request, reply);
    }
    QRV_CATCH("CDialogLib::PenaltyShow()")
}

// ---- announcements, translations, columns, printing ---------------------------------------------

void CDialogLib::AnnouncementsShow(int runID) {
    QRV_TRY {
        Open(ELaunchedDialog::kAnnouncementsDialog, {{LaunchValue::kRunID, runID}});
    }
    QRV_CATCH("CDialogLib::AnnouncementsShow()")
}

void CDialogLib::TxTranslationsShow() {
    QRV_TRY {
        Open(ELaunchedDialog::kTranslationsDialog, {});
    }
    QRV_CATCH("CDialogLib::TxTranslationsShow()")
}

void CDialogLib::TxTranslationAdd() {
    // Transponder -1 asks for a new translation, as -1 does for a new track or run.
    QRV_TRY {
        Open(ELaunchedDialog::kTranslationDialog, {{LaunchValue::kTransponder, -1}});
    }
    QRV_CATCH("CDialogLib::TxTranslationAdd()")
}

void CDialogLib::TxTranslationEdit(int transponder) {
    QRV_TRY {
        Open(ELaunchedDialog::kTranslationDialog, {{LaunchValue::kTransponder, transponder}});
    }
    QRV_CATCH("CDialogLib::TxTranslationEdit()")
}

void CDialogLib::TxTranslationDelete(int transponder) {
    // Translations are removed through the client, not flagged as tracks and events are. A
    // transponder without a translation changes nothing and skips Synchronize.
    QRV_TRY {
        // FIXME: removes without asking the operator first, unlike every other deletion here.
        if (m_services.client == nullptr ||
            m_services.client->TxTranslationFind(static_cast<DWORD>(transponder)) == nullptr)
            return;
        m_services.client->TxTranslationForwardRemove(static_cast<DWORD>(transponder));
        m_services.client->Synchronize();
    }
    QRV_CATCH("CDialogLib::TxTranslationDelete()")
}

void CDialogLib::ColumnsEdit(CRMListCtrl* list, CRMView* view) {
    // The list and the view travel as plain pointers beside the request's values, so both must
    // stay alive until the modal dialog closes.
    QRV_TRY {
        CLaunchRequest request = MakeRequest();
        request.list = list;
        request.view = view;
        CParameters reply;
        Run(ELaunchedDialog::kColumnsSelectionDlg, request, reply);
    }
    QRV_CATCH("CDialogLib::ColumnsEdit()")
}

void CDialogLib::Print(const CParameters& parameters, const std::string& templateName,
                       int offerCurrentColumns, CRMListCtrl* list) {
    // The request holds only the address of the caller's parameters. That works because Run
    // returns after the dialog has closed, while the caller's object still exists; a request kept
    // beyond this call would point at nothing.
    QRV_TRY {
        CLaunchRequest request = MakeRequest();
        request.printParameters = &parameters;
        request.list = list;
        request.values.Add(LaunchValue::kTemplateName, templateName);
        request.values.Add(LaunchValue::kOfferCurrentColumns, offerCurrentColumns);
        CParameters reply;
        Run(ELaunchedDialog::kPrintTemplateDialog, request, reply);
    }
    QRV_CATCH("CDialogLib::Print()")
}
