// Starting another program without waiting for it: the server starts the console from its tray,
// the console starts the server when none runs.
//
// Threads: any thread; the caller collects the child's exit status (waitpid) so that none stays
// a zombie.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts `program` without a shell, with `arguments` after its name, in `workingFolder` (the
// caller's when empty), with this process's environment plus `environment` ("NAME=value"
// entries that replace those of the same name). The child starts with no signal blocked, default
// signal actions and only the standard input, output and error of this process. The process id,
// or std::nullopt and `error` set.
std::optional<pid_t> SpawnProgram(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workingFolder,
                                  const std::vector<std::string>& environment, std::string& error);

}  // namespace platform
