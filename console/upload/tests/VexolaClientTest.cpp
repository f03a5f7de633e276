// The service's reply parser on its own, and the web client against the fake service: login
// accepted, refused or answered by a web page, the forms of the requests, the notices the owner
// hears, and a results package that the service decodes with its own decoder.
#include "console/upload/model/VexolaWebClient.h"

#include <string>

#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/model/Uploadblock.h"
#include "console/upload/tests/FakeServiceSupport.h"

namespace webclient_test {

using servicetest::FakeService;
using servicetest::PumpUntil;
using servicetest::Recorder;

TEST(VexolaDataParserTest, RepliesReadAsSectionsOfKeysAndValues) {
    struct Case {
        const char* reply;
        const char* section;
        const char* key;
        const char* expected;  // null: missing
    };
    const Case cases[] = {
        {"[General]\nLoggedIn=1\n", "General", "LoggedIn", "1"},
        {"[General]\nLoggedIn=1", "General", "LoggedIn", nullptr},
        {"a=b=c\n", "", "a", "b=c"},
        {"key = value\n", "", "key ", " value"},
        {"[General]\r\nFail\rure=x\ry\r\n", "General", "Failure", "xy"},
        {"[abc\nk=v\n", "ab", "k", "v"},
        {"[\nk=v\n", "", "k", "v"},
        {"[S]\nk=1\nk=2\n[T]\nk=3\n", "S", "k", "2"},
        {"[S]\nk=1\nk=2\n[T]\nk=3\n", "T", "k", "3"},
        {"<html><body>\n[General]\nLoggedIn=1\n", "General", "LoggedIn", nullptr},
        {"[General]\nLoggedIn=1\n<HTML>\nFailure=x\n", "General", "LoggedIn", "1"},
        {"[General]\nLoggedIn=1\n<HTML>\nFailure=x\n", "General", "Failure", nullptr},
        {"<Html>\n[General]\nLoggedIn=1\n", "General", "LoggedIn", "1"},
        {"[General]\nempty=\n", "General", "empty", ""},
        {"no equals sign\n", "", "no equals sign", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.reply);
        CVexolaDataParser parser;
        parser.Load(row.reply);
        const CVexolaDataParser::Item* item = parser.FindItem(row.section, row.key);
        if (row.expected == nullptr) {
            EXPECT_EQ(item, nullptr);
            EXPECT_EQ(parser.ReadString(row.section, row.key, "default"), "default");
        } else {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->second, row.expected);
        }
    }
    CVexolaDataParser parser;
    parser.Load("[N]\na=12abc\nb=abc\nc=  -7\nd=99999999999\ne=\n");
    EXPECT_EQ(parser.ReadInt("N", "a", -1), 12);
    EXPECT_EQ(parser.ReadInt("N", "b", -1), 0);
    EXPECT_EQ(parser.ReadInt("N", "c", -1), -7);
    EXPECT_EQ(parser.ReadInt("N", "d", -1), INT_MAX);
    EXPECT_EQ(parser.ReadInt("N", "e", -1), 0) << "present but empty is not missing";
    EXPECT_EQ(parser.ReadInt("N", "f", -1), -1);
    // A second reply adds to the first; Clear empties.
    parser.Load("[N]\na=5\n");
    EXPECT_EQ(parser.ReadInt("N", "a", -1), 5);
    EXPECT_EQ(parser.ReadString("N", "b", "x"), "abc");
    parser.Clear();
    EXPECT_TRUE(parser.IsEmpty());
    parser.Load(nullptr);
    EXPECT_TRUE(parser.IsEmpty());
    // A line beyond the limit is skipped whole, the next one read.
    parser.Load(("[N]\nlong=" + std::string(CVexolaDataParser::kMaxLineBytes, 'x') + "\nshort=1\n").c_str());
    EXPECT_EQ(parser.FindItem("N", "long"), nullptr);
    EXPECT_EQ(parser.ReadInt("N", "short", -1), 1);
}

TEST(VexolaWebClientTest, PathsGoBehindTheBaseAddressUnlessTheyNameTheirOwn) {
    CVexolaService service = CVexolaService::FromSettings([](const std::string& key) {
        return key == CVexolaService::kAddressKey ? std::string("https://service.example") : std::string();
    });
    EXPECT_EQ(service.address, "https://service.example/");
    EXPECT_EQ(service.registerAddress, CVexolaService::kDefaultRegister);
    EXPECT_EQ(CVexolaService().address.rfind("https://", 0), 0u);
    CVexolaWebClient client(nullptr, service);
    EXPECT_EQ(client.MakeUrl("upload/uploadProgress2.jsp"),
              "https://service.example/upload/uploadProgress2.jsp");
    EXPECT_EQ(client.MakeUrl("http://live.example:80/liveresult/livelogin.jsp"),
              "http://live.example:80/liveresult/livelogin.jsp");
    EXPECT_EQ(client.MakeUrl("go?to=http://elsewhere/"), "go?to=http://elsewhere/");
}

// An owner that reads the client's answers inside its completion, as the wizard's pages do.
struct Owner : Recorder {
    CVexolaWebClient* client = nullptr;
    std::uint32_t loggedIn = 99;
    std::string failure;
    void OnDownloadComplete(bool ok) override {
        loggedIn = client->IsLoggedIn();
        failure = client->GetFailure();
        Recorder::OnDownloadComplete(ok);
    }
};

class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_TRUE(m_service.IsRunning()) << "the fake service did not start";
        m_settings.address = m_service.Https();
        m_settings.trustedAuthority = m_service.Authority();
    }

    FakeService m_service;
    CVexolaService m_settings;
};

TEST_F(WebClientTest, ALoginIsAcceptedRefusedOrAnsweredByAWebPage) {
    struct Case {
        const char* name;
        const char* password;
        bool success;
        std::uint32_t loggedIn;
        const char* failure;
    };
    const Case cases[] = {
        {"club", "s3cret pass/~", true, 1, ""},
        {"club", "wrong", true, 0, "NOTANORGANIZATION"},
        {"webpage", "x", true, 0, ""},
        {"club", "s3cret pass/~", true, 1, ""},
    };
    Owner owner;
    CVexolaWebClient client(&owner, m_settings);
    owner.client = &client;
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + "/" + row.password);
        const int before = owner.completions;
        ASSERT_TRUE(client.Login(row.name, row.password));
        ASSERT_TRUE(PumpUntil([&] { return owner.completions > before; }));
        EXPECT_EQ(owner.success, row.success);
        EXPECT_EQ(owner.loggedIn, row.loggedIn);
        EXPECT_EQ(owner.failure, row.failure);
    }
    const std::vector<QJsonObject> seen = m_service.Requests("/upload/login.jsp");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0]["method"].toString(), "POST");
    EXPECT_EQ(seen[0]["query"].toString(), "acp=1252");
    EXPECT_EQ(seen[0]["body"].toString(), "loginName=club&loginPass=s3cret%20pass%2F%7E");
    EXPECT_TRUE(seen[0]["tls"].toBool());
    // Only the statuses the owners act on reach them.
    for (int status : owner.statuses)
        EXPECT_TRUE(status == 1 || status == 2 || status == 4 || status == 11 || status == 100) << status;

    // A failed exchange reads nothing: the accepted login before it is gone.
    const int before = owner.completions;
    ASSERT_EQ(client.Request("missing", nullptr, 1), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return owner.completions > before; }));
    EXPECT_FALSE(owner.success);
    EXPECT_EQ(client.IsLoggedIn(), 0u);
    EXPECT_FALSE(owner.Has(DownloadStatus::kFailed));

    // A service that cannot be reached at all.
    CVexolaService nowhere;
    nowhere.address = "http://127.0.0.1:1/";
    Owner lost;
    CVexolaWebClient unreachable(&lost, nowhere);
    lost.client = &unreachable;
    ASSERT_TRUE(unreachable.Login("club", "x"));
    ASSERT_TRUE(PumpUntil([&] { return lost.completions == 1; }));
    EXPECT_FALSE(lost.success);
    EXPECT_EQ(lost.loggedIn, 0u);
}

TEST_F(WebClientTest, EventsEntriesAndAPackageReachTheServiceAsItReadsThem) {
    Recorder owner;
    CVexolaWebClient client(&owner, m_settings);
    auto exchange = [&](const std::function<HRESULT()>& request) {
        const int before = owner.completions;
        EXPECT_EQ(request(), S_OK);
        EXPECT_TRUE(PumpUntil([&] { return owner.completions > before; }));
        return owner.success;
    };
    EXPECT_TRUE(exchange([&] { return client.GetEvents(); }));
    EXPECT_TRUE(exchange([&] { return client.GetEntries(static_cast<int>(0x80000001u)); }));
    const std::vector<QJsonObject> events = m_service.Requests("/tracksevents.jsp");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["body"].toString(), "GetEvents=Please");
    EXPECT_EQ(events[1]["body"].toString(), "GetEntries=Please&EventID=-2147483647");
    EXPECT_EQ(client.ReadString("Echo", "Method"), "POST");

    CUploadblock block;
    block.OpenTable(1, 1);
    block.AddColumn(3, "Name");
    block << "Race 1/2 ~ \xE9";
    const CUploadCipher cipher;
    block.PrepareData(cipher);
    CHttpFormData form;
    form.AddField(VexolaRequest::kUploadData, reinterpret_cast<const char*>(block.GetData()));
    EXPECT_TRUE(exchange([&] { return client.Request("servlet/upload?UploadID=7", &form, 1); }));
    EXPECT_EQ(client.ReadString("Upload", "Received"), "0");
    const std::vector<QJsonObject> uploads = m_service.Requests("/servlet/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["query"].toString(), "UploadID=7");
    EXPECT_EQ(uploads[0]["decoded"].toInt(), 0) << uploads[0]["tree"].toString().toStdString();
    EXPECT_NE(uploads[0]["tree"].toString().toStdString().find("Name = \"Race 1/2 ~ \xC3\xA9\""),
              std::string::npos)
        << uploads[0]["tree"].toString().toStdString();
}

}  // namespace webclient_test
