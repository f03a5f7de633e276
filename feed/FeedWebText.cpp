#include "feed/FeedWebText.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/UTF8Text.h"
#include "common/XmlDocument.h"
#include "kernel/WebServerPage.h"

std::string HtmlText(const std::string& text) {
    return HtmlEscape(CXmlDocument::TextToUTF8(text));
}

std::string PostedText(const std::string& text, bool* exact) {
    return UTF8ToText(text, exact);
}

std::string FeedFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(std::size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), std::size_t(length));
    }
    va_end(again);
    return text;
}

namespace {

std::string Encode(const std::string& text, bool keepSlash) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string UrlPathText(const std::string& text) {
    return Encode(text, true);
}

std::string UrlQueryText(const std::string& text) {
    return Encode(text, false);
}
