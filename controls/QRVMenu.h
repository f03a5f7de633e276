// CQRVMenu: the console's menus with command pictures. Every popup of the main menu bar and every
// context menu is one: each command can show a 16 × 16 picture (from a toolbar strip or a picture
// list), accelerator texts line up in a column after the tab, and a typed "&" letter picks its
// item. The items are drawn by the menu style (CQRVMenuStyle) in a flat or a classic look.
//
// The menu object wraps a Qt menu widget, its handle: a QMenu for a popup (CreatePopupMenu) or a
// QMenuBar for a menu bar (CreateMenu), whose own items stay plain and are drawn by the bar. Each
// item is a QAction of that widget; a popup item is the menuAction() of a sub-menu's QMenu. Each
// item has a record (CQRVMenuItemData) in the menu's item list, in menu order; the record keeps
// the whole text and where the item's picture comes from. Items that other code adds straight to
// the widget get their records when the popup next opens (SynchronizeItems runs on aboutToShow).
//
// Commands: an item's command id is carried by its action (GetActionCommand). Owners connect the
// widget's triggered(QAction*) (a menu bar passes on its popups' triggers) or use TrackPopupMenu,
// which returns the chosen command.
//
// Pictures: a process-wide registry keeps one picture per command (AddSharedPicture), so that all
// items of a command show the same picture and an item appended later shows it without naming
// it. While the flat look applies, a registered picture also gets three derived states (faded,
// shadow, disabled) in the entries that follow it.
//
// Flat or classic: one process-wide value, flat by default; the program sets it from its profile
// (GetProfileFlatStyle, section "Interface", key "MenuStyle": 1 flat, 0 classic).
//
// Ownership: a menu owns its handle (the widget is deleted by DestroyMenu, also run by the
// destructor, unless Detach took it out), its records and the sub-menus it created (AppendPopup,
// InsertPopup); sub-menus that other code added are only known. Picture lists handed to the
// operations are copied from; the caller keeps them.
// Threads: the user-interface thread only. Never destroy a menu from inside a handler of one of
// its own signals while it is open.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPalette>

#include <memory>
#include <vector>

#include "controls/QRVColor.h"
#include "controls/QRVImageList.h"
#include "platform/Types.h"

class CProfile;
class QAction;
class QMenu;
class QMenuBar;
class QPainter;
class QWidget;

// Item flags, as the menu operations take them and the records keep them.
inline constexpr DWORD MF_STRING = 0x0000;
inline constexpr DWORD MF_BYCOMMAND = 0x0000;
inline constexpr DWORD MF_GRAYED = 0x0001;
inline constexpr DWORD MF_DISABLED = 0x0002;
inline constexpr DWORD MF_CHECKED = 0x0008;
inline constexpr DWORD MF_POPUP = 0x0010;
inline constexpr DWORD MF_OWNERDRAW = 0x0100;
inline constexpr DWORD MF_RADIOCHECK = 0x0200;
inline constexpr DWORD MF_BYPOSITION = 0x0400;
inline constexpr DWORD MF_SEPARATOR = 0x0800;

// Item states handed to DrawItem.
inline constexpr DWORD ODS_SELECTED = 0x0001;
inline constexpr DWORD ODS_GRAYED = 0x0002;
inline constexpr DWORD ODS_CHECKED = 0x0008;

class CQRVMenu;

// One owner-drawn item's record, owned by the menu whose item list holds it.
struct CQRVMenuItemData {
    // The whole item text: "&" marks the mnemonic letter, a tab separates the command text from
    // the accelerator text.
    QString text;
    // Index into `ownPictures`; -1 = none.
    int ownPicture = -1;
    // Index into the shared picture registry; -1 = none.
    int sharedPicture = -1;
    // -1: the picture (if any) is the shared one; 0: it is the record's own.
    int pictureSource = -1;
    DWORD flags = 0;
    // Command id; 0 for a separator and a popup item.
    DWORD command = 0;
    // The sub-menu of a popup item; null otherwise.
    QPointer<QMenu> popup;
    // Mark used while SynchronizeItems pairs records with items.
    bool synchronised = false;
    std::unique_ptr<CQRVImageList> ownPictures;
    // The item that shows this record.
    QPointer<QAction> action;
};

// A toolbar as a picture source: a strip of 16 × 16 pictures, left to right, and the command of
// each button in order; 0 marks a separator, which has no picture, so a button's picture is the
// number of buttons before it.
struct CQRVToolbarStrip {
    QImage bitmap;
    std::vector<DWORD> buttons;
};

// What DrawItem needs of one item.
struct CQRVMenuDrawItem {
    QRect rect;
    // ODS_SELECTED, ODS_GRAYED, ODS_CHECKED.
    DWORD state = 0;
    // The record; null for an item without one (then `text` and `separator` describe it).
    const CQRVMenuItemData* data = nullptr;
    QString text;
    bool separator = false;
    bool radio = false;
    // Draws the arrow of a popup item at the right edge.
    bool subMenu = false;
    bool underlineMnemonic = true;
    QPalette palette;
    QFont font;
};

class CQRVMenu {
public:
    // Answer of OnMenuChar for a found item: execute it (high word).
    static constexpr DWORD kMenuCharExecute = 2;
    // Picture size of every picture list the menu makes.
    static constexpr int kPictureSize = 16;
    // Space around a picture: flat look (picture states on) and classic look.
    static constexpr int kFlatExtra = 7;
    static constexpr int kClassicExtra = 4;
    // Width of the flat look's picture column.
    static constexpr int kFlatColumn = kPictureSize + kFlatExtra;
    // Room the window system adds to the measured width of every owner-drawn item (a check
    // mark's width less one); Qt adds none, so the menu style adds it.
    static constexpr int kCheckRoom = 12;

    CQRVMenu();
    virtual ~CQRVMenu();

    CQRVMenu(const CQRVMenu&) = delete;
    CQRVMenu& operator=(const CQRVMenu&) = delete;

    // ---- The handle -----------------------------------------------------------------------------
    // A new empty popup (QMenu) or menu bar (QMenuBar), after DestroyMenu of any earlier handle.
    BOOL CreatePopupMenu();
    BOOL CreateMenu();
    // Takes a widget (QMenu or QMenuBar) as this menu's handle; false when it is neither or is
    // already another menu's handle.
    BOOL Attach(QWidget* menu);
    // Gives the handle up without destroying it (records and sub-menus stay with this object).
    QWidget* Detach();
    QWidget* GetSafeHmenu() const { return m_menu.data(); }
    // The handle as a popup or as a menu bar; null when it is the other kind or none.
    QMenu* GetPopup() const;
    QMenuBar* GetMenuBar() const;
    // The menu object whose handle `menu` is; null for none.
    static CQRVMenu* FromHandle(const QWidget* menu);

    // ---- Items ----------------------------------------------------------------------------------
    // Appends an item. Command 0 makes a separator; MF_POPUP is refused (use AppendPopup). With a
    // toolbar, the command's picture in it (if any) becomes the command's shared picture; without
    // one the item shows the command's shared picture when one is registered.
    BOOL AppendItem(const QString& text, DWORD flags, DWORD command,
                    const CQRVToolbarStrip* toolbar = nullptr);
    // The same with picture `index` of `list` as the item's own picture (with its states in the
    // flat look).
    BOOL AppendItem(const QString& text, DWORD flags, DWORD command, const CQRVImageList* list, int index);
    // Inserts before `position` (-1: at the end); without MF_BYPOSITION `position` is a command
    // and the item goes before it, in whichever menu of the tree holds it (0 when none does).
    // Without a toolbar the item gets no picture; with a list, picture `index` is registered as
    // the command's shared picture (all items of the command show it).
    BOOL InsertItem(int position, const QString& text, DWORD flags, DWORD command,
                    const CQRVToolbarStrip* toolbar = nullptr);
    BOOL InsertItem(int position, const QString& text, DWORD flags, DWORD command, const CQRVImageList* list,
                    int index);
    // Changes every item of `command` in the tree: the text when `text` is given; with a list, the
    // command's shared picture becomes picture `index` of it. 0 when no item has the command.
    BOOL ModifyItem(const QString* text, DWORD command, const CQRVImageList* list, int index);
    // A new owner-drawn sub-menu, appended (or inserted before `position`, -1: at the end) as a
    // popup item with `text`; owned by this menu. Null when this menu has no handle.
    CQRVMenu* AppendPopup(const QString& text);
    CQRVMenu* InsertPopup(int position, const QString& text);

    // The record's text of an item by position (MF_BYPOSITION) or by command (anywhere in the
    // tree); false when there is none.
    BOOL GetItemText(int positionOrCommand, QString& text, DWORD flags) const;
    // The menu of the tree (this one or a sub-menu, depth first) holding `command`, and its
    // position there; null and -1 when absent.
    CQRVMenu* FindCommand(DWORD command, int& position);
    // Removes an item (a popup item with its whole sub-menu) and its record. DeleteMenu keeps the
    // record of a separator that has a text. Both return 0 when the item is not there.
    BOOL RemoveMenu(int positionOrCommand, DWORD flags);
    BOOL DeleteMenu(int positionOrCommand, DWORD flags);
    // Frees every record and sub-menu and deletes the handle.
    virtual BOOL DestroyMenu();

    // Gives every command of the tree that has a button in the strip that button's picture; false
    // when the strip holds no picture.
    BOOL LoadToolbar(const CQRVToolbarStrip& toolbar);
    // The picture index of `command`'s button in the strip; false when it has none.
    static BOOL GetToolbarPicture(const CQRVToolbarStrip& toolbar, DWORD command, int& index);
    // Adds a toolbar or picture bitmap to a 16 × 16 list: a bitmap of at most 16 colours has the
    // standard button greys mapped to the desktop's colours; any other sets the raw-bitmap flag and
    // only has RGB(192, 192, 192) mapped to the button face. The button face is the mask colour
    // (a bitmap with an alpha channel keeps its own). True when something was added.
    static BOOL AddBitmapToList(CQRVImageList& list, const QImage& bitmap);

    // Pads the command part of every item with an accelerator with spaces, so that all command
    // parts measure alike and the accelerators line up after the tab. Runs again harmlessly.
    void AlignAccelerators();
    // Pairs the records with the items of the widget again: items added by other code get
    // records, records whose items went away are freed, texts follow the items.
    void SynchronizeItems();

    // True when `menu` is the sub-menu of an owner-drawn popup item.
    static BOOL IsOwnerDrawnMenu(const QWidget* menu);
    // SynchronizeItems (and AlignAccelerators) on the menu object of `menu`, when it has one.
    static void UpdateMenu(QWidget* menu);
    // The typed-letter lookup: for a popup (`flags` has MF_POPUP) of a menu object, the first
    // item whose text holds "&" and the letter, ignoring case: position | kMenuCharExecute << 16.
    // 0 when none.
    static DWORD OnMenuChar(QChar character, DWORD flags, QWidget* menu);

    // ---- What the base menu offers --------------------------------------------------------------
    int GetMenuItemCount() const;
    // The command of the item at `position`; 0 for a separator, -1 (all ones) for a popup item or
    // out of range.
    DWORD GetMenuItemID(int position) const;
    // The flags of an item (MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_RADIOCHECK);
    // 0xFFFFFFFF when absent.
    DWORD GetMenuState(DWORD positionOrCommand, DWORD flags) const;
    // Enables (MF_ENABLED = 0) or greys (MF_GRAYED / MF_DISABLED) an item; returns its former state
    // (MF_GRAYED or 0), or 0xFFFFFFFF when absent.
    DWORD EnableMenuItem(DWORD positionOrCommand, DWORD flags);
    // Checks (MF_CHECKED) or unchecks an item; returns its former check state, 0xFFFFFFFF when
    // absent.
    DWORD CheckMenuItem(DWORD positionOrCommand, DWORD flags);
    // The menu object of the popup item at `position`; null when that is no popup of a menu
    // object.
    CQRVMenu* GetSubMenu(int position) const;
    // The item (its action) at `position`; null when out of range.
    QAction* GetItemAction(int position) const;
    // Shows the popup at `globalPosition` and waits for the choice: the chosen command, 0 when
    // none was chosen or this is not a popup.
    DWORD TrackPopupMenu(const QPoint& globalPosition);
    // The command id an item carries; 0 for none.
    static DWORD GetActionCommand(const QAction* action);
    // The check marks (MF_CHECKED, MF_RADIOCHECK) of an item of a menu object; false for an item
    // that carries none (one that other code made).
    static bool GetActionCheck(const QAction* action, DWORD& marks);

    // The records, in menu order.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const CQRVMenuItemData* GetItemData(int index) const;
    // The record of an item of a menu object; null when it has none.
    static const CQRVMenuItemData* GetActionData(const QAction* action);

    // ---- Look -----------------------------------------------------------------------------------
    static void SetFlatStyle(bool flat);
    static bool IsFlatStyle();
    // The look saved in `profile` (flat when nothing is saved, or without a profile).
    static bool GetProfileFlatStyle(const CProfile* profile);
    // Set once a bitmap without the 16-colour mapping was added (AddBitmapToList): grayed
    // pictures of the classic look are then washed out instead of embossed.
    static bool IsRawBitmap();

    // Colours (0x00BBGGRR). For 0 < f ≤ 1 each channel x becomes x + f × (255 − x) (Lighten) or
    // x − f × x (Darken), truncated toward zero, top byte 0; any other f returns the colour.
    static COLORREF LightenColor(COLORREF colour, double factor);
    static COLORREF DarkenColor(COLORREF colour, double factor);

    // ---- The shared picture registry --------------------------------------------------------------
    // Registers picture `index` of `list` for `command` (replacing its picture, and its states
    // when it has them); returns the command's entry, -1 when the list has no such picture.
    static int AddSharedPicture(const CQRVImageList& list, int index, DWORD command);
    // The command's first entry; -1 when none.
    static int FindSharedPicture(DWORD command);
    static const CQRVImageList& GetSharedPictures();
    // True when the entries after `entry` hold its derived states.
    static bool HasPictureStates(int entry);
    // Forgets every shared picture and the raw-bitmap flag (at exit, and between tests).
    static void ReleaseSharedPictures();
    // The derived states of a picture, in the entries after it: faded (1), shadow (2) and
    // disabled (3), as the flat look shows them (ARGB32; the picture's background stays clear).
    enum PictureState { StateFaded = 1, StateShadow = 2, StateDisabled = 3 };
    static QImage MakePictureState(const QImage& picture, PictureState state);

    // ---- Measuring and drawing --------------------------------------------------------------------
    // The system menu-bar height and menu font stand-ins: the application's menu font, and its
    // line height plus 6 (at least 19).
    static QFont GetMenuFont();
    static int GetMenuBarHeight();
    // An item's width and height in the current look, measured with `menuFont` made bold.
    static QSize MeasureItem(const QString& text, bool separator, const QFont& menuFont);
    // Draws an item in the flat or classic look (classic on a device of 8 bits or fewer).
    static void DrawItem(QPainter& painter, const CQRVMenuDrawItem& item);
    // The horizontal gradient of the menus, also filling the task panel's caption bars: n − 1
    // strips 2 pixels wide (n = right − left), strip k in from + k × (to − from) / (n + 1).
    static void DrawGradieant(QPainter& painter, int left, int top, int right, int bottom, COLORREF from,
                              COLORREF to);

private:
    // Builds the record of a new item and the item's action; `flags` already final.
    std::unique_ptr<CQRVMenuItemData> MakeItem(const QString& text, DWORD flags, DWORD command);
    QAction* MakeAction(CQRVMenuItemData& record, QMenu* popup);
    BOOL InsertAt(int position, std::unique_ptr<CQRVMenuItemData> record, QMenu* popup);
    CQRVMenu* InsertPopupAt(int position, const QString& text);
    BOOL Remove(int positionOrCommand, DWORD flags, bool deleting);
    // The position of the record of `action` in the item list; -1 when none.
    int FindRecord(const QAction* action) const;
    // The item at `positionOrCommand` (by position, or anywhere in the tree by command).
    QAction* FindItem(DWORD positionOrCommand, DWORD flags) const;
    void ApplyFlags(QAction& action, DWORD flags) const;
    void Register();
    void Unregister();
    static void SetRawBitmap();
    static void ResetRawBitmap();
    static std::unique_ptr<CQRVImageList> MakeOwnPictures(const CQRVImageList& list, int index);

    QPointer<QWidget> m_menu;
    std::vector<std::unique_ptr<CQRVMenuItemData>> m_items;
    // Handles of the sub-menus of this menu's popup items.
    std::vector<QPointer<QMenu>> m_subMenus;
    // The sub-menu objects this menu made.
    std::vector<std::unique_ptr<CQRVMenu>> m_ownedSubMenus;
};
