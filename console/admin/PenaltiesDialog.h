// CPenaltiesDialog: the overview of the result corrections of one run. One row per competitor
// that carries a correction (a comment alone does not count; hidden competitors never show), with
// its corrections as signed texts and its comment. Its menu adds a correction for any competitor
// of the run (a sub-menu ordered by number), modifies the selected ones through the correction
// dialog, or deletes their corrections (comment kept) with one synchronisation. The list follows
// the run's competitor notifications.
//
// The console's launcher makes one for each showing ("CPenaltiesDialog", "RunID" naming the run).
//
// Ownership: the look, the client and the launcher are lent. Threads: the user-interface thread.
#pragma once

#include <vector>

#include "console/admin/PenaltyModel.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"
#include "datamodel/Subjects.h"

class CLauncher;
class CQRVListCtrl;
class CRMComm;
class CRun;
class QLabel;
class QPushButton;
class QStandardItemModel;

namespace PenaltiesCommand {
inline constexpr DWORD kModify = 34000;
inline constexpr DWORD kDelete = 34001;
inline constexpr DWORD kFirstAdd = 34003;
}  // namespace PenaltiesCommand

class CPenaltiesDialog : public CQRVDialog, public CCompetitorsObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12065;
    static constexpr const char* kPlacement = "PenaltiesView";

    explicit CPenaltiesDialog(QWidget* parent = nullptr);
    ~CPenaltiesDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher);
    void SetRunID(DWORD runId) { m_runId = runId; }

    BOOL OnInitDialog() override;
    // False when the client does not know the run (the dialog then closes).
    bool Connect();
    void Disonnect();
    void FillPenaltyList();

    // The competitors the add sub-menu offers, in its order.
    std::vector<PenaltyModel::Car> GetAddCars() const;
    void OnCommand(DWORD command);
    void OnModifyPenalty();
    void OnDeletePenalty();
    void ShowContextMenu(QPoint screenPoint);

    // ---- CCompetitorsObserver ----
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;

    CQRVListCtrl* GetList() const { return m_list; }
    QStandardItemModel* GetModel() const { return m_model; }
    QString GetTitleText() const;
    std::vector<DWORD> GetSelectedIDs() const;

public slots:
    void done(int result) override;

private:
    void AddCompetitor(const CBaseCompetitor& competitor);

    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    DWORD m_runId = 0xFFFFFFFF;
    CRun* m_run = nullptr;
    CQRVImageList m_pictures;

    QLabel* m_title = nullptr;
    CQRVListCtrl* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_close = nullptr;
};
