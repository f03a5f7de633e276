// Window titles shown whole. The window manager draws a window's title in its title bar between
// the window's icon and its buttons, commonly centred and in bold, and elides what does not fit
// ("Exit P...gram"); a dialog laid out for its controls, or a message box sized for a short text,
// can be narrower than its title. These helpers widen such a window to its title:
//
// - GetTitleFitWidth: the width a window needs for its title at the program's font: the title's
//   advance in the bold application font and room for the icon and three buttons each side, whose
//   size the style gives as its title bar height. Never more than the available width of the
//   window's screen.
// - FitWindowToTitle: widens a top-level window to that width. A window with a layout gets it as
//   its minimum width (a message box keeps it through its own sizing, as a fixed spacer in its
//   grid); a window whose controls are placed by hand grows to the right, a fixed width staying
//   fixed at the new width: controls that spanned the whole width are stretched, those that
//   reached its right edge (the OK and Cancel buttons) move along, and the others stay.
//   A window is only ever widened.
// - CTitleFitFilter: installed on the application, it fits every message box and every other
//   dialog that is not one of our base dialogs (CQRVDialog fits itself once its title is
//   translated) when it shows and when its title changes while it is shown.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QObject>

class QFontMetrics;
class QString;
class QWidget;

int GetTitleFitWidth(const QWidget* window);
void FitWindowToTitle(QWidget* window);

// A title drawn centred in `width` pixels, each line cut with "..." at its end where it does not
// fit: centred text that is too wide would lose both its ends.
QString FitCentredTitle(const QString& text, const QFontMetrics& metrics, int width);

class CTitleFitFilter : public QObject {
public:
    explicit CTitleFitFilter(QObject* parent = nullptr);
    // Installs the filter on the application (once; nothing without an application).
    void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
