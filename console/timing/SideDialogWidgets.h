// What the timing page's side windows and the passing view's prompts build their forms from:
// places in dialog units of the 8-point dialog font, translated texts, the white header band with
// its picture, title and subtitle, and etched rules.
//
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>

#include <string>

#include "controls/DialogForm.h"
#include "platform/Types.h"

class CQRVInterface;
class CQRVStatic;
class QFrame;
class QWidget;

namespace sidedialog {

using dialogform::Place;
using dialogform::Tr;
using dialogform::TrText;
using dialogform::Units;

// The white band across the top (`bandUnits`) with its rule at `ruleY`, the picture of resource
// `pictureId` at `pictureUnits`, the title and the subtitle drawn over the band without a
// background of their own.
struct SHeaderBand {
    CQRVStatic* picture = nullptr;
    CQRVStatic* title = nullptr;
    CQRVStatic* subtitle = nullptr;
};
SHeaderBand PlaceHeaderBand(QWidget* dialog, const QRect& bandUnits, int ruleY, int ruleWidth);
// An etched horizontal rule.
QFrame* PlaceRule(QWidget* dialog, const QRect& units);
// The title in the look's bold font (none: as it is).
void MakeBold(QWidget* widget, const CQRVInterface* look);

}  // namespace sidedialog
