// The main frame's own menus: File, Tools and Help in the window's menu bar, whose texts are
// language keys and whose entries carry small pictures. GetFramePopups says what they hold;
// CFrameMenuBar puts them into the menu bar, each time as if for the first time: everything the
// bar held before goes (the console module adds its own popups afterwards), so rebuilding never
// doubles a popup. Each popup is a menu object (CQRVMenu), as every popup the console module adds
// is, so that all menus of the frame are measured and drawn alike.
//
// The popups keep the frame's five slots: 0 File, 3 Tools, 4 Help; 1 and 2 stay empty.
//
// Ownership: the bar belongs to the frame's window and outlives this object; the popups belong to
// this object. Threads: the user-interface thread.
#pragma once

#include <QtGui/QImage>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CPackage;
class CQRVMenu;
class QAction;
class QMenu;
class QMenuBar;

// Commands of the frame's menus.
namespace FrameCommand {
inline constexpr DWORD kExit = 57665;
inline constexpr DWORD kAbout = 57664;
inline constexpr DWORD kChangeLanguage = 32779;
inline constexpr DWORD kSetPassword = 32780;
inline constexpr DWORD kHelpContents = 32781;
}  // namespace FrameCommand

struct CFrameMenuEntry {
    // 0 for a separator.
    DWORD command = 0;
    std::string text;
    // Index in the menu picture strip, or -1.
    int picture = -1;
};

struct CFrameMenuPopup {
    int slot = 0;
    std::string text;
    std::vector<CFrameMenuEntry> entries;
};

// The frame's popups in menu bar order, with translated texts.
std::vector<CFrameMenuPopup> GetFramePopups(const CPackage& package);
// The remote console's: File (Exit) and Help (Contents, About) in slots 0 and 4; no Tools, no
// language entry.
std::vector<CFrameMenuPopup> GetRemoteFramePopups(const CPackage& package);

class CFrameMenuBar {
public:
    static constexpr int kSlotCount = 5;

    // `onCommand` runs with the command of a chosen entry.
    CFrameMenuBar(QMenuBar* bar, std::function<void(DWORD)> onCommand);
    ~CFrameMenuBar();

    CFrameMenuBar(const CFrameMenuBar&) = delete;
    CFrameMenuBar& operator=(const CFrameMenuBar&) = delete;

    // Empties the bar and puts `popups` into it at the positions of their order; entry pictures
    // are cut from `pictures` (16 x 15 each, magenta transparent).
    void AddMenuItems(const std::vector<CFrameMenuPopup>& popups, const QImage& pictures);
    // Position of `popup` in the bar, or -1.
    int FindMenuItem(const QMenu* popup) const;
    // The popup of a slot, or null.
    QMenu* GetPopup(int slot) const;
    // The menu object of a slot, or null.
    CQRVMenu* GetMenu(int slot) const;
    // The entry of a command in the frame's popups, or null.
    QAction* FindCommand(DWORD command) const;

    QMenuBar* GetMenuBar() const { return m_bar; }

private:
    QMenuBar* m_bar;
    std::function<void(DWORD)> m_onCommand;
    std::array<std::unique_ptr<CQRVMenu>, kSlotCount> m_slots;
};
