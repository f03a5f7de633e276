/*
 * Lets the operator gather sources from a tree into a list and set a filter for one source or for
 * all of them. Initialize creates m_choices over the definition and lends it to the list's model;
 * Create then fills the controls once. Adding and removing change the choices, reset the model and
 * select a row, and a new selection runs through OnSelectMergeItem to UpdateFilter, which writes
 * the filter controls. Edits by the operator take the opposite path through SaveFilter into the
 * choices. The m_updating flag and signal blockers keep the two paths apart, so that showing a
 * filter does not save it.
 */
#include "console/merges/MergeSelectItemPage.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtGui/QIcon>
#include <QtGui/QIntValidator>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

#include "client/RMComm.h"
#include "console/merges/MergePageTools.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/PngImage.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

using mergepage::ItemText;
using mergepage::Place;
using mergepage::Tr;

namespace {

// Range of the spin buttons. The validator of the edits shares the upper end but starts at 0, so 0
// can be typed though not reached with the buttons.
constexpr int kSpinMinimum = 1;
constexpr int kSpinMaximum = 999;
constexpr int kClassPictureCount = 8;

// Gives a null image when there is no strip or it fails to load. Testing for zero and below also
// keeps a negative id from becoming a huge DWORD.
QImage PictureStrip(int bitmapId) {
    CPngImage strip;
    if (bitmapId <= 0 || !strip.LoadResource(static_cast<DWORD>(bitmapId)))
        return {};
    return strip.GetDrawImage();
}

// One helmet colour a class: the class pictures of the console's lists, drawn here as discs.
QImage ClassPictures() {
    // The array size, the strip width and the loop all follow kClassPictureCount, so a further
    // colour needs a higher count. More colours than the count do not compile.
    static const QColor colours[kClassPictureCount] = {
        QColor(200, 30, 30),  QColor(30, 90, 200),  QColor(30, 150, 50),  QColor(230, 170, 20),
        QColor(130, 50, 170), QColor(240, 110, 20), QColor(20, 160, 170), QColor(90, 90, 100)};
    // One square cell of 16 pixels a picture, so eight pictures make a strip of 128 by 16.
    QImage strip(16 * kClassPictureCount, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the discs leave parts of
    // it uncovered.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kClassPictureCount; ++i) {
        painter.setPen(QPen(colours[i].darker(150), 1));
        painter.setBrush(colours[i]);
        // The disc is centred in its cell: 2.5 plus half of 11 is 8. The half pixel puts the
        // one-pixel outline on whole pixels. For i = 3 it runs from 50.5 to 61.5, inside the cell
        // that starts at 48.
        painter.drawEllipse(QRectF(16 * i + 2.5, 2.5, 11, 11));
    }
    return strip;
}

// A null image gives an empty icon, so the entry appears without a picture.
QIcon IconOf(const CQRVImageList& images, int index) {
    const QImage image = images.GetImage(index);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The long date of the locale, as the event list has always shown it.
std::string LongDate(DWORD seconds) {
    // A time that cannot be broken down gives an empty text instead of a date.
    const auto fields = recordtime::BreakDown(seconds);
    if (!fields)
        return {};
    // The tm fields count years from 1900 and months from 0, while QDate takes the full year and
    // months from 1: tm_year 100 becomes 2000 and tm_mon 0 becomes 1.
    const QDate date(fields->tm_year + 1900, fields->tm_mon + 1, fields->tm_mday);
    return FromQString(QLocale().toString(date, QLocale::LongFormat));
}

}  // namespace

// The source list: the definition's sources asked for one cell at a time, by id, from the
// choices, so that nothing shown is a copy that could outlive its run or merge.
class CMergeSourceModel : public QAbstractTableModel {
public:
    CMergeSourceModel(QObject* parent, const CQRVImageList& images)
        : QAbstractTableModel(parent), m_images(images) {}

    // Changes the pointer without telling the view. Reset has to follow when the number of rows
    // may differ, as Create does after Initialize.
    void SetChoices(const CMergeSourceChoices* choices) { m_choices = choices; }
    // The list's length follows the definition.
    void Reset() {
        // The reset makes the view ask for the row count again. It also clears the selection,
        // without a selectionChanged signal, so callers that want a source selected must select it
        // anew.
        beginResetModel();
        endResetModel();
    }
    // Refreshes both columns while the rows and the selection stay. All rows are covered, since a
    // filter shared by the sources changes more than one of them. An empty list is skipped because
    // it has no valid corner indexes.
    void Redraw() {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
    }

    // Rows have no children, so a valid parent yields 0. Without choices the list is empty, which
    // makes the model usable before Initialize and during destruction.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() || m_choices == nullptr ? 0 : m_choices->Count();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return Tr(section == 0 ? "lgLabel_Name" : "lgLabel_Filter");
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the live count, because the choices may already be shorter
        // than the view believes between a removal and the following Reset.
        if (!index.isValid() || m_choices == nullptr || index.row() >= m_choices->Count())
            return {};
        // Views ask for many roles. Everything except text and the picture of the first column is
        // turned away before a row is fetched from the choices.
        if (role != Qt::DisplayRole && !(role == Qt::DecorationRole && index.column() == 0))
            return {};
        const SMergeSourceRow row = m_choices->Row(index.row());
        if (index.column() == 1)
            return role == Qt::DisplayRole ? QVariant(Tr(row.filterKey)) : QVariant();
        // A source that can no longer be found keeps its row, with a replacement text and no
        // picture, so the operator can still select and remove it.
        if (role == Qt::DisplayRole)
            return row.found ? ToQString(row.name) : Tr("lgLabel_Merge_Source_Removed");
        if (!row.found)
            return {};
        // Merges and runs take their pictures from different functions. For a merge only the low
        // eight bits of the flags are passed on.
        const int picture = row.isMerge ? CRMTreeModel::MergeImage(static_cast<BYTE>(row.flags))
                                        : CRMTreeModel::RunImage(row.flags, row.runType);
        return QVariant::fromValue(IconOf(m_images, picture));
    }

private:
    // Borrowed from the page and read at each request, so pictures that Create adds after the
    // model was built still show up.
    const CQRVImageList& m_images;
    const CMergeSourceChoices* m_choices = nullptr;
};

CMergeSelectItemPage::CMergeSelectItemPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    m_events = new QComboBox(this);
    Place(m_events, kIdEvents, QRect(8, 6, 248, 24));
    m_treeLabel = new CQRVStatic(this);
    Place(m_treeLabel, 22271, QRect(8, 34, 248, 20));
    m_tree = new CRMTreeCtrl(this);
    Place(m_tree, kIdTree, QRect(8, 56, 248, 222));
    auto* note = new QLabel(QStringLiteral("lgLabel_Select_Merge_Note"), this);
    note->setGeometry(8, 284, 248, 44);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_add = new QToolButton(this);
    Place(m_add, kIdAdd, QRect(262, 120, 32, 26));
    m_add->setText(QStringLiteral("lgButton_Add_Selected_Item"));
    m_remove = new QToolButton(this);
    Place(m_remove, kIdRemove, QRect(262, 156, 32, 26));
    m_remove->setText(QStringLiteral("lgButton_Remove_Selected_Item"));
    m_sourcesLabel = new CQRVStatic(this);
    Place(m_sourcesLabel, 22272, QRect(300, 6, 246, 20));
    m_model = new CMergeSourceModel(this, m_listImages);
    m_sources = new CQRVListCtrl(this);
    Place(m_sources, kIdSources, QRect(300, 28, 246, 140));
    // Has to precede the connection to selectionModel() further down: setModel gives the view a
    // new selection model, and a connection made to an earlier one would not carry over.
    m_sources->setModel(m_model);
    m_sources->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sources->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sources->header()->setSectionsClickable(false);
    m_filter = new CQRVComboBox(this);
    Place(m_filter, kIdFilter, QRect(300, 174, 246, 24));
    m_filter->setEnabled(false);
    m_firstLabel = new CQRVStatic(this);
    Place(m_firstLabel, 22274, QRect(300, 204, 118, 20));
    m_secondLabel = new CQRVStatic(this);
    Place(m_secondLabel, 22275, QRect(426, 204, 120, 20));
    m_first = new QLineEdit(this);
    Place(m_first, kIdFirst, QRect(300, 226, 72, 24));
    m_second = new QLineEdit(this);
    Place(m_second, kIdSecond, QRect(426, 226, 72, 24));
    for (QLineEdit* edit : {m_first, m_second}) {
        edit->setMaxLength(3);
        // The validator lets an empty text stand while typing, so SaveFilter can receive an empty
        // string for either number.
        edit->setValidator(new QIntValidator(0, kSpinMaximum, edit));
        // Spin buttons beside the edit, 1 to 999.
        for (const bool up : {true, false}) {
            auto* spin = new QToolButton(this);
            spin->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            // The two buttons share the height of the 24-pixel edit, 12 each. Beside the first
            // edit they start at 300 + 72 + 2 = 374 and end at 396, clear of the second edit at
            // 426.
            spin->setGeometry(edit->x() + edit->width() + 2, edit->y() + (up ? 0 : 12), 22, 12);
            spin->setAutoRepeat(true);
            connect(spin, &QToolButton::clicked, this, [edit, up] {
                // An empty edit counts as 0, so up gives 1 and down gives -1, raised to 1. Up from
                // 999 stays at 999.
                const int value =
                    std::clamp(edit->text().toInt() + (up ? 1 : -1), kSpinMinimum, kSpinMaximum);
                // setText emits textChanged when the text differs, so a click is saved through the
                // same connection as typing.
                edit->setText(QString::number(value));
            });
            // Kept so that UpdateFilter can show and hide the buttons together with their edits.
            m_spins.push_back(spin);
        }
    }
    m_classLabel = new QLabel(QStringLiteral("lgLabel_Select_Class_to_include"), this);
    // The class list occupies the place of the two number edits. Both groups therefore start
    // hidden, and UpdateFilter shows what the filter view asks for.
    m_classLabel->setGeometry(300, 204, 246, 20);
    m_classes = new QTreeWidget(this);
    Place(m_classes, kIdClasses, QRect(300, 226, 246, 76));
    m_classes->setHeaderHidden(true);
    m_classes->setRootIsDecorated(false);
    m_same = new QCheckBox(QStringLiteral("lgButton_Same_Filter"), this);
    Place(m_same, kIdSameFilter, QRect(300, 306, 246, 22));
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_firstLabel, m_secondLabel, m_first, m_second,
                                                           m_classLabel, m_classes})
        hidden->hide();
    for (QToolButton* spin : m_spins)
        spin->hide();

    // currentIndexChanged also fires for changes made in code, unlike activated. Code that fills
    // or sets this list or the filter list blocks its signals for that reason.
    connect(m_events, &QComboBox::currentIndexChanged, this, [this](int) { OnSelchangeEventCombo(); });
    connect(m_add, &QToolButton::clicked, this, [this] { OnAddButton(); });
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { OnAddButton(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { OnRemoveButton(); });
    connect(m_sources, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { OnRemoveButton(); });
    connect(m_sources->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnItemchangedRunList(); });
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int) { OnSelchangeFilterCombo(); });
    // textChanged also fires when UpdateFilter sets the text; SaveFilter then returns because
    // m_updating is set.
    connect(m_first, &QLineEdit::textChanged, this, [this] { SaveFilter(false); });
    connect(m_second, &QLineEdit::textChanged, this, [this] { SaveFilter(false); });
    // The tree has applied the new tick when it says an item changed.
    connect(m_classes, &QTreeWidget::itemChanged, this, [this] { SaveFilter(false); });
    // clicked is not emitted by setChecked, so ShowPage can set the tick without saving anything,
    // and Create has to call the handler itself.
    connect(m_same, &QCheckBox::clicked, this, [this] { OnSameFilterCheck(); });
}

// Child objects such as the model are deleted by the base class, after the page's own members are
// gone. The model must let go of the choices before that. The tree is disconnected here too, even
// if Create never connected it.
CMergeSelectItemPage::~CMergeSelectItemPage() {
    m_tree->Disconnect();
    m_model->SetChoices(nullptr);
}

// The choices work on the definition passed in, not on a copy handed back later, so it must
// outlive them. A null definition creates no choices, and Create and ShowPage then do nothing.
void CMergeSelectItemPage::Initialize(CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    m_client = client;
    m_info = info;
    if (info != nullptr)
        m_choices = std::make_unique<CMergeSourceChoices>(*info, client);
    // Passed on after the assignment above, since that may have destroyed the object the model
    // pointed to.
    m_model->SetChoices(m_choices.get());
    CQRVDialog::Initialize(look);
}

BOOL CMergeSelectItemPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Create();
        return 1;
    }
    QRV_CATCH("CMergeSelectItemPage::OnInitDialog()")
}

// Waits until there are choices, so a call from OnInitDialog without them changes nothing and
// ShowPage can try again.
void CMergeSelectItemPage::Create() {
    if (m_created || m_choices == nullptr)
        return;
    m_created = true;
    m_tree->SetRMComm(m_client);
    if (GetPictureStrip() > 0)
        m_tree->SetTreeImages(static_cast<DWORD>(GetPictureStrip()));
    m_tree->Initialize(false, false, false, true);
    m_tree->Show(true, true);
    if (m_client != nullptr) {
        m_tree->Connect(false);
        // The tree is first given the event that MergeTopLevelEvent finds, and then the merge's
        // own event is selected within it.
        m_tree->SetEventID(MergeTopLevelEvent(*m_client, m_info->m_eventId), true);
        m_tree->SelectEvent(m_info->m_eventId);
    }
    m_listImages.Add(PictureStrip(GetPictureStrip()), RGB(255, 0, 255));
    m_classImages.Add(ClassPictures());
    if (CQRVInterface* look = GetInterface(); look != nullptr)
        m_sources->SetHeaderColor(look->GetHeaderColor());
    // The columns take 176 + 66 = 242 of the list's 246 pixels, which leaves a little room for the
    // frame.
    m_sources->header()->resizeSection(0, 176);
    m_sources->header()->resizeSection(1, 66);
    m_model->Reset();
    {
        // Adding the first entry already makes it current. Unblocked, that would run
        // OnSelchangeFilterCombo and save a filter kind nobody picked.
        const QSignalBlocker quiet(m_filter);
        m_filter->Initialize(GetInterface());
        m_filter->clear();
        for (const auto& entry : MergeFilterEntries())
            m_filter->addItem(ItemText(entry.key), entry.kind);
        m_filter->setCurrentIndex(0);
    }
    m_treeLabel->SetWindowText(CProgramContext::Translate("lgLabel_Select_Runs_Merges"));
    m_sourcesLabel->SetWindowText(CProgramContext::Translate("lgLabel_Selected_Runs_Merges"));
    UpdateEvents();
    // A merge without an id is new and starts with one filter for all sources. The handler is
    // called by hand to pass the tick on to the choices.
    if (m_info->m_mergeId == QRV_NO_ID) {
        m_same->setChecked(true);
        OnSameFilterCheck();
    }
}

// The reset clears the selection on every showing. A shared filter needs no selected source, so it
// is shown at once; filters of single sources wait until a row is selected.
void CMergeSelectItemPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_choices == nullptr)
            return;
        Create();
        SetSourceCount();
        m_same->setChecked(m_info->m_sameForAll != 0);
        if (m_same->isChecked())
            OnSelectMergeItem();
    }
    QRV_CATCH("CMergeSelectItemPage::ShowPage()")
}

// Asks the definition itself, so the answer changes as soon as a source has been added or removed.
int CMergeSelectItemPage::IsNextEnabled() {
    return m_info != nullptr && m_info->MergeItemGetCount() > 0 ? 1 : 0;
}

std::string CMergeSelectItemPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Run");
}

std::string CMergeSelectItemPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Merge_Run_Special");
}

// Signals are blocked throughout, because Create has already given the tree its event and filling
// the list must not set it again. If no line matches, the list keeps the row it has after filling.
void CMergeSelectItemPage::UpdateEvents() {
    QRV_TRY {
        const QSignalBlocker quiet(m_events);
        m_events->clear();
        if (m_client == nullptr)
            return;
        const DWORD top = MergeTopLevelEvent(*m_client, m_info->m_eventId);
        int chosen = -1;
        for (const SMergeEventLine& line : MergeEventLines(*m_client, LongDate)) {
            // Compared as long long, so a year line, whose data is negative, cannot match: even
            // the largest DWORD, 4294967295, stays positive and differs from -1.
            if (line.data == static_cast<long long>(top))
                chosen = m_events->count();
            // The list shows the indent as leading spaces.
            m_events->addItem(QString(line.indent, QLatin1Char(' ')) + ToQString(line.text),
                              QVariant::fromValue(line.data));
        }
        if (chosen >= 0)
            m_events->setCurrentIndex(chosen);
        // The list is narrower than an event's name with its long date: the open list shows the
        // lines whole, the closed one names its event in full when pointed at.
        m_events->view()->setMinimumWidth(m_events->view()->sizeHintForColumn(0) + 8);
        m_events->setToolTip(m_events->currentText().trimmed());
    }
    QRV_CATCH("CMergeSelectItemPage::UpdateEvents()")
}

// No current row is treated like a year line: the id is -1 and the tree keeps its event.
void CMergeSelectItemPage::OnSelchangeEventCombo() {
    QRV_TRY {
        const long long id = m_events->currentIndex() >= 0 ? m_events->currentData().toLongLong() : -1;
        m_events->setToolTip(m_events->currentText().trimmed());
        // A year line leaves the tree as it is.
        if (id < 0)
            return;
        m_tree->SetEventID(static_cast<DWORD>(id), true);
    }
    QRV_CATCH("CMergeSelectItemPage::OnSelchangeEventCombo()")
}

// Tries the selected run, then the merge, then the event, moving on while the tree answers
// QRV_NO_ID. The choices decide whether the id may be added; if not, list and selection stay as
// they are. Otherwise the last row is selected, which also brings up its filter.
void CMergeSelectItemPage::OnAddButton() {
    QRV_TRY {
        DWORD selected = m_tree->GetSelectedRun();
        if (selected == QRV_NO_ID)
            selected = m_tree->GetSelectedMerge();
        if (selected == QRV_NO_ID)
            selected = m_tree->GetSelectedEvent();
        if (!m_choices->Add(selected))
            return;
        SetSourceCount();
        const int last = m_choices->Count() - 1;
        SelectSource(last);
        if (last >= 0)
            m_sources->scrollTo(m_model->index(last, 0));
    }
    QRV_CATCH("CMergeSelectItemPage::OnAddButton()")
}

// The row is read before the model is reset, since the reset clears the selection. Remove answers
// with the row to select next, and a negative answer selects none.
void CMergeSelectItemPage::OnRemoveButton() {
    QRV_TRY {
        const int selected = SelectedSource();
        if (selected < 0)
            return;
        const int next = m_choices->Remove(selected);
        SetSourceCount();
        if (next >= 0)
            SelectSource(next);
    }
    QRV_CATCH("CMergeSelectItemPage::OnRemoveButton()")
}

void CMergeSelectItemPage::SetSourceCount() {
    m_model->Reset();
}

// Rows outside the list are ignored, including the -1 that an empty list yields as its last row.
void CMergeSelectItemPage::SelectSource(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_sources->setCurrentIndex(m_model->index(row, 0));
    // SelectedSource relies on selectedRows(), which counts a row only when all its columns are
    // selected, hence the Rows flag.
    m_sources->selectionModel()->select(m_model->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Gives -1 when nothing is selected. The list allows a single selection, so the first row is the
// only one.
int CMergeSelectItemPage::SelectedSource() const {
    const QModelIndexList rows = m_sources->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool CMergeSelectItemPage::SameForAll() const {
    return m_same->isChecked();
}

// The choices drop their current source before the new one is taken up, so nothing carries over
// from the row selected earlier.
void CMergeSelectItemPage::OnItemchangedRunList() {
    QRV_TRY {
        m_choices->ClearCurrent();
        OnSelectMergeItem();
    }
    QRV_CATCH("CMergeSelectItemPage::OnItemchangedRunList()")
}

// The source is selected in the choices first, because both the enabling and the filter view
// depend on it. The previous m_updating is restored instead of being set to false, as UpdateFilter
// nests inside: false becomes true here, UpdateFilter puts back true, and this method puts back
// false.
void CMergeSelectItemPage::OnSelectMergeItem() {
    QRV_TRY {
        const bool updating = m_updating;
        m_updating = true;
        m_choices->SelectSource(SelectedSource(), SameForAll());
        m_filter->setEnabled(m_choices->FilterEnabled(SameForAll()));
        UpdateFilter();
        m_updating = updating;
    }
    QRV_CATCH("CMergeSelectItemPage::OnSelectMergeItem()")
}

// Shows the choices' current filter without saving it. A kind that is missing from the list leaves
// the list's row unchanged, while the other controls still follow the view.
void CMergeSelectItemPage::UpdateFilter() {
    QRV_TRY {
        const bool updating = m_updating;
        m_updating = true;
        const SMergeFilterView view = m_choices->FilterView(SameForAll());
        const int entry = m_filter->findData(view.kind);
        if (entry >= 0) {
            // Showing the source's kind is no choice of the operator's.
            const QSignalBlocker quiet(m_filter);
            m_filter->setCurrentIndex(entry);
        }
        for (QWidget* range : std::initializer_list<QWidget*>{m_firstLabel, m_secondLabel, m_first, m_second})
            range->setVisible(view.rangeShown);
        for (QToolButton* spin : m_spins)
            spin->setVisible(view.rangeShown);
        m_classLabel->setVisible(view.classesShown);
        m_classes->setVisible(view.classesShown);
        if (view.rangeShown) {
            m_firstLabel->SetWindowText(CProgramContext::Translate(view.firstLabelKey));
            m_secondLabel->SetWindowText(CProgramContext::Translate(view.secondLabelKey));
            // Each setText emits textChanged at once. Going from 1 and 10 to 20 and 30, the edits
            // hold 20 and 10 for a moment, and without m_updating that mixed pair would be saved.
            m_first->setText(QString::number(view.first));
            m_second->setText(QString::number(view.second));
        }
        if (view.classesShown) {
            m_classes->clear();
            for (size_t i = 0; i < view.classes.size(); ++i) {
                // Constructing the item with the tree as parent appends it and gives the tree
                // ownership, so clear() deletes it on the next update.
                auto* item = new QTreeWidgetItem(m_classes, {ToQString(view.classes[i])});
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                // ticked runs parallel to classes and must be at least as long. Setting the state
                // emits itemChanged, which m_updating keeps from being saved half filled.
                item->setCheckState(0, view.ticked[i] ? Qt::Checked : Qt::Unchecked);
                if (m_client != nullptr)
                    item->setIcon(0,
                                  IconOf(m_classImages, m_client->CompetitorGetClassImage(view.classes[i])));
            }
        }
        m_updating = updating;
    }
    QRV_CATCH("CMergeSelectItemPage::UpdateFilter()")
}

// Passes the kind, both numbers and the names of the ticked classes to the choices, unless the
// controls are just being filled. kindOnly marks a call where the numbers and ticks still belong
// to the previous kind. The redraw follows because the second column names each source's filter.
void CMergeSelectItemPage::SaveFilter(bool kindOnly) {
    QRV_TRY {
        if (m_updating || m_choices == nullptr)
            return;
        const int kind = m_filter->currentIndex() >= 0 ? m_filter->currentData().toInt() : 0;
        std::vector<std::string> ticked;
        for (int i = 0; i < m_classes->topLevelItemCount(); ++i)
            if (m_classes->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked.push_back(FromQString(m_classes->topLevelItem(i)->text(0)));
        m_choices->SaveFilter(SameForAll(), kind, kindOnly, FromQString(m_first->text()),
                              FromQString(m_second->text()), ticked);
        m_model->Redraw();
    }
    QRV_CATCH("CMergeSelectItemPage::SaveFilter()")
}

// Saves only the kind, as the other controls still show values of the old one, and then lets
// UpdateFilter show those that go with the new kind.
void CMergeSelectItemPage::OnSelchangeFilterCombo() {
    QRV_TRY {
        SaveFilter(true);
        UpdateFilter();
    }
    QRV_CATCH("CMergeSelectItemPage::OnSelchangeFilterCombo()")
}

// The filter that applies under the new tick is shown first and saved afterwards. In the reverse
// order the values left from the previous setting would be stored under the new one.
void CMergeSelectItemPage::OnSameFilterCheck() {
    QRV_TRY {
        OnSelectMergeItem();
        SaveFilter(false);
    }
    QRV_CATCH("CMergeSelectItemPage::OnSameFilterCheck()")
}
