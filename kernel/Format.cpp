#include "kernel/Format.h"

#include <fmt/format.h>
#include <zlib.h>

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <langinfo.h>
#include <locale.h>

#include "common/LanguageLocale.h"
#include "platform/Clock.h"

namespace {

constexpr UINT64 kMicrosPerDay = 86400000000ULL;
constexpr UINT64 kMicrosPerHour = 3600000000ULL;
constexpr UINT64 kMicrosPerMinute = 60000000ULL;
constexpr UINT64 kMicrosPerSecond = 1000000ULL;

// Beyond this many days a value is a point in time and shows only its time of day.
constexpr UINT64 kMaxDurationDays = 50;

constexpr DWORD kTransponderMask = 0x1FFFFFFF;
constexpr DWORD kTransponderCodeBase = 0x6000000;
constexpr char kTransponderLetters[] = "CFGHKLNPRSTVWXZ";
constexpr DWORD kTransponderLetterCount = sizeof(kTransponderLetters) - 1;

// Hours read by StringToTime are capped so that the result always fits in 64 bits.
// The hour count is a 32-bit number: with it the sum in microseconds always fits 64 bits.
constexpr INT64 kMaxHours = 2147483647;

std::atomic<TranslateFunction> g_translate{nullptr};
std::atomic<bool> g_traceEnabled{false};

std::string Translate(const std::string& key) {
    TranslateFunction translate = g_translate.load(std::memory_order_acquire);
    return translate ? translate(key) : key;
}

// A duration of more than 50 days is a point in time: keep its time of day.
UINT64 TimeOfDayBeyondDurations(UINT64 magnitude) {
    if (magnitude / kMicrosPerDay > kMaxDurationDays)
        return magnitude % kMicrosPerDay;
    return magnitude;
}

// `value` in decimal, at least `width` digits (zeros in front).
void AppendDecimal(std::string& text, UINT64 value, std::size_t width = 1) {
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (std::size_t count = static_cast<std::size_t>(end - digits); count < width; ++count)
        text.push_back('0');
    for (const char* digit = digits; digit != end; ++digit)
        text.push_back(*digit);
}

// Works on the magnitude so that the most negative 64-bit value has a text too. Written digit by
// digit: the result lists format several times a passing, and a general formatter took most of it.
std::string FormatMagnitude(const char* sign, UINT64 magnitude, bool compact, int decimals) {
    const UINT64 fraction = magnitude % kMicrosPerSecond;
    const UINT64 seconds = (magnitude / kMicrosPerSecond) % 60;
    const UINT64 minutes = (magnitude / kMicrosPerMinute) % 60;
    const UINT64 hours = magnitude / kMicrosPerHour;

    std::string text;
    text.reserve(32);
    for (; *sign != 0; ++sign)
        text.push_back(*sign);
    if (!compact || hours != 0) {
        AppendDecimal(text, hours);
        text += ':';
        AppendDecimal(text, minutes, 2);
        text += ':';
        AppendDecimal(text, seconds, 2);
    } else if (minutes != 0) {
        AppendDecimal(text, minutes);
        text += ':';
        AppendDecimal(text, seconds, 2);
    } else {
        AppendDecimal(text, seconds);
    }

    // Truncated, never rounded: a time never shows later than it happened.
    static constexpr UINT64 kFractionDivisors[] = {0, 100000, 10000, 1000, 100};
    if (decimals >= 1 && decimals <= 4) {
        text += '.';
        AppendDecimal(text, fraction / kFractionDivisors[decimals], static_cast<std::size_t>(decimals));
    }
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One "%Nd" conversion: blanks, then at most `width` characters of an optional sign and digits.
// The value saturates at `limit`. False (and pos unchanged) when no digit is there.
bool ReadSignedField(const std::string& text, std::size_t& pos, std::size_t width, INT64 limit,
                     INT64& value) {
    std::size_t at = pos;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const std::size_t end = (text.size() - at > width) ? at + width : text.size();
    bool negative = false;
    if (at < end && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= end || !IsDigit(text[at]))
        return false;
    INT64 magnitude = 0;
    while (at < end && IsDigit(text[at])) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > limit)
            magnitude = limit;
        ++at;
    }
    value = negative ? -magnitude : magnitude;
    pos = at;
    return true;
}

// The unsigned decimal number at `pos` after blanks, saturating at 0xFFFFFFFF; 0 when none.
UINT64 ReadDecimal(const std::string& text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    UINT64 value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + static_cast<UINT64>(text[pos] - '0');
        if (value > 0xFFFFFFFFULL)
            value = 0xFFFFFFFFULL;
    }
    return value;
}

// Index of a transponder letter, or -1.
int TransponderLetterIndex(char c) {
    for (DWORD i = 0; i < kTransponderLetterCount; ++i)
        if (kTransponderLetters[i] == c)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- Times, gaps, points ------------------------------------------------------------------------

std::string TimeToString(QRVTIME time, bool compact, int decimals) {
    QRV_TRY {
        if (time == QRVTIME_NONE) {
            static const char* const kNoTime[5][2] = {
                {"--:--:--", "-"},         {"--:--:--.-", "-.-"},       {"--:--:--.--", "-.--"},
                {"--:--:--.---", "-.---"}, {"--:--:--.----", "-.----"},
            };
            const int row = (decimals >= 0 && decimals <= 4) ? decimals : 0;
            return kNoTime[row][compact ? 1 : 0];
        }
        if (time < 0)
            return FormatMagnitude("-", 0 - static_cast<UINT64>(time), compact, decimals);
        return FormatMagnitude("", TimeOfDayBeyondDurations(static_cast<UINT64>(time)), compact, decimals);
    }
    QRV_CATCH("TimeToString()")
}

std::string GapToString(INT64 gap, bool plusSign, bool compact, int decimals) {
    QRV_TRY {
        if (gap == 0 || gap == QRVTIME_NONE)
            return "-";
        if (gap == std::numeric_limits<INT64>::min()) {
            // Its magnitude does not fit in INT64; format it unsigned.
            const UINT64 magnitude = TimeOfDayBeyondDurations(0 - static_cast<UINT64>(gap));
            return "-" + FormatMagnitude("", magnitude, compact, decimals);
        }
        // The negated no-time value shows the no-time placeholder after its sign.
        if (gap < 0)
            return "-" + TimeToString(-gap, compact, decimals);
        const INT64 laps = gap >> 48;
        if (laps == 0)
            return (plusSign ? "+" : "") + TimeToString(gap, compact, decimals);
        return fmt::format("{} {}", laps, Translate(laps > 1 ? "lgHeader_Laps" : "lgHeader_Lap"));
    }
    QRV_CATCH("GapToString()")
}

std::string PointsToString(double points) {
    QRV_TRY {
        // Whole points, by far the most, are what "%g" writes of them: its six digits hold them.
        if (points >= 1 && points < 1e6 && points == std::floor(points))
            return std::to_string(static_cast<int>(points));
        if (points > 0.0001)
            return fmt::sprintf("%g", points);
        if (points < -0.0001)
            return fmt::sprintf("%s%g", "-", -points);
        return "0";
    }
    QRV_CATCH("PointsToString()")
}

std::string PointsToWholeString(double points) {
    QRV_TRY {
        // As PointsToString: what a stored form keeps as no points shows as 0.
        if (!std::isfinite(points) || std::fabs(points) <= 0.0001)
            return "0";
        // Fifteen digits hold whatever was typed and drop the noise of a sum or a difference
        // (12.3 - 10.1 is 2.2, not 2.2000000000000011).
        std::string text = fmt::sprintf("%.15g", points);
        if (text.find('e') == std::string::npos)
            return text;
        char digits[400] = {};
        const std::to_chars_result written =
            std::to_chars(std::begin(digits), std::end(digits), points, std::chars_format::fixed);
        return written.ec == std::errc() ? std::string(digits, written.ptr) : std::string("0");
    }
    QRV_CATCH("PointsToWholeString()")
}

double StringToDouble(std::string_view text) {
    QRV_TRY {
        std::size_t p = 0;
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        // The number's own characters are copied, so that the reading ends where a C-locale strtod
        // would end and never meets a locale's separator, "inf", "nan" or a hexadecimal form.
        std::string number;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            number += text[p++];
        bool digits = false;
        for (; p < text.size() && IsDigit(text[p]); ++p, digits = true)
            number += text[p];
        if (p < text.size() && text[p] == '.') {
            number += '.';
            for (++p; p < text.size() && IsDigit(text[p]); ++p, digits = true)
                number += text[p];
        }
        if (!digits)
            return 0.0;
        if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
            std::size_t q = p + 1;
            std::string exponent = "e";
            if (q < text.size() && (text[q] == '+' || text[q] == '-'))
                exponent += text[q++];
            if (q < text.size() && IsDigit(text[q])) {
                for (; q < text.size() && IsDigit(text[q]); ++q)
                    exponent += text[q];
                number += exponent;
            }
        }
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        if (c == static_cast<locale_t>(nullptr))
            ThrowQRVException("StringToDouble(): the C locale is not available");
        return strtod_l(number.c_str(), nullptr, c);
    }
    QRV_CATCH("StringToDouble()")
}

std::string DoubleToString(double value, const char* format) {
    QRV_TRY {
        // fmt's printf formats numbers without a locale.
        return fmt::sprintf(format, value);
    }
    QRV_CATCH("DoubleToString()")
}

void KeepNumbersInCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

char GetUserDecimalSeparator() {
    // A locale of its own, made from the environment each time: the process's number category is
    // "C" on purpose and must not be touched.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
    freelocale(user);
    return separator;
}

bool TypedToDouble(std::string_view text, double& value, char userSeparator) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    std::string number;
    std::size_t p = begin;
    if (p < end && (text[p] == '+' || text[p] == '-')) {
        if (text[p] == '-')
            number += '-';
        ++p;
    }
    bool digits = false;
    bool separator = false;
    for (; p < end; ++p) {
        const char c = text[p];
        if (IsDigit(c)) {
            number += c;
            digits = true;
        } else if ((c == '.' || c == userSeparator) && !separator) {
            number += '.';
            separator = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    double read = 0.0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), read);
    if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool TypedToDouble(std::string_view text, double& value) {
    if (TypedToDouble(text, value, GetUserDecimalSeparator()))
        return true;
    // The windows show numbers with the separator of the program's language, which may not be the
    // desktop's: what a window shows is read back as it stands.
    const char shown = languagelocale::GetShownDecimalSeparator();
    return shown != GetUserDecimalSeparator() && TypedToDouble(text, value, shown);
}

INT64 StringToTime(const std::string& text) {
    QRV_TRY {
        INT64 hours = 0, minutes = 0, seconds = 0, millis = 0;
        std::size_t pos = 0;
        auto literal = [&](char c) {
            if (pos < text.size() && text[pos] == c) {
                ++pos;
                return true;
            }
            return false;
        };
        // Each part is read only when everything before it matched.
        if (ReadSignedField(text, pos, std::string::npos, kMaxHours, hours) && literal(':') &&
            ReadSignedField(text, pos, 2, 99, minutes) && literal(':') &&
            ReadSignedField(text, pos, 2, 99, seconds) && literal('.')) {
            ReadSignedField(text, pos, 4, 9999, millis);
        }
        return ((hours * 3600 + minutes * 60 + seconds) * 1000 + millis) * 1000;
    }
    QRV_CATCH("StringToTime()")
}

std::string SplitString(std::string& text, char separator, bool& last) {
    QRV_TRY {
        last = false;
        if (text.empty()) {
            last = true;
            return std::string();
        }
        const std::size_t at = text.find(separator);
        if (at != std::string::npos) {
            std::string first = text.substr(0, at);
            text.erase(0, at + 1);
            return first;
        }
        std::string rest;
        rest.swap(text);
        const std::size_t cr = rest.find('\r');
        if (cr != std::string::npos)
            rest.erase(cr, 1);
        const std::size_t lf = rest.find('\n');
        if (lf != std::string::npos)
            rest.erase(lf, 1);
        return rest;
    }
    QRV_CATCH("SplitString()")
}

// ---- Versions -----------------------------------------------------------------------------------

DWORD MakeVersion(DWORD major, DWORD minor, DWORD build) {
    QRV_TRY {
        return (major << 24) | ((minor << 16) & 0xFFFFFFu) | (build & 0xFFFFu);
    }
    QRV_CATCH("MakeVersion()")
}

std::string VersionToString(DWORD version, bool withBuild) {
    QRV_TRY {
        const DWORD major = version >> 24;
        const DWORD minor = (version >> 16) & 0xFF;
        if (withBuild)
            return fmt::format("{}.{} Build {}", major, minor, version & 0xFFFF);
        return fmt::format("{}.{}", major, minor);
    }
    QRV_CATCH("VersionToString()")
}

// ---- Clock --------------------------------------------------------------------------------------

int GetTimezoneCorrection() {
    QRV_TRY {
        return -platform::GetLocalOffsetSeconds();
    }
    QRV_CATCH("GetTimezoneCorrection()")
}

// The program's clock offset: the console's time synchronisation moves the program's clock to the
// server's this way instead of setting the computer's clock.
namespace {
std::atomic<INT64> g_clockOffset{0};
}  // namespace

void SetClockOffset(INT64 microseconds) {
    g_clockOffset.store(microseconds);
}

INT64 GetClockOffset() {
    return g_clockOffset.load();
}

DWORD GetTimeOfDay() {
    QRV_TRY {
        const INT64 utcSeconds = (platform::GetUtcMicroseconds() + GetClockOffset()) / 1000000;
        return static_cast<DWORD>(utcSeconds - GetTimezoneCorrection());
    }
    QRV_CATCH("GetTimeOfDay()")
}

QRVTIME GetQRVTimeOfDay() {
    QRV_TRY {
        const INT64 utc = platform::GetUtcMicroseconds() + GetClockOffset();
        const INT64 seconds = utc / 1000000;
        const INT64 millis = (utc % 1000000) / 1000;
        return (seconds - GetTimezoneCorrection()) * 1000000 + millis * 1000;
    }
    QRV_CATCH("GetQRVTimeOfDay()")
}

// ---- Compression and checksums ------------------------------------------------------------------

// Lengths go to zlib as uInt unchanged; a platform where uInt is narrower would need chunking.
static_assert(sizeof(uInt) >= sizeof(DWORD), "zlib's uInt must hold a DWORD length");

namespace {
// Window bits 15 plus 16: the gzip wrapper, and for inflate only the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;
}  // namespace

int CompressBuffer(BYTE* dest, DWORD* destLength, const BYTE* src, DWORD srcLength) {
    QRV_TRY {
        if (destLength == nullptr || (dest == nullptr && *destLength != 0) ||
            (src == nullptr && srcLength != 0))
            return Z_STREAM_ERROR;
        z_stream stream{};
        int result = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                                  Z_DEFAULT_STRATEGY);
        if (result != Z_OK)
            return result;
        stream.next_in = const_cast<Bytef*>(src);
        stream.avail_in = srcLength;
        stream.next_out = dest;
        stream.avail_out = *destLength;
        result = deflate(&stream, Z_FINISH);
        const uLong used = stream.total_out;
        deflateEnd(&stream);
        if (result != Z_STREAM_END)
            return result == Z_OK ? Z_BUF_ERROR : result;
        *destLength = static_cast<DWORD>(used);
        return Z_OK;
    }
    QRV_CATCH("CompressBuffer()")
}

int UncompressBuffer(BYTE* dest, DWORD* destLength, const BYTE* src, DWORD srcLength) {
    QRV_TRY {
        if (destLength == nullptr || (dest == nullptr && *destLength != 0) ||
            (src == nullptr && srcLength != 0))
            return Z_STREAM_ERROR;
        z_stream stream{};
        stream.next_in = const_cast<Bytef*>(src);
        stream.avail_in = srcLength;
        int result = inflateInit2(&stream, kGzipWindowBits);
        if (result != Z_OK)
            return result;
        stream.next_out = dest;
        stream.avail_out = *destLength;
        result = inflate(&stream, Z_FINISH);
        const uLong used = stream.total_out;
        const uInt inputLeft = stream.avail_in;
        inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && inputLeft == 0))
                return Z_DATA_ERROR;
            // An unfinished stream is never a success, whatever inflate called it.
            return result == Z_OK ? Z_BUF_ERROR : result;
        }
        *destLength = static_cast<DWORD>(used);
        return Z_OK;
    }
    QRV_CATCH("UncompressBuffer()")
}

DWORD CalculateCRC32(DWORD start, const BYTE* bytes, DWORD length) {
    QRV_TRY {
        if (length == 0)
            return start;
        // zlib reads a null buffer as "give the initial value", which would hide the fault.
        if (bytes == nullptr)
            throw std::invalid_argument("no bytes");
        return static_cast<DWORD>(crc32(start, bytes, length));
    }
    QRV_CATCH("CalculateCRC32()")
}

// ---- Transponder numbers ------------------------------------------------------------------------

DWORD StringToTransponder(const std::string& text) {
    QRV_TRY {
        std::string code = text;
        const std::size_t dash = code.find('-');
        if (dash != std::string::npos)
            code.erase(dash, 1);
        // A 2-letter code has the implicit first letter C.
        if (code.size() == 7)
            code.insert(code.begin(), 'C');

        int digits[3] = {-1, -1, -1};
        if (code.size() >= 3)
            for (int i = 0; i < 3; ++i)
                digits[i] = TransponderLetterIndex(code[static_cast<std::size_t>(i)]);
        if (text.size() < 4 || digits[0] < 0 || digits[1] < 0 || digits[2] < 0)
            return static_cast<DWORD>(ReadDecimal(text, 0)) & kTransponderMask;

        const UINT64 letters = static_cast<UINT64>(digits[0]) * 225 + static_cast<UINT64>(digits[1]) * 15 +
                               static_cast<UINT64>(digits[2]);
        const UINT64 number = letters * 100000 + ReadDecimal(code, 3) + kTransponderCodeBase;
        return static_cast<DWORD>(number) & kTransponderMask;
    }
    QRV_CATCH("StringToTransponder()")
}

std::string TransponderToString(DWORD number) {
    QRV_TRY {
        number &= kTransponderMask;
        if (number < kTransponderCodeBase)
            return fmt::format("{}", number);
        const DWORD value = number - kTransponderCodeBase;
        const DWORD code = value / 100000;
        // Three base-15 digits; a code of 3375 or more loses its highest part.
        const char letters[3] = {
            kTransponderLetters[(code / 225) % kTransponderLetterCount],
            kTransponderLetters[(code / 15) % kTransponderLetterCount],
            kTransponderLetters[code % kTransponderLetterCount],
        };
        std::string text = letters[0] == 'C' ? std::string(letters + 1, 2) : std::string(letters, 3);
        fmt::format_to(std::back_inserter(text), "-{:05}", value % 100000);
        return text;
    }
    QRV_CATCH("TransponderToString()")
}

// ---- Texts --------------------------------------------------------------------------------------

std::string CheckForAmpersand(const std::string& text) {
    QRV_TRY {
        std::string result;
        result.reserve(text.size() + 8);
        for (char c : text) {
            result += c;
            if (c == '&')
                result += '&';
        }
        return result;
    }
    QRV_CATCH("CheckForAmpersand()")
}

void SetFormatTranslator(TranslateFunction translate) {
    QRV_TRY {
        g_translate.store(translate, std::memory_order_release);
    }
    QRV_CATCH("SetFormatTranslator()")
}

// ---- Trace --------------------------------------------------------------------------------------

void SetTraceEnabled(bool enabled) {
    QRV_TRY {
        g_traceEnabled.store(enabled, std::memory_order_relaxed);
    }
    QRV_CATCH("SetTraceEnabled()")
}

bool IsTraceEnabled() {
    QRV_TRY {
        return g_traceEnabled.load(std::memory_order_relaxed);
    }
    QRV_CATCH("IsTraceEnabled()")
}

void TraceText(const std::string& text) {
    QRV_TRY {
        if (!IsTraceEnabled())
            return;
        const std::size_t length = text.size() < kTraceMessageMax ? text.size() : kTraceMessageMax;
        // One write per line so that lines of different threads do not interleave.
        std::fwrite(text.data(), 1, length, stderr);
    }
    QRV_CATCH("TraceText()")
}
