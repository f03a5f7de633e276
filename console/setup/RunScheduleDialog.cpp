/*
 * Shows the schedule of one event in a list and lets the operator move starts, export the list and
 * print it. The launcher's adapter passes in the client, look and event id; OnInitDialog then
 * prepares the schedule, which the list model reads directly without a copy of its own. A double
 * click asks for a new time in the small settings dialog, hands it to the schedule and reloads the
 * model. The runs themselves change only through ApplySettings, which Close and Print call;
 * cancelling drops the working starts. After each change of the schedule the model must be
 * reloaded, or the list keeps rows that no longer exist.
 */
#include "console/setup/RunScheduleDialog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTime>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTimeEdit>

#include <algorithm>
#include <memory>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/print/output/PrintLaunch.h"
#include "console/setup/RunDialog.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/FileFolder.h"
#include "controls/ListExport.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVFont.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

// Splits record seconds into the start of the day and the time within it.
constexpr DWORD kSecondsPerDay = 86400;
// The track records' task pictures, of which print (3) and export (5) serve when the opener
// hands the schedule no pictures of its own.
constexpr DWORD kFallbackTaskPictures = 12057;
constexpr int kFallbackPrint = 3;
constexpr int kFallbackExport = 5;
// The profile section that keeps the folder of the last schedule exported.
constexpr const char* kScheduleSection = "ExportSchedule";

using dialogform::Tr;

// A COLORREF keeps red in its lowest byte, the reverse of Qt's packed colour, so the parts are
// passed one by one; handing over the number itself would swap red and blue.
QColor ColourOf(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Adapts the schedule dialog to the launcher. The dialog lives only inside DoModal and leaves
// nothing in the reply; the caller learns just whether it was accepted.
class CLaunchedRunScheduleDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CRunScheduleDialog dialog;
        // Client, pictures and event id must be in place before the dialog opens, because
        // OnInitDialog builds the schedule and the task links from them once.
        dialog.Initialize(request.services.client, request.services.look, request.services.launcher,
                          request.pictures);
        dialog.SetPrompter(request.services.prompter);
        dialog.SetEventID(static_cast<DWORD>(request.values.GetValue(setuplaunch::detail::kEventID)));
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

// Serves OnExport when no chooser is set. On a dismissed dialog it returns false and leaves `path`
// and `filter` as they were.
bool ChooseWithFileDialog(const CFileChoice& choice, std::filesystem::path& path, int& filter) {
    CQRVFileDialogEx dialog(choice.open, ToQString(choice.defaultExtension), ToQString(choice.fileName),
                            choice.flags, ToQString(choice.filter), QApplication::activeWindow());
    dialog.setWindowTitle(ToQString(choice.title));
    if (dialog.DoModal() != CQRVFileDialogEx::kOk)
        return false;
    path = std::filesystem::path(QFile::encodeName(dialog.GetPathName()).toStdString());
    // The filter number counts from 1, as the position in the converted filter list plus one: the
    // second entry has index 1 and gives 2. A name that is not in the list has index -1 and gives
    // 0.
    filter =
        static_cast<int>(
            CQRVFileDialogEx::ConvertFilter(ToQString(choice.filter)).indexOf(dialog.selectedNameFilter())) +
        1;
    return true;
}

}  // namespace

// ---- CRunScheduleListModel -----------------------------------------------------------------------

CRunScheduleListModel::CRunScheduleListModel(const CRunSchedule& schedule, const CQRVImageList& pictures,
                                             QObject* parent)
    : QAbstractTableModel(parent), m_schedule(schedule), m_pictures(pictures) {}

// Sends no change signal, so the caller has to reload afterwards, as OnInitDialog does, for the
// list to take the fonts up.
void CRunScheduleListModel::SetFonts(const QFont& normal, const QFont& bold) {
    m_normal = normal;
    m_bold = bold;
}

// Nothing stands between the two calls because the rows live in the schedule and have already
// changed. The reset makes the views ask for everything again and clears their selection, so a
// caller that wants to keep a row selected has to select it anew.
void CRunScheduleListModel::Reload() {
    beginResetModel();
    endResetModel();
}

// Zero below a valid parent keeps the table flat; otherwise a tree view would take every row to
// have children of its own.
int CRunScheduleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_schedule.GetRowCount();
}

int CRunScheduleListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CRunSchedule::ColumnCount;
}

// The row is checked against the schedule itself, not against what the view last saw: until Reload
// runs, a view can still ask for a row that the schedule has dropped.
QVariant CRunScheduleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_schedule.GetRowCount())
        return {};
    const bool section =
        m_schedule.GetRows()[static_cast<size_t>(index.row())].kind == CRunSchedule::KindSection;
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(m_schedule.CellText(index.row(), index.column()));
        // Only the first column carries a picture. Section rows give -1, and a number beyond the
        // loaded strip gives no picture rather than an index out of range.
        case Qt::DecorationRole: {
            const int image =
                index.column() == CRunSchedule::ColumnPicture ? m_schedule.CellImage(index.row()) : -1;
            if (image < 0 || image >= m_pictures.GetImageCount())
                return {};
            return QPixmap::fromImage(m_pictures.GetImage(image));
        }
        // Background and text colour are both fixed here, so that they stay readable together
        // whatever palette the desktop uses.
        case Qt::BackgroundRole:
            return section ? QColor(ColourOf(CRunScheduleDialog::kSectionColour)) : QColor(Qt::white);
        case Qt::ForegroundRole:
            return section ? QColor(Qt::white) : QColor(Qt::black);
        case Qt::FontRole:
            return section ? m_bold : m_normal;
        case Qt::TextAlignmentRole:
            if (index.column() == CRunSchedule::ColumnPicture)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

// The header keys exist only for the schedule's own columns; other sections, roles and the
// vertical header get an empty value.
QVariant CRunScheduleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= CRunSchedule::ColumnCount)
        return {};
    return Tr(CRunSchedule::HeaderKey(section));
}

// ---- CRunScheduleDialog ---------------------------------------------------------------------------

CRunScheduleDialog::CRunScheduleDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // Only places the controls and connects them, with language keys as texts. No run is read
    // here, since the client and the event id arrive later. Close is the default button and leads
    // to OnOK, so Enter and Close write the starts, while Escape goes through reject() and does
    // not.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Run_Schedule_Dialog"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 400, 260).size());
        m_rowPictures.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kRowPictures)), RGB(255, 0, 255));

        dialogform::PlaceHeaderBand(this, Units(0, 0, 400, 34));
        Place(new QFrame(this), 0, Units(0, 34, 400, 1))->setFrameShape(QFrame::HLine);
        m_title = Place(new CQRVStatic(QStringLiteral("lgLabel_Schedule_Runs"), this), kIdTitle,
                        Units(7, 7, 250, 9));
        m_subtitle = Place(new CQRVStatic(QStringLiteral("lgLabel_Schedule_Runs_Special"), this), kIdSubtitle,
                           Units(17, 18, 280, 9));
        for (CQRVStatic* label : {m_title, m_subtitle}) {
            // The header band was placed first and lies beneath these labels, so they must not
            // paint a background of their own over it.
            label->setAutoFillBackground(false);
            label->setAttribute(Qt::WA_TranslucentBackground);
        }
        m_picture = Place(new CQRVStatic(this), kIdPicture, Units(320, 0, 78, 34));
        m_picture->setAutoFillBackground(false);

        m_tasks = Place(new CQRVTasksControl(this), kIdTasks, Units(5, 42, 90, 190));
        m_group = Place(new CQRVGroupCtrl(this), kIdGroup, Units(100, 42, 293, 190));
        m_list = Place(new CQRVListCtrl(this), kIdList, Units(104, 56, 285, 172));
        m_model = new CRunScheduleListModel(m_schedule, m_rowPictures, this);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setIconSize(QSize(16, 16));
        m_list->header()->setSectionsClickable(false);
        for (int column = 0; column < CRunSchedule::ColumnCount; ++column)
            m_list->setColumnWidth(column, CRunSchedule::ColumnWidth(column));

        m_close = Place(new QPushButton(QStringLiteral("lgButton_Close"), this), 1, Units(333, 240, 60, 14));
        m_close->setDefault(true);

        connect(m_close, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnDblClkScheduleList(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
    }
    QRV_CATCH("CRunScheduleDialog::CRunScheduleDialog()")
}

CRunScheduleDialog::~CRunScheduleDialog() {
    // The list and its model read the schedule, a member that goes before the base class deletes
    // its child windows.
    delete m_list;
    // Goes after the list that shows it. Deleting a child takes it out of its parent's list, so
    // the base class does not delete either of them a second time.
    delete m_model;
}

// Keeps lent pointers only. `taskImages` may be null, in which case OnInitDialog loads pictures of
// its own; a null client gives an empty schedule.
void CRunScheduleDialog::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* owner,
                                    const CQRVImageList* taskImages) {
    QRV_TRY {
        m_client = client;
        m_owner = owner;
        m_taskImages = taskImages;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CRunScheduleDialog::Initialize()")
}

// Fonts and schedule are set before the closing Reload, which brings both into the list with one
// reset. The group's caption height is the distance from the top of the frame to the top of the
// list, so the caption fills exactly the space above the rows.
BOOL CRunScheduleDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();

        int printPicture = 0;
        int exportPicture = 1;
        const CQRVImageList* taskImages = m_taskImages;
        if (taskImages == nullptr) {
            // Emptied first so that opening the dialog again does not add the strip a second time.
            m_ownTaskPictures.RemoveAll();
            m_ownTaskPictures.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kFallbackTaskPictures)),
                                  RGB(255, 0, 255));
            // Points at a member, not a local, so the pictures live as long as the task control
            // that was given them.
            taskImages = &m_ownTaskPictures;
            // The picture numbers depend on the strip: the opener's has print at 0 and export at
            // 1, the fallback has them at other places. Strip and numbers must change together.
            printPicture = kFallbackPrint;
            exportPicture = kFallbackExport;
        }
        m_tasks->SetPng(kTaskBottomPicture);
        if (look != nullptr)
            m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetGroupImageList(taskImages);
        const int group = m_tasks->AddGroup(Tr("lgLabel_General"));
        m_tasks->AddItem(group, Tr("lgButton_Export"), kCommandExport, exportPicture, 0, 1);
        m_tasks->AddItem(group, Tr("lgButton_Print"), kCommandPrint, printPicture, 0, 1);

        if (look != nullptr) {
            // Without a look the controls keep their default fonts and header colour.
            m_title->setFont(look->GetBoldFont().GetFont());
            m_model->SetFonts(look->GetNormalFont().GetFont(), look->GetBoldFont().GetFont());
            m_list->SetHeaderColor(look->GetHeaderColor());
        }
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        m_schedule.Prepare(m_client, m_eventID);

        m_group->Initialize(look, Tr("lgLabel_Schedule"));
        m_group->SetCaptionHeight(m_list->geometry().top() - m_group->geometry().top());
        m_model->Reload();
        return 1;
    }
    QRV_CATCH("CRunScheduleDialog::OnInitDialog()")
}

// The list allows one selected row, so the first entry is the whole selection; -1 stands for none.
// Qt reports a row here only when all its columns are selected, which is why SelectRow selects by
// rows.
int CRunScheduleDialog::GetSelectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CRunScheduleDialog::SelectRow(int row) {
    QRV_TRY {
        if (row < 0 || row >= m_model->rowCount()) {
            // A row out of range, -1 included, is a request to select nothing.
            m_list->selectionModel()->clearSelection();
            return;
        }
        m_list->selectionModel()->setCurrentIndex(
            m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QRV_CATCH("CRunScheduleDialog::SelectRow()")
}

// Works on the selected row, not on the index that was clicked, and ignores section rows. The new
// start goes only into the schedule's working copy; no run is changed here.
void CRunScheduleDialog::OnDblClkScheduleList() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (row < 0 || row >= m_schedule.GetRowCount() ||
            m_schedule.GetRows()[static_cast<size_t>(row)].kind != CRunSchedule::KindRun)
            return;
        DWORD start = m_schedule.GetRows()[static_cast<size_t>(row)].start;
        bool following = false;
        const std::string info = m_schedule.InfoText(row);
        bool accepted = false;
        if (m_editor) {
            // The editor stands in for the settings dialog: it receives the present start and
            // changes `start` and `following` in place.
            accepted = m_editor(info, start, following);
        } else {
            CRunScheduleSettingsDialog dialog(this);
            dialog.Initialize(m_client, GetInterface());
            dialog.SetInfo(start, info);
            accepted = dialog.exec() == QDialog::Accepted;
            // Read after either button; on a cancel the check below returns before the values are
            // used.
            start = dialog.GetStart();
            following = dialog.IsApplyToFollowing();
        }
        if (!accepted)
            return;
        const DWORD runID = m_schedule.GetRows()[static_cast<size_t>(row)].runID;
        m_schedule.SetStart(row, start, following);
        m_model->Reload();
        // The moved run stays selected where the sort put it.
        for (int moved = 0; moved < m_schedule.GetRowCount(); ++moved) {
            // SetStart sorts the rows and rebuilds the sections, so the old row number may now
            // mean another run, and the id taken before the move finds the right one. With a
            // section at row 0, run A at 9:00 in row 1 and run B at 10:00 in row 2, both of one
            // type, moving A alone to 11:00 puts it in row 2.
            const CRunSchedule::Row& entry = m_schedule.GetRows()[static_cast<size_t>(moved)];
            if (entry.kind == CRunSchedule::KindRun && entry.runID == runID)
                SelectRow(moved);
        }
    }
    QRV_CATCH("CRunScheduleDialog::OnDblClkScheduleList()")
}

// The numbers are those given to the two task links in OnInitDialog; any other command is ignored.
void CRunScheduleDialog::OnCommand(DWORD command) {
    QRV_TRY {
        if (command == kCommandExport)
            OnExport();
        else if (command == kCommandPrint)
            OnPrint();
    }
    QRV_CATCH("CRunScheduleDialog::OnCommand()")
}

// The extension in the name wins over the chosen filter, whatever its case: "Plan.CSV" is written
// as CSV even under the HTML filter. An extension that is not known returns 0, on which OnExport
// stops without writing.
int CRunScheduleDialog::ExportFormat(std::filesystem::path& path, int filter) {
    QRV_TRY {
        std::string extension = path.extension().string();
        if (!extension.empty() && extension.front() == '.')
            extension.erase(0, 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension.empty()) {
            // Only a name without an extension takes its format from the filter, and `path` is
            // then completed for the caller: "plan" becomes "plan.txt" under a text filter.
            const CListExport::Format format = CListExport::GetFormat(filter);
            path += format == CListExport::FormatCSV   ? ".csv"
                    : format == CListExport::FormatTXT ? ".txt"
                                                       : ".html";
            return format;
        }
        if (extension == "csv")
            return CListExport::FormatCSV;
        if (extension == "txt")
            return CListExport::FormatTXT;
        if (extension == "html" || extension == "htm")
            return CListExport::FormatHTML;
        return 0;
    }
    QRV_CATCH("CRunScheduleDialog::ExportFormat()")
}

// Choosing, writing, remembering the folder and opening follow in that order, and each failure
// ends the chain. Unlike OnPrint it does not write the working starts to the runs first.
void CRunScheduleDialog::OnExport() {
    QRV_TRY {
        CFileChoice choice;
        choice.open = false;
        choice.title = CProgramContext::Translate("lgTitle_Export");
        choice.filter = CProgramContext::Translate("lgLabel_CSV_Files") + " (*.csv)|*.csv|" +
                        CProgramContext::Translate("lgLabel_TXT_Files") + " (*.txt)|*.txt|" +
                        CProgramContext::Translate("lgLabel_HTML_Files") + " (*.html)|*.html||";
        choice.flags = CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist;
        choice.fileName = FromQString(CFileFolder::InProposed(kScheduleSection, QString()));
        std::filesystem::path path;
        int filter = 1;
        const bool chosen =
            m_chooser ? m_chooser(choice, path, filter) : ChooseWithFileDialog(choice, path, filter);
        if (!chosen)
            return;
        const int format = ExportFormat(path, filter);
        BOOL written = 0;
        const std::string file = path.string();
        switch (format) {
            case CListExport::FormatCSV:
                written = m_list->ExportToCSV(file);
                break;
            case CListExport::FormatTXT:
                written = m_list->ExportToTXT(file);
                break;
            case CListExport::FormatHTML: {
                // The event's name serves as title; without a client or with an event that is not
                // found the title is empty and the file is written all the same.
                Cevent* event = m_client != nullptr ? m_client->EventFind(m_eventID) : nullptr;
                const std::string title = event != nullptr ? event->GetName() : std::string();
                written = m_list->ExportToHTML(file, title, title, std::string());
                break;
            }
            default:
                return;
        }
        if (!written) {
            // Returns before the folder is remembered, so a failed export does not change the next
            // proposal.
            Prompter().Tell(CProgramContext::Translate("lgTitle_Export"),
                            CProgramContext::Translate("lgMsgGeneral_Export_Not_Written", file));
            return;
        }
        CFileFolder::Remember(kScheduleSection, QString::fromStdString(file));
        if (format == CListExport::FormatHTML) {
            // Only an HTML export is opened after writing, by the opener if one is set and
            // otherwise by the desktop's own program for the file.
            if (m_opener)
                m_opener(path);
            else
                QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
        }
    }
    QRV_CATCH("CRunScheduleDialog::OnExport()")
}

// The print request carries nothing but the event id, so the working starts have to be written to
// the runs before it. They are written even when the checks that follow prevent the print, and a
// later cancel does not take them back.
void CRunScheduleDialog::OnPrint() {
    QRV_TRY {
        m_schedule.ApplySettings();
        if (m_client == nullptr || m_client->EventFind(m_eventID) == nullptr || m_owner == nullptr)
            return;
        const CParameters parameters("UniqueID", m_eventID);
        printlaunch::Print(*m_owner, parameters, kScheduleTemplate);
    }
    QRV_CATCH("CRunScheduleDialog::OnPrint()")
}

// ApplySettings reads the rows and therefore has to come before Clear. The reload after Clear
// keeps the list from holding rows that are gone, should the dialog object live on after closing.
void CRunScheduleDialog::OnOK() {
    QRV_TRY {
        m_schedule.ApplySettings();
        done(Accepted);
        m_schedule.Clear();
        m_model->Reload();
    }
    QRV_CATCH("CRunScheduleDialog::OnOK()")
}

// Dropping the rows is the whole cancellation, because moved starts exist only there until
// ApplySettings runs.
void CRunScheduleDialog::OnCancel() {
    QRV_TRY {
        done(Rejected);
        m_schedule.Clear();
        m_model->Reload();
    }
    QRV_CATCH("CRunScheduleDialog::OnCancel()")
}

// Qt sends Escape and the close box here. OnCancel ends the dialog with done() and not with
// reject(), so the two do not call each other forever.
void CRunScheduleDialog::reject() {
    OnCancel();
}

// Falls back to the program's message boxes, so callers get a usable prompter whether or not
// SetPrompter was called.
CLauncherPrompter& CRunScheduleDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// ---- CRunScheduleSettingsDialog -------------------------------------------------------------------

CRunScheduleSettingsDialog::CRunScheduleSettingsDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The two radio buttons share one parent and so exclude each other, which lets OnOK read just
    // one of them. Cancel calls done() directly and leaves the start as SetInfo set it.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Modify_Start_Time"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 220, 112).size());

        dialogform::PlaceHeaderBand(this, Units(0, 0, 220, 46));
        Place(new QFrame(this), 0, Units(0, 46, 220, 1))->setFrameShape(QFrame::HLine);
        m_infoText = Place(new CQRVStatic(this), kIdInfo, Units(10, 8, 200, 10));
        m_timeLabel =
            Place(new CQRVStatic(QStringLiteral("lgLabel_Time:"), this), kIdTimeLabel, Units(10, 26, 50, 10));
        for (CQRVStatic* label : {m_infoText, m_timeLabel}) {
            label->SetFGColor(RGB(0, 0, 0));
            label->SetBGColor(RGB(255, 255, 255));
        }
        m_time = Place(new CQRVTimePicker(this), kIdTime, Units(64, 24, 70, 13));
        m_thisRun = Place(new QRadioButton(QStringLiteral("lgLabel_Apply_For_This_Run_Only"), this),
                          kIdThisRun, Units(10, 54, 200, 10));
        m_followingButton = Place(new QRadioButton(QStringLiteral("lgLabel_Apply_For_All_Runs"), this),
                                  kIdFollowing, Units(10, 68, 200, 10));
        QPushButton* ok = MakeButton(this, 1, "lgButton_OK", Units(96, 92, 56, 14));
        ok->setDefault(true);
        QPushButton* cancel = MakeButton(this, 2, "lgButton_Cancel", Units(157, 92, 56, 14));
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    }
    QRV_CATCH("CRunScheduleSettingsDialog::CRunScheduleSettingsDialog()")
}

CRunScheduleSettingsDialog::~CRunScheduleSettingsDialog() = default;

// The client is accepted but not used: this dialog only edits a time, and the caller applies it.
void CRunScheduleSettingsDialog::Initialize(CRMComm* /*client*/, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CRunScheduleSettingsDialog::Initialize()")
}

// Has to be called before the dialog opens, because OnInitDialog copies both values into the
// controls.
void CRunScheduleSettingsDialog::SetInfo(DWORD start, const std::string& info) {
    m_start = start;
    m_info = info;
}

// The picker gets only the time of day: a start of 900045 leaves 36045 after whole days and shows
// as 10:00. The choice starts at this run only, so moving the following runs takes a deliberate
// click.
BOOL CRunScheduleSettingsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_time->setDisplayFormat(CRunDialog::ClockFormat());
        m_time->setTime(QTime(0, 0).addSecs(static_cast<int>(m_start % kSecondsPerDay)));
        m_infoText->SetWindowText(m_info);
        m_thisRun->setChecked(true);
        return 1;
    }
    QRV_CATCH("CRunScheduleSettingsDialog::OnInitDialog()")
}

// Replaces m_start, which GetStart then returns. With 900045 and 11:30 in the picker, the day
// start 864000 plus 41400 plus the kept 45 seconds gives 905445; confirming an unchanged time
// gives the old start back. As the date is fixed, going from 23:50 to 00:10 moves the run back
// within the same day, not on to the next.
void CRunScheduleSettingsDialog::OnOK() {
    QRV_TRY {
        // Only the time of day changes: the date and the seconds stay.
        const QTime time = m_time->time();
        const DWORD day = m_start - m_start % kSecondsPerDay;
        m_start = day + static_cast<DWORD>(time.hour() * 3600 + time.minute() * 60) + m_start % 60;
        m_following = m_followingButton->isChecked();
        done(Accepted);
    }
    QRV_CATCH("CRunScheduleSettingsDialog::OnOK()")
}

// Registers a function that makes a new adapter at each call, so no state passes from one opening
// to the next.
void RegisterRunScheduleDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kRunSchedule,
                         [] { return std::make_unique<CLaunchedRunScheduleDialog>(); });
    }
    QRV_CATCH("RegisterRunScheduleDialog()")
}
