#pragma once
// What the merge wizard's item page decides, apart from its window: the list of events to choose
// from, which sources an addition brings, the current source whose filter the filter controls
// show, what those controls show for it, and how the filter is written back.
//
// Sources are kept by record id only: every question about a source looks its run or merge up in
// the client's mirror anew, so a source deleted elsewhere shows as gone rather than as a stale
// object, and renamed sources show their new names.
//
// Ownership: the definition and the client are lent by the wizard and outlive the choices.
// Threads: the user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "console/merges/model/MergeInfo.h"

class CRMComm;

// The kind of a source id: the highest kind bit decides (events bit 31, runs bit 30, merges 29).
constexpr bool IsRunSourceID(DWORD id) {
    return (id & 0x80000000u) == 0 && (id & 0x40000000u) != 0;
}
constexpr bool IsMergeSourceID(DWORD id) {
    return (id & 0xC0000000u) == 0 && (id & 0x20000000u) != 0;
}

// The filter list's entries in list order, with the kind each stores and the source list's word
// for it.
struct SMergeFilterEntry {
    const char* key;
    int kind;
    const char* columnKey;
};
const std::vector<SMergeFilterEntry>& MergeFilterEntries();
// The source list's word for a filter kind; "lgLabel_None" for a kind without an entry.
const char* MergeFilterColumnKey(int kind);

// One line of the event list: a year line (data -1) or an event (data its id).
struct SMergeEventLine {
    std::string text;
    int indent = 0;
    long long data = -1;
};
// The top-level events of the client that are not hidden and not the competitor database, newest
// first (equal dates by name, then id), each year under a line of its own. `longDate` writes a
// record date in the locale's long form.
std::vector<SMergeEventLine> MergeEventLines(CRMComm& client,
                                             const std::function<std::string(DWORD)>& longDate);
// The top-level event of `eventId`: parents followed until an event has none or is unknown.
DWORD MergeTopLevelEvent(CRMComm& client, DWORD eventId);

// What the filter controls show for the current source.
struct SMergeFilterView {
    // The kind shown (0 without a current source); the filter list selects its entry.
    int kind = CMergeItem::kFilterNone;
    // The two value edits with their labels and spin buttons (position and points).
    bool rangeShown = false;
    const char* firstLabelKey = "";
    const char* secondLabelKey = "";
    int first = 0;
    int second = 0;
    // The class tree: every class name of the targets, sorted, and whether it is ticked.
    bool classesShown = false;
    std::vector<std::string> classes;
    std::vector<bool> ticked;
};

// One entry of the source list, as it shows now.
struct SMergeSourceRow {
    DWORD id = QRV_NO_ID;
    // False when the run or merge is no longer in the mirror.
    bool found = false;
    bool isMerge = false;
    // "<run> - <group>" or "<merge> - <event>".
    std::string name;
    // For the picture: the record's flags and, for a run, its kind.
    WORD flags = 0;
    BYTE runType = 0;
    const char* filterKey = "lgLabel_None";
};

class CMergeSourceChoices {
public:
    CMergeSourceChoices(CMergeInfo& info, CRMComm* client) : m_info(info), m_client(client) {}

    // ---- the sources ----
    int Count() const { return m_info.MergeItemGetCount(); }
    SMergeSourceRow Row(int index) const;
    // The tree's selection added: a run or a merge (by the kind bits of its id), or the runs of a
    // group or event that are not hidden, in the client's run order (its merges are not added).
    // Ids already present and sources past the limit are skipped. Best out of then follows the
    // number of sources. False when nothing was selected (QRV_NO_ID).
    bool Add(DWORD selectedId);
    // Removes the source at `index`, clearing the current source when it is that one. The entry
    // to select afterwards: 0 while sources remain, else -1. Best out of is kept.
    int Remove(int index);

    // ---- the filter controls ----
    // The list's selection (-1 for none) and the same-filter box: the selected source becomes the
    // current one; without a selection but with the box ticked, the first source does; otherwise
    // the current source stays.
    void SelectSource(int selectedIndex, bool sameForAll);
    void ClearCurrent() { m_current = QRV_NO_ID; }
    // The current source's index, -1 without one.
    int CurrentIndex() const;
    // The filter list is enabled while there is a current source or one filter serves all.
    bool FilterEnabled(bool sameForAll) const { return CurrentIndex() >= 0 || sameForAll; }
    SMergeFilterView FilterView(bool sameForAll) const;

    // The filter controls written back: to every source when `sameForAll`, else to the current
    // one; nothing without either. `kindOnly` stores just the kind (the values stay until an edit
    // changes). Values: the two numbers for position and points (text that is no number reads 0),
    // the ticked classes for the class filter; qualified follows the kind.
    void SaveFilter(bool sameForAll, int kind, bool kindOnly, const std::string& first = std::string(),
                    const std::string& second = std::string(),
                    const std::vector<std::string>& tickedClasses = {});

private:
    CMergeItem* Current() const;
    std::vector<CMergeItem*> Targets(bool sameForAll) const;
    std::vector<std::string> ClassNames(bool sameForAll) const;

    CMergeInfo& m_info;
    CRMComm* m_client;
    DWORD m_current = QRV_NO_ID;
};
