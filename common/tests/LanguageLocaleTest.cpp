// The locales that dates of a program's language are written in, for desktops of that language
// and of others.
#include "common/LanguageLocale.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>

#include "common/Package.h"
#include "kernel/Format.h"

namespace languagelocale_test {

using namespace languagelocale;

// The program's language is first joined with the desktop's country, then with its own default
// country: German on a British desktop tries "de_GB" before "de_DE". A modifier such as "@euro" is
// tried with and then without, and repeated names appear once. An empty or "C" desktop has no
// country to offer.
TEST(LanguageLocaleTest, DatesFollowTheProgramsLanguageInTheDesktopsWayWhenItSpeaksIt) {
    const struct {
        const char* name;
        DWORD language;
        const char* desktop;
        std::vector<std::string> names;
    } rows[] = {
        {"English on a German desktop", 9, "de_DE.UTF-8", {"en_DE.UTF-8", "en_US.UTF-8", "C"}},
        {"German on a German desktop", 7, "de_DE.UTF-8", {"de_DE.UTF-8"}},
        {"German on an Austrian desktop",
         7,
         "de_AT.UTF-8@euro",
         {"de_AT.UTF-8@euro", "de_AT.UTF-8", "de_DE.UTF-8"}},
        {"German on a British desktop", 7, "en_GB.UTF-8", {"de_GB.UTF-8", "de_DE.UTF-8"}},
        {"English on a British desktop", 9, "en_GB.UTF-8", {"en_GB.UTF-8", "en_US.UTF-8", "C"}},
        {"English without a desktop locale", 9, "", {"en_US.UTF-8", "C"}},
        {"German on the C locale", 7, "C", {"de_DE.UTF-8"}},
        {"an unknown language as English", 0x7F, "fr_FR.UTF-8", {"en_FR.UTF-8", "en_US.UTF-8", "C"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetLocaleNames(row.language, row.desktop), row.names);
    }
    // An unknown id has no code of its own, although GetLocaleNames treats it as English. In the
    // other direction the country may be absent, and the "C" locale counts as English.
    EXPECT_EQ(GetLanguageCode(7), "de");
    EXPECT_EQ(GetLanguageCode(9), "en");
    EXPECT_EQ(GetLanguageCode(0x7F), "");
    EXPECT_EQ(GetLanguageId("de_DE.UTF-8"), 7u);
    EXPECT_EQ(GetLanguageId("fr"), 12u);
    EXPECT_EQ(GetLanguageId("C.UTF-8"), 9u);
}

// Without a package the program speaks English: the numeric date with the whole year, and the
// point before decimals.
TEST(LanguageLocaleTest, EnglishShowsTheShortDateWithTheWholeYearAndThePoint) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so this is 30 December 2026. A day above
    // 12 cannot be mistaken for the month.
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 30;
    const std::string date = FormatShortDate(parts);
    EXPECT_NE(date.find("2026"), std::string::npos) << date;
    EXPECT_NE(date.find("30"), std::string::npos) << date;
    // The order of day and month is left open, because it depends on the desktop's country and the
    // installed locales.
    EXPECT_EQ(date.find_first_not_of("0123456789/.-"), std::string::npos) << "no words: " << date;
    EXPECT_EQ(GetShownDecimalSeparator(), '.');
    EXPECT_EQ(ShowDecimals("1.2500 km"), "1.2500 km");
}

// A German program shows the German forms whatever the desktop speaks.
TEST(LanguageLocaleTest, GermanShowsTheGermanDateAndComma) {
    try {
        // The constructor throws when the system lacks this locale; the German date could not be
        // formed then, so the test is skipped.
        std::locale german("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no German locale";
    }
    CPackage package;
    package.Initialize();
    package.AddLanguage(7, "Deutsch", "", 0);
    CPackage::SetProgramPackage(&package);
    package.SwitchLanguage(7);
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 30;
    EXPECT_EQ(FormatShortDate(parts), "30.12.2026");
    EXPECT_EQ(GetShownDecimalSeparator(), ',');
    // Only the decimal point changes; the brackets, the unit and the trailing zeros stay.
    EXPECT_EQ(ShowDecimals("[1.2500 km]"), "[1,2500 km]");
    double value = 0;
    EXPECT_TRUE(TypedToDouble("2,5", value)) << "what the window shows is read back";
    EXPECT_EQ(value, 2.5);
    // Takes the local package out of use before it is destroyed, and leaves none set for the
    // English test, which counts on that.
    CPackage::SetProgramPackage(nullptr);
}

}  // namespace languagelocale_test
