// CMergeInfo: the definition of one merged result while it is created or edited: name, event and
// kind, the collector options (how the results of one competitor found in several sources are
// identified, combined and ranked), the ordered sources (runs and merges, CMergeItem) each with an
// optional filter, and the qualification requirement applied to the combined result.
//
// A definition is stored on the merge record as XML under the additional-data key "XML"; the
// server computes the merged result from that text when the record arrives with
// kMergeFlagCalculate set, and then clears that bit, sets 0x04 (kMergeFlagEditorClears, the
// "computed" mark) and replaces the merge's list of source ids.
//
// Calling order: construct, Initialize(client), SetEventID(merge id or QRV_NO_ID, event id), then
// edit (the merge wizard's pages, or a caller changing the public fields directly), then
// CreateMerge. A caller that only reads a merge's kind or sources stops after SetEventID.
//
// The stored text (CreateXML writes it, PrepareMerge reads it), one element a line ended by CR LF:
//   <MERGE>
//     <RESULTS id="HEX"> [<FILTER .../>] </RESULTS>      one per source, in item order
//     <COLLECTOR descending= sameforall= duplicate= method= [bestx=]> [<FILTER .../>] </COLLECTOR>
//   </MERGE>
// Source filters by kind: 1 name="points" min max; 2 name="pos" min max; 3 and 5 name="field"
// field="class" (or the other field's word) value0 value1 ...; 4 name="qualified" with the run
// source's own "type", "percentage" ("%f") and "maxpos" parameters copied when written. The
// requirement filter: name="qualified" type="bestlaptime" | "bestlaptime_topx" (topx) | "laps" |
// "lapsdown" with "percentage" as typed, "minlaptime" with "laptime" (h:mm:ss.mmm), "minlaps"
// with "laps"; or name="pos" min="1" max=(not qualified from - 1); always keep_not_qualified.
// The reader also takes the run settings' spellings "minbestlaptime" with microseconds in "time"
// and "minlaps" with the count in "minlaps", as the server's merge filter does.
//
// Bad input: a text that does not parse or has no "MERGE" root leaves the definition as it was;
// numbers that do not parse read 0; words that match nothing leave the field unchanged; sources
// past the 51st are not read (the server still reads them).
//
// Errors travel as CQRVException* with "CMergeInfo::<operation>()" in the trace.
//
// Ownership: the definition owns its items; the client is not owned and must outlive every call
// that uses it (SetEventID, CreateXML, CreateMerge). Threads: the console's user-interface thread
// (the client's); no locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CModifyMerge;
class CRMComm;
class CXmlDocument;

// One source of a merge: a run (id bit 30) or a merge (bit 29) with an optional filter.
class CMergeItem {
public:
    // Filter kinds.
    static constexpr int kFilterNone = 0;
    static constexpr int kFilterPoints = 1;     // merged points within min..max
    static constexpr int kFilterPosition = 2;   // source position within min..max
    static constexpr int kFilterClass = 3;      // class is one of the values
    static constexpr int kFilterQualified = 4;  // qualified in the source run
    static constexpr int kFilterField = 5;      // another competitor field is one of the values

    explicit CMergeItem(DWORD id) : m_id(id) {}

    DWORD m_id;
    int m_filter = kFilterNone;
    int m_min = 1;
    int m_max = 20;
    // 1 exactly when the filter is kind 4; kept by the item page and the reader.
    int m_qualified = 0;
    // The competitor field word of kinds 3 ("class") and 5 (an identifier word, "firstname" ...).
    std::string m_field;
    // The accepted values of kinds 3 and 5, in order; an empty value would end the list when read.
    std::vector<std::string> m_values;
};

class CMergeInfo {
public:
    // A definition holds at most this many sources.
    static constexpr int kMaxMergeItems = 51;

    // Merge kinds (the record's type byte).
    static constexpr int kSortPractice = 1;  // ranked by best lap times
    static constexpr int kSortRace = 2;      // ranked by laps
    static constexpr int kSortPoints = 3;    // ranked by points

    // Identifier keys (how the server recognises one competitor in several sources).
    static constexpr int kIdentifierRegistration = 0;
    static constexpr int kIdentifierNumberClass = 5;
    static constexpr int kIdentifierAdditional1 = 7;  // 7..14: additional value 1..8
    static constexpr int kIdentifierDriverRegistration = 15;

    // Calculation keys.
    static constexpr int kCalculateMin = 0;
    static constexpr int kCalculateMax = 1;
    static constexpr int kCalculateAverage = 2;
    static constexpr int kCalculateSum = 3;

    // Requirement kinds and the fields each uses (every kind but 0 also uses keep not qualified).
    static constexpr int kRequireNone = 0;
    static constexpr int kRequireBestLapPercent = 1;      // requirement value
    static constexpr int kRequireBestLapTopXPercent = 2;  // requirement value, top x
    static constexpr int kRequireMinimumLapTime = 3;      // minimum lap time
    static constexpr int kRequireLapsPercentUp = 4;       // requirement value
    static constexpr int kRequireLapsPercentDown = 5;     // requirement value
    static constexpr int kRequireMinimumLaps = 6;         // minimum laps
    static constexpr int kRequirePosition = 7;            // not qualified from

    // The defaults below, the empty item list and both word tables.
    CMergeInfo();
    // Deletes every item.
    ~CMergeInfo();
    CMergeInfo(const CMergeInfo&) = delete;
    CMergeInfo& operator=(const CMergeInfo&) = delete;

    // Keeps the client (not owned).
    void Initialize(CRMComm* client);
    // Sets both ids. For QRV_NO_ID (a new merge) the name becomes the translation of
    // "lgLabel_New_Merge" and the kind 1. For a merge in the client's mirror: its name, its type
    // byte as the kind, its stored text read by PrepareMerge, and last its own event id. A merge
    // the mirror lacks leaves the definition at its defaults, bound to that id (CreateMerge then
    // does nothing).
    void SetEventID(DWORD mergeID, DWORD eventID);

    void SetName(const std::string& name) { m_name = name; }
    std::string GetName() const { return m_name; }
    void SetSortType(int type) { m_sortType = type; }
    void SetDescending(int descending) { m_descending = descending; }
    void SetDuplicate(int key) { m_duplicate = key; }
    void SetCalculateType(int key) { m_calculateType = key; }
    void SetBestOutOf(int count) { m_bestOutOf = count; }
    void SetSameForAll(int same) { m_sameForAll = same; }
    std::string GetRequirementValue() const { return m_requirementValue; }
    void SetRequirementValue(const std::string& value) { m_requirementValue = value; }

    // The item with this id; otherwise a new item appended with the defaults, or null when the
    // definition already holds kMaxMergeItems (the refusal is silent).
    CMergeItem* AddMergeItem(DWORD id);
    // Deletes the first item with this id, keeping the others' order; an absent id does nothing.
    void RemoveMergeItem(DWORD id);
    int MergeItemGetCount() const { return static_cast<int>(m_items.size()); }
    // The item at a zero-based index; an index outside the list throws.
    CMergeItem* MergeItemGetAt(int index) const;
    void ClearMergeItems();

    // Stores the definition as a merge record with one synchronisation: a new merge of the event
    // (merge id QRV_NO_ID; the id is not updated, so a second call makes a second merge) or an
    // editable copy of the mirrored merge. Name, type byte (low byte of the kind), "XML", bit 0x04
    // cleared, bit 0x02 set when `calculate` else cleared; other flag bits stay. Without a client
    // or an editable merge nothing is queued or sent.
    void CreateMerge(bool calculate);

    // The whole definition text. `merge` is the record being stored; its contents are not read.
    std::string CreateXML(const CModifyMerge* merge) const;
    // The "id" of the "RESULTS" element at the document's current position and its "FILTER".
    void CreateXML(CXmlDocument& document, const CMergeItem& item) const;
    // Appends "COLLECTOR" with its attributes and the requirement's "FILTER".
    void CreateCollectorXML(CXmlDocument& document) const;
    // Reads a stored text into a definition that holds its defaults: items, collector options and
    // requirement. See the top of this file for what bad input does.
    void PrepareMerge(const std::string& text);

    // The word of a key of either table; empty for a key without one.
    static std::string WordOf(const std::map<int, std::string>& table, int key);

    // ---- the definition: read and written directly by the wizard pages and other features ----
    CRMComm* m_client = nullptr;
    DWORD m_eventId = QRV_NO_ID;
    // QRV_NO_ID: a new merge.
    DWORD m_mergeId = QRV_NO_ID;
    std::string m_name;
    int m_sortType = kSortPractice;
    // 1 reverses the ranking of the kind.
    int m_descending = 0;
    // Key of m_identifierWords.
    int m_duplicate = kIdentifierNumberClass;
    // Key of m_calculationWords.
    int m_calculateType = kCalculateMin;
    // Set by the finish page when the operator asks to define another merge.
    int m_startNewWizard = 0;
    // 1 when the item page applies one filter to every source; stored, not used by the server.
    int m_sameForAll = 0;
    // Best results of each competitor that count (average and sum only); -1 for not set.
    int m_bestOutOf = -1;
    int m_requirement = kRequireNone;
    // The percentage of kinds 1, 2, 4 and 5 exactly as typed ("107").
    std::string m_requirementValue;
    int m_notQualifiedFrom = 0;
    int m_topX = 0;
    QRVTIME m_minimumLapTime = 0;
    int m_minimumLaps = 0;
    // 1 keeps the competitors that fail the requirement, marked not qualified; 0 removes them.
    int m_keepNotQualified = 1;
    // Key to word: 0 "registration" ... 5 "noclass", 6 "name", 7-14 "additional1"-"additional8",
    // 15 "driverregistration".
    std::map<int, std::string> m_identifierWords;
    // Key to word: 0 "min", 1 "max", 2 "avg", 3 "sum".
    std::map<int, std::string> m_calculationWords;
    // The sources in the order they were added; owned.
    std::vector<std::unique_ptr<CMergeItem>> m_items;

private:
    void FillOptionsMap();
    // The source "FILTER" child of the current "RESULTS" element, read into `item`.
    void ReadItemFilter(CXmlDocument& document, CMergeItem& item) const;
    // The requirement "FILTER" child of "COLLECTOR".
    void ReadRequirement(CXmlDocument& document);
};
