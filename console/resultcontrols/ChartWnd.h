// CRMChartWnd: the window base that the competitor chart and the lap chart share, so that a host
// (the timing window's control form and its lap-chart view) holds either chart through the same
// four operations.
//
// Order of calls by a host: create the window, Initialize once, then Connect(run) and Disconnect
// as the shown run changes, UpdateRun when the shown run's settings may have changed.
//
// Ownership: the look and the client are borrowed and outlive the chart.
// Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QWidget>

#include "console/resultcontrols/ChartGeometry.h"
#include "platform/Types.h"

class CQRVInterface;
class CRMComm;

class CRMChartWnd : public QWidget {
public:
    explicit CRMChartWnd(QWidget* parent = nullptr) : QWidget(parent) {}
    ~CRMChartWnd() override = default;

    // Stores the look and the client.
    virtual void Initialize(CQRVInterface* look, CRMComm* client) = 0;
    // Shows that run.
    virtual void Connect(DWORD runId) = 0;
    // Stops showing the run.
    virtual void Disconnect() = 0;
    // The run's settings have changed.
    virtual void UpdateRun() = 0;
    // The program is closing: nothing is drawn on a timer any more (the modules' stop would
    // otherwise wait for a refresh of a window about to go).
    virtual void OnProgramClosing() {}

    // The scroll request of a scroll bar's action (QAbstractSlider::SliderAction).
    static EScrollCode ScrollCodeOf(int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                return EScrollCode::LineUp;
            case QAbstractSlider::SliderSingleStepAdd:
                return EScrollCode::LineDown;
            case QAbstractSlider::SliderPageStepSub:
                return EScrollCode::PageUp;
            case QAbstractSlider::SliderPageStepAdd:
                return EScrollCode::PageDown;
            case QAbstractSlider::SliderMove:
                return EScrollCode::ThumbTrack;
            case QAbstractSlider::SliderToMinimum:
                return EScrollCode::Top;
            case QAbstractSlider::SliderToMaximum:
                return EScrollCode::Bottom;
            default:
                return EScrollCode::EndScroll;
        }
    }
};
