// The toolkit's own texts and dates in the program's language. Qt writes some texts of its own
// (the standard buttons of message boxes and button boxes, the file, print, colour and font
// dialogs, the edit fields' menus) and writes dates in its default locale, which is the
// desktop's; a desktop theme may put its own standard button texts in. In a console whose
// language is not the desktop's that mixed two languages in one window ("Abbrechen" beside
// "Runden" in an English console). CToolkitLanguage makes them follow the program's language:
//
// - the default locale (QLocale::setDefault) becomes LocaleFor the language: the desktop's own
//   when the desktop speaks the language, else the language in the desktop's territory (its
//   numbers' and dates' order where Qt knows that pair), else in the language's own;
// - Qt's translation of its texts for that language (qtbase_<code>.qm of Qt's translations
//   folder) is installed, and none for English, whose texts Qt holds itself;
// - the standard buttons OK, Cancel, Yes, No, Close and Apply of every button box (message boxes
//   hold one) take the program's texts of those buttons when the box shows, whatever a desktop
//   theme put in.
//
// Windows made after Apply follow it; a window that is open keeps the dates it shows.
//
// Ownership: the program owns the object and installs it on its application.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QObject>

#include <memory>

#include "platform/Types.h"

class QDialogButtonBox;
class QTranslator;

class CToolkitLanguage : public QObject {
public:
    explicit CToolkitLanguage(QObject* parent = nullptr);
    ~CToolkitLanguage() override;

    // The locale of the primary language `languageId` (9 English, 7 German) on a desktop whose
    // locale is `desktop`.
    static QLocale LocaleFor(DWORD languageId, const QLocale& desktop);
    // Gives the standard buttons of `box` the program's texts of them.
    static void TranslateStandardButtons(QDialogButtonBox& box);

    // Installs the filter on the application (once; nothing without an application) / removes it
    // with the translation; the default locale goes back to the desktop's.
    void Install();
    void Uninstall();
    // Makes `languageId` the toolkit's language (see above). True when Qt's translation of it was
    // found (always for English).
    bool Apply(DWORD languageId);
    DWORD GetLanguageId() const { return m_languageId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QTranslator> m_translator;
    DWORD m_languageId = 0;
    bool m_installed = false;
};
