/*
 * Builds the controls the setup dialogs share and converts between record seconds and calendar
 * dates. The makers create a child of the given parent and hand it to Place with its control id
 * and its rectangle in dialog units. The date helpers count whole days from 1970 and apply no time
 * zone, so the picker's range, DateOf and WithDate agree on what a day is.
 */
#include "console/setup/SetupWidgets.h"

#include <QtCore/QDate>
#include <QtGui/QTextCursor>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "console/shell/WizardDialog.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"

namespace setupui {

namespace {

constexpr DWORD kSecondsPerDay = 86400;

const QDate& Epoch() {
    static const QDate epoch(1970, 1, 1);
    return epoch;
}

}  // namespace

// The values are matched to SWizardFrame's fields by position, so a field added or moved there
// must be followed here; neighbouring flags would swap without a compile error. The frame is built
// once and the reference stays valid.
const SWizardFrame& WizardFrame() {
    static const SWizardFrame frame{
        12207,
        {12011, 12012, 12013, 12014, 12015, 12016, 12017},
        QRect(0, 0, 390, 40),
        QRect(),
        QRect(10, 8, 310, 10),
        QRect(15, 20, 310, 10),
        QRect(330, 1, 58, 38),
        nullptr,
        QRect(10, 47, 370, 205),
        QFrame::NoFrame,
        QFrame::Plain,
        CWizardNavigation::StartPolicy::FirstPage,
        CWizardNavigation::CancelPolicy::LastPageActsAsNext,
        true,
        false,
        true,
        0,
    };
    return frame;
}

// With a look, its bold font replaces the widget's whole font, family and size included; without
// one only the weight changes.
void MakeBold(QWidget* widget, CQRVInterface* look) {
    QFont bold = widget->font();
    bold.setWeight(QFont::Bold);
    if (look != nullptr)
        bold = look->GetBoldFont().GetFont();
    widget->setFont(bold);
}

QLabel* MakeLabel(QWidget* parent, int id, const char* key, const QRect& units) {
    auto* label = Place(new QLabel(QString::fromLatin1(key), parent), id, units);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

SHeaderBand PlaceHeaderBand(QWidget* dialog, int widthUnits, int headerId, const QRect& headerUnits,
                            int pictureId, const QRect& pictureUnits) {
    dialogform::SHeaderBandLook look;
    look.band = Units(0, 0, widthUnits, 30);
    look.rule = Units(0, 30, widthUnits, 1);
    dialogform::PlaceHeaderBand(dialog, look);
    SHeaderBand placed{Place(new CQRVStatic(dialog), headerId, headerUnits),
                       Place(new CQRVStatic(dialog), pictureId, pictureUnits)};
    dialogform::DrawOverBand(placed.header);
    // Without a fill of its own the picture lets the band show through.
    placed.picture->setAutoFillBackground(false);
    return placed;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* key, const QRect& units) {
    auto* button = Place(new QPushButton(QString::fromLatin1(key), parent), id, units);
    // Return belongs to the dialog's default button, not to whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

// The last selectable day is 4294967295 / 86400 = 49710 days after the epoch, 7 February 2106.
QDateEdit* MakeDatePicker(QWidget* parent, int id, const QRect& units) {
    // The console's one date field: its short date in the console's language, typed digit by digit.
    auto* picker = Place(new CQRVDatePicker(parent), id, units);
    picker->setCalendarPopup(true);
    // Record seconds are 32 bits from 1970.
    picker->setDateRange(Epoch(), Epoch().addDays(0xFFFFFFFFu / kSecondsPerDay));
    return picker;
}

QDate DateOf(DWORD seconds) {
    return Epoch().addDays(seconds / kSecondsPerDay);
}

// Moves a record time to another date and keeps its time of day: 90000 (2 January 1970, 01:00)
// with 11 January gives 10 * 86400 + 3600 = 867600. Dates before 1970 land on the epoch day.
DWORD WithDate(DWORD seconds, const QDate& date) {
    const qint64 days = Epoch().daysTo(date);
    if (days < 0)
        return seconds % kSecondsPerDay;
    const qint64 value = days * kSecondsPerDay + seconds % kSecondsPerDay;
    // The last day fits only up to 06:28:15; a later time of day is held at the maximum instead of
    // wrapping round to 1970.
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// Cuts the tail, even when the excess was typed in the middle. The limit counts QString's UTF-16
// units, line breaks included.
void LimitText(QPlainTextEdit* edit, int limit) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        QTextCursor cursor = edit->textCursor();
        const int position = std::min(static_cast<int>(cursor.position()), limit);
        // This emits textChanged again; the nested call finds the text within the limit and
        // returns. It also sends the cursor to the start, hence the position saved before and
        // restored after.
        edit->setPlainText(text.left(limit));
        cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

}  // namespace setupui
