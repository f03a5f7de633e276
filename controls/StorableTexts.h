// What an operator is told before a form's texts are stored: the text fields whose letters code
// page 1252 cannot hold (CCodePageText, common/CodePageText.h), each with the text that would be
// stored in its place, the nearest letters the code page has. A form finds them when OK (or Next)
// is pressed and asks, through the console's prompter, whether to store the texts as shown or to
// go back and edit them; while the operator types, WatchStorableTexts marks such a field and says
// in its tooltip what will be stored.
//
// Text fields are the line edits, editable combo boxes and plain or rich text edits below the
// form that are not read-only, also hidden ones (their text is stored too). A field that does not
// hold a code page text (a file path, a password) is left out with the property
// kUnicodeTextProperty set true; password line edits are left out by themselves.
//
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <string>
#include <vector>

#include "common/CodePageText.h"

class QLineEdit;
class QWidget;

struct SUnstorableField {
    QWidget* field = nullptr;
    QString typed;
    // What the code page text that is stored shows.
    QString stored;
    std::vector<SUnstorableLetter> letters;
};

inline constexpr const char* kUnicodeTextProperty = "TarvexUnicodeText";

// The text fields below `form` whose texts would change on storing, in the order they were made.
std::vector<SUnstorableField> FindUnstorableTexts(const QWidget& form);

// The question's title and text: each changing text with what is stored instead, the letters
// that cannot be stored with theirs, and the two ways on.
QString UnstorableTextsTitle();
QString UnstorableTextsMessage(const std::vector<SUnstorableField>& fields);
// What one field's tooltip says while its text holds letters that cannot be stored.
QString UnstorableLettersHint(const std::vector<SUnstorableLetter>& letters);
// The letters, each with what is stored for it: "Ł → L, ś → s".
QString UnstorableLettersText(const std::vector<SUnstorableLetter>& letters);
// Each changing text with what is stored instead, a line each as the question shows them
// ("    Łukasz  →  Lukasz"), at most kListedTexts of them and then how many more.
inline constexpr size_t kListedTexts = 12;
QString UnstorableTextsList(const std::vector<std::pair<QString, QString>>& texts);
// A text as a question shows it: on one line, long ones cut, and a character that the program's
// font cannot draw (an emoji) named by its code ("U+1F600"), not drawn as an empty box.
QString ShownText(const QString& text);
// The pale background a text that cannot be stored as typed is marked with.
QColor UnstorableTextBackground();

// Shows `stored` in the field unless the field's own text is stored so already (typed with
// letters the code page lacks, which the field keeps until its form asks about them).
void ShowStoredText(QLineEdit& field, const std::string& stored);

// Puts each field's stored text into it, so that what the form shows is what is stored.
void ShowStoredTexts(const std::vector<SUnstorableField>& fields);

// True when the form's texts may be stored: every letter can be stored, or the operator chose to
// store the nearest letters (`ask` answered true; the fields then show them). False when the
// operator went back: the first such field has the focus with its text selected.
bool ConfirmStorableTexts(QWidget& form,
                          const std::function<bool(const QString& title, const QString& text)>& ask);

// Marks each text field below `form` (now and as its text changes) whose letters cannot all be
// stored: a warning background and a tooltip naming the letters and what is stored for each.
void WatchStorableTexts(QWidget& form);
