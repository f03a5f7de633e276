/*
 * Fills a form from one lent text object and writes most choices straight back into it, so the
 * object itself is the working state and a few kept fields are the undo record. Initialize has to
 * supply the object before OnInitDialog takes that record and loads the controls. Typed text
 * travels from the event filter through OnKillfocusTextEditBox to ResizeToText; a choice of
 * additional data and OnOK enter the same path. OnOK then measures the final text and sets the
 * box, while OnCancel writes the kept fields back and refits. With no object, the handlers that
 * would edit it do nothing.
 */
#include "console/print/editor/TextPage.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

#include <cctype>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/GradientProps.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Text.h"
#include "console/print/text/LogFont.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The last two characters of "0%d": a two-digit number for the values of a date.
std::string TwoDigits(int value) {
    // The leading zero is added to every value and cut off again when it is not needed: 7 gives
    // "07", while 12 gives "012" and then "12". The text thus has at least two characters, which
    // the substr needs.
    std::string text = "0" + std::to_string(value);
    return text.substr(text.size() - 2);
}

// How far inside its box a text object writes its text.
constexpr int kTextInset = 6;

// The object's text services measure on a picture of the screen's resolution.
QImage MeasuringPicture() {
    // One pixel is enough, since the callers only need a paint device to measure on and show
    // nothing of the picture itself.
    return QImage(1, 1, QImage::Format_RGB32);
}

}  // namespace

// Builds the controls without touching a text object: m_text is still null here, so a handler
// reached by an early signal has nothing to change. The values of the object come later, in
// OnInitDialog.
CTextPage::CTextPage(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_horizontal(new QComboBox(this)),
      m_vertical(new QComboBox(this)),
      m_font(new CQRVButton(QStringLiteral("lgButton_Select_a_Font"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_textBorderLabel(new QLabel(QStringLiteral("lgLabel_Text_Border_Size"), this)),
      m_textLabel(new QLabel(QStringLiteral("lgLabel_Text"), this)),
      m_boxBorderLabel(new QLabel(QStringLiteral("lgLabel_Boxborder_Size"), this)),
      m_addDataLabel(new QLabel(QStringLiteral("lgLabel_Additional_Data"), this)),
      m_textEdit(new QPlainTextEdit(this)),
      m_gradient(new CQRVButton(QStringLiteral("lgButton_Gradient_Background"), this)),
      m_addData(new QComboBox(this)),
      m_transparent(new QCheckBox(QStringLiteral("lgLabel_Transparent"), this)),
      m_boxBorderSpin(new QSpinBox(this)),
      m_boxBorderEdit(new QLineEdit(this)),
      m_textBorderSpin(new QSpinBox(this)),
      m_textBorderEdit(new QLineEdit(this)),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setWindowTitle(QStringLiteral("lgTitle_Text_Properties"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_textLabel, 0, 0, 1, 2);
    m_textEdit->setMinimumSize(320, 80);
    grid->addWidget(m_textEdit, 1, 0, 1, 2);
    grid->addWidget(m_transparent, 2, 0);
    grid->addWidget(m_gradient, 2, 1);
    grid->addWidget(m_addDataLabel, 3, 0);
    grid->addWidget(m_addData, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal Alignment"), this), 4, 0);
    grid->addWidget(m_horizontal, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vertical Alignment"), this), 5, 0);
    grid->addWidget(m_vertical, 5, 1);
    grid->addWidget(m_font, 6, 0);
    // These six are children of the dialog but have no place in the grid. Without an explicit hide
    // they would appear with the dialog, on top of its upper left corner. They stay connected, so
    // their values still work.
    for (QWidget* hidden : {static_cast<QWidget*>(m_textBorderLabel), static_cast<QWidget*>(m_textBorderEdit),
                            static_cast<QWidget*>(m_textBorderSpin), static_cast<QWidget*>(m_boxBorderLabel),
                            static_cast<QWidget*>(m_boxBorderEdit), static_cast<QWidget*>(m_boxBorderSpin)})
        hidden->hide();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 7, 0, 1, 2);
    // The order of the horizontal items is a contract: the index is stored unchanged as the
    // object's alignment, 0 left, 1 center and 2 right, and OnOK reads the same numbers.
    m_horizontal->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    m_vertical->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    m_textBorderSpin->setRange(0, kBorderSpinMaximum);
    m_boxBorderSpin->setRange(0, kBorderSpinMaximum);
    m_ok->setDefault(true);
    // QPlainTextEdit has no signal for the end of editing, so the loss of the focus is caught by
    // an event filter.
    m_textEdit->installEventFilter(this);
    connect(m_transparent, &QCheckBox::toggled, this, [this] { OnCheckTransparent(); });
    connect(m_textBorderEdit, &QLineEdit::textChanged, this, [this] { OnChangeTextBorderEdit(); });
    connect(m_boxBorderEdit, &QLineEdit::textChanged, this, [this] { OnChangeBoxBorderEdit(); });
    // The number runs one way, from spin box to edit to object. An edit text of 40 is above the
    // spin range and does not move the spin box.
    connect(m_textBorderSpin, &QSpinBox::valueChanged, this,
            [this](int value) { m_textBorderEdit->setText(QString::number(value)); });
    connect(m_boxBorderSpin, &QSpinBox::valueChanged, this,
            [this](int value) { m_boxBorderEdit->setText(QString::number(value)); });
    // currentIndexChanged also fires when code sets the index, which is why OnInitDialog blocks it
    // while loading. The next list uses activated, which fires only for a choice by the user, even
    // when the chosen item was already current.
    connect(m_horizontal, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeHorzAlignCombo(); });
    connect(m_addData, &QComboBox::activated, this, [this] { OnSelchangeAddDataCombo(); });
    connect(m_gradient, &QPushButton::clicked, this, [this] { OnGradback(); });
    connect(m_font, &QPushButton::clicked, this, [this] { OnButtonFont(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_gradientRunner = [](CGradientProps& dialog) { dialog.exec(); };
    WatchStorableTexts(*this);
}

CTextPage::~CTextPage() = default;

// Has to run before the dialog is initialized: OnInitDialog returns early on a null text, leaving
// the controls unloaded and the values for Cancel not taken.
void CTextPage::Initialize(CRMComm* client, CQRVInterface* look, CMainWnd* window, CText* text) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_window = window;
    m_text = text;
}

// Reads digits from the left and stops at the first other character: "12a" gives 12, "a12" and an
// empty text give 0. A minus sign is no digit, so "-5" gives 0 as well.
int CTextPage::BorderValue(const std::string& text) {
    int value = 0;
    for (char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // above 127 can have.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            break;
        value = value * 10 + (c - '0');
        // Returning inside the loop also keeps a long row of digits from overflowing the int:
        // "1000000" stops at its third digit, when the value is 100, and gives 99.
        if (value > kMaximumBorder)
            return kMaximumBorder;
    }
    return value;
}

// The order of the items has to match ItemOfKind, which returns positions in this list. For 5
// March 2024, 09:07:03, and the word "Date" the texts are "Date (05-03-24)", "Date (March 5,
// 2024)" and "09:07:03"; only the long form leaves the day unpadded.
std::vector<std::pair<std::string, int>> CTextPage::AdditionalDataItems(const QDateTime& now,
                                                                        const std::string& dateWord) {
    // Date and time are both taken from the one moment passed in, so the items agree with each
    // other even around midnight.
    const QDate date = now.date();
    const QTime time = now.time();
    // The C locale gives English month names whatever the language of the user; only the word for
    // date is translated.
    const std::string month = QLocale::c().monthName(date.month()).toStdString();
    return {
        {"None", CText::kAddNone},
        {dateWord + " (" + TwoDigits(date.day()) + "-" + TwoDigits(date.month()) + "-" +
             TwoDigits(date.year() % 100) + ")",
         CText::kAddShortDate},
        {dateWord + " (" + month + " " + std::to_string(date.day()) + ", " + std::to_string(date.year()) +
             ")",
         CText::kAddLongDate},
        {TwoDigits(time.hour()) + ":" + TwoDigits(time.minute()) + ":" + TwoDigits(time.second()),
         CText::kAddTime},
    };
}

// Position and kind are different numbers: the time is kind 1 but stands at position 3. A change
// to the order in AdditionalDataItems has to be made here too, or the dialog opens on the wrong
// item.
int CTextPage::ItemOfKind(int kind) {
    switch (kind) {
        case CText::kAddShortDate:
            return 1;
        case CText::kAddLongDate:
            return 2;
        case CText::kAddTime:
            return 3;
        default:
            return 0;
    }
}

// The kept values are taken before any control is loaded, so that they hold the object as it was
// on opening. Both lists are loaded with their signals blocked; a stored alignment above 2 selects
// no item and stays in the object until the user picks one. OnCheckTransparent is called directly
// at the end because setChecked sends no signal when the state does not change, and the gradient
// button would then keep its initial state.
BOOL CTextPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_text == nullptr)
            return 1;
        m_keptText = m_text->m_text;
        m_keptAddDataKind = m_text->m_addDataKind;
        m_keptFitFont = m_text->m_fitFont;
        m_keptKeepProportions = m_text->m_keepProportions;
        m_keptPlainDrawing = m_text->m_plainDrawing;
        m_keptWidth = m_text->GetWidth();
        if (CQRVInterface* look = GetInterface()) {
            for (CQRVButton* button : {m_cancel, m_ok, m_font, m_gradient})
                look->SetButtonStyle(*button, QString(), 0, 0);
        }
        m_textEdit->setPlainText(ToQString(m_text->m_text));
        m_transparent->setChecked(m_text->m_transparent != 0);
        m_textBorderSpin->setValue(std::clamp(m_text->m_textBorderSize, 0, kBorderSpinMaximum));
        m_textBorderEdit->setText(QString::number(m_text->m_textBorderSize));
        {
            QSignalBlocker quiet(m_horizontal);
            const DWORD align = m_text->m_horizontalAlign;
            m_horizontal->setCurrentIndex(align <= 2 ? static_cast<int>(align) : -1);
        }
        m_boxBorderSpin->setValue(std::clamp(m_text->m_boxBorderSize, 0, kBorderSpinMaximum));
        m_boxBorderEdit->setText(QString::number(m_text->m_boxBorderSize));
        {
            QSignalBlocker quiet(m_addData);
            m_addData->clear();
            for (const auto& [text, kind] :
                 AdditionalDataItems(m_clock(), CProgramContext::Translate("lgLabel_Date")))
                m_addData->addItem(ToQString(text), kind);
            m_addData->setCurrentIndex(ItemOfKind(m_text->m_addDataKind));
        }
        OnCheckTransparent();
        return 1;
    }
    QRV_CATCH("CTextPage::OnInitDialog()")
}

bool CTextPage::eventFilter(QObject* watched, QEvent* event) {
    // A switch to another window takes the focus too, so typed text can reach the object before
    // any other control is used.
    if (watched == m_textEdit && event->type() == QEvent::FocusOut) {
        // An exception must not pass through Qt's event delivery, so the work runs in an outermost
        // guard that reports a failure instead.
        QRVRunOutermost(
            "CTextPage::eventFilter()", [this] { OnKillfocusTextEditBox(); },
            ReportTo("The text was not applied"));
    }
    // The event is handed on, so the text box still does its own work on losing the focus.
    return CQRVDialog::eventFilter(watched, event);
}

void CTextPage::OnCheckTransparent() {
    // Only the button follows the check box here; the object gets its transparent flag in OnOK.
    m_gradient->setEnabled(!m_transparent->isChecked());
}

// Shared by both border edits; field is the object's own member, so the new size counts at once.
// An empty edit stores 0.
void CTextPage::ChangeBorder(QLineEdit* edit, int& field) {
    const int value = BorderValue(FromQString(edit->text()));
    // Replacing the text sends textChanged and enters this method again through the handler. The
    // second pass finds exactly "99" and ends the recursion. For "150" the inner call stores 99
    // first and the outer one stores the same value.
    if (value == kMaximumBorder && edit->text() != QStringLiteral("99"))
        edit->setText(QStringLiteral("99"));
    field = value;
    m_text->InvalidateObject();
}

// Changes that arrive before IsCreated() holds are ignored, so they write nothing to the object.
void CTextPage::OnChangeTextBorderEdit() {
    QRV_TRY {
        if (m_text != nullptr && IsCreated())
            ChangeBorder(m_textBorderEdit, m_text->m_textBorderSize);
    }
    QRV_CATCH("CTextPage::OnChangeTextBorderEdit()")
}

void CTextPage::OnChangeBoxBorderEdit() {
    QRV_TRY {
        if (m_text != nullptr && IsCreated())
            ChangeBorder(m_boxBorderEdit, m_text->m_boxBorderSize);
    }
    QRV_CATCH("CTextPage::OnChangeBoxBorderEdit()")
}

// Refits the object by dragging its lower right corner: with left 10, width 100 and extra 1 the
// corner's x is 111, while the bottom is passed unchanged. The text and the flags of the object
// have to be set before the call.
void CTextPage::ResizeToText(int extra) {
    QImage picture = MeasuringPicture();
    // Declared after the picture so that the painter is destroyed first; a paint device has to
    // outlive its painter.
    QPainter dc(&picture);
    const QPoint corner(m_text->GetLeft() + m_text->GetWidth() + extra,
                        m_text->GetTop() + m_text->GetHeight());
    // Invalidated once with the old box and once more after the resize with the new one.
    m_text->InvalidateObject();
    m_text->Resize(corner, &dc, 0);
    m_text->InvalidateObject();
}

// Takes the typed text over and refits the box, one unit wider at the corner. The keep-proportions
// flag is set only for the fit and then gets its former value back. The previous text is replaced
// on every call, so a second call without typing in between leaves it equal to the current text.
void CTextPage::OnKillfocusTextEditBox() {
    QRV_TRY {
        if (m_text == nullptr)
            return;
        m_text->m_previousText = m_text->m_text;
        m_text->m_text = FromQString(m_textEdit->toPlainText());
        // The text is fitted as a whole: its proportions stay while the box follows it.
        const int keep = m_text->m_keepProportions;
        if (keep == 0)
            m_text->m_keepProportions = 1;
        ResizeToText(1);
        m_text->m_keepProportions = keep;
    }
    QRV_CATCH("CTextPage::OnKillfocusTextEditBox()")
}

// Additional data replaces the typed text: object and edit are both emptied, also for "None". The
// edit has to be empty before OnKillfocusTextEditBox runs, because that method reads the text back
// from it. Cancel can still return the text kept on opening.
void CTextPage::OnSelchangeAddDataCombo() {
    QRV_TRY {
        if (m_text == nullptr)
            return;
        const int index = m_addData->currentIndex();
        m_text->m_addDataKind = index < 0 ? CText::kAddNone : m_addData->itemData(index).toInt();
        m_text->m_text.clear();
        m_textEdit->clear();
        OnKillfocusTextEditBox();
        m_text->InvalidateObject();
    }
    QRV_CATCH("CTextPage::OnSelchangeAddDataCombo()")
}

// The gradient dialog is a local object, so a runner set from outside must not return before it
// has finished with the dialog.
void CTextPage::OnGradback() {
    QRV_TRY {
        if (m_text == nullptr)
            return;
        CGradientProps dialog(nullptr);
        dialog.Initialize(m_client, GetInterface(), m_text);
        m_gradientRunner(dialog);
        m_text->InvalidateObject();
    }
    QRV_CATCH("CTextPage::OnGradback()")
}

void CTextPage::OnButtonFont() {
    QRV_TRY {
        if (m_text != nullptr)
            m_text->OnControlAction(CText::kFontControl);
    }
    QRV_CATCH("CTextPage::OnButtonFont()")
}

// An index of -1, no selection, is left out here, so it cannot end up as a huge unsigned
// alignment.
void CTextPage::OnSelchangeHorzAlignCombo() {
    QRV_TRY {
        const int index = m_horizontal->currentIndex();
        if (m_text != nullptr && index >= 0 && index <= 2) {
            m_text->m_horizontalAlign = static_cast<DWORD>(index);
            m_text->InvalidateObject();
        }
    }
    QRV_CATCH("CTextPage::OnSelchangeHorzAlignCombo()")
}

// The text is applied before it is measured. The available area is the box less 6 on each side,
// and the same margin is added to the result: text measuring 150 by 16 gives a box of 162 by 28.
// Only width and height are replaced, so the upper left corner stays. Without a word-wrap flag,
// boundingRect breaks lines only at line breaks and may exceed the area given. If
// ConfirmStorableTexts returns false, the dialog stays open and the object is not changed here.
void CTextPage::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (m_text == nullptr) {
            // Without an object there is nothing to measure, so the dialog just closes as
            // accepted.
            accept();
            return;
        }
        OnKillfocusTextEditBox();
        m_text->InvalidateObject();
        // Measured as the object writes it: a language key in its translation.
        const std::string measured =
            CProgramContext::Translate(m_text->m_text.c_str()) + m_text->GetAdditionalData() + " ";
        QImage picture = MeasuringPicture();
        QFontMetrics metrics(ToQFont(m_text->m_font), &picture);
        int flags = Qt::AlignTop;
        if (m_text->m_horizontalAlign == 1)
            flags |= Qt::AlignHCenter;
        else if (m_text->m_horizontalAlign == 2)
            flags |= Qt::AlignRight;
        else
            flags |= Qt::AlignLeft;
        // The object writes its text 6 units inside its box (4 to its frame, 2 more): the box
        // takes the text with that margin, so that the text measured is not wrapped or cut.
        const QRect inner = m_text->GetBox().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
        const QRect needed = metrics.boundingRect(inner, flags, ToQString(measured))
                                 .adjusted(-kTextInset, -kTextInset, kTextInset, kTextInset);
        QRect box = m_text->GetBox();
        box.setWidth(needed.width());
        box.setHeight(needed.height());
        m_text->SetBox(box);
        m_text->m_transparent = m_transparent->isChecked() ? 1 : 0;
        m_text->UpdateRect();
        m_text->InvalidateObject();
        accept();
    }
    QRV_CATCH("CTextPage::OnOK()")
}

void CTextPage::OnCancel() {
    QRV_TRY {
        if (m_text != nullptr) {
            // Text and flags go back first because the refit at the end works from them.
            m_text->m_text = m_keptText;
            m_text->m_fitFont = m_keptFitFont;
            m_text->m_keepProportions = m_keptKeepProportions;
            m_text->m_plainDrawing = m_keptPlainDrawing;
            m_text->m_addDataKind = m_keptAddDataKind;
            // Only the width was kept. The box gets it back with its left edge in place, and
            // ResizeToText then refits the object with no extra unit.
            QRect box = m_text->GetBox();
            box.setWidth(m_keptWidth);
            m_text->SetBox(box);
            ResizeToText(0);
        }
        QDialog::reject();
    }
    QRV_CATCH("CTextPage::OnCancel()")
}

// Escape and the window's close button arrive here, so they undo like the Cancel button. OnCancel
// calls QDialog::reject by its qualified name; an unqualified call would come back here without
// end.
void CTextPage::reject() {
    OnCancel();
}
