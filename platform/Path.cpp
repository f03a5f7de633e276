#include "platform/Path.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::filesystem::path g_programFolder;

bool IsInside(const std::filesystem::path& base, const std::filesystem::path& candidate) {
    auto b = base.begin();
    auto c = candidate.begin();
    for (; b != base.end(); ++b, ++c) {
        if (b->empty() && std::next(b) == base.end())
            return true;  // trailing separator of base
        if (c == candidate.end() || *b != *c)
            return false;
    }
    return true;
}

}  // namespace

std::string ToSlashes(std::string_view path) {
    std::string result(path);
    for (char& ch : result)
        if (ch == '\\')
            ch = '/';
    return result;
}

std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& base,
                                                  std::string_view relative) {
    std::string text = ToSlashes(relative);
    if (!text.empty() && text.front() == '/')
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.find(':') != std::string::npos || part.find('\0') != std::string::npos)
            return std::nullopt;
        parts.push_back(std::move(part));
    }
    std::filesystem::path result = base;
    for (const auto& part : parts)
        result /= part;

    // A symbolic link inside the folder may still point outside it: compare the real paths of the
    // part that exists.
    std::error_code ec;
    std::filesystem::path realBase = std::filesystem::weakly_canonical(base, ec);
    if (ec)
        return std::nullopt;
    std::filesystem::path realResult = std::filesystem::weakly_canonical(result, ec);
    if (ec || !IsInside(realBase, realResult))
        return std::nullopt;
    return result;
}

std::filesystem::path GetExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

void ProgramFolder::Initialise(int& argc, char** argv) {
    std::filesystem::path folder;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        if (std::strncmp(argv[i], "--home=", 7) == 0) {
            folder = argv[i] + 7;
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    if (folder.empty()) {
        if (const char* env = std::getenv("TARVEX_HOME"); env && *env)
            folder = env;
    }
    const std::filesystem::path shipped = GetExecutableFolder();
    if (folder.empty())
        folder = shipped;
    Set(folder);
    // Also a folder that exists already: one that holds only the settings written before the
    // first start still needs the languages, the report templates and the rest.
    std::error_code ec;
    if (!std::filesystem::equivalent(folder, shipped, ec))
        SeedProgramFolder(shipped, folder);
}

bool SeedProgramFolder(const std::filesystem::path& shipped, const std::filesystem::path& folder) {
    bool complete = true;
    for (const char* name : {"Languages", "Documents", "Points", "Help", "HTML", "Feedhost"}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(shipped / name, ec))
            continue;
        std::filesystem::copy(
            shipped / name, folder / name,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        if (ec)
            complete = false;
    }
    return complete;
}

void ProgramFolder::Set(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    g_programFolder = ec ? folder : absolute.lexically_normal();
}

const std::filesystem::path& ProgramFolder::Get() {
    if (!g_programFolder.empty())
        return g_programFolder;
    // A program (or a plug-in's copy of this library) that chose no folder: the executable's,
    // found once; the chosen folder itself is written only by Set.
    static const std::filesystem::path executableFolder = GetExecutableFolder();
    return executableFolder;
}

std::optional<std::filesystem::path> ProgramFolder::Resolve(std::string_view relative) {
    return ResolveBelow(Get(), relative);
}

}  // namespace platform
