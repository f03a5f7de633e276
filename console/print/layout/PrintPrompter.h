// CPrintPrompter: how the template document and its transfers speak to the operator: a message
// with an OK button and a yes/no question, both with translated texts. The default shows message
// boxes over the editor window; tests answer in place of the operator.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

class QWidget;

class CPrintPrompter {
public:
    virtual ~CPrintPrompter() = default;
    virtual void Tell(const std::string& text) = 0;
    // True for Yes.
    virtual bool Ask(const std::string& text) = 0;

    // Message boxes over `parent` (none: over no window); one for the process.
    static CPrintPrompter& MessageBoxes();
};
