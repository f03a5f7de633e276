// What the shell's small dialogs (server connection, language, server password) share: their
// notices to the operator, a message box with OK and an icon owned by the dialog that tells it
// (tests put a recorder in its place); the product name their texts name; their layout in the
// template's dialog units.
//
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>

#include <functional>
#include <string>

class QWidget;

enum class NoticeIcon { Information, Warning, Error };

using ShellNotice =
    std::function<void(QWidget* owner, NoticeIcon icon, const std::string& caption, const std::string& text)>;

// A modal message box.
void ShowShellNotice(QWidget* owner, NoticeIcon icon, const std::string& caption, const std::string& text);

// The program package's product name ("Tarvex" without a package).
std::string ShellProductName();
