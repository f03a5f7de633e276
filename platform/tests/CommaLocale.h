// The C library's number category switched to a locale with a decimal comma for the life of the
// object, as a window program has it under a German user's settings (Qt sets every category from
// the user's settings when it starts). scripts/setup generates de_DE.UTF-8; a test asserts
// IsActive() instead of skipping, so that a machine without the locale fails the test rather than
// passing it unchecked.
//
// Threads: the C library's locale is the process's; make one after the test's QApplication and
// before the test starts threads of its own, and let it end after they have ended.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

class CommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    CommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr)) { std::setlocale(LC_NUMERIC, kName); }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Whether numbers of the C library have a comma before their decimals now (a QApplication
    // made after this object sets the locale from the environment again).
    bool IsActive() const { return std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string m_previous;
};

// A German user's regional settings as the environment names them (LC_ALL) for the life of the
// object, the process's own locale left as it is: what a window program reads as the decimal sign
// the operator types (GetUserDecimalSeparator in kernel/Format.h). Same threads rule as above.
class CommaDesktop {
public:
    CommaDesktop() {
        if (const char* old = std::getenv("LC_ALL")) {
            m_had = true;
            m_previous = old;
        }
        ::setenv("LC_ALL", CommaLocale::kName, 1);
    }
    ~CommaDesktop() {
        if (m_had)
            ::setenv("LC_ALL", m_previous.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    CommaDesktop(const CommaDesktop&) = delete;
    CommaDesktop& operator=(const CommaDesktop&) = delete;

private:
    bool m_had = false;
    std::string m_previous;
};

#define ASSERT_COMMA_LOCALE(locale)                        \
    ASSERT_TRUE((locale).IsActive()) << CommaLocale::kName \
                                     << " is not in effect (not installed? run scripts/setup)"
