// Escaping text for XML and HTML. Every writer of markup (the XML documents, the web server's
// pages, the feed's tables and labels, the HTML export) escapes through EscapeMarkup; they differ
// only in which characters beyond '&' and '<' each one turns into an entity, and in the entity an
// apostrophe takes, so each keeps its own set (SMarkupEntities) and writes what it always wrote.
//
// Bytes are not decoded: 8-bit text in any code page, and UTF-8, pass unchanged but for the
// characters named. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

// The entities of '>', '"' and '\'' (nullptr: the character stays as it is); '&' always becomes
// "&amp;" and '<' "&lt;".
struct SMarkupEntities {
    const char* greater;
    const char* quote;
    const char* apostrophe;
};

// Element text: "&amp;", "&lt;", "&gt;".
inline constexpr SMarkupEntities kMarkupText{"&gt;", nullptr, nullptr};
// XML attribute values (and text that may end up in one): also "&quot;" and "&apos;".
inline constexpr SMarkupEntities kMarkupXmlAttribute{"&gt;", "&quot;", "&apos;"};
// HTML text and attribute values: "&#39;" for the apostrophe, which HTML 4 does not know as
// "&apos;".
inline constexpr SMarkupEntities kMarkupHtml{"&gt;", "&quot;", "&#39;"};

std::string EscapeMarkup(std::string_view text, const SMarkupEntities& entities);
// The same appended to `out`.
void AppendEscapedMarkup(std::string& out, std::string_view text, const SMarkupEntities& entities);
