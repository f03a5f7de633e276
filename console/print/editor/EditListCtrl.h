// CEditListCtrl: a table's columns turned into a live result list laid over the table, in which
// the operator drags headers into another order, drags dividers to change widths, adds and
// removes columns (menu 33401, the column selection dialog) and changes the font of all columns
// (menu 33403) or of one (a header click). Nothing reaches the table until OnApplySettings,
// except the per-column font, which takes effect on the table at once. Rows cannot be selected:
// the left button over them is swallowed. A column the list widens into its free room (a cut
// name, CQRVListCtrl) is only shown wider: unless the operator drags it, applying keeps the
// table's width, so that opening and closing the list changes nothing stored.
//
// Ownership: the editor window owns the list; the table and window are lent. Threads: the
// user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "console/print/text/LogFont.h"
#include "console/resultcontrols/RMListCtrl.h"

class CMainWnd;
class CQRVInterface;
class CTable;
class QMenu;

class CEditListCtrl : public CRMListCtrl {
    Q_OBJECT

public:
    static constexpr int kChangeColumnSettings = 33401;
    static constexpr int kApplySettings = 33402;
    static constexpr int kChangeFont = 33403;
    using FontChooser = std::function<bool(SLogFont&)>;

    explicit CEditListCtrl(QWidget* parent = nullptr);
    ~CEditListCtrl() override;

    void Init(CRMComm* client, CQRVInterface* look, CTable* table, CMainWnd* editor);
    // Shows the list over the table with its columns, connected to a view of its own.
    void Open(const QRect& place, const CParameters& printParameters);
    void OnApplySettings();
    void Hide();
    void OnChangeColumnSettings();
    void OnChangeFont();
    void CheckRowHeightForFont();
    void OnColumnClick(int column) override;
    // The two-item menu; `run` false only builds it (for a look at it).
    QMenu* ShowTheMenu(bool run = true);

    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }
    // The column selection dialog, replaceable so that a test can drive it.
    void SetColumnDialog(std::function<void(CEditListCtrl&)> dialog) { m_columnDialog = std::move(dialog); }
    bool GetFontChanged() const { return m_fontChanged; }
    CTable* GetTable() const { return m_table; }

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    bool viewportEvent(QEvent* event) override;
    void OnColumnWidened(int column, int from, int to) override;

private:
    // Each list column as wide as its table column less 1, aligned as its header.
    void ApplyTableColumns();
    // The widened columns set back to the widths they had before, where the operator left them.
    void UndoWidening();

    bool m_fontChanged = false;
    CTable* m_table = nullptr;
    CMainWnd* m_editor = nullptr;
    CQRVInterface* m_look = nullptr;
    SLogFont m_listFont;
    FontChooser m_fontChooser;
    std::function<void(CEditListCtrl&)> m_columnDialog;
    QMenu* m_menu = nullptr;
    // Logical column -> {its width before the list widened it, its width after}, in pixels.
    std::map<int, std::pair<int, int>> m_widened;
};
