/*
 * Writes merged results to a CKXBuffer and reads them back, stores the rows of a merge and makes
 * editable copies of merges, rows and cells. A row passes the buffer on to its totals cell and
 * then to its source cells, so the cell layout exists in one pair of methods. The merge and row
 * writers put the id first but their readers start behind it, so the caller takes the id off the
 * buffer before calling them. The map owns the rows; the order, changed and removed lists hold
 * plain pointers into it and must drop a row before the map does.
 */
#include "datamodel/BaseMerge.h"

#include <algorithm>

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

// ---- cell ----

CBaseMergeCell::~CBaseMergeCell() = default;

// The order here must match MessageToMergeCell exactly, since the stream has no field tags. An
// empty cell gives the minimum of 110 bytes: 66 for the source id through the merge points, 24 for
// six empty texts, 8 for the points, 4 for the empty comment and 4 for each of the two counts. A
// field added here changes that constant and the minimum row size built on it.
CKXBuffer& CBaseMergeCell::MergeCellToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_sourceId << m_position << m_bestTime << m_bestLap << m_bestSpeed << m_secondBestTime
                << m_secondBestLap << m_secondBestSpeed << m_laps << m_totalTime << m_mergePoints
                << m_carRegistration << m_driverRegistration << m_number << m_firstName << m_lastName
                << m_class << m_points << m_comment;
        message << static_cast<int>(m_transponders.size());
        for (DWORD transponder : m_transponders)
            message << transponder;
        message << static_cast<DWORD>(m_additional.size());
        for (const std::string& value : m_additional)
            message << value;
        return message;
    }
    QRV_CATCH("CBaseMergeCell::MergeCellToMessage()")
}

// Fills the cell in place, so a failure halfway leaves a mix of new and old values. Both lists are
// emptied before their counts are read, because the loops only append. The combined name is not on
// the wire and is derived from other fields, so it is rebuilt last, once they are all in.
CKXBuffer& CBaseMergeCell::MessageToMergeCell(CKXBuffer& message) {
    QRV_TRY {
        message >> m_sourceId >> m_position >> m_bestTime >> m_bestLap >> m_bestSpeed >> m_secondBestTime >>
            m_secondBestLap >> m_secondBestSpeed >> m_laps >> m_totalTime >> m_mergePoints >>
            m_carRegistration >> m_driverRegistration >> m_number >> m_firstName >> m_lastName >> m_class >>
            m_points >> m_comment;
        m_transponders.clear();
        m_additional.clear();
        DWORD count = RecordReadCountDword(message, 4);
        m_transponders.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            DWORD transponder = 0;
            message >> transponder;
            m_transponders.push_back(transponder);
        }
        count = RecordReadCountDword(message, kTextMinimumSize);
        m_additional.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            std::string value;
            message >> value;
            m_additional.push_back(std::move(value));
        }
        RebuildCombinedName();
        return message;
    }
    QRV_CATCH("CBaseMergeCell::MessageToMergeCell()")
}

CModifyMergeCell::~CModifyMergeCell() = default;

// Goes through the getters because a derived class may not touch protected members of an object it
// only knows as the base type. A field added to the wire form has to be added here as well, or an
// editable copy would send its default.
CModifyMergeCell& CModifyMergeCell::operator=(const CBaseMergeCell& cell) {
    QRV_TRY {
        if (&cell == this)
            return *this;
        m_sourceId = cell.GetSourceID();
        m_position = cell.GetPosition();
        m_bestTime = cell.GetBestTime();
        m_bestLap = cell.GetBestLap();
        m_bestSpeed = cell.GetBestSpeed();
        m_secondBestTime = cell.GetSecondBestTime();
        m_secondBestLap = cell.GetSecondBestLap();
        m_secondBestSpeed = cell.GetSecondBestSpeed();
        m_laps = cell.GetLaps();
        m_totalTime = cell.GetTotalTime();
        m_mergePoints = cell.GetMergePoints();
        m_carRegistration = cell.GetCarRegistration();
        m_driverRegistration = cell.GetDriverRegistration();
        m_number = cell.GetNumber();
        m_firstName = cell.GetFirstName();
        m_lastName = cell.GetLastName();
        m_class = cell.GetClass();
        m_points = cell.GetBasePoints();
        m_comment = cell.GetComment();
        m_transponders = cell.GetTransponders();
        m_additional = cell.GetAdditionalData();
        return *this;
    }
    QRV_CATCH("CModifyMergeCell::operator=()")
}

void CModifyMergeCell::SetAddData(int index, const std::string& value) {
    QRV_TRY {
        RecordSetText(m_additional, index, value);
    }
    QRV_CATCH("CModifyMergeCell::SetAddData()")
}

// Slots are positional: with one transponder held, setting index 2 gives three entries, the middle
// one 0. Those padding zeros count as entries and are written to the wire. Since 0 is ignored,
// this method cannot empty a slot that is already set.
void CModifyMergeCell::SetTransponder(int index, DWORD transponder) {
    QRV_TRY {
        if (transponder == 0 || index < 0)
            return;
        if (static_cast<size_t>(index) >= m_transponders.size())
            m_transponders.resize(static_cast<size_t>(index) + 1, 0);
        m_transponders[static_cast<size_t>(index)] = transponder;
    }
    QRV_CATCH("CModifyMergeCell::SetTransponder()")
}

// ---- row ----

CBaseMergeRow::CBaseMergeRow() : m_totals(std::make_unique<CBaseMergeCell>()) {}

CBaseMergeRow::~CBaseMergeRow() = default;

// Null for an index below 0 or at or past GetCellCount(). The pointer stays owned by the row and
// ends with the next MessageToMergeRow or TakeOver, which replace the cells.
const CBaseMergeCell* CBaseMergeRow::GetCell(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_cells.size())
        return nullptr;
    return m_cells[static_cast<size_t>(index)].get();
}

const CBaseMergeCell* CBaseMergeRow::CellFind(DWORD sourceId) const {
    QRV_TRY {
        for (const auto& cell : m_cells)
            if (cell->GetSourceID() == sourceId)
                return cell.get();
        return nullptr;
    }
    QRV_CATCH("CBaseMergeRow::CellFind()")
}

// The totals are copied by value, so a reference from GetTotalsCell() stays good, while the source
// cells change hands without being copied and the old ones are deleted. The explicit clear is
// needed because a moved-from vector is not guaranteed to be empty. The self check keeps that
// clear from wiping the row's own cells.
void CBaseMergeRow::TakeOver(CBaseMergeRow& other) {
    QRV_TRY {
        if (&other == this)
            return;
        m_id = other.m_id;
        m_position = other.m_position;
        m_qualification = other.m_qualification;
        m_difference = other.m_difference;
        m_gap = other.m_gap;
        *m_totals = *other.m_totals;
        m_cells = std::move(other.m_cells);
        other.m_cells.clear();
    }
    QRV_CATCH("CBaseMergeRow::TakeOver()")
}

// Shared by the base and the editable row so that both start with the same 23 bytes: 4 + 2 + 1 + 8
// + 8. MessageToMergeRow picks up after the first 4.
void CBaseMergeRow::WriteHead(CKXBuffer& message) const {
    message << m_id << m_position << m_qualification << m_difference << m_gap;
}

CKXBuffer& CBaseMergeRow::MergeRowToMessage(CKXBuffer& message) const {
    QRV_TRY {
        WriteHead(message);
        m_totals->MergeCellToMessage(message);
        message << static_cast<DWORD>(m_cells.size());
        for (const auto& cell : m_cells)
            cell->MergeCellToMessage(message);
        return message;
    }
    QRV_CATCH("CBaseMergeRow::MergeRowToMessage()")
}

// The totals cell object is reused, but source cells are created anew, so pointers from GetCell()
// or CellFind() do not survive this call.
CKXBuffer& CBaseMergeRow::MessageToMergeRow(CKXBuffer& message) {
    QRV_TRY {
        message >> m_position >> m_qualification >> m_difference >> m_gap;
        m_totals->MessageToMergeCell(message);
        m_cells.clear();
        DWORD count = RecordReadCountDword(message, CBaseMergeCell::kMessageMinimumSize);
        m_cells.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            // The cell joins the row only after it has been read completely; if reading throws,
            // the half-filled cell is freed here and the row keeps just the finished ones.
            auto cell = std::make_unique<CBaseMergeCell>();
            cell->MessageToMergeCell(message);
            m_cells.push_back(std::move(cell));
        }
        return message;
    }
    QRV_CATCH("CBaseMergeRow::MessageToMergeRow()")
}

CModifyMergeRow::CModifyMergeRow() : m_modifyTotals(std::make_unique<CModifyMergeCell>()) {}

CModifyMergeRow::~CModifyMergeRow() = default;

CModifyMergeCell* CModifyMergeRow::GetModifyCell(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_modifyCells.size())
        return nullptr;
    return m_modifyCells[static_cast<size_t>(index)].get();
}

CModifyMergeCell* CModifyMergeRow::CellGetNew() {
    QRV_TRY {
        m_modifyCells.push_back(std::make_unique<CModifyMergeCell>());
        return m_modifyCells.back().get();
    }
    QRV_CATCH("CModifyMergeRow::CellGetNew()")
}

// Searches the editable cells and hides the base method of the same name, which looks at the base
// cells. The two sets are separate, so changes made through the result show up in
// MergeRowToMessage but not in GetCell().
CModifyMergeCell* CModifyMergeRow::CellFind(DWORD sourceId) {
    QRV_TRY {
        for (const auto& cell : m_modifyCells)
            if (cell->GetSourceID() == sourceId)
                return cell.get();
        return nullptr;
    }
    QRV_CATCH("CModifyMergeRow::CellFind()")
}

CModifyMergeRow& CModifyMergeRow::operator=(const CBaseMergeRow& row) {
    QRV_TRY {
        if (&row == this)
            return *this;
        m_id = row.GetID();
        m_position = row.GetPosition();
        m_qualification = row.GetQualification();
        m_difference = row.GetDifference();
        m_gap = row.GetGap();
        *m_modifyTotals = row.GetTotalsCell();
        for (int i = 0; i < row.GetCellCount(); ++i) {
            // GetCell() cannot return null here, as the index stays below GetCellCount(). The
            // assignment is the converting one from the base cell, so the copy has no combined
            // name yet.
            auto cell = std::make_unique<CModifyMergeCell>();
            *cell = *row.GetCell(i);
            m_modifyCells.push_back(std::move(cell));
        }
        return *this;
    }
    QRV_CATCH("CModifyMergeRow::operator=()")
}

CKXBuffer& CModifyMergeRow::MergeRowToMessage(CKXBuffer& message) const {
    QRV_TRY {
        WriteHead(message);
        m_modifyTotals->MergeCellToMessage(message);
        message << static_cast<DWORD>(m_modifyCells.size());
        for (const auto& cell : m_modifyCells)
            cell->MergeCellToMessage(message);
        return message;
    }
    QRV_CATCH("CModifyMergeRow::MergeRowToMessage()")
}

// ---- merge ----

CBaseMerge::CBaseMerge() = default;

CBaseMerge::~CBaseMerge() {
    MergeRowsClear();
}

// The smallest record has 26 bytes: 22 for the id through the source count with an empty name and
// no sources, which leaves 4 for the parameter block.
CKXBuffer& CBaseMerge::MergeToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_timeStamp << m_flags << m_eventId << m_name << m_mergeKind
                << static_cast<DWORD>(m_sources.size());
        for (DWORD source : m_sources)
            message << source;
        m_settings.ParametersToBuffer(message);
        return message;
    }
    QRV_CATCH("CBaseMerge::MergeToMessage()")
}

// The cursor is put at the end, so IDGetNext reports no further source until IDGetHead starts a
// new walk over the new list. Observers are told last because they may read any part of the
// definition.
CKXBuffer& CBaseMerge::MessageToMerge(CKXBuffer& message) {
    QRV_TRY {
        message >> m_timeStamp >> m_flags >> m_eventId >> m_name >> m_mergeKind;
        m_sources.clear();
        DWORD count = RecordReadCountDword(message, 4);
        m_sources.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            DWORD source = 0;
            message >> source;
            m_sources.push_back(source);
        }
        m_sourceCursor = m_sources.size();
        m_settings.Clear();
        m_settings.BufferToParameters(message);
        MergeNotify();
        return message;
    }
    QRV_CATCH("CBaseMerge::MessageToMerge()")
}

DWORD CBaseMerge::IDGetHead() {
    QRV_TRY {
        m_sourceCursor = 0;
        return m_sources.empty() ? QRV_NO_ID : m_sources[0];
    }
    QRV_CATCH("CBaseMerge::IDGetHead()")
}

// With three sources, IDGetHead leaves the cursor at 0 and two calls return the sources at 1 and
// 2. The next call finds 2 + 1 >= 3, parks the cursor at 3 and returns QRV_NO_ID. The test adds 1
// to the cursor instead of subtracting from the size, which would wrap for an empty list.
DWORD CBaseMerge::IDGetNext() {
    QRV_TRY {
        if (m_sourceCursor + 1 >= m_sources.size()) {
            m_sourceCursor = m_sources.size();
            return QRV_NO_ID;
        }
        return m_sources[++m_sourceCursor];
    }
    QRV_CATCH("CBaseMerge::IDGetNext()")
}

CBaseMergeRow* CBaseMerge::MergeRowFind(DWORD id) const {
    QRV_TRY {
        auto it = m_rows.find(id);
        return it == m_rows.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseMerge::MergeRowFind()")
}

// Compares addresses only and never reads the row, but it must run while the row still exists, so
// that no list is left with a dangling pointer.
void CBaseMerge::Unlist(const CBaseMergeRow* row) {
    for (auto* list : {&m_rowOrder, &m_changedRows, &m_removedRows})
        list->erase(std::remove(list->begin(), list->end(), row), list->end());
}

// A single map lookup serves both cases: try_emplace either reserves an empty slot for a new id or
// finds the held row. In the second case the passed row is emptied by TakeOver and destroyed on
// return, so callers must go on with the returned pointer, not their own.
CBaseMergeRow* CBaseMerge::MergeRowAdd(std::unique_ptr<CBaseMergeRow> row) {
    QRV_TRY {
        if (row == nullptr)
            return nullptr;
        auto [it, inserted] = m_rows.try_emplace(row->GetID(), nullptr);
        if (!inserted) {
            it->second->TakeOver(*row);
            return it->second.get();
        }
        it->second = std::move(row);
        m_rowOrder.push_back(it->second.get());
        return it->second.get();
    }
    QRV_CATCH("CBaseMerge::MergeRowAdd()")
}

bool CBaseMerge::MergeRowRemove(DWORD id) {
    QRV_TRY {
        auto it = m_rows.find(id);
        if (it == m_rows.end())
            return false;
        Unlist(it->second.get());
        m_rows.erase(it);
        return true;
    }
    QRV_CATCH("CBaseMerge::MergeRowRemove()")
}

// The pointer lists go first and the owning map last, so no list refers to a deleted row at any
// point.
void CBaseMerge::MergeRowsClear() {
    m_rowOrder.clear();
    m_changedRows.clear();
    m_removedRows.clear();
    m_rows.clear();
}

CModifyMerge::~CModifyMerge() = default;

// Track, event, announcement container and row lists keep the values of the target, and unlike
// MessageToMerge no observer is notified. Call IDGetHead before walking the copied sources, as the
// cursor is not reset.
CModifyMerge& CModifyMerge::operator=(const CBaseMerge& merge) {
    QRV_TRY {
        if (&merge == this)
            return *this;
        m_id = merge.GetID();
        m_timeStamp = merge.GetTimeStamp();
        m_flags = merge.GetFlags();
        m_eventId = merge.GetEventID();
        m_name = merge.GetName();
        m_mergeKind = merge.GetMergeKind();
        m_settings.Clear();
        m_settings = merge.GetSettings();
        m_sources = merge.GetSources();
        return *this;
    }
    QRV_CATCH("CModifyMerge::operator=()")
}
