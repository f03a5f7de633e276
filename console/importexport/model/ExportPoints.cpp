/*
 * Turns the results of a run or merge into an XML round with competitors, positions and points,
 * kept in m_xml and, unless only the text is wanted, written to a file. DoExport creates a view
 * and attaches to it; after that the view's notifications drive the work, first the sort order,
 * then the text once the view no longer waits for data. A run's rows come from the view, whereas a
 * merge uses the view only as the signal and takes its rows from the merge record. m_done ends the
 * job, and m_failed marks an attempt that wrote no file.
 */
#include "console/importexport/model/ExportPoints.h"

#include <locale.h>

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/XmlDocument.h"
#include "console/merges/model/MergeInfo.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"
#include "platform/Files.h"

namespace {

constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;
constexpr BYTE kDisqualified = 2;
constexpr BYTE kDisqualifiedOther = 5;
constexpr std::size_t kShortNameLength = 15;
// Keeps the low 29 bits, so the top three never reach the printed number: 0x20000005 is formatted
// as 5.
constexpr DWORD kTransponderBits = 0x1FFFFFFF;

// Two status values give 0; any other status counts as qualified.
int Qualified(const CBaseCompetitor& competitor) {
    const BYTE status = competitor.GetStatus();
    return status == kDisqualified || status == kDisqualifiedOther ? 0 : 1;
}

// Sets attributes on the element added just before, so the caller adds "competitor" first. It
// serves a run's competitor and a merge row's totals cell alike.
void CompetitorAttributes(CXmlDocument& document, const CBaseCompetitor& c) {
    document.AttributeSet("no", c.GetNumber());
    document.AttributeSet("class", c.GetClass());
    document.AttributeSet("firstname", c.GetFirstName());
    document.AttributeSet("lastname", c.GetLastName());
    document.AttributeSet("registration", c.GetCarRegistration());
    document.AttributeSet("driverregistration", c.GetDriverRegistration());
    document.AttributeSet("transponder", TransponderToString(c.GetTransponder(0) & kTransponderBits));
}

// A missing view or cell gives an empty text, so the attribute is still written, with no value.
std::string CellText(CRMView* view, const CRMViewRow* row, const std::string& column) {
    const CRMCell* cell = view != nullptr ? view->CellFind(row, column) : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

}  // namespace

// OnSubjectRemoved clears m_view when the view goes first, so a view that no longer exists is not
// detached from here.
CExportPoints::~CExportPoints() {
    if (m_view != nullptr)
        Detach(m_view, 1);
}

// Formats the date as the user's locale writes it, falling back to "C" when the environment names
// a locale that cannot be loaded. The locale is a separate object handed to the formatter, so the
// locale of the whole process stays untouched.
std::string CExportPoints::RoundDate(DWORD localSeconds) {
    locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        user = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string text = recordtime::Format(localSeconds, "%x", user);
    // newlocale's object belongs to the caller, and freelocale must not get a null handle, which
    // is what remains if both attempts fail.
    if (user != static_cast<locale_t>(nullptr))
        ::freelocale(user);
    return text;
}

// Only starts the job; the text is made later, in OnNotifyData. A call while a view is still held
// does nothing, so one object never listens to two views.
void CExportPoints::DoExport() {
    QRV_TRY {
        if (m_client == nullptr || m_view != nullptr)
            return;
        if (!Exists()) {
            // No view answers for a run or merge that is gone: it is told at once.
            Vanished();
            return;
        }
        const CParameters parameters("UniqueID", static_cast<INT64>(m_id));
        if ((m_id & kRunBit) != 0)
            m_view = m_client->CreateView("lgView_Results", 1, parameters, 0);
        else if ((m_id & kMergeBit) != 0)
            m_view = m_client->CreateView("lgView_MergeResults", 1, parameters, 0);
        if (m_view != nullptr)
            Attach(m_view);
    }
    QRV_CATCH("CExportPoints::DoExport()")
}

// ToXML for a run writes competitors in the order of the view's rows, so this sort decides their
// order in the document.
void CExportPoints::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        view->SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CExportPoints::OnNotifyStructure()")
}

void CExportPoints::OnSubjectRemoved(CRMView* view) {
    if (view == m_view)
        m_view = nullptr;
}

// Can be called many times for one export. Rows that are still arriving are ignored, since the
// text would be incomplete, and after m_done later changes in the view no longer touch the text or
// the file.
void CExportPoints::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (m_done || view == nullptr || view->IsWaitingForData())
            return;
        if (!Exists()) {
            // The record can vanish between DoExport and the arrival of its rows, so it is looked
            // up again before any text is made.
            Vanished();
            return;
        }
        ToXML();
        // The round's texts are the console's code page 1252; the file says so, where an XML file
        // that says nothing is UTF-8 to every reader. The text handed to the championship stays as
        // the console reads it.
        if (!m_textOnly && !platform::ReplaceFileAtomically(
                               m_fileName, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" + m_xml)) {
            // Tried again with the view's next rows; the page offers Cancel meanwhile.
            m_failed = true;
            return;
        }
        m_failed = false;
        m_done = true;
    }
    QRV_CATCH("CExportPoints::OnNotifyData()")
}

// The bit in the id and the matching lookup must agree; an id with neither bit does not exist.
bool CExportPoints::Exists() const {
    return m_client != nullptr && (((m_id & kRunBit) != 0 && m_client->RunFind(m_id) != nullptr) ||
                                   ((m_id & kMergeBit) != 0 && m_client->MergeFind(m_id) != nullptr));
}

void CExportPoints::Vanished() {
    // Nothing is written for a run or merge that is gone; text-only callers get no round.
    m_failed = !m_textOnly;
    // A text-only job ends here with m_xml unchanged. A file job stays open as failed, so the next
    // data notification checks the record again.
    m_done = m_textOnly;
}

// Picks the overload by the id's bits and stores the result for the caller and the file. If the
// record is not found, the previous m_xml is kept and returned.
std::string CExportPoints::ToXML() {
    QRV_TRY {
        if (m_client == nullptr)
            return m_xml;
        if ((m_id & kRunBit) != 0) {
            if (CRun* run = m_client->RunFind(m_id))
                m_xml = ToXML(*run, m_view);
        } else if ((m_id & kMergeBit) != 0) {
            if (CMerge* merge = m_client->MergeFind(m_id))
                m_xml = ToXML(*merge);
        }
        return m_xml;
    }
    QRV_CATCH("CExportPoints::ToXML()")
}

// The round element is added even without an event, because both callers step down a level right
// afterwards and need a parent for their results. The track attribute is left out when the track
// is not found.
void CExportPoints::SaveEvent(CXmlDocument& document, CBaseEvent* event) {
    QRV_TRY {
        document.ElementAdd("round");
        if (event == nullptr)
            return;
        document.AttributeSet("name", event->GetName());
        document.AttributeSet("shortname", event->GetShortName());
        if (CTrack* track = m_client->TrackFind(event->GetTrackID()))
            document.AttributeSet("track", track->GetName());
        document.AttributeSet("date", RoundDate(event->GetStartDate()));
    }
    QRV_CATCH("CExportPoints::SaveEvent()")
}

// Writes one result element and then the competitors beside it, both under the round. Run types 0,
// 1 and 2 become "practice", "qualify" and "race"; any other gives an empty type. Without a view
// the document ends after the result element.
std::string CExportPoints::ToXML(CRun& run, CRMView* view) {
    QRV_TRY {
        CXmlDocument document;
        SaveEvent(document, m_client->EventGetRoot(m_client->EventFind(run.GetEventID())));
        document.LevelDown();
        static const char* const kTypes[] = {"practice", "qualify", "race"};
        document.ElementAdd("result");
        document.AttributeSet("name", run.GetName());
        document.AttributeSet("shortname", run.GetShortName());
        document.AttributeSet("id", static_cast<int>(run.GetID()));
        document.AttributeSet("type", run.GetRunType() < 3 ? kTypes[run.GetRunType()] : "");
        if (view != nullptr) {
            for (const CRMViewRow* row : view->GetRows()) {
                const CBaseCompetitor* competitor = m_client->CompetitorFind(run.GetID(), row->GetRowID());
                // Skipped before the element is added, so a row without a competitor leaves no
                // empty element behind.
                if (competitor == nullptr)
                    continue;
                // A run has a single result, so this one text serves both the competitor and its
                // resultrow.
                const std::string position = CellText(view, row, "lgHeader_Pos");
                document.ElementAdd("competitor");
                CompetitorAttributes(document, *competitor);
                document.AttributeSet("position", position);
                document.LevelDown();
                document.ElementAdd("resultrow");
                document.AttributeSet("points", CellText(view, row, "lgHeader_Points"));
                document.AttributeSet("position", position);
                document.AttributeSet("qualified", Qualified(*competitor));
                // Repeats the id of the result element, which ties the row to it.
                document.AttributeSet("id", static_cast<int>(run.GetID()));
                // Without this step back up, the next competitor would be nested inside this one.
                document.LevelUp();
            }
        }
        return document.DocumentGet();
    }
    QRV_CATCH("CExportPoints::ToXML(run)")
}

// Has two shapes, chosen by "UseBestCellPoints". At 1 the merge itself is the only result and each
// competitor has one resultrow from its totals. Otherwise each source run or merge is a result,
// and each competitor has one resultrow for each cell it holds; the id links a resultrow to its
// result.
std::string CExportPoints::ToXML(CMerge& merge) {
    QRV_TRY {
        CXmlDocument document;
        SaveEvent(document, m_client->EventGetRoot(m_client->EventFind(merge.GetEventID())));
        document.LevelDown();
        CMergeInfo info;
        info.Initialize(m_client);
        info.SetEventID(merge.GetID(), merge.GetEventID());
        const bool bestCell = merge.GetSettings().GetValue("UseBestCellPoints") == 1;
        const int mergeId = static_cast<int>(merge.GetID());
        if (bestCell) {
            document.ElementAdd("result");
            document.AttributeSet("name", merge.GetName());
            document.AttributeSet("shortname", "M1");
            document.AttributeSet("id", mergeId);
        } else {
            for (int i = 0; i < info.MergeItemGetCount(); ++i) {
                const DWORD id = info.MergeItemGetAt(i)->m_id;
                // Counts places in the merge, not runs and merges separately: a run, a merge and a
                // run, the runs without short names, give R1, M2, R3.
                const int n = i + 1;
                document.ElementAdd("result");
                // A source deleted since stays in the mirror with its flag: it is gone all the same.
                if ((id & kRunBit) != 0) {
                    const CRun* run = m_client->RunFind(id);
                    if (run != nullptr && run->IsDeleted())
                        run = nullptr;
                    // Uses the run's own short name, cut to 15 characters, or its place when that
                    // is empty. A deleted run in second place gives the name "deleted" and the
                    // short name "R2".
                    std::string shortName = run != nullptr ? run->GetShortName() : std::string();
                    if (shortName.empty())
                        shortName = "R" + std::to_string(n);
                    document.AttributeSet("name", run != nullptr ? run->GetName() : "deleted");
                    document.AttributeSet("shortname", shortName.substr(0, kShortNameLength));
                } else if ((id & kMergeBit) != 0) {
                    const CMerge* source = m_client->MergeFind(id);
                    if (source != nullptr && source->IsDeleted())
                        source = nullptr;
                    document.AttributeSet("name", source != nullptr ? source->GetName() : "deleted");
                    // Unlike a run, a source merge gets its place number even if it has a short
                    // name.
                    document.AttributeSet("shortname", "M" + std::to_string(n));
                } else {
                    continue;
                }
                document.AttributeSet("type", "");
                // Written for deleted sources as well, so resultrows that carry this id still find
                // their result.
                document.AttributeSet("id", static_cast<int>(id));
            }
        }
        for (const CBaseMergeRow* row : merge.GetRowOrder()) {
            const CBaseMergeCell& own = row->GetTotalsCell();
            document.ElementAdd("competitor");
            CompetitorAttributes(document, own);
            // The competitor's position comes from the row, while a resultrow's position comes
            // from the cell it describes.
            document.AttributeSet("position", static_cast<int>(row->GetPosition()));
            document.LevelDown();
            if (bestCell) {
                document.ElementAdd("resultrow");
                document.AttributeSet("position", static_cast<int>(own.GetPosition()));
                document.AttributeSet("points", PointsToString(own.GetPoints()));
                document.AttributeSet("id", mergeId);
            } else {
                for (int c = 0; c < row->GetCellCount(); ++c) {
                    const CBaseMergeCell* cell = row->GetCell(c);
                    // A competitor without a cell for some source gets no resultrow for it, rather
                    // than one with zero points.
                    if (cell == nullptr)
                        continue;
                    document.ElementAdd("resultrow");
                    document.AttributeSet("position", static_cast<int>(cell->GetPosition()));
                    document.AttributeSet("points", PointsToString(cell->GetPoints()));
                    document.AttributeSet("id", static_cast<int>(cell->GetSourceID()));
                    // Only cells from a run can carry "qualified", as the status is read from that
                    // run's competitor, found here by car registration and not by row id. If none
                    // is found, the attribute is left out.
                    if ((cell->GetSourceID() & kRunBit) != 0)
                        if (const CBaseCompetitor* c2 =
                                m_client->CompetitorFind(cell->GetSourceID(), cell->GetCarRegistration()))
                            document.AttributeSet("qualified", Qualified(*c2));
                }
            }
            // Pairs with the LevelDown above for both shapes, even when no resultrow was written,
            // so the next competitor lands beside this one.
            document.LevelUp();
        }
        return document.DocumentGet();
    }
    QRV_CATCH("CExportPoints::ToXML(merge)")
}
