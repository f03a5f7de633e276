// CNewRoundDialog: the wizard that adds one round to a championship, from the points of a run or
// merge, from a points file or by hand, with a last page that keeps chosen classes only.
// CRoundDialog: one round's name, date, import note and competitor list, with tasks to add, edit
// and delete competitors. CEditResultDialog: one competitor of a round with the points and places
// of its first six results; Previous and Next write the competitor and step on.
//
// What the windows decide lives in RoundWizard.h and RoundEditing.h. The dialogs change the round
// in memory only; the manager stores, recalculates and shows the championship afterwards.
//
// Ownership: client, wizard library, chooser, championship and round are lent for the dialog's
// life. Threads: the user-interface thread.
#pragma once

#include <QtCore/QLocale>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/championship/RoundEditing.h"
#include "console/championship/RoundWizard.h"
#include "controls/QRVDialog.h"

class CChampionship;
class CCompetitor;
class CDialogFactory;
class CFileChooser;
class CLauncher;
class CLauncherPrompter;
class CQRVComboBox;
class CQRVListCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
class CRMTreeCtrl;
class CRound;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTreeWidget;

class CNewRoundDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11263;
    static constexpr int kIdFromResult = 11318;
    static constexpr int kIdFromFile = 11315;
    static constexpr int kIdManually = 11319;
    static constexpr int kIdCaption = 11330;
    static constexpr int kIdEventCombo = 22306;
    static constexpr int kIdTree = 11320;
    static constexpr int kIdFile = 11316;
    static constexpr int kIdBrowse = 11317;
    static constexpr int kIdName = 11322;
    static constexpr int kIdClasses = 11390;
    static constexpr int kIdBack = 22025;
    static constexpr int kIdNext = 11323;

    explicit CNewRoundDialog(QWidget* parent = nullptr);
    ~CNewRoundDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher, CChampionship* championship);
    // The manager's event, -1 for none; set before the wizard shows.
    void SetEventID(long long eventId) { m_eventId = eventId; }
    // None: the program's file dialog.
    void SetFileChooser(CFileChooser* chooser) { m_chooser = chooser; }
    // Who is asked about a run or merge without points; none: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // The locale of the event dates (the program's by default).
    void SetLocale(const QLocale& locale) { m_locale = locale; }

    BOOL OnInitDialog() override;
    void OnNextButton();
    void OnPreviousButton();
    void OnBrowseButton();
    void OnSelchangeEventCombo();
    void OnCancel();

    const RoundWizard::CNewRoundFlow& GetFlow() const { return *m_flow; }
    QRadioButton* GetSourceButton(RoundWizard::ESource source) const;
    QComboBox* GetEventCombo() const;
    CRMTreeCtrl* GetTree() const { return m_tree; }
    QLineEdit* GetFileEdit() const { return m_file; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QTreeWidget* GetClassList() const { return m_classes; }
    QPushButton* GetBackButton() const { return m_back; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CQRVStatic* GetCaption() const { return m_caption; }

protected:
    void reject() override;

private:
    void UpdateEvents();
    void UpdateControls(int page);
    void FillClassList();
    void Step(RoundWizard::CNewRoundFlow::EStep step);
    RoundWizard::ESource CheckedSource() const;
    CLauncherPrompter& Prompter() const;

    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    CFileChooser* m_chooser = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CChampionship* m_championship = nullptr;
    long long m_eventId = -1;
    QLocale m_locale;
    std::unique_ptr<RoundWizard::CNewRoundFlow> m_flow;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    std::array<QRadioButton*, 3> m_sources = {};
    std::array<QLabel*, 2> m_explanations = {};
    CQRVStatic* m_caption = nullptr;
    CQRVComboBox* m_events = nullptr;
    CRMTreeCtrl* m_tree = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_name = nullptr;
    QTreeWidget* m_classes = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CEditResultDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11265;
    static constexpr int kIdNumber = 11338;
    static constexpr int kIdClass = 11341;
    static constexpr int kIdFirstName = 11339;
    static constexpr int kIdLastName = 11340;
    static constexpr int kIdPrevious = 11366;
    static constexpr int kIdNext = 11367;

    explicit CEditResultDialog(QWidget* parent = nullptr);
    ~CEditResultDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    // `competitor` none adds a new one on OK.
    void Initialize(CRound* round, CCompetitor* competitor);

    BOOL OnInitDialog() override;
    void OnPreviousButton();
    void OnNextButton();
    void OnOK();

    CCompetitor* GetCompetitor() const { return m_competitor; }
    // The boxes as typed.
    RoundEditing::SForm ReadForm() const;
    QLineEdit* GetNumberEdit() const { return m_number; }
    QLineEdit* GetFirstNameEdit() const { return m_firstName; }
    QLineEdit* GetLastNameEdit() const { return m_lastName; }
    QComboBox* GetClassCombo() const { return m_class; }
    QLineEdit* GetPointsBox(int row) const { return m_points[static_cast<std::size_t>(row)]; }
    QLineEdit* GetPositionBox(int row) const { return m_positions[static_cast<std::size_t>(row)]; }
    QLabel* GetResultLabel(int row) const { return m_labels[static_cast<std::size_t>(row)]; }
    QPushButton* GetPreviousButton() const { return m_previous; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetOKButton() const { return m_ok; }

private:
    void FillClassCombo();
    void FillResults();
    void UpdateCompetitor();
    // False, with nothing written and the operator told, when a shown points box holds no number.
    bool ApplyCompetitor();
    void Step(CCompetitor* to);

    CRMComm* m_client = nullptr;
    CRound* m_round = nullptr;
    CCompetitor* m_competitor = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_class = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    std::array<QLabel*, RoundEditing::kEditorRows> m_labels = {};
    std::array<QLineEdit*, RoundEditing::kEditorRows> m_points = {};
    std::array<QLineEdit*, RoundEditing::kEditorRows> m_positions = {};
    std::vector<QLabel*> m_boldLabels;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_ok = nullptr;
};

class CRoundDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11262;
    static constexpr int kIdName = 11309;
    static constexpr int kIdDate = 11337;
    static constexpr int kIdList = 11310;
    static constexpr int kIdImportNote = 11371;
    static constexpr int kIdTasks = 1000;
    static constexpr DWORD kCommandAdd = 32000;
    static constexpr DWORD kCommandEdit = 32001;
    static constexpr DWORD kCommandDelete = 32002;

    // Runs the result editor for a competitor (none: a new one) of the dialog's round.
    using EditorRunner = std::function<void(CEditResultDialog& editor)>;

    explicit CRoundDialog(QWidget* parent = nullptr);
    ~CRoundDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    void Initialize(CRound* round, CChampionship* championship);
    // None: the program's message box.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // Tests drive the editor themselves; by default it runs modally.
    void SetEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

    BOOL OnInitDialog() override;
    void FillResultList();
    void OnItemchangedResultList();
    void OnAddCompetitor();
    void OnEditCompetitor();
    void OnDeleteCompetitor();
    void OnDblclkResultList();
    void OnOK();
    void OnCommand(DWORD command);

    CQRVListCtrl* GetList() const { return m_list; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetDateEdit() const { return m_date; }
    QLabel* GetImportNote() const { return m_importNote; }
    QPushButton* GetOKButton() const { return m_ok; }
    // The competitor of the selected row, none without a selection.
    CCompetitor* GetSelectedCompetitor() const;
    void SelectRow(int row);

private:
    void OpenEditor(CCompetitor* competitor);

    CRMComm* m_client = nullptr;
    CRound* m_round = nullptr;
    CChampionship* m_championship = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    EditorRunner m_runEditor;
    std::vector<CCompetitor*> m_rowCompetitors;
    QLabel* m_title = nullptr;
    QLabel* m_listTitle = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_date = nullptr;
    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_importNote = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    int m_taskGroup = -1;
    QPushButton* m_ok = nullptr;
};

// Puts kNewRound and kRound into the factory.
void RegisterRoundDialogs(CDialogFactory& factory);
