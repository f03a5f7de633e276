/*
 * Decides when the minimum-lap-time and track-record prompts apply to a lap row, builds their
 * texts and carries out an accepted answer. Tests and texts only read the row; changes go through
 * modify copies obtained from the client. For records, Watches checks run type and row kind,
 * IsLapRecord compares the lap with the track's records, and Accept writes the new record and, if
 * wanted, an announcement.
 */
#include "console/passings/PromptRules.h"

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

std::string Who(const CRMLapViewRow& row) {
    return "[" + row.GetNumber() + "] " + row.GetName();
}

std::string LapTime(QRVTIME time) {
    return TimeToString(time, true, 3);
}

}  // namespace

// The null test must stay ahead of the flags, which are read through the competitor. A row without
// a competitor does not ask.
bool MinimumLapPrompt::Asks(const CRMLapViewRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return row.IsInvalid() && !row.IsDeleted() && competitor != nullptr &&
           (competitor->GetFlags() & kCompetitorHidden) == 0;
}

std::string MinimumLapPrompt::Question(const CRMLapViewRow& row) {
    return CProgramContext::Translate("lgLabel_Passing_Below_MinTime", Who(row));
}

// The second time is the shortfall, not the limit: with a minimum of 20 s and a lap of 18.5 s the
// text gets 18.5 s and 1.5 s.
std::string MinimumLapPrompt::Details(const CRMLapViewRow& row, QRVTIME minimumLapTime) {
    return CProgramContext::Translate("lgLabel_Lap_Time_Is", LapTime(row.GetLapTime()),
                                      LapTime(minimumLapTime - row.GetLapTime()));
}

// The row itself stays const: the mark is set on the client's copy, before Synchronize. False
// means the client gave no copy and nothing was changed.
bool MinimumLapPrompt::Delete(CRMComm& client, DWORD runId, const CRMLapViewRow& row) {
    QRV_TRY {
        CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, row);
        if (copy == nullptr)
            return false;
        copy->SetDeleted(true);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("MinimumLapPrompt::Delete()")
}

bool RecordPrompt::Watches(const CRMLapViewRow& row, BYTE runType) {
    return runType == kRunTypeRace && row.GetRowKind() == SLapRowWire::kRowTransponder;
}

// True when a record of the competitor's class is slower than this lap: 59.9 s beats a record of
// 60.0 s, an equal 60.0 s does not. A class without a record gives false, as does an invalid row.
// Rows without a lap time leave first, so that QRVTIME_NONE is never compared.
bool RecordPrompt::IsLapRecord(const CRMLapViewRow& row, CBaseTrack* track) {
    QRV_TRY {
        const CBaseCompetitor* competitor = row.GetCompetitor();
        if (competitor == nullptr || row.GetLapTime() == QRVTIME_NONE || track == nullptr)
            return false;
        for (const CBaseTrackRecord* record = track->TrackRecordGetHead(); record != nullptr;
             record = track->TrackRecordGetNext())
            if (record->GetClass() == competitor->GetClass() && record->GetLapTime() > row.GetLapTime())
                return !row.IsInvalid();
        return false;
    }
    QRV_CATCH("RecordPrompt::IsLapRecord()")
}

std::string RecordPrompt::Question(const CRMLapViewRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return CProgramContext::Translate("lgLabel_Track_Record_Detected",
                                      competitor != nullptr ? competitor->GetClass() : std::string(),
                                      Who(row));
}

std::string RecordPrompt::Details(const CRMLapViewRow& row) {
    return CProgramContext::Translate("lgLabel_Track_Record_Is", LapTime(row.GetLapTime()));
}

// Takes number and name from the competitor, where Who takes them from the row; without a
// competitor the brackets stay empty.
std::string RecordPrompt::Holder(const CRMLapViewRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return CProgramContext::Translate("lgLabel_by") + " [" +
           (competitor != nullptr ? competitor->GetNumber() : std::string()) + "] " +
           (competitor != nullptr ? competitor->GetCombinedName(0) : std::string());
}

std::string RecordPrompt::AnnouncementText(const CRMLapViewRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return CProgramContext::Translate("lgLabel_Track_Record_Announcement", LapTime(row.GetLapTime()),
                                      competitor != nullptr ? competitor->GetClass() : std::string(),
                                      competitor != nullptr ? competitor->GetCombinedName(0) : std::string());
}

// Needs a competitor, a track and an existing record for the class; if one is missing, a default
// SAccepted comes back and nothing is written. It changes a record but does not create one.
RecordPrompt::SAccepted RecordPrompt::Accept(CRMComm& client, const CBaseRun& run, const CRMLapViewRow& row,
                                             bool announce, DWORD announcementId) {
    QRV_TRY {
        SAccepted accepted;
        const CBaseCompetitor* competitor = row.GetCompetitor();
        CBaseTrack* track = run.GetTrack();
        if (competitor == nullptr || track == nullptr)
            return accepted;
        const CBaseTrackRecord* record = track->TrackRecordFind(competitor->GetClass());
        if (record == nullptr)
            return accepted;
        if (CModifyTrackRecord* copy = client.TrackRecordGetModify(track->GetID(), record->GetID())) {
            copy->SetLapTime(row.GetLapTime());
            copy->SetDate(row.GetPassingTime());
            copy->SetComment(Holder(row));
        }
        accepted.done = true;
        if (announce) {
            // A given id rewrites that announcement; with no id, or when the client returns no
            // copy for it, the null leads to a new one below.
            CModifyAnnouncement* text = announcementId != QRV_NO_ID
                                            ? client.AnnouncementGetModify(run.GetID(), announcementId)
                                            : nullptr;
            if (text == nullptr)
                text = client.AnnouncementGetNew(run.GetID());
            if (text != nullptr) {
                accepted.announcement = AnnouncementText(row);
                accepted.className = competitor->GetClass();
                text->SetText(accepted.announcement);
            }
        }
        return accepted;
    }
    QRV_CATCH("RecordPrompt::Accept()")
}
