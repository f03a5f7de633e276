/*
 * Picks the locale in which a program shows dates and decimals. GetLocaleNames builds a list of
 * candidate names from the wanted language and the desktop's locale name; GetDateLocale takes the
 * first that std::locale accepts, and OpenProgramLocale the first that newlocale accepts, for the
 * short date and the decimal separator. Nothing is cached, so a change of the package's language
 * shows at the next call.
 */
#include "common/LanguageLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/Package.h"

namespace languagelocale {

namespace {

struct LanguageRow {
    const char* code;
    DWORD id;
    // Where the language is at home, for a locale name when the desktop's territory has none.
    const char* territory;
};

// Two rows carry id 0x14: both "nb" and "no" lead to it, but FindById stops at the first and gives
// "nb", so the order of these rows matters.
constexpr LanguageRow kLanguages[] = {
    {"ar", 0x01, "EG"}, {"bg", 0x02, "BG"}, {"ca", 0x03, "ES"}, {"zh", 0x04, "CN"}, {"cs", 0x05, "CZ"},
    {"da", 0x06, "DK"}, {"de", 0x07, "DE"}, {"el", 0x08, "GR"}, {"en", 0x09, "US"}, {"es", 0x0A, "ES"},
    {"fi", 0x0B, "FI"}, {"fr", 0x0C, "FR"}, {"he", 0x0D, "IL"}, {"hu", 0x0E, "HU"}, {"is", 0x0F, "IS"},
    {"it", 0x10, "IT"}, {"ja", 0x11, "JP"}, {"ko", 0x12, "KR"}, {"nl", 0x13, "NL"}, {"nb", 0x14, "NO"},
    {"no", 0x14, "NO"}, {"pl", 0x15, "PL"}, {"pt", 0x16, "PT"}, {"ro", 0x18, "RO"}, {"ru", 0x19, "RU"},
    {"hr", 0x1A, "HR"}, {"sk", 0x1B, "SK"}, {"sv", 0x1D, "SE"}, {"th", 0x1E, "TH"}, {"tr", 0x1F, "TR"},
    {"id", 0x21, "ID"}, {"sl", 0x24, "SI"}, {"et", 0x25, "EE"}, {"lv", 0x26, "LV"}, {"lt", 0x27, "LT"},
};

const LanguageRow* FindById(DWORD id) {
    for (const LanguageRow& row : kLanguages)
        if (row.id == id)
            return &row;
    return nullptr;
}

// "de_DE.UTF-8@euro": language "de", territory "DE".
void SplitName(const std::string& name, std::string& language, std::string& territory) {
    // Without a "." or "@" end is npos and substr keeps the whole name. "de@euro" has no
    // underscore and gives an empty territory.
    const std::size_t end = name.find_first_of(".@");
    const std::string head = name.substr(0, end);
    const std::size_t underscore = head.find('_');
    language = head.substr(0, underscore);
    territory = underscore == std::string::npos ? std::string() : head.substr(underscore + 1);
}

// The C library's locale of the program's language (the first of GetLocaleNames this machine
// has), or none.
struct LocaleFree {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

// The strings that nl_langinfo_l returns belong to the locale, so callers must keep the handle
// while they use them.
LocaleHandle OpenProgramLocale() {
    const CPackage* package = CPackage::GetProgramPackage();
    const DWORD language = package != nullptr ? package->GetCurrentLanguageId() : 0x09;
    for (const std::string& name : GetLocaleNames(language, GetDesktopLocaleName()))
        if (locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr)))
            return LocaleHandle(locale);
    return nullptr;
}

}  // namespace

std::string GetLanguageCode(DWORD languageId) {
    const LanguageRow* row = FindById(languageId);
    return row != nullptr ? row->code : std::string();
}

DWORD GetLanguageId(const std::string& localeName) {
    std::string language, territory;
    SplitName(localeName, language, territory);
    for (const LanguageRow& row : kLanguages)
        if (language == row.code)
            return row.id;
    return 0x09;
}

// For German on the desktop "de_AT.UTF-8" the list is that name, then "de_DE.UTF-8"; the name
// built from the territory equals the first and is dropped. For English on "de_DE.UTF-8" it is
// "en_DE.UTF-8", "en_US.UTF-8", "C".
std::vector<std::string> GetLocaleNames(DWORD languageId, const std::string& desktop) {
    std::vector<std::string> names;
    const LanguageRow* row = FindById(languageId);
    // Row 0x09 is in the table, so row is not null from here on.
    if (row == nullptr)
        row = FindById(0x09);
    std::string language, territory;
    SplitName(desktop, language, territory);
    if (!desktop.empty() && desktop != "C" && desktop != "POSIX" && language == row->code)
        names.push_back(desktop);
    const auto add = [&names](const std::string& name) {
        for (const std::string& listed : names)
            if (listed == name)
                return;
        names.push_back(name);
    };
    if (!territory.empty())
        add(std::string(row->code) + "_" + territory + ".UTF-8");
    add(std::string(row->code) + "_" + row->territory + ".UTF-8");
    if (row->id == 0x09)
        add("C");
    return names;
}

std::string GetDesktopLocaleName() {
    // The order is the C library's own precedence, and as there a variable set to an empty text
    // counts as not set.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

std::locale GetDateLocale() {
    const CPackage* package = CPackage::GetProgramPackage();
    const DWORD language = package != nullptr ? package->GetCurrentLanguageId() : 0x09;
    for (const std::string& name : GetLocaleNames(language, GetDesktopLocaleName())) {
        try {
            return std::locale(name.c_str());
        } catch (const std::runtime_error&) {
            // Not installed on this machine: the next one.
        }
    }
    return std::locale::classic();
}

std::string FormatShortDate(const std::tm& parts) {
    const LocaleHandle locale = OpenProgramLocale();
    // D_FMT is the locale's own date format. It is copied into a string because the loop below
    // edits it: "%d.%m.%y" becomes "%d.%m.%Y".
    std::string format = locale != nullptr ? nl_langinfo_l(D_FMT, locale.get()) : "%m/%d/%y";
    // Two digits of a year leave its century to a guess.
    for (std::size_t at = format.find("%y"); at != std::string::npos; at = format.find("%y", at))
        format.replace(at, 2, "%Y");
    if (format.empty())
        format = "%Y-%m-%d";
    // strftime returns 0 when the result does not fit into 64 bytes; the text returned is then
    // empty, whatever the buffer holds.
    char text[64] = {};
    const std::size_t length = locale != nullptr
                                   ? strftime_l(text, sizeof text, format.c_str(), &parts, locale.get())
                                   : std::strftime(text, sizeof text, format.c_str(), &parts);
    return std::string(text, length);
}

char GetShownDecimalSeparator() {
    const LocaleHandle locale = OpenProgramLocale();
    const char* radix = locale != nullptr ? nl_langinfo_l(RADIXCHAR, locale.get()) : ".";
    // A separator of more than one byte cannot be returned as a char, so "." stands in for it.
    return radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
}

// Replaces the points and adds no grouping: with a comma as separator "1234.5" becomes "1234,5".
std::string ShowDecimals(std::string pointText) {
    const char separator = GetShownDecimalSeparator();
    if (separator != '.')
        for (char& c : pointText)
            if (c == '.')
                c = separator;
    return pointText;
}

}  // namespace languagelocale
