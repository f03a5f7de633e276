// CDialogLib: what is left of the console's typed dialog launcher: the starting grids (the wizard
// and the editor). Every other area opens its windows through its own launch header over
// CLauncher. The console child window owns one, initialises it once its clients and look exist
// and hands it to the pages, lists and dialogs that open a starting grid.
//
// Dialogs are made through the dialog factory (CDialogFactory) by their class names, each for the
// length of one call; a dialog nobody registered opens nothing, and the operator is told.
//
// Ownership: the owner window, the clients, the look, the print preview, the factory and the
// prompter are lent and must outlive the launcher.
// Threads: the user-interface thread; every launcher blocks until its dialog closes.
#pragma once

#include <initializer_list>
#include <utility>

#include "console/launch/ConsoleServices.h"

class CDialogFactory;
enum class ELaunchedDialog;
class CDMComm;
class CLaunchedDialog;
class CLauncherPrompter;
class CParameters;
class CPrintPreview;
class CQRVInterface;
class CRMComm;
struct CLaunchRequest;
class QWidget;

class CDialogLib {
public:
    // Null factory or prompter: the program's.
    explicit CDialogLib(QWidget* owner, CDialogFactory* factory = nullptr,
                        CLauncherPrompter* prompter = nullptr);
    virtual ~CDialogLib();
    CDialogLib(const CDialogLib&) = delete;
    CDialogLib& operator=(const CDialogLib&) = delete;

    // The console's services; the requests carry them, with this launcher and its prompter.
    void Initialize(const SConsoleServices& services);
    // The picture strip handed to the wizards this launcher opens (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    // The starting grid of a run (or of the run a merge's wizard chooses): the wizard first when
    // the run has no grid or no competitors, then the editor.
    void StartingGridWizard(int id);
    // The wizard from a source run or merge into the run, then the editor whatever the wizard did.
    void EasyStartingGrid(int runID, int sourceID);
    // In: the destination run or source merge; out: the destination run. True when it closed
    // with OK.
    bool ShowStartingGridWizard(int& id);
    // The editor, reopened after each use of its wizard button. Returns 1.
    int ShowStartingGridEditDialog(int& runID);

    CRMComm* GetClient() const { return m_services.client; }
    // Whether the factory can make that dialog (offers the operator did not ask for check first).
    bool HasDialog(ELaunchedDialog which) const;

private:
    CLaunchRequest MakeRequest();
    // Makes the named dialog and runs it; -1 (the operator told) when nobody registered it.
    int Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply);
    // Run with a plain request carrying `values`.
    using LaunchValues = std::initializer_list<std::pair<const char*, int>>;
    int Open(ELaunchedDialog which, LaunchValues values);

    QWidget* m_owner;
    CDialogFactory* m_factory;
    CLauncherPrompter* m_prompter;
    SConsoleServices m_services;
    int m_pictureStrip = -1;
};
