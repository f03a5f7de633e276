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
// By a lower-case copy of the whole name: ".csv" anywhere, else ".txt" anywhere, else HTML.
ExportFileFormat FormatOf(const std::string& fileName);
// The name of the group or event holding the run or merge and its own name; false when the mirror
// has no such run or merge. `kind` is 2 for a race run or merge, 1 qualifying, 3 points (merges).
bool Names(CRMComm& client, DWORD id, std::string& holder, std::string& name, int& kind);

}  // namespace ExportColumns
