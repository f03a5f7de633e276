// What the stored records and their files need of the data manager: a broadcast of every change
// to the data manager's subscribers, and lines in the data manager's log. The data-manager module
// implements it; tests record the calls.
//
// A stored run needs more (CDMRunServices): the event and the track it belongs to, the records of
// the passing file that its ranges name, and the event id offset of old files.
//
// Ownership: the records hold a plain pointer to it; the data manager outlives every record.
// Threads: the data manager's module thread only.
#pragma once

#include <string>

#include "platform/Types.h"

class CDMEvent;
class CDMTrack;
class CKXBuffer;
class CMessage;

class CDMServices {
public:
    // Sends a copy of `message` to every subscriber. The caller keeps and frees its message.
    virtual void BroadcastMessage(const CMessage& message) = 0;
    // One line of the data manager's log; the log adds the time.
    virtual void WriteLog(const std::string& text) = 0;
    // A file of the data folder could not be written: `what` names it and the system's reason,
    // which the data manager shows the operator while changes wait for the disk; `line` is the log
    // line, which the data manager writes once for each failing file and then once a minute with
    // the number of failures (a failing disk fails every try).
    virtual void NoteWriteFailure(const std::string& /*what*/, const std::string& line) { WriteLog(line); }

protected:
    ~CDMServices() = default;
};

class CDMRunServices : public CDMServices {
public:
    // The stored event or track with that id, or null. A run keeps what these return until it is
    // told to look again (CDMRun::UpdateTrackEvent), so the data manager has every run look again
    // before an event or track goes.
    virtual CDMEvent* FindEvent(DWORD id) = 0;
    virtual CDMTrack* FindTrack(DWORD id) = 0;
    // Appends the stored passing records with ids from `beginId` to `endId` to `buffer` and leaves
    // its position at the first of them; returns their number. An end id of 0xFFFFFFFF or past the
    // last record means the last record; a range that holds no record gives 0. Throws when the
    // passing file cannot be read.
    virtual DWORD ReadPassings(DWORD beginId, DWORD endId, CKXBuffer& buffer) = 0;
    // The number of stored passing records (the next passing id), for sizing a run's load; 0
    // where it is not known.
    virtual DWORD GetPassingCount() const { return 0; }
    // Added to the event id of every run read from a run file of 1.5.0 up to below 2.0.0: the data
    // manager sets it while it converts the event and run files of those versions.
    virtual DWORD GetOldEventIDOffset() const = 0;

protected:
    ~CDMRunServices() = default;
};
