/*
 * Checks time, gap, points, version and transponder texts, typed and stored numbers, gzip buffers,
 * CRC, the local clock and trace output against exact expected results. The table-driven tests
 * name the current row with SCOPED_TRACE and compare with EXPECT, so a failure says which row
 * broke and the remaining rows still run. Some functions depend on process-wide state: the
 * translator, the C locale, LC_ALL, the time zone and the trace switch. Tests that change such
 * state must put it back, because later tests in the same process count on the defaults. The
 * compression tests share one generated page and a few file helpers, and use the gzip tool as an
 * independent second opinion.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <zlib.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/Format.h"
#include "kernel/tests/ScopedTimeZone.h"
#include "platform/Clock.h"
#include "platform/tests/CommaLocale.h"
#include "platform/tests/TempFolder.h"

namespace format_test {

// A QRVTIME counts microseconds: 65500000 is 65.5 seconds and reads "1:05.500".
constexpr QRVTIME kSecond = 1000000;
// The product, 86400000000, needs more than 32 bits; it is computed as a QRVTIME because kSecond
// already is one.
constexpr QRVTIME kDay = 86400 * kSecond;

// ---- Times ---------------------------------------------------------------------------------------

TEST(FormatTimeTest, TextsAreExact) {
    // The full form pads minutes and seconds and shows hours even when they are 0; the compact
    // form drops leading zero fields, so 65.5 seconds is "0:01:05.500" in full and "1:05.500"
    // compact.
    struct Row {
        const char* name;
        QRVTIME time;
        bool compact;
        int decimals;
        const char* expected;
    };
    // Extra digits are cut, never rounded up: 999999 microseconds with one decimal is "0.9". A
    // decimals value outside 0 to 4 gives no fraction at all. 50 days still count as hours, but 51
    // days are taken for a date and only the time of day is left: 1766000000 seconds leave 70400
    // after whole days, which is 19:33:20. The last row has no positive counterpart in 64 bits, so
    // its sign cannot be dropped by plain negation; it also keeps its full hour count, unlike a
    // large positive time.
    const Row rows[] = {
        {"zero", 0, false, 0, "0:00:00"},
        {"zero compact", 0, true, 3, "0.000"},
        {"minutes compact", 65500000, true, 3, "1:05.500"},
        {"minutes full", 65500000, false, 3, "0:01:05.500"},
        {"negative compact", -1500000, true, 1, "-1.5"},
        {"negative full", -3723000000LL, false, 0, "-1:02:03"},
        {"truncated not rounded", 3723456789LL, false, 4, "1:02:03.4567"},
        {"one decimal truncated", 999999, true, 1, "0.9"},
        {"two decimals", 1010000, true, 2, "1.01"},
        {"hours compact", 3723456789LL, true, 2, "1:02:03.45"},
        {"no fraction beyond 4", 3723456789LL, false, 5, "1:02:03"},
        {"negative decimals", 1500000, true, -1, "1"},
        {"2 days 1 hour keeps hours", 2 * kDay + 3600 * kSecond, false, 0, "49:00:00"},
        {"50 days keeps hours", 50 * kDay, false, 0, "1200:00:00"},
        {"51 days is a time of day", 51 * kDay, false, 0, "0:00:00"},
        {"date shows time of day", 1766000000LL * kSecond + 123456, false, 3, "19:33:20.123"},
        {"no time 0", QRVTIME_NONE, false, 0, "--:--:--"},
        {"no time 1", QRVTIME_NONE, false, 1, "--:--:--.-"},
        {"no time 2", QRVTIME_NONE, false, 2, "--:--:--.--"},
        {"no time 3", QRVTIME_NONE, false, 3, "--:--:--.---"},
        {"no time 4", QRVTIME_NONE, false, 4, "--:--:--.----"},
        {"no time compact 0", QRVTIME_NONE, true, 0, "-"},
        {"no time compact 3", QRVTIME_NONE, true, 3, "-.---"},
        {"no time compact 4", QRVTIME_NONE, true, 4, "-.----"},
        {"no time beyond 4", QRVTIME_NONE, false, 7, "--:--:--"},
        {"most negative", std::numeric_limits<QRVTIME>::min(), false, 4, "-2562047788:00:54.7758"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TimeToString(row.time, row.compact, row.decimals), row.expected);
    }
}

TEST(FormatTimeTest, StringToTimeReadsWhatItCan) {
    struct Row {
        const char* text;
        INT64 expected;
    };
    // Fields are read from the left, hours first, so "5" is five hours and "1:02" is 3720 seconds.
    // Reading stops at the first thing that does not fit and keeps what came before: "1:xx:03" is
    // one hour, and "1:123:00" is 1 hour 12 minutes. The fraction is a plain count of milliseconds
    // with at most four digits, so "1:02:03.4567" adds 4567 ms, more than four seconds, and is not
    // the inverse of a four-decimal TimeToString. An hour count too large for 32 bits stops at
    // 2147483647, which still fits in 64-bit microseconds.
    const Row rows[] = {
        {"0:01:02.345", 62345000},
        {"0:01:02.5", 62005000},  // digits after the point are milliseconds
        {"1:02:03", 3723000000LL},
        {"1:02:03.4567", (3723LL * 1000 + 4567) * 1000},
        {"1:02:03.45678", (3723LL * 1000 + 4567) * 1000},
        {"49:00:00.000", 49LL * 3600 * kSecond},
        {"1:02", 3720LL * kSecond},
        {"5", 5LL * 3600 * kSecond},
        {"1:2:3", 3723LL * kSecond},
        {"1:123:00", 4320LL * kSecond},  // minutes stop after 2 digits, then ':' is missing
        {" 1: 02:03", 3723LL * kSecond},
        {"-1:00:00", -3600LL * kSecond},
        {"", 0},
        {"abc", 0},
        {":01:02", 0},
        {"1:xx:03", 3600LL * kSecond},
        {"1:02:03.", 3723LL * kSecond},
        {"2147483647:00:00", 2147483647LL * 3600 * kSecond},  // a 32-bit hour count never overflows
        {"99999999999999999999:00:00", 2147483647LL * 3600 * kSecond},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(StringToTime(row.text), row.expected);
    }
}

// ---- Gaps ----------------------------------------------------------------------------------------

std::string FakeTranslate(const std::string& key) {
    // Singular and plural have separate keys, so the rows can tell which one was asked for.
    // Another key comes back with a "?" in front, which makes a wrong lookup visible in the
    // compared text.
    if (key == "lgHeader_Laps")
        return "Runden";
    if (key == "lgHeader_Lap")
        return "Runde";
    return "?" + key;
}

// The translator is one process-wide function pointer. Resetting it after each test matters to
// FormatGapNoTranslatorTest, which expects the bare key and sets nothing itself.
class FormatGapTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatTranslator(&FakeTranslate); }
    void TearDown() override { SetFormatTranslator(nullptr); }
};

TEST_F(FormatGapTest, TextsAreExact) {
    struct Row {
        const char* name;
        INT64 gap;
        bool plus;
        bool compact;
        int decimals;
        const char* expected;
    };
    // A gap of 2^48 or more is a lap count: whole multiples of 2^48 are the laps, and the
    // remainder is a time that is not shown. So 3 * lap + 480000 gives 3 laps.
    const INT64 lap = INT64{1} << 48;
    // Zero and QRVTIME_NONE both give a single "-", whatever the decimals. The plus flag affects
    // times only, never laps. Negative gaps are never laps: the size is formatted as a time and a
    // "-" goes in front. That is why -lap, about 281474976 seconds, comes out as "-19:29:36", its
    // size being past the limit for hours and reduced to a time of day. The negated no-time rows
    // follow the same path, giving a sign followed by the dashes of the no-time text.
    const Row rows[] = {
        {"no gap", 0, true, true, 3, "-"},
        {"no time", QRVTIME_NONE, true, true, 3, "-"},
        {"plus", 1234000, true, true, 3, "+1.234"},
        {"without plus", 1234000, false, true, 3, "1.234"},
        {"negative", -1234000, true, true, 3, "-1.234"},
        {"negative full", -61000000, false, false, 1, "-0:01:01.0"},
        {"two laps", 2 * lap, false, true, 3, "2 Runden"},
        {"one lap", lap, true, true, 3, "1 Runde"},
        // A lapped car's difference carries its time behind the first car on its lap count too;
        // its laps are what it is behind.
        {"one lap and a time", lap + 1500000, true, true, 1, "1 Runde"},
        {"three laps and a time", 3 * lap + 480000, true, true, 3, "3 Runden"},
        {"laps and a microsecond", 2 * lap + 1, false, false, 3, "2 Runden"},
        {"a time just short of a lap count", lap - 1, false, true, 0, "19:29:36"},
        {"negative lap-sized gap is a time", -lap, false, true, 0, "-19:29:36"},
        {"most negative", std::numeric_limits<INT64>::min(), false, false, 0, "-4:00:54"},
        {"negated no time", -QRVTIME_NONE, false, true, 3, "--.---"},
        {"negated no time full", -QRVTIME_NONE, false, false, 3, "---:--:--.---"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GapToString(row.gap, row.plus, row.compact, row.decimals), row.expected);
    }
}

TEST(FormatGapNoTranslatorTest, ShowsTheKey) {
    // Without a translator the key itself stands in for the word, so the count is still readable.
    EXPECT_EQ(GapToString(INT64{3} << 48, false, false, 0), "3 lgHeader_Laps");
}

// ---- Points, versions, texts ---------------------------------------------------------------------

TEST(FormatTest, PointsToString) {
    struct Row {
        double points;
        const char* expected;
    };
    // At most six significant digits are kept, which is why 999999 stays as it is while 999999.5
    // rounds to "1e+06". Values as small as 0.00005 in either direction count as no points and
    // read "0", never "-0".
    const Row rows[] = {
        {0.00005, "0"},        {-0.00005, "0"},  {0.0, "0"},         {-3, "-3"},
        {12.5, "12.5"},        {25, "25"},       {1e7, "1e+07"},     {-0.25, "-0.25"},
        {1.0 / 3, "0.333333"}, {1, "1"},         {999999, "999999"}, {1e6, "1e+06"},
        {999999.5, "1e+06"},   {0.9999999, "1"}, {1.0000001, "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(PointsToString(row.points), row.expected);
    }
}

// A field shows the value it was given whole, however many digits: typed again, it is the same
// (what a stored form keeps as no points aside).
TEST(FormatTest, PointsToWholeStringKeepsEveryDigit) {
    struct Row {
        double points;
        const char* expected;
    };
    // Unlike PointsToString, this form has no exponent for 1e7 and keeps the seventh digit of
    // 1234567. It still hides binary noise: 12.3 - 10.1 is slightly off 2.2 as a double, yet reads
    // "2.2". NaN and -0.0 both become "0".
    const Row rows[] = {
        {1234567, "1234567"}, {1234567.5, "1234567.5"},
        {12.3456, "12.3456"}, {12.34567, "12.34567"},
        {-0.25, "-0.25"},     {-3, "-3"},
        {0.0, "0"},           {-0.0, "0"},
        {1e7, "10000000"},    {0.1, "0.1"},
        {12.3 - 10.1, "2.2"}, {std::nan(""), "0"},
        {0.0002, "0.0002"},   {-0.00005, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        const std::string text = PointsToWholeString(row.points);
        EXPECT_EQ(text, row.expected);
        // Three rows cannot come back as the same double: NaN equals nothing, the difference was
        // tidied to 2.2, and -0.00005 was written as "0". The rest must survive reading again
        // exactly.
        if (std::isfinite(row.points) && row.points != 12.3 - 10.1 && row.points != -0.00005) {
            EXPECT_EQ(StringToDouble(text), row.points + 0.0);
        }
    }
}

// What an operator types: the point and his own separator both start the decimals, and a text
// that is not wholly one number is refused rather than read in part.
TEST(FormatNumberTest, TypedNumbersTakeThePointAndTheUserSeparator) {
    struct Row {
        const char* text;
        char separator;
        std::optional<double> value;
    };
    // A comma is accepted only when it is the given separator, so "1,234" is 1.234 with ',' and
    // refused with '.'. One decimal mark at most is allowed, which also rules out digit grouping
    // such as "1.234,5". Blanks around the number are fine, blanks inside it are not, and at least
    // one digit is needed. Exponents, hex, "inf" and "nan" are refused although strtod would take
    // them.
    const Row rows[] = {
        {"1,234", ',', 1.234},
        {"1.234", ',', 1.234},
        {"106,5", ',', 106.5},
        {"106.5", '.', 106.5},
        {" 50,5 ", ',', 50.5},
        {"-0,5", ',', -0.5},
        {"+7", ',', 7},
        {",5", ',', 0.5},
        {"5,", ',', 5},
        {"42", '.', 42},
        {"0.000001", '.', 1e-6},
        {"1,234", '.', std::nullopt},
        {"1.234,5", ',', std::nullopt},
        {"1,2,3", ',', std::nullopt},
        {"", ',', std::nullopt},
        {"  ", ',', std::nullopt},
        {",", ',', std::nullopt},
        {"-", ',', std::nullopt},
        {"12km", '.', std::nullopt},
        {"1e3", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"1 000", '.', std::nullopt},
        {"--1", '.', std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " with '" + row.separator + "'");
        // The marker shows that a refused text leaves the caller's variable untouched: a row
        // without a value must still find -99 afterwards.
        double value = -99;
        EXPECT_EQ(TypedToDouble(row.text, value, row.separator), row.value.has_value());
        EXPECT_EQ(value, row.value.value_or(-99));
    }
    // More digits than a double holds: the nearest double, not a failure.
    double value = 0;
    // Length alone is no reason to refuse. 400 decimals are rounded to a double, whereas 310 nines
    // are close to 1e310 and exceed the largest double, about 1.8e308.
    EXPECT_TRUE(TypedToDouble("0." + std::string(400, '3'), value, '.'));
    EXPECT_FALSE(TypedToDouble(std::string(310, '9'), value, '.')) << "beyond a double's range";
}

// The user's separator comes from the environment, never from the process's number category,
// which stays "C" in the window programs.
TEST(FormatNumberTest, UserSeparatorFollowsTheEnvironmentNotTheProcessLocale) {
    const char* old = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate the pointer that getenv returned. An unset
    // variable is remembered as nullopt, so that it is unset again afterwards and not left empty.
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("LC_ALL", CommaLocale::kName, 1);
    // Results are collected while the variable is changed and compared after it is restored, so
    // the failure messages are produced in the original environment.
    const char german = GetUserDecimalSeparator();
    double value = 0;
    // With no separator passed, TypedToDouble uses the user's own, so the comma is accepted here
    // without being named.
    const bool read = TypedToDouble("1,234", value);
    ::setenv("LC_ALL", "C", 1);
    const char plain = GetUserDecimalSeparator();
    if (saved)
        ::setenv("LC_ALL", saved->c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    EXPECT_EQ(german, ',') << CommaLocale::kName << " missing? run scripts/setup";
    EXPECT_TRUE(read);
    EXPECT_EQ(value, 1.234);
    EXPECT_EQ(plain, '.');
    EXPECT_STREQ(std::localeconv()->decimal_point, ".") << "the process's own category is left alone";
}

// Under a locale with a decimal comma, where the C library's own reading and writing take the
// comma: numbers of files and messages keep their point.
TEST(FormatNumberTest, StoredNumbersKeepTheirPointUnderACommaLocale) {
    CommaLocale comma;
    ASSERT_COMMA_LOCALE(comma);
    char written[32];
    // These two checks prove that the comma locale is really active. Without them the rows below
    // could pass simply because the locale had no effect. Here strtod stops at the point and
    // returns 12.
    std::snprintf(written, sizeof written, "%f", 102.5);
    ASSERT_STREQ(written, "102,500000") << "the C library follows the locale here";
    ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);

    struct Read {
        const char* text;
        double value;
    };
    // The longest leading number counts and the rest is ignored, so "12,5" is 12 and a text with
    // no number is 0. An exponent without digits is left out: "4e+" is 4. Words and hex that
    // strtod would understand are not numbers here, and "0x10" ends after its first 0. Values too
    // large become infinity with their sign.
    const Read reads[] = {
        {"12.5", 12.5},
        {"  -3.25 points", -3.25},
        {"+7", 7},
        {"102.000000", 102},
        {"12,5", 12},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1x", 0.25},
        {"4e", 4},
        {"4e+", 4},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"km", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"1e999", HUGE_VAL},
        {"-1e999", -HUGE_VAL},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.text);
        EXPECT_EQ(StringToDouble(read.text), read.value);
    }

    struct Write {
        double value;
        const char* format;
        const char* text;
    };
    // The format is the caller's printf format, including text around the number as in "(%g)";
    // only the decimal mark is fixed. Rounding is printf's: 1234.5678 with three decimals is
    // "1234.568".
    const Write writes[] = {
        {102, "%f", "102.000000"},  {102.5, "%f", "102.500000"},      {0.95, "%0.5lf", "0.95000"},
        {12.5, "%g", "12.5"},       {1.0 / 3, "%g", "0.333333"},      {-2.25, "(%g)", "(-2.25)"},
        {100.333, "%0.0lf", "100"}, {1234.5678, "%0.3f", "1234.568"},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.text);
        EXPECT_EQ(DoubleToString(write.value, write.format), write.text);
    }
    // The format asks for two values but only one is supplied, which must raise. Exceptions are
    // thrown as pointers, so the handler passes the object to CQRVExceptionPtr to own it.
    try {
        DoubleToString(1.0, "%d %d");
        ADD_FAILURE() << "no exception for a format without its arguments";
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
    }
}

// The window programs' belt, after Qt has set every category from a German user's settings: the
// numbers go back to "C", dates stay German.
TEST(FormatNumberTest, KeepingNumbersInTheCLocaleLeavesTheOtherCategories) {
    // A copy is needed: the string setlocale returns can be overwritten by the next setlocale
    // call. If the German locale is not installed, the call below changes nothing, so leaving at
    // the ASSERT needs no restoring.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, CommaLocale::kName), nullptr)
        << CommaLocale::kName << " is not installed: run scripts/setup";
    KeepNumbersInCLocale();
    char written[32];
    std::snprintf(written, sizeof written, "%f", 102.5);
    // Both the number text and the date category are recorded before the old locale returns,
    // otherwise the checks would look at the restored state.
    const std::string time = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_STREQ(written, "102.500000");
    EXPECT_EQ(time, CommaLocale::kName);
}

TEST(FormatTest, SplitStringWalksThePartsThenSignalsLast) {
    std::string text = "a;b";
    // Starts as true so that the first check proves the call itself clears it.
    bool last = true;
    EXPECT_EQ(SplitString(text, ';', last), "a");
    EXPECT_FALSE(last);
    EXPECT_EQ(SplitString(text, ';', last), "b");
    EXPECT_FALSE(last);
    EXPECT_EQ(text, "");
    // SplitString removes each part from the front of text, and last turns true only on a call
    // made with nothing left. The call that returns "b" still reports false, so a loop must test
    // last after each call and before using the part. An empty part alone does not mean the end.
    EXPECT_EQ(SplitString(text, ';', last), "");
    EXPECT_TRUE(last);

    text = ";x\r\n";
    // The leading separator yields a real, empty part: the result is "" just as at the end, but
    // last is false.
    EXPECT_EQ(SplitString(text, ';', last), "");
    EXPECT_FALSE(last);
    EXPECT_EQ(SplitString(text, ';', last), "x");

    // Only the first CR and the first LF of the final part go.
    text = "p\r\nq\r\n";
    EXPECT_EQ(SplitString(text, ';', last), "pq\r\n");
}

TEST(FormatTest, Versions) {
    // The major number takes the top 8 bits, the minor the next 8 and the build the low 16: 563 is
    // 0x233, giving 0x03010233.
    EXPECT_EQ(MakeVersion(3, 1, 563), 0x03010233u);
    EXPECT_EQ(VersionToString(0x03010233u, true), "3.1 Build 563");
    EXPECT_EQ(VersionToString(0x03000233u, false), "3.0");
    EXPECT_EQ(MakeVersion(0x1FF, 0x1FF, 0x1FFFF), 0xFFFFFFFFu);  // fields are cut, never shifted over
    // A minor of 0x1FF loses its ninth bit; carried over, it would have raised the major number to
    // 1.
    EXPECT_EQ(MakeVersion(0, 0x1FF, 0), 0x00FF0000u);
    EXPECT_EQ(VersionToString(0xFFFFFFFFu, true), "255.255 Build 65535");
}

TEST(FormatTest, CheckForAmpersand) {
    // Every ampersand is doubled, including those already in pairs, so applying the function twice
    // doubles them again.
    EXPECT_EQ(CheckForAmpersand("Save & Close"), "Save && Close");
    EXPECT_EQ(CheckForAmpersand("&&x&"), "&&&&x&&");
    EXPECT_EQ(CheckForAmpersand(""), "");
}

// ---- Transponder numbers --------------------------------------------------------------------------

TEST(FormatTransponderTest, Texts) {
    struct Row {
        DWORD number;
        const char* text;
    };
    // Numbers below 0x6000000 are plain decimals. From there on, the offset is code * 100000 plus
    // five digits, and the code is three base-15 digits written as letters, with C for 0, F for 1,
    // G for 2 and Z for 14. A leading C is dropped, leaving two letters: code 17 is 0, 1, 2 and
    // reads "FG", while 226 is 1, 0, 1 and reads "FCF". The highest code, 3374, is "ZZZ".
    const Row rows[] = {
        {12345, "12345"},
        {0, "0"},
        {0x5FFFFFF, "100663295"},
        {0x6000000 + 12345, "CC-12345"},
        {0x6000000, "CC-00000"},
        {0x6000000 + 1 * 100000 + 17, "CF-00017"},
        {0x6000000 + 17 * 100000 + 17, "FG-00017"},
        {0x6000000 + 226 * 100000 + 42, "FCF-00042"},
        {0x6000000 + 3374 * 100000 + 99999, "ZZZ-99999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TransponderToString(row.number), row.text);
        EXPECT_EQ(StringToTransponder(row.text), row.number);
    }
}

TEST(FormatTransponderTest, MasksAndReadsLoosely) {
    // Only 29 bits count.
    EXPECT_EQ(TransponderToString(0xE0000000u | 12345u), "12345");
    // A code of 3375 or more loses its highest base-15 digit.
    EXPECT_EQ(TransponderToString(0x6000000 + 3375 * 100000 + 1), "CC-00001");

    struct Row {
        const char* text;
        DWORD expected;
    };
    // The dash is optional and a leading C may be written out. Text that does not form a code is
    // read as leading decimal digits, which gives 0 for "cc-12345". Decimal values stop at
    // 0xFFFFFFFF before the cut to 29 bits. In the last row that limit makes the 32-bit sum wrap,
    // which amounts to subtracting 1: the result is 438063295, one below "ZZZ-00000".
    const Row rows[] = {
        {"CF00017", 0x6000000 + 1 * 100000 + 17},  // 7 characters: implicit C
        {"CCF-00017", 0x6000000 + 1 * 100000 + 17},
        {"FCF00042", 0x6000000 + 226 * 100000 + 42},
        {"cc-12345", 0},  // letters are case-sensitive
        {"CCC", 0},       // too short for a code
        {"123", 123},
        {"  777x", 777},
        {"", 0},
        {"-12345", 0},
        {"99999999999", 0x1FFFFFFF},
        {"ZZZ-9999999999", (0x6000000u + 3374u * 100000u + 0xFFFFFFFFu) & 0x1FFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(StringToTransponder(row.text), row.expected);
    }
}

TEST(FormatTransponderTest, EveryCodeRoundTrips) {
    // Steps of 7 sample the range from code 0 to exactly 3374. As 7 shares no factor with 15, the
    // last letter takes all 15 values; the factor 37 varies the five digits along with the code,
    // small ones testing the zero padding.
    for (DWORD code = 0; code < 3375; code += 7) {
        const DWORD number = 0x6000000 + code * 100000 + (code * 37) % 100000;
        SCOPED_TRACE(number);
        EXPECT_EQ(StringToTransponder(TransponderToString(number)), number);
    }
}

// ---- Compression and CRC ----------------------------------------------------------------------------

std::vector<BYTE> SamplePage() {
    // The page is the same on every run: repeated markup that compresses well, with changing
    // numbers so that it is not trivial. Being built with TimeToString, it also changes when the
    // time texts do.
    std::string page = "<table>\n";
    for (int i = 1; i <= 200; ++i)
        page += "<tr><td>" + std::to_string(i) + "</td><td>Driver " + std::to_string(i * 7919 % 1000) +
                "</td><td>" + TimeToString(i * 61234567LL, true, 3) + "</td></tr>\n";
    page += "</table>\n";
    return std::vector<BYTE>(page.begin(), page.end());
}

std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes exact. A file that cannot be opened gives an empty vector, which
    // then fails the caller's comparison.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> Compressed(const std::vector<BYTE>& source) {
    // The extra 256 bytes leave room for the gzip header and trailer even when the data hardly
    // shrinks.
    std::vector<BYTE> out(source.size() + 256);
    // The length goes both ways: room in the buffer on entry, bytes written on return, which is
    // why the vector is trimmed to it afterwards.
    DWORD length = static_cast<DWORD>(out.size());
    // EXPECT is used because googletest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(CompressBuffer(out.data(), &length, source.data(), static_cast<DWORD>(source.size())), Z_OK);
    out.resize(length);
    return out;
}

TEST(FormatCompressTest, GzipToolReadsOurOutput) {
    TempFolder folder;
    const std::vector<BYTE> page = SamplePage();
    const std::vector<BYTE> packed = Compressed(page);
    // 18 bytes are the 10-byte gzip header plus the 8-byte trailer. This is an ASSERT because the
    // lines below index into the buffer.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_LT(packed.size(), page.size() / 3);
    EXPECT_EQ(packed[0], 0x1F);  // gzip magic, deflate method
    EXPECT_EQ(packed[1], 0x8B);
    EXPECT_EQ(packed[2], 0x08);

    WriteFile(folder.Path() / "page.gz", packed);
    const std::string command = "gzip -dc '" + (folder.Path() / "page.gz").string() + "' > '" +
                                (folder.Path() / "page.txt").string() + "'";
    // A zero exit status also means that gzip accepted the checksum and length in the trailer,
    // which a comparison of the text alone would not show.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(folder.Path() / "page.txt"), page);
}

TEST(FormatCompressTest, ReadsGzipToolOutput) {
    TempFolder folder;
    const std::vector<BYTE> page = SamplePage();
    WriteFile(folder.Path() / "page.txt", page);
    // The tool replaces page.txt with page.txt.gz and by default stores the file name in the
    // header, so reading it back also covers a header longer than the fixed 10 bytes.
    const std::string command = "gzip -9 '" + (folder.Path() / "page.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<BYTE> packed = ReadFile(folder.Path() / "page.txt.gz");

    // The buffer has exactly the size of the page: a perfect fit must succeed, whereas one byte
    // less is an error in FailuresAreReported.
    std::vector<BYTE> out(page.size());
    DWORD length = static_cast<DWORD>(out.size());
    ASSERT_EQ(UncompressBuffer(out.data(), &length, packed.data(), static_cast<DWORD>(packed.size())), Z_OK);
    EXPECT_EQ(length, page.size());
    EXPECT_EQ(out, page);
}

TEST(FormatCompressTest, FailuresAreReported) {
    const std::vector<BYTE> page = SamplePage();
    const std::vector<BYTE> packed = Compressed(page);

    // Output room too small, both ways; the length stays as it was.
    std::vector<BYTE> small(16);
    DWORD length = 16;
    EXPECT_EQ(CompressBuffer(small.data(), &length, page.data(), static_cast<DWORD>(page.size())),
              Z_BUF_ERROR);
    EXPECT_EQ(length, 16u);
    std::vector<BYTE> out(page.size() - 1);
    length = static_cast<DWORD>(out.size());
    EXPECT_EQ(UncompressBuffer(out.data(), &length, packed.data(), static_cast<DWORD>(packed.size())),
              Z_BUF_ERROR);

    // Every cut-off prefix is bad data, never a success.
    out.resize(page.size());
    // The first cut is 0, so empty input counts as bad data too. Running out of input must be told
    // apart from running out of output room, which is Z_BUF_ERROR; a caller may answer the latter
    // with a larger buffer.
    for (std::size_t cut = 0; cut < packed.size(); cut += 97) {
        SCOPED_TRACE(cut);
        // Set again on each pass, since the call may write to it.
        length = static_cast<DWORD>(out.size());
        EXPECT_EQ(UncompressBuffer(out.data(), &length, packed.data(), static_cast<DWORD>(cut)),
                  Z_DATA_ERROR);
    }

    // A broken CRC in the gzip trailer.
    std::vector<BYTE> broken = packed;
    // The trailer is four CRC bytes followed by four length bytes, so this flips a bit in the
    // first CRC byte. The compressed data itself is intact, and only the checksum comparison can
    // notice.
    broken[broken.size() - 8] ^= 0x01;
    length = static_cast<DWORD>(out.size());
    EXPECT_EQ(UncompressBuffer(out.data(), &length, broken.data(), static_cast<DWORD>(broken.size())),
              Z_DATA_ERROR);

    // zlib-wrapped data is refused: only the gzip wrapper is accepted.
    std::vector<BYTE> zlibWrapped(compressBound(static_cast<uLong>(page.size())));
    uLongf zlibLength = zlibWrapped.size();
    ASSERT_EQ(compress(zlibWrapped.data(), &zlibLength, page.data(), page.size()), Z_OK);
    length = static_cast<DWORD>(out.size());
    EXPECT_EQ(UncompressBuffer(out.data(), &length, zlibWrapped.data(), static_cast<DWORD>(zlibLength)),
              Z_DATA_ERROR);

    // Null pointers are reported by return code rather than by exception. A null source is refused
    // here because its length is 10; with length 0 CompressBuffer accepts it, as
    // EmptySourceRoundTrips shows.
    EXPECT_EQ(CompressBuffer(out.data(), nullptr, page.data(), 1), Z_STREAM_ERROR);
    length = 10;
    EXPECT_EQ(UncompressBuffer(out.data(), &length, nullptr, 10), Z_STREAM_ERROR);
}

TEST(FormatCompressTest, EmptySourceRoundTrips) {
    std::vector<BYTE> packed(64);
    DWORD length = static_cast<DWORD>(packed.size());
    // Empty input still produces a complete gzip stream, which is what lets it be unpacked again
    // with success and length 0.
    ASSERT_EQ(CompressBuffer(packed.data(), &length, nullptr, 0), Z_OK);
    BYTE out[4];
    DWORD outLength = sizeof(out);
    EXPECT_EQ(UncompressBuffer(out, &outLength, packed.data(), length), Z_OK);
    EXPECT_EQ(outLength, 0u);
}

TEST(FormatCrcTest, KnownValuesAndContinuation) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const BYTE*>(check.data());
    EXPECT_EQ(CalculateCRC32(0, bytes, 9), 0xCBF43926u);
    // A checksum can be built in pieces by passing the previous result as the start value: four
    // bytes, then the other five, give the same value as all nine at once.
    EXPECT_EQ(CalculateCRC32(CalculateCRC32(0, bytes, 4), bytes + 4, 5), 0xCBF43926u);
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(CalculateCRC32(0, reinterpret_cast<const BYTE*>(fox.data()), static_cast<DWORD>(fox.size())),
              0x414FA339u);
    // With no bytes to add, the start value comes back unchanged.
    EXPECT_EQ(CalculateCRC32(0x12345678u, bytes, 0), 0x12345678u);
    // A null buffer with a nonzero length raises an exception, unlike the compression functions,
    // which return an error code. The trace text names the function that raised it.
    try {
        CalculateCRC32(0, nullptr, 5);
        ADD_FAILURE() << "no exception";
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        EXPECT_EQ(owned->TraceText(), "CalculateCRC32()\r\n");
    }
}

// ---- Clock ------------------------------------------------------------------------------------------

TEST(FormatClockTest, LocalTimeFollowsTheZone) {
    struct Row {
        const char* zone;
        int correction;
    };
    // POSIX zone strings count westwards, so "EST5" is five hours behind UTC and "IST-5:30" is
    // ahead. The correction has the same sign: it is the seconds to add to local time to get UTC.
    // These zones name no summer time, so the result does not depend on the date of the run.
    const Row rows[] = {{"UTC0", 0}, {"EST5", 5 * 3600}, {"IST-5:30", -(5 * 3600 + 1800)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        ScopedTimeZone zone(row.zone);
        EXPECT_EQ(GetTimezoneCorrection(), row.correction);

        // The clock keeps running during the test, so the two readings are enclosed between an
        // earlier and a later UTC reading instead of being compared with one exact value.
        const INT64 before = platform::GetUtcMicroseconds();
        const QRVTIME now = GetQRVTimeOfDay();
        const DWORD seconds = GetTimeOfDay();
        const INT64 after = platform::GetUtcMicroseconds();

        EXPECT_EQ(now % 1000, 0);  // millisecond resolution
        const INT64 shift = INT64{row.correction} * 1000000;
        // The tested time is cut to milliseconds, so the lower bound is cut the same way;
        // otherwise a value taken within the same millisecond could fall below it. The upper bound
        // needs no cut, since cutting only makes the time smaller. The bounds are not reduced to
        // one day, so neither are the results.
        EXPECT_GE(now, (before - shift) / 1000 * 1000);
        EXPECT_LE(now, after - shift);
        EXPECT_GE(INT64{seconds}, (before - shift) / 1000000);
        EXPECT_LE(INT64{seconds}, (after - shift) / 1000000);
    }
}

// ---- Trace ------------------------------------------------------------------------------------------

class FormatTraceTest : public ::testing::Test {
protected:
    // The trace switch is process-wide; leaving it on would break the first half of
    // WritesOnlyWhenEnabled, which expects silence without switching it off itself.
    void TearDown() override { SetTraceEnabled(false); }
};

TEST_F(FormatTraceTest, WritesOnlyWhenEnabled) {
    testing::internal::CaptureStderr();
    TraceMessage("   - Connection service started on port %d.\r\n", 51605);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    SetTraceEnabled(true);
    testing::internal::CaptureStderr();
    TraceMessage("  Module stopped  : 0x%04X\r\n", 0x1Au);
    // The limit applies to each message, not to the total: the line before is whole, and of these
    // 3000 characters only the first kTraceMessageMax are written, with no line end added.
    TraceMessage("%s", std::string(3000, 'x'));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "  Module stopped  : 0x001A\r\n" + std::string(kTraceMessageMax, 'x'));
}

TEST_F(FormatTraceTest, MismatchedFormatRaises) {
    SetTraceEnabled(true);
    try {
        // One value for two placeholders must raise an exception, with TraceMessage() as its trace
        // text, rather than print something made up for the second.
        TraceMessage("%d %d\r\n", 1);
        ADD_FAILURE() << "no exception";
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        EXPECT_EQ(owned->TraceText(), "TraceMessage()\r\n");
    }
}

}  // namespace format_test
