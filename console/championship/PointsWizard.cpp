/*
 * Implements the wizard that gives points to the results of a run or merge, and registers the
 * launchers of the wizard and of the scheme dialog. The scheme page loads the schemes, lets the
 * user combine classes and choose a scheme for a row, and in OnNext writes the choices into the
 * CPoints object held by CPointsDialog. The finish page shares that object: on being shown it
 * calls AssignPoints and then connects its list to the results. Schemes arrive after the scheme
 * page is set up, so its rows are rebuilt when the list reports.
 */
#include "console/championship/PointsWizard.h"

#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "client/FileServices.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/PointsDialogs.h"
#include "console/championship/PointsScheme.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

const CWizardFrameInfo& PointsFrame() {
    // The page names must match those tested in the CPointsDialog constructor, and their order
    // fixes the indexes used by GetSchemePage and GetFinishPage.
    static const CWizardFrameInfo frame = {
        championshiplaunch::kPoints,
        22021,
        "lgTitle_Points_Wizard",
        {{"CPointsSchemePage", 22016, false}, {"CPointsFinishPage", 22024, false}}};
    return frame;
}

}  // namespace

namespace {

using namespace DialogPlacing;

constexpr QColor kBlue(0, 0, 255);
constexpr int kTextColumn = 0;
constexpr int kSchemeColumn = 1;
constexpr int kKeyColumn = 2;
constexpr int kClassPictureCount = 8;

// The eight class pictures the client numbers classes by: a disc of its own colour each.
QIcon ClassIcon(int index) {
    // A negative index gives an empty icon; it would otherwise lead to a negative hue below.
    if (index < 0)
        return {};
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hues lie 45 degrees apart and repeat after eight: index 3 gives 3 * 360 / 8 = 135, and so
    // does index 11.
    const QColor colour = QColor::fromHsv((index % kClassPictureCount) * 360 / kClassPictureCount, 200, 210);
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(picture);
}

}  // namespace

// ---- CPointsSchemePage --------------------------------------------------------------------------

CPointsSchemePage::CPointsSchemePage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    const QRect area = wizard != nullptr ? wizard->GetPageRect() : Units(0, 0, 370, 206);
    setGeometry(0, 0, area.width(), area.height());
    m_list = new CQRVListCtrl(this);
    m_list->setObjectName(QString::number(kIdClassList));
    m_list->setGeometry(Units(7, 7, 356, 170));
    m_model = new QStandardItemModel(0, 3, m_list);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setRootIsDecorated(false);
    m_combine = new QPushButton(QStringLiteral("lgButton_Combine_Classes"), this);
    m_combine->setObjectName(QString::number(kIdCombine));
    m_combine->setGeometry(Units(7, 183, 90, 14));
    m_combine->setAutoDefault(false);
    m_combine->setEnabled(false);
    connect(m_combine, &QPushButton::clicked, this, [this] { OnCombineButton(); });
    connect(m_list, &QAbstractItemView::clicked, this, [this] { OnClickClassList(); });
    // setModel creates the selection model, so this connection must come after it; a later
    // setModel would need a new connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnItemchangedClassList(); });
}

CPointsSchemePage::~CPointsSchemePage() = default;

// Must run before OnInitDialog, which hands m_files to the scheme list. Without a client m_files
// stays null, and the list then sends no requests.
void CPointsSchemePage::Initialize(CRMComm* client, CQRVInterface* look, CPoints* points) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_points = points;
        if (client != nullptr)
            m_files = std::make_unique<CRMCommFileServices>(*client);
    }
    QRV_CATCH("CPointsSchemePage::Initialize()")
}

BOOL CPointsSchemePage::OnInitDialog() {
    // The listing is answered later, so the class rows are shown at once; OnPointsSchemeReceived
    // removes the wait cursor and fills in the schemes used last.
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        m_schemes.Initialize(m_files.get(), this);
        m_schemes.LoadPointSchemes();
        if (!m_schemes.IsLoaded())
            setCursor(Qt::WaitCursor);
        m_model->setHorizontalHeaderLabels({Tr("lgHeader_Class"), Tr("lgHeader_Points_Scheme"), QString()});
        m_list->setColumnWidth(kTextColumn, 250);
        m_list->setColumnWidth(kSchemeColumn, 200);
        m_list->setColumnHidden(kKeyColumn, true);
        FillandCheckClassList();
        return true;
    }
    QRV_CATCH("CPointsSchemePage::OnInitDialog()")
}

void CPointsSchemePage::FillandCheckClassList() {
    // Without a client the list is empty; with one, m_points must not be null, as its id selects
    // the classes.
    QRV_TRY {
        m_rows.SetClasses(m_client != nullptr
                              ? PointsChoices::CClassRows::ClassesOf(*m_client, m_points->GetID())
                              : std::vector<std::string>());
        UpdateSchemeNames();
    }
    QRV_CATCH("CPointsSchemePage::FillandCheckClassList()")
}

void CPointsSchemePage::UpdateSchemeNames() {
    // The rows are rebuilt from scratch, which drops the selection, so it is saved as row numbers
    // and put back afterwards. With rows 1 and 4 selected and only 3 rows left, row 1 alone is
    // selected again.
    QRV_TRY {
        const std::vector<int> selected = SelectedRows();
        m_model->removeRows(0, m_model->rowCount());
        QFont bold = m_list->font();
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        for (int i = 0; i < m_rows.GetRowCount(); ++i) {
            // Row i of the model is row i of m_rows; the click and combine handlers pass selected
            // model rows straight to m_rows and rely on this.
            const PointsChoices::SClassRow& row = m_rows.GetRows()[static_cast<size_t>(i)];
            auto* text = new QStandardItem(ToQString(row.text));
            text->setForeground(Qt::black);
            if (m_rows.IsBold(i))
                text->setFont(bold);
            if (row.picture && m_client != nullptr)
                text->setIcon(ClassIcon(m_client->CompetitorGetClassImage(row.className)));
            auto* scheme = new QStandardItem(ToQString(m_rows.SchemeText(i)));
            scheme->setForeground(m_rows.IsSchemeLink(i) ? QBrush(kBlue) : QBrush(Qt::black));
            auto* key = new QStandardItem(ToQString(row.key));
            m_model->appendRow({text, scheme, key});
        }
        for (int row : selected)
            if (row < m_model->rowCount())
                m_list->selectionModel()->select(m_model->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_list->viewport()->update();
    }
    QRV_CATCH("CPointsSchemePage::UpdateSchemeNames()")
}

std::vector<int> CPointsSchemePage::SelectedRows() const {
    std::vector<int> rows;
    // selectedRows reports only rows with every column selected, which is why selections made in
    // code carry the Rows flag.
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt promises no particular order here, so the rows are sorted to reach m_rows in ascending
    // order however the user clicked.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CPointsSchemePage::OnPointsSchemeReceived() {
    // Schemes used last time can be matched only now that the list holds them; UpdateSchemeNames
    // then shows them.
    QRV_TRY {
        unsetCursor();
        if (m_client != nullptr)
            m_rows.LoadLastUsed(*m_client, m_points->GetID(), m_schemes);
        UpdateSchemeNames();
    }
    QRV_CATCH("CPointsSchemePage::OnPointsSchemeReceived()")
}

void CPointsSchemePage::OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) {
    TellPointsSchemeNotSaved(m_prompter, name, reason);
}

void CPointsSchemePage::OnClickClassList() {
    QRV_TRY {
        const int row = m_rows.ChooseRow(SelectedRows());
        if (row < 0)
            return;
        CPointsScheme* chosen = m_rows.GetRows()[static_cast<size_t>(row)].scheme;
        bool ok = false;
        if (m_chooser) {
            ok = m_chooser(m_schemes, chosen);
        } else {
            // The dialog works on the page's own m_schemes, which outlives it, and starts from the
            // row's present scheme.
            CPointSchemesDialog dialog(this);
            dialog.Initialize(GetInterface(), &m_schemes, chosen);
            dialog.SetEditMode(false);
            dialog.SetPrompter(m_prompter);
            ok = dialog.exec() == QDialog::Accepted;
            chosen = dialog.GetSelectedScheme();
        }
        if (ok) {
            m_rows.Choose(row, chosen);
            UpdateSchemeNames();
        } else {
            m_list->viewport()->update();
        }
    }
    QRV_CATCH("CPointsSchemePage::OnClickClassList()")
}

void CPointsSchemePage::OnItemchangedClassList() {
    // Runs also for changes made in code, so the button follows the selection while
    // UpdateSchemeNames rebuilds the rows.
    m_combine->setEnabled(m_rows.CanCombine(SelectedRows()));
}

void CPointsSchemePage::OnCombineButton() {
    // Without a prompter to ask, nothing is combined. The selection is cleared before
    // UpdateSchemeNames, because that method restores selected row numbers, and after combining
    // the same numbers may stand for other classes; then the row Combine returned is selected,
    // unless it is negative.
    QRV_TRY {
        const std::vector<int> selected = SelectedRows();
        if (!m_rows.CanCombine(selected))
            return;
        if (m_prompter == nullptr ||
            !m_prompter->AskYesNo(CProgramContext::Translate("lgTitle_Combine_Classes"),
                                  CProgramContext::Translate("lgMsgGeneral_Combine_Classes"), false))
            return;
        const int row = m_rows.Combine(selected);
        m_list->selectionModel()->clearSelection();
        UpdateSchemeNames();
        if (row >= 0)
            m_list->selectionModel()->select(m_model->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QRV_CATCH("CPointsSchemePage::OnCombineButton()")
}

int CPointsSchemePage::IsNextEnabled() {
    return m_rows.IsNextEnabled() ? 1 : 0;
}

int CPointsSchemePage::OnNext() {
    // The choices reach the finish page through m_points: FillAssigner stores them here, and
    // ShowPage there calls AssignPoints on the same object.
    QRV_TRY {
        if (m_points != nullptr)
            m_rows.FillAssigner(*m_points);
        return 1;
    }
    QRV_CATCH("CPointsSchemePage::OnNext()")
}

std::string CPointsSchemePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Points_Scheme_Page");
}

std::string CPointsSchemePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Points_Scheme_Page_Special");
}

// ---- CPointsFinishPage --------------------------------------------------------------------------

CPointsFinishPage::CPointsFinishPage(CWizardDialog* wizard) : CWizardPageCallback(kTemplateID, wizard) {
    const QRect area = wizard != nullptr ? wizard->GetPageRect() : Units(0, 0, 370, 206);
    setGeometry(0, 0, area.width(), area.height());
    auto* label = new QLabel(QStringLiteral("lgLabel_Results:"), this);
    label->setGeometry(Units(7, 5, 200, 9));
    m_list = new CRMListCtrl(this);
    m_list->setObjectName(QString::number(kIdResults));
    m_list->setGeometry(Units(7, 16, 356, 184));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
}

CPointsFinishPage::~CPointsFinishPage() {
    // The list is a child widget and is deleted later by the Qt base class, so it still exists
    // here and can be disconnected first.
    m_list->Disconnect();
}

void CPointsFinishPage::Initialize(CRMComm* client, CQRVInterface* look, CPoints* points) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_points = points;
}

BOOL CPointsFinishPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        Prepare();
        return true;
    }
    QRV_CATCH("CPointsFinishPage::OnInitDialog()")
}

// The frame shows the page before its first showing has run OnInitDialog.
void CPointsFinishPage::Prepare() {
    // Both OnInitDialog and ShowPage call this, so the flag keeps the columns from being added
    // twice.
    if (m_prepared)
        return;
    m_prepared = true;
    m_list->SetRMComm(m_client);
    for (const char* column :
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Points"})
        m_list->AddColumnIndex(column, false);
}

void CPointsFinishPage::ShowPage(bool shown) {
    // Points are assigned before the list connects, so the view is opened after the new points are
    // worked out, and coming back from the scheme page assigns them again. An id with kRunBit set
    // opens lgView_Results, any other lgView_MergeResults.
    QRV_TRY {
        if (!shown) {
            m_list->Disconnect();
            return;
        }
        if (m_points == nullptr || m_client == nullptr)
            return;
        Prepare();
        m_points->AssignPoints();
        const DWORD id = m_points->GetID();
        const char* view = (id & CPoints::kRunBit) != 0 ? "lgView_Results" : "lgView_MergeResults";
        m_list->Connect(view, 0, CParameters("UniqueID", id), 0);
        m_list->SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CPointsFinishPage::ShowPage()")
}

std::string CPointsFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Points_Finish");
}

std::string CPointsFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Points_Finish_Special");
}

// ---- CPointsDialog ------------------------------------------------------------------------------

CPointsDialog::CPointsDialog(CRMComm* client, CQRVInterface* look, CLauncherPrompter* prompter)
    : CTableWizardDialog(
          PointsFrame(),
          [this, prompter](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
              // The base class gets this lambda before m_points is constructed and before
              // Initialize has received the client, so pages may be made only after both.
              const std::string page = info.pageClass;
              if (page == "CPointsSchemePage") {
                  auto* scheme = new CPointsSchemePage(frame);
                  scheme->Initialize(GetClient(), GetInterface(), &m_points);
                  scheme->SetPrompter(prompter);
                  return scheme;
              }
              if (page == "CPointsFinishPage") {
                  auto* finish = new CPointsFinishPage(frame);
                  finish->Initialize(GetClient(), GetInterface(), &m_points);
                  return finish;
              }
              return nullptr;
          }) {
    Initialize(client, look);
}

CPointsDialog::~CPointsDialog() = default;

CPointsSchemePage* CPointsDialog::GetSchemePage() const {
    // Null until the pages exist, and also when page 0 is of another class, as dynamic_cast then
    // fails.
    return GetPageCount() > 0 ? dynamic_cast<CPointsSchemePage*>(GetPage(0)) : nullptr;
}

CPointsFinishPage* CPointsDialog::GetFinishPage() const {
    return GetPageCount() > 1 ? dynamic_cast<CPointsFinishPage*>(GetPage(1)) : nullptr;
}

void CPointsDialog::InitializePages() {
    // m_points gets the client before the base class initializes the pages, since both pages work
    // on it through a pointer.
    QRV_TRY {
        m_points.Initialize(GetClient());
        CTableWizardDialog::InitializePages();
        // The caption names the event and the run or merge.
        std::string eventName;
        std::string name;
        const DWORD id = m_points.GetID();
        DWORD eventId = 0xFFFFFFFF;
        if (CRMComm* client = GetClient()) {
            // The kRunBit of the id decides where the name comes from: a run when it is set, a
            // merge otherwise. If the lookup finds nothing, name stays empty and eventId keeps
            // 0xFFFFFFFF.
            if ((id & CPoints::kRunBit) != 0) {
                if (CRun* run = client->RunFind(id)) {
                    name = run->GetName();
                    eventId = run->GetEventID();
                }
            } else if (CMerge* merge = client->MergeFind(id)) {
                name = merge->GetName();
                eventId = merge->GetEventID();
            }
            if (Cevent* event = client->EventFind(eventId))
                eventName = event->GetName();
        }
        setWindowTitle(ToQString(CProgramContext::Translate("lgTitle_Points_Wizard") + " - " + eventName +
                                 " - " + name));
    }
    QRV_CATCH("CPointsDialog::InitializePages()")
}

// ---- registration -------------------------------------------------------------------------------

namespace {

class CLaunchedPointSchemesDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        if (request.services.client == nullptr)
            return kIDCANCEL;
        // Declared first so that it is destroyed last: the list's destructor still calls
        // FileCancelRequests on it.
        CRMCommFileServices files(*request.services.client);
        CPointSchemesDialog dialog;
        // The list goes first, cancelling its outstanding requests, then the dialog it tells.
        CPointsSchemeList list;
        list.Initialize(&files, &dialog);
        // The listing is requested before the dialog knows the list; this works because the answer
        // arrives later on this same thread, and not within the call.
        list.LoadPointSchemes();
        dialog.Initialize(request.services.look, &list, nullptr);
        dialog.SetPrompter(request.services.prompter);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedPointsWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CPointsDialog wizard(request.services.client, request.services.look, request.services.prompter);
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        // The id is set before exec, as it tells which run or merge the wizard works on.
        wizard.SetID(static_cast<DWORD>(request.values.GetValue(championshiplaunch::detail::kID)));
        return wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

void RegisterPointsDialogs(CDialogFactory& factory) {
    // Each registered function makes a new object when called, so no state passes from one launch
    // to the next.
    QRV_TRY {
        factory.Register(championshiplaunch::kPointSchemes,
                         [] { return std::make_unique<CLaunchedPointSchemesDialog>(); });
        factory.Register(championshiplaunch::kPoints,
                         [] { return std::make_unique<CLaunchedPointsWizard>(); });
    }
    QRV_CATCH("RegisterPointsDialogs()")
}
