// CTrackRecordsDialog: the console's track records window. One modal dialog that lists the
// records of one track (lap time, class, date set, comment), lets the operator add, change and
// delete them, import and export a track records file and print the list. It works on a working
// copy (CTrackRecords): every keystroke in the detail fields goes into the selected entry at
// once, but nothing reaches the server before Close, which writes the copy back; Escape and the
// close box drop every change since the dialog opened. The copy is read once at opening; changes
// other consoles make meanwhile are neither shown nor merged.
//
// The list shows the entries in the copy's order: sorted by class when the dialog opens and after
// an import, but a class changed in place keeps its row. The selected row's entry is the current
// entry shown in the detail fields, which are disabled while there is none. A date or lap time
// the operator did not touch is kept to the microsecond, whatever the fields can show.
//
// Files are chosen through a CFileChooser and questions asked through a CLauncherPrompter (the
// launcher's, from the request); a file that cannot be read, written or is no records file is
// reported and changes nothing.
//
// The launchers open it by name ("CTrackRecordsDialog") with "TrackID" in the request.
//
// Ownership: the dialog owns the working copy, the list's model and the task pictures; the client,
// the look, the prompter and the file chooser are lent and outlive it.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDateTime>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/setup/TrackRecords.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CFileChooser;
class CLauncherPrompter;
class CQRVComboBox;
class CQRVListCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CQRVTimeCtrl;
class CRMComm;
class CTrack;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// The list's rows: the entries of the working copy, read as the list asks for them.
class CTrackRecordsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColumnTime, ColumnClass, ColumnDate, ColumnComment, ColumnCount };

    explicit CTrackRecordsModel(const CTrackRecords& records, QObject* parent = nullptr);

    // The text of one cell: the lap time "m:ss.fff" without leading zero parts, the class, the
    // date set as the locale writes dates (empty for a date no calendar holds), the comment.
    static std::string CellText(const CTrackRecordEntry& entry, int column);
    static const char* HeaderKey(int column);
    static int ColumnWidth(int column);

    // The entries changed in number or order: the list asks again.
    void Reload();
    // The entries' texts changed in place.
    void RefreshAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CTrackRecords& m_records;
};

class CTrackRecordsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12218;
    static constexpr int kIdTitle = 12274;
    static constexpr int kIdSubtitle = 12369;
    static constexpr int kIdTasks = 12272;
    static constexpr int kIdList = 12269;
    static constexpr int kIdClass = 12213;
    static constexpr int kIdTime = 12217;
    static constexpr int kIdDate = 12218;
    static constexpr int kIdComment = 12277;
    static constexpr DWORD kCommandNew = 32000;
    static constexpr DWORD kCommandDelete = 32002;
    static constexpr DWORD kCommandImport = 32003;
    static constexpr DWORD kCommandExport = 32004;
    static constexpr DWORD kCommandPrint = 32005;
    // The task pictures: nine 16 x 16 pictures, magenta where transparent.
    static constexpr DWORD kTaskPictures = 12057;
    static constexpr int kNewRecordTimer = 10;

    using Printer = std::function<void(CQRVListCtrl& list, const std::string& title)>;

    explicit CTrackRecordsDialog(QWidget* parent = nullptr, CTrackRecords::Clock clock = {});
    ~CTrackRecordsDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void SetTrackID(DWORD trackID) { m_trackID = trackID; }
    DWORD GetTrackID() const { return m_trackID; }
    // The program's message boxes and file dialog when none are set.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetFileChooser(CFileChooser* chooser) { m_fileChooser = chooser; }
    // What Print does with the list and its title; the list's own print-out when none is set.
    void SetPrinter(Printer printer) { m_printer = std::move(printer); }

    BOOL OnInitDialog() override;
    // The class names of the competitor database that are not hidden, each once (case counts),
    // sorted as the combo box shows them.
    static std::vector<std::string> ClassChoices(CRMComm& client);
    void FillClassCombo();
    // The first selected row's entry becomes the current one and is shown.
    void OnSelectRecord();
    // The detail fields into the current entry.
    void SaveRecord();
    void OnCommand(DWORD command);
    void OnNewRecord();
    void OnDeleteRecord();
    void OnImport();
    void OnExport();
    void OnPrint();
    // Close: writes the working copy back and closes.
    void OnOK();

    // `path` with ".xml" appended unless it holds ".xml" anywhere (case counts).
    static std::filesystem::path ExportPath(const std::filesystem::path& path);
    // "Track Records: name (length)" for a print-out of the track's records.
    static std::string PrintTitle(const CTrack& track);

    CTrackRecords& GetRecords() { return m_records; }
    CTrackRecordEntry* GetCurrentEntry() const { return m_current; }
    CQRVListCtrl* GetList() const { return m_list; }
    CTrackRecordsModel* GetModel() const { return m_model; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    CQRVComboBox* GetClassCombo() const { return m_class; }
    CQRVTimeCtrl* GetTimeCtrl() const { return m_time; }
    QDateTimeEdit* GetDatePicker() const { return m_date; }
    QLineEdit* GetCommentEdit() const { return m_comment; }
    QPushButton* GetCloseButton() const { return m_close; }
    // The selected row, -1 when none.
    int GetSelectedRow() const;
    void SelectRow(int row);

private:
    // The list asks again for its rows, keeping the selected row where it still exists.
    void ReloadList();
    void ReportFile(const CTrackRecords::FileOutcome& outcome, const char* titleKey,
                    const std::filesystem::path& path);
    CLauncherPrompter& Prompter() const;
    CFileChooser& FileChooser() const;

    CRMComm* m_client = nullptr;
    DWORD m_trackID = 0xFFFFFFFF;
    CTrackRecords m_records;
    CTrackRecordEntry* m_current = nullptr;
    bool m_loading = false;
    // What the date and time fields showed for the current entry, to tell an operator's change.
    QDateTime m_loadedDate;
    QRVTIME m_loadedTime = 0;
    CLauncherPrompter* m_prompter = nullptr;
    CFileChooser* m_fileChooser = nullptr;
    Printer m_printer;
    CQRVImageList m_pictures;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    CQRVListCtrl* m_list = nullptr;
    CTrackRecordsModel* m_model = nullptr;
    CQRVComboBox* m_class = nullptr;
    CQRVTimeCtrl* m_time = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QLineEdit* m_comment = nullptr;
    QPushButton* m_close = nullptr;
};

class CDialogFactory;

// Puts the dialog into `factory` as "CTrackRecordsDialog": it runs modally over the request's
// client, look and prompter for the request's "TrackID".
void RegisterTrackRecordsDialog(CDialogFactory& factory);
