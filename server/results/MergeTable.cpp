/*
 * Calculates a merge as a walk over its parsed definition that can stop and resume. GenerateMerge
 * parses the XML and ContinueMerge steps through the RESULTS elements, each source's rows passing
 * through QueueRows into the new-row queue. The position inside the document is shared state:
 * filters, collector and a resumed walk all start from it, so QueueRows and ContinueCollector go
 * back up from the level they enter. A loading run ends ContinueMerge early; OnNotify later queues
 * its rows and posts the message that resumes the walk. After the last source, ContinueCollector
 * reworks the queue before the record is synchronized.
 */
#include "server/results/MergeTable.h"

#include <algorithm>
#include <cstdlib>

#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "datamodel/Data.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/results/MergeCollector.h"
#include "server/results/MergeFilter.h"
#include "server/results/RMMessage.h"
#include "server/results/RMServices.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

namespace {

// Chooses the path of a source id: 0x20000005 has the bit and goes to MergeConnect, 0x40000001
// lacks it and goes to RunConnect.
constexpr DWORD kMergeIdBit = 0x20000000;
// Set while the request flag is cleared and other flags are kept: 0x0A becomes 0x0C.
constexpr BYTE kMergeFlagCalculated = 0x04;
constexpr BYTE kRaceRun = 2;

// Text that does not start with a hexadecimal number gives 0.
DWORD HexAttribute(const std::string& text) {
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 16));
}

// Keeps the low 32 bits of a 64-bit number, so "4294967297" gives 1; empty text gives 0.
int IntegerAttribute(const std::string& text) {
    return static_cast<int>(static_cast<std::uint32_t>(std::strtoll(text.c_str(), nullptr, 10)));
}

}  // namespace

CMergeTable::CMergeTable(CRMServices& services)
    : CRMMerge(services), m_definition(std::make_unique<CXmlDocument>()) {}

CMergeTable::~CMergeTable() {
    // A table that still lists this observer would go on computing for nobody.
    for (CResultsSubject* subject : m_attached)
        if (IsAttached(subject))
            Detach(subject);
}

// The awaited run is cleared before Release is called, because Release leaves an awaited run
// attached. A definition without MERGE ends here with the queued rows and source ids already
// dropped and the record's flags untouched.
void CMergeTable::GenerateMerge() {
    QRV_TRY {
        DropQueuedRows();
        m_sourceIds.clear();
        // A wait of an earlier calculation ends here: its table's result resumes nothing.
        ++m_calculation;
        const DWORD awaited = std::exchange(m_awaitedRun, 0);
        if (awaited != 0)
            Release(awaited);
        m_definition->DocumentParse(GetSettings().GetString("XML"));
        m_definition->PositionReset();
        if (!m_definition->ElementFind("MERGE"))
            return;
        m_definition->LevelDown();
        ContinueMerge();
    }
    QRV_CATCH("CMergeTable::GenerateMerge()")
}

// Resumes only if both the calculation number and the run match; m_resumeRun is then zeroed, so a
// repeated message resumes nothing. Release runs for outdated messages too, which is how a table
// left over from an abandoned calculation gets detached.
void CMergeTable::OnContinueMerge(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        DWORD calculation = 0;
        message >> runId >> calculation;
        const bool resumes = calculation == m_calculation && runId != 0 && runId == m_resumeRun;
        if (resumes)
            m_resumeRun = 0;
        Release(runId);
        if (resumes)
            ContinueMerge();
    }
    QRV_CATCH("CMergeTable::OnContinueMerge()")
}

void CMergeTable::Release(DWORD runId) {
    // After a restart the new calculation may await the same run that an older message names.
    // Detaching then would lose the notification it waits for.
    if (runId == m_awaitedRun && runId != 0)
        return;
    if (GetData() == nullptr)
        return;
    if (auto* table = dynamic_cast<CResultTable*>(GetData()->GetRuns().Find(runId))) {
        CResultsSubject* subject = table;
        Detach(subject);
        m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), subject), m_attached.end());
    }
}

// Called for the start and for each resume. The search goes on from the element where the last
// call stopped, so a source that was waited for is neither read nor listed twice. The collector
// runs only once no RESULTS element is left.
void CMergeTable::ContinueMerge() {
    QRV_TRY {
        while (m_definition->ElementFind("RESULTS")) {
            const DWORD id = HexAttribute(m_definition->AttributeGet("id"));
            m_sourceIds.push_back(id);
            if ((id & kMergeIdBit) != 0)
                MergeConnect(id);
            else if (RunConnect(id) != 0)
                return;
        }
        ContinueCollector();
        CData* data = GetData();
        if (data == nullptr)
            return;
        CModifyMerge* copy = data->MergeGetModify(this);
        if (copy == nullptr)
            return;
        copy->SetFlags(static_cast<BYTE>((copy->GetFlags() & ~kMergeFlagCalculate) | kMergeFlagCalculated));
        copy->SetSources(m_sourceIds);
        data->Synchronize();
    }
    QRV_CATCH("CMergeTable::ContinueMerge()")
}

// m_awaitedRun is set before the rows are taken because OnNotify accepts no other run. For a table
// that is not loading, OnNotify is called directly with m_continue at 0: it queues the rows but
// posts no message, and the loop in ContinueMerge simply goes on. An unknown id returns 0 as well.
int CMergeTable::RunConnect(DWORD id) {
    QRV_TRY {
        CData* data = GetData();
        auto* table = data == nullptr ? nullptr : dynamic_cast<CResultTable*>(data->GetRuns().Find(id));
        if (table == nullptr)
            return 0;
        CResultsSubject* subject = table;
        Attach(subject);
        if (IsAttached(subject) &&
            std::find(m_attached.begin(), m_attached.end(), subject) == m_attached.end())
            m_attached.push_back(subject);
        m_awaitedRun = id;
        if (table->GetLoadingFlag() != 0)
            return 1;
        // A table that is loaded already, or cannot load, gives its rows now.
        m_continue = 0;
        OnNotify(ENotifyKind::All, subject);
        m_continue = 1;
        m_awaitedRun = 0;
        return 0;
    }
    QRV_CATCH("CMergeTable::RunConnect()")
}

// Clearing m_awaitedRun before posting makes a second notification of the same table fall through.
// Detaching and the next sources are left to the message handler, so they do not run inside the
// table's own notification.
void CMergeTable::OnNotify(ENotifyKind kind, CResultsSubject* subject) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        CResultTable* table = CResultTable::FromSubject(subject);
        // Only the run the calculation waits for, and only once.
        if (table == nullptr || m_awaitedRun == 0 || table->GetID() != m_awaitedRun)
            return;
        TakeRunRows(*table);
        if (m_continue == 0)
            return;
        m_awaitedRun = 0;
        m_resumeRun = table->GetID();
        CBaseModule* module = GetServices().GetModule();
        auto message = std::make_unique<CMessage>(RMMessage::kContinueMerge, module);
        *message << GetID() << table->GetID() << m_calculation;
        message->Reset();
        module->SendThreadMessage(std::move(message));
    }
    QRV_CATCH("CMergeTable::OnNotify()")
}

void CMergeTable::TakeRunRows(CResultTable& table) {
    // The same ranking number selects the list to read and, in AddResultCell, the position taken
    // from each row.
    const int ranking = table.GetRunType() == kRaceRun ? 0 : 1;
    Rows rows;
    if (const CResultList* list = table.GetSortedResultVector(ranking))
        for (const CResultRow* resultRow : list->GetRows()) {
            const CBaseCompetitor* competitor = resultRow->GetCompetitor();
            // Skipped rows do not renumber the others; positions come from the result row as they
            // are.
            if (competitor == nullptr || (competitor->GetFlags() & kCompetitorHidden) != 0)
                continue;
            auto row = std::make_unique<CModifyMergeRow>();
            CModifyMergeCell* cell = AddResultCell(*row, table.GetID(), ranking, *resultRow);
            // Copied only after AddResultCell has filled the cell, otherwise the merged cell would
            // start empty.
            row->GetModifyTotalsCell() = *cell;
            rows.push_back(std::move(row));
        }
    QueueRows(std::move(rows));
}

void CMergeTable::QueueRows(Rows rows) {
    // Enters the source's element so that only its own FILTER children apply. Without the LevelUp
    // below, the next search for RESULTS would run among those children. Rows are appended, which
    // keeps the sources in definition order.
    m_definition->LevelDown();
    Filter(rows);
    m_definition->LevelUp();
    auto& queue = GetNewRowQueue();
    for (auto& row : rows)
        queue.push_back(std::move(row));
}

// In a merge that is not of the points kind, a competitor with status 2 to 5 gets a cell with
// identity fields but no position, times, laps or points. A points merge takes the values whatever
// the status.
CModifyMergeCell* CMergeTable::AddResultCell(CModifyMergeRow& row, DWORD runId, int ranking,
                                             const CResultRow& resultRow) {
    QRV_TRY {
        CModifyMergeCell* cell = row.CellGetNew();
        cell->SetSourceID(runId);
        const CBaseCompetitor* competitor = resultRow.GetCompetitor();
        const BYTE status = competitor == nullptr ? 0 : competitor->GetStatus();
        bool takesValues = competitor != nullptr;
        if (GetMergeKind() != kMergeKindPoints)
            takesValues = takesValues && (status <= 1 || status > 5);
        if (takesValues) {
            const WORD position = resultRow.GetPos(ranking);
            cell->SetPosition(position);
            row.SetPosition(position);
            cell->SetBestTime(resultRow.GetBestLap());
            cell->SetBestLap(resultRow.GetBestLapNumber());
            cell->SetBestSpeed(resultRow.GetBestLapSpeed());
            cell->SetSecondBestTime(resultRow.GetSecondBestLap());
            cell->SetSecondBestLap(resultRow.GetSecondBestLapNumber());
            cell->SetSecondBestSpeed(resultRow.GetSecondBestSpeed());
            cell->SetLaps(resultRow.GetLaps());
            cell->SetTotalTime(resultRow.GetTotalTime());
            cell->SetMergePoints(competitor->GetPoints());
        }
        if (competitor != nullptr) {
            cell->SetCarRegistration(competitor->GetCarRegistration());
            cell->SetDriverRegistration(competitor->GetDriverRegistration());
            cell->SetNumber(competitor->GetNumber());
            cell->SetFirstName(competitor->GetFirstName());
            cell->SetLastName(competitor->GetLastName());
            cell->SetClass(competitor->GetClass());
            cell->SetComment(competitor->GetComment());
            for (int i = 0; i < competitor->GetAdditionalCount(); ++i)
                cell->SetAddData(i, competitor->GetAdditionalField(i));
            std::vector<DWORD> transponders;
            for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
                // Compared after masking, so numbers that differ only outside the mask count as
                // one. The distinct ones are stored without gaps: A, A, B fill indexes 0 and 1.
                const DWORD transponder = competitor->GetTransponder(i, false) & kTransponderMask;
                if (std::find(transponders.begin(), transponders.end(), transponder) == transponders.end())
                    transponders.push_back(transponder);
            }
            for (size_t i = 0; i < transponders.size(); ++i)
                cell->SetTransponder(static_cast<int>(i), transponders[i]);
        }
        if (!takesValues && competitor != nullptr) {
            // Must follow the copying of the competitor's own comment, which this text replaces.
            if (status == 2 || status == 5)
                cell->SetComment(CProgramContext::Translate("lgLabel_DQ"));
            else if (status == 3)
                cell->SetComment(CProgramContext::Translate("lgLabel_DNF"));
            else if (status == 4)
                cell->SetComment(CProgramContext::Translate("lgLabel_DNS"));
        }
        return cell;
    }
    QRV_CATCH("CMergeTable::AddResultCell()")
}

// Uses the source's stored totals only, in its row order; the cells behind those totals are not
// carried over.
void CMergeTable::MergeConnect(DWORD id) {
    QRV_TRY {
        CData* data = GetData();
        const CMerge* source = data == nullptr ? nullptr : data->GetMerges().Find(id);
        if (source == nullptr)
            return;
        Rows rows;
        for (const CBaseMergeRow* sourceRow : source->GetRowOrder()) {
            auto row = std::make_unique<CModifyMergeRow>();
            CModifyMergeCell* cell = row->CellGetNew();
            *cell = sourceRow->GetTotalsCell();
            CModifyMergeCell& merged = row->GetModifyTotalsCell();
            merged = *cell;
            // The competitor points of the source row are the points here, counted once.
            merged.SetMergePoints(merged.GetPoints());
            // Zeroed only after the line above has read it: points of 25 end as merge points 25
            // and points 0, while the other order would leave 0 in both.
            merged.SetPoints(0.0);
            cell->SetMergePoints(cell->GetPoints());
            cell->SetPoints(0.0);
            // Replaces the source id copied along with the totals, so the row refers to the merge
            // it was taken from.
            cell->SetSourceID(id);
            merged.SetSourceID(id);
            row->SetPosition(sourceRow->GetPosition());
            rows.push_back(std::move(row));
        }
        QueueRows(std::move(rows));
    }
    QRV_CATCH("CMergeTable::MergeConnect()")
}

// Filters run in document order, each on the rows the previous one left. ElementFind must come
// first, since CMergeFilter reads its rule from the current element.
void CMergeTable::Filter(Rows& rows) {
    QRV_TRY {
        while (m_definition->ElementFind("FILTER")) {
            CMergeFilter filter(m_definition.get(), GetData());
            m_settings.Add("NotQualifiedDescription", filter.Filter(rows));
        }
    }
    QRV_CATCH("CMergeTable::Filter()")
}

void CMergeTable::ContinueCollector() {
    QRV_TRY {
        Rows rows;
        auto& queue = GetNewRowQueue();
        rows.swap(queue);
        // Without a COLLECTOR element every setting takes its absent value.
        const bool found = m_definition->ElementFind("COLLECTOR");
        auto attribute = [&](const char* name) {
            // Absent settings become 0 as numbers: bestx 0, dropmaxOff true and ascending true.
            // Both flags are the inverse of their attribute, so only a value of 1 turns them
            // false. bestx is cut to 16 bits: 65537 gives 1.
            return found ? m_definition->AttributeGet(name) : std::string();
        };
        CMergeCollector collector(GetMergeKind());
        collector.DetermineDuplicates(attribute("duplicate"), rows);
        const int method = CMergeCollector::MethodFromText(attribute("method"));
        const auto bestx = static_cast<WORD>(IntegerAttribute(attribute("bestx")));
        const bool dropmaxOff = IntegerAttribute(attribute("dropmax")) != 1;
        const bool ascending = IntegerAttribute(attribute("descending")) != 1;
        collector.CalculateDuplicates(method, rows, bestx, dropmaxOff, ascending);
        collector.SortMerge(ascending, rows);
        collector.CalculateDiffAndGap(rows);
        if (found) {
            // These filters come last because the "qualified" rule measures from the first row and
            // so needs the sorted order. Rows they remove have already counted in the differences
            // and gaps.
            m_definition->LevelDown();
            Filter(rows);
            m_definition->LevelUp();
        }
        for (auto& row : rows)
            queue.push_back(std::move(row));
    }
    QRV_CATCH("CMergeTable::ContinueCollector()")
}
