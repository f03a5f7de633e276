#include "kernel/ModuleLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/ProgramContext.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The local wall-clock time now, broken down. GetTimeOfDay already holds the local time, so it
// is broken down without a further zone shift.
std::tm LocalNow() {
    std::time_t local = static_cast<std::time_t>(GetTimeOfDay());
    std::tm parts{};
    gmtime_r(&local, &parts);
    return parts;
}

std::string FormatTime(const char* format, const std::tm& parts) {
    char text[64];
    size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

std::string Banner(const std::tm& parts) {
    return "============================ " + FormatTime("%m-%d-%Y", parts) + " ============================";
}

}  // namespace

CModuleLog::~CModuleLog() {
    CloseFile();
}

void CModuleLog::CloseFile() {
    if (m_file >= 0)
        ::close(m_file);  // also releases the lock
    m_file = -1;
    m_path.clear();
}

int CModuleLog::Open(const std::string& name, DWORD moduleVersion, int truncate) {
    QRV_TRY {
        m_folder = CProgramContext::GetProgramFolderText() + "Log/";
        std::error_code ec;
        std::filesystem::create_directories(m_folder, ec);  // a failure shows at the opening

        std::tm today = LocalNow();
        CloseFile();
        // The name is a module's own, but it becomes part of a path: it stays one file name.
        if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            return 0;
        std::filesystem::path path = m_folder + name + FormatTime("%m%d%Y", today) + ".log";

        int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (file < 0)
            return 0;
        // Shared for reading only: a second writer of the same file is refused, and it is
        // refused before a truncation could wipe what the first one wrote.
        if (::flock(file, LOCK_EX | LOCK_NB) != 0 || (truncate != 0 && ::ftruncate(file, 0) != 0)) {
            ::close(file);
            return 0;
        }
        m_file = file;
        m_path = path;

        WriteLine(Banner(today) + "\r\n");
        Write(fmt::sprintf("%s started (v%ld.%ld build %ld)", name, static_cast<long>(moduleVersion >> 24),
                           static_cast<long>((moduleVersion >> 16) & 0xFF),
                           static_cast<long>(moduleVersion & 0xFFFF)),
              1);
        return 1;
    }
    QRV_CATCH("CModuleLog::Open()")
}

void CModuleLog::Write(const std::string& text, int withTime) {
    QRV_TRY {
        if (m_file < 0)
            return;
        if (withTime != 0)
            WriteLine(FormatTime("%H:%M:%S", LocalNow()) + " - " + text + "\r\n");
        else
            WriteLine(text + "\r\n");
    }
    QRV_CATCH("CModuleLog::Write()")
}

void CModuleLog::Close(const std::string& name) {
    QRV_TRY {
        if (m_file < 0)
            return;
        Write(name + " stopped.", 1);
        WriteLine(Banner(LocalNow()) + "\r\n\r\n");
        CloseFile();
    }
    QRV_CATCH("CModuleLog::Close()")
}

void CModuleLog::WriteLine(const std::string& line) {
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(m_file, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // not reported: the log must never stop the module
        data += written;
        left -= static_cast<size_t>(written);
    }
}
