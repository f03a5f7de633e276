/*
 * Turns link clicks, menu choices and timer ticks into addresses for the view host, and writes the
 * home, settings and cached-results pages into the cache folder just before they are shown. A
 * click is filtered in OnLinkClicked and normally ends in Navigate, which rewrites a local page if
 * the target is one, records the address and passes it to the host. A load then counts as running
 * until OnDocumentComplete or the countdown in Tick ends it. The current address, the loading
 * state and the connection are kept by the CRDSClient base, so the order of the calls into it
 * matters throughout.
 */
#include "handheld/HandheldNavigator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/XmlDocument.h"
#include "feed/RDSInputPage.h"
#include "feed/RDSSite.h"
#include "platform/Socket.h"

namespace {

constexpr const char* kFileScheme = "file://";
constexpr const char* kHome = "home.html";
constexpr const char* kSettings = "settings.html";
constexpr const char* kCached = "cached.html";
constexpr const char* kSettingsFile = "settings.xml";

std::string Html(const std::string& text) {
    return CXmlDocument::TextEscape(text, true);
}

// The local pages are UTF-8, like the feed's pages they link to; the site's name comes from the
// feed in its code page 1252.
std::string FeedText(const std::string& text) {
    // Converts before escaping, so that the escaping already works on the page's own encoding.
    return Html(CXmlDocument::TextToUTF8(text));
}

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass: "%41" becomes 4 * 16 + 1 = 65, an "A", and the result is not looked at
// again, so "%2541" gives "%41". A percent sign without two hex digits behind it is kept as it
// stands.
std::string UrlDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PageHead() {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
           "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<link href=\"css/main.css\" rel=\"stylesheet\" type=\"text/css\">"
           "<title>Vexola Handheld</title></head>\n<body>"
           "<table width=\"240\" height=\"294\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
           "<tr align=\"left\" valign=\"top\"><td colspan=\"3\"><img src=\"images/header.gif\" "
           "width=\"162\" height=\"35\" id=\"header\" name=\"header\" alt=\"Vexola Handheld\"></td></tr>"
           "<tr align=\"left\" valign=\"top\"><td width=\"1%\"><img src=\"images/spacer.gif\" width=\"2\" "
           "height=\"2\"></td><td width=\"1%\"><img src=\"images/spacer.gif\" width=\"236\" "
           "height=\"2\"></td>"
           "<td><img src=\"images/spacer.gif\" width=\"2\" height=\"2\"></td></tr>"
           "<tr align=\"left\" valign=\"top\"><td><img src=\"images/spacer.gif\" width=\"2\" height=\"240\">"
           "</td><td class=\"standard\">";
}

std::string PageFoot() {
    return "</td><td></td></tr>"
           "<tr><td bgcolor=\"#FFFF00\"><img src=\"images/spacer.gif\" width=\"2\" height=\"1\"></td>"
           "<td bgcolor=\"#FFFF00\"><img src=\"images/spacer.gif\" width=\"2\" height=\"1\"></td>"
           "<td bgcolor=\"#FFFF00\"><img src=\"images/spacer.gif\" width=\"2\" height=\"1\"></td></tr>"
           "<tr align=\"center\" valign=\"middle\"><td bgcolor=\"#000000\" class=\"footer\">"
           "<img src=\"images/spacer.gif\" width=\"2\" height=\"15\"></td>"
           "<td align=\"left\" bgcolor=\"#000000\" class=\"footer\"><font color=\"#FFFFFF\">Vexola Handheld"
           "</font></td><td bgcolor=\"#000000\" class=\"footer\"><img src=\"images/spacer.gif\" width=\"2\" "
           "height=\"15\"></td></tr></table></body></html>\n";
}

// An IPv4 multicast group address (224.0.0.0 to 239.255.255.255).
bool IsMulticastGroup(const std::string& text) {
    if (!platform::ParseIpv4(text))
        return false;
    const int first = std::atoi(text.c_str());
    return first >= 224 && first <= 239;
}

// A port number 1 to 65535 in decimal, nothing else.
std::optional<WORD> ParsePort(const std::string& text) {
    // At most five digits keeps the number well inside an int for atoi. "99999" gets past this
    // line and is refused by the range check below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::atoi(text.c_str());
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<WORD>(port);
}

// The local file of an address: without its scheme and its query.
std::string AddressPath(const std::string& address) {
    std::string path = address;
    if (path.rfind(kFileScheme, 0) == 0)
        path.erase(0, std::string(kFileScheme).size());
    const std::size_t query = path.find('?');
    if (query != std::string::npos)
        path.erase(query);
    return path;
}

}  // namespace

// Takes the first token out of the text, along with its separator, so repeated calls walk through
// a list. When no separator is left, the rest is returned and the text becomes empty, which is
// what ends the loop in ParseFormData.
std::string SplitToken(std::string& text, char separator) {
    const std::size_t at = text.find(separator);
    std::string token;
    if (at == std::string::npos) {
        token.swap(text);
        // Only the last token is treated this way, and it loses one of each: "a=1&b=2\r\n" splits
        // into "a=1" and "b=2".
        for (const char c : {'\r', '\n'}) {
            const std::size_t end = token.find(c);
            if (end != std::string::npos)
                token.erase(end, 1);
        }
    } else {
        token = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return token;
}

std::map<std::string, std::string> ParseFormData(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::string rest = text;
    while (!rest.empty()) {
        // Splitting comes before decoding, so an encoded "%26" or "%3D" inside a value is not
        // mistaken for a separator.
        const std::string piece = SplitToken(rest, '&');
        const std::size_t equals = piece.find('=');
        // The first equals sign divides the piece, so "a=b=c" gives the value "b=c". A piece
        // without one is skipped, and a repeated name keeps its last value.
        if (equals != std::string::npos)
            fields[UrlDecode(piece.substr(0, equals))] = UrlDecode(piece.substr(equals + 1));
    }
    return fields;
}

CHandheldNavigator::CHandheldNavigator(std::filesystem::path cacheFolder, IHandheldViewHost& host)
    : CRDSClient(std::move(cacheFolder)), m_host(host) {
    // Sets the base's address directly instead of through SetCurrentUrl, so that the previous
    // address also starts out as the home page.
    SetCurrentAddress(LocalAddress(kHome));
    m_previousAddress = GetCurrentAddress();
}

// The spelling matters: Navigate recognises the pages it has to write by comparing a target with
// this text.
std::string CHandheldNavigator::LocalAddress(const std::string& name) const {
    return kFileScheme + (GetCacheFolder() / name).string();
}

void CHandheldNavigator::Start() {
    // Loaded before the settings page is written, because that page shows the host and port.
    // Without a usable settings file the present values stay.
    LoadSettings();
    Navigate(LocalAddress(kSettings));
}

bool CHandheldNavigator::IsOnSettingsPage() const {
    return Contains(GetCurrentAddress(), LocalAddress(kSettings));
}

bool CHandheldNavigator::IsInsideCache(const std::string& address) const {
    if (address.rfind(kFileScheme, 0) != 0)
        return false;
    const std::filesystem::path path = std::filesystem::path(AddressPath(address)).lexically_normal();
    const std::filesystem::path root = GetCacheFolder().lexically_normal();
    const std::filesystem::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != "." && path.is_absolute();
}

void CHandheldNavigator::SetCurrentUrl(const std::string& address) {
    // Showing the same page again must not make it its own previous address. It also lets
    // OnLinkClicked record a target that Navigate then records once more.
    if (address == GetCurrentAddress())
        return;
    m_previousAddress = GetCurrentAddress();
    SetCurrentAddress(address);
}

void CHandheldNavigator::Navigate(const std::string& address, const std::string& /*formData*/) {
    // Ends the running load before the next one starts. The zeroed countdown makes Tick begin a
    // full one for the new target instead of going on with what was left.
    if (IsLoading()) {
        m_host.StopView();
        OnLoadFinished();
        SetNavigating(true);
        m_loadTimeout = 0;
    }
    std::string target = address;
    if (!Contains(target, kFileScheme))
        target = kFileScheme + target;
    // The page is written before the view is sent to it, so the view reads the present state. The
    // comparison is exact; other addresses are passed on with no file written.
    if (target == LocalAddress(kHome))
        WriteFile(kHome, CreateHomePage());
    else if (target == LocalAddress(kSettings))
        WriteFile(kSettings, CreateSettingsPage());
    else if (target == LocalAddress(kCached))
        WriteFile(kCached, CreateCachedPage());
    // Recorded before the host is called, so a host that calls back while navigating already finds
    // the new address.
    SetCurrentUrl(target);
    m_host.NavigateView(target);
}

void CHandheldNavigator::OnDocumentComplete() {
    OnLoadFinished();
    m_loadTimeout = 0;
}

// Handles links of the form "page.html?page=3&id=12": the offsets 6 and 4 skip "?page=" and
// "&id=", and atoi stops at the ampersand. Other links, an id the current site does not know and
// the lack of a current site all leave everything unchanged.
void CHandheldNavigator::ApplyPagingLink(const std::string& target) {
    const std::size_t pageAt = target.find("?page=");
    const std::size_t idAt = target.find("&id=");
    if (pageAt == std::string::npos || idAt == std::string::npos || idAt < pageAt)
        return;
    const int pageNumber = std::atoi(target.c_str() + pageAt + 6);
    const int pageId = std::atoi(target.c_str() + idAt + 4);
    const CRDSSite* site = GetCurrentSite();
    CRDSInputPage* page = site != nullptr ? site->GetPage(pageId) : nullptr;
    if (page == nullptr)
        return;
    // The page is saved here, before OnLinkClicked goes on to show the target, so the new page
    // number is in place by then.
    page->SetCurrentPage(pageNumber);
    SavePage(*site, *page);
}

void CHandheldNavigator::OnLinkClicked(const std::string& target, const std::string& formData) {
    // Only the viewer's own links and files of the cache are followed; anything else (a web
    // address, a file elsewhere) leaves the shown page as it is.
    const bool command =
        target == "RDSSAVESETTINGS" || target == "RDSAUTOCONNECT" || target.rfind("RDSDELETE", 0) == 0;
    if (!command && !IsInsideCache(target))
        return;
    m_host.StopView();
    OnLoadFinished();
    SetNavigating(true);
    ApplyPagingLink(target);
    // A command's text becomes the current address for a moment too; the RDSDELETE branch below
    // reads it back from there.
    SetCurrentUrl(target);
    if (target == "RDSSAVESETTINGS" && !formData.empty()) {
        // Connects before the home page is written, so that page already shows the new connection
        // state.
        OnSaveSettings(formData);
        Navigate(LocalAddress(kHome));
        m_host.EnableMenus();
    } else if (target == "RDSAUTOCONNECT") {
        // The group of the settings; the file keeps the manual connection as well.
        SetConnectionState(kNetworkNotAvailable);
        // Interface and group have to be in place before Connect, which takes no arguments.
        SetMulticastInterface(m_interface);
        SetConnection(kMulticast, m_group, m_groupPort);
        Connect();
        Navigate(LocalAddress(kHome));
        m_host.EnableMenus();
    } else if (Contains(GetCurrentAddress(), "RDSDELETE")) {
        // The site is removed first, so the cached page written by the next call no longer lists
        // it.
        RemoveSite(GetCurrentAddress());
        Navigate(LocalAddress(kCached));
    } else {
        Navigate(GetCurrentAddress());
    }
}

// Ignores unknown names, and ignores known ones too unless there is both a connection and a
// current site, whose folder the address is built from.
void CHandheldNavigator::GoToPage(const std::string& name) {
    static const std::map<std::string, std::string> files = {
        {"startpage", "index.html"},
        {"schedule", "results/schedule.html"},
        {"runinformation", "results/runinformation.html"},
        {"overall", "results/current.html"},
        {"announcements", "results/announcements.html"},
    };
    const CRDSSite* site = GetCurrentSite();
    const auto file = files.find(name);
    if (GetConnectionState() != kConnected || site == nullptr || file == files.end())
        return;
    Navigate(PageAddress(*site, file->second));
}

// Called on each tick, because the home and cached pages show values that change while they are
// open. The settings page is not among them and stays as Navigate wrote it.
void CHandheldNavigator::RewriteLocalPage() {
    const std::string& address = GetCurrentAddress();
    if (Contains(address, LocalAddress(kHome))) {
        WriteFile(kHome, CreateHomePage());
        Refresh();
    } else if (Contains(address, LocalAddress(kCached))) {
        WriteFile(kCached, CreateCachedPage());
        Refresh();
    }
}

void CHandheldNavigator::Tick() {
    // Runs first, so that the page and the status image below show the state after this tick's
    // work.
    OnTimer();
    RewriteLocalPage();
    if (!IsOnSettingsPage()) {
        // A load that has not completed about eleven seconds after it began is given up.
        if (!IsLoading()) {
            m_loadTimeout = 0;
        } else if (m_loadTimeout < 1) {
            // Zero means that no countdown is running. The first tick that sees a load sets the
            // start value without counting, so the load is given up that many ticks later.
            m_loadTimeout = kLoadTimeoutTicks;
        } else if (--m_loadTimeout == 0) {
            m_host.StopView();
            m_host.AbortView();
            OnLoadFinished();
        }
    }
    m_host.EnableGoToPage(GetConnectionState() == kConnected && IsSiteComplete());
    // Alternates between 0 and 1. Connected shows images 0 and 1, any other state 2 and 3, so the
    // picture blinks either way.
    m_blink = m_blink == 0 ? 1 : 0;
    m_host.SetStatusImage(m_blink + (GetConnectionState() == kConnected ? 0 : 2));
}

void CHandheldNavigator::OnExit() {
    // SaveSettings writes the current host and port as the manual connection. After an automatic
    // connection those were set to the multicast group, which would replace the user's entry in
    // the file.
    if (GetMode() == kTcp)
        SaveSettings();
}

std::string CHandheldNavigator::CreateHomePage() const {
    std::string html = PageHead();
    html += "<span class=\"pagetitle\">Vexola Handheld Homepage</span><br /><br />";
    html += "<b>Status information</b><br />" + GetConnectionStateText(GetConnectionState());
    const CRDSSite* site = GetCurrentSite();
    const std::string& link = GetStartPageLink();
    char text[256];
    // There are three cases: not connected, with the seconds to the next attempt; connected with a
    // site, with its progress; and connected before any site is known. In the first, a start page
    // that is already there stays reachable.
    if (GetConnectionState() != kConnected) {
        std::snprintf(text, sizeof text, ", <span class=\"working\">Reconnecting in %d sec.</span>",
                      GetReconnectCounter());
        html += text;
        if (site != nullptr && !link.empty())
            html += "<br /><a href='" + Html(link) + "'>Go to the start page</a>";
    } else if (site != nullptr) {
        if (link.empty())
            html += ", <span class=\"loading\">Loading start page ...</span>";
        else
            html += ", <a href='" + Html(link) + "'>Go to the start page</a>";
        html += "<br /><br /><b>Site information</b><br />Connected to '" +
                FeedText(site->GetInfoValue("name")) + "'<br />";
        // The page count is cut to its low 32 bits to fit the %d. The size is rounded to whole
        // kilobytes, so 1700 bytes show as 2 KB.
        std::snprintf(text, sizeof text, "Received %d of %d items<BR>Total data Received: %0.0lf KB",
                      site->GetCompletePageCount(),
                      static_cast<int>(static_cast<unsigned long long>(GetSiteInfoValue(*site, "pagecount")) &
                                       0xFFFFFFFFu),
                      static_cast<double>(site->GetReceivedBytes()) / 1024.0);
        html += text;
    } else {
        html += ", <span class=\"working\">Loading site information</span>";
    }
    return html + PageFoot();
}

std::string CHandheldNavigator::CreateSettingsPage() const {
    // The view submits no forms: the two buttons are links, and the window's entry fields give
    // the manual connection's host and port.
    std::string html = PageHead();
    html +=
        "<span class=\"pagetitle\">Vexola Handheld</span><br />"
        "Click the button below to start receiving results.<br />";
    html +=
        "<table width=\"97%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td align=\"right\">"
        "<a class=\"button\" href=\"RDSAUTOCONNECT\">&nbsp;&nbsp;Connect automatically&nbsp;</a>"
        "</td></tr></table>";
    html += "Connect manually:<br />";
    // Without a host the cell stays empty, so the page never shows a lone colon and port.
    html +=
        "<table width=\"97%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"60px\">"
        "IP Adress</td><td>" +
        (GetHost().empty() ? std::string() : Html(GetHost()) + ":" + std::to_string(GetPort())) +
        "</td></tr><tr><td></td><td align=\"right\"><a class=\"button\" href=\"RDSSAVESETTINGS\">"
        "&nbsp;&nbsp;Connect&nbsp;&nbsp;</a></td></tr></table>";
    return html + PageFoot();
}

std::string CHandheldNavigator::CreateCachedPage() {
    std::string html = PageHead();
    html += "<span class=\"pagetitle\">Vexola Handheld Cached results</span><br /><br />";
    // This text is already markup and goes into the page unescaped; an empty one means that
    // nothing is cached.
    const std::string sites = GetCachedSites();
    html += sites.empty() ? std::string("No cached sites where found") : sites;
    return html + PageFoot();
}

bool CHandheldNavigator::LoadSettings() {
    // A missing file is not a separate case: the stream then yields no characters, and the empty
    // text returns false below with no setting changed.
    std::ifstream in(GetCacheFolder() / kSettingsFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CXmlDocument document;
    if (text.empty() || !document.DocumentParse(text) || !document.ElementFind("settings"))
        return false;
    // Starts from the present values, so an attribute that is missing or empty changes nothing.
    // The connection mode is kept too.
    std::string host = GetHost();
    WORD port = GetPort();
    if (const std::string value = document.AttributeGet("host"); !value.empty())
        host = value;
    if (const std::string value = document.AttributeGet("port"); !value.empty())
        port = static_cast<WORD>(std::atoi(value.c_str()));
    SetConnection(GetMode(), host, port);
    // A group outside the multicast range is ignored, as is a port such as "70000" below; the
    // member then keeps its value.
    if (const std::string value = document.AttributeGet("multicast"); IsMulticastGroup(value))
        m_group = value;
    if (const std::optional<WORD> value = ParsePort(document.AttributeGet("multicastport")))
        m_groupPort = *value;
    // Unlike the others, an empty value is accepted here and clears the interface. Only a text
    // that is neither empty nor an IPv4 address is ignored.
    if (const std::string value = document.AttributeGet("interface");
        value.empty() || platform::ParseIpv4(value).has_value())
        m_interface = value;
    return true;
}

// The attribute names must match those in LoadSettings. The first step that fails ends the chain
// before WriteFile, so the file already there is kept.
bool CHandheldNavigator::SaveSettings() {
    CXmlDocument document;
    if (!document.ElementAdd("settings") || !document.AttributeSet("host", GetHost()) ||
        !document.AttributeSet("port", std::to_string(GetPort())) ||
        !document.AttributeSet("multicast", m_group) ||
        !document.AttributeSet("multicastport", std::to_string(m_groupPort)) ||
        !document.AttributeSet("interface", m_interface))
        return false;
    return WriteFile(kSettingsFile, document.DocumentGet());
}

// Empty or missing fields keep the current host and port, so the user can change just one of them.
void CHandheldNavigator::OnSaveSettings(const std::string& formData) {
    const std::map<std::string, std::string> fields = ParseFormData(formData);
    std::string host = GetHost();
    WORD port = GetPort();
    if (const auto it = fields.find("hostname"); it != fields.end() && !it->second.empty())
        host = it->second;
    if (const auto it = fields.find("tcpport"); it != fields.end() && !it->second.empty())
        port = static_cast<WORD>(std::atoi(it->second.c_str()));
    SetConnection(kTcp, host, port);
    // Saved before connecting, so the entry is kept however the connection attempt turns out.
    SaveSettings();
    SetConnectionState(kNetworkNotAvailable);
    Connect();
}
