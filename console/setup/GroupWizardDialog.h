// CGroupWizardDialog: the new-group wizard. The general page takes the group's name and
// description; the competitor page chooses competitors from the competitor database (filtered by
// class); the run page prepares the group's runs (name, type, short name, start, and every other
// setting through the run settings dialog, in place); the finish page sends the group as soon as
// it shows and keeps the operator's choice of starting another group. The values live in the
// wizard's CGroupItem, which sends the group's competitors and runs once the group's add came back.
//
// The finish page holds Finish (and Escape and closing, which act as Finish there) until every
// record sent came back, or until the item told the operator that they did not come in time, so
// the wizard never ends with a group whose runs were not sent.
//
// Ownership: the wizard owns the item; the frame owns the pages. The client, the look and the
// launcher are lent. Threads: the user-interface thread.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

#include "console/setup/GroupItem.h"
#include "console/setup/SetupWizard.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVImageList.h"

class CModifyRun;
class CQRVGroupCtrl;
class CQRVListCtrl;
class CRMComm;
class CRMListCtrl;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// Rows of a list that keeps none of its own: counted and asked for from the wizard's item.
class CItemListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Count = std::function<int()>;
    using Text = std::function<std::string(int row, int column)>;

    CItemListModel(std::vector<const char*> headerKeys, Count count, Text text, QObject* parent = nullptr);

    // The row count was set again: the view asks for every row anew.
    void Reload();
    // One row changed.
    void RowChanged(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<const char*> m_headerKeys;
    Count m_count;
    Text m_text;
    int m_rows = 0;
};

class CGroupWizardDialog : public TSetupWizard<CGroupItem> {
    Q_OBJECT

public:
    static constexpr DWORD kPicture = 12083;

    explicit CGroupWizardDialog(QWidget* parent = nullptr);
    ~CGroupWizardDialog() override;

protected:
    void InitializePages() override;
};

class CGroupGeneralPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12210;
    static constexpr int kNameLimit = 40;
    static constexpr int kDescriptionLimit = 240;

    explicit CGroupGeneralPage(CWizardDialog* wizard);
    ~CGroupGeneralPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item);
    BOOL OnInitDialog() override;

    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QLineEdit* GetNameEdit() const { return m_name; }
    QPlainTextEdit* GetDescriptionEdit() const { return m_description; }

private:
    CGroupItem* m_item = nullptr;
    CQRVGroupCtrl* m_box = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
};

class CGroupCompetitorPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12212;
    static constexpr const char* kView = "lgView_Competitors";

    explicit CGroupCompetitorPage(CWizardDialog* wizard);
    ~CGroupCompetitorPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item);
    BOOL OnInitDialog() override;

    void FillClassCombo();
    void OnSelchangeClassCombo();
    void OnAddButton();
    void OnRemoveButton();

    void ShowPage(bool shown) override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    CRMListCtrl* GetDatabaseList() const { return m_database; }
    CQRVListCtrl* GetChosenList() const { return m_chosen; }
    QComboBox* GetClassCombo() const { return m_classes; }

private:
    CRMComm* m_client = nullptr;
    CGroupItem* m_item = nullptr;
    CQRVGroupCtrl* m_databaseBox = nullptr;
    CQRVGroupCtrl* m_chosenBox = nullptr;
    CRMListCtrl* m_database = nullptr;
    CQRVListCtrl* m_chosen = nullptr;
    CItemListModel* m_chosenRows = nullptr;
    QComboBox* m_classes = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

class CGroupRunPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12211;
    static constexpr DWORD kTypePictures = 12315;
    static constexpr int kAddTimerMs = 100;

    explicit CGroupRunPage(CWizardDialog* wizard);
    ~CGroupRunPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item);
    BOOL OnInitDialog() override;

    void SelectNewRun();
    void ApplyRunSettings();
    void OnAddRunButton();
    void OnDeleteRunButton();
    void OnAdvancedButton();
    // The one-shot timer after adding a run; tests call it without waiting.
    void OnTimer();

    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override { return 1; }
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    CQRVListCtrl* GetRunList() const { return m_runs; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetShortNameEdit() const { return m_shortName; }
    QComboBox* GetTypeCombo() const { return m_type; }
    QDateEdit* GetDatePicker() const { return m_date; }
    QTimeEdit* GetTimePicker() const { return m_time; }
    QPushButton* GetAddButton() const { return m_add; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    QPushButton* GetAdvancedButton() const { return m_advanced; }
    CModifyRun* GetSelectedRun() const { return m_selectedRun; }
    // The run settings dialog's modal run on the prepared run; tests put a scripted one here.
    std::function<bool(CModifyRun& run)> runAdvanced;

private:
    int GetSelectedRow() const;
    void SelectRow(int row);
    void OnSelectionChanged();

    CRMComm* m_client = nullptr;
    CGroupItem* m_item = nullptr;
    CModifyRun* m_selectedRun = nullptr;
    bool m_loading = false;
    CQRVImageList m_typePictures;
    CQRVListCtrl* m_runs = nullptr;
    CItemListModel* m_runRows = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_shortName = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QPushButton* m_advanced = nullptr;
    CQRVGroupCtrl* m_runsBox = nullptr;
    CQRVGroupCtrl* m_detailsBox = nullptr;
};

class CGroupFinishPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12209;

    explicit CGroupFinishPage(CWizardDialog* wizard);
    ~CGroupFinishPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CGroupItem* item);
    BOOL OnInitDialog() override;

    // Sends the group when the page becomes current.
    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    // Only once every record sent came back (or the operator was told they did not).
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QRadioButton* GetStartNewButton() const { return m_startNew; }
    QRadioButton* GetFinishedButton() const { return m_finished; }

private:
    CGroupItem* m_item = nullptr;
    QRadioButton* m_startNew = nullptr;
    QRadioButton* m_finished = nullptr;
};

class CDialogFactory;
// Puts the wizard into the factory as "CGroupWizardDialog".
void RegisterGroupWizardDialog(CDialogFactory& factory);
