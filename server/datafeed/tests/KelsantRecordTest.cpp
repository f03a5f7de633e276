// The scoreboard record fields: times, flags, numbers and the texts that must not break a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>

#include "server/datafeed/KelsantRecord.h"

namespace kelsant_record_test {

// Checks the functions that turn run values into scoreboard fields, mostly through tables of
// inputs and expected texts. Times here are microseconds, so this constant is one day. The
// formatting functions are called directly, without a monitor or an output, and KSRecord then
// joins finished fields into one line. Two concerns recur: a value out of range must still give a
// usable field, and foreign text must not open a new field or line.
constexpr INT64 kDay = 86400000000LL;

TEST(KelsantRecordTest, TimesAsScoreboardTexts) {
    struct Case {
        const char* name;
        QRVTIME time;
        int decimals;
        const char* text;
    };
    // Digits are cut, not rounded: 59.9999 seconds stay 00:00:59.999 and do not become a minute.
    // Fifty days and an hour still print as 1201 hours, while a value of 20000 days prints only
    // its time of day. A missing time ignores the number of decimals.
    const Case cases[] = {
        {"lap time", 83456789, 3, "00:01:23.456"},
        {"zero", 0, 3, "00:00:00.000"},
        {"digits cut, the minute stays", 59999900, 3, "00:00:59.999"},
        {"no decimals", 83456789, 0, "00:01:23"},
        {"one decimal", 83456789, 1, "00:01:23.4"},
        {"four decimals", 83456789, 4, "00:01:23.4567"},
        {"25 hours of duration", 90000000000LL, 0, "25:00:00"},
        {"100 hours of duration", 360000000000LL, 0, "100:00:00"},
        {"50 days stay a duration", 50 * kDay + 3600000000LL, 0, "1201:00:00"},
        {"time of day in 2026", 20000 * kDay + (14 * 3600 + 5 * 60 + 9) * 1000000LL + 999999, 0, "14:05:09"},
        {"no time, 3 decimals", QRVTIME_NONE, 3, "00:59:59.999"},
        {"no time, no decimals", QRVTIME_NONE, 0, "00:59:59.999"},
        {"decimals past four", 83456789, 7, "00:01:23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTimeAsKSString(c.time, c.decimals), c.text);
    }
}

TEST(KelsantRecordTest, FlagLettersAndTexts) {
    struct Case {
        DWORD colour;
        DWORD kind;
        char letter;
        const char* text;
    };
    // With kind 0 the colour picks the letter, and colours 2 and 3 share Y; the kinds 1 to 3 give
    // W, K and C. Unknown values give a blank. The texts are six characters wide, padded with
    // spaces.
    const Case cases[] = {
        {0, 0, 'U', "      "}, {1, 0, 'G', "Green "}, {2, 0, 'Y', "Yellow"}, {3, 0, 'Y', "Yellow"},
        {4, 0, 'R', "Red   "}, {9, 0, ' ', "      "}, {1, 1, 'W', "      "}, {4, 2, 'K', "Finish"},
        {0, 3, 'C', "      "}, {1, 7, ' ', "      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + "/" + std::to_string(c.kind));
        EXPECT_EQ(GetFlagCharacter(c.colour, c.kind), c.letter);
        EXPECT_EQ(GetFlagText(GetFlagCharacter(c.colour, c.kind)), c.text);
    }
}

TEST(KelsantRecordTest, HostileTextsStayInTheirField) {
    const std::string name = "Lee\",1\r\n$G,\"1\x01\x7F";
    // Each quote and control character becomes one space, so the length stays the same. A comma is
    // harmless inside quotes and is kept; the bare field below has no quotes and loses its commas
    // too.
    EXPECT_EQ(Quoted(name), "\"Lee ,1  $G, 1  \"");
    EXPECT_EQ(BareField(name), "Lee  1  $G  1  ");
    // Letters of code page 1252 are kept.
    EXPECT_EQ(Quoted("M\xFCller"), "\"M\xFCller\"");
    EXPECT_EQ(Quoted(""), "\"\"");

    const std::string record = KSRecord("A", {Quoted(name), BareField(name), "7"});
    // find returns the first match, so finding it at the end proves that the record holds a single
    // line end.
    EXPECT_EQ(record.find('\r'), record.size() - 2);
    EXPECT_EQ(record.find('\n'), record.size() - 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), '"'), 2);  // one quoted field, closed
    EXPECT_EQ(KSRecord("G", {"1", "\"7\""}), "$G,1,\"7\"\r\n");
}

TEST(KelsantRecordTest, NumbersInTheCLocaleWhateverTheServersLocale) {
    // A locale with a decimal comma, when the machine has one: the fields must not follow it.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(FormatTrackLength(1234.5), "1234.500");
    EXPECT_EQ(FormatTrackLength(0.0), "0.000");
    EXPECT_EQ(FormatNumber(1234567), "1234567");
    if (german)
        std::setlocale(LC_ALL, "C");

    struct Case {
        double speed;
        const char* text;
    };
    // Speeds are written in thousandths without a decimal point: 87.6549 becomes 87654, with the
    // rest cut. Values from 1000 up are held at 999999, and a NaN becomes 0.
    const Case speeds[] = {{87.6549, "87654"}, {1000.0, "999999"}, {999.9999, "999999"},
                           {0.0, "0"},         {-1.5, "-1500"},    {std::nan(""), "0"}};
    for (const Case& c : speeds) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(FormatSpeedField(c.speed), c.text);
    }
    // A value far below the range stops at the smallest 32-bit integer; converting such a double
    // to an integer directly is undefined in C++.
    EXPECT_EQ(FormatSpeedField(-1e300), "-2147483648");
}

TEST(KelsantRecordTest, UniqueNumberOfTheRun) {
    // Only the last two decimal digits remain: 1073741848 gives 48, and 1073741805 gives 5.
    // 0xFFFFFFFF is taken as unsigned, 4294967295, hence 95.
    EXPECT_EQ(FormatUniqueNumber(1073741848), "48");
    EXPECT_EQ(FormatUniqueNumber(1073741805), "5");  // no leading zero
    EXPECT_EQ(FormatUniqueNumber(0xFFFFFFFF), "95");
}

TEST(KelsantRecordTest, InitRecordTimeAndEnglishDate) {
    // 7 March 2005, 09:04:05 local time.
    const std::int64_t seconds = 1110186245;
    EXPECT_EQ(FormatInitTime(seconds), "09:04:05");
    EXPECT_EQ(FormatInitDate(seconds), "07 Mar 05");
    EXPECT_EQ(FormatInitDate(0), "01 Jan 70");
    EXPECT_EQ(FormatInitDate(951782400), "29 Feb 00");  // leap day of 2000
    EXPECT_EQ(FormatInitDate(1798761599), "31 Dec 26");
}

}  // namespace kelsant_record_test
