/*
 * Carries a selection of runs and merges from the client's lists to one package block. Selecting
 * fills the two waiting lists; after sorting, CreateNextRow takes one entry at a time, and each
 * finished row calls back to start the next, so the loading drives itself until both lists are
 * empty. CreateUploadBlock then hands the finished rows to the package row and records which runs
 * went in, and MarkUploaded stamps exactly those. The row lists, the current and previous pointers
 * and the waiting lists are shared by all these steps, so the order of calls matters.
 */
#include "console/upload/model/Upload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/upload/model/PackageRow.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Tested together in the automatic selection: flags of 0x04 pass, while 0x05 fails because the
// hidden bit is set as well.
constexpr WORD kFlagHidden = 0x01;
constexpr WORD kFlagFinished = 0x04;
// An upload time of all ones means that the run carries no stamp. MarkUploaded also writes this
// value to clear an old one.
constexpr DWORD kNeverUploaded = 0xFFFFFFFF;

// Below zero, zero or above zero as `a` sorts before, with or after `b`, letters without case.
int CompareNoCase(const std::string& a, const std::string& b) {
    // Only the shared length is compared letter by letter. When that part is equal the shorter
    // text sorts first, so "Heat" comes before "heat 2".
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char above 127
        // may be negative, hence the cast.
        const int left = std::tolower(static_cast<unsigned char>(a[i]));
        const int right = std::tolower(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An entry without an owner gets the highest possible track number and so sorts behind the entries
// on lower tracks.
DWORD TrackOfOwner(const CBaseEvent* owner) {
    return owner != nullptr ? owner->GetTrackID() : 0xFFFFFFFF;
}

// The common keys: the owner's track, then its name; 0 when they do not decide.
int CompareOwners(const CBaseEvent* a, const CBaseEvent* b) {
    const DWORD trackA = TrackOfOwner(a);
    const DWORD trackB = TrackOfOwner(b);
    if (trackA != trackB)
        return trackA < trackB ? -1 : 1;
    // Two entries without an owner have equal track numbers and arrive here. There is no name to
    // read, so the caller's next key decides.
    if (a == nullptr || b == nullptr)
        return 0;
    return CompareNoCase(a->GetName(), b->GetName());
}

}  // namespace

CUpload::CUpload() = default;

CUpload::~CUpload() {
    // Holds only the rows no package took, since PrepareUpload receives this list by reference and
    // removes those it takes. The catch inside the loop lets the remaining rows be freed after one
    // fails, and keeps the exception from leaving the destructor.
    for (CRunRow* row : m_runRows) {
        try {
            row->DisconnectRow();
        } catch (...) {
            // Freed whatever its views do.
        }
        delete row;
    }
    for (CMergeRow* row : m_mergeRows) {
        try {
            row->DisconnectRow();
        } catch (...) {
            // Freed whatever its view does.
        }
        delete row;
    }
}

// Has to run before SetEventID, whose selection throws without a client. A failure to create the
// folder goes into an ignored error code and does not stop the job.
void CUpload::Initialize(CRMComm* resultClient, CDMComm* decoderClient) {
    QRV_TRY {
        m_client = resultClient;
        m_decoderClient = decoderClient;
        const std::filesystem::path folder = CProgramContext::GetProgramFolder() / "Upload";
        m_uploadFolder = folder.string();
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    QRV_CATCH("CUpload::Initialize()")
}

// The ID is stored first because the selection compares every owner's parent with it.
void CUpload::SetEventID(DWORD eventId) {
    QRV_TRY {
        m_eventId = eventId;
        SetSmartUpload(1);
    }
    QRV_CATCH("CUpload::SetEventID()")
}

// A flag of 0 is only stored and leaves the current selection alone. Any other value rebuilds both
// lists from the client, which drops choices made by hand before.
void CUpload::SetSmartUpload(int flag) {
    QRV_TRY {
        m_smart = flag;
        if (flag == 0)
            return;
        if (m_client == nullptr)
            throw std::logic_error("the upload job selects before it has the result-manager client");
        m_runsToLoad.clear();
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext()) {
            // The run's own event must be a direct child of the chosen event, so the comparison is
            // with the parent's ID and not with the owner's own. A run without an owner is passed
            // over before its parent is read.
            const CBaseEvent* owner = run->GetEvent();
            if ((run->GetFlags() & kFlagHidden) == 0 && (run->GetFlags() & kFlagFinished) != 0 &&
                owner != nullptr && owner->GetParentEventID() == m_eventId &&
                run->GetUploadTimestamp() == kNeverUploaded)
                m_runsToLoad.push_back(run);
        }
        m_mergesToLoad.clear();
        for (CMerge* merge = m_client->MergeGetHead(); merge != nullptr; merge = m_client->MergeGetNext()) {
            // Unlike runs, merges are not tested for an upload time, so a finished merge is
            // selected again for each upload.
            const CBaseEvent* owner = merge->GetEvent();
            if ((merge->GetFlags() & kFlagHidden) == 0 && (merge->GetFlags() & kFlagFinished) != 0 &&
                owner != nullptr && owner->GetParentEventID() == m_eventId)
                m_mergesToLoad.push_back(merge);
        }
    }
    QRV_CATCH("CUpload::SetSmartUpload()")
}

// The result is a position in the waiting list, or -1. It holds only until the list is sorted,
// edited or shortened by CreateNextRow.
int CUpload::FindRun(DWORD runId) const {
    int index = 0;
    for (const CRun* run : m_runsToLoad) {
        if (run->GetID() == runId)
            return index;
        ++index;
    }
    return -1;
}

int CUpload::FindMerge(DWORD mergeId) const {
    int index = 0;
    for (const CMerge* merge : m_mergesToLoad) {
        if (merge->GetID() == mergeId)
            return index;
        ++index;
    }
    return -1;
}

// Selecting a run twice adds it once and still returns 1. The flags and the upload time are not
// tested, so a run uploaded before can be chosen again here; MarkUploaded has a separate step for
// such runs.
int CUpload::SelectRunID(DWORD runId, int select) {
    QRV_TRY {
        if (select == 0) {
            // Deselecting a run that is not in the list changes nothing and also counts as
            // success.
            m_runsToLoad.remove_if([runId](const CRun* run) { return run->GetID() == runId; });
            return 1;
        }
        if (FindRun(runId) >= 0)
            return 1;
        CRun* run = m_client != nullptr ? m_client->RunFind(runId) : nullptr;
        if (run == nullptr)
            return 0;
        m_runsToLoad.push_back(run);
        return 1;
    }
    QRV_CATCH("CUpload::SelectRunID()")
}

// The finished flag is tested only when a merge is added; one already in the list returns 1 before
// that test.
int CUpload::SelectMergeID(DWORD mergeId, int select) {
    QRV_TRY {
        if (select == 0) {
            m_mergesToLoad.remove_if([mergeId](const CMerge* merge) { return merge->GetID() == mergeId; });
            return 1;
        }
        if (FindMerge(mergeId) >= 0)
            return 1;
        CMerge* merge = m_client != nullptr ? m_client->MergeFind(mergeId) : nullptr;
        if (merge == nullptr || (merge->GetFlags() & kFlagFinished) == 0)
            return 0;
        m_mergesToLoad.push_back(merge);
        return 1;
    }
    QRV_CATCH("CUpload::SelectMergeID()")
}

// A run on track 1 in group "B" precedes one on track 2 in group "A", because the track decides
// before the name. The ID as last key gives runs with equal dates a fixed order.
bool CUpload::SortRunsFunc(const CRun* a, const CRun* b) {
    const int owners = CompareOwners(a->GetEvent(), b->GetEvent());
    if (owners != 0)
        return owners < 0;
    if (a->GetDate() != b->GetDate())
        return a->GetDate() < b->GetDate();
    return a->GetID() < b->GetID();
}

// Here the merge's own name takes the place that the date has for runs, and the ID again separates
// equals.
bool CUpload::SortMergesFunc(const CMerge* a, const CMerge* b) {
    const int owners = CompareOwners(a->GetEvent(), b->GetEvent());
    if (owners != 0)
        return owners < 0;
    const int names = CompareNoCase(a->GetName(), b->GetName());
    if (names != 0)
        return names < 0;
    return a->GetID() < b->GetID();
}

void CUpload::SortSelectedRuns() {
    m_runsToLoad.sort(SortRunsFunc);
}

void CUpload::SortSelectedMerges() {
    m_mergesToLoad.sort(SortMergesFunc);
}

// Sorting must precede CreateNextRow, which takes entries from the front. With nothing selected,
// the observer hears a count of 0 and then OnAllDataReceived before this call returns.
void CUpload::Initialize(CUploadObserver* observer) {
    QRV_TRY {
        SortSelectedRuns();
        SortSelectedMerges();
        m_observer = observer;
        if (m_observer != nullptr)
            m_observer->OnStartUpload(static_cast<DWORD>(m_mergesToLoad.size() + m_runsToLoad.size()));
        CreateNextRow();
    }
    QRV_CATCH("CUpload::Initialize()")
}

// The row that has just finished is still inside its view's notification, so it is not detached
// here but becomes the previous row. With rows A, B and C, the finish of B disconnects A and the
// finish of C disconnects B; C keeps its views for now.
void CUpload::RunRowFinished(CRunRow* /*row*/) {
    QRV_TRY {
        if (m_previousRunRow != nullptr)
            m_previousRunRow->DisconnectRow();
        m_previousRunRow = m_currentRunRow;
        CreateNextRow();
    }
    QRV_CATCH("CUpload::RunRowFinished()")
}

// Works like RunRowFinished but with its own pair of pointers, so the last run row is not
// disconnected when the merges follow.
void CUpload::MergeRowFinished(CMergeRow* /*row*/) {
    QRV_TRY {
        if (m_previousMergeRow != nullptr)
            m_previousMergeRow->DisconnectRow();
        m_previousMergeRow = m_currentMergeRow;
        CreateNextRow();
    }
    QRV_CATCH("CUpload::MergeRowFinished()")
}

// Starts at most one row per call and returns; the callback of that row makes the next call.
// Merges get their turn only when no run is waiting.
void CUpload::CreateNextRow() {
    QRV_TRY {
        if (!m_runsToLoad.empty()) {
            CRun* run = m_runsToLoad.front();
            m_runsToLoad.pop_front();
            m_loadedRuns.push_back(run);
            auto* row = new CRunRow();
            // The row joins the list before it is prepared, so the destructor frees it even when
            // PrepareRunRow throws.
            m_runRows.push_back(row);
            // Set before PrepareRunRow, because RunRowFinished reads this pointer and not its
            // argument.
            m_currentRunRow = row;
            row->PrepareRunRow(m_client, run, this);
            if (m_observer != nullptr) {
                m_observer->OnUpdateUpload(static_cast<DWORD>(m_runRows.size()));
                m_observer->OnUpdateStatus(CProgramContext::Translate("lgLabel_Loading_Results_of") + " " +
                                           run->GetName());
            }
            return;
        }
        if (!m_mergesToLoad.empty()) {
            CMerge* merge = m_mergesToLoad.front();
            m_mergesToLoad.pop_front();
            m_loadedMerges.push_back(merge);
            auto* row = new CMergeRow();
            m_mergeRows.push_back(row);
            m_currentMergeRow = row;
            row->PrepareMergeRow(m_client, merge, this);
            if (m_observer != nullptr) {
                // The position continues after the runs: with 3 runs and 2 merges, the first merge
                // reports 4 of the 5 announced by OnStartUpload.
                m_observer->OnUpdateUpload(static_cast<DWORD>(m_runRows.size() + m_mergeRows.size()));
                m_observer->OnUpdateStatus(CProgramContext::Translate("lgLabel_Loading_Results_of") + " " +
                                           merge->GetName());
            }
            return;
        }
        if (m_observer != nullptr) {
            m_observer->OnUpdateStatus(CProgramContext::Translate("lgLabel_Results_Loaded"));
            // After the last row this runs inside that row's OnNotifyData, which still sets
            // m_finished on return. Building the package from here could free the row while its
            // method is running.
            m_observer->OnAllDataReceived();
        }
    }
    QRV_CATCH("CUpload::CreateNextRow()")
}

// Expects all rows finished, since their cells go into the package. PrepareUpload shortens the row
// lists, and what remains in them is what was left out: with runs 1, 2 and 3 loaded and the row of
// 2 remaining, m_packageRuns holds 1 and 3. The pointers to taken rows are cleared because those
// rows go with the local package row. Tables are nested, so the member table is closed before the
// package is written and the outer one last; PrepareData follows once the block is complete.
void CUpload::CreateUploadBlock(const CUploadCipher& cipher) {
    QRV_TRY {
        // The rows' cells make up almost all of the package: room for them at once, so that the
        // block never holds an old and a new copy of itself while it grows.
        size_t cells = 64 * 1024;
        for (const CRunRow* row : m_runRows)
            cells += row->GetDataBlock() != nullptr ? row->GetDataBlock()->GetSize() : 0;
        for (const CMergeRow* row : m_mergeRows)
            cells += row->GetDataBlock() != nullptr ? row->GetDataBlock()->GetSize() : 0;
        m_uploadBlock.Reserve(m_uploadBlock.GetSize() + cells);

        CPackageRow packageRow;
        packageRow.PrepareUpload(m_client, m_decoderClient, m_runRows, m_mergeRows);
        // The rows the tree took are its own now; the job's pointers to them go.
        if (std::find(m_runRows.begin(), m_runRows.end(), m_previousRunRow) == m_runRows.end())
            m_previousRunRow = nullptr;
        if (std::find(m_runRows.begin(), m_runRows.end(), m_currentRunRow) == m_runRows.end())
            m_currentRunRow = nullptr;
        if (std::find(m_mergeRows.begin(), m_mergeRows.end(), m_previousMergeRow) == m_mergeRows.end())
            m_previousMergeRow = nullptr;
        if (std::find(m_mergeRows.begin(), m_mergeRows.end(), m_currentMergeRow) == m_mergeRows.end())
            m_currentMergeRow = nullptr;
        // A run or merge without an event or a track has no place in the tree: it stays the job's
        // and goes without it, said in the log. Only the runs the package holds count as uploaded.
        m_packageRuns = m_loadedRuns;
        for (const CRunRow* row : m_runRows)
            m_packageRuns.remove(row->GetRun());
        for (const CRunRow* row : m_runRows)
            ReportProblem("CUpload::CreateUploadBlock(): run " +
                          fmt::format("0x{:08X}", row->GetRun()->GetID()) + " \"" + row->GetRun()->GetName() +
                          "\" has no event or track: left out of the package");
        for (const CMergeRow* row : m_mergeRows)
            ReportProblem("CUpload::CreateUploadBlock(): merge " +
                          fmt::format("0x{:08X}", row->GetMerge()->GetID()) + " \"" +
                          row->GetMerge()->GetName() + "\" has no event or track: left out of the package");

        const DWORD outer = m_uploadBlock.OpenTable(2, 1);
        m_uploadBlock.AddColumn(CUploadblock::kTypeTable, "TableMember");
        m_uploadBlock.AddColumn(CUploadblock::kTypeTable, "TablePackage");
        const DWORD member = m_uploadBlock.OpenTable(2, 1);
        m_uploadBlock.AddColumn(3, "Loginname");
        m_uploadBlock.AddColumn(3, "Password");
        m_uploadBlock << m_loginName << m_password;
        m_uploadBlock.CloseTable(member);
        packageRow.WriteHeader(m_uploadBlock);
        packageRow.WriteData(m_uploadBlock);
        m_uploadBlock.CloseTable(outer);
        m_uploadBlock.PrepareData(cipher);
    }
    QRV_CATCH("CUpload::CreateUploadBlock()")
}

// The time is read once, so all runs of a package carry the same stamp. Before a package is built
// m_packageRuns is empty and no run is changed.
void CUpload::MarkUploaded() {
    QRV_TRY {
        if (m_client == nullptr)
            throw std::logic_error("the upload job has no result-manager client");
        const DWORD now = GetTimeOfDay();
        for (const CRun* run : m_packageRuns) {
            // The server takes any change to a run that carries an upload time for a change of
            // its results and clears that time, the new stamp included. So a run uploaded before
            // first goes without its time, and the stamp follows in a second change that the
            // server keeps; both reach the server in this order with the one synchronisation.
            if (run->GetUploadTimestamp() != kNeverUploaded)
                if (CModifyRun* cleared = m_client->RunGetModify(run))
                    cleared->SetUploadTimestamp(kNeverUploaded);
            // A run stamped 500 before and uploaded at 900 gets two changes, all ones and then
            // 900; a run without a stamp gets only this one. A null from RunGetModify skips the
            // change.
            if (CModifyRun* edited = m_client->RunGetModify(run))
                edited->SetUploadTimestamp(now);
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CUpload::MarkUploaded()")
}
