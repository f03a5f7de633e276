// How any part of the console opens the setup area's windows: the names the area registers them
// under (the class names the dialog factory knows them by) and typed functions over the console's
// launcher for tracks and their records, events and groups (with the new-event wizard's chain into
// the new-group and copy-group wizards), runs, the default run, an event's run schedule and
// classes.
//
// Most functions first check that the object still exists in the client's mirror and open
// nothing when it does not; a window nobody registered counts as missing too (the launcher tells
// the operator). They change data only in DeleteTrack and DeleteEvent, each with one
// synchronisation.
//
// The value keys in `detail` are shared with the area's own windows that read the request; no
// other code uses them. Threads: the user-interface thread; every function blocks until its
// window closes.
#pragma once

#include <array>
#include <set>
#include <string>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"

class CQRVImageList;

namespace setuplaunch {

inline constexpr const char* kTrack = "CTrackDialog";
inline constexpr const char* kTrackRecords = "CTrackRecordsDialog";
inline constexpr const char* kEvent = "CEventDialog";
inline constexpr const char* kEventWizard = "CEventWizardDialog";
inline constexpr const char* kGroupWizard = "CGroupWizardDialog";
inline constexpr const char* kCopyGroupWizard = "CCopyGroupWizardDialog";
inline constexpr const char* kRun = "CRunDialog";
inline constexpr const char* kClass = "CClassDialog";
inline constexpr const char* kRunSchedule = "CRunScheduleDialog";

// Every window the area registers.
inline constexpr std::array<const char*, 9> kWindows = {
    kTrack, kTrackRecords, kEvent, kEventWizard, kGroupWizard, kCopyGroupWizard, kRun, kClass, kRunSchedule,
};

namespace detail {

inline constexpr const char* kTrackID = "TrackID";
inline constexpr const char* kEventID = "EventID";
inline constexpr const char* kParentEventID = "ParentEventID";
inline constexpr const char* kRunID = "RunID";
inline constexpr const char* kOwnerID = "OwnerID";
inline constexpr const char* kClassName = "ClassName";
inline constexpr const char* kNewClass = "NewClass";
// Replies.
inline constexpr const char* kStartGroupWizard = "StartGroupWizard";
inline constexpr const char* kStartCopyEventWizard = "StartCopyEventWizard";
inline constexpr const char* kStartNewGroupWizard = "StartNewGroupWizard";

// Whether the run being timed belongs to `event` (or the walk up from it cannot be made).
inline bool IsActiveRunBelow(CRMComm& client, const Cevent& event) {
    CRun* active = client.GetActiveRun();
    if (active == nullptr)
        return false;
    // A parent chain that loops is as broken as one with a missing link: refuse.
    std::set<DWORD> seen;
    for (DWORD id = active->GetEventID(); id != QRV_NO_ID;) {
        if (id == event.GetID() || !seen.insert(id).second)
            return true;
        const Cevent* step = client.EventFind(id);
        if (step == nullptr)
            return true;
        id = step->GetParentEventID();
    }
    return false;
}

inline bool OpenClass(CLauncher& launcher, const std::string& name, bool isNew, DWORD ownerID,
                      const CQRVImageList* pictures) {
    CLaunchRequest request = launcher.MakeRequest();
    request.values.Add(kClassName, name);
    request.values.Add(kNewClass, isNew ? 1 : 0);
    request.values.Add(kOwnerID, static_cast<int>(ownerID));
    request.pictures = pictures;
    CParameters reply;
    return launcher.Run(kClass, request, reply) == CLaunchedDialog::kIDOK;
}

}  // namespace detail

// ---- tracks -------------------------------------------------------------------------------------

inline void AddTrack(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kTrack, {{detail::kTrackID, -1}});
    }
    QRV_CATCH("AddTrack()")
}

inline void EditTrack(CLauncher& launcher, DWORD trackID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->TrackFind(trackID) == nullptr)
            return;
        launcher.Open(kTrack, {{detail::kTrackID, static_cast<int>(trackID)}});
    }
    QRV_CATCH("EditTrack()")
}

// Asks; refused while the run being timed uses the track.
inline void DeleteTrack(CLauncher& launcher, DWORD trackID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr)
            return;
        CTrack* track = client->TrackFind(trackID);
        if (track == nullptr)
            return;
        CLauncherPrompter& prompter = launcher.GetPrompter();
        if (!prompter.AskYesNo(CProgramContext::Translate("lgTitle_Delete_Track"),
                               CProgramContext::Translate("lgMsgGeneral_Delete_Track", track->GetName()),
                               false))
            return;
        CRun* active = client->GetActiveRun();
        if (active != nullptr && active->GetTrack() != nullptr &&
            active->GetTrack()->GetID() == track->GetID()) {
            prompter.Tell(CProgramContext::Translate("lgTitle_Unable_to_Delete_Track"),
                          CProgramContext::Translate("lgMsgGeneral_Unable_to_Delete_Track"));
            return;
        }
        CModifyTrack* modify = client->TrackGetModify(track);
        if (modify == nullptr)
            return;
        modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kTrackFlagDeleted));
        client->Synchronize();
    }
    QRV_CATCH("DeleteTrack()")
}

inline void EditTrackRecords(CLauncher& launcher, DWORD trackID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->TrackFind(trackID) == nullptr)
            return;
        launcher.Open(kTrackRecords, {{detail::kTrackID, static_cast<int>(trackID)}});
    }
    QRV_CATCH("EditTrackRecords()")
}

// ---- events and groups --------------------------------------------------------------------------

// The new-group wizard for the event, again for as long as its finish page asks.
inline void AddGroup(CLauncher& launcher, DWORD eventID) {
    QRV_TRY {
        RunWhileReplied(launcher, kGroupWizard, detail::kStartNewGroupWizard, [&] {
            // This wizard gets no picture strip.
            CLaunchRequest request = launcher.MakeRequest(CLauncher::EPictures::kNone);
            request.values.Add(detail::kEventID, static_cast<int>(eventID));
            return request;
        });
    }
    QRV_CATCH("AddGroup()")
}

inline void CopyGroup(CLauncher& launcher, DWORD eventID) {
    QRV_TRY {
        launcher.Open(kCopyGroupWizard, {{detail::kEventID, static_cast<int>(eventID)}});
    }
    QRV_CATCH("CopyGroup()")
}

// A new event through the new-event wizard, which may go on with the new-group or copy-group
// wizard. The id of the created event, -1 when none.
inline int AddEvent(CLauncher& launcher) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        CParameters reply;
        if (launcher.Run(kEventWizard, request, reply) < 0)
            return -1;
        const int created = LaunchReplyID(reply, detail::kEventID);
        if (LaunchReplied(reply, detail::kStartGroupWizard))
            AddGroup(launcher, static_cast<DWORD>(created));
        else if (LaunchReplied(reply, detail::kStartCopyEventWizard))
            CopyGroup(launcher, static_cast<DWORD>(created));
        return created;
    }
    QRV_CATCH("AddEvent()")
}

// A new group of the event through the event dialog.
inline void AddGroupEvent(CLauncher& launcher, DWORD parentEventID) {
    QRV_TRY {
        launcher.Open(kEvent,
                      {{detail::kEventID, -1}, {detail::kParentEventID, static_cast<int>(parentEventID)}});
    }
    QRV_CATCH("AddGroupEvent()")
}

inline void EditEvent(CLauncher& launcher, DWORD eventID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->EventFind(eventID) == nullptr)
            return;
        launcher.Open(kEvent, {{detail::kEventID, static_cast<int>(eventID)}, {detail::kParentEventID, -1}});
    }
    QRV_CATCH("EditEvent()")
}

// Asks; refused while the run being timed belongs to it. The last event on a track takes the
// track with it.
inline void DeleteEvent(CLauncher& launcher, DWORD eventID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr)
            return;
        Cevent* event = client->EventFind(eventID);
        if (event == nullptr)
            return;
        CLauncherPrompter& prompter = launcher.GetPrompter();
        const bool group = event->GetParentEventID() != QRV_NO_ID;
        if (!prompter.AskYesNo(
                CProgramContext::Translate(group ? "lgTitle_Confirm_Group_Delete"
                                                 : "lgTitle_Confirm_Event_Delete"),
                CProgramContext::Translate(group ? "lgMsgGeneral_Delete_Group" : "lgMsgGeneral_Delete_Event",
                                           event->GetName()),
                true))
            return;
        if (detail::IsActiveRunBelow(*client, *event)) {
            prompter.Tell(CProgramContext::Translate("lgTitle_Unable_to_Delete"),
                          CProgramContext::Translate(group ? "lgMsgGeneral_Unable_to_Delete_Group"
                                                           : "lgMsgGeneral_Unable_to_Delete_Event"));
            return;
        }
        const DWORD trackID = event->GetTrackID();
        bool trackInUse = false;
        for (Cevent* other = client->EventGetHead(); other != nullptr; other = client->EventGetNext())
            if (other != event && other->GetTrackID() == trackID && !other->IsDeleted()) {
                trackInUse = true;
                break;
            }
        if (CModifyEvent* modify = client->EventGetModify(event))
            modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kEventFlagDeleted));
        // The last event on a track takes the track with it.
        if (!trackInUse)
            if (CTrack* track = client->TrackFind(trackID))
                if (CModifyTrack* modify = client->TrackGetModify(track))
                    modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kTrackFlagDeleted));
        client->Synchronize();
    }
    QRV_CATCH("DeleteEvent()")
}

// ---- runs and classes ---------------------------------------------------------------------------

// A new run of the event or group.
inline void AddRun(CLauncher& launcher, DWORD ownerID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->EventFind(ownerID) == nullptr)
            return;
        launcher.Open(kRun, {{detail::kRunID, -1}, {detail::kOwnerID, static_cast<int>(ownerID)}});
    }
    QRV_CATCH("AddRun()")
}

inline void EditRun(CLauncher& launcher, DWORD runID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->RunFind(runID) == nullptr)
            return;
        launcher.Open(kRun, {{detail::kRunID, static_cast<int>(runID)}, {detail::kOwnerID, -1}});
    }
    QRV_CATCH("EditRun()")
}

// Edits the default run, when the client has one.
inline void EditDefaultRun(CLauncher& launcher) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        CRun* run = client != nullptr ? client->GetDefaultRun() : nullptr;
        if (run == nullptr)
            return;
        EditRun(launcher, run->GetID());
    }
    QRV_CATCH("EditDefaultRun()")
}

// The run schedule of the event; `pictures` gives its print and export buttons (null: the track
// records' pictures).
inline void ShowRunSchedule(CLauncher& launcher, DWORD eventID, const CQRVImageList* pictures) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->EventFind(eventID) == nullptr)
            return;
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kEventID, static_cast<int>(eventID));
        request.pictures = pictures;
        CParameters reply;
        launcher.Run(kRunSchedule, request, reply);
    }
    QRV_CATCH("ShowRunSchedule()")
}

// A new class of the owner (an event or the database); true when the dialog closed with OK.
inline bool AddClass(CLauncher& launcher, DWORD ownerID, const CQRVImageList* pictures) {
    QRV_TRY {
        return detail::OpenClass(launcher, std::string(), true, ownerID, pictures);
    }
    QRV_CATCH("AddClass()")
}

// The owner's class of that name; true when the dialog closed with OK.
inline bool EditClass(CLauncher& launcher, const std::string& name, DWORD ownerID,
                      const CQRVImageList* pictures) {
    QRV_TRY {
        return detail::OpenClass(launcher, name, false, ownerID, pictures);
    }
    QRV_CATCH("EditClass()")
}

}  // namespace setuplaunch
