// The HTTP transfer against the fake service on loopback: the form's encoding, GET or POST by the
// address's length, what the service receives, chunked replies, redirects, certificates, the
// limits, and a downloader that goes away while its transfer runs.
#include "console/upload/model/HttpTransfer.h"

#include <cstring>
#include <memory>
#include <string>

#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/tests/FakeServiceSupport.h"

namespace transfer_test {

using servicetest::FakeService;
using servicetest::PumpUntil;
using servicetest::Recorder;

TEST(HttpFormDataTest, ValuesAreEscapedByteByByteAndNamesStayAsTheyAre) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    // Letters, digits and _ . - * stay as they are; other bytes become % and two capital digits. A
    // space gives %20 and not +, and ~ is escaped too.
    const Case cases[] = {
        {"Race 1/2", "Race%201%2F2"}, {"a b", "a%20b"}, {"~", "%7E"},
        {"Ab_9.-*", "Ab_9.-*"},       {"\xE9", "%E9"},  {"x+y&z=%", "x%2By%26z%3D%25"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        CHttpFormData form;
        ASSERT_TRUE(form.AddField("v", row.value));
        EXPECT_EQ(form.Encode(), std::string("v=") + row.encoded);
        // The length includes the closing zero, so it is the buffer size a caller needs:
        // "v=Ab_9.-*" has 9 characters and reports 10.
        EXPECT_EQ(form.GetEncodedLength(), static_cast<int>(form.Encode().size()) + 1);
    }
    CHttpFormData form;
    EXPECT_EQ(form.GetEncodedLength(), 1);
    EXPECT_EQ(form.Encode(), "");
    form.AddField("eventname", "Race 1/2");
    form.AddField("id", 7);
    EXPECT_EQ(form.Encode(), "eventname=Race%201%2F2&id=7");
    // The form has 27 characters and needs 28 bytes. An Encode that does not fit must return false
    // and leave an empty string, not the first part of a form that could be sent by mistake.
    char small[8] = "garbage";
    EXPECT_FALSE(form.Encode(small, sizeof small));
    EXPECT_EQ(small[0], '\0');

    EXPECT_FALSE(form.AddField(nullptr, "x"));
    EXPECT_FALSE(form.AddField("x", static_cast<const char*>(nullptr)));
    CHttpFormData full;
    for (int i = 0; i < CHttpFormData::kMaxFields; ++i)
        ASSERT_TRUE(full.AddField("f", i));
    // A refused field must leave the form as it was, with no name added without its value.
    const std::string before = full.Encode();
    EXPECT_FALSE(full.AddField("f", "one too many"));
    EXPECT_EQ(full.Encode(), before);
}

TEST(UrlDownloaderTest, TheReplyGrowsByChunksAndStaysNulTerminated) {
    CUrlDownloader downloader;
    EXPECT_STREQ(downloader.GetReply(), "");
    EXPECT_EQ(downloader.AppendData(nullptr, 3), E_INVALIDARG);
    ASSERT_EQ(downloader.AppendData("0123456789", 10), S_OK);
    // 22 is 2 * (10 + 1). The second piece needs 25 + 1 bytes in all, which no longer fit, and 2 *
    // (15 + 1) = 32 more make the 54 expected below.
    EXPECT_EQ(downloader.GetCapacity(), 22u);
    ASSERT_EQ(downloader.AppendData("abcdefghijklmno", 15), S_OK);
    EXPECT_EQ(downloader.GetCapacity(), 54u);
    EXPECT_EQ(downloader.GetReplyLength(), 25u);
    EXPECT_STREQ(downloader.GetReply(), "0123456789abcdefghijklmno");
}

TEST(UrlDownloaderTest, ATransferThatCannotStartSaysSoAtOnce) {
    consoletest::TestApplication();
    CUrlDownloader downloader;
    Recorder observer;
    EXPECT_EQ(downloader.Download(nullptr, "http://127.0.0.1/", nullptr, 0), E_POINTER);
    EXPECT_EQ(downloader.Download(&observer, "file:///etc/passwd", nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(downloader.Download(&observer, "ftp://127.0.0.1/", nullptr, 1), E_INVALIDARG);
    // A refused start is told by the return value alone. The observer hears no completion, so a
    // caller must not wait for one.
    EXPECT_EQ(observer.Notices(), 0u);
}

// GoogleTest builds a new fixture for each test, so each starts its own service with an empty
// request log, and the exact request counts below hold.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        // A fatal failure in SetUp keeps the test body from running against a service that is not
        // there.
        ASSERT_TRUE(m_service.IsRunning()) << "the fake service did not start";
    }

    // Runs one transfer to its end; whether it completed (once).
    bool Run(CUrlDownloader& downloader, Recorder& observer, const std::string& url, CHttpFormData* form,
             int forcePost = 0) {
        const HRESULT started = downloader.Download(&observer, url.c_str(), form, forcePost);
        EXPECT_EQ(started, S_OK);
        // Waits only if the transfer has started, so a refused one does not cost the full timeout.
        // A failed transfer completes too: true here says nothing about observer.success.
        return started == S_OK && PumpUntil([&] { return observer.completions > 0; }) &&
               observer.completions == 1;
    }

    FakeService m_service;
};

TEST_F(TransferTest, AFormGoesAsGetUpTo2083CharactersAndAsPostBeyond) {
    const std::string url = m_service.Http("echo");
    struct Case {
        std::size_t addressLength;
        int forcePost;
        const char* method;
    };
    for (const Case row : {Case{2083, 0, "GET"}, Case{2084, 0, "POST"}, Case{100, 1, "POST"}}) {
        SCOPED_TRACE(row.addressLength);
        CHttpFormData form;
        form.AddField("name", "Race 1/2");
        // Counts the address, the '?', the encoded name field and "&pad=". With a five-digit port
        // that is 27 + 1 + 17 + 5 = 50, so 2083 takes 2033 letters. 'p' needs no escape, so each
        // letter adds exactly one character.
        const std::size_t fixed = url.size() + 1 + form.Encode().size() + std::string("&pad=").size();
        form.AddField("pad", std::string(row.addressLength - fixed, 'p'));
        ASSERT_EQ(url.size() + 1 + form.Encode().size(), row.addressLength);

        CUrlDownloader downloader;
        Recorder observer;
        ASSERT_TRUE(Run(downloader, observer, url, &form, row.forcePost));
        EXPECT_TRUE(observer.success);
        EXPECT_EQ(observer.begins, 1);
        ASSERT_FALSE(observer.statuses.empty());
        EXPECT_EQ(observer.statuses.front(), DownloadStatus::kFindingResource);
        EXPECT_EQ(observer.statuses.back(), DownloadStatus::kSucceeded);
        EXPECT_TRUE(observer.Has(DownloadStatus::kSendingRequest));
        EXPECT_TRUE(observer.Has(DownloadStatus::kBeginDownloadData));
        // The last progress notice must have counted the whole reply.
        EXPECT_EQ(observer.lastProgress, downloader.GetReplyLength());

        // The log keeps paths with their leading slash, while Http() adds that slash itself and is
        // given "echo".
        const std::vector<QJsonObject> seen = m_service.Requests("/echo");
        ASSERT_EQ(seen.size(), 1u);
        const QJsonObject& request = seen.front();
        EXPECT_EQ(request["method"].toString(), row.method);
        EXPECT_EQ(request["userAgent"].toString(),
                  "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)");
        EXPECT_EQ(request["fields"].toObject()["name"].toString(), "Race 1/2");
        if (std::string(row.method) == "POST") {
            EXPECT_EQ(request["contentType"].toString(), "application/x-www-form-urlencoded");
            EXPECT_EQ(request["body"].toString().toStdString(), form.Encode());
            EXPECT_EQ(request["query"].toString(), "");
        } else {
            EXPECT_EQ(request["query"].toString().toStdString(), form.Encode());
        }
        // The reply, whole and NUL-terminated.
        EXPECT_EQ(std::string(downloader.GetReply()).rfind("[Echo]\nMethod=" + std::string(row.method), 0),
                  0u);
        // Equal lengths show that the reply has its closing zero at the right place and no zero
        // inside.
        EXPECT_EQ(std::strlen(downloader.GetReply()), downloader.GetReplyLength());
        // Empties the log so that the next row again finds exactly one request.
        m_service.ClearRequests();
    }
}

TEST_F(TransferTest, ChunkedRepliesRedirectsAndFailuresEndAsTheyShould) {
    {
        CUrlDownloader downloader;
        Recorder observer;
        ASSERT_TRUE(Run(downloader, observer, m_service.Http("chunked"), nullptr));
        EXPECT_TRUE(observer.success);
        // The pieces are joined without the size lines of the chunked encoding.
        EXPECT_STREQ(downloader.GetReply(), "[Echo]\nPart=one\nLast=two\n");
    }
    // A POST that is redirected arrives as a GET at the new address (307 included), without the
    // redirect's own page in the reply.
    for (const char* status : {"302", "307"}) {
        SCOPED_TRACE(status);
        CUrlDownloader downloader;
        Recorder observer;
        CHttpFormData form;
        form.AddField("x", "1");
        // The part of the path after the status is where the service sends the client next, here
        // /chunked.
        ASSERT_TRUE(Run(downloader, observer, m_service.Http(std::string("redirect/") + status + "/chunked"),
                        &form, 1));
        EXPECT_TRUE(observer.success);
        EXPECT_TRUE(observer.Has(DownloadStatus::kRedirecting));
        EXPECT_STREQ(downloader.GetReply(), "[Echo]\nPart=one\nLast=two\n");
    }
    const std::vector<QJsonObject> redirected = m_service.Requests("/chunked");
    // The log runs oldest first: entry 0 is the plain request from the block above, 1 and 2 are
    // the redirected ones.
    ASSERT_EQ(redirected.size(), 3u);
    EXPECT_EQ(redirected[1]["method"].toString(), "GET");
    EXPECT_EQ(redirected[2]["method"].toString(), "GET");

    struct Failure {
        std::string url;
        std::size_t limit;
    };
    const std::string toPlain = "redirect/302/" + m_service.Http("echo");
    // An unknown path, a reply longer than its limit of 1000 bytes, and a port where no service is
    // expected to listen.
    for (const Failure& row :
         {Failure{m_service.Http("missing"), 1u << 20}, Failure{m_service.Http("big"), 1000},
          Failure{"http://127.0.0.1:1/", 1u << 20}}) {
        SCOPED_TRACE(row.url);
        CUrlDownloader downloader;
        downloader.SetLimits({row.limit, 20, 10});
        Recorder observer;
        // Run returns true for these as well, since a failure also ends in one completion. The
        // difference lies in `success` and the last status.
        ASSERT_TRUE(Run(downloader, observer, row.url, nullptr));
        EXPECT_FALSE(observer.success);
        EXPECT_EQ(observer.statuses.back(), DownloadStatus::kFailed);
        // The limit holds for what is kept, too: an oversized reply must not leave more than
        // `limit` bytes behind.
        EXPECT_LE(downloader.GetReplyLength(), row.limit);
    }
    // From https down to http is refused: the plain address hears nothing.
    CUrlDownloader downloader;
    // Trusting the test authority lets the https part go through, so the step down to http is what
    // ends this transfer.
    downloader.SetTrustedAuthority(m_service.Authority());
    Recorder observer;
    ASSERT_TRUE(Run(downloader, observer, m_service.Https(toPlain), nullptr));
    EXPECT_FALSE(observer.success);
    EXPECT_TRUE(m_service.Requests("/echo").empty());
}

TEST_F(TransferTest, HttpsPassesWithTheTestAuthorityOnly) {
    {
        CUrlDownloader downloader;
        downloader.SetTrustedAuthority(m_service.Authority());
        Recorder observer;
        ASSERT_TRUE(Run(downloader, observer, m_service.Https("chunked"), nullptr));
        EXPECT_TRUE(observer.success);
        EXPECT_STREQ(downloader.GetReply(), "[Echo]\nPart=one\nLast=two\n");
    }
    const std::vector<QJsonObject> seen = m_service.Requests("/chunked");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.front()["tls"].toBool());

    // A new downloader that has not been given the test authority. The count stays at the one
    // request from the block above, so the transfer stops before any request is sent.
    CUrlDownloader downloader;
    Recorder observer;
    ASSERT_TRUE(Run(downloader, observer, m_service.Https("chunked"), nullptr));
    EXPECT_FALSE(observer.success);
    EXPECT_EQ(m_service.Requests("/chunked").size(), 1u) << "no request passes an unchecked certificate";
}

TEST_F(TransferTest, ADownloaderThatGoesAwayMidTransferStaysSilent) {
    // Destroyed from outside while the service holds the reply back.
    Recorder first;
    auto downloader = std::make_unique<CUrlDownloader>();
    ASSERT_EQ(downloader->Download(&first, m_service.Http("slow").c_str(), nullptr, 0), S_OK);
    // Waits until the service has logged the request, so the downloader is destroyed in the middle
    // of a transfer and not before it has begun.
    ASSERT_TRUE(PumpUntil([&] { return !m_service.Requests("/slow").empty(); }));
    downloader.reset();
    // Taken after the destruction, so any later notice would raise the count and show up at the
    // end.
    const std::size_t heard = first.Notices();

    // Destroyed from inside its own notice of the first reply data.
    Recorder second;
    auto inner = std::make_unique<CUrlDownloader>();
    // The downloader is destroyed while its own notice is still running, so after calling the
    // observer it must not touch its members before making sure it still exists.
    second.onStatus = [&](int status) {
        if (status == DownloadStatus::kBeginDownloadData)
            inner.reset();
    };
    ASSERT_EQ(inner->Download(&second, m_service.Http("big").c_str(), nullptr, 0), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return inner == nullptr; }));

    // The slow reply is let go; a later transfer ends after it.
    CUrlDownloader release;
    Recorder third;
    // These two transfers keep the event loop running after the held reply is let go. A late
    // notice to `first` or `second` would have time to arrive before the checks below.
    ASSERT_TRUE(Run(release, third, m_service.Http("release"), nullptr));
    CUrlDownloader after;
    Recorder fourth;
    ASSERT_TRUE(Run(after, fourth, m_service.Http("chunked"), nullptr));
    EXPECT_EQ(first.Notices(), heard);
    EXPECT_EQ(first.completions, 0);
    EXPECT_EQ(second.completions, 0);
    EXPECT_EQ(second.statuses.back(), DownloadStatus::kBeginDownloadData);
}

TEST_F(TransferTest, AnObserverCanStartTheNextTransferFromItsCompletion) {
    CUrlDownloader downloader;
    Recorder observer;
    int runs = 0;
    // Runs inside the completion notice of the first transfer. The downloader must be ready for a
    // new Download before it gives that notice, and must not reset anything of the new transfer
    // afterwards. The counter keeps the second completion from starting a third.
    observer.onComplete = [&] {
        if (++runs == 1) {
            EXPECT_EQ(downloader.Download(&observer, m_service.Http("chunked").c_str(), nullptr, 0), S_OK);
        }
    };
    ASSERT_EQ(downloader.Download(&observer, m_service.Http("echo").c_str(), nullptr, 0), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return observer.completions == 2; }));
    EXPECT_TRUE(observer.success);
    // Only the second reply is left: the text from /echo has to be dropped when the next transfer
    // starts.
    EXPECT_STREQ(downloader.GetReply(), "[Echo]\nPart=one\nLast=two\n");
    EXPECT_EQ(observer.begins, 2);
}

}  // namespace transfer_test
