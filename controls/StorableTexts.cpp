/*
 * Compares what the text fields below a form hold with what CCodePageText::Fit would store for
 * them, and acts on the differences in two ways. WatchStorableTexts connects each field to Mark,
 * which repaints it on every change of its text. ConfirmStorableTexts collects the differing
 * fields afresh through FindUnstorableTexts, without relying on those marks, and puts one question
 * to the caller's `ask`. Both paths choose fields through TextFields and read them through
 * FieldText. The marking state lives in dynamic properties on the widgets themselves, so it goes
 * when they go.
 */
#include "controls/StorableTexts.h"

#include <QtCore/QStringList>
#include <QtGui/QFontMetrics>
#include <QtGui/QPalette>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <algorithm>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// A changing text longer than this is shown cut, so that the question stays on the screen.
constexpr qsizetype kShownLength = 60;
// The background of a field whose text cannot be stored as shown: a pale amber.
const QColor kWarningBase(0xFF, 0xF0, 0xC0);
// Mark reads this to tell a fresh mark from a standing one. An unset property reads as false, so a
// new field counts as unmarked.
constexpr const char* kMarkedProperty = "TarvexUnstorableMarked";
// The field's own background while it is marked, and whether it is watched already.
constexpr const char* kBaseProperty = "TarvexUnstorableBase";
constexpr const char* kWatchedProperty = "TarvexUnstorableWatched";

// A widget without the opt-out property yields an invalid variant, which reads as false, so fields
// take part unless they were excluded. Widgets of other kinds, spin boxes included, fall through
// to false.
bool IsTextField(const QWidget& widget) {
    if (widget.property(kUnicodeTextProperty).toBool())
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // The edits inside combo and spin boxes belong to them.
        const QWidget* parent = edit->parentWidget();
        // Without this an editable combo box would be found twice, once as itself and once through
        // its inner edit. A null parent is fine here, as qobject_cast then gives null.
        if (qobject_cast<const QComboBox*>(parent) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(parent) != nullptr)
            return false;
        // Any echo mode but Normal leaves the edit out, not only the password one.
        return !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal;
    }
    if (const auto* box = qobject_cast<const QComboBox*>(&widget))
        return box->isEditable();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&widget))
        return !rich->isReadOnly();
    return false;
}

// Handles the same four kinds as IsTextField and SetFieldText; a kind added to one must be added
// to all three, or its text reads as empty here.
QString FieldText(const QWidget& widget) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(&widget))
        return box->currentText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&widget))
        return rich->toPlainText();
    return {};
}

// Setting the text raises the field's change signal, so a watched field passes through Mark again
// and loses its warning once the stored text is in it. In a rich text edit setPlainText also
// replaces any formatting.
void SetFieldText(QWidget& widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        edit->setText(text);
    else if (auto* box = qobject_cast<QComboBox*>(&widget))
        box->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&widget))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(&widget))
        rich->setPlainText(text);
}

// The search goes through all levels below the form, not just its direct children. The pointers do
// not own the widgets, so the list is good only while the form keeps them.
std::vector<QWidget*> TextFields(const QWidget& form) {
    std::vector<QWidget*> fields;
    for (QWidget* widget : form.findChildren<QWidget*>())
        if (IsTextField(*widget))
            fields.push_back(widget);
    return fields;
}

QString Shown(const QString& text) {
    return ShownText(text);
}

// The field's mark, set or cleared to match its text.
void Mark(QWidget& field) {
    // Four cases: an exact text in an unmarked field changes nothing, an exact text in a marked
    // one clears the mark, an inexact text in an unmarked field sets it, and one in a marked field
    // only renews the tooltip. The own background is saved just on the first marking; saving it
    // again would record the amber as the field's own colour, and the mark could not be cleared.
    QRV_TRY {
        const SCodePageText fitted = CCodePageText::Fit(FieldText(field).toStdU32String());
        const bool marked = field.property(kMarkedProperty).toBool();
        if (fitted.IsExact() && !marked)
            return;
        QPalette colours = field.palette();
        if (fitted.IsExact()) {
            // Only the Base colour goes back to the saved one; the rest of the palette stays as it
            // is now.
            colours.setColor(QPalette::Base, field.property(kBaseProperty).value<QColor>());
            field.setPalette(colours);
            field.setToolTip({});
            field.setProperty(kMarkedProperty, false);
            return;
        }
        if (!marked)
            field.setProperty(kBaseProperty, colours.color(QPalette::Base));
        colours.setColor(QPalette::Base, kWarningBase);
        field.setPalette(colours);
        field.setToolTip(UnstorableLettersHint(fitted.letters));
        field.setProperty(kMarkedProperty, true);
    }
    QRV_CATCH("Mark()")
}

}  // namespace

std::vector<SUnstorableField> FindUnstorableTexts(const QWidget& form) {
    QRV_TRY {
        std::vector<SUnstorableField> found;
        for (QWidget* field : TextFields(form)) {
            const QString typed = FieldText(*field);
            // Not const, so that the letters can be moved into the entry below.
            SCodePageText fitted = CCodePageText::Fit(typed.toStdU32String());
            if (!fitted.IsExact())
                found.push_back({field, typed, ToQString(fitted.stored), std::move(fitted.letters)});
        }
        return found;
    }
    QRV_CATCH("FindUnstorableTexts()")
}

QString UnstorableTextsTitle() {
    return dialogform::Tr("lgTitle_Letters_Cannot_Be_Stored");
}

// Lists every field on a line of its own but names each letter once for the whole form. With
// "Łukasz" in one field and "Łódź" in another there are two lines, then "Ł → L, ź → z"; the ó has
// a place in the code page and is not named.
QString UnstorableTextsMessage(const std::vector<SUnstorableField>& fields) {
    QRV_TRY {
        QString text = dialogform::Tr("lgMsgWarning_Letters_Cannot_Be_Stored") + QStringLiteral("\n\n");
        std::vector<SUnstorableLetter> letters;
        for (const SUnstorableField& field : fields) {
            text += QStringLiteral("    ") + Shown(field.typed) + QStringLiteral("  \u2192  ") +
                    Shown(field.stored) + QStringLiteral("\n");
            // The letters keep the order in which they are first met.
            for (const SUnstorableLetter& letter : field.letters)
                if (std::find(letters.begin(), letters.end(), letter) == letters.end())
                    letters.push_back(letter);
        }
        text += QStringLiteral("\n") + dialogform::Tr("lgLabel_Letters_Stored_Instead") +
                QStringLiteral(" ") + UnstorableLettersText(letters) + QStringLiteral("\n\n") +
                dialogform::Tr("lgMsgWarning_Store_Nearest_Letters");
        return text;
    }
    QRV_CATCH("UnstorableTextsMessage()")
}

// The letter goes through ShownText, so one the font cannot draw is named by its code here too. An
// empty list gives an empty text.
QString UnstorableLettersText(const std::vector<SUnstorableLetter>& letters) {
    QStringList parts;
    for (const SUnstorableLetter& letter : letters)
        parts << ShownText(QString::fromStdU32String(letter.letter)) + QStringLiteral(" \u2192 ") +
                     ToQString(letter.stored);
    return parts.join(QStringLiteral(", "));
}

QString UnstorableTextsList(const std::vector<std::pair<QString, QString>>& texts) {
    QString list;
    for (size_t i = 0; i < texts.size() && i < kListedTexts; ++i)
        list += QStringLiteral("    ") + ShownText(texts[i].first) + QStringLiteral("  \u2192  ") +
                ShownText(texts[i].second) + QStringLiteral("\n");
    // With 15 texts the loop writes 12 lines and this one reports the other 3; with exactly 12 it
    // is left out.
    if (texts.size() > kListedTexts)
        list += QStringLiteral("    ") +
                ToQString(CProgramContext::Translate("lgLabel_And_More_Texts",
                                                     static_cast<int>(texts.size() - kListedTexts))) +
                QStringLiteral("\n");
    return list;
}

// Works on whole code points, so a surrogate pair is looked up in the font as one character. Only
// characters above U+FFFF are checked; the others are passed on even if the font lacks them.
QString ShownText(const QString& text) {
    const QFontMetrics metrics(QApplication::font());
    QString shown;
    for (const char32_t letter : text.simplified().toUcs4()) {
        if (letter > 0xFFFF && !metrics.inFontUcs4(letter))
            shown += QStringLiteral("U+%1").arg(static_cast<uint>(letter), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QString::fromUcs4(&letter, 1);
    }
    // The length is counted after the codes are put in, so a "U+1F600" uses up seven of the 60
    // places. A text of 60 stays whole; one of 61 becomes its first 60 and an ellipsis.
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength) + QChar(0x2026);
    return shown;
}

QColor UnstorableTextBackground() {
    return kWarningBase;
}

QString UnstorableLettersHint(const std::vector<SUnstorableLetter>& letters) {
    return dialogform::Tr("lgHint_Letters_Cannot_Be_Stored") + QStringLiteral(" ") +
           UnstorableLettersText(letters);
}

// The entries hold bare pointers, so the widgets must still exist when this is called.
void ShowStoredTexts(const std::vector<SUnstorableField>& fields) {
    for (const SUnstorableField& field : fields)
        SetFieldText(*field.field, field.stored);
}

// The form's fields must outlive the call to `ask`, since the entries found before it are used
// after it. A form with nothing to report returns true without asking.
bool ConfirmStorableTexts(QWidget& form, const std::function<bool(const QString&, const QString&)>& ask) {
    QRV_TRY {
        const std::vector<SUnstorableField> fields = FindUnstorableTexts(form);
        if (fields.empty())
            return true;
        if (ask(UnstorableTextsTitle(), UnstorableTextsMessage(fields))) {
            // The fields change before true is returned, so a caller that reads them afterwards
            // gets the texts the operator agreed to.
            ShowStoredTexts(fields);
            return true;
        }
        QWidget* first = fields.front().field;
        first->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(first))
            edit->selectAll();
        else if (auto* box = qobject_cast<QComboBox*>(first); box != nullptr && box->lineEdit() != nullptr)
            box->lineEdit()->selectAll();
        return false;
    }
    QRV_CATCH("ConfirmStorableTexts()")
}

// The comparison is made on the code page text. A field showing "Łukasz" converts to "Lukasz", so
// a stored "Lukasz" leaves it alone, cursor and selection included, while a stored "Lukas"
// replaces it.
void ShowStoredText(QLineEdit& field, const std::string& stored) {
    QRV_TRY {
        if (FromQString(field.text()) != stored)
            field.setText(ToQString(stored));
    }
    QRV_CATCH("ShowStoredText()")
}

// Fields are chosen at the time of the call: one that is added or becomes editable later needs
// another call, which the watched property makes harmless for the rest.
void WatchStorableTexts(QWidget& form) {
    QRV_TRY {
        for (QWidget* field : TextFields(form)) {
            // A second connection would run Mark twice for each change.
            if (field->property(kWatchedProperty).toBool())
                continue;
            field->setProperty(kWatchedProperty, true);
            // Each connection has the field as its context object, so it ends with the field and
            // the captured pointer is not used after that.
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { Mark(*edit); });
            else if (auto* box = qobject_cast<QComboBox*>(field))
                QObject::connect(box, &QComboBox::editTextChanged, box, [box] { Mark(*box); });
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain] { Mark(*plain); });
            else if (auto* rich = qobject_cast<QTextEdit*>(field))
                QObject::connect(rich, &QTextEdit::textChanged, rich, [rich] { Mark(*rich); });
            // Text that was in the field before the connection raised no signal, so it is checked
            // here once.
            Mark(*field);
        }
    }
    QRV_CATCH("WatchStorableTexts()")
}
