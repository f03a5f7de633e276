// The server's warnings in the console's language. The decoder manager hands its warnings to the
// consoles as it writes them to its log: in English, as fixed wordings with a few variable parts
// (a port, a decoder, a number, a file name). A console recognises each wording it knows by the
// built-in English text of a language key, which is that wording with a printf conversion for
// every variable part, and shows the warning through the same key in its own language with the
// parts as they came. The server's warnings that it translates itself (a port another program
// holds, the data folder, a list journal) arrive in the server's language; the English ones are
// told again in the console's.
//
// Threads: any; the texts of the program's package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DecoderWizard {

// `body` is a warning without the time of day in front. Nothing when no known wording is the
// whole body.
std::optional<std::string> TranslateServerWarning(std::string_view body);

// Whether `text` is `wording` (a printf format with only %s, %d and %%) with each %s replaced by a
// text of at least one character and each %d by a whole number; `parts` gets them in order.
bool MatchWording(std::string_view wording, std::string_view text, std::vector<std::string>& parts);

}  // namespace DecoderWizard
