/*
 * Builds the start list of one event as working copies and writes changed starts back. Prepare
 * copies the runs out of the client, SortRuns orders them and InsertTypeLabels puts the section
 * rows between them; SetStart changes the copies and repeats the last two steps after
 * RemoveSections. ApplySettings compares each copy with its run and sends the differences in one
 * synchronisation. Row numbers are positions in m_rows and hold only until the next SetStart,
 * Prepare or Clear.
 */
#include "console/setup/RunSchedule.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "client/RMComm.h"
#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "console/setup/SetupWidgets.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

constexpr DWORD kSecondsPerDay = 86400;

}  // namespace

const char* CRunSchedule::HeaderKey(int column) {
    static constexpr const char* kKeys[ColumnCount] = {"#", "lgHeader_Time", "lgHeader_Group",
                                                       "lgHeader_Name"};
    return column >= 0 && column < ColumnCount ? kKeys[column] : "";
}

int CRunSchedule::ColumnWidth(int column) {
    static constexpr int kWidths[ColumnCount] = {20, 80, 160, 140};
    return column >= 0 && column < ColumnCount ? kWidths[column] : 0;
}

// The flags pick the base picture (4 for neither flag, 5 running, 6 with data; running wins over
// data), and the type shifts it by blocks of three: a race with data gives 6 + 6 = 12. A type
// other than qualifying or race stays in the first block.
int CRunSchedule::GetImage(WORD flags, BYTE type) {
    int image = 4;
    if ((flags & kRunFlagRunning) != 0)
        image = 5;
    else if ((flags & kRunFlagHasData) != 0)
        image = 6;
    if (type == kRunTypeQualifying)
        image += 3;
    else if (type == kRunTypeRace)
        image += 6;
    return image;
}

// The single-car flag is tested before the type, so such a run gets its own text and with it a
// section apart from ordinary qualifying.
std::string CRunSchedule::TypeText(BYTE type, WORD flags) {
    QRV_TRY {
        if ((flags & kRunFlagSingleCarQualifying) != 0)
            return CProgramContext::Translate("lgCombo_SingleCarQualify");
        switch (type) {
            case kRunTypePractice:
                return CProgramContext::Translate("lgCombo_Practice");
            case kRunTypeQualifying:
                return CProgramContext::Translate("lgCombo_Qualify");
            case kRunTypeRace:
                return CProgramContext::Translate("lgCombo_Race");
            default:
                // A type this console does not know still starts a section of its own.
                return CProgramContext::Translate("lgLabel_Unknown");
        }
    }
    QRV_CATCH("CRunSchedule::TypeText()")
}

std::string CRunSchedule::DateText(DWORD seconds) {
    QRV_TRY {
        // The one date form of the console's lists and prints, in the console's language.
        const std::optional<std::tm> parts = recordtime::BreakDown(seconds);
        return parts ? languagelocale::FormatShortDate(*parts) : std::string();
    }
    QRV_CATCH("CRunSchedule::DateText()")
}

// Seconds are cut off, not rounded: 52245 is minute 870 of its day and shows as 14:30.
std::string CRunSchedule::TimeText(DWORD seconds) {
    QRV_TRY {
        const int minutes = static_cast<int>(seconds % kSecondsPerDay / 60);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
        return text;
    }
    QRV_CATCH("CRunSchedule::TimeText()")
}

// The rows are cleared before the client is tested, so a null client leaves an empty schedule.
void CRunSchedule::Prepare(CRMComm* client, DWORD eventID) {
    QRV_TRY {
        m_client = client;
        m_eventID = eventID;
        m_rows.clear();
        if (client == nullptr)
            return;
        for (CRun* run = client->RunGetHead(); run != nullptr; run = client->RunGetNext()) {
            // A run belongs to the event only through its group, so a run without a group is
            // passed over like one of another event.
            const CBaseEvent* group = run->GetEvent();
            if (group == nullptr || group->GetParentEventID() != eventID || run->IsDeleted())
                continue;
            Row row;
            row.kind = KindRun;
            row.runID = run->GetID();
            row.groupID = run->GetEventID();
            row.type = run->GetRunType();
            row.flags = run->GetFlags();
            row.start = run->GetDate();
            m_rows.push_back(row);
        }
        SortRuns();
        InsertTypeLabels();
    }
    QRV_CATCH("CRunSchedule::Prepare()")
}

void CRunSchedule::RemoveSections() {
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.kind == KindSection; }),
        m_rows.end());
}

// Expects run rows only: a section row has start 0 and would sort to the front. Runs with equal
// starts keep their order.
void CRunSchedule::SortRuns() {
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row& a, const Row& b) { return a.start < b.start; });
}

// Compares the texts, not the type numbers, so two unknown types on one day share a section.
// Practice at 9:00 and 10:00, a race at 11:00 and practice at 12:00 give three sections and seven
// rows.
void CRunSchedule::InsertTypeLabels() {
    QRV_TRY {
        std::vector<Row> rows;
        rows.reserve(m_rows.size() * 2);
        std::string date;
        std::string type;
        bool first = true;
        for (const Row& row : m_rows) {
            if (row.kind != KindRun)
                continue;
            const std::string rowDate = DateText(row.start);
            const std::string rowType = TypeText(row.type, row.flags);
            // Without `first`, a first run whose two texts are both empty would match the initial
            // strings and get no section.
            if (first || rowDate != date || rowType != type) {
                Row section;
                section.kind = KindSection;
                section.dateText = rowDate;
                section.typeText = rowType;
                rows.push_back(section);
                date = rowDate;
                type = rowType;
                first = false;
            }
            rows.push_back(row);
        }
        m_rows = std::move(rows);
    }
    QRV_CATCH("CRunSchedule::InsertTypeLabels()")
}

// Names are looked up by id at each call and so follow the client, while the time shown is the
// working start. A group or run that is no longer found gives an empty cell.
std::string CRunSchedule::CellText(int row, int column) const {
    QRV_TRY {
        if (row < 0 || row >= GetRowCount())
            return {};
        const Row& entry = m_rows[static_cast<size_t>(row)];
        if (entry.kind == KindSection) {
            if (column == ColumnTime)
                return entry.dateText;
            if (column == ColumnGroup)
                return entry.typeText;
            return {};
        }
        switch (column) {
            case ColumnTime:
                return TimeText(entry.start);
            case ColumnGroup: {
                Cevent* group = m_client != nullptr ? m_client->EventFind(entry.groupID) : nullptr;
                return group != nullptr ? group->GetName() : std::string();
            }
            case ColumnName: {
                CRun* run = m_client != nullptr ? m_client->RunFind(entry.runID) : nullptr;
                return run != nullptr ? run->GetName() : std::string();
            }
            default:
                return {};
        }
    }
    QRV_CATCH("CRunSchedule::CellText()")
}

int CRunSchedule::CellImage(int row) const {
    if (row < 0 || row >= GetRowCount() || m_rows[static_cast<size_t>(row)].kind != KindRun)
        return -1;
    const Row& entry = m_rows[static_cast<size_t>(row)];
    return GetImage(entry.flags, entry.type);
}

std::string CRunSchedule::InfoText(int row) const {
    QRV_TRY {
        if (row < 0 || row >= GetRowCount() || m_rows[static_cast<size_t>(row)].kind != KindRun)
            return {};
        return CellText(row, ColumnGroup) + " - " + CellText(row, ColumnName);
    }
    QRV_CATCH("CRunSchedule::InfoText()")
}

// The difference is taken in 64 bits so that a move to an earlier time is negative. With
// `following`, moving 36000 to 36600 takes a later 37800 of the same section to 38400.
bool CRunSchedule::SetStart(int row, DWORD start, bool following) {
    QRV_TRY {
        if (row < 0 || row >= GetRowCount() || m_rows[static_cast<size_t>(row)].kind != KindRun)
            return false;
        Row& moved = m_rows[static_cast<size_t>(row)];
        const INT64 difference = static_cast<INT64>(start) - static_cast<INT64>(moved.start);
        moved.start = start;
        if (following) {
            // The next section row is what ends this loop, so RemoveSections may run only after
            // it.
            for (size_t next = static_cast<size_t>(row) + 1; next < m_rows.size(); ++next) {
                Row& later = m_rows[next];
                if (later.kind == KindSection)
                    break;
                // Held inside the DWORD range: a start of 300 moved back by 600 becomes 0 instead
                // of wrapping to a very late date.
                later.start = static_cast<DWORD>(
                    std::clamp<INT64>(static_cast<INT64>(later.start) + difference, 0, 0xFFFFFFFFLL));
            }
        }
        RemoveSections();
        SortRuns();
        InsertTypeLabels();
        return true;
    }
    QRV_CATCH("CRunSchedule::SetStart()")
}

int CRunSchedule::ApplySettings() {
    QRV_TRY {
        if (m_client == nullptr)
            return 0;
        int queued = 0;
        for (const Row& row : m_rows) {
            if (row.kind != KindRun)
                continue;
            CRun* run = m_client->RunFind(row.runID);
            // A run that is gone, or whose start already equals the working one, needs no copy.
            if (run == nullptr || run->GetDate() == row.start)
                continue;
            if (CModifyRun* copy = m_client->RunGetModify(run)) {
                copy->SetDate(row.start);
                ++queued;
            }
        }
        m_client->Synchronize();
        return queued;
    }
    QRV_CATCH("CRunSchedule::ApplySettings()")
}
