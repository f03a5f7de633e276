// Bounded reading helpers shared by the record readers of the data model.
//
// Every count that a record carries (transponders, texts, sources, cells, records of a list
// message) is checked against the bytes left in the message before anything is sized by it:
// count * smallest encoded size of one item must fit. A negative int count is damage too. Both
// throw a CQRVException* with the helper's trace text, to which the calling reader adds its own.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CKXBuffer;

// Encoded size of an empty text: its DWORD length.
inline constexpr DWORD kTextMinimumSize = 4;

// Reads an int count and checks it against the bytes left.
int RecordReadCount(CKXBuffer& message, DWORD minimumItemSize);
// Reads a DWORD count and checks it against the bytes left.
DWORD RecordReadCountDword(CKXBuffer& message, DWORD minimumItemSize);
// Checks a count that was read already.
void RecordCheckCount(const CKXBuffer& message, INT64 count, DWORD minimumItemSize);

// Additional data and similar lists of texts: int count, then the texts.
void RecordWriteTexts(CKXBuffer& message, const std::vector<std::string>& texts);
// Replaces `texts` by the list read; on a damaged list `texts` holds what was read before.
void RecordReadTexts(CKXBuffer& message, std::vector<std::string>& texts);

// The text at `index`; empty for a negative index or one past the end.
std::string RecordGetText(const std::vector<std::string>& texts, int index);
// Appends empty texts until `index` exists, then stores `value` there (negative: nothing).
void RecordSetText(std::vector<std::string>& texts, int index, const std::string& value);
