// The competitor lists of the registration page, both over the competitors view
// ("lgView_Competitors" with "UniqueID"), each in a detail view (the view's columns) or an icon view
// (one entry per competitor with its class picture, in columns 200 pixels wide) of one model and
// one selection:
//   - CEventRunCompetitorListCtrl: the competitors of one group or run. Drop target of the database
//     list only: a drop copies the database list's selection in (AddSelectedDatabaseCompetitors,
//     one pass of CCompetitorCopyLoop; copying into a run also makes or updates the competitor in
//     the run's group, without a question).
//   - CDatabaseCompetitorListCtrl: the competitor database, the only drag source; the competitors
//     that the group chosen in the group and run list holds (same car registration) are drawn dark
//     red.
// Their rules (texts, colours, menus, print filters, keys) are in CompetitorListRules.h.
//
// What the lists need from the page and dialogs around them comes through CCompetitorListHost; the
// questions and messages through CCopyQuestions (the question dialog by default) and the yes/no
// confirmations through a CLauncherPrompter.
//
// Ownership: the client, the look, the host, the questions and the prompter are lent and must
// outlive the list; the list owns its icon view and menu pictures.
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVImageList.h"

class CBaseCompetitor;
class CCopyQuestions;
class CDatabaseCompetitorListCtrl;
class CLauncher;
class CEventRunCompetitorListCtrl;
class CLauncherPrompter;
class CQRVInterface;
class Cevent;
class QListView;
struct CTreeMenuEntry;

// The registration page and its two dialogs, as the lists see them.
class CCompetitorListHost {
public:
    virtual ~CCompetitorListHost() = default;
    virtual CLauncher* GetLauncher() = 0;
    virtual const CQRVImageList* GetClassPictures() = 0;
    virtual CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() = 0;
    virtual CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() = 0;
    // The group and run dialog's heading (competitor and class counts).
    virtual void UpdateGroupRunStatic() {}
    // The database dialog's heading.
    virtual void UpdateDatabaseStatic() {}
};

// What both lists share: the icon view, tool tips, menus, keys and the selection in row order.
class CCompetitorListCtrl : public CRMListCtrl {
    Q_OBJECT

public:
    static constexpr int kIconColumnWidth = 200;

    explicit CCompetitorListCtrl(QWidget* parent = nullptr);
    ~CCompetitorListCtrl() override;

    // Null: the question dialog and message boxes.
    void SetQuestions(CCopyQuestions* questions) { m_questions = questions; }
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    virtual void SetIconView(bool on);
    bool IsIconView() const { return m_iconView; }
    QListView* GetIconList() const { return m_icons; }

    // The id of the group, run or database shown; QRV_NO_ID for none.
    DWORD GetShownID() const { return m_shownId; }
    // The selected rows and their ids in row order.
    std::vector<int> GetSelectedItems() const;
    std::vector<DWORD> GetSelectedIDs() const;
    // The competitor of a row; null when it is not in the mirror.
    CBaseCompetitor* RowCompetitor(int item) const;
    // The tool tip of the row at `item`; empty when it has no view row or competitor.
    std::string GetToolTip(int item) const;

    // The context menu at a screen point ((-1, -1): beside the selection) and the commands.
    virtual std::vector<CTreeMenuEntry> GetContextMenu() = 0;
    void ShowContextMenu(QPoint screenPoint);
    virtual bool OnCommand(DWORD command) = 0;
    void OnDoubleClick();

    std::string GetCellData(int rowIndex, int column, const CRMViewRow* row) override;
    int GetImageData(int rowIndex, int column, const CRMViewRow* row) override;
    // The columns the lists start with before the operator saved a choice: number, names, class,
    // (start position,) transponders, the custom competitor fields and both registrations.
    std::vector<std::string> DefaultColumns(bool withStartPosition) const;

protected:
    virtual bool ShowsUnregisteredTransponder() const { return false; }
    CLauncherPrompter& Prompter() const;
    CCopyQuestions& Questions();
    bool AskYesNo(const char* title, const char* text);
    // Every selected competitor's transponders emptied (all of them when `keepUnregistered` is
    // false, else only those with a car registration), after a Yes.
    void ResetTransponders(bool keepUnregistered);
    void RemoveSelected(const char* title, const char* text);
    void PlaceIconView();
    QString DragText(const std::string& multiple) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    CQRVInterface* m_look = nullptr;
    CCompetitorListHost* m_host = nullptr;
    DWORD m_shownId = QRV_NO_ID;
    bool m_iconView = false;

private:
    bool ShowToolTip(QWidget* over, QPoint at, int item);

    QListView* m_icons = nullptr;
    CQRVImageList m_menuPictures;
    CCopyQuestions* m_questions = nullptr;
    std::unique_ptr<CCopyQuestions> m_ownQuestions;
    CLauncherPrompter* m_prompter = nullptr;
    int m_iconPressed = -1;
    QPoint m_iconPressPoint;
};

class CEventRunCompetitorListCtrl : public CCompetitorListCtrl {
    Q_OBJECT

public:
    static constexpr const char* kLayoutName = "EventRunCompetitor";
    static constexpr const char* kSection = "GroupRunDialog";
    static constexpr const char* kTemplate = "CompetitorsInEvent.pmt";

    explicit CEventRunCompetitorListCtrl(QWidget* parent = nullptr);
    ~CEventRunCompetitorListCtrl() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CCompetitorListHost* host);
    void SetGroupAndRun(DWORD id);
    void SetIconView(bool on) override;
    void SelectCompetitors(const std::string& className);
    void AddSelectedDatabaseCompetitors(CDatabaseCompetitorListCtrl* database);
    // Saves the layout and the view mode (the window's destroy).
    void OnDestroy();

    void OnAddCompetitor();
    void OnEditCompetitor();
    void OnDeleteCompetitor();
    void OnResetCompetitors();
    void OnSelectAllCompetitors();
    void OnPrintCompetitors();
    void OnModifyColumnSettingsCompetitors();

    std::vector<CTreeMenuEntry> GetContextMenu() override;
    bool OnCommand(DWORD command) override;
    int GetTransponderColumn() const { return m_transponderColumn; }

    BOOL OnStartDrag(int item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;

protected:
    bool ShowsUnregisteredTransponder() const override { return true; }
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListCount(int before, int after) override;

private:
    int m_transponderColumn = -1;
    bool m_destroyed = false;
};

class CDatabaseCompetitorListCtrl : public CCompetitorListCtrl {
    Q_OBJECT

public:
    static constexpr const char* kLayoutName = "CompetitorDatabase";
    static constexpr const char* kSection = "DatabaseView";
    static constexpr const char* kTemplate = "CompetitorsInDatabase.pmt";

    explicit CDatabaseCompetitorListCtrl(QWidget* parent = nullptr);
    ~CDatabaseCompetitorListCtrl() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CCompetitorListHost* host);
    // Connects to the database's view; a private one (`privateFlag` 1) can be filtered.
    void ConnectDatabase(int privateFlag = 0);
    // The default columns, once the complete data set is there.
    void OnAllData();
    void SetIconView(bool on) override;
    void SetHighlightGroup(const Cevent* group);
    const Cevent* GetHighlightGroup() const { return m_highlight; }
    void SelectGroupRun(DWORD id) { m_target = id; }
    DWORD GetTarget() const { return m_target; }
    void SetDefaultClass(const std::string& className) { m_presetClass = className; }
    const std::string& GetDefaultClass() const { return m_presetClass; }
    void OnDestroy();

    void OnAddCompetitor();
    void OnEditCompetitor();
    void OnDeleteCompetitor();
    void OnResetCompetitors();
    void OnSelectAllCompetitors();
    void OnAddSelectedCompetitors();
    void OnPrintCompetitors();
    void OnModifyColumnSettingsCompetitors();

    std::vector<CTreeMenuEntry> GetContextMenu() override;
    bool OnCommand(DWORD command) override;
    void UpdateAll() override;

    BOOL OnStartDrag(int item) override;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListCount(int before, int after) override;

private:
    void AddDefaultColumns(bool withStartPosition);

    const Cevent* m_highlight = nullptr;
    DWORD m_target = QRV_NO_ID;
    std::string m_presetClass;
    int m_registrationColumn = -1;
    int m_driverRegistrationColumn = -1;
    bool m_destroyed = false;
};
