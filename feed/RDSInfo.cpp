/*
 * Binds one label tag to a value and renders the tag again when that value changes. RDSImport
 * decides from the tag's type whether the value comes from a view column or is a fixed text, and
 * Import attaches the label to a run's view. From then on the view drives it: OnNotifyStructure
 * finds the columns, and OnNotifyData renders through RDSExport and tells the observers if the
 * text differs from the last one. RDSImport has to come before the view reports its structure,
 * because the column is looked up by the header key it sets. Labels and observers list each other,
 * and each destructor clears the other side's entry.
 */
#include "feed/RDSInfo.h"

#include <algorithm>

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "common/MarkupEscape.h"
#include "common/XmlDocument.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "feed/FeedhostInfo.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"

namespace {

// Set in an id from a merge's source list when the source is itself a merge; without it the id is
// looked up as a run.
constexpr DWORD kMergeIdBit = 0x20000000u;
// Marks the end of a merge's source list, and in Import stands for "no run".
constexpr DWORD kNoId = 0xFFFFFFFFu;

// Element text as the label's content: the markup characters as entities.
std::string EscapeContent(const std::string& text) {
    return EscapeMarkup(text, kMarkupText);
}

// The tag with the rds_label element's content replaced by `value` (an empty-element tag gets an
// end tag). A label whose content holds markup of its own is left as it is.
std::string WithContent(const std::string& tag, const std::string& value) {
    // With the value 12, <rds_label type="laps"/> becomes <rds_label type="laps">12</rds_label>,
    // and an element that already holds "0" has just that text replaced. Text before and after the
    // element is kept. A tag that does not fit either form is returned unchanged.
    const std::size_t start = tag.find("<rds_label");
    if (start == std::string::npos)
        return tag;
    // The end of the start tag, past quoted attribute values.
    char quote = 0;
    std::size_t close = std::string::npos;
    // Remembers which quote character opened the value, so a ">" or the other kind of quote inside
    // it is passed over: in type="a>b" the tag does not end at the "a".
    for (std::size_t i = start; i < tag.size(); ++i) {
        const char c = tag[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            close = i;
            break;
        }
    }
    if (close == std::string::npos)
        return tag;
    // The index is valid because close lies behind the "<rds_label" found above.
    if (tag[close - 1] == '/')
        return tag.substr(0, close - 1) + ">" + EscapeContent(value) + "</rds_label>" + tag.substr(close + 1);
    const std::size_t end = tag.find("</rds_label", close);
    // The next "<" after the start tag must be the one of the end tag; an earlier one means the
    // content has nested markup.
    if (end == std::string::npos || tag.find('<', close + 1) != end)
        return tag;
    return tag.substr(0, close + 1) + EscapeContent(value) + tag.substr(end);
}

}  // namespace

CRDSInfoObserver::~CRDSInfoObserver() {
    // DetachObserver changes the label's list and does not call back, so m_labels stays intact
    // during the walk.
    for (CRDSInfo* label : m_labels)
        label->DetachObserver(this);
    m_labels.clear();
}

// Both lists check for duplicates, so attaching again changes nothing. The label's side is private
// to this class, which keeps the two lists in step.
void CRDSInfoObserver::Attach(CRDSInfo* label) {
    if (label == nullptr)
        return;
    if (std::find(m_labels.begin(), m_labels.end(), label) == m_labels.end())
        m_labels.push_back(label);
    label->AttachObserver(this);
}

void CRDSInfoObserver::Detach(CRDSInfo* label) {
    if (label == nullptr)
        return;
    std::erase(m_labels, label);
    label->DetachObserver(this);
}

// For a label in its destructor, which is walking its observers: calling DetachObserver from here
// would erase from the list being walked.
void CRDSInfoObserver::ForgetLabel(CRDSInfo* label) {
    std::erase(m_labels, label);
}

// Maps a tag's type to the header key of the view column that supplies it. Mind the crossed names:
// "eventname" reads the parent event's column, while "groupname" reads the event's. The map is
// built at the first call and lives until the program ends, so the reference stays valid.
const std::map<std::string, std::string>& CRDSInfo::Items() {
    static const std::map<std::string, std::string> items = {
        {"eventname", "lgHeader_ParentEvent"},
        {"trackname", "lgHeader_Track"},
        {"groupname", "lgHeader_Event"},
        {"runname", "lgHeader_Run"},
        {"runtype", "lgHeader_RunType"},
        {"runid", "lgHeader_RunID"},
        {"laps", "lgHeader_Laps"},
        {"leader", "lgHeader_Leader"},
        {"avgspeed", "lgHeader_AvgSpeed"},
        {"margin", "lgLabel_Margin_of_Victory"},
        {"lapstogo", "lgHeader_LapsToGo"},
        {"bestlaptime", "lgHeader_Best_Laptime"},
        {"bestlapby", "lgHeader_BestLapBy"},
        {"racetime", "lgHeader_ElapsedTime"},
        {"timetogo", "lgHeader_TimeToGo"},
        {"timeofday", "lgHeader_TimeOfDay"},
        {"flag", "lgHeader_Flag"},
        {"timestamp", "lgHeader_Timestamp"},
    };
    return items;
}

// The client is used at once and must not be null. If either the event or its track is unknown, no
// fixed value is set, not even the event's name; a "tracklength" tag is then refused by RDSImport.
// A length of 1.5 is stored as "1.500".
CRDSInfo::CRDSInfo(long number, DWORD eventId, CRMComm* client) : m_number(number), m_client(client) {
    QRV_TRY {
        Cevent* event = client->EventFind(eventId);
        CTrack* track = event != nullptr ? client->TrackFind(event->GetTrackID()) : nullptr;
        if (event != nullptr && track != nullptr) {
            m_fixedValues["eventname"] = event->GetName();
            m_fixedValues["trackname"] = track->GetName();
            m_fixedValues["tracklength"] = fmt::sprintf("%0.3f", track->GetLength());
        }
    }
    QRV_CATCH("CRDSInfo::CRDSInfo()")
}

CRDSInfo::~CRDSInfo() {
    for (CRDSInfoObserver* observer : m_observers)
        observer->ForgetLabel(this);
    m_observers.clear();
    // The view is null here if no run was followed or if OnSubjectRemoved already reported it
    // gone.
    if (m_view != nullptr)
        CRMViewObserver::Detach(m_view, 1);
}

// The item names are searched before the fixed values, so "eventname" and "trackname", which are
// in both, follow the run's view once there is one. A "MERGEINFO" tag is accepted only if
// MergeConnect ran first, as that call creates the entry.
int CRDSInfo::RDSImport(const std::string& tagText) {
    QRV_TRY {
        CXmlDocument document;
        document.DocumentParse(tagText);
        if (!document.ElementFind("rds_label")) {
            // The tag text stays empty in this case, and RDSExport then returns an empty string.
            m_storedText = tagText;
            return 1;
        }
        const std::string type = document.AttributeGet("type");
        m_type = type;
        if (auto item = Items().find(type); item != Items().end()) {
            m_headerKey = item->second;
        } else if (auto fixed = m_fixedValues.find(type); fixed != m_fixedValues.end()) {
            // A copy, so a later change to the fixed values, such as Import erasing "MERGEINFO",
            // does not alter this label.
            m_storedText = fixed->second;
        } else {
            return 0;
        }
        m_tagText = tagText;
        return 1;
    }
    QRV_CATCH("CRDSInfo::RDSImport()")
}

// The column indexes belong to the old view and are reset before the new one is attached, so the
// label shows "-" until OnNotifyStructure has run. The new view is stored in m_view before
// attaching, because the notification handlers ignore a view that is not m_view.
void CRDSInfo::Import(DWORD runId) {
    QRV_TRY {
        if (runId == kNoId)
            return;
        if (m_view != nullptr) {
            CRMView* old = m_view;
            // Cleared before detaching, so that a notification from the old view arriving
            // meanwhile is ignored.
            m_view = nullptr;
            CRMViewObserver::Detach(old, 1);
        }
        m_column = m_flagColumn = m_flagKindColumn = -1;
        CParameters parameters;
        parameters.Add("UniqueID", runId);
        m_view = m_client->CreateView(kViewName, 0, parameters, 0);
        CRMViewObserver::Attach(m_view);
        m_fixedValues.erase("MERGEINFO");
    }
    QRV_CATCH("CRDSInfo::Import()")
}

void CRDSInfo::MergeConnect(DWORD mergeId) {
    QRV_TRY {
        m_fixedValues["MERGEINFO"] = GetMergeLegenda(mergeId);
    }
    QRV_CATCH("CRDSInfo::MergeConnect()")
}

// Runs and merges share one counter: a run, a merge and a run are listed as R1, M2, R3. A source
// the client does not know still gets its row, with an empty name, so the numbers keep matching
// the positions in the merge. The merge itself holds the place in the list between IDGetHead and
// IDGetNext, so nothing else may step through it during the loop.
std::string CRDSInfo::GetMergeLegenda(DWORD mergeId) const {
    QRV_TRY {
        CMerge* merge = m_client->MergeFind(mergeId);
        if (merge == nullptr)
            return {};
        std::string text =
            "<TABLE CLASS='MergeInfo'>\n<TR><TD COLSPAN='2'><B>Legenda</B></TD></TR>\n"
            "<TR><TD COLSPAN='2' BGCOLOR='black' HEIGHT='1'></TD></TR>\n";
        int n = 1;
        for (DWORD id = merge->IDGetHead(); id != kNoId; id = merge->IDGetNext(), ++n) {
            if ((id & kMergeIdBit) != 0) {
                const CMerge* source = m_client->MergeFind(id);
                text += fmt::sprintf("<TR><TD>M%d:</TD><TD>%s</TD></TR>\n", n,
                                     source != nullptr ? source->GetName() : std::string());
            } else {
                const CRun* source = m_client->RunFind(id);
                text += fmt::sprintf("<TR><TD>R%d:</TD><TD>%s</TD></TR>\n", n,
                                     source != nullptr ? source->GetName() : std::string());
            }
        }
        return text + "</TABLE>\n";
    }
    QRV_CATCH("CRDSInfo::GetMergeLegenda()")
}

// Looks up the columns without rendering; the next data notification shows the result. The two
// flag columns are used by "flag" labels alone.
void CRDSInfo::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        m_column = view->ColumnFind(m_headerKey);
        m_flagColumn = view->ColumnFind("lgHeader_Flag");
        m_flagKindColumn = view->ColumnFind("lgHeader_FlagSpecial");
    }
    QRV_CATCH("CRDSInfo::OnNotifyStructure()")
}

void CRDSInfo::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        const std::string text = RDSExport();
        if (text != m_lastText) {
            // Stored before the observers are told, so a further data notification during their
            // calls compares with the new text and does not report the same change twice.
            m_lastText = text;
            NotifyDataAvailable();
        }
    }
    QRV_CATCH("CRDSInfo::OnNotifyData()")
}

// The view is going away, so the label forgets it without detaching, and its destructor then skips
// the detach too. Observers are not told; the next export uses the values that apply without a
// run.
void CRDSInfo::OnSubjectRemoved(CRMView* view) {
    if (view == m_view) {
        m_view = nullptr;
        m_column = m_flagColumn = m_flagKindColumn = -1;
    }
}

// The order of the tests matters: a label without a header key has a fixed text and does not
// depend on a view, and the view must be known to exist before its rows are read. The value is
// returned unescaped; callers escape it.
std::string CRDSInfo::CurrentValue() const {
    if (m_headerKey.empty())
        return m_storedText;
    // Without a run to follow, the event's own name and its track's stand for the run's.
    if (m_view == nullptr) {
        const auto fixed = m_fixedValues.find(m_type);
        return fixed != m_fixedValues.end() ? fixed->second : std::string("-");
    }
    // A run label shows "-" until its view's columns are known.
    if (m_column == -1 || m_view->GetRows().empty())
        return "-";
    // Only the first row of the view is read.
    const CRMViewRow* row = m_view->GetRows().front();
    const CRMCell* cell = row->GetCell(m_column);
    if (cell == nullptr)
        return "-";
    if (m_headerKey == "lgHeader_ElapsedTime")
        return TimeToString(cell->GetTime(), false, 0);
    if (m_headerKey == "lgHeader_TimeToGo")
        return cell->GetTime() == QRVTIME_NONE ? std::string("-") : TimeToString(cell->GetTime(), true, 0);
    // A flag is made of two cells, its colour and its special kind; a missing cell counts as 0.
    if (m_headerKey == "lgHeader_Flag") {
        const CRMCell* colour = row->GetCell(m_flagColumn);
        const CRMCell* kind = row->GetCell(m_flagKindColumn);
        return FlagToString(colour != nullptr ? colour->GetInteger() : 0,
                            kind != nullptr ? kind->GetInteger() : 0);
    }
    return cell->GetText();
}

std::string CRDSInfo::RDSExport() const {
    QRV_TRY {
        if (m_tagText.empty())
            return {};
        return WithContent(m_tagText, CurrentValue());
    }
    QRV_CATCH("CRDSInfo::RDSExport()")
}

// The whole tag is replaced by plain text, and the rendered tag is parsed just to learn its type.
// The early return passes on the empty text of a label without a tag.
std::string CRDSInfo::HTMLExport(const CParameters& clockParameters) const {
    QRV_TRY {
        std::string text = RDSExport();
        if (text.find("<rds_label") == std::string::npos)
            return text;
        CXmlDocument document;
        document.DocumentParse(text);
        if (document.ElementFind("rds_label")) {
            // The clocks run on the site's information page; every other label shows its own
            // value, as the feed document does, or a browser would see the run, track and event
            // blank.
            const std::string type = document.AttributeGet("type");
            const bool clock =
                type == "timeofday" || type == "racetime" || type == "timetogo" || type == "flag";
            // Takes the value afresh instead of the content of the rendered tag, which is already
            // escaped and would be escaped a second time.
            text = HtmlEscape(clock ? clockParameters.GetString(type) : CurrentValue());
        }
        return text;
    }
    QRV_CATCH("CRDSInfo::HTMLExport()")
}

// The label's half of the link; CRDSInfoObserver::Attach keeps the other half.
void CRDSInfo::AttachObserver(CRDSInfoObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CRDSInfo::DetachObserver(CRDSInfoObserver* observer) {
    std::erase(m_observers, observer);
}

// Works on a copy because an observer may detach in OnInfoUpdated, which erases from m_observers
// and would invalidate a loop over it.
void CRDSInfo::NotifyDataAvailable() {
    QRV_TRY {
        const std::vector<CRDSInfoObserver*> observers = m_observers;
        for (CRDSInfoObserver* observer : observers)
            observer->OnInfoUpdated(this);
    }
    QRV_CATCH("CRDSInfo::NotifyDataAvailable()")
}
