/*
 * Turns the run-information, results and competitors views of one run into scoreboard records, and
 * keeps their last texts so that unchanged ones are sent again only by a refresh. OnConnect
 * creates the views, OnNotifyStructure looks up the columns the Make methods read, and
 * OnNotifyData passes changed rows through the Check methods to CheckStored. Building a competitor
 * record may first send the record of a new class. The run's flag records and the heartbeat share
 * the last time of day sent.
 */
#include "server/datafeed/KelsantInformation.h"

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/datafeed/KelsantHost.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/KelsantRecord.h"

namespace {

// Counted in chars. The cut is made before Quoted, so the quoting stays complete; shorter text
// passes whole.
constexpr std::size_t kAdditionalLength = 50;
constexpr INT64 kSecond = 1000000;

// A negative index stands for a column the view lacks. The readers below also accept a null from
// GetCell.
const CRMCell* Cell(const CRMViewRow& row, int column) {
    return column < 0 ? nullptr : row.GetCell(column);
}

// A field whose column the view lacks is empty (or no time, or 0).
std::string Text(const CRMViewRow& row, int column) {
    const CRMCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetText() : std::string();
}
QRVTIME Time(const CRMViewRow& row, int column) {
    const CRMCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetTime() : QRVTIME_NONE;
}
DWORD DWord(const CRMViewRow& row, int column) {
    const CRMCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetDWord() : 0;
}

}  // namespace

CKelsantInformation::CKelsantInformation(CKelsantHost* datafeed, CRMComm* client,
                                         CKelsantRaceQual* raceMonitor)
    : m_datafeed(datafeed), m_client(client), m_raceMonitor(raceMonitor), m_clock(&GetQRVTimeOfDay) {}

// The base detaches from the views still held.
CKelsantInformation::~CKelsantInformation() = default;

// ---- connection ---------------------------------------------------------------------------------

void CKelsantInformation::OnConnect(DWORD runId) {
    // The view pointers are overwritten without a Detach, so views of an earlier run must be left
    // through OnDisconnect first. The columns are reset before the new views exist, so that no
    // index of the old run is used on them.
    QRV_TRY {
        Clear();
        if (runId == QRV_NO_ID)
            return;
        m_firstData = true;
        m_runId = runId;
        ResetColumns();
        const CParameters parameters("UniqueID", runId);
        m_runInfoView = m_client->CreateView("lgView_RunInfo", 0, parameters, 0);
        Attach(m_runInfoView);
        m_competitorsView = m_client->CreateView("lgView_Competitors", 0, parameters, 0);
        Attach(m_competitorsView);
        m_resultsView = m_client->CreateView("lgView_Results", 0, parameters, 0);
        Attach(m_resultsView);
    }
    QRV_CATCH("CKelsantInformation::OnConnect()")
}

void CKelsantInformation::OnDisconnect() {
    // Clear leaves m_lastTimeOfDay alone, so a heartbeat for the very time the run last reported
    // is not sent. The null test below covers a connect without a run, which creates no views.
    QRV_TRY {
        // Flag 1: the server ends the views, and the client frees them.
        for (CRMView** view : {&m_runInfoView, &m_competitorsView, &m_resultsView}) {
            if (*view != nullptr)
                Detach(*view, 1);
            *view = nullptr;
        }
        m_runId = QRV_NO_ID;
        m_firstData = false;
        Clear();
    }
    QRV_CATCH("CKelsantInformation::OnDisconnect()")
}

void CKelsantInformation::ResetColumns() {
    for (int* column :
         {&m_lapsToGo, &m_timeToGo, &m_timeOfDay, &m_elapsedTime, &m_flag, &m_flagSpecial, &m_runName,
          &m_track, &m_length, &m_regNumber, &m_number, &m_transponders, &m_firstName, &m_lastName, &m_name,
          &m_additional0, &m_additional1, &m_class, &m_isHidden})
        *column = -1;
}

// ---- views --------------------------------------------------------------------------------------

void CKelsantInformation::OnNotifyStructure(CRMView* view) {
    // Looked up anew whenever a view reports its structure, so later records use the current
    // positions. The competitors view has no branch because only its row ids are used.
    QRV_TRY {
        if (view == m_runInfoView) {
            m_lapsToGo = view->ColumnFind("lgHeader_LapsToGo");
            m_timeToGo = view->ColumnFind("lgHeader_TimeToGo");
            m_timeOfDay = view->ColumnFind("lgHeader_TimeOfDay");
            m_elapsedTime = view->ColumnFind("lgHeader_ElapsedTime");
            m_flag = view->ColumnFind("lgHeader_Flag");
            m_flagSpecial = view->ColumnFind("lgHeader_FlagSpecial");
            m_runName = view->ColumnFind("lgHeader_Run");
            m_track = view->ColumnFind("lgHeader_Track");
            m_length = view->ColumnFind("lgHeader_Length");
        } else if (view == m_resultsView) {
            m_regNumber = view->ColumnFind("lgHeader_Car_RegNumber");
            m_number = view->ColumnFind("lgHeader_No");
            m_transponders = view->ColumnFind("lgHeader_Car_Transponders");
            m_firstName = view->ColumnFind("lgHeader_First_Name");
            m_lastName = view->ColumnFind("lgHeader_Last_Name");
            m_name = view->ColumnFind("lgHeader_Name");
            m_additional0 = view->ColumnFind("lgHeader_CarAdditional0");
            m_additional1 = view->ColumnFind("lgHeader_CarAdditional1");
            m_class = view->ColumnFind("lgHeader_Class");
            m_isHidden = view->ColumnFind("lgHeader_IsHidden");
        }
    }
    QRV_CATCH("CKelsantInformation::OnNotifyStructure()")
}

void CKelsantInformation::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (view == m_runInfoView) {
            // m_track stands for the whole run-information structure. Returning here leaves
            // m_firstData set, so the first refresh waits for usable data.
            if (m_track == -1)
                return;
            if (kind != ENotifyKind::Remove)
                OnRunInfoData(view);
        } else if (view == m_resultsView) {
            // m_regNumber serves only as the sign that the results columns are known; no record
            // contains it.
            if (m_regNumber == -1)
                return;
            OnResultsData(kind, view);
        } else if (view == m_competitorsView) {
            if (kind != ENotifyKind::Remove)
                OnCompetitorsData(view);
        }
        if (m_firstData) {
            // The first notification past the guards is followed by one full refresh, so texts
            // just sent as changes go out again with the refresh class. Only OnConnect sets the
            // flag again.
            m_firstData = false;
            Refresh();
        }
    }
    QRV_CATCH("CKelsantInformation::OnNotifyData()")
}

void CKelsantInformation::OnRunInfoData(CRMView* view) {
    QRV_TRY {
        for (const CRMViewRow* row : view->GetChangedRows()) {
            // $F is built only when the time of day has changed, so a flag change in between goes
            // out with the next one. SendHeartBeat sets the same member, so after a heartbeat for
            // this very time the run's first $F waits too.
            const QRVTIME timeOfDay = Time(*row, m_timeOfDay);
            if (timeOfDay != m_lastTimeOfDay) {
                CheckRecordF(MakeRecordF(*row));
                m_lastTimeOfDay = timeOfDay;
            }
            CheckRecordB(MakeRecordB(*row));
            CheckRecordE1(MakeRecordE1(*row));
            CheckRecordE2(MakeRecordE2(*row));
        }
    }
    QRV_CATCH("CKelsantInformation::OnRunInfoData()")
}

void CKelsantInformation::OnResultsData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (kind == ENotifyKind::Remove) {
            for (const auto& row : view->GetRemovedRows())
                ForgetCompetitor(row->GetRowID());
            return;
        }
        for (const CRMViewRow* row : view->GetChangedRows()) {
            // A hidden row is treated like a removed one. Its texts are erased, so a competitor
            // shown again gets both records anew even if nothing else changed.
            if (DWord(*row, m_isHidden) != 0)
                ForgetCompetitor(row->GetRowID());
            else
                CheckCompetitor(*row);
        }
    }
    QRV_CATCH("CKelsantInformation::OnResultsData()")
}

void CKelsantInformation::OnCompetitorsData(CRMView* view) {
    QRV_TRY {
        if (m_resultsView == nullptr || m_regNumber == -1)
            return;
        for (const CRMViewRow* row : view->GetChangedRows()) {
            // Both views are matched by row id, and the records are built from the results row,
            // not from the changed competitors row. A competitor without a visible results row is
            // passed over until OnResultsData meets it.
            const CRMViewRow* results = m_resultsView->RowFind(row->GetRowID());
            if (results != nullptr && DWord(*results, m_isHidden) == 0)
                CheckCompetitor(*results);
        }
    }
    QRV_CATCH("CKelsantInformation::OnCompetitorsData()")
}

void CKelsantInformation::CheckCompetitor(const CRMViewRow& row) {
    // Each check is a statement of its own, so a sent $A does not skip $COMP. The race monitor is
    // told only after both were handed over.
    QRV_TRY {
        const bool sentA = CheckRecordA(row);
        const bool sentCOMP = CheckRecordCOMP(row);
        if ((sentA || sentCOMP) && m_raceMonitor != nullptr)
            m_raceMonitor->RefreshCompetitor(row.GetRowID());
    }
    QRV_CATCH("CKelsantInformation::CheckCompetitor()")
}

// Class names are kept, so the class numbers already sent stay valid for the other competitors.
void CKelsantInformation::ForgetCompetitor(DWORD rowId) {
    m_textA.erase(rowId);
    m_textCOMP.erase(rowId);
}

// ---- records of the run -------------------------------------------------------------------------

std::string CKelsantInformation::MakeRecordF(const CRMViewRow& row) const {
    // Laps to go becomes 9999 when the cell holds -1, or holds 0 in a run with both a lap count
    // and a duration. With 20 laps and 30 minutes set, a 0 gives 9999; with 20 laps alone, the
    // cell keeps its own text.
    QRV_TRY {
        std::string lapsToGo = BareField(Text(row, m_lapsToGo));
        const CRMCell* lapsCell = Cell(row, m_lapsToGo);
        const int laps = lapsCell != nullptr ? lapsCell->GetInteger() : 0;
        // A run the mirror does not know counts as one without lap count and duration.
        const CRun* run = m_client->RunFind(m_runId);
        const bool lapsAndDuration = run != nullptr && run->GetRaceLaps() != 0 && run->GetRaceTime() != 0;
        if (laps == -1 || (laps == 0 && lapsAndDuration))
            lapsToGo = "9999";
        const QRVTIME timeToGo = Time(row, m_timeToGo);
        const std::string flag = GetFlagText(GetFlagCharacter(DWord(row, m_flag), DWord(row, m_flagSpecial)));
        return KSRecord(
            "F", {lapsToGo, Quoted(timeToGo == QRVTIME_NONE ? "00:00:00" : GetTimeAsKSString(timeToGo, 0)),
                  Quoted(GetTimeAsKSString(Time(row, m_timeOfDay), 0)),
                  Quoted(GetTimeAsKSString(Time(row, m_elapsedTime), 0)), Quoted(flag)});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordF()")
}

std::string CKelsantInformation::MakeRecordB(const CRMViewRow& row) const {
    QRV_TRY {
        // The run followed, which need not be the active one (a refresh may name another).
        return KSRecord("B", {FormatUniqueNumber(m_runId), Quoted(Text(row, m_runName))});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordB()")
}

std::string CKelsantInformation::MakeRecordE1(const CRMViewRow& row) const {
    QRV_TRY {
        return KSRecord("E", {Quoted("TRACKNAME"), Quoted(Text(row, m_track))});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordE1()")
}

std::string CKelsantInformation::MakeRecordE2(const CRMViewRow& row) const {
    // A missing length gives an empty value, not a length of 0.
    QRV_TRY {
        const CRMCell* cell = Cell(row, m_length);
        return KSRecord("E", {Quoted("TRACKLENGTH"),
                              Quoted(cell != nullptr ? FormatTrackLength(cell->GetDouble()) : "")});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordE2()")
}

// The text is kept whatever the host does with it, so a record handed over while the output is
// held is not offered again until it changes, Refresh runs or Clear empties `last`.
bool CKelsantInformation::CheckStored(std::string& last, const std::string& text, int recordClass) {
    if (text == last)
        return false;
    last = text;
    m_datafeed->SendKSString(recordClass, text);
    return true;
}

// The flag class passes even a held output; the run's other records use the data class and do not.
void CKelsantInformation::CheckRecordF(const std::string& text) {
    QRV_TRY {
        CheckStored(m_lastF, text, kKSClassFlag);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordF()")
}

void CKelsantInformation::CheckRecordB(const std::string& text) {
    QRV_TRY {
        CheckStored(m_lastB, text, kKSClassData);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordB()")
}

void CKelsantInformation::CheckRecordE1(const std::string& text) {
    QRV_TRY {
        CheckStored(m_lastE1, text, kKSClassData);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordE1()")
}

void CKelsantInformation::CheckRecordE2(const std::string& text) {
    QRV_TRY {
        CheckStored(m_lastE2, text, kKSClassData);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordE2()")
}

// ---- competitors and classes --------------------------------------------------------------------

namespace {

struct Names {
    std::string first;
    std::string last;
};

// The separate names are used only when both occur in `name`. "Smith, John" with "John" and
// "Smith" gives first "John", last "Smith"; "Team Red" with the same two gives an empty first name
// and "Team Red" as last.
Names SplitName(const std::string& name, const std::string& first, const std::string& last) {
    if (name.find(first) != std::string::npos && name.find(last) != std::string::npos)
        return {first, last};
    return {std::string(), name};
}

// "1234,5678" gives "1234". Without a comma find returns npos, and substr takes the whole text.
std::string FirstTransponder(const std::string& transponders) {
    return transponders.substr(0, transponders.find(','));
}

}  // namespace

// Not const, because CheckClass may add a class. The number is only a field here; the kept text is
// found by row id, so a changed number replaces the old text.
std::string CKelsantInformation::MakeRecordA(const CRMViewRow& row) {
    QRV_TRY {
        const std::string number = Quoted(Text(row, m_number));
        const Names names = SplitName(Text(row, m_name), Text(row, m_firstName), Text(row, m_lastName));
        const std::string classNumber = CheckClass(Text(row, m_class));
        return KSRecord("A", {number, number, BareField(FirstTransponder(Text(row, m_transponders))),
                              Quoted(names.first), Quoted(names.last),
                              Quoted(Text(row, m_additional0).substr(0, kAdditionalLength)), classNumber});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordA()")
}

// CheckCompetitor builds $A first, so the class is already known here and no second $C goes out.
std::string CKelsantInformation::MakeRecordCOMP(const CRMViewRow& row) {
    QRV_TRY {
        const std::string number = Quoted(Text(row, m_number));
        const Names names = SplitName(Text(row, m_name), Text(row, m_firstName), Text(row, m_lastName));
        const std::string classNumber = CheckClass(Text(row, m_class));
        return KSRecord("COMP", {number, number, classNumber, Quoted(names.first), Quoted(names.last),
                                 Quoted(Text(row, m_additional0).substr(0, kAdditionalLength)),
                                 Quoted(Text(row, m_additional1).substr(0, kAdditionalLength))});
    }
    QRV_CATCH("CKelsantInformation::MakeRecordCOMP()")
}

// operator[] adds an empty entry for a row not met before, so its first record counts as changed.
bool CKelsantInformation::CheckRecordA(const CRMViewRow& row) {
    QRV_TRY {
        return CheckStored(m_textA[row.GetRowID()], MakeRecordA(row), kKSClassData);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordA()")
}

bool CKelsantInformation::CheckRecordCOMP(const CRMViewRow& row) {
    QRV_TRY {
        return CheckStored(m_textCOMP[row.GetRowID()], MakeRecordCOMP(row), kKSClassData);
    }
    QRV_CATCH("CKelsantInformation::CheckRecordCOMP()")
}

std::string CKelsantInformation::CheckClass(const std::string& className) {
    // The number is the position in m_classNames plus one. With "GT3" and "GT4" known, "GT4" gives
    // 2, while "TCR" is appended, has its $C sent and gives 3. An empty name, as from a view
    // without the class column, gets a number like any other.
    QRV_TRY {
        for (std::size_t i = 0; i < m_classNames.size(); ++i)
            if (m_classNames[i] == className)
                return FormatNumber(static_cast<std::int64_t>(i + 1));
        m_classNames.push_back(className);
        const int number = static_cast<int>(m_classNames.size());
        MakeRecordC(number, className);
        return FormatNumber(number);
    }
    QRV_CATCH("CKelsantInformation::CheckClass()")
}

// Sends without comparing, because CheckClass calls it only for a new name; the text is kept for
// Refresh alone.
void CKelsantInformation::MakeRecordC(int classNumber, const std::string& className) {
    QRV_TRY {
        const std::string text = KSRecord("C", {FormatNumber(classNumber), Quoted(className)});
        m_textC[classNumber] = text;
        m_datafeed->SendKSString(kKSClassData, text);
    }
    QRV_CATCH("CKelsantInformation::MakeRecordC()")
}

// ---- heartbeat, clear, refresh ------------------------------------------------------------------

void CKelsantInformation::SendInitRecord() {
    // One clock reading feeds both time and date, so the two cannot fall on different sides of
    // midnight.
    QRV_TRY {
        const std::int64_t seconds = m_clock() / kSecond;
        m_datafeed->SendKSString(
            kKSClassData, KSRecord("I", {Quoted(FormatInitTime(seconds)), Quoted(FormatInitDate(seconds))}));
    }
    QRV_CATCH("CKelsantInformation::SendInitRecord()")
}

void CKelsantInformation::SendHeartBeat() {
    // Integer division drops the fraction: readings of 5700000 and 5900000 both become 5000000, so
    // the second call returns without sending. The text is not kept in m_lastF and so does not
    // count as a run's last $F.
    QRV_TRY {
        const QRVTIME now = m_clock() / kSecond * kSecond;
        if (now == m_lastTimeOfDay)
            return;
        m_datafeed->SendKSString(kKSClassFlag,
                                 KSRecord("F", {"0", Quoted("00:00:00"), Quoted(GetTimeAsKSString(now, 0)),
                                                Quoted("00:00:00"), Quoted(GetFlagText(' '))}));
        m_lastTimeOfDay = now;
    }
    QRV_CATCH("CKelsantInformation::SendHeartBeat()")
}

// m_classNames and m_textC must be emptied together: numbering restarts at 1, and an old text
// would carry a number given out anew. The views stay attached, so later rows fill the texts
// again.
void CKelsantInformation::Clear() {
    QRV_TRY {
        m_lastF.clear();
        m_lastB.clear();
        m_lastE1.clear();
        m_lastE2.clear();
        m_textA.clear();
        m_textCOMP.clear();
        m_classNames.clear();
        m_textC.clear();
        SendInitRecord();
    }
    QRV_CATCH("CKelsantInformation::Clear()")
}

void CKelsantInformation::Refresh() {
    // Sends the kept texts without reading the views, competitors in order of row id and classes
    // by number. $F is left out, as it comes with the next time of day.
    QRV_TRY {
        m_datafeed->SendKSString(kKSClassRefresh, m_lastB);
        for (const auto& [id, text] : m_textA)
            m_datafeed->SendKSString(kKSClassRefresh, text);
        for (const auto& [id, text] : m_textCOMP)
            m_datafeed->SendKSString(kKSClassRefresh, text);
        for (const auto& [number, text] : m_textC)
            m_datafeed->SendKSString(kKSClassRefresh, text);
        m_datafeed->SendKSString(kKSClassRefresh, m_lastE1);
        m_datafeed->SendKSString(kKSClassRefresh, m_lastE2);
    }
    QRV_CATCH("CKelsantInformation::Refresh()")
}
