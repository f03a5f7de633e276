/*
 * Builds the lower-left pane and carries a run's life through it: Initialize makes the chart,
 * Connect and UpdateRun pass the run on and read its single-car flag, and Disconnect lets it go.
 * That flag and the bar's widget together decide, in UpdateChartPosition and LayOut, whether the
 * bar gets a strip at the top of the pane. Clicks travel the other way: the chart calls back with
 * a row id, which goes to the passing list.
 */
#include "console/timing/LapchartFormView.h"

#include <QtGui/QCursor>

#include "console/resultcontrols/ResultPictures.h"
#include "console/timing/PassingView.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"

CLapchartFormView::CLapchartFormView(QWidget* parent) : CQRVFormView(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("LapchartFormView"));
        setMinimumSize(0, 0);
        m_barHolder = new QWidget(this);
        m_barHolder->setObjectName(QStringLiteral("QualifyingBarHolder"));
        m_barHolder->hide();
    }
    QRV_CATCH("CLapchartFormView::CLapchartFormView()")
}

CLapchartFormView::~CLapchartFormView() = default;

// Given after Initialize, the bar would be connected to runs without ever having had its own
// Initialize call. A null widget counts as no bar in the layout, even if `bar` itself is set.
void CLapchartFormView::SetQualifyingBar(CQualifyingBarSlot* bar, QWidget* widget) {
    QRV_TRY {
        m_bar = bar;
        m_barWidget = widget;
        if (widget != nullptr) {
            // Changing the parent hides a widget in Qt, hence the show() below; it still stays
            // unseen until its holder is shown.
            widget->setParent(m_barHolder);
            widget->move(0, 0);
            widget->show();
        }
        LayOut(width(), height());
    }
    QRV_CATCH("CLapchartFormView::SetQualifyingBar()")
}

// The client is stored before CreateChart, which reads it from the member.
void CLapchartFormView::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVFormView::Initialize(look);
        m_client = client;
        if (m_bar != nullptr)
            m_bar->Initialize(look, client, host);
        CreateChart(look);
    }
    QRV_CATCH("CLapchartFormView::Initialize()")
}

// A chart that exists already is kept, so a repeated Initialize does not stack a second one on the
// first.
void CLapchartFormView::CreateChart(CQRVInterface* look) {
    QRV_TRY {
        if (m_chart != nullptr)
            return;
        m_chart = new CRMLapchart(this);
        m_chart->setObjectName(QStringLiteral("Lapchart"));
        m_chart->setWindowTitle(QStringLiteral("Lapchart"));
        m_chart->Initialize(look, m_client);
        m_chart->InitializeLapchart(static_cast<int>(ResultPicture::kPassingKinds),
                                    static_cast<int>(ResultPicture::kTiles), this);
        m_chart->SetCursors(ResultPicture::kCursorVertical, ResultPicture::kCursorHorizontal,
                            ResultPicture::kCursorDragVertical, ResultPicture::kCursorDragHorizontal,
                            ResultPicture::kCursorOverBox, ResultPicture::kCursorPressBox);
        m_chart->show();
        LayOut(width(), height());
    }
    QRV_CATCH("CLapchartFormView::CreateChart()")
}

void CLapchartFormView::Connect(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        if (m_chart != nullptr && run != nullptr)
            m_chart->Connect(run->GetID());
        if (m_bar != nullptr)
            m_bar->Connect(run);
        m_singleCar = run != nullptr && (run->GetFlags() & kRunFlagSingleCarQualifying) != 0;
        UpdateChartPosition();
    }
    QRV_CATCH("CLapchartFormView::Connect()")
}

// m_run is tested before it is cleared, so the chart is disconnected only when a run was held; the
// bar is told each time.
void CLapchartFormView::Disconnect() {
    QRV_TRY {
        if (m_run != nullptr && m_chart != nullptr)
            m_chart->Disconnect();
        m_run = nullptr;
        if (m_bar != nullptr)
            m_bar->Disconnect();
        // The bar keeps its place until the next run says otherwise.
        m_singleCar = false;
    }
    QRV_CATCH("CLapchartFormView::Disconnect()")
}

// The flag is read again because the run's settings may have changed since Connect. With no run it
// becomes false, which hides the bar and gives the chart the whole pane.
void CLapchartFormView::UpdateRun() {
    QRV_TRY {
        if (m_run != nullptr && m_chart != nullptr)
            m_chart->UpdateRun();
        m_singleCar = m_run != nullptr && (m_run->GetFlags() & kRunFlagSingleCarQualifying) != 0;
        if (m_bar != nullptr)
            m_bar->UpdateRun(m_run);
        UpdateChartPosition();
    }
    QRV_CATCH("CLapchartFormView::UpdateRun()")
}

// The condition for showing the holder must stay the same as the one in LayOut, or the chart would
// leave a gap or lie under the bar.
void CLapchartFormView::UpdateChartPosition() {
    m_barHolder->setVisible(m_singleCar && m_barWidget != nullptr);
    LayOut(width(), height());
}

void CLapchartFormView::OnPassingClicked(DWORD rowId) {
    QRV_TRY {
        if (m_passingView != nullptr)
            m_passingView->GetPassingList()->SelectPassing(rowId);
    }
    QRV_CATCH("CLapchartFormView::OnPassingClicked()")
}

// The passing is selected first, so that the menu opens with the clicked row as the selection.
void CLapchartFormView::OnPassingRightClicked(DWORD rowId) {
    QRV_TRY {
        if (m_passingView == nullptr)
            return;
        m_passingView->GetPassingList()->SelectPassing(rowId);
        m_passingView->GetPassingList()->ShowMenu(QCursor::pos());
    }
    QRV_CATCH("CLapchartFormView::OnPassingRightClicked()")
}

void CLapchartFormView::resizeEvent(QResizeEvent* event) {
    CQRVFormView::resizeEvent(event);
    LayOut(width(), height());
}

// In a pane of 400 by 300 with a bar 40 high, the holder lies at (1, 0) with 398 by 40 and the
// chart at (1, 40) with 399 by 259. Without the bar the chart starts at y = 0 and is 299 high. The
// max calls keep a tiny pane from giving negative sizes.
void CLapchartFormView::LayOut(int cx, int cy) {
    int y = 0;
    if (m_singleCar && m_barWidget != nullptr) {
        // The bar's present height wins and is set again unchanged, so repeated layouts do not
        // alter it; the size hint serves only while it has no height.
        const int h = m_barWidget->height() > 0 ? m_barWidget->height() : m_barWidget->sizeHint().height();
        m_barHolder->setGeometry(1, 0, std::max(0, cx - 2), h);
        m_barWidget->setGeometry(0, 0, std::max(0, cx - 2), h);
        y = h;
    }
    // Resize events can come before Initialize has made the chart.
    if (m_chart != nullptr)
        m_chart->setGeometry(1, y, std::max(0, cx - 1), std::max(0, cy - y - 1));
}
