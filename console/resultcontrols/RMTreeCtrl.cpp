/*
 * Puts the window's part around the tree model: widget events become calls on the model, and the
 * model's requests to expand, select or redraw come back through the host methods. A rename is
 * opened by edit and ends either with the editor's commit, which reaches the model through
 * setData, or with a cancel in closeEditor. Mouse presses and moves run with the selection notice
 * held back, so that SelChanged goes out only when the selection is in place.
 */
#include "console/resultcontrols/RMTreeCtrl.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

#include "controls/PngImage.h"
#include "kernel/QRVException.h"

namespace {

// The edit box of a renamed item holds at most the label's length.
class CLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Another kind of editor is passed on unchanged; the cast gives null for it.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(CRMTreeModel::kMaxLabel);
        return editor;
    }
};

}  // namespace

CRMTreeCtrl::CRMTreeCtrl(QWidget* parent) : CQRVTreeCtrl(parent), m_model(new CRMTreeModel(this)) {
    m_model->SetHost(this);
    m_model->SetImageList(&m_images);
    setModel(m_model);
    setItemDelegate(new CLabelDelegate(this));
    // Qt then measures one row and uses its height for the others, so items must not differ in
    // height.
    setUniformRowHeights(true);
    // Renaming starts by command only (32004).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The model is a child object and is deleted by the QObject base, after this class's part of the
// tree is gone; without a host it can no longer call into it.
CRMTreeCtrl::~CRMTreeCtrl() {
    m_model->SetHost(nullptr);
}

// The old pictures are removed only after the new strip has been read, so a failed read leaves
// them in place.
bool CRMTreeCtrl::SetTreeImages(DWORD resourceId) {
    QRV_TRY {
        CPngImage strip;
        if (!strip.LoadResource(resourceId))
            return false;
        m_images.RemoveAll();
        return m_images.Add(strip.GetDrawImage(), RGB(255, 0, 255)) >= 0;
    }
    QRV_CATCH("CRMTreeCtrl::SetTreeImages()")
}

void CRMTreeCtrl::Initialize(bool showTracks, bool allowLabelEditing, bool /*unused*/, bool expandOnInsert) {
    QRV_TRY {
        m_model->Initialize(showTracks, allowLabelEditing, expandOnInsert);
        m_model->SetTimePrefix(CRMTreeModel::LocaleTimePrefix());
    }
    QRV_CATCH("CRMTreeCtrl::Initialize()")
}

void CRMTreeCtrl::SetEventID(DWORD eventId, bool showEvents) {
    QRV_TRY {
        // Lines at the root only when events are shown.
        setRootIsDecorated(showEvents);
        m_model->SetEventID(eventId, showEvents);
    }
    QRV_CATCH("CRMTreeCtrl::SetEventID()")
}

bool CRMTreeCtrl::OnCommand(int command) {
    QRV_TRY {
        switch (command) {
            case kCommandNewFolder:
                OnEventNewFolder();
                return true;
            case kCommandNewRun:
                OnEventNewRun();
                return true;
            case kCommandCopyRun:
                OnEventCopyRun();
                return true;
            case kCommandRename:
                OnEventRename();
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CRMTreeCtrl::OnCommand()")
}

void CRMTreeCtrl::OnEventRename() {
    QRV_TRY {
        const QModelIndex item = GetSelectedItem();
        if (item.isValid())
            edit(item, QAbstractItemView::EditKeyPressed, nullptr);
    }
    QRV_CATCH("CRMTreeCtrl::OnEventRename()")
}

// Only the rename command's trigger on an editable item takes the path through BeginLabelEdit;
// everything else keeps the base behaviour. The model refuses a second edit until the first has
// ended, so an editor that fails to open must end the edit here.
bool CRMTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger != QAbstractItemView::EditKeyPressed || !(m_model->flags(index) & Qt::ItemIsEditable))
        return CQRVTreeCtrl::edit(index, trigger, event);
    if (!m_model->BeginLabelEdit(index))
        return false;
    // Opened directly, whatever the edit triggers say.
    m_editing = index;
    const EditTriggers triggers = editTriggers();
    // The base class opens an editor only for a trigger in the current set, which is normally
    // empty; the set is widened for this one call and then put back.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    const bool opened = CQRVTreeCtrl::edit(index, trigger, event);
    setEditTriggers(triggers);
    if (!opened)
        m_model->EndLabelEdit(index, std::string(), true);
    return opened;
}

void CRMTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A committed edit has already reached the model through setData; a cancelled one ends here.
    if (hint == QAbstractItemDelegate::RevertModelCache && m_editing.isValid())
        m_model->EndLabelEdit(m_editing, std::string(), true);
    m_editing = QPersistentModelIndex();
    CQRVTreeCtrl::closeEditor(editor, hint);
}

void CRMTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    CQRVTreeCtrl::currentChanged(current, previous);
    if (m_model->IsUpdating())
        return;
    // Inside a mouse handler the change is only noted; WithNoticeAfterSelection sends one notice
    // for it later, however many changes there were.
    if (m_holdNotice) {
        m_noticeHeld = true;
        return;
    }
    emit SelChanged(current);
}

// A press makes the item under the pointer current first and selects it afterwards: told at the
// moment it became current, the owner would read an empty selection.
template <class Handler>
void CRMTreeCtrl::WithNoticeAfterSelection(Handler handler) {
    // A handler that runs inside another one leaves the notice to the outer call.
    if (m_holdNotice) {
        handler();
        return;
    }
    // Clears the hold when the block is left, also by an exception; otherwise later selections
    // would stay unreported.
    struct SRelease {
        bool& hold;
        ~SRelease() { hold = false; }
    };
    m_noticeHeld = false;
    {
        m_holdNotice = true;
        SRelease release{m_holdNotice};
        handler();
    }
    // The current item is read now and not remembered from the change, so the notice names the
    // item that is current after the handler.
    if (m_noticeHeld && !m_model->IsUpdating()) {
        m_noticeHeld = false;
        emit SelChanged(currentIndex());
    }
}

void CRMTreeCtrl::mousePressEvent(QMouseEvent* event) {
    WithNoticeAfterSelection([&] { CQRVTreeCtrl::mousePressEvent(event); });
}

void CRMTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    WithNoticeAfterSelection([&] { CQRVTreeCtrl::mouseMoveEvent(event); });
}

void CRMTreeCtrl::ExpandItem(const QModelIndex& item) {
    if (item.isValid())
        expand(item);
}

void CRMTreeCtrl::SelectItem(const QModelIndex& item) {
    if (item.isValid())
        setCurrentIndex(item);
}

// The current item counts only while it is also selected: Qt keeps the two apart, and an item can
// stay current after its selection was cleared.
QModelIndex CRMTreeCtrl::GetSelectedItem() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || selectionModel() == nullptr || !selectionModel()->isSelected(current))
        return {};
    return current;
}

void CRMTreeCtrl::ClearSelection() {
    if (selectionModel() != nullptr)
        selectionModel()->clear();
}

void CRMTreeCtrl::RedrawAll() {
    viewport()->repaint();
}
