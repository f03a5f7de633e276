// CGeneralSettingsDialog: the console's options dialog ("lgLabel_Options"), where the operator sets
// the console-wide defaults. A task panel on the left lists five pages (General, Run defaults,
// Starting grid, Oval defaults, Driver ID, commands 34000 and 34002-34005); the page area on the
// right shows one of them at a time (GeneralSettingsPages.h).
//
// OK applies every page, visited or not, in page order: the General page queues its changed field
// definitions, the four others write into one editable copy of the default run
// ("Def@ult Run Properties"); then one synchronisation sends everything. Without a default run
// only the field definitions go. Nothing reaches the data model before OK; Cancel, Escape and the
// close box drop what was entered. The console's mirror, and every other console's, changes when
// the server's broadcast of the stored change arrives. Dialogs a page opens (the run dialog, the
// points schemes editor) store their own changes whatever this dialog ends with.
//
// The launchers open it by name ("CGeneralSettingsDialog") through the program's dialog factory;
// RegisterGeneralSettingsDialog puts it there.
//
// Ownership: the client, the look and the launchers are lent and outlive the dialog; the dialog
// owns its pages, the task panel and the panel's pictures. Threads: the user-interface thread
// only.
#pragma once

#include <memory>

#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CDialogFactory;
class CLauncher;
class CDriverIDPage;
class CGeneralPage;
class CLauncher;
class COvalDefaultsPage;
class CQRVTasksControl;
class CRMComm;
class CRunDefaultsPage;
class CStartingGridPage;
class QFrame;
class QPushButton;

class CGeneralSettingsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10002;
    static constexpr int kIdTasks = 1000;
    static constexpr int kIdPageArea = 10061;
    // The task panel's pictures (five 16 x 16 pictures, magenta where transparent) and link cursor.
    static constexpr DWORD kPictureStrip = 10000;
    static constexpr DWORD kLinkCursor = 10018;
    static constexpr DWORD kCommandGeneral = 34000;
    static constexpr DWORD kCommandRunDefaults = 34002;
    static constexpr DWORD kCommandStartingGrid = 34003;
    static constexpr DWORD kCommandOvalDefaults = 34004;
    static constexpr DWORD kCommandDriverID = 34005;
    static constexpr int kPageCount = 5;

    explicit CGeneralSettingsDialog(QWidget* parent = nullptr);
    ~CGeneralSettingsDialog() override;

    // Before the dialog shows.
    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher);

    BOOL OnInitDialog() override;
    // Shows the page of the active index (0-4; another index keeps the page shown).
    void UpdateActivePage();
    // Applies every page, synchronises once and closes with OK.
    void OnOK();
    // A task panel command.
    void OnCommand(DWORD command);
    void OnGeneral();
    void OnRunDefaults();
    void OnStartingGrid();
    void OnOvalDefaults();
    void OnDriverID();

    int GetActivePage() const { return m_activePage; }
    QWidget* GetShownPage() const { return m_shownPage; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    CGeneralPage* GetGeneralPage() const { return m_general; }
    CRunDefaultsPage* GetRunDefaultsPage() const { return m_runDefaults; }
    CStartingGridPage* GetStartingGridPage() const { return m_startingGrid; }
    COvalDefaultsPage* GetOvalDefaultsPage() const { return m_ovalDefaults; }
    CDriverIDPage* GetDriverIDPage() const { return m_driverID; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

private:
    QWidget* Page(int index) const;

    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    CQRVImageList m_pictures;
    CQRVTasksControl* m_tasks = nullptr;
    QFrame* m_pageArea = nullptr;
    CGeneralPage* m_general = nullptr;
    CRunDefaultsPage* m_runDefaults = nullptr;
    CStartingGridPage* m_startingGrid = nullptr;
    COvalDefaultsPage* m_ovalDefaults = nullptr;
    CDriverIDPage* m_driverID = nullptr;
    int m_activePage = 0;
    QWidget* m_shownPage = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Registers the dialog with `factory` under its class name: it runs modally over the request's
// client, look and launchers.
void RegisterGeneralSettingsDialog(CDialogFactory& factory);
