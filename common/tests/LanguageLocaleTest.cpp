// The locales that dates of a program's language are written in, for desktops of that language
// and of others.
#include "common/LanguageLocale.h"

#include <gtest/gtest.h>

namespace languagelocale_test {

using namespace languagelocale;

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
    EXPECT_EQ(GetLanguageCode(7), "de");
    EXPECT_EQ(GetLanguageCode(9), "en");
    EXPECT_EQ(GetLanguageCode(0x7F), "");
    EXPECT_EQ(GetLanguageId("de_DE.UTF-8"), 7u);
    EXPECT_EQ(GetLanguageId("fr"), 12u);
    EXPECT_EQ(GetLanguageId("C.UTF-8"), 9u);
}

}  // namespace languagelocale_test
