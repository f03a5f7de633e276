/*
 * Builds two nested splitters with three view panes and passes the timing panel's calls on to
 * those views. The constructor first fills the panes with empty holders and then swaps the views
 * in through SetView, so m_panes and m_views stay in step by pane index. Initialize must come
 * before Connect, since it hands the views the client, the host and the passing view. The splitter
 * positions follow m_loaded: they are read at the first visible size and written back on
 * destruction if they were read.
 */
#include "console/timing/TimingFrameWnd.h"

#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/TimingView.h"
#include "controls/QRVSplitterWnd.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Memory.h"

// The holders go in first because SetView replaces by splitter index and so needs an occupant at
// that index. The row splitter is itself index 0 of the column splitter.
CTimingFrameWnd::CTimingFrameWnd(QWidget* parent) : QWidget(parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("TimingFrame"));
        m_resultSplitter = new CQRVSplitterWnd(Qt::Horizontal, this);
        m_resultSplitter->setObjectName(QStringLiteral("ResultSplitter"));
        m_resultSplitter->setChildrenCollapsible(true);
        m_resultSplitter->SetGripCursor(QCursor(Qt::PointingHandCursor));
        m_resultSplitter->SetCollapseSide(0);
        m_resultSplitter->SetExpandedSize(kResultExpand);

        m_passingSplitter = new CQRVSplitterWnd(Qt::Vertical, m_resultSplitter);
        m_passingSplitter->setObjectName(QStringLiteral("PassingSplitter"));
        m_passingSplitter->setChildrenCollapsible(true);
        m_passingSplitter->SetGripCursor(QCursor(Qt::PointingHandCursor));
        m_passingSplitter->SetCollapseSide(0);
        m_passingSplitter->SetExpandedSize(kPassingExpand);

        for (int pane = 0; pane < kPaneCount; ++pane) {
            // Made without a parent; addWidget below makes the splitter its parent.
            auto* holder = new QWidget();
            holder->setObjectName(QStringLiteral("TimingPane%1").arg(pane));
            holder->setMinimumSize(0, 0);
            m_panes[pane] = holder;
        }
        m_passingSplitter->addWidget(m_panes[kPassingPane]);
        m_passingSplitter->addWidget(m_panes[kLapchartPane]);
        m_resultSplitter->addWidget(m_passingSplitter);
        m_resultSplitter->addWidget(m_panes[kResultPane]);
        // The views' own minimum sizes must not keep a splitter from collapsing a pane.
        m_passingSplitter->setMinimumSize(0, 0);

        auto* result = new CResultFormView();
        SetView(kResultPane, result, result);
        auto* passing = new CPassingView();
        SetView(kPassingPane, passing, passing);
        auto* lapchart = new CLapchartFormView();
        SetView(kLapchartPane, lapchart, lapchart);
    }
    QRV_CATCH("CTimingFrameWnd::CTimingFrameWnd()")
}

// The save belongs in the body: the child splitters still exist here and are deleted later by the
// QWidget destructor.
CTimingFrameWnd::~CTimingFrameWnd() {
    QRVRunOutermost(
        "CTimingFrameWnd::~CTimingFrameWnd()", [this] { SaveSettings(); }, ReportTo("Tarvex: error"));
}

// Without the m_loaded test, a frame that was made and dropped unseen would overwrite the stored
// positions with ones the operator did not choose.
void CTimingFrameWnd::SaveSettings() {
    QRV_TRY {
        // A frame that never had a size has nothing of the operator's to keep.
        if (!m_loaded)
            return;
        m_passingSplitter->SaveSettings(kSection, kPassingKey);
        m_resultSplitter->SaveSettings(kSection, kResultKey);
    }
    QRV_CATCH("CTimingFrameWnd::SaveSettings()")
}

// The index is the place within the pane's own splitter: passing is 0 and lap chart 1 in the row
// splitter, while result is 1 in the column splitter, whose 0 is the row splitter. The new view is
// neither initialized nor connected here; a view put in later needs both from the caller.
void CTimingFrameWnd::SetView(Pane pane, CTimingView* view, QWidget* widget) {
    QRV_TRY {
        CQRVSplitterWnd* splitter = pane == kResultPane ? m_resultSplitter : m_passingSplitter;
        const int index = pane == kLapchartPane ? 1 : pane == kResultPane ? 1 : 0;
        QWidget* old = splitter->replaceWidget(index, widget);
        // The splitter let go of the holder; nobody else owns it.
        delete old;
        m_panes[pane] = widget;
        m_views[pane] = view;
    }
    QRV_CATCH("CTimingFrameWnd::SetView()")
}

// Both this and showEvent try the load, because the size and the visibility may arrive in either
// order.
void CTimingFrameWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_resultSplitter->setGeometry(rect());
    LoadSettingsOnce();
}

void CTimingFrameWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_resultSplitter->setGeometry(rect());
    LoadSettingsOnce();
}

// A resize to 800 by 600 while still hidden returns at the test, and the show that follows does
// the load. m_loaded is set before the splitters move, so a nested event cannot start a second
// load.
void CTimingFrameWnd::LoadSettingsOnce() {
    QRV_TRY {
        // The splitters divide the room they have; before the frame is shown with a size they
        // have none.
        if (m_loaded || !isVisible() || width() <= 0 || height() <= 0)
            return;
        m_loaded = true;
        m_passingSplitter->LoadSettings(kSection, kPassingKey, kPassingDefault, 0);
        m_resultSplitter->LoadSettings(kSection, kResultKey, kResultDefault, 0);
    }
    QRV_CATCH("CTimingFrameWnd::LoadSettingsOnce()")
}

// Two passes: the passing view is known to the views before the first Initialize runs, so a view
// may use it there. The cast gives null if the passing pane holds another kind of view.
void CTimingFrameWnd::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        // The result and lap-chart views reach the passing list through the passing view.
        auto* passing = dynamic_cast<CPassingView*>(m_views[kPassingPane]);
        for (CTimingView* view : m_views)
            if (view != nullptr)
                view->SetPassingView(passing);
        for (int pane : {kResultPane, kPassingPane, kLapchartPane})
            if (CTimingView* view = m_views[pane])
                view->Initialize(look, client, host);
    }
    QRV_CATCH("CTimingFrameWnd::Initialize()")
}

// Hides the panes, not the splitters, and leaves the views' run connections as they are.
void CTimingFrameWnd::SetPanesVisible(bool visible) {
    for (int pane : {kPassingPane, kLapchartPane, kResultPane})
        m_panes[pane]->setVisible(visible);
}

void CTimingFrameWnd::OnConnectResultManager() {
    SetPanesVisible(true);
}

void CTimingFrameWnd::OnDisconnectResultManager() {
    SetPanesVisible(false);
}

// Just the passing view is told; OnAllData takes this path too.
void CTimingFrameWnd::OvalChanged() {
    QRV_TRY {
        if (CTimingView* view = m_views[kPassingPane])
            view->OvalChanged();
    }
    QRV_CATCH("CTimingFrameWnd::OvalChanged()")
}

// The passing view connects last, after the two views that hold a pointer to it.
void CTimingFrameWnd::Connect(CBaseRun* run) {
    QRV_TRY {
        for (int pane : {kLapchartPane, kResultPane, kPassingPane})
            if (CTimingView* view = m_views[pane])
                view->Connect(run);
    }
    QRV_CATCH("CTimingFrameWnd::Connect()")
}

// The memory release must stay behind the loop: before it, the views would still hold their rows.
void CTimingFrameWnd::Disconnect() {
    QRV_TRY {
        for (int pane : {kResultPane, kPassingPane, kLapchartPane})
            if (CTimingView* view = m_views[pane])
                view->Disconnect();
        // A long run's rows and cells, and whatever its race left in the heap, go back to the
        // system: the heap would keep the pages for the next run.
        platform::ReleaseFreedMemory();
    }
    QRV_CATCH("CTimingFrameWnd::Disconnect()")
}

// The passing view is left out; the result view is updated before the lap chart.
void CTimingFrameWnd::UpdateRun() {
    QRV_TRY {
        for (int pane : {kResultPane, kLapchartPane})
            if (CTimingView* view = m_views[pane])
                view->UpdateRun();
    }
    QRV_CATCH("CTimingFrameWnd::UpdateRun()")
}

void CTimingFrameWnd::ShowPassingCounter() {
    QRV_TRY {
        if (CTimingView* view = m_views[kPassingPane])
            view->ShowPassingCounter();
    }
    QRV_CATCH("CTimingFrameWnd::ShowPassingCounter()")
}

void CTimingFrameWnd::ShowLineupWindow() {
    QRV_TRY {
        if (CTimingView* view = m_views[kPassingPane])
            view->ShowLineupWindow();
    }
    QRV_CATCH("CTimingFrameWnd::ShowLineupWindow()")
}

void CTimingFrameWnd::ChangeResultColumns() {
    QRV_TRY {
        if (CTimingView* view = m_views[kResultPane])
            view->ChangeResultColumns();
    }
    QRV_CATCH("CTimingFrameWnd::ChangeResultColumns()")
}

// Keys other than F12 are ignored. The counter is shown first and then reset, so the reset finds
// it open.
void CTimingFrameWnd::ProcessKeyboardMessage(DWORD key) {
    QRV_TRY {
        if (key != kKeyF12)
            return;
        ShowPassingCounter();
        if (CTimingView* view = m_views[kPassingPane])
            view->ResetPassingCounter();
    }
    QRV_CATCH("CTimingFrameWnd::ProcessKeyboardMessage()")
}
