// How the championship area's dialogs lay out their controls: rectangles in dialog units, each
// control placed with its id as its object name (for the context help and for tests), language
// keys as texts (CQRVDialog translates them when the dialog opens).
//
// Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <initializer_list>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"

namespace DialogPlacing {

using dialogform::Place;
using dialogform::Tr;
using dialogform::Units;

// A label with its text left-aligned and centred upright in its box.
inline QLabel* Label(QWidget* parent, const char* key, const QRect& units, int id = 0) {
    auto* label = Place(new QLabel(QString::fromLatin1(key), parent), id, units);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A push button that Enter in the dialog does not press.
inline QPushButton* Button(QWidget* parent, int id, const char* key, const QRect& units) {
    auto* button = Place(new QPushButton(QString::fromLatin1(key), parent), id, units);
    button->setAutoDefault(false);
    return button;
}

// The white header band across the top of a dialog `widthUnits` wide, with its etched line
// under it; `texts` are drawn on the band without a ground of their own.
inline void HeaderBand(QWidget* parent, int widthUnits, int heightUnits,
                       std::initializer_list<CQRVStatic*> texts) {
    dialogform::SHeaderBandLook look;
    look.band = Units(0, 0, widthUnits, heightUnits);
    look.rule = Units(0, heightUnits, widthUnits, 1);
    look.lower = true;
    dialogform::PlaceHeaderBand(parent, look);
    for (CQRVStatic* text : texts)
        dialogform::DrawOverBand(text);
}

}  // namespace DialogPlacing
