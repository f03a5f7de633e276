// The results package read back by its own decoder (DecodePackage.py, Python: zlib, base64,
// openssl and gzip, nothing of the console's code), and the blocks the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/upload/UploadCipher.h"
#include "console/upload/Uploadblock.h"
#include "platform/tests/TempFolder.h"

namespace uploadtest {

struct Decoded {
    int status = -1;
    // The table tree, or empty.
    std::string tree;
    // The decoder's complaint, or empty.
    std::string error;
};

inline std::string KeyHex(const CUploadCipher& cipher) {
    std::string hex;
    char digits[3];
    for (BYTE byte : cipher.GetKey()) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    return hex;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the decoder on `bytes`: the transport text with the cipher's key and alphabet, or the
// block's raw bytes.
inline Decoded Decode(const std::vector<BYTE>& bytes, bool raw,
                      const CUploadCipher& cipher = CUploadCipher()) {
    TempFolder folder;
    const std::filesystem::path input = folder.Path() / "package";
    const std::filesystem::path output = folder.Path() / "tree";
    const std::filesystem::path errors = folder.Path() / "errors";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string command = std::string("python3 '") + UPLOAD_DECODER + "' '" + input.string() + "'";
    command += raw ? std::string(" --raw")
                   : " --key " + KeyHex(cipher) + " --alphabet '" + cipher.GetAlphabet() + "'";
    command += " > '" + output.string() + "' 2> '" + errors.string() + "'";
    const int status = std::system(command.c_str());
    Decoded decoded;
    decoded.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    decoded.tree = ReadFile(output);
    decoded.error = ReadFile(errors);
    return decoded;
}

// The tree of a block's raw bytes; a failed read fails the test.
inline std::string RawTree(const CUploadblock& block) {
    const Decoded decoded = Decode(block.GetBytes(), true);
    EXPECT_EQ(decoded.status, 0) << decoded.error;
    return decoded.tree;
}

// The prepared text of a block as bytes, NUL included.
inline std::vector<BYTE> Prepared(const CUploadblock& block) {
    return std::vector<BYTE>(block.GetData(), block.GetData() + block.GetSize());
}

}  // namespace uploadtest
