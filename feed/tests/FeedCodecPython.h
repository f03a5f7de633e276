// The second codec of the feed's packets (feed_codec.py) for the tests: a received byte stream
// decoded into one line per whole page, the fields of such a line, and page 0's record; and the
// run of a shell command the tests hand Python's readers through.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/tests/TempFolder.h"

namespace feedcodec_test {

// What a shell `command` prints, with its exit status; nothing where no shell could be started.
struct CommandRun {
    std::string output;
    int status = 0;
};
inline std::optional<CommandRun> RunCommand(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    CommandRun run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    run.status = ::pclose(pipe);
    return run;
}

// What feed_codec.py prints for `arguments`.
inline std::string RunCodec(const std::string& arguments) {
    const std::optional<CommandRun> run =
        RunCommand(std::string(PYTHON3) + " " + FEED_TEST_DIR + "/feed_codec.py " + arguments);
    if (!run)
        return "no python";
    EXPECT_EQ(run->status, 0) << arguments;
    return run->output;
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
