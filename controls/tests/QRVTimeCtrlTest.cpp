// The time entry: formats, the field texts, the date part, every key rule and the typing of a
// whole time as tables of cases, and the widget offscreen fed real key presses and clicks.
#include "controls/QRVTimeCtrl.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <string>

#include <QtGui/QFocusEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TimeCtrlTestSupport.h"

namespace qrvtime_ctrl_test {

using Field = CQRVTimeEntry::Field;
using Key = CQRVTimeEntry::Key;

constexpr INT64 kHour = 3'600'000'000;
constexpr INT64 kMinute = 60'000'000;
constexpr INT64 kSecond = 1'000'000;

INT64 Time(INT64 h, INT64 m, INT64 s, INT64 u = 0) {
    return h * kHour + m * kMinute + s * kSecond + u;
}

TEST(TimeEntryTest, FormatsAndTexts) {
    struct Row {
        bool hours, minutes, seconds;
        int digits;
        const char* format;
        const char* text;  // of 1:02:03.456789
    };
    const Row rows[] = {
        {false, true, true, 3, "XXX':'XX'.'X", "02:03.456"},
        {true, true, true, 3, "XXXX':'XXX':'XX'.'X", "01:02:03.456"},
        {true, true, false, 0, "XXXX':'XXX", "01:02"},
        {false, true, true, 0, "XXX':'XX", "02:03"},
        {false, false, true, 0, "XX", "03"},
        {false, false, false, 2, "XX'.'X", "03.45"},
        {true, false, true, 4, "XXXX':'XXX':'XX'.'X", "01:02:03.4567"},
        {true, true, true, 1, "XXXX':'XXX':'XX'.'X", "01:02:03.4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        CQRVTimeEntry entry;
        entry.SetFormat(row.hours, row.minutes, row.seconds, row.digits);
        entry.SetTime(Time(1, 2, 3, 456'789));
        EXPECT_EQ(entry.GetFormat(), row.format);
        EXPECT_EQ(entry.GetText(), row.text);
    }
}

TEST(TimeEntryTest, DatePartFromFiftyOneDays) {
    CQRVTimeEntry entry;
    entry.SetTime(50 * CQRVTimeEntry::kDay);
    EXPECT_EQ(entry.GetFieldText(Field::Hours), "1200");
    EXPECT_EQ(entry.GetDatePart(), 0);

    const INT64 value = 51 * CQRVTimeEntry::kDay + Time(3, 4, 5, 600'000);
    entry.SetTime(value);
    EXPECT_EQ(entry.GetText(), "03:04:05.600");
    EXPECT_EQ(entry.GetDatePart(), 51 * CQRVTimeEntry::kDay);
    EXPECT_EQ(entry.GetTime(), value);
    // Keys leave the date part alone.
    EXPECT_TRUE(entry.OnKey(Field::Hours, Key::Up));
    EXPECT_EQ(entry.GetTime(), value + kHour);
    EXPECT_EQ(entry.GetDatePart(), 51 * CQRVTimeEntry::kDay);
}

TEST(TimeEntryTest, Keys) {
    struct Row {
        const char* name;
        int digits;
        INT64 start;
        Field field;
        std::vector<std::pair<Key, int>> keys;
        const char* text;  // after the keys (hours:minutes:seconds.fraction)
        bool handled;      // the last key
    };
    const Row rows[] = {
        {"Down on seconds at 0 is ignored", 3, 0, Field::Seconds, {{Key::Down, 0}}, "00:00:00.000", false},
        {"Down on minutes at 0 is ignored", 3, 0, Field::Minutes, {{Key::Down, 0}}, "00:00:00.000", false},
        {"Down on hours at 0 while minutes are set",
         3,
         Time(0, 5, 0),
         Field::Hours,
         {{Key::Down, 0}},
         "00:05:00.000",
         false},
        {"Down on minutes at 0 with hours set",
         3,
         Time(1, 0, 0),
         Field::Minutes,
         {{Key::Down, 0}},
         "00:59:00.000",
         true},
        {"Down on the fraction at 0 wraps", 3, 0, Field::Fraction, {{Key::Down, 0}}, "99:59:59.999", true},
        {"Up on hours at 99 wraps to 0",
         3,
         Time(99, 0, 0),
         Field::Hours,
         {{Key::Up, 0}},
         "00:00:00.000",
         true},
        {"Up on seconds carries", 3, Time(0, 0, 59), Field::Seconds, {{Key::Up, 0}}, "00:01:00.000", true},
        {"Up on a 2-digit fraction", 2, 0, Field::Fraction, {{Key::Up, 0}}, "00:00:00.01", true},
        {"seconds 7 then 8", 3, 0, Field::Seconds, {{Key::Digit, 7}, {Key::Digit, 8}}, "00:00:08.000", true},
        {"seconds 7 then 5", 3, 0, Field::Seconds, {{Key::Digit, 7}, {Key::Digit, 5}}, "00:00:05.000", true},
        {"minutes 7 then 8", 3, 0, Field::Minutes, {{Key::Digit, 7}, {Key::Digit, 8}}, "00:08:00.000", true},
        {"minutes 5 then 9", 3, 0, Field::Minutes, {{Key::Digit, 5}, {Key::Digit, 9}}, "00:59:00.000", true},
        {"hours 9, 9, 5",
         3,
         0,
         Field::Hours,
         {{Key::Digit, 9}, {Key::Digit, 9}, {Key::Digit, 5}},
         "95:00:00.000",
         true},
        {"fraction 123 then 4",
         3,
         Time(0, 0, 0, 123'000),
         Field::Fraction,
         {{Key::Digit, 4}},
         "00:00:00.234",
         true},
        {"1-digit fraction 5 then 7",
         1,
         0,
         Field::Fraction,
         {{Key::Digit, 5}, {Key::Digit, 7}},
         "00:00:00.7",
         true},
        {"Backspace on hours 12", 3, Time(12, 0, 0), Field::Hours, {{Key::Back, 0}}, "01:00:00.000", true},
        {"Backspace on fraction 234",
         3,
         Time(0, 0, 0, 234'000),
         Field::Fraction,
         {{Key::Back, 0}},
         "00:00:00.023",
         true},
        {"Backspace on 1200 hours gives 120, beyond the largest",
         3,
         Time(1200, 30, 0),
         Field::Hours,
         {{Key::Back, 0}},
         "00:00:00.000",
         true},
        {"another key changes nothing but is told",
         3,
         Time(1, 2, 3),
         Field::Minutes,
         {{Key::Other, 0}},
         "01:02:03.000",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CQRVTimeEntry entry;
        entry.SetFormat(true, true, true, row.digits);
        entry.SetTime(row.start);
        bool handled = false;
        for (const auto& [key, digit] : row.keys)
            handled = entry.OnKey(row.field, key, digit);
        EXPECT_EQ(entry.GetText(), row.text);
        EXPECT_EQ(handled, row.handled);
    }
    // The seconds rule "above 59 becomes the digit" when the tens digit is 6 or more.
    CQRVTimeEntry entry;
    entry.SetTime(Time(0, 0, 6));
    entry.OnKey(Field::Seconds, Key::Digit, 7);
    EXPECT_EQ(entry.GetFieldText(Field::Seconds), "07");
    // The wrap goes to the largest value, fraction included.
    entry.SetTime(0);
    entry.OnKey(Field::Fraction, Key::Down);
    EXPECT_EQ(entry.GetTime(), CQRVTimeEntry::kLargest);
}

// The formats the windows use, and fractions of every length.
struct Format {
    bool hours, minutes, seconds;
    int digits;
};
constexpr Format kFormats[] = {
    {true, true, true, 3}, {false, true, true, 3}, {true, true, false, 0}, {false, true, true, 0},
    {true, true, true, 1}, {true, true, true, 2},  {true, true, true, 4},
};

// `start` with the field's value replaced (a fraction of `digits` digits as its shown number):
// the whole fields keep the microseconds below the fraction, a typed fraction has none.
INT64 WithField(INT64 start, Field field, INT64 value, int digits) {
    INT64 h = start / kHour, m = (start / kMinute) % 60, s = (start / kSecond) % 60, u = start % kSecond;
    switch (field) {
        case Field::Hours:
            h = value;
            break;
        case Field::Minutes:
            m = value;
            break;
        case Field::Seconds:
            s = value;
            break;
        case Field::Fraction: {
            INT64 step = kSecond;
            for (int i = 0; i < digits; ++i)
                step /= 10;
            u = value * step;
            break;
        }
    }
    return Time(h, m, s, u);
}

// What is typed on each field: two digits on a whole field, as many as the fraction shows on it.
std::vector<std::string> TypedOn(Field field, int digits) {
    if (field == Field::Fraction) {
        std::vector<std::string> typed;
        for (const char* all : {"0000", "0907", "4567", "9999"})
            typed.emplace_back(all, static_cast<std::size_t>(digits));
        return typed;
    }
    std::vector<std::string> typed = {"00", "09", "27", "59"};
    if (field == Field::Hours)
        typed.emplace_back("99");
    return typed;
}

// Digits typed on a field become its value whatever it showed before (fields ending in 0, in 6 to
// 9 and in between, microseconds below those shown), and the other fields keep theirs.
TEST(TimeEntryTest, DigitsTypedOnAFieldAreItsValue) {
    const INT64 starts[] = {0, Time(14, 38, 47, 123'456), Time(9, 59, 59, 999'999), Time(3, 6, 25, 500'000)};
    for (const Format& format : kFormats) {
        CQRVTimeEntry entry;
        entry.SetFormat(format.hours, format.minutes, format.seconds, format.digits);
        for (int index = 0; index < static_cast<int>(entry.GetFields().size()); ++index) {
            const Field field = entry.GetFields()[static_cast<std::size_t>(index)];
            for (INT64 start : starts) {
                for (const std::string& typed : TypedOn(field, format.digits)) {
                    SCOPED_TRACE(entry.GetFormat() + " field " + std::to_string(index) + " from " +
                                 std::to_string(start) + " typed " + typed);
                    entry.SetTime(start);
                    int at = index;
                    entry.StartTyping(at);
                    for (char c : typed)
                        EXPECT_TRUE(entry.Type(at, c));
                    EXPECT_EQ(at, index) << "the field stays selected";
                    EXPECT_EQ(entry.GetFieldText(field), typed);
                    EXPECT_EQ(entry.GetTime(), WithField(start, field, std::stoll(typed), format.digits));
                }
            }
        }
    }
}

// Out of range, a whole field starts again from the last digit; more digits than a field shows
// leave the last ones, fewer on the fraction shift in after those it showed.
TEST(TimeEntryTest, DigitsOutOfRangeOrOfAnotherCount) {
    struct Row {
        const char* name;
        int field;
        const char* typed;
        const char* text;  // from 01:38:47.123
    };
    const Row rows[] = {
        {"minutes 75 give 05", 1, "75", "01:05:47.123"},
        {"minutes 60 give 00", 1, "60", "01:00:47.123"},
        {"seconds 78 give 08", 2, "78", "01:38:08.123"},
        {"seconds 99 give 09", 2, "99", "01:38:09.123"},
        {"minutes 127 give 27", 1, "127", "01:27:47.123"},
        {"hours 1234 give 34", 0, "1234", "34:38:47.123"},
        {"fraction 45 after 123 gives 345", 3, "45", "01:38:47.345"},
        {"fraction 9876 gives 876", 3, "9876", "01:38:47.876"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CQRVTimeEntry entry;
        entry.SetTime(Time(1, 38, 47, 123'000));
        int at = row.field;
        entry.StartTyping(at);
        for (const char* c = row.typed; *c != '\0'; ++c)
            entry.Type(at, *c);
        EXPECT_EQ(entry.GetText(), row.text);
    }
    // The hours of a long duration take two digits as well.
    CQRVTimeEntry entry;
    entry.SetTime(Time(1200, 30, 0));
    int at = 0;
    entry.StartTyping(at);
    entry.Type(at, '2');
    entry.Type(at, '7');
    EXPECT_EQ(entry.GetText(), "27:30:00.000");
}

// The same keys on a duration and on a time of day (a value with a date part): the hours of a
// time of day stay within 0 to 23 whatever is typed or stepped, and the date is never moved; a
// duration keeps its 0 to 99 hours and its stop at 0.
TEST(TimeEntryTest, ATimeOfDayStaysWithinItsDay) {
    struct Row {
        const char* name;
        INT64 start;  // the time part
        Field field;
        const char* typed;  // digits typed, or "+" for Up and "-" for Down
        const char* duration;
        const char* timeOfDay;
    };
    const Row rows[] = {
        {"hours 27", Time(3, 47, 9, 456'000), Field::Hours, "27", "27:47:09.456", "07:47:09.456"},
        {"hours 24", Time(15, 0, 0), Field::Hours, "24", "24:00:00.000", "04:00:00.000"},
        {"hours 99", Time(15, 0, 0), Field::Hours, "99", "99:00:00.000", "09:00:00.000"},
        {"hours 23", Time(15, 0, 0), Field::Hours, "23", "23:00:00.000", "23:00:00.000"},
        {"hours 00", Time(15, 0, 0), Field::Hours, "00", "00:00:00.000", "00:00:00.000"},
        {"hours 2, 7, 3 on 19", Time(19, 0, 0), Field::Hours, "273", "73:00:00.000", "03:00:00.000"},
        {"a whole time typed", Time(15, 0, 0), Field::Hours, "27:47:09.456", "27:47:09.456", "07:47:09.456"},
        {"Up on 23 hours", Time(23, 30, 0), Field::Hours, "+", "24:30:00.000", "00:30:00.000"},
        {"Down on 00 hours", Time(0, 30, 0), Field::Hours, "-", "00:30:00.000", "23:30:00.000"},
        {"Up on the last second", Time(23, 59, 59, 999'000), Field::Fraction, "+", "24:00:00.000",
         "00:00:00.000"},
        {"Down at midnight", 0, Field::Seconds, "-", "00:00:00.000", "23:59:59.000"},
        {"Down on the fraction at midnight", 0, Field::Fraction, "-", "99:59:59.999", "23:59:59.999"},
        {"minutes 75", Time(15, 38, 0), Field::Minutes, "75", "15:05:00.000", "15:05:00.000"},
    };
    const INT64 date = 20'440 * CQRVTimeEntry::kDay;
    for (const Row& row : rows) {
        for (const bool timeOfDay : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (timeOfDay ? " on a time of day" : " on a duration"));
            CQRVTimeEntry entry;
            entry.SetTime((timeOfDay ? date : 0) + row.start);
            ASSERT_EQ(entry.IsTimeOfDay(), timeOfDay);
            int at = static_cast<int>(row.field);
            entry.StartTyping(at);
            for (const char* c = row.typed; *c != '\0'; ++c) {
                if (*c == '+' || *c == '-')
                    entry.OnKey(row.field, *c == '+' ? Key::Up : Key::Down);
                else
                    entry.Type(at, *c);
            }
            EXPECT_EQ(entry.GetText(), timeOfDay ? row.timeOfDay : row.duration);
            EXPECT_EQ(entry.GetDatePart(), timeOfDay ? date : 0) << "the date stays";
            EXPECT_LE(entry.GetTimePart(), entry.GetLargest());
        }
    }
    // A time of day whose date its owner keeps (any day, 1970's first too) follows the same rules.
    CQRVTimeEntry told;
    told.SetTimeOfDay(true);
    told.SetTime(Time(3, 47, 9, 456'000));
    int hours = 0;
    told.StartTyping(hours);
    told.Type(hours, '2');
    told.Type(hours, '7');
    EXPECT_EQ(told.GetText(), "07:47:09.456");
    // A pasted time beyond the day is no time of day.
    CQRVTimeEntry entry;
    entry.SetTime(date + Time(15, 0, 0));
    int field = 3;
    EXPECT_FALSE(entry.Paste("27:47:09.456", field));
    EXPECT_EQ(entry.GetText(), "15:00:00.000");
}

TEST(TimeEntryTest, TypingAWholeTime) {
    struct Row {
        const char* name;
        bool hours;  // else minutes, seconds and the fraction
        int digits;
        INT64 start;
        int field;  // where typing starts
        const char* typed;
        const char* text;
        int reached;  // the field selected afterwards
    };
    const Row rows[] = {
        {"from the hours, over what was shown", true, 3, Time(0, 9, 55, 999'000), 0, "0:10:05.250",
         "00:10:05.250", 3},
        {"two digits each, a short fraction", true, 3, Time(7, 7, 7, 777'000), 0, "01:02:03.4",
         "01:02:03.400", 3},
        {"a best lap from its minutes", false, 3, Time(0, 1, 9, 999'000), 0, "1:05.25", "01:05.250", 2},
        {"from a clicked minutes field the hours stay", true, 3, Time(2, 9, 55, 500'000), 1, "10:05",
         "02:10:05.500", 2},
        {"fields not reached keep their values", true, 3, Time(1, 2, 3, 456'000), 0, "5:", "05:02:03.456", 1},
        {"digits alone keep the key rule", true, 3, Time(0, 0, 0, 123'000), 3, "4", "00:00:00.234", 3},
        {"a separator with no whole field after it is ignored", false, 3, Time(0, 1, 2), 0, "1:2:3",
         "01:23.000", 1},
        {"a second point is ignored", true, 3, 0, 2, "5.2.5", "00:00:05.250", 3},
        {"minutes above 59 follow the digit rule", true, 3, 0, 0, "0:75:1", "00:05:01.000", 2},
        {"a comma for the fraction", false, 3, 0, 0, "2:03,5", "02:03.500", 2},
        {"fraction digits beyond those shown are dropped", false, 1, 0, 0, "0:01.2567", "00:01.2", 2},
        {"a whole time on the fraction field, comma", true, 3, Time(0, 0, 39, 548'000), 3, "00:00:42,048",
         "00:00:42.048", 3},
        {"a whole time on the fraction field, point", true, 3, Time(0, 0, 39, 548'000), 3, "00:00:42.048",
         "00:00:42.048", 3},
        {"a whole time on the seconds field", true, 3, Time(1, 2, 39, 548'000), 2, "0:03:42,5",
         "00:03:42.500", 3},
        {"minutes and seconds typed on the fraction keep the hours", true, 3, Time(1, 2, 39, 548'000), 3,
         "03:42,5", "01:03:42.500", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CQRVTimeEntry entry;
        entry.SetFormat(row.hours, true, true, row.digits);
        entry.SetTime(row.start);
        int field = row.field;
        entry.StartTyping(field);
        for (const char* c = row.typed; *c != '\0'; ++c)
            entry.Type(field, *c);
        EXPECT_EQ(entry.GetText(), row.text);
        EXPECT_EQ(field, row.reached);
    }
    // Without a fraction a point goes nowhere; a letter is no typing.
    CQRVTimeEntry entry;
    entry.SetFormat(true, true, false, 0);
    int field = 0;
    entry.StartTyping(field);
    for (char c : std::string("1:30"))
        EXPECT_TRUE(entry.Type(field, c));
    EXPECT_FALSE(entry.Type(field, '.'));
    EXPECT_FALSE(entry.Type(field, 'a'));
    EXPECT_EQ(entry.GetText(), "01:30");
    EXPECT_EQ(field, 1);
}

// A pasted time goes into the fields its ':' reach back to from the seconds; anything else
// changes nothing.
TEST(TimeEntryTest, PastingAWholeTime) {
    struct Row {
        const char* pasted;
        bool hours;
        bool read;
        const char* text;
    };
    const INT64 shown = Time(1, 2, 39, 548'000);
    const Row rows[] = {
        {"00:00:42,048", true, true, "00:00:42.048"},
        {"00:00:42.048", true, true, "00:00:42.048"},
        {" 0:10:05.25\n", true, true, "00:10:05.250"},
        {"3:42,5", true, true, "01:03:42.500"},
        {"42.048", true, true, "01:02:42.048"},
        {"1:05.25", false, true, "01:05.250"},
        {"0:00:42.048", false, false, "02:39.548"},
        {"42 s", true, false, "01:02:39.548"},
        {"", true, false, "01:02:39.548"},
        {"1:2:3:4", true, false, "01:02:39.548"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pasted);
        CQRVTimeEntry entry;
        entry.SetFormat(row.hours, true, true, 3);
        entry.SetTime(shown);
        int field = static_cast<int>(entry.GetFields().size()) - 1;
        EXPECT_EQ(entry.Paste(row.pasted, field), row.read);
        EXPECT_EQ(entry.GetText(), row.text);
    }
}

class TimeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        m_ctrl = std::make_unique<CQRVTimeCtrl>();
        m_ctrl->SetFormat(true, true, true, 3);
        m_ctrl->show();
        m_ctrl->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_ctrl.get()));
        m_ctrl->setFocus();
    }

    QString Text() const { return m_ctrl->findChild<QLineEdit*>()->text(); }

    std::unique_ptr<CQRVTimeCtrl> m_ctrl;
};

TEST_F(TimeCtrlTest, KeysEditTheSelectedFieldAndTellTheParent) {
    QSignalSpy changes(m_ctrl.get(), &CQRVTimeCtrl::valueChanged);
    EXPECT_EQ(Text(), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(m_ctrl->GetSelectedField(), 0);
    QTest::keyClick(m_ctrl.get(), Qt::Key_Right);
    QTest::keyClick(m_ctrl.get(), Qt::Key_Right);
    EXPECT_EQ(m_ctrl->GetSelectedField(), 2);

    QTest::keyClick(m_ctrl.get(), Qt::Key_Down);  // ignored at 0, nothing told
    EXPECT_EQ(changes.count(), 0);
    QTest::keyClick(m_ctrl.get(), Qt::Key_7);
    QTest::keyClick(m_ctrl.get(), Qt::Key_8);
    EXPECT_EQ(Text(), QStringLiteral("00:00:08.000"));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.last().at(0).toLongLong(), 8 * kSecond);
    // The selected field is shown selected.
    EXPECT_EQ(m_ctrl->findChild<QLineEdit*>()->selectedText(), QStringLiteral("08"));

    QTest::keyClick(m_ctrl.get(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(Text(), QStringLiteral("00:00:09.000"));
    QTest::keyClick(m_ctrl.get(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), QStringLiteral("00:00:00.000"));
    QTest::keyClick(m_ctrl.get(), Qt::Key_A);
    EXPECT_EQ(changes.count(), 5);
    EXPECT_EQ(Text(), QStringLiteral("00:00:00.000"));

    // The spin arrows step like Up and Down.
    m_ctrl->stepBy(2);
    EXPECT_EQ(m_ctrl->GetTime(), 2 * kSecond);
    m_ctrl->stepBy(-1);
    EXPECT_EQ(m_ctrl->GetTime(), kSecond);
}

TEST_F(TimeCtrlTest, AWholeTimeTypedAfterTabGoesIntoItsFields) {
    m_ctrl->SetTime(Time(0, 9, 55));
    m_ctrl->SelectField(2);
    QSignalSpy changes(m_ctrl.get(), &CQRVTimeCtrl::valueChanged);
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(m_ctrl.get(), &tabbedIn);
    EXPECT_EQ(m_ctrl->GetSelectedField(), 0);
    QTest::keyClicks(m_ctrl.get(), QStringLiteral("0:10:05.250"));
    EXPECT_EQ(Text(), QStringLiteral("00:10:05.250"));
    EXPECT_EQ(m_ctrl->GetTime(), Time(0, 10, 5, 250'000));
    EXPECT_EQ(m_ctrl->GetSelectedField(), 3);
    EXPECT_EQ(m_ctrl->findChild<QLineEdit*>()->selectedText(), QStringLiteral("250"));
    EXPECT_EQ(changes.count(), 11);
    // A step ends the typing: a separator then only moves on, from the field stepped.
    QTest::keyClick(m_ctrl.get(), Qt::Key_Left);
    QTest::keyClick(m_ctrl.get(), Qt::Key_Up);
    QTest::keyClick(m_ctrl.get(), Qt::Key_Period);
    QTest::keyClicks(m_ctrl.get(), QStringLiteral("5"));
    EXPECT_EQ(Text(), QStringLiteral("00:10:06.500"));
}

// The penalty dialog's way: the milliseconds were last selected; Ctrl+A and a whole time typed,
// or a time pasted, replace the whole time, with a comma or a point.
TEST_F(TimeCtrlTest, SelectAllThenAWholeTimeOrAPasteReplacesEveryField) {
    for (const char* typed : {"00:00:42,048", "00:00:42.048"}) {
        SCOPED_TRACE(typed);
        m_ctrl->SetTime(Time(0, 0, 39, 548'000));
        m_ctrl->SelectField(3);
        QTest::keyClick(m_ctrl.get(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(m_ctrl->GetSelectedField(), 0);
        EXPECT_EQ(m_ctrl->findChild<QLineEdit*>()->selectedText(), Text());
        QTest::keyClicks(m_ctrl.get(), QString::fromLatin1(typed));
        EXPECT_EQ(m_ctrl->GetTime(), Time(0, 0, 42, 48'000));
        // Typed straight onto the milliseconds, the whole time is taken as well.
        m_ctrl->SetTime(Time(0, 0, 39, 548'000));
        m_ctrl->SelectField(3);
        QTest::keyClicks(m_ctrl.get(), QString::fromLatin1(typed));
        EXPECT_EQ(m_ctrl->GetTime(), Time(0, 0, 42, 48'000));
        m_ctrl->SetTime(Time(0, 0, 39, 548'000));
        m_ctrl->SelectField(3);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(typed));
        QSignalSpy changes(m_ctrl.get(), &CQRVTimeCtrl::valueChanged);
        QTest::keyClick(m_ctrl.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_ctrl->GetTime(), Time(0, 0, 42, 48'000));
        EXPECT_EQ(changes.count(), 1);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("soon"));
    QTest::keyClick(m_ctrl.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_ctrl->GetTime(), Time(0, 0, 42, 48'000));
}

TEST_F(TimeCtrlTest, AClickSelectsTheFieldUnderIt) {
    auto* edit = m_ctrl->findChild<QLineEdit*>();
    m_ctrl->SetTime(Time(1, 2, 3, 456'000));
    const QFontMetrics metrics(edit->font());
    // Inside the fraction's digits (the text starts a few pixels in).
    const QPoint inFraction(metrics.horizontalAdvance(QStringLiteral("01:02:03.4")) + 2, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, inFraction);
    EXPECT_EQ(m_ctrl->GetSelectedField(), 3);
    QTest::keyClick(m_ctrl.get(), Qt::Key_4);
    EXPECT_EQ(Text(), QStringLiteral("01:02:03.564"));
    // Typed text never reaches the line edit.
    QString pasted = QStringLiteral("12:00:00.000");
    int position = 0;
    EXPECT_EQ(m_ctrl->validate(pasted, position), QValidator::Invalid);
}

// The widget fed real clicks and key presses: every field of every format the windows use takes
// what is typed on it, clicked first, reached with the arrow keys, or (the first field) straight
// after the entry takes the focus; the field stays selected, and Up, Down and Backspace act on it
// afterwards.
TEST_F(TimeCtrlTest, TypingOnEveryField) {
    enum class How { Click, Arrows, Focus };
    const INT64 start = Time(14, 38, 49, 987'654);
    for (const Format& format : kFormats) {
        m_ctrl->SetFormat(format.hours, format.minutes, format.seconds, format.digits);
        const auto fields = m_ctrl->GetEntry().GetFields();
        m_ctrl->resize(m_ctrl->sizeHint());
        for (int index = 0; index < static_cast<int>(fields.size()); ++index) {
            const Field field = fields[static_cast<std::size_t>(index)];
            const std::string typed = field == Field::Fraction ? std::string("4567", format.digits) : "27";
            for (How how : {How::Click, How::Arrows, How::Focus}) {
                if (how == How::Focus && index != 0)
                    continue;
                SCOPED_TRACE(m_ctrl->GetEntry().GetFormat() + " field " + std::to_string(index) + " how " +
                             std::to_string(static_cast<int>(how)));
                m_ctrl->SetTime(start);
                m_ctrl->SelectField(0);
                m_ctrl->clearFocus();
                m_ctrl->setFocus(Qt::OtherFocusReason);
                if (how == How::Click)
                    controlstest::ClickField(*m_ctrl, index);
                for (int i = 0; how == How::Arrows && i < index; ++i)
                    QTest::keyClick(m_ctrl.get(), Qt::Key_Right);
                ASSERT_EQ(m_ctrl->GetSelectedField(), index);
                QSignalSpy changes(m_ctrl.get(), &CQRVTimeCtrl::valueChanged);
                QTest::keyClicks(m_ctrl.get(), QString::fromStdString(typed));
                const INT64 wanted = WithField(start, field, std::stoll(typed), format.digits);
                EXPECT_EQ(m_ctrl->GetTime(), wanted);
                EXPECT_EQ(m_ctrl->GetSelectedField(), index);
                EXPECT_EQ(m_ctrl->findChild<QLineEdit*>()->selectedText().toStdString(), typed);
                ASSERT_EQ(changes.count(), static_cast<int>(typed.size()));
                EXPECT_EQ(changes.last().at(0).toLongLong(), wanted);
                // The arrows and Backspace still work on the field typed.
                const INT64 step = m_ctrl->GetEntry().GetStep(field);
                QTest::keyClick(m_ctrl.get(), Qt::Key_Up);
                EXPECT_EQ(m_ctrl->GetTime(), wanted + step);
                QTest::keyClick(m_ctrl.get(), Qt::Key_Down);
                QTest::keyClick(m_ctrl.get(), Qt::Key_Down);
                EXPECT_EQ(m_ctrl->GetTime(), wanted - step);
                QTest::keyClick(m_ctrl.get(), Qt::Key_Up);
                QTest::keyClick(m_ctrl.get(), Qt::Key_Backspace);
                EXPECT_EQ(m_ctrl->GetEntry().GetFieldText(field), "0" + typed.substr(0, typed.size() - 1));
            }
        }
    }
}

// Typed out of range on the widget: minutes and seconds start again from the last digit; the
// keypad's digits type as well.
TEST_F(TimeCtrlTest, TypingOutOfRangeAndOnTheKeypad) {
    struct Row {
        int field;
        const char* typed;
        const char* text;  // from 01:38:47.123
    };
    for (const Row& row : {Row{1, "75", "01:05:47.123"}, Row{2, "78", "01:38:08.123"},
                           Row{1, "60", "01:00:47.123"}, Row{0, "275", "75:38:47.123"}}) {
        SCOPED_TRACE(row.typed);
        m_ctrl->SetTime(Time(1, 38, 47, 123'000));
        controlstest::TypeIntoField(*m_ctrl, row.field, row.typed);
        EXPECT_EQ(Text().toStdString(), row.text);
    }
    m_ctrl->SetTime(Time(1, 38, 47, 123'000));
    controlstest::ClickField(*m_ctrl, 1);
    QTest::keyClick(m_ctrl.get(), Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(m_ctrl.get(), Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(Text(), QStringLiteral("01:27:47.123"));
}

// The plain picker of a start: a click selects the field under it, two digits typed are that
// field's value and select the next one, a digit that makes no time is refused ("75" on the
// minutes keeps 07), and Up and Down step the field clicked; Tab selects the first field.
TEST(TimePickerTest, DigitsTypedOnAClickedFieldAreItsValue) {
    controlstest::TestApplication();
    CQRVTimePicker picker;
    picker.setDisplayFormat(QStringLiteral("HH:mm"));
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    struct Row {
        int position;  // the character clicked: 1 the hours, 4 the minutes
        const char* typed;
        QTime time;
    };
    for (const Row& row :
         {Row{4, "27", QTime(14, 27)}, Row{4, "09", QTime(14, 9)}, Row{1, "09", QTime(9, 38)},
          Row{1, "23", QTime(23, 38)}, Row{4, "75", QTime(14, 7)}, Row{3, "05", QTime(14, 5)}}) {
        SCOPED_TRACE(row.typed);
        picker.setTime(QTime(14, 38));
        picker.clearFocus();
        controlstest::TypeIntoPicker(picker, row.position, row.typed);
        EXPECT_EQ(picker.time(), row.time);
    }
    picker.setTime(QTime(14, 38));
    controlstest::TypeIntoPicker(picker, 4, "");
    EXPECT_EQ(picker.currentSection(), QDateTimeEdit::MinuteSection);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.time(), QTime(14, 39));
    QTest::keyClick(&picker, Qt::Key_Down);
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(picker.time(), QTime(14, 37));
    picker.clearFocus();
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&picker, &tabbedIn);
    controlstest::TypeIntoWindow(picker, "0815");
    EXPECT_EQ(picker.time(), QTime(8, 15));
}

// A day typed as a time is typed, in English and German order: a click selects the field under
// it, its digits replace that field and a full field passes on to the next; the year has four
// digits; focus from Tab starts on the first field. The format keeps only numeric fields.
TEST(DatePickerTest, DigitsTypedOnAClickedFieldAreItsValueInEitherLanguage) {
    controlstest::TestApplication();
    const QLocale before;
    EXPECT_EQ(CQRVDatePicker::DisplayFormat(QLocale(QLocale::German, QLocale::Germany)), "dd.MM.yyyy");
    EXPECT_EQ(CQRVDatePicker::DisplayFormat(QLocale(QLocale::English, QLocale::UnitedStates)), "M/d/yyyy");
    EXPECT_EQ(CQRVDatePicker::DisplayFormat(QLocale(QLocale::English, QLocale::UnitedKingdom)), "dd/MM/yyyy");
    struct Row {
        const char* name;
        QLocale locale;
        int position;  // the character clicked
        const char* typed;
        QDate date;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const Row rows[] = {
        // "29.12.2026": 1 the day, 4 the month, 7 the year.
        {"German day", german, 1, "30", QDate(2026, 12, 30)},
        {"German day then month", german, 1, "0501", QDate(2026, 1, 5)},
        {"German whole date with separators", german, 1, "03.01.2027", QDate(2027, 1, 3)},
        {"German year", german, 7, "2027", QDate(2027, 12, 29)},
        {"German month", german, 4, "11", QDate(2026, 11, 29)},
        // "12/29/2026": 0 the month, 3 the day, 7 the year.
        {"English day", english, 4, "30", QDate(2026, 12, 30)},
        {"English month then day", english, 0, "0105", QDate(2026, 1, 5)},
        {"English year", english, 8, "2027", QDate(2027, 12, 29)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QLocale::setDefault(row.locale);
        CQRVDatePicker picker;
        picker.setDate(QDate(2026, 12, 29));
        picker.show();
        picker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
        controlstest::TypeIntoPicker(picker, row.position, row.typed);
        EXPECT_EQ(picker.date(), row.date) << picker.text().toStdString();
    }
    QLocale::setDefault(german);
    CQRVDatePicker picker;
    picker.setDate(QDate(2026, 12, 29));
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&picker, &tabbedIn);
    controlstest::TypeIntoWindow(picker, "3012");
    EXPECT_EQ(picker.date(), QDate(2026, 12, 30));
    QLocale::setDefault(before);
}

}  // namespace qrvtime_ctrl_test
