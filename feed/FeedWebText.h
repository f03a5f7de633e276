// Small text helpers of the feed's administration pages: the server's texts into the pages and
// back, printf-style formatting into a text, and addresses built from names that may hold any byte
// (percent-encoded, so that a site or page name cannot end an address or start another one). Any thread; no
// state.
#pragma once

#include <string>

// A text of the server (code page 1252, as every name, path and template is) escaped for the
// administration's pages, which are UTF-8: the one way such a text enters them.
std::string HtmlText(const std::string& text);
// What such a page posts back (UTF-8) in the server's code page; `exact` as UTF8ToText
// (common/UTF8Text.h).
std::string PostedText(const std::string& text, bool* exact = nullptr);

// printf into a text of any length.
std::string FeedFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every byte but letters, digits, "-", ".", "_", "~" and "/" percent-encoded: a path in an address.
std::string UrlPathText(const std::string& text);
// The same with "/" encoded as well: a value in an address's query.
std::string UrlQueryText(const std::string& text);
