/*
 * Builds the championship window from its controls, turns their signals into calls on the manager,
 * and redraws itself from the manager's state. The constructor creates and connects the controls;
 * Initialize must follow, because it fills the task panel and hands the window to the manager as
 * its view. After that, a click goes down to the manager through one of the handlers, and the
 * result comes back through OnControlsChanged and OnPageChanged. While the controls are refilled,
 * m_filling makes the selector and round list handlers ignore the signals this causes. The page
 * class at the end embeds the window, keeps it at its own size and forwards its calls.
 */
#include "console/championship/ChampionshipDialog.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextBrowser>
#include <algorithm>
#include <vector>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipPictures.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "kernel/QRVException.h"

namespace {

constexpr COLORREF kLabelColour = RGB(169, 14, 10);
// Minimum width in pixels of the drop-down list only. The list can be wider than the closed box,
// so long championship names stay readable.
constexpr int kSelectorDropWidth = 500;
// Blanks put before an indented selector line. The depth is not multiplied: an indent of 1 and an
// indent of 2 both give four blanks.
constexpr int kIndentBlanks = 4;

using dialogform::Place;
using dialogform::Tr;
using dialogform::Units;

// The page view: shows the text it is given and loads nothing from anywhere.
class CPageBrowser : public QTextBrowser {
public:
    // With link opening off, a click leaves the shown text in place and only emits anchorClicked,
    // which the dialog connects to OnLinkClicked.
    explicit CPageBrowser(QWidget* parent) : QTextBrowser(parent) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
    }
    // The document asks here for images and linked style sheets. The invalid QVariant answers
    // every such request with nothing, where the base class would try to read the address.
    QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return QVariant(); }
};

}  // namespace

// ---- CChampionshipDialog ----------------------------------------------------------------------------

CChampionshipDialog::CChampionshipDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The model is set before the selection signal is connected, because setModel gives the view a
    // new selection model; a connection made earlier would stay on the old one and miss the
    // operator's choices. The ties box starts disabled and gets its state from the manager in
    // OnControlsChanged.
    QRV_TRY {
        setWindowFlags(Qt::Widget);
        ChampionshipPicture::MakeStrip(m_pictures);

        m_label = Place(new CQRVStatic(QStringLiteral("lgLabel_Select_a_Championship:"), this), kIdLabel,
                        Units(4, 8, 170, 10));
        m_selector = Place(new QComboBox(this), kIdSelector, Units(4, 20, 170, 14));
        m_selector->view()->setMinimumWidth(kSelectorDropWidth);
        m_selector->setIconSize(QSize(16, 16));
        m_group = Place(new CQRVGroupCtrl(this), kIdGroup, Units(180, 5, 175, 12));
        m_rounds = Place(new CQRVListCtrl(this), kIdRounds, Units(181, 17, 173, 126));
        m_roundModel = new QStandardItemModel(0, 3, m_rounds);
        m_rounds->setModel(m_roundModel);
        m_rounds->setRootIsDecorated(false);
        m_rounds->setSelectionMode(QAbstractItemView::SingleSelection);
        m_rounds->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_rounds->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_rounds->setContextMenuPolicy(Qt::CustomContextMenu);
        m_ties = Place(new QCheckBox(QStringLiteral("lgButton_Display_Ties"), this), kIdTies,
                       Units(360, 4, 180, 11));
        m_ties->setEnabled(false);
        m_page = Place(new CPageBrowser(this), kIdPage, Units(360, 17, 121, 199));
        m_tasks = Place(new CQRVTasksControl(this), kIdTasks, QRect(0, 0, 100, 100));

        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLinkClicked(url); });
        connect(m_ties, &QCheckBox::toggled, this, [this](bool on) { OnTieCheck(on); });
        connect(m_selector, &QComboBox::currentIndexChanged, this,
                [this](int index) { OnSelchangeChampionshipCombo(index); });
        connect(m_rounds->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { OnItemChangedRoundList(); });
        connect(m_rounds, &QAbstractItemView::doubleClicked, this,
                [this] { OnCommand(CChampionshipManager::kCommandEditRound); });
        connect(m_rounds, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ShowRoundMenu(m_rounds->viewport()->mapToGlobal(at)); });
    }
    QRV_CATCH("CChampionshipDialog::CChampionshipDialog()")
}

CChampionshipDialog::~CChampionshipDialog() = default;

void CChampionshipDialog::Initialize(const CLaunchRequest& request, CDialogFactory* factory,
                                     CLauncherPrompter* prompter, CFileChooser* chooser,
                                     CFileServices* files) {
    // The manager is initialized after the panel items and column headings exist, since from then
    // on it holds this window as its view, and a refill needs m_taskItems. Without a look, the
    // label keeps its default font. Layout comes last, when the controls are complete.
    QRV_TRY {
        CQRVDialog::Initialize(request.services.look);
        m_label->SetFGColor(kLabelColour);
        m_tasks->SetQRVInterface(request.services.look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetBkColor(RGB(255, 255, 255));
        m_tasks->SetGroupImageList(&m_pictures);
        if (request.services.look != nullptr)
            m_label->setFont(request.services.look->GetBoldFont().GetFont());
        std::vector<int> groups;
        for (const char* title : CChampionshipManager::kGroups)
            groups.push_back(m_tasks->AddGroup(Tr(title)));
        for (int task = 0; task < CChampionshipManager::kTaskCount; ++task) {
            const CChampionshipManager::STask& item = CChampionshipManager::kTasks[task];
            // The returned number is the item's position within its group, not across the panel.
            // It is kept per task because EnableItem and GetGroup address an item by group and
            // position. Those calls use the group number from kTasks directly, so the groups must
            // be added in the order of kGroups.
            m_taskItems[task] = m_tasks->AddItem(groups[static_cast<std::size_t>(item.group)], Tr(item.key),
                                                 item.command, item.picture, 0, item.enabledAtStart ? 1 : 0);
        }
        m_roundModel->setHorizontalHeaderLabels(
            {QStringLiteral("#"), Tr("lgLabel_Event"), Tr("lgLabel_Date")});
        m_rounds->header()->resizeSection(0, 30);
        m_rounds->header()->resizeSection(1, 140);
        m_rounds->header()->resizeSection(2, 80);
        m_group->Initialize(request.services.look, Tr("lgLabel_Event_Results"));
        m_manager.Initialize(request, this, factory, prompter, chooser, files);
        Layout();
    }
    QRV_CATCH("CChampionshipDialog::Initialize()")
}

void CChampionshipDialog::OnConnect() {
    QRV_TRY {
        m_manager.OnConnect();
    }
    QRV_CATCH("CChampionshipDialog::OnConnect()")
}

void CChampionshipDialog::OnDisconnect() {
    QRV_TRY {
        m_manager.OnDisconnect();
    }
    QRV_CATCH("CChampionshipDialog::OnDisconnect()")
}

void CChampionshipDialog::SelectEvent(long long eventId) {
    m_manager.SelectEvent(eventId);
}

void CChampionshipDialog::OnCommand(DWORD command) {
    QRV_TRY {
        m_manager.OnCommand(command);
    }
    QRV_CATCH("CChampionshipDialog::OnCommand()")
}

// Needs no m_filling check: a refill only enables or disables the box, and that does not emit
// toggled.
void CChampionshipDialog::OnTieCheck(bool showTies) {
    QRV_TRY {
        m_manager.OnTieCheck(showTies);
    }
    QRV_CATCH("CChampionshipDialog::OnTieCheck()")
}

void CChampionshipDialog::OnSelchangeChampionshipCombo(int line) {
    QRV_TRY {
        if (!m_filling)
            m_manager.OnSelectorChanged(line);
    }
    QRV_CATCH("CChampionshipDialog::OnSelchangeChampionshipCombo()")
}

// The row number serves as the manager's round index, which holds because OnControlsChanged
// appends the rows in the order of GetRoundRows. An empty selection is passed as -1.
void CChampionshipDialog::OnItemChangedRoundList() {
    QRV_TRY {
        if (m_filling)
            return;
        const QModelIndexList rows = m_rounds->selectionModel()->selectedRows();
        m_manager.SelectRound(rows.isEmpty() ? -1 : rows.front().row());
    }
    QRV_CATCH("CChampionshipDialog::OnItemChangedRoundList()")
}

// The manager is asked first, and a true result ends the matter. Of the remaining links only http
// and https reach the desktop; a file link, for example, does nothing.
void CChampionshipDialog::OnLinkClicked(const QUrl& url) {
    QRV_TRY {
        if (m_manager.OnLink(FromQString(url.toString())))
            return;
        const QString scheme = url.scheme().toLower();
        if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
            QDesktopServices::openUrl(url);
    }
    QRV_CATCH("CChampionshipDialog::OnLinkClicked()")
}

// Reads the state from the panel itself, not from the manager, so it tells what the operator can
// click now. An unknown group or a position outside it counts as disabled.
bool CChampionshipDialog::IsTaskItemEnabled(CChampionshipManager::ETask task) const {
    const CQRVTaskGroup* group = m_tasks->GetGroup(CChampionshipManager::kTasks[task].group);
    if (group == nullptr || m_taskItems[task] < 0 ||
        m_taskItems[task] >= static_cast<int>(group->items.size()))
        return false;
    return group->items[static_cast<std::size_t>(m_taskItems[task])]->enabled != 0;
}

// Rebuilds the selector and the round list from scratch instead of updating single lines. Clearing
// the rows also drops the selection, so it is set again afterwards from the manager's index; -1 or
// an index past the last row leaves no round selected.
void CChampionshipDialog::OnControlsChanged() {
    QRV_TRY {
        m_filling = true;
        const auto& lines = m_manager.GetSelectorLines();
        m_selector->clear();
        for (const auto& line : lines)
            m_selector->addItem(
                QIcon(QPixmap::fromImage(m_pictures.GetImage(line.picture))),
                QString(line.indent > 0 ? kIndentBlanks : 0, QLatin1Char(' ')) + ToQString(line.text));
        m_selector->setCurrentIndex(m_manager.GetSelectorSelection());

        const auto& rows = m_manager.GetRoundRows();
        m_roundModel->setRowCount(0);
        for (const auto& row : rows) {
            QList<QStandardItem*> items;
            // The order of these three texts must match the column headings set in Initialize:
            // number, event, date.
            for (const std::string* text : {&row.number, &row.name, &row.date})
                items.append(new QStandardItem(ToQString(*text)));
            // The model takes ownership of the items here and deletes them when the next refill
            // sets the row count to 0.
            m_roundModel->appendRow(items);
        }
        const int selected = m_manager.GetSelectedRoundIndex();
        if (selected >= 0 && selected < m_roundModel->rowCount())
            m_rounds->selectionModel()->select(
                m_roundModel->index(selected, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        for (int task = 0; task < CChampionshipManager::kTaskCount; ++task)
            m_tasks->EnableItem(
                CChampionshipManager::kTasks[task].group, m_taskItems[task],
                m_manager.IsTaskEnabled(static_cast<CChampionshipManager::ETask>(task)) ? 1 : 0);
        m_ties->setEnabled(m_manager.IsTiesBoxEnabled());
        m_filling = false;
    }
    QRV_CATCH("CChampionshipDialog::OnControlsChanged()")
}

// The pattern removes only whole numbers in double quotes: a cell with width="120" loses the
// attribute, while width="50%" stays. It applies to every tag, not just to header cells.
void CChampionshipDialog::OnPageChanged(const std::string& page) {
    QRV_TRY {
        // The pages are UTF-8. Their header cells' widths are minimums for a web browser, which
        // widens a column to its text; this view would keep them and break dates and headings
        // inside a cell, so it shows the page without them.
        static const QRegularExpression widths(QStringLiteral(" width=\"\\d+\""));
        m_page->setHtml(QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())).remove(widths));
    }
    QRV_CATCH("CChampionshipDialog::OnPageChanged()")
}

// Expects global coordinates, so the caller maps the point from the list's viewport. Without a
// selected championship no menu appears; without a selected round only the new result entry can be
// chosen.
void CChampionshipDialog::ShowRoundMenu(const QPoint& at) {
    QRV_TRY {
        if (m_manager.GetSelectedChampionship() == nullptr)
            return;
        const bool round = m_manager.GetSelectedRound() != nullptr;
        QMenu menu(this);
        const auto add = [&](const char* key, DWORD command, int picture, bool enabled) {
            QAction* action =
                menu.addAction(QIcon(QPixmap::fromImage(m_pictures.GetImage(picture))), Tr(key));
            action->setEnabled(enabled);
            // The command is captured by value because the action fires during menu.exec, after
            // this helper has returned and its parameters are gone.
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        };
        add("lgLabel_New_Event_Result", CChampionshipManager::kCommandNewRound,
            ChampionshipPicture::kNewResult, true);
        add("lgLabel_Edit_Event_Result", CChampionshipManager::kCommandEditRound,
            ChampionshipPicture::kEditResult, round);
        add("lgLabel_Delete_Event_Result", CChampionshipManager::kCommandDeleteRound,
            ChampionshipPicture::kDelete, round);
        menu.exec(at);
    }
    QRV_CATCH("CChampionshipDialog::ShowRoundMenu()")
}

void CChampionshipDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    QRV_TRY {
        Layout();
    }
    QRV_CATCH("CChampionshipDialog::resizeEvent()")
}

// Keeps the left and top positions given in the constructor and stretches the controls to the
// window, so repeated calls give the same result. With a height of 600 and a list top of 40, the
// list becomes 555 high and ends 5 pixels above the edge. The lower limit of 0 covers windows
// smaller than these margins.
void CChampionshipDialog::Layout() {
    const int width = this->width();
    const int height = this->height();
    const QRect list = m_rounds->geometry();
    m_rounds->setGeometry(list.left(), list.top(), list.width(), std::max(0, height - list.top() - 5));
    const QRect group = m_group->geometry();
    m_group->setGeometry(group.left(), group.top(), group.width(), std::max(0, height - group.top() - 4));
    // The caption fills the space above the list less one pixel: a group top of 12 and a list top
    // of 40 give 27.
    m_group->SetCaptionHeight(list.top() - group.top() - 1);
    // QRect::bottom is the last row inside the rectangle, so 1 is added to get the first free row
    // below the selector.
    const int selectorBottom = m_selector->geometry().bottom() + 1;
    // Starting at 5 with a width of the list's left edge less 15 leaves a gap of 10 pixels before
    // the list.
    m_tasks->setGeometry(5, selectorBottom + 5, std::max(0, list.left() - 15),
                         std::max(0, height - selectorBottom - 10));
    const QRect page = m_page->geometry();
    m_page->setGeometry(page.left(), page.top(), std::max(0, width - page.left() - 5),
                        std::max(0, height - page.top() - 5));
    // The group box spans the list's area, so it has to lie beneath its siblings; above them it
    // would cover the list.
    m_group->lower();
    m_tasks->Redraw();
}

// ---- CChampionshipPage ------------------------------------------------------------------------------

CChampionshipPage::CChampionshipPage() {
    QRV_TRY {
        m_dialog = new CChampionshipDialog(this);
        m_dialog->setGeometry(rect());
        m_dialog->show();
    }
    QRV_CATCH("CChampionshipPage::CChampionshipPage()")
}

CChampionshipPage::~CChampionshipPage() = default;

void CChampionshipPage::OnInitialize() {
    // Only the services are filled in, and the factory, prompter, chooser and file services keep
    // their null defaults.
    QRV_TRY {
        CLaunchRequest request;
        request.services = GetServices();
        m_dialog->Initialize(request);
    }
    QRV_CATCH("CChampionshipPage::OnInitialize()")
}

void CChampionshipPage::OnConnectResultManager() {
    m_dialog->OnConnect();
}

void CChampionshipPage::OnDisconnectResultManager() {
    m_dialog->OnDisconnect();
}

void CChampionshipPage::OnAllData() {
    m_dialog->OnAllData();
}

void CChampionshipPage::OnEventChanged(CBaseEvent* event) {
    // No event is passed on as -1.
    m_dialog->SelectEvent(event != nullptr ? static_cast<long long>(event->GetID()) : -1);
}

void CChampionshipPage::resizeEvent(QResizeEvent* event) {
    CTarvexPage::resizeEvent(event);
    // Resizing the dialog triggers its own resizeEvent, which runs Layout; nothing more is needed
    // here.
    m_dialog->setGeometry(0, 0, event->size().width(), event->size().height());
}
