// The refusal of a number an operator typed that cannot be read (see TypedToDouble in
// kernel/Format.h): the message names the field by the label the window shows beside it, so the
// operator knows which entry to correct.
//
// Threads: any thread (it only translates).
#pragma once

#include <string>

// The translated message for `typed` in the field labelled by the language key `labelKey`; the
// label key's colon and the text's access-key marks are left out ("lgLabel_Length:" names
// "Length").
std::string TypedNumberRefusal(const char* labelKey, const std::string& typed);

// The same for a date or time field left with a part that is not whole ("18.02.7": the year
// begun): what the field shows is not what it holds, so the window refuses it.
std::string IncompleteEntryRefusal(const char* labelKey, const std::string& shown);
