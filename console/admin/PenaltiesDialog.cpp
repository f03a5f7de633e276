/*
 * Shows the competitors of one run that carry a correction and starts the adding, changing or
 * clearing of corrections. Initialize() and SetRunID() must come before OnInitDialog(), which
 * calls Connect() to turn the run number into a run, fill the rows and attach as an observer. From
 * then on a competitor notification rebuilds the rows from the client's data, so edits made
 * elsewhere appear by the same path. m_run is non-null only while connected, and most actions test
 * it first. The competitor's ID, kept in a row's first cell, links a selection back to the data.
 */
#include "console/admin/PenaltiesDialog.h"

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/lists/ListPictures.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;

// Competitors with this flag bit set are left out of both the list and the add sub-menu.
constexpr BYTE kHiddenCompetitor = 0x01;

struct Column {
    const char* key;
    int width;
    bool right;
};
// The order here must match the texts array in AddCompetitor(), which looks up the alignment by
// the same index. The widths are starting values and lower limits, since FillPenaltyList() widens
// a column for a longer text.
constexpr Column kColumns[] = {
    {"lgHeader_No", 50, false},    {"lgHeader_Name", 120, false},   {"lgHeader_BestTm", 80, true},
    {"lgHeader_Laps", 80, true},   {"lgHeader_TotalTm", 80, true},  {"lgHeader_Position", 80, true},
    {"lgHeader_Points", 80, true}, {"lgHeader_Comment", 120, true},
};

}  // namespace

// The window title is only a text key here; OnInitDialog() puts in the translated texts. A double
// click goes to OnModifyPenalty(), which works on the whole selection and not just on the row that
// was clicked.
CPenaltiesDialog::CPenaltiesDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Penalties"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        resize(860, 360);
        ListPicture::MakeMenuPictures(m_pictures);
        auto* layout = new QVBoxLayout(this);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("12093"));
        layout->addWidget(m_title);
        m_model = new QStandardItemModel(0, static_cast<int>(std::size(kColumns)), this);
        m_list = new CQRVListCtrl(this);
        m_list->setObjectName(QStringLiteral("12094"));
        m_list->setModel(m_model);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        m_list->header()->setSectionsClickable(false);
        layout->addWidget(m_list);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("2"));
        m_close->setDefault(true);
        buttons->addWidget(m_close);
        layout->addLayout(buttons);
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_list, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex&) { OnModifyPenalty(); });
        connect(m_list, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ShowContextMenu(m_list->viewport()->mapToGlobal(at)); });
    }
    QRV_CATCH("CPenaltiesDialog::CPenaltiesDialog()")
}

// Covers a dialog that is destroyed without passing through done(): the run must not keep an
// observer that no longer exists. After done() this does nothing, because m_run is already null.
CPenaltiesDialog::~CPenaltiesDialog() {
    QRVRunOutermost(
        "CPenaltiesDialog::~CPenaltiesDialog()", [this] { Disonnect(); },
        ReportTo("The penalties overview did not leave its run"));
}

void CPenaltiesDialog::Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_launcher = launcher;
    }
    QRV_CATCH("CPenaltiesDialog::Initialize()")
}

// The "select a run" title is set before Connect(), which replaces it on success. When the run is
// not found, the closing is queued rather than called directly, so that it happens from the event
// loop after this method has returned.
BOOL CPenaltiesDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        LoadWindowPlacement(kPlacement);
        setWindowTitle(Tr("lgTitle_Penalties"));
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            m_list->SetHeaderColor(look->GetHeaderColor());
            if (look->GetBoldFont().IsCreated())
                m_title->setFont(look->GetBoldFont().GetFont());
        }
        for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
            auto* header = new QStandardItem(Tr(kColumns[column].key));
            header->setTextAlignment(kColumns[column].right ? Qt::AlignRight : Qt::AlignLeft);
            m_model->setHorizontalHeaderItem(column, header);
            m_list->setColumnWidth(column, kColumns[column].width);
        }
        m_title->setText(Tr("lgLabel_Select_a_Run"));
        m_close->setText(Tr("lgButton_Close"));
        if (!Connect())
            QMetaObject::invokeMethod(
                this, [this] { reject(); }, Qt::QueuedConnection);
        return true;
    }
    QRV_CATCH("CPenaltiesDialog::OnInitDialog()")
}

// On failure m_run stays null and nothing is attached. The rows are filled before attaching, so
// the list is complete when the first notification can arrive. Call Disonnect() before connecting
// again, since nothing here detaches from an earlier run.
bool CPenaltiesDialog::Connect() {
    QRV_TRY {
        m_run = m_client != nullptr ? m_client->RunFind(m_runId) : nullptr;
        if (m_run == nullptr)
            return false;
        m_title->setText(ToQString(CProgramContext::Translate("lgHeader_Penalties_of", m_run->GetName())));
        FillPenaltyList();
        CCompetitorsObserver::Attach(m_run);
        return true;
    }
    QRV_CATCH("CPenaltiesDialog::Connect()")
}

// May be called repeatedly: done() and the destructor both do so, and the null test makes the
// second call harmless. Detaching needs the pointer, so m_run is cleared last. The rows are left
// in the model.
void CPenaltiesDialog::Disonnect() {
    QRV_TRY {
        if (m_run == nullptr)
            return;
        m_title->setText(Tr("lgLabel_Select_a_Run"));
        CCompetitorsObserver::Detach(m_run);
        m_run = nullptr;
    }
    QRV_CATCH("CPenaltiesDialog::Disonnect()")
}

// Rebuilds the whole list even for one changed competitor, because a modification can give it a
// first correction or take away its last one, and so add or remove a row. The subject is not
// examined, as the dialog attaches to one run at a time.
void CPenaltiesDialog::OnNotify(ENotifyKind kind, CCompetitorsSubject* /*subject*/) {
    QRV_TRY {
        if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify || kind == ENotifyKind::Remove)
            FillPenaltyList();
    }
    QRV_CATCH("CPenaltiesDialog::OnNotify()")
}

// Works from an empty model, so without a run the list ends up empty; removing the rows also drops
// the selection. GetHead and GetNext take only the run number, so the place in the walk is not
// held here. The walk is therefore finished, with the matches collected, before any row is built.
void CPenaltiesDialog::FillPenaltyList() {
    QRV_TRY {
        m_model->removeRows(0, m_model->rowCount());
        if (m_run == nullptr)
            return;
        std::vector<const CBaseCompetitor*> kept;
        for (CBaseCompetitor* c = m_client->CompetitorGetHead(m_runId); c != nullptr;
             c = m_client->CompetitorGetNext(m_runId))
            if ((c->GetFlags() & kHiddenCompetitor) == 0 && PenaltyModel::HasPenalty(PenaltyModel::Of(*c)))
                kept.push_back(c);
        for (const CBaseCompetitor* c : kept)
            AddCompetitor(*c);
        // Whole texts: a column grows past its first width when a text needs it.
        const QFontMetrics metrics(m_list->font());
        for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
            // Starts again from the first width, so a column shrinks back once its long text is
            // gone. In the 120 wide name column a text of 150 pixels gives 150 + 16 = 166, while
            // one of 90 gives 106 and leaves it at 120.
            int widest = kColumns[column].width;
            for (int row = 0; row < m_model->rowCount(); ++row)
                widest = std::max(widest, metrics.horizontalAdvance(m_model->item(row, column)->text()) + 16);
            m_list->setColumnWidth(column, widest);
        }
    }
    QRV_CATCH("CPenaltiesDialog::FillPenaltyList()")
}

void CPenaltiesDialog::AddCompetitor(const CBaseCompetitor& competitor) {
    using namespace PenaltyModel;
    const std::string texts[] = {competitor.GetNumber(),
                                 competitor.GetCombinedName(),
                                 TimeForm(competitor.GetBestLapTimeCorrection()),
                                 IntegerForm(competitor.GetLapsCorrection()),
                                 TimeForm(competitor.GetTotalTimeCorrection()),
                                 PositionForm(competitor.GetPositionCorrection()),
                                 PointsForm(competitor.GetPointsCorrection()),
                                 competitor.GetComment()};
    QList<QStandardItem*> row;
    for (int column = 0; column < static_cast<int>(std::size(texts)); ++column) {
        auto* item = new QStandardItem(ToQString(texts[column]));
        item->setTextAlignment((kColumns[column].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        row.append(item);
    }
    // Only the first cell carries the ID; GetSelectedIDs() reads it back from column 0 under the
    // same role.
    row.front()->setData(static_cast<uint>(competitor.GetID()), Qt::UserRole);
    m_model->appendRow(row);
}

QString CPenaltiesDialog::GetTitleText() const {
    return m_title->text();
}

std::vector<DWORD> CPenaltiesDialog::GetSelectedIDs() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model does not promise display order, so rows picked as 4 and then 1 are
    // handled as 1 and then 4.
    std::sort(rows.begin(), rows.end());
    std::vector<DWORD> ids;
    for (int row : rows)
        ids.push_back(static_cast<DWORD>(m_model->item(row, 0)->data(Qt::UserRole).toUInt()));
    return ids;
}

// Unlike the list, this includes competitors without a correction. The sorted order matters beyond
// display: a car's index in it is what an add command number encodes.
std::vector<PenaltyModel::Car> CPenaltiesDialog::GetAddCars() const {
    std::vector<PenaltyModel::Car> cars;
    if (m_run == nullptr)
        return cars;
    for (CBaseCompetitor* c = m_client->CompetitorGetHead(m_runId); c != nullptr;
         c = m_client->CompetitorGetNext(m_runId))
        if ((c->GetFlags() & kHiddenCompetitor) == 0)
            cars.push_back({c->GetID(), c->GetNumber(), c->GetCombinedName()});
    PenaltyModel::SortCars(cars);
    return cars;
}

// Entry i of the add sub-menu gets the number kFirstAdd + i. Modify and delete are greyed while
// nothing is selected. A result of 0 from the menu runs no command.
void CPenaltiesDialog::ShowContextMenu(QPoint screenPoint) {
    QRV_TRY {
        if (m_run == nullptr)
            return;
        CQRVMenu menu;
        menu.CreatePopupMenu();
        CQRVMenu* add = menu.AppendPopup(Tr("lgMenu_Add_Penalty"));
        const std::vector<PenaltyModel::Car> cars = GetAddCars();
        for (size_t i = 0; i < cars.size(); ++i)
            add->AppendItem(ToQString(cars[i].number + "   " + cars[i].name), MF_STRING,
                            PenaltiesCommand::kFirstAdd + static_cast<DWORD>(i));
        const bool selected = !GetSelectedIDs().empty();
        menu.AppendItem(Tr("lgMenu_Modify_Penalty"), selected ? MF_STRING : MF_GRAYED,
                        PenaltiesCommand::kModify, &m_pictures, ListPicture::kMenuModify);
        menu.AppendItem(Tr("lgMenu_Delete_Penalty"), selected ? MF_STRING : MF_GRAYED,
                        PenaltiesCommand::kDelete, &m_pictures, ListPicture::kMenuDelete);
        menu.GetPopup()->setDefaultAction(menu.GetItemAction(1));
        const DWORD command = menu.TrackPopupMenu(screenPoint);
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CPenaltiesDialog::ShowContextMenu()")
}

// Add commands are open-ended upwards from kFirstAdd, so this branch comes after the two fixed
// numbers. For example 34005 - 34003 = 2 picks the third car of GetAddCars(); an index past the
// end of the list is ignored.
void CPenaltiesDialog::OnCommand(DWORD command) {
    QRV_TRY {
        if (command == PenaltiesCommand::kModify) {
            OnModifyPenalty();
        } else if (command == PenaltiesCommand::kDelete) {
            OnDeletePenalty();
        } else if (command >= PenaltiesCommand::kFirstAdd && m_run != nullptr) {
            const std::vector<PenaltyModel::Car> cars = GetAddCars();
            const size_t index = command - PenaltiesCommand::kFirstAdd;
            if (index < cars.size() && m_launcher != nullptr)
                adminlaunch::EditPenalty(*m_launcher, m_runId, cars[index].id, adminlaunch::EShow::kShow);
        }
    }
    QRV_CATCH("CPenaltiesDialog::OnCommand()")
}

// Asks the launcher for the correction dialog once per selected competitor, from the top row down.
// With nothing selected the loop does not run.
void CPenaltiesDialog::OnModifyPenalty() {
    QRV_TRY {
        if (m_run == nullptr || m_launcher == nullptr)
            return;
        for (DWORD id : GetSelectedIDs())
            adminlaunch::EditPenalty(*m_launcher, m_runId, id, adminlaunch::EShow::kShow);
    }
    QRV_CATCH("CPenaltiesDialog::OnModifyPenalty()")
}

void CPenaltiesDialog::OnDeletePenalty() {
    QRV_TRY {
        if (m_run == nullptr)
            return;
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (ids.empty())
            return;
        for (DWORD id : ids) {
            // A competitor that yields no editable copy is skipped and the others are still
            // cleared. The IDs were gathered beforehand, so the loop does not depend on the
            // selection, which a rebuild of the list would drop.
            CModifyCompetitor* copy = m_client->CompetitorGetModify(m_runId, id);
            if (copy == nullptr)
                continue;
            copy->SetBestLapTimeCorrection(0);
            copy->SetTotalTimeCorrection(0);
            copy->SetPointsCorrection(0.0);
            copy->SetLapsCorrection(0);
            copy->SetPositionCorrection(0);
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CPenaltiesDialog::OnDeletePenalty()")
}

// Saves the placement only if the window was created, and detaches before the base class ends the
// dialog, so that no notification refills a closed list.
void CPenaltiesDialog::done(int result) {
    QRV_TRY {
        if (IsCreated())
            SaveWindowPlacement(kPlacement);
        Disonnect();
        CQRVDialog::done(result);
    }
    QRV_CATCH("CPenaltiesDialog::done()")
}
