// The second codec of the feed's packets (feed_codec.py) for the tests: a received byte stream
// decoded into one line per whole page, the fields of such a line, and page 0's record.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/tests/TempFolder.h"

namespace feedcodec_test {

// What feed_codec.py prints for `arguments`.
inline std::string RunCodec(const std::string& arguments) {
    const std::string command = std::string(PYTHON3) + " " + FEED_TEST_DIR + "/feed_codec.py " + arguments;
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "no python";
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << arguments;
    return output;
}

// The lines feed_codec.py prints for a received stream of 128-byte packets: one per whole page,
// "site=.. page=.. level=.. sequence=.. version=.. folder=HEX name=HEX feed_document=..
// packets=.. data=HEX".
inline std::string Decode(const std::string& stream) {
    TempFolder folder;
    const std::string file = (folder.Path() / "stream.bin").string();
    std::ofstream(file, std::ios::binary) << stream;
    return RunCodec("decode 128 " + file);
}

// A site's page 0 record (its data in hex) as feed_codec.py reads it: "build=..", then a
// "clock NAME=VALUE" and a "setting NAME=VALUE" line per entry.
inline std::string DecodeInfo(const std::string& dataHex) {
    return RunCodec("info " + dataHex);
}

inline std::string Field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(name + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 1;
    return line.substr(start, line.find_first_of(" \n", start) - start);
}

inline std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : text) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

}  // namespace feedcodec_test
