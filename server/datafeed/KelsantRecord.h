// The Kelsant scoreboard records: one line of 8-bit text, "$", the record letters, a comma, the
// fields separated by single commas and CR LF. Scoreboards only read; there is no escape in the
// protocol, so every text that comes from race data is made harmless before it becomes a field:
// a quoted field cannot hold a double quote, and no field can hold a CR, an LF or another control
// character (a bare field not even a comma). A name like `Lee",1\r\n$G,"1` thus stays one field.
//
// Numbers are written in the C locale (a point, never a comma, before decimals) whatever the
// server's locale, and the date of $I with English month names.
//
// Record classes: 1 for flag and heartbeat records (the only class that passes a hold), 2 for
// records made as data changes, 3 for records resent on a refresh. On the serial line a lower
// class overtakes queued records of a higher one.
//
// Threads: pure functions, any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Types.h"

inline constexpr int kKSClassFlag = 1;
inline constexpr int kKSClassData = 2;
inline constexpr int kKSClassRefresh = 3;

inline constexpr const char* kKSRecordEnd = "\r\n";

// The text of the no-time value in any time field but those that take it as 0.
inline constexpr const char* kKSNoTimeText = "00:59:59.999";

// The largest speed field: the speed in thousandths is capped here.
inline constexpr int kKSMaxSpeed = 999999;

// A text field: the text between double quotes, each double quote, CR, LF or other control
// character (below 0x20, and 0x7F) turned into a blank. Bytes from 0x80 up are kept (code page
// 1252 letters).
std::string Quoted(std::string_view text);

// A bare field (a cell's text written without quotes: positions, lap counts): as Quoted without
// the quotes, and commas turned into blanks as well.
std::string BareField(std::string_view text);

// "$" + letters + "," + the fields joined by commas + CR LF. The fields are taken as they are:
// each is made by Quoted, BareField or a number formatter.
std::string KSRecord(std::string_view letters, std::initializer_list<std::string_view> fields);

// The time text of a time value: "00:59:59.999" for QRVTIME_NONE whatever the decimals, else
// FormatScoreboardTime.
std::string GetTimeAsKSString(QRVTIME time, int decimals);

// "hh:mm:ss" plus a point and the first `decimals` digits (1 to 4, truncated) of the six-digit
// fraction; no fraction for any other count. A value of more than 50 days is a date with a time of
// day and shows only its time of day; up to 50 days it is a duration and keeps all its hours
// (25:00:00, 100:00:00).
std::string FormatScoreboardTime(QRVTIME time, int decimals);

// The letter of a flag state for the $F record: kind 0 (colour flag) by colour: 0 warm-up "U",
// 1 green "G", 2 and 3 yellow "Y", 4 red "R"; kind 1 white "W", 2 finish "K", 3 stop "C"; a
// blank for anything else.
char GetFlagCharacter(DWORD flagColour, DWORD flagKind);

// The six-character flag field of a letter of GetFlagCharacter (without quotes): "Green ",
// "Yellow", "Red   ", "Finish", six blanks for every other letter.
std::string GetFlagText(char letter);

// A speed field: the speed times 1000, truncated toward zero, capped at 999999, as a decimal
// number. Not a number gives 0; a speed too negative for an int gives the smallest int.
std::string FormatSpeedField(double speed);

// A decimal number, as "%d" writes it in the C locale.
std::string FormatNumber(std::int64_t number);

// A track length with three decimals and a point ("1234.500").
std::string FormatTrackLength(double length);

// The unique number of $B: the run id, unsigned, modulo 100, without a leading zero.
std::string FormatUniqueNumber(DWORD runId);

// The fields of $I for a local time in whole seconds since 1970: "%H:%M:%S" and "%d %b %y" with
// an English month ("07 Mar 05").
std::string FormatInitTime(std::int64_t localSeconds);
std::string FormatInitDate(std::int64_t localSeconds);
