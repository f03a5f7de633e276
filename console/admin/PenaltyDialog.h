// CPenaltyDialog: corrects the results of queued competitors of one run. For the head of its
// queue it shows the uncorrected and the corrected total time, laps, best lap and points, a
// position to put the competitor at (only in a run with results that is not being timed) and a
// comment; OK and Next store the differences as the competitor's corrections on an editable copy
// with one synchronisation each. The values come from the run's result view, which the server
// computes with the stored corrections; PenaltyModel derives the uncorrected values.
//
// The console's launcher keeps one for the console's life ("CPenaltyDialog"): callers queue ids and
// show it for a run. The queue survives between showings until OK or Cancel empties it.
//
// Only the competitor shown can be stored: while none is shown (it left the run, or has no row
// yet) OK and Next are disabled.
//
// Ownership: the client and the look are lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QString>

#include "client/RMView.h"
#include "console/admin/PenaltyModel.h"
#include "controls/QRVDialog.h"

class CQRVStatic;
class CQRVTimeCtrl;
class CRMComm;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CPenaltyDialog : public CQRVDialog, public CRMViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12066;

    explicit CPenaltyDialog(QWidget* parent = nullptr);
    ~CPenaltyDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void AddCompetitor(DWORD competitorId) { m_queue.Add(competitorId); }
    void SetRunID(DWORD runId) { m_runId = runId; }
    DWORD GetRunID() const { return m_runId; }
    const CPenaltyQueue& GetQueue() const { return m_queue; }

    BOOL OnInitDialog() override;
    void Connect(DWORD runId);
    void Disconnect();
    // Shows the head of the queue; true when it did.
    bool PrepareNextObjext();
    // Stores the corrections of the shown head; true when it did.
    bool CommitCurrentObject();
    void UpdateInformation();

    void OnNextButton();
    void OnOK();
    void OnCancel();
    void OnPositionCheck();

    // ---- CRMViewObserver ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // The controls, for tests.
    QLabel* GetCompetitorLine() const { return m_line; }
    CQRVTimeCtrl* GetTotalUncorrected() const { return m_totalOld; }
    CQRVTimeCtrl* GetTotalCorrected() const { return m_totalNew; }
    QLineEdit* GetLapsUncorrected() const { return m_lapsOld; }
    QSpinBox* GetLapsCorrected() const { return m_lapsNew; }
    CQRVTimeCtrl* GetBestUncorrected() const { return m_bestOld; }
    CQRVTimeCtrl* GetBestCorrected() const { return m_bestNew; }
    QLineEdit* GetPointsUncorrected() const { return m_pointsOld; }
    QLineEdit* GetPointsCorrected() const { return m_pointsNew; }
    QCheckBox* GetPositionCheck() const { return m_positionCheck; }
    QSpinBox* GetPosition() const { return m_position; }
    QLineEdit* GetComment() const { return m_comment; }
    QLabel* GetTotalText() const { return m_totalText; }
    QLabel* GetLapsText() const { return m_lapsText; }
    QLabel* GetBestText() const { return m_bestText; }
    QLabel* GetPointsText() const { return m_pointsText; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetOKButton() const { return m_ok; }
    DWORD GetShownID() const { return m_shownId; }
    CRMView* GetView() const { return m_view; }

public slots:
    void done(int result) override;
    void reject() override;

private:
    void OnChange();
    PenaltyModel::Edited ReadControls() const;
    void UpdateButtons();

    CRMComm* m_client = nullptr;
    CRMView* m_view = nullptr;
    DWORD m_runId = 0xFFFFFFFF;
    CPenaltyQueue m_queue;
    // The competitor whose values the controls show; none until a head is shown.
    DWORD m_shownId = 0xFFFFFFFF;
    int m_totalColumn = -1;
    int m_lapsColumn = -1;
    int m_bestColumn = -1;
    int m_positionColumn = -1;

    QLabel* m_line = nullptr;
    QLabel* m_info = nullptr;
    CQRVTimeCtrl* m_totalOld = nullptr;
    CQRVTimeCtrl* m_totalNew = nullptr;
    QLabel* m_totalText = nullptr;
    QLineEdit* m_lapsOld = nullptr;
    QSpinBox* m_lapsNew = nullptr;
    QLabel* m_lapsText = nullptr;
    CQRVTimeCtrl* m_bestOld = nullptr;
    CQRVTimeCtrl* m_bestNew = nullptr;
    QLabel* m_bestText = nullptr;
    // The points texts as the shown competitor's values were written, and its stored correction.
    struct SShownPoints {
        QString uncorrected;
        QString corrected;
        double correction = 0.0;
    } m_shownPoints;
    QLineEdit* m_pointsOld = nullptr;
    QLineEdit* m_pointsNew = nullptr;
    QLabel* m_pointsText = nullptr;
    QCheckBox* m_positionCheck = nullptr;
    QSpinBox* m_position = nullptr;
    QLineEdit* m_comment = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
