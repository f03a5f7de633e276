#include "platform/Spawn.h"

#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <cstring>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

// The name part of "NAME=value".
std::string_view VariableName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::optional<pid_t> SpawnProgram(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workingFolder,
                                  const std::vector<std::string>& environment, std::string& error) {
    std::vector<std::string> argumentText{program.string()};
    argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentText)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentText;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view name = VariableName(*entry);
        bool replaced = std::any_of(environment.begin(), environment.end(),
                                    [&](const std::string& own) { return VariableName(own) == name; });
        if (!replaced)
            environmentText.emplace_back(*entry);
    }
    environmentText.insert(environmentText.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environmentText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        error = "cannot prepare the start";
        return std::nullopt;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        error = "cannot prepare the start";
        return std::nullopt;
    }
    // The caller's threads may run with signals blocked (the server blocks its stop signals) and
    // SIGPIPE ignored; a started program must not inherit either. Nor may it inherit a
    // descriptor that was opened without close-on-exec (a library's socket, a lock file): it
    // would hold the caller's ports and its single-instance lock after the caller ended.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    int result = posix_spawnattr_setsigmask(&attributes, &none);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (result == 0)
        result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result == 0 && !workingFolder.empty())
        result = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    if (result == 0)
        result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = std::strerror(result);
        return std::nullopt;
    }
    return pid;
}

}  // namespace platform
