// What the console module adds to the main frame's menu and what its commands decide, without a
// window: the backup popup of File, the decoder, scoreboard and online service popups, the Tools
// entries (GetConsoleMenus); which commands are enabled and ticked (GetCommandUI); and the small
// decisions of the handlers (the home page's address).
// CTarvexChildWnd puts the plan into the menu bar and runs the commands.
//
// The online service's popup caption and home page are settings of the console's profile
// (section "OnlineService", keys "Caption" and "Homepage"), since the service is not ours to name;
// the caption is kept as written, not translated, and RemoveMenus finds the popup by it.
//
// Threads: the user-interface thread (the package's translation is thread-safe anyway).
#pragma once

#include <string>
#include <vector>

#include "console/shell/FrameMenus.h"
#include "platform/Types.h"

class CPackage;
class CProfile;

// Commands of the console child window's menu entries (31005-31007 are not used), and the
// datafeed client's notice that the datafeed module held the scoreboard after a tie.
namespace ConsoleCommand {
inline constexpr DWORD kDecoderSettings = 31000;
inline constexpr DWORD kScoreboardSettings = 31001;
inline constexpr DWORD kScoreboardHold = 31002;
inline constexpr DWORD kScoreboardRefresh = 31003;
inline constexpr DWORD kScoreboardReset = 31004;
inline constexpr DWORD kGeneralSettings = 31008;
inline constexpr DWORD kRestoreTarvex1 = 31009;
inline constexpr DWORD kRestoreBackup = 31010;
inline constexpr DWORD kCreateBackup = 31011;
inline constexpr DWORD kTranslationTable = 31012;
inline constexpr DWORD kHomepage = 31013;
inline constexpr DWORD kUpload = 31014;
inline constexpr DWORD kAccountSettings = 31015;
inline constexpr DWORD kLiveUpload = 31016;
inline constexpr DWORD kTrackSimulator = 31017;
inline constexpr DWORD kTieDetected = 35000;
}  // namespace ConsoleCommand

namespace OnlineService {
inline constexpr const char* kSection = "OnlineService";
inline constexpr const char* kCaptionKey = "Caption";
inline constexpr const char* kHomepageKey = "Homepage";
inline constexpr const char* kDefaultCaption = "Vexola";
inline constexpr const char* kDefaultHomepage = "https://www.vexola.example/";

// The caption and home page from the profile (defaults without one, or for empty values).
std::string GetCaption(const CProfile* profile);
std::string GetHomepage(const CProfile* profile);
// True for an address the browser may be asked to open: http or https with a host. Anything else
// (a file, a program's own scheme) could make the shell run something.
bool IsWebAddress(const std::string& address);
}  // namespace OnlineService

// An entry as the frame's own popups have them: command (0 for a separator), text, picture.
using CConsoleMenuEntry = CFrameMenuEntry;

struct CConsolePopup {
    std::string caption;
    std::vector<CConsoleMenuEntry> entries;
};

// An entry put into an existing popup at a position.
struct CConsoleMenuInsertion {
    int position = 0;
    CConsoleMenuEntry entry;
};

// What InsertMenus puts where, with translated texts. The main menu's top-level order after
// insertion: file, decoder, scoreboard, online service, tools, help.
struct CConsoleMenuPlan {
    // The frame's file caption, by which RemoveMenus finds File again.
    std::string fileCaption;
    // Goes into File at 0, followed by a separator at 1.
    CConsolePopup backup;
    // Inserted into the main menu in this order, each at its position: online service at 1,
    // then decoder at 1, then scoreboard at 2.
    CConsolePopup onlineService;
    CConsolePopup decoder;
    CConsolePopup scoreboard;
    static constexpr int kOnlineServicePosition = 1;
    static constexpr int kDecoderPosition = 1;
    static constexpr int kScoreboardPosition = 2;
    // Into Tools, in this order; position 0 keeps the frame's own first entry.
    std::vector<CConsoleMenuInsertion> tools;
};

CConsoleMenuPlan GetConsoleMenus(const CPackage& package, const std::string& onlineCaption);
// The remote console's smaller plan: the online service popup with Homepage, Upload and Account
// only; nothing in File or Tools, no decoder or scoreboard popup (their popups stay empty and are
// not inserted).
CConsoleMenuPlan GetRemoteConsoleMenus(const CPackage& package, const std::string& onlineCaption);
// Which of the two a program's module window inserts.
using ConsoleMenuPlanner = CConsoleMenuPlan (*)(const CPackage& package, const std::string& onlineCaption);

// What the enable and check state of the commands depends on.
struct CConsoleMenuState {
    // The scoreboard feed is enabled in the datafeed client's settings.
    bool feedEnabled = false;
    // The scoreboard output is on hold.
    bool outputOnHold = false;
    // The result feed plug-in module is present.
    bool feedPlugIn = false;
};

struct CCommandUI {
    bool enabled = true;
    bool checked = false;
};

// Hold, Refresh and Reset need the feed enabled, Hold is ticked while held; Live Upload needs the
// feed plug-in; every other command is always enabled and never ticked.
CCommandUI GetCommandUI(DWORD command, const CConsoleMenuState& state);

// The position of the first caption equal to `text` (case-sensitive, whole text), or -1.
int FindMenuItem(const std::vector<std::string>& captions, const std::string& text);
