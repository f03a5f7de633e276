// The paint pacer with a real window (offscreen): a change made again and again, each time
// followed by a pass of the event loop (as passings that arrive one by one), paints the window at
// most once a frame, and the last change is always painted.
#include "controls/PaintPacer.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>

#include "controls/tests/QtTestSupport.h"

namespace paint_pacer_test {

using controlstest::TestApplication;

// A window that shows a number and counts its paints.
class CounterWindow : public QWidget {
public:
    int value = 0;
    int painted = -1;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        dc.drawText(rect(), Qt::AlignCenter, QString::number(value));
        painted = value;
        ++paints;
    }
};

TEST(PaintPacerTest, AWindowPaintsAtMostOnceAFrameAndAlwaysItsLastChange) {
    TestApplication();
    CounterWindow window;
    window.resize(120, 40);
    window.show();
    CPaintPacer pacer;
    pacer.Install();
    QDeadlineTimer shown(10000);
    while (window.painted < 0 && !shown.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_EQ(window.painted, 0);

    // A quarter of a second of changes, each given a pass of the event loop.
    const int paintsBefore = window.paints;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 250) {
        ++window.value;
        window.update();
        QCoreApplication::processEvents();
    }
    const qint64 spent = elapsed.elapsed();
    QDeadlineTimer settled(10000);
    while ((window.painted != window.value || pacer.GetWaiting() > 0) && !settled.hasExpired())
        QCoreApplication::processEvents();
    const int paints = window.paints - paintsBefore;
    EXPECT_GT(window.value, 1000) << "far more changes than frames";
    EXPECT_EQ(window.painted, window.value) << "the last change is on screen";
    EXPECT_GE(paints, 2);
    // One frame each, the last one's paint after the loop included.
    EXPECT_LE(paints, spent / CPaintPacer::kFrame.count() + 2) << "in " << spent << " ms";
    EXPECT_GT(pacer.GetHeldBack(), 0);
    EXPECT_GE(pacer.GetPaints(&window), paints);

    // Without the pacer every pass paints again.
    pacer.Uninstall();
    const int unpaced = window.paints;
    for (int i = 0; i < 5; ++i) {
        ++window.value;
        window.update();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(window.paints - unpaced, 5);
    EXPECT_EQ(window.painted, window.value);
}

}  // namespace paint_pacer_test
