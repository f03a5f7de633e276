// What the result export decides without a window: the standard column set of a run or merge
// (each key with whether the list rebuilds its columns after it), the file format a name asks
// for, and the names of the record that holds a run or merge, for the default file name.
//
// Threads: the user-interface thread (the client's mirror). No state.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CRMComm;

struct CExportColumn {
    std::string key;
    bool rebuild = false;
    bool operator==(const CExportColumn&) const = default;
};

enum class ExportFileFormat { CSV, TXT, HTML };

namespace ExportColumns {

// The run's or merge's standard set: race or qualifying for a run by its type; qualifying, race or
// points for a merge by its kind; empty for another merge kind or an id the mirror lacks.
std::vector<CExportColumn> StandardSet(CRMComm& client, DWORD id, bool classColumns, bool pointsColumn);
// By a lower-case copy of the name: the type it ends in (".csv", ".txt", ".html"), else ".csv"
// anywhere, else ".txt" anywhere, else HTML. A name ending in ".html" is a page even when it
// holds ".csv" before ("list.csv.html", as the save dialog makes it with the HTML type).
ExportFileFormat FormatOf(const std::string& fileName);

// The result export's save dialog, in filter numbers from 1 (CSV, text, HTML): the filter to
// preselect for the file page's name (1 when it holds ".csv", else 2 for ".txt", else 3 for
// ".html", case-sensitive; 0 the dialog's own).
int FilterOfName(const std::string& fileName);
// The type follows the filter selected when the dialog closed (1 ".csv", 2 ".txt", any other
// ".html"), whatever the previous export chose; the chosen path gets it appended unless it holds
// it anywhere (case-sensitive). The type goes to `type`.
std::string ChosenPath(const std::string& path, int filter, std::string& type);
// The competitor export's dialog (filters text, CSV): the second filter appends ".csv" unless the
// path holds "csv", any other ".txt" unless it holds "txt".
std::string ChosenCompetitorPath(const std::string& path, int filter);
// The name of the group or event holding the run or merge and its own name; false when the mirror
// has no such run or merge. `kind` is 2 for a race run or merge, 1 qualifying, 3 points (merges).
bool Names(CRMComm& client, DWORD id, std::string& holder, std::string& name, int& kind);

}  // namespace ExportColumns
