// PrintRequestBuilder: what the print dialog decides, kept apart from its window: the report
// choices for a run (their language keys, template files, whether sorting by class applies and
// whether they print all competitors or follow the caller's selection), the choice a run starts
// with, the copies the operator typed, the server folder a template is read from for a paper, the
// customized print-outs a folder listing reveals, and the print request built from the dialog's
// state.
//
// Parameters the request adds: "SortByClass" = "1" when a given template (no choices shown) is
// sorted by class; with the choices shown "SortType" = 0 / 2 (unchecked / checked) or 1 / 3 for a
// template whose name holds "Qualify", and "DriverIDColumns" = 1 when the console identifies
// drivers; none when sorting by class does not apply. "FilterCompetitors" stays only when the
// Selection button is checked; Landscape puts "L" before a merge's template name.
//
// Threads: plain functions on values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "console/print/layout/PrintJob.h"

namespace PrintRequestBuilder {

// One report choice of the dialog.
struct SChoice {
    int id;
    const char* key;
    const char* templateName;
    // Sorting by class applies (its box is enabled).
    bool sortByClass;
    // All is checked and Selection disabled; otherwise they follow "FilterCompetitors".
    bool allForced;
    // Shown only when a folder listing holds the file.
    bool customized;
};

// The fifteen choices in the dialog's order.
const std::vector<SChoice>& Choices();
const SChoice* FindChoice(int id);
// The choice checked at the start for a run of that type: "Sorted on Laps (Reduced)" for a race
// (type 2), "Sorted on Best Laptime (Reduced)" for any other.
int DefaultChoice(int runType);

struct SAllOrSelection {
    bool allChecked = true;
    bool selectionEnabled = false;
};
// The state of All and Selection after a choice: forced to All, or from the filter (Selection
// checked and enabled when "FilterCompetitors" is not empty).
SAllOrSelection AllOrSelection(const SChoice& choice, const CParameters& parameters);

// The copies typed: the leading digits as a number (none: 0); -1 above 99.
int ParseCopies(const std::string& text);

// The server folder of the templates for a paper: Letter for Letter (1) and Legal (5), else A4.
std::string TemplateFolder(std::int16_t paperCode);

// Which customized print-out (1 or 2) a listed file reveals; 0 for none.
int CustomizedOf(const std::string& fileName);

// What the dialog shows when OK or Preview is pressed.
struct SDialogState {
    std::string templateName;
    CParameters parameters;
    bool choicesShown = false;
    bool sortByClassEnabled = true;
    bool sortByClassChecked = false;
    bool landscapeChecked = false;
    bool selectionChecked = false;
    bool driverIdEnabled = false;
    std::string copiesText = "1";
    int blackHeader = 1;
    bool useCurrentColumnsChecked = false;
    std::string printerName;
    SPrinterSettings printerSettings;
};

struct SRequest {
    CPrintJob job;
    // The caller's list goes with the request (the preview binds its tables to it).
    bool withCallerList = false;
};

// The request; none when no template is chosen or the copies are out of 0 to 99.
std::optional<SRequest> Build(const SDialogState& state);

// The title a shipped template gives its report (its language key), by the template's file name
// ("RaceReduced.pmt" gives "lgCombo_Race_Results"); empty for a template the program does not ship.
std::string ReportTitleKey(const std::string& templateName);
// The document's title: "Race Results of Winter Cup 2026 - Open Karts - Final" for the subject
// the print dialog names (the event path and the run or merge, carried by the request as the
// parameter "ReportSubject"); the report alone without a subject.
std::string DocumentTitle(const std::string& report, const std::string& subject);

}  // namespace PrintRequestBuilder
