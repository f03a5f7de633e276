// CAutoFinishDialog: the automatic finish of the passing view. It follows the run being timed
// (CActiveRunFollower; runs with a staggered start or single-car qualifying are left alone), reads
// the run's remaining time from the server's run-information view, and lets CAutoFinish decide.
// Shortly before the finish it shows itself as a small black window with a large seven-segment
// countdown (seconds or laps remaining), plus and minus for the laps, and a button that cancels
// the automatic finish for this run; at the finish it sends the finish flag row itself (the one
// flag that does not go through the run control) and hides itself five seconds later. It belongs
// to the run it finishes: while the timing page shows another run it stays out of sight.
//
// Ownership: the passing view owns the dialog (a CPassingTool); the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "client/RMView.h"
#include "console/passings/ActiveRunFollower.h"
#include "console/passings/AutoFinish.h"
#include "console/timing/PassingView.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVSegmentCtrl;
class QLabel;
class QTimer;

class CAutoFinishDialog : public CQRVDialog,
                          public CPassingTool,
                          private CActiveRunListener,
                          private CRMViewObserver,
                          private CAutoFinishActions,
                          private CAutoFinishRows {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10518;

    explicit CAutoFinishDialog(QWidget* parent = nullptr);
    ~CAutoFinishDialog() override;

    // Where the countdown shows (its top left, in screen coordinates): beside the passing view
    // `view`, never over its rows, the operator watching them while the finish nears. Below the
    // view (over the lap chart), else right of it, else left, else above it, each at the view's
    // left or top edge and kept on `screen`; over the view's top right corner only when none fits.
    static QPoint PlaceBeside(const QRect& view, const QSize& box, const QRect& screen);

    // ---- CPassingTool ----
    void Initialize(CQRVInterface* look, CRMComm* client) override;
    // The run the timing page shows.
    void Connect(CBaseRun* run) override;
    void Disconnect() override;

    BOOL OnInitDialog() override;
    // Esc and the close box cancel the automatic finish as the button does.
    void reject() override;
    void OnAddButton();
    void OnRemoveButton();
    void OnCancelButton();

    const CAutoFinish& GetModel() const { return m_model; }
    const CActiveRunFollower& GetFollower() const { return m_follower; }
    CQRVSegmentCtrl* GetDisplay() const { return m_display; }
    QLabel* GetLabel() const { return m_label; }
    CQRVButton* GetPlusButton() const { return m_plus; }
    CQRVButton* GetMinusButton() const { return m_minus; }
    CQRVButton* GetCancelButton() const { return m_cancel; }
    QTimer* GetLapTimer() const { return m_lapTimer; }
    QTimer* GetHideTimer() const { return m_hideTimer; }
    // For tests: the time of day when no passing places the finish.
    void SetClock(std::function<QRVTIME()> now);

private:
    void ShowIfOnItsRun();
    // ---- CActiveRunListener ----
    bool AcceptsRun(const CRun& run) override;
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnRunDisconnected() override;
    void OnRunModified(CRun* run) override;
    void OnLapRowsLoaded(CRMLapView* lapView) override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsModified(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnLapRowsCleared() override;

    // ---- CRMViewObserver (the run-information view) ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // ---- CAutoFinishActions ----
    bool IsShown() const override;
    void ShowCountdown(const std::string& captionKey, const std::string& labelKey, bool lapButtons) override;
    void SetDisplay(const std::string& text) override;
    void Hide() override;
    bool InsertFinishFlag(QRVTIME timeOfDay) override;
    void ShowFinished() override;
    void ChangeRunToLaps(int laps) override;
    void StartLapTimer() override;

    // ---- CAutoFinishRows ----
    size_t Count() const override;
    SAutoFinishRow At(size_t index) const override;

    void PaintBlack();
    void StyleButton(CQRVButton* button, CQRVInterface* look);
    void LetRunInfoGo();

    CQRVButton* m_minus = nullptr;
    CQRVButton* m_plus = nullptr;
    QLabel* m_label = nullptr;
    CQRVSegmentCtrl* m_display = nullptr;
    CQRVButton* m_cancel = nullptr;
    QTimer* m_lapTimer = nullptr;
    QTimer* m_hideTimer = nullptr;
    CRMView* m_runInfo = nullptr;
    int m_timeToGoColumn = -1;
    std::string m_runName;
    // The countdown is on (shown while the page shows its run); the page's run.
    bool m_shown = false;
    DWORD m_pageRunId = QRV_NO_ID;
    std::function<QRVTIME()> m_now;
    CAutoFinish m_model;
    CActiveRunFollower m_follower;
};
