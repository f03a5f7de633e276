/*
 * Lets the operator name a merge, choose its type and tick its sources on one page, then creates
 * it. The controls are filled once, from CMergeQuickChoices loaded out of the shared definition.
 * From then on the controls hold the current state: they are read back into the choices whenever
 * the frame asks whether it may go on, and again when the page is finished. The ticks live in the
 * tree's model, where a press on a group row changes the rows below it.
 */
#include "console/merges/MergeEasyPage.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "console/merges/MergePageTools.h"
#include "console/merges/model/MergeSourceChoices.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/QRVComboBox.h"
#include "kernel/QRVException.h"

using mergepage::ItemText;
using mergepage::Place;

namespace {

// The kind is read from the id itself. Other covers rows that are neither run nor merge, and
// TickedSources skips these.
EMergeTreeItemKind KindOf(DWORD id) {
    if (IsRunSourceID(id))
        return EMergeTreeItemKind::Run;
    if (IsMergeSourceID(id))
        return EMergeTreeItemKind::Merge;
    return EMergeTreeItemKind::Other;
}

}  // namespace

CMergeEasyPage::CMergeEasyPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    auto* nameLabel = new QLabel(QStringLiteral("lgLabel_Name:"), this);
    nameLabel->setGeometry(14, 12, 150, 22);
    m_name = new QLineEdit(this);
    Place(m_name, kIdName, QRect(170, 10, 370, 24));
    m_name->setMaxLength(60);
    auto* typeLabel = new QLabel(QStringLiteral("lgLabel_Merge_On:"), this);
    typeLabel->setGeometry(14, 44, 150, 22);
    m_type = new CQRVComboBox(this);
    Place(m_type, kIdType, QRect(170, 42, 370, 24));
    auto* treeLabel = new QLabel(QStringLiteral("lgLabel_Select_Runs_Merges:"), this);
    treeLabel->setGeometry(14, 76, 360, 22);
    m_tree = new CRMTreeCtrl(this);
    Place(m_tree, kIdTree, QRect(14, 100, 526, 224));
    // The press comes before the tree turns the row's own box, so the state before is known; the
    // tree's own press signal is not sent for a press on a box.
    m_tree->viewport()->installEventFilter(this);
}

// The press is only observed: it still goes on to the base and then to the tree, which turns the
// row's own box afterwards.
bool CMergeEasyPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            OnClickEventTree(m_tree->indexAt(press->position().toPoint()));
    }
    return CWizardPageCallback::eventFilter(watched, event);
}

// The tree is a child widget, deleted later by the base destructor, so it is still alive here and
// can be disconnected before the page goes.
CMergeEasyPage::~CMergeEasyPage() {
    m_tree->Disconnect();
}

// Stores the pointers without using them; Create reads them later, so this has to be called before
// the page is first initialized or shown.
void CMergeEasyPage::Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    m_client = client;
    m_info = info;
    CQRVDialog::Initialize(look);
}

BOOL CMergeEasyPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Create();
        return 0;
    }
    QRV_CATCH("CMergeEasyPage::OnInitDialog()")
}

void CMergeEasyPage::Create() {
    // Both OnInitDialog and ShowPage come here and the first one does the work. A second run would
    // overwrite a name already typed and reset the chosen type.
    if (m_created)
        return;
    m_created = true;
    m_type->Initialize(GetInterface());
    m_type->clear();
    // Types are added in index order, so the combo box's row number is the type index that
    // ReadControls passes to SelectType.
    for (int i = 0; i < kMergeTypeCount; ++i)
        m_type->addItem(ItemText(MergeTypeKey(i, true)));
    // Has to come before the type and the name are taken from the choices below. Without a
    // definition the choices keep their initial values.
    if (m_info != nullptr)
        m_choices.Load(*m_info);
    m_type->setCurrentIndex(m_choices.TypeIndex());
    m_name->setText(ToQString(m_choices.Name()));
    m_name->selectAll();
    m_tree->SetRMComm(m_client);
    if (GetPictureStrip() > 0)
        m_tree->SetTreeImages(static_cast<DWORD>(GetPictureStrip()));
    m_tree->Initialize(false, false, false, true);
    m_tree->Show(true, true);
    m_tree->SetCheckBoxes(true);
    // The tree shows the top-level event that the wizard's event belongs to, and then selects the
    // wizard's own event within it. Without a client or a definition it is set up but stays
    // unconnected.
    if (m_client != nullptr && m_info != nullptr) {
        m_tree->Connect(false);
        m_tree->SetEventID(MergeTopLevelEvent(*m_client, m_info->m_eventId), true);
        m_tree->SelectEvent(m_info->m_eventId);
    }
}

void CMergeEasyPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        Create();
        m_name->setFocus();
        m_name->selectAll();
    }
    QRV_CATCH("CMergeEasyPage::ShowPage()")
}

// Works on group rows; a press on a row without children returns at once. The states of the
// children are collected first, changed together by ApplyQuickTreeClick, and then written back by
// position, so ids[i] and children[i] must stay in step.
void CMergeEasyPage::OnClickEventTree(const QModelIndex& item) {
    QRV_TRY {
        CRMTreeModel* model = m_tree->GetModel();
        if (!item.isValid() || model->rowCount(item) == 0)
            return;
        const bool wasChecked = model->GetCheck(item.data(CRMTreeModel::kIdRole).toUInt());
        std::vector<DWORD> ids;
        std::vector<SMergeTreeChild> children;
        for (int row = 0; row < model->rowCount(item); ++row) {
            const DWORD id = model->index(row, 0, item).data(CRMTreeModel::kIdRole).toUInt();
            ids.push_back(id);
            children.push_back({KindOf(id), model->GetCheck(id)});
        }
        ApplyQuickTreeClick(wasChecked, children);
        for (size_t i = 0; i < ids.size(); ++i)
            model->SetCheck(ids[i], children[i].checked);
    }
    QRV_CATCH("CMergeEasyPage::OnClickEventTree()")
}

// Walks exactly two levels, groups and their direct children. A ticked group adds nothing by
// itself: just its ticked runs and merges count.
std::vector<DWORD> CMergeEasyPage::TickedSources() const {
    std::vector<DWORD> ticked;
    const CRMTreeModel* model = m_tree->GetModel();
    for (int group = 0; group < model->rowCount(); ++group) {
        const QModelIndex parent = model->index(group, 0);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const DWORD id = model->index(row, 0, parent).data(CRMTreeModel::kIdRole).toUInt();
            if (KindOf(id) != EMergeTreeItemKind::Other && model->GetCheck(id))
                ticked.push_back(id);
        }
    }
    return ticked;
}

void CMergeEasyPage::ReadControls() {
    m_choices.SetName(FromQString(m_name->text()));
    m_choices.SelectType(m_type->currentIndex());
}

// Reads the controls first, so the answer fits what is typed and ticked now and not what was there
// at the last call.
int CMergeEasyPage::IsNextEnabled() {
    ReadControls();
    return m_choices.IsNextEnabled(static_cast<int>(TickedSources().size())) ? 1 : 0;
}

// The choices are written into the definition before CreateMerge, which works from it; the
// argument true asks for the calculation. Without a definition the page still answers 1, but no
// merge is created.
int CMergeEasyPage::OnNext() {
    QRV_TRY {
        if (m_info == nullptr)
            return 1;
        ReadControls();
        m_choices.Next(*m_info, TickedSources());
        m_info->CreateMerge(true);
        return 1;
    }
    QRV_CATCH("CMergeEasyPage::OnNext()")
}

std::string CMergeEasyPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Type");
}

std::string CMergeEasyPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Type_Special");
}
