/*
 * Links the console's data connection to what the operator sees: the page selector, the inserted
 * menus, the commands and the open tools. Initialize takes the clients, prepares the shared look,
 * inserts the menus and only then attaches as observer. From there the client's notices drive the
 * page selector: made on connect, filled and shown on the complete data set, destroyed on
 * disconnect. Menu entries and F2 meet in OnCommand, which hands the command table the current
 * services and selection. The selection is kept as ids and looked up anew on each use.
 */
#include "console/shell/TarvexChildWnd.h"

#include <QtCore/QEvent>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <string>

#include "client/DatafeedComm.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/ConsolePictures.h"
#include "console/shell/TarvexDialog.h"
#include "console/shell/TarvexSelection.h"
#include "controls/Profile.h"
#include "controls/QRVImageList.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The commands' questions: the window's asker when one is set (tests), else a question box over
// the window as the console has always asked a command's question (Yes and No, Qt's default
// button); refusals and notices are the program's message boxes.
class CCommandPrompter : public CLauncherPrompter {
public:
    // Keeps a reference to the window's asker, not a copy, so an asker set after construction is
    // used as well. The window owns the prompter and so outlives both references.
    CCommandPrompter(QWidget& owner, const CTarvexChildWnd::Asker& asker) : m_owner(owner), m_asker(asker) {}

    bool AskYesNo(const std::string& title, const std::string& text, bool warning) override {
        // The asker takes the text first and the title second, the reverse of this method's order.
        if (m_asker)
            return m_asker(text, title);
        const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        const QMessageBox::StandardButton answer =
            warning ? QMessageBox::warning(&m_owner, ToQString(title), ToQString(text), buttons)
                    : QMessageBox::question(&m_owner, ToQString(title), ToQString(text), buttons);
        // Only Yes counts as consent; closing the box without a choice gives false.
        return answer == QMessageBox::Yes;
    }
    void Tell(const std::string& title, const std::string& text) override {
        CMessageBoxPrompter::GetProgramPrompter().Tell(title, text);
    }
    void Notify(const std::string& title, const std::string& text) override {
        CMessageBoxPrompter::GetProgramPrompter().Notify(title, text);
    }

private:
    QWidget& m_owner;
    const CTarvexChildWnd::Asker& m_asker;
};

}  // namespace

// The prompter only binds the reference to m_asker here and does not call it, so it can be made
// while the window is still being constructed.
CTarvexChildWnd::CTarvexChildWnd()
    : m_launcher(this),
      m_commands(&CConsoleCommandTable::GetProgramTable()),
      m_commandPrompter(std::make_unique<CCommandPrompter>(*this, m_asker)) {
    QRV_TRY {
        setObjectName(QStringLiteral("TarvexChildWnd"));
        SetSettingsSection(TarvexSelection::kSection);
        m_clientArea = new QWidget(this);
        m_clientArea->setObjectName(QStringLiteral("TarvexClientArea"));
        setWidget(m_clientArea);
        // The page selector follows the client area, which the frame's layout sizes after the
        // frame's own resize.
        m_clientArea->installEventFilter(this);
    }
    QRV_CATCH("CTarvexChildWnd::CTarvexChildWnd()")
}

// Detaching comes first, so the client sends no notice to a window half taken down. The menus go
// next, while their popups still exist, then the page selector and last the tools, which may still
// call GetTool or KeepTool.
CTarvexChildWnd::~CTarvexChildWnd() {
    QRVRunOutermost(
        "CTarvexChildWnd::~CTarvexChildWnd()",
        [this] {
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
            RemoveMenus();
            DestroyTarvexDialog();
            // A tool may close itself through the window while it goes.
            while (!m_tools.empty()) {
                // A copy, since KeepTool erases the entry and would otherwise be left with a
                // reference to a destroyed key.
                const std::string name = m_tools.begin()->first;
                KeepTool(name, nullptr);
            }
        },
        ReportTo("Tarvex: error"));
}

BOOL CTarvexChildWnd::PreCreateWindow() {
    QRV_TRY {
        CQRVBaseChildWnd::PreCreateWindow();
        // A frame the operator neither closes nor names, without a system menu and so without
        // caption buttons: it stays maximised under the page selector.
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(QString());
        return 1;
    }
    QRV_CATCH("CTarvexChildWnd::PreCreateWindow()")
}

void CTarvexChildWnd::SaveSettings() {
    QRV_TRY {
        CQRVBaseChildWnd::SaveSettings();
    }
    QRV_CATCH("CTarvexChildWnd::SaveSettings()")
}

// The order matters: GetServices copies the client pointers, so they are set before the launcher
// is initialised, and the look is ready before the preview receives it. Attaching comes last, so
// the first notice finds a complete window. With a null client the window gets its menus but no
// notices.
void CTarvexChildWnd::Initialize(CRMComm* client, CDMComm* decoderClient, CDatafeedComm* datafeed) {
    QRV_TRY {
        m_client = client;
        m_decoderClient = decoderClient;
        m_datafeed = datafeed;
        if (!m_look.IsInitialized()) {
            // The scheme is set before Initialize, which prepares the look by it. A look already
            // initialised is left alone, so a second call keeps its fonts and colours.
            m_look.SetScheme(CQRVInterface::GetProfileScheme(CProfile::GetProgramProfile()));
            m_look.Initialize();
        }
        m_launcher.Initialize(GetServices());
        m_launcher.SetPictureStrip(static_cast<int>(kPictureStrip));
        m_preview.Initialize(client, &m_look);
        m_preview.SetOwner(this);
        InsertMenus();
        if (client != nullptr)
            CRMCommObserver::Attach(client);
    }
    QRV_CATCH("CTarvexChildWnd::Initialize()")
}

// Built anew for each caller from the current members. It carries plain pointers, most of them to
// the window's own members or its clients, so a holder must not use it after the window is gone.
SConsoleServices CTarvexChildWnd::GetServices() {
    SConsoleServices services;
    services.client = m_client;
    services.decoderClient = m_decoderClient;
    services.datafeed = m_datafeed;
    services.look = &m_look;
    services.launcher = &m_launcher;
    services.preview = &m_preview;
    services.prompter = &CMessageBoxPrompter::GetProgramPrompter();
    services.chooser = &CFileDialogChooser::GetProgramChooser();
    return services;
}

// Does nothing when the page selector exists, so OnConnect and OnAllData can both call it in
// either order. m_dialog is set only after OnInitDialog, so calls that come back to the window
// during that step still find no dialog.
void CTarvexChildWnd::CreateTarvexDialog() {
    QRV_TRY {
        if (m_dialog != nullptr)
            return;
        auto* dialog = new CTarvexDialog(m_clientArea);
        dialog->Initialize(m_client, &m_look, this, m_pageFactory);
        // Hidden until the complete data set is there; created (OnInitDialog) right away.
        dialog->hide();
        dialog->OnInitDialog();
        m_dialog = dialog;
        PlaceDialog();
    }
    QRV_CATCH("CTarvexChildWnd::CreateTarvexDialog()")
}

// The member is cleared before the delete, so whatever the dialog's destructor calls on this
// window sees no dialog instead of one half destroyed. Calling it twice is harmless.
void CTarvexChildWnd::DestroyTarvexDialog() {
    if (m_dialog == nullptr)
        return;
    CTarvexDialog* dialog = m_dialog;
    m_dialog = nullptr;
    delete dialog;
}

// Fills the whole client area. Called after creation, after the window is maximised and on each
// resize of the area, since no layout holds the dialog there.
void CTarvexChildWnd::PlaceDialog() {
    if (m_dialog != nullptr)
        m_dialog->setGeometry(0, 0, m_clientArea->width(), m_clientArea->height());
}

// Only looks at the event and leaves the result to the base class, so the resize still reaches the
// client area unless the base stops it.
bool CTarvexChildWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clientArea && event->type() == QEvent::Resize)
        PlaceDialog();
    return CQRVBaseChildWnd::eventFilter(watched, event);
}

void CTarvexChildWnd::OnConnect() {
    QRV_TRY {
        CreateTarvexDialog();
    }
    QRV_CATCH("CTarvexChildWnd::OnConnect()")
}

// The dialog hears of the connection and then of the data before it is shown. LoadEvent comes last
// because SelectEvent passes the start event to the dialog, which must already have its data.
void CTarvexChildWnd::OnAllData() {
    QRV_TRY {
        // A client may report the data set again; the page selector comes with the connection.
        CreateTarvexDialog();
        m_dialog->OnConnect();
        m_dialog->OnAllData();
        m_dialog->show();
        if (IsCreated()) {
            ActivateFrame(kShowMaximized);
            showMaximized();
        }
        PlaceDialog();
        LoadEvent();
    }
    QRV_CATCH("CTarvexChildWnd::OnAllData()")
}

// The dialog is told first, so it can let go of the client's data while it is still whole, and is
// then destroyed; the next connection makes a new one. The selected ids stay in the window.
void CTarvexChildWnd::OnDisconnect() {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->OnDisconnect();
        DestroyTarvexDialog();
    }
    QRV_CATCH("CTarvexChildWnd::OnDisconnect()")
}

void CTarvexChildWnd::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->OnActiveRunChanged(run);
    }
    QRV_CATCH("CTarvexChildWnd::OnActiveRunChanged()")
}

// Without a profile `last` stays QRV_NO_ID; with a profile but no stored key the default -1 is
// converted to DWORD. ChooseStartEvent makes the choice and may receive an id that the current
// data no longer holds. Its result goes through SelectEvent, which also saves it.
void CTarvexChildWnd::LoadEvent() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        DWORD last = QRV_NO_ID;
        if (const CProfile* profile = CProfile::GetProgramProfile())
            last = static_cast<DWORD>(
                profile->GetProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -1));
        SelectEvent(TarvexSelection::ChooseStartEvent(*m_client, last));
    }
    QRV_CATCH("CTarvexChildWnd::LoadEvent()")
}

// Stores the id only while there is a selection. Clearing is not done here: SelectEvent writes the
// -1 itself.
void CTarvexChildWnd::SaveEvent() {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr || m_selectedEventId == QRV_NO_ID)
            return;
        profile->WriteProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey,
                                 static_cast<int>(m_selectedEventId));
    }
    QRV_CATCH("CTarvexChildWnd::SaveEvent()")
}

// A deleted event changes nothing, so the previous selection stays. A live event is remembered,
// passed to the dialog if there is one, and saved for the next start. Null clears the selection
// and writes -1, which LoadEvent also reads when the key is missing.
void CTarvexChildWnd::SelectEvent(CBaseEvent* event) {
    QRV_TRY {
        if (event != nullptr && event->IsDeleted())
            return;
        m_selectedEventId = event != nullptr ? event->GetID() : QRV_NO_ID;
        if (event != nullptr) {
            if (m_dialog != nullptr)
                m_dialog->SelectEvent(event);
            SaveEvent();
            return;
        }
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->WriteProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -1);
    }
    QRV_CATCH("CTarvexChildWnd::SelectEvent()")
}

// Unlike the event, the run is not written to the profile. Null clears the id and is passed on to
// the dialog as well.
void CTarvexChildWnd::SelectRun(CBaseRun* run) {
    QRV_TRY {
        m_selectedRunId = run != nullptr ? run->GetID() : QRV_NO_ID;
        if (m_dialog != nullptr)
            m_dialog->SelectRun(run);
    }
    QRV_CATCH("CTarvexChildWnd::SelectRun()")
}

// Looks the event up by id each time instead of keeping a pointer that could outlast the object.
// Callers must expect null without a client or a selection.
CBaseEvent* CTarvexChildWnd::GetSelectedEvent() const {
    if (m_client == nullptr || m_selectedEventId == QRV_NO_ID)
        return nullptr;
    return m_client->EventFind(m_selectedEventId);
}

CBaseRun* CTarvexChildWnd::GetSelectedRun() const {
    if (m_client == nullptr || m_selectedRunId == QRV_NO_ID)
        return nullptr;
    return m_client->RunFind(m_selectedRunId);
}

// The dialog gets every key first, F2 included; F2 then also runs the scoreboard refresh, even
// while there is no dialog.
void CTarvexChildWnd::ProcessKeyboardMessage(DWORD key, QRVTIME time) {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->ProcessKeyboardMessage(key, time);
        if (key == kKeyF2)
            OnCommand(ConsoleCommand::kScoreboardRefresh);
    }
    QRV_CATCH("CTarvexChildWnd::ProcessKeyboardMessage()")
}

// The one way in for menu entries, F2 and the tie notice. The event and the run are looked up at
// this moment, so a command works on what is selected now, not on what was selected when its menu
// opened. The context holds references and lives only for this call.
void CTarvexChildWnd::OnCommand(DWORD command) {
    QRV_TRY {
        // An entry or key whose area is missing from this program must not just do nothing.
        SConsoleSelection selection;
        selection.event = GetSelectedEvent();
        selection.run = GetSelectedRun();
        const SConsoleCommandContext context{GetServices(), selection, m_launcher, *m_commandPrompter, *this};
        if (!m_commands->Run(command, context))
            ReportProblem("CTarvexChildWnd::OnCommand(): no area registered command " +
                          std::to_string(command));
    }
    QRV_CATCH("CTarvexChildWnd::OnCommand()")
}

// ---- menus ------------------------------------------------------------------------------------

QMenuBar* CTarvexChildWnd::GetMainMenu() const {
    // Gives null when the top-level window is no QMainWindow; InsertMenus then adds nothing.
    auto* frame = qobject_cast<QMainWindow*>(window());
    return frame != nullptr ? frame->menuBar() : nullptr;
}

// Builds a popup that the caller owns. One connection to the popup's triggered signal serves all
// its entries, and the command is read back from the chosen action.
std::unique_ptr<CQRVMenu> CTarvexChildWnd::MakePopup(const std::string& caption,
                                                     const std::vector<CFrameMenuEntry>& entries) {
    QRV_TRY {
        auto menu = std::make_unique<CQRVMenu>();
        menu->CreatePopupMenu();
        QMenu* popup = menu->GetPopup();
        popup->setTitle(ToQString(caption));
        CQRVImageList pictures(ConsolePicture::kMenuPictureWidth, ConsolePicture::kMenuPictureHeight);
        pictures.Add(LoadConsoleBitmap(ConsolePicture::kMenuPictures), RGB(255, 0, 255));
        for (const CConsoleMenuEntry& entry : entries) {
            // Command 0 marks a separator, and a negative picture index an entry without a
            // picture. So command 0 with picture -1 appends a plain separator.
            const DWORD flags = entry.command == 0 ? MF_SEPARATOR : MF_STRING;
            if (entry.picture >= 0)
                menu->AppendItem(ToQString(entry.text), flags, entry.command, &pictures, entry.picture);
            else
                menu->AppendItem(ToQString(entry.text), flags, entry.command);
        }
        connect(popup, &QMenu::triggered, this,
                [this](QAction* action) { OnCommand(CQRVMenu::GetActionCommand(action)); });
        return menu;
    }
    QRV_CATCH("CTarvexChildWnd::MakePopup()")
}

// Works once per menu bar: m_menuBar is set on the first pass and stops a second one until
// RemoveMenus clears it. The captions used here are kept because RemoveMenus finds the top-level
// menus by them. Without a main menu or a package nothing is inserted.
void CTarvexChildWnd::InsertMenus() {
    QRV_TRY {
        QMenuBar* bar = GetMainMenu();
        const CPackage* package = CPackage::GetProgramPackage();
        if (bar == nullptr || package == nullptr || m_menuBar != nullptr)
            return;
        m_menuBar = bar;
        m_onlineCaption = OnlineService::GetCaption(CProfile::GetProgramProfile());
        const CConsoleMenuPlan plan = m_menuPlanner(*package, m_onlineCaption);
        m_fileCaption = plan.fileCaption;

        // File, tools and help as the frame made them.
        const QList<QAction*> top = bar->actions();
        auto popupAt = [&top](int position) -> QMenu* {
            // The list was taken before any insertion, so positions 0 and 1 still mean the frame's
            // own menus. A missing position gives null, and that part is skipped.
            return position < top.size() ? top.at(position)->menu() : nullptr;
        };
        QMenu* file = popupAt(0);
        QMenu* tools = popupAt(1);

        if (file != nullptr && !plan.backup.entries.empty()) {
            m_backupMenu = MakePopup(plan.backup.caption, plan.backup.entries);
            // Null when File is empty; Qt then appends instead of inserting. Both inserts use the
            // same old first entry, so the result is backup, separator, old first entry.
            // RemoveMenus relies on this order.
            QAction* first = file->actions().value(0, nullptr);
            file->insertMenu(first, m_backupMenu->GetPopup());
            file->insertSeparator(first);
        }

        auto insertTop = [bar](int position, QMenu* popup) {
            // The bar is read anew for each insertion, so a position counts the menus inserted
            // before it. A position past the end gives null, and the popup is appended.
            bar->insertMenu(bar->actions().value(position, nullptr), popup);
        };
        auto insertPopup = [&](const CConsolePopup& popup, int position, std::unique_ptr<CQRVMenu>& menu) {
            // An empty popup leaves its pointer null, which RemoveMenus takes as nothing to
            // remove.
            if (popup.entries.empty())
                return;
            menu = MakePopup(popup.caption, popup.entries);
            insertTop(position, menu->GetPopup());
        };
        insertPopup(plan.onlineService, CConsoleMenuPlan::kOnlineServicePosition, m_onlineMenu);
        m_decoderCaption = plan.decoder.caption;
        insertPopup(plan.decoder, CConsoleMenuPlan::kDecoderPosition, m_decoderMenu);
        m_scoreboardCaption = plan.scoreboard.caption;
        insertPopup(plan.scoreboard, CConsoleMenuPlan::kScoreboardPosition, m_scoreboardMenu);
        for (CQRVMenu* menu : {m_onlineMenu.get(), m_scoreboardMenu.get()})
            if (menu != nullptr)
                connect(menu->GetPopup(), &QMenu::aboutToShow, this, [this] { OnUpdateCommandUI(); });

        // Through the frame's menu object, so that the entries are measured and drawn as its own.
        if (CQRVMenu* toolsMenu = CQRVMenu::FromHandle(tools)) {
            for (const CConsoleMenuInsertion& insertion : plan.tools) {
                // Limited to the current count: position 9 in a menu of 6 items becomes 6, the
                // end. The count is read for each insertion, as the menu grows by one each time.
                const int position = std::min(insertion.position, toolsMenu->GetMenuItemCount());
                const DWORD command = insertion.entry.command;
                toolsMenu->InsertItem(position, ToQString(insertion.entry.text),
                                      MF_BYPOSITION | (command == 0 ? MF_SEPARATOR : MF_STRING), command);
                if (command == 0)
                    continue;
                // Connected one action at a time, because this menu is the frame's: a connection
                // to the whole popup would also report the frame's own entries as commands of this
                // window.
                if (QAction* action = toolsMenu->GetItemAction(position))
                    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
            }
        }
        OnUpdateCommandUI();
    }
    QRV_CATCH("CTarvexChildWnd::InsertMenus()")
}

// Menus are found by caption, not by position, because other code may have changed the bar since.
// m_menuBar is cleared first, so a second call returns at once, as does a call after the bar
// itself is gone. A missing File, decoder or scoreboard caption ends the removal there.
void CTarvexChildWnd::RemoveMenus() {
    QRV_TRY {
        QMenuBar* bar = m_menuBar.data();
        m_menuBar = nullptr;
        if (bar == nullptr)
            return;
        // A popup the plan did not make is not looked for.
        auto removeTop = [bar](const std::string& caption, std::unique_ptr<CQRVMenu>& menu) {
            // A menu that was never made counts as removed, so the steps after it still run.
            if (!menu)
                return true;
            const int position = FindMenuItem(bar, caption);
            if (position < 0)
                return false;
            // The action leaves the bar before the popup it belongs to is destroyed by the reset.
            bar->removeAction(bar->actions().at(position));
            menu.reset();
            return true;
        };

        const int filePosition = FindMenuItem(bar, m_fileCaption);
        if (filePosition < 0)
            return;
        // A File the frame has made anew since holds nothing of ours.
        QMenu* file = bar->actions().at(filePosition)->menu();
        if (file != nullptr && m_backupMenu &&
            file->actions().value(0, nullptr) == m_backupMenu->GetPopup()->menuAction()) {
            // The backup popup was just found at position 0, so its separator is expected at 1.
            // The type is checked, so an entry placed between them since is not deleted.
            QAction* separator = file->actions().value(1, nullptr);
            if (separator != nullptr && separator->isSeparator()) {
                file->removeAction(separator);
                // removeAction only takes an action out of the menu, so the separator is deleted
                // by hand. The backup entry needs no such step, since its action belongs to the
                // popup and goes with it.
                delete separator;
            }
            file->removeAction(file->actions().at(0));
        }
        m_backupMenu.reset();
        if (!removeTop(m_decoderCaption, m_decoderMenu))
            return;
        if (!removeTop(m_scoreboardCaption, m_scoreboardMenu))
            return;
        removeTop(m_onlineCaption, m_onlineMenu);
    }
    QRV_CATCH("CTarvexChildWnd::RemoveMenus()")
}

// Collects the texts in bar order, so the index found in the list is also the position in the bar.
// The leading :: picks the free function; without it the name would mean this method.
int CTarvexChildWnd::FindMenuItem(const QMenuBar* menu, const std::string& text) {
    QRV_TRY {
        if (menu == nullptr)
            return -1;
        std::vector<std::string> captions;
        for (const QAction* action : menu->actions())
            captions.push_back(FromQString(action->text()));
        return ::FindMenuItem(captions, text);
    }
    QRV_CATCH("CTarvexChildWnd::FindMenuItem()")
}

// Runs after the insertion and each time the scoreboard or the online menu is about to open, so
// the entries follow the feed settings without a notice for every change. Without a datafeed
// client the feed flags keep the defaults of CConsoleMenuState.
void CTarvexChildWnd::OnUpdateCommandUI() {
    QRV_TRY {
        CConsoleMenuState state;
        if (m_datafeed != nullptr) {
            state.feedEnabled = m_datafeed->GetSettings().output.enabled != 0;
            state.outputOnHold = m_datafeed->GetSettings().output.hold != 0;
        }
        state.feedPlugIn = m_feedPlugIn != 0;
        for (CQRVMenu* menu : {m_scoreboardMenu.get(), m_onlineMenu.get()}) {
            if (menu == nullptr)
                continue;
            for (int position = 0; position < menu->GetMenuItemCount(); ++position) {
                const DWORD command = menu->GetMenuItemID(position);
                // MakePopup gives separators the id 0; neither value names a command, so such
                // items are passed over.
                if (command == 0 || command == 0xFFFFFFFF)
                    continue;
                const CCommandUI ui = GetCommandUI(command, state);
                // Enabled and checked are written on every pass, set or not, so an entry greyed or
                // ticked earlier returns to normal when the state changes. Both calls go by
                // position, as the flag says, not by command id.
                menu->EnableMenuItem(static_cast<DWORD>(position),
                                     MF_BYPOSITION | (ui.enabled ? 0 : MF_GRAYED));
                menu->CheckMenuItem(static_cast<DWORD>(position),
                                    MF_BYPOSITION | (ui.checked ? MF_CHECKED : 0));
            }
        }
    }
    QRV_CATCH("CTarvexChildWnd::OnUpdateCommandUI()")
}

// ---- the commands' opener -------------------------------------------------------------------------

CTarvexPage* CTarvexChildWnd::GetPage(int index) {
    // Null while no page selector exists, that is before the connection and after it ends.
    return m_dialog != nullptr ? m_dialog->GetPage(index) : nullptr;
}

void CTarvexChildWnd::OpenWebPage(const std::string& address) {
    QRV_TRY {
        if (m_urlOpener)
            m_urlOpener(address);
        else
            QDesktopServices::openUrl(QUrl(ToQString(address)));
    }
    QRV_CATCH("CTarvexChildWnd::OpenWebPage()")
}

// The table keeps ownership. The pointer holds only until KeepTool replaces or removes that name,
// so it is not to be stored.
CConsoleTool* CTarvexChildWnd::GetTool(const std::string& name) const {
    const auto found = m_tools.find(name);
    return found != m_tools.end() ? found->second.get() : nullptr;
}

// Takes over the tool under that name and ends the one kept there before; a null tool only ends
// the old one, and with an unknown name nothing happens. While the old tool's destructor runs,
// GetTool already gives the new tool, or null if there is none.
void CTarvexChildWnd::KeepTool(const std::string& name, std::unique_ptr<CConsoleTool> tool) {
    QRV_TRY {
        // The old tool goes after the table is settled: its destructor may ask for it.
        std::unique_ptr<CConsoleTool> old;
        if (const auto found = m_tools.find(name); found != m_tools.end()) {
            // Moved out before the erase, which would otherwise destroy the tool while the table
            // is being changed.
            old = std::move(found->second);
            m_tools.erase(found);
        }
        if (tool)
            m_tools[name] = std::move(tool);
        old.reset();
    }
    QRV_CATCH("CTarvexChildWnd::KeepTool()")
}
