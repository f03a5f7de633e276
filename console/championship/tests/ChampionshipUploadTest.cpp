// The championship upload: its protocol against a web client of the test's own (three
// championships posted in order, each after the reply named its id; the login refusals; a reply
// about another championship; a failed post; requests that cannot start; the page address), and
// the dialog end to end on a real timing server whose championships it posts through the real web
// client to the fake online service: the posted fields read back, the export passing xmllint, the
// page opened through the test's opener, the password stored only protected. TARVEX_SHOTS=DIR:
// pictures of the dialog during and after an upload.
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/tests/RMServerTestSupport.h"
#include "common/TarvexPackage.h"
#include "common/XmlDocument.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipUpload.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/UploadChampionshipDialog.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/model/VexolaWebClient.h"
#include "console/upload/tests/FakeServiceSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "datamodel/Run.h"
#include "platform/tests/TempFolder.h"

namespace championshipupload_test {

namespace fx = championship_fixture;
using Upload = CChampionshipUpload;

// Takes the fixture's document with three rounds and gives it an id and a name of its own. The
// lengths 7 and 10 are those of id="C1" and name="Cup" with their quotes. Should the fixture stop
// writing either attribute that way, find returns npos and replace throws std::out_of_range, so
// the test stops instead of running on an unchanged document.
std::string Doc(const std::string& id, const std::string& name) {
    std::string text = fx::Document("validmethod=\"validevents\" validcount=\"2\"", fx::ThreeRounds());
    text.replace(text.find("id=\"C1\""), 7, "id=\"" + id + "\"");
    text.replace(text.find("name=\"Cup\""), 10, "name=\"" + name + "\"");
    return text;
}

// The service as the protocol sees it: every request recorded, the reply the test sets read
// afresh after each (as the real client clears its parser before a request).
struct ScriptedWebClient : CVexolaWebClient {
    ScriptedWebClient() : CVexolaWebClient(nullptr) {}
    // Clearing comes first, so a test has to set its reply after the call that sends the request
    // and before OnDownloadComplete. A value set earlier is gone, and the answer to the login
    // cannot be taken for the answer to a post. The request is recorded even when startResult
    // makes it fail.
    HRESULT Request(const std::string& path, CHttpFormData* form, int /*post*/) override {
        reply.clear();
        requests.push_back({path, form->GetFields()});
        return startResult;
    }
    std::uint32_t IsLoggedIn() override { return reply["General/LoggedIn"] == "1" ? 1 : 0; }
    std::string GetFailure() override { return reply["General/Failure"]; }
    // The map compares its keys byte-wise, so a test must spell section and key just as the upload
    // asks for them: "General/LoggedIn" for the login, "general/championship" for a post.
    std::string ReadString(const std::string& section, const std::string& key) override {
        return reply[section + "/" + key];
    }
    std::string Field(std::size_t request, const std::string& name) const {
        for (const auto& [field, value] : requests.at(request).second)
            if (field == name)
                return value;
        return "<none>";
    }

    // One entry for each request in the order sent: the path, then the form's fields in the order
    // they were added, which lets a test check the field order too.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> requests;
    std::map<std::string, std::string> reply;
    // What the next Request returns. E_FAIL plays a request that cannot start, for which no
    // completion follows.
    HRESULT startResult = S_OK;
};

// Stands in for the dialog and keeps what the upload tells it. For rows and the status line only
// the last key is left, while opened and closed keep one entry for each call, so a second page or
// a second close would show.
struct RecordedView : CChampionshipUploadView {
    void ShowRowStatus(int row, const char* key) override { rows[row] = key; }
    void ShowStatusLine(const char* key) override { statusLine = key; }
    void EnableOK(bool enable) override { ok = enable; }
    void OpenPage(const std::string& address) override { opened.push_back(address); }
    void Close(bool accepted) override { closed.push_back(accepted); }

    // A row without an entry was never given a status. Tests ask with count() where that matters,
    // because operator[] would add the row.
    std::map<int, std::string> rows;
    // A text that is no label key, so a test can tell that ShowStatusLine has not been called yet.
    std::string statusLine = "unset";
    bool ok = true;
    std::vector<std::string> opened;
    std::vector<bool> closed;
};

class ProtocolTest : public ::testing::Test {
protected:
    // The queued rows are 0, 2 and 4, so an upload that confused a place in the queue with a row
    // of the list would mark the wrong row. The queue holds plain pointers; m_championships owns
    // the objects and has to outlive each upload.
    void SetUp() override {
        int row = 0;
        for (const char* id : {"k1", "r2", "e3"}) {
            m_championships.push_back(fx::Load(Doc(id, std::string("Cup ") + id)));
            m_queue.push_back({m_championships.back().get(), row});
            row += 2;
        }
    }
    // Leaves the upload with its first post sent: two requests are recorded, the login at index 0
    // and k1 at index 1. The reply is filled in only after Start, since the login request empties
    // it.
    void LogIn(Upload& upload) {
        upload.Start(m_queue, "club", "pw", true);
        m_web.reply["General/LoggedIn"] = "1";
        upload.OnDownloadComplete(true);
    }
    // Completes the running post with a reply that names a championship and its page. If the
    // upload accepts the id and posts the next championship, that request empties the reply again.
    void Answer(Upload& upload, const std::string& id, const std::string& url = "/c/page.html") {
        m_web.reply["general/championship"] = id;
        m_web.reply["general/url"] = url;
        upload.OnDownloadComplete(true);
    }

    ScriptedWebClient m_web;
    RecordedView m_view;
    std::vector<std::unique_ptr<CChampionship>> m_championships;
    std::vector<Upload::SEntry> m_queue;
};

// Plays a whole upload by hand. Nothing runs by itself here: each step happens inside Start or
// OnDownloadComplete, so the state can be checked right after the call.
TEST_F(ProtocolTest, ThreeChampionshipsArePostedInOrderEachAfterTheReplyNamedIt) {
    Upload upload(m_web, m_view, nullptr, CVexolaAccount::BuiltInKey());
    upload.Start(m_queue, "club", "pw", true);
    EXPECT_FALSE(m_view.ok);
    EXPECT_EQ(upload.GetState(), Upload::EState::LoggingIn);
    // Without a default run nothing is stored and the status line keeps its text.
    EXPECT_EQ(m_view.statusLine, "unset");
    ASSERT_EQ(m_web.requests.size(), 1u);
    EXPECT_EQ(m_web.requests[0].first, "upload/login.jsp?acp=1252");
    EXPECT_EQ(m_web.Field(0, "loginName"), "club");

    m_web.reply["General/LoggedIn"] = "1";
    upload.OnDownloadComplete(true);
    EXPECT_EQ(m_view.statusLine, "");
    const char* ids[] = {"k1", "r2", "e3"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The login and the posts up to this one: 2 requests for i = 0, 4 for i = 2. The next post
        // therefore goes out within the completion of the one before, not ahead of it.
        ASSERT_EQ(m_web.requests.size(), i + 2);
        const std::size_t post = i + 1;
        EXPECT_EQ(m_web.requests[post].first, "servlet/championshipUpload");
        std::vector<std::string> names;
        for (const auto& field : m_web.requests[post].second)
            names.push_back(field.first);
        // Names and order both count here, as the vectors are compared element by element.
        EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "season", "xml", "html", "backupxml"}));
        EXPECT_EQ(m_web.Field(post, "id"), ids[i]);
        EXPECT_EQ(m_web.Field(post, "season"), "2026");
        EXPECT_EQ(m_view.rows[static_cast<int>(2 * i)], "lgLabel_Uploading_Data");
        if (i + 1 < 3) {
            // Row 2 must have no status while row 0 uploads, and row 4 none while row 2 does. The
            // last championship has no next row to look at.
            EXPECT_EQ(m_view.rows.count(static_cast<int>(2 * i + 2)), 0u) << "the next row waits";
        }
        EXPECT_FALSE(m_view.ok);
        Answer(upload, ids[i], "/championships/" + std::string(ids[i]) + ".html");
        EXPECT_EQ(m_view.rows[static_cast<int>(2 * i)], "lgLabel_Done");
    }
    EXPECT_EQ(m_web.requests.size(), 4u);
    // Each reply carried a page path, but only the one for e3, the last, is opened, joined to the
    // address of the service.
    EXPECT_EQ(m_view.opened, (std::vector<std::string>{"https://www.vexola.example/championships/e3.html"}));
    // After opening a page the upload closes the view with false; with nothing queued it closes
    // with true.
    EXPECT_EQ(m_view.closed, (std::vector<bool>{false}));
    EXPECT_TRUE(m_view.ok);
    EXPECT_EQ(upload.GetState(), Upload::EState::Closed);
}

// Each case logs in once and is refused. The failure text is compared byte-wise, so
// NOTANORGANIZATION gets its own message while the same word in small letters falls back to the
// one for an invalid password.
TEST_F(ProtocolTest, RefusedLoginsShowTheirTextAndLetOKStartAgain) {
    const struct {
        bool success;
        const char* loggedIn;
        const char* failure;
        const char* shown;
    } cases[] = {
        {true, "0", "NOTANORGANIZATION", "lgLabel_No_Organization"},
        {true, "0", "notanorganization", "lgLabel_Invalid_Password"},
        {true, "0", "BADPASSWORD", "lgLabel_Invalid_Password"},
        {true, "", "", "lgLabel_Invalid_Password"},
        // A failed request never counts as logged in, whatever values are left.
        {false, "1", "NOTANORGANIZATION", "lgLabel_Invalid_Password"},
    };
    for (const auto& c : cases) {
        // A fresh client and view for each case, so that the request count and the rows say
        // nothing about the case before.
        ScriptedWebClient web;
        RecordedView view;
        Upload upload(web, view, nullptr, CVexolaAccount::BuiltInKey());
        upload.Start(m_queue, "club", "pw", true);
        web.reply["General/LoggedIn"] = c.loggedIn;
        web.reply["General/Failure"] = c.failure;
        upload.OnDownloadComplete(c.success);
        EXPECT_EQ(view.statusLine, c.shown) << c.failure;
        EXPECT_TRUE(view.ok) << c.failure;
        // Back in Idle with OK enabled, the same dialog can call Start again once the account is
        // corrected.
        EXPECT_EQ(upload.GetState(), Upload::EState::Idle);
        EXPECT_EQ(web.requests.size(), 1u) << "nothing posted after a refusal";
        EXPECT_TRUE(view.rows.empty());
    }
}

TEST_F(ProtocolTest, AReplyAboutAnotherChampionshipIsIgnoredAndAFailedPostStopsTheQueue) {
    Upload upload(m_web, m_view, nullptr, CVexolaAccount::BuiltInKey());
    LogIn(upload);
    // K1 is not k1, so the upload goes on waiting: no new request, the row still uploading, OK
    // still disabled. A reply that does not name the posted championship neither advances the
    // queue nor ends it.
    Answer(upload, "K1");  // ids compare byte-wise
    Answer(upload, "");
    EXPECT_EQ(m_web.requests.size(), 2u);
    EXPECT_EQ(m_view.rows[0], "lgLabel_Uploading_Data");
    EXPECT_FALSE(m_view.ok);
    EXPECT_EQ(upload.GetState(), Upload::EState::Uploading);
    Answer(upload, "k1");
    EXPECT_EQ(m_view.rows[0], "lgLabel_Done");
    // Index 2 is the second post: the login is 0 and k1 is 1.
    EXPECT_EQ(m_web.Field(2, "id"), "r2");

    // A failed post ends the run. Row 2 keeps its uploading text, e3 is never posted, and the view
    // stays open with OK enabled.
    upload.OnDownloadComplete(false);
    EXPECT_TRUE(m_view.ok);
    EXPECT_EQ(m_view.rows[2], "lgLabel_Uploading_Data");
    EXPECT_EQ(upload.GetState(), Upload::EState::Idle);
    EXPECT_TRUE(m_view.closed.empty());
    // A stray completion afterwards changes nothing.
    Answer(upload, "r2");
    // In Idle even a reply that names the right id is ignored, so the row does not turn to done
    // and the count stays at three: the login, k1 and r2.
    EXPECT_EQ(m_view.rows[2], "lgLabel_Uploading_Data");
    EXPECT_EQ(m_web.requests.size(), 3u);
}

TEST_F(ProtocolTest, RequestsThatCannotStartEndAsRefusedOrFailedAndNothingQueuedClosesAtOnce) {
    {
        Upload upload(m_web, m_view, nullptr, CVexolaAccount::BuiltInKey());
        // An empty queue needs no login: the view is closed as accepted before any request is
        // made.
        upload.Start({}, "club", "pw", true);
        EXPECT_EQ(m_view.closed, (std::vector<bool>{true}));
        EXPECT_TRUE(m_web.requests.empty());
    }
    // The first pass lets the login fail to start, the second the first post. Both must end within
    // the call that tried to send, since no completion will come to free the view.
    for (const bool failLogin : {true, false}) {
        ScriptedWebClient web;
        RecordedView view;
        Upload upload(web, view, nullptr, CVexolaAccount::BuiltInKey());
        web.startResult = failLogin ? E_FAIL : S_OK;
        upload.Start(m_queue, "club", "pw", false);
        if (!failLogin) {
            // Switched only after Start, so the login itself still goes out and the failure meets
            // the post sent from its completion.
            web.startResult = E_FAIL;
            web.reply["General/LoggedIn"] = "1";
            upload.OnDownloadComplete(true);
            // The row was marked before the post failed to start, and it keeps that text, as it
            // does after a post that fails later.
            EXPECT_EQ(view.rows[0], "lgLabel_Uploading_Data");
        } else {
            // A login that cannot start shows the same message as a refused one.
            EXPECT_EQ(view.statusLine, "lgLabel_Invalid_Password");
        }
        EXPECT_TRUE(view.ok);
        EXPECT_EQ(upload.GetState(), Upload::EState::Idle);
    }
}

TEST(ChampionshipPageAddress, OnlyAPathOnTheServiceHostOpens) {
    const struct {
        const char* service;
        const char* path;
        const char* address;
    } cases[] = {
        {"https://www.vexola.example/", "/championships/7.html",
         "https://www.vexola.example/championships/7.html"},
        {"http://127.0.0.1:8080/base/", "champ?id=7&s=2026", "http://127.0.0.1:8080/champ?id=7&s=2026"},
        {"https://www.vexola.example/", "", ""},
        {"https://www.vexola.example/", "//evil.example/x", ""},
        {"https://www.vexola.example/", "https://evil.example/x", ""},
        {"https://www.vexola.example/", "javascript:alert(1)", ""},
        {"https://www.vexola.example/", "/a\r\nb", ""},
        {"https://www.vexola.example/", "/a b", ""},
        {"https://www.vexola.example/", "\\\\host\\share", ""},
        {"file:///tmp/", "/x", ""},
        {"no address", "/x", ""},
    };
    // In the accepted cases the path replaces the whole path of the service address, so /base/ is
    // dropped, and a missing leading slash is added. No address results from a path that names a
    // host or scheme of its own, holds a blank, a line break or backslashes, or belongs to a
    // service address that is not http or https.
    for (const auto& c : cases)
        EXPECT_EQ(Upload::PageAddress(c.service, c.path), c.address) << c.service << " " << c.path;
}

// ---- the dialog on a real server and the fake service --------------------------------------

class UploadDialogServerTest : public clienttest::RMServerTest {
protected:
    // The order matters. The profile with the fake service's address is in place before any dialog
    // is made, and the championship files are written before LoadChampionships, which moves them
    // into records. A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_TRUE(m_service.IsRunning());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>((m_profileFolder.Path() / "Tarvex.ini").string());
        m_profile->WriteProfileString(CVexolaService::kSection, CVexolaService::kAddressKey,
                                      m_service.Http());
        CProfile::SetProgramProfile(m_profile.get());
        m_look.Initialize();
        // The championships come from the server: older files it moves into records.
        std::filesystem::create_directories(Home() / "Championship");
        // The ampersand in the name gives the tests a character that HTML has to escape and a form
        // field has to carry unchanged.
        for (const char* id : {"k1", "r2", "e3"})
            std::ofstream(Home() / "Championship" / (std::string(id) + ".xml"))
                << Doc(id, std::string("Cup & ") + id);
        ASSERT_NO_FATAL_FAILURE(StartWithClient());
        m_list.Initialize(&Client());
        m_list.LoadChampionships();
        // The list fills only as the server announces the records, so the tests may count on three
        // championships only after this wait.
        PumpUntil([&] { return m_list.GetCount() == 3; }, "the championships did not come from the server");
    }
    // The list lets go of the client before the base class tears down. The program-wide profile
    // and package pointers are cleared while m_profile and m_package still exist, as those members
    // are destroyed only after TearDown.
    void TearDown() override {
        m_list.Initialize(nullptr);
        clienttest::RMServerTest::TearDown();
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }
    // Acts as the user-interface thread for both the kernel's messages and the web client's
    // transfers until `done` holds.
    void Pump(const std::function<bool()>& done, const std::string& what) {
        const bool held = servicetest::PumpUntil([&] {
            // This condition always holds, so the console's pump is not kept waiting and the outer
            // loop soon asks done() again.
            m_console.Callback().PumpUntil([] { return true; });
            return done();
        });
        ASSERT_TRUE(held) << what;
    }
    std::string StoredPassword() { return Client().GetDefaultRun()->GetParameterString("VexolaP"); }
    // The model gives the text the user reads, "Done", where the protocol tests see the label key
    // lgLabel_Done.
    static std::string Status(CUploadChampionshipDialog& dialog, int row) {
        return dialog.GetModel()->GetStatus(row);
    }
    void Shot(CUploadChampionshipDialog& dialog, const std::string& name) {
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, name);
    }
    // Ticks every row, types the account and presses OK.
    void TickAllAndStart(CUploadChampionshipDialog& dialog, const std::string& password) {
        for (int row = 0; row < dialog.GetModel()->rowCount(); ++row)
            dialog.GetModel()->SetChecked(row, true);
        dialog.GetUserEdit()->setText(QStringLiteral("club"));
        dialog.GetPasswordEdit()->setText(QString::fromStdString(password));
        // click() runs the handler before it returns, so callers can check at once what the start
        // of an upload changes, such as the disabled OK button.
        dialog.GetOKButton()->click();
    }
    static bool PassesXmllint(const std::string& xml, const std::filesystem::path& file) {
        // The temporary stream is closed at the end of this statement, so the text is complete on
        // disk when xmllint opens the file. Without xmllint on the machine the command fails and
        // the result is false.
        std::ofstream(file, std::ios::binary) << xml;
        const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

    servicetest::FakeService m_service;
    CTarvexPackage m_package;
    TempFolder m_profileFolder;
    std::unique_ptr<CProfile> m_profile;
    CQRVInterface m_look;
    CChampionshipList m_list;
};

TEST_F(UploadDialogServerTest, ThreeChampionshipsArePublishedAndTheLastPageOpens) {
    // The blank, slash and tilde have to survive both the protection of the stored password and
    // the encoding of the form.
    const std::string password = "s3cret pass/~";
    // GetHead starts the walk that GetNext continues, so the second championship cannot be fetched
    // without this call.
    CChampionship* current = m_list.GetHead();
    current = m_list.GetNext();
    std::vector<std::string> opened;
    std::vector<std::string> idsInList;
    {
        // The service names another championship for the second one: the upload waits there.
        m_service.SetChampionshipReplies("other=" + current->GetId() + "\n");
        CUploadChampionshipDialog dialog;
        // The list's model keeps the rules of item models through the statuses of the upload.
        QAbstractItemModelTester tester(dialog.GetModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        dialog.Initialize(&m_look, &Client(), &m_list, current);
        dialog.show();
        CChampionshipCheckModel& model = *dialog.GetModel();
        ASSERT_EQ(model.rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(model.IsChecked(row), model.GetChampionship(row) == current);
            // The seasons are equal and the list then goes by name, so the rows do not follow the
            // order in which the files were written. The ids are taken from the model, and later
            // checks use them by row.
            idsInList.push_back(model.GetChampionship(row)->GetId());
        }
        EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Status"));
        EXPECT_TRUE(dialog.GetViewAfterBox()->isChecked()) << "the page opens by default";
        EXPECT_EQ(dialog.GetPasswordEdit()->echoMode(), QLineEdit::Password);
        TickAllAndStart(dialog, password);
        EXPECT_FALSE(dialog.GetOKButton()->isEnabled());
        // Two posts at the service and the first row done: the second post has gone out, and its
        // reply will name another championship. The upload then stays in this state, which gives
        // the checks and the picture below a steady dialog.
        Pump(
            [&] {
                return Status(dialog, 0) == "Done" &&
                       m_service.Requests("/servlet/championshipUpload").size() == 2;
            },
            "the first championship was not published");
        Pump([&] { return dialog.GetUpload().GetUploadingId() == idsInList[1]; }, "no second post");
        EXPECT_EQ(Status(dialog, 1), "Uploading data...");
        EXPECT_EQ(Status(dialog, 2), "");
        EXPECT_FALSE(dialog.GetOKButton()->isEnabled());
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(model.IsChecked(row)) << "OK clears the ticks of the queued rows";
        Shot(dialog, "championship_upload_during.png");
        // Cancelling in the middle of a post closes the dialog at once, without waiting for the
        // reply that would match.
        dialog.GetCancelButton()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    // The password went to the default run protected, never in the clear.
    Pump([&] { return CVexolaAccount::IsProtected(StoredPassword()); }, "the password was not stored");
    EXPECT_EQ(StoredPassword().find(password), std::string::npos);
    EXPECT_EQ(Client().GetDefaultRun()->GetParameterString("VexolaU"), "club");
    EXPECT_EQ(CVexolaAccount::Unprotect(StoredPassword(), CVexolaAccount::BuiltInKey()), password);

    m_service.SetChampionshipReplies("");
    // Drops the first dialog's login and posts, so that the requests counted further down belong
    // to the second upload alone.
    m_service.ClearRequests();
    {
        CUploadChampionshipDialog dialog;
        dialog.Initialize(&m_look, &Client(), &m_list, nullptr);
        // The opener runs before the dialog closes, so the picture still shows the finished
        // upload.
        dialog.SetPageOpener([&](const std::string& address) {
            opened.push_back(address);
            Shot(dialog, "championship_upload_done.png");
        });
        dialog.show();
        // The stored account fills the edits.
        EXPECT_EQ(dialog.GetUserEdit()->text(), QStringLiteral("club"));
        EXPECT_EQ(dialog.GetPasswordEdit()->text().toStdString(), password);
        TickAllAndStart(dialog, password);
        Pump([&] { return !dialog.isVisible(); }, "the dialog did not close after the upload");
        // The model outlives the closing of the window, so the statuses can still be read while
        // the dialog object exists.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Status(dialog, row), "Done");
        // Rejected although all went well: this is the false that the upload passes to Close after
        // opening a page.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The default of -1 tells a missing entry from a stored 0; the 1 is the ticked box for opening
    // the page.
    EXPECT_EQ(m_profile->GetProfileInt("Vexola", "OpenChampionship", -1), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], m_service.Http("championships/" + idsInList[2] + ".html"));

    const std::vector<QJsonObject> requests = m_service.Requests();
    // One login and three posts. The posts therefore start at index 1, and requests[i + 1] belongs
    // to row i.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].value("path").toString(), QStringLiteral("/upload/login.jsp"));
    EXPECT_EQ(requests[0].value("fields").toObject().value("loginPass").toString().toStdString(), password);
    for (std::size_t i = 0; i < 3; ++i) {
        const QJsonObject& post = requests[i + 1];
        EXPECT_EQ(post.value("method").toString(), QStringLiteral("POST"));
        EXPECT_EQ(post.value("path").toString(), QStringLiteral("/servlet/championshipUpload"));
        const QJsonObject fields = post.value("fields").toObject();
        const std::string id = fields.value("id").toString().toStdString();
        EXPECT_EQ(id, idsInList[i]);
        EXPECT_EQ(fields.value("name").toString().toStdString(), "Cup & " + id);
        EXPECT_EQ(fields.value("season").toString(), QStringLiteral("2026"));
        const std::string xml = fields.value("xml").toString().toStdString();
        // rfind with position 0 looks only at the start of the text, so this checks that the XML
        // declaration comes first.
        EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
        EXPECT_TRUE(PassesXmllint(xml, m_profileFolder.Path() / (id + ".xml"))) << xml.substr(0, 200);
        const std::string html = fields.value("html").toString().toStdString();
        EXPECT_NE(html.find("Cup &amp; " + id), std::string::npos);
        EXPECT_EQ(html.find("action="), std::string::npos) << "no manager links";
        CXmlDocument backup;
        ASSERT_TRUE(backup.DocumentParse(fields.value("backupxml").toString().toStdString()));
        // ElementFind moves the document to the championship element, and AttributeGet then reads
        // from there, so the two calls cannot change places.
        EXPECT_TRUE(backup.ElementFind("championship"));
        EXPECT_EQ(backup.AttributeGet("id"), id);
    }
}

TEST_F(UploadDialogServerTest, NothingTickedClosesWithoutTheServiceAndARefusalKeepsTheUserName) {
    {
        // The manager's upload command opens the dialog by its name, on the manager's championship.
        CDialogFactory factory;
        RegisterChampionshipDialogs(factory);
        auto launched =
            std::unique_ptr<CChampionshipLaunchedDialog>(dynamic_cast<CChampionshipLaunchedDialog*>(
                factory.Create(championshiplaunch::kUpload).release()));
        // The cast gives null if the name is registered for a dialog of another type, and the test
        // stops here rather than at the call below.
        ASSERT_NE(launched, nullptr);
        SChampionshipLaunch launch;
        launch.list = &m_list;
        launch.championship = m_list.GetHead();
        CLaunchRequest request;
        request.services.look = &m_look;
        request.services.client = &Client();
        bool ticked = false;
        // DoChampionshipModal returns only when the dialog is closed, so the test has to act from
        // inside its event loop. The timer is set beforehand and fires once that loop runs, when
        // the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CUploadChampionshipDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ticked = dialog->GetModel()->IsChecked(0);
            dialog->GetCancelButton()->click();
        });
        launched->DoChampionshipModal(request, launch);
        EXPECT_TRUE(ticked);
    }
    {
        CUploadChampionshipDialog dialog;
        dialog.Initialize(&m_look, &Client(), &m_list, nullptr);
        dialog.show();
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(dialog.GetModel()->IsChecked(row));
        dialog.GetOKButton()->click();
        // With no row ticked the queue is empty, and the upload closes the dialog as accepted, as
        // the protocol test shows for Start with an empty queue.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
    CUploadChampionshipDialog dialog;
    // Passing a championship ticks its row, so OK has something to upload and really logs in; with
    // no tick the dialog would just close.
    dialog.Initialize(&m_look, &Client(), &m_list, m_list.GetHead());
    dialog.show();
    dialog.GetViewAfterBox()->setChecked(false);
    dialog.GetUserEdit()->setText(QStringLiteral("someone"));
    dialog.GetPasswordEdit()->setText(QStringLiteral("wrong"));
    dialog.GetOKButton()->click();
    EXPECT_EQ(m_profile->GetProfileInt("Vexola", "OpenChampionship", -1), 0)
        << "written when the upload starts";
    // OK was disabled by the click and comes back only when the login has been answered, which
    // makes it the sign to wait for.
    Pump([&] { return dialog.GetOKButton()->isEnabled(); }, "the login was not refused");
    EXPECT_EQ(dialog.GetStatusLine()->text(),
              QStringLiteral("This account is not an organisation's account."));
    Shot(dialog, "championship_upload_refused.png");
    EXPECT_TRUE(m_service.Requests("/servlet/championshipUpload").empty());
    // The user name is kept although the login was refused, and it reaches the default run only
    // after a while, hence the wait.
    Pump([&] { return Client().GetDefaultRun()->GetParameterString("VexolaU") == "someone"; },
         "the user name was not stored");
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace championshipupload_test
