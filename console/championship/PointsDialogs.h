// The points scheme dialogs. CPointSchemesDialog lists every scheme of a points scheme list
// (name in bold, the first 30 positions' points in blue) with New, Edit and Delete; in edit mode
// it manages the schemes (the general settings' "Edit Point Schemes" opens it so), in chooser
// mode OK returns the picked scheme (the points wizard's class list opens it so). It shows a
// loading text until the list has loaded. CPointsEditDialog edits one scheme or makes a new one:
// its name, the points per position in a table typed row by row (Enter moves on to the next
// position, Delete removes a row and the positions after it move up), and the rule of each
// special state; OK saves it on the server through the list. What they decide lives in
// PointsChoices.h.
//
// Ownership: the list, the look and the prompter are lent and outlive the dialogs; the schemes
// belong to the list. Threads: the user-interface thread.
#pragma once

#include <vector>

#include "console/championship/PointsChoices.h"
#include "console/championship/PointsSchemeList.h"
#include "controls/QRVDialog.h"

class CDialogFactory;
class CLauncherPrompter;
class CPointsScheme;
class CQRVComboBox;
class CQRVInterface;
class CQRVListCtrl;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

class CPointSchemesDialog : public CQRVDialog, public CPointsSchemeListObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22017;
    static constexpr int kIdList = 22042;
    static constexpr int kIdNew = 22043;
    static constexpr int kIdEdit = 22044;
    static constexpr int kIdDelete = 22045;

    explicit CPointSchemesDialog(QWidget* parent = nullptr);
    ~CPointSchemesDialog() override;

    void Initialize(CQRVInterface* look, CPointsSchemeList* list, CPointsScheme* preselected);
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetEditMode(bool editMode) { m_editMode = editMode; }
    CPointsScheme* GetSelectedScheme() const { return m_selectedScheme; }

    BOOL OnInitDialog() override;
    void OnPointsSchemeReceived() override;
    void OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) override;
    void OnNewButton();
    void OnEditButton();
    void OnDeleteButton();
    void OnDblClkPointsList();
    void OnOK();

    CQRVListCtrl* GetList() const { return m_list; }
    const std::vector<CPointsScheme*>& GetRows() const { return m_rows; }

protected:
    void reject() override;

private:
    void FillListCtrl();
    int SelectedRow() const;
    // Runs the editor on `scheme` (null: a new one); the saved scheme, null after Cancel.
    CPointsScheme* RunEditor(CPointsScheme* scheme);

    bool m_editMode = true;
    CPointsSchemeList* m_schemeList = nullptr;
    CPointsScheme* m_selectedScheme = nullptr;
    std::vector<CPointsScheme*> m_rows;
    CLauncherPrompter* m_prompter = nullptr;
    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
};

class CPointsEditDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22018;
    static constexpr int kIdName = 22044;
    static constexpr int kIdTable = 22045;
    // Method lists and fixed points of DNS, DNF, DQ and not classified.
    static constexpr int kIdMethods[4] = {22327, 22328, 22329, 22333};
    static constexpr int kIdFixedPoints[4] = {22330, 22331, 22332, 22334};
    // How long after an edit the next row's edit starts.
    static constexpr int kNextEditDelayMs = 10;

    explicit CPointsEditDialog(QWidget* parent = nullptr);
    ~CPointsEditDialog() override;

    void Initialize(CQRVInterface* look, CPointsSchemeList* list);
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetScheme(CPointsScheme* scheme) { m_scheme = scheme; }
    CPointsScheme* GetScheme() const { return m_scheme; }

    BOOL OnInitDialog() override;
    void OnOK();
    // An in-place edit of `row` ended with `text` (not cancelled).
    void OnEndEdit(int row, const std::string& text);
    void OnDeleteRow();
    void OnMethodChanged(int state);

    CQRVListCtrl* GetTable() const { return m_table; }
    const PointsChoices::CPointsTable& GetPointsTable() const { return m_points; }
    QLineEdit* GetNameEdit() const { return m_name; }
    CQRVComboBox* GetMethod(int state) const { return m_methods[state]; }
    QLineEdit* GetFixedPoints(int state) const { return m_fixed[state]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PointsToListCtrl();
    void FillTable();
    void EditRow(int row);
    // Tells the operator, and goes to the entry, when a points row or a shown fixed points value
    // is no number; OK then keeps the dialog open.
    bool RefuseUnreadablePoints();

    CPointsSchemeList* m_schemeList = nullptr;
    CPointsScheme* m_scheme = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    PointsChoices::CPointsTable m_points;
    QLineEdit* m_name = nullptr;
    CQRVListCtrl* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    CQRVComboBox* m_methods[4] = {};
    QLineEdit* m_fixed[4] = {};
};

// Tells the operator that the server did not store the scheme `name` (`reason`: the server's
// answer, empty when the request could not be sent).
void TellPointsSchemeNotSaved(CLauncherPrompter* prompter, const std::string& name,
                              const std::string& reason);

// Puts "CPointSchemesDialog" and "CPointsDialog" into the factory.
void RegisterPointsDialogs(CDialogFactory& factory);
