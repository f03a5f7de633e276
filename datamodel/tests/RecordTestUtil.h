// Small helpers for the data-model tests: byte fixtures in and out of messages, and checks of
// thrown CQRVException traces.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "kernel/QRVException.h"

using Bytes = std::vector<BYTE>;

// The bytes written to `buffer` so far.
inline Bytes WrittenBytes(const CKXBuffer& buffer) {
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
}

// A message whose body is exactly `bytes`, positioned at the start for reading.
inline std::unique_ptr<CMessage> MessageOf(const Bytes& bytes, WORD code = 0) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    if (!bytes.empty())
        message->WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    message->Reset();
    return message;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Runs `body`, expects a CQRVException* whose trace holds `text`, and frees it.
template <class Body>
void ExpectQRVThrow(Body&& body, const std::string& text) {
    try {
        body();
        ADD_FAILURE() << "no exception; expected trace " << text;
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        bool found = false;
        for (const std::string& entry : e->GetTrace())
            found = found || entry == text;
        EXPECT_TRUE(found) << "trace:\n" << e->TraceText() << "expected " << text;
    }
}

// Little-endian pieces for fixtures written straight from the field tables.
inline Bytes Le(UINT64 value, int size) {
    Bytes bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    return bytes;
}
inline Bytes Le32(DWORD value) {
    return Le(value, 4);
}
inline Bytes Text(const std::string& text) {
    Bytes bytes = Le32(static_cast<DWORD>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A reader of every wire form takes the whole of `good` and refuses each shorter prefix of it:
// `read` gets a message holding the first n bytes, for every n below the full size, and must
// throw a CQRVException*; on the full bytes it must not throw and must read them all. Bytes from
// a peer can stop anywhere.
template <class Read>
void ExpectEveryPrefixRefused(const Bytes& good, Read&& read) {
    {
        std::unique_ptr<CMessage> whole = MessageOf(good);
        try {
            read(*whole);
        } catch (CQRVException* e) {
            CQRVExceptionPtr owned(e);
            ADD_FAILURE() << "the whole " << good.size() << " bytes refused:\n" << e->TraceText();
            return;
        }
        EXPECT_EQ(whole->GetBytesLeft(), 0u) << "the reader left bytes of the whole message";
    }
    for (std::size_t size = 0; size < good.size(); ++size) {
        std::unique_ptr<CMessage> cut =
            MessageOf(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        try {
            read(*cut);
            ADD_FAILURE() << "a prefix of " << size << " of " << good.size() << " bytes was taken";
        } catch (CQRVException* e) {
            CQRVExceptionPtr owned(e);
        }
    }
}
