/*
 * Presents a run's lap view rows to Qt as a flat table, optionally narrowed to chosen competitors.
 * Connect attaches to two client views: the lap view supplies the rows, the results view the best
 * lap times that enter the cell colours. A notice first changes the row source; SetCount then
 * brings m_count, the number of rows Qt has been told of, up to it, and dataChanged repaints.
 * Appended rows can be held back between these steps until FlushAppends. m_generation rises with
 * the notices and so ends the validity of the cached row facts and run day.
 */
#include "console/passings/PassingTableModel.h"

#include <QtGui/QColor>

#include <algorithm>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/passings/PassingPictures.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

constexpr const char* kResultsView = "lgView_Results";
constexpr const char* kBestColumn = "lgHeader_BestTm";
// Rows of the results view with this id belong to no competitor, and OnNotifyData passes over
// them.
constexpr DWORD kGroupHeaderRow = 0xFFFFFFFF;

}  // namespace

CPassingTableModel::CPassingTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Detaches from both views so that they do not call a destroyed model. An exception leaving a
// destructor would end the program, so the work runs inside a wrapper that is given an error
// reporter.
CPassingTableModel::~CPassingTableModel() {
    QRVRunOutermost(
        "CPassingTableModel::~CPassingTableModel()",
        [this] {
            CRMLapViewObserver::Detach(m_lapView, 1);
            CRMViewObserver::Detach(m_results, 1);
        },
        ReportTo("Tarvex: error"));
}

// Drops the former run first, then attaches to the new one. Each view pointer is stored before
// Attach, because the notices compare the sender with it and an answer arriving during Attach
// would otherwise be ignored. Without a client the run is still remembered but the table stays
// empty.
void CPassingTableModel::Connect(CBaseRun* run) {
    QRV_TRY {
        Disconnect();
        m_run = run;
        if (run == nullptr || m_client == nullptr)
            return;
        // The lap view answers now or later with all its rows (OnNotifyAll).
        m_lapView = m_client->CreateLapView(run->GetID(), 0);
        CRMLapViewObserver::Attach(m_lapView);
        CParameters parameters("UniqueID", static_cast<DWORD>(run->GetID()));
        parameters.Add("ExtraColumns", static_cast<DWORD>(1));
        m_results = m_client->CreateView(kResultsView, 0, parameters, 0);
        CRMViewObserver::Attach(m_results);
    }
    QRV_CATCH("CPassingTableModel::Connect()")
}

// Takes the rows from Qt while the lap view can still be read, then clears both pointers before
// detaching, so that a late notice from the old views no longer matches. The client stays set for
// the next Connect.
void CPassingTableModel::Disconnect() {
    QRV_TRY {
        ++m_generation;
        SetCount(0);
        CRMLapView* lapView = m_lapView;
        CRMView* results = m_results;
        m_lapView = nullptr;
        m_results = nullptr;
        CRMLapViewObserver::Detach(lapView, 1);
        CRMViewObserver::Detach(results, 1);
        m_bestColumn = -1;
        m_filtered.clear();
        m_filter.clear();
        m_best.clear();
        m_run = nullptr;
    }
    QRV_CATCH("CPassingTableModel::Disconnect()")
}

// ---- the filter -------------------------------------------------------------------------------

bool CPassingTableModel::ShowPassing(const CRMLapViewRow& row) const {
    // Flag rows belong to no competitor and stay in the list whatever the filter holds.
    if (row.GetRowKind() == SLapRowWire::kRowFlag)
        return true;
    return std::find(m_filter.begin(), m_filter.end(), row.GetCompetitorID()) != m_filter.end();
}

// An empty list of ids means no filter, since m_filter being empty is the test for that
// throughout. The reload goes through OnNotifyAll, so the host is told as for newly loaded rows.
void CPassingTableModel::SetCompetitorFilter(std::vector<DWORD> ids) {
    QRV_TRY {
        m_filter = std::move(ids);
        if (m_lapView != nullptr)
            OnNotifyAll(m_lapView);
    }
    QRV_CATCH("CPassingTableModel::SetCompetitorFilter()")
}

void CPassingTableModel::ResetFilter() {
    QRV_TRY {
        m_filter.clear();
        m_filtered.clear();
        if (m_lapView != nullptr)
            OnNotifyAll(m_lapView);
    }
    QRV_CATCH("CPassingTableModel::ResetFilter()")
}

// Keeps row ids rather than pointers, in the order of the lap view. Callers run it only with a
// filter set; with an empty one ShowPassing would let just the flag rows through.
void CPassingTableModel::RebuildFiltered() {
    m_filtered.clear();
    if (m_lapView == nullptr)
        return;
    for (const CRMLapViewRow* row : m_lapView->GetRows())
        if (ShowPassing(*row))
            m_filtered.push_back(row->GetID());
}

// ---- rows -------------------------------------------------------------------------------------

int CPassingTableModel::SourceCount() const {
    // The number of rows that exist, which can be ahead of m_count while appends are held back.
    // PassingGetCount gives this number and rowCount gives m_count.
    if (!m_filter.empty())
        return static_cast<int>(m_filtered.size());
    return m_lapView != nullptr ? static_cast<int>(m_lapView->GetRows().size()) : 0;
}

int CPassingTableModel::PassingGetCount() const {
    return SourceCount();
}

// Bounded by SourceCount and not by m_count, so it also reaches rows that Qt has not been told of
// yet. With a filter the row is looked up by its id, and callers must be ready for null.
CRMLapViewRow* CPassingTableModel::PassingGetAt(int index) const {
    if (m_lapView == nullptr || index < 0 || index >= SourceCount())
        return nullptr;
    if (m_filter.empty())
        return m_lapView->GetRows()[static_cast<std::size_t>(index)];
    return m_lapView->RowFind(m_filtered[static_cast<std::size_t>(index)]);
}

int CPassingTableModel::FindPassing(DWORD rowId) const {
    // The smaller count keeps the result a valid table row: a passing that is still held back
    // gives -1 like an unknown one.
    const int count = std::min(m_count, SourceCount());
    for (int index = 0; index < count; ++index) {
        const CRMLapViewRow* row = PassingGetAt(index);
        if (row != nullptr && row->GetID() == rowId)
            return index;
    }
    return -1;
}

// Adds or removes rows at the end of the table only: going from 10 to 13 inserts rows 10 to 12,
// going back removes the same. If rows moved in the middle, the caller must repaint with
// InvalidateAll. Qt requires the begin call before m_count changes and the end call after it.
void CPassingTableModel::SetCount(int count) {
    // A count brought up to date takes the rows held back with it.
    if (count == SourceCount())
        m_waitingAppends = false;
    if (count > m_count) {
        beginInsertRows(QModelIndex(), m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows(QModelIndex(), count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

// Shows the rows that OnNotifyAdd held back. With 10 rows shown and 3 waiting, the host gets
// OnPassingsAppended(10, 13). As with a direct append, the host is not called while a filter is
// set, nor when the count did not grow.
void CPassingTableModel::FlushAppends() {
    QRV_TRY {
        if (!m_waitingAppends)
            return;
        m_waitingAppends = false;
        const int before = m_count;
        SetCount(SourceCount());
        if (m_filter.empty() && m_host != nullptr && m_count > before)
            m_host->OnPassingsAppended(before, m_count);
    }
    QRV_CATCH("CPassingTableModel::FlushAppends()")
}

// Repaints the whole table without changing its size. With no rows there is no valid corner index
// to send, and the refresh is not counted.
void CPassingTableModel::InvalidateAll() {
    if (m_count == 0)
        return;
    ++m_fullRefreshes;
    emit dataChanged(index(0, 0), index(m_count - 1, CPassingCells::kColumnCount - 1));
}

// Repaints just the lap time cells of these competitors, and just in the rows on screen; without a
// host the whole table counts as shown. The ids must be sorted because they are looked up by
// binary search.
void CPassingTableModel::InvalidateBestOf(const std::vector<DWORD>& competitors) {
    if (m_count == 0 || competitors.empty())
        return;
    const auto [shownFirst, shownCount] =
        m_host != nullptr ? m_host->ShownRows() : std::pair<int, int>(0, m_count);
    // Clamping guards against a host whose view is ahead of or behind the model. With 7 rows and a
    // reported range of 4 rows from row 5, the loop covers rows 5 and 6.
    const int first = std::clamp(shownFirst, 0, m_count);
    const int end = first + std::clamp(shownCount, 0, m_count - first);
    // Neighbouring rows of the competitors go as one range: a view repaints a range at once.
    int from = -1;
    // Ends the open range, if there is one, before row `to`. Hits in rows 5 and 6 with a miss in
    // row 7 give one signal for rows 5 to 6.
    const auto close = [&](int to) {
        if (from >= 0)
            emit dataChanged(index(from, CPassingCells::kLapTime), index(to - 1, CPassingCells::kLapTime));
        from = -1;
    };
    for (int at = first; at < end; ++at) {
        const CRMLapViewRow* row = PassingGetAt(at);
        const bool hit = row != nullptr && row->GetRowKind() != SLapRowWire::kRowFlag &&
                         std::binary_search(competitors.begin(), competitors.end(), row->GetCompetitorID());
        if (hit && from < 0)
            from = at;
        else if (!hit)
            close(at);
    }
    // A range that reaches the last shown row has no miss after it to end it.
    close(end);
}

// Holds the facts of one row, because a view asks for many cells and roles of the same row in
// succession. The generation is part of the key, as a row can change while its address stays the
// same. The reference lasts until facts of another row or generation are read, so use it before
// the next call.
const SPassingFacts& CPassingTableModel::FactsOf(const CRMLapViewRow& row) const {
    if (m_cached.row != &row || m_cached.generation != m_generation) {
        m_cached.row = &row;
        m_cached.generation = m_generation;
        m_cached.facts = SPassingFacts::Read(row, m_client);
    }
    return m_cached.facts;
}

SPassingRunFacts CPassingTableModel::GetRunFacts() const {
    SPassingRunFacts facts;
    if (m_run == nullptr)
        return facts;
    facts.runType = m_run->GetRunType();
    facts.runFlags = m_run->GetFlags();
    if (const CBaseTrack* track = m_run->GetTrack())
        facts.trackLength = track->GetLength();
    // The day is searched for once per generation, so painting many cells does not walk the rows
    // again and again.
    if (m_runDayGeneration != m_generation) {
        m_runDayGeneration = m_generation;
        m_runDay = -1;
        // The day of the first passing; a flag alone gives it when the run has none yet.
        if (m_lapView != nullptr) {
            for (const CRMLapViewRow* row : m_lapView->GetRows()) {
                // A row without a usable time cannot give a day, and the search goes on to the
                // next.
                if (row == nullptr || row->GetPassingTime() == QRVTIME_NONE || row->GetPassingTime() < 0)
                    continue;
                const bool flag = ((row->GetFlags() >> 2) & 7) == SPassingFacts::kFlagRow;
                // The first flag with a time sets a provisional day, later flags leave it, and the
                // first other passing replaces it and ends the search. The divisor is the number
                // of microseconds in a day, so a time of 172,800,000,005 gives day 2. The day
                // stays -1 when no row has a time.
                if (m_runDay < 0 || !flag)
                    m_runDay = row->GetPassingTime() / 86'400'000'000;
                if (!flag)
                    break;
            }
        }
    }
    facts.day = m_runDay;
    return facts;
}

// Returns a copy, so the result outlives the single cached entry. Row numbers that are out of
// range, or not yet shown, give default facts.
SPassingFacts CPassingTableModel::GetFacts(int index) const {
    const CRMLapViewRow* row = index < m_count ? PassingGetAt(index) : nullptr;
    return row != nullptr ? FactsOf(*row) : SPassingFacts();
}

// ---- the table --------------------------------------------------------------------------------

int CPassingTableModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for children of cells as well; a flat table answers 0 for a valid parent.
    return parent.isValid() ? 0 : m_count;
}

int CPassingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CPassingCells::kColumnCount;
}

QModelIndex CPassingTableModel::index(int row, int column, const QModelIndex& parent) const {
    // Checks against m_count, so no index is made for a row that is held back.
    if (parent.isValid() || row < 0 || row >= m_count || column < 0 || column >= CPassingCells::kColumnCount)
        return {};
    return createIndex(row, column);
}

Qt::ItemFlags CPassingTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant CPassingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= CPassingCells::kColumnCount)
        return {};
    const CPassingCells::SColumn& column = CPassingCells::GetColumn(section);
    if (role == Qt::DisplayRole) {
        // The header of the row number column is shown as it stands; the others are keys to
        // translate.
        if (section == CPassingCells::kRowNumber)
            return QString::fromUtf8(column.header);
        return ToQString(CProgramContext::Translate(column.header));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (column.right ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

// Lists the roles that need the facts of the row. A role added to the switch in CellData must be
// added here too, or data() passes null facts and gets an empty value back.
bool CPassingTableModel::IsRowRole(int role) {
    switch (role) {
        case Qt::DisplayRole:
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::DecorationRole:
        case Qt::ToolTipRole:
        case kPictureRole:
        case kRowIdRole:
            return true;
        default:
            return false;
    }
}

// Settles roles that do not depend on the row before touching it, so an alignment request reads
// neither facts nor run.
QVariant CPassingTableModel::data(const QModelIndex& index, int role) const {
    QRV_TRY {
        if (!index.isValid() || index.row() >= m_count || index.column() >= CPassingCells::kColumnCount)
            return {};
        if (!IsRowRole(role))
            return CellData(index, role, nullptr, SPassingRunFacts());
        const CRMLapViewRow* row = PassingGetAt(index.row());
        if (row == nullptr)
            return {};
        return CellData(index, role, &FactsOf(*row), GetRunFacts());
    }
    QRV_CATCH("CPassingTableModel::data()")
}

// Answers several roles of one cell with a single reading of the row and run facts. The values are
// cleared first because the span can hold old ones, and a role without an answer must come back
// empty. If the row cannot be found, the alignment is still given.
void CPassingTableModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    QRV_TRY {
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.clearData();
        if (!index.isValid() || index.row() >= m_count || index.column() >= CPassingCells::kColumnCount)
            return;
        const CRMLapViewRow* row = PassingGetAt(index.row());
        const SPassingFacts* facts = row != nullptr ? &FactsOf(*row) : nullptr;
        const SPassingRunFacts run = GetRunFacts();
        for (QModelRoleData& roleData : roleDataSpan)
            if (facts != nullptr || !IsRowRole(roleData.role()))
                roleData.setData(CellData(index, roleData.role(), facts, run));
    }
    QRV_CATCH("CPassingTableModel::multiData()")
}

QVariant CPassingTableModel::CellData(const QModelIndex& index, int role, const SPassingFacts* facts,
                                      const SPassingRunFacts& run) const {
    const int column = index.column();
    // Depends on the column alone, so it is answered before the test for null facts.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (CPassingCells::GetColumn(column).right ? Qt::AlignRight : Qt::AlignLeft));
    if (facts == nullptr)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(CPassingCells::Text(*facts, column, index.row(), run));
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            COLORREF background = 0;
            COLORREF text = 0;
            // Works out both colours at once, and the role picks one. m_best goes in here, which
            // is why a changed best lap has to repaint cells of rows that did not change
            // themselves.
            CPassingCells::Colours(*facts, column, run, m_best, background, text);
            return ToQColor(role == Qt::BackgroundRole ? background : text);
        }
        case kPictureRole:
            return CPassingCells::RowPicture(*facts);
        case kRowIdRole:
            return static_cast<qulonglong>(facts->id);
        case Qt::DecorationRole: {
            // The picture is drawn in the row number column only, while kPictureRole gives its
            // index for whichever column is asked.
            const int picture = column == CPassingCells::kRowNumber ? CPassingCells::RowPicture(*facts) : 0;
            if (picture == CPassingCells::kNoPicture)
                return {};
            return CPassingPictures::RowPicture(picture);
        }
        case Qt::ToolTipRole: {
            std::vector<std::string> captions;
            std::vector<std::string> texts;
            // The tip covers the whole row, whatever column the pointer is on: captions and texts
            // are gathered in the same column order so that they match by position.
            for (int c = 0; c < CPassingCells::kColumnCount; ++c) {
                captions.push_back(FromQString(headerData(c, Qt::Horizontal).toString()));
                texts.push_back(CPassingCells::Text(*facts, c, index.row(), run));
            }
            return ToQString(CPassingCells::InfoTip(captions, texts));
        }
        default:
            return {};
    }
}

// ---- the lap view -----------------------------------------------------------------------------

void CPassingTableModel::OnNotifyAll(CRMLapView* lapView) {
    // The filtered ids are rebuilt before SetCount, since SourceCount reads them. The repaint
    // follows because a reload can change contents without changing the count. The generation
    // rises even for another view's notice, which costs no more than a fresh reading of the facts.
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView)
            return;
        if (!m_filter.empty())
            RebuildFiltered();
        SetCount(SourceCount());
        InvalidateAll();
        if (m_host != nullptr)
            m_host->OnPassingsReloaded();
    }
    QRV_CATCH("CPassingTableModel::OnNotifyAll()")
}

// The row is in the lap view already, so SourceCount includes it. Without deferral the table grows
// at once. With deferral m_count stays behind and the host hears OnPassingsWaiting for the first
// held row only: three adds give one call, and a later FlushAppends shows the three together.
void CPassingTableModel::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView || row == nullptr)
            return;
        if (!m_filter.empty()) {
            // An earlier row inserted out of sequence comes with the rows it moved (a change).
            if (!ShowPassing(*row))
                return;
            // Recorded even while appends are deferred, so that FlushAppends finds the right
            // count.
            m_filtered.push_back(row->GetID());
            if (!m_deferAppends) {
                SetCount(SourceCount());
                return;
            }
        }
        if (m_deferAppends) {
            const bool first = !m_waitingAppends;
            m_waitingAppends = true;
            if (first && m_host != nullptr)
                m_host->OnPassingsWaiting();
            return;
        }
        const int before = m_count;
        SetCount(SourceCount());
        if (m_host != nullptr)
            m_host->OnPassingsAppended(before, m_count);
    }
    QRV_CATCH("CPassingTableModel::OnNotifyAdd()")
}

void CPassingTableModel::OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& /*rows*/) {
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView)
            return;
        // A changed row can enter or leave the filter.
        if (!m_filter.empty()) {
            // Goes through the full reload, so with a filter the host also gets
            // OnPassingsReloaded; without one a change is just repainted.
            OnNotifyAll(lapView);
            return;
        }
        InvalidateAll();
    }
    QRV_CATCH("CPassingTableModel::OnNotifyModify()")
}

// Rows leave the table at its end, whichever one was removed: losing row 3 of 10 drops table row
// 9, and the repaint then shows the moved rows in their new places.
void CPassingTableModel::OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* /*row*/) {
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView)
            return;
        // The rows behind the removed one move up a place.
        if (!m_filter.empty())
            RebuildFiltered();
        SetCount(SourceCount());
        InvalidateAll();
    }
    QRV_CATCH("CPassingTableModel::OnNotifyRemove()")
}

// Empties the table and forgets the best laps too, but keeps the filter, which applies again to
// rows that arrive later.
void CPassingTableModel::OnNotifyClear(CRMLapView* lapView) {
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView)
            return;
        m_filtered.clear();
        SetCount(0);
        m_best.clear();
    }
    QRV_CATCH("CPassingTableModel::OnNotifyClear()")
}

// The clearing has to come before the pointer is dropped, because OnNotifyClear ignores a view
// that is not m_lapView.
void CPassingTableModel::OnSubjectRemoved(CRMLapView* lapView) {
    QRV_TRY {
        ++m_generation;
        if (lapView != m_lapView)
            return;
        OnNotifyClear(lapView);
        // The lap view is gone: never to be read or detached from again.
        m_lapView = nullptr;
    }
    QRV_CATCH("CPassingTableModel::OnSubjectRemoved()")
}

// ---- the results view -------------------------------------------------------------------------

void CPassingTableModel::OnNotifyStructure(CRMView* view) {
    // OnNotifyData reads no best laps until this has found the column, because m_bestColumn is -1
    // until then.
    QRV_TRY {
        if (view == m_results)
            m_bestColumn = view->ColumnFind(kBestColumn);
    }
    QRV_CATCH("CPassingTableModel::OnNotifyStructure()")
}

// Keeps m_best in step with the results view and repaints only where a value differs. The row ids
// of that view are used as competitor ids, which is how InvalidateBestOf finds the passings to
// repaint.
void CPassingTableModel::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        ++m_generation;
        if (view != m_results)
            return;
        std::vector<DWORD> changed;
        if (kind == ENotifyKind::Remove) {
            // A competitor without a stored best lap changes no colour, so just those actually
            // erased are noted.
            for (const auto& row : view->GetRemovedRows())
                if (m_best.erase(row->GetRowID()) > 0)
                    changed.push_back(row->GetRowID());
        } else if (m_bestColumn >= 0) {
            // A change brings its rows; the others hold the best laps read before.
            for (const CRMViewRow* row :
                 kind == ENotifyKind::All ? view->GetRows() : view->GetChangedRows()) {
                if (row->GetRowID() == kGroupHeaderRow)
                    continue;
                const CRMCell* cell = row->GetCell(m_bestColumn);
                if (cell == nullptr)
                    continue;
                // A new competitor is stored and noted, a different time replaces the old one and
                // is noted, and an equal time is skipped. A best of 61.2 s followed by 61.2 s and
                // then 60.9 s causes two repaints, not three.
                const auto [at, inserted] = m_best.try_emplace(row->GetRowID(), cell->GetTime());
                if (!inserted && at->second != cell->GetTime())
                    at->second = cell->GetTime();
                else if (!inserted)
                    continue;
                changed.push_back(row->GetRowID());
            }
        }
        std::sort(changed.begin(), changed.end());
        InvalidateBestOf(changed);
    }
    QRV_CATCH("CPassingTableModel::OnNotifyData()")
}

// Without the results view there are no best laps to compare with, so the whole table is repainted
// to drop the colours that depended on them. The passings themselves stay.
void CPassingTableModel::OnSubjectRemoved(CRMView* view) {
    QRV_TRY {
        ++m_generation;
        if (view != m_results)
            return;
        m_results = nullptr;
        m_bestColumn = -1;
        m_best.clear();
        InvalidateAll();
    }
    QRV_CATCH("CPassingTableModel::OnSubjectRemoved()")
}
