/*
 * Checks that a profile keeps its values in an ini file and gives them back, with each test
 * working in a temporary folder of its own. Results are looked at from two sides: through the
 * profile's getters, and through the file's raw text or inode, which shows when a write really
 * reached the disk. That difference carries the tests of held writes, where the getters already
 * answer with the new value while the file still has the old one. Inner scopes end a profile on
 * purpose, so that what its destructor does can be seen afterwards.
 */
#include "controls/Profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace profile_test {

// GoogleTest builds a new fixture for every test, so no file carries over from one to the next.
class ProfileTest : public ::testing::Test {
protected:
    // The fixture does not make the Config folder. Tests that write through the profile count on
    // it being made on the way, and the failure tests put a file in its place.
    std::filesystem::path File() const { return m_folder.Path() / "Config" / "Tarvex.ini"; }
    // A missing file reads as text that contains no key, so a check that a key is absent would
    // pass then too. Pair it with a check for something that must be there.
    std::string Contents() const { return platform::ReadWholeFile(File()).value_or("<no file>"); }

    TempFolder m_folder;
};

TEST_F(ProfileTest, ValuesSurviveInTheFile) {
    {
        // This profile ends with the scope, so the values read further down come from the file and
        // not from its memory.
        CProfile profile(File().string());
        EXPECT_TRUE(profile.WriteProfileInt("Window", "SimulatorTop", -35));
        // The value carries a byte outside ASCII and the characters =, ; and quotes, which an ini
        // file could take for syntax.
        EXPECT_TRUE(profile.WriteProfileString("Modules\\Tarvex", "LastEvent",
                                               "Zandv\xE9"
                                               "rt, 12=3; \"night\""));
        EXPECT_TRUE(profile.WriteProfileBinary("ListCtrl", "ResultsColumnOrder", {0x01, 0x00, 0xFF, 0x7F}));
        EXPECT_TRUE(profile.WriteProfileBinary("ListCtrl", "Empty", {}));
    }
    EXPECT_NE(Contents().find("SimulatorTop=-35"), std::string::npos) << Contents();
    EXPECT_NE(Contents().find("ResultsColumnOrder=0100FF7F"), std::string::npos) << Contents();

    CProfile profile(File().string());
    EXPECT_EQ(profile.GetProfileInt("Window", "SimulatorTop", 0), -35);
    EXPECT_EQ(profile.GetProfileString("Modules\\Tarvex", "LastEvent"),
              "Zandv\xE9"
              "rt, 12=3; \"night\"");
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "ResultsColumnOrder"),
              (std::vector<BYTE>{0x01, 0x00, 0xFF, 0x7F}));
    // An empty value that was stored comes back as an empty vector, distinct from the nullopt a
    // missing key gives.
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "Empty"), std::vector<BYTE>{});
    // A section with a backslash stays one section of its own.
    EXPECT_NE(Contents().find("[Modules%5CTarvex]"), std::string::npos) << Contents();
    // Splitting the section name at the backslash would make LastEvent turn up under "Modules".
    EXPECT_EQ(profile.GetProfileString("Modules", "LastEvent", "none"), "none");
}

TEST_F(ProfileTest, MissingOrMalformedValuesGiveTheDefault) {
    std::filesystem::create_directories(File().parent_path());
    // Written past the profile, with CRLF line ends, to bring in values its own writers would not
    // produce.
    ASSERT_TRUE(platform::ReplaceFileAtomically(File(),
                                                "[Window]\r\nNumber=12abc\r\nSpaced= 42 \r\nList=1,2\r\n"
                                                "[ListCtrl]\r\nOdd=ABC\r\nNotHex=zz\r\nLower=0aff\r\n"));
    CProfile profile(File().string());
    EXPECT_EQ(profile.GetProfileInt("Window", "Missing", 7), 7);
    EXPECT_EQ(profile.GetProfileInt("Nowhere", "Number", 7), 7);
    // Digits followed by letters are refused as a whole: the result is the default 7, not 12.
    // Blanks around a number, as in " 42 ", do no harm.
    EXPECT_EQ(profile.GetProfileInt("Window", "Number", 7), 7);
    EXPECT_EQ(profile.GetProfileInt("Window", "Spaced", 7), 42);
    EXPECT_EQ(profile.GetProfileString("Window", "List"), "1,2");
    EXPECT_EQ(profile.GetProfileString("Window", "Missing", "default"), "default");
    // Three hex digits do not make whole bytes, so nothing is returned rather than a shortened
    // value.
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "Odd"), std::nullopt);
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "NotHex"), std::nullopt);
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "Missing"), std::nullopt);
    EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "Lower"), (std::vector<BYTE>{0x0A, 0xFF}));
}

// The same write is tried twice because a value the file already has is skipped and reported as a
// success. If the failed 1 were remembered as written, the second call would return true.
TEST_F(ProfileTest, AFileThatCannotBeWrittenIsReported) {
    // The folder the profile needs is taken by a file.
    ASSERT_TRUE(platform::ReplaceFileAtomically(m_folder.Path() / "Config", "not a folder"));
    CProfile profile(File().string());
    EXPECT_FALSE(profile.WriteProfileInt("Window", "Top", 1));
    // The value the failed write left behind is not taken as written.
    EXPECT_FALSE(profile.WriteProfileInt("Window", "Top", 1));
}

TEST_F(ProfileTest, HeldWritesReachTheFileTogether) {
    {
        CProfile profile(File().string());
        // Written before the hold, so the file has a known old value to compare with while writes
        // are held.
        ASSERT_TRUE(profile.WriteProfileInt("Frame", "Top", 5));
        profile.HoldWrites();
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Top", 10));
        EXPECT_TRUE(profile.WriteProfileBinary("ListCtrl", "PassingsColumnWidth", {0x40, 0x00}));
        // Replaces the held 10; only the last value, 12, is looked for in the file.
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Top", 12));
        // Read back at once, while the file still has what it had.
        EXPECT_EQ(profile.GetProfileInt("Frame", "Top", 0), 12);
        EXPECT_EQ(profile.GetProfileBinary("ListCtrl", "PassingsColumnWidth"),
                  (std::vector<BYTE>{0x40, 0x00}));
        // Shows that the file exists and is unchanged, which gives the next line's absence check
        // its meaning.
        EXPECT_NE(Contents().find("Top=5"), std::string::npos) << Contents();
        EXPECT_EQ(Contents().find("PassingsColumnWidth"), std::string::npos) << Contents();

        EXPECT_TRUE(profile.WriteHeld());
        EXPECT_NE(Contents().find("Top=12"), std::string::npos) << Contents();
        // The bytes 0x40, 0x00 stand in the file as hex pairs in their order, not as one number.
        EXPECT_NE(Contents().find("PassingsColumnWidth=4000"), std::string::npos) << Contents();
        // The hold has ended: the next write goes to the file by itself.
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Left", 3));
        EXPECT_NE(Contents().find("Left=3"), std::string::npos) << Contents();

        // What is held when the profile ends is written with it.
        profile.HoldWrites();
        EXPECT_TRUE(profile.WriteProfileString("Modules\\Tarvex", "LastEventID", "7"));
        EXPECT_EQ(Contents().find("LastEventID"), std::string::npos) << Contents();
    }
    EXPECT_NE(Contents().find("LastEventID=7"), std::string::npos) << Contents();
    // Written as the string "7" and read as a number by a new profile. The default -1 would show
    // that the key was not found.
    EXPECT_EQ(CProfile(File().string()).GetProfileInt("Modules\\Tarvex", "LastEventID", -1), 7);
}

TEST_F(ProfileTest, AValueTheFileHasIsNotWrittenAgain) {
    // The file is replaced on every write it takes: its inode tells whether it was.
    auto inode = [&] {
        struct stat info {};
        // Gives 0 when there is no file.
        return ::stat(File().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    {
        CProfile profile(File().string());
        ASSERT_TRUE(profile.WriteProfileInt("Frame", "Top", 5));
        ASSERT_TRUE(profile.WriteProfileBinary("ListCtrl", "PassingsColumnWidth", {0x40, 0x00}));
        const ino_t written = inode();
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Top", 5));
        EXPECT_EQ(inode(), written);

        // A leaving program's layout as it was: the file stays; one value changed: it is written.
        profile.HoldWrites();
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Top", 5));
        EXPECT_TRUE(profile.WriteProfileBinary("ListCtrl", "PassingsColumnWidth", {0x40, 0x00}));
        // Succeeds although nothing is written, since each held value equals the one in the file.
        EXPECT_TRUE(profile.WriteHeld());
        EXPECT_EQ(inode(), written);
        profile.HoldWrites();
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Top", 5));
        EXPECT_TRUE(profile.WriteProfileInt("Frame", "Left", 3));
        EXPECT_TRUE(profile.WriteHeld());
        // A single changed value is enough to have the file replaced. The unchanged ones must
        // still be in it, as the checks after the scope confirm.
        EXPECT_NE(inode(), written);
    }
    EXPECT_NE(Contents().find("Top=5"), std::string::npos) << Contents();
    EXPECT_NE(Contents().find("Left=3"), std::string::npos) << Contents();
    EXPECT_NE(Contents().find("PassingsColumnWidth=4000"), std::string::npos) << Contents();
}

TEST_F(ProfileTest, HeldWritesThatCannotBeWrittenAreReported) {
    ASSERT_TRUE(platform::ReplaceFileAtomically(m_folder.Path() / "Config", "not a folder"));
    CProfile profile(File().string());
    profile.HoldWrites();
    // A held write reports success because it has not touched the disk yet; the failure comes out
    // of WriteHeld.
    EXPECT_TRUE(profile.WriteProfileInt("Window", "Top", 1));
    EXPECT_FALSE(profile.WriteHeld());
    // The value stays readable after the failed write, though it is no longer held: the second
    // WriteHeld has nothing to do and returns true.
    EXPECT_EQ(profile.GetProfileInt("Window", "Top", 0), 1);
    // Nothing held: nothing to fail.
    EXPECT_TRUE(profile.WriteHeld());
}

TEST_F(ProfileTest, ProgramProfileLivesInTheConfigFolder) {
    platform::ProgramFolder::Set(m_folder.Path());
    EXPECT_EQ(CProfile::GetProgramProfilePath("Tarvex"), File().string());
    EXPECT_EQ(CProfile::GetProgramProfile(), nullptr);
    {
        // Registered by address and not owned. Its end has to clear the program profile, or the
        // pointer would be left dangling.
        CProfile profile(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(&profile);
        EXPECT_EQ(CProfile::GetProgramProfile(), &profile);
    }
    EXPECT_EQ(CProfile::GetProgramProfile(), nullptr);
}

}  // namespace profile_test
