// CQRVTimeCtrl: the time entry of the run, penalty, track-record, flag and passing dialogs. It
// shows a duration or a time of day, held in microseconds, as hours, minutes, seconds and a
// decimal fraction in fields that are edited one at a time, so that values beyond one day and
// fractions of a second can be entered.
//
// CQRVTimeEntry is what the entry decides, without a display: the format, the field texts, and
// what each key does to the value. The widget shows its text, keeps the selected field and feeds
// it keys.
//
// Value: the date part (whole days set aside by SetTime, never shown or edited) plus the time
// part (what the fields show). Fields: "XXXX" hours (not reduced modulo 24), "XXX" minutes, "XX"
// seconds, "X" the fraction of 0 to 4 digits.
//
// Keys on the selected field: Up or keypad plus adds the field's step, Down or keypad minus takes
// it away (ignored while the field and every field above it are 0, except on the fraction);
// Backspace or Delete drops the field's last digit; a digit enters as the field's new last digit
// (minutes or seconds above 59 become the digit alone; a fraction drops the digits below those
// shown), so two digits typed on a whole field, or as many as the fraction shows, become its
// value when they are in range ("75" on the minutes gives 05); the field stays selected. Any
// other key with a text changes nothing. After every key that is not ignored the value wraps
// (below 0 to 359,999,999,999, the largest 99:59:59.999999, and above that to 0) and
// valueChanged tells the parent. Left and Right select the field before or after; a click
// selects the field under it, and so does Tab the first field; the spin arrows and the wheel act
// as Up and Down.
//
// A time of day (a value with a date part) stays within its day, since a key never moves the
// date and an hour beyond the day would put the value on the next one: hours above 23 typed
// become the digit alone, as minutes above 59 do ("27" gives 07), and Up and Down turn as a clock
// does (Up on 23 hours gives 00, Down on 00 gives 23; no field ignores Down at 0).
//
// A whole time can be typed: a separator (':' for the next field, '.' or ',' for the fraction)
// makes what was typed since the field was selected read as a time from that field on. Each whole
// field reached takes its own digits afresh (by the digit rule above), the fraction its digits as
// decimals ("05.25" gives 5.250 seconds), and the fields not reached keep their values; the
// selection follows the field being typed. "0:10:05.000" typed from the hours field gives ten
// minutes and five seconds, whatever the entry showed before.
//
// A whole time also arrives when the field typing started on is too far right for it: a ':' that
// has no field after it makes what was typed read again from the field that many ':' before the
// seconds, so "00:00:42,048" typed on the fraction field gives 42.048 seconds. Ctrl+A selects the
// whole entry, typing then starts from its first field; a pasted time ("1:05.5", "00:00:42.048")
// is read the same way, from the field its ':' reach back to, and a pasted text that is not a
// time changes nothing.
//
// CQRVTimePicker: the plain time picker (hours and minutes of a start) of the run, run schedule
// and group windows. As on the time entry, a click selects the field under it, so that digits
// typed then replace that field (two digits are its value, and the next field is selected);
// without it the digits went in at the text cursor and were mostly refused.
//
// CQRVDatePicker: a day typed as a time is typed. Its fields are the day, month and four-digit year
// in the order of the console's date format; a click or the focus selects the field under the text
// cursor, so that digits typed then replace that field, and a field whose digits are complete
// passes on to the next (with a separator as well); Up and Down step the field.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTimeEdit>

#include <string>
#include <vector>

#include "platform/Types.h"

class CQRVTimeEntry {
public:
    enum Field { Hours, Minutes, Seconds, Fraction };
    enum class Key { Up, Down, Back, Digit, Other };

    static constexpr INT64 kLargest = 359'999'999'999;
    static constexpr INT64 kDay = 86'400'000'000;
    // Values of fewer whole days than this are durations: all of it shows as hours.
    static constexpr INT64 kDateDays = 51;

    CQRVTimeEntry();

    // Fields by the flags (hours with or without seconds, minutes and seconds, or seconds alone),
    // plus a fraction of `digits` (0 to 4) digits.
    void SetFormat(bool hours, bool minutes, bool seconds, int digits);
    // The format in fields and quoted separators, as "XXXX':'XXX':'XX'.'X".
    const std::string& GetFormat() const { return m_format; }
    const std::vector<Field>& GetFields() const { return m_fields; }
    int GetDigits() const { return m_digits; }

    void SetTime(INT64 value);
    INT64 GetTime() const { return m_datePart + m_timePart; }
    // The fields show a time of day: the value holds a date (SetTime with kDateDays or more), or
    // the owner says so (a time of day whose date it keeps itself, on any day).
    bool IsTimeOfDay() const { return m_timeOfDay || m_datePart != 0; }
    void SetTimeOfDay(bool timeOfDay) { m_timeOfDay = timeOfDay; }
    // The largest time part the fields take: 99:59:59.999999, or 23:59:59.999999 of a day.
    INT64 GetLargest() const { return IsTimeOfDay() ? kDay - 1 : kLargest; }
    INT64 GetLastHour() const { return IsTimeOfDay() ? 23 : 99; }
    INT64 GetTimePart() const { return m_timePart; }
    INT64 GetDatePart() const { return m_datePart; }

    std::string GetFieldText(Field field) const;
    // The fields joined by their separators.
    std::string GetText() const;
    INT64 GetStep(Field field) const;

    // Handles one key on `field` (`digit` for Key::Digit). False when the key was ignored: nothing
    // changed and nothing is to be told.
    bool OnKey(Field field, Key key, int digit = 0);

    // Typing starts over on the field at `index` (an index into GetFields()) from the value now.
    void StartTyping(int index);
    // One typed digit or separator on the field at `index`; false when it was ignored (a character
    // of another kind, or a separator with no field after it). `index` becomes the field that
    // the next character goes to. A call for another field than the last starts over there.
    bool Type(int& index, char typed);
    // A whole time pasted (digits, ':', '.' or ','; blanks around ignored); false, nothing changed,
    // when it is no time this format can hold. `index` becomes the field it ended on.
    bool Paste(const std::string& text, int& index);

private:
    // Reads `typed` as a time from the field typing started on; false when a separator has no
    // field to go to.
    bool ReadTyped(const std::string& typed, INT64& value, int& index) const;
    // The field a time with the ':' of `typed` starts on so that they end on the seconds (the
    // last whole field); -1 when the format has too few fields.
    int FirstFieldFor(const std::string& typed) const;

    INT64 m_timePart = 0;
    INT64 m_datePart = 0;
    bool m_timeOfDay = false;
    int m_digits = 3;
    std::vector<Field> m_fields;
    std::string m_format;
    // What was typed since StartTyping, on which field it started and ends, and the time part then.
    std::string m_typed;
    int m_typingFirst = -1;
    int m_typingField = -1;
    INT64 m_typingStart = 0;
};

class CQRVTimeCtrl : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit CQRVTimeCtrl(QWidget* parent = nullptr);
    ~CQRVTimeCtrl() override;

    void SetFormat(bool hours, bool minutes, bool seconds, int digits);
    // Repaints; tells nothing.
    void SetTime(INT64 value);
    // See CQRVTimeEntry::SetTimeOfDay.
    void SetTimeOfDay(bool timeOfDay) { m_entry.SetTimeOfDay(timeOfDay); }
    INT64 GetTime() const { return m_entry.GetTime(); }
    const CQRVTimeEntry& GetEntry() const { return m_entry; }

    // The selected field, as an index into the entry's fields.
    int GetSelectedField() const { return m_selected; }
    void SelectField(int index);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(qint64 value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    void Refresh();
    void Apply(CQRVTimeEntry::Key key, int digit = 0);
    void Type(char typed);
    void PasteTime();
    int FieldAt(int position) const;

    CQRVTimeEntry m_entry;
    int m_selected = 0;
};

// A digit a picker's field cannot take after the digits typed before it ("7" after "2" on the
// hours) starts the field again from that digit (07), as the time entry's hours do, instead of
// being dropped while the field shows the "2" it does not hold. A field left incomplete (a single
// "2" on the hours, a year begun) is not what the picker holds: hasAcceptableInput says so, and
// windows refuse it with IncompleteEntryRefusal (controls/TypedNumber.h).
class CQRVTimePicker : public QTimeEdit {
    Q_OBJECT

public:
    explicit CQRVTimePicker(QWidget* parent = nullptr);
    ~CQRVTimePicker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class CQRVDatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit CQRVDatePicker(QWidget* parent = nullptr);
    ~CQRVDatePicker() override;

    // The short date format of `locale` with its year in four digits ("dd.MM.yyyy", "M/d/yyyy").
    static QString DisplayFormat(const QLocale& locale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The last digit typed completed its field and selected the next one.
    bool m_passedOn = false;
};
