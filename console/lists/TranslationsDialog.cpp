/*
 * Shows the transponder translation table in a dialog and turns each user action into a call on
 * the launcher, the client or the file code. Initialize lends the dialog its look, client and
 * launcher and must come before OnInitDialog, which fills the task panel and then connects the
 * list to the server's view. The panel, the context menu and a double click meet in OnCommand.
 * Import and export talk to the client's table directly, not through the list's rows. Closing or
 * destroying the dialog ends in Disconnect, which does its work once, guarded by m_left.
 */
#include "console/lists/TranslationsDialog.h"

#include <QtGui/QCursor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <fstream>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/TitleBand.h"
#include "console/lists/TranslationFiles.h"
#include "controls/DialogForm.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

constexpr COLORREF kShortNumberColour = RGB(0, 0, 255);

using dialogform::Tr;

}  // namespace

// The base class chooses both colours; this override replaces the text colour of one column and
// leaves the background as the base set it, so whatever the base does with backgrounds still
// works.
void CTranslationListCtrl::GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                                        COLORREF& text) {
    // Comes first because it writes to the same two references: called last, it could overwrite
    // the blue.
    CRMListCtrl::GetCellColor(rowIndex, column, row, background, text);
    const CColumn* shown = GetModel()->GetListColumn(column);
    // The column is found by its header name, not its index, because the row numbers shift the
    // indexes by one.
    if (shown != nullptr && shown->GetName() == "lgHeader_ShortNr")
        text = kShortNumberColour;
}

// Builds the widgets and their connections only; nothing here touches the client, which is still
// null. The captions set here are text keys, and the frame's caption and the panel's entries
// follow in OnInitDialog. The widgets are children of the dialog or of its frame, so Qt deletes
// them with it.
CTranslationsDialog::CTranslationsDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Translations"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        resize(560, 500);
        ListPicture::MakeMenuPictures(m_pictures);

        const listband::STitleBand header = listband::MakeTitleBand(
            this, kIdTitle, "lgTitle_Translations", kIdSubtitle, "lgLabel_Manage_Translations");
        QFrame* band = header.band;
        m_title = header.title;
        m_subtitle = header.subtitle;
        auto lineAt = [this] {
            // Makes a new line at each call, since a widget can stand in only one place of a
            // layout; the dialog is its parent and deletes it.
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        };

        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QString::number(kIdTasks));
        m_tasks->setFixedWidth(170);
        m_frame = new CQRVGroupCtrl(this);
        m_frame->setObjectName(QString::number(kIdFrame));
        m_list = new CTranslationListCtrl(m_frame);
        m_list->setObjectName(QString::number(kIdList));
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The short number is the second column, after the row numbers.
        m_list->SetRowNumbers(true);
        auto* listLayout = new QVBoxLayout(m_frame);
        listLayout->setContentsMargins(1, m_frame->GetCaptionHeight() + 1, 1, 1);
        listLayout->addWidget(m_list);

        m_close = new QPushButton(QStringLiteral("lgButton_Close"), this);
        m_close->setObjectName(QStringLiteral("2"));
        m_close->setDefault(true);
        m_close->setMinimumWidth(90);
        auto* body = new QHBoxLayout;
        body->setContentsMargins(10, 10, 10, 10);
        body->setSpacing(15);
        body->addWidget(m_tasks);
        body->addWidget(m_frame, 1);
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(10, 6, 10, 10);
        buttons->addStretch(1);
        buttons->addWidget(m_close);
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(0, 0, 0, 0);
        all->setSpacing(0);
        all->addWidget(band);
        all->addWidget(lineAt());
        all->addLayout(body, 1);
        all->addWidget(lineAt());
        all->addLayout(buttons);

        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        connect(m_list, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex&) { OnCommand(TranslationCommand::kEdit); });
        connect(m_list, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { OnRClickTranslationList(at); });
    }
    QRV_CATCH("CTranslationsDialog::CTranslationsDialog()")
}

// Covers a dialog destroyed without passing through done(); after done() the call finds m_left set
// and does nothing. Disconnect can throw, and an exception leaving a destructor would end the
// program, so it runs inside QRVRunOutermost with a text for the report.
CTranslationsDialog::~CTranslationsDialog() {
    QRVRunOutermost(
        "CTranslationsDialog::~CTranslationsDialog()", [this] { Disconnect(); },
        ReportTo("The translation list did not leave its view"));
}

// Must run before OnInitDialog: that reads the look through GetInterface() and connects the list,
// which gets its client here. Null pointers are tolerated later on: without a launcher add, edit
// and delete do nothing, without a client import and export return false, without a look printing
// does nothing.
void CTranslationsDialog::Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_launcher = launcher;
        m_list->SetRMComm(client);
    }
    QRV_CATCH("CTranslationsDialog::Initialize()")
}

// Decided at each call, so SetPrompter takes effect at once, even while the dialog is open, and
// setting null brings the message boxes back.
CLauncherPrompter& CTranslationsDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Works like Prompter(): a chooser set by SetFileChooser answers in place of the file dialog,
// which lets import and export run without a window.
CFileChooser& CTranslationsDialog::Chooser() const {
    return m_chooser != nullptr ? *m_chooser : CFileDialogChooser::GetProgramChooser();
}

// The order matters at its end: the panel, the header colour and the list colours are set before
// Connect(), so the first rows arrive in a finished list.
BOOL CTranslationsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        LoadWindowPlacement(kPlacement);
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            // With a look, the frame takes its caption together with the look; without one only
            // the caption is set, so the dialog also opens with no look lent.
            m_frame->Initialize(look, Tr("lgTitle_Translations"));
            // The title keeps its default font when the look has no bold font created.
            if (look->GetBoldFont().IsCreated())
                m_title->setFont(look->GetBoldFont().GetFont());
        } else {
            m_frame->SetCaption(Tr("lgTitle_Translations"));
        }
        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetGroupImageList(&m_pictures);
        using namespace TranslationCommand;
        const int general = m_tasks->AddGroup(Tr("lgLabel_General"));
        m_tasks->AddItem(general, Tr("lgButton_New"), kAdd, ListPicture::kMenuAdd, 0, 1);
        m_tasks->AddItem(general, Tr("lgButton_Edit"), kEdit, ListPicture::kMenuModify, 0, 1);
        m_tasks->AddItem(general, Tr("lgButton_Delete"), kDelete, ListPicture::kMenuDelete, 0, 1);
        const int tasks = m_tasks->AddGroup(Tr("lgLabel_Tasks"));
        m_tasks->AddItem(tasks, Tr("lgButton_Import"), kImport, ListPicture::kMenuImport, 0, 1);
        m_tasks->AddItem(tasks, Tr("lgButton_Export"), kExport, ListPicture::kMenuExport, 0, 1);
        m_tasks->AddItem(tasks, Tr("lgButton_Print"), kPrint, ListPicture::kMenuPrint, 0, 1);
        m_tasks->setEnabled(true);
        if (look != nullptr)
            m_list->SetHeaderColor(look->GetHeaderColor());
        m_list->SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
        Connect();
        return true;
    }
    QRV_CATCH("CTranslationsDialog::OnInitDialog()")
}

// Needs the client given to the list by Initialize. The sort column is named by its header text,
// as in GetCellColor, so it does not depend on the row number column.
void CTranslationsDialog::Connect() {
    QRV_TRY {
        m_list->Connect(kViewName, 1, CParameters(), 0);
        m_list->SetSortColumn("lgHeader_ShortNr", 1);
    }
    QRV_CATCH("CTranslationsDialog::Connect()")
}

// m_left is set before the work and never cleared. If saving the placement or leaving the view
// throws, the destructor does not try again, and a dialog leaves its view once in its life. The
// placement is saved only when the window was created, as there is no position to keep otherwise.
void CTranslationsDialog::Disconnect() {
    QRV_TRY {
        if (m_left)
            return;
        m_left = true;
        if (IsCreated())
            SaveWindowPlacement(kPlacement);
        m_list->Disconnect();
    }
    QRV_CATCH("CTranslationsDialog::Disconnect()")
}

// QDialog's accept() and reject() both end here, so the Close button and the Escape key take the
// same path.
void CTranslationsDialog::done(int result) {
    // Before the base class, so that the placement is read while the window is still open and the
    // list has left its view when the dialog's result is out.
    Disconnect();
    CQRVDialog::done(result);
}

// ---- commands -----------------------------------------------------------------------------------

void CTranslationsDialog::GetMenuState(bool& modify, bool& remove) const {
    // selectedRows() counts a row once however many columns it has. With three rows selected
    // modify is false and remove true; with none both are false.
    const int selected = static_cast<int>(m_list->selectionModel()->selectedRows().size());
    modify = selected == 1;
    remove = selected > 0;
}

// Asks GetMenuState at each opening and greys what the selection does not allow. The position
// arrives in viewport coordinates, as Qt gives it for scroll areas, so it is mapped through the
// viewport and not through the list. A command of 0 means that nothing was chosen.
void CTranslationsDialog::OnRClickTranslationList(const QPoint& at) {
    QRV_TRY {
        using namespace TranslationCommand;
        bool modify = false;
        bool remove = false;
        GetMenuState(modify, remove);
        CQRVMenu menu;
        menu.CreatePopupMenu();
        menu.AppendItem(Tr("lgMenu_Add_Translation"), MF_STRING, kMenuAdd, &m_pictures,
                        ListPicture::kMenuAdd);
        menu.AppendItem(Tr("lgMenu_Modify_Translation"), modify ? MF_STRING : MF_GRAYED, kMenuModify,
                        &m_pictures, ListPicture::kMenuModify);
        menu.AppendItem(Tr("lgMenu_Delete_Translation"), remove ? MF_STRING : MF_GRAYED, kMenuDelete,
                        &m_pictures, ListPicture::kMenuDelete);
        menu.GetPopup()->setDefaultAction(menu.GetItemAction(1));
        const DWORD command = menu.TrackPopupMenu(m_list->viewport()->mapToGlobal(at));
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CTranslationsDialog::OnRClickTranslationList()")
}

// The single entry for commands: ids 34000 to 34002 come from the context menu, 34003 to 34008
// from the task panel, and a double click sends kEdit. The panel does not look at the selection
// first, so each case must cope with none or several rows.
void CTranslationsDialog::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace TranslationCommand;
        switch (command) {
            case kAdd:
            case kMenuAdd:
                if (m_launcher != nullptr)
                    listslaunch::AddTxTranslation(*m_launcher);
                break;
            case kEdit:
            case kMenuModify: {
                // Qt gives the selected rows in no fixed order, so the topmost is searched for:
                // rows 7, 3 and 5 give first = 3. With nothing selected first stays -1 and no
                // dialog opens.
                const QModelIndexList rows = m_list->selectionModel()->selectedRows();
                int first = -1;
                for (const QModelIndex& row : rows)
                    first = first < 0 ? row.row() : std::min(first, row.row());
                if (first >= 0 && m_launcher != nullptr && m_list->RowGetID(first) != QRV_NO_ID)
                    listslaunch::EditTxTranslation(*m_launcher, m_list->RowGetID(first));
                break;
            }
            case kDelete:
            case kMenuDelete: {
                // The transponders first: each removal may change the rows.
                std::set<int> items;
                // The set puts the rows in list order, so rows 5 and 2 are deleted as 2, then 5.
                for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
                    items.insert(row.row());
                std::vector<DWORD> transponders;
                // A row without an id has no transponder to delete and is left out.
                for (int item : items)
                    if (m_list->RowGetID(item) != QRV_NO_ID)
                        transponders.push_back(m_list->RowGetID(item));
                if (m_launcher != nullptr)
                    for (DWORD transponder : transponders)
                        listslaunch::DeleteTxTranslation(*m_launcher, transponder);
                break;
            }
            case kImport:
                OnImport();
                break;
            case kExport:
                OnExportButton();
                break;
            case kPrint:
                OnPrintButton();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CTranslationsDialog::OnCommand()")
}

void CTranslationsDialog::OnPrintButton() {
    QRV_TRY {
        if (GetInterface() != nullptr)
            m_list->Print(CProgramContext::Translate("lgMenu_Translation_Table"), *GetInterface());
    }
    QRV_CATCH("CTranslationsDialog::OnPrintButton()")
}

// The extension of the chosen path picks the reader, not the filter selected in the dialog:
// "TABLE.TXT" is read as text, "table.dat" as binary. Cancelling leaves everything as it was.
void CTranslationsDialog::OnImport() {
    QRV_TRY {
        CFileChoice choice;
        choice.open = true;
        choice.title = CProgramContext::Translate("lgTitle_Open_File");
        const std::string files = CProgramContext::Translate("lgLabel_Translation_Files");
        choice.filter = files + " (*.txt)|*.txt|" + files + " (*.bin)|*.bin||";
        choice.flags = CQRVFileDialogEx::kFileMustExist | CQRVFileDialogEx::kPathMustExist;
        std::filesystem::path path;
        if (!Chooser().Choose(choice, path))
            return;
        if (TranslationFile::IsTextFile(path))
            ImportTranslations(path);
        else
            ImportDralvoTranslations(path);
    }
    QRV_CATCH("CTranslationsDialog::OnImport()")
}

bool CTranslationsDialog::ImportTranslations(const std::filesystem::path& path) {
    QRV_TRY {
        return Import(path, true);
    }
    QRV_CATCH("CTranslationsDialog::ImportTranslations()")
}

bool CTranslationsDialog::ImportDralvoTranslations(const std::filesystem::path& path) {
    QRV_TRY {
        return Import(path, false);
    }
    QRV_CATCH("CTranslationsDialog::ImportDralvoTranslations()")
}

// Shared by both formats, in three steps: read the bytes, check all of them against the client's
// table, then queue the entries and synchronise once. The reader does not touch the client's
// table, so a bad file is known before the first entry is queued.
bool CTranslationsDialog::Import(const std::filesystem::path& path, bool text) {
    std::string bytes;
    if (m_client == nullptr || !TranslationFile::ReadFile(path, bytes))
        return false;
    // An empty file is a success with nothing to add; it reaches neither the reader nor the
    // server.
    if (bytes.empty())
        return true;
    const TranslationFile::CClientTable table(*m_client);
    const TranslationFile::CImport import =
        text ? TranslationFile::ReadText(bytes, table) : TranslationFile::ReadBinary(bytes, table);
    // Entries read before the failing line are dropped too, so a file with a bad line is not taken
    // in part.
    bool queued = !import.failed;
    if (queued) {
        for (const TranslationFile::CEntry& entry : import.entries) {
            CModifyTxTranslation* translation = m_client->TxTranslationGetNew();
            // Counts as a failed import; failedLine is 0 then, so the message names no line.
            if (translation == nullptr) {
                queued = false;
                break;
            }
            translation->SetShortNumber(entry.shortNumber);
            translation->SetTransponder(entry.transponder);
        }
    }
    if (!queued) {
        std::string message = CProgramContext::Translate("lgMsgGeneral_Error_Importing_File");
        // Lines count from 1, so 0 means no line to name; failedLine 12 adds the translated word
        // for line and "12" in brackets.
        if (import.failedLine > 0)
            message += " (" + CProgramContext::Translate("lgLabel_Line") + " " +
                       std::to_string(import.failedLine) + ")";
        Prompter().Tell(CProgramContext::Translate("lgTitle_Import_Error"), message);
        return false;
    }
    // Once, after the last entry, so the whole file goes out together. It also runs when every
    // entry was skipped, which still counts as success.
    m_client->Synchronize();
    return true;
}

void CTranslationsDialog::OnExportButton() {
    QRV_TRY {
        CFileChoice choice;
        choice.open = false;
        choice.title = CProgramContext::Translate("lgTitle_Save_Translation_File");
        choice.filter = CProgramContext::Translate("lgLabel_TXT_Files") + " (*.txt)|*.txt||";
        choice.fileName = CProgramContext::Translate("lgLabel_Translations");
        choice.flags = CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist;
        std::filesystem::path path;
        if (!Chooser().Choose(choice, path))
            return;
        ExportTranslations(TranslationFile::ExportPath(path));
    }
    QRV_CATCH("CTranslationsDialog::OnExportButton()")
}

// Writes the client's whole table in the client's order; the list's sorting and selection play no
// part. The client keeps the place of the walk between GetHead and GetNext, so the loop only
// copies and starts no other walk of the table. The file is opened in binary mode because
// WriteText already ends lines with CR LF, which text mode on Windows would turn into CR CR LF. It
// is closed before the result is tested, since a full disk may show only when the buffer is
// flushed.
bool CTranslationsDialog::ExportTranslations(const std::filesystem::path& path) {
    QRV_TRY {
        if (m_client == nullptr)
            return false;
        std::vector<TranslationFile::CEntry> entries;
        for (const CBaseTxTranslation* entry = m_client->TxTranslationGetHead(); entry != nullptr;
             entry = m_client->TxTranslationGetNext())
            entries.push_back({entry->GetShortNumber(), entry->GetTransponder()});
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        const std::string text = TranslationFile::WriteText(entries);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        return static_cast<bool>(file);
    }
    QRV_CATCH("CTranslationsDialog::ExportTranslations()")
}
