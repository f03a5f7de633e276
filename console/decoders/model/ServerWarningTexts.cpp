/*
 * Compares a warning's whole body with the English text of one listed key after another and
 * rebuilds it from the first that fits. TranslateServerWarning walks the table, MatchWording cuts
 * the body into its variable parts by a recursive search that can backtrack, and Translated turns
 * those parts into typed arguments for the same key. The vector of parts links the steps, so it
 * must be read back with the very wording that cut it. A body that fits no wording gives an empty
 * result. The table is constant, and nothing is kept between calls.
 */
#include "console/decoders/model/ServerWarningTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "common/EnglishTexts.h"
#include "common/ProgramContext.h"
#include "kernel/QRVException.h"

namespace DecoderWizard {

namespace {

// A wording the console knows: the key whose English text it is. A part that must be the English
// text of one of `names` (the server put a translated text there) is told in the console's
// language too; `namedPart` is its index, -1 for none.
struct CKnownWarning {
    const char* key;
    int namedPart = -1;
    // Slots a row leaves out stay null, so they have to be tested before a key is looked up.
    std::array<const char*, 3> names{};
};

// Two port wordings share this key: their second part, index 1, has to be its English text.
constexpr const char* kPortNotOpened = "lgLabel_Unable_to_Open_Decoder_Port";

// The first wording that a body is wins; none is a whole body another one is.
constexpr CKnownWarning kKnownWarnings[] = {
    // A decoder's warnings ("Decoder (number, MAC address): ...").
    {"lgLabel_Decoder_Warning_Id_Changed"},
    {"lgLabel_Decoder_Warning_Firmware_Update"},
    {"lgLabel_Decoder_Warning_Power_Cycle"},
    {"lgLabel_Decoder_Warning_Error"},
    {"lgLabel_Decoder_Warning_Gps_Detached"},
    {"lgLabel_Decoder_Warning_Gps_Sync_Lost"},
    {"lgLabel_Decoder_Warning_Gps_Attached"},
    {"lgLabel_Decoder_Warning_Gps_Sync_Ok"},
    {"lgLabel_Decoder_Warning_Loop_Lost"},
    {"lgLabel_Decoder_Warning_Loop_Ok"},
    {"lgLabel_Decoder_Warning_Connected"},
    {"lgLabel_Decoder_Warning_Lost"},
    {"lgLabel_Decoder_Warning_Renumbered"},
    {"lgLabel_Decoder_Warning_Not_In_Run"},
    {"lgLabel_Decoder_Warning_Key_Not_In_Run"},
    {"lgLabel_Decoder_Warning_Decoder_Timebase"},
    // The time base and the synchronisation.
    {"lgLabel_Decoder_Warning_Timebase"},
    {"lgLabel_Decoder_Warning_Utc_Offset"},
    {"lgLabel_Decoder_Warning_Sync_Reset_Timebase"},
    {"lgLabel_Decoder_Warning_Sync_Reset_Utc"},
    {"lgLabel_Decoder_Warning_Sync_At"},
    {"lgLabel_Decoder_Warning_Clock_Day_Off"},
    {"lgLabel_Decoder_Warning_Clock_Not_Set"},
    {"lgLabel_Decoder_Warning_No_Timebase"},
    // The ports ("Port id [COM n]" or "Port id [TCP/IP port]", then what happened).
    {"lgLabel_Decoder_Warning_Reconnecting"},
    {"lgLabel_Decoder_Warning_Port_Added"},
    {"lgLabel_Decoder_Warning_Port_Opened"},
    {"lgLabel_Decoder_Warning_Port_Closed"},
    {"lgLabel_Decoder_Warning_Port_Refused"},
    {"lgLabel_Decoder_Warning_Port_Dropped_Bytes"},
    {"lgLabel_Decoder_Warning_Port_Dropped_Message"},
    {"lgLabel_Decoder_Warning_Port_Data_Thrown_Away"},
    {"lgLabel_Decoder_Warning_Port_Not_Opened", 1, {kPortNotOpened}},
    {"lgLabel_Decoder_Warning_Port_Not_Opened_Why", 1, {kPortNotOpened}},
    {"lgLabel_Decoder_Warning_Udp_Dropped_Message"},
    {"lgLabel_Decoder_Warning_Udp_Unavailable"},
    // The bounds of the decoder list.
    {"lgLabel_Decoder_Warning_Too_Many_Decoders"},
    {"lgLabel_Decoder_Warning_Too_Many_Network_Decoders"},
    {"lgLabel_Decoder_Warning_Wide_Id"},
    {"lgLabel_Decoder_Warning_Too_Many_Ping_Boxes"},
    {"lgLabel_Decoder_Warning_Too_Many_Waiting"},
    // The held-back passings and their file.
    {"lgLabel_Decoder_Warning_Restore_Unreadable"},
    {"lgLabel_Decoder_Warning_Restore_Not_Plain"},
    {"lgLabel_Decoder_Warning_Restore_Not_Plain_Kept"},
    {"lgLabel_Decoder_Warning_Restore_Too_Short"},
    {"lgLabel_Decoder_Warning_Restore_Version"},
    {"lgLabel_Decoder_Warning_Restore_Cut"},
    {"lgLabel_Decoder_Warning_Restore_Dropped"},
    {"lgLabel_Decoder_Warning_Restore_Dropped_Kept"},
    {"lgLabel_Decoder_Warning_Restore_Held_Back"},
    {"lgLabel_Decoder_Warning_Restore_Manual"},
    {"lgLabel_Decoder_Warning_Restore_No_Data_Manager"},
    {"lgLabel_Decoder_Warning_Restore_Left_Out"},
    {"lgLabel_Decoder_Warning_Restore_Not_Stored"},
    // The server's warnings that it translates itself.
    {"lgMsgGeneral_Listen_Port_Unavailable",
     0,
     {"lgLabel_Service_Scoreboard_Output", "lgLabel_Service_Web_Server", "lgLabel_Service_Time_Service"}},
    {"lgMsgGeneral_Data_Folder_Not_Writable"},
    {"lgMsgGeneral_Data_Folder_Writable_Again"},
    {"lgMsgGeneral_Data_Folder_Write_Failed"},
    {"lgMsgGeneral_Data_Folder_Edit_Refused"},
    {"lgMsgGeneral_Data_Folder_Event_Edit_Refused"},
    {"lgMsgGeneral_Data_Folder_Competitor_Edit_Refused"},
    {"lgMsgGeneral_Data_Folder_Track_Edit_Refused"},
    {"lgMsgGeneral_Data_Folder_Merge_Edit_Refused"},
    {"lgMsgGeneral_Data_Folder_Passing_Edit_Refused"},
    {"lgMsgGeneral_Journal_Damaged"},
    {"lgMsgGeneral_Journal_Other_File"},
    {"lgMsgGeneral_Journal_Unreadable"},
};

// Takes one optional minus and then at least one digit: "-12" and "007" pass, while "", "-", "+5"
// and "1 2" do not.
bool IsWholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Consumes both views from the front and adds one entry to `parts` per %s or %d. On failure
// `parts` is left as it was on entry, which the backtracking relies on. "Port %d [%s]" against
// "Port 12 [COM 3]" gives "12" and "COM 3".
bool MatchFrom(std::string_view wording, std::string_view text, std::vector<std::string>& parts) {
    while (!wording.empty()) {
        if (wording.front() != '%') {
            if (text.empty() || text.front() != wording.front())
                return false;
            wording.remove_prefix(1);
            text.remove_prefix(1);
            continue;
        }
        // A lone percent sign at the end is no conversion, so such a wording matches nothing.
        if (wording.size() < 2)
            return false;
        const char kind = wording[1];
        wording.remove_prefix(2);
        // "%%" stands for one percent sign in the text and yields no part.
        if (kind == '%') {
            if (text.empty() || text.front() != '%')
                return false;
            text.remove_prefix(1);
            continue;
        }
        // Another conversion, or a width as in "%5d", makes the whole wording unmatchable instead
        // of being taken for plain text.
        if (kind != 's' && kind != 'd')
            return false;
        // The shortest part that lets the rest match: a wording's parts stand between fixed words.
        const bool literalNext = !wording.empty() && wording.front() != '%';
        // Starting at 1 keeps a part from being empty. When the wording ends with the conversion,
        // shorter lengths fail on the text left over until the part takes all of it.
        for (size_t length = 1; length <= text.size(); ++length) {
            // Skips lengths after which the next fixed character cannot follow, without a
            // recursive call. The size test comes first because text[length] would otherwise read
            // past the end.
            if (literalNext && (length == text.size() || text[length] != wording.front()))
                continue;
            const std::string_view part = text.substr(0, length);
            if (kind == 'd' && !IsWholeNumber(part))
                continue;
            parts.emplace_back(part);
            // The first fit may be too short: for "%s lost" and "A lost lost" the part "A" leaves
            // " lost" over, so the search goes on to "A lost".
            if (MatchFrom(wording, text.substr(length), parts))
                return true;
            parts.pop_back();
        }
        return false;
    }
    // Text left over means the wording is just the beginning of the body, which is no match.
    return text.empty();
}

// `wording` must be the text that `parts` was cut with, since the walk below takes one part per
// conversion without checking the index. The parts come by value because a named one is
// overwritten.
std::optional<std::string> Translated(const CKnownWarning& known, const char* wording,
                                      std::vector<std::string> parts) {
    std::vector<CTranslationArg> args;
    args.reserve(parts.size());
    size_t index = 0;
    for (const char* at = wording; *at != '\0'; ++at) {
        if (*at != '%' || at[1] == '\0')
            continue;
        ++at;
        if (*at == '%')
            continue;
        std::string& part = parts[index];
        if (static_cast<int>(index) == known.namedPart) {
            // Finds which of the row's keys has this part as its English text; the null test
            // passes over empty slots.
            const char* const* name =
                std::find_if(known.names.begin(), known.names.end(), [&](const char* key) {
                    const char* english = key != nullptr ? FindEnglishText(key) : nullptr;
                    return english != nullptr && part == english;
                });
            // An unknown name rejects the row, although its wording fitted, and the caller goes on
            // to the next one.
            if (name == known.names.end())
                return std::nullopt;
            part = CProgramContext::Translate(*name);
        }
        // The argument's type follows the conversion: "-5" for a %d is passed as the number -5,
        // the same characters for a %s as text.
        if (*at == 'd') {
            long long number = 0;
            std::from_chars(part.data(), part.data() + part.size(), number);
            args.emplace_back(number);
        } else {
            args.emplace_back(part);
        }
        ++index;
    }
    return CProgramContext::TranslateArgs(known.key, args);
}

}  // namespace

bool MatchWording(std::string_view wording, std::string_view text, std::vector<std::string>& parts) {
    // The caller uses one vector for many wordings, so entries from an earlier attempt must go
    // first.
    parts.clear();
    if (MatchFrom(wording, text, parts))
        return true;
    parts.clear();
    return false;
}

std::optional<std::string> TranslateServerWarning(std::string_view body) {
    QRV_TRY {
        std::vector<std::string> parts;
        for (const CKnownWarning& known : kKnownWarnings) {
            // A key without a built-in English text cannot be recognised and is passed over; the
            // null test below has to come before the match.
            const char* wording = FindEnglishText(known.key);
            if (wording == nullptr || !MatchWording(wording, body, parts))
                continue;
            // Moving `parts` away inside the loop is fine because MatchWording clears the vector
            // before it is filled again.
            if (std::optional<std::string> text = Translated(known, wording, std::move(parts)))
                return text;
        }
        return std::nullopt;
    }
    QRV_CATCH("TranslateServerWarning()")
}

}  // namespace DecoderWizard
