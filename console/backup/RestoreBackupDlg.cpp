/*
 * Runs one backup or restore job from a two-page dialog and mirrors its progress. The launcher
 * wrapper hands over client, look and mode before exec(); OnInitDialog() then loads the profile,
 * attaches to the client and lays out the first page. The enabled state of the Back button doubles
 * as the page state: disabled while a location is chosen, enabled while it is confirmed.
 * Confirming starts a CBackupSession, which reports back through OnProgress(), OnFileLine() and
 * OnFinished(), while a single-shot timer watches for silence. Closing goes through done(), which
 * saves the profile and detaches from the client.
 */
#include "console/backup/RestoreBackupDlg.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <filesystem>

#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/backup/BackupLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

// The decimal id becomes the object name, for example 10025 gives "10025", so findChild() can
// reach a control by its number.
void Name(QWidget* widget, int id) {
    widget->setObjectName(QString::number(id));
}

QFrame* MakeLine(QWidget* parent, const QRect& units) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    return frame;
}

CQRVStatic* MakeStatic(QWidget* parent, int id, const QRect& units, bool overBand) {
    auto* label = new CQRVStatic(parent);
    Name(label, id);
    label->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    // A label over the header band paints no background of its own, so that the band shows
    // through, and its text is black instead of the palette's colour.
    if (overBand) {
        label->setAutoFillBackground(false);
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(colours);
    }
    return label;
}

QPushButton* MakeButton(QWidget* parent, int id, const QRect& units, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    Name(button, id);
    button->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    // Inside a QDialog a push button is auto-default, which would let Enter press it. This setting
    // works together with keyPressEvent(), which swallows Enter.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, int id, const QRect& units, const char* text) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    Name(box, id);
    box->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    // Starts hidden, because the mode is not known while the controls are built; PrepareControls()
    // decides whether the box is shown.
    box->hide();
    return box;
}

// Language texts are written with CR LF line ends.
std::string ForLabel(std::string text) {
    // Drops each CR and keeps the LF, so "a\r\nb" becomes "a\nb"; text without CR comes back
    // unchanged.
    std::string out;
    for (char ch : text)
        if (ch != '\r')
            out += ch;
    return out;
}

std::string Translate(const char* key) {
    return CProgramContext::Translate(key);
}

// The dialog as the launchers run it.
class CLaunchedRestoreBackupDialog : public CLaunchedDialog {
public:
    // The dialog lives on the stack for the length of one call, and the outcome travels in the
    // return code alone, as the reply stays untouched. The comparison with 1 reduces each launch
    // value to 0 or 1: a value of 2, for example, leaves that mode switched off. Initialize() and
    // SetMode() must come before exec(), since the first page is laid out from what they store.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        QRV_TRY {
            CRestoreBackupDialog dialog(nullptr);
            dialog.Initialize(request.services.client, request.services.look);
            dialog.SetMode(
                static_cast<int>(request.values.GetValue(backuplaunch::detail::kRestore) == 1),
                static_cast<int>(request.values.GetValue(backuplaunch::detail::kFirstGeneration) == 1));
            return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        }
        QRV_CATCH("CLaunchedRestoreBackupDialog::DoModal()")
    }
};

}  // namespace

// Builds the controls once, with the dialog as parent, so Qt deletes them with it. Several share
// the same space: the location box and the progress bar both sit at height 72, and the file list
// (105 to 235) covers the check boxes (105 to 155) and the information text (115 to 200). The page
// methods therefore have to hide one group when they show another.
CRestoreBackupDialog::CRestoreBackupDialog(QWidget* parent, CLauncherPrompter* prompter)
    : CQRVDialog(kTemplateId, parent),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("Restore/Backup"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 391, 273).size());
        dialogform::PlaceHeaderBand(this, Units(0, 0, 393, 40));
        m_picture = MakeStatic(this, kIdPicture, QRect(345, 5, 35, 25), true);
        m_title = MakeStatic(this, kIdTitle, QRect(10, 10, 191, 8), true);
        m_subtitle = MakeStatic(this, kIdSubtitle, QRect(15, 20, 226, 8), true);
        MakeLine(this, QRect(0, 40, 392, 1));
        m_locationLabel = MakeStatic(this, kIdLocationLabel, QRect(20, 60, 305, 8), false);
        m_location = new QLineEdit(this);
        Name(m_location, kIdLocation);
        m_location->setGeometry(Units(20, 72, 360, 14));
        m_location->setReadOnly(true);
        m_location->setEnabled(false);
        m_progress = new CQRVProgressBar(this);
        Name(m_progress, kIdProgress);
        m_progress->setGeometry(Units(45, 72, 305, 14));
        m_progress->hide();
        m_browse = MakeButton(this, kIdBrowse, QRect(320, 90, 60, 14), "lgButton_Browse");
        m_info = MakeStatic(this, kIdInfo, QRect(20, 115, 355, 85), false);
        m_info->setWordWrap(true);
        m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_info->hide();
        m_fileList = new QListWidget(this);
        Name(m_fileList, kIdFileList);
        m_fileList->setGeometry(Units(20, 105, 360, 130));
        m_fileList->setSelectionMode(QAbstractItemView::NoSelection);
        m_fileList->setFocusPolicy(Qt::NoFocus);
        m_fileList->hide();
        m_events = MakeCheckBox(this, kIdEvents, QRect(20, 105, 275, 10), "lgButton_Restore_Events");
        m_printouts = MakeCheckBox(this, kIdPrintouts, QRect(20, 125, 165, 10), "lgButton_Restore_Printouts");
        m_championships =
            MakeCheckBox(this, kIdChampionships, QRect(20, 145, 165, 10), "lgButton_Restore_Championships");
        MakeLine(this, QRect(0, 245, 391, 1));
        m_back = MakeButton(this, kIdBack, QRect(195, 255, 60, 14), "lgButton_Wiz_Back");
        m_back->setEnabled(false);
        m_next = MakeButton(this, kIdNext, QRect(255, 255, 60, 14), "lgButton_Wiz_Next");
        m_cancel = MakeButton(this, 2, QRect(325, 255, 60, 14), "lgButton_Cancel");
        m_answerTimer = new QTimer(this);
        m_answerTimer->setSingleShot(true);
        connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseButton(); });
        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_back, &QPushButton::clicked, this, [this] { OnPreviousButton(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_answerTimer, &QTimer::timeout, this, [this] {
            // An expiry counts only while a job is running; without one there is no answer to wait
            // for.
            if (m_session != nullptr && m_session->IsWorking())
                m_session->OnNoAnswer();
        });
    }
    QRV_CATCH("CRestoreBackupDialog::CRestoreBackupDialog()")
}

// The session holds this dialog as its display, so it is destroyed first, while the controls and
// the services still exist. The steps run inside QRVRunOutermost() because an exception that left
// a destructor would end the program. Detaching here also covers a dialog that is destroyed
// without passing through done().
CRestoreBackupDialog::~CRestoreBackupDialog() {
    QRVRunOutermost(
        "CRestoreBackupDialog::~CRestoreBackupDialog()",
        [this] {
            // The session cancels its open requests; the client forgets this observer.
            m_session.reset();
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
        },
        ReportTo("Backup dialog not closed cleanly"));
}

// Stores the client without attaching to it; that happens in OnInitDialog(), so this call has to
// come first. Either pointer may be null here: a null look is not passed to the progress bar, and
// a null client matters once GetServices() has to build its own services.
void CRestoreBackupDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        if (look != nullptr)
            m_progress->SetQRVInterface(look);
    }
    QRV_CATCH("CRestoreBackupDialog::Initialize()")
}

// Takes effect only until the first job starts, because the session is created once with the
// services of that moment and is reused for later attempts.
void CRestoreBackupDialog::SetServices(CBackupServices* services) {
    m_services = services;
}

// Is read whenever the timer is started, so a change during a job applies from the next progress
// report or file line.
void CRestoreBackupDialog::SetAnswerTimeout(int milliseconds) {
    m_answerTimeout = milliseconds;
}

// Only stores the mode; the controls follow at the next PrepareControls(). With restore 0 the
// second value has no effect, because each method that looks at both tests for create mode first
// or requires restore to be set.
void CRestoreBackupDialog::SetMode(int restore, int firstGeneration) {
    m_restore = restore;
    m_firstGeneration = firstGeneration;
}

// Gives the lent services if there are some, otherwise builds services on the client at the first
// call and keeps them for later calls.
CBackupServices& CRestoreBackupDialog::GetServices() {
    QRV_TRY {
        if (m_services == nullptr) {
            // Without lent services a client is a precondition, so this ends in an exception
            // instead of a null reference.
            if (m_client == nullptr)
                throw std::logic_error("the dialog has no client");
            // m_ownServices is declared before m_session and so is destroyed after it; keep that
            // order, as the session is built on these services.
            m_ownServices = std::make_unique<CRMCommBackupServices>(*m_client);
            m_services = m_ownServices.get();
        }
        return *m_services;
    }
    QRV_CATCH("CRestoreBackupDialog::GetServices()")
}

// The remembered paths only give Browse a starting point. They are not put into the location box,
// which stays empty until the operator picks something. Attaching to the client comes before the
// first page is shown, so a lost connection is noticed from then on.
BOOL CRestoreBackupDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        const std::string programFolder = CProgramContext::GetProgramFolder().string();
        m_backupFile = programFolder;
        m_restoreLocation = programFolder;
        int events = 1, championships = 0, printouts = 0;
        if (CProfile* profile = CProfile::GetProgramProfile()) {
            // The program folder is the fallback for a missing entry, so both paths may name a
            // folder instead of a file; OnBrowseButton() allows for that.
            m_backupFile = profile->GetProfileString(kProfileSection, "LastCreateBackupFile", programFolder);
            m_restoreLocation =
                profile->GetProfileString(kProfileSection, "LastRestoreBackupFile", programFolder);
            // The fallbacks match the values set above: events ticked, championships and printouts
            // not ticked.
            events = profile->GetProfileInt(kProfileSection, "RestoreEvents", 1);
            championships = profile->GetProfileInt(kProfileSection, "RestoreChampionship", 0);
            printouts = profile->GetProfileInt(kProfileSection, "RestorePrint", 0);
        }
        m_events->setChecked(events != 0);
        m_championships->setChecked(championships != 0);
        m_printouts->setChecked(printouts != 0);
        if (CQRVInterface* look = GetInterface()) {
            m_title->setFont(look->GetBoldFont().GetFont());
            m_locationLabel->setFont(look->GetBoldFont().GetFont());
        } else {
            // Without a look the label's own font is copied and made bold, which keeps its family
            // and size.
            QFont bold = m_title->font();
            bold.setBold(true);
            m_title->setFont(bold);
            m_locationLabel->setFont(bold);
        }
        if (m_client != nullptr)
            CRMCommObserver::Attach(m_client);
        PrepareControls();
        return 1;
    }
    QRV_CATCH("CRestoreBackupDialog::OnInitDialog()")
}

// Brings the dialog back to the first page from any state, both at the start and after a failed
// job, so it has to undo whatever PrepareLocation() and RestoreBackupData() changed, including the
// "Finish" text on Cancel. The location text stays, so a retry needs no new Browse. Mode (1, 1),
// for example, gives the folder label and no check boxes.
void CRestoreBackupDialog::PrepareControls() {
    QRV_TRY {
        const bool create = m_restore == 0;
        setWindowTitle(ToQString(Translate(create ? "lgTitle_Create_Backup" : "lgTitle_Restore_Backup")));
        m_locationLabel->SetWindowText(Translate(create              ? "lgTitle_Select_File_For_Backup"
                                                 : m_firstGeneration ? "lgTitle_Select_Folder_For_Restore"
                                                                     : "lgTitle_Select_File_For_Restore"));
        m_picture->SetPNG(create ? kPictureCreate : kPictureRestore);
        m_picture->update();
        m_title->SetWindowText(Translate(create ? "lgLabel_Create_a_Backup" : "lgLabel_Restore_a_Backup"));
        m_subtitle->SetWindowText(
            Translate(create ? "lgLabel_Create_a_Backup_Special" : "lgLabel_Restore_a_Backup_Special"));
        const bool boxes = m_restore != 0 && m_firstGeneration == 0;
        m_events->setVisible(boxes);
        m_championships->setVisible(boxes);
        m_printouts->setVisible(boxes);
        m_progress->hide();
        m_fileList->hide();
        m_browse->setEnabled(true);
        m_cancel->setEnabled(true);
        m_browse->show();
        m_location->show();
        m_locationLabel->show();
        m_info->hide();
        m_back->setEnabled(false);
        m_next->setEnabled(true);
        m_cancel->setText(ToQString(Translate("lgButton_Cancel")));
    }
    QRV_CATCH("CRestoreBackupDialog::PrepareControls()")
}

// Changes the box alone. m_backupFile and m_restoreLocation follow when a job starts, so a
// location that was picked and then abandoned is not remembered.
void CRestoreBackupDialog::SetLocation(const std::string& location) {
    QRV_TRY {
        m_location->setText(ToQString(location));
    }
    QRV_CATCH("CRestoreBackupDialog::SetLocation()")
}

// Offers a save dialog, a folder dialog or an open dialog depending on the mode. When the operator
// cancels it, the location box keeps its former text.
void CRestoreBackupDialog::OnBrowseButton() {
    QRV_TRY {
        if (m_restore == 0) {
            const std::string name = BackupArchive::DefaultBackupName(GetTimeOfDay());
            const std::filesystem::path last(m_backupFile);
            // The last location may be a folder or a file: "/home/t" is kept if it is a folder,
            // while "/home/t/a.kvz" gives "/home/t". Taking the parent in both cases would move
            // one level up from the program folder on first use.
            const std::string folder =
                std::filesystem::is_directory(last) ? last.string() : last.parent_path().string();
            CQRVFileDialogEx dialog(false, QString(),
                                    ToQString((std::filesystem::path(folder) / name).string()),
                                    CQRVFileDialogEx::kHideReadOnly | CQRVFileDialogEx::kOverwritePrompt,
                                    QStringLiteral("Tarvex Backup File (*.kvz)|*.kvz||"), this);
            dialog.setWindowTitle(ToQString(Translate("lgTitle_Select_File_For_Backup")));
            // The extension is completed here, so the box and the confirmation show the final
            // name: "/home/t/Monday" becomes "/home/t/Monday.kvz", while "/home/t/Monday.KVZ"
            // stays as it is.
            if (dialog.DoModal() == CQRVFileDialogEx::kOk)
                SetLocation(BackupArchive::WithBackupExtension(FromQString(dialog.GetPathName()),
                                                               FromQString(dialog.GetFileExt())));
            return;
        }
        if (m_firstGeneration != 0) {
            CQRVDirDialog dialog;
            dialog.m_caption = ToQString(Translate("lgTitle_Restore_Backup"));
            dialog.m_instruction = ToQString(Translate("lgTitle_Select_Folder_For_Restore"));
            // Starts at the folder already in the box, not at m_restoreLocation, which may name a
            // backup file from the other restore mode.
            dialog.m_startFolder = m_location->text();
            if (dialog.DoBrowse(this))
                SetLocation(FromQString(dialog.m_folder));
            return;
        }
        CQRVFileDialogEx dialog(true, QString(), ToQString(m_restoreLocation),
                                CQRVFileDialogEx::kHideReadOnly | CQRVFileDialogEx::kPathMustExist |
                                    CQRVFileDialogEx::kFileMustExist,
                                QStringLiteral("Tarvex Backup File (*.kvz; *.backup)|*.kvz;*.backup||"),
                                this);
        dialog.setWindowTitle(ToQString(Translate("lgTitle_Select_File_To_Restore")));
        if (dialog.DoModal() == CQRVFileDialogEx::kOk)
            SetLocation(FromQString(dialog.GetPathName()));
    }
    QRV_CATCH("CRestoreBackupDialog::OnBrowseButton()")
}

// Back is disabled on the first page and enabled on the second, so its state tells which step Next
// stands for. Code that enables or disables Back therefore also changes what Next does.
void CRestoreBackupDialog::OnNextButton() {
    QRV_TRY {
        if (!m_back->isEnabled())
            PrepareLocation();
        else
            RestoreBackupData();
    }
    QRV_CATCH("CRestoreBackupDialog::OnNextButton()")
}

// Moves from the first page to the confirmation. An empty location box leaves everything as it is,
// and an unusable restore location leaves the operator on the first page. The check boxes are only
// hidden, so their ticks can still be read when the job starts.
void CRestoreBackupDialog::PrepareLocation() {
    QRV_TRY {
        const std::string location = FromQString(m_location->text());
        if (location.empty())
            return;
        m_info->show();
        if (m_restore != 0) {
            // With an error code the file checks do not throw; a path that is missing or cannot be
            // read simply counts as not valid.
            std::error_code ec;
            // Kept for StartRestore(): true for a backup file, false for a first-generation
            // folder, which is recognised by the "Passings.data" inside it.
            m_locationIsFile = std::filesystem::is_regular_file(location, ec);
            const bool valid =
                m_firstGeneration != 0
                    ? std::filesystem::is_regular_file(std::filesystem::path(location) / "Passings.data", ec)
                    : m_locationIsFile;
            if (!valid) {
                // Back has not been enabled yet, so the next press of Next checks the location
                // again instead of starting a restore.
                m_info->SetWindowText(Translate("lgLabel_No_Valid_Backup"));
                return;
            }
            m_info->SetWindowText(
                ForLabel(CProgramContext::Translate("lgMsgGeneral_Are_You_Sure_Restore_Backup", location)));
        } else {
            m_info->SetWindowText(
                ForLabel(CProgramContext::Translate("lgMsgGeneral_Are_You_Sure_Create_Backup", location)));
        }
        m_browse->hide();
        m_location->hide();
        m_locationLabel->hide();
        m_events->hide();
        m_championships->hide();
        m_printouts->hide();
        m_back->setEnabled(true);
        m_next->setEnabled(true);
    }
    QRV_CATCH("CRestoreBackupDialog::PrepareLocation()")
}

// Disabling Back is what makes Next check the location again. The location text is kept.
void CRestoreBackupDialog::OnPreviousButton() {
    QRV_TRY {
        m_back->setEnabled(false);
        m_browse->show();
        m_location->show();
        m_locationLabel->show();
        m_info->hide();
    }
    QRV_CATCH("CRestoreBackupDialog::OnPreviousButton()")
}

// Locks the three buttons for the length of the job and swaps the confirmation for the progress
// bar and an emptied file list. The session is created at the first job and reused after a
// failure. The timer starts before the session does, so that a result reported during the start
// call can still stop it.
void CRestoreBackupDialog::RestoreBackupData() {
    QRV_TRY {
        const std::string location = FromQString(m_location->text());
        m_back->setEnabled(false);
        m_next->setEnabled(false);
        m_cancel->setEnabled(false);
        m_cancel->setText(ToQString(Translate("lgButton_Finish")));
        m_progress->SetRange(0, 100);
        m_progress->SetPos(0);
        m_progress->show();
        m_info->hide();
        m_fileList->clear();
        m_fileList->show();
        if (m_session == nullptr)
            m_session = std::make_unique<CBackupSession>(GetServices(), *this);
        m_answerTimer->start(m_answerTimeout);
        if (m_restore != 0) {
            // Remembered as soon as the job starts, whatever its result, so Browse offers the same
            // place after a failure.
            m_restoreLocation = location;
            BackupArchive::RestoreBoxes boxes;
            // The boxes are hidden by now but keep their ticks. In first-generation mode they were
            // not shown and still carry the profile's values, so the separate flag has to tell the
            // session which mode applies.
            boxes.events = m_events->isChecked();
            boxes.championships = m_championships->isChecked();
            boxes.printouts = m_printouts->isChecked();
            boxes.firstGeneration = m_firstGeneration != 0;
            m_session->StartRestore(location, m_locationIsFile, boxes);
        } else {
            m_backupFile = location;
            m_session->StartBackup(location);
        }
    }
    QRV_CATCH("CRestoreBackupDialog::RestoreBackupData()")
}

// Passes the client's notice on to the session. Before the first job there is no session, and the
// notice is dropped.
void CRestoreBackupDialog::OnBackupCreated() {
    QRV_TRY {
        if (m_session != nullptr)
            m_session->OnBackupCreated();
    }
    QRV_CATCH("CRestoreBackupDialog::OnBackupCreated()")
}

// Calls done() directly, because OnCancel() refuses to close while a session is working. The
// session is aborted first, so the job is given up before the dialog goes. A dialog that is not
// visible is not closed again.
void CRestoreBackupDialog::OnDisconnect() {
    QRV_TRY {
        if (m_session != nullptr)
            m_session->Abort();
        m_answerTimer->stop();
        if (isVisible()) {
            m_progress->SetPos(100);
            done(Rejected);
        }
    }
    QRV_CATCH("CRestoreBackupDialog::OnDisconnect()")
}

// Takes a position from 0 to 100 and restarts the wait. The timeout thus limits the silence
// between two reports, not the whole job: with the default 60000 ms a job of ten minutes is fine
// as long as something arrives within each minute.
void CRestoreBackupDialog::OnProgress(int position) {
    QRV_TRY {
        m_progress->SetPos(position);
        m_answerTimer->start(m_answerTimeout);
    }
    QRV_CATCH("CRestoreBackupDialog::OnProgress()")
}

// repaint() draws at once instead of waiting for the event loop, so lines appear even while the
// session handles several files in a row. A line counts as a sign of life, like a progress report.
void CRestoreBackupDialog::OnFileLine(const std::string& line) {
    QRV_TRY {
        m_fileList->insertItem(0, ToQString(line));
        m_fileList->repaint();
        m_answerTimer->start(m_answerTimeout);
    }
    QRV_CATCH("CRestoreBackupDialog::OnFileLine()")
}

// The timer is stopped first, because a message box runs its own event loop, in which the timer
// could otherwise still expire.
void CRestoreBackupDialog::OnFinished(const CBackupOutcome& outcome) {
    QRV_TRY {
        m_answerTimer->stop();
        if (outcome.kind == CBackupOutcome::kDone) {
            done(Accepted);
            return;
        }
        m_prompter->Tell(outcome.title, ForLabel(outcome.message));
        // The operator may choose another location or try again.
        PrepareControls();
    }
    QRV_CATCH("CRestoreBackupDialog::OnFinished()")
}

// Closes with done() and must not call reject(), which leads back here and would recurse without
// end.
void CRestoreBackupDialog::OnCancel() {
    QRV_TRY {
        if (m_session != nullptr && m_session->IsWorking())
            return;
        done(Rejected);
    }
    QRV_CATCH("CRestoreBackupDialog::OnCancel()")
}

// Qt calls this for Escape and for the window's close button, so both obey the same rule as the
// Cancel button.
void CRestoreBackupDialog::reject() {
    OnCancel();
}

void CRestoreBackupDialog::keyPressEvent(QKeyEvent* event) {
    // Enter never closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event ends its journey; other keys, Escape among them, go on to the base
        // class.
        event->accept();
        return;
    }
    CQRVDialog::keyPressEvent(event);
}

// The ticks are saved while the check boxes still exist, for Cancel as well as for success.
// Detaching before the base class closes the dialog keeps client notices from reaching a closed
// one.
void CRestoreBackupDialog::done(int result) {
    QRV_TRY {
        SaveProfile();
        if (m_client != nullptr)
            CRMCommObserver::Detach(m_client);
        CQRVDialog::done(result);
    }
    QRV_CATCH("CRestoreBackupDialog::done()")
}

// Does nothing without a program profile. Both paths are written in each mode; the one that was
// not used goes back with the value it was loaded with.
void CRestoreBackupDialog::SaveProfile() {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return;
        profile->WriteProfileString(kProfileSection, "LastCreateBackupFile", m_backupFile);
        profile->WriteProfileString(kProfileSection, "LastRestoreBackupFile", m_restoreLocation);
        if (m_restore != 0 && m_firstGeneration == 0) {
            // Written only in the mode that shows the boxes, as 1 or 0, the form in which
            // OnInitDialog() reads them.
            profile->WriteProfileInt(kProfileSection, "RestoreEvents", m_events->isChecked() ? 1 : 0);
            profile->WriteProfileInt(kProfileSection, "RestoreChampionship",
                                     m_championships->isChecked() ? 1 : 0);
            profile->WriteProfileInt(kProfileSection, "RestorePrint", m_printouts->isChecked() ? 1 : 0);
        }
    }
    QRV_CATCH("CRestoreBackupDialog::SaveProfile()")
}

// Registers a function that makes a new wrapper per call, so launches share no state.
void CRestoreBackupDialog::Register(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(backuplaunch::kRestoreBackup,
                         [] { return std::make_unique<CLaunchedRestoreBackupDialog>(); });
    }
    QRV_CATCH("CRestoreBackupDialog::Register()")
}
