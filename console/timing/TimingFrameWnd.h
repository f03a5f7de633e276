// CTimingFrameWnd: the right-hand area of the timing panel. Two collapsible splitters lay out the
// three views: the passing view above the lap-chart view in the left column, the result view in
// the right column. A grip click on the column bar gives the left column all the width (the
// result view goes) and on the row bar gives the passing view all the height; the next click
// brings back the size from before. Both splitters keep their state in the console's profile
// (section "Modules\Operator", keys "PassingSplitter1" and "ResultSplitter1", each with its
// "Collapsed" companion), read once the frame first has a size and written when it goes.
//
// The frame makes the three views (CPassingView, CLapchartFormView, CResultFormView) and fans the
// panel's calls out to the views in a fixed order (connect: lap chart, result,
// passing; disconnect: result, passing, lap chart) and takes F12: the passing counter shown and
// reset. A pane without a view keeps an empty holder.
//
// Ownership: the splitters own the panes and the views' widgets (Qt children); the views are
// lent for as long as their widgets live. Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QWidget>

#include <array>

#include "platform/Types.h"

class CBaseRun;
class CTimingHost;
class CQRVInterface;
class CQRVSplitterWnd;
class CRMComm;
class CTimingView;

class CTimingFrameWnd : public QWidget {
    Q_OBJECT

public:
    enum Pane { kPassingPane, kLapchartPane, kResultPane, kPaneCount };

    static constexpr const char* kSection = "Modules\\Operator";
    static constexpr const char* kPassingKey = "PassingSplitter1";
    static constexpr const char* kResultKey = "ResultSplitter1";
    static constexpr int kPassingDefault = 450;
    static constexpr int kResultDefault = 400;
    static constexpr int kPassingExpand = 400;
    static constexpr int kResultExpand = 450;
    static constexpr DWORD kKeyF12 = 0x7B;

    explicit CTimingFrameWnd(QWidget* parent = nullptr);
    // Saves both splitters.
    ~CTimingFrameWnd() override;

    // Puts a view into its pane in place of the one there (which goes); `widget` becomes the
    // splitter's.
    void SetView(Pane pane, CTimingView* view, QWidget* widget);
    CTimingView* GetView(Pane pane) const { return m_views[pane]; }
    QWidget* GetPane(Pane pane) const { return m_panes[pane]; }

    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host);
    void OnConnectResultManager();
    void OnDisconnectResultManager();
    void OnAllData() { OvalChanged(); }
    void OvalChanged();
    void Connect(CBaseRun* run);
    void Disconnect();
    void UpdateRun();
    void ShowPassingCounter();
    void ShowLineupWindow();
    void ChangeResultColumns();
    void ProcessKeyboardMessage(DWORD key);

    void SaveSettings();
    CQRVSplitterWnd* GetPassingSplitter() const { return m_passingSplitter; }
    CQRVSplitterWnd* GetResultSplitter() const { return m_resultSplitter; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadSettingsOnce();
    void SetPanesVisible(bool visible);

    CQRVSplitterWnd* m_resultSplitter = nullptr;
    CQRVSplitterWnd* m_passingSplitter = nullptr;
    std::array<QWidget*, kPaneCount> m_panes{};
    std::array<CTimingView*, kPaneCount> m_views{};
    bool m_loaded = false;
};
