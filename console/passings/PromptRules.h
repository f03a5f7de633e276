// What the minimum-lap-time prompt and the record prompt decide without a window: which lap rows
// they ask about, their texts, and what Yes changes.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>

#include "platform/Types.h"

class CBaseRun;
class CBaseTrack;
class CRMComm;
class CRMLapViewRow;

namespace MinimumLapPrompt {

// An invalid row (a lap below the minimum lap time) that is not deleted, of a competitor whose
// results show.
bool Asks(const CRMLapViewRow& row);
// "Passing of [number] name is below the minimum lap time."
std::string Question(const CRMLapViewRow& row);
// The lap time and how much it falls short of the run's minimum, three decimals each.
std::string Details(const CRMLapViewRow& row, QRVTIME minimumLapTime);
// Yes: the row is deleted and sent; false without an editable copy.
bool Delete(CRMComm& client, DWORD runId, const CRMLapViewRow& row);

}  // namespace MinimumLapPrompt

namespace RecordPrompt {

// A transponder passing of a race is looked at.
bool Watches(const CRMLapViewRow& row, BYTE runType);
// The row's lap beats the first record of its competitor's class on the track that is slower
// than it (strictly), and the row is valid. A class without a record never prompts.
bool IsLapRecord(const CRMLapViewRow& row, CBaseTrack* track);
std::string Question(const CRMLapViewRow& row);
std::string Details(const CRMLapViewRow& row);
// "by [number] name": the holder written into the record.
std::string Holder(const CRMLapViewRow& row);
std::string AnnouncementText(const CRMLapViewRow& row);

struct SAccepted {
    bool done = false;
    // The announcement sent, and its class; empty when none was.
    std::string announcement;
    std::string className;
};
// Yes: the class's record of the run's track takes the lap (time, date, holder); with
// `announce`, the announcement `announcementId` of the run (QRV_NO_ID: a new one) tells it.
// Queued only: the caller synchronises once it knows the announcement to wait for. Not done
// when the row has no competitor or its class no record.
SAccepted Accept(CRMComm& client, const CBaseRun& run, const CRMLapViewRow& row, bool announce,
                 DWORD announcementId);

}  // namespace RecordPrompt
