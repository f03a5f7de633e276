/*
 * Builds a page as a tree of elements and turns it into one string, which then replaces a file
 * whole. A caller makes a root, grows it with Add and Attr, and calls Write on the root, which
 * recurses through the children. Attribute values are escaped when they are set, texts when they
 * are written. The two style functions each flatten a table of selectors and declarations through
 * Sheet.
 */
#include "console/championship/model/HtmlPage.h"

#include "common/XmlDocument.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace championship {

namespace {

struct SRule {
    const char* selector;
    const char* declarations;
};

// Used by the list page alone; the standings page sets its own base font at 10px.
constexpr const char* kTableFont = "font-family: verdana; font-size: 11px;";
// Shared by both sheets, as are the body, link and table header texts below: a change shows on
// both pages.
constexpr const char* kTable =
    "border-style: solid; border-width: 0px; border-color: #000000; padding: 1px; spacing: 1px; "
    "cellspacing: 0 px;";
constexpr const char* kBody =
    "background-color: #ffffff; margin-left: 0 px; margin-right:0 px; margin-top: 10 px; "
    "margin-bottom=0; marginheight=0; marginwidth=0; srollbar-base-color: #EEEEEE; "
    "scrollbar-face-color: #DDDDDD; scrollbar-track-color: #EEEEEE; scrollbar-arrow-color: #586B9C; "
    "scrollbar-highlight-color: #EEEEEE; scrollbar-3dlight-color: #FFFFFF; "
    "scrollbar-shadow-color: #FFFFFF; scrollbar-darkshadow-color: #CCCCCC;";
constexpr const char* kLink = "font-size: 10px; color:#BF110B; text-decoration:underline; font-weight: bold;";
constexpr const char* kLinkHover =
    "font-size: 10px; color:#000000; text-decoration:underline; font-weight: bold;";
constexpr const char* kTableHeader =
    "font-weight: bold; text-align: left; background-color: white; color: #a80e0a; width: 100%;";

// Takes the table by reference to array, so the number of rules comes from its type and a new row
// needs no count. Each rule gets a line of its own behind two tabs: {"tr.odd", "x"} alone gives
// "\n\t\ttr.odd {x}\n\t".
template <std::size_t N>
std::string Sheet(const SRule (&rules)[N]) {
    std::string text;
    for (const SRule& rule : rules) {
        text += "\n\t\t";
        text += rule.selector;
        text += " {";
        text += rule.declarations;
        text += "}";
    }
    text += "\n\t";
    return text;
}

}  // namespace

CHtmlElement::CHtmlElement(std::string name, std::string text)
    : m_name(std::move(name)), m_text(std::move(text)) {}

// Returns the new child, not this element, so chained Add calls go one level deeper each time. The
// child lives behind a unique_ptr: when the vector grows only the pointers move, and references
// returned earlier stay valid.
CHtmlElement& CHtmlElement::Add(std::string name, std::string text) {
    m_children.push_back(std::make_unique<CHtmlElement>(std::move(name), std::move(text)));
    return *m_children.back();
}

// Returns this element, so calls chain: Attr("class", "no").Attr("width", 50) appends ' class="no"
// width="50"'. The name goes in as given, unescaped and not compared with earlier ones, so a
// caller must pass a valid name and set it once.
CHtmlElement& CHtmlElement::Attr(std::string name, std::string value) {
    m_attributes += ' ';
    m_attributes += name;
    m_attributes += "=\"";
    // The value is escaped here, once; Write copies m_attributes as it stands, because escaping
    // there would also hit the quotes around the values.
    CXmlDocument::AppendEscapedUTF8(m_attributes, value, true);
    m_attributes += '"';
    return *this;
}

CHtmlElement& CHtmlElement::Attr(std::string name, int value) {
    return Attr(std::move(name), std::to_string(value));
}

// Appends to `out` without clearing it, which lets the recursion build the whole page in one
// string. It goes as deep as the tree does.
void CHtmlElement::Write(std::string& out) const {
    out += '<';
    out += m_name;
    out += m_attributes;
    // An empty text counts as no text, so Add("td", "") is written in the short form; a single
    // child is enough for the opening and closing pair.
    if (m_text.empty() && m_children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    // The element's text comes before its children, so text that has to follow a child needs an
    // element of its own.
    CXmlDocument::AppendEscapedUTF8(out, m_text, false);
    for (const auto& child : m_children)
        child->Write(out);
    out += "</";
    out += m_name;
    out += '>';
}

std::string ListPageStyle() {
    // The first rule names bare elements. Selectors with a class, such as div.headerbig with 16px,
    // are more specific and override its 11px wherever they stand in the table.
    static const SRule rules[] = {
        {"table,li,h1,h2,h3,div", kTableFont},
        {"table", kTable},
        {"body", kBody},
        {"tr.odd", "background-color: #eeeeee;"},
        {"table.championships", "margin-left:10px;"},
        {"div.headerbig",
         "padding-left: 10px; font-size: 16px; font-weight: bold; border-top: 2px solid #a80e0a; "
         "border-bottom: 2px solid #a80e0a;"},
        {"div.headersmall", "padding-left: 15px; font-size: 12px; font-weight: bold;"},
        {"div.info", "padding-left: 15px; padding-top: 20px; font-size: 12px; font-weight: bold;"},
        {"a", kLink},
        {"a:hover", kLinkHover},
        {"div.footer",
         "width: 100%; margin-top: 20px; text-align: center; font-size: 16px; font-weight: bold; "
         "border-top: 2px solid yellow; background-color: black; color: white;"},
        {"table.header", kTableHeader},
        {"th.name", "font-weight: bold; border-bottom: 1px solid black; width:400px;"},
        {"th.season", "font-weight: bold; border-bottom: 1px solid black; width:200px;"},
        {"th.result",
         "font-weight: bold; font-size: 10 px; background-color: #777777; color: #ffffff; text-align: right; "
         "border-bottom: solid 1px black;"},
        {"td.name", "font-weight: bold; font-size: 9px; width:300px;"},
    };
    return Sheet(rules);
}

// Class names found in both sheets need not look alike: th.result and td.name have other sizes
// here than on the list page, so a rule changed here is not changed there.
std::string StandingsPageStyle() {
    static const SRule rules[] = {
        {"table,li,h1,h2,h3, div", "font-family: verdana; font-size: 10px;"},
        {"table", kTable},
        {"table.points", "border-bottom: solid 1px black;"},
        {"table.footer", "margin-left: 10px; margin-top: 10px; font-size: 8px;"},
        {"body", kBody},
        {"tr.odd", "background-color: #eeeeee;"},
        {"div.headerbig",
         "padding-left: 10px; font-size: 14px; font-weight: bold; border-top: 2px solid #a80e0a; "
         "border-bottom: 2px solid #a80e0a;"},
        {"div.headersmall", "padding-left: 15px; font-size: 11px; font-weight: bold;"},
        {"div.info", "padding-left: 15px; padding-top: 5px; padding-bottom: 5px; font-size: 11px;"},
        {"a", kLink},
        {"a:hover", kLinkHover},
        {"a.task", "font-size: 9 px; color:#BF110B; text-decoration:none;"},
        {"div.footer",
         "width: 100%; margin-top: 20px; text-align: center; font-size: 14px; font-weight: bold; "
         "border-top: 2px solid yellow; background-color: black; color: white;"},
        {"table.header", kTableHeader},
        {"th.competitor", "font-weight: bold; border-bottom: 1px solid black;"},
        {"th.event", "font-weight: bold; font-size: 9px; border-bottom: 1px solid black; color: #a80e0a;"},
        {"td.egold",
         "background-color: #D9D919; color: white; font-size:10 px; text-align: right; font-weight: bold;"},
        {"td.esilver",
         "background-color: #C0C0C0; color: white; font-size:10 px; text-align: right; font-weight: bold;"},
        {"td.ebronze",
         "background-color: #8C7853; color: white; font-size:10 px; text-align: right; font-weight: bold;"},
        {"th.result",
         "font-weight: bold; font-size: 9 px; background-color: #777777; color: #ffffff; text-align: right; "
         "border-bottom: solid 1px black;"},
        {"th.eventtotal",
         "font-weight: bold; font-size:9 px; background-color: #444444; color: #ffffff; border-bottom: solid "
         "1px black;"},
        {"th.edit", "font-weight: bold; border-bottom: 1px solid black; width: 60px;"},
        {"td.eventtotal",
         "font-weight: bold; text-align: right; border-right: 1px solid black; padding-right: 4px;"},
        {"td.pos", "font-weight: bold; width: 35px; text-align: right;"},
        {"td.tiepos",
         "font-weight: bold; width: 35px; text-align: right; background-color:red; color:white;"},
        {"td.tiepossolved",
         "font-weight: bold; width: 35px; text-align: right; background-color:green; color:white;"},
        {"td.total", "font-weight: bold; font-size: 10px; width: 45px; text-align: right;"},
        {"td.footerdate", "font-weight: bold; width: 100px; color: #a80e0a;"},
        {"td.footername", "padding-right: 10px;"},
        {"td.legend", "font-weight: bold; padding-right: 10px;"},
        {"table.eventlegend", "border: 1px solid black; margin-left:40px; margin-top: 20px; font-size: 9px;"},
        {"table.runlegend", "margin-left:20px; margin-top: 10px; font-size: 9px;"},
        {"td.result", "font-size:9 px; text-align: right;"},
        {"td.diff", "font-weight: bold; color: gray; font-size:9 px; width: 35px; text-align: right;"},
        {"td.gap",
         "font-weight: bold; color: gray; font-size:9 px; width: 35px; text-align: right; border-right: 1px "
         "solid black;"},
        {"td.no", "width: 50 px; text-align: right;"},
        {"td.name", "padding-left: 8px; width: 160 px; text-align: left;"},
        {"td.dropped", "color: red; font-size: 9 px; text-align: right; font-weight: bold;"},
        {"td.gold",
         "background-color: #D9D919; color: white; font-size:9 px; text-align: right; font-weight: bold;"},
        {"td.silver",
         "background-color: #C0C0C0; color: white; font-size:9 px; text-align: right; font-weight: bold;"},
        {"td.bronze",
         "background-color: #8C7853; color: white; font-size:9 px; text-align: right; font-weight: bold;"},
    };
    return Sheet(rules);
}

// The page must be complete before the call, since the file is replaced in one step and nothing is
// appended to it.
bool WritePageFile(const std::filesystem::path& path, const std::string& page) {
    QRV_TRY {
        return platform::ReplaceFileAtomically(path, page);
    }
    QRV_CATCH("WritePageFile()")
}

}  // namespace championship
