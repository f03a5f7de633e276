// What the console's launcher (CLauncher, Launcher.h) needs from outside: the windows of the
// console's areas, made by name through a factory, and the operator's answers to their
// questions, asked through a prompter. Both are seams: the program registers the real dialogs and
// shows message boxes; tests register fakes and answer from a script.
//
// A launch hands a window everything in one CLaunchRequest (the console's services bundle with
// the clients, the look and the launcher, the picture strip, named values such as "EventID") and
// reads back what the window answers from a reply of named values (CParameters). The names and
// the value keys are each area's own, in its launch header (<area>/<Area>Launch.h); a name that
// nobody registered is logged, told to the operator (TellNotRegistered) and otherwise treated
// like a missing object: the launch opens nothing.
//
// Ownership: the factory owns its creators; a launcher owns the windows it keeps. The request
// only lends its pointers for the length of the call.
// Threads: the user-interface thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/Parameters.h"
#include "console/launch/ConsoleServices.h"
#include "platform/Types.h"

class CQRVImageList;
class CRMListCtrl;
class CRMView;

struct CLaunchRequest {
    // The launcher's services: itself as its own launcher, its prompter for the questions the
    // dialog itself asks.
    SConsoleServices services;
    // The bitmap strip of 16-pixel pictures; -1 for frames that get none.
    int pictureStrip = -1;
    CParameters values;
    // The print request's parameters (the print dialog copies them).
    const CParameters* printParameters = nullptr;
    CRMListCtrl* list = nullptr;
    CRMView* view = nullptr;
    const CQRVImageList* pictures = nullptr;
};

// A dialog or wizard frame of another area, as a launcher drives it.
class CLaunchedDialog {
public:
    static constexpr int kIDOK = 1;
    static constexpr int kIDCANCEL = 2;

    virtual ~CLaunchedDialog() = default;
    // Runs modally; kIDOK or kIDCANCEL (or the dialog's own result). `reply` starts empty.
    virtual int DoModal(const CLaunchRequest& request, CParameters& reply) = 0;
    // Kept dialogs: queues a request for the next modal run. Others ignore it.
    virtual void Queue(const std::string& /*what*/, const CParameters& /*values*/) {}
    // Modeless windows: centres and shows the window; whether it was visible before.
    virtual bool ShowModeless(const CLaunchRequest& /*request*/) { return false; }
};

class CDialogFactory {
public:
    using Creator = std::function<std::unique_ptr<CLaunchedDialog>()>;

    // Replaces an earlier creator of the same name.
    void Register(const std::string& name, Creator creator);
    void Unregister(const std::string& name);
    bool IsRegistered(const std::string& name) const;
    // A new dialog; null (and a logged line) for a name nobody registered.
    std::unique_ptr<CLaunchedDialog> Create(const std::string& name) const;

    // The program's factory, where each area registers its dialogs at start.
    static CDialogFactory& GetProgramFactory();

private:
    std::map<std::string, Creator> m_creators;
};

// The launchers' questions to the operator.
class CLauncherPrompter {
public:
    virtual ~CLauncherPrompter() = default;
    // Yes and No, No the default; true for Yes. `warning`: a warning icon, else a question.
    virtual bool AskYesNo(const std::string& title, const std::string& text, bool warning) = 0;
    // A refusal: OK and a warning icon.
    virtual void Tell(const std::string& title, const std::string& text) = 0;
    // A warning that comes unasked (no action of the operator's led to it): it must not take the
    // operator's next click or key. Tell unless the prompter can show it without a modal loop.
    virtual void Notify(const std::string& title, const std::string& text) { Tell(title, text); }
};

// Tells the operator that the window `name` cannot be opened: no area of this program registered
// it.
void TellNotRegistered(CLauncherPrompter& prompter, const std::string& name);

// Message boxes owned by the application's active window.
class CMessageBoxPrompter : public CLauncherPrompter {
public:
    bool AskYesNo(const std::string& title, const std::string& text, bool warning) override;
    void Tell(const std::string& title, const std::string& text) override;
    // The same box, modeless and without the focus; it deletes itself when closed.
    void Notify(const std::string& title, const std::string& text) override;

    static CMessageBoxPrompter& GetProgramPrompter();
};

// What a dialog asks the operator for when it wants a file to open or save.
struct CFileChoice {
    bool open = true;
    std::string title;
    // Filter in the "Name (*.xml)|*.xml||" form of CQRVFileDialogEx.
    std::string filter;
    std::string defaultExtension;
    std::string fileName;
    // CQRVFileDialogEx's option flags.
    DWORD flags = 0;
    // The filter selected when the dialog opens, from 1; 0 the dialog's own (the first).
    int filterIndex = 0;
};

// The operator's choice of a file: a seam, so that tests answer from a script.
class CFileChooser {
public:
    virtual ~CFileChooser() = default;
    // True, with the chosen path, when the operator chose a file; false when cancelled.
    virtual bool Choose(const CFileChoice& choice, std::filesystem::path& path) = 0;
    // The same, with the filter selected when the dialog closed (from 1) in `filter`. A chooser
    // that cannot tell answers the filter the dialog opened with.
    virtual bool ChooseWithFilter(const CFileChoice& choice, std::filesystem::path& path, int& filter) {
        filter = choice.filterIndex > 0 ? choice.filterIndex : 1;
        return Choose(choice, path);
    }
};

// The file dialog of the control library, owned by the application's active window.
class CFileDialogChooser : public CFileChooser {
public:
    bool Choose(const CFileChoice& choice, std::filesystem::path& path) override;
    bool ChooseWithFilter(const CFileChoice& choice, std::filesystem::path& path, int& filter) override;

    static CFileDialogChooser& GetProgramChooser();
};
