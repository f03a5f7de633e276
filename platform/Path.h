// The program folder and the one place where the system's relative paths become real paths.
// Paths of the system are written with backslashes ("Config\Server.ini", "Languages\*.lang") and
// also arrive from peers and files; they are resolved here and never leave the folder they are
// relative to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Resolves `relative` below `base`. Backslashes and slashes both separate parts; empty and "."
// parts are skipped. Refused (std::nullopt): absolute paths, drive names ("C:"), ".." parts, and
// paths whose existing part leads outside `base` through a symbolic link.
std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& base,
                                                  std::string_view relative);

// Turns a system path into the '/'-separated form without checking where it leads. For display
// and for names that are compared, not opened.
std::string ToSlashes(std::string_view path);

// The folder every relative path of the program starts at. Set once at start, before threads
// run; read from any thread afterwards. Until it is set, Get returns the executable's folder.
// Parts of the program ask CProgramContext (common/), which prefers the package's folder.
class ProgramFolder {
public:
    // Takes "--home DIR" (or "--home=DIR") out of the arguments; otherwise TARVEX_HOME; otherwise
    // the folder that holds the executable. Creates the folder when it does not exist; a folder
    // other than the executable's gets every shipped file it lacks (SeedProgramFolder).
    static void Initialise(int& argc, char** argv);
    static void Set(const std::filesystem::path& folder);
    static const std::filesystem::path& Get();
    // ResolveBelow(Get(), relative).
    static std::optional<std::filesystem::path> Resolve(std::string_view relative);
};

// The folder holding the running executable.
std::filesystem::path GetExecutableFolder();

// Copies the folders a build ships beside its programs (Languages, Documents, Points, Help, HTML,
// Feedhost) from `shipped` into the program folder `folder`, keeping every file already there; a
// folder `shipped` lacks is left out. ProgramFolder::Initialise
// seeds every program folder elsewhere than beside the programs at each start, so that a home has
// the languages, the report templates and the feed's site, however it came to be, and says on the
// error output what it left alone. Seeding writes only inside `folder`: a link in the home (to a
// folder or a file, wherever it leads) is never written through; it is left alone and listed in
// `leftAlone`. False when something could not be copied or was left alone.
bool SeedProgramFolder(const std::filesystem::path& shipped, const std::filesystem::path& folder,
                       std::vector<std::filesystem::path>* leftAlone = nullptr);

}  // namespace platform
