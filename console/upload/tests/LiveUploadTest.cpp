// The live upload worker: the order its queue posts pages in, and the worker against the fake
// online service (login fields, gzip posts under the run's upload id, one post per second, a new
// run's login, refused logins, an HTTP error); the window's decisions on a feed of our own TCP
// output (the "Vexola" site only, a restarted feed server, a lost service), its reading of the
// service's address and of the transfer rate.
#include "console/upload/model/LiveUpload.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "common/XmlDocument.h"
#include "console/upload/model/LiveUploadControl.h"
#include "console/upload/tests/FakeServiceSupport.h"
#include "feed/FeedPacket.h"
#include "feed/OutputPage.h"
#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "feed/RDSTCPIPServer.h"
#include "kernel/KXBuffer.h"
#include "platform/Socket.h"

namespace liveupload_test {

using servicetest::FakeService;
using servicetest::PumpUntil;

// The queued reports need an event loop on the test's thread.
void TestApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "console_liveupload_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

TEST(LiveUploadQueueTest, PagesAgeUntilTheyArePostedAndTiesGoInNameOrder) {
    const struct {
        const char* what;
        std::vector<std::string> queued;  // pushed once, with their table priorities
        std::string repushed;             // pushed again before every pop
        std::vector<std::string> posted;
    } cases[] = {
        {"schedule.rds after five posts of current.rds",
         {"schedule.rds"},
         "current.rds",
         {"current.rds", "current.rds", "current.rds", "current.rds", "current.rds", "schedule.rds",
          "current.rds"}},
        {"equal priorities in byte order",
         {"schedule.rds", "runinformation.rds", "index.rds", "current.rds", "announcements.rds"},
         "",
         {"current.rds", "runinformation.rds", "announcements.rds", "index.rds", "schedule.rds", ""}},
    };
    for (const auto& c : cases) {
        CLiveUpload worker;
        for (const std::string& name : c.queued)
            worker.PushData(name, name, CLiveUpload::PagePriority(name));
        std::vector<std::string> posted;
        for (std::size_t i = 0; i < c.posted.size(); ++i) {
            if (!c.repushed.empty())
                worker.PushData(c.repushed, c.repushed, CLiveUpload::PagePriority(c.repushed));
            posted.push_back(worker.PopData());
        }
        EXPECT_EQ(posted, c.posted) << c.what;
    }

    // Equal priorities from the start: the walk's ageing leaves them in name order.
    CLiveUpload worker;
    for (const char* name : {"schedule.rds", "index.rds", "announcements.rds"})
        worker.PushData(name, name, 1);
    EXPECT_EQ(worker.PopData(), "announcements.rds");
    EXPECT_EQ(worker.PopData(), "index.rds");
    // A newer text replaces the queued one, which keeps its aged priority.
    worker.PushData("new", "schedule.rds", 1);
    EXPECT_EQ(worker.PopData(), "new");
    EXPECT_EQ(CLiveUpload::PagePriority("pitstops.rds"), 0);
}

// A received feed page with this name and text, as the feed client hands it on.
std::unique_ptr<CRDSInputPage> FeedPage(const std::string& name, const std::string& text, int sequence = 1) {
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = name;
    record.feedDocument = 1;
    record.data.assign(text.begin(), text.end());
    record.data.push_back(0);
    std::vector<BYTE> serialised;
    std::vector<BYTE> escaped;
    DWORD compressed = 0;
    std::vector<std::vector<BYTE>> packets;
    auto page = std::make_unique<CRDSInputPage>(3, 1);
    EXPECT_TRUE(SerialisePageRecord(record, serialised));
    EXPECT_TRUE(MakeEscapedPayload(serialised, escaped, compressed));
    EXPECT_TRUE(CutPackets(MakePageIdBits(1, 3, 1), static_cast<BYTE>(sequence), 1, escaped,
                           kFeedReaderPacketSize, packets));
    for (const std::vector<BYTE>& bytes : packets) {
        SFeedPacket packet;
        EXPECT_TRUE(CheckFeedPacket(bytes.data(), kFeedReaderPacketSize, packet));
        page->AddPacket(packet.header.packetNumber, packet.header.pageSequence, packet.last, packet.payload,
                        packet.payloadLength, packet.pageVersion);
    }
    EXPECT_EQ(page->GetFileName(), name);
    return page;
}

std::string CurrentPage(const std::string& runId) {
    return "<rds version=\"1\"><html><h1><rds_label type=\"runname\">Final</rds_label></h1>"
           "<rds_label type=\"trackname\">Ring &amp; Park</rds_label>"
           "<rds_label type=\"eventname\">Cup</rds_label><rds_label type=\"runtype\">R</rds_label>"
           "<rds_label type=\"runid\">" +
           runId + "</rds_label><p>run " + runId + "</p></html></rds>";
}

// Keeps what the worker reported.
struct Reports : CLiveUploadObserver {
    void OnLiveUploadConnected() override { ++connected; }
    void OnLiveUploadConnectionLost() override { ++lost; }
    void OnLiveUploadLog(const std::string& text, int severity) override {
        logs.push_back(std::to_string(severity) + " " + text);
    }
    void OnLiveUploadDataTransferred(std::uint32_t bytes) override { sent = bytes; }
    bool Logged(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
    int connected = 0;
    int lost = 0;
    std::uint32_t sent = 0;
    std::vector<std::string> logs;
};

class LiveUploadServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_service.IsRunning());
    }
    // A worker on the fake service's HTTP port for this account, started.
    std::unique_ptr<CLiveUpload> MakeWorker(Reports& reports, const std::string& user,
                                            const std::string& password) {
        auto worker = std::make_unique<CLiveUpload>();
        worker->Attach(&reports);
        const std::optional<LiveUploadAddress> address = LiveUploadAddress::Parse(m_service.Http());
        EXPECT_TRUE(address.has_value());
        LiveUploadSettings settings = worker->GetSettings();
        settings.username = user;
        settings.password = password;
        settings.host = address->host;
        settings.port = address->port;
        settings.scheme = address->scheme;
        settings.enabled = 1;
        worker->SetSettings(settings);
        EXPECT_TRUE(worker->IsRunning());
        return worker;
    }
    std::vector<QJsonObject> Posts() const { return m_service.Requests("/servlet/liveupload"); }

    FakeService m_service;
};

TEST_F(LiveUploadServiceTest, PagesGoUnderTheRunsUploadIdOncePerSecond) {
    Reports reports;
    std::unique_ptr<CLiveUpload> worker = MakeWorker(reports, "club", "s3cret pass/~");
    // Queued before the login is answered; a page of another name is never queued.
    const std::unique_ptr<CRDSInputPage> schedule = FeedPage("schedule.rds", "<rds><p>schedule</p></rds>");
    worker->OnPageUpdated(schedule.get(), "");
    worker->OnPageUpdated(FeedPage("pitstops.rds", "<rds><p>pits</p></rds>").get(), "");
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("7")).get(), "");
    EXPECT_TRUE(worker->IsLoginPending());
    // A second update while the login is pending logs in no second time.
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("7") + " ", 2).get(), "");
    ASSERT_TRUE(PumpUntil([&] { return reports.connected == 1 && Posts().size() >= 2; }));

    const std::vector<QJsonObject> logins = m_service.Requests("/liveresult/livelogin.jsp");
    ASSERT_EQ(logins.size(), 1u);
    const QJsonObject fields = logins[0].value("fields").toObject();
    EXPECT_EQ(fields.value("username").toString(), "club");
    EXPECT_EQ(fields.value("password").toString(), "s3cret pass/~");
    EXPECT_EQ(fields.value("trackname").toString(), "Ring & Park");
    EXPECT_EQ(fields.value("eventname").toString(), "Cup");
    EXPECT_EQ(fields.value("runname").toString(), "Final");
    EXPECT_EQ(fields.value("runtype").toString(), "R");
    EXPECT_EQ(fields.value("runid").toString(), "7");
    EXPECT_EQ(worker->GetUploadId(), "U1-7");
    EXPECT_TRUE(reports.Logged("3 Connecting to 127.0.0.1"));
    EXPECT_TRUE(reports.Logged("4 Connected to 127.0.0.1"));
    for (const std::string& line : reports.logs)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    std::vector<QJsonObject> posts = Posts();
    // Nothing ages before the login: the current page goes first, the schedule after it.
    EXPECT_NE(posts[0].value("page").toString().indexOf("<rds version=\"1\" uploadid=\"U1-7\">"), -1)
        << posts[0].value("page").toString().toStdString();
    EXPECT_EQ(posts[1].value("page").toString().toStdString(),
              "<rds uploadid=\"U1-7\"><p>schedule</p></rds>");
    for (const QJsonObject& post : posts) {
        EXPECT_EQ(post.value("method").toString(), "POST");
        EXPECT_EQ(post.value("contentType").toString(), "application\\gzip");
        EXPECT_EQ(post.value("userAgent").toString(), "Tarvex/ 3.0");
        EXPECT_EQ(post.value("uploadid").toString(), "U1-7");
    }
    EXPECT_GE(posts[1].value("time").toDouble() - posts[0].value("time").toDouble(), 0.95)
        << "at most one post per second";
    // Bytes sent: the compressed pages and the header bytes of every post so far.
    ASSERT_TRUE(PumpUntil([&] { return reports.sent != 0; }));
    EXPECT_GE(worker->GetBytesSent(), static_cast<std::uint32_t>(posts[0].value("compressedLength").toInt()) +
                                          CLiveUpload::kHeaderBytes);

    // The same run logs in no second time; a new run does, and its pages carry the new id only.
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("7") + "  ", 3).get(), "");
    EXPECT_FALSE(worker->IsLoginPending());
    for (const char* id : {"", "-1", "-"}) {
        worker->OnPageUpdated(FeedPage("current.rds", CurrentPage(id), 4).get(), "");
        EXPECT_FALSE(worker->IsLoginPending()) << id;
    }
    m_service.ClearRequests();
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("8"), 5).get(), "");
    EXPECT_TRUE(worker->GetUploadId().empty()) << "no page goes under the old run's id";
    ASSERT_TRUE(PumpUntil([&] {
        for (const QJsonObject& post : Posts())
            if (post.value("page").toString().contains("run 8"))
                return true;
        return false;
    }));
    EXPECT_EQ(m_service.Requests("/liveresult/livelogin.jsp").size(), 1u);
    EXPECT_EQ(worker->GetUploadId(), "U2-8");
    for (const QJsonObject& post : Posts())
        EXPECT_EQ(post.value("uploadid").toString(), "U2-8");

    // A run that begins while the last one logs in logs in after it, and no page goes under the
    // older run's id.
    m_service.ClearRequests();
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("9"), 6).get(), "");
    EXPECT_TRUE(worker->IsLoginPending());
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("10"), 7).get(), "");
    ASSERT_TRUE(PumpUntil([&] {
        for (const QJsonObject& post : Posts())
            if (post.value("page").toString().contains("run 10"))
                return true;
        return false;
    }));
    std::vector<std::string> runIds;
    for (const QJsonObject& login : m_service.Requests("/liveresult/livelogin.jsp"))
        runIds.push_back(login.value("fields").toObject().value("runid").toString().toStdString());
    EXPECT_EQ(runIds, (std::vector<std::string>{"9", "10"}));
    for (const QJsonObject& post : Posts())
        EXPECT_EQ(post.value("uploadid").toString(), "U4-10");

    // An HTTP error ends the worker and says so.
    m_service.SetLive("status=500\n");
    worker->OnPageUpdated(schedule.get(), "");
    ASSERT_TRUE(PumpUntil([&] { return !worker->IsRunning(); }));
    ASSERT_TRUE(PumpUntil([&] {
        return reports.Logged("1 There was an error while transferring data to 127.0.0.1. Error code 500");
    }));
    EXPECT_EQ(reports.lost, 0);
}

// Switched on while no run is active: the feed's pages show "-" for the run; nothing logs in and
// nothing goes out until a run is active. Its first current page logs in at once, whether the run
// is timed yet or still waits for its green flag, and then the pages go under that run's id
// alone, those queued before the login included.
TEST_F(LiveUploadServiceTest, TheFirstLoginComesWithTheFirstCurrentPageOfAnActiveRun) {
    struct Case {
        const char* name;
        // The run's state as the current page shows it.
        const char* flag;
        const char* raceTime;
        const char* laps;
    };
    const Case cases[] = {
        {"active, before the green flag", "-", "0:00", "0"},
        {"timed", "Green", "0:59.840", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.ClearRequests();
        Reports reports;
        std::unique_ptr<CLiveUpload> worker = MakeWorker(reports, "club", "s3cret pass/~");
        worker->SetPostInterval(100);
        std::string noRun = "<rds version=\"1\"><html>";
        for (const char* label : {"trackname", "eventname", "runname", "runtype", "runid"})
            noRun += std::string("<rds_label type=\"") + label + "\">-</rds_label>";
        noRun += "<p>no run</p></html></rds>";
        int sequence = 1;
        for (const char* name : {"current.rds", "runinformation.rds", "announcements.rds", "schedule.rds"}) {
            worker->OnPageUpdated(FeedPage(name, noRun, sequence++).get(), "");
            EXPECT_FALSE(worker->IsLoginPending()) << name;
        }
        EXPECT_TRUE(worker->GetLastRunId().empty());

        std::string current = CurrentPage("7");
        current.insert(current.rfind("</html>"), std::string("<rds_label type=\"flag\">") + c.flag +
                                                     "</rds_label><rds_label type=\"racetime\">" +
                                                     c.raceTime + "</rds_label><rds_label type=\"laps\">" +
                                                     c.laps + "</rds_label>");
        worker->OnPageUpdated(FeedPage("current.rds", current, sequence++).get(), "");
        EXPECT_TRUE(worker->IsLoginPending());
        ASSERT_TRUE(PumpUntil([&] { return Posts().size() >= 4; })) << Posts().size() << " posts";
        const std::vector<QJsonObject> logins = m_service.Requests("/liveresult/livelogin.jsp");
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].value("fields").toObject().value("runid").toString(), "7");
        // The service numbers its logins: this case's is one more than the cases before.
        const QString uploadId = QStringLiteral("U%1-7").arg(&c - cases + 1);
        EXPECT_EQ(QString::fromStdString(worker->GetUploadId()), uploadId);
        for (const QJsonObject& post : Posts())
            EXPECT_EQ(post.value("uploadid").toString(), uploadId);
        EXPECT_TRUE(Posts()[0].value("page").toString().contains(QString::fromUtf8(c.raceTime)))
            << "the newest current page";
    }
}

TEST_F(LiveUploadServiceTest, RefusedLoginsSayWhyAndEndTheWorker) {
    const struct {
        const char* user;
        const char* password;
        const char* reason;
    } cases[] = {
        {"noorg", "s3cret pass/~", "1 No organization specified"},
        {"club", "wrong", "1 Invalid password"},
    };
    for (const auto& c : cases) {
        Reports reports;
        std::unique_ptr<CLiveUpload> worker = MakeWorker(reports, c.user, c.password);
        worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("7")).get(), "");
        ASSERT_TRUE(PumpUntil([&] { return reports.Logged(c.reason); })) << c.user;
        EXPECT_TRUE(reports.Logged("1 Error while connecting to 127.0.0.1")) << c.user;
        EXPECT_FALSE(worker->IsRunning()) << c.user;
        EXPECT_TRUE(worker->GetUploadId().empty()) << c.user;
        EXPECT_EQ(reports.connected, 0) << c.user;
    }
    EXPECT_TRUE(Posts().empty());

    // A service that cannot be reached is a lost connection, and the same run may try again.
    Reports reports;
    auto worker = std::make_unique<CLiveUpload>();
    worker->Attach(&reports);
    LiveUploadSettings settings = worker->GetSettings();
    settings.enabled = 1;
    settings.host = "127.0.0.1";
    settings.port = 1;
    settings.scheme = "http";
    worker->SetSettings(settings);
    worker->OnPageUpdated(FeedPage("current.rds", CurrentPage("7")).get(), "");
    ASSERT_TRUE(PumpUntil([&] { return reports.lost == 1; }));
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_TRUE(worker->GetLastRunId().empty());
}

TEST(LiveUploadSetupTest, ThePasswordIsStoredProtectedAndOnlyTheAccountRestarts) {
    TestApplication();
    CLiveUpload worker;
    LiveUploadSettings settings;
    settings.username = "club";
    settings.password = "s3cret";
    settings.host = "live.example";
    settings.port = 8080;
    settings.scheme = "http";
    worker.SetSettings(settings);
    EXPECT_FALSE(worker.IsRunning()) << "not enabled";
    CXmlDocument document;
    ASSERT_TRUE(document.ElementAdd("LiveUpload"));
    worker.SaveSetup(document);
    EXPECT_TRUE(CVexolaAccount::IsProtected(document.AttributeGet("password")));
    EXPECT_EQ(document.DocumentGet().find("s3cret"), std::string::npos);
    CLiveUpload read;
    read.LoadSetup(document);
    EXPECT_EQ(read.GetSettings().password, "s3cret");
    EXPECT_EQ(read.GetSettings().port, 8080);
    EXPECT_EQ(read.GetSettings().scheme, "http");
    // An older setup's plain password reads as it is.
    document.AttributeSet("password", std::string("plain"));
    read.LoadSetup(document);
    EXPECT_EQ(read.GetSettings().password, "plain");

    // Running: a new host is taken without a restart, a new password restarts.
    int changes = 0;
    struct Changes : CLiveUploadObserver {
        explicit Changes(int& count) : count(count) {}
        void OnLiveUploadSettingsChanged() override { ++count; }
        int& count;
    } observer(changes);
    worker.Attach(&observer);
    settings.enabled = 1;
    worker.SetSettings(settings);
    ASSERT_TRUE(worker.IsRunning());
    // The reports so far (the setting stored while stopped, the start) come together.
    EXPECT_TRUE(PumpUntil([&] { return changes != 0; }));
    const int before = changes;
    settings.host = "other.example";
    worker.SetSettings(settings);
    EXPECT_EQ(worker.GetSettings().host, "other.example");
    settings.password = "new";
    worker.SetSettings(settings);
    EXPECT_TRUE(PumpUntil([&] { return changes > before; }));
    EXPECT_EQ(changes, before + 1) << "only the new password restarted";
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
}

TEST(LiveUploadAddressTest, TheServicesAddressGivesSchemeHostAndPort) {
    const struct {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
    } cases[] = {
        {"http://live.example/", "http", "live.example", 80},
        {"https://live.example/", "https", "live.example", 443},
        {"live.example/", "https", "live.example", 443},
        {"http://127.0.0.1:8080/", "http", "127.0.0.1", 8080},
        {"https://live.example:9443/path/", "https", "live.example", 9443},
    };
    for (const auto& c : cases) {
        const std::optional<LiveUploadAddress> address = LiveUploadAddress::Parse(c.url);
        ASSERT_TRUE(address.has_value()) << c.url;
        EXPECT_EQ(address->scheme, c.scheme) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
    }
    for (const char* refused : {"ftp://live.example/", "http://", "http://user@evil/", "http://live:0/",
                                "http://live:99999/", "http://live:8x/"})
        EXPECT_FALSE(LiveUploadAddress::Parse(refused).has_value()) << refused;

    // The rate: whole bytes per second over more than two seconds, in KB/s.
    EXPECT_EQ(CLiveUploadControl::RateText(2000, 100000), "");
    EXPECT_EQ(CLiveUploadControl::RateText(2001, 0), "0.00 KB/s");
    EXPECT_EQ(CLiveUploadControl::RateText(4000, 10240), "2.50 KB/s");
    EXPECT_EQ(CLiveUploadControl::RateText(3000, 1000), "0.33 KB/s");
}

// What the window would show.
struct View : CLiveUploadView {
    void EnableUploadCheck(bool enable) override { enabled = enable; }
    void ShowStatus(const std::string& text) override {
        status = text;
        statuses.push_back(text);
    }
    bool Showed(const std::string& part) const {
        for (const std::string& line : statuses)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    void ShowRate(const std::string& text) override { rate = text; }
    bool enabled = false;
    std::string status;
    std::vector<std::string> statuses;
    std::string rate;
};

// A feed of our own TCP output on a port of the test's, with sites that pages are offered on.
class CFeed {
public:
    explicit CFeed(int port = 0) {
        EXPECT_TRUE(SetFeedPacketSize(kFeedReaderPacketSize));
        m_server.SetPortNumber(port);
        m_server.SetBindAddress(platform::kIpv4Loopback);
        EXPECT_EQ(m_server.Start(), 1);
        EXPECT_TRUE(PumpUntil([&] { return m_server.HasSettled(); }));
    }
    ~CFeed() { m_server.Stop(); }
    int Port() const { return m_server.GetListeningPort(); }
    int Clients() { return m_server.GetClientCount(); }
    // The site's server information record with its settings, build time 1.
    void OfferSite(int site, const std::string& name) {
        CParameters clock;
        clock.Add("racetime", std::string("0:10"));
        CParameters settings;
        settings.Add("name", name);
        settings.Add("pagecount", 2);
        CKXBuffer buffer(256);
        buffer << 1;
        clock.ParametersToBuffer(buffer);
        settings.ParametersToBuffer(buffer);
        Offer(site, 0, "", "serverinfo",
              std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetDataLength()));
    }
    void Offer(int site, int number, const std::string& folder, const std::string& name,
               const std::string& data) {
        std::unique_ptr<COutputPage>& page = m_pages[site * 1000 + number];
        if (!page)
            page = std::make_unique<COutputPage>(site, number, 1, 1, folder, name);
        page->SetData(data);
        ASSERT_TRUE(page->BuildPackets());
        m_server.UpdatePage(page->GetPageIdBits(), page->GetPageSequence(), page->GetPackets());
    }

private:
    CRDSTCPIPServer m_server{2};
    std::map<int, std::unique_ptr<COutputPage>> m_pages;
};

TEST_F(LiveUploadServiceTest, TheWindowUploadsTheVexolaSiteAndConnectsAgain) {
    auto feed = std::make_unique<CFeed>();
    const int port = feed->Port();
    LiveUploadControlSettings settings;
    settings.feedHost = "127.0.0.1";
    settings.feedPort = static_cast<WORD>(port);
    settings.reconnectMilliseconds = 200;
    CVexolaService service;
    service.address = m_service.Http();
    View view;
    bool haveAccount = true;
    CLiveUploadControl control(view, service, settings, [&]() -> std::optional<CVexolaAccount> {
        if (!haveAccount)
            return std::nullopt;
        CVexolaAccount account;
        account.user = "club";
        account.password = "s3cret pass/~";
        return account;
    });
    // Only "true" itself enables the box; the window asks again when it is shown.
    m_service.SetLive("enabled=True\n");
    control.Open();
    EXPECT_TRUE(control.IsAsking());
    ASSERT_TRUE(PumpUntil([&] { return !control.IsAsking(); }));
    EXPECT_FALSE(view.enabled);
    EXPECT_TRUE(view.Showed("offers no live upload")) << view.status;
    m_service.SetLive("");
    control.OnShown();
    ASSERT_TRUE(PumpUntil([&] { return view.enabled; }));
    EXPECT_EQ(control.GetUploadAddress()->scheme, "http");

    // Ticked before the site comes: it starts when the site does; another site is never followed.
    // Until then the status line says why nothing is sent: the feed's sites, none of that name.
    control.SetUploadChecked(true);
    EXPECT_EQ(control.GetWorker(), nullptr);
    EXPECT_TRUE(view.Showed("Nothing is sent")) << view.status;
    ASSERT_TRUE(PumpUntil([&] { return feed->Clients() == 1; }));
    feed->OfferSite(1, "Vexola club");
    feed->Offer(1, 5, "results/", "current.rds", "<rds><p>other site</p></rds>");
    ASSERT_TRUE(PumpUntil([&] { return view.Showed("sends \"Vexola club\""); })) << view.status;
    EXPECT_NE(view.status.find("only the feed site named \"Vexola\""), std::string::npos) << view.status;
    feed->OfferSite(2, "Vexola");
    feed->Offer(2, 5, "results/", "current.rds", CurrentPage("7"));
    ASSERT_TRUE(PumpUntil([&] {
        for (const QJsonObject& post : Posts())
            if (post.value("page").toString().contains("run 7"))
                return true;
        return false;
    })) << Posts().size()
        << " posts; " << view.status;
    ASSERT_NE(control.GetLiveSite(), nullptr);
    EXPECT_EQ(control.GetLiveSite()->GetInfoValue("name"), "Vexola");
    EXPECT_EQ(control.GetSites().size(), 2u);
    for (const QJsonObject& post : Posts())
        EXPECT_FALSE(post.value("page").toString().contains("other site"));

    // The feed server goes and comes back on its port: shown, then connected again, and a changed
    // page of the site goes out.
    feed.reset();
    ASSERT_TRUE(PumpUntil([&] { return view.Showed("The result feed of 127.0.0.1 was lost"); }));
    feed = std::make_unique<CFeed>(port);
    ASSERT_TRUE(PumpUntil([&] { return feed->Clients() == 1; }));
    feed->OfferSite(2, "Vexola");
    feed->Offer(2, 6, "results/", "runinformation.rds", "<rds><p>back again</p></rds>");
    ASSERT_TRUE(PumpUntil([&] {
        for (const QJsonObject& post : Posts())
            if (post.value("page").toString().contains("back again"))
                return true;
        return false;
    })) << view.status;

    // The service goes away: the worker's loss brings a new worker after the delay; switching off
    // cancels a pending one.
    const int started = control.GetWorkersStarted();
    control.OnLiveUploadConnectionLost();
    EXPECT_TRUE(control.IsReconnectPending());
    ASSERT_TRUE(PumpUntil([&] { return control.GetWorkersStarted() == started + 1; }));
    EXPECT_NE(control.GetWorker(), nullptr);
    control.OnLiveUploadConnectionLost();
    control.SetUploadChecked(false);
    EXPECT_FALSE(control.IsReconnectPending());
    EXPECT_EQ(control.GetWorker(), nullptr);
    // Without an account (no default run) nothing starts.
    haveAccount = false;
    control.SetUploadChecked(true);
    EXPECT_EQ(control.GetWorker(), nullptr);
    EXPECT_NE(view.status.find("Enter it with Account Settings"), std::string::npos) << view.status;
    control.Close();
}

}  // namespace liveupload_test
