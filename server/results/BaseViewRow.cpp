/*
 * Builds the wire form of a view row cell by cell and supplies the texts that go into some cells.
 * The C++ type of an AddData argument selects the overload, and the overload selects the kind of
 * cell that ViewCell writes into m_cells. Cells carry no column number here, so the order of the
 * calls alone decides which column a value lands in. A refresh therefore runs ResetRow, then the
 * appends, and ViewRowToMessage later copies the finished block behind the row head. Status texts
 * pass through a per-thread store of translations, because they are needed again on each refresh.
 */
#include "server/results/BaseViewRow.h"

#include <cmath>
#include <ctime>
#include <locale>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/ViewWire.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// Keeps the low 29 bits for the label: 0xE0000005 becomes 5. The transponder cell of AddCompetitor
// gets the numbers unmasked.
constexpr DWORD kTransponderMask = 0x1FFFFFFF;
constexpr size_t kTimeTextMaximum = 127;

// The additional competitor fields that name the frequency: field 9 says which of 6, 7 and 8
// holds it.
constexpr int kFrequencyChoiceField = 9;
constexpr int kFrequencyFirstField = 6;

// Looks for the digits 1, 2 and 3 anywhere in the choice text, not for an exact match. The lowest
// digit present wins: "2" reads field 7, and "32" also reads field 7 because 2 is tested before 3.
std::string FrequencyOf(const CBaseCompetitor& competitor) {
    const std::string choice = competitor.GetAdditionalField(kFrequencyChoiceField);
    for (int i = 0; i < 3; ++i)
        if (choice.find(static_cast<char>('1' + i)) != std::string::npos)
            return competitor.GetAdditionalField(kFrequencyFirstField + i);
    // Without one of the digits, an empty choice included, the frequency is an empty text.
    return {};
}

// The label of a competitor without a car registration: its first transponder's code.
std::string PlaceholderLabel(const CBaseCompetitor& competitor) {
    // Must come before the read of transponder 0, which needs at least one entry.
    if (competitor.GetTransponderCount() == 0)
        return "--- 0 ---";
    return "--- " + TransponderToString(competitor.GetTransponder(0) & kTransponderMask) + " ---";
}

}  // namespace

CBaseViewRow::CBaseViewRow(DWORD rowId) : m_rowId(rowId) {}

CBaseViewRow::~CBaseViewRow() = default;

void CBaseViewRow::AddData(DWORD value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteDWord(m_cells, value, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(DWORD)")
}

void CBaseViewRow::AddData(int value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteInteger(m_cells, value, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(int)")
}

void CBaseViewRow::AddData(double value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteDouble(m_cells, value, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(double)")
}

// INT64 means a time here, not a large integer: this overload writes a time cell. A caller with a
// time in a narrower type has to cast it to INT64 to get here.
void CBaseViewRow::AddData(INT64 value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteTime(m_cells, value, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(INT64)")
}

void CBaseViewRow::AddData(const std::string& value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteText(m_cells, value, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(char)")
}

// A null pointer becomes an empty text cell instead of no cell, so the cells after it stay under
// their own columns.
void CBaseViewRow::AddData(const char* value, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteText(m_cells, value != nullptr ? std::string(value) : std::string(), flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(char)")
}

void CBaseViewRow::AddTransponders(const std::vector<DWORD>& numbers, BYTE flags) {
    QRV_TRY {
        ViewCell::WriteTransponders(m_cells, numbers, flags);
    }
    QRV_CATCH("CBaseViewRow::AddData(int)")
}

// Only the cells go; row id, group id and mark survive, so a refreshed row keeps its identity and
// its mark.
void CBaseViewRow::ResetRow() {
    QRV_TRY {
        m_cells.Reset();
    }
    QRV_CATCH("CBaseViewRow::ResetRow()")
}

// The head is written even for a row without cells; only the copy of the cell block is skipped
// when its length is 0.
void CBaseViewRow::ViewRowToMessage(CKXBuffer& message) const {
    QRV_TRY {
        ViewRowHeadToMessage(message, m_rowId, m_groupId, m_mark);
        if (GetLength() > 0)
            message.WriteBytes(m_cells.GetData(), GetLength());
    }
    QRV_CATCH("CBaseViewRow::ViewRowToMessage()")
}

// The number of cells must equal the number of columns made for the same arguments. It is 4 for
// number and names, 1 for the class, 6 more if extended, one per custom field, and 4 at the end:
// extended with 2 custom fields gives 17. The transponder argument only affects the combined name,
// so it has no effect on a competitor without a car registration.
void CBaseViewRow::AddCompetitor(const CBaseCompetitor& competitor, int extended, DWORD transponder,
                                 int customFields) {
    QRV_TRY {
        if (!competitor.GetCarRegistration().empty()) {
            AddData(competitor.GetNumber());
            AddData(competitor.GetFirstName());
            AddData(competitor.GetLastName());
            AddData(competitor.GetCombinedName(transponder));
        } else {
            // This branch also adds exactly four cells, keeping the class and all later cells in
            // the same columns as for a registered competitor. The label stands in for both the
            // last name and the combined name.
            const std::string label = PlaceholderLabel(competitor);
            AddData("----");
            AddData("--");
            AddData(label);
            AddData(label);
        }
        AddData(competitor.GetClass());
        if (extended != 0) {
            // Points travel as text, so the receiver gets the wording of PointsToString and not a
            // number cell.
            AddData(PointsToString(competitor.GetPoints()));
            AddData(competitor.GetComment());
            AddData(static_cast<DWORD>(competitor.GetStartPosition()));
            // Only bit 0 of the flags is shown, as 0 or 1. The cast picks the DWORD overload,
            // which decides the kind of the cell.
            AddData(static_cast<DWORD>(competitor.GetFlags() & 0x01));
            // Form 0 asks for the long text, in which an active competitor is named too; the short
            // form would leave that cell blank.
            AddData(StatusToString(competitor.GetStatus(), 0));
            // The cast selects the time overload.
            AddData(static_cast<INT64>(competitor.GetMinimumLapTime()));
        }
        for (int i = 0; i < customFields; ++i)
            AddData(competitor.GetAdditionalField(i));
        AddData(competitor.GetCarRegistration());
        AddData(competitor.GetDriverRegistration());
        AddData(FrequencyOf(competitor));
        std::vector<DWORD> transponders;
        transponders.reserve(static_cast<size_t>(competitor.GetTransponderCount()));
        for (int i = 0; i < competitor.GetTransponderCount(); ++i)
            transponders.push_back(competitor.GetTransponder(i));
        AddTransponders(transponders);
    }
    QRV_CATCH("CBaseViewRow::AddCompetitor()")
}

// ---- texts ----

std::string CBaseViewRow::DoubleToString(double value) {
    return fmt::sprintf("%0.3f", value);
}

// The colour is an index into the key table, so the order of the keys is fixed by the colour
// values: 0 gives the warmup text, 4 the red one. Values from 5 up fail the bound check and give
// the unknown text.
std::string CBaseViewRow::FlagColorToString(BYTE color) {
    static constexpr const char* kKeys[] = {"lgLabel_Warmup_Flag", "lgLabel_Green_Flag",
                                            "lgLabel_Yellow_Flag", "lgLabel_YellowNC_Flag",
                                            "lgLabel_Red_Flag"};
    return CProgramContext::Translate(color < std::size(kKeys) ? kKeys[color] : "lgText_Unknown");
}

// Works like FlagColorToString with four keys: kind 2 gives the finish text, kinds from 4 up the
// unknown text.
std::string CBaseViewRow::FlagKindToString(BYTE kind) {
    static constexpr const char* kKeys[] = {"lgLabel_Normal_Flag", "lgLabel_White_Flag",
                                            "lgLabel_Finish_Flag", "lgLabel_Extra_Flag"};
    return CProgramContext::Translate(kind < std::size(kKeys) ? kKeys[kind] : "lgText_Unknown");
}

std::string CBaseViewRow::PointsToString(double points) {
    // Both thresholds are exclusive: 12.5 gives "12.5", while 0.0001 itself falls through to the
    // last return.
    if (points > 0.0001)
        return fmt::sprintf("%g", points);
    if (points < -0.0001)
        return "-" + fmt::sprintf("%g", -points);
    if (points == 0.0)
        return "0";
    // Reached by values such as 0.00005, and by NaN, for which all three comparisons are false.
    return "--";
}

namespace {

// Translate(key) for a text without arguments refilled into a row after every passing: looked up
// once a thread until the package or its texts change.
std::string TranslateKept(const char* key) {
    // The package is part of the test for whether kept texts are still valid, so it is fetched on
    // each call.
    const CPackage* package = CProgramContext::GetPackage();
    // Without a package there is no generation to compare, so nothing is kept and the text is
    // looked up directly.
    if (package == nullptr)
        return CProgramContext::Translate(key);
    // The transparent hash, together with std::equal_to<>, lets find take a string_view, so a hit
    // builds no std::string for the key.
    struct SHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct SKept {
        const CPackage* package = nullptr;
        unsigned long generation = 0;
        std::unordered_map<std::string, std::string, SHash, std::equal_to<>> texts;
    };
    // One store per thread means the map needs no lock; the price is that each thread looks a text
    // up for itself once.
    thread_local SKept kept;
    // Read before the texts: a change meanwhile makes the next call look them up again.
    const unsigned long generation = package->GetLanguageGeneration();
    // Either difference drops all texts at once. The package pointer alone would not do, since the
    // texts can change within the same package.
    if (kept.package != package || kept.generation != generation) {
        kept.texts.clear();
        kept.package = package;
        kept.generation = generation;
    }
    if (auto found = kept.texts.find(std::string_view(key)); found != kept.texts.end())
        return found->second;
    std::string text = CProgramContext::Translate(key);
    // Stored only after Translate has returned, and as a copy, so the caller's text does not
    // depend on a later clear of the map.
    kept.texts.emplace(key, text);
    return text;
}

}  // namespace

// The short form differs for active, past champion and provisional only; the DNF, DQ and DNS texts
// are the same in both. A status that matches neither a case nor the provisional range gives an
// empty text.
std::string CBaseViewRow::StatusToString(BYTE status, BYTE shortForm) {
    const bool isShort = shortForm != 0;
    switch (status) {
        case kCompetitorActive:
            return isShort ? std::string() : TranslateKept("lgLabel_Active");
        case kCompetitorDnfNo:
        case kCompetitorDnfYes:
            return TranslateKept("lgLabel_DNF");
        case kCompetitorDqNo:
        case kCompetitorDqYes:
            return TranslateKept("lgLabel_DQ");
        case kCompetitorDns:
            return TranslateKept("lgLabel_DNS");
        case kCompetitorPastChampion:
            return TranslateKept(isShort ? "lgLabel_ShortPastChampion" : "lgLabel_PastChampion");
        default:
            break;
    }
    // The provisional states form a range that ends just below kCompetitorPastChampion. Their
    // number counts from 1: the first state gives 1, and the state two above it gives 3.
    if (status >= kCompetitorProvisionalFirst && status < kCompetitorPastChampion)
        return TranslateKept(isShort ? "lgLabel_ShortProvisional" : "lgLabel_Provisional") +
               fmt::format("{}", status - (kCompetitorProvisionalFirst - 1));
    return {};
}

// If the time cannot be broken down, a zeroed std::tm is formatted instead, so the clock part
// reads 00:00:00. The clock text takes 8 characters and a terminator, which fits the 16-byte
// buffer.
std::string CBaseViewRow::CurrentTimeToString() {
    QRV_TRY {
        const std::tm parts = recordtime::BreakDown(GetTimeOfDay()).value_or(std::tm{});
        // In the language of the texts around it, not in the desktop's when that speaks another,
        // and in the date form the consoles show dates in: the locale's full form ("%c") spells
        // weekday and month as words ("Di 29 Dez 2026") where a German reader expects 29.12.2026.
        char clock[16] = {};
        std::strftime(clock, sizeof clock, "%H:%M:%S", &parts);
        std::string result = languagelocale::FormatShortDate(parts) + " " + clock;
        if (result.size() > kTimeTextMaximum)
            result.resize(kTimeTextMaximum);
        return result;
    }
    QRV_CATCH("CBaseViewRow::CurrentTimeToString()")
}
