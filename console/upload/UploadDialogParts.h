// The pieces the online service's dialogs are laid out with: labels and etched lines placed in
// dialog units, and the white header band across the top.
#pragma once

#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include "console/shell/ShellDialogs.h"
#include "controls/DialogForm.h"

namespace uploaddialog {

inline QLabel* MakeLabel(const char* text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place);
    return label;
}

inline void MakeLine(const QRect& place, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(place);
}

// The dialog's background with the white band of `headerUnits` dialog units at the top.
inline void PaintHeaderBand(QWidget& dialog, int headerUnits) {
    QPainter painter(&dialog);
    painter.fillRect(dialog.rect(), dialog.palette().window());
    painter.fillRect(QRect(0, 0, dialog.width(), dialogform::Units(0, 0, 1, headerUnits).height()),
                     Qt::white);
}

}  // namespace uploaddialog
