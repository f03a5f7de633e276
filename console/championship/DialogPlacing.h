// How the championship area's dialogs lay out their controls: rectangles in dialog units, each
// control placed with its id as its object name (for the context help and for tests), language
// keys as texts (CQRVDialog translates them when the dialog opens).
//
// Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "console/shell/WizardDialog.h"
#include "controls/TextCodec.h"

namespace DialogPlacing {

inline QRect Units(int x, int y, int width, int height) {
    return CWizardDialog::DialogUnitsToPixels(QRect(x, y, width, height));
}

template <class Widget>
Widget* Place(Widget* widget, int id, const QRect& units) {
    if (id != 0)
        widget->setObjectName(QString::number(id));
    widget->setGeometry(units);
    return widget;
}

inline QString Tr(const char* key) {
    return ToQString(CProgramContext::Translate(key));
}

// A push button that Enter in the dialog does not press.
inline QPushButton* Button(QWidget* parent, int id, const char* key, const QRect& units) {
    auto* button = Place(new QPushButton(QString::fromLatin1(key), parent), id, units);
    button->setAutoDefault(false);
    return button;
}

}  // namespace DialogPlacing
