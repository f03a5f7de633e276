/*
 * Runs two dialogs: one lists the points schemes to choose, add, edit or delete, the other edits a
 * single scheme. The list dialog opens the editor through RunEditor() and rebuilds its rows after
 * each change, with m_selectedScheme carrying the selection across. The editor keeps the typed
 * points in a CPointsTable and the rest in its controls, and changes the scheme in OnOK() once the
 * checks have passed, so Cancel leaves it as it was. Initialize(), and SetScheme() for an existing
 * scheme, have to come before the dialog opens, because OnInitDialog() fills the controls from
 * them.
 */
#include "console/championship/PointsDialogs.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <algorithm>

#include "common/ProgramContext.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/PointsScheme.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

using namespace DialogPlacing;

constexpr QColor kBlue(0, 0, 255);
// The editor's states: DNS, DNF, DQ by their codes, then the not classified rule by its key.
constexpr BYTE kStateCodes[3] = {CPointsScheme::kStateDNS, CPointsScheme::kStateDNF, CPointsScheme::kStateDQ};
// The index is the editor's state number, which kStateCodes, m_methods and m_fixed share. The
// texts serve twice: as labels in the dialog and as the field's name in the refusal message.
constexpr const char* kStateLabels[4] = {
    "lgLabel_DNS:", "lgLabel_DNF:", "lgLabel_DQ:", "lgLabel_NotClassified:"};
// The order must match the method numbers of CPointsScheme, because the index in the combo box is
// stored as the method and compared with kFixedPoints.
constexpr const char* kMethodTexts[3] = {"lgCombo_NoPoints", "lgCombo_FixedPoints",
                                         "lgCombo_BasedOnPosition"};
constexpr int kPositionColumn = 0;
constexpr int kPointsColumn = 1;
constexpr int kIdOK = 1;
// The starting width of both list columns; later the least width of the name column, and half of
// it the least width of the points column.
constexpr int kColumnWidth = 120;
constexpr int kIdCancel = 2;

int MethodOf(const CPointsScheme& scheme, int state) {
    return state < 3 ? scheme.StateGetMethod(kStateCodes[state])
                     : scheme.StateGetMethod(CPointsScheme::kNotClassified);
}

double FixedOf(const CPointsScheme& scheme, int state) {
    return state < 3 ? scheme.StateGetPoints(kStateCodes[state])
                     : scheme.StateGetPoints(CPointsScheme::kNotClassified);
}

// The editor's points cell: at most five characters; what was typed goes to the dialog, which
// keeps the table itself.
class CPointsCellDelegate : public QStyledItemDelegate {
public:
    using Commit = std::function<void(int row, const std::string& text)>;
    // The commit function is called from Closed(), not when the text is taken over, so the dialog
    // hears of an edit only as it ends.
    CPointsCellDelegate(QObject* parent, Commit commit)
        : QStyledItemDelegate(parent), m_commit(std::move(commit)) {}
    // The base class picks the editor widget to suit the cell's data, so the length limit is set
    // only if that widget is a line edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(PointsChoices::CPointsTable::kMaxLength);
        return editor;
    }
    // Qt calls this when an edit is committed, before it closes the editor. The text is just
    // remembered and not written to the model, because the dialog fills the model from its own
    // table.
    void setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                      const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_pending = {index.row(), FromQString(line->text())};
    }
    // The edit ended; without a commit (Escape) nothing is handed on.
    void Closed(QAbstractItemDelegate::EndEditHint hint) {
        if (m_pending.first < 0)
            return;
        // Taken out and cleared before the commit function runs, so that one edit is handed on
        // once, even if the commit leads to another closing.
        const auto pending = m_pending;
        m_pending = {-1, {}};
        if (hint != QAbstractItemDelegate::RevertModelCache)
            m_commit(pending.first, pending.second);
    }

private:
    Commit m_commit;
    // Mutable because setModelData() is const in Qt. Row -1 means that no edit is waiting.
    mutable std::pair<int, std::string> m_pending{-1, {}};
};

}  // namespace

// ---- CPointSchemesDialog ------------------------------------------------------------------------

CPointSchemesDialog::CPointSchemesDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    setWindowTitle(QStringLiteral("lgTitle_Select_Scheme_Dialog"));
    setFixedSize(Units(0, 0, 226, 273).size());
    Place(new QGroupBox(QStringLiteral("lgLabel_Point_Schemes"), this), 0, Units(5, 5, 215, 240));
    m_list = Place(new CQRVListCtrl(this), kIdList, Units(15, 30, 196, 194));
    // The list is the model's parent and deletes it.
    m_model = new QStandardItemModel(0, 2, m_list);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(false);
    // The buttons made by Button() do not take Enter, so it stays with OK, the default button.
    auto* add = Button(this, kIdNew, "lgButton_New", Units(15, 225, 65, 14));
    auto* edit = Button(this, kIdEdit, "lgButton_Edit", Units(81, 225, 64, 14));
    auto* remove = Button(this, kIdDelete, "lgButton_Delete", Units(146, 225, 65, 14));
    auto* ok = Place(new QPushButton(QStringLiteral("lgButton_OK"), this), kIdOK, Units(93, 255, 60, 14));
    ok->setDefault(true);
    auto* cancel = Button(this, kIdCancel, "lgButton_Cancel", Units(158, 255, 60, 14));
    connect(add, &QPushButton::clicked, this, [this] { OnNewButton(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEditButton(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteButton(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnDblClkPointsList(); });
}

CPointSchemesDialog::~CPointSchemesDialog() = default;

// The scheme list and the preselected scheme are lent. A null preselection, or a scheme that is
// not in the list, leaves no row selected at first.
void CPointSchemesDialog::Initialize(CQRVInterface* look, CPointsSchemeList* list,
                                     CPointsScheme* preselected) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_schemeList = list;
        m_selectedScheme = preselected;
    }
    QRV_CATCH("CPointSchemesDialog::Initialize()")
}

// While the schemes are still loading, the list shows a loading text and the cursor is the wait
// cursor; OnPointsSchemeReceived() takes both back. Without a scheme list the dialog counts as
// loaded and shows the text for an empty list.
BOOL CPointSchemesDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_model->setHorizontalHeaderLabels({Tr("lgHeader_Name"), Tr("lgHeader_Points")});
        m_list->setColumnWidth(0, kColumnWidth);
        m_list->setColumnWidth(1, kColumnWidth);
        const bool loaded = m_schemeList == nullptr || m_schemeList->IsLoaded();
        m_list->SetEmptyText(CProgramContext::Translate(loaded ? "lgLabel_ThereAreNoItemsToView"
                                                               : "lgLabel_Loading_Point_Schemes"));
        if (!loaded)
            setCursor(Qt::WaitCursor);
        FillListCtrl();
        return true;
    }
    QRV_CATCH("CPointSchemesDialog::OnInitDialog()")
}

// An empty reason selects the message for a scheme that was not sent, which takes the name alone.
// Without a prompter the program's message box is used, so the operator is told either way.
void TellPointsSchemeNotSaved(CLauncherPrompter* prompter, const std::string& name,
                              const std::string& reason) {
    QRV_TRY {
        CLauncherPrompter& tell = prompter != nullptr ? *prompter : CMessageBoxPrompter::GetProgramPrompter();
        tell.Tell(CProgramContext::Translate("lgTitle_Points_Scheme_Not_Saved"),
                  reason.empty()
                      ? CProgramContext::Translate("lgMsgGeneral_Points_Scheme_Not_Sent", name)
                      : CProgramContext::Translate("lgMsgGeneral_Points_Scheme_Not_Saved", name, reason));
    }
    QRV_CATCH("TellPointsSchemeNotSaved()")
}

void CPointSchemesDialog::OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) {
    TellPointsSchemeNotSaved(m_prompter, name, reason);
}

// Ends the waiting state OnInitDialog() may have set and reads the scheme list again, which also
// replaces the pointers in m_rows.
void CPointSchemesDialog::OnPointsSchemeReceived() {
    QRV_TRY {
        unsetCursor();
        m_list->SetEmptyText(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
        FillListCtrl();
    }
    QRV_CATCH("CPointSchemesDialog::OnPointsSchemeReceived()")
}

// m_rows and the model are filled in the same order, so a row number of the view is an index into
// m_rows; SelectedRow() and its callers depend on this. The selection is found again by the
// scheme's pointer and not by its row, since a new name can move the scheme in the sorted list.
void CPointSchemesDialog::FillListCtrl() {
    QRV_TRY {
        m_rows = m_schemeList != nullptr ? PointsChoices::SortedSchemes(*m_schemeList)
                                         : std::vector<CPointsScheme*>();
        m_model->removeRows(0, m_model->rowCount());
        QFont bold = m_list->font();
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        for (CPointsScheme* scheme : m_rows) {
            auto* name = new QStandardItem(ToQString(scheme->GetName()));
            name->setFont(bold);
            name->setForeground(Qt::black);
            auto* points = new QStandardItem(ToQString(PointsChoices::PointsColumnText(*scheme)));
            points->setForeground(kBlue);
            // The model takes over the items, and removeRows() deletes them at the next filling.
            m_model->appendRow({name, points});
        }
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i] == m_selectedScheme) {
                m_list->selectionModel()->select(
                    m_model->index(static_cast<int>(i), 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // NoUpdate moves the current row, from which the arrow keys go on, without
                // changing the selection made just before.
                m_list->selectionModel()->setCurrentIndex(m_model->index(static_cast<int>(i), 0),
                                                          QItemSelectionModel::NoUpdate);
                break;
            }
        // The names of the built-in schemes are longer than the column's first width.
        m_list->resizeColumnToContents(0);
        m_list->setColumnWidth(0, std::max(m_list->columnWidth(0) + 8, kColumnWidth));
        m_list->setColumnWidth(
            1, std::max(m_list->viewport()->width() - m_list->columnWidth(0), kColumnWidth / 2));
        m_list->viewport()->update();
    }
    QRV_CATCH("CPointSchemesDialog::FillListCtrl()")
}

// Returns -1 when nothing is selected. The comparison with m_rows makes any other result a valid
// index into it.
int CPointSchemesDialog::SelectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(m_rows.size()))
        return -1;
    return rows.first().row();
}

// A null scheme opens the editor for a new one. After OK the edited scheme is returned, after
// Cancel null, so the callers refresh the list only when something was stored. The editor ends
// with this call, but the scheme belongs to the scheme list and stays.
CPointsScheme* CPointSchemesDialog::RunEditor(CPointsScheme* scheme) {
    CPointsEditDialog editor(this);
    editor.Initialize(GetInterface(), m_schemeList);
    editor.SetPrompter(m_prompter);
    editor.SetScheme(scheme);
    if (editor.exec() != QDialog::Accepted)
        return nullptr;
    return editor.GetScheme();
}

void CPointSchemesDialog::OnNewButton() {
    QRV_TRY {
        if (CPointsScheme* made = RunEditor(nullptr)) {
            // Remembered before the refill, because FillListCtrl() selects the row of this scheme.
            m_selectedScheme = made;
            FillListCtrl();
        }
    }
    QRV_CATCH("CPointSchemesDialog::OnNewButton()")
}

// A built-in scheme can be opened too; the editor then locks its name and points table and leaves
// the rules for the special states open.
void CPointSchemesDialog::OnEditButton() {
    QRV_TRY {
        const int row = SelectedRow();
        if (row < 0)
            return;
        if (CPointsScheme* edited = RunEditor(m_rows[static_cast<size_t>(row)])) {
            m_selectedScheme = edited;
            FillListCtrl();
        }
    }
    QRV_CATCH("CPointSchemesDialog::OnEditButton()")
}

// Without a prompter there is no way to ask, so nothing is deleted. m_selectedScheme is cleared
// before the deletion, so that it does not keep pointing at a deleted scheme, and the refill
// afterwards removes the scheme's pointer from m_rows.
void CPointSchemesDialog::OnDeleteButton() {
    QRV_TRY {
        const int row = SelectedRow();
        if (row < 0 || m_prompter == nullptr)
            return;
        if (!m_prompter->AskYesNo(CProgramContext::Translate("lgTitle_Delete_Points_Scheme"),
                                  CProgramContext::Translate("lgMsgGeneral_Delete_Selected_Points_Scheme"),
                                  false))
            return;
        CPointsScheme* scheme = m_rows[static_cast<size_t>(row)];
        // The built-in schemes stay.
        if (scheme->GetAssignType() != CPointsScheme::kTable)
            return;
        if (m_selectedScheme == scheme)
            m_selectedScheme = nullptr;
        m_schemeList->PointsSchemeDelete(scheme);
        FillListCtrl();
    }
    QRV_CATCH("CPointSchemesDialog::OnDeleteButton()")
}

// In edit mode there is nothing to choose, so a double click opens the editor; otherwise it takes
// the row as OK does.
void CPointSchemesDialog::OnDblClkPointsList() {
    if (m_editMode)
        OnEditButton();
    else
        OnOK();
}

// In edit mode OK just closes and needs no selection. Otherwise the selected row becomes
// m_selectedScheme before accept(); with no row selected the dialog stays open.
void CPointSchemesDialog::OnOK() {
    QRV_TRY {
        if (m_editMode) {
            accept();
            return;
        }
        const int row = SelectedRow();
        if (row < 0) {
            if (m_prompter != nullptr)
                m_prompter->Tell(CProgramContext::Translate("lgTitle_Select_Scheme"),
                                 CProgramContext::Translate("lgMsgGeneral_Please_Select_Points_Scheme"));
            return;
        }
        m_selectedScheme = m_rows[static_cast<size_t>(row)];
        accept();
    }
    QRV_CATCH("CPointSchemesDialog::OnOK()")
}

// Reached from the Cancel button and, through QDialog, from Escape. m_selectedScheme is not reset,
// so after a cancelled dialog it can still hold the preselected or last edited scheme.
void CPointSchemesDialog::reject() {
    CQRVDialog::reject();
}

// ---- CPointsEditDialog --------------------------------------------------------------------------

CPointsEditDialog::CPointsEditDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    setWindowTitle(QStringLiteral("lgTitle_Edit_Points"));
    setFixedSize(Units(0, 0, 227, 367).size());
    Place(new QGroupBox(QStringLiteral("lgLabel_Points_Scheme_Name"), this), 0, Units(5, 5, 215, 45));
    m_name = Place(new QLineEdit(this), kIdName, Units(15, 28, 195, 14));
    Place(new QGroupBox(QStringLiteral("lgLabel_Points_Data"), this), 22047, Units(5, 55, 215, 185));
    m_table = Place(new CQRVListCtrl(this), kIdTable, Units(15, 80, 195, 130));
    m_model = new QStandardItemModel(0, 2, m_table);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view starts no edit by itself. EditRow() opens the cell editor, after a click or when
    // the row before was finished, and puts it in the points column.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->header()->setSectionsClickable(false);
    m_table->header()->setSectionsMovable(false);
    m_table->installEventFilter(this);
    auto* delegate =
        new CPointsCellDelegate(m_table, [this](int row, const std::string& text) { OnEndEdit(row, text); });
    // A view does not own its item delegate; this one is deleted by its parent, the table.
    m_table->setItemDelegateForColumn(kPointsColumn, delegate);
    // The hint tells a committed edit from a cancelled one, which setModelData() cannot know, so
    // the text is handed on from here.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [delegate](QWidget*, QAbstractItemDelegate::EndEditHint hint) { delegate->Closed(hint); });
    // One click is enough to edit, and a click on the position number opens the points of that
    // row.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            EditRow(index.row());
    });
    auto* note =
        Place(new QLabel(QStringLiteral("lgLabel_Points_Edit_Note"), this), 0, Units(15, 215, 195, 20));
    note->setWordWrap(true);
    Place(new QGroupBox(QStringLiteral("lgLabel_Other"), this), 0, Units(5, 250, 215, 96));
    for (int state = 0; state < 4; ++state) {
        const int y = 270 + 17 * state;
        // The label is 8 units high and the controls beside it 14, so y + 3 centres it on the
        // line.
        Place(new QLabel(QString::fromLatin1(kStateLabels[state]), this), 0,
              Units(15, y + 3, state == 3 ? 60 : 55, 8));
        m_methods[state] = Place(new CQRVComboBox(this), kIdMethods[state], Units(80, y, 110, 14));
        m_fixed[state] = Place(new QLineEdit(this), kIdFixedPoints[state], Units(195, y, 20, 14));
        m_fixed[state]->hide();
        // activated is sent when the operator picks an entry, not by setCurrentIndex(). Loading a
        // scheme therefore does not run OnMethodChanged(), which would move the focus away from
        // the name.
        connect(m_methods[state], qOverload<int>(&QComboBox::activated), this,
                [this, state](int) { OnMethodChanged(state); });
    }
    auto* ok = Place(new QPushButton(QStringLiteral("lgButton_OK"), this), kIdOK, Units(95, 349, 60, 14));
    ok->setDefault(true);
    auto* cancel = Button(this, kIdCancel, "lgButton_Cancel", Units(160, 349, 60, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    WatchStorableTexts(*this);
}

CPointsEditDialog::~CPointsEditDialog() = default;

// The scheme to edit is not passed here. If none is set, the editor starts empty and OnOK() asks
// this list for a new scheme.
void CPointsEditDialog::Initialize(CQRVInterface* look, CPointsSchemeList* list) {
    CQRVDialog::Initialize(look);
    m_schemeList = list;
}

// The methods are first set from a default scheme, which is what the operator sees for a new one;
// PointsToListCtrl() then replaces them if a scheme was given. The entries are added before an
// index is set, because a combo box cannot select an entry it does not have.
BOOL CPointsEditDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        for (CQRVComboBox* method : m_methods) {
            method->Initialize(GetInterface());
            for (const char* key : kMethodTexts)
                method->addItem(Tr(key));
        }
        const CPointsScheme defaults;
        for (int state = 0; state < 4; ++state)
            m_methods[state]->setCurrentIndex(MethodOf(defaults, state));
        m_table->SetEmptyText("");
        m_model->setHorizontalHeaderLabels({Tr("lgHeader_Pos"), Tr("lgHeader_Points")});
        m_table->setColumnWidth(kPositionColumn, 60);
        m_table->setColumnWidth(kPointsColumn, 100);
        PointsToListCtrl();
        m_name->selectAll();
        m_name->setFocus();
        return false;
    }
    QRV_CATCH("CPointsEditDialog::OnInitDialog()")
}

// Without a scheme the table holds just its empty row, and the name and the rules keep their
// starting values. For a scheme that is not of the table type, the name and the table are disabled
// while the special rules can still be changed.
void CPointsEditDialog::PointsToListCtrl() {
    QRV_TRY {
        m_points.Load(m_scheme);
        if (m_scheme != nullptr) {
            m_name->setText(ToQString(m_scheme->GetName()));
            for (int state = 0; state < 4; ++state) {
                m_methods[state]->setCurrentIndex(MethodOf(*m_scheme, state));
                // Filled in even when the field is hidden, so that a change to fixed points shows
                // the stored value.
                m_fixed[state]->setText(ToQString(CPointsScheme::ShownPointsText(FixedOf(*m_scheme, state))));
                m_fixed[state]->setVisible(m_methods[state]->currentIndex() == CPointsScheme::kFixedPoints);
            }
            const bool ordinary = m_scheme->GetAssignType() == CPointsScheme::kTable;
            m_table->setEnabled(ordinary);
            m_name->setEnabled(ordinary);
        }
        FillTable();
    }
    QRV_CATCH("CPointsEditDialog::PointsToListCtrl()")
}

// The model is only a picture of m_points and is rebuilt as a whole, which renumbers the positions
// after a deletion. The current row is read first, because removing the rows loses it, and is
// restored if it still exists: when the last of 5 rows was deleted, row 4 is gone and none is made
// current.
void CPointsEditDialog::FillTable() {
    const int current = m_table->currentIndex().row();
    m_model->removeRows(0, m_model->rowCount());
    QFont bold = m_table->font();
    if (GetInterface() != nullptr)
        bold = GetInterface()->GetBoldFont().GetFont();
    for (int row = 0; row < m_points.GetRowCount(); ++row) {
        auto* position = new QStandardItem(ToQString(m_points.GetPosition(row)));
        position->setFont(bold);
        position->setEditable(false);
        auto* points = new QStandardItem(ToQString(m_points.GetText(row)));
        m_model->appendRow({position, points});
    }
    if (current >= 0 && current < m_model->rowCount())
        m_table->setCurrentIndex(m_model->index(current, kPointsColumn));
}

// A direct call of edit() works although the edit triggers are off. The test for a disabled table
// keeps the points of a built-in scheme from being edited.
void CPointsEditDialog::EditRow(int row) {
    if (row < 0 || row >= m_model->rowCount() || !m_table->isEnabled())
        return;
    const QModelIndex index = m_model->index(row, kPointsColumn);
    m_table->setCurrentIndex(index);
    m_table->edit(index);
}

// An empty text ends the run of edits: the table keeps the old value, and the model still shows it
// because the delegate wrote nothing there. Typing 10 into the only row of a new table adds a
// second row and opens it, so points can be entered one after another.
void CPointsEditDialog::OnEndEdit(int row, const std::string& text) {
    QRV_TRY {
        const int next = m_points.EndEdit(row, text);
        if (next < 0)
            return;
        // The editor is still closing: the table is refilled and the next edit begun after it.
        QTimer::singleShot(kNextEditDelayMs, this, [this, next] {
            // The refill comes before the edit, since the next row may be the one just added to
            // m_points, which the model does not have yet. As the dialog is the timer's context,
            // the call is dropped if the dialog is destroyed first.
            FillTable();
            EditRow(next);
        });
    }
    QRV_CATCH("CPointsEditDialog::OnEndEdit()")
}

// The current row keeps its number after the refill, so pressing Delete again removes the row that
// moved up into it.
void CPointsEditDialog::OnDeleteRow() {
    QRV_TRY {
        const int row = m_table->currentIndex().row();
        if (row < 0)
            return;
        m_points.Delete(row);
        FillTable();
    }
    QRV_CATCH("CPointsEditDialog::OnDeleteRow()")
}

// Catches Delete while the table itself has the focus. During an edit the key goes to the line
// edit and deletes characters there. Returning true keeps the handled key from the table.
bool CPointsEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteRow();
        return true;
    }
    return CQRVDialog::eventFilter(watched, event);
}

// The combo box already holds the new index when activated arrives. The focus goes to the points
// field, so that a fixed value can be typed at once.
void CPointsEditDialog::OnMethodChanged(int state) {
    m_fixed[state]->setVisible(m_methods[state]->currentIndex() == CPointsScheme::kFixedPoints);
    m_fixed[state]->setFocus();
}

// Returns true when OK has to be refused. It stops at the first unreadable text, looking at the
// table first and then at the states in their order on the dialog. The check is needed before
// storing, because ReadNumber() returns a bare number and cannot report a text it could not read.
bool CPointsEditDialog::RefuseUnreadablePoints() {
    std::string typed;
    const char* label = nullptr;
    QWidget* edit = nullptr;
    // A new scheme is treated as one of the table type. The table of any other type is disabled
    // and OnOK() does not store it, so its texts are not checked.
    const int row = m_scheme == nullptr || m_scheme->GetAssignType() == CPointsScheme::kTable
                        ? m_points.FindUnreadableRow()
                        : -1;
    if (row >= 0) {
        typed = m_points.GetText(row);
        label = "lgHeader_Points";
        m_table->setCurrentIndex(m_model->index(row, kPointsColumn));
        edit = m_table;
    } else {
        for (int state = 0; state < 4 && label == nullptr; ++state) {
            const std::string text = FromQString(m_fixed[state]->text());
            double value = 0;
            // A text left in a hidden field does not hold OK back, because the chosen method does
            // not use it.
            if (m_methods[state]->currentIndex() == CPointsScheme::kFixedPoints &&
                !TypedToDouble(text, value)) {
                typed = text;
                label = kStateLabels[state];
                edit = m_fixed[state];
                m_fixed[state]->selectAll();
            }
        }
    }
    if (label == nullptr)
        return false;
    CLauncherPrompter& prompter =
        m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
    prompter.Tell(CProgramContext::Translate("lgTitle_Edit_Points"), TypedNumberRefusal(label, typed));
    // Set after the message, so that the operator comes back to the table or field that has to be
    // corrected.
    edit->setFocus();
    return true;
}

// The checks come first: storable texts, a name, a scheme list, readable numbers. Each one that
// fails leaves the dialog open with the scheme unchanged. A new scheme is requested from the list
// only after them, so a refused OK does not leave an unfinished scheme behind.
void CPointsEditDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        const std::string name = FromQString(m_name->text());
        if (name.empty()) {
            if (m_prompter != nullptr)
                m_prompter->Tell(CProgramContext::Translate("lgTitle_Specify_Scheme_Name"),
                                 CProgramContext::Translate("lgMsgGeneral_Please_Specify_Scheme_Name"));
            m_name->setFocus();
            return;
        }
        if (m_schemeList == nullptr)
            return;
        if (RefuseUnreadablePoints())
            return;
        if (m_scheme == nullptr)
            m_scheme = m_schemeList->PointsSchemeGetNew(name);
        m_scheme->SetName(name);
        if (m_scheme->GetAssignType() == CPointsScheme::kTable)
            m_scheme->Points() = m_points.ToPoints();
        for (int state = 0; state < 4; ++state) {
            const int method = m_methods[state]->currentIndex();
            // Stored whatever the method is, so the fixed value is still there when the operator
            // changes back to fixed points later.
            const double fixed = CPointsScheme::ReadNumber(FromQString(m_fixed[state]->text()));
            if (state < 3) {
                m_scheme->StateSetMethod(kStateCodes[state], method);
                m_scheme->StateSetPoints(kStateCodes[state], fixed);
            } else {
                m_scheme->StateSetMethod(CPointsScheme::kNotClassified, method);
                m_scheme->StateSetPoints(CPointsScheme::kNotClassified, fixed);
            }
        }
        m_schemeList->PointsSchemeSave(m_scheme);
        accept();
    }
    QRV_CATCH("CPointsEditDialog::OnOK()")
}
