// The feed's administration pages and site pages, called as the module's page map calls them: a
// module made from a temporary program folder with one site, requests from loopback or another
// computer, the session's token, the site's files on disk.
#include "feed/FeedhostWebPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/TarvexPackage.h"
#include "common/UTF8Text.h"
#include "feed/Feedhost.h"
#include "feed/RDSSerialPort.h"
#include "feed/RDSTable.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"

namespace feedhost_webpages_test {

// Holds copies, so it outlives the request and response it came from. The header map is
// case-sensitive and keeps the names as the pages write them: look for "content-type" and
// "location" in lower case, but "Set-Cookie" with capitals.
struct Answer {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
};

// A program folder with Config/Feedhost.ini, the site "Demo" below Feedhost/Sites and the static
// files of HTML/rds, and the module made from it.
class AdminFixture : public ::testing::Test {
protected:
    // The module reads its settings and builds its sites in its constructor, so the folders and
    // files are written first, the program folder is set next and the module is made last. A file
    // written later is not part of what was built.
    void SetUp() override {
        m_previous = platform::ProgramFolder::Get();
        const auto home = m_folder.Path();
        std::filesystem::create_directories(home / "Config");
        std::filesystem::create_directories(home / "Feedhost/Sites/Demo/results");
        std::filesystem::create_directories(home / "Feedhost/Sites/Other");
        std::filesystem::create_directories(home / "HTML/rds/img");
        // Port 2 is of kind 1, a serial port. The site list names "Demo", and the section of that
        // name gives its root and the ids of its ports. m_extraSettings comes last so that a
        // derived fixture can append whole sections of its own.
        std::ofstream(home / "Config/Feedhost.ini")
            << "[ports]\ncount=1\nport0=1\n[port0]\nID=2\nbaudrate=9600\n[sites]\ncount=1\nsite0=Demo\n"
               "[Demo]\nroot=Feedhost/Sites/Demo\nports=2\n"
            << m_extraSettings;
        std::ofstream(home / "Feedhost/Sites/Demo/results/current.rds") << "<rds><p>Current</p></rds>";
        std::ofstream(home / "Feedhost/Sites/Demo/style.css") << "p { color: red; }";
        std::ofstream(home / "Feedhost/Sites/Demo/logo.jpg") << "JPEG";
        std::ofstream(home / "HTML/rds/style.css") << "body {}";
        std::ofstream(home / "HTML/rds/img/a.jpg") << "jpg bytes";
        // Lies in the program folder itself, above both HTML/rds and the site's root, so no page
        // may serve or change it.
        std::ofstream(home / "secret.txt") << "secret";
        platform::ProgramFolder::Set(home);
        m_module = std::make_unique<CFeedhost>();
    }
    void TearDown() override {
        // The module goes before the old program folder comes back, so it never runs with a folder
        // other than its own.
        m_module.reset();
        platform::ProgramFolder::Set(m_previous);
    }

    // Does without a socket what the web server does for one request, and acts as the browser
    // between calls: it keeps the session's cookie and the last token seen on a page and sends
    // them with later requests. A test therefore has to get a page with a form before its first
    // post, or the token it sends is empty.
    Answer Request(int method, const std::string& path,
                   const std::map<std::string, std::string>& attributes = {},
                   const std::map<std::string, std::string>& form = {},
                   const std::string& address = "127.0.0.1", bool withToken = true) {
        CQRVHttpRequest request(1);
        request.SetMethod(method);
        request.SetPath(path);
        for (const auto& [name, value] : attributes)
            request.AttributeSetValue(name, value);
        for (const auto& [name, value] : form)
            request.FormSetValue(name, value);
        // Sets the token field over what the form holds, so a test that wants to send a wrong
        // token has to pass withToken as false.
        if (withToken && method == kHttpMethodPost)
            request.FormSetValue("token", m_token);
        if (!m_cookie.empty())
            request.HeaderSetValue("Cookie", m_cookie);
        CQRVHttpResponse response(1);
        response.SetServerValues(1, method, "rds", "/rds/" + path, address, std::string());
        // A path without a page of its own, such as a static file, goes to the fallback page.
        CWebServerPage* page = m_module->WebServerFindPage(path);
        if (page == nullptr)
            page = m_module->WebServerFindPage(kWebServerFallbackPage);
        // The handler returns 1 for refusals and missing pages too; the outcome is in the
        // response's status.
        EXPECT_EQ(page->HandleRequest(&request, &response), 1);
        Answer answer;
        answer.status = response.GetStatus();
        answer.body.assign(response.GetBody().begin(), response.GetBody().end());
        answer.headers = response.GetHeaderFields();
        // A browser sends back just the name and value, so the attributes from the first ';' on
        // are cut off. Without a ';' the whole text is kept.
        if (auto it = answer.headers.find("Set-Cookie"); it != answer.headers.end())
            m_cookie = it->second.substr(0, it->second.find(';'));
        // The searched text is 20 characters long, so adding 20 puts the position on the token's
        // first character; the token runs up to the next quote. A page without a form leaves the
        // earlier token in place.
        if (std::size_t at = answer.body.find("name='token' value='"); at != std::string::npos) {
            at += 20;
            m_token = answer.body.substr(at, answer.body.find('\'', at) - at);
        }
        return answer;
    }
    Answer Get(const std::string& path, const std::map<std::string, std::string>& attributes = {}) {
        return Request(kHttpMethodGet, path, attributes);
    }
    Answer Post(const std::string& path, const std::map<std::string, std::string>& form,
                const std::map<std::string, std::string>& attributes = {}) {
        return Request(kHttpMethodPost, path, attributes, form);
    }
    // Looked up again on each call, so a test holds no pointer into the module's list; at() throws
    // if the settings made no site.
    CFeedhostSite& Site() { return *m_module->GetSites().at(0); }

    TempFolder m_folder;
    std::filesystem::path m_previous;
    std::string m_extraSettings;
    std::unique_ptr<CFeedhost> m_module;
    std::string m_cookie;
    std::string m_token;
};

TEST_F(AdminFixture, HomePageShowsItsTablesAndPostsChangePortsOnlyWithTheToken) {
    // Besides the texts checked below, this request brings the cookie and token that the later
    // posts need.
    Answer home = Get("_server/index.html");
    EXPECT_EQ(home.status, 200);
    EXPECT_EQ(home.headers["content-type"], "text/html; charset=utf-8");
    for (const char* text :
         {"<H1>Welcome to the Feedhost (version 1.0)</H1>", "Available Sites", "Port(s) overview",
          "Stream client(s) overview", "<META HTTP-EQUIV=\"refresh\" CONTENT=\"60\">",
          "<A HREF=\"/rds/Demo/content.html\">Demo</A>", "action='deleteport.html?ID=2'"})
        EXPECT_NE(home.body.find(text), std::string::npos) << text;
    // The text sends the reader to the menu on the left; the menu is there, before the text, and
    // on the site pages too.
    const std::size_t menu = home.body.find("<DIV class='Menu'>");
    ASSERT_NE(menu, std::string::npos);
    EXPECT_LT(menu, home.body.find("Please choose something from the menu on the left."));
    for (const std::string& page : {std::string("_server/index.html"), std::string("Demo/content.html")}) {
        const std::string body = Get(page).body;
        for (const char* link : {"<A HREF=\"/rds/_server/index.html\">Home</A>",
                                 "<A HREF=\"/rds/Demo/content.html\">Content</A>",
                                 "<A HREF=\"/rds/Demo/settings.html\">Settings</A>"})
            EXPECT_NE(body.find(link), std::string::npos) << page << ": " << link;
    }
    // Checked here because with an empty token or cookie the posts below would fail for a reason
    // other than the one each case is about.
    ASSERT_FALSE(m_token.empty());
    ASSERT_FALSE(m_cookie.empty());

    // The cases run in turn on one module, so ports is the total after the post. The first raises
    // it from 1 to 2, and the others must leave it at 2.
    struct Case {
        const char* what;
        std::map<std::string, std::string> form;
        int status;
        std::size_t ports;
    };
    // The second case sends a page size together with a port type: the size is stored and no port
    // is added, so the size takes precedence.
    const Case cases[] = {
        {"add a multicast port", {{"porttype", "3"}}, 301, 2},
        {"the test page size only", {{"testpagesize", "500"}, {"porttype", "3"}}, 301, 2},
        {"an unknown kind adds nothing", {{"porttype", "7"}}, 301, 2},
        {"settings of a port that is not there", {{"portid", "99"}}, 200, 2},
    };
    for (const Case& c : cases) {
        Answer answer = Post("_server/index.html", c.form);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(m_module->GetPortCount(), c.ports) << c.what;
        // A post that was carried out redirects to the page, and so does one with an unknown port
        // type. An id that is not found comes back as the page itself, with status 200 and an
        // error text.
        if (c.status == 301) {
            EXPECT_EQ(answer.body, "redirect") << c.what;
            EXPECT_EQ(answer.headers["location"], "index.html") << c.what;
        } else {
            EXPECT_NE(answer.body.find("Error: invalid ID"), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(m_module->GetTestPageSize(), 500);
    // The settings gave the id 2, so the port added by the first case got 3. It waits stopped,
    // like ports added through PortAdd.
    ASSERT_NE(m_module->GetRegistry().Find(3), nullptr);
    EXPECT_FALSE(m_module->GetRegistry().Find(3)->IsActive());

    // Without the token, with a wrong one, or as a plain link nothing changes.
    EXPECT_EQ(
        Request(kHttpMethodPost, "_server/index.html", {}, {{"porttype", "2"}}, "127.0.0.1", false).status,
        403);
    EXPECT_EQ(Request(kHttpMethodPost, "_server/index.html", {}, {{"porttype", "2"}, {"token", "x"}},
                      "127.0.0.1", false)
                  .status,
              403);
    // Port 3 exists, so the 405 is due to the method alone: a plain link cannot delete, even with
    // a valid id.
    EXPECT_EQ(Get("_server/deleteport.html", {{"ID", "3"}}).status, 405);
    EXPECT_EQ(m_module->GetPortCount(), 2u);

    // The delete form: the port leaves the registry and every site.
    Answer deleted = Post("_server/deleteport.html", {}, {{"ID", "2"}});
    EXPECT_EQ(deleted.status, 301);
    EXPECT_EQ(deleted.headers["location"], "index.html");
    // The site got port 2 from its settings, so an empty list shows that deleting also detached
    // it. The next post finds nothing left to delete and says so on the page instead of
    // redirecting.
    EXPECT_TRUE(Site().GetPorts().empty());
    Answer again = Post("_server/deleteport.html", {}, {{"ID", "2"}});
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(again.body.find("Invalid port ID: port not found."), std::string::npos);
}

TEST_F(AdminFixture, OtherComputersAreRefusedUnlessRemoteAdministrationIsOn) {
    // The same remote address is tried in its plain IPv4 form and in its IPv6-mapped form, the one
    // a dual-stack socket reports; both must be refused.
    EXPECT_EQ(Request(kHttpMethodGet, "_server/index.html", {}, {}, "192.0.2.7").status, 403);
    EXPECT_EQ(Request(kHttpMethodGet, "Demo/content.html", {}, {}, "::ffff:192.0.2.7").status, 403);
    // A loopback address other than 127.0.0.1 is another computer, as the kernel counts it.
    EXPECT_EQ(Request(kHttpMethodGet, "_server/index.html", {}, {}, "127.0.0.2").status, 403);
    EXPECT_EQ(Request(kHttpMethodPost, "_server/index.html", {}, {{"porttype", "3"}}, "127.0.0.2").status,
              403);
    EXPECT_EQ(m_module->GetPortCount(), 1u) << "no port was added";
    struct Case {
        const char* address;
        // The address the request arrived on, or 0 where there is none. A client with that same
        // address is this computer, which is how it may reach its own pages through its network
        // address.
        DWORD local;
        bool own;
    };
    const DWORD here = platform::MakeIpv4(192, 0, 2, 7);
    for (const Case& c :
         {Case{"127.0.0.1", 0, true}, Case{"::1", 0, true}, Case{"::ffff:127.0.0.1", 0, true},
          Case{"192.0.2.7", here, true}, Case{"::ffff:192.0.2.7", here, true}, Case{"127.0.0.2", 0, false},
          Case{"127.3.4.5", here, false}, Case{"::ffff:127.0.0.2", 0, false}, Case{"192.0.2.8", here, false},
          Case{"0.0.0.0", 0, false}, Case{"", 0, false}, Case{"localhost", 0, false}}) {
        // Names the address in a failure message, which the comparison alone would print as two
        // booleans.
        SCOPED_TRACE(c.address);
        // An all-zero client address with a local value of 0 is not own, so an unset local address
        // must not match it. Loopback has to be exact: another address of the loopback range stays
        // foreign even when a local address is given. Empty or non-numeric text is foreign too.
        EXPECT_EQ(CFeedAdminAccess::IsOwnComputer(c.address, c.local), c.own);
    }
    // The site's pages and the static files are the feed's public side.
    EXPECT_EQ(Request(kHttpMethodGet, "style.css", {}, {}, "192.0.2.7").status, 200);
}

class RemoteAdminFixture : public AdminFixture {
protected:
    void SetUp() override {
        // Set before the base class's SetUp, which writes the settings file and makes the module
        // from it; set afterwards it would have no effect.
        m_extraSettings = "[administration]\nremote=1\n";
        AdminFixture::SetUp();
    }
};

TEST_F(RemoteAdminFixture, OtherComputersGiveTheServerPassword) {
    CTarvexPackage package;
    // The program-wide pointer leads to a local object, so it has to be cleared before the test
    // returns. The checks are all EXPECT, which do not leave early and so cannot skip that last
    // line.
    CPackage::SetProgramPackage(&package);
    // Builds its own request instead of using Request, because it has to send an authorization
    // header and must not send a cookie. Each call so stands by itself: a password accepted once
    // does not help the next one.
    auto withPassword = [&](const std::string& authorization, const std::string& address = "192.0.2.7") {
        CQRVHttpRequest request(1);
        request.SetPath("_server/index.html");
        if (!authorization.empty())
            request.HeaderSetValue("authorization", authorization);
        CQRVHttpResponse response(1);
        response.SetServerValues(1, 1, "rds", "/rds/_server/index.html", address, std::string());
        m_module->WebServerFindPage("_server/index.html")->HandleRequest(&request, &response);
        return response.GetStatus();
    };
    // Without a password on the server no login could succeed, so the answer is 403. Once one is
    // set it is 401, which makes a browser ask for it.
    EXPECT_EQ(withPassword(""), 403) << "no server password is set";
    package.SetServerPassword("open sesame");
    EXPECT_EQ(withPassword(""), 401);
    EXPECT_EQ(withPassword("Basic dXNlcjp3cm9uZw=="), 401);          // user:wrong
    EXPECT_EQ(withPassword("Basic dXNlcjpvcGVuIHNlc2FtZQ=="), 200);  // user:open sesame
    // Another loopback address is another computer: it gives the password too.
    EXPECT_EQ(withPassword("", "127.0.0.2"), 401);
    EXPECT_EQ(withPassword("Basic dXNlcjpvcGVuIHNlc2FtZQ==", "127.0.0.2"), 200);
    // This computer needs no password, even with one set and remote administration on.
    EXPECT_EQ(withPassword("", "127.0.0.1"), 200);
    CPackage::SetProgramPackage(nullptr);
}

TEST_F(AdminFixture, StaticFilesStayInTheirFolderAndGetTheirTypes) {
    struct Case {
        const char* path;
        int status;
        const char* type;
    };
    // Paths here have no site name in front, so they are looked up in HTML/rds. One that leads out
    // of that folder gets the same status, type and text as a missing file, so the answer does not
    // tell whether such a file exists.
    for (const Case& c :
         {Case{"style.css", 200, "text/css"}, Case{"img/a.jpg", 200, "image/jpg"},
          Case{"missing.gif", 404, "text/plain"}, Case{"../../secret.txt", 404, "text/plain"},
          Case{"img/../../secret.txt", 404, "text/plain"}, Case{"/etc/passwd", 404, "text/plain"}}) {
        Answer answer = Get(c.path);
        EXPECT_EQ(answer.status, c.status) << c.path;
        EXPECT_EQ(answer.headers["content-type"], c.type) << c.path;
        if (c.status == 404) {
            EXPECT_EQ(answer.body, "404: Page not found.") << c.path;
        }
    }
    EXPECT_EQ(Get("img/a.jpg").body, "jpg bytes");
    // The extension is matched by case: "logo.gif" is an image while "Logo.GIF" falls back to
    // plain text, as does a name without an extension.
    for (const auto& [name, type] : std::map<std::string, std::string>{{"logo.gif", "image/gif"},
                                                                       {"readme", "text/plain"},
                                                                       {"Logo.GIF", "text/plain"},
                                                                       {"a.html", "text/html"}})
        EXPECT_EQ(FeedContentType(name), type) << name;
}

TEST_F(AdminFixture, SitePagesServeTheSiteAsItIsSent) {
    // The address ends in .html, but the file on disk is current.rds. The page shows the content
    // rendered, without the surrounding rds element.
    Answer rendered = Get("Demo/results/current.html");
    EXPECT_EQ(rendered.status, 200);
    EXPECT_EQ(rendered.body, "<p>Current</p>");
    // An ".html" page for people is HTML; its feed markup stays text.
    EXPECT_EQ(rendered.headers["content-type"], "text/html; charset=utf-8");
    // With raw set the markup is sent as plain text, so that a browser shows the tags instead of
    // interpreting them.
    Answer raw = Get("Demo/results/current.html", {{"raw", "yes"}});
    EXPECT_NE(raw.body.find("<rds"), std::string::npos);
    EXPECT_EQ(raw.headers["content-type"], "text/plain; charset=utf-8");
    EXPECT_EQ(Get("Demo/logo.jpg").headers["content-type"], "image/jpg");
    // The site's own style sheet and not the one of the same name in HTML/rds, whose text is "body
    // {}": the site name in front of the path decides.
    EXPECT_EQ(Get("Demo/style.css").body, "p { color: red; }");
}

TEST_F(AdminFixture, TheEditorShowsTemplatesInertAndWritesOnlyTheSitesPages) {
    const auto current = m_folder.Path() / "Feedhost/Sites/Demo/results/current.rds";
    // Written after the site was built, so the editor has to read the file from disk and not show
    // the built page.
    std::ofstream(current) << "<rds></textarea><script>alert(1)</script></rds>";
    Answer shown = Get("Demo/editcontent.html", {{"path", "results/"}, {"file", "current.rds"}});
    EXPECT_EQ(shown.status, 200);
    // The text goes inside a textarea. Unescaped, its own closing tag would end that element and
    // the script after it would run in the administrator's browser.
    EXPECT_EQ(shown.body.find("<script>alert"), std::string::npos);
    EXPECT_NE(shown.body.find("&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(shown.body.find("src='/rds/includes/textarea.js'"), std::string::npos);
    // The folder travels as a query value, so its slash is written as %2F.
    EXPECT_NE(shown.body.find("location.href='content.html?path=results%2F'"), std::string::npos);

    // The cases cover a climb in the folder, a climb in the file name, a drive letter and a file
    // that is simply not there. They all get the same answer, which names no reason.
    for (const auto& [path, file] : std::map<std::string, std::string>{
             {"../", "secret.txt"}, {"", "../../../secret.txt"}, {"C:", "x.rds"}, {"results/", "none.rds"}}) {
        Answer missing = Get("Demo/editcontent.html", {{"path", path}, {"file", file}});
        EXPECT_EQ(missing.status, 404) << path << file;
        EXPECT_NE(missing.body.find("File not found: "), std::string::npos) << missing.body;
    }

    // A changed template reaches the feed when the site is reloaded.
    Answer saved =
        Post("Demo/editcontent.html",
             {{"path", "results/"}, {"file", "current.rds"}, {"content", "%3Crds%3EEdited%3C%2Frds%3E"}});
    // The content is posted percent-encoded, as a browser would send it; the page decodes it, so
    // the file holds plain markup. The redirect leads back to the folder the file is in.
    EXPECT_EQ(saved.status, 301);
    EXPECT_EQ(saved.headers["location"], "content.html?path=results%2F");
    EXPECT_EQ(*platform::ReadWholeFile(current), "<rds>Edited</rds>");
    // Saving changes the file but not what the site has built. The page list marks the difference
    // until the reload below rebuilds the site; the folder is accepted here without its trailing
    // slash.
    EXPECT_NE(Get("Demo/content.html", {{"path", "results"}}).body.find("style='background-color: red;'"),
              std::string::npos)
        << "the changed page is marked";
    EXPECT_EQ(Post("Demo/content.html", {{"reload", "yes"}}).status, 301);
    EXPECT_EQ(Get("Demo/results/current.html").body, "Edited");

    struct Refused {
        const char* what;
        std::string path;
        std::string file;
        std::string content;
    };
    // Each case breaks one rule: logo.jpg exists but has no text extension, new.rds has one but is
    // no page of the site, and current.rds may be edited but gets one byte more than
    // kMaxEditBytes.
    for (const Refused& r : {Refused{"outside the root", "../../", "secret.txt", "x"},
                             Refused{"not a page of the site", "", "new.rds", "x"},
                             Refused{"no text extension", "", "logo.jpg", "x"},
                             Refused{"too large", "results/", "current.rds",
                                     std::string(CEditContentPage::kMaxEditBytes + 1, 'a')}}) {
        Answer answer =
            Post("Demo/editcontent.html", {{"path", r.path}, {"file", r.file}, {"content", r.content}});
        EXPECT_EQ(answer.status, 404) << r.what;
        EXPECT_NE(answer.body.find("Failed to write file: "), std::string::npos) << r.what;
    }
    EXPECT_EQ(*platform::ReadWholeFile(m_folder.Path() / "secret.txt"), "secret");
    // A refused save must not leave a new file behind either, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Feedhost/Sites/Demo/new.rds"));
}

// The server's texts are code page 1252, the pages UTF-8: a page read as its header says holds
// the names as they are stored, and what the browser posts back is stored as it was typed.
TEST_F(AdminFixture, TextsBeyondAsciiAreUtf8OnThePagesAndCodePage1252Behind) {
    const auto current = m_folder.Path() / "Feedhost/Sites/Demo/results/current.rds";
    // Binary, so that the bytes reach the file unchanged. In code page 1252 FC is a u with two
    // dots and 80 the euro sign. A hex escape runs on as long as hex digits follow, so mind the
    // letter after it when you edit these texts.
    std::ofstream(current, std::ios::binary) << "<rds><p>Ergebnisse f\xFCr D\xFCsseldorf \x80</p></rds>";
    // Fetches the token for the reload that follows. The module built the site before this file
    // was rewritten, so without the reload the page would still show "Current".
    Get("Demo/content.html");
    ASSERT_EQ(Post("Demo/content.html", {{"reload", "yes"}}).status, 301);
    // Every byte is UTF-8 (and a letter code page 1252 has, so nothing was lost on the way).
    auto utf8Only = [](const Answer& answer) {
        // UTF8ToText sets exact to false when something in the text cannot be converted. A code
        // page byte left as it was, such as a lone FC, is not valid UTF-8 and would fail here.
        bool exact = false;
        UTF8ToText(answer.body, &exact);
        return exact && answer.headers.at("content-type").find("charset=utf-8") != std::string::npos;
    };
    // The same text as in the file, converted: the byte FC becomes the two bytes C3 BC, and 80
    // becomes the three bytes E2 82 AC.
    const std::string shown = "Ergebnisse f\xC3\xBCr D\xC3\xBCsseldorf \xE2\x82\xAC";
    // The same file by three routes: in the editor, rendered, and as raw markup. Each has to
    // convert the text and name the charset itself.
    for (const auto& [path, attributes] :
         std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
             {"Demo/editcontent.html", {{"path", "results/"}, {"file", "current.rds"}}},
             {"Demo/results/current.html", {}},
             {"Demo/results/current.html", {{"raw", "yes"}}}}) {
        const Answer answer = Get(path, attributes);
        EXPECT_TRUE(utf8Only(answer)) << path << "\n" << answer.body;
        EXPECT_NE(answer.body.find(shown), std::string::npos) << path << "\n" << answer.body;
    }

    // Posted back from the editor: code page 1252 on disk; a character it has no byte for is
    // refused, not written as '?'.
    EXPECT_EQ(Post("Demo/editcontent.html", {{"path", "results/"},
                                             {"file", "current.rds"},
                                             {"content", "%3Crds%3EJ%C3%BCrgen%E2%82%AC%3C%2Frds%3E"}})
                  .status,
              301);
    // The way back: %C3%BC is decoded to two bytes and stored as the single byte FC, and %E2%82%AC
    // is stored as 80.
    EXPECT_EQ(*platform::ReadWholeFile(current), "<rds>J\xFCrgen\x80</rds>");
    const Answer refused = Post("Demo/editcontent.html",
                                {{"path", "results/"}, {"file", "current.rds"}, {"content", "%E6%97%A5"}});
    EXPECT_EQ(refused.status, 404);
    // The refused post leaves the earlier save untouched, so the text has to be converted before
    // the file is opened for writing.
    EXPECT_EQ(*platform::ReadWholeFile(current), "<rds>J\xFCrgen\x80</rds>");

    // A site name typed on the settings page is kept in the code page and shown in UTF-8.
    Get("Demo/settings.html");
    // The form carries all the settings at once, so the root is sent back as it stands to change
    // no more than intended.
    const Answer renamed = Post("Demo/settings.html", {{"sitename", "N%C3%BCrburg"},
                                                       {"rootpath", Site().GetRoot()},
                                                       {"event", "-1"},
                                                       {"screenwidth", "240"},
                                                       {"screenheight", "320"}});
    EXPECT_EQ(renamed.status, 301) << renamed.body;
    EXPECT_EQ(Site().GetParameter("name"), "N\xFCrburg");
    const Answer home = Get("_server/index.html");
    EXPECT_TRUE(utf8Only(home)) << home.body;
    EXPECT_NE(home.body.find(">N\xC3\xBCrburg<"), std::string::npos) << home.body;
    // The link encodes the stored code page byte, %FC, while the visible name is the UTF-8 text.
    // Whoever reads the path has to decode it to the code page.
    EXPECT_NE(home.body.find("/rds/N%FCrburg/content.html"), std::string::npos) << home.body;
}

TEST_F(AdminFixture, SettingsRebuildOnlyForANewRootOrEventAndKeepRootsBelowTheSitesFolder) {
    Get("Demo/settings.html");
    // Builds are compared with this starting count and not with fixed numbers, as the module has
    // already built the site once when it was made.
    const int builds = Site().GetBuilds();
    const std::string root = Site().GetRoot();
    // Name and root vary, the rest stays the same. The event is therefore new in the first
    // accepted post and unchanged in the later ones, and the height is no number on purpose.
    auto post = [&](const std::string& name, const std::string& rootPath) {
        return Post("Demo/settings.html", {{"sitename", name},
                                           {"rootpath", rootPath},
                                           {"event", "0"},
                                           {"screenwidth", "800"},
                                           {"screenheight", "abc"}});
    };
    EXPECT_EQ(post("Demo", root).status, 301);
    EXPECT_EQ(Site().GetBuilds(), builds + 1) << "the event became 0x80000000";
    // Text that is no number is stored as 0 and does not refuse the post.
    EXPECT_EQ(Site().GetParameter("height"), "0");
    // This and the later posts still go to Demo/settings.html: after the rename the site's page is
    // still reached under its old path.
    EXPECT_EQ(post("Renamed", root).status, 301);
    EXPECT_EQ(Site().GetBuilds(), builds + 1) << "a name alone rebuilds nothing";
    EXPECT_EQ(Site().GetParameter("name"), "Renamed");

    for (const char* hostile : {"/tmp", "../../..", "Feedhost/Sites/../../Config", "Feedhost/Sites/Missing"})
        EXPECT_EQ(post("Renamed", hostile).status, 404) << hostile;
    // The link's own path lies below the sites folder, but what it points to does not. A
    // comparison of path texts would accept it, so the root has to be resolved first.
    std::filesystem::create_symlink(m_folder.Path() / "Config", m_folder.Path() / "Feedhost/Sites/Link");
    EXPECT_EQ(post("Renamed", "Feedhost/Sites/Link").status, 404);
    // A letter the code page lacks, and a C1 control the code page keeps only as an undefined byte.
    for (const char* name : {"a/b", "_server", "", "x\ty", "%C5%81ukasz", "%C2%81"})
        EXPECT_EQ(post(name, root).status, 404) << name;
    // None of the refused posts may have changed the root, not even in part.
    EXPECT_EQ(Site().GetRoot(), root);

    EXPECT_EQ(post("Renamed", "Feedhost/Sites/Other").status, 301);
    // A root may be given relative to the program folder; it is stored as a full path with a slash
    // at the end.
    EXPECT_EQ(Site().GetRoot(), (m_folder.Path() / "Feedhost/Sites/Other/").string());
    // Two builds in all since the start: one for the new event, one for the new root. The rename
    // and the refused posts add none.
    EXPECT_EQ(Site().GetBuilds(), builds + 2);
}

TEST_F(AdminFixture, HostileSiteNamesStayInert) {
    // Set directly on the parameters, since the settings page would refuse the slash in this name.
    // This way the test shows that the pages escape names on output and do not depend on the check
    // on input.
    Site().GetParameters().Add("name", "<script>x</script>'\"");
    Answer home = Get("_server/index.html");
    EXPECT_EQ(home.body.find("<script>x"), std::string::npos);
    // Both kinds of quote are escaped too, since the pages write attributes in single and in
    // double quotes.
    EXPECT_NE(home.body.find("&lt;script&gt;x&lt;/script&gt;&#39;&quot;"), std::string::npos) << home.body;
    Answer content = Get("Demo/content.html");
    EXPECT_EQ(content.body.find("<script>x"), std::string::npos);
}

TEST_F(AdminFixture, ContentPageAddsAndRemovesPortsAndShowsOneFolder) {
    // The port has an id of its own and runs in the registry, but is not attached to the site. It
    // is therefore offered in the list, while port 2, attached by the settings, has the form to
    // remove it.
    m_module->PortAdd(kRDSPortMulticast, 5);
    Answer content = Get("Demo/content.html");
    EXPECT_NE(content.body.find("<OPTION value='5'>Network (multicast)"), std::string::npos);
    EXPECT_NE(content.body.find("action='removeport.html?ID=2'"), std::string::npos);
    EXPECT_NE(content.body.find("?path=results\">results</A>"), std::string::npos);
    EXPECT_NE(content.body.find("Printer friendly"), std::string::npos);
    EXPECT_EQ(Get("Demo/content.html", {{"PrinterFriendly", "yes"}}).body.find("Printer friendly"),
              std::string::npos);
    EXPECT_EQ(Get("Demo/content.html", {{"PrinterFriendly", "yes"}}).body.find("class='Menu'"),
              std::string::npos)
        << "a page for the printer has no menu";
    // With frame=no the content comes without the surrounding HTML document, for use inside
    // another page.
    EXPECT_EQ(Get("Demo/content.html", {{"frame", "no"}}).body.find("<HTML>"), std::string::npos);

    EXPECT_EQ(Post("Demo/content.html", {{"portid", "5"}}).status, 301);
    EXPECT_EQ(Site().GetPorts().size(), 2u);
    // Ports 2 and 5 are both attached now, so the list has nothing left to offer.
    EXPECT_NE(Get("Demo/content.html").body.find("No more ports available"), std::string::npos);
    // The id -1 is answered with a redirect like a normal post. A post without any port id, as in
    // the next line, is reported as invalid on the page.
    EXPECT_EQ(Post("Demo/content.html", {{"portid", "-1"}}).status, 301);
    EXPECT_EQ(Post("Demo/content.html", {}).body.find("Error: invalid post!") != std::string::npos, true);

    EXPECT_EQ(Get("Demo/removeport.html", {{"ID", "5"}}).status, 405);
    Answer removed = Post("Demo/removeport.html", {}, {{"ID", "5"}});
    EXPECT_EQ(removed.status, 301);
    EXPECT_EQ(removed.headers["location"], "content.html");
    EXPECT_EQ(Site().GetPorts().size(), 1u);
    // Removing takes the port off this site's list; deleting it, as deleteport.html does, would
    // take it from the registry too.
    EXPECT_NE(m_module->GetRegistry().Find(5), nullptr) << "the port keeps running for others";

    // One folder at a time: the results folder has its page and the way up.
    Answer folder = Get("Demo/content.html", {{"path", "results/"}});
    EXPECT_NE(folder.body.find("Available Pages in 'results'"), std::string::npos);
    // The parent of results is the site's root, whose link carries no path at all.
    EXPECT_NE(folder.body.find("<A HREF=\"content.html\">..</A>"), std::string::npos);
    EXPECT_NE(folder.body.find("/rds/Demo/results/current.html"), std::string::npos);
    // Two encodings meet here: the slash is escaped for the query, and the & between the values is
    // written as &amp; for the HTML attribute.
    EXPECT_NE(folder.body.find("editcontent.html?path=results%2F&amp;file=current.rds"), std::string::npos);
}

TEST_F(AdminFixture, SiteStatisticsAndTheSlowestSerialLine) {
    auto* second = dynamic_cast<CRDSSerialPort*>(m_module->PortAdd(kRDSPortSerial, 6));
    ASSERT_NE(second, nullptr);
    // The first serial line runs at 9600 baud and 9600 / 1024 is 9.375; this one would give 112.5.
    // The site's limit has to be that of the slower line, whichever was attached last.
    second->SetLine(2, 115200);
    m_module->GetRegistry().Attach(Site(), second, m_module->GetStreams());
    EXPECT_DOUBLE_EQ(Site().GetMaxDataRate(), 9.375);
    DWORD original = 0;
    DWORD compressed = 0;
    double bandwidth = 0;
    for (const auto& [number, page] : Site().GetPages()) {
        original += page->GetRecordLength();
        compressed += page->GetCompressedLength();
        // The quotient is formed before it becomes a double, page by page. To match the site's own
        // figure the steps have to keep this order, and the repeat interval must not be 0.
        bandwidth += double(page->GetCompressedLength() / page->GetRepeatInterval());
    }
    EXPECT_EQ(Site().GetOriginalSize(), original);
    EXPECT_EQ(Site().GetCompressedSize(), compressed);
    // Worked out from left to right in double, so the factor is 1.25. Putting 10 / 8 in brackets
    // would divide integers and give 1.
    EXPECT_DOUBLE_EQ(Site().GetBandwidth(), bandwidth * 10 / 8);
    const std::string row = Site().GetSiteAsHTMLRow();
    EXPECT_NE(row.find(" KB/sec</TD>"), std::string::npos);
    // Compares two truth values, so the test holds whether or not the site is over its limit: the
    // row is red exactly when its rate in KB per second exceeds 9.375.
    EXPECT_EQ(row.find("bgcolor='red'") != std::string::npos, Site().GetBandwidth() / 1024 > 9.375) << row;
}

TEST(FeedTimeTextTest, TwelveOrTwentyFourHours) {
    const DWORD time = 1107439500;  // 3 February 2005, 14:05 (as universal time)
    // The second argument adds the date, set off by three spaces, and the last one chooses the
    // twelve-hour clock, where 14:05 becomes 02:05 PM. The hour is the universal one, so the
    // result does not depend on the computer's time zone.
    EXPECT_EQ(CFeedhostSite::GetTimeString(time, true, true, true), "03-02-2005   02:05 PM");
    EXPECT_EQ(CFeedhostSite::GetTimeString(time, false, true, true), "02:05 PM");
    EXPECT_EQ(CFeedhostSite::GetTimeString(time, false, true, false), "14:05");
    EXPECT_EQ(CFeedhostSite::GetTimeString(time, true, true, false), "03-02-2005   14:05");
}

// A table of the markup's own shape: each "#RR#" piece the rows of the window, as in the feed
// document.
TEST(RDSTableHtmlTest, LayoutPiecesHeaderTitlesAndRowWindow) {
    // Builds a table with one heading and two cells per row, with the given attributes in its
    // opening tag. The word "end" after the table shows that text behind the last row is written
    // out too.
    auto table = [](const std::string& attributes, int rrPieces) {
        std::string markup = "<rds_table type=\"results\"" + attributes +
                             "><table><tr><th><rds_rh type=\"lgHeader_Pos\">P"
                             "</rds_rh></th></tr>";
        for (int i = 0; i < rrPieces; ++i)
            markup += "<rds_rr><tr><td><rds_rd>x</rds_rd></td><td><rds_rd>y</rds_rd></td></tr></rds_rr>";
        return markup + "</table>end</rds_table>";
    };
    struct Case {
        const char* what;
        std::string attributes;
        int pieces;
        std::string expected;
    };
    const Case cases[] = {
        {"one piece over three rows", "", 1,
         "<table><tr><th>P</th></tr><tr><td>r1</td><td>a&lt;1</td></tr>"
         "<tr><td>r2</td><td>a&lt;2</td></tr><tr><td>r3</td><td>a&lt;3</td></tr></table>end"},
        {"no header", " showheader=\"false\" maxrows=\"2\"", 1,
         "<table><tr><th></th></tr><tr><td>r1</td><td>a&lt;1</td></tr>"
         "<tr><td>r2</td><td>a&lt;2</td></tr></table>end"},
        {"window of the second row", " startrow=\"2\" maxrows=\"1\"", 1,
         "<table><tr><th>P</th></tr><tr><td>r2</td><td>a&lt;2</td></tr></table>end"},
    };
    for (const Case& c : cases) {
        CRDSTable rds(1);
        ASSERT_EQ(rds.RDSImport(table(c.attributes, c.pieces)), 1) << c.what;
        // Drops the rows that came with the markup; the row prototype has to survive this, as the
        // loop below copies it.
        rds.Clear(false);
        for (int n = 1; n <= 3; ++n) {
            // A copy of the prototype is emptied and then given the prototype's pieces again, so
            // it has the markup's layout but no cells. The two AddCell calls then fill the "#RD#"
            // places in order.
            auto row = std::make_unique<CRDSRow>(*rds.GetRowPrototype());
            row->Clear();
            for (const std::string& piece : rds.GetRowPrototype()->GetRowData())
                row->AddRowData(piece);
            row->AddCell("r" + std::to_string(n));
            // The < is there to show that cell texts are escaped on export: "a<1" comes out as
            // a&lt;1.
            row->AddCell("a<" + std::to_string(n));
            rds.AddRow(std::move(row));
        }
        // startrow counts from 1, so startrow 2 with maxrows 1 gives just r2, and without either
        // attribute all three rows appear. With showheader false the heading's title is left out,
        // but its empty cell stays.
        EXPECT_EQ(rds.HTMLExport(), c.expected) << c.what;
    }
    // A row with fewer cells than "#RD#" pieces writes nothing for the rest.
    CRDSRow row;
    for (const char* piece : {"<td>", "#RD#", "</td><td>", "#RD#", "</td>"})
        row.AddRowData(piece);
    row.AddCell("only");
    // The first "#RD#" takes the one cell there is; the second finds none and leaves its place
    // empty, while the tags around it are still written.
    EXPECT_EQ(row.HTMLExport(), "<td>only</td><td></td>");
}

}  // namespace feedhost_webpages_test
