// CDMStaleEdits: which edits must wait their turn while the disk refuses. A change that waits for
// the disk is told to nobody (CDMHeldChanges), so no console's copy of its record shows it. An edit
// that carries a whole record as a console's copy has it would, applied, undo that change unseen
// once the disk works (a rename of a run made on the copy from before a take-over makes the run
// inactive again). Such an edit is refused, and the data manager tells the operator (a warning in
// the console's language) and the log; once the disk works and the waiting change is told, it can
// be made again on the copy that shows it. An edit that carries only its change (an add, a
// removal, a new passing, a stop) cannot undo anything and is applied on top of what waits, in its
// order, as ever.
//
// The edits that carry a whole record, and what of them must not wait for the disk:
// - 66 run, 68 range and 71 announcement of a run: the run's changed mark (anything of the run);
// - 50 event: the event's changed mark (the event itself; its competitors travel apart);
// - 97 competitors of an event: the ones that wait for the event journal (CDMEventList);
// - 97 competitors of a run: the ones an edit changed (TakeRunCompetitorEdit collects them, a
//   transponder taken from another competitor included), since everything was last on the disk;
// - 34 track, 36 timeline, 39 section, 42 track record: an edit of that track since then (the
//   track list keeps one mark for all);
// - 82 merge, 84 merge rows and 71 announcement of a merge: the merge's changed mark;
// - 114 passings: an edit of one of them since then.
// The competitor database, championships, transponder translations and fields are written as they
// come, not held: their edits never meet a change the consoles have not seen.
//
// A message of several competitors or passings is refused record by record: the records that
// would undo a waiting change are refused, each with its word, and the rest of the message is
// applied.
//
// Ownership: the data manager owns it; the lists are borrowed for each call (the data manager
// makes them anew at a load). Threads: the data manager's module thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Types.h"

class CDMEventList;
class CDMMergeList;
class CDMRunList;
class CDMTrackList;
class CMessage;

class CDMStaleEdits {
public:
    static constexpr const char* kRunKey = "lgMsgGeneral_Data_Folder_Edit_Refused";
    static constexpr const char* kEventKey = "lgMsgGeneral_Data_Folder_Event_Edit_Refused";
    static constexpr const char* kCompetitorKey = "lgMsgGeneral_Data_Folder_Competitor_Edit_Refused";
    static constexpr const char* kTrackKey = "lgMsgGeneral_Data_Folder_Track_Edit_Refused";
    static constexpr const char* kMergeKey = "lgMsgGeneral_Data_Folder_Merge_Edit_Refused";
    static constexpr const char* kPassingKey = "lgMsgGeneral_Data_Folder_Passing_Edit_Refused";

    struct Lists {
        const CDMRunList* runs;
        const CDMEventList* events;
        const CDMMergeList* merges;
        const CDMTrackList* tracks;
    };
    // Why an edit is refused: the operator's warning (its language key and its one argument, the
    // record's name) and the log line.
    struct Refusal {
        const char* key;
        std::string argument;
        std::string logLine;
    };

    // A message the data manager is about to handle: the tracks and passings it edits are noted.
    void NoteEdit(CMessage& message);
    // The set that collects the competitors of the run an edit changes (CDMCompetitorContainer's
    // change sink).
    std::set<DWORD>* RunCompetitorSink(DWORD runId) { return &m_runCompetitors[runId]; }
    // Every change is on the disk and told: nothing waits.
    void Stored();
    // What of the edit, while changes wait for the disk, would undo one of them: the records
    // refused (none: the edit is taken as it is) and, when some of its records are left, the edit
    // with only those, from the same sender. The position of the message is left as it was.
    struct Outcome {
        std::vector<Refusal> refused;
        std::unique_ptr<CMessage> rest;
    };
    Outcome Check(CMessage& message, const Lists& lists) const;

private:
    Outcome CheckCompetitors(CMessage& message, DWORD owner, const Lists& lists) const;
    Outcome CheckPassings(CMessage& message, const Lists& lists) const;

    std::map<DWORD, std::set<DWORD>> m_runCompetitors;
    std::set<DWORD> m_tracks;
    std::set<DWORD> m_passings;
};
