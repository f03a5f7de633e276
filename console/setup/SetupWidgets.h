// What the setup area's dialogs and wizard pages build their forms from: placement in dialog
// units, labels and buttons whose texts are language keys (translated by the dialog when it
// opens), date pickers over record seconds and a text limit for multi-line edits.
//
// Record seconds are local wall-clock seconds: a picker shows their date as it is, with no zone
// shift, and changing the date keeps the time of day the value had.
//
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>

#include "controls/DialogForm.h"
#include "platform/Types.h"

class CQRVInterface;
class CQRVStatic;
struct SWizardFrame;
class QDate;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace setupui {

using dialogform::Place;
using dialogform::Units;

QLabel* MakeLabel(QWidget* parent, int id, const char* key, const QRect& units);
// The look's bold font on `widget`; without a look, the widget's own font in bold.
void MakeBold(QWidget* widget, CQRVInterface* look);

// The frame of the setup wizards (new event, new group, copy group) and of the starting-grid
// wizard: the first page is shown first whatever it answers to SkipPage, and the frame never asks
// a page whether it may be cancelled: Cancel, Escape and closing the window end the wizard at
// once, except on the last page, where they act as Next. The setup wizards' last pages have
// already sent their records when they show, so the wizard can only end there by recording the
// operator's choice. Back and Next wait for the first tick; Finish, once shown, stays.
const SWizardFrame& WizardFrame();

// The white band across the top of a settings dialog `widthUnits` wide, 30 units high, with its
// rule below; the header text and the picture placed on it paint no background of their own.
struct SHeaderBand {
    CQRVStatic* header;
    CQRVStatic* picture;
};
SHeaderBand PlaceHeaderBand(QWidget* dialog, int widthUnits, int headerId, const QRect& headerUnits,
                            int pictureId, const QRect& pictureUnits);
QPushButton* MakeButton(QWidget* parent, int id, const char* key, const QRect& units);
// A drop-down date picker in the locale's long date format.
QDateEdit* MakeDatePicker(QWidget* parent, int id, const QRect& units);

QDate DateOf(DWORD seconds);
// `seconds` moved to `date`, its time of day kept.
DWORD WithDate(DWORD seconds, const QDate& date);

// Cuts what is typed or pasted beyond `limit` characters, as a limited edit refuses it.
void LimitText(QPlainTextEdit* edit, int limit);

}  // namespace setupui
