// The results package read back by its own decoder (DecodePackage.py, Python: zlib, base64,
// openssl and gzip, nothing of the console's code), and the blocks the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/upload/model/RunRow.h"
#include "console/upload/model/UploadCipher.h"
#include "console/upload/model/Uploadblock.h"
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

// Runs the decoder once on every input: transport texts with the cipher's key and alphabet, or
// blocks' raw bytes. One start of Python for all of them.
inline std::vector<Decoded> DecodeAll(const std::vector<std::vector<BYTE>>& inputs, bool raw,
                                      const CUploadCipher& cipher = CUploadCipher()) {
    TempFolder folder;
    const std::filesystem::path output = folder.Path() / "trees";
    std::string command = std::string("'") + UPLOAD_PYTHON + "' '" + UPLOAD_DECODER + "' --batch";
    command += raw ? std::string(" --raw")
                   : " --key " + KeyHex(cipher) + " --alphabet '" + cipher.GetAlphabet() + "'";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::filesystem::path input = folder.Path() / ("package" + std::to_string(i));
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(inputs[i].data()),
                   static_cast<std::streamsize>(inputs[i].size()));
        command += " '" + input.string() + "'";
    }
    command += " > '" + output.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the decoder did not run: " << command;

    // "### <status>" opens each input's part; a complaint is one line "error: ...".
    std::vector<Decoded> decoded;
    std::istringstream lines(ReadFile(output));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("### ", 0) == 0) {
            decoded.emplace_back();
            decoded.back().status = std::atoi(line.c_str() + 4);
        } else if (!decoded.empty() && line.rfind("error: ", 0) == 0) {
            decoded.back().error += line.substr(7);
        } else if (!decoded.empty()) {
            decoded.back().tree += line + "\n";
        }
    }
    EXPECT_EQ(decoded.size(), inputs.size());
    decoded.resize(inputs.size());
    return decoded;
}

inline Decoded Decode(const std::vector<BYTE>& bytes, bool raw,
                      const CUploadCipher& cipher = CUploadCipher()) {
    return DecodeAll({bytes}, raw, cipher).front();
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

// Opens a one-row run table in `block` under the declarations the tests read a run row's 14
// cells with (the times as plain numbers); returns the table's number for CloseTable.
inline DWORD OpenRunTable(CUploadblock& block) {
    const DWORD number = block.OpenTable(CRunRow::kCellCount, 1);
    const std::pair<BYTE, const char*> columns[] = {
        {0, "RunID"},
        {3, "RunName"},
        {0, "RunDate"},
        {0, "RunType"},
        {0, "CountFirstPassing"},
        {0, "CountDuringYellow"},
        {0, "RaceDistance"},
        {4, "RaceTime"},
        {3, "NotQualifiedText"},
        {3, "StartingGridHeader"},
        {3, "StartingGridFooter"},
        {CUploadblock::kTypeTable, "TableCompetitorResult"},
        {CUploadblock::kTypeTable, "TableLapchart"},
        {CUploadblock::kTypeTable, "TableAnnouncement"},
    };
    for (const auto& [type, name] : columns)
        block.AddColumn(type, name);
    return number;
}

}  // namespace uploadtest
