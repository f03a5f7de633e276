/*
 * Builds the shared header band, rules and bold titles of the side windows on top of the
 * dialogform helpers, fixing their sunken look in one place.
 */
#include "console/timing/SideDialogWidgets.h"

#include <QtGui/QPalette>
#include <QtWidgets/QFrame>

#include "common/ProgramContext.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"

namespace sidedialog {

// The band goes in before the three controls, as later children of a Qt parent stack above earlier
// ones. The controls come back without text or geometry, which the caller has to set; the dialog
// owns them.
SHeaderBand PlaceHeaderBand(QWidget* dialog, const QRect& bandUnits, int ruleY, int ruleWidth) {
    dialogform::SHeaderBandLook look;
    look.band = bandUnits;
    look.rule = Units(0, ruleY, ruleWidth, 1);
    look.ruleShadow = QFrame::Sunken;
    look.name = QStringLiteral("HeaderBand");
    dialogform::PlaceHeaderBand(dialog, look);
    SHeaderBand placed;
    placed.picture = new CQRVStatic(dialog);
    placed.title = new CQRVStatic(dialog);
    placed.subtitle = new CQRVStatic(dialog);
    for (CQRVStatic* text : {placed.picture, placed.title, placed.subtitle})
        dialogform::DrawOverBand(text);
    // Without word wrap a long subtitle would stay on one line and be cut at the control's edge.
    placed.subtitle->setWordWrap(true);
    placed.subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return placed;
}

QFrame* PlaceRule(QWidget* dialog, const QRect& units) {
    return dialogform::PlaceRule(dialog, units, QFrame::Sunken);
}

void MakeBold(QWidget* widget, const CQRVInterface* look) {
    if (look == nullptr || widget == nullptr)
        return;
    widget->setFont(look->GetBoldFont().GetFont());
}

}  // namespace sidedialog
