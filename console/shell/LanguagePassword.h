// What the language and server password dialogs decide, kept apart from their windows.
//
// Language: the list shows the package's languages in the package's order, not sorted; the
// current language is selected when it is listed, otherwise nothing is, and OK stays disabled
// while nothing is selected, so that no language id is ever made up.
//
// Password: the password itself is never shown again (the package keeps only its protected
// form), so the boxes always open empty. While the server has a password, the current one must
// be typed and is checked against the protected form this console keeps, if it keeps one. The
// two new entries must match byte for byte while the box is ticked; an unticked box removes the
// password, whatever the entries hold. A change goes only to a connected server. Nothing here
// writes a password anywhere but into the kernel's message.
//
// Threads: any.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CPackage;

namespace LanguageChoice {

struct Entry {
    DWORD id = 0;
    std::string name;
};

struct List {
    std::vector<Entry> entries;
    // Index into entries, or -1 when the current language is not listed.
    int selected = -1;
};

List Build(const CPackage& package);
// Whether OK may be pressed with that selection.
inline bool CanAccept(int selected) {
    return selected >= 0;
}
// The restart notice's text.
std::string RestartNotice(const CPackage& package, const std::string& languageName);

}  // namespace LanguageChoice

namespace PasswordEntry {

struct Input {
    // The connected server has a password (the current one is asked for).
    bool passwordSet = false;
    bool connected = false;
    bool protect = false;  // the box is ticked
    std::string current;
    std::string password;
    std::string confirmation;
};

enum class Outcome {
    Send,          // ModifyPassword with Result::password, then close
    NotConnected,  // no server to send to: tell the operator, nothing sent, the dialog stays
    WrongCurrent,  // the current password is not the one kept: tell, nothing sent, stays
    Mismatch,      // the two entries differ: warn, nothing sent, the dialog stays
};

struct Result {
    Outcome outcome = Outcome::Send;
    // Empty: no password (also when the box is not ticked).
    std::string password;
};

// `checkCurrent` answers whether a typed current password is the one kept; it is asked only
// while a password is set.
Result Decide(const Input& input, const std::function<bool(const std::string&)>& checkCurrent);

// The language keys of each refusal: message and caption.
struct Refusal {
    const char* text;
    const char* caption;
};
Refusal RefusalOf(Outcome outcome);

}  // namespace PasswordEntry
