/*
 * Runs a tabbed property sheet for a table, with one page for its data and one for its looks. The
 * sheet is given its client, table and look through Initialize; its OnInitDialog then creates both
 * pages, fills them from the same table and stacks them in one area, where the tab bar picks the
 * visible one. OK lets the run page and then the layout page gather their controls into a form,
 * which the propertyforms functions write into the table. Selecting in the run tree is different:
 * it changes the table's id at once. Both OK and Cancel disconnect the tree before the sheet
 * closes.
 */
#include "console/print/editor/TableProperties.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <utility>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/print/layout/Table.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTabCtrl.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Tried first for the tree's images; kTreePicturesShared is used only when SetTreeImages reports
// failure for this one.
constexpr DWORD kTreePictures = 1069;
constexpr DWORD kTreePicturesShared = 10087;
// Upper end for both the start position and the lap, which count from 1.
constexpr int kPositionHighest = 999999;
constexpr int kLineWidest = 5;
constexpr int kRowHighest = 500;

using dialogform::Tr;

// The range also binds values set by code: with 0 to 5, setValue(8) shows 5. What a page reads
// back on OK is therefore within the range, whatever the table held when the page opened.
QSpinBox* Spin(QWidget* parent, int lowest, int highest) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(lowest, highest);
    spin->setGroupSeparatorShown(false);
    spin->setMinimumWidth(70);
    return spin;
}

// A view column's caption as the list shows it: a language key is translated.
QString Caption(const std::string& caption) {
    // With a start position of 0, rfind can match only at the very beginning, so this is a plain
    // prefix test: "lgLabel_Lap" is translated, while "Lap" or "Avg lg" is shown as it stands.
    return caption.rfind("lg", 0) == 0 ? Tr(caption.c_str()) : ToQString(caption);
}

}  // namespace

// ---- run page ----

CTableRunPage::CTableRunPage(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_always(new QCheckBox(QStringLiteral("Always connect to current run"), this)),
      m_tree(new CRMTreeCtrl(this)),
      m_templateGroup(new CQRVGroupCtrl(this)),
      m_views(new QComboBox(this)),
      m_sectionLabel(new QLabel(QStringLiteral("Section"), this)),
      m_sections(new QComboBox(this)),
      m_lapLabel(new QLabel(QStringLiteral("Lap"), this)),
      m_lap(Spin(this, 1, kPositionHighest)),
      m_competitorLabel(new QLabel(QStringLiteral("Competitor"), this)),
      m_competitors(new QComboBox(this)),
      m_dataGroup(new CQRVGroupCtrl(this)),
      m_start(Spin(this, 1, kPositionHighest)),
      m_reversed(new QCheckBox(QStringLiteral("Show in Reversed order"), this)),
      m_sortingLabel(new QLabel(QStringLiteral("lgLabel_Select_Sorting"), this)),
      m_sorting(new QComboBox(this)),
      m_sortColumns(new QComboBox(this)) {
    // A QDialog is a window of its own by default, even with a parent. Plain widget flags turn it
    // into an ordinary child, which the sheet's stacked layout can place inside the page area.
    setWindowFlags(Qt::Widget);
    m_tree->setObjectName(QStringLiteral("996"));
    m_tree->setMinimumSize(240, 240);
    m_views->setMinimumWidth(190);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    left->addWidget(m_always);
    // The stretch gives the tree all spare height, while the check box above keeps its own.
    left->addWidget(m_tree, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    auto* templates = new QGridLayout(m_templateGroup);
    templates->setContentsMargins(12, 28, 12, 12);
    templates->addWidget(new QLabel(QStringLiteral("View"), m_templateGroup), 0, 0);
    templates->addWidget(m_views, 0, 1);
    templates->addWidget(m_sectionLabel, 1, 0);
    templates->addWidget(m_sections, 1, 1);
    templates->addWidget(m_lapLabel, 2, 0);
    templates->addWidget(m_lap, 2, 1);
    templates->addWidget(m_competitorLabel, 3, 0);
    templates->addWidget(m_competitors, 3, 1);
    // The constructor's initializers made these controls children of the page. Widgets placed by a
    // group's layout have to be children of that group, since their positions are relative to it
    // and they show and hide with it.
    for (QWidget* child :
         {static_cast<QWidget*>(m_views), static_cast<QWidget*>(m_sectionLabel),
          static_cast<QWidget*>(m_sections), static_cast<QWidget*>(m_lapLabel), static_cast<QWidget*>(m_lap),
          static_cast<QWidget*>(m_competitorLabel), static_cast<QWidget*>(m_competitors)})
        child->setParent(m_templateGroup);
    right->addWidget(m_templateGroup);

    auto* data = new QGridLayout(m_dataGroup);
    data->setContentsMargins(12, 28, 12, 12);
    data->addWidget(new QLabel(QStringLiteral("lgHeader_Start_Pos"), m_dataGroup), 0, 0);
    data->addWidget(m_start, 0, 1);
    data->addWidget(m_reversed, 1, 0, 1, 2);
    data->addWidget(m_sortingLabel, 2, 0);
    data->addWidget(m_sorting, 2, 1);
    data->addWidget(new QLabel(QStringLiteral("Sort Column"), m_dataGroup), 3, 0);
    data->addWidget(m_sortColumns, 3, 1);
    for (QWidget* child : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_reversed),
                           static_cast<QWidget*>(m_sortingLabel), static_cast<QWidget*>(m_sorting),
                           static_cast<QWidget*>(m_sortColumns)})
        child->setParent(m_dataGroup);
    right->addWidget(m_dataGroup);
    // Takes up the spare height below, so both groups stay at the top beside the taller tree.
    right->addStretch(1);
    layout->addLayout(right);

    // The clicked signal comes from the user's action only, not from setChecked. OnInitDialog
    // therefore calls OnCurruncheck itself after setting the box; without that call the tree would
    // stay enabled for a table that follows the current run.
    connect(m_always, &QCheckBox::clicked, this, [this] { OnCurruncheck(); });
    connect(m_tree, &CRMTreeCtrl::SelChanged, this, [this] { OnSelChanged(); });
}

CTableRunPage::~CTableRunPage() = default;

// Only stores the pointers; the controls are filled in OnInitDialog, so this has to be called
// first. Client and table may be null: the page then opens with default values and no view names.
void CTableRunPage::Initialize(CRMComm* client, CTable* table, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_table = table;
}

// The tree gets its client and images before it is initialized and shown, and the table's run is
// selected before the tree is connected. The choosers are filled before their current entries are
// set, since a combo box cannot select an entry it does not have yet. UpdateControls comes after
// the views are filled because it goes by the chosen one.
BOOL CTableRunPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_tree->SetRMComm(m_client);
        if (!m_tree->SetTreeImages(kTreePictures))
            m_tree->SetTreeImages(kTreePicturesShared);
        m_tree->Initialize(true, false, false, true);
        m_tree->Show(true, true);
        const std::vector<std::string> names =
            m_client != nullptr ? m_client->GetViewNames() : std::vector<std::string>();
        const propertyforms::STableRunForm form =
            m_table != nullptr ? propertyforms::RunFormOf(*m_table, names) : propertyforms::STableRunForm();
        if (m_table != nullptr) {
            // Copied before the tree is touched: OnSelChanged writes the tree's selection into the
            // table, so reading the id again after a selection change could give another value.
            const DWORD id = static_cast<DWORD>(m_table->GetUniqueId());
            m_tree->SelectRun(id);
            // The table keeps a single id that may belong to a run or a merge. It is tried as a
            // run first; if the tree does not report it as the selected run, it is looked up as a
            // merge.
            if (m_tree->GetSelectedRun() != id)
                m_tree->SelectMerge(id);
        }
        m_tree->Connect(true);

        // Each entry keeps its index in the client's names; the operator reads the view's text.
        for (size_t i = 0; i < names.size(); ++i)
            m_views->addItem(Caption(names[i]), static_cast<int>(i));
        m_views->setCurrentIndex(form.viewEntry);

        m_sortColumns->addItem(Tr("lgButton_Default"), -1);
        if (m_table != nullptr && m_table->GetView() != nullptr) {
            const auto& columns = m_table->GetView()->GetColumns();
            // Added in the view's order right after "Default", so column i is always entry i + 1,
            // as RunFormOf assumes. When no view is connected, only "Default" is offered; a stored
            // column 2 would then be entry 3 of a list of one, and the chooser is left without a
            // selection.
            for (size_t i = 0; i < columns.size(); ++i)
                m_sortColumns->addItem(Caption(columns[i].GetCaption()), static_cast<int>(i));
        }
        m_sortColumns->setCurrentIndex(form.sortColumnEntry < m_sortColumns->count() ? form.sortColumnEntry
                                                                                     : -1);

        m_always->setChecked(form.alwaysConnect);
        OnCurruncheck();
        m_reversed->setChecked(form.reversed);
        m_start->setValue(form.startPosition);
        m_lap->setValue(form.lap);
        m_sections->addItem(QString(), -1);
        m_sections->setCurrentIndex(-1);
        UpdateControls();

        m_always->setText(Tr("lgLabel_Always_connect_run"));
        m_templateGroup->Initialize(GetInterface(), Tr("lgTitle_Template_Settings"));
        m_dataGroup->Initialize(GetInterface(), Tr("lgCombo_Data_Settings"));
        m_sectionLabel->setText(Tr("lgLabel_Section"));
        m_lapLabel->setText(Tr("lgLabel_Lap"));
        m_competitorLabel->setText(Tr("lgLabel_Competitor"));
        m_reversed->setText(Tr("lgButton_Show_Reversed"));
        for (const char* key : {"lgCombo_Sorted_on_Laps", "lgCombo_Sorted_on_Best_Laptime",
                                "lgCombo_Sorted_on_Laps_per_Class", "lgCombo_Sorted_on_Besttime_per_Class"})
            m_sorting->addItem(Tr(key));
        m_sorting->setCurrentIndex(form.sortingEntry);
        return 1;
    }
    QRV_CATCH("CTableRunPage::OnInitDialog()")
}

// The tree's selection is kept while the tree is disabled. ApplyRunForm ignores the selected run
// and merge when the box is checked, but a competitors view still takes its event from the tree.
void CTableRunPage::OnCurruncheck() {
    m_tree->setEnabled(!m_always->isChecked());
}

// Writes into the table right away rather than through a form. UpdateSettings reads the tree again
// on OK, and ApplyRunForm then settles the final id, also considering a selected merge or the
// active run.
void CTableRunPage::OnSelChanged() {
    QRV_TRY {
        if (m_table != nullptr) {
            m_table->SetUniqueId(CTableEditKey(), static_cast<int>(m_tree->GetSelectedRun()));
            // A competitor belongs to the run it was chosen in, so the choice is dropped with the
            // change of run.
            m_table->EditRecord(CTableEditKey()).SetCompetitor(-1);
        }
        UpdateControls();
    }
    QRV_CATCH("CTableRunPage::OnSelChanged()")
}

// Starts from a fixed state, with the optional controls hidden and the sort column disabled, and
// then turns on what the chosen view needs. Each early return thus leaves that basic state instead
// of remains of the previous view. Hiding does not clear a control: UpdateSettings still reads the
// lap and section.
void CTableRunPage::UpdateControls() {
    for (QWidget* hidden : {static_cast<QWidget*>(m_sectionLabel), static_cast<QWidget*>(m_sections),
                            static_cast<QWidget*>(m_competitorLabel), static_cast<QWidget*>(m_competitors),
                            static_cast<QWidget*>(m_lapLabel), static_cast<QWidget*>(m_lap)})
        hidden->hide();
    m_sortColumns->setEnabled(false);
    if (m_views->currentIndex() < 0 || m_client == nullptr)
        return;
    // The entry's data is an index into the client's names, which are fetched afresh here. Should
    // the list have become shorter, ViewNameAt returns an empty name instead of reading past the
    // end.
    const std::string name =
        propertyforms::ViewNameAt(m_client->GetViewNames(), m_views->currentData().toInt());
    if (name.empty())
        return;
    if (name == propertyforms::kViewLapsOfComp)
        FillCompetitorCombo();
    // Disabling keeps the current entry, so UpdateSettings still passes on the sort column for
    // views that do not offer it.
    m_sortColumns->setEnabled(propertyforms::SortColumnOffered(name));
}

void CTableRunPage::FillCompetitorCombo() {
    // The chooser is shown for a laps-of-a-competitor view; the competitor is chosen elsewhere.
    m_competitorLabel->show();
    m_competitors->show();
}

// Choosers without a selection are passed on as -1, which ApplyRunForm takes as "none" for the
// view and the sort column. View and section come from the entry's data, while sort column and
// sorting use the entry's position. The column chooser is refilled after ApplyRunForm because a
// reconnect can give the table another view.
void CTableRunPage::UpdateSettings() {
    QRV_TRY {
        if (m_table == nullptr)
            return;
        propertyforms::STableRunForm form;
        form.selectedEvent = m_tree->GetSelectedEvent();
        form.selectedRun = m_tree->GetSelectedRun();
        form.selectedMerge = m_tree->GetSelectedMerge();
        form.reversed = m_reversed->isChecked();
        form.startPosition = m_start->value();
        form.lap = m_lap->value();
        form.alwaysConnect = m_always->isChecked();
        form.sortColumnEntry = m_sortColumns->currentIndex();
        form.section = m_sections->currentIndex() >= 0 ? m_sections->currentData().toInt() : -1;
        form.viewEntry = m_views->currentIndex() >= 0 ? m_views->currentData().toInt() : -1;
        form.sortingEntry = m_sorting->currentIndex();
        const std::vector<std::string> names =
            m_client != nullptr ? m_client->GetViewNames() : std::vector<std::string>();
        propertyforms::ApplyRunForm(*m_table, CTableEditKey(), m_client, form, names);
        // The in-place column chooser offers the columns of the view the table has now.
        m_table->FillColumnCombo();
        m_tree->Disconnect();
    }
    QRV_CATCH("CTableRunPage::UpdateSettings()")
}

// ---- layout page ----

CTableLayoutPage::CTableLayoutPage(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_bordersGroup(new CQRVGroupCtrl(this)),
      m_tableBorder(Spin(this, 0, kLineWidest)),
      m_headerBorder(Spin(this, 0, kLineWidest)),
      m_verticalLines(Spin(this, 0, kLineWidest)),
      m_horizontalLines(Spin(this, 0, kLineWidest)),
      m_rowHeight(Spin(this, 0, kRowHighest)),
      m_underline(Spin(this, 0, kLineWidest)),
      m_optionsGroup(new CQRVGroupCtrl(this)),
      m_textBorder(new QCheckBox(QStringLiteral("Text shadow"), this)),
      m_hideHeaders(new QCheckBox(QStringLiteral("Hide headers"), this)),
      m_verticalHeaders(new QCheckBox(QStringLiteral("Vertical headers"), this)),
      m_markSpecial(new QCheckBox(QStringLiteral("Mark special fields"), this)) {
    // Makes the page an embedded child instead of a window, as for the run page.
    setWindowFlags(Qt::Widget);
    auto* layout = new QHBoxLayout(this);
    auto* borders = new QGridLayout(m_bordersGroup);
    borders->setContentsMargins(12, 28, 12, 12);
    // Each label stands next to the spin box it names, and the order here is the order on screen;
    // a new setting needs only one more pair for its row.
    const std::pair<const char*, QSpinBox*> rows[] = {{"lgLabel_TableBorder", m_tableBorder},
                                                      {"lgCombo_Header", m_headerBorder},
                                                      {"lgButton_Vertical_Lines", m_verticalLines},
                                                      {"lgLabel_Horizontal_Lines", m_horizontalLines},
                                                      {"Data rows height", m_rowHeight},
                                                      {"Line under headers", m_underline}};
    int row = 0;
    for (const auto& [text, spin] : rows) {
        borders->addWidget(new QLabel(QString::fromLatin1(text), m_bordersGroup), row, 0, Qt::AlignRight);
        spin->setParent(m_bordersGroup);
        // The postfix increment moves on only after this cell is placed, so label and spin box
        // share a row.
        borders->addWidget(spin, row++, 1);
    }
    layout->addWidget(m_bordersGroup);
    auto* options = new QVBoxLayout(m_optionsGroup);
    options->setContentsMargins(12, 28, 12, 12);
    for (QCheckBox* box : {m_textBorder, m_hideHeaders, m_verticalHeaders, m_markSpecial}) {
        box->setParent(m_optionsGroup);
        options->addWidget(box);
    }
    options->addStretch(1);
    layout->addWidget(m_optionsGroup, 1, Qt::AlignTop);
}

CTableLayoutPage::~CTableLayoutPage() = default;

// Takes the same arguments as the run page, so the sheet sets up both alike; this page has no use
// for the client.
void CTableLayoutPage::Initialize(CRMComm* /*client*/, CTable* table, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_table = table;
}

BOOL CTableLayoutPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_table != nullptr) {
            // Read once, before any control is set, so all controls show the same state of the
            // table.
            const propertyforms::STableLayoutForm form = propertyforms::LayoutFormOf(*m_table);
            m_tableBorder->setValue(form.tableBorder);
            m_headerBorder->setValue(form.headerBorder);
            m_verticalLines->setValue(form.verticalLines);
            m_horizontalLines->setValue(form.horizontalLines);
            m_rowHeight->setValue(form.rowHeight);
            m_underline->setValue(form.underline);
            m_textBorder->setChecked(form.textBorder);
            m_verticalHeaders->setChecked(form.verticalHeaders);
            m_markSpecial->setChecked(form.markSpecialFields);
            // Kept for ApplyLayoutForm, which changes the header size only if the box differs from
            // this on OK. If hidden headers were treated as a new request each time, an untouched
            // page would still alter the table's height or column width.
            m_hiddenAtOpen = form.hideHeaders;
            m_hideHeaders->setChecked(form.hideHeaders);
        }
        m_bordersGroup->Initialize(GetInterface(), Tr("lgLabel_Border_Thickness"));
        m_optionsGroup->Initialize(GetInterface(), Tr("lgButton_Options"));
        m_textBorder->setText(Tr("lgLabel_Textborder"));
        m_hideHeaders->setText(Tr("lgCombo_Hide_Headers"));
        m_verticalHeaders->setText(Tr("lgButton_Vertical_Headers"));
        m_markSpecial->setText(Tr("lgLabel_Mark_Special_Fields"));
        return 1;
    }
    QRV_CATCH("CTableLayoutPage::OnInitDialog()")
}

// Passes on all settings, changed or not, so untouched controls write back what they show. The
// hide-headers box is the exception: it takes effect only when it differs from m_hiddenAtOpen.
void CTableLayoutPage::UpdateSettings() {
    QRV_TRY {
        if (m_table == nullptr)
            return;
        propertyforms::STableLayoutForm form;
        form.tableBorder = m_tableBorder->value();
        form.headerBorder = m_headerBorder->value();
        form.verticalLines = m_verticalLines->value();
        form.horizontalLines = m_horizontalLines->value();
        form.rowHeight = m_rowHeight->value();
        form.underline = m_underline->value();
        form.textBorder = m_textBorder->isChecked();
        form.verticalHeaders = m_verticalHeaders->isChecked();
        form.markSpecialFields = m_markSpecial->isChecked();
        form.hideHeaders = m_hideHeaders->isChecked();
        propertyforms::ApplyLayoutForm(*m_table, CTableEditKey(), form, m_hiddenAtOpen);
    }
    QRV_CATCH("CTableLayoutPage::UpdateSettings()")
}

// ---- the sheet ----

CTableProperties::CTableProperties(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_tabs(new CQRVTabCtrl(this)),
      m_pageArea(new QWidget(this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)) {
    setWindowTitle(QStringLiteral("lgTitle_Table_Properties"));
    m_tabs->setObjectName(QStringLiteral("995"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // One page shows at a time; the area is as large as the larger page, so a tab change moves
    // nothing.
    auto* pages = new QStackedLayout(m_pageArea);
    // The page area adds no margins of its own, because each page is laid out with its own.
    pages->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pageArea, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Makes Enter act as OK.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Connected here, long before the pages exist, so the handler has to cope with null pages
    // until OnInitDialog has made them.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnSelchangeTableTabCtrl(tab); });
}

// The pages have two owners, the unique_ptr members and their Qt parent m_pageArea. Members are
// destroyed before the QWidget base deletes its children, and a page that is destroyed takes
// itself off its parent's list, so each is deleted once.
CTableProperties::~CTableProperties() = default;

// Has to run before OnInitDialog, which hands these pointers on to both pages.
void CTableProperties::Initialize(CRMComm* client, CTable* table, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_table = table;
}

// The tab bar's signals are blocked because adding the first tab already makes it current, before
// there is a page to show. The sheet calls each page's Initialize and then its OnInitDialog
// itself. With both pages in place, the layout is activated so that the size hint counts them, and
// expandedTo only enlarges: a hint of 600 by 400 for a sheet of 500 by 450 gives 600 by 450.
BOOL CTableProperties::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        QSignalBlocker quiet(m_tabs);
        m_tabs->addTab(Tr("lgTitle_RunProperties"));
        m_tabs->addTab(Tr("lgTitle_Layout_Properties"));
        if (look != nullptr)
            m_tabs->SetBkColor(look->GetBackgroundColor());
        // Both pages take the table's values now, so OK writes the hidden one's as shown.
        m_runPage = std::make_unique<CTableRunPage>(m_pageArea);
        m_runPage->Initialize(m_client, m_table, look);
        m_runPage->OnInitDialog();
        m_layoutPage = std::make_unique<CTableLayoutPage>(m_pageArea);
        m_layoutPage->Initialize(m_client, m_table, look);
        m_layoutPage->OnInitDialog();
        auto* pages = static_cast<QStackedLayout*>(m_pageArea->layout());
        pages->addWidget(m_runPage.get());
        pages->addWidget(m_layoutPage.get());
        pages->setCurrentWidget(m_runPage.get());
        m_runPage->setFocus();
        layout()->activate();
        resize(sizeHint().expandedTo(size()));
        if (look != nullptr) {
            // The look may be null; the buttons then keep their standard style.
            look->SetButtonStyle(*m_ok, QString(), 0, 0);
            look->SetButtonStyle(*m_cancel, QString(), 0, 0);
        }
        return 1;
    }
    QRV_CATCH("CTableProperties::OnInitDialog()")
}

// Switching tabs changes only what is visible. Neither page is saved or refilled, so edits on the
// hidden page survive until OK.
void CTableProperties::OnSelchangeTableTabCtrl(int tab) {
    if (!m_runPage || !m_layoutPage)
        return;
    // The constructor gave the page area a QStackedLayout and nothing replaces it here, so the
    // unchecked cast holds.
    auto* pages = static_cast<QStackedLayout*>(m_pageArea->layout());
    // Tab 1 is the layout page, following the order of addTab in OnInitDialog; any other index,
    // also -1 for no tab, shows the run page. The cast gives both branches the common type
    // QWidget.
    pages->setCurrentWidget(tab == 1 ? static_cast<QWidget*>(m_layoutPage.get()) : m_runPage.get());
}

// The run page goes first because it may reconnect the table; header size and box are then worked
// out on the table as it stands afterwards. The tree is disconnected here as well, since the run
// page's UpdateSettings returns before its own Disconnect when it has no table. The sheet is
// accepted last, once both pages have been written.
void CTableProperties::OnOK() {
    QRV_TRY {
        if (m_runPage)
            m_runPage->UpdateSettings();
        if (m_layoutPage)
            m_layoutPage->UpdateSettings();
        if (m_runPage)
            m_runPage->Tree()->Disconnect();
        accept();
    }
    QRV_CATCH("CTableProperties::OnOK()")
}

// The tree is disconnected while the page still exists. Naming QDialog in the call skips virtual
// dispatch, so no override of reject in a derived class is run.
void CTableProperties::OnCancel() {
    if (m_runPage)
        m_runPage->Tree()->Disconnect();
    QDialog::reject();
}
