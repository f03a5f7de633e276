// CQRVDialog: the base of every console dialog. It gives the dialog the shared look's colours,
// translates the caption and the control texts from language keys when the dialog opens, marks
// the dialog with its template id for the context help, and saves and restores the dialog's
// position and size under a name in the program's profile.
//
// Life of a dialog: construct it (derived dialogs build their controls in their constructors),
// hand it the look with Initialize (before or after the window first shows), show it. Just before
// it first shows, OnInitDialog runs: derived dialogs override it, call the base first and then
// fill their controls; from then on the dialog counts as created (IsCreated).
//
// Texts: the caption is always passed through the package's translation (a text that is no
// language key comes back unchanged). A control text that starts with "lg" is a language key: a
// ":" in it is dropped and put after the translation ("lgLabel_Name:" shows "Name:"). Other texts
// stay. Control texts are those of labels (CQRVStatic too), buttons and group boxes, in the order
// the controls were made, at any depth below the dialog but not inside another CQRVDialog (which
// translates itself) nor in separate windows.
//
// Room for the title: a dialog window is widened to its translated title as it first shows, and
// again when its title changes while it is shown (FitWindowToTitle in controls/TitleFit.h).
//
// Room for translated texts: once the dialog is created and before it first shows, every button,
// label and check box of a dialog window (with those of the pages embedded in it) grows to show
// its whole text (FitControlsToTexts), since a translation can be longer than the English text the
// template was laid out for. A control that grows pushes the controls lying wholly to its right
// along by as much, so that columns stay aligned; a box around it grows with it; the dialog
// grows by what its controls grew beyond their former right edge, and the controls that reached
// that edge are stretched to the new one. Containers with a Qt layout are left to their layout.
//
// Placement (section "Window" of the program's profile, integer keys <name>Top, <name>Left,
// <name>Bottom and <name>Right, right and bottom exclusive): the rectangle is the dialog's
// geometry without the window frame. A saved rectangle is used when it overlaps the screen area
// 40 pixels inside the edges of the virtual desktop; otherwise the dialog keeps its size and is
// centred over its parent's window (without one, over the primary screen). A missing key leaves
// that edge where the dialog is. Without a program profile nothing is read or written.
//
// Ownership: the look is not owned and must outlive the dialog. Threads: the user-interface
// thread only.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QBrush>
#include <QtWidgets/QDialog>

#include <optional>
#include <string>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPackage;
class CQRVInterface;

class CQRVDialog : public QDialog {
    Q_OBJECT

public:
    // The dynamic property under which the dialog carries its template id (the context help
    // looks it up for controls without an id of their own).
    static constexpr const char* kTemplateIdProperty = "QRVTemplateID";
    // Profile section of the placements.
    static constexpr const char* kPlacementSection = "Window";
    // How far inside the desktop's edges a saved placement must reach.
    static constexpr int kScreenMargin = 40;

    CQRVDialog(DWORD templateId, QWidget* parent);
    ~CQRVDialog() override;

    // Takes the look's background and text colours and translates (once the dialog is created).
    void Initialize(CQRVInterface* look);
    // Runs once, just before the dialog first shows: initialises again with the look when one is
    // set (now translating), and stores the template id as the dialog's property. Returns true:
    // the first control gets the focus.
    virtual BOOL OnInitDialog();
    // Translates caption and control texts; nothing before the dialog is created.
    void InitializeLanguage();

    void LoadWindowPlacement(const std::string& name);
    void SaveWindowPlacement(const std::string& name);

    DWORD GetTemplateID() const { return m_templateId; }
    // The template id a dialog window carries (0 for other windows).
    static DWORD GetWindowTemplateID(const QWidget* window);
    CQRVInterface* GetInterface() const { return m_look; }
    bool IsCreated() const { return m_created; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    COLORREF GetTextColor() const { return m_textColor; }
    const QBrush& GetBackgroundBrush() const { return m_backgroundBrush; }

    // The dynamic property under which a translated control keeps its language key (with the
    // ":" of its template text), so that its text can be looked up in another language.
    static constexpr const char* kLanguageKeyProperty = "QRVLanguageKey";
    // Room each side of a button's text.
    static constexpr int kButtonTextMargin = 10;

    // Grows the controls below `container` to their texts, and `container` by what they grew
    // beyond their former right edge (a fixed width stays fixed, at the new width).
    static void FitControlsToTexts(QWidget* container);

    // What a control shows for its template text: the translation for a text that starts with
    // "lg" (a ":" in it moved to the end), std::nullopt for a text that stays.
    static std::optional<std::string> TranslateControlText(const std::string& text, const CPackage& package);
    // Translates the text of one label, button or group box by TranslateControlText (other
    // widgets stay).
    static void TranslateWidgetText(QWidget* widget, const CPackage& package);
    // Where LoadWindowPlacement puts a dialog of `currentSize` whose profile gave `saved`: `saved`
    // when it overlaps `desktop` shrunk by kScreenMargin on every side, else `currentSize`
    // centred over `centreOver`.
    static QRect ChooseWindowPlacement(const QRect& saved, const QSize& currentSize, const QRect& centreOver,
                                       const QRect& desktop);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyColours();

    CQRVInterface* m_look = nullptr;
    DWORD m_templateId;
    bool m_created = false;
    COLORREF m_backgroundColor;
    COLORREF m_textColor;
    QBrush m_backgroundBrush;
};
