#include "console/passings/AssignPassingDialog.h"

#include <QtGui/QScreen>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/timing/SideDialogWidgets.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/QRVTreeCtrl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using sidedialog::Place;
using sidedialog::Units;

namespace {

constexpr int kRootValue = -1;

bool IsRoot(const QStandardItem* item) {
    return item != nullptr && item->parent() == nullptr;
}

}  // namespace

CAssignPassingDialog::CAssignPassingDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("AssignPassing"));
        setWindowTitle(QStringLiteral("lgTitle_Assign_a_Passing"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // It comes up while the operator gives flags and manual passings: the keys stay there.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setModal(false);
        setFixedSize(Units(0, 0, 272, 296).size());
        const sidedialog::SHeaderBand band = sidedialog::PlaceHeaderBand(this, Units(0, 0, 283, 35), 35, 284);
        m_picture = Place(band.picture, 10662, Units(3, 3, 35, 30));
        m_picture->setAlignment(Qt::AlignCenter);
        m_header = Place(band.title, 10624, Units(45, 7, 220, 10));
        m_header->setText(QStringLiteral("lgLabel_Assing_a_Manual_Passing"));
        m_subtitle = Place(band.subtitle, 10689, Units(55, 20, 210, 10));
        m_subtitle->setText(QStringLiteral("lgLabel_Select_a_Competitor_to_assign"));

        Place(new QGroupBox(QStringLiteral("lgLabel_Select_a_Competitor"), this), 0, Units(7, 42, 258, 172));
        m_selectLabel = Place(new QLabel(QStringLiteral("lgLabel_Select_a_Competitor:"), this), 10570,
                              Units(15, 60, 150, 9));
        m_tree = Place(new CQRVTreeCtrl(this), 10785, Units(15, 71, 242, 118));
        m_model = new QStandardItemModel(this);
        m_tree->setModel(m_model);
        m_tree->setHeaderHidden(true);
        m_tree->setRootIsDecorated(true);
        m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
        m_fromGroup = Place(new QPushButton(QStringLiteral("lgButton_Add_Competitor_From_Group"), this),
                            10557, Units(15, 193, 120, 14));

        Place(new QGroupBox(QStringLiteral("lgLabel_Options"), this), 0, Units(7, 218, 258, 38));
        m_timeLabel = Place(new CQRVStatic(QStringLiteral("lgLabel_Passing_Time:"), this), 10658,
                            Units(15, 236, 62, 9));
        m_time = Place(new CQRVTimeCtrl(this), 10660, Units(80, 233, 72, 15));
        m_inPit =
            Place(new QCheckBox(QStringLiteral("lgLabel_Set_in_Pits"), this), 10625, Units(160, 235, 95, 11));
        sidedialog::PlaceRule(this, Units(0, 264, 345, 1));
        m_delete =
            Place(new QPushButton(QStringLiteral("lgButton_Delete"), this), 10599, Units(7, 274, 60, 14));
        m_buffer = Place(new CQRVStatic(this), 10566, Units(67, 277, 70, 9));
        m_buffer->setAlignment(Qt::AlignCenter);
        m_assign =
            Place(new QPushButton(QStringLiteral("lgButton_Assign"), this), 1, Units(140, 274, 60, 14));
        m_close = Place(new QPushButton(QStringLiteral("lgButton_Close"), this), 2, Units(205, 274, 60, 14));
        for (QPushButton* button : {m_fromGroup, m_delete, m_close})
            button->setAutoDefault(false);
        m_assign->setDefault(true);

        auto on = [this](QPushButton* source, const char* frame, void (CAssignPassingDialog::*handler)()) {
            connect(source, &QPushButton::clicked, this, [this, frame, handler] {
                QRVRunOutermost(
                    frame, [this, handler] { (this->*handler)(); }, ReportTo("Tarvex: error"));
            });
        };
        on(m_assign, "CAssignPassingDialog::OnAssignButton()", &CAssignPassingDialog::OnAssignButton);
        on(m_delete, "CAssignPassingDialog::OnDeleteButton()", &CAssignPassingDialog::OnDeleteButton);
        on(m_close, "CAssignPassingDialog::OnCloseButton()", &CAssignPassingDialog::OnCloseButton);
        on(m_fromGroup, "CAssignPassingDialog::OnAddFromGroup()", &CAssignPassingDialog::OnAddFromGroup);
        connect(m_tree, &QAbstractItemView::doubleClicked, this, [this] {
            QRVRunOutermost(
                "CAssignPassingDialog::CAssignPassingDialog()", [this] { OnAssignButton(); },
                ReportTo("Tarvex: error"));
        });
    }
    QRV_CATCH("CAssignPassingDialog::CAssignPassingDialog()")
}

CAssignPassingDialog::~CAssignPassingDialog() {
    QRVRunOutermost(
        "CAssignPassingDialog::~CAssignPassingDialog()",
        [this] {
            DisconnectResults();
            CRMLapViewObserver::Detach(m_lapView, 1);
        },
        ReportTo("Tarvex: error"));
}

void CAssignPassingDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        sidedialog::MakeBold(m_header, look);
        sidedialog::MakeBold(m_buffer, look);
        m_time->SetFormat(true, true, true, 3);
        QPalette blue = m_time->palette();
        blue.setColor(QPalette::Text, QColor(0, 0, 255));
        m_time->setPalette(blue);
    }
    QRV_CATCH("CAssignPassingDialog::Initialize()")
}

// ---- the run ----------------------------------------------------------------------------------

void CAssignPassingDialog::Connect(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        if (m_client != nullptr && run != nullptr) {
            m_lapView = m_client->CreateLapView(run->GetID(), 0);
            CRMLapViewObserver::Attach(m_lapView);
        }
    }
    QRV_CATCH("CAssignPassingDialog::Connect()")
}

void CAssignPassingDialog::Disconnect() {
    QRV_TRY {
        CRMLapViewObserver::Detach(m_lapView, 1);
        m_lapView = nullptr;
        m_run = nullptr;
        m_queue.Clear();
        DisconnectResults();
        ClearTree();
        UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::Disconnect()")
}

void CAssignPassingDialog::AddPassingRow(const CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr || m_lapView == nullptr)
            return;
        if (m_queue.Add(row->GetID()))
            UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::AddPassingRow()")
}

void CAssignPassingDialog::OnNotifyAdd(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row != nullptr && PassingAssign::NeedsAssignment(*row) && m_queue.Add(row->GetID()))
            UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnNotifyAdd()")
}

void CAssignPassingDialog::OnNotifyRemove(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row != nullptr && m_queue.Remove(row->GetID()))
            UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnNotifyRemove()")
}

void CAssignPassingDialog::OnNotifyClear(CRMLapView* /*lapView*/) {
    QRV_TRY {
        m_queue.Clear();
        UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnNotifyClear()")
}

void CAssignPassingDialog::OnSubjectRemoved(CRMLapView* lapView) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_lapView = nullptr;
        m_queue.Clear();
        UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnSubjectRemoved()")
}

const CRMLapViewRow* CAssignPassingDialog::Current() const {
    return m_lapView != nullptr && !m_queue.IsEmpty() ? m_lapView->RowFind(m_queue.Front()) : nullptr;
}

// ---- the shown passing ------------------------------------------------------------------------

void CAssignPassingDialog::UpdateInformation() {
    QRV_TRY {
        // A queued row the lap view no longer knows is passed over.
        while (!m_queue.IsEmpty() && Current() == nullptr)
            m_queue.PopFront();
        if (m_queue.IsEmpty()) {
            hide();
            DisconnectResults();
            return;
        }
        if (!isVisible()) {
            ConnectResults();
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
            show();
        }
        const CRMLapViewRow* row = Current();
        m_assign->setText(
            sidedialog::Tr(row->GetCompetitorID() == QRV_NO_ID ? "lgButton_Assign" : "lgButton_OK"));
        switch (row->GetRowKind()) {
            case SLapRowWire::kRowManual:
                m_header->setText(sidedialog::Tr("lgLabel_Assing_a_Manual_Passing"));
                m_timeLabel->setText(sidedialog::Tr("lgLabel_Manual_Time") + QStringLiteral(":"));
                m_shownPicture = kManualPicture;
                m_picture->SetPNG(kManualPicture);
                m_time->setEnabled(true);
                break;
            case SLapRowWire::kRowPhotocell:
            case SLapRowWire::kRowPhotocell2:
                m_header->setText(sidedialog::Tr("lgLabel_Assing_a_Photocell_Passing"));
                m_timeLabel->setText(sidedialog::Tr("lgLabel_Photocell_Time"));
                m_shownPicture = kPhotocellPicture;
                m_picture->SetPNG(kPhotocellPicture);
                m_time->setEnabled(false);
                break;
            default:
                break;
        }
        m_time->SetTime(row->GetPassingTime());
        m_inPit->setChecked(row->IsInPit());
        m_buffer->setText(sidedialog::Tr("lgLabel_In_Buffer") + QStringLiteral(": ") +
                          QString::number(m_queue.GetFurther()));
    }
    QRV_CATCH("CAssignPassingDialog::UpdateInformation()")
}

void CAssignPassingDialog::showEvent(QShowEvent* event) {
    CQRVDialog::showEvent(event);
    m_tree->setFocus();
}

// ---- the tree of competitors ------------------------------------------------------------------

QStandardItem* CAssignPassingDialog::AddRoot(const char* key) {
    auto* root = new QStandardItem(sidedialog::Tr(key));
    root->setData(kRootValue, kValueRole);
    QFont bold = m_tree->font();
    bold.setBold(true);
    root->setFont(bold);
    root->setEditable(false);
    m_model->appendRow(root);
    m_tree->expand(root->index());
    return root;
}

void CAssignPassingDialog::ClearTree() {
    m_items.clear();
    m_model->clear();
    m_withManual = nullptr;
    m_inRun = nullptr;
}

void CAssignPassingDialog::ConnectResults() {
    QRV_TRY {
        if (m_results != nullptr || m_client == nullptr || m_run == nullptr)
            return;
        CParameters parameters("UniqueID", m_run->GetID());
        parameters.Add("ExtraColumns", 1);
        ClearTree();
        m_withManual = AddRoot("lgLabel_Competitors_with_Manual");
        m_inRun = AddRoot("lgLabel_Competitors_in_Run");
        m_results = m_client->CreateView("lgView_Results", 0, parameters, 0);
        CRMViewObserver::Attach(m_results);
    }
    QRV_CATCH("CAssignPassingDialog::ConnectResults()")
}

void CAssignPassingDialog::DisconnectResults() {
    if (m_results == nullptr)
        return;
    CRMView* view = m_results;
    m_results = nullptr;
    m_items.clear();
    CRMViewObserver::Detach(view, 1);
}

void CAssignPassingDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_results)
            return;
        m_manualsColumn = view->ColumnFind("lgHeader_HasManuals");
        view->SetSortColumn("lgHeader_No", 1);
    }
    QRV_CATCH("CAssignPassingDialog::OnNotifyStructure()")
}

void CAssignPassingDialog::OnNotifyData(ENotifyKind kind, CRMView* view) {
    QRV_TRY {
        if (view != m_results || m_client == nullptr || m_run == nullptr)
            return;
        if (kind == ENotifyKind::Remove) {
            for (const std::unique_ptr<CRMViewRow>& row : view->GetRemovedRows()) {
                const auto found = m_items.find(row->GetRowID());
                if (found == m_items.end())
                    continue;
                QStandardItem* item = found->second;
                m_items.erase(found);
                if (QStandardItem* parent = item->parent())
                    parent->removeRow(item->row());
            }
            return;
        }
        const std::vector<CRMViewRow*>& rows =
            kind == ENotifyKind::All ? view->GetRows() : view->GetChangedRows();
        for (const CRMViewRow* row : rows) {
            const CBaseCompetitor* competitor = m_client->CompetitorFind(m_run->GetID(), row->GetRowID());
            if (competitor == nullptr)
                continue;
            const CRMCell* manuals = m_manualsColumn >= 0 ? row->GetCell(m_manualsColumn) : nullptr;
            UpdateCompetitor(*competitor, manuals != nullptr && manuals->GetInteger() != 0);
        }
    }
    QRV_CATCH("CAssignPassingDialog::OnNotifyData()")
}

void CAssignPassingDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_results) {
        m_results = nullptr;
        m_items.clear();
    }
}

void CAssignPassingDialog::UpdateCompetitor(const CBaseCompetitor& competitor, bool hasManuals) {
    if (m_withManual == nullptr || m_inRun == nullptr)
        return;
    const QString text = ToQString(PassingAssign::ItemText(competitor));
    QStandardItem* parent = hasManuals ? m_withManual : m_inRun;
    auto found = m_items.find(competitor.GetID());
    if (found != m_items.end() && found->second->parent() != parent) {
        // It moves between the roots: made again at the end of the other, drivers and all.
        QStandardItem* old = found->second;
        old->parent()->removeRow(old->row());
        m_items.erase(found);
        found = m_items.end();
    }
    if (found == m_items.end()) {
        auto* item = new QStandardItem(text);
        item->setData(static_cast<qlonglong>(competitor.GetID()), kValueRole);
        item->setEditable(false);
        for (const PassingAssign::SDriverItem& driver : PassingAssign::DriverItems(competitor)) {
            auto* child = new QStandardItem(ToQString(driver.text));
            child->setData(static_cast<qlonglong>(driver.transponder), kValueRole);
            child->setEditable(false);
            item->appendRow(child);
        }
        parent->appendRow(item);
        m_items[competitor.GetID()] = item;
        m_tree->expand(parent->index());
        return;
    }
    if (found->second->text() != text)
        found->second->setText(text);
}

QStandardItem* CAssignPassingDialog::FindCompetitorItem(DWORD competitorId) const {
    const auto found = m_items.find(competitorId);
    return found == m_items.end() ? nullptr : found->second;
}

void CAssignPassingDialog::SelectItem(QStandardItem* item) {
    m_tree->clearSelection();
    if (item == nullptr)
        return;
    m_tree->setCurrentIndex(item->index());
}

PassingAssign::STarget CAssignPassingDialog::SelectedTarget() const {
    PassingAssign::STarget target;
    const QModelIndexList selected = m_tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return target;
    const QStandardItem* item = m_model->itemFromIndex(selected.front());
    if (item == nullptr)
        return target;
    if (IsRoot(item)) {
        target.kind = PassingAssign::STarget::Kind::kRoot;
        return target;
    }
    target.value = static_cast<DWORD>(item->data(kValueRole).toLongLong());
    target.kind = IsRoot(item->parent()) ? PassingAssign::STarget::Kind::kCompetitor
                                         : PassingAssign::STarget::Kind::kDriver;
    return target;
}

CLauncherPrompter& CAssignPassingDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// ---- the commands -----------------------------------------------------------------------------

void CAssignPassingDialog::OnAssignButton() {
    QRV_TRY {
        const CRMLapViewRow* row = Current();
        if (row == nullptr || m_client == nullptr || m_run == nullptr)
            return;
        const PassingAssign::EAssign result = PassingAssign::Assign(*m_client, *m_run, *row, SelectedTarget(),
                                                                    m_inPit->isChecked(), m_time->GetTime());
        if (result == PassingAssign::EAssign::kNoDummy) {
            Prompter().Tell(sidedialog::TrText("lgTitle_Assign_a_Passing"),
                            sidedialog::TrText("lgMsgGeneral_No_Dummy_Transponder"));
            return;
        }
        if (result != PassingAssign::EAssign::kQueued)
            return;
        m_queue.PopFront();
        m_inPit->setChecked(false);
        UpdateInformation();
        m_client->Synchronize();
    }
    QRV_CATCH("CAssignPassingDialog::OnAssignButton()")
}

void CAssignPassingDialog::OnDeleteButton() {
    QRV_TRY {
        const CRMLapViewRow* row = Current();
        if (row == nullptr || m_client == nullptr || m_run == nullptr)
            return;
        PassingAssign::Delete(*m_client, m_run->GetID(), *row);
        m_queue.PopFront();
        UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnDeleteButton()")
}

void CAssignPassingDialog::OnCloseButton() {
    QRV_TRY {
        m_queue.Clear();
        m_inPit->setChecked(false);
        UpdateInformation();
    }
    QRV_CATCH("CAssignPassingDialog::OnCloseButton()")
}

void CAssignPassingDialog::OnAddFromGroup() {
    QRV_TRY {
        if (m_client == nullptr || m_run == nullptr)
            return;
        const std::vector<PassingAssign::SGroupEntry> offer = PassingAssign::GroupOffer(*m_client, *m_run);
        std::vector<CResultMenuEntry> menu;
        for (std::size_t p = 0; p < offer.size(); ++p) {
            if (offer[p].inRun)
                continue;
            CResultMenuEntry entry;
            entry.command = kGroupMenuFirst + static_cast<DWORD>(p);
            entry.text =
                MenuName(offer[p].competitor->GetNumber() + "   " + offer[p].competitor->GetCombinedName());
            menu.push_back(entry);
        }
        const QPoint at = m_fromGroup->mapToGlobal(QPoint(0, m_fromGroup->height()));
        const DWORD command = m_chooser ? m_chooser(menu, at) : TrackResultMenu(menu, CQRVImageList(), at);
        if (command < kGroupMenuFirst || command - kGroupMenuFirst >= offer.size())
            return;
        PassingAssign::AddFromGroup(*m_client, m_run->GetID(), *offer[command - kGroupMenuFirst].competitor);
    }
    QRV_CATCH("CAssignPassingDialog::OnAddFromGroup()")
}
