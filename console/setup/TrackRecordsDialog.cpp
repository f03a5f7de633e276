/*
 * Shows the records of one track in a table with a detail form below it, and edits them in a
 * working copy. The launcher creates the dialog, OnInitDialog loads the copy, selecting a row
 * makes its entry m_current and fills the form, and each change in the form goes straight back
 * into that entry through SaveRecord. m_loading marks the times when the code, not the operator,
 * changes the fields, so that filling them does not save. Task commands add, delete, import,
 * export and print. The track itself is written only in OnOK; closing the dialog another way drops
 * the copy.
 */
#include "console/setup/TrackRecordsDialog.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>

#include "client/RMComm.h"
#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// The id of the event whose competitors supply the class names in ClassChoices.
constexpr DWORD kDatabaseID = 0x80000000;
constexpr QRVTIME kMicroseconds = 1000000;

using setupui::Place;
using setupui::Units;

// Places the frame one unit higher than the rectangle passed in: a line given as 1 unit high gets
// 2, which leaves room for both edges of the sunken style.
QFrame* Line(QWidget* parent, const QRect& units) {
    auto* line = Place(new QFrame(parent), 0, units.adjusted(0, 0, 0, 1));
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

// Record dates are local wall-clock microseconds: the picker shows them as they are, in UTC.
QDateTime DateOf(QRVTIME date) {
    // Whole seconds only: 1500000 microseconds become second 1. SaveRecord keeps the lost fraction
    // by comparing with m_loadedDate.
    return QDateTime::fromSecsSinceEpoch(date / kMicroseconds, Qt::UTC);
}

// The launcher's way in.
class CLaunchedTrackRecordsDialog : public CLaunchedDialog {
public:
    // The client and the track id are set before exec, because OnInitDialog reads the track's
    // records with them. The dialog lives on the stack, so unsaved entries end with this call.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CTrackRecordsDialog dialog;
        dialog.Initialize(request.services.client, request.services.look);
        dialog.SetPrompter(request.services.prompter);
        dialog.SetTrackID(static_cast<DWORD>(request.values.GetValue(setuplaunch::detail::kTrackID)));
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

// One line of the task panel. `group` is a position in kTaskGroups, `picture` a position in the
// image list m_pictures, and `command` is what OnCommand receives when the line is clicked.
struct TaskEntry {
    int group;
    const char* text;
    DWORD command;
    int picture;
};

// The order matters: OnInitDialog adds the groups in this order and the entries below refer to
// them by position, so a group inserted in front shifts the numbers in kTaskEntries.
constexpr const char* kTaskGroups[] = {"lgLabel_General", "lgLabel_Tasks", "lgLabel_Publish_Tasks"};
constexpr TaskEntry kTaskEntries[] = {
    {0, "lgButton_New", CTrackRecordsDialog::kCommandNew, 0},
    {0, "lgButton_Delete", CTrackRecordsDialog::kCommandDelete, 2},
    {1, "lgButton_Import", CTrackRecordsDialog::kCommandImport, 4},
    {1, "lgButton_Export", CTrackRecordsDialog::kCommandExport, 5},
    {2, "lgButton_Print", CTrackRecordsDialog::kCommandPrint, 3},
};

}  // namespace

// ---- CTrackRecordsModel -------------------------------------------------------------------------

CTrackRecordsModel::CTrackRecordsModel(const CTrackRecords& records, QObject* parent)
    : QAbstractTableModel(parent), m_records(records) {}

// Static and free of the model's state, so the text of a cell depends only on the entry and the
// column. Unknown columns give an empty text.
std::string CTrackRecordsModel::CellText(const CTrackRecordEntry& entry, int column) {
    QRV_TRY {
        switch (column) {
            case ColumnTime:
                return TimeToString(entry.lapTime, true, 3);
            case ColumnClass:
                return entry.className;
            case ColumnDate: {
                const QRVTIME seconds = entry.date / kMicroseconds;
                // BreakDown takes an unsigned 32-bit count of seconds, so anything outside that
                // range would wrap in the cast and show a wrong day. Such a date leaves the cell
                // blank: -2000000 microseconds is second -2 and is not shown.
                if (seconds < 0 || seconds > 0xFFFFFFFFLL)
                    return {};
                const std::optional<std::tm> parts = recordtime::BreakDown(static_cast<DWORD>(seconds));
                return parts ? languagelocale::FormatShortDate(*parts) : std::string();
            }
            case ColumnComment:
                return entry.comment;
            default:
                return {};
        }
    }
    QRV_CATCH("CTrackRecordsModel::CellText()")
}

const char* CTrackRecordsModel::HeaderKey(int column) {
    // Indexed by column number. A new column needs its entry here, in ColumnWidth and in CellText;
    // a key left out would be a null pointer.
    static constexpr const char* kKeys[ColumnCount] = {"lgHeader_Time", "lgHeader_Class", "lgHeader_Date",
                                                       "lgHeader_Comment"};
    return column >= 0 && column < ColumnCount ? kKeys[column] : "";
}

int CTrackRecordsModel::ColumnWidth(int column) {
    static constexpr int kWidths[ColumnCount] = {70, 80, 90, 130};
    return column >= 0 && column < ColumnCount ? kWidths[column] : 0;
}

// The model stores no rows of its own and reads the working copy directly, so there is nothing to
// do between the two calls. Call it after entries were added, removed or reordered. The reset also
// clears the list's selection without a selectionChanged signal, which is why callers run
// OnSelectRecord themselves.
void CTrackRecordsModel::Reload() {
    beginResetModel();
    endResetModel();
}

// Repaints the cells but keeps rows and selection, so it can run on each keystroke where Reload
// would take the selection away. It is enough only while the number of rows is unchanged.
void CTrackRecordsModel::RefreshAll() {
    // With no rows the lower corner would be row -1, so nothing is announced.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DisplayRole});
}

int CTrackRecordsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell; a flat table has none and must answer 0.
    return parent.isValid() ? 0 : m_records.TrackRecordsGetCount();
}

int CTrackRecordsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CTrackRecordsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= ColumnCount)
        return {};
    // The row is checked here: TrackRecordGetAt gives null for a row the working copy no longer
    // has.
    const CTrackRecordEntry* entry = m_records.TrackRecordGetAt(index.row());
    if (entry == nullptr)
        return {};
    return ToQString(CellText(*entry, index.column()));
}

QVariant CTrackRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return ToQString(CProgramContext::Translate(HeaderKey(section)));
}

// ---- CTrackRecordsDialog ------------------------------------------------------------------------

CTrackRecordsDialog::CTrackRecordsDialog(QWidget* parent, CTrackRecords::Clock clock)
    : CQRVDialog(kTemplateId, parent), m_records(std::move(clock)) {
    // The model keeps a reference to m_records, which the initialiser list has already built.
    // setModel gives the list a new selection model, so the selectionChanged connection has to
    // come after it. The detail fields start disabled and stay so until a row is selected.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Track_Records"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 391, 284).size());
        m_pictures.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kTaskPictures)), RGB(255, 0, 255));

        dialogform::PlaceHeaderBand(this, Units(0, 0, 414, 40));
        Line(this, Units(0, 40, 457, 1));
        Line(this, Units(0, 255, 414, 1));
        m_title = Place(new CQRVStatic(QStringLiteral("lgLabel_Track_Records"), this), kIdTitle,
                        Units(7, 7, 190, 8));
        m_subtitle = Place(new CQRVStatic(QStringLiteral("lgLabel_Track_Records_Special"), this), kIdSubtitle,
                           Units(17, 17, 250, 8));
        // Both stand on the white banner.
        for (CQRVStatic* label : {m_title, m_subtitle})
            label->SetBGColor(RGB(255, 255, 255));

        m_tasks = Place(new CQRVTasksControl(this), kIdTasks, Units(5, 50, 100, 200));

        Place(new QGroupBox(QStringLiteral("lgLabel_Track_Records"), this), 0, Units(120, 50, 265, 95));
        m_list = Place(new CQRVListCtrl(this), kIdList, Units(131, 65, 240, 70));
        m_model = new CTrackRecordsModel(m_records, this);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->header()->setSectionsClickable(false);
        for (int column = 0; column < CTrackRecordsModel::ColumnCount; ++column)
            m_list->setColumnWidth(column, CTrackRecordsModel::ColumnWidth(column));

        Place(new QGroupBox(QStringLiteral("lgLabel_Track_Records_Details"), this), 0,
              Units(120, 155, 265, 90));
        Place(new QLabel(QStringLiteral("lgLabel_Class:"), this), 0, Units(131, 178, 50, 8));
        m_class = Place(new CQRVComboBox(this), kIdClass, Units(185, 175, 165, 14));
        m_class->setEditable(true);
        m_class->setInsertPolicy(QComboBox::NoInsert);
        // The class is what the operator types, not what a completion makes of it.
        m_class->setCompleter(nullptr);
        Place(new QLabel(QStringLiteral("lgLabel_Time:"), this), 0, Units(131, 195, 50, 8));
        m_time = Place(new CQRVTimeCtrl(this), kIdTime, Units(185, 192, 165, 14));
        m_time->setAlignment(Qt::AlignRight);
        Place(new QLabel(QStringLiteral("lgLabel_Date_Set:"), this), 0, Units(131, 212, 51, 8));
        m_date = Place(new QDateTimeEdit(this), kIdDate, Units(185, 209, 165, 15));
        m_date->setTimeSpec(Qt::UTC);
        // The date form of the console's date fields, in its language.
        m_date->setDisplayFormat(CQRVDatePicker::DisplayFormat(QLocale()));
        m_date->setCalendarPopup(true);
        Place(new QLabel(QStringLiteral("lgLabel_Comment:"), this), 0, Units(131, 229, 51, 8));
        m_comment = Place(new QLineEdit(this), kIdComment, Units(185, 226, 165, 14));
        for (QWidget* detail : std::initializer_list<QWidget*>{m_class, m_time, m_date, m_comment})
            detail->setEnabled(false);

        m_close = Place(new QPushButton(QStringLiteral("lgButton_Close"), this), 1, Units(325, 265, 60, 14));
        m_close->setDefault(true);

        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // OnSelectRecord sets m_current only when a row is selected. Clearing it first makes
            // an empty selection end with no current entry and disabled fields.
            m_current = nullptr;
            OnSelectRecord();
        });
        connect(m_class, &QComboBox::editTextChanged, this, [this] { SaveRecord(); });
        connect(m_time, &CQRVTimeCtrl::valueChanged, this, [this] { SaveRecord(); });
        connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this] { SaveRecord(); });
        connect(m_comment, &QLineEdit::textChanged, this, [this] { SaveRecord(); });
        connect(m_close, &QPushButton::clicked, this, [this] { OnOK(); });
    }
    QRV_CATCH("CTrackRecordsDialog::CTrackRecordsDialog()")
}

CTrackRecordsDialog::~CTrackRecordsDialog() {
    // The list, its model and the detail fields read the working copy, a member that would go
    // before the base class deletes its child windows.
    m_current = nullptr;
    // A child deleted here leaves its parent's child list, so the base class does not delete it
    // again. The list goes before the model it shows. With m_current already null, a change signal
    // from a field on its way out finds SaveRecord returning at once.
    for (QObject* reader :
         std::initializer_list<QObject*>{m_list, m_model, m_class, m_time, m_date, m_comment, m_tasks})
        delete reader;
}

// Only keeps the client; the working copy receives it in OnInitDialog, together with the track id.
void CTrackRecordsDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CTrackRecordsDialog::Initialize()")
}

// The order counts. Groups are added before the items that name them by number, the working copy
// gets its client and track before it reads, and the table is reset once the entries are there. No
// row is selected at the end, so the form stays disabled until the operator picks or creates a
// record.
BOOL CTrackRecordsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            // Colours and fonts come from the look and are skipped without one; the dialog still
            // works.
            m_list->SetHeaderColor(look->GetHeaderColor());
            m_title->setFont(look->GetBoldFont().GetFont());
            m_tasks->SetQRVInterface(look);
        }
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetGroupImageList(&m_pictures);
        for (const char* group : kTaskGroups)
            m_tasks->AddGroup(ToQString(CProgramContext::Translate(group)));
        for (const TaskEntry& entry : kTaskEntries)
            m_tasks->AddItem(entry.group, ToQString(CProgramContext::Translate(entry.text)), entry.command,
                             entry.picture, 0, 1);
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        m_tasks->WidenDialogToTexts(*this);

        m_records.Initialize(m_client);
        m_records.SetTrack(m_trackID);
        m_records.ReadFromTrack();
        m_time->SetFormat(false, true, true, 3);
        m_class->Initialize(look);
        FillClassCombo();
        m_model->Reload();
        return 1;
    }
    QRV_CATCH("CTrackRecordsDialog::OnInitDialog()")
}

// Collects the class names in use among the competitors of the database event, each name once. The
// result is empty when that event or its competitors cannot be found.
std::vector<std::string> CTrackRecordsDialog::ClassChoices(CRMComm& client) {
    QRV_TRY {
        std::set<std::string> seen;
        std::vector<std::string> choices;
        Cevent* database = client.EventFind(kDatabaseID);
        CBaseCompetitorContainer* competitors =
            database != nullptr ? database->GetCompetitorContainer() : nullptr;
        if (competitors == nullptr)
            return choices;
        for (CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = competitors->CompetitorGetNext()) {
            // Competitors with this flag bit set do not contribute their class.
            if ((competitor->GetFlags() & 0x01) != 0)
                continue;
            // insert reports true only for a name not seen before. Names are compared exactly, so
            // "Pro" and "PRO" are two choices.
            if (seen.insert(competitor->GetClass()).second)
                choices.push_back(competitor->GetClass());
        }
        // As a sorted combo box orders its entries: case ignored.
        std::stable_sort(choices.begin(), choices.end(), [](const std::string& a, const std::string& b) {
            // Names that differ only in case count as equal here, and the stable sort then leaves
            // them in the order of the competitors.
            return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive) < 0;
        });
        return choices;
    }
    QRV_CATCH("CTrackRecordsDialog::ClassChoices()")
}

// Offers the known classes as suggestions; the field stays editable, so without a client the
// operator can still type one. Adding the first item to an empty combo box makes it current, so
// index and text are cleared afterwards. The earlier value of m_loading is put back, not simply
// false, so a call made during loading does not end that loading.
void CTrackRecordsDialog::FillClassCombo() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        const bool loading = m_loading;
        m_loading = true;
        for (const std::string& choice : ClassChoices(*m_client))
            m_class->addItem(ToQString(choice));
        m_class->setCurrentIndex(-1);
        m_class->setEditText(QString());
        m_loading = loading;
    }
    QRV_CATCH("CTrackRecordsDialog::FillClassCombo()")
}

// The topmost selected row, or -1 for none. It takes the minimum because selectedRows promises no
// order.
int CTrackRecordsDialog::GetSelectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& row : rows)
        if (first == -1 || row.row() < first)
            first = row.row();
    return first;
}

void CTrackRecordsDialog::SelectRow(int row) {
    QRV_TRY {
        if (row < 0 || row >= m_model->rowCount()) {
            // A row past the end is a normal case: with three records, deleting row 2 leaves two,
            // ReloadList asks for row 2 again, and the selection ends up empty.
            m_list->selectionModel()->clearSelection();
            return;
        }
        const QModelIndex index = m_model->index(row, 0);
        m_list->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_list->scrollTo(index);
    }
    QRV_CATCH("CTrackRecordsDialog::SelectRow()")
}

// Copies the selected entry into the form. Each setter fires a change signal that leads to
// SaveRecord; without m_loading the first one, the class, would store the previous record's time,
// date and comment in the newly selected entry.
void CTrackRecordsDialog::OnSelectRecord() {
    QRV_TRY {
        m_loading = true;
        const int row = GetSelectedRow();
        if (row != -1)
            m_current = m_records.TrackRecordGetAt(row);
        const bool enabled = m_current != nullptr;
        for (QWidget* detail : std::initializer_list<QWidget*>{m_class, m_time, m_date, m_comment})
            detail->setEnabled(enabled);
        if (m_current != nullptr) {
            m_class->setEditText(ToQString(m_current->className));
            m_date->setDateTime(DateOf(m_current->date));
            // Read back from the field and not taken from the entry, since the field may hold
            // less. An entry at 1500000 microseconds shows second 1 and the baseline is also
            // second 1, so an untouched date compares equal and keeps its half second.
            m_loadedDate = m_date->dateTime();
            m_time->SetTime(m_current->lapTime);
            // The same baseline for the lap time: what the field made of the value, not the value
            // itself.
            m_loadedTime = m_time->GetTime();
            m_comment->setText(ToQString(m_current->comment));
        }
        m_loading = false;
    }
    QRV_CATCH("CTrackRecordsDialog::OnSelectRecord()")
}

// Runs on every change of any detail field and stores them all. It does not sort, so the row being
// edited stays where it is while its class is typed.
void CTrackRecordsDialog::SaveRecord() {
    QRV_TRY {
        if (m_current == nullptr || m_loading)
            return;
        m_current->className = FromQString(m_class->currentText());
        // The fields show whole seconds of the date and milliseconds of the lap time: a value the
        // operator left alone keeps what they cannot show.
        if (m_date->dateTime() != m_loadedDate)
            m_current->date = m_date->dateTime().toSecsSinceEpoch() * kMicroseconds;
        if (m_time->GetTime() != m_loadedTime)
            m_current->lapTime = m_time->GetTime();
        m_current->comment = FromQString(m_comment->text());
        m_model->RefreshAll();
    }
    QRV_CATCH("CTrackRecordsDialog::SaveRecord()")
}

// Receives the command numbers that kTaskEntries gave to the panel; any other number is ignored.
void CTrackRecordsDialog::OnCommand(DWORD command) {
    QRV_TRY {
        switch (command) {
            case kCommandNew:
                OnNewRecord();
                break;
            case kCommandDelete:
                OnDeleteRecord();
                break;
            case kCommandImport:
                OnImport();
                break;
            case kCommandExport:
                OnExport();
                break;
            case kCommandPrint:
                OnPrint();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CTrackRecordsDialog::OnCommand()")
}

// The row is read before the reset, which clears the selection. m_current is dropped because its
// entry may have been deleted. OnSelectRecord is called directly since selecting an invalid row in
// an already empty selection sends no signal, and the form would go on showing the old record.
void CTrackRecordsDialog::ReloadList() {
    QRV_TRY {
        const int row = GetSelectedRow();
        m_model->Reload();
        m_current = nullptr;
        // The list keeps the selected position, so the entry now at that place is shown.
        SelectRow(row);
        OnSelectRecord();
    }
    QRV_CATCH("CTrackRecordsDialog::ReloadList()")
}

// Until the timer fires no record is current and the form is disabled, so nothing typed in between
// can land in the entry edited before.
void CTrackRecordsDialog::OnNewRecord() {
    QRV_TRY {
        m_records.TrackRecordGetNew();
        m_model->Reload();
        m_current = nullptr;
        OnSelectRecord();
        // Once the list has taken its new row in, the new entry becomes the one being edited.
        QTimer::singleShot(kNewRecordTimer, this, [this] {
            // TrackRecordGetNew appends, so the last row is the new entry. The count is taken when
            // the timer fires, not when it starts. Because the timer is bound to the dialog, it
            // does not fire once the dialog is gone.
            SelectRow(m_records.TrackRecordsGetCount() - 1);
            m_class->setFocus();
        });
    }
    QRV_CATCH("CTrackRecordsDialog::OnNewRecord()")
}

// Deletes from the working copy only; the track loses the record when OnOK saves. m_current may
// point at the deleted entry until ReloadList clears it, so nothing that uses it may come between
// the two calls.
void CTrackRecordsDialog::OnDeleteRecord() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (row == -1)
            return;
        m_records.TrackRecordDelete(m_records.TrackRecordGetAt(row));
        ReloadList();
    }
    QRV_CATCH("CTrackRecordsDialog::OnDeleteRecord()")
}

// Imported records join the working copy and reach the track only with OnOK. The list is reloaded
// whatever the outcome, and before ReportFile, so the table already matches the entries while a
// message is open.
void CTrackRecordsDialog::OnImport() {
    QRV_TRY {
        CFileChoice choice;
        choice.open = true;
        choice.title = CProgramContext::Translate("lgTitle_Open_Track_Record_File");
        choice.filter = CProgramContext::Translate("lgLabel_Track_Record_Files") + " (*.xml)|*.xml||";
        choice.flags = CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist |
                       CQRVFileDialogEx::kFileMustExist;
        std::filesystem::path path;
        if (!FileChooser().Choose(choice, path))
            return;
        const CTrackRecords::FileOutcome outcome = m_records.ImportFromFile(path, Prompter());
        ReloadList();
        ReportFile(outcome, "lgTitle_Open_Track_Record_File", path);
    }
    QRV_CATCH("CTrackRecordsDialog::OnImport()")
}

// Completes a typed name: "records" becomes "records.xml", while "records.xml" is left as it is.
std::filesystem::path CTrackRecordsDialog::ExportPath(const std::filesystem::path& path) {
    if (path.native().find(".xml") != std::string::npos)
        return path;
    return std::filesystem::path(path.native() + ".xml");
}

// Writes the working copy as it stands, so edits not yet saved to the track are in the file. The
// name is completed before writing, and the same path is then used in any message.
void CTrackRecordsDialog::OnExport() {
    QRV_TRY {
        CFileChoice choice;
        choice.open = false;
        choice.title = CProgramContext::Translate("lgTitle_Save_Track_Record_File");
        choice.filter = CProgramContext::Translate("lgLabel_XML_Files") + " (*.xml)|*.xml||";
        choice.fileName = CProgramContext::Translate("lgLabel_Track_Records") + ".xml";
        choice.flags = CQRVFileDialogEx::kOverwritePrompt | CQRVFileDialogEx::kPathMustExist;
        std::filesystem::path path;
        if (!FileChooser().Choose(choice, path))
            return;
        path = ExportPath(path);
        const CTrackRecords::FileOutcome outcome = m_records.ExportToFile(path);
        ReloadList();
        ReportFile(outcome, "lgTitle_Save_Track_Record_File", path);
    }
    QRV_CATCH("CTrackRecordsDialog::OnExport()")
}

// Turns an outcome into a message; success stays silent. Each result has its own case, so a new
// FileResult needs one here, or the message would be empty.
void CTrackRecordsDialog::ReportFile(const CTrackRecords::FileOutcome& outcome, const char* titleKey,
                                     const std::filesystem::path& path) {
    QRV_TRY {
        const std::string name = FromQString(QString::fromStdString(path.string()));
        std::string text;
        switch (outcome.result) {
            case CTrackRecords::FileResult::Done:
                return;
            case CTrackRecords::FileResult::Unreadable:
                // Unreadable and NotWritten are the two results whose message includes the
                // system's reason.
                text = CProgramContext::Translate("lgMsgGeneral_Track_Record_File_Unreadable", name,
                                                  outcome.detail);
                break;
            case CTrackRecords::FileResult::Empty:
                text = CProgramContext::Translate("lgMsgGeneral_Track_Record_File_Empty", name);
                break;
            case CTrackRecords::FileResult::TooLarge:
                // The limit is given in bytes: 4194304.
                text = CProgramContext::Translate("lgMsgGeneral_Track_Record_File_Too_Large", name,
                                                  std::to_string(CTrackRecords::kMaxFileSize));
                break;
            case CTrackRecords::FileResult::Damaged:
                text = CProgramContext::Translate("lgMsgGeneral_Track_Record_File_Damaged", name);
                break;
            case CTrackRecords::FileResult::NotWritten:
                text = CProgramContext::Translate("lgMsgGeneral_Track_Record_File_Not_Written", name,
                                                  outcome.detail);
                break;
        }
        Prompter().Tell(CProgramContext::Translate(titleKey), text);
    }
    QRV_CATCH("CTrackRecordsDialog::ReportFile()")
}

// Joins the translated label, the track's name and its length with three decimals: a track "Oval"
// of length 0.25 ends in ": Oval (0.250)". The buffer bounds the number, not the name.
std::string CTrackRecordsDialog::PrintTitle(const CTrack& track) {
    QRV_TRY {
        char length[512];
        std::snprintf(length, sizeof length, "%0.3lf", track.GetLength());
        return CProgramContext::Translate("lgLabel_Track_Records") + ": " + track.GetName() + " (" + length +
               ")";
    }
    QRV_CATCH("CTrackRecordsDialog::PrintTitle()")
}

// Prints the table as the list holds it, including unsaved edits. The track is needed for the
// title, so without it nothing is printed. A printer function that has been set takes precedence;
// otherwise the list prints itself, which needs the look.
void CTrackRecordsDialog::OnPrint() {
    QRV_TRY {
        CTrack* track = m_client != nullptr ? m_client->TrackFind(m_trackID) : nullptr;
        if (track == nullptr)
            return;
        const std::string title = PrintTitle(*track);
        if (m_printer) {
            m_printer(*m_list, title);
        } else if (CQRVInterface* look = GetInterface()) {
            m_list->Print(title, *look);
        }
    }
    QRV_CATCH("CTrackRecordsDialog::OnPrint()")
}

// Saves first, because the working copy goes with the dialog. Accepted is what the launcher's
// DoModal turns into kIDOK.
void CTrackRecordsDialog::OnOK() {
    QRV_TRY {
        m_records.SaveToTrack();
        done(Accepted);
    }
    QRV_CATCH("CTrackRecordsDialog::OnOK()")
}

// The prompter is optional: with none set, questions and messages go to the program's own message
// boxes, so callers always get a usable reference.
CLauncherPrompter& CTrackRecordsDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Works like Prompter: a chooser that has been set replaces the program's file dialog for both
// import and export.
CFileChooser& CTrackRecordsDialog::FileChooser() const {
    return m_fileChooser != nullptr ? *m_fileChooser : CFileDialogChooser::GetProgramChooser();
}

// Registers a function that makes a fresh launcher object for each request. The dialog itself is
// built later, in DoModal, when the client, look and track id are known.
void RegisterTrackRecordsDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kTrackRecords,
                         [] { return std::make_unique<CLaunchedTrackRecordsDialog>(); });
    }
    QRV_CATCH("RegisterTrackRecordsDialog()")
}
