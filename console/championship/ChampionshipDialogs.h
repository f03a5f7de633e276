// The championship area's dialogs as the manager opens them: by class name through the dialog
// factory (console/launch/LauncherServices.h), each a CChampionshipLaunchedDialog that also takes
// the championship objects it works on. A name nobody registered opens nothing, and the operator
// is told.
//
// Every dialog changes championship objects in memory only; storing, recalculating and showing
// them is the manager's (ChampionshipManager.h).
//
// Threads: the user-interface thread.
#pragma once

#include "console/championship/ChampionshipLaunch.h"

#include <memory>

#include "console/launch/LauncherServices.h"

class CChampionship;
class CChampionshipList;
class CFileChooser;
class CRound;

// What a championship dialog is handed beside the launch request.
struct SChampionshipLaunch {
    CChampionshipList* list = nullptr;
    // The manager's selected championship; none for a new one (kDetails) or none selected.
    CChampionship* championship = nullptr;
    CRound* round = nullptr;
    // The page selector's event, -1 for none.
    long long eventId = -1;
    // Where a dialog asks for a file; none: the program's file dialog.
    CFileChooser* chooser = nullptr;
    // kDetails without a championship: the new championship it made on OK (not yet stored).
    std::unique_ptr<CChampionship> created;
};

class CChampionshipLaunchedDialog : public CLaunchedDialog {
public:
    // Runs modally; CLaunchedDialog::kIDOK or kIDCANCEL.
    virtual int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) = 0;
    // Opened without championship objects, such a dialog has nothing to show.
    int DoModal(const CLaunchRequest& /*request*/, CParameters& /*reply*/) override { return kIDCANCEL; }
};

// Puts the area's own dialogs (kDetails, kDisplay, kNewRound, kRound, kPrint, kUpload, and the points
// scheme dialog and the points wizard, PointsDialogs.h) into the factory.
void RegisterChampionshipDialogs(CDialogFactory& factory);
