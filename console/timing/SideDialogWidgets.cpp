#include "console/timing/SideDialogWidgets.h"

#include <QtGui/QPalette>
#include <QtWidgets/QFrame>

#include "common/ProgramContext.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"

namespace sidedialog {

QRect Units(int x, int y, int width, int height) {
    return QRect(x * 6 / 4, y * 13 / 8, width * 6 / 4, height * 13 / 8);
}

QString Tr(const char* key) {
    return ToQString(CProgramContext::Translate(key));
}

std::string TrText(const char* key) {
    return CProgramContext::Translate(key);
}

SHeaderBand PlaceHeaderBand(QWidget* dialog, const QRect& bandUnits, int ruleY, int ruleWidth) {
    auto* band = Place(new QFrame(dialog), 0, bandUnits);
    band->setObjectName(QStringLiteral("HeaderBand"));
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    band->setAutoFillBackground(true);
    PlaceRule(dialog, Units(0, ruleY, ruleWidth, 1));
    SHeaderBand placed;
    placed.picture = new CQRVStatic(dialog);
    placed.title = new CQRVStatic(dialog);
    placed.subtitle = new CQRVStatic(dialog);
    for (CQRVStatic* text : {placed.picture, placed.title, placed.subtitle}) {
        text->setAutoFillBackground(false);
        text->setAttribute(Qt::WA_TranslucentBackground);
    }
    placed.subtitle->setWordWrap(true);
    placed.subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return placed;
}

QFrame* PlaceRule(QWidget* dialog, const QRect& units) {
    auto* rule = Place(new QFrame(dialog), 0, units);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

void MakeBold(QWidget* widget, const CQRVInterface* look) {
    if (look == nullptr || widget == nullptr)
        return;
    widget->setFont(look->GetBoldFont().GetFont());
}

}  // namespace sidedialog
