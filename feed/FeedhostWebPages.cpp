/*
 * Answers the web requests of the feed: administration pages that show and change ports, sites and
 * templates, and pages that deliver files. CFeedAdminPage::HandleRequest leads every
 * administration request through admission, the token check for a post, the derived page's
 * ProcessGet or ProcessPost, and the shared HTML frame. The sessions and tokens live in the feed's
 * one CFeedAdminAccess. A successful change mostly ends in FeedRedirect, whose status 301 makes
 * the frame step stand aside. The two file pages at the end derive from CWebServerPage directly
 * and write their whole response themselves.
 */
#include "feed/FeedhostWebPages.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "common/CodePageText.h"
#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "datamodel/Event.h"
#include "feed/FeedWebText.h"
#include "feed/Feedhost.h"
#include "feed/FeedhostPage.h"
#include "feed/FeedhostSite.h"
#include "kernel/Computer.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Socket.h"

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
// A format text: %d is the number of columns of the table the line is drawn across, filled in by
// Separator.
constexpr const char* kSeparatorRow =
    "<TR><TD COLSPAN='%d' style='padding: 0px; height: 1px; background-color: black;'></TD></TR>\n";

// Gives two digits per byte, so 16 bytes make 32 characters. A value of 0xA7 yields 'a' from the
// high four bits and '7' from the low four.
std::string RandomHex(std::size_t bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::random_device device;
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xFF;
        text += kHex[value >> 4];
        text += kHex[value & 15];
    }
    return text;
}

bool SameText(const std::string& a, const std::string& b) {
    // Compares every byte whatever differs first, so the time tells nothing of the token.
    if (a.size() != b.size())
        return false;
    // Differing bits are collected by OR, so one unequal byte anywhere leaves the result non-zero
    // and a later equal byte cannot clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// HTTP header names ignore case, hence strcasecmp. The first match wins, and a missing header
// looks the same as an empty one.
std::string HeaderValue(const CQRVHttpRequest& request, const char* name) {
    for (const auto& [key, value] : request.GetHeaderFields())
        if (strcasecmp(key.c_str(), name) == 0)
            return value;
    return {};
}

// Decodes standard Base64. A '=' ends the text; a character outside the alphabet, a blank or line
// break included, makes the whole result empty. Example: "YTpi" has the values 24, 19, 41 and 34
// and gives "a:b".
std::string DecodeBase64(const std::string& text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            break;
        else
            return {};
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        // Six bits arrive per character and eight leave per byte. After "YT" the buffer is 24 * 64
        // + 19 = 1555 with 12 bits; the shift by the remaining 4 gives 97, which is 'a'. Older
        // bits may stay in the buffer, as the mask drops them.
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// The answer is plain text, so the message needs no HTML escaping. Callers return right after it,
// adding at most a header.
void Refuse(CQRVHttpResponse& response, int status, const std::string& text) {
    response.SetStatus(status);
    response.HeaderSetValue("content-type", "text/plain; charset=utf-8");
    response.SetBody(text);
}

std::string Separator(int columns) {
    return FeedFormat(kSeparatorRow, columns);
}

// True for a text with a colon, a zero byte or a path part that is exactly "..". Both slashes
// separate parts: "a/../b" and "..\b" are caught, while "a..b" is a plain name and passes.
bool HasUnsafePart(const std::string& text) {
    if (text.find(':') != std::string::npos || text.find('\0') != std::string::npos)
        return true;
    std::size_t start = 0;
    // The comparison includes the end of the text, so an empty part after a last slash is still
    // looked at. The next start is then size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The site's root folder as a text that ends in '/'.
std::string AsFolderText(const std::filesystem::path& path) {
    // The closing slash matters because roots are joined to page paths by plain concatenation, as
    // in GetRoot() + path + file. It also lets two roots be compared as texts.
    std::string text = path.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

}  // namespace

// Takes the text after the last dot and compares it with case. A dot in a folder name does no
// harm: "a.css/b" yields "css/b", which matches nothing and ends as text/plain. No character set
// is named here; CSiteFilePage adds one for feed pages.
std::string FeedContentType(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (extension == "jpg" || extension == "gif")
        return "image/" + extension;
    if (extension == "css")
        return "text/css";
    if (extension == "html")
        return "text/html";
    return "text/plain";
}

// The status 301 is also the sign by which CFeedAdminPage::HandleRequest leaves a response
// unframed. A relative location such as "index.html" is resolved by the browser against the
// address of the request, so it stays in the same folder.
void FeedRedirect(CQRVHttpResponse& response, const std::string& location) {
    response.SetBody("redirect");
    response.HeaderSetValue("location", location);
    response.SetStatus(301);
}

SFeedAdminSettings LoadFeedAdminSettings(CIniFile& settings, const std::string& programFolder) {
    SFeedAdminSettings admin;
    DWORD remote = 0;
    settings.Read("administration", "remote", remote, 0);
    // Just the value 1 turns remote administration on; another number counts as off.
    admin.remote = remote == 1;
    std::string folder;
    settings.Read("administration", "sitesfolder", folder, "Feedhost/Sites");
    // Backslashes are turned first, so the test for a leading slash below sees one form of path.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // A relative folder is appended to programFolder without a separator, so programFolder has to
    // end in a slash. The result always ends in one through AsFolderText.
    if (folder.empty() || folder.front() != '/')
        folder = programFolder + folder;
    admin.sitesFolder = AsFolderText(std::filesystem::path(folder));
    return admin;
}

// ---- Access ---------------------------------------------------------------------------------

bool CFeedAdminAccess::IsOwnComputer(const std::string& address, DWORD localAddress) {
    // An IPv4 client on an IPv6 socket is reported with the seven-character prefix "::ffff:".
    // Cutting it off lets the rest be parsed as IPv4.
    std::string text = address;
    if (text.rfind("::ffff:", 0) == 0)
        text = text.substr(7);
    if (text == "::1")
        return true;
    // A text that is no IPv4 address gives no value, so any IPv6 address other than the loopback
    // handled above counts as another computer.
    const std::optional<DWORD> ipv4 = platform::ParseIpv4(text);
    return ipv4 && IsOwnComputerAddress(*ipv4, localAddress);
}

// The order of the checks decides the answer: the server's own computer is admitted without a
// password, others need remote administration switched on, then a configured password, then the
// right one in the request. When this returns false the refusal is already written, and the caller
// must return without touching the response.
bool CFeedAdminAccess::Admit(const CQRVHttpRequest& request, CQRVHttpResponse& response) const {
    CPackage* package = CPackage::GetProgramPackage();
    if (IsOwnComputer(response.GetServerTextC(), package != nullptr ? package->GetLocalAddress() : 0))
        return true;
    if (!m_settings.remote) {
        Refuse(response, 403,
               "Error: the feed is administered only on the server's own computer (see remote in "
               "[administration] of Config/Feedhost.ini).");
        return false;
    }
    // Remote access with an empty server password is refused outright, since there would be
    // nothing to compare the typed one with.
    if (package == nullptr || package->GetServerPassword().empty()) {
        Refuse(response, 403, "Error: remote administration needs a server password.");
        return false;
    }
    const std::string authorization = HeaderValue(request, "Authorization");
    std::string typed;
    // The scheme name is compared without case. The length test ensures that something follows
    // "Basic ".
    if (authorization.size() > 6 && strncasecmp(authorization.c_str(), "Basic ", 6) == 0) {
        const std::string pair = DecodeBase64(authorization.substr(6));
        // The text has the form user:password. The user name is ignored, and the cut is at the
        // first colon, so a password may hold colons: "x:a:b" gives "a:b".
        const std::size_t colon = pair.find(':');
        if (colon != std::string::npos)
            typed = pair.substr(colon + 1);
    }
    // An absent header, undecodable Base64 and a missing colon all leave `typed` empty, and they
    // end in the 401 below without a password check.
    if (!typed.empty() && package->CheckServerPassword(typed))
        return true;
    Refuse(response, 401, "Error: the server password is needed.");
    // Browsers ask for a password only when a 401 carries this header.
    response.HeaderSetValue("WWW-Authenticate", "Basic realm=\"Feedhost\"");
    return false;
}

// Finds this module's cookie in a header of the form "a=1; b=2". The result is empty when the
// cookie is absent, which callers look up like any unknown session.
std::string CFeedAdminAccess::SessionOf(const CQRVHttpRequest& request) const {
    const std::string cookies = HeaderValue(request, "Cookie");
    const std::string prefix = std::string(kCookieName) + "=";
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos)
            end = cookies.size();
        std::string part = cookies.substr(start, end - start);
        // Removes the blank that follows each semicolon. If the part is all blanks,
        // find_first_not_of gives npos and the whole part is erased.
        part.erase(0, part.find_first_not_of(' '));
        // The prefix must stand at the start and includes the '=', so a cookie whose name merely
        // contains this one is not taken.
        if (part.rfind(prefix, 0) == 0)
            return part.substr(prefix.size());
        start = end + 1;
    }
    return {};
}

// Returns the hidden input that every form must carry to pass CheckToken. A known session keeps
// its token, so forms open in several windows stay valid together. An unknown one gets a new
// random id; the id sent by the browser is never adopted.
std::string CFeedAdminAccess::FormFields(const CQRVHttpRequest& request, CQRVHttpResponse& response) {
    std::string session = SessionOf(request);
    auto it = m_tokens.find(session);
    if (it == m_tokens.end()) {
        session = RandomHex(16);
        // m_order holds the ids of m_tokens in the order they were created, so both must change
        // together. At the limit the oldest session goes, even if it is in use; its open forms
        // then fail CheckToken until the page is loaded again.
        if (m_order.size() >= kMaxSessions) {
            m_tokens.erase(m_order.front());
            m_order.pop_front();
        }
        it = m_tokens.emplace(session, RandomHex(16)).first;
        m_order.push_back(session);
        // HttpOnly hides the cookie from scripts, and SameSite=Strict keeps browsers from sending
        // it with requests that start on another site. The path limits it to the addresses under
        // /rds/.
        response.HeaderSetValue("Set-Cookie", std::string(kCookieName) + "=" + session +
                                                  "; Path=/rds/; HttpOnly; SameSite=Strict");
    }
    // The token is made of hexadecimal digits, so it can stand in the attribute unescaped.
    return "<INPUT type='hidden' name='" + std::string(kTokenField) + "' value='" + it->second + "'>";
}

// Compares the token in the posted form with the one kept for the session in the cookie. The token
// is not used up, so the same form can be sent again.
bool CFeedAdminAccess::CheckToken(const CQRVHttpRequest& request, CQRVHttpResponse& response) const {
    auto it = m_tokens.find(SessionOf(request));
    // Keys of m_tokens are 32 digits long, so the empty session of a request without a cookie
    // finds no entry.
    if (it != m_tokens.end() && SameText(request.FormGetValue(kTokenField), it->second))
        return true;
    Refuse(response, 403, "Error: the form has expired or came from elsewhere; load the page again.");
    return false;
}

// ---- Administration pages -------------------------------------------------------------------

std::string FeedAdminMenu(const CFeedhost& feed) {
    std::string menu =
        "<DIV class='Menu'>\n<P class='MenuHeader'>Feedhost</P>\n"
        "<A HREF=\"/rds/_server/index.html\">Home</A><BR>\n"
        "<A HREF=\"/\">Web server</A>\n";
    for (const CFeedhostSite* site : feed.GetSites()) {
        const std::string name = site->GetParameter("name");
        // Two encodings in this order: first for use in an address, then for the HTML attribute
        // around it. The name in the heading below needs just the second.
        const std::string folder = "/rds/" + HtmlText(UrlPathText(name)) + "/";
        menu += "<P class='MenuHeader'>" + HtmlText(name) + "</P>\n";
        menu += "<A HREF=\"" + folder + "content.html\">Content</A><BR>\n";
        menu += "<A HREF=\"" + folder + "settings.html\">Settings</A>\n";
    }
    return menu + "</DIV>\n";
}

CFeedAdminPage::CFeedAdminPage(CFeedhost* feed, std::string path, std::string title)
    : CWebServerPage(feed), m_feed(feed) {
    m_path = std::move(path);
    m_title = std::move(title);
    // Administration pages start unlisted; CFeedContentPage sets this back to 1 in its own
    // constructor.
    m_listed = 0;
}

// The common path of all administration pages. The derived page writes just its body and status
// and uses `answer` to steer the frame. The result is 1 in every case, refusals included, because
// the response is complete by then.
int CFeedAdminPage::HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) {
    CFeedAdminAccess& access = m_feed->GetAdminAccess();
    if (!access.Admit(*request, *response))
        return 1;
    Answer answer;
    if (request->GetMethod() == kHttpMethodPost) {
        // The token is checked before ProcessPost runs, so a form that fails it changes nothing.
        if (!access.CheckToken(*request, *response))
            return 1;
        // m_formFields belongs to the current request and is replaced by the next one. It has to
        // be set before the derived page runs, as pages build their forms with it.
        m_formFields = access.FormFields(*request, *response);
        ProcessPost(*request, *response, answer);
    } else if (!TakesGet()) {
        Refuse(*response, 405, "Error: this page changes the settings and takes only its form.");
        // HTTP requires a 405 answer to name the allowed methods in this header.
        response->HeaderSetValue("Allow", "POST");
        return 1;
    } else {
        m_formFields = access.FormFields(*request, *response);
        ProcessGet(*request, *response, answer);
    }
    // A redirect goes out as FeedRedirect wrote it, with neither frame nor HTML content type.
    if (response->GetStatus() == 301)
        return 1;
    const std::vector<BYTE>& body = response->GetBody();
    // The body is copied because `body` refers to the response's own storage, which SetBody below
    // replaces.
    std::string text(body.begin(), body.end());
    // Without the frame the page's text is sent alone, still as HTML. The title is escaped here,
    // so derived classes pass it as plain text; answer.head is inserted as markup.
    if (answer.framed) {
        std::string page = "<!DOCTYPE html>\n<HTML><HEAD><META charset='utf-8'><TITLE>" + HtmlText(m_title) +
                           "</TITLE>\n<LINK rel='stylesheet' href='/rds/style.css'>\n" + answer.head +
                           "</HEAD>\n<BODY>\n";
        // The home page sends the reader to the menu on the left: every administration page has
        // it, a printer-friendly page none.
        if (!answer.printerFriendly)
            page += FeedAdminMenu(*m_feed) + "<DIV class='Content'>\n";
        page += text;
        if (!answer.printerFriendly && !answer.printerLink.empty())
            page += "<P class='PrinterLink'><A HREF=\"" + HtmlText(answer.printerLink) +
                    "\">Printer friendly</A></P>\n";
        if (!answer.printerFriendly)
            page += "</DIV>\n";
        text = page + "</BODY></HTML>\n";
    }
    response->SetBody(text);
    response->HeaderSetValue("content-type", kHtmlType);
    // Zero means the page set no status. A status chosen by the page, such as 404, is kept, and
    // its error text still gets the frame.
    if (response->GetStatus() == 0)
        response->SetStatus(200);
    return 1;
}

CFeedhostHomePage::CFeedhostHomePage(CFeedhost* feed)
    : CFeedAdminPage(feed, "_server/index.html", "Feedhost Home") {}

// The body is put together from HTML that the feed supplies. The ports part receives m_formFields
// because it holds forms that are posted back to this page.
void CFeedhostHomePage::ProcessGet(CQRVHttpRequest&, CQRVHttpResponse& response, Answer& answer) {
    std::string body = "<H1>Welcome to the Feedhost (version 1.0)</H1>\n";
    body +=
        "This is the 'Result Distribution System'. Please choose something from the menu on the "
        "left.<BR><BR>\n";
    body += m_feed->GetSitesAsHTML();
    body += "<BR><BR>\n";
    body += m_feed->GetPortsAsHTML(m_formFields);
    body += "<BR><BR>\n";
    body += m_feed->GetStatisticsAsHTML();
    body += "<BR><BR>\n";
    body += m_feed->GetDebugInfoAsHTML();
    response.SetBody(body);
    response.SetStatus(200);
    // The browser reloads the page every 60 seconds, so the figures stay current without a script.
    answer.head = "\t<META HTTP-EQUIV=\"refresh\" CONTENT=\"60\">\n";
}

// Several forms post to this page, and the fields present tell them apart: a testpagesize sets
// that size, an empty or missing portid adds a port of the given porttype, and otherwise the form
// goes to the port with that ID. The test page size is looked at first and wins if both are sent.
void CFeedhostHomePage::ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    const std::string testPageSize = request.FormGetValue("testpagesize");
    if (!testPageSize.empty()) {
        m_feed->SetTestPageSize(std::atoi(testPageSize.c_str()));
        FeedRedirect(response, "index.html");
        return;
    }
    const std::string portId = request.FormGetValue("portid");
    if (portId.empty()) {
        // A porttype that is missing or not a number is passed on as 0.
        m_feed->PortAdd(std::atoi(request.FormGetValue("porttype").c_str()), CFeedPortRegistry::kNextFreeId);
        FeedRedirect(response, "index.html");
        return;
    }
    if (CRDSOutputPort* port = m_feed->GetRegistry().Find(DWORD(std::atol(portId.c_str())))) {
        // The port reads its own fields from the form, so this page need not know the settings of
        // each port type.
        port->ProcessPost(request);
        FeedRedirect(response, "index.html");
        return;
    }
    response.SetBody("Error: invalid ID");
    response.SetStatus(200);
}

CFeedhostDeletePortPage::CFeedhostDeletePortPage(CFeedhost* feed)
    : CFeedAdminPage(feed, "_server/deleteport.html", "Delete a port") {}

// The ID is read from the address, not from form fields. A missing ID is looked up as 0, and an ID
// that is not found gives the message below with status 200.
void CFeedhostDeletePortPage::ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    if (m_feed->PortDelete(DWORD(std::atol(request.AttributeGetValue("ID").c_str())))) {
        FeedRedirect(response, "index.html");
        return;
    }
    response.SetBody("Invalid port ID: port not found.");
    response.SetStatus(200);
}

CRemovePortPage::CRemovePortPage(CFeedhost* feed, CFeedhostSite* site)
    : CFeedAdminPage(feed, site->GetParameter("name") + "/removeport.html", "Remove a port"), m_site(site) {}

// Works on the ports of this one site through PortRemove, whereas CFeedhostDeletePortPage asks the
// feed to delete a port. The relative redirect leads back to the same site's content page.
void CRemovePortPage::ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    if (m_site->PortRemove(DWORD(std::atol(request.AttributeGetValue("ID").c_str())))) {
        FeedRedirect(response, "content.html");
        return;
    }
    response.SetBody("Invalid port ID: port not found.");
    response.SetStatus(200);
}

// ---- Content page ---------------------------------------------------------------------------

CFeedContentPage::CFeedContentPage(CFeedhost* feed, CFeedhostSite* site)
    : CFeedAdminPage(feed, site->GetParameter("name") + "/content.html",
                     "Site: '" + site->GetParameter("name") + "'"),
      m_site(site) {
    m_listed = 1;
}

// A closing slash is cut from `path`, because GetPagesAsHTML and the links build on a path without
// one. The selection offers just ports the site does not have yet, with a "-1" entry when none is
// left. PrinterFriendly=yes drops the menu, other requests get a link to that form which keeps the
// folder, and frame=no sends the body without the frame.
void CFeedContentPage::ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) {
    QRV_TRY {
        std::string path = request.AttributeGetValue("path");
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        std::string body = "<TABLE cellspacing=0 width='600px'>\n";
        body +=
            "<TR><TD COLSPAN='4' style='padding: 0px;'><TABLE cellspacing=0 width='100%'><TR><TD "
            "class='TableHeader' style='vertical-align: middle'>Site Information</TD><TD class='TableHeader' "
            "style='text-align: right;'><INPUT type='button' style='width: 90px;' value='Settings' "
            "onclick=\"location.href='settings.html'\"></TD></TR></TABLE></TD></TR>\n";
        body += "<TR><TD>Name:</TD><TD COLSPAN='2'>" + HtmlText(m_site->GetParameter("name")) +
                "</TD><TD></TD></TR>\n";
        const Cevent* event = m_feed->GetClient().EventFind(DWORD(m_site->GetEventId()));
        if (event != nullptr)
            body +=
                "<TR><TD>Current Event:</TD><TD COLSPAN='3'>" + HtmlText(event->GetName()) + "</TD></TR>\n";
        else
            body +=
                "<TR><TD>Current Event:</TD><TD COLSPAN='3' style='background-color: darkgray;'><SPAN "
                "class='Blink'>No Event Selected!</SPAN></TD></TR>\n";
        body += "<TR><TD>Root path:</TD><TD COLSPAN='3'>" + HtmlText(m_site->GetRoot()) + "</TD></TR>\n";
        body += "<TR><TD>Dimensions:</TD><TD COLSPAN='3'>" + HtmlText(m_site->GetParameter("width")) + " x " +
                HtmlText(m_site->GetParameter("height")) + "</TD></TR>\n";
        std::string options;
        for (const auto& [id, port] : m_feed->GetRegistry().GetPorts())
            if (!m_site->HasPort(port.get()))
                options += FeedFormat("<OPTION value='%ld'>", long(id)) + HtmlText(port->GetName()) + " (" +
                           HtmlText(port->GetStatusText()) + ", " + HtmlText(port->GetDetailsText()) + ")\n";
        if (options.empty())
            options = "<OPTION value='-1'>No more ports available\n";
        body +=
            "<TR><TD>Available port(s):</TD><TD COLSPAN='3'><FORM name='addportform' method='post' "
            "action='content.html' style='margin: 0px;'>" +
            m_formFields + "<SELECT name='portid'>" + options +
            "</SELECT><INPUT type='submit' value='Add'></FORM></TD></TR>\n";
        body += Separator(4);
        body +=
            "<TR><TD COLSPAN='4'><TABLE cellspacing=0 width='450px'><TR><TH>Type</TH><TH>Port</TH>"
            "<TH>Information</TH><TH></TH></TR>\n" +
            m_site->GetPortsAsHTML(m_formFields) + "</TABLE></TD></TR>\n";
        body += Separator(4);
        body += "</TABLE>\n<BR><BR>\n";
        body += GetPagesAsHTML(path);
        body += "<TABLE cellspacing=0 width='600px'>\n" + Separator(2);
        body += FeedFormat("<TR><TD>Number of Pages</TD><TD>%d</TD></TR>\n", int(m_site->GetPages().size()));
        body +=
            FeedFormat("<TR><TD>Total Size</TD><TD>%0.1f kb</TD></TR>\n", m_site->GetOriginalSize() / 1024.0);
        body += FeedFormat("<TR><TD>Compressed Size</TD><TD>%0.1f kb</TD></TR>\n",
                           m_site->GetCompressedSize() / 1024.0);
        body += Separator(2) + "</TABLE><BR>\n";
        response.SetBody(body);
        if (request.AttributeGetValue("PrinterFriendly") == "yes")
            answer.printerFriendly = true;
        else
            answer.printerLink = "content.html?" +
                                 std::string(path.empty() ? "" : "path=" + UrlQueryText(path) + "&") +
                                 "PrinterFriendly=yes";
        if (request.AttributeGetValue("frame") == "no")
            answer.framed = false;
        response.SetStatus(200);
    }
    QRV_CATCH("CFeedContentPage::ProcessGet()")
}

// Shows one folder level: the pages that lie directly in `path` and the folders just below it. An
// empty path stands for the site's root.
std::string CFeedContentPage::GetPagesAsHTML(const std::string& path) const {
    QRV_TRY {
        std::string html = "<TABLE cellspacing=0 cellpadding=0 border=0 width='600px'>\n";
        html +=
            "<TR><TD COLSPAN='9'><FORM name='reloadform' method='post' action='content.html' style='margin: "
            "0px;' onsubmit=\"return confirm('Do you really want to reload the RDS Site?');\">" +
            m_formFields + "<INPUT type='hidden' name='reload' value='yes'>";
        html += "<TABLE cellspacing=0 width='100%'><TR><TD class='TableHeader'>Available Pages";
        if (!path.empty())
            html += " in '" + HtmlText(path) + "'";
        html += " (" + HtmlText(CFeedhostSite::GetTimeString(m_site->GetBuildTime(), true, true)) + ")</TD>";
        html +=
            "<TD class='TableHeader' style='text-align: right;'><INPUT type='submit' style='width: 90px;' "
            "value='Reload Site'></TD></TR></TABLE></FORM></TD></TR>\n";
        html +=
            "<TR><TD COLSPAN='9' class='TableSubHeader'>This is an overview of the available pages in the "
            "RDS "
            "feed. Click on a page to show the details</TD></TR>\n";
        html +=
            "<TR><TH COLSPAN='2'>Filename</TH><TH>Size</TH><TH>Compr.</TH><TH>Ratio</TH><TH>Packets</TH>"
            "<TH>Level</TH><TH>Repeat</TH><TH>Seq.</TH></TR>\n";
        std::vector<const COutputPage*> pages;
        std::set<std::string> folders;
        for (const auto& [number, page] : m_site->GetPages()) {
            std::string folder = page->GetFolder();
            // The rest of the folder below `path` decides. With path "a", the folder "a/" leaves
            // nothing, so the page is listed; "a/b/" leaves "b", listed as a folder; "a/b/c/"
            // leaves "b/c", which is too deep and is skipped.
            if (!path.empty()) {
                if (folder.rfind(path, 0) != 0)
                    continue;
                folder.erase(0, path.size());
                if (!folder.empty() && folder.front() == '/')
                    folder.erase(0, 1);
            }
            if (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            if (folder.empty()) {
                pages.push_back(page);
            } else if (folder.find('/') == std::string::npos) {
                // The set keeps each folder once, however many pages it holds, and sorts the
                // names.
                folders.insert(folder);
            }
        }
        const std::string icon = "<TD width='16px'><IMG src='/rds/images/folder.gif' width='16' alt=''></TD>";
        if (!path.empty()) {
            // The ".." link: "a/b" leads to "a", while "a" has no slash and leads to the root,
            // where the path parameter is left out.
            const std::size_t slash = path.rfind('/');
            const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
            html += "<TR>" + icon + "<TD COLSPAN='8'><A HREF=\"content.html" +
                    (parent.empty() ? std::string() : "?path=" + HtmlText(UrlQueryText(parent))) +
                    "\">..</A></TD></TR>\n";
        }
        for (const std::string& name : folders)
            html += "<TR>" + icon + "<TD COLSPAN='8'><A HREF=\"content.html?path=" +
                    HtmlText(UrlQueryText(path.empty() ? name : path + "/" + name)) + "\">" + HtmlText(name) +
                    "</A></TD></TR>\n";
        const std::string siteName = m_site->GetParameter("name");
        for (std::size_t i = 0; i < pages.size(); ++i)
            html +=
                pages[i]->GetPageAsHTMLRow(siteName, i % 2 == 1 ? " style='background-color: #CDCDCD;'" : "");
        return html + "</TABLE>\n";
    }
    QRV_CATCH("CFeedContentPage::GetPagesAsHTML()")
}

// Serves the reload form and the port form. The error text is set first and remains if neither
// field is present. An unknown port ID attaches nothing and still leads back to the page.
void CFeedContentPage::ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    QRV_TRY {
        response.SetBody("Error: invalid post!");
        if (request.FormGetValue("reload") == "yes") {
            // Building with the site's present root and event changes no setting; it loads the
            // site anew.
            m_site->Build(m_site->GetRoot(), m_site->GetEventId(), false);
            FeedRedirect(response, "content.html");
            return;
        }
        const std::string portId = request.FormGetValue("portid");
        if (portId.empty()) {
            response.SetStatus(200);
            return;
        }
        if (CRDSOutputPort* port = m_feed->GetRegistry().Find(DWORD(std::atol(portId.c_str()))))
            m_feed->GetRegistry().Attach(*m_site, port, m_feed->GetStreams());
        FeedRedirect(response, "content.html");
    }
    QRV_CATCH("CFeedContentPage::ProcessPost()")
}

// ---- Settings page --------------------------------------------------------------------------

CSiteSettingsPage::CSiteSettingsPage(CFeedhost* feed, CFeedhostSite* site)
    : CFeedAdminPage(feed, site->GetParameter("name") + "/settings.html", "Site Settings"), m_site(site) {}

// An option carries just the low 24 bits of the event ID, and ProcessPost sets the top bit again.
// Example: 0x80000005 is offered as 5 and comes back as 0x80000005. The selected entry is found by
// the full ID.
std::string CSiteSettingsPage::AddEvents() const {
    QRV_TRY {
        std::string options;
        CRMComm& client = m_feed->GetClient();
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            options += FeedFormat("<OPTION VALUE='%ld'%s>", long(event->GetID() & 0xFFFFFF),
                                  int(event->GetID()) == m_site->GetEventId() ? " SELECTED" : "") +
                       HtmlText(event->GetName());
        return options;
    }
    QRV_CATCH("CSiteSettingsPage::AddEvents()")
}

// The form shows the current values and posts to the same address, where ProcessPost reads the
// fields by the names given here. A field renamed in one place must be renamed in the other.
void CSiteSettingsPage::ProcessGet(CQRVHttpRequest&, CQRVHttpResponse& response, Answer&) {
    QRV_TRY {
        auto field = [](const char* label, const std::string& input) {
            // Label and input go in as markup, so a caller has to escape any outside text
            // beforehand.
            return std::string("<TR><TD COLSPAN='2' style='vertical-align: middle;'>") + label + "</TD><TD>" +
                   input + "</TD></TR>\n";
        };
        auto text = [](const char* name, int length, int width, const std::string& value) {
            // The value sits between single quotes and is escaped here; `name` is not, and is a
            // fixed word in every call.
            return FeedFormat("<INPUT type='text' name='%s' maxlength='%d' style='width: %dpx;' value='",
                              name, length, width) +
                   HtmlText(value) + "'>";
        };
        std::string body =
            "<FORM name='settingsform' method='post' action='settings.html'>" + m_formFields +
            "\n<TABLE cellspacing=0>\n<TR><TD COLSPAN='3' class='TableHeader'>Feedhost Settings</TD></TR>\n";
        body += field("Site Name:", text("sitename", 15, 120, m_site->GetParameter("name")));
        body += field("Root Path:", text("rootpath", 256, 250, m_site->GetRoot()));
        body += field("Current Event:", "<SELECT name='event'>" + AddEvents() + "</SELECT>");
        body += field("Screen Width:", text("screenwidth", 5, 80, m_site->GetParameter("width")));
        body += field("Screen Height:", text("screenheight", 5, 80, m_site->GetParameter("height")));
        body += Separator(3);
        body +=
            "<TR><TD COLSPAN='3' style='text-align: right;'><INPUT type='submit' value='OK'> <INPUT "
            "type='button' value='Cancel' onclick=\"location.href='content.html'\"></TD></TR>\n";
        body += "</TABLE></FORM>\n";
        response.SetBody(body);
        response.SetStatus(200);
    }
    QRV_CATCH("CSiteSettingsPage::ProcessGet()")
}

// All checks come before the first change, so a refused form leaves the site as it was. Name and
// dimensions are then stored directly; the site is built again only when the event or the root
// differs. An event field that is not a number gives 0x80000000.
void CSiteSettingsPage::ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    QRV_TRY {
        // The form came from a UTF-8 page; the site keeps its names in the server's code page.
        bool nameExact = true;
        const std::string name = PostedText(request.FormGetValue("sitename"), &nameExact);
        std::string root = PostedText(request.FormGetValue("rootpath"));
        const int eventId = int(DWORD(std::atol(request.FormGetValue("event").c_str())) | 0x80000000u);
        const int width = std::atoi(request.FormGetValue("screenwidth").c_str());
        const int height = std::atoi(request.FormGetValue("screenheight").c_str());
        // The name becomes part of the site's addresses: no separators, no control characters, not
        // the module's own folder, not another site's name.
        bool nameFits = nameExact && !name.empty() && name.front() != '_' && name != "." && name != "..";
        for (unsigned char c : name) {
            // Control characters are judged by their Unicode value, not by the byte. In code page
            // 1252 the byte 0x80 is the euro sign, U+20AC, and is accepted, though 0x80 as a code
            // would fall in the refused range from 0x7F to 0x9F.
            const char32_t code = CCodePageText::ToUnicode(c);
            nameFits = nameFits && code >= 0x20 && !(code >= 0x7F && code < 0xA0) && c != '/' && c != '\\';
        }
        for (const CFeedhostSite* other : m_feed->GetSites())
            nameFits = nameFits && (other == m_site || other->GetParameter("name") != name);
        if (!nameFits) {
            response.SetBody(
                "Error: the site name must be unique and hold no \"/\", \"\\\" or control characters, and "
                "only letters code page 1252 has.");
            response.SetStatus(404);
            return;
        }
        if (root != m_site->GetRoot()) {
            // A new root lies below the sites folder, symbolic links resolved.
            std::replace(root.begin(), root.end(), '\\', '/');
            // A relative root counts from the program folder, not from the working directory of
            // the process.
            std::filesystem::path wanted(root);
            if (wanted.is_relative())
                wanted = std::filesystem::path(CProgramContext::GetProgramFolderText()) / wanted;
            std::error_code error;
            // canonical() resolves links and ".." and fails for a path that does not exist. Both
            // calls share one error code, so the second overwrites the first's; a root that failed
            // is then an empty path, which is_directory turns down.
            const std::filesystem::path real = std::filesystem::canonical(wanted, error);
            const std::filesystem::path sites =
                std::filesystem::canonical(m_feed->GetAdminAccess().GetSettings().sitesFolder, error);
            bool below = !error && std::filesystem::is_directory(real, error);
            if (below) {
                // Compares part by part, not as text. The root lies below when every part of the
                // sites folder is matched: for "/x/Sites" the root "/x/Sites/a" passes, while
                // "/x/Sites2" differs in its second name, though it begins with the same letters.
                auto [end, inside] = std::mismatch(sites.begin(), sites.end(), real.begin(), real.end());
                below = end == sites.end();
            }
            if (!below) {
                response.SetBody("Error: the root path must be a folder below the sites folder " +
                                 HtmlText(m_feed->GetAdminAccess().GetSettings().sitesFolder));
                response.SetStatus(404);
                return;
            }
            // The resolved form is stored with a closing slash, the form in which it is compared
            // with the site's root further down.
            root = AsFolderText(real);
        }
        m_site->GetParameters().Add("name", name);
        m_site->GetParameters().Add("width", width);
        m_site->GetParameters().Add("height", height);
        if (eventId != m_site->GetEventId() || root != m_site->GetRoot())
            m_site->Build(root, eventId, false);
        FeedRedirect(response, "content.html");
    }
    QRV_CATCH("CSiteSettingsPage::ProcessPost()")
}

// ---- Template editor ------------------------------------------------------------------------

CEditContentPage::CEditContentPage(CFeedhost* feed, CFeedhostSite* site)
    : CFeedAdminPage(feed, site->GetParameter("name") + "/editcontent.html", "Edit Page Content"),
      m_site(site) {}

// Decides which files ProcessPost may write. Just the text after the last dot counts, in upper or
// lower case, and a name without a dot is refused.
bool CEditContentPage::IsEditableExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = fileName.substr(dot + 1);
    for (const char* allowed : {"rds", "css", "html", "htm", "txt", "xml", "js"})
        if (strcasecmp(extension.c_str(), allowed) == 0)
            return true;
    return false;
}

// Reads the template from disk into a temporary page, so the editor shows the file as it is now.
// The tests on path and file stand before FileImport in the condition, so a refused name is never
// opened. The content is escaped, as a closing textarea tag in the template would otherwise end
// the field. The list inserts a view's key at the cursor and shows its translated name.
void CEditContentPage::ProcessGet(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer& answer) {
    QRV_TRY {
        const std::string path = request.AttributeGetValue("path");
        const std::string file = request.AttributeGetValue("file");
        COutputPage page(0, 0, 0, 0, path, file);
        if (HasUnsafePart(path) || HasUnsafePart(file) || file.empty() ||
            !page.FileImport(m_site->GetRoot())) {
            response.SetBody("File not found: " + HtmlText(path + file));
            response.SetStatus(404);
            return;
        }
        std::string body =
            "<SCRIPT type='text/javascript'>function insertViewName() { var list = document.edit.viewname; "
            "var value "
            "= list.options.length > 0 ? list.options[list.selectedIndex].value : ''; if (value != '') "
            "insertAtCursor(document.edit.content, value); }</SCRIPT>\n";
        body += "<FORM name='edit' method='post' action='editcontent.html'>" + m_formFields;
        body += "<INPUT type='hidden' name='path' value='" + HtmlText(path) + "'>";
        body += "<INPUT type='hidden' name='file' value='" + HtmlText(file) + "'>\n";
        body +=
            "<TABLE cellspacing=0><TR><TD COLSPAN='2'><TEXTAREA name='content' id='content' cols='80' "
            "rows='25' "
            "wrap='off' onkeydown='return onKeyDown(this, event);'>";
        body += HtmlText(page.GetDataAsString());
        body += "</TEXTAREA></TD></TR>\n<TR><TD><SELECT name='viewname' style='width: 140px;'>";
        for (const std::string& name : m_feed->GetClient().GetViewNames())
            body += "<OPTION VALUE='" + HtmlText(name) + (name == "lgView_Results" ? "' SELECTED>" : "'>") +
                    HtmlText(CProgramContext::TranslateArgs(name.c_str(), {})) + "\n";
        body += "</SELECT><INPUT type='button' value='Insert' onclick='insertViewName()'></TD>";
        body +=
            "<TD style='text-align: right;'><INPUT type='submit' value='Apply Changes'> <INPUT type='button' "
            "value='Cancel' onclick=\"location.href='content.html" +
            (path.empty() ? std::string() : "?path=" + HtmlText(UrlQueryText(path))) + "'\"></TD></TR>\n";
        body += "</TABLE></FORM>\n";
        response.SetBody(body);
        answer.head = "<SCRIPT type='text/javascript' src='/rds/includes/textarea.js'></SCRIPT>\n";
        response.SetStatus(200);
    }
    QRV_CATCH("CEditContentPage::ProcessGet()")
}

// Writes a template back. The file must belong to a page the site finds for this path, have an
// editable extension, stay within kMaxEditBytes and convert to the code page without loss. If any
// condition fails, `written` stays false and one common message is sent. The redirect returns to
// the folder the file is in.
void CEditContentPage::ProcessPost(CQRVHttpRequest& request, CQRVHttpResponse& response, Answer&) {
    QRV_TRY {
        // Templates are code page 1252 on disk, like every file of the server: a text holding a
        // character that code page has no byte for is refused rather than written with a '?'.
        const std::string path = PostedText(request.FormGetValue("path"));
        const std::string file = PostedText(request.FormGetValue("file"));
        bool contentExact = true;
        const std::string content = PostedText(request.FormGetValue("content"), &contentExact);
        COutputPage* page = m_site->PageFindOnDisk(path, file);
        if (auto* feedPage = dynamic_cast<CFeedhostPage*>(page))
            feedPage->SetFileChanged(1);
        const std::string full = m_site->GetRoot() + path + file;
        bool written = false;
        if (page != nullptr && contentExact && !HasUnsafePart(path) && !HasUnsafePart(file) &&
            IsEditableExtension(file) && content.size() <= kMaxEditBytes) {
            std::error_code error;
            const auto target = platform::ResolveBelow(std::filesystem::path(m_site->GetRoot()), path + file);
            // symlink_status looks at the entry itself and does not follow a link, so a link in
            // the place of the file is refused. A file that does not exist is refused too, so the
            // editor replaces files but creates none.
            if (target && std::filesystem::is_regular_file(std::filesystem::symlink_status(*target, error)))
                written = platform::ReplaceFileAtomically(*target, content);
        }
        if (!written) {
            response.SetBody("Failed to write file: " + HtmlText(full));
            response.SetStatus(404);
            return;
        }
        FeedRedirect(response,
                     "content.html" + (path.empty() ? std::string() : "?path=" + UrlQueryText(path)));
    }
    QRV_CATCH("CEditContentPage::ProcessPost()")
}

// ---- Files ----------------------------------------------------------------------------------

CFeedhostFilePage::CFeedhostFilePage(CFeedhost* feed) : CWebServerPage(feed) {
    // Registered under the fallback constant, not under one address, which is why HandleRequest
    // takes the file name from the request's path.
    m_path = kWebServerFallbackPage;
    m_title = "Get a file";
}

// Delivers a file from the HTML/rds folder. An unresolved folder, a path that ResolveBelow turns
// down, something other than a regular file and a failed read all leave `bytes` without a value
// and give the same 404. The content type guessed from the name is then replaced, as the message
// is plain text.
int CFeedhostFilePage::HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) {
    QRV_TRY {
        const std::string& path = request->GetPath();
        response->HeaderSetValue("content-type", FeedContentType(path));
        std::optional<std::string> bytes;
        if (auto folder = CProgramContext::Resolve("HTML/rds"))
            if (auto file = platform::ResolveBelow(*folder, path)) {
                // With an error code the check does not throw; a missing file just counts as not
                // regular.
                std::error_code error;
                if (std::filesystem::is_regular_file(*file, error))
                    bytes = platform::ReadWholeFile(*file);
            }
        if (!bytes) {
            response->HeaderSetValue("content-type", "text/plain");
            response->SetBody("404: Page not found.");
            response->SetStatus(404);
            return 1;
        }
        response->SetBody(bytes->data(), DWORD(bytes->size()));
        response->SetStatus(200);
        return 1;
    }
    QRV_CATCH("CFeedhostFilePage::HandleRequest()")
}

// Keeps plain pointers to the site and its page, so both must outlive this object. m_path is the
// address and m_title the file name; their extensions may differ, and HandleRequest looks at both.
CSiteFilePage::CSiteFilePage(CBaseModule* module, CFeedhostSite* site, COutputPage* page,
                             const std::string& path)
    : CWebServerPage(module), m_page(page), m_site(site) {
    m_path = path;
    m_title = page->GetFilename();
    m_listed = 0;
}

int CSiteFilePage::HandleRequest(CQRVHttpRequest* request, CQRVHttpResponse* response) {
    response->HeaderSetValue("content-type", FeedContentType(m_title));
    // A page without data is answered as not found, which also covers an empty file.
    if (m_page->GetData().empty()) {
        response->SetBody("Page not found.");
        response->SetStatus(404);
        return 1;
    }
    // The cast gives null for a page that is no feed page. Both tests are needed: HTMLExport
    // exists only on feed pages, and a page without a feed document is sent as it is.
    const auto* feedPage = dynamic_cast<const CFeedhostPage*>(m_page);
    if (m_page->GetFeedDocument() != 0 && feedPage != nullptr) {
        // Both forms of a feed page are UTF-8 (the document declares it too); a browser told
        // nothing would guess. The rendered form is HTML for people to look at: under an ".html"
        // name it says so, or a browser shows its markup.
        if (request->AttributeGetValue("raw") != "yes") {
            // The address takes precedence: under a name ending in ".html" the page goes out as
            // text/html even if its file ends in ".rds", which FeedContentType alone would call
            // text/plain.
            const std::string type =
                FeedContentType(m_path) == "text/html" ? std::string("text/html") : FeedContentType(m_title);
            response->HeaderSetValue("content-type", type + "; charset=utf-8");
            // The page is rendered for each request with the site's clock parameters at that
            // moment, not taken from the stored data.
            response->SetBody(feedPage->HTMLExport(m_site->GetClockParameters()));
        } else {
            // With raw=yes the stored document is sent as plain text, so a browser shows its
            // markup instead of interpreting it.
            response->HeaderSetValue("content-type", "text/plain; charset=utf-8");
            const std::vector<BYTE>& data = m_page->GetData();
            response->SetBody(reinterpret_cast<const char*>(data.data()), DWORD(data.size()));
        }
    } else {
        // Other files go out byte for byte, with the type from their extension set at the top and
        // no character set, as their encoding is not known here.
        const std::vector<BYTE>& data = m_page->GetData();
        response->SetBody(reinterpret_cast<const char*>(data.data()), DWORD(data.size()));
    }
    response->SetStatus(200);
    return 1;
}
