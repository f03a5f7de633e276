/*
 * Moves counted lists between record messages and memory. The two count readers differ only in the
 * width of the number they read; both end in RecordCheckCount. RecordReadTexts relies on them to
 * reject a damaged count before it reserves memory.
 */
#include "datamodel/RecordIO.h"

#include <stdexcept>

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

// The INT64 parameter takes both int and DWORD counts, so a DWORD of 0x80000000 or more is not
// mistaken for a negative one. An item size of 0 is taken as 1. With 40 bytes left and items of 4,
// a count of 10 passes and 11 throws.
void RecordCheckCount(const CKXBuffer& message, INT64 count, DWORD minimumItemSize) {
    QRV_TRY {
        if (count < 0)
            throw std::out_of_range("negative count");
        // Both factors are below 2^32, so the product cannot overflow 64 bits.
        if (static_cast<UINT64>(count) * (minimumItemSize == 0 ? 1 : minimumItemSize) >
            message.GetBytesLeft())
            throw std::out_of_range("count past the data");
    }
    QRV_CATCH("RecordCheckCount()")
}

int RecordReadCount(CKXBuffer& message, DWORD minimumItemSize) {
    QRV_TRY {
        int count = 0;
        message >> count;
        RecordCheckCount(message, count, minimumItemSize);
        return count;
    }
    QRV_CATCH("RecordReadCount()")
}

DWORD RecordReadCountDword(CKXBuffer& message, DWORD minimumItemSize) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        RecordCheckCount(message, count, minimumItemSize);
        return count;
    }
    QRV_CATCH("RecordReadCountDword()")
}

void RecordWriteTexts(CKXBuffer& message, const std::vector<std::string>& texts) {
    QRV_TRY {
        message << static_cast<int>(texts.size());
        for (const std::string& text : texts)
            message << text;
    }
    QRV_CATCH("RecordWriteTexts()")
}

// The list is emptied before the count is read, so a bad count leaves it empty and a bad third
// text leaves two.
void RecordReadTexts(CKXBuffer& message, std::vector<std::string>& texts) {
    QRV_TRY {
        texts.clear();
        int count = RecordReadCount(message, kTextMinimumSize);
        texts.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::string text;
            message >> text;
            texts.push_back(std::move(text));
        }
    }
    QRV_CATCH("RecordReadTexts()")
}

std::string RecordGetText(const std::vector<std::string>& texts, int index) {
    if (index < 0 || static_cast<size_t>(index) >= texts.size())
        return std::string();
    return texts[static_cast<size_t>(index)];
}

// Setting index 5 in a list of 2 texts grows it to 6, with 2 to 4 empty.
void RecordSetText(std::vector<std::string>& texts, int index, const std::string& value) {
    QRV_TRY {
        if (index < 0)
            return;
        if (static_cast<size_t>(index) >= texts.size())
            texts.resize(static_cast<size_t>(index) + 1);
        texts[static_cast<size_t>(index)] = value;
    }
    QRV_CATCH("RecordSetText()")
}
