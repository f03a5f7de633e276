/*
 * Keeps one row per visible competitor of an event or run and turns changes of that owner into row
 * messages. OnInitialize finds the owner, observes it, reads the filter, makes the columns and
 * then builds the rows. After that, competitor notifications either rebuild everything or are
 * sorted into added, modified and removed rows, with IsCompetitorInView deciding membership in
 * both cases. Translation notifications only refresh existing rows. m_owner and m_competitors are
 * set and cleared together, and a null m_competitors turns the notification handlers into no-ops.
 */
#include "server/results/CompetitorView.h"

#include <algorithm>
#include <cstdlib>

#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Compared with the last name, so a competitor given exactly this last name is hidden as well.
constexpr const char* kClassCompetitorName = "ClassCompetitor";

}  // namespace

CCompetitorView::CCompetitorView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CCompetitorView::~CCompetitorView() = default;

// Returns 0 for an unknown owner before anything is attached or any column is made. The columns
// must precede BuildRows, because each new row copies m_extended and m_customFields. The filter
// must precede it too, since it decides which rows are made: "12,7" keeps competitors 12 and 7,
// and an entry that does not start with a number is read by atoi as 0.
int CCompetitorView::OnInitialize() {
    QRV_TRY {
        m_ownerId = static_cast<DWORD>(GetParameters().GetValue("UniqueID"));
        CData& data = *GetData();
        if ((m_ownerId & kEventIDBit) != 0) {
            // The event bit is tested first, so an id that carried both bits would be looked up as
            // an event.
            Cevent* event = data.GetEvents().Find(m_ownerId);
            if (event == nullptr)
                return 0;
            m_owner = event;
            m_competitors = event->GetCompetitorContainer();
        } else if ((m_ownerId & kRunIDBit) != 0) {
            CRun* run = data.GetRuns().Find(m_ownerId);
            if (run == nullptr)
                return 0;
            m_owner = run;
            m_competitors = run->GetCompetitorContainer();
        } else {
            return 0;
        }
        CCompetitorsObserver::Attach(m_owner);

        std::string filter = GetParameters().GetString("FilterCompetitors");
        m_filterOn = !filter.empty();
        bool last = false;
        while (!filter.empty())
            m_filterIds.push_back(std::atoi(SplitString(filter, ',', last).c_str()));

        CTxTranslationsObserver::Attach(GetData());
        m_extended = m_ownerId != kCompetitorDatabaseID ? 1 : 0;
        m_customFields = CompetitorToColumns(m_extended);
        BuildRows();
        return 1;
    }
    QRV_CATCH("CCompetitorView::Initialize()")
}

// Both tests must pass: the placeholder of a class stays out even if the filter names its id. The
// result can change during a competitor's life, because the last name is part of it, so OnNotify
// asks again for each changed competitor.
bool CCompetitorView::IsCompetitorInView(const CBaseCompetitor& competitor) const {
    QRV_TRY {
        if (m_filterOn && std::find(m_filterIds.begin(), m_filterIds.end(),
                                    static_cast<int>(competitor.GetID())) == m_filterIds.end())
            return false;
        return competitor.GetLastName() != kClassCompetitorName;
    }
    QRV_CATCH("CCompetitorView::IsCompetitorInView()")
}

// The new row has its id but no cells, and it is not yet in the view. Callers append it and then
// call UpdateRow.
std::unique_ptr<CBaseViewRow> CCompetitorView::MakeRow(const CBaseCompetitor* competitor) const {
    return std::make_unique<CCompetitorViewRow>(competitor, m_ownerId, m_extended, m_customFields);
}

// Only appends, so existing rows must be cleared first or they would appear twice. The container
// itself remembers the position between CompetitorGetHead and CompetitorGetNext, so nothing called
// in the loop may walk the same container.
void CCompetitorView::BuildRows() {
    QRV_TRY {
        if (m_competitors == nullptr)
            return;
        for (CBaseCompetitor* competitor = m_competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = m_competitors->CompetitorGetNext())
            if (IsCompetitorInView(*competitor))
                AppendRow(MakeRow(competitor))->UpdateRow(GetData());
    }
    QRV_CATCH("CCompetitorView::Initialize()")
}

void CCompetitorView::OnNotify(ENotifyKind kind, CCompetitorsSubject* /*subject*/) {
    QRV_TRY {
        if (m_competitors == nullptr)
            return;
        if (kind == ENotifyKind::All) {
            // The whole list changed: the rows follow it and clients replace theirs.
            ClearRows();
            BuildRows();
            // Borrowed pointers for the message; the view still owns the rows.
            std::vector<CBaseViewRow*> rows;
            for (const auto& row : GetRows())
                rows.push_back(row.get());
            BroadcastMessage(CreateMessage(ENotifyKind::All, rows, nullptr));
            return;
        }
        CRowChanges changes;
        // A row that leaves is sent with the removals and destroyed after them.
        auto takeOut = [&](CBaseViewRow* row) { changes.removed.push_back(TakeRow(row)); };
        if (kind == ENotifyKind::Remove) {
            // No membership test is needed here: a competitor that was filtered out has no row,
            // and RowFind then gives null.
            for (CBaseCompetitor* competitor : m_competitors->GetRemovedCompetitors())
                if (CBaseViewRow* row = RowFind(competitor->GetID()))
                    takeOut(row);
        } else {
            // Additions and modifications share this path, and the rows decide what is reported,
            // not the notification kind. An added competitor that already has a row is sent as
            // modified, and a modified one that newly passes the filter is sent as added. One that
            // has no row and does not belong in the view causes nothing.
            for (CBaseCompetitor* competitor : m_competitors->GetChangedCompetitors()) {
                const bool in = IsCompetitorInView(*competitor);
                CBaseViewRow* row = RowFind(competitor->GetID());
                if (row == nullptr && in) {
                    row = AppendRow(MakeRow(competitor));
                    // The cells must be filled before BroadcastChanges, since a row fresh from
                    // MakeRow is empty.
                    row->UpdateRow(GetData());
                    changes.added.push_back(row);
                } else if (row != nullptr && !in) {
                    // For example, a listed competitor whose last name became "ClassCompetitor"
                    // leaves here.
                    takeOut(row);
                } else if (row != nullptr) {
                    row->UpdateRow(GetData());
                    changes.modified.push_back(row);
                }
            }
        }
        BroadcastChanges(changes);
    }
    QRV_CATCH("CCompetitorView::OnNotify()")
}

// The kind is ignored: whatever happened to the translation, the rows are encoded again from their
// competitors.
void CCompetitorView::OnNotify(ENotifyKind /*kind*/, CBaseTxTranslation* translation) {
    QRV_TRY {
        if (m_competitors == nullptr || translation == nullptr)
            return;
        std::vector<CBaseViewRow*> modified;
        for (CBaseCompetitor* competitor = m_competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = m_competitors->CompetitorGetNext()) {
            const auto& numbers = competitor->GetTransponders();
            bool carries = false;
            // Stops at the first match, so a competitor's row is refreshed and listed at most
            // once.
            for (int i = 0; i < static_cast<int>(numbers.size()) && !carries; ++i)
                carries = competitor->GetTransponder(i) == translation->GetTransponder();
            if (!carries)
                continue;
            // A competitor can carry the transponder and still have no row, when the filter or its
            // last name keeps it out.
            if (CBaseViewRow* row = RowFind(competitor->GetID())) {
                row->UpdateRow(GetData());
                modified.push_back(row);
            }
        }
        BroadcastRows(ENotifyKind::Modify, modified);
    }
    QRV_CATCH("CCompetitorView::OnNotify()")
}

// Only the end of the observed owner matters; for another subject nothing changes. Clearing
// m_competitors keeps later notifications from walking a container that went with its owner.
void CCompetitorView::OnSubjectRemoved(CCompetitorsSubject* subject) {
    if (subject == m_owner) {
        m_owner = nullptr;
        m_competitors = nullptr;
    }
}

// A null competitor gives row id 0, but UpdateRow dereferences the pointer, so a row that is to be
// filled needs a real one.
CCompetitorViewRow::CCompetitorViewRow(const CBaseCompetitor* competitor, DWORD ownerId, int extended,
                                       int customFields)
    : CBaseViewRow(competitor != nullptr ? competitor->GetID() : 0),
      m_competitor(competitor),
      m_ownerId(ownerId),
      m_extended(extended),
      m_customFields(customFields) {}

// Without the reset the new cells would be appended behind the old ones. Transponder 0 is passed
// because the row stands for the competitor and not for one of its transponders.
void CCompetitorViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddCompetitor(*m_competitor, m_extended, 0, m_customFields);
    }
    QRV_CATCH("CCompetitorViewRow::UpdateRow()")
}
