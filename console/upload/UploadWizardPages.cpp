// The upload wizard's frame and its seven pages.
#include "console/upload/UploadWizardPages.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/resultcontrols/RMTreeModel.h"
#include "console/shell/ConsoleMenus.h"
#include "console/upload/UploadLaunch.h"
#include "controls/DialogForm.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// Holds the upload wizard's page table, the code behind its pages and the dialog that ties them to
// one upload job. The frame makes each page by its class name through MakeUploadPage(), which
// hands it the shared job, the client, the look and the services. Pages do not call one another:
// what one leaves in the job, such as the offline folder, a later one reads. A constructor builds
// just the controls; models and web clients wait for Prepare(), on first use, because the job and
// services arrive after construction. From then on the frame steers by asking a page whether to
// skip it, enable Next or move on by itself, and the pages answer from flags and models that
// timers and notices update.
const CWizardFrameInfo& UploadWizardFrame() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Each class name has to match a string compared in MakeUploadPage(), and the
    // number beside it equals that page's kTemplateID, for instance 20006 for CUploadLoginPage.
    // The order of the entries is the order of the pages.
    static const CWizardFrameInfo frame = {uploadlaunch::kUpload,
                                           20057,
                                           "lgTitle_Upload_Wizard",
                                           {{"CUploadLoginPage", 20006, false},
                                            {"CUploadRunPage", 20010, true},
                                            {"CUploadPreparePage", 20009, false},
                                            {"CUploadOfflinePage", 20003, false},
                                            {"CUploadSavePage", 20011, false},
                                            {"CUploadNowPage", 20008, false},
                                            {"CUploadFinishedPage", 20056, false}}};
    return frame;
}

namespace {

// The control at the template rectangle (dialog units), carrying its control id for the help.
constexpr dialogform::SPlacer Place{dialogform::kIdAsControlId, dialogform::SPlacer::kDialogUnits};

using dialogform::Tr;

// A fixed-pitch font gives each spinner frame with the same number of characters the same width,
// so the text does not jitter. The style hint lets Qt pick another monospaced font where Courier
// New is not installed.
QFont SpinnerFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(7);
    return font;
}

bool OpenInBrowser(const CUploadWizardServices* services, const std::string& address) {
    // Only a web address goes to the shell: anything else could make it run something.
    if (!OnlineService::IsWebAddress(address))
        return false;
    // An opener in the services replaces the system's browser. It comes after the address check,
    // so it too receives only addresses that passed.
    if (services != nullptr && services->opener)
        return services->opener(address);
    return QDesktopServices::openUrl(QUrl(ToQString(address)));
}

// The run tree's colours: merges blue, runs uploaded before grey.
class CRunColours : public QStyledItemDelegate {
public:
    // The client is lent and has to outlive the delegate. The parent owns the delegate, since a Qt
    // view does not take ownership of the one it is given.
    CRunColours(CRMComm* client, QObject* parent) : QStyledItemDelegate(parent), m_client(client) {}

protected:
    // The base call comes first because it fills the option from the model, which would overwrite
    // a colour set earlier. Just the Text role is replaced; the palette's other roles,
    // HighlightedText among them, stay as they were.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const COLORREF colour =
            CUploadRunChoices::ItemColour(m_client, index.data(CRMTreeModel::kIdRole).toUInt());
        // 0xFFFFFFFF means the run has no colour of its own and keeps the normal text colour.
        // Black, which is 0, is therefore still a usable colour.
        if (colour != 0xFFFFFFFF)
            option->palette.setColor(QPalette::Text, ToQColor(colour));
    }

private:
    CRMComm* m_client;
};

}  // namespace

// ---- CUploadWizardPage -------------------------------------------------------------------------

CUploadWizardPage::CUploadWizardPage(DWORD templateId, CWizardDialog* wizard)
    : CWizardPageCallback(templateId, wizard) {}

// Called once the page is constructed, so the constructors must not use these pointers. The job
// and services belong to the dialog and are held by address, not copied: a later change to them is
// seen by the pages. Services may be null, in which case the pages fall back to the built-in
// defaults.
void CUploadWizardPage::Initialize(CRMComm* client, CQRVInterface* look, CUpload* job,
                                   const CUploadWizardServices* services) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_job = job;
        m_services = services;
    }
    QRV_CATCH("CUploadWizardPage::Initialize()")
}

// ---- CUploadLoginPage --------------------------------------------------------------------------

CUploadLoginPage::CUploadLoginPage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // Only the controls and the connections are made here; the model needs the job and services
    // that Initialize() brings later. The spinner's timer gets its interval now but is started by
    // Refresh(), when the model reports that it is spinning.
    QRV_TRY {
        auto* info = Place(new QLabel(QStringLiteral("lgLabel_Vexola_Info"), this), 0, QRect(10, 6, 350, 48));
        info->setWordWrap(true);
        info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Place(new QLabel(QStringLiteral("lgLabel_UserName:"), this), 0, QRect(10, 62, 80, 10));
        Place(new QLabel(QStringLiteral("lgLabel_Password:"), this), 0, QRect(10, 80, 80, 10));
        m_user = Place(new QLineEdit(this), 20033, QRect(95, 60, 180, 14));
        m_password = Place(new QLineEdit(this), 20038, QRect(95, 78, 180, 14));
        m_password->setEchoMode(QLineEdit::Password);
        m_link =
            Place(new CQRVStatic(QStringLiteral("lgLabel_New_User"), this), 20035, QRect(95, 100, 220, 20));
        m_link->setCursor(Qt::PointingHandCursor);
        m_status = Place(new CQRVStatic(this), 20030, QRect(10, 130, 350, 10));
        m_spinnerText = Place(new CQRVStatic(this), 20047, QRect(10, 146, 60, 10));
        m_spinnerText->setFont(SpinnerFont());
        connect(m_link, &CQRVStatic::Clicked, this, [this] { OnNewStatic(); });
        m_spinTimer.setInterval(CTextSpinner::kPeriodMs);
        connect(&m_spinTimer, &QTimer::timeout, this,
                [this] { m_spinnerText->SetWindowText(m_spinner.Next()); });
    }
    QRV_CATCH("CUploadLoginPage::CUploadLoginPage()")
}

// The reset is done in the body, while the timer, the model and the labels still exist, so a last
// notice that reaches Refresh() during the shutdown still finds them.
CUploadLoginPage::~CUploadLoginPage() {
    // The transfer ends with its client, before the model it reports to.
    m_web.reset();
}

// May run after ShowPage() has already prepared the page; Prepare() then returns at once, and the
// text typed or filled in so far is kept.
BOOL CUploadLoginPage::OnInitDialog() {
    QRV_TRY {
        CUploadWizardPage::OnInitDialog();
        Prepare();
        if (GetInterface() != nullptr) {
            // Fonts come from the look, so without one the labels keep their default fonts.
            m_status->setFont(GetInterface()->GetBoldFont().GetFont());
            m_link->setFont(GetInterface()->GetBoldUnderlineFont().GetFont());
        }
        return 1;
    }
    QRV_CATCH("CUploadLoginPage::OnInitDialog()")
}

// The frame shows a page before its window first appears: what the page needs is made on first use.
void CUploadLoginPage::Prepare() {
    // The existing model marks the work as done. The order matters: the web client takes the model
    // as its observer, so the model is made first and is then given the client. They hold plain
    // pointers to each other, while the page owns both. Refresh() is hooked up after the two are
    // joined, since it reads the model through m_model.
    QRV_TRY {
        if (m_model != nullptr)
            return;
        const CVexolaAccount::Key key =
            m_services != nullptr ? m_services->key : CVexolaAccount::BuiltInKey();
        m_model = std::make_unique<CUploadLogin>(m_client, m_job, key);
        m_web = std::make_unique<CVexolaWebClient>(
            m_model.get(), m_services != nullptr ? m_services->service : CVexolaService());
        m_model->SetWebClient(m_web.get());
        m_model->onChanged = [this] { Refresh(); };
        if (const std::optional<CVexolaAccount> account = m_model->StoredAccount()) {
            // A stored account fills in both fields; without one they stay as they are and the
            // operator types them.
            m_user->setText(ToQString(account->user));
            m_password->setText(ToQString(account->password));
        }
        m_link->SetFGColor(RGB(0, 0, 128));
    }
    QRV_CATCH("CUploadLoginPage::Prepare()")
}

// Runs on each change notice from the model. The notice carries no data: the page reads the whole
// state again, so several notices in a row do no harm.
void CUploadLoginPage::Refresh() {
    const bool edits = m_model->AreEditsEnabled();
    m_user->setEnabled(edits);
    m_password->setEnabled(edits);
    // An empty key means there is nothing to report and clears the line; it is not passed to the
    // translation.
    const std::string key = m_model->GetStatusKey();
    m_status->SetWindowText(key.empty() ? std::string() : CProgramContext::Translate(key.c_str()));
    // The timer's own state is compared with the wanted one, so repeated notices during one check
    // do not restart the animation. The first frame is drawn here at once, because the timer's
    // first tick comes a full period later.
    if (m_model->IsSpinning() && !m_spinTimer.isActive()) {
        m_spinner.Reset();
        m_spinnerText->SetWindowText(m_spinner.Next());
        m_spinTimer.start();
    } else if (!m_model->IsSpinning() && m_spinTimer.isActive()) {
        // Clearing the text matters as much as stopping the timer: otherwise the last frame would
        // stay on the page like a stuck spinner.
        m_spinTimer.stop();
        m_spinnerText->SetWindowText(std::string());
    }
}

// Hiding the page changes nothing. On showing, the fields are enabled after the model's Show(),
// which overrides what a notice may have set, and before setFocus(), because Qt gives no focus to
// a disabled widget.
void CUploadLoginPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        Prepare();
        m_model->Show();
        m_user->setEnabled(true);
        m_password->setEnabled(true);
        m_user->setFocus();
    }
    QRV_CATCH("CUploadLoginPage::ShowPage()")
}

// Next starts the check of the typed account and returns 0, so the page stays while the answer is
// awaited. AutoNavigateToNextPage() takes the wizard on once the model's ShouldLeave() is true.
int CUploadLoginPage::OnNext() {
    QRV_TRY {
        if (m_model != nullptr)
            m_model->Check(FromQString(m_user->text()), FromQString(m_password->text()));
        return 0;
    }
    QRV_CATCH("CUploadLoginPage::OnNext()")
}

// Reads the fields at each call, so Next follows the typing without a signal from the edits.
// Before Prepare() there is no model and Next is disabled.
int CUploadLoginPage::IsNextEnabled() {
    return m_model != nullptr &&
                   m_model->IsNextEnabled(FromQString(m_user->text()), FromQString(m_password->text()))
               ? 1
               : 0;
}

int CUploadLoginPage::AutoNavigateToNextPage() {
    return m_model != nullptr && m_model->ShouldLeave() ? 1 : 0;
}

std::string CUploadLoginPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Login");
}

std::string CUploadLoginPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Login_Special");
}

void CUploadLoginPage::OnNewStatic() {
    QRV_TRY {
        OpenInBrowser(m_services, m_services != nullptr ? m_services->service.registerAddress
                                                        : std::string(CVexolaService::kDefaultRegister));
    }
    QRV_CATCH("CUploadLoginPage::OnNewStatic()")
}

// ---- CUploadRunPage ----------------------------------------------------------------------------

CUploadRunPage::CUploadRunPage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // The tree is created empty and unconnected; Prepare() gives it the client and its settings,
    // since the client is not known yet.
    QRV_TRY {
        auto* note =
            Place(new QLabel(QStringLiteral("lgLabel_Smart_Upload_Note"), this), 0, QRect(10, 4, 350, 18));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_tree = Place(new CRMTreeCtrl(this), 22295, QRect(10, 24, 350, 150));
        m_selectAll = Place(new QPushButton(QStringLiteral("lgButton_Select_All"), this), 20044,
                            QRect(10, 180, 70, 14));
        m_deselectAll = Place(new QPushButton(QStringLiteral("lgButton_Deselect_All"), this), 20029,
                              QRect(86, 180, 70, 14));
        connect(m_selectAll, &QPushButton::clicked, this, [this] { OnSelectAllButton(); });
        connect(m_deselectAll, &QPushButton::clicked, this, [this] { OnDeselectAllButton(); });
    }
    QRV_CATCH("CUploadRunPage::CUploadRunPage()")
}

// The body runs before the members go. The choices, which refer to the tree's model, are destroyed
// next, and the tree itself last, with the page's other child widgets.
CUploadRunPage::~CUploadRunPage() {
    m_tree->Disconnect();
}

BOOL CUploadRunPage::OnInitDialog() {
    QRV_TRY {
        CUploadWizardPage::OnInitDialog();
        Prepare();
        return 1;
    }
    QRV_CATCH("CUploadRunPage::OnInitDialog()")
}

// Sets up the tree once, from whichever of OnInitDialog() and ShowPage() comes first. A second
// pass would add another delegate and another dataChanged connection, so that each tick would be
// handled twice.
void CUploadRunPage::Prepare() {
    if (m_prepared || m_job == nullptr)
        return;
    m_prepared = true;
    m_tree->SetRMComm(m_client);
    // Without a picture strip, an id of 0 or less, the tree keeps its own images.
    if (GetPictureStrip() > 0)
        m_tree->SetTreeImages(static_cast<DWORD>(GetPictureStrip()));
    m_tree->Initialize(false, false, false, true);
    m_tree->Show(true, true);
    m_tree->SetCheckBoxes(true);
    // The tree is given as parent so that it deletes the delegate; setItemDelegate() alone would
    // not.
    m_tree->setItemDelegate(new CRunColours(m_client, m_tree));
    // Made before the connection below, whose handler uses m_choices without a check. It holds
    // references to the tree's model and the job, so both have to outlive it.
    m_choices = std::make_unique<CUploadRunChoices>(*m_tree->GetModel(), *m_job);
    // A tick the operator changes goes to the job; the choices' own ticks do not come back.
    connect(m_tree->GetModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // Only a change of one item's check state counts as the operator's tick. A notice
                // that spans several items is ignored, and so is one with an empty role list,
                // which in Qt means that any role may have changed.
                if (m_choices->IsApplying() || !roles.contains(Qt::CheckStateRole) || first != last)
                    return;
                // The id comes from the changed item, but the state is asked of the model by that
                // id, so the job gets the state the model holds now.
                const DWORD id = first.data(CRMTreeModel::kIdRole).toUInt();
                m_choices->OnToggled(id, m_tree->GetModel()->GetCheck(id));
            });
}

// Prepare() has to come first, as it connects the tree to the client and makes the choices. The
// choices decide which event to load and call back with its id; the tree control does the loading.
void CUploadRunPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        Prepare();
        m_choices->ShowEvent([this](DWORD eventId) { m_tree->SetEventID(eventId, true); });
    }
    QRV_CATCH("CUploadRunPage::ShowPage()")
}

// Returning 1 lets the frame move on, 0 keeps the page. When the selection does not allow leaving,
// the operator is told to choose runs; without a prompter the page stays with no message.
int CUploadRunPage::OnNext() {
    QRV_TRY {
        if (m_choices != nullptr && m_choices->CanLeave())
            return 1;
        if (m_services != nullptr && m_services->prompter != nullptr)
            m_services->prompter->Tell(CProgramContext::Translate("lgTitle_Select_Runs"),
                                       CProgramContext::Translate("lgMsgGeneral_Select_Runs_to_Upload"));
        return 0;
    }
    QRV_CATCH("CUploadRunPage::OnNext()")
}

std::string CUploadRunPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Runs");
}

std::string CUploadRunPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Runs_Special");
}

// The choices set the ticks themselves. The model's notices for them arrive while IsApplying() is
// true and are skipped by the handler connected in Prepare(), so they are not taken for ticks by
// the operator.
void CUploadRunPage::OnSelectAllButton() {
    QRV_TRY {
        if (m_choices != nullptr)
            m_choices->SelectAll(true);
    }
    QRV_CATCH("CUploadRunPage::OnSelectAllButton()")
}

void CUploadRunPage::OnDeselectAllButton() {
    QRV_TRY {
        if (m_choices != nullptr)
            m_choices->SelectAll(false);
    }
    QRV_CATCH("CUploadRunPage::OnDeselectAllButton()")
}

// ---- CUploadPreparePage ------------------------------------------------------------------------

CUploadPreparePage::CUploadPreparePage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // The spinner's timer is only set up here; OnStartUpload() starts it when the loading begins.
    QRV_TRY {
        m_bar = Place(new CQRVProgressBar(this), 20052, QRect(10, 65, 350, 12));
        m_status = Place(new CQRVStatic(QStringLiteral("lgLabel_Preparing_Results"), this), 20045,
                         QRect(10, 82, 280, 10));
        m_spinnerText = Place(new CQRVStatic(this), 20047, QRect(300, 82, 60, 10));
        m_spinnerText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_spinnerText->setFont(SpinnerFont());
        m_spinTimer.setInterval(CTextSpinner::kPeriodMs);
        connect(&m_spinTimer, &QTimer::timeout, this,
                [this] { m_spinnerText->SetWindowText(m_spinner.Next()); });
    }
    QRV_CATCH("CUploadPreparePage::CUploadPreparePage()")
}

BOOL CUploadPreparePage::OnInitDialog() {
    QRV_TRY {
        CUploadWizardPage::OnInitDialog();
        // The frame shows the page (which starts the loading) before its window first appears.
        if (!m_started) {
            // Once loading has started, the job may already have reported a text and a position,
            // and these two lines would wipe them.
            m_status->SetWindowText(std::string());
            m_bar->SetPos(0);
        }
        m_bar->SetQRVInterface(GetInterface());
        return 1;
    }
    QRV_CATCH("CUploadPreparePage::OnInitDialog()")
}

// The first showing starts the whole chain. The job reports to this page: the count sets the bar's
// range, positions move it, and the end of the data schedules CreateUploadBlock(). That sets
// m_ready, which enables Next and moves the wizard on. The started flag is set before the job is
// called, so a nested showing could not start a second load.
void CUploadPreparePage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown) {
            // Leaving the page stops just the animation; the job is not told.
            m_spinTimer.stop();
            return;
        }
        // Loading consumes the selection: it starts once.
        if (m_started || m_job == nullptr)
            return;
        m_started = true;
        m_job->Initialize(static_cast<CUploadObserver*>(this));
    }
    QRV_CATCH("CUploadPreparePage::ShowPage()")
}

// The count becomes the end of the bar's range, so positions need no scaling: with a count of 8,
// position 4 stands at the middle. The first spinner frame is drawn now, ahead of the timer's
// first tick.
void CUploadPreparePage::OnStartUpload(DWORD count) {
    m_bar->SetRange(0, static_cast<int>(count));
    m_bar->SetPos(0);
    m_spinner.Reset();
    m_spinnerText->SetWindowText(m_spinner.Next());
    m_spinTimer.start();
}

void CUploadPreparePage::OnUpdateUpload(DWORD position) {
    m_bar->SetPos(static_cast<int>(position));
    // repaint() draws at once, where update() would wait for the event loop, so the bar moves even
    // while the loading keeps the thread busy.
    m_bar->repaint();
}

void CUploadPreparePage::OnUpdateStatus(std::string text) {
    m_status->SetWindowText(text);
}

// Passing the page as context ties the delayed call to it: if the page is destroyed within the 100
// ms, Qt drops the call.
void CUploadPreparePage::OnAllDataReceived() {
    // Built outside the notice, from the event loop.
    QTimer::singleShot(kBuildDelayMs, this, [this] { CreateUploadBlock(); });
}

void CUploadPreparePage::CreateUploadBlock() {
    // Runs from a timer, so an exception has to end here. The ready flag is set after the build in
    // the same step: if the build throws, the flag stays false, Next stays disabled and the wizard
    // does not move on.
    QRVRunOutermost(
        "CUploadPreparePage::CreateUploadBlock()",
        [this] {
            // Without services a default cipher is used.
            m_job->CreateUploadBlock(m_services != nullptr ? m_services->cipher : CUploadCipher());
            m_ready = true;
        },
        ReportTo("The results package could not be built"));
}

void CUploadPreparePage::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape do nothing while the results load.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Qt from passing the key on to the parent widget, where a
        // dialog would take Enter as its default button and Escape as cancel. Key_Return is the
        // main key, Key_Enter the one on the keypad.
        event->accept();
        return;
    }
    CUploadWizardPage::keyPressEvent(event);
}

std::string CUploadPreparePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Loading_Results");
}

std::string CUploadPreparePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Loading_Results_Special");
}

// ---- CUploadOfflinePage ------------------------------------------------------------------------

CUploadOfflinePage::CUploadOfflinePage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // The location field is disabled, so the operator can change it just through Browse, and Next
    // depends on it. The note, the field, the button and the account warning start hidden and
    // appear in ShowPage().
    QRV_TRY {
        m_noConnection = Place(new QLabel(QStringLiteral("lgLabel_No_Internet_Connection_Detected"), this),
                               20046, QRect(15, 20, 335, 40));
        m_noConnection->setWordWrap(true);
        m_noConnection->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Place(new QLabel(QStringLiteral("lgLabel_Select_Upload_Location:"), this), 0, QRect(15, 80, 200, 8));
        m_location = Place(new QLineEdit(this), 20032, QRect(15, 90, 340, 14));
        m_location->setEnabled(false);
        m_browse =
            Place(new QPushButton(QStringLiteral("lgButton_Browse"), this), 20026, QRect(285, 110, 70, 14));
        m_secretNote = Place(new QLabel(QStringLiteral("lgLabel_Upload_File_Holds_Account"), this), 0,
                             QRect(15, 135, 340, 30));
        m_secretNote->setWordWrap(true);
        m_secretNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (QWidget* widget : {static_cast<QWidget*>(m_noConnection), static_cast<QWidget*>(m_location),
                                static_cast<QWidget*>(m_browse), static_cast<QWidget*>(m_secretNote)})
            widget->hide();
        connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseButton(); });
    }
    QRV_CATCH("CUploadOfflinePage::CUploadOfflinePage()")
}

// The opposite of CUploadNowPage::SkipPage(), so one job takes one of the two ways: with m_online
// at 1 this page is skipped and the upload page shown, with 0 the reverse. The save page between
// them is not skipped; when online it passes without writing. Without a job neither page is
// skipped.
int CUploadOfflinePage::SkipPage() {
    return m_job != nullptr && m_job->m_online != 0 ? 1 : 0;
}

void CUploadOfflinePage::ShowPage(bool shown) {
    if (!shown)
        return;
    m_noConnection->show();
    m_location->show();
    m_browse->show();
    m_secretNote->show();
    // The focus goes to Browse because the disabled location field cannot take it.
    m_browse->setFocus();
}

// This query also writes: each time the frame asks, the field's text is copied to the job, an
// empty one too. CUploadSavePage later reads the folder from there, so dropping the copy would
// leave it without the chosen place.
int CUploadOfflinePage::IsNextEnabled() {
    const std::string location = FromQString(m_location->text());
    if (m_job != nullptr)
        m_job->SetOfflineLocation(location);
    return location.empty() ? 0 : 1;
}

void CUploadOfflinePage::OnBrowseButton() {
    QRV_TRY {
        std::string folder = FromQString(m_location->text());
        bool chosen = false;
        if (m_services != nullptr && m_services->chooseFolder) {
            // The folder goes in as the starting point and comes back in the same variable. It
            // reaches the field only when the answer is true, so a cancelled choice leaves the
            // earlier folder in place.
            chosen = m_services->chooseFolder(folder);
        } else {
            // The folder dialog stands in when the services bring no chooser. Its result is read
            // from m_folder only after a confirmed choice.
            CQRVDirDialog dialog;
            dialog.m_caption = Tr("lgTitle_Save_Upload_File");
            dialog.m_instruction = Tr("lgTitle_Select_Location_For_Upload");
            dialog.m_rootFolder = ToQString(folder);
            dialog.m_startFolder = ToQString(folder);
            chosen = dialog.DoBrowse(this);
            if (chosen)
                folder = FromQString(dialog.m_folder);
        }
        if (chosen)
            m_location->setText(ToQString(folder));
    }
    QRV_CATCH("CUploadOfflinePage::OnBrowseButton()")
}

void CUploadOfflinePage::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither move on nor cancel here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CUploadWizardPage::keyPressEvent(event);
}

std::string CUploadOfflinePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Select_Upload_Method");
}

std::string CUploadOfflinePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Select_Upload_Method_Special");
}

// ---- CUploadSavePage ---------------------------------------------------------------------------

CUploadSavePage::CUploadSavePage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // The error label starts empty and gets its text only when a save fails.
    QRV_TRY {
        m_preparing =
            Place(new QLabel(QStringLiteral("lgLabel_Preparing_Data"), this), 0, QRect(45, 50, 280, 10));
        m_error = Place(new QLabel(this), 0, QRect(45, 70, 310, 60));
        m_error->setWordWrap(true);
        m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_error->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    }
    QRV_CATCH("CUploadSavePage::CUploadSavePage()")
}

// Makes one attempt, however often the page is shown. Both Next and the automatic move depend on
// m_saved: a success lets the wizard go on, while a failure leaves it here with the reason on the
// page and Cancel still enabled.
void CUploadSavePage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_tried || m_job == nullptr)
            return;
        m_tried = true;
        if (m_job->m_online != 0) {
            // Online there is no file to write. The page marks itself as saved so that the wizard
            // passes straight on to the upload page.
            m_saved = true;
            return;
        }
        const std::string folder = m_job->GetOfflineLocation();
        const UploadOffline::SSaved saved = UploadOffline::Save(
            *m_job, folder, m_services != nullptr ? m_services->serviceName : "Vexola",
            m_services != nullptr ? m_services->service.address : CVexolaService::kDefaultAddress);
        if (saved.ok) {
            // Set only after Save() reports success, so the wizard cannot move on while the file
            // is still being written.
            m_saved = true;
            return;
        }
        // The page stays: the operator reads why and cancels; nothing claims a saved page.
        m_error->setText(Tr("lgMsgError_Upload_File_Not_Saved") + QStringLiteral("\n") +
                         ToQString(saved.error));
    }
    QRV_CATCH("CUploadSavePage::ShowPage()")
}

std::string CUploadSavePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Saving_Data");
}

std::string CUploadSavePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Saving_Data_Special");
}

// ---- CUploadNowPage ----------------------------------------------------------------------------

CUploadNowPage::CUploadNowPage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    // The tick interval of 50 ms gives about 20 steps a second. The timer stays idle until
    // ShowPage() has a model to drive.
    QRV_TRY {
        m_bar = Place(new CQRVProgressBar(this), 20052, QRect(10, 65, 350, 12));
        m_label = Place(new CQRVStatic(QStringLiteral("lgLabel_Uploading_Data_Special"), this), 20045,
                        QRect(10, 80, 190, 10));
        m_status = Place(new CQRVStatic(this), 20047, QRect(205, 80, 157, 10));
        m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tick.setInterval(kTickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { OnTimer(); });
    }
    QRV_CATCH("CUploadNowPage::CUploadNowPage()")
}

// Both clients report to observers that the model supplies. They are dropped in the body, while
// the model and the controls that Refresh() writes to still exist.
CUploadNowPage::~CUploadNowPage() {
    // The transfers end with their clients, before the model they report to.
    m_uploadClient.reset();
    m_progressClient.reset();
}

BOOL CUploadNowPage::OnInitDialog() {
    QRV_TRY {
        CUploadWizardPage::OnInitDialog();
        m_bar->SetQRVInterface(GetInterface());
        Prepare();
        return 1;
    }
    QRV_CATCH("CUploadNowPage::OnInitDialog()")
}

// Makes the model once, and only with a job. The model comes first because it supplies the two
// observers; each client gets its own, which keeps the upload's answers apart from those about
// progress. The model then receives plain pointers to the clients, which the page owns. The bar
// runs from 0 to 100, the scale on which GetProgress() is shown.
void CUploadNowPage::Prepare() {
    QRV_TRY {
        if (m_model != nullptr || m_job == nullptr)
            return;
        m_bar->SetRange(0, 100);
        {
            m_model = std::make_unique<CUploadNow>(
                *m_job, m_services != nullptr ? m_services->clock : SteadyUploadClock());
            const CVexolaService service = m_services != nullptr ? m_services->service : CVexolaService();
            m_uploadClient = std::make_unique<CVexolaWebClient>(m_model->UploadObserver(), service);
            m_progressClient = std::make_unique<CVexolaWebClient>(m_model->ProgressObserver(), service);
            m_model->SetClients(m_uploadClient.get(), m_progressClient.get());
            m_model->onChanged = [this] { Refresh(); };
        }
    }
    QRV_CATCH("CUploadNowPage::Prepare()")
}

// The model is used without a check: ShowPage() starts the timer only after it has found one.
void CUploadNowPage::OnTimer() {
    // The top of a timer: nothing above it takes an exception.
    QRVRunOutermost(
        "CUploadNowPage::OnTimer()", [this] { m_model->Tick(); }, ReportTo("The upload could not go on"));
}

// Copies the model's progress and status to the controls on each notice. Once the model is
// finished the ticking ends, and AutoNavigateToNextPage() starts to answer 1.
void CUploadNowPage::Refresh() {
    m_bar->SetPos(m_model->GetProgress());
    m_status->SetWindowText(m_model->GetStatus());
    if (m_model->IsFinished())
        m_tick.stop();
}

int CUploadNowPage::SkipPage() {
    return m_job != nullptr && m_job->m_online == 0 ? 1 : 0;
}

// A running timer or a finished model means the upload was already begun, so showing the page
// again does not start another. The model's Show() gets the service's address before the first
// tick can arrive.
void CUploadNowPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        Prepare();
        if (m_model == nullptr || m_tick.isActive() || m_model->IsFinished())
            return;
        m_model->Show(m_services != nullptr ? m_services->service.address : CVexolaService::kDefaultAddress);
        m_tick.start();
    }
    QRV_CATCH("CUploadNowPage::ShowPage()")
}

// Passes the cancel to the model, if there is one. The timer is not stopped here; Refresh() does
// that when the model reports that it is finished.
int CUploadNowPage::CancelPage() {
    QRV_TRY {
        if (m_model != nullptr)
            m_model->Cancel();
        return 0;
    }
    QRV_CATCH("CUploadNowPage::CancelPage()")
}

// Next is disabled on this page for good, so this answer is the way forward.
int CUploadNowPage::AutoNavigateToNextPage() {
    return m_model != nullptr && m_model->IsFinished() ? 1 : 0;
}

std::string CUploadNowPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Uploading_Data");
}

std::string CUploadNowPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Uploading_Data_Special");
}

// ---- CUploadFinishedPage -----------------------------------------------------------------------

CUploadFinishedPage::CUploadFinishedPage(CWizardDialog* wizard) : CUploadWizardPage(kTemplateID, wizard) {
    QRV_TRY {
        m_message = Place(new CQRVStatic(QStringLiteral("lgLabel_Upload_Finished"), this), 22299,
                          QRect(110, 20, 251, 60));
        m_message->setWordWrap(true);
        m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_picture = Place(new CQRVStatic(this), 22300, QRect(15, 20, 90, 90));
        m_link = Place(new CQRVStatic(this), 22301, QRect(110, 85, 250, 10));
        m_link->setCursor(Qt::PointingHandCursor);
        connect(m_link, &CQRVStatic::Clicked, this, [this] { OnLinkStatic(); });
    }
    QRV_CATCH("CUploadFinishedPage::CUploadFinishedPage()")
}

BOOL CUploadFinishedPage::OnInitDialog() {
    QRV_TRY {
        CUploadWizardPage::OnInitDialog();
        if (GetInterface() != nullptr)
            m_link->setFont(GetInterface()->GetBoldUnderlineFont().GetFont());
        m_link->SetFGColor(RGB(0, 0, 128));
        return 1;
    }
    QRV_CATCH("CUploadFinishedPage::OnInitDialog()")
}

// Runs once, since a second pass would complete the job twice. The outcome is decided from the job
// and kept in m_outcome, because the title, the extra line and the link's click read it later. The
// controls are filled before Complete() gets the job, the outcome and the program's folder.
void CUploadFinishedPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_done || m_job == nullptr)
            return;
        m_done = true;
        m_outcome = SUploadFinished::Decide(*m_job, OnlineService::IsWebAddress);
        if (m_outcome.picture)
            m_picture->SetPNG(kPicture);
        m_picture->update();
        m_message->SetWindowText(m_outcome.message);
        m_link->SetWindowText(m_outcome.link);
        SUploadFinished::Complete(*m_job, m_outcome, CProgramContext::GetProgramFolder());
    }
    QRV_CATCH("CUploadFinishedPage::ShowPage()")
}

// Until ShowPage() has decided the outcome its keys are not set, so a general title is used. The
// same switch serves GetExtraInfo().
std::string CUploadFinishedPage::GetTitle() {
    return CProgramContext::Translate(m_done ? m_outcome.titleKey : "lgLabel_Finished");
}

std::string CUploadFinishedPage::GetExtraInfo() {
    return CProgramContext::Translate(m_done ? m_outcome.extraKey : "lgLabel_Finished_Special");
}

// The link's text can be shown without being something to open: when linkOpens is false, the click
// does nothing.
void CUploadFinishedPage::OnLinkStatic() {
    QRV_TRY {
        if (m_outcome.linkOpens)
            OpenInBrowser(m_services, m_outcome.link);
    }
    QRV_CATCH("CUploadFinishedPage::OnLinkStatic()")
}

// ---- CUploadDialog -----------------------------------------------------------------------------

CWizardPageCallback* MakeUploadPage(const std::string& pageClass, CWizardDialog* frame, CRMComm* client,
                                    CQRVInterface* look, CUpload* job,
                                    const CUploadWizardServices* services) {
    // Turns a class name from the page table into a page; a name that matches none gives null.
    // Initialize() is called before the page is handed out, so the frame receives it with its job
    // and services set. A new page needs an entry in the table and a branch here.
    QRV_TRY {
        CUploadWizardPage* page = nullptr;
        if (pageClass == "CUploadLoginPage")
            page = new CUploadLoginPage(frame);
        else if (pageClass == "CUploadRunPage")
            page = new CUploadRunPage(frame);
        else if (pageClass == "CUploadPreparePage")
            page = new CUploadPreparePage(frame);
        else if (pageClass == "CUploadOfflinePage")
            page = new CUploadOfflinePage(frame);
        else if (pageClass == "CUploadSavePage")
            page = new CUploadSavePage(frame);
        else if (pageClass == "CUploadNowPage")
            page = new CUploadNowPage(frame);
        else if (pageClass == "CUploadFinishedPage")
            page = new CUploadFinishedPage(frame);
        if (page == nullptr)
            return nullptr;
        page->Initialize(client, look, job, services);
        return page;
    }
    QRV_CATCH("MakeUploadPage()")
}

CUploadDialog::CUploadDialog(const CUploadWizardServices& services)
    : CTableWizardDialog(UploadWizardFrame(), [this](const CWizardPageInfo& info, CWizardDialog* frame) {
          // The client and the look are read when a page is made, not when the dialog is
          // constructed, so the dialog's Initialize() has to run before its pages are made. The
          // addresses of the job and services are already valid, because the base that holds them
          // is constructed before the frame.
          return MakeUploadPage(info.pageClass, frame, GetClient(), GetInterface(), &m_job, &m_services);
      }) {
    // The dialog keeps its own copy, and the pages point to that one, so the caller's structure
    // may go afterwards. The prompter inside is a plain pointer and still has to outlive the
    // wizard.
    m_services = services;
}

CUploadDialog::~CUploadDialog() = default;

// Grows the picture control around its middle, after the base has set the pages up. With a control
// 40 high at y 20 and a picture 60 high, the height becomes max(40, 64) = 64 and y becomes 20 - 24
// / 2 = 8, so the middle stays at 40. At y 10 the result would be -2 and is held at 0. A picture
// that already fits with its margin of 4 changes nothing.
void CUploadDialog::InitializePages() {
    QRV_TRY {
        CTableWizardDialog::InitializePages();
        // The service's badge is taller than the frame's picture strip: it gets the header's height.
        CQRVStatic* picture = GetPictureControl();
        const int height = std::max(picture->height(), picture->GetPictureHeight() + 4);
        picture->setGeometry(picture->x(), std::max(0, picture->y() - (height - picture->height()) / 2),
                             picture->width(), height);
    }
    QRV_CATCH("CUploadDialog::InitializePages()")
}

// The decoder client goes to the job alone; the pages get the ordinary client. This call just
// gives the job its connections: the loading starts later, when CUploadPreparePage calls the job's
// other Initialize() with itself as observer.
void CUploadDialog::Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look) {
    QRV_TRY {
        CTableWizardDialog::Initialize(client, look);
        m_job.Initialize(client, decoderClient);
    }
    QRV_CATCH("CUploadDialog::Initialize()")
}

// The event is handed to the job and not kept in the dialog, so the pages share it through their
// job pointer.
void CUploadDialog::SetEventID(DWORD eventId) {
    QRV_TRY {
        m_job.SetEventID(eventId);
    }
    QRV_CATCH("CUploadDialog::SetEventID()")
}
