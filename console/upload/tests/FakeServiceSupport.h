// The fake online service (FakeService.py) as the tests run it: a child process on two loopback
// ports the system chose, HTTP and HTTPS under a test authority, which logs every request it
// answered; and an observer that keeps what a transfer reported.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/upload/model/HttpTransfer.h"
#include "console/upload/model/UploadCipher.h"
#include "platform/tests/TempFolder.h"

extern char** environ;

namespace servicetest {

// Runs the event loop until `done` holds or 20 s have passed; whether it holds.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class FakeService {
public:
    // Reads packages with this key and alphabet.
    explicit FakeService(const CUploadCipher& cipher = CUploadCipher()) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        std::string key;
        char digits[3];
        for (BYTE byte : cipher.GetKey()) {
            std::snprintf(digits, sizeof digits, "%02X", byte);
            key += digits;
        }
        const std::string folder = m_folder.Path().string();
        std::vector<std::string> words = {
            UPLOAD_PYTHON, UPLOAD_FAKE_SERVICE, "--folder",          folder, "--key",
            key,           "--alphabet",        cipher.GetAlphabet()};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_input = toChild[1];
        if (spawned != 0) {
            m_pid = -1;
            close(fromChild[0]);
            return;
        }
        // The first line, once both ports listen.
        std::string line;
        char c = 0;
        while (read(fromChild[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fromChild[0]);
        std::sscanf(line.c_str(), "PORTS %d %d", &m_httpPort, &m_httpsPort);
    }
    ~FakeService() {
        if (m_input >= 0)
            close(m_input);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool IsRunning() const { return m_httpPort > 0 && m_httpsPort > 0; }
    std::string Http(const std::string& path = {}) const {
        return "http://127.0.0.1:" + std::to_string(m_httpPort) + "/" + path;
    }
    std::string Https(const std::string& path = {}) const {
        return "https://127.0.0.1:" + std::to_string(m_httpsPort) + "/" + path;
    }
    std::string Authority() const { return (m_folder.Path() / "authority.pem").string(); }
    // Upload progress stays unfinished (until a cancel) while held.
    void HoldUploads(bool hold) {
        if (hold)
            std::ofstream(m_folder.Path() / "hold") << "1";
        else
            std::filesystem::remove(m_folder.Path() / "hold");
    }

    // The requests answered so far, oldest first.
    std::vector<QJsonObject> Requests() const {
        std::vector<QJsonObject> requests;
        std::ifstream log(m_folder.Path() / "requests.log");
        std::string line;
        while (std::getline(log, line))
            requests.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return requests;
    }
    void ClearRequests() { std::filesystem::remove(m_folder.Path() / "requests.log"); }
    // Lines "enabled=", "url=" and "status=" that change the live upload's replies from now on.
    void SetLive(const std::string& lines) const {
        std::ofstream(m_folder.Path() / "live.txt", std::ios::binary) << lines;
    }
    // Lines "other=" and "url=" that change the championship upload's replies from now on.
    void SetChampionshipReplies(const std::string& lines) const {
        std::ofstream(m_folder.Path() / "championship.txt", std::ios::binary) << lines;
    }
    // The requests of a path.
    std::vector<QJsonObject> Requests(const std::string& path) const {
        std::vector<QJsonObject> found;
        for (const QJsonObject& request : Requests())
            if (request.value("path").toString().toStdString() == path)
                found.push_back(request);
        return found;
    }

private:
    TempFolder m_folder;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

// Keeps what a transfer reported; `onStatus` and `onComplete` run inside the notices.
struct Recorder : CDownloadObserver {
    void StatusChange(int status) override {
        statuses.push_back(status);
        if (onStatus)
            onStatus(status);
    }
    void UpdateProgress(unsigned progress, unsigned) override { lastProgress = progress; }
    void OnDownloadComplete(bool ok) override {
        ++completions;
        success = ok;
        if (onComplete)
            onComplete();
    }
    void OnDownloadBegin() override { ++begins; }

    bool Has(int status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
    std::size_t Notices() const { return statuses.size() + static_cast<std::size_t>(completions + begins); }

    std::vector<int> statuses;
    unsigned lastProgress = 0;
    int begins = 0;
    int completions = 0;
    bool success = false;
    std::function<void(int)> onStatus;
    std::function<void()> onComplete;
};

}  // namespace servicetest
