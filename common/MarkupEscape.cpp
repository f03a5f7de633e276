#include "common/MarkupEscape.h"

std::string EscapeMarkup(std::string_view text, const SMarkupEntities& entities) {
    std::string out;
    out.reserve(text.size() + text.size() / 10 + 7);
    for (char c : text) {
        const char* entity = nullptr;
        switch (c) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = entities.greater;
                break;
            case '"':
                entity = entities.quote;
                break;
            case '\'':
                entity = entities.apostrophe;
                break;
            default:
                break;
        }
        if (entity != nullptr)
            out += entity;
        else
            out += c;
    }
    return out;
}
