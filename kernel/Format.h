// The shared formatting and conversion functions: times, gaps, points, versions and transponder
// numbers to text and back, the clock in QRVTIME, buffer compression and CRC-32, and trace lines.
//
// These fix how every time and gap looks wherever the system shows or prints one, so their texts
// are exact and tests pin them character by character.
//
// Threads: every function may be called from any thread. Results are owned strings; nothing is
// kept between calls except the translator and the trace switch, both set once at start-up and
// read atomically.
#pragma once

#include <fmt/printf.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "kernel/QRVException.h"
#include "platform/Types.h"

// ---- Times, gaps, points ------------------------------------------------------------------------

// A time of day or a duration in microseconds as "h:mm:ss" plus `decimals` (1-4) truncated
// fraction digits. Compact leaves out zero hours and zero minutes ("1:05.500", "0.000").
// A value of more than 50 days shows its time of day; up to 50 days every hour is kept (49:00:00).
// QRVTIME_NONE gives dashes shaped like a time ("--:--:--.---", compact "-.---"); with a decimal
// count outside 0-4 it gives the dashes without a fraction.
std::string TimeToString(QRVTIME time, bool compact, int decimals);

// A gap value: 0 and QRVTIME_NONE give "-"; a positive value with laps in its top 16 bits shows
// the laps ("1 Lap", "2 Laps", translated), whatever time its low 48 bits carry: the difference
// of a lapped car adds its time behind the first car on its lap count, and shown alone that
// time would read as seconds behind the leader. Anything else is a time difference, negative
// ones with "-", positive ones with "+" when `plusSign` is set.
std::string GapToString(INT64 gap, bool plusSign, bool compact, int decimals);

// Points as "%g"; magnitudes of 0.0001 or less give "0".
std::string PointsToString(double points);
// Points whole, for a field that shows a value typed or stored to be typed again: up to fifteen
// significant digits, with a point and never an exponent ("1234567.5", "12.34567", "-3");
// magnitudes of 0.0001 or less, not a number and infinity give "0".
std::string PointsToWholeString(double points);

// Reads "h:mm:ss.ffff"; parts that are missing count 0. The digits after the point are a whole
// number of milliseconds (".345" is 345 ms, ".5" is 5 ms), as the system writes 3-decimal times.
// Never fails: text that stops matching ends the reading there.
INT64 StringToTime(const std::string& text);

// Takes the part of `text` before the first `separator` off its front and returns it. The final
// part comes back whole (its first CR and first LF removed) and leaves `text` empty; the call
// after that returns "" with `last` set. `last` is cleared otherwise.
std::string SplitString(std::string& text, char separator, bool& last);

// ---- Numbers in files, on the wire and in settings ------------------------------------------------

// A number that is stored, sent or kept in a setting has a point before its decimals whatever the
// user's locale. Qt sets the C library's locale from the user's settings when a window program
// starts, and strtod, atof, sscanf and printf's %f follow it from then on (a German user's
// console would write "102,000000" and read "12.5" as 12), so such numbers go through these two,
// which never ask the locale.

// The leading decimal number of `text` as the C library reads it in the "C" locale: blanks, a
// sign, digits with a point and decimals, an exponent; the reading stops at the first character
// that does not fit ("12.5km" is 12.5, "12,5" is 12). A text that does not start with a decimal
// number gives 0, also "inf", "nan" and hexadecimal forms; a magnitude beyond a double's range
// gives HUGE_VAL with its sign, as strtod does.
double StringToDouble(std::string_view text);

// `value` through the printf conversion `format` ("%f", "%g", "%0.5lf": one floating-point
// conversion, with any text around it) with a point before the decimals. A format that does not
// fit a double is a programming fault and raises a CQRVException.
std::string DoubleToString(double value, const char* format);

// Puts the C library's number category back to the "C" locale for the whole process, leaving the
// others (dates, character classes) as the user's. The window programs call it once, right after
// their QApplication is made (which set every category from the user's settings) and before
// their own threads start, so that no C library call of any module writes a stored number with a
// comma.
void KeepNumbersInCLocale();

// ---- Numbers an operator types ----------------------------------------------------------------

// An operator types the decimal sign of his own regional settings, and on every desktop the point
// as well, while the C library's number category stays "C" (KeepNumbersInCLocale): a typed number
// is read with both, so that "1,234" on a German desktop is 1.234 and not a silent 1.

// The decimal separator of the user's regional settings as the environment names them (LC_ALL,
// LC_NUMERIC, LANG), whatever the process's number category is now; '.' when they name no locale
// this computer has.
char GetUserDecimalSeparator();

// Reads `text` as a number typed by an operator: blanks around it, a sign, digits, and before the
// decimals either a point or `userSeparator`. The whole text must be that number. True with the
// nearest double to what was typed; false, `value` untouched, for anything else (an empty text,
// two separators, a thousands grouping, an exponent, letters, a value beyond a double's range),
// so that the window refuses the entry instead of keeping a part of it.
bool TypedToDouble(std::string_view text, double& value, char userSeparator);
// The same with the user's own separator, or else with the one the program's language shows
// numbers with (a German console on an English desktop shows and reads back "2,5").
bool TypedToDouble(std::string_view text, double& value);

// ---- Versions -----------------------------------------------------------------------------------

// Packed version: major in bits 24-31, minor in bits 16-23, build in bits 0-15.
DWORD MakeVersion(DWORD major, DWORD minor, DWORD build);

// "3.1 Build 563" with the build, "3.1" without.
std::string VersionToString(DWORD version, bool withBuild);

// ---- Clock --------------------------------------------------------------------------------------

// Seconds to add to local time to get UTC (positive west of Greenwich), daylight saving included.
int GetTimezoneCorrection();

// The program's clock offset in microseconds, added to the computer's clock by GetTimeOfDay and
// GetQRVTimeOfDay: a console keeps its clock with the timing server's this way (see
// kernel/TimeServer.h). 0 until the time service sets it.
void SetClockOffset(INT64 microseconds);
INT64 GetClockOffset();

// Local wall-clock seconds since 1970 (32-bit, as stored in records), clock offset included.
DWORD GetTimeOfDay();

// Local wall-clock time now as QRVTIME, to the millisecond, clock offset included.
QRVTIME GetQRVTimeOfDay();

// ---- Compression and checksums ------------------------------------------------------------------

// Both run zlib in one step with the gzip wrapper. `destLength` holds the room of `dest` on entry
// and the bytes written on success (Z_OK, 0); it is left alone on failure. Results are zlib codes:
// Z_BUF_ERROR (-5) when the output does not fit; UncompressBuffer accepts gzip-wrapped data only
// and reports truncated or dictionary-wanting input as Z_DATA_ERROR (-3). Null pointers give
// Z_STREAM_ERROR (-2). The caller owns both buffers.
int CompressBuffer(BYTE* dest, DWORD* destLength, const BYTE* src, DWORD srcLength);
int UncompressBuffer(BYTE* dest, DWORD* destLength, const BYTE* src, DWORD srcLength);

// The zlib CRC-32 of `length` bytes, continued from `start` (0 to begin).
DWORD CalculateCRC32(DWORD start, const BYTE* bytes, DWORD length);

// ---- Transponder numbers ------------------------------------------------------------------------

// Transponder numbers keep 29 bits. From 0x6000000 up they show as a letter code and five digits
// ("FCF-00017"; a leading C is dropped: "CF-00017"); smaller ones as decimal numbers.
DWORD StringToTransponder(const std::string& text);
std::string TransponderToString(DWORD number);

// ---- Texts --------------------------------------------------------------------------------------

// Doubles every "&" so that window texts and menu entries show it instead of an access key.
std::string CheckForAmpersand(const std::string& text);

// Language translation used by GapToString for "lgHeader_Lap"/"lgHeader_Laps". The package object
// installs its translator at start-up; without one the key itself is shown.
using TranslateFunction = std::string (*)(const std::string& key);
void SetFormatTranslator(TranslateFunction translate);

// ---- Trace --------------------------------------------------------------------------------------

// Trace lines go to standard error while tracing is enabled and nowhere otherwise (the default).
void SetTraceEnabled(bool enabled);
bool IsTraceEnabled();

// Longest trace line written; longer ones are cut.
inline constexpr std::size_t kTraceMessageMax = 1024;

// Writes an already formatted line, cut to kTraceMessageMax, when tracing is enabled.
void TraceText(const std::string& text);

// printf-style trace line, formatted through fmt's type-checked printf. A format that does not
// match its arguments is a programming fault and raises a CQRVException.
template <class... Args>
void TraceMessage(const char* format, const Args&... args) {
    QRV_TRY {
        if (!IsTraceEnabled())
            return;
        TraceText(fmt::sprintf(format, args...));
    }
    QRV_CATCH("TraceMessage()")
}
