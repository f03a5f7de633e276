// The file-server module: replies byte for byte as the file service defines them, paths from
// peers confined to the program folder, writes confined to the consoles' folders, and a round
// trip between two modules of one kernel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "kernel/FileServerCallback.h"
#include "kernel/tests/ServiceModuleSupport.h"
#include "kernel/tests/TestHostProcess.h"
#include "server/fileserver/FileServer.h"

namespace file_server_test {

using namespace servicetest;

constexpr WORD kClient = 0x30;
// Ask puts these two values in each request as its sender and expects the reply to be addressed
// back to them.
constexpr DWORD kRequesterProcess = 1234;
// Last-write time given to the listed files (2001-09-09 01:46:40 UTC) and the low 32 bits of it
// as a file time (100 ns units since 1601).
constexpr time_t kListedTime = 1000000000;
// Worked out: 1601 to 1970 is 11644473600 seconds, so the file time is (1000000000 + 11644473600)
// * 10000000 = 126444736000000000 = 0x01C138D144FF8000, whose low half is this value.
constexpr DWORD kListedFileTime = 0x44FF8000;

// A file that cannot be opened gives an empty string, just like an empty file, so tests that must
// tell the two apart use std::filesystem::exists.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the missing parent folders and replaces an existing file. The tests need this for their
// setup because the module's own write request makes no folders.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<BYTE> BytesOf(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// Every entry below `folder`, as relative paths, without following links.
std::set<std::string> Tree(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(folder); it != std::filesystem::end(it);
         ++it)
        names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

// A program folder ("home") beside a folder that no request may reach ("outside").
class FileServerTest : public ::testing::Test {
protected:
    // The secret file lies in a sibling of the program folder, so one ".." from there is enough to
    // reach it. That makes it a real target for the hostile paths: an unconfined read would find
    // it.
    void SetUp() override {
        platform::ProgramFolder::Set(m_temp.Path() / "home");
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_home = m_package.GetProgramFolder();
        WriteText(Outside() / "secret.txt", "secret");
    }
    // The package is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    std::filesystem::path Home() const { return m_temp.Path() / "home"; }
    std::filesystem::path Outside() const { return m_temp.Path() / "outside"; }
    // The full path on the server as the replies name it.
    std::string Full(const std::string& relative) const { return m_home + relative; }

    // The reply body to a request of that code and body, or nullopt when there is no reply.
    std::optional<std::vector<BYTE>> Ask(WORD code, const std::vector<BYTE>& body,
                                         WORD sourceType = kClient) {
        // The request goes straight to ProcessMessage on the test's own thread, with no kernel
        // between. The body is written as raw bytes, so a test can also send a truncated one, and
        // Reset moves back to the start for the module to read.
        CMessage request(code, kFileServerModuleType, 0, 0);
        request.SetSpecial(sourceType, kRequesterProcess, kerneltest::kLocalAddress, 0, 0, 0);
        request.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        request.Reset();
        std::unique_ptr<CMessage> reply = m_server.ProcessMessage(request);
        // No reply and a reply with an empty body are different results: the first is nullopt, the
        // second an empty vector.
        if (!reply)
            return std::nullopt;
        // These are EXPECT and not ASSERT checks because a fatal assertion returns without a
        // value, which does not compile in a function that returns one.
        EXPECT_EQ(reply->GetCode(), code);
        EXPECT_EQ(reply->GetDestinationType(), sourceType);
        EXPECT_EQ(reply->GetDestinationProcess(), kRequesterProcess);
        return std::vector<BYTE>(reply->GetData(), reply->GetData() + reply->GetDataLength());
    }

    TempFolder m_temp;
    kerneltest::TestPackage m_package;
    std::string m_home;  // ends in '/'
    CFileServer m_server;
};

TEST_F(FileServerTest, ListingGoesDepthFirstWithFoldersAsTheRequestNamedThem) {
    WriteText(Home() / "Points" / "a.txt", "abc");
    WriteText(Home() / "Points" / "b.txt", "");
    WriteText(Home() / "Points" / "c.txt", "12345");
    WriteText(Home() / "Points" / "sub" / "x", "x");
    WriteText(Home() / "Points" / "sub" / "y", "yy");
    for (const char* name :
         {"Points/a.txt", "Points/b.txt", "Points/c.txt", "Points/sub", "Points/sub/x", "Points/sub/y"}) {
        // The times are set after all the files exist, since making a file in "sub" would change
        // that folder's own time again. Access and modification time get the same value.
        struct timespec times[2] = {{kListedTime, 0}, {kListedTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Home() / name).c_str(), times, 0), 0);
    }
    // A link to a folder is listed as a link: never entered, even when it leads outside.
    std::filesystem::create_directory_symlink(Outside(), Home() / "Points" / "zlink");

    // The reply holds the request id and the number of entries, then for each entry its depth,
    // name, folder, folder flag, size and time.
    auto reply = Ask(1, Bytes().Dword(9).Text("Points"));
    ASSERT_TRUE(reply);
    Bytes expected;
    // Seven entries: three files, the folder "sub", its two files and the link.
    expected.Dword(9).Int(7);
    expected.Int(0).Text("a.txt").Text("Points").Int(0).Dword(3).Dword(kListedFileTime);
    expected.Int(0).Text("b.txt").Text("Points").Int(0).Dword(0).Dword(kListedFileTime);
    expected.Int(0).Text("c.txt").Text("Points").Int(0).Dword(5).Dword(kListedFileTime);
    // A folder has flag 1 and size 0, and its contents follow directly, one level deeper. Their
    // folder is written "Points\sub", with a backslash, although the disk uses slashes.
    expected.Int(0).Text("sub").Text("Points").Int(1).Dword(0).Dword(kListedFileTime);
    expected.Int(1).Text("x").Text("Points\\sub").Int(0).Dword(1).Dword(kListedFileTime);
    expected.Int(1).Text("y").Text("Points\\sub").Int(0).Dword(2).Dword(kListedFileTime);
    std::vector<BYTE> head(expected.Get());
    // Must be fatal: with a shorter reply, the iterator arithmetic below would run past the end of
    // the vector.
    ASSERT_GE(reply->size(), head.size());
    EXPECT_EQ(std::vector<BYTE>(reply->begin(), reply->begin() + static_cast<long>(head.size())), head);
    // The link comes last, as a file entry, with nothing of the outside folder after it.
    Bytes link;
    link.Int(0).Text("zlink").Text("Points").Int(0).Dword(0);
    std::vector<BYTE> tail(reply->begin() + static_cast<long>(head.size()), reply->end());
    // The 4 extra bytes are the link's time. The test never sets it, so it is left out of the
    // comparison, but the exact length still proves that nothing follows the link.
    ASSERT_EQ(tail.size(), link.Get().size() + 4);
    EXPECT_EQ(std::vector<BYTE>(tail.begin(), tail.end() - 4), link.Get());
}

TEST_F(FileServerTest, ListingTheProgramFolderAndAMissingFolder) {
    WriteText(Home() / "Points" / "sub" / "x", "x");
    // This message serves only as a reader for the reply's bytes, so its code and addresses do not
    // matter.
    CMessage reply(0, 0, 0, 0);
    auto body = Ask(1, Bytes().Dword(1).Text(""));
    ASSERT_TRUE(body);
    reply.WriteBytes(body->data(), static_cast<DWORD>(body->size()));
    reply.Reset();
    DWORD id = 0;
    int count = 0;
    reply >> id >> count;
    std::vector<CDirectoryEntry> entries(static_cast<size_t>(count));
    for (CDirectoryEntry& entry : entries)
        ReadDirectoryEntry(reply, entry);
    // With no bytes left over, the count in the reply agrees with the entries that follow it.
    EXPECT_EQ(reply.GetBytesLeft(), 0u);
    // Entries are looked up by name, so neither their order nor anything else in the program
    // folder matters. A missing name is recorded as a failure and a blank entry returned, which
    // lets the remaining checks run.
    auto find = [&](const std::string& name) {
        for (const CDirectoryEntry& entry : entries)
            if (entry.name == name)
                return entry;
        ADD_FAILURE() << name << " not listed";
        return CDirectoryEntry{};
    };
    CDirectoryEntry points = find("Points");
    // Entries directly below the program folder have depth 0 and an empty folder name; deeper ones
    // name their folder relative to it, without a leading separator.
    EXPECT_EQ(std::tie(points.depth, points.folder, points.folderFlag),
              std::make_tuple(0, std::string(""), 1));
    CDirectoryEntry sub = find("sub");
    EXPECT_EQ(std::tie(sub.depth, sub.folder), std::make_tuple(1, std::string("Points")));
    CDirectoryEntry x = find("x");
    EXPECT_EQ(std::tie(x.depth, x.folder), std::make_tuple(2, std::string("Points\\sub")));

    // A missing folder is answered with a count of 0 and no error text, the same form that a
    // refused path gets.
    EXPECT_EQ(Ask(1, Bytes().Dword(2).Text("Missing")), Bytes().Dword(2).Int(0).Get());
}

TEST_F(FileServerTest, ReadAndWrite) {
    WriteText(Home() / "Points" / "old.txt", "old contents");
    std::vector<BYTE> blob(10000);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (BYTE& byte : blob)
        byte = static_cast<BYTE>(random());

    // A new file: the whole contents, past several blocks, and no temp file left beside it.
    EXPECT_EQ(Ask(4, Bytes().Dword(1).Text("Points\\new.bin").Int(0).Int(0).Data(blob)),
              Bytes().Dword(1).Int(1).Text("Points\\new.bin").Get());
    // Reading the file back through the module checks both directions: the reply repeats the
    // requested name and then carries the data.
    EXPECT_EQ(Ask(3, Bytes().Dword(2).Text("Points\\new.bin")),
              Bytes().Dword(2).Int(1).Text("Points\\new.bin").Data(blob).Get());
    EXPECT_EQ(Tree(Home() / "Points"), (std::set<std::string>{"new.bin", "old.txt"}));

    // No overwrite: the file stays as it was.
    EXPECT_EQ(Ask(4, Bytes().Dword(3).Text("Points\\old.txt").Int(0).Int(0).Data(BytesOf("new"))),
              Bytes().Dword(3).Int(0).Text("File already exists:\r\n" + Full("Points/old.txt")).Get());
    EXPECT_EQ(ReadText(Home() / "Points" / "old.txt"), "old contents");
    // Overwrite with shorter contents leaves no old tail.
    EXPECT_EQ(Ask(4, Bytes().Dword(4).Text("Points\\old.txt").Int(0).Int(1).Data(BytesOf("new"))),
              Bytes().Dword(4).Int(1).Text("Points\\old.txt").Get());
    EXPECT_EQ(ReadText(Home() / "Points" / "old.txt"), "new");
    // Folders are not created by a write.
    EXPECT_EQ(Ask(4, Bytes().Dword(5).Text("Points\\none\\x.txt").Int(0).Int(1).Data(BytesOf("x"))),
              Bytes().Dword(5).Int(0).Text("Unable to open file:\r\n" + Full("Points/none/x.txt")).Get());
    EXPECT_FALSE(std::filesystem::exists(Home() / "Points" / "none"));

    // Reads of a missing file and of a folder.
    EXPECT_EQ(Ask(3, Bytes().Dword(6).Text("Points\\missing.txt")),
              Bytes().Dword(6).Int(0).Text("Cannot find file:\r\n" + Full("Points/missing.txt")).Get());
    // A folder is answered exactly like a missing file, although the path exists.
    EXPECT_EQ(Ask(3, Bytes().Dword(7).Text("Points")),
              Bytes().Dword(7).Int(0).Text("Cannot find file:\r\n" + Full("Points")).Get());
}

TEST_F(FileServerTest, RenameRemoveAndMakeFolder) {
    WriteText(Home() / "Points" / "a.txt", "a");
    WriteText(Home() / "Points" / "b.txt", "b");

    // The success reply carries the old name, not the new one.
    EXPECT_EQ(Ask(5, Bytes().Dword(1).Text("Points\\a.txt").Text("Points\\c.txt")),
              Bytes().Dword(1).Int(1).Text("Points\\a.txt").Get());
    EXPECT_EQ(ReadText(Home() / "Points" / "c.txt"), "a");
    // A move never replaces a file.
    EXPECT_EQ(Ask(5, Bytes().Dword(2).Text("Points\\c.txt").Text("Points\\b.txt")),
              Bytes().Dword(2).Int(0).Text("File already exists:\r\n" + Full("Points/b.txt")).Get());
    EXPECT_EQ(ReadText(Home() / "Points" / "b.txt"), "b");
    // The first rename has already moved a.txt to c.txt, so the source is gone. These requests
    // build on each other and must stay in this order.
    EXPECT_EQ(Ask(5, Bytes().Dword(3).Text("Points\\a.txt").Text("Points\\d.txt")),
              Bytes().Dword(3).Int(0).Text("Cannot find file:\r\n" + Full("Points/a.txt")).Get());

    // Unlike the other operations, a successful removal reports the full path on the server
    // instead of the path as requested.
    EXPECT_EQ(Ask(6, Bytes().Dword(4).Text("Points\\c.txt")),
              Bytes().Dword(4).Int(1).Text(Full("Points/c.txt")).Get());
    EXPECT_FALSE(std::filesystem::exists(Home() / "Points" / "c.txt"));
    EXPECT_EQ(Ask(6, Bytes().Dword(5).Text("Points\\c.txt")),
              Bytes().Dword(5).Int(0).Text("Cannot find file:\r\n" + Full("Points/c.txt")).Get());

    EXPECT_EQ(Ask(7, Bytes().Dword(6).Text("Points\\made")),
              Bytes().Dword(6).Int(1).Text("Points\\made").Get());
    EXPECT_TRUE(std::filesystem::is_directory(Home() / "Points" / "made"));
    // Making a folder that already exists counts as success.
    EXPECT_EQ(Ask(7, Bytes().Dword(7).Text("Points\\made")),
              Bytes().Dword(7).Int(1).Text("Points\\made").Get());
    // Only the last part of the path is made: "x" does not exist, so "y" cannot be made in it.
    EXPECT_EQ(Ask(7, Bytes().Dword(8).Text("Points\\x\\y")),
              Bytes().Dword(8).Int(0).Text("Unable to create folder:\r\n" + Full("Points/x/y")).Get());
    EXPECT_EQ(Ask(7, Bytes().Dword(9).Text("Templates")), Bytes().Dword(9).Int(1).Text("Templates").Get());
}

TEST_F(FileServerTest, MessagesWithoutReply) {
    WriteText(Home() / "Points" / "a.txt", "a");
    // The bodies of these three requests are well formed, so it is the code alone that leaves them
    // without a reply.
    EXPECT_FALSE(Ask(2, Bytes().Dword(1).Text("Points\\a.txt")));
    EXPECT_FALSE(Ask(8, Bytes().Dword(1).Text("Points")));
    EXPECT_FALSE(Ask(9, Bytes().Dword(1).Text("Points")));
    // From the kernel itself.
    EXPECT_FALSE(Ask(3, Bytes().Dword(1).Text("Points\\a.txt"), kKernelModuleType));
    // Short or damaged bodies cost that request only.
    EXPECT_FALSE(Ask(3, {0x01, 0x00}));
    // The body announces 1000 bytes of data and ends there. The check after it shows that the
    // request is dropped before any file is made, not after a partial write.
    EXPECT_FALSE(Ask(4, Bytes().Dword(1).Text("Points\\b.txt").Int(0).Int(1).Dword(1000)));
    EXPECT_FALSE(std::filesystem::exists(Home() / "Points" / "b.txt"));
    // The same module object still answers a good request after the damaged ones.
    EXPECT_TRUE(Ask(3, Bytes().Dword(2).Text("Points\\a.txt")));
}

TEST_F(FileServerTest, HostilePathsAreRefusedAndTouchNothing) {
    WriteText(Home() / "Points" / "a.txt", "a");
    std::filesystem::create_directory_symlink(Outside(), Home() / "Points" / "escape");
    // Taken after the link is made, so that the link belongs to the expected state.
    const std::set<std::string> homeBefore = Tree(Home());
    const struct {
        const char* name;
        // A std::string and not a char pointer, because one case contains a NUL byte. Its length
        // of 17 is given explicitly: 12 characters of "Points\a.txt", the NUL and 4 more. Without
        // the length, the text would end at the NUL and become an ordinary, allowed path.
        std::string path;
    } cases[] = {
        {"parent", "..\\outside\\secret.txt"},
        {"parent after a folder", "Points\\..\\..\\outside\\secret.txt"},
        {"slashes", "../outside/secret.txt"},
        {"absolute", (Outside() / "secret.txt").string()},
        {"network name", "\\\\server\\share\\secret.txt"},
        {"drive", "C:\\outside\\secret.txt"},
        {"drive without separator", "C:secret.txt"},
        {"NUL byte", std::string("Points\\a.txt\0..\\x", 17)},
        {"link leading outside", "Points\\escape\\secret.txt"},
    };
    const DWORD id = 42;
    // Each path goes through all the operations, and a rename is tried with it on either side. The
    // disk is compared once at the end, so any damage by any of the requests shows there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& path = c.path;
        EXPECT_EQ(Ask(1, Bytes().Dword(id).Text(path)), Bytes().Dword(id).Int(0).Get());
        // A refused path comes back just as the peer sent it, without the full server path that
        // ordinary failures name.
        EXPECT_EQ(Ask(3, Bytes().Dword(id).Text(path)),
                  Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n" + path).Get());
        // The overwrite flag is set, so an existing secret.txt is not what stops this write.
        EXPECT_EQ(Ask(4, Bytes().Dword(id).Text(path).Int(0).Int(1).Data(BytesOf("planted"))),
                  Bytes().Dword(id).Int(0).Text("Unable to open file:\r\n" + path).Get());
        EXPECT_EQ(Ask(6, Bytes().Dword(id).Text(path)),
                  Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n" + path).Get());
        EXPECT_EQ(Ask(5, Bytes().Dword(id).Text(path).Text("Points\\moved.txt")),
                  Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n" + path).Get());
        // The source exists and may be moved, so only the target can be the reason for the
        // refusal. The text differs from that of a bad source.
        EXPECT_EQ(Ask(5, Bytes().Dword(id).Text("Points\\a.txt").Text(path)),
                  Bytes().Dword(id).Int(0).Text("Unable to open file:\r\n" + path).Get());
        EXPECT_EQ(Ask(7, Bytes().Dword(id).Text(path)),
                  Bytes().Dword(id).Int(0).Text("Unable to create folder:\r\n" + path).Get());
    }
    EXPECT_EQ(Tree(Outside()), (std::set<std::string>{"secret.txt"}));
    // Tree compares names only, so the contents need a check of their own to show that no write
    // went through.
    EXPECT_EQ(ReadText(Outside() / "secret.txt"), "secret");
    // On a POSIX system "C:secret.txt" is a legal file name. If it were not refused, the write
    // would make such a file inside the program folder, and this comparison would find it.
    EXPECT_EQ(Tree(Home()), homeBefore);
}

TEST_F(FileServerTest, WritesReachOnlyTheConsolesFolders) {
    for (const char* name : {"Config/Server.ini", "TarvexServer", "Data/Events.data",
                             "Log/Server01012026.log", "Points/old.plugin.so"})
        WriteText(Home() / name, "kept");
    // The folders must exist beforehand because a write makes none; otherwise the allowed cases
    // would fail for that reason.
    for (const char* folder :
         {"Points", "Documents/A4", "Templates", "Championship", "pictures", "Data/RestoreBackup"})
        std::filesystem::create_directories(Home() / folder);
    // A link inside a consoles' folder does not open the settings folder.
    std::filesystem::create_directory_symlink(Home() / "Config", Home() / "Points" / "settings");

    // Three of the refused cases probe the edges of the rule: "evil.PLUGIN.SO" that the plug-in
    // ending is matched without regard to case, "Points\settings\Server.ini" that the real place
    // behind a link counts, and "Pointsx" that a folder must match by its whole name and not by
    // its first letters.
    const struct {
        const char* path;
        bool writable;
    } cases[] = {
        {"Points\\scheme.txt", true},
        {"Documents\\A4\\report.tpl", true},
        {"Templates\\import.txt", true},
        {"Championship\\season.xml", true},
        {"pictures\\logo.png", true},
        {"Data\\RestoreBackup\\Events.data", true},
        {"Config\\Server.ini", false},
        {"Config\\New.ini", false},
        {"TarvexServer", false},
        {"Feedhost.plugin.so", false},
        {"Data\\Events.data", false},
        {"Log\\Server01012026.log", false},
        {"Points\\old.plugin.so", false},
        {"Points\\evil.PLUGIN.SO", false},
        {"Points\\settings\\Server.ini", false},
        {"Pointsx\\scheme.txt", false},
    };
    const DWORD id = 42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        std::filesystem::path real = Home() / platform::ToSlashes(path);
        // Must be read before the write, since it decides below whether the old contents or the
        // absence of the file is expected.
        bool existed = std::filesystem::exists(real);
        auto written = Ask(4, Bytes().Dword(id).Text(path).Int(0).Int(1).Data(BytesOf("new")));
        if (c.writable) {
            EXPECT_EQ(written, Bytes().Dword(id).Int(1).Text(path).Get());
            EXPECT_EQ(ReadText(real), "new");
            // The removal reports the full path, hence `real` and not `path`.
            EXPECT_EQ(Ask(6, Bytes().Dword(id).Text(path)),
                      Bytes().Dword(id).Int(1).Text(real.string()).Get());
            continue;
        }
        // The text tells a refusal from an ordinary failure. "Pointsx" does not exist, so a write
        // there would fail anyway, but then the reply would name the full path; the bare request
        // path shows that the place itself was refused.
        EXPECT_EQ(written, Bytes().Dword(id).Int(0).Text("Unable to open file:\r\n" + path).Get());
        EXPECT_EQ(Ask(6, Bytes().Dword(id).Text(path)),
                  Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n" + path).Get());
        // The target is allowed, so the source decides: moving a file away counts as removing it.
        EXPECT_EQ(Ask(5, Bytes().Dword(id).Text(path).Text("Points\\moved")),
                  Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n" + path).Get());
        if (existed) {
            // By now a write, a removal and a rename have been tried on the file, so this covers
            // all three.
            EXPECT_EQ(ReadText(real), "kept");
            // Reading stays allowed everywhere below the program folder (backups read it all).
            EXPECT_EQ(Ask(3, Bytes().Dword(id).Text(path)),
                      Bytes().Dword(id).Int(1).Text(path).Data(BytesOf("kept")).Get());
        } else {
            EXPECT_FALSE(std::filesystem::exists(real));
        }
    }
    // "Config" exists in this test, so a missing parent folder cannot be what makes the request
    // fail.
    EXPECT_EQ(Ask(7, Bytes().Dword(id).Text("Config\\Sub")),
              Bytes().Dword(id).Int(0).Text("Unable to create folder:\r\nConfig\\Sub").Get());
    EXPECT_EQ(Ask(7, Bytes().Dword(id).Text("Data\\RestoreBackup")),
              Bytes().Dword(id).Int(1).Text("Data\\RestoreBackup").Get());
}

// ---- Between two modules of one kernel ----------------------------------------------------------

class FileServiceRoundTripTest : public ServiceEnvironment {};

TEST_F(FileServiceRoundTripTest, WriteReadAndListThroughTheKernel) {
    MakeKernel(kProgramTypeServer);
    m_kernel->RegisterModule(FileServerModuleInformation());
    m_kernel->RegisterModule(ServiceInformation<kClient>());
    StartAll(2);

    // 70000 bytes is more than a 16-bit length can hold (65535).
    std::vector<BYTE> blob(70000);
    std::mt19937 random(11);
    for (BYTE& byte : blob)
        byte = static_cast<BYTE>(random());
    RecordingReceiver receiver;
    RunOn(kClient, [&](ServiceModule& module) {
        module.DirectoryMake("Points", &receiver);  // answered, but to no receiver
        module.FileWrite("Points\\blob.bin", &receiver, 0, 0, &blob);
        module.FileRead("Points\\blob.bin", &receiver);
        module.FileGetDirectory("Points", &receiver);
        module.FileRemove("Points\\blob.bin", &receiver);
        module.FileRead("Points\\blob.bin", &receiver);
    });
    // Six requests lead to four calls: making the folder and removing the file report nothing to
    // the receiver.
    ASSERT_TRUE(receiver.WaitForCount(4));
    auto calls = receiver.Calls();
    // The count must be exact: it guards the indexing below and would reveal an unexpected extra
    // call.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, "write");
    EXPECT_EQ(calls[0].ok, 1);
    EXPECT_EQ(calls[0].text, "Points\\blob.bin");
    EXPECT_EQ(calls[1].kind, "read");
    EXPECT_EQ(calls[1].ok, 1);
    EXPECT_TRUE(calls[1].data == blob);
    EXPECT_EQ(calls[2].kind, "directory");
    // A single entry also shows that the write left no temp file behind.
    ASSERT_EQ(calls[2].entries.size(), 1u);
    EXPECT_EQ(calls[2].entries[0].name, "blob.bin");
    EXPECT_EQ(calls[2].entries[0].folder, "Points");
    EXPECT_EQ(calls[2].entries[0].size, 70000u);
    EXPECT_EQ(calls[3].kind, "read");
    // The removal itself is not reported, so this failed read is the proof that it took place. It
    // also relies on the requests being carried out in the order they were sent.
    EXPECT_EQ(calls[3].ok, 0);
    EXPECT_EQ(calls[3].text, "Cannot find file:\r\n" + m_package.GetProgramFolder() + "Points/blob.bin");
    Shutdown();
}

// ---- Between a console and a server in two processes --------------------------------------------

class ConsolePackage : public kerneltest::TestPackage {
public:
    // The port is known only after the host process has printed it, so it cannot be fixed in a
    // constructor as the host's own package does.
    void SetPort(DWORD port) { m_port = port; }
};

// This process is a console; the file server runs in a server process (FileServerHost).
class FileServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the whole process, so it is emptied before and after each test
        // to keep out the actions of other tests.
        ServiceRegistry::Get().Reset();
        ASSERT_TRUE(m_host.Start(FILE_SERVER_HOST, {"--home", (m_folder.Path() / "server").string()}));
        // The lines are awaited in the order in which the host prints them. What follows "PORT "
        // is the port number in decimal.
        std::optional<std::string> port = m_host.WaitForLine("PORT ");
        ASSERT_TRUE(port);
        ASSERT_TRUE(m_host.WaitForLine("READY"));
        // The console gets a program folder of its own beside the server's, so a file found below
        // "server" can only have been put there by the server process.
        platform::ProgramFolder::Set(m_folder.Path() / "console");
        m_package.SetPort(static_cast<DWORD>(std::stoul(*port)));
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        // The factory returns no services, so unlike the host this kernel has no listener; the
        // test opens the connection from this side.
        m_kernel = std::make_unique<CKernelThread>(&m_callback, kProgramTypeConsole, 0,
                                                   [](CKernelThread&, DWORD) { return CKernelServices{}; });
        m_kernel->RegisterModule(ServiceInformation<kClient>());
        m_kernel->StartAllModules();
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized));
    }
    void TearDown() override {
        // SetUp may have stopped at a failed assertion before the kernel was made; the host is
        // still stopped below in that case.
        if (m_kernel) {
            m_kernel->RequestShutdown();
            EXPECT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, 1, true));
            m_kernel.reset();
        }
        // Status 0 means that the host saw all its modules stop; it ends with 1 when that report
        // does not come.
        EXPECT_EQ(m_host.Stop(std::chrono::seconds(20)), 0);
        CPackage::SetProgramPackage(nullptr);
        ServiceRegistry::Get().Reset();
    }
    // The message carries only a slot number; the action itself waits in the registry until the
    // module `type` runs it. The function returns when the action has finished, not when the
    // answers to its requests have arrived, so tests wait on their receiver separately.
    void RunOn(WORD type, std::function<void(ServiceModule&)> action) {
        int slot = ServiceRegistry::Get().AddAction(std::move(action));
        auto message = std::make_unique<CMessage>(kRun, type, 0, 0);
        message->SetSpecial(kTestSource, m_package.GetProcessId(), kerneltest::kLocalAddress, 0, 0, 0);
        *message << slot;
        m_kernel->PushMessage(std::move(message));
        std::optional<std::string> error = ServiceRegistry::Get().WaitForAction(slot);
        // No value means that the action never ran, an empty text that it ran without error. A
        // fatal failure here leaves only RunOn, and the calling test goes on.
        ASSERT_TRUE(error.has_value()) << "the module did not run the action";
        ASSERT_EQ(*error, "");
    }

    // Members are destroyed in reverse order, so the folder goes last, after the host process and
    // the kernel that work in it.
    TempFolder m_folder;
    TestHostProcess m_host;
    ConsolePackage m_package;
    kerneltest::TestCallback m_callback;
    // Declared last so that it is destroyed first: the kernel holds a pointer to m_callback.
    std::unique_ptr<CKernelThread> m_kernel;
};

TEST_F(FileServiceProcessTest, TheConsolesFilesTravelByteForByte) {
    m_kernel->OpenConnection(kerneltest::kLocalAddress);
    // The requests below need the server, so the test waits here until its configuration has
    // arrived over the new connection.
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeServerConfiguration));

    std::vector<BYTE> blob(300000);
    std::mt19937 random(13);
    for (BYTE& byte : blob)
        byte = static_cast<BYTE>(random());
    RecordingReceiver receiver;
    RunOn(kClient, [&](ServiceModule& module) {
        module.DirectoryMake("Points", &receiver);
        module.FileWrite("Points\\blob.bin", &receiver, 0, 0, &blob);
        // The same write again with the overwrite flag still 0: it must fail precisely because the
        // first one succeeded.
        module.FileWrite("Points\\blob.bin", &receiver, 0, 0, &blob);
        module.FileRead("Points\\blob.bin", &receiver);
        module.FileGetDirectory("Points", &receiver);
        module.FileRead("..\\outside.txt", &receiver);
    });
    // Five calls from six requests, as making the folder is not reported to the receiver.
    ASSERT_TRUE(receiver.WaitForCount(5));
    auto calls = receiver.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, "write");
    EXPECT_EQ(calls[0].ok, 1);
    EXPECT_EQ(calls[1].kind, "write");
    EXPECT_EQ(calls[1].ok, 0);
    // The path lies in the server's folder and not in the console's, which shows which process did
    // the work.
    EXPECT_EQ(calls[1].text,
              "File already exists:\r\n" + (m_folder.Path() / "server" / "Points" / "blob.bin").string());
    EXPECT_EQ(calls[2].kind, "read");
    EXPECT_EQ(calls[2].ok, 1);
    EXPECT_TRUE(calls[2].data == blob);
    EXPECT_EQ(calls[3].kind, "directory");
    ASSERT_EQ(calls[3].entries.size(), 1u);
    EXPECT_EQ(calls[3].entries[0].size, blob.size());
    EXPECT_EQ(calls[4].kind, "read");
    EXPECT_EQ(calls[4].ok, 0);
    // The refused path returns as it was sent, in contrast to the full path in the failed write
    // above.
    EXPECT_EQ(calls[4].text, "Cannot find file:\r\n..\\outside.txt");
    // The file on the server's disk holds the very bytes.
    std::string stored = ReadText(m_folder.Path() / "server" / "Points" / "blob.bin");
    // The form with four iterators also compares the lengths. The cast is needed where char is
    // signed: a stored byte 0xFF would otherwise compare as -1 against 255.
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), blob.begin(), blob.end(),
                           [](char a, BYTE b) { return static_cast<BYTE>(a) == b; }));
}

}  // namespace file_server_test
