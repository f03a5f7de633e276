// The text fields of a form whose letters code page 1252 cannot hold: which are found, what the
// question lists, what going on or back leaves in the fields, and the mark while typing. Real
// widgets under the offscreen platform.
#include "controls/StorableTexts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include "controls/TextCodec.h"
#include "controls/tests/QtTestSupport.h"

namespace storable_texts_test {

using namespace Qt::StringLiterals;

// A form of every kind of field, each typed with letters the code page lacks but the last name.
struct Form {
    Form() {
        first->setText(u"\u0141ukasz"_s);
        last->setText(u"M\u00FCller"_s);
        // Only an editable combo box takes typed text; `fixed` stays uneditable and is therefore
        // not reported.
        club->setEditable(true);
        club->setEditText(u"Kart Klub \u0141\u00F3d\u017A"_s);
        // The flag lies beyond U+FFFF and takes two UTF-16 units, yet it must become a single
        // question mark.
        notes->setPlainText(u"Erd\u0151s \U0001F3C1"_s);
        password->setEchoMode(QLineEdit::Password);
        password->setText(u"\u0141"_s);
        // Marks a field whose text may hold any letter, so the search, the question and the mark
        // leave it alone.
        path->setProperty(kUnicodeTextProperty, true);
        path->setText(u"/home/\u0142ukasz"_s);
        shown->setReadOnly(true);
        shown->setText(u"\u0141"_s);
        fixed->addItem(u"\u0141"_s);
    }
    // Declared first because no widget can be made before the application exists.
    QApplication& application = controlstest::TestApplication();
    // Parent and owner of the fields below, which is why they are plain pointers that nobody
    // deletes.
    QWidget form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* last = new QLineEdit(&form);
    QComboBox* club = new QComboBox(&form);
    QPlainTextEdit* notes = new QPlainTextEdit(&form);
    QLineEdit* password = new QLineEdit(&form);
    QLineEdit* path = new QLineEdit(&form);
    QLineEdit* shown = new QLineEdit(&form);
    QComboBox* fixed = new QComboBox(&form);
    QSpinBox* count = new QSpinBox(&form);
};

TEST(StorableTexts, TheFieldsWhoseLettersCannotBeStoredAreFoundAndListed) {
    Form f;
    // The results come in the order the fields were made: first name, club, notes.
    const std::vector<SUnstorableField> found = FindUnstorableTexts(f.form);
    ASSERT_EQ(found.size(), 3u) << "not the password, the path, the read-only edit or the fixed list";
    EXPECT_EQ(found[0].field, f.first);
    EXPECT_EQ(found[0].stored, u"Lukasz"_s);
    EXPECT_EQ(found[1].field, f.club);
    EXPECT_EQ(found[1].stored, u"Kart Klub L\u00F3dz"_s);
    // The text offered must equal what the codec gives on a round trip through code page 1252, or
    // the question would promise something other than what is saved.
    EXPECT_EQ(found[1].stored, ToQString(FromQString(found[1].typed))) << "what is stored";
    EXPECT_EQ(found[2].field, f.notes);
    EXPECT_EQ(found[2].stored, u"Erdos ?"_s);

    const QString message = UnstorableTextsMessage(found);
    for (const QString& line :
         {u"\u0141ukasz  \u2192  Lukasz"_s, u"Kart Klub \u0141\u00F3d\u017A  \u2192  Kart Klub L\u00F3dz"_s,
          u"Stored instead: \u0141 \u2192 L, \u017A \u2192 z, \u0151 \u2192 o, U+1F3C1 \u2192 ?"_s})
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << " in " << message.toStdString();
    EXPECT_EQ(message.count(u"\u0141 \u2192 L"_s), 1) << "each letter once";
}

TEST(StorableTexts, GoingOnShowsTheStoredTextsGoingBackKeepsTheTyped) {
    Form f;
    QString asked;
    auto answer = [&asked](bool yes) {
        return [&asked, yes](const QString& title, const QString& text) {
            asked = title + u"|"_s + text;
            return yes;
        };
    };
    // Answering no returns false, changes no text, and puts the focus on the first field found
    // with its text selected, ready to be typed over.
    EXPECT_FALSE(ConfirmStorableTexts(f.form, answer(false)));
    EXPECT_TRUE(asked.startsWith(u"Letters That Cannot Be Stored|"_s)) << asked.toStdString();
    EXPECT_EQ(f.first->text(), u"\u0141ukasz"_s);
    // The form is never shown, so no field has the real keyboard focus; focusWidget() still tells
    // which child was given it.
    EXPECT_EQ(f.form.focusWidget(), f.first);
    EXPECT_EQ(f.first->selectedText(), u"\u0141ukasz"_s);

    // Answering yes writes the replacements into the three fields found and leaves the others,
    // such as the password, as typed.
    EXPECT_TRUE(ConfirmStorableTexts(f.form, answer(true)));
    EXPECT_EQ(f.first->text(), u"Lukasz"_s);
    EXPECT_EQ(f.last->text(), u"M\u00FCller"_s);
    EXPECT_EQ(f.club->currentText(), u"Kart Klub L\u00F3dz"_s);
    EXPECT_EQ(f.notes->toPlainText(), u"Erdos ?"_s);
    EXPECT_EQ(f.password->text(), u"\u0141"_s);

    // Cleared so that a question would leave a trace. The answer given is no, so a true result
    // also shows that nobody was asked.
    asked.clear();
    EXPECT_TRUE(ConfirmStorableTexts(f.form, answer(false))) << "nothing left to ask about";
    EXPECT_TRUE(asked.isEmpty());
}

TEST(StorableTexts, AWatchedFieldIsMarkedWhileItsLettersCannotBeStored) {
    Form f;
    // Taken before the watch starts, from a field that begins storable, to compare with once a
    // mark has come and gone.
    const QColor plain = f.last->palette().color(QPalette::Base);
    WatchStorableTexts(f.form);
    WatchStorableTexts(f.form);  // once is enough: a second watch adds nothing
    // The mark is there as soon as the watch starts, without waiting for a change.
    EXPECT_EQ(f.first->palette().color(QPalette::Base), UnstorableTextBackground());
    EXPECT_EQ(f.first->toolTip(),
              u"Letters that cannot be stored, and what is stored instead: \u0141 \u2192 L"_s);
    EXPECT_TRUE(f.last->toolTip().isEmpty());
    EXPECT_EQ(f.last->palette().color(QPalette::Base), plain);
    EXPECT_TRUE(f.path->toolTip().isEmpty());

    // Setting the text from code marks the field just as typing does.
    f.last->setText(u"\u015Eahin"_s);
    EXPECT_EQ(f.last->toolTip(),
              u"Letters that cannot be stored, and what is stored instead: \u015E \u2192 S"_s);
    // Once the last offending letter is gone, both the tool tip and the background return to what
    // they were.
    f.last->setText(u"Sahin"_s);
    EXPECT_TRUE(f.last->toolTip().isEmpty());
    EXPECT_EQ(f.last->palette().color(QPalette::Base), plain);
    f.club->setEditText(u"L\u00F3dz"_s);
    EXPECT_TRUE(f.club->toolTip().isEmpty());
}

}  // namespace storable_texts_test
