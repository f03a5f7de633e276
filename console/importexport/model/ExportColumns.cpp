/*
 * Decides, from an id and two switches, the list of column keys an export starts with, and applies
 * the file name rules of the save dialogs. StandardSet reads the record's kind from bits in the
 * id, finds the record through the client and feeds a Builder, whose Finish closes each set with
 * the same trailing keys. Names makes the same choice between run and merge to fetch texts instead
 * of columns. The file name functions depend on their arguments alone; FormatOf ignores letter
 * case, while the dialog functions compare exactly.
 */
#include "console/importexport/model/ExportColumns.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "client/RMComm.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Both functions that take an id test this bit before the merge bit, so an id with both set is
// treated as a run.
constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;
constexpr BYTE kRaceRun = 2;

// Keeps keys in the order they are added, which is the order of the columns. Finish comes last and
// once, since it moves the list out.
class Builder {
public:
    Builder(bool classColumns, bool pointsColumn) : m_class(classColumns), m_points(pointsColumn) {}
    Builder& Add(const std::string& key) {
        m_set.push_back({key, false});
        return *this;
    }
    // Adds nothing when class columns are off, so a caller writes one chain for both cases and the
    // neighbouring keys simply close up.
    Builder& Class(const char* key) {
        if (m_class)
            Add(key);
        return *this;
    }
    // The fixed keys' end: the list rebuilds after the second additional field and after points.
    std::vector<CExportColumn> Finish() {
        Add("lgHeader_Car_RegNumber").Add("lgHeader_CarAdditional0");
        // With points the set has two rebuild entries, this one and the last; without points this
        // entry is the last.
        m_set.push_back({"lgHeader_CarAdditional1", true});
        if (m_points)
            m_set.push_back({"lgHeader_Points", true});
        return std::move(m_set);
    }

private:
    bool m_class;
    bool m_points;
    std::vector<CExportColumn> m_set;
};

// Numbered("lgHeader_RunName2nd", 1) gives "lgHeader_RunName2nd1"; both callers count from 1.
std::string Numbered(const char* key, int n) {
    return key + std::to_string(n);
}

}  // namespace

std::vector<CExportColumn> ExportColumns::StandardSet(CRMComm& client, DWORD id, bool classColumns,
                                                      bool pointsColumn) {
    QRV_TRY {
        Builder set(classColumns, pointsColumn);
        if ((id & kRunBit) != 0) {
            CRun* run = client.RunFind(id);
            if (run == nullptr)
                return {};
            set.Add("lgHeader_Pos").Class("lgHeader_PosInClass").Add("lgHeader_No").Add("lgHeader_Name");
            set.Class("lgHeader_Class");
            // Any type other than race takes the best-time set below, not just qualifying.
            if (run->GetRunType() == kRaceRun)
                set.Add("lgHeader_Laps")
                    .Add("lgHeader_TotalTm")
                    .Add("lgHeader_Diff")
                    .Add("lgHeader_Gap")
                    .Add("lgHeader_AvgSpeed")
                    .Add("lgHeader_BestTm")
                    .Add("lgHeader_BestSpd")
                    .Add("lgHeader_In_Lap");
            else
                set.Add("lgHeader_BestTm")
                    .Add("lgHeader_BestSpd")
                    .Add("lgHeader_In_Lap")
                    .Add("lgHeader_Diff")
                    .Add("lgHeader_Gap")
                    .Add("lgHeader_2nd_Best")
                    .Add("lgHeader_2nd_Spd")
                    .Add("lgHeader_2nd_Lap");
            return set.Finish();
        }
        if ((id & kMergeBit) == 0)
            return {};
        CMerge* merge = client.MergeFind(id);
        if (merge == nullptr)
            return {};
        const BYTE kind = merge->GetMergeKind();
        if (kind != kMergeKindPractice && kind != kMergeKindRace && kind != kMergeKindPoints)
            return {};
        set.Add("lgHeader_Pos").Add("lgHeader_No").Add("lgHeader_Name").Class("lgHeader_Class");
        const int sources = static_cast<int>(merge->GetSources().size());
        if (kind == kMergeKindPractice) {
            set.Add("lgHeader_OverallBestTime").Add("lgHeader_InSession");
            // The two keys of a source stay side by side: two sources give RunNameBest1,
            // RunName2nd1, RunNameBest2, RunName2nd2.
            for (int n = 1; n <= sources; ++n)
                set.Add(Numbered("lgHeader_RunNameBest", n)).Add(Numbered("lgHeader_RunName2nd", n));
        } else {
            if (kind == kMergeKindRace)
                set.Add("lgHeader_Laps").Add("lgHeader_TotalTm").Add("lgHeader_InSession");
            else
                set.Add("lgHeader_TotalPoints");
            for (int n = 1; n <= sources; ++n)
                set.Add(Numbered("lgHeader_RunName", n));
        }
        return set.Finish();
    }
    QRV_CATCH("ExportColumns::StandardSet()")
}

ExportFileFormat ExportColumns::FormatOf(const std::string& fileName) {
    std::string lower = fileName;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto endsIn = [&](std::string_view type) {
        // The length test has to come first: for a name shorter than the type the unsigned
        // subtraction would wrap and compare would throw.
        return lower.size() >= type.size() &&
               lower.compare(lower.size() - type.size(), type.size(), type) == 0;
    };
    if (endsIn(".html"))
        return ExportFileFormat::HTML;
    if (endsIn(".txt"))
        return ExportFileFormat::TXT;
    // Reached only by names with some other ending: "list.csv.bak" is CSV, while "list.csv.txt"
    // has already returned TXT.
    if (lower.find(".csv") != std::string::npos)
        return ExportFileFormat::CSV;
    if (lower.find(".txt") != std::string::npos)
        return ExportFileFormat::TXT;
    return ExportFileFormat::HTML;
}

int ExportColumns::FilterOfName(const std::string& fileName) {
    if (fileName.find(".csv") != std::string::npos)
        return 1;
    if (fileName.find(".txt") != std::string::npos)
        return 2;
    if (fileName.find(".html") != std::string::npos)
        return 3;
    return 0;
}

std::string ExportColumns::ChosenPath(const std::string& path, int filter, std::string& type) {
    // The type is set even when the path stays as it is. "list.csv" with filter 2 becomes
    // "list.csv.txt", which FormatOf reads as text.
    type = filter == 1 ? ".csv" : filter == 2 ? ".txt" : ".html";
    return path.find(type) == std::string::npos ? path + type : path;
}

std::string ExportColumns::ChosenCompetitorPath(const std::string& path, int filter) {
    // The numbering differs from ChosenPath: here 2 is CSV, there it is text.
    if (filter == 2)
        return path.find("csv") == std::string::npos ? path + ".csv" : path;
    return path.find("txt") == std::string::npos ? path + ".txt" : path;
}

// On a false return the out-parameters keep the caller's values, as they are written only after
// the record is found. A missing event still returns true, with an empty holder.
bool ExportColumns::Names(CRMComm& client, DWORD id, std::string& holder, std::string& name, int& kind) {
    QRV_TRY {
        DWORD eventId = QRV_NO_ID;
        if ((id & kRunBit) != 0) {
            CRun* run = client.RunFind(id);
            if (run == nullptr)
                return false;
            name = run->GetName();
            kind = run->GetRunType() == kRaceRun ? 2 : 1;
            eventId = run->GetEventID();
        } else if ((id & kMergeBit) != 0) {
            CMerge* merge = client.MergeFind(id);
            if (merge == nullptr)
                return false;
            name = merge->GetName();
            kind = merge->GetMergeKind();
            eventId = merge->GetEventID();
        } else {
            return false;
        }
        Cevent* event = client.EventFind(eventId);
        holder = event != nullptr ? event->GetName() : std::string();
        return true;
    }
    QRV_CATCH("ExportColumns::Names()")
}
