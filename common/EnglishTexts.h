// The built-in English texts: one row for every language key of the system. The package object
// loads them into its English map at start and falls back to them for any key that the current
// language does not translate; texts with printf conversions are formats whose arguments the
// caller passes.
//
// The table is generated (scripts/gen_english_texts.py) and compiled in as constant data; it is
// never changed at run time, so any thread may read it.
#pragma once

#include <span>
#include <string_view>

struct CEnglishText {
    const char* key;
    const char* text;  // never empty
};

// Every row, sorted by key in ascending byte order.
std::span<const CEnglishText> GetEnglishTexts();

// The English text of `key`, or nullptr when the table has no such key.
const char* FindEnglishText(std::string_view key);
