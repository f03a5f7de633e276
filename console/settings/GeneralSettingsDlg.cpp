/*
 * Builds the options dialog and steers its five pages: a click in the task panel becomes a
 * command, the command becomes a page index, and UpdateActivePage swaps the visible page. The
 * pages share one rectangle, so switching just hides one and shows another, and entries on a
 * hidden page stay in its controls. Initialize has to come before OnInitDialog, which passes the
 * client, look and launcher on to the pages. OnOK collects the entries, giving four pages the same
 * editable run. The dialog factory reaches all this through a small launched wrapper.
 */
#include "console/settings/GeneralSettingsDlg.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/settings/GeneralSettingsPages.h"
#include "console/settings/SettingsLaunch.h"
#include "console/shell/ConsolePictures.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

// One line of the task panel: the key of its text, translated when the panel is filled, and the
// command a click sends.
struct TaskEntry {
    const char* text;
    DWORD command;
};

// The position in this table is the page index and also the number of the picture in the strip, so
// the order has to match Page() and the OnXxx handlers. The command values do not give the index:
// "lgLabel_StartingGrid" stands at position 2 but sends 34003, which OnStartingGrid turns into
// index 2.
constexpr TaskEntry kTaskEntries[CGeneralSettingsDialog::kPageCount] = {
    {"lgLabel_General", CGeneralSettingsDialog::kCommandGeneral},
    {"lgLabel_RunDefaults", CGeneralSettingsDialog::kCommandRunDefaults},
    {"lgLabel_StartingGrid", CGeneralSettingsDialog::kCommandStartingGrid},
    {"lgLabel_OvalDefaults", CGeneralSettingsDialog::kCommandOvalDefaults},
    {"lgLabel_DriverID_Defaults", CGeneralSettingsDialog::kCommandDriverID},
};

// The launcher's way in: runs the dialog modally over the request's clients and launcher.
class CLaunchedGeneralSettings : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        // The dialog lives on the stack for one request. Initialize must run before exec, because
        // the pages load their values from the client when the dialog opens.
        CGeneralSettingsDialog dialog;
        dialog.Initialize(request.services.client, request.services.look, request.services.launcher);
        // Cancel, Escape and the close box all arrive here as something other than Accepted and
        // are reported as kIDCANCEL. The reply is left untouched, since the dialog stores its own
        // results through the client.
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Creates the fixed controls and the pages but reads no data, as the client is not known yet. The
// page area frame stays hidden: it serves as the rectangle from which OnInitDialog places the task
// panel and the pages. Qt deletes the child widgets with the dialog, so the destructor has nothing
// to delete by hand.
CGeneralSettingsDialog::CGeneralSettingsDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgLabel_Options"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 420, 251).size());
        m_pictures.Add(LoadConsoleBitmap(kPictureStrip), RGB(255, 0, 255));

        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("1"));
        m_ok->setGeometry(Units(288, 233, 60, 14));
        m_ok->setDefault(true);
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        m_cancel->setGeometry(Units(353, 233, 60, 14));
        m_cancel->setAutoDefault(false);
        auto* line = new QFrame(this);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        line->setGeometry(Units(0, 225, 447, 1).adjusted(0, 0, 0, 1));
        m_pageArea = new QFrame(this);
        m_pageArea->setObjectName(QString::number(kIdPageArea));
        m_pageArea->setFrameStyle(QFrame::Box | QFrame::Sunken);
        m_pageArea->setGeometry(Units(150, 5, 265, 215));
        m_pageArea->hide();

        // The pages exist with the dialog; they are made ready when it opens.
        m_general = new CGeneralPage(this);
        m_runDefaults = new CRunDefaultsPage(this);
        m_startingGrid = new CStartingGridPage(this);
        m_ovalDefaults = new COvalDefaultsPage(this);
        m_driverID = new CDriverIDPage(this);

        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QRV_CATCH("CGeneralSettingsDialog::CGeneralSettingsDialog()")
}

CGeneralSettingsDialog::~CGeneralSettingsDialog() = default;

// Keeps the pointers without touching the pages. They receive them in OnInitDialog, so a call
// after opening would not reach them.
void CGeneralSettingsDialog::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_launcher = launcher;
    }
    QRV_CATCH("CGeneralSettingsDialog::Initialize()")
}

// Fills the task panel, then initialises and loads the pages, and finally shows the first one. For
// each page Initialize precedes OnInitDialog, which needs the client and look. The result of a
// page's OnInitDialog is ignored: the run defaults page returns 0 without a default run, and the
// dialog still opens.
BOOL CGeneralSettingsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();

        const QRect area = m_pageArea->geometry();
        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QString::number(kIdTasks));
        m_tasks->setGeometry(QRect(QPoint(5, area.top()), QPoint(area.left() - 15, area.bottom())));
        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetGroupImageList(&m_pictures);
        const int group = m_tasks->AddGroup(ToQString(CProgramContext::Translate("lgLabel_General")));
        for (int index = 0; index < kPageCount; ++index)
            m_tasks->AddItem(group, ToQString(CProgramContext::Translate(kTaskEntries[index].text)),
                             kTaskEntries[index].command, index, 0, 1);
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        m_tasks->show();

        m_general->Initialize(m_client, look, m_launcher);
        m_general->OnInitDialog();
        m_runDefaults->Initialize(m_client, look, m_launcher);
        m_runDefaults->OnInitDialog();
        m_startingGrid->Initialize(m_client, look);
        m_startingGrid->OnInitDialog();
        m_ovalDefaults->Initialize(m_client, look);
        m_ovalDefaults->OnInitDialog();
        m_driverID->Initialize(m_client, look);
        m_driverID->OnInitDialog();

        for (int index = 0; index < kPageCount; ++index)
            Page(index)->setGeometry(area);
        m_shownPage = m_general;
        m_general->show();
        m_general->setFocus();
        UpdateActivePage();
        return 1;
    }
    QRV_CATCH("CGeneralSettingsDialog::OnInitDialog()")
}

// Maps a page index to its widget, in the order of kTaskEntries. An index outside 0-4 gives null,
// which UpdateActivePage takes as "keep the current page".
QWidget* CGeneralSettingsDialog::Page(int index) const {
    switch (index) {
        case 0:
            return m_general;
        case 1:
            return m_runDefaults;
        case 2:
            return m_startingGrid;
        case 3:
            return m_ovalDefaults;
        case 4:
            return m_driverID;
        default:
            return nullptr;
    }
}

// Hides the shown page before looking up the new one. If m_activePage has no page, m_shownPage is
// unchanged and the last step brings the same page back; choosing the page already on view works
// the same way.
void CGeneralSettingsDialog::UpdateActivePage() {
    QRV_TRY {
        if (m_shownPage != nullptr)
            m_shownPage->hide();
        if (QWidget* page = Page(m_activePage))
            m_shownPage = page;
        if (m_shownPage != nullptr)
            m_shownPage->show();
    }
    QRV_CATCH("CGeneralSettingsDialog::UpdateActivePage()")
}

// Routes a panel command to its handler. An unknown number, such as the unused 34001, falls to the
// default and changes nothing.
void CGeneralSettingsDialog::OnCommand(DWORD command) {
    QRV_TRY {
        switch (command) {
            case kCommandGeneral:
                OnGeneral();
                break;
            case kCommandRunDefaults:
                OnRunDefaults();
                break;
            case kCommandStartingGrid:
                OnStartingGrid();
                break;
            case kCommandOvalDefaults:
                OnOvalDefaults();
                break;
            case kCommandDriverID:
                OnDriverID();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CGeneralSettingsDialog::OnCommand()")
}

// This handler and the four below differ just in the index they set, which must agree with the
// case labels in Page().
void CGeneralSettingsDialog::OnGeneral() {
    m_activePage = 0;
    UpdateActivePage();
}

void CGeneralSettingsDialog::OnRunDefaults() {
    m_activePage = 1;
    UpdateActivePage();
}

void CGeneralSettingsDialog::OnStartingGrid() {
    m_activePage = 2;
    UpdateActivePage();
}

void CGeneralSettingsDialog::OnOvalDefaults() {
    m_activePage = 3;
    UpdateActivePage();
}

void CGeneralSettingsDialog::OnDriverID() {
    m_activePage = 4;
    UpdateActivePage();
}

// The run and its editable copy may each be missing; the run's four pages are then skipped, while
// the field definitions are still applied and sent. Synchronize comes after the last page so that
// one call covers all changes, and the dialog closes after that.
void CGeneralSettingsDialog::OnOK() {
    QRV_TRY {
        // Every page was made ready when the dialog opened, so a page never shown writes back what
        // it read: the stored values, or its defaults for absent ones.
        CRun* run = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        CModifyRun* copy = run != nullptr ? m_client->RunGetModify(run) : nullptr;
        m_general->ApplySettings();
        if (copy != nullptr) {
            // The four pages write into the same copy, so their settings travel as one change of
            // the run instead of four.
            m_runDefaults->ApplySettings(*copy);
            m_startingGrid->ApplySettings(*copy);
            m_ovalDefaults->ApplySettings(*copy);
            m_driverID->ApplySettings(*copy);
        }
        if (m_client != nullptr)
            m_client->Synchronize();
        done(Accepted);
    }
    QRV_CATCH("CGeneralSettingsDialog::OnOK()")
}

// The factory gets a function rather than an object, so each request creates its own wrapper, and
// the wrapper its own dialog.
void RegisterGeneralSettingsDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(settingslaunch::kGeneralSettings,
                         [] { return std::make_unique<CLaunchedGeneralSettings>(); });
    }
    QRV_CATCH("RegisterGeneralSettingsDialog()")
}
