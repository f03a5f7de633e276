// The module services of the base class: log files, the client side of the remote file service
// and the module side of web pages. The file server and the web server are played by test
// modules of types 1 and 2, so every byte crossing is checked against hand-written bodies.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "kernel/FileServerCallback.h"
#include "kernel/WebServerPage.h"
#include "kernel/tests/ServiceModuleSupport.h"

namespace module_services_test {

using namespace servicetest;

// The tests make their requests from kClient. kOther is a second module that competes with it for
// the same log file.
constexpr WORD kClient = 0x30;
constexpr WORD kOther = 0x31;

// Binary mode keeps each "\r\n" as it is on disk, which the line checks depend on. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LocalDate(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    // strftime returns the number of characters without the closing zero, so the string gets
    // exactly that length; it returns 0, and so an empty string, if the text does not fit in the
    // 32 bytes.
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

// ---- Log files --------------------------------------------------------------------------------

class LogFileTest : public ServiceEnvironment {
protected:
    // The modules are registered but not started, so that a test can still prepare their records,
    // such as the onDestroy hook, before StartAll.
    void SetUp() override {
        ServiceEnvironment::SetUp();
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(ServiceInformation<kClient>());
        m_kernel->RegisterModule(ServiceInformation<kOther>());
    }
    std::filesystem::path LogPath(const std::string& name, const std::string& date) {
        return m_folder.Path() / "Log" / (name + date + ".log");
    }
};

TEST_F(LogFileTest, ARunOfTheModuleAppendsBannersStartEntriesAndStop) {
    // The date is part of the file name. It is taken before the run and again after it, since
    // either may be the one the module used.
    std::string dateBefore = LocalDate("%m%d%Y");
    std::filesystem::create_directories(m_folder.Path() / "Log");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the module opens the file. It must survive as the first line, because the log is
    // opened with 0, which appends.
    std::ofstream(LogPath("Tester", dateBefore), std::ios::binary) << "earlier run\r\n";

    // The hook closes the log while the module is being destroyed. That close writes the "stopped"
    // line and the final banner, so it has to be set before the start.
    Record(kClient)->onDestroy = [](ServiceModule& module) { module.CloseLog("Tester"); };
    StartAll(2);
    RunOn(kClient, [](ServiceModule& module) {
        EXPECT_EQ(module.OpenLog("Tester", 0), 1);
        // The second argument decides whether the time of day is put before the text: 1 adds it, 0
        // writes the text alone.
        module.WriteLog("with time", 1);
        module.WriteLog("without time", 0);
    });
    // The text may be read only after the shutdown, because the closing lines are written when the
    // module goes.
    Shutdown();
    std::string dateAfter = LocalDate("%m%d%Y");

    std::filesystem::path path = LogPath("Tester", dateBefore);
    if (!std::filesystem::exists(path))
        path = LogPath("Tester", dateAfter);  // the test ran across midnight
    std::string text = ReadText(path);
    // "Tester" has six characters, so the eight digits of the date begin at index 6. Month, day
    // and year are then cut out as 2, 2 and 4 digits and joined with dashes for the banner.
    std::string date = path.filename().string().substr(6, 8);
    std::string banner = "============================ " + date.substr(0, 2) + "-" + date.substr(2, 2) + "-" +
                         date.substr(4) + " ============================";
    // Lines as written, with "HH:MM:SS - " where a time of day stands.
    const std::vector<std::string> expected = {
        "earlier run",
        banner,
        "HH:MM:SS - Tester started (v3.0 build 563)",
        "HH:MM:SS - with time",
        "without time",
        "HH:MM:SS - Tester stopped.",
        banner,
        "",
        "",
    };
    std::vector<std::string> lines;
    // Each "\r\n" ends a line, and what follows the last one counts as a line too. A banner
    // followed by two line ends therefore gives the banner and two empty strings, the tail of the
    // expected list.
    for (size_t start = 0;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Equal sizes are required before the loop, which uses one index for both vectors.
    ASSERT_EQ(lines.size(), expected.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The prefix "HH:MM:SS - " is 11 characters long. A shorter line skips the digit checks,
        // which would read past its end, and fails in the comparison below instead.
        if (expected[i].rfind("HH:MM:SS - ", 0) == 0 && line.size() >= 11) {
            for (size_t k : {0, 1, 3, 4, 6, 7})
                EXPECT_TRUE(line[k] >= '0' && line[k] <= '9') << line;
            EXPECT_EQ(line[2], ':');
            EXPECT_EQ(line[5], ':');
            // Once its form is checked, the real time is replaced by the pattern, so that the
            // whole line can be compared without knowing the clock.
            line.replace(0, 8, "HH:MM:SS");
        }
        EXPECT_EQ(line, expected[i]);
    }
}

TEST_F(LogFileTest, AnOpenLogIsHeldTruncateStartsEmptyAndAClosedLogWritesNothing) {
    StartAll(2);
    std::filesystem::path path = LogPath("Shared", LocalDate("%m%d%Y"));
    RunOn(kClient, [](ServiceModule& module) {
        ASSERT_EQ(module.OpenLog("Shared", 0), 1);
        module.WriteLog("first", 0);
    });
    // A second opening fails while the first holds the file, and its truncation wipes nothing.
    RunOn(kOther, [](ServiceModule& module) {
        // The open asks for truncation with 1, yet it must fail before the file is touched:
        // "first" is looked for afterwards. The write that follows has no open log and is dropped
        // without an error.
        EXPECT_EQ(module.OpenLog("Shared", 1), 0);
        module.WriteLog("lost", 0);
    });
    // The first module still has the log open here, so finding "first" also shows that a written
    // line reaches the file without waiting for the close.
    std::string held = ReadText(path);
    EXPECT_NE(held.find("first\r\n"), std::string::npos);
    EXPECT_EQ(held.find("lost"), std::string::npos);

    RunOn(kClient, [](ServiceModule& module) { module.CloseLog("Shared"); });
    RunOn(kOther, [](ServiceModule& module) {
        ASSERT_EQ(module.OpenLog("Shared", 1), 1);
        module.CloseLog("Shared");
        module.WriteLog("after close", 0);
    });
    std::string restarted = ReadText(path);
    // rfind with position 0 can match at the very start only, which makes this a test for the
    // prefix: after truncation the banner is the first thing in the file.
    EXPECT_EQ(restarted.rfind("============================ ", 0), 0u) << restarted;
    EXPECT_EQ(restarted.find("first"), std::string::npos);
    EXPECT_EQ(restarted.find("after close"), std::string::npos);

    // Opening another log closes the earlier file, which another module can then open.
    RunOn(kClient, [](ServiceModule& module) {
        // No CloseLog stands between the two openings. The second one has to release "One" by
        // itself, or the other module's attempt below would return 0.
        ASSERT_EQ(module.OpenLog("One", 0), 1);
        ASSERT_EQ(module.OpenLog("Two", 0), 1);
    });
    RunOn(kOther, [](ServiceModule& module) { EXPECT_EQ(module.OpenLog("One", 0), 1); });
    Shutdown();
}

// ---- Remote files: the client side --------------------------------------------------------------

Bytes Entry(int depth, const std::string& name, const std::string& folder, int folderFlag, DWORD size,
            DWORD time) {
    Bytes bytes;
    // The order of these calls is the order of the fields in a directory reply. Changing it would
    // shift every field that the client reads afterwards.
    bytes.Int(depth).Text(name).Text(folder).Int(folderFlag).Dword(size).Dword(time);
    return bytes;
}

// The id is the first DWORD of a request body, lowest byte first: 01 00 00 00 gives 1. Each byte
// is widened to DWORD before its shift, so a high top byte does not pass through a signed int. The
// body must hold at least four bytes.
DWORD RequestIdOf(const Incoming& in) {
    return static_cast<DWORD>(in.body[0]) | static_cast<DWORD>(in.body[1]) << 8 |
           static_cast<DWORD>(in.body[2]) << 16 | static_cast<DWORD>(in.body[3]) << 24;
}

class ModuleServicesFileTest : public ServiceEnvironment {
protected:
    void SetUp() override {
        ServiceEnvironment::SetUp();
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(ServiceInformation<kFileServerModuleType>("File Server"));
        m_kernel->RegisterModule(ServiceInformation<kClient>());
        StartAll(2);
    }
    // The kernel is shut down before the base class takes its environment apart, so no module is
    // still running on it.
    void TearDown() override {
        Shutdown();
        ServiceEnvironment::TearDown();
    }
    // The responder is replaced under the record's mutex, because the record is shared with the
    // file server module, which runs on another thread than the test.
    void SetResponder(std::function<std::optional<std::vector<BYTE>>(const Incoming&)> responder) {
        auto record = Record(kFileServerModuleType);
        std::lock_guard<std::mutex> lock(record->mutex);
        record->responder = std::move(responder);
    }
};

TEST_F(ModuleServicesFileTest, RequestsCarryTheirCodeIdAndBody) {
    RecordingReceiver receiver;
    std::vector<DWORD> ids;
    RunOn(kClient, [&](ServiceModule& module) {
        // The zero byte and 0xFF show that file data is carried by length and not as text, which
        // would end at the first zero.
        std::vector<BYTE> data{0x00, 0xFF, 0x41};
        ids.push_back(module.FileGetDirectory("Points", &receiver));
        ids.push_back(module.FileRead("Points\\a.txt", &receiver));
        ids.push_back(module.FileWrite("Points\\b.txt", &receiver, 0, 1, &data));
        ids.push_back(module.FileRemove("Points\\c.txt", &receiver));
        // A request without a receiver is still sent and still uses up an id.
        ids.push_back(module.DirectoryMake("Templates", nullptr));
    });
    // One counter serves all five kinds of request. It starts at 0 and rises by one per call, so
    // an id alone is enough to find the receiver of a reply.
    EXPECT_EQ(ids, (std::vector<DWORD>{0, 1, 2, 3, 4}));

    auto record = Record(kFileServerModuleType);
    ASSERT_TRUE(record->WaitForCount(5));
    struct Expected {
        WORD code;
        std::vector<BYTE> body;
    };
    // The id leads each body and the path follows. The write request adds its two flags in the
    // order of the arguments, here 0 and 1, and then the data.
    const Expected expected[] = {
        {1, Bytes().Dword(0).Text("Points")},
        {3, Bytes().Dword(1).Text("Points\\a.txt")},
        {4, Bytes().Dword(2).Text("Points\\b.txt").Int(0).Int(1).Data({0x00, 0xFF, 0x41})},
        {6, Bytes().Dword(3).Text("Points\\c.txt")},
        {7, Bytes().Dword(4).Text("Templates")},
    };
    auto incoming = record->Incomings();
    ASSERT_EQ(incoming.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(incoming[i].code, expected[i].code);
        EXPECT_EQ(incoming[i].body, expected[i].body);
        EXPECT_EQ(incoming[i].sourceType, kClient);
        // The requests are ordinary messages, not synchronous ones: the module goes on at once and
        // hears the result later through its receiver.
        EXPECT_EQ(incoming[i].synchronous, 0u);
    }
}

TEST_F(ModuleServicesFileTest, RepliesReachTheirReceiversOnce) {
    SetResponder([](const Incoming& in) -> std::optional<std::vector<BYTE>> {
        // The id is sent back as it came, since the client has nothing else to match a reply with
        // its request.
        DWORD id = RequestIdOf(in);
        switch (in.code) {
            case 1:
                return Bytes()
                    .Dword(id)
                    .Int(2)
                    .Raw(Entry(0, "sub", "Points", 1, 0, 0x01020304))
                    .Raw(Entry(1, "a.txt", "Points\\sub", 0, 3, 0x89ABCDEF));
            case 3:
                // Id 1 is the read that succeeds. The reads with ids 2 and 6 get the failure
                // reply, which has an error text in place of the path and no data part.
                if (id == 1)
                    return Bytes().Dword(id).Int(1).Text("Points\\a.txt").Data({0x00, 0xFF, 0x0A});
                return Bytes().Dword(id).Int(0).Text("Cannot find file:\r\n/srv/Points/x.txt");
            case 4:
                return Bytes().Dword(id).Int(0).Text("File already exists:\r\n/srv/Points/b.txt");
            // Codes 6 and 7 are answered as well, although a receiver was given and must not be
            // called for them. This shows that the client ignores such replies, not that they are
            // missing.
            case 6:
                return Bytes().Dword(id).Int(1).Text("/srv/Points/c.txt");
            case 7:
                return Bytes().Dword(id).Int(1).Text("Points");
            default:
                return std::nullopt;
        }
    });
    RecordingReceiver receiver;
    RecordingReceiver cancelled;
    RunOn(kClient, [&](ServiceModule& module) {
        module.FileGetDirectory("Points", &receiver);                 // 0
        module.FileRead("Points\\a.txt", &receiver);                  // 1
        module.FileRead("Points\\x.txt", &receiver);                  // 2
        module.FileWrite("Points\\b.txt", &receiver, 0, 0, nullptr);  // 3
        module.FileRemove("Points\\c.txt", &receiver);                // 4: no result
        module.DirectoryMake("Points", &receiver);                    // 5: no result
        module.FileRead("Points\\a.txt", &cancelled);                 // 6
        // The cancel runs in the same call on the module's thread as the request, so the reply to
        // id 6 cannot be processed between the two.
        module.FileCancelRequests(&cancelled);
    });
    // Four calls come from seven requests: ids 0 to 3 report, 4 and 5 have no result, and 6 was
    // cancelled.
    ASSERT_TRUE(receiver.WaitForCount(4));
    // A reply whose id has no receiver (answered already, or never asked) is dropped; the write
    // after it is answered in order, so the dropped replies have been processed by then.
    RunOn(kFileServerModuleType, [](ServiceModule& server) {
        // This is a second reply to id 1, whose receiver was used up by the first. The other
        // message names id 77, which was never given out.
        auto again = std::make_unique<CMessage>(3, kClient, 0, 0);
        std::vector<BYTE> body = Bytes().Dword(1).Int(1).Text("Points\\a.txt").Data({1});
        again->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        server.Send(std::move(again));
        auto unknown = std::make_unique<CMessage>(4, kClient, 0, 0);
        body = Bytes().Dword(77).Int(1).Text("x");
        unknown->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        server.Send(std::move(unknown));
    });
    // This write gets id 7. Its request reaches the server after the two stray replies were sent,
    // so its answer lies behind them in the client's queue.
    RunOn(kClient,
          [&](ServiceModule& module) { module.FileWrite("Points\\b.txt", &receiver, 0, 0, nullptr); });
    ASSERT_TRUE(receiver.WaitForCount(5));

    auto calls = receiver.Calls();
    // The exact size matters: a sixth call would mean that a stray reply, or a reply to the remove
    // or the make request, had reached the receiver.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, "directory");
    EXPECT_EQ(calls[0].requestId, 0u);
    ASSERT_EQ(calls[0].entries.size(), 2u);
    const CDirectoryEntry& folder = calls[0].entries[0];
    EXPECT_EQ(std::tie(folder.depth, folder.name, folder.folder, folder.folderFlag, folder.size, folder.time),
              std::make_tuple(0, std::string("sub"), std::string("Points"), 1, DWORD{0}, DWORD{0x01020304}));
    // The time 0x89ABCDEF has its top bit set, so the field has to be read as an unsigned value to
    // compare equal.
    const CDirectoryEntry& file = calls[0].entries[1];
    EXPECT_EQ(
        std::tie(file.depth, file.name, file.folder, file.folderFlag, file.size, file.time),
        std::make_tuple(1, std::string("a.txt"), std::string("Points\\sub"), 0, DWORD{3}, DWORD{0x89ABCDEF}));

    EXPECT_EQ(calls[1].kind, "read");
    EXPECT_EQ(calls[1].requestId, 1u);
    EXPECT_EQ(calls[1].ok, 1);
    EXPECT_EQ(calls[1].text, "Points\\a.txt");
    EXPECT_EQ(calls[1].data, (std::vector<BYTE>{0x00, 0xFF, 0x0A}));

    EXPECT_EQ(calls[2].kind, "read");
    EXPECT_EQ(calls[2].ok, 0);
    EXPECT_EQ(calls[2].text, "Cannot find file:\r\n/srv/Points/x.txt");
    // The failed reply ends after its text, and the receiver then gets an empty vector.
    EXPECT_TRUE(calls[2].data.empty());

    EXPECT_EQ(calls[3].kind, "write");
    EXPECT_EQ(calls[3].requestId, 3u);
    EXPECT_EQ(calls[3].ok, 0);
    EXPECT_EQ(calls[3].text, "File already exists:\r\n/srv/Points/b.txt");

    EXPECT_EQ(calls[4].kind, "write");
    EXPECT_EQ(calls[4].requestId, 7u);
    // The server answered id 6 before id 7, whose result has arrived, so a reply that could still
    // turn up here later is ruled out.
    EXPECT_TRUE(cancelled.Calls().empty());
}

// ---- Web pages: the module side -----------------------------------------------------------------

using PageHandler = std::function<int(CQRVHttpRequest*, CQRVHttpResponse*)>;

// A page whose behaviour is a function given by the test. The handler's result is passed on: 1
// means the response is complete, 0 that the page will send it later, except for a fallback page.
class TestPage : public CWebServerPage {
public:
    TestPage(CBaseModule* owner, const std::string& path, const std::string& title, BOOL listed,
             PageHandler handler)
        : CWebServerPage(owner), m_handler(std::move(handler)) {
        m_path = path;
        m_title = title;
        m_listed = listed;
    }
    int HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) override {
        return m_handler(request, response);
    }

private:
    PageHandler m_handler;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A list is its count followed by name and value for each pair; an empty list is just the count 0.
// Pairs is a vector, not a map, so order and repeated names survive, which the form tests need.
Bytes& PutPairs(Bytes& bytes, const Pairs& pairs) {
    bytes.Int(static_cast<int>(pairs.size()));
    for (const auto& [name, value] : pairs)
        bytes.Text(name).Text(value);
    return bytes;
}

// A request record and a prepared response record as the web server sends them (code 2).
std::vector<BYTE> RequestBody(DWORD id, int method, const std::string& path, const Pairs& attributes,
                              const Pairs& forms, const Pairs& third, const Pairs& second = {{"k", "v"}}) {
    Bytes bytes;
    // The request record comes first: id, method, path, then the three lists in the order
    // attributes, form fields, third list.
    bytes.Dword(id).Int(method).Text(path);
    PutPairs(bytes, attributes);
    PutPairs(bytes, forms);
    PutPairs(bytes, third);
    // The response record starts with the same id again. The numbers 7 and 8 and the texts "ta" to
    // "td" are arbitrary marks that must come back unchanged; status 0, the empty body and the
    // empty header list are what the page fills in.
    bytes.Dword(id).Int(7).Int(8).Text("ta").Int(0).Text("tb").Text("tc").Text("td").Data({});
    PutPairs(bytes, {});
    PutPairs(bytes, second);
    return bytes;
}

// The response record as the module sends it back (code 3).
std::vector<BYTE> ResponseBody(DWORD id, int status, const std::string& body, const Pairs& headers,
                               const Pairs& second = {{"k", "v"}}) {
    Bytes bytes;
    // Compared with the prepared record, only status, body and headers may differ. All else, the
    // second list included, is returned as it was received.
    bytes.Dword(id).Int(7).Int(8).Text("ta").Int(status).Text("tb").Text("tc").Text("td");
    bytes.Data(std::vector<BYTE>(body.begin(), body.end()));
    PutPairs(bytes, headers);
    PutPairs(bytes, second);
    return bytes;
}

class ModuleServicesWebTest : public ServiceEnvironment {
protected:
    void SetUp() override {
        ServiceEnvironment::SetUp();
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(ServiceInformation<kWebServerModuleType>("Web Server"));
        m_kernel->RegisterModule(ServiceInformation<kClient>());
        StartOne(kClient, 1);
        RunOn(kClient, [this](ServiceModule& module) {
            module.SetWebServerModule("Decoder Manager", "decodermanager", "index.html");
            module.WebServerAddPage(
                std::make_unique<TestPage>(&module, "index.html", "Decoder Manager Home", 0,
                                           [](CQRVHttpRequest*, CQRVHttpResponse* response) {
                                               response->SetStatus(200);
                                               response->SetBody("home");
                                               return 1;
                                           }));
            module.WebServerAddPage(
                std::make_unique<TestPage>(&module, "decoders.html", "Show Decoders", 1,
                                           [](CQRVHttpRequest*, CQRVHttpResponse* response) {
                                               response->SetStatus(200);
                                               response->SetBody("decoders");
                                               response->HeaderSetValue("Content-Type", "text/html");
                                               return 1;
                                           }));
            module.WebServerAddPage(std::make_unique<TestPage>(
                &module, "slow.html", "Slow", 0, [this](CQRVHttpRequest*, CQRVHttpResponse* response) {
                    // The pointer is borrowed: the page keeps it and returns 0, which leaves the
                    // response open until WebServerSendResponse is called with it.
                    m_kept = response;  // module thread
                    return 0;
                }));
        });
        // The web server starts after the pages are there: the module learns of it and registers.
        StartOne(kWebServerModuleType, 2);
        // The registration is awaited here, so it is entry 0 of the record in each test and the
        // responses come after it.
        ASSERT_TRUE(Record(kWebServerModuleType)->WaitForCount(1));
    }
    void TearDown() override {
        Shutdown();
        ServiceEnvironment::TearDown();
    }
    // The web server sends a request message (code 2) to the page module.
    void SendRequest(const std::vector<BYTE>& body) {
        RunOn(kWebServerModuleType, [&](ServiceModule& server) {
            // The message is sent from within the web server module, so the answer goes back to
            // that module and lands in its record.
            auto message = std::make_unique<CMessage>(WebServerMessage::Request, kClient, 0, 0);
            message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
            server.Send(std::move(message));
        });
    }
    CQRVHttpResponse* m_kept = nullptr;  // used on the page module's thread only
};

TEST_F(ModuleServicesWebTest, RegistrationNamesTheListedPages) {
    auto incoming = Record(kWebServerModuleType)->Incomings();
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].code, WebServerMessage::RegisterModule);
    EXPECT_EQ(incoming[0].sourceType, kClient);
    // Three pages were added, but the count is 1: index.html and slow.html were created with
    // listed 0. After the count come path and title of the listed page.
    EXPECT_EQ(incoming[0].body, Bytes()
                                    .Text("Decoder Manager")
                                    .Text("decodermanager")
                                    .Text("index.html")
                                    .Int(1)
                                    .Text("decoders.html")
                                    .Text("Show Decoders")
                                    .Get());
}

TEST_F(ModuleServicesWebTest, RequestsGoToTheirPageTheFallbackPageOr404) {
    struct Case {
        const char* name;
        bool withFallback;
        std::string path;
        int status;
        std::string body;
        Pairs headers;
    };
    const Case cases[] = {
        {"own page", false, "decoders.html", 200, "decoders", {{"Content-Type", "text/html"}}},
        {"home page", false, "index.html", 200, "home", {}},
        {"no page, no fallback", false, "nothing.html", 404, "404 Page not Found", {}},
        {"no page, fallback", true, "nothing.html", 200, "fallback for nothing.html", {}},
        {"own page beside the fallback",
         true,
         "decoders.html",
         200,
         "decoders",
         {{"Content-Type", "text/html"}}},
    };
    auto record = Record(kWebServerModuleType);
    // Each case gets an id of its own, from 101 upwards, so a response left over from another case
    // could not pass for the expected one.
    DWORD id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withFallback) {
            RunOn(kClient, [](ServiceModule& module) {
                // A page whose path is the method name "GET" takes the requests of that method for
                // which no page exists. Its handler sees the path that was asked for, not its own.
                module.WebServerAddPage(std::make_unique<TestPage>(
                    &module, "GET", "", 0, [](CQRVHttpRequest* request, CQRVHttpResponse* response) {
                        response->SetStatus(200);
                        response->SetBody("fallback for " + request->GetPath());
                        return 0;  // counts as complete all the same
                    }));
            });
        }
        size_t before = record->Incomings().size();
        SendRequest(RequestBody(++id, kHttpMethodGet, c.path, {}, {}, {}));
        ASSERT_TRUE(record->WaitForCount(before + 1));
        auto incoming = record->Incomings();
        EXPECT_EQ(incoming.back().code, WebServerMessage::Response);
        EXPECT_EQ(incoming.back().body, ResponseBody(id, c.status, c.body, c.headers));
        // The fallback is removed after the case, so that the next one starts with the fixture's
        // three pages.
        if (c.withFallback)
            RunOn(kClient, [](ServiceModule& module) { module.WebServerRemovePage("GET"); });
    }
}

TEST_F(ModuleServicesWebTest, APendingResponseIsSentOnlyWhenThePageCompletesIt) {
    auto record = Record(kWebServerModuleType);
    SendRequest(RequestBody(50, kHttpMethodGet, "slow.html", {}, {}, {}));
    SendRequest(RequestBody(51, kHttpMethodGet, "decoders.html", {}, {}, {}));
    // Two entries are the registration and the answer to 51. Request 50 was sent first and is
    // handled by then, but its page returned 0, so nothing was sent for it.
    ASSERT_TRUE(record->WaitForCount(2));
    // The later request is answered; the kept one is not, until the page sends it.
    RunOn(kClient, [this](ServiceModule& module) {
        ASSERT_NE(m_kept, nullptr);
        m_kept->SetStatus(200);
        m_kept->SetBody("late");
        module.WebServerSendResponse(m_kept);
        // After sending, the pointer is given up, and nothing here uses the response again.
        m_kept = nullptr;
    });
    ASSERT_TRUE(record->WaitForCount(3));
    auto incoming = record->Incomings();
    // Entry 0 is the registration. Response 51 stands before 50, so an open response does not hold
    // up the ones behind it.
    EXPECT_EQ(incoming[1].body, ResponseBody(51, 200, "decoders", {{"Content-Type", "text/html"}}));
    EXPECT_EQ(incoming[2].body, ResponseBody(50, 200, "late", {}));
}

TEST_F(ModuleServicesWebTest, ThePageSeesTheRequestRecord) {
    // The handler fills this on the module's thread. The test reads it after the response has
    // arrived, and by then the handler has returned.
    struct Seen {
        int method = 0;
        std::string path, id, absentAttribute, name, absentField;
    } seen;
    RunOn(kClient, [&seen](ServiceModule& module) {
        module.WebServerAddPage(std::make_unique<TestPage>(
            &module, "form.html", "Form", 1, [&seen](CQRVHttpRequest* request, CQRVHttpResponse* response) {
                seen.method = request->GetMethod();
                seen.path = request->GetPath();
                seen.id = request->AttributeGetValue("id");
                seen.absentAttribute = request->AttributeGetValue("absent");
                seen.name = request->FormGetValue("name");
                seen.absentField = request->FormGetValue("absent");
                response->SetStatus(301);
                response->HeaderSetValue("location", "/decodermanager/decoders.html");
                return 1;
            }));
    });
    auto record = Record(kWebServerModuleType);
    // The field "name" is posted twice, first plain and then encoded, so one lookup checks both
    // the choice between repeated names and the decoding.
    SendRequest(RequestBody(60, kHttpMethodPost, "form.html", {{"id", "7"}},
                            {{"name", "first"}, {"name", "a+b%2Fc"}}, {{"Host", "localhost"}}));
    ASSERT_TRUE(record->WaitForCount(2));
    EXPECT_EQ(record->Incomings().back().body,
              ResponseBody(60, 301, "", {{"location", "/decodermanager/decoders.html"}}));
    EXPECT_EQ(seen.method, kHttpMethodPost);
    EXPECT_EQ(seen.path, "form.html");
    EXPECT_EQ(seen.id, "7");
    // A missing attribute or field gives an empty string, so a page cannot tell it from one that
    // was sent empty.
    EXPECT_EQ(seen.absentAttribute, "");
    EXPECT_EQ(seen.name, "a b/c");  // the later pair of a name wins
    EXPECT_EQ(seen.absentField, "");
}

// ---- Request and response records ---------------------------------------------------------------

std::unique_ptr<CMessage> MessageOf(const std::vector<BYTE>& body) {
    auto message = std::make_unique<CMessage>(WebServerMessage::Request, kClient, 0, 0);
    message->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    // Writing leaves the position behind the data. This message does not pass through a module's
    // queue, which would rewind it, so it has to be reset before it is read.
    message->Reset();
    return message;
}

TEST(ModuleServicesHttpTest, FormValuesAreDecodedByteByByte) {
    struct Row {
        const char* posted;
        std::string decoded;
    };
    // Hex digits count in either case, and %e9 becomes the single byte E9 with no character set
    // applied. In "a%2" the text ends after one digit, which gives the byte 2. The expected values
    // are std::string, since a plain literal would end at the zero byte.
    const Row rows[] = {
        {"a+b%2Fc", "a b/c"},
        {"%41%42", "AB"},
        {"%e9t%C3", "\xE9t\xC3"},
        {"100%25", "100%"},
        {"a%2", std::string("a\x02")},
        {"%4G!", std::string("\x04!")},  // only the leading hex digit counts; both are taken
        {"%G1", std::string(1, '\0')},   // no digit gives the byte 0
        {"%", std::string(1, '\0')},
        {"plain", "plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.posted);
        auto message = MessageOf(RequestBody(1, kHttpMethodPost, "p", {}, {{"f", row.posted}}, {}));
        // The id is read by the caller: MessageToRequest expects the position to be behind it and
        // continues with the method.
        DWORD id = 0;
        *message >> id;
        CQRVHttpRequest request(id);
        request.MessageToRequest(*message);
        EXPECT_EQ(request.FormGetValue("f"), row.decoded);
    }
}

TEST(ModuleServicesHttpTest, AShortOrMalformedRecordIsRefused) {
    // The first body announces three pairs and holds one. A count must not be believed beyond the
    // end of the record, and a negative one must not be taken for an empty list.
    const std::vector<BYTE> bodies[] = {
        Bytes().Dword(1).Int(1).Text("p").Int(3).Text("a").Text("b"),  // count past the record
        Bytes().Dword(1).Int(1).Text("p").Int(-1),                     // negative count
        Bytes().Dword(1).Int(1),                                       // no path
    };
    for (const auto& body : bodies) {
        auto message = MessageOf(body);
        DWORD id = 0;
        *message >> id;
        CQRVHttpRequest request(id);
        try {
            request.MessageToRequest(*message);
            // Reaching this line means that nothing was thrown, which is the failure the test
            // looks for.
            ADD_FAILURE() << "accepted";
        } catch (CQRVException* e) {
            // The exception is thrown as a pointer, so the handler takes ownership at once and it
            // is freed even if a check fails. The last trace entry names the function that refused
            // the record.
            CQRVExceptionPtr owned(e);
            EXPECT_EQ(owned->GetTrace().back(), "CQRVHttpRequest::MessageToRequest()");
        }
    }
}

TEST(ModuleServicesHttpTest, ResponseRecordCarriesBodyHeadersAndServerValues) {
    auto message = MessageOf(RequestBody(9, kHttpMethodGet, "p", {}, {}, {}, {{"x", "y"}}));
    DWORD id = 0;
    *message >> id;
    // Request and response record lie one after the other in the same message. The request has to
    // be read first and completely, because the response's id is taken from where it stops.
    CQRVHttpRequest request(id);
    request.MessageToRequest(*message);
    *message >> id;
    CQRVHttpResponse response(id);
    response.MessageToResponse(*message);

    const char bytes[] = {'a', '\0', 'b', 'c'};
    response.SetBody("replaced");
    // The array holds four bytes but 3 is passed, so 'c' must not appear. The length overrides the
    // zero byte in the middle, and the earlier body is replaced, not extended.
    response.SetBody(bytes, 3);  // exactly three bytes, the zero byte included
    response.HeaderSetValue("Content-Type", "text/plain");
    // Setting a header again replaces its value: the expected record has one Content-Type pair,
    // with the later text.
    response.HeaderSetValue("Content-Type", "text/html");
    response.SetStatus(200);
    CMessage out(WebServerMessage::Response, kWebServerModuleType, 0, 0);
    response.ResponseToMessage(out);
    std::vector<BYTE> written(out.GetData(), out.GetData() + out.GetDataLength());

    Bytes expected;
    expected.Dword(9).Int(7).Int(8).Text("ta").Int(200).Text("tb").Text("tc").Text("td").Data({'a', 0, 'b'});
    PutPairs(expected, {{"Content-Type", "text/html"}});
    // The list with "x" came in with the prepared response and goes back after the headers, though
    // nothing here has touched it.
    PutPairs(expected, {{"x", "y"}});
    EXPECT_EQ(written, expected.Get());
}

TEST(ModuleServicesHttpTest, HtmlEscapeLeavesNoMarkup) {
    // The five characters <, >, &, the double and the single quote are replaced, so the result can
    // stand in text or in a quoted attribute. The & of an entity just written must not be escaped
    // again: "<" gives "&lt;", not "&amp;lt;".
    EXPECT_EQ(HtmlEscape("<a href=\"x\">R&D's</a>"), "&lt;a href=&quot;x&quot;&gt;R&amp;D&#39;s&lt;/a&gt;");
}

}  // namespace module_services_test
