// Every window name the areas' launch headers open, for the tests that check that a program
// registers them all.
#pragma once

#include <string>
#include <vector>

#include "console/admin/AdminLaunch.h"
#include "console/backup/BackupLaunch.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/lists/ListsLaunch.h"
#include "console/merges/MergesLaunch.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/settings/SettingsLaunch.h"
#include "console/setup/SetupLaunch.h"
#include "console/upload/UploadLaunch.h"

namespace consoletest {

// Appends the kWindows lists of the twelve launch headers into one vector, area by area, keeping
// their order and any name that occurs twice.
inline std::vector<std::string> EveryLaunchedWindow() {
    std::vector<std::string> names;
    // The lambda is generic, so the lists may differ in type, for example arrays of different
    // lengths. A further area needs both its include and an add line here, or its windows go
    // unchecked.
    auto add = [&names](const auto& windows) { names.insert(names.end(), windows.begin(), windows.end()); };
    add(adminlaunch::kWindows);
    add(backuplaunch::kWindows);
    add(championshiplaunch::kWindows);
    add(decoderslaunch::kWindows);
    add(importexportlaunch::kWindows);
    add(listslaunch::kWindows);
    add(mergeslaunch::kWindows);
    add(printlaunch::kWindows);
    add(registrationlaunch::kWindows);
    add(settingslaunch::kWindows);
    add(setuplaunch::kWindows);
    add(uploadlaunch::kWindows);
    return names;
}

}  // namespace consoletest
