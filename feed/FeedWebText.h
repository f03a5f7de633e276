// Small text helpers of the feed's administration pages: printf-style formatting into a text,
// and addresses built from names that may hold any byte (percent-encoded, so that a site or page
// name cannot end an address or start another one). Any thread; no state.
#pragma once

#include <string>

// printf into a text of any length.
std::string FeedFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every byte but letters, digits, "-", ".", "_", "~" and "/" percent-encoded: a path in an address.
std::string UrlPathText(const std::string& text);
// The same with "/" encoded as well: a value in an address's query.
std::string UrlQueryText(const std::string& text);
