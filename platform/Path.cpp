#include "platform/Path.h"

#include <unistd.h>

#include <cstdio>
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
    if (!std::filesystem::equivalent(folder, shipped, ec)) {
        std::vector<std::filesystem::path> leftAlone;
        SeedProgramFolder(shipped, folder, &leftAlone);
        // Before any log of the program is open: its error output is where a start says things.
        for (const std::filesystem::path& path : leftAlone)
            std::fprintf(
                stderr, "Program folder: %s is a link or not a folder; no shipped file was copied into it.\n",
                path.c_str());
    }
}

namespace {

// Copies the files of `from` that `to` lacks into it, folder by folder. Nothing is written through
// a link: a link (or anything but a folder) where a folder is needed, and a link where a file
// would go, are left alone and named in `leftAlone`.
bool SeedFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                std::vector<std::filesystem::path>& leftAlone) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status target = fs::symlink_status(to, ec);
    if (fs::is_symlink(target) || (fs::exists(target) && !fs::is_directory(target))) {
        leftAlone.push_back(to);
        return false;
    }
    if (!fs::exists(target) && !fs::create_directory(to, ec) && ec)
        return false;
    bool complete = true;
    fs::directory_iterator entries(from, ec);
    if (ec)
        return false;
    for (const fs::directory_entry& entry : entries) {
        const fs::path copy = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            complete = SeedFolder(entry.path(), copy, leftAlone) && complete;
            continue;
        }
        if (!entry.is_regular_file(ec))
            continue;
        const fs::file_status there = fs::symlink_status(copy, ec);
        if (fs::is_symlink(there)) {
            leftAlone.push_back(copy);
            complete = false;
        } else if (!fs::exists(there)) {
            fs::copy_file(entry.path(), copy, fs::copy_options::none, ec);
            complete = complete && !ec;
        }
    }
    return complete;
}

}  // namespace

bool SeedProgramFolder(const std::filesystem::path& shipped, const std::filesystem::path& folder,
                       std::vector<std::filesystem::path>* leftAlone) {
    bool complete = true;
    std::vector<std::filesystem::path> links;
    for (const char* name : {"Languages", "Documents", "Points", "Help", "HTML", "Feedhost"}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(shipped / name, ec))
            continue;
        complete = SeedFolder(shipped / name, folder / name, links) && complete;
    }
    if (leftAlone != nullptr)
        *leftAlone = std::move(links);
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
