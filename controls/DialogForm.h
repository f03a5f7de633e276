// The form kit of the console's dialogs, wizard pages and settings pages: their templates place
// controls in dialog units of an 8-point dialog font (6 x 13 pixels per 4 x 8 units); each control
// carries its template id (as its object name, for tests and the context help, and/or as the
// context help's control id property); texts are language keys translated on use; many dialogs
// carry a white band across their top with the title and picture drawn over it.
//
// Where dialogs differ (whether an id also becomes the help property, whether the band's rule is
// etched, whether the band goes under controls made before it) they say so by the parameters, so
// each keeps its look.
//
// Threads: the user-interface thread (Tr: any thread).
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>

#include <initializer_list>
#include <string>

namespace dialogform {

// A template rectangle in dialog units, in pixels.
QRect Units(int x, int y, int width, int height);
QRect Units(const QRect& units);

// The translated text of a language key.
QString Tr(const char* key);
std::string TrText(const char* key);

// What a placed control's id becomes; an id of 0 marks nothing.
enum IdMark : unsigned {
    kIdAsObjectName = 1u,
    kIdAsControlId = 2u,  // the property the context help reads
};

inline constexpr const char* kControlIdProperty = "QRVControlID";

// Puts a widget at its template place with its id marked; returns the widget for chaining. A
// dialog whose marks or rectangles differ from the common ones makes its own placer with those
// parameters, under the same name, so that its calls read the same.
struct SPlacer {
    enum ERectangle { kPixels, kDialogUnits };

    unsigned marks = kIdAsObjectName;
    ERectangle rectangle = kPixels;

    template <class Widget>
    Widget* operator()(Widget* widget, int id, const QRect& rect) const {
        if (id != 0) {
            if ((marks & kIdAsObjectName) != 0)
                widget->setObjectName(QString::number(id));
            if ((marks & kIdAsControlId) != 0)
                widget->setProperty(kControlIdProperty, id);
        }
        widget->setGeometry(rectangle == kDialogUnits ? Units(rect) : rect);
        return widget;
    }
};

// The common placer: the id as object name, the rectangle in pixels.
inline constexpr SPlacer Place{};

// A horizontal rule at `pixels`.
QFrame* PlaceRule(QWidget* parent, const QRect& pixels, QFrame::Shadow shadow = QFrame::Plain);

// How a dialog draws its header band.
struct SHeaderBandLook {
    QRect band;  // pixels
    QRect rule;  // pixels; empty: no rule under the band
    QFrame::Shadow ruleShadow = QFrame::Plain;
    // The band goes under the controls made before it (texts placed first).
    bool lower = false;
    // The band's object name, for tests that look for it; empty: none.
    QString name;
};

// The white band of a dialog laid out with layouts, for the caller to put in its layout and to
// lay its titles and pictures out in; it has no place and no rule of its own.
QFrame* MakeHeaderBand(QWidget* parent);
// The white band with its rule; `drawnOver` (titles, pictures) paint no ground of their own so the
// band shows through them.
QFrame* PlaceHeaderBand(QWidget* parent, const SHeaderBandLook& look,
                        std::initializer_list<QWidget*> drawnOver = {});
// The plain white band at `bandPixels`, without a rule.
QFrame* PlaceHeaderBand(QWidget* parent, const QRect& bandPixels);
// A widget that the band shows through.
void DrawOverBand(QWidget* widget);

}  // namespace dialogform
