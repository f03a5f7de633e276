#include "controls/QRVMenu.h"

#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "controls/Profile.h"
#include "controls/QRVMenuStyle.h"

namespace {

// The command an action carries, and its check marks (MF_CHECKED, MF_RADIOCHECK). The check
// state is ours, not the action's: a checkable QAction would toggle itself when chosen, while a
// menu check follows only what the program sets.
constexpr const char* kCommandProperty = "QRVCommand";
constexpr const char* kCheckProperty = "QRVCheck";

constexpr DWORD kNotFound = 0xFFFFFFFFu;

// Process-wide state of the menus (user-interface thread only).
struct MenuGlobals {
    // Sub-menus of owner-drawn popup items.
    std::set<const QWidget*> ownerDrawn;
    // Menu objects by handle.
    std::map<const QWidget*, CQRVMenu*> objects;
    bool flat = true;
    bool rawBitmap = false;
};

MenuGlobals& Globals() {
    static MenuGlobals globals;
    return globals;
}

bool IsMenuBar(const QWidget* menu) {
    return qobject_cast<const QMenuBar*>(menu) != nullptr;
}

void SetActionText(QAction& action, const QString& text) {
    if (QMenu* popup = action.menu())
        popup->setTitle(text);
    else
        action.setText(text);
}

}  // namespace

CQRVMenu::CQRVMenu() = default;

CQRVMenu::~CQRVMenu() {
    DestroyMenu();
}

// ---- The handle -----------------------------------------------------------------------------------

BOOL CQRVMenu::CreatePopupMenu() {
    DestroyMenu();
    return Attach(new QMenu);
}

BOOL CQRVMenu::CreateMenu() {
    DestroyMenu();
    return Attach(new QMenuBar);
}

BOOL CQRVMenu::Attach(QWidget* menu) {
    if (menu == nullptr || (qobject_cast<QMenu*>(menu) == nullptr && !IsMenuBar(menu)))
        return 0;
    if (FromHandle(menu) != nullptr)
        return 0;
    if (m_menu)
        DestroyMenu();
    m_menu = menu;
    Register();
    return 1;
}

QWidget* CQRVMenu::Detach() {
    QWidget* menu = m_menu.data();
    Unregister();
    m_menu = nullptr;
    return menu;
}

QMenu* CQRVMenu::GetPopup() const {
    return qobject_cast<QMenu*>(m_menu.data());
}

QMenuBar* CQRVMenu::GetMenuBar() const {
    return qobject_cast<QMenuBar*>(m_menu.data());
}

CQRVMenu* CQRVMenu::FromHandle(const QWidget* menu) {
    if (menu == nullptr)
        return nullptr;
    const auto found = Globals().objects.find(menu);
    // A handle deleted behind the object's back leaves a stale entry: its object no longer has it.
    if (found == Globals().objects.end() || found->second->m_menu.data() != menu)
        return nullptr;
    return found->second;
}

void CQRVMenu::Register() {
    Globals().objects[m_menu.data()] = this;
    if (QMenu* popup = GetPopup()) {
        popup->setStyle(CQRVMenuStyle::Instance());
        // Records and accelerator columns are brought in step before every opening, whoever added
        // items since.
        QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] { UpdateMenu(popup); });
    }
}

void CQRVMenu::Unregister() {
    auto& objects = Globals().objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second == this)
            it = objects.erase(it);
        else
            ++it;
    }
}

// ---- Items ----------------------------------------------------------------------------------------

std::unique_ptr<CQRVMenuItemData> CQRVMenu::MakeItem(const QString& text, DWORD flags, DWORD command) {
    auto record = std::make_unique<CQRVMenuItemData>();
    record->text = text;
    record->flags = flags;
    record->command = command;
    return record;
}

void CQRVMenu::ApplyFlags(QAction& action, DWORD flags) const {
    action.setSeparator((flags & MF_SEPARATOR) != 0);
    action.setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    action.setProperty(kCheckProperty, static_cast<uint>(flags & (MF_CHECKED | MF_RADIOCHECK)));
}

QAction* CQRVMenu::MakeAction(CQRVMenuItemData& record, QMenu* popup) {
    QAction* action = nullptr;
    if (popup != nullptr) {
        action = popup->menuAction();
        popup->setTitle(record.text);
    } else {
        action = new QAction(record.text, m_menu.data());
        action->setProperty(kCommandProperty, static_cast<uint>(record.command));
    }
    ApplyFlags(*action, record.flags);
    record.action = action;
    record.popup = popup;
    return action;
}

BOOL CQRVMenu::InsertAt(int position, std::unique_ptr<CQRVMenuItemData> record, QMenu* popup) {
    if (!m_menu)
        return 0;
    const QList<QAction*> actions = m_menu->actions();
    QAction* before = position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
    QAction* action = MakeAction(*record, popup);
    m_menu->insertAction(before, action);
    const auto at =
        before == nullptr ? m_items.size() : std::min(m_items.size(), static_cast<std::size_t>(position));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return 1;
}

namespace {

// The flags of a new item: command 0 makes a separator; items of a menu bar stay plain.
DWORD ItemFlags(DWORD flags, DWORD command, bool menuBar, bool inserting) {
    if (command == 0 && (flags & MF_POPUP) == 0) {
        DWORD separator = MF_SEPARATOR | MF_OWNERDRAW;
        if (inserting || (flags & MF_BYPOSITION) != 0)
            separator |= MF_BYPOSITION;
        return separator;
    }
    if (menuBar)
        return (flags & ~MF_OWNERDRAW) | MF_BYPOSITION;
    return flags | MF_OWNERDRAW;
}

}  // namespace

BOOL CQRVMenu::AppendItem(const QString& text, DWORD flags, DWORD command, const CQRVToolbarStrip* toolbar) {
    if (!m_menu || (flags & MF_POPUP) != 0)
        return 0;
    auto record = MakeItem(text, ItemFlags(flags, command, IsMenuBar(m_menu), false), command);
    if (toolbar == nullptr) {
        if (command != 0)
            record->sharedPicture = FindSharedPicture(command);
    } else {
        int index = -1;
        CQRVImageList strip;
        if (GetToolbarPicture(*toolbar, command, index) && AddBitmapToList(strip, toolbar->bitmap))
            record->sharedPicture = AddSharedPicture(strip, index, command);
    }
    return InsertAt(-1, std::move(record), nullptr);
}

BOOL CQRVMenu::AppendItem(const QString& text, DWORD flags, DWORD command, const CQRVImageList* list,
                          int index) {
    if (!m_menu || (flags & MF_POPUP) != 0)
        return 0;
    auto record = MakeItem(text, ItemFlags(flags, command, IsMenuBar(m_menu), false), command);
    if (list != nullptr) {
        record->ownPictures = MakeOwnPictures(*list, index);
        if (record->ownPictures) {
            record->ownPicture = 0;
            record->pictureSource = 0;
        }
    }
    return InsertAt(-1, std::move(record), nullptr);
}

BOOL CQRVMenu::InsertItem(int position, const QString& text, DWORD flags, DWORD command,
                          const CQRVToolbarStrip* toolbar) {
    if ((flags & MF_BYPOSITION) == 0) {
        int found = -1;
        CQRVMenu* menu = FindCommand(static_cast<DWORD>(position), found);
        return menu == nullptr ? 0 : menu->InsertItem(found, text, flags | MF_BYPOSITION, command, toolbar);
    }
    if (!m_menu || (flags & MF_POPUP) != 0)
        return 0;
    auto record = MakeItem(text, ItemFlags(flags, command, IsMenuBar(m_menu), true), command);
    int index = -1;
    CQRVImageList strip;
    if (toolbar != nullptr && GetToolbarPicture(*toolbar, command, index) &&
        AddBitmapToList(strip, toolbar->bitmap))
        record->sharedPicture = AddSharedPicture(strip, index, command);
    return InsertAt(position, std::move(record), nullptr);
}

BOOL CQRVMenu::InsertItem(int position, const QString& text, DWORD flags, DWORD command,
                          const CQRVImageList* list, int index) {
    if ((flags & MF_BYPOSITION) == 0) {
        int found = -1;
        CQRVMenu* menu = FindCommand(static_cast<DWORD>(position), found);
        return menu == nullptr ? 0
                               : menu->InsertItem(found, text, flags | MF_BYPOSITION, command, list, index);
    }
    if (!m_menu || (flags & MF_POPUP) != 0)
        return 0;
    auto record = MakeItem(text, ItemFlags(flags, command, IsMenuBar(m_menu), true), command);
    if (list != nullptr)
        record->sharedPicture = AddSharedPicture(*list, index, command);
    return InsertAt(position, std::move(record), nullptr);
}

CQRVMenu* CQRVMenu::InsertPopupAt(int position, const QString& text) {
    if (!m_menu)
        return nullptr;
    auto subMenu = std::make_unique<CQRVMenu>();
    subMenu->CreatePopupMenu();
    QMenu* popup = subMenu->GetPopup();
    const DWORD flags = IsMenuBar(m_menu) ? MF_POPUP | MF_BYPOSITION : MF_POPUP | MF_OWNERDRAW;
    auto record = MakeItem(text, flags, 0);
    Globals().ownerDrawn.insert(popup);
    m_subMenus.emplace_back(popup);
    CQRVMenu* made = subMenu.get();
    m_ownedSubMenus.push_back(std::move(subMenu));
    InsertAt(position, std::move(record), popup);
    return made;
}

CQRVMenu* CQRVMenu::AppendPopup(const QString& text) {
    return InsertPopupAt(-1, text);
}

CQRVMenu* CQRVMenu::InsertPopup(int position, const QString& text) {
    return InsertPopupAt(position, text);
}

BOOL CQRVMenu::ModifyItem(const QString* text, DWORD command, const CQRVImageList* list, int index) {
    // Every (menu, position) of the command, depth first.
    std::vector<std::pair<CQRVMenu*, QAction*>> found;
    std::set<const QAction*> seen;
    std::function<void(CQRVMenu*)> walk = [&](CQRVMenu* menu) {
        if (!menu->m_menu)
            return;
        for (QAction* action : menu->m_menu->actions()) {
            if (QMenu* popup = action->menu()) {
                if (CQRVMenu* sub = FromHandle(popup))
                    walk(sub);
            } else if (!action->isSeparator() && command != 0 && GetActionCommand(action) == command &&
                       seen.insert(action).second) {
                found.emplace_back(menu, action);
            }
        }
    };
    walk(this);
    // An absent command gets no record: a record without an item would put the list out of step.
    if (found.empty())
        return 0;

    int shared = -1;
    if (list != nullptr)
        shared = AddSharedPicture(*list, index, command);
    for (auto& [menu, action] : found) {
        int at = menu->FindRecord(action);
        if (at < 0) {
            menu->SynchronizeItems();
            at = menu->FindRecord(action);
            if (at < 0)
                continue;
        }
        CQRVMenuItemData& record = *menu->m_items[static_cast<std::size_t>(at)];
        if (text != nullptr) {
            record.text = *text;
            SetActionText(*action, *text);
        }
        record.pictureSource = -1;
        record.ownPicture = -1;
        if (list != nullptr) {
            record.ownPictures.reset();
            record.sharedPicture = shared;
        }
        record.flags = (record.flags & ~MF_BYPOSITION) | (IsMenuBar(menu->m_menu) ? 0 : MF_OWNERDRAW);
        record.command = command;
        if (QWidget* widget = menu->m_menu.data())
            widget->update();
    }
    return 1;
}

BOOL CQRVMenu::GetItemText(int positionOrCommand, QString& text, DWORD flags) const {
    if ((flags & MF_BYPOSITION) != 0) {
        if (positionOrCommand < 0 || positionOrCommand >= GetItemCount())
            return 0;
        text = m_items[static_cast<std::size_t>(positionOrCommand)]->text;
        return 1;
    }
    int position = -1;
    CQRVMenu* menu =
        const_cast<CQRVMenu*>(this)->FindCommand(static_cast<DWORD>(positionOrCommand), position);
    if (menu == nullptr)
        return 0;
    const int record = menu->FindRecord(menu->GetItemAction(position));
    if (record < 0)
        return 0;
    text = menu->m_items[static_cast<std::size_t>(record)]->text;
    return 1;
}

CQRVMenu* CQRVMenu::FindCommand(DWORD command, int& position) {
    position = -1;
    if (!m_menu || command == 0)
        return nullptr;
    const QList<QAction*> actions = m_menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        if (QMenu* popup = action->menu()) {
            if (CQRVMenu* sub = FromHandle(popup)) {
                if (CQRVMenu* menu = sub->FindCommand(command, position))
                    return menu;
            }
        } else if (!action->isSeparator() && GetActionCommand(action) == command) {
            position = i;
            return this;
        }
    }
    return nullptr;
}

int CQRVMenu::FindRecord(const QAction* action) const {
    if (action == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->action.data() == action)
            return static_cast<int>(i);
    }
    return -1;
}

BOOL CQRVMenu::RemoveMenu(int positionOrCommand, DWORD flags) {
    return Remove(positionOrCommand, flags, false);
}

BOOL CQRVMenu::DeleteMenu(int positionOrCommand, DWORD flags) {
    return Remove(positionOrCommand, flags, true);
}

BOOL CQRVMenu::Remove(int positionOrCommand, DWORD flags, bool deleting) {
    if ((flags & MF_BYPOSITION) == 0) {
        int position = -1;
        CQRVMenu* menu = FindCommand(static_cast<DWORD>(positionOrCommand), position);
        return menu == nullptr ? 0 : menu->Remove(position, flags | MF_BYPOSITION, deleting);
    }
    QAction* action = GetItemAction(positionOrCommand);
    if (action == nullptr)
        return 0;
    const int record = FindRecord(action);
    auto freeRecord = [this](int at) {
        if (at >= 0)
            m_items.erase(m_items.begin() + at);
    };

    if (QMenu* popup = action->menu()) {
        Globals().ownerDrawn.erase(popup);
        std::erase_if(m_subMenus,
                      [popup](const QPointer<QMenu>& sub) { return sub.data() == popup || !sub; });
        if (CQRVMenu* sub = FromHandle(popup)) {
            for (int i = sub->GetMenuItemCount() - 1; i >= 0; --i)
                sub->Remove(i, MF_BYPOSITION, deleting);
        }
        freeRecord(record);
        m_menu->removeAction(action);
        // The sub-menu object goes, with its widget, when this menu made it; another's stays.
        std::erase_if(m_ownedSubMenus,
                      [popup](const std::unique_ptr<CQRVMenu>& sub) { return sub->GetSafeHmenu() == popup; });
        return 1;
    }
    if (!action->isSeparator()) {
        // The removed item's own record: another item of the same command keeps its own.
        freeRecord(record);
    } else if (!deleting || (record >= 0 && m_items[static_cast<std::size_t>(record)]->text.isEmpty())) {
        freeRecord(record);
    }
    m_menu->removeAction(action);
    if (action->parent() == m_menu.data())
        delete action;
    return 1;
}

BOOL CQRVMenu::DestroyMenu() {
    auto& globals = Globals();
    globals.ownerDrawn.erase(m_menu.data());
    for (const QPointer<QMenu>& sub : m_subMenus)
        globals.ownerDrawn.erase(sub.data());
    m_subMenus.clear();
    m_ownedSubMenus.clear();
    m_items.clear();
    Unregister();
    if (!m_menu)
        return 0;
    QWidget* menu = m_menu.data();
    m_menu = nullptr;
    if (menu->isVisible())
        menu->deleteLater();
    else
        delete menu;
    return 1;
}

// ---- Toolbars ---------------------------------------------------------------------------------------

BOOL CQRVMenu::GetToolbarPicture(const CQRVToolbarStrip& toolbar, DWORD command, int& index) {
    int picture = 0;
    for (DWORD button : toolbar.buttons) {
        if (button == 0)
            continue;
        if (button == command) {
            index = picture;
            return 1;
        }
        ++picture;
    }
    return 0;
}

BOOL CQRVMenu::LoadToolbar(const CQRVToolbarStrip& toolbar) {
    CQRVImageList strip;
    if (!AddBitmapToList(strip, toolbar.bitmap))
        return 0;
    int picture = 0;
    for (DWORD button : toolbar.buttons) {
        if (button == 0)
            continue;
        int position = -1;
        if (FindCommand(button, position) != nullptr)
            ModifyItem(nullptr, button, &strip, picture);
        ++picture;
    }
    return 1;
}

// ---- Records and items ------------------------------------------------------------------------------

void CQRVMenu::AlignAccelerators() {
    if (!m_menu)
        return;
    const QFontMetrics metrics(m_menu->font());
    auto commandPart = [](const QString& text) {
        const qsizetype tab = text.indexOf(u'\t');
        QString part = tab < 0 ? text : text.left(tab);
        while (part.endsWith(u' '))
            part.chop(1);
        return part;
    };
    int widest = 0;
    for (const auto& record : m_items)
        widest = std::max(widest, metrics.horizontalAdvance(commandPart(record->text) + u' '));
    for (const auto& record : m_items) {
        const qsizetype tab = record->text.indexOf(u'\t');
        if (tab < 0)
            continue;
        QString padded = commandPart(record->text);
        while (metrics.horizontalAdvance(padded) < widest)
            padded += u' ';
        padded += record->text.mid(tab);
        if (padded != record->text) {
            record->text = padded;
            if (record->action)
                SetActionText(*record->action, padded);
        }
    }
}

void CQRVMenu::SynchronizeItems() {
    if (!m_menu)
        return;
    for (auto& record : m_items)
        record->synchronised = false;
    std::vector<std::unique_ptr<CQRVMenuItemData>> items;
    const bool menuBar = IsMenuBar(m_menu);

    // The first unmarked record that `match` accepts, marked; null when none.
    auto take = [this](auto match) -> CQRVMenuItemData* {
        for (auto& record : m_items) {
            if (record && !record->synchronised && match(*record)) {
                record->synchronised = true;
                return record.get();
            }
        }
        return nullptr;
    };

    std::vector<CQRVMenuItemData*> order;
    std::vector<std::unique_ptr<CQRVMenuItemData>> made;
    for (QAction* action : m_menu->actions()) {
        const QString systemText = action->menu() != nullptr ? action->menu()->title() : action->text();
        const DWORD state = (action->isEnabled() ? 0 : MF_GRAYED) |
                            (action->property(kCheckProperty).toUInt() & (MF_CHECKED | MF_RADIOCHECK));
        const DWORD drawn = menuBar ? MF_BYPOSITION : MF_BYPOSITION | MF_OWNERDRAW;
        CQRVMenuItemData* record = nullptr;
        if (QMenu* popup = action->menu()) {
            record = take([popup](const CQRVMenuItemData& r) { return r.popup.data() == popup; });
            if (record != nullptr) {
                if (!systemText.isEmpty())
                    record->text = systemText;
            } else {
                made.push_back(MakeItem(systemText, state | MF_POPUP | drawn, 0));
                record = made.back().get();
                record->popup = popup;
            }
        } else if (action->isSeparator()) {
            record = take([](const CQRVMenuItemData& r) { return (r.flags & MF_SEPARATOR) != 0; });
            if (record == nullptr) {
                made.push_back(MakeItem(QString(), MF_SEPARATOR | drawn, 0));
                record = made.back().get();
            }
        } else {
            const DWORD command = GetActionCommand(action);
            record = take([command](const CQRVMenuItemData& r) {
                return r.command == command && !r.popup && (r.flags & MF_SEPARATOR) == 0;
            });
            if (record != nullptr) {
                record->flags = state | drawn;
                if (!systemText.isEmpty())
                    record->text = systemText;
            } else {
                made.push_back(MakeItem(systemText, state | drawn, command));
                record = made.back().get();
                record->sharedPicture = command != 0 ? FindSharedPicture(command) : -1;
            }
        }
        record->action = action;
        order.push_back(record);
    }

    // Move the kept records into menu order; the unmarked ones are freed with the old list.
    for (CQRVMenuItemData* record : order) {
        auto own = std::find_if(m_items.begin(), m_items.end(),
                                [record](const auto& r) { return r.get() == record; });
        if (own != m_items.end()) {
            items.push_back(std::move(*own));
        } else {
            auto fresh =
                std::find_if(made.begin(), made.end(), [record](const auto& r) { return r.get() == record; });
            items.push_back(std::move(*fresh));
        }
    }
    m_items = std::move(items);
}

BOOL CQRVMenu::IsOwnerDrawnMenu(const QWidget* menu) {
    return menu != nullptr && Globals().ownerDrawn.count(menu) != 0 ? 1 : 0;
}

void CQRVMenu::UpdateMenu(QWidget* menu) {
    if (CQRVMenu* object = FromHandle(menu)) {
        object->SynchronizeItems();
        object->AlignAccelerators();
    }
}

DWORD CQRVMenu::OnMenuChar(QChar character, DWORD flags, QWidget* menu) {
    if (menu == nullptr || (flags & MF_POPUP) == 0)
        return 0;
    CQRVMenu* object = FromHandle(menu);
    if (object == nullptr)
        return 0;
    const QString pattern = QStringLiteral("&") + character.toLower();
    if (object->GetItemCount() != object->GetMenuItemCount())
        object->SynchronizeItems();
    for (int i = 0; i < object->GetItemCount(); ++i) {
        if (object->m_items[static_cast<std::size_t>(i)]->text.toLower().contains(pattern))
            return static_cast<DWORD>(i) | kMenuCharExecute << 16;
    }
    return 0;
}

// ---- What the base menu offers --------------------------------------------------------------------

int CQRVMenu::GetMenuItemCount() const {
    return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

QAction* CQRVMenu::GetItemAction(int position) const {
    if (!m_menu || position < 0)
        return nullptr;
    const QList<QAction*> actions = m_menu->actions();
    return position < actions.size() ? actions.at(position) : nullptr;
}

DWORD CQRVMenu::GetMenuItemID(int position) const {
    const QAction* action = GetItemAction(position);
    if (action == nullptr || action->menu() != nullptr)
        return kNotFound;
    return action->isSeparator() ? 0 : GetActionCommand(action);
}

QAction* CQRVMenu::FindItem(DWORD positionOrCommand, DWORD flags) const {
    if ((flags & MF_BYPOSITION) != 0)
        return GetItemAction(static_cast<int>(positionOrCommand));
    int position = -1;
    CQRVMenu* menu = const_cast<CQRVMenu*>(this)->FindCommand(positionOrCommand, position);
    return menu == nullptr ? nullptr : menu->GetItemAction(position);
}

DWORD CQRVMenu::GetMenuState(DWORD positionOrCommand, DWORD flags) const {
    const QAction* action = FindItem(positionOrCommand, flags);
    if (action == nullptr)
        return kNotFound;
    DWORD state = action->property(kCheckProperty).toUInt() & (MF_CHECKED | MF_RADIOCHECK);
    if (!action->isEnabled())
        state |= MF_GRAYED;
    if (action->menu() != nullptr)
        state |= MF_POPUP;
    if (action->isSeparator())
        state |= MF_SEPARATOR;
    return state;
}

DWORD CQRVMenu::EnableMenuItem(DWORD positionOrCommand, DWORD flags) {
    QAction* action = FindItem(positionOrCommand, flags);
    if (action == nullptr)
        return kNotFound;
    const DWORD previous = action->isEnabled() ? 0 : MF_GRAYED;
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

DWORD CQRVMenu::CheckMenuItem(DWORD positionOrCommand, DWORD flags) {
    QAction* action = FindItem(positionOrCommand, flags);
    if (action == nullptr)
        return kNotFound;
    const DWORD marks = action->property(kCheckProperty).toUInt();
    const DWORD next = (flags & MF_CHECKED) != 0 ? marks | MF_CHECKED : marks & ~MF_CHECKED;
    action->setProperty(kCheckProperty, static_cast<uint>(next));
    for (QObject* owner : action->associatedObjects()) {
        if (auto* widget = qobject_cast<QWidget*>(owner))
            widget->update();
    }
    return marks & MF_CHECKED;
}

CQRVMenu* CQRVMenu::GetSubMenu(int position) const {
    const QAction* action = GetItemAction(position);
    return action == nullptr ? nullptr : FromHandle(action->menu());
}

DWORD CQRVMenu::TrackPopupMenu(const QPoint& globalPosition) {
    QMenu* popup = GetPopup();
    if (popup == nullptr)
        return 0;
    const QAction* chosen = popup->exec(globalPosition);
    return GetActionCommand(chosen);
}

DWORD CQRVMenu::GetActionCommand(const QAction* action) {
    return action == nullptr ? 0 : action->property(kCommandProperty).toUInt();
}

bool CQRVMenu::GetActionCheck(const QAction* action, DWORD& marks) {
    marks = 0;
    if (action == nullptr)
        return false;
    const QVariant value = action->property(kCheckProperty);
    if (!value.isValid())
        return false;
    marks = value.toUInt();
    return true;
}

const CQRVMenuItemData* CQRVMenu::GetItemData(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

const CQRVMenuItemData* CQRVMenu::GetActionData(const QAction* action) {
    if (action == nullptr)
        return nullptr;
    for (QObject* owner : action->associatedObjects()) {
        if (const CQRVMenu* menu = FromHandle(qobject_cast<QWidget*>(owner))) {
            const int record = menu->FindRecord(action);
            if (record >= 0)
                return menu->m_items[static_cast<std::size_t>(record)].get();
        }
    }
    return nullptr;
}

// ---- Look -------------------------------------------------------------------------------------------

void CQRVMenu::SetFlatStyle(bool flat) {
    Globals().flat = flat;
}

bool CQRVMenu::IsFlatStyle() {
    return Globals().flat;
}

bool CQRVMenu::GetProfileFlatStyle(const CProfile* profile) {
    return profile == nullptr || profile->GetProfileInt("Interface", "MenuStyle", 1) != 0;
}

bool CQRVMenu::IsRawBitmap() {
    return Globals().rawBitmap;
}

void CQRVMenu::SetRawBitmap() {
    Globals().rawBitmap = true;
}

void CQRVMenu::ResetRawBitmap() {
    Globals().rawBitmap = false;
}
