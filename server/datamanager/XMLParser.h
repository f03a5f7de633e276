// CXMLParser: builds a whole event structure from one XML document (data message 144): every
// `Group` becomes a top-level event, every `Phase` an event inside its group, every `Heat` one or
// several numbered events inside its phase with their runs; on request it adds merges over the
// runs of a heat ("AutoMerge" of `Heat`) and over the heat merges of a phase ("AutoMerge" of
// `Phase`), and gives the runs of a phase start times by the schedule the phase names ("Single",
// "Rounds" or "Christmas"). The same file holds what the three XML readers share: the number rule
// of their attributes, their limits, and the schedules as plain functions.
//
// Body of data message 144: the XML text (string), a DWORD count n, then n DWORD start times, one
// per `Phase` of the document in document order across all groups (local seconds since 1970).
//
// Limits (a document beyond one is refused whole before anything is created, with a log line):
// a `Count` attribute above kXMLMaxCount, or more than kXMLMaxRecords events, runs and merges in
// one document. A phase whose position has no start time in the message gets no schedule.
//
// Announcements: group, phase and heat events go out (49) as they are created. Every run goes out
// (65) once, with its final name and start time: the Single schedule sends each run as it sets its
// start time, the runs of other phases go out when their phase is done, followed by the phase's
// merges (81). Heat events whose creation time the Single schedule sets go out again (50). The
// merges are marked changed so that the next save writes them.
//
// Ownership: the data manager creates one reader and keeps it; the reader owns its document and its
// heat list (empty between messages) and borrows the data manager's services and its event, run
// and merge lists, which outlive it. Threads: the data manager's module thread only; no locks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CDMEvent;
class CDMEventList;
class CDMMerge;
class CDMMergeList;
class CDMRun;
class CDMRunList;
class CDMServices;
class CMessage;
class CXmlDocument;

// The largest `Count` of a `Heat` or `Run` element the readers accept.
inline constexpr int kXMLMaxCount = 1000;
// The most records (events, runs and merges; tracks and timelines) one document may create.
inline constexpr long long kXMLMaxRecords = 5000;
// The deepest nesting of `Event` elements the event reader accepts (the event list's delete walk
// reaches deeper, so every tree made here can be deleted whole).
inline constexpr int kXMLMaxEventDepth = 32;

// The number in an attribute text as the C library's atoi and atol give it on this platform:
// optional white space, optional sign, decimal digits up to the first other character; empty or
// non-numeric text gives 0. The value is taken modulo 2^32 (after saturating at the 64-bit range),
// so "2147483649" and "-2147483647" both give the bit pattern 0x80000001 (an event id).
int XMLReadNumber(const std::string& text);

// "%s %d" of `name` and `number`, at most 127 characters: a longer name is shortened so that the
// number stays.
std::string XMLNumberedName(const std::string& name, int number);
// The Christmas name of the run at 1-based position `m` (counted down from the last run): `base`
// for m <= 1, "%s 1/%d B" with 2 to the power m/2 for even m, "%s 1/%d A" with 2 to the power
// (m - 1)/2 for odd m. At most 63 characters: a longer base is shortened so that the rest stays.
// The power is a 32-bit value (2^32 and above wrap to 0) shown signed.
std::string XMLChristmasName(const std::string& base, DWORD m);

// One run as a schedule sees it: its type, its pause before the next run (seconds) and its
// duration as the run record keeps it (the document's Duration in seconds times 10 000).
struct XMLScheduleRun {
    BYTE type = 2;
    WORD timeBetween = 0;
    INT64 duration = 0;
};

// One heat event as a schedule sees it: its name and its runs in creation order.
struct XMLScheduleHeat {
    std::string name;
    std::vector<XMLScheduleRun> runs;
};

// What a schedule decides, shaped like its heats: per run a start time and a new name (none: left
// as it is), per heat a creation time (none: left as it is).
struct XMLSchedulePlan {
    std::vector<std::vector<std::optional<DWORD>>> startTimes;
    std::vector<std::vector<std::optional<std::string>>> names;
    std::vector<std::optional<DWORD>> creationTimes;
};

// The start after a run: t plus the run's pause plus its duration / 10 000 (a signed 64-bit
// division truncated toward zero), all in 32 bits with wrap-around.
DWORD XMLScheduleStep(DWORD t, const XMLScheduleRun& run);
// Heats from the last to the first, each taking t as its creation time, then its runs of type 1 or
// 2 in order.
XMLSchedulePlan XMLScheduleSingle(DWORD start, const std::vector<XMLScheduleHeat>& heats);
// Round r takes the run at position r of every heat that has one (types 1 and 2), heats in order.
XMLSchedulePlan XMLScheduleRounds(DWORD start, const std::vector<XMLScheduleHeat>& heats);
// The first heat only: its runs from the last to the first, renamed (XMLChristmasName of the heat
// name and the run's position) and scheduled whatever their type.
XMLSchedulePlan XMLScheduleChristmas(DWORD start, const std::vector<XMLScheduleHeat>& heats);

class CXMLParser {
public:
    struct RunInfo {
        CDMRun* run = nullptr;
        WORD timeBetween = 0;
        bool announced = false;
    };
    // One heat event of the phase being read; the records belong to their lists.
    struct HeatInfo {
        CDMEvent* event = nullptr;
        std::vector<RunInfo> runs;
        CDMMerge* merge = nullptr;
    };

    // `dataManager` broadcasts and logs; the lists create the records. None is owned.
    CXMLParser(CDMServices* dataManager, CDMEventList* eventList, CDMRunList* runList,
               CDMMergeList* mergeList);
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Data message 144: reads the text and, when the document's root is `Event`, the structure.
    // Anything else (a `Track` root, another root, a document that does not parse) does nothing.
    // A damaged body throws; records made before an error stay in their lists.
    void ParseXML(CMessage& message);
    // Reads the start times after the text, checks the limits, then makes groups, phases and heats.
    void ParseEventStructure(CMessage& message);
    // The `Heat` element that is current in the document.
    void ParseEvent(DWORD phaseEventId);
    // The `Run` child that was just found.
    void ParseRun(DWORD heatEventId, HeatInfo& heat);
    // A merge of the event named `name` (empty: the "lgLabel_Merged_Result" translation).
    CDMMerge* CreateMerge(DWORD eventId, std::string name);
    void ScheduleSingle(DWORD start);
    void ScheduleRounds(DWORD start);
    void ScheduleChristmas(DWORD start);
    // Forgets the heat list; the records stay in their lists.
    void CleanLists();

    // The start times of the last message whose root was `Event`.
    const std::vector<DWORD>& GetStartTimes() const { return m_startTimes; }

private:
    // The heat list as the schedules see it.
    std::vector<XMLScheduleHeat> ScheduleView() const;
    // Sets the start times and names a schedule decided.
    void ApplyPlan(const XMLSchedulePlan& plan);
    // Counts what the document would create; false (with a log line) when a limit is passed.
    bool CheckLimits();
    // The runs of the phase not sent yet, then its merges.
    void AnnouncePhase(CDMMerge* phaseMerge);
    void Log(const std::string& text) const;

    CDMServices* m_dataManager;
    CDMEventList* m_eventList;
    CDMRunList* m_runList;
    CDMMergeList* m_mergeList;
    std::unique_ptr<CXmlDocument> m_document;
    std::vector<std::unique_ptr<HeatInfo>> m_heats;
    std::vector<DWORD> m_startTimes;
};
