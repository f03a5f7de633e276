/*
 * Builds the console's menu popups as plain data and decides how their commands look, without
 * touching a window. GetConsoleMenus makes the full plan from translated texts, and
 * GetRemoteConsoleMenus picks its entries out of that plan, so a text or picture changed in the
 * first changes in both. The caption and home page come through ReadSetting, which falls back to a
 * default. No state is kept here: package, caption and menu state come in with the call.
 */
#include "console/shell/ConsoleMenus.h"

#include <algorithm>
#include <cctype>

#include "common/Package.h"
#include "controls/Profile.h"
#include "kernel/QRVException.h"

namespace {

// The Upload entry shows the globe of the menu picture strip.
constexpr int kUploadPicture = 2;

std::string ReadSetting(const CProfile* profile, const char* key, const char* fallback) {
    // No profile is a normal case, not an error. An empty value counts as not set, so the profile
    // cannot blank the caption.
    if (profile == nullptr)
        return fallback;
    std::string value = profile->GetProfileString(OnlineService::kSection, key);
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

namespace OnlineService {

std::string GetCaption(const CProfile* profile) {
    return ReadSetting(profile, kCaptionKey, kDefaultCaption);
}

std::string GetHomepage(const CProfile* profile) {
    return ReadSetting(profile, kHomepageKey, kDefaultHomepage);
}

bool IsWebAddress(const std::string& address) {
    std::string lower = address;
    // Schemes are compared in lower case, so capitals in the address do not matter. The lambda
    // takes unsigned char because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix(scheme);
        // rfind with position 0 looks at the start of the text only, so a scheme further inside
        // the address does not count.
        if (lower.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = lower.substr(prefix.size());
        // The host ends at the first of these characters: "host/page" gives "host", while "/page"
        // gives an empty host and is refused below. With none of them the result is npos and
        // substr takes the whole rest.
        const std::size_t hostEnd = rest.find_first_of("/?#");
        const std::string host = rest.substr(0, hostEnd);
        return !host.empty() &&
               std::none_of(host.begin(), host.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    }
    return false;
}

}  // namespace OnlineService

// A default-built entry is the separator. The Tools positions 1 to 6 each count the entries
// inserted before them, so they are right only when inserted in this order: the separator at 1
// comes first, then the translation table at 2.
CConsoleMenuPlan GetConsoleMenus(const CPackage& package, const std::string& onlineCaption) {
    QRV_TRY {
        using namespace ConsoleCommand;
        auto text = [&](const char* key) { return package.GetTranslation(key); };
        auto dots = [&](const char* key) { return package.GetTranslation(key) + "..."; };
        const CConsoleMenuEntry separator;

        CConsoleMenuPlan plan;
        plan.fileCaption = text("lgMenu_File");
        plan.backup = {text("lgMenu_Backup"),
                       {{kRestoreBackup, text("lgMenu_Restore"), -1},
                        {kCreateBackup, text("lgMenu_Create"), -1},
                        separator,
                        {kRestoreTarvex1, text("lgMenu_Restore_Tarvex1"), -1}}};
        plan.onlineService = {onlineCaption,
                              {{kHomepage, text("lgMenu_Homepage"), -1},
                               {kUpload, text("lgMenu_Upload"), kUploadPicture},
                               {kAccountSettings, text("lgMenu_Account_Settings"), -1},
                               separator,
                               {kLiveUpload, text("lgMenu_Live_Upload"), -1}}};
        plan.decoder = {text("lgMenu_Decoder"), {{kDecoderSettings, dots("lgMenu_Decoder_Settings"), -1}}};
        plan.scoreboard = {text("lgMenu_Scoreboard"),
                           {{kScoreboardHold, text("lgMenu_Hold"), -1},
                            {kScoreboardRefresh, text("lgMenu_Refresh"), -1},
                            {kScoreboardReset, text("lgMenu_Reset"), -1},
                            separator,
                            {kScoreboardSettings, dots("lgMenu_Scoreboard_Settings"), -1}}};
        plan.tools = {{1, separator}, {2, {kTranslationTable, dots("lgMenu_Translation_Table"), -1}},
                      {3, separator}, {4, {kTrackSimulator, dots("lgMenu_Track_Simulator"), -1}},
                      {5, separator}, {6, {kGeneralSettings, dots("lgMenu_Options"), -1}}};
        return plan;
    }
    QRV_CATCH("GetConsoleMenus()")
}

// Entries are picked by command number, so the separator (0) and Live Upload drop out and the rest
// keep the full plan's order.
CConsoleMenuPlan GetRemoteConsoleMenus(const CPackage& package, const std::string& onlineCaption) {
    QRV_TRY {
        CConsoleMenuPlan full = GetConsoleMenus(package, onlineCaption);
        CConsoleMenuPlan plan;
        plan.fileCaption = full.fileCaption;
        plan.onlineService.caption = full.onlineService.caption;
        for (const CConsoleMenuEntry& entry : full.onlineService.entries)
            if (entry.command == ConsoleCommand::kHomepage || entry.command == ConsoleCommand::kUpload ||
                entry.command == ConsoleCommand::kAccountSettings)
                plan.onlineService.entries.push_back(entry);
        return plan;
    }
    QRV_CATCH("GetRemoteConsoleMenus()")
}

CCommandUI GetCommandUI(DWORD command, const CConsoleMenuState& state) {
    using namespace ConsoleCommand;
    switch (command) {
        case kScoreboardHold:
            // The tick does not depend on the feed: with the feed disabled during a hold, the
            // entry is greyed and still ticked.
            return {state.feedEnabled, state.outputOnHold};
        case kScoreboardRefresh:
        case kScoreboardReset:
            return {state.feedEnabled, false};
        case kLiveUpload:
            return {state.feedPlugIn, false};
        default:
            return {};
    }
}

int FindMenuItem(const std::vector<std::string>& captions, const std::string& text) {
    for (std::size_t position = 0; position < captions.size(); ++position)
        if (captions[position] == text)
            return static_cast<int>(position);
    return -1;
}
