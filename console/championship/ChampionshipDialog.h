// CChampionshipPage: the page selector's championship page (the fourth), a frame that holds the
// championship manager as its only child, as large as itself, and passes the page selector's
// calls on to it.
//
// CChampionshipDialog: the championship manager. On the left the championship selector (season
// lines and championships) and the task panel, in the middle the rounds of the selected
// championship, on the right the page: the list of all championships or the standings of the
// selected one. Its decisions are CChampionshipManager's; the window shows the manager's state
// and hands it the operator's clicks.
//
// The page is shown from its text: nothing is written into the program folder and nothing is
// loaded from elsewhere (images and style sheets of other addresses included). Links of the page
// never navigate: the manager takes its action links, and other web addresses (http, https) go to
// the desktop's browser.
//
// Ownership: the page owns the dialog, the dialog its manager. Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "console/championship/ChampionshipManager.h"
#include "console/shell/TarvexPage.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CQRVGroupCtrl;
class CQRVListCtrl;
class CQRVStatic;
class CQRVTasksControl;
class QCheckBox;
class QComboBox;
class QStandardItemModel;
class QTextBrowser;

class CChampionshipDialog : public CQRVDialog, public CChampionshipManagerView {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 11260;
    static constexpr int kIdLabel = 11303;
    static constexpr int kIdSelector = 11300;
    static constexpr int kIdGroup = 11308;
    static constexpr int kIdRounds = 11302;
    static constexpr int kIdTies = 11387;
    static constexpr int kIdPage = 11314;
    static constexpr int kIdTasks = 1000;

    explicit CChampionshipDialog(QWidget* parent = nullptr);
    ~CChampionshipDialog() override;

    // `factory`, `prompter`, `chooser` and `files` are the program's when none.
    void Initialize(const CLaunchRequest& request, CDialogFactory* factory = nullptr,
                    CLauncherPrompter* prompter = nullptr, CFileChooser* chooser = nullptr,
                    CFileServices* files = nullptr);
    void OnConnect();
    void OnDisconnect();
    void OnAllData() {}
    void SelectEvent(long long eventId);

    // Posted by the task panel and the context menu.
    void OnCommand(DWORD command);
    // A link of the page.
    void OnLinkClicked(const QUrl& url);
    void OnTieCheck(bool showTies);
    // The selector's line chosen (-1 for none).
    void OnSelchangeChampionshipCombo(int line);
    void OnItemChangedRoundList();

    void OnControlsChanged() override;
    void OnPageChanged(const std::string& page) override;

    CChampionshipManager& GetManager() { return m_manager; }
    QComboBox* GetSelector() const { return m_selector; }
    CQRVListCtrl* GetRoundList() const { return m_rounds; }
    QCheckBox* GetTiesBox() const { return m_ties; }
    QTextBrowser* GetPageView() const { return m_page; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    // Whether the task panel's item of that task can be clicked.
    bool IsTaskItemEnabled(CChampionshipManager::ETask task) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Enter and Escape belong to the page, not to an embedded dialog.
    void accept() override {}
    void reject() override {}

private:
    void Layout();
    void ShowRoundMenu(const QPoint& at);

    CChampionshipManager m_manager;
    CQRVImageList m_pictures;
    CQRVStatic* m_label = nullptr;
    QComboBox* m_selector = nullptr;
    CQRVGroupCtrl* m_group = nullptr;
    CQRVListCtrl* m_rounds = nullptr;
    QStandardItemModel* m_roundModel = nullptr;
    QCheckBox* m_ties = nullptr;
    QTextBrowser* m_page = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    int m_taskItems[CChampionshipManager::kTaskCount] = {};
    // Set while the controls are refilled from the manager, so that their signals are not taken
    // for the operator's choices.
    bool m_filling = false;
};

class CChampionshipPage : public CTarvexPage {
    Q_OBJECT

public:
    CChampionshipPage();
    ~CChampionshipPage() override;

    void OnInitialize() override;
    void OnConnectResultManager() override;
    void OnDisconnectResultManager() override;
    void OnAllData() override;
    void OnEventChanged(CBaseEvent* event) override;

    CChampionshipDialog* GetDialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CChampionshipDialog* m_dialog = nullptr;
};
