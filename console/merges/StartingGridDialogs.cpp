/*
 * Lets the user edit one run's starting grid in a list, publish it, and set the grid layout of the
 * client's default run. The list draws its rows straight from a grid model it owns, so a change
 * goes to that model first and the view is then told to ask again. Commands from the task pane and
 * the context menu meet in one handler, which passes them to the list or opens a smaller dialog.
 * Edits stay local until the editor applies them: competitors first, then the run's header, footer
 * and extra column, then a synchronise of the client. Closing with the button or printing applies
 * them; cancelling or leaving for the wizard does not.
 */
#include "console/merges/StartingGridDialogs.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QIntValidator>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <set>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/MergePageTools.h"
#include "console/print/output/PrintLaunch.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseField.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

using mergepage::Tr;
using setupui::MakeLabel;
using setupui::Place;
using setupui::Units;

namespace {

// Selects the field set; the count and the lookup in FillHeaderFooterCombo must both use it, or
// the indexes would run over a different set.
constexpr int kCompetitorFields = 3;
constexpr DWORD kHeaderPicture = 12219;
// Names the resource that holds the task pictures, here :/PNG/12220.png. The picture numbers in
// the task table count within the image list made from it.
constexpr DWORD kTaskPictures = 12220;

// Lets callers ask a question without testing for null: a prompter that was set wins, otherwise
// the program's own message box answers. The reference is borrowed.
CLauncherPrompter& PrompterOr(CLauncherPrompter* prompter) {
    return prompter != nullptr ? *prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Gives "title - event - run", or an empty string when there is no client, the id lacks bit 30 or
// the run is not found. The id 0x40000005 is looked up, while 0x20000005 returns empty without a
// lookup. A run without an event leaves the middle part blank.
std::string RunCaption(CRMComm* client, DWORD runId, const char* titleKey) {
    CRun* run = client != nullptr && (runId & 0x40000000u) != 0 ? client->RunFind(runId) : nullptr;
    if (run == nullptr)
        return {};
    const std::string event = run->GetEvent() != nullptr ? run->GetEvent()->GetName() : std::string();
    std::string caption = CProgramContext::Translate(titleKey) + " - " + event + " - " + run->GetName();
    // The limit counts bytes, since the caption is a std::string: 600 bytes are cut to the first
    // 511.
    if (caption.size() > 511)
        caption.resize(511);
    return caption;
}

// One row of the task table. The group is an index from 0 to 2 into the array of ids that AddGroup
// returned, not such an id itself. The command comes back through the pane's Command signal and
// ends in OnCommand.
struct TaskItem {
    int group;
    const char* key;
    DWORD command;
    int picture;
};

}  // namespace

// ---- CStartingGridListCtrl -------------------------------------------------------------------

// The list's rows are asked of the grid model; nothing is copied.
class CStartingGridListCtrl::CModel : public QAbstractTableModel {
public:
    // Keeps a reference to the list's own grid, so a changed grid is visible as soon as the view
    // asks again. The view only asks after Reset or dataChanged, which is why every change of the
    // grid has to be followed by one of them.
    CModel(CStartingGridModel& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid) {}
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a row of the table, and rows have no children. Returning the count
        // there as well would let a tree view nest the whole grid under each row.
        return parent.isValid() ? 0 : m_grid.GetRowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : CStartingGridModel::kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // The edit role gets the same text as the display role, so the in-place editor opens on
        // the current comment and not on an empty field.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ToQString(m_grid.GetText(index.row(), index.column()));
        // The comment and the place, which the operator changes, stand out in blue.
        if (role == Qt::ForegroundRole)
            return index.column() <= CStartingGridModel::kColumnPlace ? QColor(0, 0, 255) : QColor(0, 0, 0);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The keys follow the model's column numbers, with the comment first although it is shown
        // last. Moving a header section changes only its visual place; the section passed in here
        // stays the logical one.
        static const char* const kKeys[] = {"lgHeader_Comment", "lgHeader_Start_Pos", "lgHeader_No",
                                            "lgHeader_Name", "lgHeader_Class"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= CStartingGridModel::kColumnCount)
            return {};
        return Tr(kKeys[section]);
    }
    // Only the comment cell of a row that is not an empty place can be edited. The view checks
    // this flag before it opens an editor, whether the edit key or EditComment asked for it.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == CStartingGridModel::kColumnComment && !m_grid.IsEmptyRow(index.row()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    // Writes the row's comment whatever the column of the index, and relies on flags() to offer
    // only the comment cell for editing. When the grid refuses the text the result is false and no
    // change is announced.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !m_grid.SetComment(index.row(), FromQString(value.toString())))
            return false;
        emit dataChanged(index, index);
        return true;
    }
    // Used when rows have moved, appeared or gone. A model reset makes the view drop its selection
    // and current cell, so callers go through Refresh, which puts the selected row back.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    CStartingGridModel& m_grid;
};

CStartingGridListCtrl::CStartingGridListCtrl(QWidget* parent) : CQRVListCtrl(parent) {
    m_model = new CModel(m_grid, this);
    // The model has to be attached before the widths and the section move below, because until
    // then the header has no columns to act on.
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view itself starts an edit only on the platform's edit key, so a double click does not
    // open one. The menu command calls edit() directly and does not depend on this setting.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The list is both ends of a drag, since rows are only reordered within it; OnDragOver and
    // OnDrop turn other sources away.
    m_dragSource = true;
    m_dropTarget = true;
    // Pixel widths by model column, not by visual place: the first 100 belongs to the comment,
    // which ends up on the right.
    static const int kWidths[] = {100, 60, 60, 100, 90};
    for (int column = 0; column < CStartingGridModel::kColumnCount; ++column)
        setColumnWidth(column, kWidths[column]);
    // The comment is shown last.
    header()->moveSection(CStartingGridModel::kColumnComment, CStartingGridModel::kColumnCount - 1);
}

CStartingGridListCtrl::~CStartingGridListCtrl() = default;

// Uses the client and run id as they are at the time of the call, so SetRMComm and SetRunID must
// come first. The refresh after loading is needed because the view is not told of new rows
// otherwise.
int CStartingGridListCtrl::FillCompetitorList() {
    QRV_TRY {
        m_grid.Initialize(m_client, m_runId);
        m_grid.Load();
        Refresh();
        return m_grid.GetRowCount();
    }
    QRV_CATCH("CStartingGridListCtrl::FillCompetitorList()")
}

// Keeps the selection by row number, not by competitor. If row 4 was selected and its competitor
// moved to row 7, row 4 is selected afterwards, so callers that move a row select the target
// themselves. With 10 rows and row 9 selected, removing one leaves 9 rows; SelectRow(9) is then
// out of range and nothing stays selected.
void CStartingGridListCtrl::Refresh() {
    const int selected = GetSelectedRow();
    m_model->Reset();
    SelectRow(selected);
}

// Returns -1 when nothing is selected. Several callers hand that value straight to the grid and
// rely on it to refuse the row.
int CStartingGridListCtrl::GetSelectedRow() const {
    const QModelIndexList rows =
        selectionModel() != nullptr ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Rows outside the grid are ignored, so a stale number or -1 is harmless here. The bound comes
// from the grid, which means the model must already have been reset after a change in the number
// of rows.
void CStartingGridListCtrl::SelectRow(int row) {
    if (row < 0 || row >= m_grid.GetRowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Both are needed: GetSelectedRow reads the selection, while the keyboard and the edit key
    // work from the current cell.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setCurrentIndex(index);
}

// The count goes to the grid unchanged: -1 from the invert command, the typed number from the
// invert-top dialog. Only the local grid changes; nothing is sent until the editor applies.
void CStartingGridListCtrl::InvertStartingGrid(int count) {
    QRV_TRY {
        m_grid.Invert(count);
        Refresh();
    }
    QRV_CATCH("CStartingGridListCtrl::InvertStartingGrid()")
}

// Returns 0 when the row moved and -1 when the grid refused it. The explicit selection has to
// follow Refresh, which would otherwise leave the old row number selected: with 20 rows, sending
// row 3 back ends with row 19 selected.
int CStartingGridListCtrl::SendToBack() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (!m_grid.SendToBack(row))
            return -1;
        Refresh();
        SelectRow(m_grid.GetRowCount() - 1);
        return 0;
    }
    QRV_CATCH("CStartingGridListCtrl::SendToBack()")
}

// Returns -1 when the grid refuses the row, and then the view is left untouched. After a success
// the same row number stays selected, whatever now stands there.
int CStartingGridListCtrl::InsertEmptyRow() {
    QRV_TRY {
        if (!m_grid.InsertEmptyRow(GetSelectedRow()))
            return -1;
        Refresh();
        return 0;
    }
    QRV_CATCH("CStartingGridListCtrl::InsertEmptyRow()")
}

// The view is reset only if the grid really removed a place, so a refused row keeps the selection
// and scroll position as they were.
void CStartingGridListCtrl::DeleteEmptyRow() {
    QRV_TRY {
        if (m_grid.DeleteEmptyRow(GetSelectedRow()))
            Refresh();
    }
    QRV_CATCH("CStartingGridListCtrl::DeleteEmptyRow()")
}

// The question is asked only when a row is selected. The row number is taken before the question
// and used after it; any answer but yes leaves the grid as it was.
void CStartingGridListCtrl::DeleteCompetitor() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (row < 0)
            return;
        if (!PrompterOr(m_prompter)
                 .AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Competitor_Remove"),
                           CProgramContext::Translate("lgMsgGeneral_Remove_the_selected_competitors"), false))
            return;
        if (m_grid.RemoveCompetitor(row))
            Refresh();
    }
    QRV_CATCH("CStartingGridListCtrl::DeleteCompetitor()")
}

// Only opens the in-place editor. The typed text comes back through the model's setData, which
// stores it and announces the change.
void CStartingGridListCtrl::EditComment() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (m_grid.IsEmptyRow(row))
            return;
        edit(m_model->index(row, CStartingGridModel::kColumnComment));
    }
    QRV_CATCH("CStartingGridListCtrl::EditComment()")
}

// Sets a comment from code, without an editor. It announces just the one row, and not a reset,
// because the number and order of rows are the same and the selection can stay.
void CStartingGridListCtrl::SetComment(int row, const std::string& text) {
    QRV_TRY {
        if (m_grid.SetComment(row, text))
            emit m_model->dataChanged(m_model->index(row, 0),
                                      m_model->index(row, CStartingGridModel::kColumnCount - 1));
    }
    QRV_CATCH("CStartingGridListCtrl::SetComment()")
}

// Runs as the first step of ApplyStartingGrid. Until then the edits made in the list exist only in
// the grid model.
void CStartingGridListCtrl::SynchronizeCompetitors() {
    QRV_TRY {
        m_grid.Synchronize();
    }
    QRV_CATCH("CStartingGridListCtrl::SynchronizeCompetitors()")
}

// Refused rows return before any drag state is set. The dragged row is remembered in m_dragRow
// because the selection is cleared here and could not tell OnDrop where the drag began.
BOOL CStartingGridListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        CQRVListCtrl::OnStartDrag(item);
        if (!m_grid.CanDrag(item))
            return false;
        m_dragRow = item;
        m_dragText = ToQString(m_grid.GetDragLabel(item));
        clearSelection();
        return true;
    }
    QRV_CATCH("CStartingGridListCtrl::OnStartDrag()")
}

// Only drags that started in this list are accepted. The screen point is turned into viewport
// coordinates, given a fixed x, and turned back, because the base class expects a screen point: a
// local (250, 37) is tested as (10, 37), so only the height decides the row.
BOOL CStartingGridListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        if (source != this)
            return false;
        // Any point on a row's line hits that row.
        QPoint point = viewport()->mapFromGlobal(screenPoint);
        point.setX(10);
        return CQRVListCtrl::OnDragOver(source, viewport()->mapToGlobal(point));
    }
    QRV_CATCH("CStartingGridListCtrl::OnDragOver()")
}

// The drop row is read before the base class ends the drag. The dragged row is reset to -1 whether
// or not the move worked, so a later drop cannot reuse it.
void CStartingGridListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        const int target = GetDropItem();
        if (source == this && target >= 0 && m_grid.Move(m_dragRow, target)) {
            // The order matters: the selection was cleared when the drag began, so Refresh has
            // none to restore, and the target row can only be selected after the reset. Dragging
            // row 7 onto row 2 ends with row 2 selected.
            Refresh();
            SelectRow(target);
        }
        m_dragRow = -1;
        CQRVListCtrl::OnDrop(source);
    }
    QRV_CATCH("CStartingGridListCtrl::OnDrop()")
}

// ---- CStartingGridDialog -----------------------------------------------------------------------

CStartingGridDialog::CStartingGridDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // Only builds and wires the controls; client, run and look are not known yet, so data waits
    // for OnInitDialog. The Close button leads to OnOK and therefore saves, while the window's own
    // close and Escape go through reject() and do not. The fill timer is single-shot and is
    // started later.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Starting_Grid_Editor"));
        dialogform::SHeaderBandLook band;
        band.band = Units(0, 0, 487, 40);
        band.rule = Units(0, 40, 500, 1);
        band.ruleShadow = QFrame::Sunken;
        dialogform::PlaceHeaderBand(this, band);
        auto* title = MakeLabel(this, 12295, "lgLabel_Starting_Grid_Editor", Units(10, 10, 191, 8));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        MakeLabel(this, 12296, "lgLabel_Starting_Grid_Editor_Special", Units(15, 20, 226, 8));
        m_picture = Place(new CQRVStatic(this), 12294, Units(325, 1, 98, 38));
        m_startPositions = Place(new CQRVStatic(QStringLiteral("lgLabel_Start_Positions"), this), 12298,
                                 Units(140, 50, 285, 8));
        m_startPositions->setFont(bold);
        m_list = Place(new CStartingGridListCtrl(this), 12293, Units(140, 60, 290, 205));
        auto* note = MakeLabel(this, 0, "lgLabel_Startinggrid_Note", Units(140, 270, 290, 18));
        note->setWordWrap(true);
        m_other = Place(new CQRVGroupCtrl(this), 0, Units(10, 290, 420, 70));
        MakeLabel(this, 12307, "lgLabel_Starting_Grid_Header_Note:", Units(25, 308, 193, 8));
        m_header = Place(new CQRVComboBox(this), 12305, Units(230, 305, 190, 14));
        m_header->setEditable(true);
        MakeLabel(this, 0, "lgLabel_Starting_Grid_Footer_Note:", Units(25, 325, 195, 8));
        m_footer = Place(new CQRVComboBox(this), 12306, Units(230, 322, 190, 14));
        m_footer->setEditable(true);
        MakeLabel(this, 0, "lgLabel_Starting_Grid_Add_Data:", Units(25, 342, 199, 8));
        m_addData = Place(new CQRVComboBox(this), 12308, Units(230, 339, 190, 14));
        auto* bottom = Place(new QFrame(this), 0, Units(0, 369, 514, 1));
        bottom->setFrameShape(QFrame::HLine);
        bottom->setFrameShadow(QFrame::Sunken);
        m_close = setupui::MakeButton(this, 1, "lgButton_Close", Units(370, 374, 60, 14));
        m_close->setDefault(true);
        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QStringLiteral("1000"));
        m_fillTimer = new QTimer(this);
        m_fillTimer->setSingleShot(true);
        const QRect all = Units(0, 0, 440, 392);
        setFixedSize(all.width(), all.height());
        connect(m_close, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_fillTimer, &QTimer::timeout, this, [this] { OnTimer(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_list, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ShowContextMenu(m_list->viewport()->mapToGlobal(at)); });
        m_taskImages.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kTaskPictures)), RGB(255, 0, 255));
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CStartingGridDialog::CStartingGridDialog()")
}

CStartingGridDialog::~CStartingGridDialog() = default;

// Must be called before the dialog opens, since OnInitDialog already uses the client and the look.
// The pointers are borrowed. Without a launcher, printing still applies the edits but opens no
// print window.
void CStartingGridDialog::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* dialogs) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_dialogs = dialogs;
    }
    QRV_CATCH("CStartingGridDialog::Initialize()")
}

// The list asks its own question in DeleteCompetitor, so it needs the prompter too. Setting only
// the dialog's would send that question to the program's message box.
void CStartingGridDialog::SetPrompter(CLauncherPrompter* prompter) {
    m_prompter = prompter;
    m_list->SetPrompter(prompter);
}

// Fits the task pane into the space left of the list, from the top of the heading to the list's
// lower edge, and fills it from the table. The list only gets its client and run here and stays
// disabled; the timer loads it later, from the event loop. The window title is replaced only when
// RunCaption finds the run, otherwise the general one stays.
BOOL CStartingGridDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        const QRect list = m_list->geometry();
        const QRect label = m_startPositions->geometry();
        m_tasks->setGeometry(QRect(QPoint(10, label.top()), QPoint(label.left() - 10, list.bottom())));
        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetGroupImageList(&m_taskImages);
        static const char* const kGroups[] = {"lgLabel_Position_Tasks", "lgLabel_Publish_Tasks",
                                              "lgLabel_Other_Tasks"};
        static const TaskItem kItems[] = {
            {0, "lgButton_InvertGrid", kInvertGrid, 1},
            {0, "lgButton_Invert_Top", kInvertTop, 2},
            {0, "lgMenu_Insert_Empty_Place", kInsertEmpty, 6},
            {0, "lgMenu_Delete_Empty_Place", kDeleteEmpty, 7},
            {1, "lgButton_Grid_Layout", kGridLayout, 0},
            {1, "lgButton_Print", kPrint, 3},
            {1, "lgButton_Print_Numbers", kPrintNumbers, 3},
            {1, "lgLabel_Print_List", kPrintList, 3},
            {1, "lgButton_Export", kExport, 4},
            {2, "lgTitle_Starting_Grid_Wizard", kWizard, 0},
        };
        int groups[3];
        for (int group = 0; group < 3; ++group)
            groups[group] = m_tasks->AddGroup(Tr(kGroups[group]));
        for (const TaskItem& item : kItems)
            m_tasks->AddItem(groups[item.group], Tr(item.key), item.command, item.picture, 0, 1);

        m_list->SetRMComm(m_client);
        m_list->SetRunID(m_runId);
        m_list->setEnabled(false);
        m_fillTimer->start(kFillTimerMs);
        if (look != nullptr)
            m_list->SetHeaderColor(look->GetHeaderColor());
        m_picture->SetPNG(kHeaderPicture);
        m_other->Initialize(look, Tr("lgLabel_Other"));
        FillHeaderFooterCombo();
        const std::string caption = RunCaption(m_client, m_runId, "lgTitle_Starting_Grid_Editor");
        if (!caption.empty())
            setWindowTitle(ToQString(caption));
        return 1;
    }
    QRV_CATCH("CStartingGridDialog::OnInitDialog()")
}

// The second half of OnInitDialog. The list is enabled together with its first load, after the
// client and run id have been set.
void CStartingGridDialog::OnTimer() {
    QRV_TRY {
        m_fillTimer->stop();
        m_list->setEnabled(true);
        m_list->FillCompetitorList();
    }
    QRV_CATCH("CStartingGridDialog::OnTimer()")
}

// Offers the header and footer texts of all runs as suggestions, then shows those of this run. The
// boxes are cleared before the client is tested, so without a client they are simply empty.
void CStartingGridDialog::FillHeaderFooterCombo() {
    QRV_TRY {
        CQRVInterface* look = GetInterface();
        m_header->Initialize(look);
        m_footer->Initialize(look);
        m_addData->Initialize(look);
        m_header->clear();
        m_footer->clear();
        m_addData->clear();
        if (m_client == nullptr)
            return;
        std::set<std::string> headers;
        std::set<std::string> footers;
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext()) {
            // RunGetNext takes no position, so the client keeps the place of the walk. Starting
            // another walk over the runs inside this loop would disturb it.
            const std::string header = run->GetParameterString("StartingGridHeader");
            const std::string footer = run->GetParameterString("StartingGridFooter");
            // Empty texts are left out so that no blank suggestion appears. The set drops
            // duplicates and sorts: runs with "Heat", "Final" and "Heat" give Final, Heat.
            if (!header.empty())
                headers.insert(header);
            if (!footer.empty())
                footers.insert(footer);
        }
        for (const std::string& text : headers)
            m_header->addItem(ToQString(text));
        for (const std::string& text : footers)
            m_footer->addItem(ToQString(text));
        CRun* run = m_client->RunFind(m_runId);
        m_header->setCurrentIndex(-1);
        m_footer->setCurrentIndex(-1);
        if (run != nullptr) {
            // The text goes into the edit part directly, so it does not have to match an entry.
            // This must come after the index is set to -1, which would clear it.
            m_header->setEditText(ToQString(run->GetParameterString("StartingGridHeader")));
            m_footer->setEditText(ToQString(run->GetParameterString("StartingGridFooter")));
        }
        m_addData->addItem(Tr("lgCombo_None"), kDataNone);
        const int fields = m_client->FieldGetCount(kCompetitorFields);
        for (int i = 0; i < fields - 1; ++i) {
            CBaseField* field = m_client->FieldGetHead(kCompetitorFields, i);
            // The field's index is kept as item data because the position in the box differs: the
            // entry for none comes first, so field 0 stands at position 1. A field that is not
            // found still gets an entry, with a blank name, so its stored number can be matched.
            m_addData->addItem(field != nullptr ? ToQString(field->GetName()) : QString(), i);
        }
        m_addData->addItem(Tr("lgHeader_Class"), kDataClass);
        m_addData->setCurrentIndex(-1);
        if (run != nullptr) {
            // Going through DWORD keeps the low 32 bits before the sign is read, so a stored
            // 4294967295 and a stored -1 both become -1.
            const int data = static_cast<int>(static_cast<DWORD>(run->GetParameterValue("StartingGridData")));
            // A number that matches no entry gives index -1 and an empty box. If it is left so,
            // ApplyStartingGrid stores kDataNone.
            m_addData->setCurrentIndex(m_addData->findData(data));
        }
    }
    QRV_CATCH("CStartingGridDialog::FillHeaderFooterCombo()")
}

// Sends the competitors first, then writes the header, footer and extra column to a modifiable
// copy of the run and synchronises the client. The run is looked up by id each time, so one that
// has gone ends the method early, after the competitors were handled.
void CStartingGridDialog::ApplyStartingGrid() {
    QRV_TRY {
        m_list->SynchronizeCompetitors();
        CRun* run = m_client != nullptr ? m_client->RunFind(m_runId) : nullptr;
        CModifyRun* copy = run != nullptr ? m_client->RunGetModify(run) : nullptr;
        if (copy == nullptr)
            return;
        copy->SetParameterString("StartingGridHeader", FromQString(m_header->currentText()));
        copy->SetParameterString("StartingGridFooter", FromQString(m_footer->currentText()));
        const int data = m_addData->currentIndex() >= 0 ? m_addData->currentData().toInt() : kDataNone;
        copy->SetParameterValue64("StartingGridData", static_cast<INT64>(data));
        m_client->Synchronize();
    }
    QRV_CATCH("CStartingGridDialog::ApplyStartingGrid()")
}

// Applies first because the print request carries only the run's id and the template: what is
// printed comes from the run, not from this window.
void CStartingGridDialog::OnPrint(const char* templateName) {
    QRV_TRY {
        ApplyStartingGrid();
        if (m_dialogs != nullptr)
            printlaunch::Print(*m_dialogs, CParameters("UniqueID", m_runId), templateName);
    }
    QRV_CATCH("CStartingGridDialog::OnPrint()")
}

// An empty path leaves the choice of file to ExportToFile, and the filter index is then not used;
// a given path goes to ExportChosen with it. Unlike printing, this works from the list and applies
// nothing first. The run is needed for the title, so a missing run exports nothing.
void CStartingGridDialog::OnExport(const std::string& path, int filterIndex) {
    QRV_TRY {
        CRun* run = m_client != nullptr ? m_client->RunFind(m_runId) : nullptr;
        if (run == nullptr)
            return;
        const std::string title =
            CProgramContext::Translate("lgLabel_Save_Starting_Grid_For", run->GetName());
        if (path.empty())
            m_list->ExportToFile(title, "");
        else
            m_list->ExportChosen(title, path, filterIndex);
    }
    QRV_CATCH("CStartingGridDialog::OnExport()")
}

// The single handler for the task pane and the context menu, so a command does the same from both.
// Unknown commands are ignored.
void CStartingGridDialog::OnCommand(DWORD command) {
    QRV_TRY {
        switch (command) {
            case kInvertGrid:
                m_list->InvertStartingGrid(-1);
                break;
            case kInvertTop: {
                // The count is read only after the dialog was accepted; cancelling leaves the grid
                // as it is.
                CInvertDialog dialog(nullptr);
                dialog.Initialize(GetInterface(), m_client);
                if (dialog.exec() == QDialog::Accepted)
                    m_list->InvertStartingGrid(dialog.GetCount());
                break;
            }
            case kGridLayout: {
                // This dialog edits the client's default run, not the run shown here, so the list
                // needs no refresh afterwards.
                CStartingGridLayoutDialog dialog(nullptr);
                dialog.Initialize(m_client, GetInterface());
                dialog.exec();
                break;
            }
            case kPrint:
                // The three print commands differ only in the template; each applies the edits
                // first.
                OnPrint("StartingGrid.PMT");
                break;
            case kPrintNumbers:
                OnPrint("StartingGridReduced.PMT");
                break;
            case kPrintList:
                OnPrint("StartingGridList.PMT");
                break;
            case kExport:
                OnExport();
                break;
            case kSendToBack:
                m_list->SendToBack();
                break;
            case kInsertEmpty:
                m_list->InsertEmptyRow();
                break;
            case kDeleteEmpty:
                m_list->DeleteEmptyRow();
                break;
            case kEditComment:
                m_list->EditComment();
                break;
            case kDeleteCompetitor:
                m_list->DeleteCompetitor();
                break;
            case kUseWizard:
            case kWizard:
                // The flag is set before the dialog ends so that whoever opened it can tell this
                // exit from a plain cancel. ApplyStartingGrid is not run on this way out.
                m_useWizard = 1;
                QDialog::reject();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CStartingGridDialog::OnCommand()")
}

// Expects a screen point, as the caller has already mapped it from the list's viewport. Without a
// selected row there is no menu, since its commands act on the selection. A dismissed menu returns
// 0 and does nothing.
void CStartingGridDialog::ShowContextMenu(QPoint screenPoint) {
    QRV_TRY {
        if (m_list->GetSelectedRow() < 0)
            return;
        CQRVMenu menu;
        menu.CreatePopupMenu();
        menu.AppendItem(Tr("lgMenu_Send_To_Back"), MF_STRING, kSendToBack);
        menu.AppendItem(QString(), MF_SEPARATOR, 0);
        menu.AppendItem(Tr("lgMenu_Insert_Empty_Place"), MF_STRING, kInsertEmpty);
        menu.AppendItem(Tr("lgMenu_Delete_Empty_Place"), MF_STRING, kDeleteEmpty);
        menu.AppendItem(QString(), MF_SEPARATOR, 0);
        menu.AppendItem(Tr("lgMenu_Delete_Selected_Competitor"), MF_STRING, kDeleteCompetitor);
        menu.AppendItem(QString(), MF_SEPARATOR, 0);
        menu.AppendItem(Tr("lgMenu_Edit_Comment"), MF_STRING, kEditComment);
        const DWORD command = menu.TrackPopupMenu(screenPoint);
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CStartingGridDialog::ShowContextMenu()")
}

// If the texts are not confirmed, the dialog stays open and nothing is applied. The base accept()
// is named explicitly because this class's own accept() calls OnOK, and an unqualified call would
// recurse without end.
void CStartingGridDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        ApplyStartingGrid();
        QDialog::accept();
    }
    QRV_CATCH("CStartingGridDialog::OnOK()")
}

// Ends without applying. The base version is named for the same reason as in OnOK: this class's
// reject() leads back here.
void CStartingGridDialog::OnCancel() {
    QDialog::reject();
}

// Any generic accept of the dialog takes the saving path, so it cannot close as accepted without
// the confirmation and the apply.
void CStartingGridDialog::accept() {
    OnOK();
}

// Escape and the window's close button arrive here and leave the local edits unsent.
void CStartingGridDialog::reject() {
    OnCancel();
}

// ---- CInvertDialog -----------------------------------------------------------------------------

CInvertDialog::CInvertDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The edit box holds the number and the narrow spin box beside it serves only for its arrows,
    // hence its transparent text. Each follows the other, but only the edit box is read on OK.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Invert"));
        m_group = Place(new CQRVGroupCtrl(this), 12303, Units(7, 5, 140, 50));
        MakeLabel(this, 0, "lgLabel_Invert_Top:", Units(15, 33, 85, 8));
        m_edit = Place(new QLineEdit(this), 12302, Units(105, 30, 30, 14));
        m_edit->setValidator(new QIntValidator(0, 999, m_edit));
        m_spin = Place(new QSpinBox(this), 12304, Units(135, 30, 10, 14));
        m_spin->setRange(1, 999);
        m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        m_spin->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
        m_ok = setupui::MakeButton(this, 1, "lgButton_OK", Units(23, 60, 60, 14));
        m_ok->setDefault(true);
        m_cancel = setupui::MakeButton(this, 2, "lgButton_Cancel", Units(88, 60, 60, 14));
        const QRect all = Units(0, 0, 155, 80);
        setFixedSize(all.width(), all.height());
        // The spin control sets the edit's number, as a buddy does.
        connect(m_spin, &QSpinBox::valueChanged, this,
                [this](int value) { m_edit->setText(QString::number(value)); });
        connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Without the blocker the spin box would write its value back while the user types.
            // Clearing the edit gives 0, which the spin box raises to its minimum of 1, and a "1"
            // would appear in the box just emptied.
            const QSignalBlocker block(m_spin);
            m_spin->setValue(text.toInt());
        });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    }
    QRV_CATCH("CInvertDialog::CInvertDialog()")
}

CInvertDialog::~CInvertDialog() = default;

void CInvertDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

// Starts from the count used last, or 6 when none is stored or there is no profile. The spin box
// is set with its signals blocked so that the edit keeps the stored text: with "0" stored, the
// edit shows 0 while the spin box rests at 1.
BOOL CInvertDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_group->Initialize(GetInterface(), Tr("lgLabel_General"));
        CProfile* profile = CProfile::GetProgramProfile();
        const std::string count = profile != nullptr ? profile->GetProfileString(kSection, kKey, "6") : "6";
        m_edit->setText(ToQString(count));
        const QSignalBlocker block(m_spin);
        m_spin->setValue(std::atoi(count.c_str()));
        return 1;
    }
    QRV_CATCH("CInvertDialog::OnInitDialog()")
}

// The text is parsed with atoi, so an empty box counts as 0. The text itself is stored as typed
// and becomes the next start value; cancelling stores nothing.
void CInvertDialog::OnOK() {
    QRV_TRY {
        const std::string text = FromQString(m_edit->text());
        m_count = std::atoi(text.c_str());
        if (CProfile* profile = CProfile::GetProgramProfile(); profile != nullptr && m_count != -1)
            profile->WriteProfileString(kSection, kKey, text);
        QDialog::accept();
    }
    QRV_CATCH("CInvertDialog::OnOK()")
}

// ---- CStartingGridLayoutDialog -----------------------------------------------------------------

CStartingGridLayoutDialog::CStartingGridLayoutDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // Builds the controls only; the buttons' state and the boxes' entries depend on the client and
    // the look and come in OnInitDialog.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgLabel_StartingGrid"));
        Place(new QLabel(QStringLiteral("lgLabel_Ordering"), this), 0, Units(10, 10, 135, 8));
        auto* ordering = Place(new QFrame(this), 0, Units(10, 20, 135, 80));
        ordering->setFrameShape(QFrame::StyledPanel);
        auto* pole = Place(new QFrame(this), 0, Units(156, 20, 135, 80));
        pole->setFrameShape(QFrame::StyledPanel);
        Place(new QLabel(QStringLiteral("lgLabel_PolePosition"), this), 0, Units(156, 10, 135, 8));
        auto* layout = Place(new QFrame(this), 0, Units(10, 115, 280, 75));
        layout->setFrameShape(QFrame::StyledPanel);
        Place(new QLabel(QStringLiteral("lgLabel_GridLayout"), this), 0, Units(10, 105, 280, 8));
        MakeLabel(this, 0, "lgLabel_Ascend", Units(25, 25, 40, 8));
        m_ascending = Place(new CQRVButton(this), 10040, Units(25, 35, 45, 35));
        MakeLabel(this, 0, "lgLabel_Descend", Units(85, 25, 39, 8))->setAlignment(Qt::AlignRight);
        m_descending = Place(new CQRVButton(this), 10041, Units(79, 35, 45, 35));
        MakeLabel(this, 0, "lgLabel_Left", Units(165, 25, 40, 8));
        m_poleLeft = Place(new CQRVButton(this), 10050, Units(165, 35, 45, 35));
        MakeLabel(this, 0, "lgLabel_Right", Units(224, 25, 39, 8))->setAlignment(Qt::AlignRight);
        m_poleRight = Place(new CQRVButton(this), 10053, Units(220, 35, 45, 35));
        MakeLabel(this, 0, "lgLabel_OddRows:", Units(20, 126, 70, 8));
        m_oddRows = Place(new CQRVComboBox(this), 10051, Units(95, 125, 125, 14));
        MakeLabel(this, 0, "lgLabel_EvenRows:", Units(20, 147, 70, 8));
        m_evenRows = Place(new CQRVComboBox(this), 10042, Units(95, 145, 125, 14));
        MakeLabel(this, 0, "lgLabel_Start_Positions:", Units(20, 173, 71, 8));
        m_numbering = Place(new CQRVComboBox(this), 10043, Units(95, 170, 125, 14));
        auto* rule = Place(new QFrame(this), 0, Units(0, 195, 320, 1));
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        auto* ok = setupui::MakeButton(this, 1, "lgButton_OK", Units(165, 200, 60, 14));
        ok->setDefault(true);
        auto* cancel = setupui::MakeButton(this, 2, "lgButton_Cancel", Units(230, 200, 60, 14));
        const QRect all = Units(0, 0, 300, 220);
        setFixedSize(all.width(), all.height());
        // Two pairs that behave like option buttons.
        auto pair = [this](CQRVButton* pressed, CQRVButton* released) {
            // Called once in each direction for both pairs, so a click checks the button itself
            // and releases its partner. Clicking the button that is already checked leaves it
            // checked, which keeps exactly one of the two down.
            connect(pressed, &QPushButton::clicked, this, [pressed, released] {
                pressed->SetCheck(true);
                released->SetCheck(false);
            });
        };
        pair(m_ascending, m_descending);
        pair(m_descending, m_ascending);
        pair(m_poleLeft, m_poleRight);
        pair(m_poleRight, m_poleLeft);
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    }
    QRV_CATCH("CStartingGridLayoutDialog::CStartingGridLayoutDialog()")
}

CStartingGridLayoutDialog::~CStartingGridLayoutDialog() = default;

void CStartingGridLayoutDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

// Shows the default run's grid settings, passing null to ReadGrid when there is no client. The row
// values are also kept in m_shownEven and m_shownOdd, as read, because ApplySettings hands them on
// beside the boxes' positions.
BOOL CStartingGridLayoutDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        for (CQRVComboBox* combo : {m_oddRows, m_evenRows, m_numbering}) {
            // Clearing before filling keeps the entries from doubling if the dialog is opened
            // again.
            combo->Initialize(look);
            combo->clear();
        }
        for (int i = 0; i < DefaultRunSettings::kMaxRows; ++i) {
            // Position i stands for i + 1 competitors: position 0 reads 1 with the singular word,
            // position 1 reads 2 with the plural. Both boxes get the same entries in the same
            // order.
            const QString text = QString::number(i + 1) + QLatin1Char(' ') +
                                 Tr(i == 0 ? "lgLabel_Competitor" : "lgLabel_Competitors");
            m_oddRows->addItem(text);
            m_evenRows->addItem(text);
        }
        m_numbering->addItem(Tr("lgLabel_Numeric"));
        m_numbering->addItem(Tr("lgLabel_AlphaNumeric"));
        const DefaultRunSettings::Grid grid =
            DefaultRunSettings::ReadGrid(m_client != nullptr ? m_client->GetDefaultRun() : nullptr);
        m_shownEven = grid.evenRows;
        m_shownOdd = grid.oddRows;
        m_ascending->SetCheck(grid.ascending != 0);
        m_descending->SetCheck(grid.ascending == 0);
        m_poleLeft->SetCheck(grid.poleLeft != 0);
        m_poleRight->SetCheck(grid.poleLeft == 0);
        m_evenRows->setCurrentIndex(DefaultRunSettings::RowIndex(grid.evenRows));
        m_oddRows->setCurrentIndex(DefaultRunSettings::RowIndex(grid.oddRows));
        m_numbering->setCurrentIndex(DefaultRunSettings::AlphaNumericIndex(grid.alphaNumeric));
        if (look != nullptr) {
            look->SetButtonStyle(*m_ascending, 10010, 0);
            look->SetButtonStyle(*m_descending, 10012, 0);
            look->SetButtonStyle(*m_poleLeft, 10013, 0);
            look->SetButtonStyle(*m_poleRight, 10014, 0);
        }
        for (CQRVButton* button : {m_ascending, m_descending, m_poleLeft, m_poleRight})
            button->DrawTransparent(false);
        return 1;
    }
    QRV_CATCH("CStartingGridLayoutDialog::OnInitDialog()")
}

// Collects the controls into the copy but does not send it; OnOK synchronises afterwards. Reading
// one button of each pair is enough, as the other is its opposite. ApplyGrid receives both the row
// values read at opening and the positions chosen now.
void CStartingGridLayoutDialog::ApplySettings(CModifyRun& copy) {
    QRV_TRY {
        DefaultRunSettings::Grid grid;
        grid.ascending = m_ascending->GetCheck() ? 1 : 0;
        grid.poleLeft = m_poleLeft->GetCheck() ? 1 : 0;
        grid.evenRows = m_shownEven;
        grid.oddRows = m_shownOdd;
        DefaultRunSettings::ApplyGrid(copy, grid, m_evenRows->currentIndex(), m_oddRows->currentIndex(),
                                      m_numbering->currentIndex());
    }
    QRV_CATCH("CStartingGridLayoutDialog::ApplySettings()")
}

// Changes the default run through a modifiable copy. Without a client, a default run or a copy,
// the dialog still closes as accepted and nothing is written.
void CStartingGridLayoutDialog::OnOK() {
    QRV_TRY {
        CRun* defaults = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        CModifyRun* copy = defaults != nullptr ? m_client->RunGetModify(defaults) : nullptr;
        if (copy != nullptr) {
            // The copy must be filled before the synchronise, which is what passes the change on.
            ApplySettings(*copy);
            m_client->Synchronize();
        }
        QDialog::accept();
    }
    QRV_CATCH("CStartingGridLayoutDialog::OnOK()")
}
