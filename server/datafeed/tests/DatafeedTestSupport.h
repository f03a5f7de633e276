// Helpers of the datafeed tests: a log that keeps its lines, waits with deadlines, scoreboard
// records with sequence numbers, a program folder of the test's own, and Python scoreboard
// readers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/IniFile.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Path.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/datafeed/DatafeedLog.h"

namespace datafeedtest {

inline constexpr auto kDeadline = std::chrono::seconds(20);

// The module's log as the outputs see it; the test thread stands for the module thread.
class RecordingLog : public CDatafeedLog {
public:
    void WriteLog(const std::string& text) override { lines.push_back(text); }
    bool Contains(const std::string& part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }
    std::vector<std::string> lines;
};

// Checks `condition` until it holds or the deadline passes; for states that other threads change
// without telling anybody (a connection accepted, a record written).
inline bool WaitUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Up to `size` bytes from a scoreboard TCP client, waiting at most 20 s for them.
inline std::string ReceiveBytes(platform::TcpConnection& client, size_t size) {
    std::string got(size, '\0');
    size_t received = 0;
    client.ReceiveExactly(got.data(), size, 20000, &received);
    got.resize(received);
    return got;
}

// A numbered record as the readers count them: "$N,<sequence>,<padding>\r\n".
inline std::string NumberedRecord(int sequence, size_t padding = 8) {
    return "$N," + std::to_string(sequence) + "," + std::string(padding, 'x') + "\r\n";
}

// Makes a temp folder the program folder for the test's life, with a Config folder in it.
class ProgramFolderScope {
public:
    ProgramFolderScope() : m_previous(platform::ProgramFolder::Get()) {
        platform::ProgramFolder::Set(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path() / "Config");
    }
    ~ProgramFolderScope() { platform::ProgramFolder::Set(m_previous); }
    const std::filesystem::path& Path() const { return m_folder.Path(); }
    std::string Config(const std::string& name) const { return (m_folder.Path() / "Config" / name).string(); }

    // Writes keys of one section into a settings file of the Config folder.
    void Write(const std::string& file, const std::string& section,
               const std::vector<std::pair<std::string, std::string>>& keys) const {
        CIniFile settings(Config(file));
        settings.Load();
        for (const auto& [key, value] : keys)
            settings.Write(section, key, value);
        settings.Save();
    }

private:
    TempFolder m_folder;
    std::filesystem::path m_previous;
};

// A Python scoreboard reader (tests/scoreboard_reader.py) in a process of its own.
class PythonReader {
public:
    bool Start(int port, const std::string& mode) {
        return m_process.Start(PYTHON3, {std::string(DATAFEED_TEST_DIR) + "/scoreboard_reader.py",
                                         std::to_string(port), mode}) &&
               m_process.WaitForLine("connected").has_value();
    }
    TestHostProcess& Process() { return m_process; }
    // The summary line's numbers: records, first, last, ordered.
    std::vector<long> WaitForSummary() {
        std::vector<long> numbers;
        if (auto line = m_process.WaitForLine("summary ")) {
            size_t start = 0;
            while (start < line->size()) {
                size_t end = line->find(' ', start);
                numbers.push_back(std::stol(line->substr(start, end - start)));
                start = end == std::string::npos ? line->size() : end + 1;
            }
        }
        return numbers;
    }
    // The texts of the "rec" lines so far.
    std::vector<std::string> Records() const {
        std::vector<std::string> records;
        for (const std::string& line : m_process.Lines())
            if (line.rfind("rec ", 0) == 0)
                records.push_back(line.substr(4));
        return records;
    }
    bool WaitForRecords(size_t count) {
        return m_process.WaitFor([&](const std::vector<std::string>&) { return Records().size() >= count; });
    }

private:
    TestHostProcess m_process;
};

}  // namespace datafeedtest
