// CRunScheduleDialog: the run schedule of one event (the rows and what they decide are
// CRunSchedule's). Double-clicking a run opens CRunScheduleSettingsDialog, which moves its start
// time alone or together with the rest of its section. Moved start times are written when the
// dialog closes with Close (also Enter) and before printing "EventSchedule.pmt"; Escape and the
// close box drop them. The task panel exports the list as CSV, text or HTML.
//
// Export: the extension of the chosen file decides the format (a name without one gets that of
// the chosen filter); any other extension writes nothing. A file that cannot be written is
// reported; an HTML page is opened in the browser only once it was written.
//
// The launchers open it by name ("CRunScheduleDialog") with "EventID" and the task pictures
// (print 0, export 1) in the request; without pictures the dialog uses its own.
//
// Ownership: the client, the look, the launcher, the task pictures, the prompter and the seams are
// lent and must outlive the dialog. Threads: the user-interface thread.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <filesystem>
#include <functional>
#include <string>

#include "console/setup/RunSchedule.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CDialogFactory;
class CLauncher;
class CLauncherPrompter;
class CQRVGroupCtrl;
class CQRVListCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
struct CFileChoice;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The list's rows, read from the schedule as the list asks for them.
class CRunScheduleListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CRunScheduleListModel(const CRunSchedule& schedule, const CQRVImageList& pictures,
                          QObject* parent = nullptr);

    // The look's fonts for run and section rows.
    void SetFonts(const QFont& normal, const QFont& bold);
    void Reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CRunSchedule& m_schedule;
    const CQRVImageList& m_pictures;
    QFont m_normal;
    QFont m_bold;
};

class CRunScheduleDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11115;
    static constexpr DWORD kHeaderPicture = 11136;
    static constexpr DWORD kRowPictures = 11014;
    static constexpr DWORD kTaskBottomPicture = 11252;
    static constexpr int kIdList = 11203;
    static constexpr int kIdPicture = 11204;
    static constexpr int kIdTitle = 11205;
    static constexpr int kIdGroup = 11290;
    static constexpr int kIdSubtitle = 11392;
    static constexpr int kIdTasks = 1000;
    static constexpr DWORD kCommandPrint = 30000;
    static constexpr DWORD kCommandExport = 30001;
    static constexpr const char* kScheduleTemplate = "EventSchedule.pmt";
    static constexpr COLORREF kSectionColour = RGB(169, 14, 10);

    // The operator's choice of an export file: the path and the 1-based filter; false for Cancel.
    using ExportChooser =
        std::function<bool(const CFileChoice& choice, std::filesystem::path& path, int& filter)>;
    // Shows a written HTML page.
    using PageOpener = std::function<void(const std::filesystem::path& path)>;
    // Runs the start-time dialog for a row: true with the new start and the following flag on OK.
    using StartEditor = std::function<bool(const std::string& info, DWORD& start, bool& following)>;

    explicit CRunScheduleDialog(QWidget* parent = nullptr);
    ~CRunScheduleDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* owner, const CQRVImageList* taskImages);
    void SetEventID(DWORD eventID) { m_eventID = eventID; }
    // The program's message boxes, file dialog, browser and start-time dialog when none are set.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetExportChooser(ExportChooser chooser) { m_chooser = std::move(chooser); }
    void SetPageOpener(PageOpener opener) { m_opener = std::move(opener); }
    void SetStartEditor(StartEditor editor) { m_editor = std::move(editor); }

    BOOL OnInitDialog() override;
    // The selected row's start, through the start-time dialog.
    void OnDblClkScheduleList();
    void OnCommand(DWORD command);
    void OnExport();
    void OnPrint();
    // Close: writes the moved starts.
    void OnOK();
    void OnCancel();
    // Escape and the close box: OnCancel.
    void reject() override;

    // What the export writes for a chosen path and filter: the path to write and its format
    // (0 nothing, else CListExport's format).
    static int ExportFormat(std::filesystem::path& path, int filter);

    const CRunSchedule& GetSchedule() const { return m_schedule; }
    CQRVListCtrl* GetList() const { return m_list; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    QPushButton* GetCloseButton() const { return m_close; }
    void SelectRow(int row);

private:
    int GetSelectedRow() const;
    CLauncherPrompter& Prompter() const;

    CRMComm* m_client = nullptr;
    CLauncher* m_owner = nullptr;
    const CQRVImageList* m_taskImages = nullptr;
    DWORD m_eventID = 0;
    CRunSchedule m_schedule;
    CQRVImageList m_rowPictures;
    CQRVImageList m_ownTaskPictures;
    CLauncherPrompter* m_prompter = nullptr;
    ExportChooser m_chooser;
    PageOpener m_opener;
    StartEditor m_editor;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVStatic* m_picture = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    CQRVGroupCtrl* m_group = nullptr;
    CQRVListCtrl* m_list = nullptr;
    CRunScheduleListModel* m_model = nullptr;
    QPushButton* m_close = nullptr;
};

// The small dialog that edits one start time: the time of day only (date and seconds stay), for
// this run alone or for the rest of its section.
class CRunScheduleSettingsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11116;
    static constexpr int kIdFollowing = 11182;
    static constexpr int kIdThisRun = 11186;
    static constexpr int kIdInfo = 11187;
    static constexpr int kIdTime = 11188;
    static constexpr int kIdTimeLabel = 11189;

    explicit CRunScheduleSettingsDialog(QWidget* parent = nullptr);
    ~CRunScheduleSettingsDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void SetInfo(DWORD start, const std::string& info);

    BOOL OnInitDialog() override;
    void OnOK();

    // Valid after OK.
    DWORD GetStart() const { return m_start; }
    bool IsApplyToFollowing() const { return m_following; }

    QTimeEdit* GetTimePicker() const { return m_time; }
    QRadioButton* GetThisRunButton() const { return m_thisRun; }
    QRadioButton* GetFollowingButton() const { return m_followingButton; }

private:
    DWORD m_start = 0;
    std::string m_info;
    bool m_following = false;
    CQRVStatic* m_timeLabel = nullptr;
    CQRVStatic* m_infoText = nullptr;
    QTimeEdit* m_time = nullptr;
    QRadioButton* m_thisRun = nullptr;
    QRadioButton* m_followingButton = nullptr;
};

// Puts the schedule into `factory` as "CRunScheduleDialog".
void RegisterRunScheduleDialog(CDialogFactory& factory);
