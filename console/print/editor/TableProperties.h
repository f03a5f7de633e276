// CTableProperties: the modal property dialog of a table (type code 1): a tab bar over two
// pages, the run page (CTableRunPage: which event, run or merge and which view feed the table, in
// which order, from which start position, or always the run being timed) and the layout page
// (CTableLayoutPage: border and line widths, row heights, text border, vertical headers, marks,
// hidden headers). OK lets the run page write its settings first, then the layout page, then
// detaches the run page's tree; Cancel only detaches the tree. A selection in the run page's tree
// sets the table's run or merge (and clears its competitor) at once, as the tree is clicked; the
// rest reaches the table only at OK (the rules in PropertyForms.h).
//
// Ownership: the client, the look and the table are lent and outlive the dialog; the dialog owns
// both pages. Threads: the user-interface thread.
#pragma once

#include <memory>

#include "console/print/editor/PropertyForms.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVGroupCtrl;
class CQRVTabCtrl;
class CRMComm;
class CRMTreeCtrl;
class CTable;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class CTableRunPage : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1020;

    explicit CTableRunPage(QWidget* parent = nullptr);
    ~CTableRunPage() override;

    void Initialize(CRMComm* client, CTable* table, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void UpdateSettings();
    void OnCurruncheck();
    void OnSelChanged();
    void UpdateControls();

    CRMTreeCtrl* Tree() const { return m_tree; }
    QComboBox* Views() const { return m_views; }
    QComboBox* SortColumns() const { return m_sortColumns; }
    QComboBox* Sorting() const { return m_sorting; }
    QSpinBox* StartPosition() const { return m_start; }
    QCheckBox* AlwaysConnect() const { return m_always; }
    QCheckBox* Reversed() const { return m_reversed; }

private:
    void FillCompetitorCombo();

    QCheckBox* m_always;
    CRMTreeCtrl* m_tree;
    CQRVGroupCtrl* m_templateGroup;
    QComboBox* m_views;
    QLabel* m_sectionLabel;
    QComboBox* m_sections;
    QLabel* m_lapLabel;
    QSpinBox* m_lap;
    QLabel* m_competitorLabel;
    QComboBox* m_competitors;
    CQRVGroupCtrl* m_dataGroup;
    QSpinBox* m_start;
    QCheckBox* m_reversed;
    QLabel* m_sortingLabel;
    QComboBox* m_sorting;
    QComboBox* m_sortColumns;
    CRMComm* m_client = nullptr;
    CTable* m_table = nullptr;
};

class CTableLayoutPage : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1022;

    explicit CTableLayoutPage(QWidget* parent = nullptr);
    ~CTableLayoutPage() override;

    void Initialize(CRMComm* client, CTable* table, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void UpdateSettings();

    QSpinBox* TableBorder() const { return m_tableBorder; }
    QSpinBox* HeaderBorder() const { return m_headerBorder; }
    QSpinBox* VerticalLines() const { return m_verticalLines; }
    QSpinBox* HorizontalLines() const { return m_horizontalLines; }
    QSpinBox* RowHeight() const { return m_rowHeight; }
    QSpinBox* Underline() const { return m_underline; }
    QCheckBox* TextBorder() const { return m_textBorder; }
    QCheckBox* HideHeaders() const { return m_hideHeaders; }
    QCheckBox* VerticalHeaders() const { return m_verticalHeaders; }
    QCheckBox* MarkSpecialFields() const { return m_markSpecial; }

private:
    CQRVGroupCtrl* m_bordersGroup;
    QSpinBox* m_tableBorder;
    QSpinBox* m_headerBorder;
    QSpinBox* m_verticalLines;
    QSpinBox* m_horizontalLines;
    QSpinBox* m_rowHeight;
    QSpinBox* m_underline;
    CQRVGroupCtrl* m_optionsGroup;
    QCheckBox* m_textBorder;
    QCheckBox* m_hideHeaders;
    QCheckBox* m_verticalHeaders;
    QCheckBox* m_markSpecial;
    bool m_hiddenAtOpen = false;
    CTable* m_table = nullptr;
};

class CTableProperties : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 888;

    explicit CTableProperties(QWidget* parent = nullptr);
    ~CTableProperties() override;

    void Initialize(CRMComm* client, CTable* table, CQRVInterface* look);
    BOOL OnInitDialog() override;
    void OnOK();
    void OnCancel();
    void OnSelchangeTableTabCtrl(int tab);

    CQRVTabCtrl* Tabs() const { return m_tabs; }
    CTableRunPage* RunPage() const { return m_runPage.get(); }
    CTableLayoutPage* LayoutPage() const { return m_layoutPage.get(); }

private:
    CQRVTabCtrl* m_tabs;
    QWidget* m_pageArea;
    CQRVButton* m_cancel;
    CQRVButton* m_ok;
    CRMComm* m_client = nullptr;
    CTable* m_table = nullptr;
    std::unique_ptr<CTableRunPage> m_runPage;
    std::unique_ptr<CTableLayoutPage> m_layoutPage;
};
