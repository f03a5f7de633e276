/*
 * Checks how paths from settings are confined to a folder, and how the program folder is chosen
 * and filled. ResolveBelow turns a path with either kind of slash into one below a given folder,
 * or refuses it. ProgramFolder::Initialise takes the home from the arguments, creates it if need
 * be and adds the shipped files it lacks, and only then do Get and Resolve answer for that home.
 * SeedProgramFolder does the filling and is also tested alone, with a made-up shipped folder, so
 * that its handling of own files and links can be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

using platform::ResolveBelow;

TEST(ResolveBelow, ConfinesSystemPathsToTheirFolder) {
    TempFolder home;
    // Every ".." part is refused, even where the result would stay inside: "Config\..\x" would
    // come out as "x" in the folder itself. A backslash counts as a separator, so "\etc\passwd" is
    // as absolute as its form with slashes, and a drive letter is refused with or without a
    // separator behind it.
    struct Row {
        const char* name;
        const char* relative;
        const char* expected;  // nullptr: refused
    } rows[] = {
        {"backslashes", "Config\\Server.ini", "Config/Server.ini"},
        {"slashes", "Config/Server.ini", "Config/Server.ini"},
        {"dot and empty parts", ".\\Log\\\\a.log", "Log/a.log"},
        {"empty is the folder itself", "", "."},
        {"parent", "..\\etc\\passwd", nullptr},
        {"parent in the middle", "Config\\..\\..\\x", nullptr},
        {"parent that stays inside is still refused", "Config\\..\\x", nullptr},
        {"absolute", "/etc/passwd", nullptr},
        {"absolute with backslash", "\\etc\\passwd", nullptr},
        {"drive", "C:\\Windows", nullptr},
        {"drive-relative", "C:x", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto result = ResolveBelow(home.Path(), row.relative);
        if (row.expected == nullptr) {
            EXPECT_FALSE(result.has_value());
        } else {
            ASSERT_TRUE(result.has_value());
            // Both sides are compared relative to the home and normalised, so the random folder
            // name drops out and the empty path compares as ".".
            EXPECT_EQ(result->lexically_relative(home.Path()).lexically_normal(),
                      std::filesystem::path(row.expected).lexically_normal());
        }
    }
}

TEST(ResolveBelow, RefusesSymbolicLinksThatLeaveTheFolder) {
    TempFolder home;
    TempFolder outside;
    std::filesystem::create_directory_symlink(outside.Path(), home.Path() / "escape");
    std::filesystem::create_directory(home.Path() / "inner");
    // A link is not refused for being one: this one leads to a folder inside the home, and paths
    // through it are accepted.
    std::filesystem::create_directory_symlink(home.Path() / "inner", home.Path() / "alias");

    // No "file.txt" exists behind either link, so the answer rests on where the link leads and not
    // on whether the file is there.
    EXPECT_FALSE(ResolveBelow(home.Path(), "escape\\file.txt").has_value());
    EXPECT_FALSE(ResolveBelow(home.Path(), "escape").has_value());
    EXPECT_TRUE(ResolveBelow(home.Path(), "alias\\file.txt").has_value());
}

TEST(ProgramFolder, HomeArgumentIsTakenOutOfTheArguments) {
    TempFolder temp;
    // This folder does not exist yet; Initialise has to create it.
    std::string home = (temp.Path() / "made").string();
    std::string a0 = "prog", a1 = "--home", a3 = "--other";
    char* argv[] = {a0.data(), a1.data(), home.data(), a3.data(), nullptr};
    int argc = 4;
    platform::ProgramFolder::Initialise(argc, argv);
    // "--home" and its value are both taken out, which brings 4 arguments down to 2. "--other"
    // moves from index 3 to 1, and the null pointer that ends the list moves up behind it.
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--other");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(platform::ProgramFolder::Get(), std::filesystem::path(home));
    EXPECT_TRUE(std::filesystem::is_directory(home));
    auto ini = platform::ProgramFolder::Resolve("Config\\Server.ini");
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(*ini, std::filesystem::path(home) / "Config" / "Server.ini");
}

TEST(ProgramFolder, AHomeThatExistsAlreadyGetsTheShippedFilesItLacks) {
    // This test program lies beside the build's programs, with the shipped files.
    const std::filesystem::path shipped = platform::GetExecutableFolder();
    // Without the shipped files beside the test program the checks below would mean nothing, so
    // the test stops here.
    ASSERT_TRUE(std::filesystem::exists(shipped / "Languages" / "Deutsch.lang"));
    TempFolder temp;
    const std::filesystem::path home = temp.Path() / "home";
    std::filesystem::create_directories(home / "Config");
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before Initialise looks at it.
    std::ofstream(home / "Config" / "Server.ini") << "[System]\n";
    std::filesystem::create_directories(home / "Languages");
    std::ofstream(home / "Languages" / "Deutsch.lang") << "own";
    std::string a0 = "prog", a1 = "--home", a2 = home.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    int argc = 3;
    platform::ProgramFolder::Initialise(argc, argv);
    // A file that is missing reads as an empty string, which differs from every text expected
    // below.
    auto text = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(home / "Languages" / "Deutsch.lang"), "own");
    EXPECT_EQ(text(home / "Config" / "Server.ini"), "[System]\n");
    // One file from each of several shipped folders, some of them nested, shows that an existing
    // home is filled up too and not only a new one.
    for (const char* file : {"Documents/A4/Race.pmt", "Points/Ascending.xml", "Help/index.html",
                             "HTML/rds/style.css", "Feedhost/Sites/Default/index.rds"})
        EXPECT_TRUE(std::filesystem::exists(home / file)) << file;
}

TEST(ProgramFolder, ANewHomeIsSeededWithTheShippedFoldersAndKeepsItsOwnFiles) {
    TempFolder temp;
    const std::filesystem::path shipped = temp.Path() / "bin";
    const std::filesystem::path home = temp.Path() / "home";
    std::filesystem::create_directories(shipped / "Languages");
    std::filesystem::create_directories(shipped / "Documents" / "A4");
    std::filesystem::create_directories(shipped / "Data");
    std::ofstream(shipped / "Languages" / "German.lang") << "shipped";
    std::ofstream(shipped / "Documents" / "A4" / "Race.pmt") << "shipped";
    // Data lies beside the shipped folders but is not one of them, so it must not reach the home.
    std::ofstream(shipped / "Data" / "Runs.data") << "not shipped";
    std::filesystem::create_directories(home / "Languages");
    std::ofstream(home / "Languages" / "German.lang") << "own";

    // Seeding succeeds although the home already has its own German.lang and the shipped side has
    // no Points folder.
    EXPECT_TRUE(platform::SeedProgramFolder(shipped, home));
    auto text = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(home / "Languages" / "German.lang"), "own");
    EXPECT_EQ(text(home / "Documents" / "A4" / "Race.pmt"), "shipped");
    EXPECT_FALSE(std::filesystem::exists(home / "Data"));
    // A folder the shipped side lacks is not created empty in the home.
    EXPECT_FALSE(std::filesystem::exists(home / "Points"));
}

// Links in a home (to a folder outside, to the home's parent, a file link that leads nowhere)
// are never written through; they are named, and the rest of the home is seeded.
TEST(ProgramFolder, SeedingWritesOnlyInsideTheHomeAndNamesTheLinksItLeftAlone) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const fs::path shipped = temp.Path() / "bin";
    const fs::path home = temp.Path() / "home";
    const fs::path outside = temp.Path() / "outside";
    // Each link below stands where one or more of these files would go; only German.lang has a
    // free way.
    for (const char* file : {"Help/index.html", "Points/Ascending.xml", "Points/Descending.xml",
                             "Languages/English.lang", "Languages/German.lang", "HTML/rds/style.css"}) {
        fs::create_directories((shipped / file).parent_path());
        std::ofstream(shipped / file) << "shipped";
    }
    fs::create_directories(outside);
    fs::create_directories(home / "Languages");
    fs::create_directories(home / "HTML");
    fs::create_directory_symlink(outside, home / "Help");
    // Written through this link, the two Points files would land in the folder that holds the
    // home.
    fs::create_directory_symlink(temp.Path(), home / "Points");
    // The target does not exist, so a check that follows links would report the file as missing,
    // and writing it would create English.lang in the outside folder.
    fs::create_symlink(outside / "English.lang", home / "Languages" / "English.lang");
    // Here the link sits one level down, in a real folder, so checking only the top folders of the
    // home would miss it.
    fs::create_directory_symlink(outside, home / "HTML" / "rds");

    std::vector<fs::path> leftAlone;
    // A link left alone makes the result false, even though everything else was seeded.
    EXPECT_FALSE(platform::SeedProgramFolder(shipped, home, &leftAlone));
    std::sort(leftAlone.begin(), leftAlone.end());
    // The link is named, not the files behind it: Points appears once although two files were due
    // there. Sorting goes by byte, which puts "HTML" before "Help".
    EXPECT_EQ(leftAlone, (std::vector<fs::path>{home / "HTML" / "rds", home / "Help",
                                                home / "Languages" / "English.lang", home / "Points"}));
    EXPECT_TRUE(fs::is_empty(outside));
    for (const char* file : {"Ascending.xml", "Descending.xml", "index.html"})
        EXPECT_FALSE(fs::exists(temp.Path() / file)) << file;
    // The linked English.lang in the same folder does not keep its neighbour from being copied.
    EXPECT_TRUE(fs::is_regular_file(home / "Languages" / "German.lang"));
    EXPECT_TRUE(fs::is_symlink(home / "Help"));
}
