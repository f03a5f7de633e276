#pragma once
// What the merge wizard's qualification requirement page and its finish page decide, apart from
// their windows: the identifier and requirement lists, which boxes show with which labels, the
// last values the operator typed (kept in the console's profile by the window), and what Next
// writes into the definition; the finish page's proposal to calculate at once.
//
// Ownership: the definition and the client are lent by the wizard. Threads: the user-interface
// thread.
#include <string>
#include <vector>

#include "console/merges/model/MergeInfo.h"

class CRMComm;

// An entry of a drop-down list: its text (a language key, or a field's own name) and item data.
struct SMergeListEntry {
    std::string text;
    int data = 0;
};

// The identifiers in list order: the fixed keys, then the competitors' additional fields (at
// most eight, by their names). The number (key 3) is not offered.
std::vector<SMergeListEntry> MergeIdentifierEntries(CRMComm* client);
// The requirements a merge of this sort type offers, in list order.
std::vector<SMergeListEntry> MergeRequirementEntries(int sortType);
// The label key of the value box for a requirement kind; empty for a kind without a box.
const char* MergeRequirementValueLabel(int kind);

// Where the page keeps the last values typed (the console's profile, section "Merge").
class CMergeValueStore {
public:
    virtual std::string Read(const char* key, const char* defaultValue) = 0;
    virtual void Write(const char* key, const std::string& value) = 0;

protected:
    ~CMergeValueStore() = default;
};

class CMergeRequirementChoices {
public:
    // The identifier list, filled once.
    void SetIdentifiers(std::vector<SMergeListEntry> entries) { m_identifiers = std::move(entries); }
    // Each time the page shows: the requirement list for the sort type, the boxes, the selections
    // and the check box from the definition; the best-out-of box from the number of sources.
    void Show(const CMergeInfo& info);
    // The operator chose a requirement: its boxes come from the store (with their defaults).
    void SelectRequirement(int index, CMergeValueStore& store);

    void SelectIdentifier(int index) { m_identifierIndex = index; }
    void SetValue(const std::string& text) { m_value = text; }
    void SetTopX(const std::string& text) { m_topX = text; }
    void SetDropNotQualified(bool drop) { m_dropNotQualified = drop; }
    void SetBestOutOf(const std::string& text) { m_bestOutOf = text; }

    // Writes into the definition and the store; false (nothing more written) while the
    // identifier or the requirement has no selection, or a shown box holds no number (see
    // FindUnreadableNumber). The percentage is kept as typed: the server reads a point or a comma.
    bool Next(CMergeInfo& info, CMergeValueStore& store) const;
    // The first shown box whose text cannot be taken, with the key of its label: the percentage
    // read with a point or the user's decimal separator, top x, the position and best out of as
    // whole numbers; a blank box counts 0. False when every shown box can be taken as it stands.
    bool FindUnreadableNumber(const char*& labelKey, std::string& typed) const;

    const std::vector<SMergeListEntry>& Identifiers() const { return m_identifiers; }
    const std::vector<SMergeListEntry>& Requirements() const { return m_requirements; }
    int IdentifierIndex() const { return m_identifierIndex; }
    int RequirementIndex() const { return m_requirementIndex; }
    int Kind() const;
    const std::string& Value() const { return m_value; }
    const std::string& TopX() const { return m_topX; }
    bool DropNotQualified() const { return m_dropNotQualified; }
    const std::string& BestOutOf() const { return m_bestOutOf; }
    bool ValueShown() const { return m_requirementIndex >= 1; }
    bool TopXShown() const { return Kind() == CMergeInfo::kRequireBestLapTopXPercent; }
    bool DropEnabled() const { return m_requirementIndex > 0; }
    // Average and sum count a competitor's best results only.
    bool BestOutOfShown() const { return m_bestShown; }
    int SourceCount() const { return m_sources; }

private:
    std::vector<SMergeListEntry> m_identifiers;
    std::vector<SMergeListEntry> m_requirements;
    int m_identifierIndex = -1;
    int m_requirementIndex = -1;
    std::string m_value;
    std::string m_topX;
    bool m_dropNotQualified = false;
    std::string m_bestOutOf;
    bool m_bestShown = false;
    int m_sources = 0;
};

// The finish page's proposal: calculate at once when every source still in the mirror holds a
// result (a run with results, a calculated merge); sources gone since do not count.
bool MergeProposeCalculation(const CMergeInfo& info, CRMComm* client);
