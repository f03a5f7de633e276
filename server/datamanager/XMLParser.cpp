/*
 * Builds groups, phases, heats, runs and merges from a message that holds an XML text followed by
 * start times, and supplies the number reading, naming and schedule arithmetic for this. After a
 * counting walk has accepted the document, a second walk creates the records and collects the
 * heats of the current phase in m_heats. At the end of each phase that list feeds the phase merge,
 * the schedule and the announcements, in this order, and is then emptied. The schedule functions
 * touch no records: they compute a plan from copied values, and the class applies it to the runs.
 * Runs are announced only after their schedule has been applied, so names and dates are final by
 * then.
 */
#include "server/datamanager/XMLParser.h"

#include <algorithm>
#include <cstdint>

#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "datamodel/Data.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DMMergeList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMServices.h"

namespace {

// Buffer sizes of the composed names, the terminating zero included.
constexpr std::size_t kNumberedNameBuffer = 128;
constexpr std::size_t kChristmasNameBuffer = 64;

// Compares characters directly, so the result does not depend on the locale and bytes above 127
// are never blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `base` followed by `suffix`, shortening `base` so that the whole fits a buffer of `buffer`
// bytes with its terminating zero.
std::string FitName(const std::string& base, const std::string& suffix, std::size_t buffer) {
    // One byte is kept for the terminating zero: a buffer of 128 leaves 127 characters.
    const std::size_t room = buffer - 1;
    if (base.size() + suffix.size() <= room)
        return base + suffix;
    // Has to come before the subtraction below, which is unsigned and would wrap for a suffix
    // longer than the room.
    if (suffix.size() >= room)
        return (base + suffix).substr(0, room);
    // The suffix stays whole and the base gives way: with 127 characters of room and the suffix "
    // 12", the base keeps its first 124.
    return base.substr(0, room - suffix.size()) + suffix;
}

// Count attribute of the current element: how many records it makes (negative: none; 0: one,
// not numbered).
int CountOf(int count) {
    // Has to agree with the loops of ParseEvent and ParseRun, which turn 0 into 1 and make no pass
    // for a negative count; otherwise CheckLimits counts something other than what is created.
    return count < 0 ? 0 : (count == 0 ? 1 : count);
}

const char* const kTypeBestTime = "BestTime";
const char* const kScheduleSingle = "Single";
const char* const kScheduleRounds = "Rounds";
const char* const kScheduleChristmas = "Christmas";

// Gives the plan the same shape as the heats, so that [h][r] is valid in both. Entries start
// without a value, which tells the code applying the plan to leave that field of the record alone.
XMLSchedulePlan EmptyPlan(const std::vector<XMLScheduleHeat>& heats) {
    XMLSchedulePlan plan;
    plan.startTimes.resize(heats.size());
    plan.names.resize(heats.size());
    plan.creationTimes.resize(heats.size());
    for (std::size_t h = 0; h < heats.size(); ++h) {
        plan.startTimes[h].resize(heats[h].runs.size());
        plan.names[h].resize(heats[h].runs.size());
    }
    return plan;
}

// These are the two types ParseRun sets. In the Single and Rounds schedules a run of another type
// gets no start time and takes up no time.
bool IsTimed(BYTE type) {
    return type == 1 || type == 2;
}

}  // namespace

// Skips blanks, takes one optional sign and reads digits up to the first other character: "12abc"
// gives 12, while "abc", "+-5" and empty text give 0. Larger numbers keep their low 32 bits, so
// "4294967295" and "-1" both give -1.
int XMLReadNumber(const std::string& text) {
    QRV_TRY {
        std::size_t i = 0;
        const std::size_t n = text.size();
        while (i < n && IsBlank(text[i]))
            ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        // The magnitude stops growing at 2^63, where both signs have saturated.
        constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
        std::uint64_t magnitude = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            const auto digit = static_cast<std::uint64_t>(text[i] - '0');
            // Tested before multiplying, so the 64-bit value cannot overflow. Once at the limit it
            // stays there however many digits follow: a 30-digit number ends as -1, the low bits
            // of 2^63 - 1, and the same number with a minus sign ends as 0.
            if (magnitude > (kLimit - digit) / 10)
                magnitude = kLimit;
            else
                magnitude = magnitude * 10 + digit;
        }
        std::uint64_t bits;
        if (negative)
            bits = magnitude >= kLimit ? kLimit : (~magnitude + 1);  // two's complement of -magnitude
        else
            bits = magnitude >= kLimit ? kLimit - 1 : magnitude;
        // The low 32 bits, read as a signed value (conversion is modular).
        return static_cast<int>(static_cast<std::uint32_t>(bits));
    }
    QRV_CATCH("XMLReadNumber()")
}

// "Final" and 3 give "Final 3". A long name is shortened in front of the number, so the names of
// one series stay distinct.
std::string XMLNumberedName(const std::string& name, int number) {
    QRV_TRY {
        return FitName(name, " " + std::to_string(number), kNumberedNameBuffer);
    }
    QRV_CATCH("XMLNumberedName()")
}

// `m` is the run's place counted from 1. 1 gives the plain base, 2 gives " 1/2 B", 3 gives " 1/2
// A", 4 gives " 1/4 B" and 5 gives " 1/4 A". The exponent is tested because shifting a 32-bit
// value by 32 or more is undefined; that point is reached at m = 64.
std::string XMLChristmasName(const std::string& base, DWORD m) {
    QRV_TRY {
        if (m <= 1)
            return FitName(base, std::string(), kChristmasNameBuffer);
        const DWORD exponent = (m % 2 == 0) ? m / 2 : (m - 1) / 2;
        const std::uint32_t power = exponent < 32 ? (std::uint32_t{1} << exponent) : 0;
        const std::string suffix =
            " 1/" + std::to_string(static_cast<int>(power)) + (m % 2 == 0 ? " B" : " A");
        return FitName(base, suffix, kChristmasNameBuffer);
    }
    QRV_CATCH("XMLChristmasName()")
}

// Returns the start of the run after this one. Durations count 1/10000 of a second and any
// fraction of a second is dropped: t = 1000, a duration of 6000000 and 60 between runs give 1000 +
// 60 + 600 = 1660.
DWORD XMLScheduleStep(DWORD t, const XMLScheduleRun& run) {
    QRV_TRY {
        // INT64 / 10000 cannot overflow; the sum wraps in 32 bits as the start time field does.
        const INT64 seconds = run.duration / 10000;
        return t + static_cast<DWORD>(run.timeBetween) +
               static_cast<DWORD>(static_cast<std::uint64_t>(seconds));
    }
    QRV_CATCH("XMLScheduleStep()")
}

// The heats are taken from last to first, but the runs within a heat from first to last. With
// start 1000 and two heats of one run, each step being 660, the second heat starts at 1000 and the
// first at 1660.
XMLSchedulePlan XMLScheduleSingle(DWORD start, const std::vector<XMLScheduleHeat>& heats) {
    QRV_TRY {
        XMLSchedulePlan plan = EmptyPlan(heats);
        DWORD t = start;
        for (std::size_t h = heats.size(); h-- > 0;) {
            // The heat gets the time at which its first timed run starts. A heat without timed
            // runs does not advance t, so the next heat visited gets the same time.
            plan.creationTimes[h] = t;
            for (std::size_t r = 0; r < heats[h].runs.size(); ++r) {
                const XMLScheduleRun& run = heats[h].runs[r];
                if (!IsTimed(run.type))
                    continue;
                plan.startTimes[h][r] = t;
                t = XMLScheduleStep(t, run);
            }
        }
        return plan;
    }
    QRV_CATCH("XMLScheduleSingle()")
}

// Run r of every heat comes before run r + 1 of any heat: with two runs in heat A and one in heat
// B, the order is A1, B1, A2. Creation times and names stay without a value.
XMLSchedulePlan XMLScheduleRounds(DWORD start, const std::vector<XMLScheduleHeat>& heats) {
    QRV_TRY {
        XMLSchedulePlan plan = EmptyPlan(heats);
        DWORD t = start;
        std::size_t rounds = 0;
        for (const XMLScheduleHeat& heat : heats)
            rounds = std::max(rounds, heat.runs.size());
        for (std::size_t r = 0; r < rounds; ++r) {
            for (std::size_t h = 0; h < heats.size(); ++h) {
                // The size test has to come first, since it guards the index; a heat with fewer
                // runs simply drops out of the later rounds.
                if (heats[h].runs.size() <= r || !IsTimed(heats[h].runs[r].type))
                    continue;
                plan.startTimes[h][r] = t;
                t = XMLScheduleStep(t, heats[h].runs[r]);
            }
        }
        return plan;
    }
    QRV_CATCH("XMLScheduleRounds()")
}

// Plans the first heat only; entries of other heats stay without a value. Runs are taken from last
// to first and each gets a slot whatever its type. Of three runs the last starts first as " 1/2
// A", the middle one follows as " 1/2 B", and the first starts last under the plain heat name.
XMLSchedulePlan XMLScheduleChristmas(DWORD start, const std::vector<XMLScheduleHeat>& heats) {
    QRV_TRY {
        XMLSchedulePlan plan = EmptyPlan(heats);
        if (heats.empty())
            return plan;
        const XMLScheduleHeat& heat = heats.front();
        DWORD t = start;
        auto m = static_cast<DWORD>(heat.runs.size());
        for (std::size_t r = heat.runs.size(); r-- > 0; --m) {
            // m goes down together with r and is r + 1 here.
            plan.names[0][r] = XMLChristmasName(heat.name, m);
            plan.startTimes[0][r] = t;
            t = XMLScheduleStep(t, heat.runs[r]);
        }
        return plan;
    }
    QRV_CATCH("XMLScheduleChristmas()")
}

// ---- CXMLParser ----

CXMLParser::CXMLParser(CDMServices* dataManager, CDMEventList* eventList, CDMRunList* runList,
                       CDMMergeList* mergeList)
    : m_dataManager(dataManager),
      m_eventList(eventList),
      m_runList(runList),
      m_mergeList(mergeList),
      m_document(std::make_unique<CXmlDocument>()) {}

CXMLParser::~CXMLParser() = default;

// Without a data manager the text is dropped silently.
void CXMLParser::Log(const std::string& text) const {
    QRV_TRY {
        if (m_dataManager != nullptr)
            m_dataManager->WriteLog(text);
    }
    QRV_CATCH("CXMLParser::Log()")
}

// The text has to be read first, because the start times follow it in the same message and
// ParseEventStructure goes on reading from there. Unless the first element is an `Event`, nothing
// is created and the start times stay unread.
void CXMLParser::ParseXML(CMessage& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        m_document->DocumentParse(text);
        m_document->PositionReset();
        if (!m_document->DocumentIsValid() || !m_document->ElementFind(nullptr) ||
            m_document->ElementGetName() != "Event")
            return;
        ParseEventStructure(message);
    }
    QRV_CATCH("CXMLParser::ParseXML()")
}

// CheckLimits runs before the first CreateEvent, so a refused document leaves no records behind.
// The walk then repeats the descent from the start, because the check resets the position.
void CXMLParser::ParseEventStructure(CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        // Each start time is 4 bytes: a count the body cannot hold is refused before any read.
        if (count > message.GetBytesLeft() / 4)
            ThrowQRVException("start-time count past the end of the message");
        m_startTimes.clear();
        m_startTimes.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            DWORD start = 0;
            message >> start;
            m_startTimes.push_back(start);
        }
        CleanLists();
        // The heat list points into the lists: it never outlives this message, error or not.
        struct HeatListCleaner {
            std::vector<std::unique_ptr<HeatInfo>>& heats;
            ~HeatListCleaner() { heats.clear(); }
        } cleaner{m_heats};
        if (!CheckLimits())
            return;

        CXmlDocument& doc = *m_document;
        doc.PositionReset();
        doc.ElementFind(nullptr);
        doc.LevelDown();
        std::size_t phaseIndex = 0;
        while (doc.ElementFind("Group")) {
            // A group stands at the top: no parent. Parent 0 would read back from the event file
            // as 0x80000000, the competitor database, and hang the group below it.
            const DWORD groupId =
                m_eventList->CreateEvent(1, CDMEventList::kNoParent, doc.AttributeGet("Name"), 1);
            doc.LevelDown();
            while (doc.ElementFind("Phase")) {
                const std::string phaseName = doc.AttributeGet("Name");
                const DWORD phaseId = m_eventList->CreateEvent(1, groupId, phaseName, 1);
                doc.LevelDown();
                while (doc.ElementFind("Heat"))
                    ParseEvent(phaseId);
                // Has to come before AutoMerge and Schedule are read below: attributes are taken
                // from the current element, which must be the phase again.
                doc.LevelUp();

                CDMMerge* phaseMerge = nullptr;
                const std::string autoMerge = doc.AttributeGet("AutoMerge");
                if (!autoMerge.empty()) {
                    phaseMerge = CreateMerge(phaseId, "Merged " + phaseName + " Results");
                    CParameters& settings = phaseMerge->GetSettings();
                    settings.Add("Type", autoMerge);
                    settings.Add("SourceType", std::string("Merges"));
                    int c = 0;
                    // Heats without a merge are skipped and c counts only those listed, so the
                    // keys have no gaps: if only heats 0 and 2 have merges, they become ID0 and
                    // ID1 with Count 2.
                    for (const auto& heat : m_heats) {
                        if (heat->merge == nullptr)
                            continue;
                        settings.Add("ID" + std::to_string(c), heat->merge->GetID());
                        ++c;
                    }
                    settings.Add("Count", c);
                }

                const std::string schedule = doc.AttributeGet("Schedule");
                const bool known = schedule == kScheduleSingle || schedule == kScheduleRounds ||
                                   schedule == kScheduleChristmas;
                // Tested before the branches below, which index m_startTimes without a check of
                // their own. An unknown or empty schedule matches no branch, and the runs then
                // keep their dates.
                if (known && phaseIndex >= m_startTimes.size()) {
                    Log("Event structure: phase " + std::to_string(phaseIndex) + " \"" + phaseName +
                        "\" has no start time; no schedule");
                } else if (schedule == kScheduleSingle) {
                    ScheduleSingle(m_startTimes[phaseIndex]);
                } else if (schedule == kScheduleRounds) {
                    ScheduleRounds(m_startTimes[phaseIndex]);
                } else if (schedule == kScheduleChristmas) {
                    ScheduleChristmas(m_startTimes[phaseIndex]);
                }
                AnnouncePhase(phaseMerge);
                // The next phase must start with an empty list, or its merge and schedule would
                // take in the heats of this one.
                CleanLists();
                // Counts every phase, with or without a schedule, and is not reset per group:
                // after a first group of two phases, the second group begins with m_startTimes[2].
                ++phaseIndex;
            }
            doc.LevelUp();
        }
    }
    QRV_CATCH("CXMLParser::ParseEventStructure()")
}

// Walks the document as the creating walk does, but only counts. Whatever creates a further kind
// of record there has to be counted here too, or the limit no longer holds.
bool CXMLParser::CheckLimits() {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        long long records = 0;
        std::string refusal;
        auto countOf = [&](const char* element) {
            const int count = XMLReadNumber(doc.AttributeGet("Count"));
            // Only the first refusal is kept. Setting it also ends all the loops below, so the
            // count returned for an excessive value is never built on.
            if (count > kXMLMaxCount && refusal.empty())
                refusal = std::string(element) + " Count " + std::to_string(count) + " is above " +
                          std::to_string(kXMLMaxCount);
            return static_cast<long long>(CountOf(count));
        };
        doc.PositionReset();
        doc.ElementFind(nullptr);
        doc.LevelDown();
        while (refusal.empty() && records <= kXMLMaxRecords && doc.ElementFind("Group")) {
            ++records;
            doc.LevelDown();
            while (refusal.empty() && records <= kXMLMaxRecords && doc.ElementFind("Phase")) {
                ++records;
                doc.LevelDown();
                while (refusal.empty() && records <= kXMLMaxRecords && doc.ElementFind("Heat")) {
                    const long long heats = countOf("Heat");
                    const bool heatMerge = !doc.AttributeGet("AutoMerge").empty();
                    long long runs = 0;
                    while (refusal.empty() && runs <= kXMLMaxRecords && doc.ChildElementFind("Run")) {
                        // Going down makes the run current, so that countOf reads the run's Count
                        // and not the heat's.
                        doc.LevelDown();
                        runs += countOf("Run");
                        doc.LevelUp();
                    }
                    // Every copy of the heat makes one event, its own set of runs and perhaps a
                    // merge: Count 3 with 4 runs and a merge adds 3 * (1 + 4 + 1) = 18. Capping
                    // runs just above the limit keeps the product small and still leads to a
                    // refusal.
                    records += heats * (1 + std::min(runs, kXMLMaxRecords + 1) + (heatMerge ? 1 : 0));
                }
                doc.LevelUp();
                if (!doc.AttributeGet("AutoMerge").empty())
                    ++records;
            }
            doc.LevelUp();
        }
        doc.PositionReset();
        if (refusal.empty() && records > kXMLMaxRecords)
            refusal = "more than " + std::to_string(kXMLMaxRecords) + " records";
        if (refusal.empty())
            return true;
        Log("Event structure refused, nothing created: " + refusal);
        return false;
    }
    QRV_CATCH("CXMLParser::CheckLimits()")
}

// One `Heat` element makes `count` events, each with its own full set of runs. CheckLimits has
// already refused counts above the limit for the whole document; the test here bounds the loop on
// its own. A negative count makes nothing.
void CXMLParser::ParseEvent(DWORD phaseEventId) {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        int count = XMLReadNumber(doc.AttributeGet("Count"));
        if (count > kXMLMaxCount) {
            Log("Event structure: Heat Count " + std::to_string(count) + " is above " +
                std::to_string(kXMLMaxCount) + "; heat skipped");
            return;
        }
        const bool numbered = count != 0;
        if (count == 0)
            count = 1;
        const std::string name = doc.AttributeGet("Name");
        const std::string autoMerge = doc.AttributeGet("AutoMerge");
        for (int i = 0; i < count; ++i) {
            // Count 1 still numbers the name ("Final 1"); only a Count of 0 leaves it plain.
            const std::string heatName = numbered ? XMLNumberedName(name, i + 1) : name;
            const DWORD heatId = m_eventList->CreateEvent(1, phaseEventId, heatName, 1);
            m_heats.push_back(std::make_unique<HeatInfo>());
            HeatInfo& heat = *m_heats.back();
            heat.event = m_eventList->FindEvent(heatId);
            while (doc.ChildElementFind("Run"))
                ParseRun(heatId, heat);
            if (numbered) {
                // Out to the phase and back in: the heat stays current with no child found yet,
                // so the next heat event reads the same runs again.
                doc.LevelUp();
                doc.LevelDown();
            }
            if (!autoMerge.empty()) {
                // The name is read back from the stored event; heatName stands in when the event
                // was not found.
                const std::string eventName = heat.event != nullptr ? heat.event->GetName() : heatName;
                CDMMerge* merge = CreateMerge(
                    heatId, eventName + " " + CProgramContext::Translate("lgLabel_Merged_Result"));
                CParameters& settings = merge->GetSettings();
                settings.Add("Type", autoMerge);
                settings.Add("SourceType", std::string("Runs"));
                settings.Add("Count", static_cast<int>(heat.runs.size()));
                // The runs have to exist by now, since the merge refers to them by the ids the run
                // list gave them.
                for (std::size_t j = 0; j < heat.runs.size(); ++j)
                    settings.Add("ID" + std::to_string(j), heat.runs[j].run->GetID());
                // Kept for the phase merge, which lists this id, and for AnnouncePhase, which
                // sends the merge.
                heat.merge = merge;
            }
        }
    }
    QRV_CATCH("CXMLParser::ParseEvent()")
}

// Expects ChildElementFind to have just found the run, and steps down to read it. Laps and
// TimeBetween keep their low 16 bits, so 70000 becomes 4464. A Duration of 300 is stored as
// 3000000; the largest that stays positive is 214748 seconds. Any Type other than "BestTime" gives
// type 2.
void CXMLParser::ParseRun(DWORD heatEventId, HeatInfo& heat) {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        doc.LevelDown();
        int count = XMLReadNumber(doc.AttributeGet("Count"));
        if (count > kXMLMaxCount) {
            Log("Event structure: Run Count " + std::to_string(count) + " is above " +
                std::to_string(kXMLMaxCount) + "; run skipped");
            // This early exit has to step up as well, or the caller would look for the next run
            // below this one instead of below the heat.
            doc.LevelUp();
            return;
        }
        const bool numbered = count != 0;
        if (count == 0)
            count = 1;
        const std::string name = doc.AttributeGet("Name");
        const auto laps = static_cast<WORD>(static_cast<DWORD>(XMLReadNumber(doc.AttributeGet("Laps"))));
        // Seconds times 10 000 in 32 bits (wrapping), then widened with its sign.
        const auto seconds = static_cast<DWORD>(XMLReadNumber(doc.AttributeGet("Duration")));
        const INT64 duration = static_cast<std::int32_t>(seconds * 10000u);
        const BYTE type = doc.AttributeGet("Type") == kTypeBestTime ? 1 : 2;
        const auto timeBetween =
            static_cast<WORD>(static_cast<DWORD>(XMLReadNumber(doc.AttributeGet("TimeBetween"))));
        for (int i = 0; i < count; ++i) {
            CDMRun* run = m_runList->CreateRun(heatEventId);
            run->SetName(numbered ? XMLNumberedName(name, i + 1) : name);
            run->SetRaceLaps(laps);
            run->SetRaceTime(duration);
            run->SetRunType(type);
            run->SetChanged(1);
            // The gap after the run is not set on the run itself; it is carried here for the
            // schedule. The run counts as unannounced until its schedule has been applied.
            heat.runs.push_back(RunInfo{run, timeBetween, false});
        }
        doc.LevelUp();
    }
    QRV_CATCH("CXMLParser::ParseRun()")
}

// Does not announce the merge: the callers still have to add its settings, and AnnouncePhase sends
// it when they are complete.
CDMMerge* CXMLParser::CreateMerge(DWORD eventId, std::string name) {
    QRV_TRY {
        CDMMerge* merge = m_mergeList->CreateMerge(eventId);
        if (name.empty())
            name = CProgramContext::Translate("lgLabel_Merged_Result");
        merge->SetName(name);
        // The list makes merges without the changed mark; these must reach the file.
        merge->SetChanged(1);
        return merge;
    }
    QRV_CATCH("CXMLParser::CreateMerge()")
}

// Copies what the schedule functions need, in the order of m_heats and their runs, so that the
// indexes of the resulting plan fit the records.
std::vector<XMLScheduleHeat> CXMLParser::ScheduleView() const {
    std::vector<XMLScheduleHeat> heats;
    heats.reserve(m_heats.size());
    for (const auto& info : m_heats) {
        XMLScheduleHeat heat;
        heat.name = info->event != nullptr ? info->event->GetName() : std::string();
        for (const RunInfo& run : info->runs)
            heat.runs.push_back(
                XMLScheduleRun{run.run->GetRunType(), run.timeBetween, run.run->GetRaceTime()});
        heats.push_back(std::move(heat));
    }
    return heats;
}

// The plan must come from a ScheduleView of the same m_heats, because its entries are indexed
// without a check. Each run is marked as changed, even one the plan leaves as it is; announcing is
// left to AnnouncePhase.
void CXMLParser::ApplyPlan(const XMLSchedulePlan& plan) {
    QRV_TRY {
        for (std::size_t h = 0; h < m_heats.size(); ++h) {
            for (std::size_t r = 0; r < m_heats[h]->runs.size(); ++r) {
                CDMRun* run = m_heats[h]->runs[r].run;
                if (plan.names[h][r])
                    run->SetName(*plan.names[h][r]);
                if (plan.startTimes[h][r])
                    run->SetDate(*plan.startTimes[h][r]);
                run->SetChanged(1);
            }
        }
    }
    QRV_CATCH("CXMLParser::ApplyPlan()")
}

// Does not use ApplyPlan because the heat events change too and everything is announced in
// schedule order, last heat first. For each heat the event's new creation time is broadcast before
// its runs go out.
void CXMLParser::ScheduleSingle(DWORD start) {
    QRV_TRY {
        const XMLSchedulePlan plan = XMLScheduleSingle(start, ScheduleView());
        for (std::size_t h = m_heats.size(); h-- > 0;) {
            HeatInfo& heat = *m_heats[h];
            if (heat.event != nullptr && plan.creationTimes[h]) {
                heat.event->SetCreationTime(*plan.creationTimes[h]);
                heat.event->SetChanged(1);
                if (m_dataManager != nullptr) {
                    CMessage message(DataMessage::kEventModify, 0, 0, 0);
                    heat.event->EventToMessage(message);
                    m_dataManager->BroadcastMessage(message);
                }
            }
            for (std::size_t r = 0; r < heat.runs.size(); ++r) {
                RunInfo& info = heat.runs[r];
                // Dates have to be set before RunAutoAdded below, so that the run is complete when
                // it is handed over.
                if (plan.startTimes[h][r])
                    info.run->SetDate(*plan.startTimes[h][r]);
                info.run->SetChanged(1);
                m_runList->RunAutoAdded(*info.run);
                // Keeps AnnouncePhase from announcing this run a second time.
                info.announced = true;
            }
        }
    }
    QRV_CATCH("CXMLParser::ScheduleSingle()")
}

// This plan holds no names, so the runs keep those given by ParseRun and only their dates change.
void CXMLParser::ScheduleRounds(DWORD start) {
    QRV_TRY {
        ApplyPlan(XMLScheduleRounds(start, ScheduleView()));
    }
    QRV_CATCH("CXMLParser::ScheduleRounds()")
}

// This plan also renames the runs of the first heat, replacing the names given by ParseRun.
void CXMLParser::ScheduleChristmas(DWORD start) {
    QRV_TRY {
        ApplyPlan(XMLScheduleChristmas(start, ScheduleView()));
    }
    QRV_CATCH("CXMLParser::ScheduleChristmas()")
}

// Runs go first, then the heat merges, then the phase merge, so each merge is sent after the
// records whose ids it lists. Without a data manager the runs are still passed to the run list and
// only the merge messages are left out.
void CXMLParser::AnnouncePhase(CDMMerge* phaseMerge) {
    QRV_TRY {
        for (const auto& heat : m_heats) {
            for (RunInfo& info : heat->runs) {
                if (info.announced)
                    continue;
                m_runList->RunAutoAdded(*info.run);
                info.announced = true;
            }
        }
        if (m_dataManager == nullptr)
            return;
        auto announce = [&](const CDMMerge& merge) {
            CMessage message(DataMessage::kMergeAdd, 0, 0, 0);
            merge.MergeToMessage(message);
            m_dataManager->BroadcastMessage(message);
        };
        for (const auto& heat : m_heats)
            if (heat->merge != nullptr)
                announce(*heat->merge);
        if (phaseMerge != nullptr)
            announce(*phaseMerge);
    }
    QRV_CATCH("CXMLParser::AnnouncePhase()")
}

// Drops only the bookkeeping of the current phase; the events, runs and merges it points to stay
// in their lists.
void CXMLParser::CleanLists() {
    QRV_TRY {
        m_heats.clear();
    }
    QRV_CATCH("CXMLParser::CleanLists()")
}
