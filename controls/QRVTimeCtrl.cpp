#include "controls/QRVTimeCtrl.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleOptionSpinBox>

#include <algorithm>
#include <cstdio>

namespace {

constexpr INT64 kHour = 3'600'000'000;
constexpr INT64 kMinute = 60'000'000;
constexpr INT64 kSecond = 1'000'000;

INT64 Power10(int exponent) {
    INT64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

const char* FieldCode(CQRVTimeEntry::Field field) {
    switch (field) {
        case CQRVTimeEntry::Hours:
            return "XXXX";
        case CQRVTimeEntry::Minutes:
            return "XXX";
        case CQRVTimeEntry::Seconds:
            return "XX";
        case CQRVTimeEntry::Fraction:
            return "X";
    }
    return "";
}

// The digit rule of a whole field: `digit` enters as the new last digit of `value`. Minutes and
// seconds beyond 59 start again from the digit, so that two digits typed are the field's value
// whatever it showed before: were they to become 0, a first digit typed on a field ending in 6 to
// 9 would be lost ("27" typed on 38 minutes would give 07). Hours go up to `lastHour`: 99 on a
// duration, where beyond it they become 0, and 23 on a time of day, where beyond it they start
// again from the digit as minutes do, so that no hour typed leaves the day ("27" gives 07).
INT64 EnterDigit(CQRVTimeEntry::Field field, INT64 value, int digit, INT64 lastHour) {
    value = (value % 10) * 10 + digit;
    switch (field) {
        case CQRVTimeEntry::Hours:
            if (value <= lastHour)
                return value;
            return lastHour < 99 ? digit : 0;
        case CQRVTimeEntry::Minutes:
        case CQRVTimeEntry::Seconds:
            return value > 59 ? digit : value;
        case CQRVTimeEntry::Fraction:
            break;
    }
    return value;
}

bool IsSeparator(char typed) {
    return typed == ':' || typed == '.' || typed == ',';
}

}  // namespace

CQRVTimeEntry::CQRVTimeEntry() {
    SetFormat(true, true, true, 3);
}

void CQRVTimeEntry::SetFormat(bool hours, bool minutes, bool seconds, int digits) {
    m_digits = std::clamp(digits, 0, 4);
    if (hours && seconds)
        m_fields = {Hours, Minutes, Seconds};
    else if (hours)
        m_fields = {Hours, Minutes};
    else if (minutes && seconds)
        m_fields = {Minutes, Seconds};
    else
        m_fields = {Seconds};
    m_format.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            m_format += "':'";
        m_format += FieldCode(m_fields[i]);
    }
    if (m_digits > 0) {
        m_fields.push_back(Fraction);
        m_format += "'.'X";
    }
}

void CQRVTimeEntry::SetTime(INT64 value) {
    const INT64 days = value / kDay;
    if (days < kDateDays) {
        m_datePart = 0;
        m_timePart = value;
    } else {
        m_datePart = days * kDay;
        m_timePart = value - m_datePart;
    }
}

INT64 CQRVTimeEntry::GetStep(Field field) const {
    switch (field) {
        case Hours:
            return kHour;
        case Minutes:
            return kMinute;
        case Seconds:
            return kSecond;
        case Fraction:
            return Power10(6 - std::max(m_digits, 1));
    }
    return kSecond;
}

std::string CQRVTimeEntry::GetFieldText(Field field) const {
    const INT64 v = m_timePart;
    char text[32];
    switch (field) {
        case Hours:
            std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v / kHour));
            break;
        case Minutes:
            std::snprintf(text, sizeof text, "%02lld", static_cast<long long>((v / kMinute) % 60));
            break;
        case Seconds:
            std::snprintf(text, sizeof text, "%02lld", static_cast<long long>((v / kSecond) % 60));
            break;
        case Fraction: {
            // SetDigits keeps at most four; the bound tells the compiler that the text fits.
            const int digits = std::clamp(m_digits, 1, 6);
            std::snprintf(text, sizeof text, "%0*lld", digits,
                          static_cast<long long>((v % kSecond) / Power10(6 - digits)));
            break;
        }
    }
    return text;
}

std::string CQRVTimeEntry::GetText() const {
    std::string text;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            text += m_fields[i] == Fraction ? '.' : ':';
        text += GetFieldText(m_fields[i]);
    }
    return text;
}

bool CQRVTimeEntry::OnKey(Field field, Key key, int digit) {
    INT64 v = m_timePart;
    INT64 h = v / kHour;
    INT64 m = (v / kMinute) % 60;
    INT64 s = (v / kSecond) % 60;
    INT64 u = v % kSecond;
    const INT64 step = GetStep(field);

    // A time of day turns as a clock does; a duration stops at 0.
    if (key == Key::Down && !IsTimeOfDay()) {
        const bool zeroAbove = (field == Hours && h == 0) || (field == Minutes && h == 0 && m == 0) ||
                               (field == Seconds && h == 0 && m == 0 && s == 0);
        if (zeroAbove)
            return false;
    }
    auto rebuild = [&] { return ((h * 60 + m) * 60 + s) * kSecond + u; };
    switch (key) {
        case Key::Up:
            v += step;
            break;
        case Key::Down:
            v -= step;
            break;
        case Key::Back:
            switch (field) {
                case Hours:
                    h /= 10;
                    break;
                case Minutes:
                    m /= 10;
                    break;
                case Seconds:
                    s /= 10;
                    break;
                case Fraction:
                    u = (u / (10 * step)) * step;
                    break;
            }
            v = rebuild();
            break;
        case Key::Digit:
            switch (field) {
                case Hours:
                    h = EnterDigit(field, h, digit, GetLastHour());
                    break;
                case Minutes:
                    m = EnterDigit(field, m, digit, GetLastHour());
                    break;
                case Seconds:
                    s = EnterDigit(field, s, digit, GetLastHour());
                    break;
                case Fraction: {
                    // The digits below those shown go: kept, they would shift into the shown
                    // ones, and the digits typed would not be the fraction shown.
                    const INT64 range = kSecond / step;
                    u = ((u / step) * 10 % range + digit) * step;
                    break;
                }
            }
            v = rebuild();
            break;
        case Key::Other:
            break;
    }
    if (IsTimeOfDay()) {
        // Within its day: the date part is never changed by a key.
        if (v < 0)
            v += kDay;
        else if (v >= kDay)
            v -= kDay;
    } else if (v < 0) {
        v = kLargest;
    } else if (v > kLargest) {
        v = 0;
    }
    m_timePart = v;
    return true;
}

void CQRVTimeEntry::StartTyping(int index) {
    m_typed.clear();
    m_typingFirst = m_typingField = index;
    m_typingStart = m_timePart;
}

bool CQRVTimeEntry::Type(int& index, char typed) {
    const bool digit = typed >= '0' && typed <= '9';
    if ((!digit && !IsSeparator(typed)) || index < 0 || index >= static_cast<int>(m_fields.size()))
        return false;
    if (index != m_typingField)
        StartTyping(index);
    const std::string text = m_typed + typed;
    // Digits alone keep to the key rules of their field.
    if (std::none_of(text.begin(), text.end(), IsSeparator)) {
        m_typed = text;
        return OnKey(m_fields[static_cast<std::size_t>(index)], Key::Digit, typed - '0');
    }
    INT64 value = 0;
    int reached = index;
    if (!ReadTyped(text, value, reached)) {
        // A whole time begun on a field too far right: read it again from where its ':' reach.
        const int first = FirstFieldFor(text);
        if (first < 0 || first >= m_typingFirst)
            return false;
        const int before = m_typingFirst;
        m_typingFirst = first;
        if (!ReadTyped(text, value, reached)) {
            m_typingFirst = before;
            return false;
        }
    }
    m_typed = text;
    m_timePart = value < 0 || value > GetLargest() ? 0 : value;
    m_typingField = index = reached;
    return true;
}

int CQRVTimeEntry::FirstFieldFor(const std::string& typed) const {
    int lastWhole = static_cast<int>(m_fields.size()) - 1;
    if (lastWhole >= 0 && m_fields[static_cast<std::size_t>(lastWhole)] == Fraction)
        --lastWhole;
    const int first = lastWhole - static_cast<int>(std::count(typed.begin(), typed.end(), ':'));
    return first >= 0 ? first : -1;
}

bool CQRVTimeEntry::Paste(const std::string& text, int& index) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    const std::string time = text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
    if (!std::all_of(time.begin(), time.end(),
                     [](char c) { return (c >= '0' && c <= '9') || IsSeparator(c); }))
        return false;
    const int first = FirstFieldFor(time);
    if (first < 0)
        return false;
    // Pasted hours beyond the day are no time of day (typed, they would start again from the
    // last digit).
    if (IsTimeOfDay() && m_fields[static_cast<std::size_t>(first)] == Hours) {
        INT64 hours = 0;
        for (std::size_t i = 0; i < time.size() && !IsSeparator(time[i]) && hours <= GetLastHour(); ++i)
            hours = hours * 10 + (time[i] - '0');
        if (hours > GetLastHour())
            return false;
    }
    StartTyping(first);
    INT64 value = 0;
    int reached = first;
    if (!ReadTyped(time, value, reached) || value < 0 || value > GetLargest()) {
        StartTyping(index);
        return false;
    }
    m_timePart = value;
    // Typing after a paste starts afresh on the field it ended on.
    StartTyping(reached);
    index = reached;
    return true;
}

bool CQRVTimeEntry::ReadTyped(const std::string& typed, INT64& value, int& index) const {
    INT64 h = m_typingStart / kHour;
    INT64 m = (m_typingStart / kMinute) % 60;
    INT64 s = (m_typingStart / kSecond) % 60;
    INT64 u = m_typingStart % kSecond;
    const int count = static_cast<int>(m_fields.size());
    int at = m_typingFirst;
    std::string digits;
    auto enter = [&] {
        if (digits.empty())
            return;
        const Field field = m_fields[static_cast<std::size_t>(at)];
        if (field == Fraction) {
            // Decimals: the first digit is tenths, whatever the number of digits shown.
            u = 0;
            for (std::size_t i = 0; i < digits.size() && i < static_cast<std::size_t>(m_digits); ++i)
                u += (digits[i] - '0') * Power10(5 - static_cast<int>(i));
            return;
        }
        INT64 whole = 0;
        for (char c : digits)
            whole = EnterDigit(field, whole, c - '0', GetLastHour());
        (field == Hours ? h : field == Minutes ? m : s) = whole;
    };
    for (char c : typed) {
        if (!IsSeparator(c)) {
            digits += c;
            continue;
        }
        enter();
        digits.clear();
        const bool toFraction = c != ':';
        const int next = toFraction ? count - 1 : at + 1;
        if (next >= count || next <= at ||
            (m_fields[static_cast<std::size_t>(next)] == Fraction) != toFraction)
            return false;
        at = next;
    }
    enter();
    value = ((h * 60 + m) * 60 + s) * kSecond + u;
    index = at;
    return true;
}

CQRVTimeCtrl::CQRVTimeCtrl(QWidget* parent) : QAbstractSpinBox(parent) {
    setWrapping(true);
    lineEdit()->installEventFilter(this);
    Refresh();
}

CQRVTimeCtrl::~CQRVTimeCtrl() = default;

void CQRVTimeCtrl::SetFormat(bool hours, bool minutes, bool seconds, int digits) {
    m_entry.SetFormat(hours, minutes, seconds, digits);
    m_selected = std::clamp(m_selected, 0, static_cast<int>(m_entry.GetFields().size()) - 1);
    Refresh();
    updateGeometry();
}

void CQRVTimeCtrl::SetTime(INT64 value) {
    m_entry.SetTime(value);
    m_entry.StartTyping(m_selected);
    Refresh();
}

void CQRVTimeCtrl::SelectField(int index) {
    m_selected = std::clamp(index, 0, static_cast<int>(m_entry.GetFields().size()) - 1);
    m_entry.StartTyping(m_selected);
    Refresh();
}

void CQRVTimeCtrl::Refresh() {
    const QString text = QString::fromStdString(m_entry.GetText());
    lineEdit()->setText(text);
    // Select the chosen field's characters, as the field is shown selected.
    int start = 0;
    const auto& fields = m_entry.GetFields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const int length = static_cast<int>(m_entry.GetFieldText(fields[static_cast<std::size_t>(i)]).size());
        if (i == m_selected) {
            lineEdit()->setSelection(start, length);
            break;
        }
        start += length + 1;
    }
    update();
}

int CQRVTimeCtrl::FieldAt(int position) const {
    int start = 0;
    const auto& fields = m_entry.GetFields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const int length = static_cast<int>(m_entry.GetFieldText(fields[static_cast<std::size_t>(i)]).size());
        if (position <= start + length)
            return i;
        start += length + 1;
    }
    return static_cast<int>(fields.size()) - 1;
}

void CQRVTimeCtrl::Apply(CQRVTimeEntry::Key key, int digit) {
    const auto field = m_entry.GetFields()[static_cast<std::size_t>(m_selected)];
    const bool handled = m_entry.OnKey(field, key, digit);
    // A step or a deleted digit ends what was being typed.
    m_entry.StartTyping(m_selected);
    if (!handled)
        return;
    Refresh();
    emit valueChanged(m_entry.GetTime());
}

void CQRVTimeCtrl::Type(char typed) {
    if (!m_entry.Type(m_selected, typed))
        return;
    Refresh();
    emit valueChanged(m_entry.GetTime());
}

void CQRVTimeCtrl::PasteTime() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!m_entry.Paste(text.toLatin1().toStdString(), m_selected))
        return;
    Refresh();
    emit valueChanged(m_entry.GetTime());
}

void CQRVTimeCtrl::stepBy(int steps) {
    const auto key = steps > 0 ? CQRVTimeEntry::Key::Up : CQRVTimeEntry::Key::Down;
    for (int i = 0; i < std::abs(steps); ++i)
        Apply(key);
}

QAbstractSpinBox::StepEnabled CQRVTimeCtrl::stepEnabled() const {
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

QValidator::State CQRVTimeCtrl::validate(QString& input, int&) const {
    // Only the keys change the text.
    return input == QString::fromStdString(m_entry.GetText()) ? QValidator::Acceptable : QValidator::Invalid;
}

void CQRVTimeCtrl::keyPressEvent(QKeyEvent* event) {
    using Key = CQRVTimeEntry::Key;
    if (event->matches(QKeySequence::SelectAll)) {
        // The whole time is selected: what is typed now starts from its first field.
        SelectField(0);
        lineEdit()->selectAll();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteTime();
        return;
    }
    const int key = event->key();
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            QAbstractSpinBox::keyPressEvent(event);
            return;
        case Qt::Key_Left:
            SelectField(m_selected - 1);
            return;
        case Qt::Key_Right:
            SelectField(m_selected + 1);
            return;
        case Qt::Key_Up:
            Apply(Key::Up);
            return;
        case Qt::Key_Down:
            Apply(Key::Down);
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            Apply(Key::Back);
            return;
        default:
            break;
    }
    if (keypad && key == Qt::Key_Plus) {
        Apply(Key::Up);
        return;
    }
    if (keypad && key == Qt::Key_Minus) {
        Apply(Key::Down);
        return;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        Type(static_cast<char>('0' + (key - Qt::Key_0)));
        return;
    }
    if (key == Qt::Key_Colon || key == Qt::Key_Period || key == Qt::Key_Comma) {
        Type(key == Qt::Key_Colon ? ':' : key == Qt::Key_Period ? '.' : ',');
        return;
    }
    if (!event->text().isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Apply(Key::Other);
        return;
    }
    event->ignore();
}

void CQRVTimeCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    // Reached with Tab, the entry takes a whole time from its first field on.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_selected = 0;
    SelectField(m_selected);
}

bool CQRVTimeCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                setFocus(Qt::MouseFocusReason);
                SelectField(FieldAt(lineEdit()->cursorPositionAt(mouse->position().toPoint())));
                return true;
            }
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                // No text selection by dragging: the selection is the field.
                return true;
            default:
                break;
        }
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}

QSize CQRVTimeCtrl::minimumSizeHint() const {
    return sizeHint();
}

QSize CQRVTimeCtrl::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics(font());
    // Every field measured on "00", a fraction on "123" (3 digits) or "1234".
    int width = 0;
    const auto& fields = m_entry.GetFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            width += metrics.horizontalAdvance(fields[i] == CQRVTimeEntry::Fraction ? u'.' : u':');
        if (fields[i] == CQRVTimeEntry::Fraction)
            width += metrics.horizontalAdvance(m_entry.GetDigits() == 3 ? QStringLiteral("123")
                                                                        : QStringLiteral("1234"));
        else
            width += metrics.horizontalAdvance(QStringLiteral("00"));
    }
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width + 8, metrics.height() + 4);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

CQRVTimePicker::CQRVTimePicker(QWidget* parent) : QTimeEdit(parent) {
    lineEdit()->installEventFilter(this);
}

CQRVTimePicker::~CQRVTimePicker() = default;

namespace {

// A digit that left the picker's text as it was: refused after the digits before it.
bool IsRefusedDigit(const QString& typed, const QString& before, const QString& after) {
    return typed.size() == 1 && typed[0].isDigit() && after == before;
}

}  // namespace

void CQRVTimePicker::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const QString before = text();
    QTimeEdit::keyPressEvent(event);
    // Typed again over the whole field, it starts the field.
    if (IsRefusedDigit(typed, before, text())) {
        setSelectedSection(currentSection());
        QTimeEdit::keyPressEvent(event);
    }
}

bool CQRVTimePicker::eventFilter(QObject* watched, QEvent* event) {
    // The press has put the text cursor, and with it the current field, under the pointer.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QTimeEdit::eventFilter(watched, event);
}

CQRVDatePicker::CQRVDatePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(DisplayFormat(QLocale()));
    lineEdit()->installEventFilter(this);
}

CQRVDatePicker::~CQRVDatePicker() = default;

QString CQRVDatePicker::DisplayFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Only numeric fields are typed: a weekday or month name of a long format would take letters.
    format.remove(QRegularExpression(QStringLiteral("d{3,}[,.]?\\s*")));
    format.replace(QRegularExpression(QStringLiteral("M{3,}")), QStringLiteral("MM"));
    // Two digits of a year would leave the century to a guess.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format.trimmed();
}

void CQRVDatePicker::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // Whatever brought the focus, the first digit typed replaces a field, not a character of it.
    if (!lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
}

void CQRVDatePicker::keyPressEvent(QKeyEvent* event) {
    // A field whose digits were complete has passed on already: the separator typed after them,
    // as in "03.01.2027", is the step that was taken, not one more.
    const QString text = event->text();
    if (text.size() == 1 && !text[0].isDigit() && text[0].isPunct() && currentSectionIndex() > 0 &&
        lineEdit()->selectedText() == sectionText(currentSection()) && m_passedOn) {
        m_passedOn = false;
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    const QString shown = this->text();
    QDateEdit::keyPressEvent(event);
    // Typed again over the whole field, a refused digit starts the field.
    if (IsRefusedDigit(text, shown, this->text())) {
        setSelectedSection(currentSection());
        QDateEdit::keyPressEvent(event);
    }
    m_passedOn = text.size() == 1 && text[0].isDigit() && currentSectionIndex() == before + 1;
}

bool CQRVDatePicker::eventFilter(QObject* watched, QEvent* event) {
    // The press has put the text cursor, and with it the current field, under the pointer.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
