#include "controls/DialogForm.h"

#include <QtGui/QPalette>

#include "common/ProgramContext.h"
#include "controls/TextCodec.h"

namespace dialogform {

QRect Units(int x, int y, int width, int height) {
    // The template font's base units: 6 x 13 pixels per 4 x 8 dialog units.
    constexpr int kBaseUnitX = 6;
    constexpr int kBaseUnitY = 13;
    auto horizontal = [](int value) { return value * kBaseUnitX / 4; };
    auto vertical = [](int value) { return value * kBaseUnitY / 8; };
    return QRect(horizontal(x), vertical(y), horizontal(width), vertical(height));
}

QRect Units(const QRect& units) {
    return Units(units.x(), units.y(), units.width(), units.height());
}

QString Tr(const char* key) {
    return ToQString(CProgramContext::Translate(key));
}

std::string TrText(const char* key) {
    return CProgramContext::Translate(key);
}

QFrame* PlaceRule(QWidget* parent, const QRect& pixels, QFrame::Shadow shadow) {
    auto* rule = new QFrame(parent);
    rule->setGeometry(pixels);
    rule->setFrameShape(QFrame::HLine);
    if (shadow != QFrame::Plain)
        rule->setFrameShadow(shadow);
    return rule;
}

QFrame* MakeHeaderBand(QWidget* parent) {
    auto* band = new QFrame(parent);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    band->setAutoFillBackground(true);
    return band;
}

QFrame* PlaceHeaderBand(QWidget* parent, const SHeaderBandLook& look,
                        std::initializer_list<QWidget*> drawnOver) {
    QFrame* band = MakeHeaderBand(parent);
    band->setGeometry(look.band);
    if (!look.name.isEmpty())
        band->setObjectName(look.name);
    if (look.lower)
        band->lower();
    if (!look.rule.isEmpty())
        PlaceRule(parent, look.rule, look.ruleShadow);
    for (QWidget* widget : drawnOver)
        DrawOverBand(widget);
    return band;
}

QFrame* PlaceHeaderBand(QWidget* parent, const QRect& bandPixels) {
    SHeaderBandLook look;
    look.band = bandPixels;
    return PlaceHeaderBand(parent, look);
}

void DrawOverBand(QWidget* widget) {
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace dialogform
