// CLapchartFormView: the lower-left pane of the timing frame: the live lap chart of the current
// run (CRMLapchart) and, above it while the run is a single-car qualifying, the single-car
// qualifying bar. A click on a passing in the chart selects that passing in the passing list; a
// right click also opens the passing list's menu at the cursor.
//
// The qualifying bar belongs to the passings area; it sits in the view through CQualifyingBarSlot
// and, until it is given, the view has no bar and the chart takes the whole pane.
//
// Ownership: the frame's splitter owns the view (a Qt child); the chart and the bar's widget are
// the view's children; the client, the look, the page and the passing view are lent. Threads:
// the user-interface thread only.
#pragma once

#include "console/resultcontrols/Lapchart.h"
#include "console/timing/TimingView.h"
#include "controls/QRVFormView.h"

// The single-car qualifying bar as the lap-chart view drives it.
class CQualifyingBarSlot {
public:
    virtual ~CQualifyingBarSlot() = default;
    virtual void Initialize(CQRVInterface* /*look*/, CRMComm* /*client*/, CTimingHost* /*host*/) {}
    virtual void Connect(CBaseRun* /*run*/) {}
    virtual void Disconnect() {}
    virtual void UpdateRun(CBaseRun* /*run*/) {}
};

class CLapchartFormView : public CQRVFormView, public CTimingView, public CLapchartCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10523;
    static constexpr int kChartId = 12000;

    explicit CLapchartFormView(QWidget* parent = nullptr);
    ~CLapchartFormView() override;

    // The qualifying bar (`widget` becomes the holder's child); before Initialize.
    void SetQualifyingBar(CQualifyingBarSlot* bar, QWidget* widget);

    // ---- CTimingView ----
    void SetPassingView(CPassingView* view) override { m_passingView = view; }
    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void UpdateRun() override;

    // ---- CLapchartCallback ----
    void OnPassingClicked(DWORD rowId) override;
    void OnPassingRightClicked(DWORD rowId) override;

    CRMLapchart* GetChart() const { return m_chart; }
    QWidget* GetBarHolder() const { return m_barHolder; }
    bool IsSingleCar() const { return m_singleCar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateChart(CQRVInterface* look);
    void UpdateChartPosition();
    void LayOut(int cx, int cy);

    CRMComm* m_client = nullptr;
    CPassingView* m_passingView = nullptr;
    CBaseRun* m_run = nullptr;
    bool m_singleCar = false;
    CRMLapchart* m_chart = nullptr;
    QWidget* m_barHolder = nullptr;
    CQualifyingBarSlot* m_bar = nullptr;
    QWidget* m_barWidget = nullptr;
};
