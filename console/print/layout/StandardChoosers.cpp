/*
 * Opens Qt's modal colour and font dialogs on the caller's value and writes the choice back only
 * after the dialog was accepted.
 */
#include "console/print/layout/StandardChoosers.h"

#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFontDialog>

#include <cmath>

#include "controls/TextCodec.h"

bool ChooseStandardColour(COLORREF& colour, QWidget* parent) {
    const QColor chosen = QColorDialog::getColor(ToQColor(colour), parent);
    if (!chosen.isValid())
        return false;
    colour = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

bool ChooseStandardFont(SLogFont& font, QWidget* parent) {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, ToQFont(font), parent, QString(), QFontDialog::ScalableFonts);
    if (!ok)
        return false;
    font.faceName = FromQString(chosen.family()).substr(0, SLogFont::kFaceNameMax);
    font.weight = chosen.weight();
    font.italic = chosen.italic() ? 1 : 0;
    // Qt gives pixelSize() as -1 for a font set in points; the point size then counts, rounded, so
    // 10.5 points become -11.
    font.height =
        chosen.pixelSize() > 0 ? -chosen.pixelSize() : -static_cast<int>(std::lround(chosen.pointSizeF()));
    font.width = 0;
    return true;
}
