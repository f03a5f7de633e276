#include "common/MarkupEscape.h"

namespace {

// The entity of one character, nullptr when it stays as it is.
const char* EntityOf(char c, const SMarkupEntities& entities) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return entities.greater;
        case '"':
            return entities.quote;
        case '\'':
            return entities.apostrophe;
        default:
            return nullptr;
    }
}

}  // namespace

void AppendEscapedMarkup(std::string& out, std::string_view text, const SMarkupEntities& entities) {
    // The text between two entities goes in one piece: most texts have none.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = EntityOf(text[i], entities);
        if (entity == nullptr)
            continue;
        out.append(text.substr(from, i - from));
        out.append(entity);
        from = i + 1;
    }
    out.append(text.substr(from));
}

std::string EscapeMarkup(std::string_view text, const SMarkupEntities& entities) {
    std::string out;
    out.reserve(text.size() + text.size() / 10 + 7);
    AppendEscapedMarkup(out, text, entities);
    return out;
}
