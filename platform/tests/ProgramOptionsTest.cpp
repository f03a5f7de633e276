/*
 * Runs ProgramOptions::Parse over a table of argument lists and compares the outcome with the row.
 * Options and error are built anew for each row, so nothing carries over between cases, and the
 * parsed fields are checked only after a successful parse.
 */
#include "platform/ProgramOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace program_options_test {

struct Row {
    const char* name;
    std::vector<std::string> arguments;
    bool valid;
    DWORD port;
    const char* lockFolder;
    bool loopback;
};

TEST(ProgramOptionsTest, ReadsThePortTheLockFolderAndLoopback) {
    const Row rows[] = {
        {"none", {}, true, 0, "", false},
        {"all",
         {"--port", "52000", "--lock-folder", "/tmp/locks", "--loopback"},
         true,
         52000,
         "/tmp/locks",
         true},
        {"highest port", {"--port", "65535"}, true, 65535, "", false},
        {"port 0", {"--port", "0"}, false, 0, "", false},
        {"port too high", {"--port", "65536"}, false, 0, "", false},
        {"port with letters", {"--port", "51605x"}, false, 0, "", false},
        {"port without a value", {"--port"}, false, 0, "", false},
        {"unknown", {"--verbose"}, false, 0, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The program name goes first, as main receives it, so {"--port", "65535"} reaches Parse
        // as three entries.
        std::vector<std::string> text{"program"};
        text.insert(text.end(), row.arguments.begin(), row.arguments.end());
        // These pointers refer into the strings of text, so text has to be complete first: a later
        // insert could reallocate it and leave them dangling.
        std::vector<char*> argv;
        for (std::string& argument : text)
            argv.push_back(argument.data());
        platform::ProgramOptions options;
        std::string error;
        bool valid =
            platform::ProgramOptions::Parse(static_cast<int>(argv.size()), argv.data(), options, error);
        EXPECT_EQ(valid, row.valid);
        EXPECT_EQ(error.empty(), row.valid);
        if (valid) {
            EXPECT_EQ(options.kernelPort, row.port);
            EXPECT_EQ(options.lockFolder.string(), row.lockFolder);
            EXPECT_EQ(options.loopbackOnly, row.loopback);
        }
    }
}

}  // namespace program_options_test
