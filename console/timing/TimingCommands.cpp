/*
 * Does the client-side work behind the timing panel's commands: listing groups, clearing a run and
 * building print parameters. No state is kept here; each call works on the client's current data,
 * reached by id.
 */
#include "console/timing/TimingCommands.h"

#include <algorithm>

#include "client/RMComm.h"
#include "console/lists/ResultListRules.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"

std::vector<TimingCommands::SGroup> TimingCommands::GroupsOf(CRMComm& client, DWORD eventId) {
    QRV_TRY {
        std::vector<SGroup> groups;
        if (eventId == QRV_NO_ID)
            return groups;
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            if (event->GetParentEventID() == eventId && (event->GetFlags() & 0x01) == 0)
                groups.push_back({event->GetID(), event->GetName()});
        std::sort(groups.begin(), groups.end(), [](const SGroup& a, const SGroup& b) {
            // std::string compares its bytes as unsigned characters.
            const int order = a.name.compare(b.name);
            // Equal names fall back to the id because std::sort does not keep the order of equal
            // elements, and menu commands are positions in this list.
            return order != 0 ? order < 0 : a.id < b.id;
        });
        return groups;
    }
    QRV_CATCH("TimingCommands::GroupsOf()")
}

// Both refusals come before the first change, so a refused run is left as it was. Competitor and
// announcement ids are collected first and changed in a second pass, because the head and next
// calls walk with a position held by the client. All changes go out in the one Synchronize at the
// end.
TimingCommands::EClear TimingCommands::ClearResults(CRMComm& client, DWORD runId) {
    QRV_TRY {
        const CRun* run = runId != QRV_NO_ID ? client.RunFind(runId) : nullptr;
        if (run == nullptr)
            return EClear::kNoRun;
        if ((run->GetFlags() & kRunFlagRunning) != 0)
            return EClear::kRunActive;
        if (CModifyRun* copy = client.RunGetModify(run))
            copy->SetFlags(static_cast<WORD>(copy->GetFlags() & ~(kRunFlagHasData | kRunFlagRunning)));
        std::vector<DWORD> competitors;
        for (CBaseCompetitor* competitor = client.CompetitorGetHead(runId); competitor != nullptr;
             competitor = client.CompetitorGetNext(runId))
            competitors.push_back(competitor->GetID());
        for (DWORD id : competitors)
            if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id)) {
                // Resets what was set by hand or taken over as a grid source, so that a correction
                // does not carry over into the next timing of this run.
                copy->SetTotalTimeCorrection(0);
                copy->SetBestLapTimeCorrection(0);
                copy->SetLapsCorrection(0);
                copy->SetPointsCorrection(0.0);
                copy->SetGridSourceTotalTime(0);
                copy->SetGridSourceLaps(0);
                copy->SetStatus(kCompetitorActive);
            }
        std::vector<DWORD> announcements;
        for (CBaseAnnouncement* announcement = client.AnnouncementGetHead(runId); announcement != nullptr;
             announcement = client.AnnouncementGetNext(runId))
            announcements.push_back(announcement->GetID());
        for (DWORD id : announcements)
            client.AnnouncementRemove(runId, id);
        client.Synchronize();
        return EClear::kDone;
    }
    QRV_CATCH("TimingCommands::ClearResults()")
}

// Expects a real run id; the callers check for a run first. The selection is turned into one
// filter text, so the print side needs no list type.
CParameters TimingCommands::PrintParameters(DWORD runId, const std::vector<DWORD>& selected) {
    CParameters parameters;
    parameters.Add("UniqueID", runId);
    parameters.Add("FilterCompetitors", ResultListRules::PrintFilter(selected));
    return parameters;
}
