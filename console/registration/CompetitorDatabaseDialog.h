// CCompetitorDatabaseDialog: the competitor database window of the registration page, a window of
// its own that the page shows and hides (F3). It holds the database list and the class list and
// joins them: a task panel (new class, new competitor, import, export, view switch, print), a
// search over every column of the database list (case ignored, any part of a cell), Show all, and
// the class choice, which shows only the competitors of the picked classes (names compared
// exactly) and presets the first as the class of a new competitor. A search holds until Show all
// or until the class list is clicked; meanwhile the class choice does not filter
// (GroupRunSelection::CDatabaseFilter). The heading counts the competitors held and shown.
//
// Enter runs the search; it never closes the window, nor does Escape. Close hides it. Its place on
// the screen is kept under "CompetitorDatabase".
//
// Ownership: the services bundle and the host (the page) are lent. Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/lists/ClassListCtrl.h"
#include "console/registration/GroupRunSelection.h"
#include "controls/QRVDialog.h"

class CDatabaseCompetitorListCtrl;
class CLauncherPrompter;
class CQRVGroupCtrl;
class CQRVInfoCtrl;
class CQRVTasksControl;
class CRMComm;
struct SConsoleServices;
class CScheduleHost;
class QLabel;
class QLineEdit;
class QPushButton;

class CCompetitorDatabaseDialog : public CQRVDialog, public CClassListOwner {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 11101;
    static constexpr DWORD kBannerPicture = 11253;
    static constexpr DWORD kTaskBottomPicture = 11252;
    static constexpr const char* kPlacement = "CompetitorDatabase";

    explicit CCompetitorDatabaseDialog(QWidget* parent = nullptr);
    ~CCompetitorDatabaseDialog() override;

    // The page's services bundle and the page itself as the host, both lent; they must outlive
    // the window.
    void Initialize(const SConsoleServices& services, CScheduleHost* host);
    void SetPrompter(CLauncherPrompter* prompter);
    void OnConnect();
    void OnDisconnect();
    void OnAllData();
    void UpdateDatabaseStatic();

    // CClassListOwner
    void OnClassesSelected(const std::vector<std::string>& names) override;
    void ClearSearchMark() override { m_filter.ClearSearchMark(); }
    CDatabaseCompetitorListCtrl* GetDatabaseList() override { return m_database; }

    void OnCommand(DWORD command);
    void OnSearchButton();
    void OnShowallButton();
    void OnCloseButton();
    // A test may answer the view menu instead of the operator (0 for a dismissed menu).
    std::function<DWORD(bool iconView)> chooseView;

    BOOL OnInitDialog() override;

    bool IsSearchShown() const { return m_filter.IsSearchShown(); }
    const std::string& GetClassChoice() const { return m_filter.GetClassChoice(); }
    QString GetHeading() const;
    CClassListCtrl* GetClassList() const { return m_classes; }
    QLineEdit* GetSearchEdit() const { return m_search; }
    QPushButton* GetSearchButton() const { return m_searchButton; }
    QPushButton* GetShowAllButton() const { return m_showAllButton; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }

public slots:
    // Enter searches; Escape does nothing.
    void accept() override;
    void reject() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnChangeSearchEdit();
    void OnSwitchView();

    CRMComm* m_client = nullptr;
    const SConsoleServices* m_services = nullptr;
    CScheduleHost* m_host = nullptr;
    GroupRunSelection::CDatabaseFilter m_filter;
    bool m_placementLoaded = false;

    CQRVInfoCtrl* m_banner = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_showAllButton = nullptr;
    CQRVGroupCtrl* m_classBox = nullptr;
    CClassListCtrl* m_classes = nullptr;
    CQRVGroupCtrl* m_databaseBox = nullptr;
    CDatabaseCompetitorListCtrl* m_database = nullptr;
    QPushButton* m_closeButton = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
};
