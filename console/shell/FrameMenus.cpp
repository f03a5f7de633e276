/*
 * Builds the frame's menus in two steps: GetFramePopups and GetRemoteFramePopups describe them as
 * plain data, and CFrameMenuBar turns such a description into menu objects. A chosen entry reaches
 * the frame as its command number through the one callback given at construction. The slot array
 * owns the menus, and the lookups by slot or command read it, while FindMenuItem searches the bar
 * itself.
 */
#include "console/shell/FrameMenus.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "common/Package.h"
#include "console/shell/ConsolePictures.h"
#include "controls/QRVImageList.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Positions in the picture strip passed to AddMenuItems; they must follow the order of the
// pictures there.
constexpr int kPictureHelpContents = 1;
constexpr int kPictureAbout = 3;

}  // namespace

// Texts are looked up during the call, so a change of language shows once the popups are fetched
// again and given to AddMenuItems. An entry with command 0 is a separator.
std::vector<CFrameMenuPopup> GetFramePopups(const CPackage& package) {
    QRV_TRY {
        using namespace FrameCommand;
        const std::string about =
            package.GetTranslation("lgMenu_Help_About") + " " + package.GetProductName() + "...";
        return {
            {0,
             package.GetTranslation("lgMenu_File"),
             {{kExit, package.GetTranslation("lgMenu_File_Exit"), -1}}},
            {3,
             package.GetTranslation("lgMenu_Tools"),
             {{kSetPassword, package.GetTranslation("lgMenu_Set_Remote_Password"), -1}}},
            {4,
             package.GetTranslation("lgMenu_Help"),
             {{kHelpContents, package.GetTranslation("lgMenu_Help_Contents"), kPictureHelpContents},
              {0, std::string(), -1},
              {kChangeLanguage, package.GetTranslation("lgMenu_Help_Change_Language"), -1},
              {0, std::string(), -1},
              {kAbout, about, kPictureAbout}}},
        };
    }
    QRV_CATCH("GetFramePopups()")
}

// Cuts the full description down instead of repeating it, so it depends on the slots and the entry
// order in GetFramePopups.
std::vector<CFrameMenuPopup> GetRemoteFramePopups(const CPackage& package) {
    QRV_TRY {
        std::vector<CFrameMenuPopup> popups;
        for (CFrameMenuPopup& popup : GetFramePopups(package)) {
            if (popup.slot == 3)
                continue;
            // Help holds contents, separator, language, separator, about at 0 to 4. Erasing 2 and
            // 3 takes the language entry with one separator and leaves contents, separator, about.
            // A new entry in Help shifts these positions.
            if (popup.slot == 4)
                popup.entries.erase(popup.entries.begin() + 2, popup.entries.begin() + 4);
            popups.push_back(std::move(popup));
        }
        return popups;
    }
    QRV_CATCH("GetRemoteFramePopups()")
}

CFrameMenuBar::CFrameMenuBar(QMenuBar* bar, std::function<void(DWORD)> onCommand)
    : m_bar(bar), m_onCommand(std::move(onCommand)) {}

// Defined here because destroying the slots needs the complete CQRVMenu, which the header only
// declares.
CFrameMenuBar::~CFrameMenuBar() = default;

// Menus from an earlier call are destroyed here, so pointers got from GetPopup, GetMenu or
// FindCommand must be fetched again afterwards.
void CFrameMenuBar::AddMenuItems(const std::vector<CFrameMenuPopup>& popups, const QImage& pictures) {
    QRV_TRY {
        // Everything the bar held goes, the frame's own popups with their slots.
        m_bar->clear();
        for (auto& slot : m_slots) {
            if (!slot)
                continue;
            int position = FindMenuItem(slot->GetPopup());
            if (position >= 0)
                m_bar->removeAction(m_bar->actions().at(position));
            slot.reset();
        }

        CQRVImageList list(ConsolePicture::kMenuPictureWidth, ConsolePicture::kMenuPictureHeight);
        list.Add(pictures, RGB(255, 0, 255));
        for (const CFrameMenuPopup& description : popups) {
            // A description whose slot lies outside the array is left out of the bar as well.
            if (description.slot < 0 || description.slot >= kSlotCount)
                continue;
            auto popup = std::make_unique<CQRVMenu>();
            popup->CreatePopupMenu();
            popup->GetPopup()->setTitle(ToQString(description.text));
            for (const CFrameMenuEntry& entry : description.entries) {
                if (entry.command == 0) {
                    popup->AppendItem(QString(), MF_SEPARATOR, 0);
                    continue;
                }
                // An index of -1 or one past the end of the strip gives an entry with text alone.
                if (entry.picture >= 0 && entry.picture < list.GetImageCount())
                    popup->AppendItem(ToQString(entry.text), MF_STRING, entry.command, &list, entry.picture);
                else
                    popup->AppendItem(ToQString(entry.text), MF_STRING, entry.command);
                // Entries that the console module adds to these popups run their own commands.
                QAction* action = popup->GetItemAction(popup->GetMenuItemCount() - 1);
                // Copied because the handler runs long after this call, when the caller's
                // description may be gone. The popup is the connection's context, so the
                // connection ends with it.
                const DWORD command = entry.command;
                QObject::connect(action, &QAction::triggered, popup->GetPopup(), [this, command] {
                    if (m_onCommand)
                        m_onCommand(command);
                });
            }
            // QMenuBar does not take ownership of a menu added this way; the slot keeps it alive.
            // The bar is served first because the move leaves `popup` empty. Slots must differ
            // within one call, since a second menu for the same slot replaces and destroys the
            // first.
            m_bar->addMenu(popup->GetPopup());
            m_slots[static_cast<std::size_t>(description.slot)] = std::move(popup);
        }
        m_bar->update();
    }
    QRV_CATCH("CFrameMenuBar::AddMenuItems()")
}

// Null is turned away first: a bar action without a menu also reports null and would otherwise
// match.
int CFrameMenuBar::FindMenuItem(const QMenu* popup) const {
    if (popup == nullptr)
        return -1;
    const QList<QAction*> items = m_bar->actions();
    for (int position = 0; position < items.size(); ++position)
        if (items.at(position)->menu() == popup)
            return position;
    return -1;
}

QMenu* CFrameMenuBar::GetPopup(int slot) const {
    CQRVMenu* menu = GetMenu(slot);
    return menu != nullptr ? menu->GetPopup() : nullptr;
}

CQRVMenu* CFrameMenuBar::GetMenu(int slot) const {
    return slot >= 0 && slot < kSlotCount ? m_slots[static_cast<std::size_t>(slot)].get() : nullptr;
}

// Searches the slots in order and returns the first match. Popups that others put into the bar are
// not searched, but entries they add to the frame's own popups are.
QAction* CFrameMenuBar::FindCommand(DWORD command) const {
    for (const auto& slot : m_slots) {
        if (!slot)
            continue;
        for (QAction* action : slot->GetPopup()->actions())
            if (!action->isSeparator() && CQRVMenu::GetActionCommand(action) == command)
                return action;
    }
    return nullptr;
}
