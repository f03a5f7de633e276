/*
 * Builds the choice lists for a merge's identifier and qualification requirement, and moves those
 * choices between a CMergeInfo and the text fields behind an edit page. Show copies the definition
 * into the fields, SelectRequirement refills them from the stored last-typed values when the
 * operator picks another kind, and Next checks them before copying them back. The requirement list
 * depends on the sort type, so a selected index has meaning only against the list Show built last;
 * Kind turns it into a requirement key. A separate function decides from the flags of the sources
 * whether calculating the merge should be proposed.
 */
#include "console/merges/model/MergeRequirementChoices.h"

#include "console/merges/model/MergeSourceChoices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/RMComm.h"
#include "datamodel/BaseField.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr int kCompetitorFieldList = 3;
// Additional identifiers take keys 7 to 14. A ninth would get key 15, which already means driver
// registration.
constexpr int kMaxAdditionalIdentifiers = 8;

// The last values typed, by requirement kind, with the values a console that has none starts from.
constexpr const char* kKeyBestLap = "BestLaptime";
constexpr const char* kKeyBestLapTop = "BestLaptimeTop";
constexpr const char* kKeyBestLapTopX = "BestLaptimeTopX";
constexpr const char* kKeyLaps = "Laps";
constexpr const char* kKeyPosition = "Position";

// Compares text, since the name is a std::string, so the result does not depend on which pointer
// is passed. A key not tested here, including the position key, gets "30".
const char* DefaultOf(const char* key) {
    const std::string name = key;
    if (name == kKeyBestLap || name == kKeyBestLapTop)
        return "107";
    if (name == kKeyBestLapTopX)
        return "3";
    if (name == kKeyLaps)
        return "50";
    return "30";
}

std::string Stored(CMergeValueStore& store, const char* key) {
    return store.Read(key, DefaultOf(key));
}

// Reads leading digits only and gives 0 for blank text: "107.5" becomes 107. FindUnreadableNumber
// goes first in Next, so text it refuses does not get this far.
int Number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// Labels are translation keys for the fixed entries and the field's own name for the additional
// ones. Without a client only the fixed entries are returned. Key 3 is not offered, so a
// definition holding it finds no match in Show.
std::vector<SMergeListEntry> MergeIdentifierEntries(CRMComm* client) {
    QRV_TRY {
        std::vector<SMergeListEntry> entries = {
            {"lgCombo_GroupCarRegistration", CMergeInfo::kIdentifierRegistration},
            {"lgCombo_GroupDriverRegistration", CMergeInfo::kIdentifierDriverRegistration},
            {"lgCombo_GroupCarClass", CMergeInfo::kIdentifierNumberClass},
            {"lgCombo_GroupClass", 4},
            {"lgCombo_Name", 6},
            {"lgCombo_GroupFirstName", 1},
            {"lgCombo_GroupLastName", 2},
        };
        if (client != nullptr) {
            const int fields =
                std::min(client->FieldGetCount(kCompetitorFieldList), kMaxAdditionalIdentifiers);
            for (int i = 0; i < fields; ++i) {
                // A null field still gets an entry, with an empty name. With three fields the
                // added keys are 7, 8 and 9.
                const CBaseField* field = client->FieldGetHead(kCompetitorFieldList, i);
                entries.push_back({field != nullptr ? field->GetName() : std::string(),
                                   CMergeInfo::kIdentifierAdditional1 + i});
            }
        }
        return entries;
    }
    QRV_CATCH("MergeIdentifierEntries()")
}

// The same index means different kinds for different sort types: index 1 is the best lap
// percentage for practice, the upward lap percentage for a race and the position for points.
// Callers must therefore compare the data, not the index.
std::vector<SMergeListEntry> MergeRequirementEntries(int sortType) {
    std::vector<SMergeListEntry> entries = {{"lgCombo_QualifiedNone", CMergeInfo::kRequireNone}};
    if (sortType == CMergeInfo::kSortPractice) {
        entries.push_back({"lgCombo_QualifiedBestTimePerc", CMergeInfo::kRequireBestLapPercent});
        entries.push_back({"lgCombo_QualifiedOnAverageBestTimePerc", CMergeInfo::kRequireBestLapTopXPercent});
    } else if (sortType == CMergeInfo::kSortRace) {
        entries.push_back({"lgCombo_QualifiedLapPercUp", CMergeInfo::kRequireLapsPercentUp});
        entries.push_back({"lgCombo_QualifiedLapPercDown", CMergeInfo::kRequireLapsPercentDown});
    }
    entries.push_back({"lgCombo_QualifiedOnPosition", CMergeInfo::kRequirePosition});
    return entries;
}

const char* MergeRequirementValueLabel(int kind) {
    switch (kind) {
        case CMergeInfo::kRequireBestLapPercent:
            return "lgLabel_Perc_BestTm";
        case CMergeInfo::kRequireBestLapTopXPercent:
            return "lgLabel_Perc_BestTmTop";
        case CMergeInfo::kRequireLapsPercentUp:
        case CMergeInfo::kRequireLapsPercentDown:
            return "lgLabel_Perc_BestLaps";
        case CMergeInfo::kRequirePosition:
            return "lgLabel_Not_Qualified_From";
        default:
            return "";
    }
}

// Gives -1 when nothing valid is selected, which stays distinct from kRequireNone (0), a real
// choice.
int CMergeRequirementChoices::Kind() const {
    if (m_requirementIndex < 0 || m_requirementIndex >= static_cast<int>(m_requirements.size()))
        return -1;
    return m_requirements[static_cast<size_t>(m_requirementIndex)].data;
}

void CMergeRequirementChoices::Show(const CMergeInfo& info) {
    // An identifier the list does not offer (the number, a field that does not exist) leaves the
    // selection as it was.
    for (size_t i = 0; i < m_identifiers.size(); ++i)
        if (m_identifiers[i].data == info.m_duplicate)
            m_identifierIndex = static_cast<int>(i);
    // Rebuilt before the kind is looked up, because both the offered kinds and their indexes
    // follow the sort type.
    m_requirements = MergeRequirementEntries(info.m_sortType);
    m_requirementIndex = -1;
    int kind = info.m_requirement;
    switch (kind) {
        case CMergeInfo::kRequireBestLapPercent:
        case CMergeInfo::kRequireLapsPercentUp:
        case CMergeInfo::kRequireLapsPercentDown:
            m_value = info.m_requirementValue;
            break;
        case CMergeInfo::kRequireBestLapTopXPercent:
            m_value = info.m_requirementValue;
            m_topX = std::to_string(info.m_topX);
            break;
        case CMergeInfo::kRequirePosition:
            m_value = std::to_string(info.m_notQualifiedFrom);
            break;
        default:
            // Kinds this page cannot edit (minimum lap time, minimum laps) show as none.
            kind = CMergeInfo::kRequireNone;
            break;
    }
    // A kind the sort type does not offer shows no selection: Next waits for a choice.
    for (size_t i = 0; i < m_requirements.size(); ++i)
        if (m_requirements[i].data == kind)
            m_requirementIndex = static_cast<int>(i);
    // The page's flag is the inverse of the definition's; Next turns it back.
    m_dropNotQualified = info.m_keepNotQualified == 0;
    m_sources = info.MergeItemGetCount();
    m_bestShown = info.m_calculateType == CMergeInfo::kCalculateAverage ||
                  info.m_calculateType == CMergeInfo::kCalculateSum;
    if (m_bestShown) {
        // A new merge shows the number of sources whatever count it holds. With four sources, an
        // existing merge holding -1 or 0 shows "4", while one holding 3 shows "3".
        const bool unset = info.m_mergeId == QRV_NO_ID || info.m_bestOutOf == 0 || info.m_bestOutOf == -1;
        m_bestOutOf = std::to_string(unset ? m_sources : info.m_bestOutOf);
    }
}

// Replaces the shown values with the last ones stored for that kind, so it belongs to a choice by
// the operator; Show fills the same fields from the definition instead. Both lap percentage kinds
// share one stored value. Choosing no requirement leaves the texts as they are.
void CMergeRequirementChoices::SelectRequirement(int index, CMergeValueStore& store) {
    m_requirementIndex = index;
    switch (Kind()) {
        case CMergeInfo::kRequireBestLapPercent:
            m_value = Stored(store, kKeyBestLap);
            break;
        case CMergeInfo::kRequireBestLapTopXPercent:
            m_value = Stored(store, kKeyBestLapTop);
            m_topX = Stored(store, kKeyBestLapTopX);
            break;
        case CMergeInfo::kRequireLapsPercentUp:
        case CMergeInfo::kRequireLapsPercentDown:
            m_value = Stored(store, kKeyLaps);
            break;
        case CMergeInfo::kRequirePosition:
            m_value = Stored(store, kKeyPosition);
            break;
        default:
            break;
    }
}

// Returns true at the first number that cannot be read, and sets the label key and typed text only
// then. Only the boxes used by the selected kind are checked, so leftover text from another kind
// does not block the page.
bool CMergeRequirementChoices::FindUnreadableNumber(const char*& labelKey, std::string& typed) const {
    const auto wrong = [&](const char* key, const std::string& text, bool whole) {
        // A blank box is 0, as the server reads it.
        double value = 0;
        // Whole numbers must stay under 2e9 in size, which keeps them within a 32-bit int when
        // Number converts them. "2.5" passes as a percentage but is refused as a top x, position
        // or count.
        if (text.find_first_not_of(" \t") == std::string::npos ||
            (TypedToDouble(text, value) &&
             (!whole || (value == std::floor(value) && std::fabs(value) < 2e9))))
            return false;
        labelKey = key;
        typed = text;
        return true;
    };
    const int kind = Kind();
    switch (kind) {
        case CMergeInfo::kRequireBestLapPercent:
        case CMergeInfo::kRequireLapsPercentUp:
        case CMergeInfo::kRequireLapsPercentDown:
            if (wrong(MergeRequirementValueLabel(kind), m_value, false))
                return true;
            break;
        case CMergeInfo::kRequireBestLapTopXPercent:
            if (wrong(MergeRequirementValueLabel(kind), m_value, false) ||
                wrong("lgLabel_Top_X", m_topX, true))
                return true;
            break;
        case CMergeInfo::kRequirePosition:
            if (wrong(MergeRequirementValueLabel(kind), m_value, true))
                return true;
            break;
        default:
            break;
    }
    // The count is checked last, and even when no requirement is selected, but only while its box
    // is shown.
    return m_bestShown && wrong("lgLabel_Valid_Count_Merge:", m_bestOutOf, true);
}

// Returns false to keep the operator on the page. A missing identifier or an unreadable number is
// refused before the definition or the store is touched.
bool CMergeRequirementChoices::Next(CMergeInfo& info, CMergeValueStore& store) const {
    if (m_identifierIndex < 0 || m_identifierIndex >= static_cast<int>(m_identifiers.size()))
        return false;
    const char* label = nullptr;
    std::string typed;
    if (FindUnreadableNumber(label, typed))
        return false;
    info.SetDuplicate(m_identifiers[static_cast<size_t>(m_identifierIndex)].data);
    // Capped at the number of sources: 10 typed with four sources stores 4. A blank box stores 0,
    // which Show treats as not set.
    if (m_bestShown)
        info.SetBestOutOf(std::min(Number(m_bestOutOf), info.MergeItemGetCount()));
    const int kind = Kind();
    // Reached when Show found no entry for the definition's kind and the operator has not chosen
    // one yet.
    if (kind < 0)
        return false;
    switch (kind) {
        case CMergeInfo::kRequireBestLapPercent:
            info.SetRequirementValue(m_value);
            store.Write(kKeyBestLap, m_value);
            break;
        case CMergeInfo::kRequireBestLapTopXPercent:
            info.SetRequirementValue(m_value);
            store.Write(kKeyBestLapTop, m_value);
            store.Write(kKeyBestLapTopX, m_topX);
            info.m_topX = Number(m_topX);
            break;
        case CMergeInfo::kRequireLapsPercentUp:
        case CMergeInfo::kRequireLapsPercentDown:
            info.SetRequirementValue(m_value);
            store.Write(kKeyLaps, m_value);
            break;
        // Position goes into its own integer field, leaving the percentage text alone. With "30"
        // typed, the stored requirement filter accepts positions 1 to 29.
        case CMergeInfo::kRequirePosition:
            store.Write(kKeyPosition, m_value);
            info.m_notQualifiedFrom = Number(m_value);
            break;
        default:
            break;
    }
    info.m_requirement = kind;
    info.m_keepNotQualified = m_dropNotQualified ? 0 : 1;
    return true;
}

// True unless a source found in the client lacks its flag: the computed mark for a merge, the
// has-data flag for a run. Sources the client does not find are passed over, so an empty list or a
// null client also gives true.
bool MergeProposeCalculation(const CMergeInfo& info, CRMComm* client) {
    QRV_TRY {
        if (client == nullptr)
            return true;
        for (int i = 0; i < info.MergeItemGetCount(); ++i) {
            const DWORD id = info.MergeItemGetAt(i)->m_id;
            if (IsMergeSourceID(id)) {
                const CMerge* merge = client->MergeFind(id);
                if (merge != nullptr && (merge->GetFlags() & kMergeFlagEditorClears) == 0)
                    return false;
            } else if (IsRunSourceID(id)) {
                const CRun* run = client->RunFind(id);
                if (run != nullptr && (run->GetFlags() & kRunFlagHasData) == 0)
                    return false;
            }
        }
        return true;
    }
    QRV_CATCH("MergeProposeCalculation()")
}
