/*
 * Turns a language id into a Qt locale, a Qt translation and button texts. Apply sets the default
 * locale and swaps the translator; Install is separate and only adds the event filter that
 * relabels standard buttons as their box shows. Uninstall undoes both and also runs on
 * destruction.
 */
#include "controls/ToolkitLanguage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "controls/TextCodec.h"

namespace {

constexpr DWORD kEnglish = 9;

const struct {
    QDialogButtonBox::StandardButton button;
    const char* key;
} kStandardButtons[] = {
    {QDialogButtonBox::Ok, "lgButton_OK"},       {QDialogButtonBox::Cancel, "lgButton_Cancel"},
    {QDialogButtonBox::Yes, "lgButton_Yes"},     {QDialogButtonBox::No, "lgButton_No"},
    {QDialogButtonBox::Close, "lgButton_Close"}, {QDialogButtonBox::Apply, "lgButton_Apply"},
};

// Falls back to English both when the id has no code and when Qt does not know the code, so
// callers get a definite language.
QLocale::Language LanguageOf(DWORD languageId) {
    const std::string code = languagelocale::GetLanguageCode(languageId);
    const QLocale::Language language =
        code.empty() ? QLocale::AnyLanguage : QLocale::codeToLanguage(QString::fromLatin1(code.c_str()));
    return language == QLocale::AnyLanguage ? QLocale::English : language;
}

}  // namespace

CToolkitLanguage::CToolkitLanguage(QObject* parent) : QObject(parent) {}

CToolkitLanguage::~CToolkitLanguage() {
    Uninstall();
}

// English on a desktop set to German in Germany asks for English with Germany as the territory;
// German on that desktop returns the desktop's locale itself.
QLocale CToolkitLanguage::LocaleFor(DWORD languageId, const QLocale& desktop) {
    const QLocale::Language language = LanguageOf(languageId);
    if (desktop.language() == language)
        return desktop;
    // Qt takes the language's own territory when it knows no such pair.
    const QLocale local(language, desktop.territory());
    return local.language() == language ? local : QLocale(language);
}

// Buttons the box does not have come back as null and are skipped, and a text that is already
// right is not set again.
void CToolkitLanguage::TranslateStandardButtons(QDialogButtonBox& box) {
    for (const auto& row : kStandardButtons)
        if (QPushButton* button = box.button(row.button)) {
            const QString text = ToQString(CProgramContext::Translate(row.key));
            if (button->text() != text)
                button->setText(text);
        }
}

// Without an application the flag stays false, so a later call can still install the filter.
void CToolkitLanguage::Install() {
    if (m_installed || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void CToolkitLanguage::Uninstall() {
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (m_installed && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
    // The default locale is reset only if Apply recorded a language; an object that applied none
    // leaves it alone. The id must therefore be cleared after this test.
    if (m_languageId != 0)
        QLocale::setDefault(QLocale::system());
    m_languageId = 0;
}

// The id and the locale are set before the translation is looked for, so they hold even when false
// is returned; Qt's own texts are then English.
bool CToolkitLanguage::Apply(DWORD languageId) {
    m_languageId = languageId;
    QLocale::setDefault(LocaleFor(languageId, QLocale::system()));
    // The former translation goes first, so that neither the return for English nor a failed load
    // leaves the old language in place.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    const QLocale::Language language = LanguageOf(languageId);
    if (language == QLocale::English || languageId == kEnglish)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // The member keeps the translator alive for as long as it is installed; the move does not
    // change its address.
    m_translator = std::move(translator);
    return true;
}

// The texts are set before the box handles its Show event, and the event is then passed on.
bool CToolkitLanguage::eventFilter(QObject* watched, QEvent* event) {
    // A box's buttons are made before it shows, and made again on a language change.
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QDialogButtonBox*>(watched))
            TranslateStandardButtons(*box);
    return QObject::eventFilter(watched, event);
}
