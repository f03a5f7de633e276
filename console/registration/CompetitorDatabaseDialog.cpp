#include "console/registration/CompetitorDatabaseDialog.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/registration/ListViewMenu.h"
#include "console/registration/ScheduleHost.h"
#include "controls/DialogForm.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInfoCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

using namespace GroupRunSelection;

namespace {

using dialogform::Tr;

}  // namespace

CCompetitorDatabaseDialog::CCompetitorDatabaseDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMinMaxButtonsHint);
        setWindowTitle(QStringLiteral("lgTitle_Competitor_Database"));
        m_banner = new CQRVInfoCtrl(this);
        m_banner->setObjectName(QStringLiteral("11051"));
        m_searchLabel = new QLabel(QStringLiteral("lgLabel_Search_for:"), this);
        m_searchLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("11276"));
        m_searchButton = new QPushButton(QStringLiteral("lgButton_Search"), this);
        m_searchButton->setObjectName(QStringLiteral("11295"));
        m_searchButton->setEnabled(false);
        m_searchButton->setAutoDefault(false);
        m_showAllButton = new QPushButton(QStringLiteral("lgButton_ShowAll"), this);
        m_showAllButton->setObjectName(QStringLiteral("11296"));
        m_showAllButton->setAutoDefault(false);
        m_classBox = new CQRVGroupCtrl(this);
        m_classBox->setObjectName(QStringLiteral("11029"));
        m_classes = new CClassListCtrl(this);
        m_classes->setObjectName(QStringLiteral("11028"));
        m_databaseBox = new CQRVGroupCtrl(this);
        m_databaseBox->setObjectName(QStringLiteral("11087"));
        m_database = new CDatabaseCompetitorListCtrl(this);
        m_database->setObjectName(QStringLiteral("11032"));
        m_closeButton = new QPushButton(QStringLiteral("lgButton_Close"), this);
        m_closeButton->setObjectName(QStringLiteral("11287"));
        m_closeButton->setAutoDefault(false);
        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QStringLiteral("1000"));

        connect(m_search, &QLineEdit::textChanged, this, [this] { OnChangeSearchEdit(); });
        connect(m_searchButton, &QPushButton::clicked, this, [this] { OnSearchButton(); });
        connect(m_showAllButton, &QPushButton::clicked, this, [this] { OnShowallButton(); });
        connect(m_closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        resize(1000, 520);
    }
    QRV_CATCH("CCompetitorDatabaseDialog::CCompetitorDatabaseDialog()")
}

CCompetitorDatabaseDialog::~CCompetitorDatabaseDialog() {
    if (m_placementLoaded)
        SaveWindowPlacement(kPlacement);
}

void CCompetitorDatabaseDialog::SetPrompter(CLauncherPrompter* prompter) {
    m_database->SetPrompter(prompter);
    m_classes->SetPrompter(prompter);
}

void CCompetitorDatabaseDialog::Initialize(const SConsoleServices& services, CScheduleHost* host) {
    QRV_TRY {
        CRMComm* client = services.client;
        CQRVInterface* look = services.look;
        CQRVDialog::Initialize(look);
        m_client = client;
        m_services = &services;
        m_host = host;
        m_database->Initialize(client, look, host != nullptr ? host->GetListHost() : nullptr);
        m_classes->Initialize(client, look, this, services.launcher,
                              host != nullptr ? &host->GetClassPictures() : nullptr);
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_classes->setFont(look->GetBoldFont().GetFont());
        m_databaseBox->Initialize(look, QString());
        m_classBox->Initialize(look, Tr("lgLabel_Select_a_Class"));
        if (look != nullptr)
            m_database->SetHeaderColor(look->GetHeaderColor());
        m_banner->Initialize(look);
        m_banner->SetWindowText(Tr("lgLabel_Competitor_Database"));
        m_banner->SetPng(kBannerPicture);

        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        if (host != nullptr)
            m_tasks->SetGroupImageList(&host->GetTaskPictures());
        m_tasks->SetBkColor(RGB(255, 255, 255));
        m_tasks->SetPng(kTaskBottomPicture);
        int groups[2];
        for (int group = 0; group < 2; ++group)
            groups[group] = m_tasks->AddGroup(Tr(kDatabaseTaskGroups[group]));
        for (const TaskItem& item : DatabaseTaskItems())
            m_tasks->AddItem(groups[item.group], Tr(item.key), item.command, item.picture, 0, 1);
        resizeEvent(nullptr);
    }
    QRV_CATCH("CCompetitorDatabaseDialog::Initialize()")
}

BOOL CCompetitorDatabaseDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        LoadWindowPlacement(kPlacement);
        m_placementLoaded = true;
        return 1;
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnInitDialog()")
}

void CCompetitorDatabaseDialog::OnConnect() {
    QRV_TRY {
        // A private view: only those take the search and class filters.
        m_database->ConnectDatabase(1);
        m_classes->ConnectClasses();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnConnect()")
}

void CCompetitorDatabaseDialog::OnDisconnect() {
    QRV_TRY {
        if (m_database->GetView() != nullptr && !m_database->IsIconView()) {
            m_database->SaveColumns(CDatabaseCompetitorListCtrl::kLayoutName);
            m_database->SaveHeaderSetup(CDatabaseCompetitorListCtrl::kLayoutName);
        }
        m_database->Disconnect();
        m_classes->DisconnectClasses();
        m_database->SetHighlightGroup(nullptr);
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnDisconnect()")
}

void CCompetitorDatabaseDialog::OnAllData() {
    QRV_TRY {
        m_database->OnAllData();
        UpdateDatabaseStatic();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnAllData()")
}

void CCompetitorDatabaseDialog::UpdateDatabaseStatic() {
    QRV_TRY {
        const CRMView* view = m_database->GetView();
        const int total = view != nullptr ? view->GetRowCount() : 0;
        const int shown = view != nullptr ? static_cast<int>(view->GetRows().size()) : 0;
        m_databaseBox->SetCaption(ToQString(DatabaseHeading(total, shown)));
    }
    QRV_CATCH("CCompetitorDatabaseDialog::UpdateDatabaseStatic()")
}

QString CCompetitorDatabaseDialog::GetHeading() const {
    return m_databaseBox->GetCaption();
}

void CCompetitorDatabaseDialog::OnClassesSelected(const std::vector<std::string>& names) {
    QRV_TRY {
        switch (m_filter.OnClassesSelected(names, m_database->IsDragging())) {
            case CDatabaseFilter::EAction::kNothing:
                return;
            case CDatabaseFilter::EAction::kShowAll:
                m_database->Reset();
                m_database->SetDefaultClass("");
                break;
            case CDatabaseFilter::EAction::kFilterClasses: {
                m_database->Reset();
                m_database->SetDefaultClass(m_filter.GetClassChoice());
                const FilterPairs pairs = ClassPairs(names);
                m_database->FilterOnCellValue(pairs.names, pairs.values, CRMView::kFilterAnyMatches, 0);
                break;
            }
        }
        UpdateDatabaseStatic();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnClassesSelected()")
}

void CCompetitorDatabaseDialog::OnChangeSearchEdit() {
    m_searchButton->setEnabled(!m_search->text().isEmpty());
}

void CCompetitorDatabaseDialog::OnSearchButton() {
    QRV_TRY {
        const std::string text = FromQString(m_search->text());
        std::vector<std::string> columns;
        if (const CRMView* view = m_database->GetView())
            for (const CColumn& column : view->GetColumns())
                columns.push_back(column.GetName());
        const FilterPairs pairs = SearchPairs(columns, text);
        m_database->Reset();
        m_database->FilterOnCellValue(pairs.names, pairs.values, CRMView::kFilterAnyMatches, 1);
        m_database->SelectAllRows(false);
        UpdateDatabaseStatic();
        m_classes->SelectAllRows(false);
        m_filter.OnSearch();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnSearchButton()")
}

void CCompetitorDatabaseDialog::OnShowallButton() {
    QRV_TRY {
        m_database->Reset();
        m_database->SelectAllRows(false);
        if (m_database->GetView() != nullptr)
            m_database->SetSortColumn("lgHeader_Class", 1);
        m_database->viewport()->update();
        UpdateDatabaseStatic();
        m_filter.OnShowAll();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnShowallButton()")
}

void CCompetitorDatabaseDialog::OnCloseButton() {
    hide();
}

void CCompetitorDatabaseDialog::accept() {
    OnSearchButton();
}

void CCompetitorDatabaseDialog::closeEvent(QCloseEvent* event) {
    // The close box hides the window like Close; the page shows it again.
    event->ignore();
    hide();
}

void CCompetitorDatabaseDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        OnSearchButton();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CQRVDialog::keyPressEvent(event);
}

void CCompetitorDatabaseDialog::OnCommand(DWORD command) {
    QRV_TRY {
        CLauncher* launcher = m_services != nullptr ? m_services->launcher : nullptr;
        switch (command) {
            case kAddClass:
                m_classes->OnAddClass();
                break;
            case kNewCompetitor:
                m_database->OnAddCompetitor();
                break;
            case kDatabaseImport:
                if (launcher != nullptr)
                    importexportlaunch::ImportCompetitors(*launcher, kDatabaseID);
                break;
            case kDatabaseExport:
                if (launcher != nullptr)
                    importexportlaunch::ExportCompetitors(*launcher, kDatabaseID, m_database);
                break;
            case kDatabaseSwitchView:
                OnSwitchView();
                break;
            case kDatabasePrint:
                m_database->OnPrintCompetitors();
                break;
            case kModifyCompetitor:
                m_database->OnEditCompetitor();
                break;
            case kRemoveCompetitor:
                m_database->OnDeleteCompetitor();
                break;
            case kChangeColumns:
                m_database->OnModifyColumnSettingsCompetitors();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnCommand()")
}

void CCompetitorDatabaseDialog::OnSwitchView() {
    QRV_TRY {
        SwitchCompetitorView(*m_database, chooseView);
        UpdateDatabaseStatic();
    }
    QRV_CATCH("CCompetitorDatabaseDialog::OnSwitchView()")
}

void CCompetitorDatabaseDialog::resizeEvent(QResizeEvent* event) {
    if (event != nullptr)
        CQRVDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    constexpr int kGap = 5;
    constexpr int kCaption = 24;
    constexpr int kBannerHeight = 44;
    const int buttonHeight = std::max(24, m_closeButton->sizeHint().height());
    const int buttonWidth = std::max(110, m_showAllButton->sizeHint().width());
    const int h = buttonHeight + 6;
    m_banner->setGeometry(0, 0, cx, kBannerHeight);
    // The search row sits on the banner's right, clear of its tab.
    const int searchY = (kBannerHeight - buttonHeight) / 2 - 4;
    m_showAllButton->setGeometry(cx - buttonWidth - 4, searchY, buttonWidth, buttonHeight);
    m_searchButton->setGeometry(cx - 2 * buttonWidth - 8, searchY, buttonWidth, buttonHeight);
    const int searchWidth = std::min(260, std::max(80, cx / 4));
    const int searchLeft = cx - 2 * buttonWidth - 12 - searchWidth;
    m_search->setGeometry(searchLeft, searchY, searchWidth, buttonHeight);
    const int labelWidth = m_searchLabel->sizeHint().width() + 6;
    m_searchLabel->setGeometry(searchLeft - labelWidth - 4, searchY, labelWidth, buttonHeight);

    const int top = kBannerHeight + kGap;
    const int taskWidth = std::min(230, std::max(160, cx / 5));
    const int classLeft = kGap + taskWidth + kGap;
    // Wide enough for the class list's two columns (class and count) without a scroll bar.
    const int classWidth = std::min(260, std::max(215, cx / 5));
    const int databaseLeft = classLeft + classWidth + kGap;
    m_closeButton->setGeometry(cx - buttonWidth - 12, cy - h, buttonWidth, buttonHeight);
    const int boxHeight = std::max(0, cy - h - top - 6);
    m_tasks->setGeometry(kGap, top, taskWidth, std::max(0, cy - top - 4));
    m_classBox->setGeometry(classLeft, top, classWidth, boxHeight);
    m_classBox->SetCaptionHeight(kCaption);
    m_classes->setGeometry(classLeft + 2, top + kCaption + 1, classWidth - 4,
                           std::max(0, boxHeight - kCaption - 3));
    const int databaseWidth = std::max(0, cx - databaseLeft - kGap);
    m_databaseBox->setGeometry(databaseLeft, top, databaseWidth, boxHeight);
    m_databaseBox->SetCaptionHeight(kCaption);
    m_database->setGeometry(databaseLeft + 2, top + kCaption + 1, std::max(0, databaseWidth - 4),
                            std::max(0, boxHeight - kCaption - 3));
    m_classes->raise();
    m_database->raise();
    m_tasks->update();
}
