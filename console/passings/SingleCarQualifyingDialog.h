// CSingleCarQualifyingDialog: the single-car qualifying bar above the lap chart while the run
// being timed is a single-car qualifying. It follows the car on track (CSingleCarQualifying
// decides): its number and name, last and best lap and the laps it still has to drive from the
// run's results, a lap progress bar that the car crosses in its expected lap time, the passings
// of other cars deleted while it is out, and the finish flag and the next warm-up flag given on
// their own once it has driven its laps. Its flag buttons go through the run control; the
// select-other button offers the cars seen since the last warm-up flag and makes the chosen one
// the car on track.
//
// Profile: "Operator"/"Auto Insert Finish Flag" and "Auto Insert Warmup Flag" (0 or 1, default 1),
// the two boxes, read when the bar is made and written when it goes.
//
// Ownership: the lap-chart view holds the bar (a CQualifyingBarSlot); the client, the look and
// the page are lent. A lap view or results view that announces its end is never touched again.
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/RMLapView.h"
#include "client/RMView.h"
#include "console/passings/SingleCarQualifying.h"
#include "console/timing/LapchartFormView.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CRMLapProgressBar;
class QCheckBox;
class QLabel;
class QTimer;

class CSingleCarQualifyingDialog : public CQRVDialog,
                                   public CQualifyingBarSlot,
                                   private CRMLapViewObserver,
                                   private CRMViewObserver,
                                   private CQualifyingRows {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10532;
    static constexpr const char* kSection = "Operator";
    static constexpr const char* kAutoFinishKey = "Auto Insert Finish Flag";
    static constexpr const char* kAutoWarmupKey = "Auto Insert Warmup Flag";
    static constexpr int kAnimationMs = 25;
    static constexpr DWORD kFirstCarCommand = 30001;

    explicit CSingleCarQualifyingDialog(QWidget* parent = nullptr);
    ~CSingleCarQualifyingDialog() override;

    // ---- CQualifyingBarSlot ----
    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void UpdateRun(CBaseRun* run) override;

    // The cars of the select-other menu, newest first, with their entry texts.
    std::vector<std::pair<DWORD, std::string>> OtherQualifiers() const;
    // Makes the car the one on track: its passings since the last warm-up flag are kept, those
    // of the other cars of the run deleted.
    void ChooseQualifier(DWORD competitor);
    void OnSelectOtherButton();
    // Runs the animation once, as its timer does.
    void UpdateExpectedLapTime();
    // For tests: the time of day the animation reads.
    void SetClock(std::function<QRVTIME()> now) { m_now = std::move(now); }

    bool IsConnected() const { return m_runId != QRV_NO_ID; }
    DWORD GetQualifier() const { return m_qualifier; }
    QRVTIME GetExpectedLapTime() const { return m_expectedLap; }
    bool IsWarmupInserted() const { return m_warmupInserted; }
    QLabel* GetQualifierLine() const { return m_line; }
    QLabel* GetLastLap() const { return m_last; }
    QLabel* GetBestLap() const { return m_best; }
    QLabel* GetLapsToGo() const { return m_toGo; }
    CRMLapProgressBar* GetProgressBar() const { return m_progress; }
    QCheckBox* GetAutoFinishBox() const { return m_autoFinish; }
    QCheckBox* GetAutoWarmupBox() const { return m_autoWarmup; }
    CQRVButton* GetGreenButton() const { return m_green; }
    CQRVButton* GetSelectOtherButton() const { return m_selectOther; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override {}

private:
    // ---- the lap view ----
    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) override {}
    void OnNotifyClear(CRMLapView* lapView) override;
    void OnSubjectRemoved(CRMLapView* lapView) override;
    // ---- the results view ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;
    // ---- CQualifyingRows ----
    size_t Count() const override;
    SQualifyingRow At(size_t index) const override;

    CBaseRun* FindRun() const;
    void CheckQualifier();
    void ShowDefault();
    void InsertFinishFlag();
    void UpdateFlags();
    void RequestFlag(int colour, int kind);
    void LayOut(int width);

    QLabel* m_line = nullptr;
    QLabel* m_last = nullptr;
    QLabel* m_best = nullptr;
    QLabel* m_toGo = nullptr;
    std::vector<QLabel*> m_captions;
    CQRVButton* m_warmup = nullptr;
    CQRVButton* m_green = nullptr;
    CQRVButton* m_finish = nullptr;
    CQRVButton* m_stop = nullptr;
    QCheckBox* m_autoFinish = nullptr;
    QCheckBox* m_autoWarmup = nullptr;
    CQRVButton* m_selectOther = nullptr;
    CRMLapProgressBar* m_progress = nullptr;
    QTimer* m_animation = nullptr;

    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CQRVInterface* m_look = nullptr;
    DWORD m_runId = QRV_NO_ID;
    CRMLapView* m_lapView = nullptr;
    CRMView* m_results = nullptr;
    DWORD m_qualifier = CSingleCarQualifying::kNone;
    int m_finishLaps = -1;
    bool m_firstPassingCounts = false;
    int m_colBest = -1;
    int m_colLast = -1;
    int m_colLaps = -1;
    int m_colNumber = -1;
    int m_colName = -1;
    QRVTIME m_expectedLap = QRVTIME_NONE;
    QRVTIME m_expectedNext = QRVTIME_NONE;
    bool m_warmupInserted = false;
    std::function<QRVTIME()> m_now;
};
