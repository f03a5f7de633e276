// The announcements of one run or merged result:
//   - CAnnouncementsDialog lists them live from the server's view "lgView_Announcements" of the
//     run or merge (time and text, one row each, the row id the announcement's id) and adds,
//     modifies (also by a double click) and deletes them from its context menu; a deletion is sent
//     at once without a question. The list changes only when the server's rows come back.
//   - CAnnouncementDialog edits the text of one announcement (at most 100 characters) or makes a
//     new one; OK sends it with one synchronisation. Its priority list stays hidden: a new
//     announcement is stored as normal (1), an existing one keeps the priority it has.
// ResultListRules decides the menu, the title and the priority.
//
// The console's launcher opens the list dialog by name ("CAnnouncementsDialog", with "RunID" naming
// the run or merge); the list dialog opens the edit dialog itself.
//
// Ownership: the look and the client are lent and must outlive the dialogs. Threads: the
// user-interface thread only.
#pragma once

#include <functional>

#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CBaseAnnouncement;
class CQRVStatic;
class CRMComm;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class CAnnouncementDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12059;
    static constexpr int kIdText = 12000;
    static constexpr int kIdPriority = 12001;
    static constexpr int kMaxText = 100;

    explicit CAnnouncementDialog(QWidget* parent = nullptr);
    ~CAnnouncementDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    // `announcementId` -1 asks for a new announcement of the run or merge `containerId`.
    void SetAnnouncement(DWORD announcementId, DWORD containerId);

    BOOL OnInitDialog() override;
    void UpdateInformation();
    // Sends the announcement (unless an existing one was not found) and closes with OK.
    void OnOK();

    QPlainTextEdit* GetTextEdit() const { return m_text; }
    QComboBox* GetPriorityList() const { return m_priority; }

private:
    CRMComm* m_client = nullptr;
    DWORD m_announcementId = QRV_NO_ID;
    DWORD m_containerId = QRV_NO_ID;
    const CBaseAnnouncement* m_found = nullptr;

    QPlainTextEdit* m_text = nullptr;
    QLabel* m_priorityLabel = nullptr;
    QComboBox* m_priority = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CAnnouncementsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12060;
    static constexpr int kIdTitle = 12003;
    static constexpr int kIdNote = 12002;
    static constexpr int kIdList = 12004;
    static constexpr int kIdPicture = 12005;
    static constexpr const char* kViewName = "lgView_Announcements";
    static constexpr const char* kPlacement = "AnnouncementsDialog";

    explicit CAnnouncementsDialog(QWidget* parent = nullptr);
    ~CAnnouncementsDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client);
    // The run or merge whose announcements are shown; set before the dialog shows.
    void SetContainerID(DWORD id) { m_containerId = id; }
    DWORD GetContainerID() const { return m_containerId; }

    BOOL OnInitDialog() override;
    void Connect();
    // Leaves the view; the dialog then shows no run or merge.
    void Disconnect();

    // The menu's commands; a modify or delete without a selected row does nothing.
    void OnCommand(DWORD command);
    // Each runs the edit dialog modally; a test may replace how it is run.
    std::function<void(CAnnouncementDialog&)> runEditDialog;

    CRMListCtrl* GetList() const { return m_list; }
    QString GetTitleText() const;

public slots:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnRClickAnnouncementList(const QPoint& at);
    // The first selected row's announcement id; -1 for none.
    DWORD SelectedAnnouncement() const;
    void OpenEditDialog(DWORD announcementId);

    CRMComm* m_client = nullptr;
    DWORD m_containerId = QRV_NO_ID;
    bool m_left = false;
    CQRVImageList m_pictures;

    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_title = nullptr;
    CRMListCtrl* m_list = nullptr;
    CQRVStatic* m_note = nullptr;
    QPushButton* m_close = nullptr;
};
