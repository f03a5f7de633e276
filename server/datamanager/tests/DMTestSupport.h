// Shared pieces of the data-manager tests: a recorder of broadcasts and log lines, fixture files
// and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "server/datamanager/DMServices.h"

using Bytes = std::vector<std::uint8_t>;

// Records what the stored records broadcast and log; `Base` is the services interface it
// implements.
template <class Base = CDMServices>
class RecordingServicesOf : public Base {
public:
    struct Broadcast {
        WORD code;
        Bytes body;
    };

    void BroadcastMessage(const CMessage& message) override {
        // The body is copied out of the message, so a recorded broadcast stays valid after the
        // caller changes or destroys the message.
        broadcasts.push_back(
            {message.GetCode(), Bytes(message.GetData(), message.GetData() + message.GetDataLength())});
    }
    void WriteLog(const std::string& text) override { log.push_back(text); }

    // Matches a case-sensitive substring within a single line, so a part that spans two log
    // entries is not found.
    bool Logged(const std::string& part) const {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string LogText() const {
        std::string text;
        for (const std::string& line : log)
            text += line + "\n";
        return text;
    }

    std::vector<Broadcast> broadcasts;
    std::vector<std::string> log;
};

using RecordingServices = RecordingServicesOf<>;

// DATAMANAGER_TEST_DATA has to be defined by the build as the fixture folder.
inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(DATAMANAGER_TEST_DATA) / name;
}

// A file that cannot be opened gives an empty result, the same as an empty file. Binary mode keeps
// line-end bytes unchanged.
inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// EXPECT is used because ASSERT cannot return from a function with a result; the test goes on with
// empty bytes.
inline Bytes Fixture(const std::string& name) {
    Bytes bytes = ReadBytes(FixturePath(name));
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    // Truncating drops any longer earlier content, so no old tail remains behind the new bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes BufferBytes(const CKXBuffer& buffer) {
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
}

// A buffer holding `bytes`, positioned at the start.
inline void Fill(CKXBuffer& buffer, const Bytes& bytes) {
    buffer.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    buffer.Reset();
}

// Little-endian pieces for building records by hand; sizes past 8 bytes are zero-filled.
inline void Put(Bytes& out, std::uint64_t value, int size) {
    // The test on i is needed because shifting a 64-bit value by 64 or more is undefined. Put(out,
    // 0x0102, 4) appends 02 01 00 00.
    for (int i = 0; i < size; ++i)
        out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}
// A four-byte length comes first and no terminator follows: "Km" becomes 02 00 00 00 4B 6D.
inline void PutText(Bytes& out, const std::string& text) {
    Put(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}
inline void PutDouble(Bytes& out, double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    // Copying the bits avoids reading a double through an integer pointer, which the aliasing
    // rules forbid.
    std::memcpy(&bits, &value, sizeof bits);
    Put(out, bits, 8);
}
