// How the console opens the merges area's windows: the merge wizard (new, edit) with the delete
// that asks first, and the starting grid's wizard and editor. The names are the ones the area
// registers its windows under (MergeDialog.h, StartingGridWizardDialog.h); the values a request
// carries are private to this header and the area's adapters.
//
// Every function checks that the object still exists in the client's mirror where it needs it and
// opens nothing otherwise; a window nobody registered opens nothing and is told (CLauncher).
// Threads: the user-interface thread; each blocks until its windows close.
#pragma once

#include <array>
#include <string>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/Launcher.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace mergeslaunch {

inline constexpr const char* kMerge = "CMergeDialog";
inline constexpr const char* kStartingGridWizard = "CStartingGridWizardDialog";
inline constexpr const char* kStartingGrid = "CStartingGridDialog";
inline constexpr std::array<const char*, 3> kWindows = {kMerge, kStartingGridWizard, kStartingGrid};

namespace detail {
inline constexpr const char* kEasyMerge = "EasyMerge";
inline constexpr const char* kMergeID = "MergeID";
inline constexpr const char* kEventID = "EventID";
inline constexpr const char* kRunID = "RunID";
inline constexpr const char* kSourceID = "SourceID";
// Replies: the merge wizard's finish page asked for another merge; the grid editor closed for
// its wizard.
inline constexpr const char* kStartNewMergeWizard = "StartNewMergeWizard";
inline constexpr const char* kStartWizard = "StartWizard";

// Bit 2 of a merge's flags: the merge holds calculated results.
inline constexpr BYTE kMergeHoldsResults = 0x04;

// Merges carry bit 29 and neither of the event and run bits.
inline bool IsMergeID(DWORD id) {
    return (id & 0xE0000000u) == 0x20000000u;
}
}  // namespace detail

// The merge wizard's two forms: all its pages, or the quick one of a single page.
enum class EMergeMode { kFull, kSimple };

// A new merge of the event, again for as long as the finish page asks for another one.
inline void NewMerge(CLauncher& launcher, DWORD eventID, EMergeMode mode) {
    QRV_TRY {
        // A fresh wizard every time: each run starts from a new merge definition.
        RunWhileReplied(launcher, kMerge, detail::kStartNewMergeWizard, [&] {
            CLaunchRequest request = launcher.MakeRequest();
            request.values.Add(detail::kEasyMerge, mode == EMergeMode::kSimple ? 1 : 0);
            request.values.Add(detail::kMergeID, -1);
            request.values.Add(detail::kEventID, static_cast<int>(eventID));
            return request;
        });
    }
    QRV_CATCH("NewMerge()")
}

// Edits the merge; a new simple merge of its event follows when the finish page asks for one and
// the merge still exists.
inline void EditMerge(CLauncher& launcher, DWORD mergeID) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kEasyMerge, 0);
        request.values.Add(detail::kMergeID, static_cast<int>(mergeID));
        request.values.Add(detail::kEventID, -1);
        CParameters reply;
        if (launcher.Run(kMerge, request, reply) < 0 || !LaunchReplied(reply, detail::kStartNewMergeWizard))
            return;
        // The merge may have gone while it was edited.
        CRMComm* client = launcher.GetClient();
        CMerge* merge = client != nullptr ? client->MergeFind(mergeID) : nullptr;
        if (merge != nullptr)
            NewMerge(launcher, merge->GetEventID(), EMergeMode::kSimple);
    }
    QRV_CATCH("EditMerge()")
}

// Asks (warning of calculated results), then marks the merge deleted and synchronises.
inline void DeleteMerge(CLauncher& launcher, DWORD mergeID) {
    QRV_TRY {
        CRMComm* client = launcher.GetClient();
        if (client == nullptr)
            return;
        CMerge* merge = client->MergeFind(mergeID);
        if (merge == nullptr)
            return;
        const std::string title = CProgramContext::Translate("lgTitle_Confirm_Merge_Delete");
        std::string text = CProgramContext::Translate("lgMsgGeneral_Delete_Merge", merge->GetName());
        if ((merge->GetFlags() & detail::kMergeHoldsResults) != 0)
            text += "\r\n\r\n" + CProgramContext::Translate("lgMsgWarning_This_Delete_the_Results");
        if (!launcher.GetPrompter().AskYesNo(title, text, true))
            return;
        // The merge leaves the console only when the server's removal arrives.
        CModifyMerge* modify = client->MergeGetModify(merge);
        if (modify != nullptr)
            modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kMergeFlagDeleted));
        client->Synchronize();
    }
    QRV_CATCH("DeleteMerge()")
}

// The starting grid wizard. In: the destination run or source merge; out: the destination run.
// True when it closed with OK.
inline bool RunStartingGridWizard(CLauncher& launcher, DWORD& id) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kRunID, static_cast<int>(id));
        CParameters reply;
        if (launcher.Run(kStartingGridWizard, request, reply) != CLaunchedDialog::kIDOK)
            return false;
        id = static_cast<DWORD>(LaunchReplyID(reply, detail::kRunID));
        return true;
    }
    QRV_CATCH("RunStartingGridWizard()")
}

// The starting grid editor, reopened after each use of its wizard button.
inline void RunStartingGridEditor(CLauncher& launcher, DWORD& runID) {
    QRV_TRY {
        for (;;) {
            CLaunchRequest request = launcher.MakeRequest();
            request.values.Add(detail::kRunID, static_cast<int>(runID));
            CParameters reply;
            if (launcher.Run(kStartingGrid, request, reply) < 0 ||
                !LaunchReplied(reply, detail::kStartWizard))
                break;
            // The editor closed for its wizard; it comes back whatever the wizard did.
            RunStartingGridWizard(launcher, runID);
        }
    }
    QRV_CATCH("RunStartingGridEditor()")
}

// The starting grid of a run (or of the run a merge's wizard chooses): the wizard first when the
// run has no grid or no competitors, then the editor.
inline void OpenStartingGrid(CLauncher& launcher, DWORD id) {
    QRV_TRY {
        if (detail::IsMergeID(id)) {
            if (!RunStartingGridWizard(launcher, id))
                return;
            RunStartingGridEditor(launcher, id);
            return;
        }
        CRMComm* client = launcher.GetClient();
        CRun* run = client != nullptr ? client->RunFind(id) : nullptr;
        if (run == nullptr) {
            RunStartingGridEditor(launcher, id);
            return;
        }
        const CParameters& parameters = run->GetParameters();
        const bool gridCreated =
            parameters.IsEnabled("StartingGridCreated") && parameters.GetValue("StartingGridCreated") != 0;
        const bool hasCompetitors =
            run->GetCompetitorContainer() != nullptr && run->GetCompetitorContainer()->GetCount() > 0;
        if ((!gridCreated || !hasCompetitors) && !RunStartingGridWizard(launcher, id))
            return;
        RunStartingGridEditor(launcher, id);
    }
    QRV_CATCH("OpenStartingGrid()")
}

// The wizard's quick form from a source run or merge into the run, then the editor whatever the
// wizard did.
inline void OpenEasyStartingGrid(CLauncher& launcher, DWORD runID, DWORD sourceID) {
    QRV_TRY {
        launcher.Open(kStartingGridWizard, {{detail::kRunID, static_cast<int>(runID)},
                                            {detail::kSourceID, static_cast<int>(sourceID)}});
        RunStartingGridEditor(launcher, runID);
    }
    QRV_CATCH("OpenEasyStartingGrid()")
}

}  // namespace mergeslaunch
