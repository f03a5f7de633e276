// How the console opens the import and export area's wizards: the competitor import into a group,
// run or the competitor database, the competitor and result exports of a list, and the points
// export of a run or merge, with its form that only builds the round XML. The names are the ones
// the area registers its wizards under (ImportDialogs.h, ExportWizardPages.h); the values a
// request carries are private to this header and the area's adapters.
//
// A wizard nobody registered opens nothing and is told (CLauncher). Threads: the user-interface
// thread; each function blocks until its wizard closes.
#pragma once

#include <array>
#include <string>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"
#include "platform/Types.h"

class CRMListCtrl;

namespace importexportlaunch {

inline constexpr const char* kImportCompetitor = "CImportCompetitorDialog";
inline constexpr const char* kExportCompetitor = "CExportCompetitorDialog";
inline constexpr const char* kExport = "CExportDialog";
inline constexpr const char* kExportPoints = "CExportPointsDialog";
inline constexpr std::array<const char*, 4> kWindows = {kImportCompetitor, kExportCompetitor, kExport,
                                                        kExportPoints};

namespace detail {
inline constexpr const char* kDestinationID = "DestinationID";
inline constexpr const char* kSourceID = "SourceID";
// The run or merge of a result or points export.
inline constexpr const char* kID = "ID";
// The points export builds its XML only, writes no file and replies it as kXML.
inline constexpr const char* kXMLOnly = "XMLOnly";
inline constexpr const char* kXML = "XML";
}  // namespace detail

// The import wizard into the group, run or competitor database.
inline void ImportCompetitors(CLauncher& launcher, DWORD destinationID) {
    QRV_TRY {
        launcher.Open(kImportCompetitor, {{detail::kDestinationID, static_cast<int>(destinationID)}});
    }
    QRV_CATCH("ImportCompetitors()")
}

// The competitor export of the group, run or database, over the rows of `list`.
inline void ExportCompetitors(CLauncher& launcher, DWORD sourceID, CRMListCtrl* list) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kSourceID, static_cast<int>(sourceID));
        request.list = list;
        CParameters reply;
        launcher.Run(kExportCompetitor, request, reply);
    }
    QRV_CATCH("ExportCompetitors()")
}

// The result export of a run or merge, over the rows of `list`.
inline void ExportResult(CLauncher& launcher, DWORD id, CRMListCtrl* list) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest(CLauncher::EPictures::kNone);
        request.values.Add(detail::kID, static_cast<int>(id));
        request.list = list;
        CParameters reply;
        launcher.Run(kExport, request, reply);
    }
    QRV_CATCH("ExportResult()")
}

// The points export wizard of a run or merge.
inline void ExportPoints(CLauncher& launcher, DWORD id) {
    QRV_TRY {
        launcher.Open(kExportPoints, {{detail::kID, static_cast<int>(id)}}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("ExportPoints()")
}

// The points XML of a run or merge, built by the points export without writing a file; empty when
// the wizard was cancelled before building it.
inline std::string GetPointsXML(CLauncher& launcher, DWORD id) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest(CLauncher::EPictures::kNone);
        request.values.Add(detail::kID, static_cast<int>(id));
        request.values.Add(detail::kXMLOnly, 1);
        CParameters reply;
        launcher.Run(kExportPoints, request, reply);
        return reply.GetString(detail::kXML);
    }
    QRV_CATCH("GetPointsXML()")
}

}  // namespace importexportlaunch
