// Typing into a time entry or time picker the way an operator does: a click on one of its
// fields, then keys. The point clicked is found through the control's own line edit, so the
// alignment, margins and font of the window the control sits in count.
#pragma once

#include <QtCore/QPoint>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include "controls/QRVTimeCtrl.h"

namespace controlstest {

// A point on the character before the text cursor place `position` of `edit`; (-1, -1) when no
// point of the line edit lies there.
inline QPoint TextPoint(QLineEdit& edit, int position) {
    // The first x nearest to the place is on the character before it.
    for (int x = 0; x < edit.width(); ++x) {
        const QPoint point(x, edit.height() / 2);
        if (edit.cursorPositionAt(point) == position)
            return point;
    }
    return {-1, -1};
}

// A point on the first digit of the field at `index` (an index into the entry's fields).
inline QPoint FieldPoint(CQRVTimeCtrl& ctrl, int index) {
    const auto& fields = ctrl.GetEntry().GetFields();
    int start = 0;
    for (int i = 0; i < index; ++i)
        start +=
            static_cast<int>(ctrl.GetEntry().GetFieldText(fields[static_cast<std::size_t>(i)]).size()) + 1;
    return TextPoint(*ctrl.findChild<QLineEdit*>(), start + 1);
}

inline void ClickField(CQRVTimeCtrl& ctrl, int index) {
    QTest::mouseClick(ctrl.findChild<QLineEdit*>(), Qt::LeftButton, {}, FieldPoint(ctrl, index));
}

// Types `keys` into the window of `widget` as the keyboard does: they go to whatever has the
// focus there.
inline void TypeIntoWindow(QWidget& widget, const char* keys) {
    for (const char* key = keys; *key != '\0'; ++key)
        QTest::keyClick(widget.window()->windowHandle(), *key);
}

// Types `text` into `widget` as a keyboard of any layout does, letters beyond ASCII too ("\u0141"),
// which QTest::keyClicks cannot give: each character a key press and release carrying it.
inline void TypeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        const auto key =
            c.isLetter() ? static_cast<Qt::Key>(c.toUpper().unicode()) : static_cast<Qt::Key>(c.unicode());
        QTest::sendKeyEvent(QTest::Press, &widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, &widget, key, QString(c), Qt::NoModifier);
    }
}

// Clicks the field at `index` and types `keys`.
inline void TypeIntoField(CQRVTimeCtrl& ctrl, int index, const char* keys) {
    ClickField(ctrl, index);
    TypeIntoWindow(ctrl, keys);
}

// Clicks a picker on the character at text position `position` (1 for the hours of "HH:mm", 4
// for its minutes) and types `keys`.
inline void TypeIntoPicker(QDateTimeEdit& picker, int position, const char* keys) {
    auto* edit = picker.findChild<QLineEdit*>();
    QTest::mouseClick(edit, Qt::LeftButton, {}, TextPoint(*edit, position));
    TypeIntoWindow(picker, keys);
}

}  // namespace controlstest
