#include "console/print/editor/ColumnSelectionDlg.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/layout/TableEditRules.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

using dialogform::Tr;

}  // namespace

CColumnSelectionDlg::CColumnSelectionDlg(QWidget* parent) : CColumnSelectionDlg(false, parent) {}

CColumnSelectionDlg::CColumnSelectionDlg(bool consoleList, QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_consoleList(consoleList),
      m_picture(new QLabel(this)),
      m_title(new QLabel(this)),
      m_group(new CQRVGroupCtrl(this)),
      m_list(new QListWidget(this)),
      m_close(consoleList ? new QPushButton(QStringLiteral("lgButton_Close"), this)
                          : new CQRVButton(QStringLiteral("lgButton_Close"), this)) {
    setWindowTitle(QStringLiteral("lgTitle_Column_Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    QFrame* band = dialogform::MakeHeaderBand(this);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(4, 4, 4, 4);
    m_picture->setParent(band);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/PNG/12075.png")));
    m_title->setParent(band);
    bandLayout->addWidget(m_picture);
    bandLayout->addWidget(m_title, 1);
    layout->addWidget(band);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* inside = new QVBoxLayout(m_group);
    inside->setContentsMargins(4, 26, 4, 4);
    m_list->setParent(m_group);
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setGridSize(QSize(kColumnWidth, 20));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(560, 300);
    inside->addWidget(m_list);
    auto* groupRow = new QHBoxLayout();
    groupRow->setContentsMargins(10, 6, 10, 0);
    groupRow->addWidget(m_group);
    layout->addLayout(groupRow, 1);
    auto* below = new QFrame(this);
    below->setFrameShape(QFrame::HLine);
    below->setFrameShadow(QFrame::Sunken);
    layout->addWidget(below);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnClickColumselectionlist(item); });
    // Each press toggles: the second press of a double click toggles the row back.
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnClickColumselectionlist(item); });
}

CColumnSelectionDlg::~CColumnSelectionDlg() = default;

void CColumnSelectionDlg::Initialize(CRMComm* client, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

void CColumnSelectionDlg::SetListCtrl(CRMListCtrl* list, CRMView* view) {
    m_listCtrl = list;
    m_view = view;
}

BOOL CColumnSelectionDlg::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        if (look != nullptr && !m_consoleList)
            look->SetButtonStyle(*static_cast<CQRVButton*>(m_close), QString(), 0, 0);
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_title->setFont(look->GetBoldFont().GetFont());
        m_group->Initialize(look, Tr("lgLabel_Select_Columns"));
        m_title->setText(Tr("lgCombo_Change_Column_Settings"));
        AddColumns();
        return 1;
    }
    QRV_CATCH("CColumnSelectionDlg::OnInitDialog()")
}

void CColumnSelectionDlg::AddColumns() {
    QRV_TRY {
        m_list->clear();
        if (m_view == nullptr)
            return;
        tableedit::SSelectionSource source;
        source.viewName = m_view->GetName();
        CRMView* own = m_listCtrl != nullptr ? m_listCtrl->GetView() : nullptr;
        source.listViewName = own != nullptr ? own->GetName() : std::string();
        for (const CColumn& column : m_view->GetColumns())
            source.columns.emplace_back(column.GetName(), column.GetCaption());
        source.isVisible = [this](const std::string& key) {
            return m_listCtrl != nullptr && m_listCtrl->ColumnIsVisible(key);
        };
        source.driverIdEnabled = m_client != nullptr && m_client->IsDriverIDEnabled();
        source.consoleList = m_consoleList;
        source.translate = [](const std::string& key) { return CProgramContext::Translate(key.c_str()); };
        QFont bold = m_list->font();
        bold.setBold(true);
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetBoldFont().IsCreated())
            bold = look->GetBoldFont().GetFont();
        for (const tableedit::SSelectionRow& row : tableedit::ColumnSelectionRows(source)) {
            auto* item = new QListWidgetItem(ToQString(row.text), m_list);
            // The box shows the state; only the click handler changes it.
            item->setFlags(Qt::ItemIsEnabled |
                           (row.IsGroupHeader() ? Qt::NoItemFlags : Qt::ItemIsSelectable));
            if (row.IsGroupHeader()) {
                item->setFont(bold);
            } else {
                item->setData(kKeyRole, ToQString(row.key));
                item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    QRV_CATCH("CColumnSelectionDlg::AddColumns()")
}

std::string CColumnSelectionDlg::RowKey(const QListWidgetItem* item) {
    return item != nullptr ? FromQString(item->data(kKeyRole).toString()) : std::string();
}

void CColumnSelectionDlg::OnClickColumselectionlist(QListWidgetItem* item) {
    QRV_TRY {
        const std::string key = RowKey(item);
        if (key.empty() || m_listCtrl == nullptr)
            return;
        const bool tick = item->checkState() != Qt::Checked;
        if (tick)
            m_listCtrl->InsertColumnIndex(key);
        else
            m_listCtrl->RemoveColumnIndex(key);
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    QRV_CATCH("CColumnSelectionDlg::OnClickColumselectionlist()")
}

void CColumnSelectionDlg::OnOK() {
    accept();
}

CColumnsSelectionDlg::CColumnsSelectionDlg(QWidget* parent) : CColumnSelectionDlg(true, parent) {}
