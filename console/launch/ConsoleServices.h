// SConsoleServices: the console's shared services in one bundle: the clients of the result
// manager, the decoder manager and the datafeed, the look, the launcher, the print preview,
// the operator's prompter and the file chooser. The console child window fills one and lends it
// to the pages of the page selector and to the launcher, which copies it into every
// request they hand a dialog (CLaunchRequest::services), and a page hands it on to the windows it
// makes, so that a window asks the bundle for a launcher instead of asking its page.
//
// A null member means the service is not there (a test without a decoder manager, a window made
// before the clients exist); every user checks. A console command's handler takes the launcher
// from its command context instead, where it is a reference (SConsoleCommandContext). For the
// prompter and the chooser, GetPrompter and GetChooser fall back on the program's message boxes
// and file dialog.
//
// Ownership: every member is lent and must outlive whoever holds the bundle; the bundle is a plain
// value and cheap to copy. Threads: the user-interface thread.
#pragma once

class CDatafeedComm;
class CDMComm;
class CFileChooser;
class CLauncher;
class CLauncherPrompter;
class CPrintPreview;
class CQRVInterface;
class CRMComm;

struct SConsoleServices {
    CRMComm* client = nullptr;
    CDMComm* decoderClient = nullptr;
    CDatafeedComm* datafeed = nullptr;
    CQRVInterface* look = nullptr;
    CLauncher* launcher = nullptr;
    CPrintPreview* preview = nullptr;
    CLauncherPrompter* prompter = nullptr;
    CFileChooser* chooser = nullptr;

    // The prompter, else the program's message boxes.
    CLauncherPrompter& GetPrompter() const;
    // The chooser, else the program's file dialog.
    CFileChooser& GetChooser() const;
};
