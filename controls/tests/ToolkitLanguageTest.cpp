// The toolkit's texts and dates in the program's language on a desktop of another: no German
// text in an English window and no English one in a German window, the standard buttons of a
// message box included, and dates written by the locale of the program's language.
#include "controls/ToolkitLanguage.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <filesystem>

#include "common/Package.h"
#include "controls/QRVFlatListCtrl.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace toolkit_language_test {

using controlstest::TestApplication;

class ToolkitLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        CLanguageFile german;
        german.fileTag = 0x12345678;
        german.languageId = 7;
        german.name = "Deutsch";
        german.entries = {{"lgButton_OK", "&OK"},
                          {"lgButton_Cancel", "&Abbrechen"},
                          {"lgButton_Yes", "&Ja"},
                          {"lgButton_No", "&Nein"},
                          {"lgButton_Close",
                           "Schlie\xDF"
                           "en"},
                          {"lgButton_Apply",
                           "\xDC"
                           "bernehmen"},
                          {"lgLabel_ThereAreNoItemsToView",
                           "Es gibt keine Eintr\xE4"
                           "ge zum Anzeigen."}};
        // (the texts of a language file are in code page 1252)
        std::filesystem::create_directories(m_folder.Path() / "Languages");
        ASSERT_TRUE(WriteLanguageFile((m_folder.Path() / "Languages" / "Deutsch.lang").string(), german));
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        m_language.Uninstall();
        CPackage::SetProgramPackage(nullptr);
    }

    TempFolder m_folder;
    CPackage m_package;
    CToolkitLanguage m_language;
};

TEST_F(ToolkitLanguageTest, TheLocaleIsTheLanguagesOnTheDesktopsTerritoryWhenItIsNotTheDesktops) {
    const QLocale germany(QLocale::German, QLocale::Germany);
    const QLocale austria(QLocale::German, QLocale::Austria);
    const QLocale states(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char* name;
        DWORD language;
        QLocale desktop;
        QLocale::Language shown;
        QLocale::Territory territory;
    } rows[] = {
        {"German on a German desktop", 7, germany, QLocale::German, QLocale::Germany},
        {"German on an Austrian desktop", 7, austria, QLocale::German, QLocale::Austria},
        {"English on a German desktop", 9, germany, QLocale::English, QLocale::Germany},
        {"German on an American desktop", 7, states, QLocale::German, QLocale::Germany},
        {"an unknown language as English", 0x7F, states, QLocale::English, QLocale::UnitedStates},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QLocale locale = CToolkitLanguage::LocaleFor(row.language, row.desktop);
        EXPECT_EQ(locale.language(), row.shown);
        EXPECT_EQ(locale.territory(), row.territory);
    }
}

// Each row: the program's language, the texts its standard buttons and the toolkit read, and
// words of the other language that must not show.
TEST_F(ToolkitLanguageTest, AMessageBoxAndTheToolkitsTextsAndDatesSpeakOneLanguage) {
    m_language.Install();
    const struct {
        const char* name;
        DWORD language;
        std::vector<QString> buttons;  // Yes, No, Cancel, Close of the box
        QString toolkitCancel;         // Qt's own text of a Cancel
        QString december;              // the month of a date in the long format
        QString picker;                // a date picker made now, on a desktop without a locale
        std::vector<QString> foreign;
    } rows[] = {
        {"English",
         9,
         {"Yes", "No", "&Cancel", "Close"},
         "Cancel",
         "December",
         "12/29/2026",
         {"Ja", "Nein", "Abbrechen", "Schließen", "Dezember", "Dienstag"}},
        {"German",
         7,
         {"&Ja", "&Nein", "&Abbrechen", "Schließen"},
         "Abbrechen",
         "Dezember",
         "29.12.2026",
         {"Yes", "Cancel", "Close", "December", "Tuesday"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_package.SwitchLanguage(row.language);
        ASSERT_TRUE(m_language.Apply(row.language));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Box"), QStringLiteral("Text"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Close);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const std::vector<QString> shown = {
            box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            box.button(QMessageBox::Cancel)->text(), box.button(QMessageBox::Close)->text()};
        EXPECT_EQ(shown, row.buttons);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), row.toolkitCancel);
        const QString date = QLocale().toString(QDate(2026, 12, 29), QLocale::LongFormat);
        EXPECT_TRUE(date.contains(row.december)) << date.toStdString();
        CQRVDatePicker picker;
        picker.setDate(QDate(2026, 12, 29));
        EXPECT_EQ(picker.text(), row.picker);
        for (const QString& word : row.foreign) {
            SCOPED_TRACE(word.toStdString());
            for (const QString& text : shown)
                EXPECT_FALSE(text.contains(word));
            EXPECT_FALSE(date.contains(word));
            EXPECT_FALSE(QCoreApplication::translate("QPlatformTheme", "Cancel").contains(word));
        }
        box.close();
    }
}

// A list that no window gave an empty text of its own says it is empty in the program's language.
TEST_F(ToolkitLanguageTest, AListMadeWithoutAnEmptyTextOfItsOwnSaysSoInTheProgramsLanguage) {
    const struct {
        const char* name;
        DWORD language;
        QString empty;
    } rows[] = {
        {"English", 9, QStringLiteral("There are no items to view.")},
        {"German", 7, QStringLiteral("Es gibt keine Einträge zum Anzeigen.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_package.SwitchLanguage(row.language);
        ASSERT_EQ(m_package.GetCurrentLanguageId(), row.language);
        CQRVListCtrl list;
        CQRVFlatListCtrl flat;
        EXPECT_EQ(list.GetEmptyText(), row.empty);
        EXPECT_EQ(flat.GetEmptyText(), row.empty);
    }
}

}  // namespace toolkit_language_test
