// CRestoreBackupDialog: the two-page dialog through which the operator saves all server-side data
// (race data, points schemes, print templates, logs, error reports) into one backup file on the
// console's computer, or brings such a file, an older ".backup" file or a data folder of the
// first-generation program back onto the server.
//
// Modes (SetMode): create (0, 0), file restore (1, 0), first-generation folder restore (1, 1).
// First page: the location, chosen only by Browse (the box is read-only), with the three restore
// boxes in file-restore mode. Next checks the location and shows the confirmation on the second
// page; Next there starts the work, which CBackupSession does (see BackupSession.h); the dialog
// shows its progress and the files handled, newest first, and closes itself when the work is
// done. A failure, a work with nothing to do, or a server that stops answering is reported in a
// message box and the dialog goes back to the first page. While the work runs Back, Next and
// Cancel are disabled and Escape does nothing; Enter never closes the dialog. A lost connection
// closes it.
//
// Profile section "Modules\Administrator": "LastCreateBackupFile" and "LastRestoreBackupFile"
// (the last locations, saved on close), and in file-restore mode "RestoreEvents",
// "RestoreChampionship" and "RestorePrint".
//
// Ownership: the client, the look and the prompter are lent and outlive the dialog; the dialog
// owns its session, so its open requests go with it. Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "client/RMComm.h"
#include "console/backup/BackupSession.h"
#include "controls/QRVDialog.h"

class CDialogFactory;
class CLauncherPrompter;
class CQRVProgressBar;
class CQRVStatic;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class CRestoreBackupDialog : public CQRVDialog, public CRMCommObserver, public CBackupSessionDisplay {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10005;
    static constexpr int kIdPrintouts = 10274;
    static constexpr int kIdChampionships = 10275;
    static constexpr int kIdEvents = 10273;
    static constexpr int kIdInfo = 10035;
    static constexpr int kIdBack = 10064;
    static constexpr int kIdNext = 10060;
    static constexpr int kIdTitle = 10056;
    static constexpr int kIdSubtitle = 10038;
    static constexpr int kIdPicture = 10024;
    static constexpr int kIdLocationLabel = 10068;
    static constexpr int kIdLocation = 10039;
    static constexpr int kIdBrowse = 10025;
    static constexpr int kIdProgress = 10065;
    static constexpr int kIdFileList = 10269;
    static constexpr int kPictureCreate = 10011;
    static constexpr int kPictureRestore = 10254;
    static constexpr const char* kProfileSection = "Modules\\Administrator";
    // How long the work waits for the server's next answer.
    static constexpr int kAnswerTimeoutMs = 60000;
    // Opened through BackupLaunch.h, whose task chooses the mode.

    // Null prompter: the program's message boxes.
    explicit CRestoreBackupDialog(QWidget* parent, CLauncherPrompter* prompter = nullptr);
    ~CRestoreBackupDialog() override;

    // The look, then the client whose module reaches the server's file service.
    void Initialize(CRMComm* client, CQRVInterface* look);
    // Tests: services in place of the client's (lent; set before the work starts).
    void SetServices(CBackupServices* services);
    void SetAnswerTimeout(int milliseconds);
    void SetMode(int restore, int firstGeneration);

    BOOL OnInitDialog() override;
    void PrepareControls();
    void OnBrowseButton();
    void OnNextButton();
    void OnPreviousButton();
    void PrepareLocation();
    void RestoreBackupData();
    void OnCancel();
    // What Browse would put into the location box.
    void SetLocation(const std::string& location);

    // CRMCommObserver
    void OnDisconnect() override;
    void OnBackupCreated() override;
    // CBackupSessionDisplay
    void OnProgress(int position) override;
    void OnFileLine(const std::string& line) override;
    void OnFinished(const CBackupOutcome& outcome) override;

    CBackupSession* GetSession() const { return m_session.get(); }
    QLineEdit* GetLocationBox() const { return m_location; }
    CQRVStatic* GetInfo() const { return m_info; }
    CQRVStatic* GetTitle() const { return m_title; }
    CQRVStatic* GetSubtitle() const { return m_subtitle; }
    CQRVStatic* GetLocationLabel() const { return m_locationLabel; }
    QPushButton* GetBackButton() const { return m_back; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QPushButton* GetBrowseButton() const { return m_browse; }
    QCheckBox* GetEventsBox() const { return m_events; }
    QCheckBox* GetChampionshipsBox() const { return m_championships; }
    QCheckBox* GetPrintoutsBox() const { return m_printouts; }
    CQRVProgressBar* GetProgressBar() const { return m_progress; }
    QListWidget* GetFileList() const { return m_fileList; }
    const std::string& GetBackupFile() const { return m_backupFile; }
    const std::string& GetRestoreLocation() const { return m_restoreLocation; }

    // Registers the dialog with a factory under its launched name.
    static void Register(CDialogFactory& factory);

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CBackupServices& GetServices();
    void SaveProfile();

    CLauncherPrompter* m_prompter;
    CRMComm* m_client = nullptr;
    std::unique_ptr<CBackupServices> m_ownServices;
    CBackupServices* m_services = nullptr;
    std::unique_ptr<CBackupSession> m_session;
    int m_restore = 0;
    int m_firstGeneration = 0;
    bool m_locationIsFile = false;
    bool m_profileSaved = false;
    std::string m_backupFile;
    std::string m_restoreLocation;
    int m_answerTimeout = kAnswerTimeoutMs;

    QCheckBox* m_printouts = nullptr;
    QCheckBox* m_championships = nullptr;
    QCheckBox* m_events = nullptr;
    CQRVStatic* m_info = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_locationLabel = nullptr;
    QLineEdit* m_location = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_cancel = nullptr;
    CQRVProgressBar* m_progress = nullptr;
    QListWidget* m_fileList = nullptr;
    QTimer* m_answerTimer = nullptr;
};
