// The starting grid's windows after the wizard: the grid editor (CStartingGridDialog) with its
// list of places (CStartingGridListCtrl over a CStartingGridModel), and its two small dialogs:
// how many places to invert (CInvertDialog) and how printed grids are laid out
// (CStartingGridLayoutDialog, console-wide settings on the default run).
//
// Edits live in the list and the combos until the editor applies them: on Close and before each
// print; Cancel and the wizard command throw away what was not applied.
//
// Ownership: client, look and launcher are lent and outlive the windows. Threads: the
// user-interface thread.
#pragma once

#include <string>

#include "console/merges/model/StartingGridModel.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"
#include "controls/QRVListCtrl.h"

class CLauncher;
class CQRVButton;
class CQRVComboBox;
class CQRVGroupCtrl;
class CQRVInterface;
class CQRVStatic;
class CQRVTasksControl;
class CLauncherPrompter;
class CRMComm;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class CStartingGridListCtrl : public CQRVListCtrl {
    Q_OBJECT

public:
    explicit CStartingGridListCtrl(QWidget* parent = nullptr);
    ~CStartingGridListCtrl() override;

    void SetRMComm(CRMComm* client) { m_client = client; }
    void SetRunID(DWORD runId) { m_runId = runId; }
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    CStartingGridModel& GetGrid() { return m_grid; }

    int FillCompetitorList();
    void InvertStartingGrid(int count);
    int SendToBack();
    int InsertEmptyRow();
    void DeleteEmptyRow();
    void DeleteCompetitor();
    void EditComment();
    void SetComment(int row, const std::string& text);
    void SynchronizeCompetitors();
    // The first selected row, -1 for none.
    int GetSelectedRow() const;
    void SelectRow(int row);
    // Rebuilds every row's texts.
    void Refresh();

    BOOL OnStartDrag(int item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;

private:
    class CModel;

    CRMComm* m_client = nullptr;
    DWORD m_runId = QRV_NO_ID;
    CLauncherPrompter* m_prompter = nullptr;
    CStartingGridModel m_grid;
    CModel* m_model = nullptr;
    int m_dragRow = -1;
};

class CStartingGridDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12290;
    static constexpr int kFillTimerMs = 250;
    enum Command : DWORD {
        kUseWizard = 34000,
        kInvertGrid = 34001,
        kInvertTop = 34002,
        kGridLayout = 34003,
        kPrint = 34004,
        kPrintList = 34005,
        kPrintNumbers = 34006,
        kExport = 34007,
        kSendToBack = 34008,
        kInsertEmpty = 34009,
        kDeleteEmpty = 34010,
        kEditComment = 34011,
        kDeleteCompetitor = 34012,
        kWizard = 34013,
    };
    // What "lgCombo_None" and the class entry of the add-data combo carry.
    static constexpr int kDataNone = -1;
    static constexpr int kDataClass = 1000;

    explicit CStartingGridDialog(QWidget* parent = nullptr);
    ~CStartingGridDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* dialogs);
    void SetRunID(DWORD runId) { m_runId = runId; }
    DWORD GetRunID() const { return m_runId; }
    bool GetUseWizard() const { return m_useWizard != 0; }
    void SetPrompter(CLauncherPrompter* prompter);

    BOOL OnInitDialog() override;
    void OnCommand(DWORD command);
    void OnTimer();
    void ApplyStartingGrid();
    void FillHeaderFooterCombo();
    void OnOK();
    void OnCancel();
    // Exports the list; `path` and `filterIndex` (1 CSV, 2 TXT, 3 HTML) stand for the save
    // dialog when given.
    void OnExport(const std::string& path = {}, int filterIndex = 0);

    CStartingGridListCtrl* GetList() const { return m_list; }
    CQRVComboBox* GetHeaderCombo() const { return m_header; }
    CQRVComboBox* GetFooterCombo() const { return m_footer; }
    CQRVComboBox* GetAddDataCombo() const { return m_addData; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }

protected:
    void accept() override;
    void reject() override;

private:
    void OnPrint(const char* templateName);
    void ShowContextMenu(QPoint screenPoint);

    CQRVComboBox* m_addData = nullptr;
    CQRVComboBox* m_header = nullptr;
    CQRVComboBox* m_footer = nullptr;
    CQRVStatic* m_startPositions = nullptr;
    CQRVStatic* m_picture = nullptr;
    CQRVGroupCtrl* m_other = nullptr;
    CStartingGridListCtrl* m_list = nullptr;
    QPushButton* m_close = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    QTimer* m_fillTimer = nullptr;
    CRMComm* m_client = nullptr;
    CLauncher* m_dialogs = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    DWORD m_runId = QRV_NO_ID;
    CQRVImageList m_taskImages;
    int m_useWizard = 0;
};

class CInvertDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12301;
    static constexpr const char* kSection = "Starting Grid";
    static constexpr const char* kKey = "Invert Top";

    explicit CInvertDialog(QWidget* parent = nullptr);
    ~CInvertDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    BOOL OnInitDialog() override;
    void OnOK();
    int GetCount() const { return m_count; }
    QLineEdit* GetEdit() const { return m_edit; }

protected:
    void accept() override { OnOK(); }

private:
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLineEdit* m_edit = nullptr;
    CQRVGroupCtrl* m_group = nullptr;
    QSpinBox* m_spin = nullptr;
    CRMComm* m_client = nullptr;
    int m_count = 0;
};

class CStartingGridLayoutDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12317;

    explicit CStartingGridLayoutDialog(QWidget* parent = nullptr);
    ~CStartingGridLayoutDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void OnOK();
    void ApplySettings(class CModifyRun& copy);

    CQRVButton* GetAscending() const { return m_ascending; }
    CQRVButton* GetDescending() const { return m_descending; }
    CQRVButton* GetPoleLeft() const { return m_poleLeft; }
    CQRVButton* GetPoleRight() const { return m_poleRight; }
    CQRVComboBox* GetOddRows() const { return m_oddRows; }
    CQRVComboBox* GetEvenRows() const { return m_evenRows; }
    CQRVComboBox* GetNumbering() const { return m_numbering; }

protected:
    void accept() override { OnOK(); }

private:
    CQRVButton* m_poleRight = nullptr;
    CQRVComboBox* m_oddRows = nullptr;
    CQRVButton* m_poleLeft = nullptr;
    CQRVComboBox* m_evenRows = nullptr;
    CQRVButton* m_descending = nullptr;
    CQRVButton* m_ascending = nullptr;
    CQRVComboBox* m_numbering = nullptr;
    CRMComm* m_client = nullptr;
    // The stored row counts, written back unchanged when their combo shows none of them.
    int m_shownEven = 1;
    int m_shownOdd = 1;
};
