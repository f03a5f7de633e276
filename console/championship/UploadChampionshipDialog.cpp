/*
 * Builds the upload dialog, fills it from the stored account and the program profile, and turns
 * ticked rows into work for the upload object. Control runs in a circle: OnOK starts the upload,
 * the web client reports a completion to OnDownloadComplete, that passes it to the upload, and the
 * upload answers through the view methods for row texts, status line, OK button, web page and
 * closing. Initialize has to run before the dialog is used, because it creates the upload object;
 * without it OnOK does nothing.
 */
#include "console/championship/UploadChampionshipDialog.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/model/Championship.h"
#include "console/shell/ConsoleMenus.h"
#include "console/upload/model/VexolaAccount.h"
#include "console/upload/model/VexolaWebClient.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using DialogPlacing::Place;
using DialogPlacing::Units;

// The online service's account key, read by the account's own rule from the section every upload
// of this console shares.
CVexolaAccount::Key AccountKey() {
    return CVexolaAccount::KeyFromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection));
}

// Both sizes are in the units that Units() converts. The group boxes fit the width with equal
// margins, 10 + 370 + 10 = 390, and the buttons end at 265 + 14 = 279, five above the lower edge.
constexpr int kWidthUnits = 390;
constexpr int kHeightUnits = 284;
constexpr int kTickSize = CChampionshipCheckModel::kTickSize;

// The header's chequered flag on its pole, waving a little, on a transparent ground.
QPixmap ChequeredFlag(int width, int height) {
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pole = std::max(2, width / 40);
    const int left = width / 4;
    painter.fillRect(QRect(left - pole, height / 10, pole, height * 8 / 10), QColor(90, 90, 90));
    const int columns = 6;
    const int rows = 4;
    // The tighter direction sets the cell, which keeps the squares square. For 70 by 60 pixels,
    // left is 17, the width allows (70 - 17 - 4) / 6 = 8.2 and the height 60 * 0.5 / 4 = 7.5, so
    // cell is 7.5 and the cloth 45 wide.
    const double cell = std::min((width - left - 4) / double(columns), height * 0.5 / rows);
    const double top = height / 10.0;
    for (int column = 0; column < columns; ++column) {
        // Each column drops a little further: the cloth waves away from the pole.
        const double wave = cell * 0.35 * std::sin(column * 0.9);
        // The offset follows a sine of the column: 0 at the pole, furthest down at column 2, and
        // negative, so upwards, in columns 4 and 5.
        for (int row = 0; row < rows; ++row) {
            const QRectF square(left + column * cell, top + row * cell + wave, cell, cell);
            painter.fillRect(square, (row + column) % 2 == 0 ? QColor(20, 20, 20) : Qt::white);
        }
    }
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, top, columns * cell, rows * cell + cell * 0.35));
    return picture;
}

class CLaunchedUploadDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        if (launch.list == nullptr)
            return kIDCANCEL;
        CUploadChampionshipDialog dialog;
        // The request's objects go in before exec(), since OnInitDialog fills the rows and the
        // account fields from them.
        dialog.Initialize(request.services.look, request.services.client, launch.list, launch.championship);
        dialog.exec();
        // kIDOK says that the dialog was shown; a cancelled dialog gives it too, because the
        // result of exec() is not looked at.
        return kIDOK;
    }
};

}  // namespace

void RegisterUploadChampionshipDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(championshiplaunch::kUpload,
                         [] { return std::make_unique<CLaunchedUploadDialog>(); });
    }
    QRV_CATCH("RegisterUploadChampionshipDialog()")
}

// The model is made before the event filter goes onto the list, because eventFilter uses m_model
// and m_list without a null check. The upload object is not made here, as it needs the client that
// arrives with Initialize.
CUploadChampionshipDialog::CUploadChampionshipDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    QRV_TRY {
        m_webClient = std::make_unique<CVexolaWebClient>(
            this, CVexolaService::FromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection)));
        setWindowTitle(QStringLiteral("lgTitle_Publish_Dialog"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());

        m_title = Place(new CQRVStatic(QString(), this), kIdTitle, Units(5, 10, 191, 8));
        m_subtitle = Place(new CQRVStatic(QString(), this), kIdSubtitle, Units(11, 20, 226, 8));
        DialogPlacing::HeaderBand(this, kWidthUnits, 40, {m_title, m_subtitle});
        const QRect pictureRect = Units(288, 0, 99, 40);
        auto* picture = Place(new CQRVStatic(QString(), this), kIdPicture, pictureRect);
        picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        picture->setAutoFillBackground(false);
        picture->setPixmap(ChequeredFlag(pictureRect.height() * 7 / 6, pictureRect.height()));

        Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), 0, Units(10, 50, 370, 80));
        auto* info = Place(new QLabel(QStringLiteral("lgLabel_Championship_Account_Info"), this), 0,
                           Units(20, 65, 260, 25));
        info->setWordWrap(true);
        info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Place(new QLabel(QStringLiteral("lgLabel_UserName:"), this), 0, Units(20, 98, 50, 8));
        m_user = Place(new QLineEdit(this), kIdUser, Units(75, 95, 110, 14));
        Place(new QLabel(QStringLiteral("lgLabel_Password:"), this), 0, Units(20, 113, 50, 8));
        m_password = Place(new QLineEdit(this), kIdPassword, Units(75, 110, 110, 14));
        m_password->setEchoMode(QLineEdit::Password);
        m_status = Place(new CQRVStatic(QString(), this), kIdStatus, Units(195, 95, 170, 28));
        m_status->setWordWrap(true);
        m_status->setAutoFillBackground(false);
        m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        Place(new QGroupBox(QStringLiteral("lgLabel_Select_the_Championships_to_upload"), this), 0,
              Units(10, 140, 370, 105));
        m_list = Place(new CQRVListCtrl(this), kIdList, Units(20, 160, 350, 70));
        m_model = new CChampionshipCheckModel(m_list);
        m_model->ShowStatusColumn(true);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setIconSize(QSize(kTickSize, kTickSize));
        m_list->viewport()->installEventFilter(this);
        m_list->installEventFilter(this);
        m_viewAfter = Place(new QCheckBox(QStringLiteral("lgButton_View_Championships_After_Upload"), this),
                            kIdViewAfter, Units(20, 232, 350, 10));

        Place(new QFrame(this), 0, Units(0, 255, kWidthUnits, 1))->setFrameShape(QFrame::HLine);
        m_ok = Place(new QPushButton(QStringLiteral("lgButton_OK"), this), 1, Units(255, 265, 60, 14));
        m_ok->setDefault(true);
        m_cancel =
            Place(new QPushButton(QStringLiteral("lgButton_Cancel"), this), 2, Units(321, 265, 60, 14));
        m_cancel->setAutoDefault(false);
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
        setTabOrder(m_user, m_password);
    }
    QRV_CATCH("CUploadChampionshipDialog::CUploadChampionshipDialog()")
}

// The upload goes before the web client it reports to.
CUploadChampionshipDialog::~CUploadChampionshipDialog() {
    // Resetting in the body lets both objects end while the dialog's overrides and child widgets
    // still exist. Should the client report a completion as it goes, OnDownloadComplete finds
    // m_upload null and does nothing.
    m_upload.reset();
    m_webClient.reset();
}

// The upload is built from the constructor's web client, with the dialog as its view. GetUpload
// dereferences m_upload, so it may be called only after this.
void CUploadChampionshipDialog::Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                                           CChampionship* championship) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_championships = list;
        m_championship = championship;
        m_upload = std::make_unique<CChampionshipUpload>(*m_webClient, *this, client, AccountKey());
    }
    QRV_CATCH("CUploadChampionshipDialog::Initialize()")
}

// The box for viewing the page starts ticked unless the profile holds 0: a missing profile and a
// missing entry both count as 1. With a null client the account fields are left empty.
BOOL CUploadChampionshipDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr)
            m_title->setFont(GetInterface()->GetBoldFont().GetFont());
        m_title->setText(DialogPlacing::Tr("lgLabel_Upload_Championship_Page"));
        m_subtitle->setText(DialogPlacing::Tr("lgLabel_Upload_Championship_Page_Special"));
        m_list->setColumnWidth(0, 250);
        m_list->setColumnWidth(1, 150);
        m_list->setColumnWidth(2, 100);
        if (m_client != nullptr) {
            if (const std::optional<CVexolaAccount> account = CVexolaAccount::Read(*m_client, AccountKey())) {
                m_user->setText(ToQString(account->user));
                m_password->setText(ToQString(account->password));
            }
        }
        const CProfile* profile = CProfile::GetProgramProfile();
        m_viewAfter->setChecked(
            (profile != nullptr ? profile->GetProfileInt(kProfileSection, kProfileKey, 1) : 1) != 0);
        FillUploadList();
        m_user->setFocus();
        return 1;
    }
    QRV_CATCH("CUploadChampionshipDialog::OnInitDialog()")
}

void CUploadChampionshipDialog::FillUploadList() {
    QRV_TRY {
        if (m_championships != nullptr)
            m_model->Fill(*m_championships, m_championship);
    }
    QRV_CATCH("CUploadChampionshipDialog::FillUploadList()")
}

// An empty queue goes to Start as well, but leaves the profile unwritten. User name and password
// are taken from the fields at this moment, so what the user typed counts, not the account read at
// opening.
void CUploadChampionshipDialog::OnOK() {
    QRV_TRY {
        if (m_upload == nullptr)
            return;
        std::vector<CChampionshipUpload::SEntry> queue;
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->IsChecked(row)) {
                // The row number travels with the championship because ShowRowStatus is addressed
                // by row: with rows 1 and 3 ticked, the queue holds 1 and 3 in that order.
                // Refilling the list during an upload could put later statuses on other rows.
                queue.push_back({m_model->GetChampionship(row), row});
                // Clearing the tick at once keeps a second press of OK from queuing the same row
                // again.
                m_model->SetChecked(row, false);
            }
        if (!queue.empty())
            if (CProfile* profile = CProfile::GetProgramProfile())
                profile->WriteProfileInt(kProfileSection, kProfileKey, m_viewAfter->isChecked() ? 1 : 0);
        m_upload->Start(std::move(queue), FromQString(m_user->text()), FromQString(m_password->text()),
                        m_viewAfter->isChecked());
    }
    QRV_CATCH("CUploadChampionshipDialog::OnOK()")
}

void CUploadChampionshipDialog::OnDownloadComplete(bool success) {
    // Called from the event loop, where an exception has nowhere to go: it is reported.
    try {
        // m_upload is null until Initialize has run and again during destruction; a completion at
        // either time is dropped.
        if (m_upload != nullptr)
            m_upload->OnDownloadComplete(success);
    } catch (CQRVException* exception) {
        exception->AddTrace("CUploadChampionshipDialog::OnDownloadComplete()");
        ReportException("Championship upload", CQRVExceptionPtr(exception));
    }
}

void CUploadChampionshipDialog::ShowRowStatus(int row, const char* key) {
    // An empty key clears the cell without asking for a translation. The key is dereferenced at
    // once, so it must not be null; ShowStatusLine follows the same rule.
    m_model->SetStatus(row, *key != '\0' ? CProgramContext::Translate(key) : std::string());
}

void CUploadChampionshipDialog::ShowStatusLine(const char* key) {
    m_status->setText(*key != '\0' ? DialogPlacing::Tr(key) : QString());
}

void CUploadChampionshipDialog::EnableOK(bool enable) {
    m_ok->setEnabled(enable);
}

void CUploadChampionshipDialog::OpenPage(const std::string& address) {
    // Only a web address goes to the desktop: anything else could make it run something.
    if (!OnlineService::IsWebAddress(address))
        return;
    // The address check above covers both ways out: a function set with SetPageOpener gets no
    // address that failed it.
    if (m_opener)
        m_opener(address);
    else
        QDesktopServices::openUrl(QUrl(ToQString(address)));
}

// Either call ends the launcher's exec(), but the dialog object lives until exec() has returned,
// so an upload that closes the dialog from its own method is not destroyed in the middle of it.
void CUploadChampionshipDialog::Close(bool accepted) {
    if (accepted)
        accept();
    else
        reject();
}

// The filter sits on the list and on its viewport, since Qt delivers mouse events to the viewport
// and key events to the list. Returning true stops an event the model has handled from reaching
// the list as well.
bool CUploadChampionshipDialog::eventFilter(QObject* watched, QEvent* event) {
    if (m_model->ToggleOnEvent(*m_list, watched, event))
        return true;
    return CQRVDialog::eventFilter(watched, event);
}
