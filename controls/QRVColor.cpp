/*
 * Reads the palette's active group, whichever window has the focus.
 */
#include "controls/QRVColor.h"

#include <QtGui/QGuiApplication>

COLORREF GetSysColor(QPalette::ColorRole role) {
    return FromQColor(QGuiApplication::palette().color(QPalette::Active, role));
}
