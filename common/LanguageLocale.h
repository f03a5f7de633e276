// The language a program shows its texts in, as the codes that locales are named by, and the
// locale its dates are written in. A console's language is its timing server's, which the
// operator chooses; the desktop may speak another one (an English console on a German desktop),
// and a date written in the desktop's locale would then read in the wrong language ("Di 29 Dez
// 2026" in an English results print). So dates follow the program's language, in the desktop's
// way of writing them when the desktop speaks that language, else in the language's own.
//
// Threads: any; the locale is looked up for each call.
#pragma once

#include <ctime>
#include <locale>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace languagelocale {

// The two-letter code of a primary language id (7 "de", 9 "en", 12 "fr"); empty for none known.
std::string GetLanguageCode(DWORD languageId);
// The primary language id of a locale name's language ("de_DE.UTF-8" 7); 9 for none known.
DWORD GetLanguageId(const std::string& localeName);

// The locale names to try for dates of `languageId`, best first, with `desktop` the locale the
// environment names (LC_ALL, LC_TIME, LANG; may be empty): the desktop's own when it speaks the
// language; else the language in the desktop's territory and in the language's home territory.
// English ends with "C", whose dates are English and which every machine has.
std::vector<std::string> GetLocaleNames(DWORD languageId, const std::string& desktop);

// The environment's locale name for dates (LC_ALL, LC_TIME, LANG), empty when none is named.
std::string GetDesktopLocaleName();

// The first of GetLocaleNames for the program package's language (English without a package)
// that this machine has; the classic locale when it has none.
std::locale GetDateLocale();

// The date of `parts` in the numeric short form of the same locale, with the whole year
// ("30.12.2026" in German, "12/30/2026" in American English): the one form a program shows a date
// in beside times and lists, where a weekday or a month's name would take room and read as words.
std::string FormatShortDate(const std::tm& parts);
// The decimal separator of that locale (',' in German, '.' in English).
char GetShownDecimalSeparator();
// A number written with a point (as files and settings keep it) as that locale shows it: the point
// becomes the locale's separator; the text is otherwise left alone.
std::string ShowDecimals(std::string pointText);

}  // namespace languagelocale
