// CColumnSelectionDlg: the modal dialog in which the operator ticks the columns of a view that a
// list shows. Each row is a view column with a box (ticked while the list shows it) or a bold
// group header; a click anywhere on a column row toggles it and changes the list at once
// (ticking appends the column at the list's right end), so a double click toggles twice. Closing
// undoes and applies nothing. Result views are offered in fixed groups; other views offer every
// column but the inner ones (see tableedit::ColumnSelectionRows).
//
// CColumnsSelectionDlg is the console lists' form of it, opened through printlaunch::EditColumns:
// a plain Close button, a few more keys, and a column without a caption offered only while the
// list shows it.
//
// Ownership: the client, look, list and view are lent and outlive the modal run. Threads: the
// user-interface thread.
#pragma once

#include <string>

#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVGroupCtrl;
class CRMComm;
class CRMListCtrl;
class CRMView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CColumnSelectionDlg : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12063;
    // Wide enough for the longest bold group label.
    static constexpr int kColumnWidth = 180;

    explicit CColumnSelectionDlg(QWidget* parent = nullptr);
    ~CColumnSelectionDlg() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void SetListCtrl(CRMListCtrl* list, CRMView* view);
    BOOL OnInitDialog() override;
    void OnOK();

    // The rows, built again from the view and the list.
    void AddColumns();
    QListWidget* List() const { return m_list; }
    // The header key of a row; empty for a group header row.
    static std::string RowKey(const QListWidgetItem* item);

protected:
    explicit CColumnSelectionDlg(bool consoleList, QWidget* parent);
    void OnClickColumselectionlist(QListWidgetItem* item);

private:
    bool m_consoleList;
    QLabel* m_picture;
    QLabel* m_title;
    CQRVGroupCtrl* m_group;
    QListWidget* m_list;
    QPushButton* m_close;
    CRMComm* m_client = nullptr;
    CRMListCtrl* m_listCtrl = nullptr;
    CRMView* m_view = nullptr;
};

class CColumnsSelectionDlg : public CColumnSelectionDlg {
    Q_OBJECT

public:
    explicit CColumnsSelectionDlg(QWidget* parent = nullptr);
};
