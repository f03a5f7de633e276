// CSchedulePage: the registration page of the page selector (page 0). Its whole area is the group
// and run dialog; beside it the page keeps the competitor database window, a window of its own
// that F3 (or the dialog's task) shows and hides. A database window that was open when the
// operator left the page comes back with the page; one that was closed stays closed.
//
// The page keeps the task pictures and the class pictures that both dialogs and their lists
// share, passes the page selector's notices on (connect and disconnect to both, the database
// first; the complete data set to the database window only; the current event to the group and
// run dialog) and lets the two competitor lists find each other (CCompetitorListHost). Both
// windows take the page's services bundle and reach the page only as their CScheduleHost.
//
// Ownership: the two dialogs are Qt children (the database window a separate window with the page
// as its parent) and are deleted with the page, the database window first; the services are lent.
// Threads: the user-interface thread only.
#pragma once

#include <memory>

#include "console/registration/GroupRunSelection.h"
#include "console/registration/ScheduleHost.h"
#include "console/shell/TarvexPage.h"
#include "controls/QRVImageList.h"

class CCompetitorDatabaseDialog;
class CCompetitorListHost;
class CDatabaseCompetitorListCtrl;
class CEventRunCompetitorListCtrl;
class CGroupRunDialog;
class CLauncherPrompter;

class CSchedulePage : public CTarvexPage, private CScheduleHost {
    Q_OBJECT

public:
    static constexpr int kTaskPictureCount = 28;

    explicit CSchedulePage(QWidget* parent = nullptr);
    ~CSchedulePage() override;

    void OnAllData() override;
    void SetVisible(bool visible) override;
    void OnInitialize() override;
    void OnEventChanged(CBaseEvent* event) override;
    void OnConnectResultManager() override;
    void OnDisconnectResultManager() override;
    void ProcessKeyboardMessage(DWORD key, QRVTIME time) override;

    // Hides the database window when it shows, shows it otherwise.
    void ShowCompetitorDatabase() override;

    // Tests answer the dialogs' questions and messages; null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter);

    CGroupRunDialog* GetGroupRunDialog() const { return m_groupRun; }
    CCompetitorDatabaseDialog* GetDatabaseDialog() const { return m_database; }
    CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() const override;
    CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() const;
    CCompetitorListHost* GetListHost() const override;
    const CQRVImageList& GetTaskPictures() const override { return m_taskPictures; }
    CQRVImageList& GetClassPictures() override { return m_classPictures; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class CListHost;

    // CScheduleHost.
    CSelectionCallback* GetSelection() const override { return GetSelectionCallback(); }

    CQRVImageList m_taskPictures;
    CQRVImageList m_classPictures;
    GroupRunSelection::CDatabaseVisibility m_visibility;
    std::unique_ptr<CListHost> m_listHost;
    CCompetitorDatabaseDialog* m_database = nullptr;
    CGroupRunDialog* m_groupRun = nullptr;
};

// The page's 28 task pictures: the event list's eleven, then the registration tasks' own.
void MakeRegistrationTaskPictures(CQRVImageList& list);
