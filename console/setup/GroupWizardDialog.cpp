/*
 * Takes the operator through four wizard pages that all write into one shared CGroupItem. The
 * pages' constructors only make widgets; Initialize then lends each page the item, and
 * OnInitDialog fills the controls. Going forward matters for the data: the name reaches the item
 * in the first page's OnNext, competitors and runs are changed in the item at once, and showing
 * the finish page sends the group. Both list models read the item through callbacks but hold their
 * own row count, so a change in the number of rows must be followed by Reload. The launcher's
 * entry at the end sets the parent event before running the wizard and reads the restart choice
 * from the item afterwards.
 */
#include "console/setup/GroupWizardDialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTimeEdit>

#include <memory>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "console/setup/RunDialog.h"
#include "console/setup/RunSchedule.h"
#include "console/setup/RunSettingsModel.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/SetupWidgets.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using namespace setupui;

namespace {

// A run's date is a single count of seconds, and its remainder by this value is the time of day.
constexpr DWORD kSecondsPerDay = 86400;

using dialogform::Tr;

// Header clicks are switched off and the model is set without a sorting proxy, so a view row is
// also the index into the item's list; the remove and run handlers depend on that. The view gets
// its selection model in setModel, so code that connects to the selection model has to run after
// this function.
CQRVListCtrl* MakeList(QWidget* parent, int id, const QRect& units, CItemListModel* model,
                       const std::vector<int>& widths) {
    auto* list = Place(new CQRVListCtrl(parent), id, units);
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsClickable(false);
    for (size_t column = 0; column < widths.size(); ++column)
        list->setColumnWidth(static_cast<int>(column), widths[column]);
    return list;
}

// Qt gives no order for selectedRows, which can follow the order of clicking. Sorting makes the
// result follow the list from top to bottom: rows clicked as 4, 1, 3 come back as 1, 3, 4. The
// result holds plain numbers, valid only until rows are added or removed.
std::vector<int> SelectedRows(const QAbstractItemView* list) {
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The run settings dialog on a prepared run, in place: true when left with OK.
bool RunAdvancedDialog(CRMComm* client, CQRVInterface* look, CModifyRun& run, const std::string& groupName,
                       QWidget* parent) {
    // The dialog is given the run's address and no copy, so the run has to stay in the item until
    // exec returns. Run and container name are both set before exec, since nothing after it could
    // still reach the open dialog.
    CRunDialog dialog(parent);
    dialog.Initialize(client, look);
    dialog.SetViewRow(-1, -1);
    dialog.m_pInPlaceRun = &run;
    dialog.m_inPlaceContainerName = groupName;
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// ---- CItemListModel ----------------------------------------------------------------------------

CItemListModel::CItemListModel(std::vector<const char*> headerKeys, Count count, Text text, QObject* parent)
    : QAbstractTableModel(parent),
      m_headerKeys(std::move(headerKeys)),
      m_count(std::move(count)),
      m_text(std::move(text)) {}

// The count is fetched between the begin and end calls, so the views never see the new number
// outside a reset. A reset also clears a view's selection, and Qt does that without emitting
// selectionChanged: a caller that needs a selected row, or controls that match the empty
// selection, has to see to it itself.
void CItemListModel::Reload() {
    beginResetModel();
    m_rows = m_count();
    endResetModel();
}

// Repaints one row and keeps the selection, which Reload would clear. Use it when a row's text
// changed but the number of rows did not. Rows out of range are ignored, so callers may pass the
// -1 that GetSelectedRow gives for no selection.
void CItemListModel::RowChanged(int row) {
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Returns the count taken by the last Reload and not the item's present one. A valid parent has no
// children, which keeps the tree view flat.
int CItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int CItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headerKeys.size());
}

// The row is checked against the stored count, but the text comes from the item as it is now.
// After a removal and before Reload the two differ: with three rows stored and two runs left, row
// 2 still passes this test, so the text callbacks must cope with a missing entry.
QVariant CItemListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    return ToQString(m_text(index.row(), index.column()));
}

// Only the keys are stored; the text is translated each time a view asks for it. Vertical headers
// and sections outside the key list get an empty value.
QVariant CItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    return Tr(m_headerKeys[static_cast<size_t>(section)]);
}

// ---- CGroupWizardDialog ------------------------------------------------------------------------

CGroupWizardDialog::CGroupWizardDialog(QWidget* parent) : TSetupWizard(parent) {}

CGroupWizardDialog::~CGroupWizardDialog() = default;

// The finish page has to stay last, because merely showing it sends the group with whatever the
// item holds by then.
void CGroupWizardDialog::InitializePages() {
    QRV_TRY {
        InitializeWizard<CGroupGeneralPage, CGroupCompetitorPage, CGroupRunPage, CGroupFinishPage>(
            "lgTitle_Group_Wizard", kPicture);
    }
    QRV_CATCH("CGroupWizardDialog::InitializePages()")
}

// ---- CGroupGeneralPage -------------------------------------------------------------------------

CGroupGeneralPage::CGroupGeneralPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    QRV_TRY {
        m_box = Place(new CQRVGroupCtrl(this), 0, Units(0, 0, 370, 150));
        MakeLabel(this, 0, "lgLabel_Group_Name:", Units(8, 20, 354, 8));
        m_name = Place(new QLineEdit(this), 12024, Units(8, 30, 200, 14));
        MakeLabel(this, 0, "lgLabel_Group_Description:", Units(8, 52, 354, 8));
        m_description = Place(new QPlainTextEdit(this), 12025, Units(8, 62, 354, 80));
        m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QLabel* note = MakeLabel(this, 0, "lgLabel_Group_Note", Units(0, 158, 370, 40));
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setWordWrap(true);
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CGroupGeneralPage::CGroupGeneralPage()")
}

CGroupGeneralPage::~CGroupGeneralPage() = default;

// The client is left unused because this page deals only with two texts, which OnNext puts into
// the item.
void CGroupGeneralPage::Initialize(CRMComm* /*client*/, CQRVInterface* look, CGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_box->Initialize(look, Tr("lgLabel_General"));
        m_item = item;
    }
    QRV_CATCH("CGroupGeneralPage::Initialize()")
}

// The length limit is set before the default name, so a long translation of that name is cut to it
// as well. The item is not touched here: it gets the name in OnNext. The return value is 0 because
// the method has placed the focus itself.
BOOL CGroupGeneralPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_name->setMaxLength(kNameLimit);
        m_name->setText(Tr("lgLabel_New_Group"));
        LimitText(m_description, kDescriptionLimit);
        m_name->setFocus();
        m_name->selectAll();
        return 0;
    }
    QRV_CATCH("CGroupGeneralPage::OnInitDialog()")
}

// Selecting the whole name lets the operator type over it, also after coming back from a later
// page.
void CGroupGeneralPage::ShowPage(bool shown) {
    if (!shown)
        return;
    m_name->setFocus();
    m_name->selectAll();
}

// Tests the field and not the item, which learns the name only when the page is left.
int CGroupGeneralPage::IsNextEnabled() {
    return m_name->text().isEmpty() ? 0 : 1;
}

// When the operator does not confirm the texts, the method returns before the item is changed, so
// it keeps its former name and description. The later pages read the name from the item, for their
// heading, the run dialog and the timeout message, so it must be stored here before they need it.
int CGroupGeneralPage::OnNext() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return 0;
        m_item->SetName(FromQString(m_name->text()));
        m_item->SetDescription(FromQString(m_description->toPlainText()));
        return 1;
    }
    QRV_CATCH("CGroupGeneralPage::OnNext()")
}

std::string CGroupGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Group_General");
}

std::string CGroupGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Group_General_Special");
}

// ---- CGroupCompetitorPage ----------------------------------------------------------------------

CGroupCompetitorPage::CGroupCompetitorPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // The model's callbacks read m_item when they are called and not when they are made. That is
    // why they can be created here, before Initialize has supplied the item, and why Reload must
    // not be called until it has.
    QRV_TRY {
        m_classes = Place(new QComboBox(this), 12218, Units(0, 0, 165, 14));
        m_databaseBox = Place(new CQRVGroupCtrl(this), 12219, Units(0, 18, 165, 168));
        m_chosenBox = Place(new CQRVGroupCtrl(this), 12220, Units(205, 18, 165, 168));
        m_database = Place(new CRMListCtrl(this), 12212, Units(4, 32, 157, 150));
        m_database->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_chosenRows = new CItemListModel(
            {"lgHeader_No", "lgHeader_Name", "lgHeader_Class"},
            [this] { return m_item->CompetitorGetCount(); },
            [this](int row, int column) -> std::string {
                const CBaseCompetitor* competitor = m_item->CompetitorGet(row);
                // The item counts the ids it keeps, so a competitor that has left the database
                // still has its row. The lookup then gives null and the row's cells stay blank.
                if (competitor == nullptr)
                    return {};
                switch (column) {
                    case 0:
                        return competitor->GetNumber();
                    case 1:
                        return competitor->GetCombinedName(0);
                    default:
                        return competitor->GetClass();
                }
            },
            this);
        m_chosen = MakeList(this, 12214, Units(209, 32, 157, 150), m_chosenRows, {30, 120, 90});
        m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_add = Place(new QPushButton(QStringLiteral(">>"), this), 12215, Units(172, 80, 26, 14));
        m_remove = Place(new QPushButton(QStringLiteral("<<"), this), 12216, Units(172, 100, 26, 14));
        QLabel* note = MakeLabel(this, 0, "lgLabel_Add_Competitors_Note", Units(0, 190, 370, 15));
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setWordWrap(true);
        connect(m_classes, qOverload<int>(&QComboBox::activated), this, [this] { OnSelchangeClassCombo(); });
        connect(m_add, &QPushButton::clicked, this, [this] { OnAddButton(); });
        connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveButton(); });
        connect(m_database, &QAbstractItemView::doubleClicked, this, [this] { OnAddButton(); });
        connect(m_chosen, &QAbstractItemView::doubleClicked, this, [this] { OnRemoveButton(); });
    }
    QRV_CATCH("CGroupCompetitorPage::CGroupCompetitorPage()")
}

// The list is disconnected here because it still exists: Qt deletes the child widgets in the base
// class destructor, after this body. The call goes through the reporting wrapper since an
// exception leaving a destructor would end the program.
CGroupCompetitorPage::~CGroupCompetitorPage() {
    QRVRunOutermost(
        "CGroupCompetitorPage::~CGroupCompetitorPage()", [&] { m_database->Disconnect(); },
        ReportTo("CGroupCompetitorPage::~CGroupCompetitorPage()"));
}

// The band height is measured from the placed widgets, in pixels: with the list's top at 64 and
// the box's top at 36 it is 64 - 36 - 1 = 27. One value serves both boxes because the constructor
// places them at the same height, as it does the two lists. Moving only one side there would break
// this.
void CGroupCompetitorPage::Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_item = item;
        m_databaseBox->Initialize(look, Tr("lgLabel_Competitors_in_Database"));
        m_chosenBox->Initialize(look, Tr("lgLabel_Competitors_in_Group"));
        // Both title bands end one pixel above the database list.
        const int band = m_database->geometry().top() - m_databaseBox->geometry().top() - 1;
        m_databaseBox->SetCaptionHeight(band);
        m_chosenBox->SetCaptionHeight(band);
    }
    QRV_CATCH("CGroupCompetitorPage::Initialize()")
}

// The list gets its client before it is connected; without a client it stays unconnected but still
// has its columns. It is sorted by class, so its row numbers say nothing about a competitor's
// place in the database, and OnAddButton has to go by id.
BOOL CGroupCompetitorPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_database->SetRMComm(m_client);
        if (m_client != nullptr)
            m_database->Connect(kView, 1, CParameters("UniqueID", kCompetitorDatabaseID), 0);
        m_database->AddColumnIndex("lgHeader_No", false);
        m_database->AddColumnIndex("lgHeader_Name", false);
        m_database->AddColumnIndex("lgHeader_Class", true);
        m_database->SetSortColumn("lgHeader_Class", 1);
        m_chosenRows->Reload();
        FillClassCombo();
        return 1;
    }
    QRV_CATCH("CGroupCompetitorPage::OnInitDialog()")
}

// The set keeps each class once and in sorted order. Visible competitors of classes B, A and B,
// with a hidden one of class C, give the entries "all", A, B. The entry for all competitors must
// stay at index 0, since OnSelchangeClassCombo takes that index to mean no filter. When the
// database event is not in the mirror, it is the only entry.
void CGroupCompetitorPage::FillClassCombo() {
    QRV_TRY {
        m_classes->clear();
        std::set<std::string> classes;
        if (m_client != nullptr && m_client->EventFind(kCompetitorDatabaseID) != nullptr) {
            // GetNext is given only the event id, so the client itself remembers the position of
            // this walk. The loop body must therefore not start another walk over the same
            // competitors.
            for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(kCompetitorDatabaseID);
                 competitor != nullptr; competitor = m_client->CompetitorGetNext(kCompetitorDatabaseID)) {
                // Competitors without a class add no entry, which would be a blank line in the
                // combo box, and a class that only hidden competitors have is left out too.
                if ((competitor->GetFlags() & kCompetitorHidden) == 0 && !competitor->GetClass().empty())
                    classes.insert(competitor->GetClass());
            }
        }
        m_classes->addItem(Tr("lgCombo_All_Competitors"));
        for (const std::string& name : classes)
            m_classes->addItem(ToQString(name));
        m_classes->setCurrentIndex(0);
    }
    QRV_CATCH("CGroupCompetitorPage::FillClassCombo()")
}

// Runs on the combo box's activated signal, which Qt emits for the operator's choice only, so the
// setCurrentIndex in FillClassCombo does not come here. Row 0 stops after the Reset; other rows
// filter by their own text, which is the class name exactly as it was added.
void CGroupCompetitorPage::OnSelchangeClassCombo() {
    QRV_TRY {
        const int row = m_classes->currentIndex();
        if (row < 0)
            return;
        m_database->Reset();
        if (row != 0)
            m_database->FilterOnCellValues("lgHeader_Class", FromQString(m_classes->itemText(row)), 1, 0, 0);
    }
    QRV_CATCH("CGroupCompetitorPage::OnSelchangeClassCombo()")
}

// Rows are turned into ids and then into competitors, because the database list is sorted and
// filtered independently of the database. A competitor that has gone since the list was drawn is
// not found and is skipped. The rows come in ascending order, so several competitors join the
// group in the order shown.
void CGroupCompetitorPage::OnAddButton() {
    QRV_TRY {
        for (int row : SelectedRows(m_database)) {
            const DWORD id = m_database->RowGetID(row);
            if (CBaseCompetitor* competitor = m_client->CompetitorFind(kCompetitorDatabaseID, id))
                m_item->AddCompetitor(competitor);
        }
        m_chosenRows->Reload();
    }
    QRV_CATCH("CGroupCompetitorPage::OnAddButton()")
}

// All selected rows are resolved to competitors before the first removal, because each removal
// moves the rows behind it. With A, B, C chosen and rows 0 and 1 selected, removing A first would
// put C at row 1 and the wrong one would go; collecting A and B beforehand leaves C.
void CGroupCompetitorPage::OnRemoveButton() {
    QRV_TRY {
        std::vector<const CBaseCompetitor*> chosen;
        for (int row : SelectedRows(m_chosen))
            chosen.push_back(m_item->CompetitorGet(row));
        for (const CBaseCompetitor* competitor : chosen)
            m_item->RemoveCompetitor(competitor);
        m_chosenRows->Reload();
    }
    QRV_CATCH("CGroupCompetitorPage::OnRemoveButton()")
}

void CGroupCompetitorPage::ShowPage(bool shown) {
    if (shown)
        m_classes->setFocus();
}

std::string CGroupCompetitorPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Group_Competitor");
}

std::string CGroupCompetitorPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Group_Competitor_Special");
}

// ---- CGroupRunPage -----------------------------------------------------------------------------

CGroupRunPage::CGroupRunPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // There is no apply button for the details: a change in any of the five fields goes straight
    // into the selected run. ApplyRunSettings writes the whole form each time, so all fields must
    // show the same run whenever a change is let through.
    QRV_TRY {
        m_runsBox = Place(new CQRVGroupCtrl(this), 0, Units(0, 0, 370, 96));
        m_runRows = new CItemListModel(
            {"lgHeader_Name", "lgHeader_Type", "lgHeader_Time"}, [this] { return m_item->RunGetCount(); },
            [this](int row, int column) -> std::string {
                const CModifyRun* run = m_item->RunGet(row);
                if (run == nullptr)
                    return {};
                switch (column) {
                    case 0:
                        return run->GetName();
                    case 1:
                        // The run type alone does not decide the row: single-car qualifying is
                        // marked by a flag, so type and flags are needed together.
                        // ApplyRunSettings does the reverse when a row is chosen.
                        return CProgramContext::Translate(CRunSettingsModel::TypeRowKey(
                            CRunSettingsModel::RowOfRun(run->GetRunType(), run->GetFlags())));
                    default:
                        return CRunSchedule::TimeText(run->GetDate());
                }
            },
            this);
        m_runs = MakeList(this, 12230, Units(6, 16, 284, 74), m_runRows, {140, 120, 90});
        m_runs->setSelectionMode(QAbstractItemView::SingleSelection);
        m_add = MakeButton(this, 12234, "lgButton_Add_Run", Units(296, 16, 68, 14));
        m_delete = MakeButton(this, 12218, "lgButton_Delete_Run", Units(296, 34, 68, 14));

        m_detailsBox = Place(new CQRVGroupCtrl(this), 0, Units(0, 100, 370, 105));
        MakeLabel(this, 0, "lgLabel_Name:", Units(6, 118, 53, 8));
        m_name = Place(new QLineEdit(this), 12216, Units(60, 116, 150, 13));
        MakeLabel(this, 0, "lgLabel_Type:", Units(218, 118, 40, 8));
        m_type = Place(new QComboBox(this), 12213, Units(260, 116, 104, 13));
        m_type->setIconSize(QSize(16, 16));
        MakeLabel(this, 0, "lgLabel_Short_Name:", Units(6, 136, 53, 8));
        m_shortName = Place(new QLineEdit(this), 12219, Units(60, 134, 30, 13));
        MakeLabel(this, 0, "lgLabel_Short_Name_Note", Units(96, 136, 114, 8));
        MakeLabel(this, 0, "lgLabel_Date:", Units(6, 154, 53, 8));
        m_date = MakeDatePicker(this, 12237, Units(60, 152, 150, 13));
        MakeLabel(this, 0, "lgLabel_Time:", Units(218, 154, 40, 8));
        m_time = Place(new CQRVTimePicker(this), 12217, Units(260, 152, 60, 13));
        m_advanced = MakeButton(this, 12267, "lgButton_Advanced", Units(294, 184, 70, 14));

        connect(m_add, &QPushButton::clicked, this, [this] { OnAddRunButton(); });
        connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteRunButton(); });
        connect(m_advanced, &QPushButton::clicked, this, [this] { OnAdvancedButton(); });
        connect(m_runs, &QAbstractItemView::doubleClicked, this, [this] { OnAdvancedButton(); });
        connect(m_name, &QLineEdit::textChanged, this, [this] {
            // This keeps out changes made while no run is selected. It does not keep out those
            // SelectNewRun makes while filling the fields, as the run is already set by then;
            // m_loading stops them in ApplyRunSettings.
            if (m_selectedRun != nullptr)
                ApplyRunSettings();
        });
        // The short name goes in as it is typed, like the name: a selection change or an added
        // run must not leave it behind, with the run keeping the short name it was copied with.
        connect(m_shortName, &QLineEdit::textChanged, this, [this] {
            if (m_selectedRun != nullptr)
                ApplyRunSettings();
        });
        connect(m_type, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            if (m_selectedRun != nullptr)
                ApplyRunSettings();
        });
        connect(m_time, &QTimeEdit::timeChanged, this, [this] {
            if (m_selectedRun != nullptr)
                ApplyRunSettings();
        });
        connect(m_date, &QDateEdit::dateChanged, this, [this] {
            if (m_selectedRun != nullptr)
                ApplyRunSettings();
        });
    }
    QRV_CATCH("CGroupRunPage::CGroupRunPage()")
}

CGroupRunPage::~CGroupRunPage() = default;

// A runAdvanced that is already set is kept, so a replacement for the dialog has to be assigned
// before this call. The default one captures the look pointer, which must live as long as the
// page, but asks for the group's name at each use, because the name may be entered after this
// point.
void CGroupRunPage::Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_item = item;
        m_runsBox->Initialize(look, Tr("lgLabel_Selected_Runs"));
        m_detailsBox->Initialize(look, Tr("lgLabel_Run_Details"));
        if (!runAdvanced)
            runAdvanced = [this, look](CModifyRun& run) {
                return RunAdvancedDialog(m_client, look, run,
                                         m_item != nullptr ? m_item->GetName() : std::string(), this);
            };
    }
    QRV_CATCH("CGroupRunPage::Initialize()")
}

// Four type rows share three pictures: rows 1 and 2 both use picture 1. Signals are blocked during
// filling because the first addItem moves the combo box from index -1 to 0. The selection is
// connected after the reload and before SelectRow(0), which then loads the first run. The explicit
// SelectNewRun covers an empty list, where no selection signal comes and the detail fields still
// have to be disabled.
BOOL CGroupRunPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_typePictures.RemoveAll();
        m_typePictures.Add(QImage(QStringLiteral(":/PNG/%1.png").arg(kTypePictures)), RGB(255, 0, 255));
        static constexpr int kPictureOfRow[CRunSettingsModel::TypeRowCount] = {0, 1, 1, 2};
        {
            const QSignalBlocker block(m_type);
            for (int row = 0; row < CRunSettingsModel::TypeRowCount; ++row)
                m_type->addItem(QIcon(QPixmap::fromImage(m_typePictures.GetImage(kPictureOfRow[row]))),
                                Tr(CRunSettingsModel::TypeRowKey(row)));
        }
        m_shortName->setMaxLength(CRunSettingsModel::kShortNameLimit);
        m_time->setDisplayFormat(CRunDialog::ClockFormat());
        m_runRows->Reload();
        connect(m_runs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { OnSelectionChanged(); });
        SelectRow(0);
        SelectNewRun();
        return 0;
    }
    QRV_CATCH("CGroupRunPage::OnInitDialog()")
}

// The list allows a single selection, so the first row is the only one. The answer is -1 when
// nothing is selected, as is the case right after a Reload.
int CGroupRunPage::GetSelectedRow() const {
    const QModelIndexList rows = m_runs->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A row outside the list clears the selection. Otherwise the current index and the selection move
// together, and a real change of selection leads through OnSelectionChanged to the fields being
// loaded.
void CGroupRunPage::SelectRow(int row) {
    if (row < 0 || row >= m_runRows->rowCount()) {
        m_runs->selectionModel()->clearSelection();
        return;
    }
    m_runs->selectionModel()->setCurrentIndex(
        m_runRows->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CGroupRunPage::OnSelectionChanged() {
    // SelectNewRun sets the pointer only when a row is selected. Without this line an emptied
    // selection would leave the fields enabled and writing to the previous run.
    m_selectedRun = nullptr;
    SelectNewRun();
}

// Loads the fields from the selected run, or disables them when there is none. It only reads the
// run, so it can be repeated whenever the run was changed elsewhere.
void CGroupRunPage::SelectNewRun() {
    QRV_TRY {
        m_loading = true;
        const int row = GetSelectedRow();
        if (row >= 0)
            m_selectedRun = m_item->RunGet(row);
        const bool enabled = m_selectedRun != nullptr;
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_advanced, m_name, m_type, m_date, m_time, m_shortName})
            control->setEnabled(enabled);
        if (m_selectedRun != nullptr) {
            // Each setter below emits a change signal. Without m_loading this first one would
            // write the whole form into the newly selected run while the other fields still show
            // the previous run, overwriting its short name, type and start.
            m_name->setText(ToQString(m_selectedRun->GetName()));
            m_shortName->setText(ToQString(m_selectedRun->GetShortName()));
            m_type->setCurrentIndex(
                CRunSettingsModel::RowOfRun(m_selectedRun->GetRunType(), m_selectedRun->GetFlags()));
            m_date->setDate(DateOf(m_selectedRun->GetDate()));
            // For a date value of 225000 the remainder by 86400 is 52200 seconds, which is 14:30.
            m_time->setTime(QTime(0, 0).addSecs(static_cast<int>(m_selectedRun->GetDate() % kSecondsPerDay)));
            m_name->setFocus();
            m_name->selectAll();
        }
        m_runs->viewport()->update();
        m_loading = false;
    }
    QRV_CATCH("CGroupRunPage::SelectNewRun()")
}

// Writes every field, changed or not, so a repeated call with the same form does no harm. Only the
// single-car bit of the flags is set or cleared; the other flags stay as the run had them. A combo
// box without a choice, index -1, counts as row 0. When date and time give no valid start, the run
// keeps its former one while the other fields are still stored.
void CGroupRunPage::ApplyRunSettings() {
    QRV_TRY {
        if (m_selectedRun == nullptr || m_loading)
            return;
        m_selectedRun->SetName(FromQString(m_name->text()));
        m_selectedRun->SetShortName(FromQString(m_shortName->text()));
        const int row = std::max(0, m_type->currentIndex());
        WORD flags = m_selectedRun->GetFlags();
        if (row == CRunSettingsModel::RowSingleCar)
            flags |= kRunFlagSingleCarQualifying;
        else
            flags &= static_cast<WORD>(~kRunFlagSingleCarQualifying);
        m_selectedRun->SetFlags(flags);
        m_selectedRun->SetRunType(CRunSettingsModel::TypeOfRow(row));
        DWORD start = 0;
        if (CRunDialog::StartOf(m_date->date(), m_time->time(), start))
            m_selectedRun->SetDate(start);
        m_runRows->RowChanged(GetSelectedRow());
    }
    QRV_CATCH("CGroupRunPage::ApplyRunSettings()")
}

// The new run copies the selected one. Reload clears the selection without a signal, so
// m_selectedRun still names the earlier run until OnTimer selects the new row; the pointer stays
// good because the item holds its runs by unique_ptr, which growth of the vector does not move.
// Passing the page as the timer's context drops the call if the page is destroyed first.
void CGroupRunPage::OnAddRunButton() {
    QRV_TRY {
        m_item->AddRun(m_selectedRun);
        m_runRows->Reload();
        QTimer::singleShot(kAddTimerMs, this, [this] { OnTimer(); });
    }
    QRV_CATCH("CGroupRunPage::OnAddRunButton()")
}

// Takes the last row as the added run. It does nothing if that row is already selected or if the
// runs were deleted before the timer fired. Type, time and date are read before SelectRow, which
// overwrites the fields with the new run's values. If 14:30 was shown and the new run starts at
// 10:12, the field shows 14:30 again while the run keeps 10:12 until ApplyRunSettings next writes
// the form.
void CGroupRunPage::OnTimer() {
    QRV_TRY {
        if (m_runRows->rowCount() == 0 || GetSelectedRow() == m_runRows->rowCount() - 1)
            return;
        const int type = m_type->currentIndex();
        const QTime time = m_time->time();
        const QDate date = m_date->date();
        SelectRow(m_runRows->rowCount() - 1);
        // What was shown stays shown; the new run takes it with the next change.
        m_loading = true;
        m_type->setCurrentIndex(type);
        m_time->setTime(time);
        m_date->setDate(date);
        m_loading = false;
    }
    QRV_CATCH("CGroupRunPage::OnTimer()")
}

// The item owns the run, so the page lets go of its pointer before the removal; a field change
// would otherwise write to a run that no longer exists. The reload leaves no row selected, and
// SelectNewRun then disables the fields until the operator picks another run.
void CGroupRunPage::OnDeleteRunButton() {
    QRV_TRY {
        const int row = GetSelectedRow();
        if (row < 0)
            return;
        CModifyRun* run = m_item->RunGet(row);
        if (run == m_selectedRun)
            m_selectedRun = nullptr;
        m_item->RemoveRun(run);
        {
            const QSignalBlocker block(m_runs->selectionModel());
            m_runRows->Reload();
        }
        SelectNewRun();
    }
    QRV_CATCH("CGroupRunPage::OnDeleteRunButton()")
}

// The fields are stored first, so that the dialog opens on what the operator sees. It edits the
// run in place, so the fields must be loaded again afterwards: the next change would otherwise
// write their old values over the dialog's. This is also right after Cancel, so the dialog's
// result is not needed.
void CGroupRunPage::OnAdvancedButton() {
    QRV_TRY {
        const int row = GetSelectedRow();
        CModifyRun* run = row >= 0 ? m_item->RunGet(row) : nullptr;
        if (run == nullptr)
            return;
        ApplyRunSettings();
        runAdvanced(*run);
        SelectNewRun();
        m_runRows->RowChanged(row);
    }
    QRV_CATCH("CGroupRunPage::OnAdvancedButton()")
}

void CGroupRunPage::ShowPage(bool shown) {
    if (shown)
        m_runs->setFocus();
}

// Stores the form once more, chiefly for the type, time and date that OnTimer left on show without
// writing them to the new run.
int CGroupRunPage::OnNext() {
    ApplyRunSettings();
    return 1;
}

std::string CGroupRunPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Group_Run");
}

// The name is read at each call, so the text follows a name changed on the first page.
std::string CGroupRunPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Group_Run_Special_Name", m_item->GetName());
}

// ---- CGroupFinishPage --------------------------------------------------------------------------

CGroupFinishPage::CGroupFinishPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    // Qt makes radio buttons with the same parent exclusive, so exactly one of the two is checked.
    // Finishing is the default: restart becomes 1 only by the operator's choice.
    QRV_TRY {
        m_startNew = Place(new QRadioButton(QStringLiteral("lgButton_Start_New_Group_Wizard"), this), 12252,
                           Units(5, 6, 360, 12));
        QLabel* label = MakeLabel(this, 0, "lgButton_Start_New_Group_Wizard_Special", Units(18, 20, 347, 16));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        m_finished = Place(new QRadioButton(QStringLiteral("lgButton_Finished_Group_Wizard"), this), 12251,
                           Units(5, 44, 360, 12));
        m_finished->setChecked(true);
    }
    QRV_CATCH("CGroupFinishPage::CGroupFinishPage()")
}

CGroupFinishPage::~CGroupFinishPage() = default;

void CGroupFinishPage::Initialize(CRMComm* /*client*/, CQRVInterface* look, CGroupItem* item) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_item = item;
    }
    QRV_CATCH("CGroupFinishPage::Initialize()")
}

BOOL CGroupFinishPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        MakeBold(m_startNew, GetInterface());
        MakeBold(m_finished, GetInterface());
        return 1;
    }
    QRV_CATCH("CGroupFinishPage::OnInitDialog()")
}

// Coming back to this page calls CreateGroup again, but the item sends only the first time, so no
// second group is made.
void CGroupFinishPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown)
            m_item->CreateGroup();
    }
    QRV_CATCH("CGroupFinishPage::ShowPage()")
}

// More than a query: each call passes the present state to the wait, which can only notice
// completion or a timeout when asked, so it has to be called repeatedly while the page is open. A
// timeout enables Finish as well, because the operator could otherwise not finish the wizard when
// a record never comes back.
int CGroupFinishPage::IsNextEnabled() {
    const CAcknowledgeWait::State state = m_item->GetWait().Check(
        m_item->IsComplete(), CProgramContext::Translate("lgTitle_Group_Wizard"),
        CProgramContext::Translate("lgMsgGeneral_Group_Not_Confirmed", m_item->GetName()));
    return state == CAcknowledgeWait::State::Complete || state == CAcknowledgeWait::State::TimedOut ? 1 : 0;
}

// Only stores the choice in the item; the launched dialog passes it on once the wizard has closed.
int CGroupFinishPage::OnNext() {
    m_item->restart = m_startNew->isChecked() ? 1 : 0;
    return 1;
}

std::string CGroupFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Group_Finish");
}

std::string CGroupFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Group_Finish_Special");
}

// ---- the launcher's entry ----------------------------------------------------------------------

namespace {

class CLaunchedGroupWizard : public CLaunchedDialog {
public:
    // Prompter and parent event are set before exec, since the item needs the event by the time it
    // prepares its first run, which starts on that event's begin date. A request without an event
    // id gives -1. The item lives inside the wizard, so restart has to be read before this method
    // returns.
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        CGroupWizardDialog wizard;
        wizard.Initialize(request.services.client, request.services.look, request.services.launcher);
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        CGroupItem& item = wizard.GetItem();
        item.GetWait().SetPrompter(request.services.prompter);
        item.SetParentEventID(request.values.IsEnabled(setuplaunch::detail::kEventID)
                                  ? static_cast<int>(request.values.GetValue(setuplaunch::detail::kEventID))
                                  : -1);
        const int result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // The reply is filled after a cancel too; it then carries 0 unless the finish page's
        // OnNext had already stored a 1.
        reply.Add(setuplaunch::detail::kStartNewGroupWizard, item.restart);
        return result;
    }
};

}  // namespace

// The factory gets a function and not an object, so each launch has a wizard entry of its own. The
// lambda captures nothing and can be kept for as long as the factory lives.
void RegisterGroupWizardDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(setuplaunch::kGroupWizard, [] { return std::make_unique<CLaunchedGroupWizard>(); });
    }
    QRV_CATCH("RegisterGroupWizardDialog()")
}
