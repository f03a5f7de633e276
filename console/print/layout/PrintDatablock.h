// CPrintDatablock: the byte stream a print template (".pmt") is written to and read from. The
// template document writes its own fields, every page record and every layout object record
// into one block, sends the block's bytes as the file, and reads a received file back from a
// block in the same order. The block has no structure of its own: the order of the appends is
// the file format, and each record reads back exactly what it wrote, at the same widths.
//
// Encodings, little-endian, no alignment or padding:
//   BYTE 1 byte; 16-bit values (the paper code) 2 bytes; int, DWORD (UINT, COLORREF) and float
//   4 bytes (a float as its IEEE single-precision bits); a string one length byte n (0 to 255)
//   and n characters of code page 1252, no terminator, a longer text cut to its first 255;
//   raw bytes as they are, their length written by the caller when it needs one;
//   a font record (SLogFont) as 14 fields in the alphabetical order of their names: character
//   set, clip precision (BYTE), escapement (int), face name (string), height (int), italic,
//   orientation (int), output precision, pitch and family, quality, strike-out, underline
//   (BYTE), weight, width (int). A face name read longer than 31 characters is cut to 31.
// Unlike the kernel's own operators on CKXBuffer, a string here carries one length byte, not
// four; the base's operators are hidden so that a record cannot mix the two forms.
//
// Reading never passes the data length: every read, string and raw length is checked against
// the bytes left first, and a short block throws a CQRVException* (the reader's name in the
// trace) with the position unchanged. Loaders check each count with CheckCount before they
// make room for what it counts, so a hostile count is refused before anything is allocated, and
// every position, size and per-page count with CheckMeasure or CheckPerPage as it is read, before
// any arithmetic is done with it; a font record is checked by the operator that reads it. The
// template loader ends a refused read with "lgMsgError_Unable_Open_File".
//
// Writes grow the block while auto-grow is on (a new block); a block filled from a received
// file (SetSize) is only read, and a write to it past its capacity throws.
//
// Ownership: each template transfer owns one block. Threads: one thread at a time (the
// user-interface thread).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/print/text/LogFont.h"
#include "kernel/KXBuffer.h"

class CPrintDatablock : public CKXBuffer {
public:
    static constexpr DWORD kInitialSize = 1024;
    static constexpr std::size_t kStringMax = 255;

    // An empty block of 1024 bytes, auto-grow on.
    CPrintDatablock();
    ~CPrintDatablock() override;

    CPrintDatablock& operator<<(BYTE value);
    CPrintDatablock& operator<<(WORD value);
    CPrintDatablock& operator<<(std::int16_t value);
    CPrintDatablock& operator<<(DWORD value);
    CPrintDatablock& operator<<(int value);
    CPrintDatablock& operator<<(float value);
    CPrintDatablock& operator<<(const std::string& value);
    CPrintDatablock& operator<<(const SLogFont& font);
    // A char would quietly widen to a 4-byte int; say BYTE.
    CPrintDatablock& operator<<(char value) = delete;
    CPrintDatablock& operator<<(bool value) = delete;

    CPrintDatablock& operator>>(BYTE& value);
    CPrintDatablock& operator>>(WORD& value);
    CPrintDatablock& operator>>(std::int16_t& value);
    CPrintDatablock& operator>>(DWORD& value);
    CPrintDatablock& operator>>(int& value);
    CPrintDatablock& operator>>(float& value);
    CPrintDatablock& operator>>(std::string& value);
    CPrintDatablock& operator>>(SLogFont& font);

    // Appends `length` raw bytes from `source`.
    CPrintDatablock& WriteBuffer(DWORD length, const void* source);
    // Copies `length` raw bytes to `destination`.
    CPrintDatablock& ReadBuffer(DWORD length, void* destination);
    // `length` raw bytes, checked against the bytes left before the vector is made.
    std::vector<BYTE> ReadBuffer(DWORD length);

    // Refuses (throws, as a short read does) a count of records of at least `bytesEach` bytes
    // each that the bytes left cannot hold. A loader calls it before it makes room for them.
    void CheckCount(DWORD count, DWORD bytesEach) const;
    // As above for a count read as a signed number; a negative one is refused too. `what` names
    // the count in the refusal ("column count").
    void CheckCount(int count, DWORD bytesEach, const char* what) const;

    // The largest position or size a template may hold, in layout units (82 per inch: about 20 m,
    // far beyond any paper). Within it the layout's sums (left + width + 8, a box grown for its
    // handles, positions scaled to another paper) stay far inside the int range.
    static constexpr int kMaxMeasure = 1 << 16;
    // The most rows or places a page may hold: products with a measure stay inside the int range.
    static constexpr int kMaxPerPage = 10000;
    // The largest font height or width of a font record (pixels of the em or the cell).
    static constexpr int kMaxFontSize = 4096;
    // The largest ratio of a font's width to its height.
    static constexpr float kMaxFontRatio = 1000.0F;

    // Refuse the template (throw, as a short read does) unless every value is a position or size
    // within -kMaxMeasure .. kMaxMeasure; `what` names them in the trace.
    static void CheckMeasure(std::initializer_list<int> values, const char* what);
    // The same for a size, which is never negative: 0 .. kMaxMeasure.
    static void CheckSize(std::initializer_list<int> values, const char* what);
    // The same for rows or places per page and start rows: -kMaxPerPage .. kMaxPerPage.
    static void CheckPerPage(std::initializer_list<int> values, const char* what);
    // The same for a font's width to height ratio: a finite number within +-kMaxFontRatio.
    static void CheckRatio(float value, const char* what);
    // The same for a font description read field by field: heights and widths within
    // +-kMaxFontSize, angles within +-kMaxMeasure. operator>>(SLogFont&) applies it.
    static void CheckFont(const SLogFont& font);
};
