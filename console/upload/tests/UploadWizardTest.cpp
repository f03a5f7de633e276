// What the upload wizard's pages decide, without a window: the spinner, the login's judging of
// the service's replies, the posting of the package and its polls on a clock of the test's own,
// the offline page file, and the finished page's outcome. The web clients are stand-ins that keep
// what was asked and answer with a reply read by the real reply parser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/upload/UploadWizard.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/VexolaWebClient.h"
#include "platform/tests/TempFolder.h"

namespace uploadwizard_test {

// A web client that sends nothing: it keeps every request and reads the reply the test loads.
class FakeWeb : public CVexolaWebClient {
public:
    // The owner is handed on to the base class and the fake does not notify it from Request, so a
    // test decides when a transfer ends by calling the observer's OnDownloadComplete itself.
    explicit FakeWeb(CDownloadObserver* owner) : CVexolaWebClient(owner) {}

    // A request is recorded before its result is returned, so the size of paths counts attempts,
    // including those refused through startResult. A null form is kept as an empty field list,
    // which keeps paths and fields at the same length and lets one index serve both.
    HRESULT Request(const std::string& path, CHttpFormData* form, int /*post*/) override {
        paths.push_back(path);
        fields.push_back(form != nullptr ? form->GetFields() : Fields());
        return startResult;
    }
    // The default is an empty string, so a missing section, a missing key and a key without a
    // value look alike to a caller.
    std::string ReadString(const std::string& section, const std::string& key) override {
        return parser.ReadString(section, key, std::string());
    }
    std::string GetFailure() override { return ReadString("General", "Failure"); }
    // A missing key leaves 0, the same as LoggedIn=0. This call alone therefore cannot separate a
    // refused login from a reply that says nothing about the login, yet the login table expects
    // different outcomes for the two.
    std::uint32_t IsLoggedIn() override {
        std::uint32_t value = 0;
        parser.Read("General", "LoggedIn", &value, 0);
        return value;
    }
    // Clearing first keeps keys of the previous reply from showing through when the new text lacks
    // them. Loading a reply does not signal anything; completion is a separate step.
    void Reply(const char* text) {
        parser.Clear();
        parser.Load(text);
    }

    using Fields = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::string> paths;
    std::vector<Fields> fields;
    HRESULT startResult = S_OK;
    CVexolaDataParser parser;
};

TEST(UploadSpinnerTest, FourteenFramesOfEightCharactersTurnRound) {
    // The dot is a single byte, with the cast because 0xB7 does not fit a signed char. The length
    // check below counts bytes, so a dot of two bytes in UTF-8 would break it.
    const std::string dot(1, static_cast<char>(0xB7));
    // The arrow takes six positions to the right and leaves dots behind, shows a bar at the wall,
    // takes six positions back while removing the dots, and shows a bar again: 6 + 1 + 6 + 1 = 14
    // frames.
    const std::vector<std::string> frames = {"[>     ]",
                                             "[" + dot + ">    ]",
                                             "[" + dot + dot + ">   ]",
                                             "[" + dot + dot + dot + ">  ]",
                                             "[" + dot + dot + dot + dot + "> ]",
                                             "[" + dot + dot + dot + dot + dot + ">]",
                                             "[" + dot + dot + dot + dot + dot + "|]",
                                             "[" + dot + dot + dot + dot + dot + "<]",
                                             "[" + dot + dot + dot + dot + "< ]",
                                             "[" + dot + dot + dot + "<  ]",
                                             "[" + dot + dot + "<   ]",
                                             "[" + dot + "<    ]",
                                             "[<     ]",
                                             "[|     ]"};
    CTextSpinner spinner;
    // The second turn proves that the frame after the last one is the first again. After 2 x 14 =
    // 28 calls the index must be back at 0.
    for (int turn = 0; turn < 2; ++turn)
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(spinner.Next(), frames[k]) << "frame " << k;
            EXPECT_EQ(frames[k].size(), 8u);
        }
    EXPECT_EQ(spinner.GetIndex(), 0);
}

TEST(UploadLoginTest, RepliesAreJudgedInTheTablesOrder) {
    struct Case {
        bool success;
        const char* reply;
        CUploadLogin::EOutcome outcome;
    };
    using E = CUploadLogin::EOutcome;
    // The rows fix which test wins. A failed transfer outweighs even LoggedIn=1, a missing or
    // empty LoggedIn outweighs the Failure text, and Failure counts once LoggedIn is 0. The
    // Failure word is matched with its case, so the lower-case spelling falls through to the
    // password error, as does an unknown or absent reason.
    const Case cases[] = {
        {false, "[General]\nLoggedIn=1\n", E::PageNotFound},
        {true, "[General]\nLoggedIn=1\n", E::PasswordOK},
        {true, "[General]\nLoggedIn=0\nFailure=NOTANORGANIZATION\n", E::UserNameError},
        {true, "[General]\nLoggedIn=0\nFailure=notanorganization\n", E::PasswordError},
        {true, "[General]\nLoggedIn=0\nFailure=WRONGPASSWORD\n", E::PasswordError},
        {true, "[General]\nLoggedIn=0\n", E::PasswordError},
        {true, "[General]\nLoggedIn=\n", E::PageNotFound},
        {true, "[General]\nFailure=NOTANORGANIZATION\n", E::PageNotFound},
        // An HTML error page: the parser reads no section out of it.
        {true, "<html><body>Internal error</body></html>\n", E::PageNotFound},
    };
    FakeWeb web(nullptr);
    for (const Case& c : cases) {
        web.Reply(c.reply);
        EXPECT_EQ(CUploadLogin::Judge(c.success, web), c.outcome) << c.reply;
    }
}

TEST(UploadLoginTest, WithoutADefaultRunNextDoesNothing) {
    CRMComm empty(nullptr);
    CUpload job;
    CUploadLogin login(&empty, &job, CVexolaAccount::BuiltInKey());
    // The client takes the login as its observer, so the login has to exist first; SetWebClient
    // then closes the circle.
    FakeWeb web(&login);
    login.SetWebClient(&web);
    EXPECT_FALSE(login.StoredAccount().has_value());
    EXPECT_FALSE(login.IsNextEnabled("", "pass"));
    EXPECT_FALSE(login.IsNextEnabled("club", ""));
    EXPECT_TRUE(login.IsNextEnabled("club", "pass"));
    // Both fields are filled, so the button is enabled, and still Check refuses. It must stop
    // before any side effect: no request goes out, the page does not start waiting and the job
    // keeps its empty login name.
    EXPECT_FALSE(login.Check("club", "pass"));
    EXPECT_TRUE(web.paths.empty());
    EXPECT_FALSE(login.IsWaiting());
    EXPECT_EQ(job.m_loginName, "");
}

// ---- the upload now page -----------------------------------------------------------------------

class UploadNowTest : public ::testing::Test {
protected:
    // The model gets its clock and its random numbers as functions reading this fixture, so time
    // moves only when a test moves it. The counter is raised before it is returned: the first
    // number drawn is 0x11 and the second 0x12.
    UploadNowTest()
        : now(1000),
          model(
              job, [this] { return now; }, [this] { return ++random; }) {
        job.m_online = 1;
        job.m_uploadBlock.WriteString("PACKAGETEXT");
        // The clients are built from the model's observers and so cannot go through its
        // constructor. They are set before Show, which starts the page and its waiting time.
        model.SetClients(&upload, &progress);
        model.Show("https://results.example:8443/base/");
    }
    // Lets time pass in steps of the page's timer.
    void Advance(std::int64_t milliseconds) {
        // Each step moves the clock first and then ticks, so a deadline falling exactly on the new
        // time is seen in that step. The last step is cut to what is left: 120 ms runs as 50, 50
        // and 20.
        for (std::int64_t left = milliseconds; left > 0; left -= 50) {
            now += std::min<std::int64_t>(50, left);
            model.Tick();
        }
    }
    void ProgressReply(const char* text, bool success = true) {
        // The text has to be loaded before the completion is signalled, because the observer reads
        // the reply out of the client during that call.
        progress.Reply(text);
        model.ProgressObserver()->OnDownloadComplete(success);
    }

    // The order of these members matters, since they are initialised in it: the job before the
    // model that refers to it, and the model before the two clients that ask it for their
    // observers.
    std::int64_t now;
    std::uint32_t random = 0x10;
    CUpload job;
    CUploadNow model;
    FakeWeb upload{model.UploadObserver()};
    FakeWeb progress{model.ProgressObserver()};
};

TEST_F(UploadNowTest, ThePackageGoesOutAndThePollsFollowUntilTheServiceGivesTheEventsAddress) {
    // The status shows the bare host; the port and the path of the address given to Show are left
    // out.
    EXPECT_EQ(model.GetStatus(), "Connecting to results.example");
    Advance(450);
    EXPECT_TRUE(upload.paths.empty()) << "the upload waits 500 ms";
    Advance(50);
    ASSERT_EQ(upload.paths.size(), 1u);
    EXPECT_EQ(model.GetUploadID(),
              "11"
              "12")
        << "a 15-bit and a 32-bit random number in hex";
    EXPECT_EQ(upload.paths[0], "servlet/upload?UploadID=1112");
    EXPECT_EQ(upload.fields[0], (FakeWeb::Fields{{"uploadData", "PACKAGETEXT"}}));

    // The first poll is due 500 ms after the post, so 1000 ms after Show. Other tests use
    // Advance(1000) to reach this point in one go.
    Advance(500);
    ASSERT_EQ(progress.paths.size(), 1u);
    EXPECT_EQ(progress.paths[0], "upload/uploadProgress2.jsp");
    EXPECT_EQ(progress.fields[0], (FakeWeb::Fields{{"UploadID", "1112"}}));

    // The sequence of replies: working with a slow refresh, finished without an address (still
    // polling), then finished with it.
    ProgressReply("[Upload]\nProgress=40\nRefresh=2000\nFinished=0\nStatus=Reading runs\n");
    // The reply's values are taken over during the completion call, without waiting for a tick.
    EXPECT_EQ(model.GetProgress(), 40);
    EXPECT_EQ(model.GetStatus(), "Reading runs");
    Advance(1950);
    EXPECT_EQ(progress.paths.size(), 1u) << "the next poll after Refresh";
    Advance(50);
    EXPECT_EQ(progress.paths.size(), 2u);
    ProgressReply("[Upload]\nProgress=100\nRefresh=0\nFinished=1\nStatus=Stored\n");
    EXPECT_FALSE(model.IsFinished()) << "finished without an address: keep polling";
    Advance(450);
    EXPECT_EQ(progress.paths.size(), 2u) << "no Refresh: still 500 ms at least, not at once";
    Advance(50);
    EXPECT_EQ(progress.paths.size(), 3u);
    // The upload post's own completion reads the progress client's reply too.
    progress.Reply("[Upload]\nProgress=100\nFinished=1\nEventURL=https://results.example/event/7\n");
    model.UploadObserver()->OnDownloadComplete(true);
    EXPECT_TRUE(model.IsFinished());
    EXPECT_EQ(job.GetEventURL(), "https://results.example/event/7");
    EXPECT_EQ(job.m_succeeded, 1);
    // At the 500 ms minimum this stretch would hold ten polls, so an unchanged count shows that
    // polling has ended.
    Advance(5000);
    EXPECT_EQ(progress.paths.size(), 3u) << "nothing after the end";
}

TEST_F(UploadNowTest, AnHtmlReplyEmptiesTheProgressAndFailedTransfersFailTheUpload) {
    Advance(1000);
    ASSERT_EQ(progress.paths.size(), 1u);
    ProgressReply("[Upload]\nProgress=30\nRefresh=800\nStatus=Working\nEventURL=x\n");
    ProgressReply("<html><body><h1>502 Bad Gateway</h1></body></html>");
    // A reply without an Upload section overwrites the earlier values with empty ones instead of
    // keeping 30, Working and x. It is not treated as a failure, so polling goes on.
    EXPECT_EQ(model.GetProgress(), 0);
    EXPECT_EQ(model.GetStatus(), "");
    EXPECT_EQ(job.GetEventURL(), "");
    EXPECT_FALSE(model.IsFinished());
    // The next poll is counted from this reply with the minimum interval; the 800 ms asked for by
    // the reply before it no longer applies.
    EXPECT_EQ(model.GetNextDue(), now + CUploadNow::kMinimumPollMs);

    Advance(500);
    // Here the transfer itself failed, which ends the upload at once, unlike the unreadable page
    // above that arrived successfully.
    ProgressReply("", false);
    EXPECT_TRUE(model.IsFinished());
    EXPECT_EQ(job.m_succeeded, 0);
}

TEST_F(UploadNowTest, PollsThatCannotStartAreTriedAgainThenFail) {
    // Refused polls are still recorded by the client, so the path counts below are numbers of
    // tries: one at 1000 ms, another at 1500 ms, and the one that starts at 2000 ms.
    progress.startResult = E_FAIL;
    Advance(1000);
    EXPECT_EQ(progress.paths.size(), 1u);
    EXPECT_FALSE(model.IsFinished());
    Advance(500);
    EXPECT_EQ(progress.paths.size(), 2u);
    progress.startResult = S_OK;
    Advance(500);
    EXPECT_EQ(progress.paths.size(), 3u) << "the third try starts";
    ProgressReply("[Upload]\nProgress=10\nRefresh=500\nFinished=0\n");
    progress.startResult = E_FAIL;
    Advance(1500);
    // The tries at 2500, 3000 and 3500 ms bring the count from 3 to 6. Had the two earlier
    // refusals still counted, the upload would have ended at the fourth try, so a poll that starts
    // must reset the count.
    EXPECT_EQ(progress.paths.size(), 6u);
    EXPECT_TRUE(model.IsFinished()) << "three polls in a row that could not start";
    EXPECT_EQ(job.m_succeeded, 0);
}

TEST_F(UploadNowTest, AnUploadThatCannotStartFailsAtOnce) {
    // The post gets a single try, in contrast to the polls, and no poll may follow a package that
    // was not sent.
    upload.startResult = E_FAIL;
    Advance(500);
    EXPECT_TRUE(model.IsFinished());
    EXPECT_EQ(job.m_succeeded, 0);
    EXPECT_TRUE(progress.paths.empty());
}

TEST_F(UploadNowTest, ACancelAsksTheServiceAndEndsAsFailedAtTheLatestTenSecondsLater) {
    // Before the upload starts: the cancel poll carries only "Cancel".
    Advance(200);
    // Cancel sends its poll immediately, without waiting for a tick, and returns false because the
    // page has to stay until the service answers or the time runs out. No upload ID exists yet, so
    // none is sent.
    EXPECT_FALSE(model.Cancel());
    ASSERT_EQ(progress.paths.size(), 1u);
    EXPECT_EQ(progress.fields[0], (FakeWeb::Fields{{"Cancel", "1"}}));
    EXPECT_EQ(job.m_succeeded, 0);
    ProgressReply("[Upload]\nProgress=0\nRefresh=500\nFinished=0\n");
    Advance(300);
    ASSERT_EQ(upload.paths.size(), 1u) << "the upload still starts";
    Advance(500);
    ASSERT_EQ(progress.paths.size(), 2u);
    // The form is kept between polls and fields are appended to it: the ID joins the earlier
    // Cancel once the upload has started.
    EXPECT_EQ(progress.fields[1], (FakeWeb::Fields{{"Cancel", "1"}, {"UploadID", model.GetUploadID()}}));
    // A second cancel while that poll runs: a second field, the poll follows its reply.
    EXPECT_FALSE(model.Cancel());
    // One poll is open at a time, so this cancel waits for the reply. It then goes out on the next
    // tick, 50 ms later, rather than after the 500 ms Refresh.
    EXPECT_EQ(progress.paths.size(), 2u);
    ProgressReply("[Upload]\nProgress=5\nRefresh=500\nFinished=0\n");
    Advance(50);
    ASSERT_EQ(progress.paths.size(), 3u);
    EXPECT_EQ(progress.fields[2],
              (FakeWeb::Fields{{"Cancel", "1"}, {"UploadID", model.GetUploadID()}, {"Cancel", "1"}}));
    // The service never answers again: ten seconds after the last cancel.
    Advance(9900);
    // Counted from Show, the cancels came at 200 and 1000 ms and the clock now stands at 10950.
    // Ten seconds from the first cancel would have ended at 10200, so this proves that the second
    // one restarts the limit, which falls at 11000.
    EXPECT_FALSE(model.IsFinished());
    Advance(100);
    EXPECT_TRUE(model.IsFinished());
    EXPECT_EQ(job.m_succeeded, 0);
}

TEST_F(UploadNowTest, ACancelledUploadThatTheServiceFinishesStillFails) {
    Advance(1000);
    model.Cancel();
    // The same reply without a cancel would keep the polling going for want of an EventURL. After
    // a cancel it ends the page, and the job stays failed although the service reports the work as
    // finished.
    ProgressReply("[Upload]\nProgress=100\nFinished=1\n");
    EXPECT_TRUE(model.IsFinished()) << "finished after a cancel needs no address";
    EXPECT_EQ(job.m_succeeded, 0);
}

TEST(UploadNowHostTest, TheHostComesOutOfTheAddress) {
    // The port and a user name before the @ are dropped, and a missing final slash is accepted. In
    // the bracketed address the colons belong to the host, so the port may be looked for only
    // after the closing bracket.
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.vexola.example/", "www.vexola.example"},
        {"http://127.0.0.1:8080/x/", "127.0.0.1"},
        {"https://user@host.example", "host.example"},
        {"https://[::1]:443/", "[::1]"},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(CUploadNow::HostOf(address), host) << address;
    // The first number is cut to 15 bits, giving 7FFF, and the second is used whole, giving
    // FFFFFFFF.
    EXPECT_EQ(CUploadNow::MakeUploadID([] { return 0xFFFFFFFFu; }), "7FFFFFFFFFFF");
    // Two IDs of 47 random bits could in principle be equal, but the chance is about one in 2 to
    // the power of 47.
    EXPECT_NE(CUploadNow::MakeUploadID(CUploadNow::SecureRandom()),
              CUploadNow::MakeUploadID(CUploadNow::SecureRandom()));
}

// ---- the offline page and the finished page ----------------------------------------------------

TEST(UploadOfflineTest, ThePageIsSavedPrivatelyIntoTheChosenFolderAndReadBack) {
    TempFolder folder;
    const std::filesystem::path upload = folder.Path() / "Upload";
    const std::filesystem::path chosen = folder.Path() / "chosen";
    std::filesystem::create_directories(upload);
    std::filesystem::create_directories(chosen);
    // Pages left from before, in both places.
    std::ofstream(upload / UploadOffline::kPageName) << "old page that is much longer than the new one";
    // Existing files must be replaced in full. They were also created with the process's usual
    // rights, so the check for 0600 below fails if Save merely writes into the old file and keeps
    // its mode.
    std::ofstream(chosen / UploadOffline::kPageName) << "old";
    CUpload job;
    job.m_uploadFolder = upload.string();
    job.m_uploadBlock.WriteString("ENCODED");

    const UploadOffline::SSaved saved = UploadOffline::Save(job, chosen, "Vexola", "https://s.example/");
    ASSERT_TRUE(saved.ok) << saved.error;
    // The base address ends in a slash and is put directly before both paths, the progress frame
    // and the form's action. The block's text stands in the text area as it is.
    const std::string expected =
        "<HTML>\r\n<HEAD>\r\n<TITLE>Upload Results to Vexola</TITLE>\r\n</HEAD>\r\n"
        "<BODY scroll=no style='background-color:rgb(225,225,225); border: 0px;' "
        "onload=\"document.forms.item('uploadForm').submit();\"><BR><IFRAME frameborder=0 "
        "src='https://s.example/upload/uploadProgress.jsp' width=100% height=200></IFRAME>"
        "<FORM name=uploadForm action='https://s.example/servlet/upload' method=POST>\r\n"
        "<INPUT type=submit style='visibility: hidden' value='Start upload'><TEXTAREA name=uploadData "
        "style='visibility: hidden;'>ENCODED</TEXTAREA>\r\n</FORM>\r\n</BODY>\r\n</HTML>";
    // Binary mode keeps the \r\n pairs, so the page is compared byte for byte.
    std::ifstream in(chosen / UploadOffline::kPageName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    struct stat info {};
    ASSERT_EQ(::stat((chosen / UploadOffline::kPageName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "it holds the account";
    EXPECT_FALSE(std::filesystem::exists(upload / UploadOffline::kPageName)) << "gone once the copy is good";
    // The job keeps the path of the working copy even though that file has just been removed; a
    // caller must not take the path as proof that the file exists.
    EXPECT_EQ(job.GetUploadFile(), (upload / UploadOffline::kPageName).string());
    EXPECT_EQ(job.GetOfflineLocation(), (chosen / UploadOffline::kPageName).string());

    // A folder that does not exist: nothing claims a saved page.
    CUpload other;
    // A fresh job is used because the first one already holds an offline location, which would
    // hide whether the refused save sets one.
    other.m_uploadFolder = upload.string();
    const UploadOffline::SSaved refused =
        UploadOffline::Save(other, folder.Path() / "missing", "V", "https://s/");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("missing"), std::string::npos);
    EXPECT_EQ(other.GetOfflineLocation(), "");
}

TEST(UploadFinishedTest, TheOutcomeFollowsTheJobAndOnlyAGoodEndTakesTheErrorReport) {
    TempFolder folder;
    const auto report = folder.Path() / "ErrorReport.txt";
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. Decide receives it as the rule for which addresses may be opened.
    const auto isWeb = [](const std::string& address) { return address.rfind("https://", 0) == 0; };
    struct Case {
        int online;
        int succeeded;
        const char* url;
        SUploadFinished::EKind kind;
        const char* title;
        bool opens;
        bool reportStays;
    };
    using K = SUploadFinished::EKind;
    // Offline ends as Saved. Online, m_succeeded chooses between Failed and Uploaded. The last row
    // has an address that the rule refuses: the upload still counts as good, but its link must not
    // open.
    const Case cases[] = {
        {0, 1, "", K::Saved, "lgLabel_Finished", false, false},
        {1, 0, "", K::Failed, "lgLabel_Failed", false, true},
        {1, 1, "javascript:alert(1)", K::Uploaded, "lgLabel_Finished", false, false},
    };
    for (const Case& c : cases) {
        // The report is written anew in each round, because completing the Saved case deletes it.
        std::ofstream(report) << "trace";
        CUpload job;
        job.m_online = c.online;
        job.m_succeeded = c.succeeded;
        job.SetEventURL(c.url);
        job.SetOfflineLocation("/media/stick/VexolaAutoUpload.html");
        const SUploadFinished outcome = SUploadFinished::Decide(job, isWeb);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_STREQ(outcome.titleKey, c.title);
        EXPECT_EQ(outcome.linkOpens, c.opens);
        if (c.kind == K::Saved) {
            EXPECT_NE(outcome.message.find("/media/stick/VexolaAutoUpload.html"), std::string::npos);
        }
        // Complete is not called for Uploaded, so the report must still be there afterwards, which
        // also shows that Decide alone deletes nothing. The check below thus expects it gone for
        // Saved and present for Failed and Uploaded.
        if (c.kind != K::Uploaded)
            SUploadFinished::Complete(job, outcome, folder.Path());
        EXPECT_EQ(std::filesystem::exists(report), c.reportStays || c.kind == K::Uploaded);
    }
}

}  // namespace uploadwizard_test
