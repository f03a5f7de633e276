// A decoder window built from the frame controls in each scheme of the shared look: the
// information strip with a picture, a splitter whose left pane is a form view with the
// seven-segment read-outs (time to go, laps, passing counter) and whose right pane holds the noise
// histogram under a second, lying splitter. With TARVEX_SHOTS set it saves
// "QRVFrameControls-<scheme>.png", the read-outs enlarged as "QRVSegments-<scheme>.png"
// and, with the left pane collapsed by its grip,
// "QRVFrameControls-collapsed.png" there, to be looked at (run it under a real display server,
// such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

#include "common/Package.h"
#include "controls/QRVFormView.h"
#include "controls/QRVHistogramCtrl.h"
#include "controls/QRVInfoCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVSplitterWnd.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace demo_frame_controls_test {

// The test reaches into these widgets, so they are public plain pointers. The window does not
// delete them itself: each one ends up under a parent, at the latest when it is added to a
// splitter or a layout, and Qt deletes it with that parent. The histogram keeps the address of
// `look`, so the caller has to keep the look alive longer than the window.
class DecoderDemo : public QWidget {
public:
    explicit DecoderDemo(CQRVInterface& look) {
        setWindowTitle(QStringLiteral("Decoder"));
        QPalette colours = palette();
        colours.setColor(QPalette::Window, ToQColor(look.GetBackgroundColor()));
        setPalette(colours);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        info = new CQRVInfoCtrl(this);
        info->Initialize(&look);
        info->SetPng(2);
        info->SetWindowText(QStringLiteral("Decoder 1\r\nNoise level and counters of the finish line loop"));
        info->setFixedHeight(34);
        layout->addWidget(info);

        splitter = new CQRVSplitterWnd(Qt::Horizontal, this);
        layout->addWidget(splitter, 1);

        // The view starts without a parent and gets one from `addWidget` further down, after its
        // grid is filled. The controls in the grid name the view as parent at once.
        view = new CQRVFormView(100);
        auto* grid = new QGridLayout(view);
        grid->setContentsMargins(12, 10, 12, 10);
        grid->addWidget(new QLabel(QStringLiteral("lgLabel_Time:"), view), 0, 0);
        time = new CQRVSegmentCtrl(view);
        time->SetText("12:05.3");
        time->setFixedSize(150, 40);
        grid->addWidget(time, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("lgLabel_Laps:"), view), 1, 0);
        laps = new CQRVSegmentCtrl(view);
        // The read-out pads the number with zeros: 7 becomes "007", which the test checks through
        // `GetText`.
        laps->SetValue(7, 0);
        laps->setFixedSize(70, 40);
        grid->addWidget(laps, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("lgLabel_Passings:"), view), 2, 0);
        counter = new CQRVSegmentCtrl(view);
        counter->SetColors(RGB(40, 220, 60), RGB(0, 0, 0));
        counter->SetThin(true);
        counter->SetValue(5, 1, CQRVSegmentCtrl::Format::TwoPlaces);
        counter->setFixedSize(50, 30);
        grid->addWidget(counter, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("lgLabel_Name:"), view), 3, 0);
        auto* name = new QLineEdit(QStringLiteral("Finish"), view);
        name->setEnabled(false);
        grid->addWidget(name, 3, 1);
        grid->setRowStretch(4, 1);
        view->Initialize(&look);
        view->SetBGColor(look.GetBackgroundColor());
        splitter->addWidget(view);

        // This splitter lies inside the right pane of the outer one. It too has no parent until
        // the outer `addWidget` at the end of the constructor.
        right = new CQRVSplitterWnd(Qt::Vertical);
        right->SetCollapseSide(0);
        histogram = new CQRVHistogramCtrl;
        histogram->m_look = &look;
        histogram->SetMaxValue(100);
        // The sine part runs between 20 and 90 and the remainder part adds 0 to 12, so values stay
        // within 20 to 102. A few pass the maximum of 100 set above: i = 13 gives about 89.7 + 12
        // = 101.7. The flag is true for every fiftieth value, eight of the 400.
        for (int i = 0; i < 400; ++i)
            histogram->AddValue(std::fabs(55 + 35 * std::sin(i / 9.0)) + (i % 7) * 2, i % 50 == 0);
        right->addWidget(histogram);
        notes = new CQRVFormView(101);
        auto* noteLayout = new QVBoxLayout(notes);
        auto* noise = new QLabel(QStringLiteral("lgLabel_Noise:"), notes);
        noise->setAlignment(Qt::AlignCenter);
        noteLayout->addWidget(noise);
        notes->Initialize(&look);
        right->addWidget(notes);
        splitter->addWidget(right);
    }

    CQRVInfoCtrl* info;
    CQRVSplitterWnd* splitter;
    CQRVSplitterWnd* right;
    CQRVFormView* view;
    CQRVFormView* notes;
    CQRVSegmentCtrl* time;
    CQRVSegmentCtrl* laps;
    CQRVSegmentCtrl* counter;
    CQRVHistogramCtrl* histogram;
};

TEST(DemoFrameControlsTest, DecoderWindowInEachScheme) {
    controlstest::TestApplication();
    TempFolder folder;
    platform::ProgramFolder::Set(folder.Path());
    CPackage package;
    package.Initialize();
    // The program-wide pointer refers to a local object, so it is set before any window is built
    // and taken back after the last one is gone.
    CPackage::SetProgramPackage(&package);
    // Every scheme gets a look and a window of its own. The look is declared first, which makes it
    // outlive the window that points to it.
    for (const auto& [scheme, schemeName] : controlstest::kSchemes) {
        SCOPED_TRACE(schemeName);
        CQRVInterface look;
        look.SetScheme(scheme);
        look.Initialize();
        DecoderDemo demo(look);
        demo.resize(640, 400);
        demo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&demo));
        // The two widths add up to 632 of the window's 640 pixels and leave the rest to the bar
        // between them. A splitter spreads any difference over its panes, so these are wishes and
        // not exact sizes.
        demo.splitter->setSizes({280, 352});
        demo.right->setSizes({250, 100});
        // Lets the event loop run, so that the new pane sizes are laid out and painted before the
        // picture is taken.
        QTest::qWait(50);
        const QImage shot = demo.grab().toImage();
        controlstest::SaveScreenshot(
            shot, QStringLiteral("QRVFrameControls-%1.png").arg(QLatin1String(schemeName)));
        EXPECT_EQ(demo.laps->GetText(), "007");
        // The read-outs three times as large, to see each segment.
        const QImage readouts = demo.view->grab(QRect(60, 0, 170, 170)).toImage();
        // 170 by 170 pixels become 510 by 510. The fast transformation repeats pixels instead of
        // blending them, which keeps the segment edges sharp.
        controlstest::SaveScreenshot(
            readouts.scaled(readouts.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            QStringLiteral("QRVSegments-%1.png").arg(QLatin1String(schemeName)));

        // Collapsing is tried in one scheme only, and after that scheme's own pictures, so those
        // still show both panes open.
        if (scheme == CQRVInterface::SchemeShaded) {
            // The grip layout is worked out from the bar's own rectangle, so its centre is already
            // in the bar's coordinates and can go straight to the click.
            CQRVSplitterHandle* bar = demo.splitter->GetBar();
            const QPoint grip =
                CQRVSplitterWnd::GetGripLayout(bar->rect(), demo.splitter->GetState().GetCollapseSide())
                    .grip.center();
            QTest::mouseClick(bar, Qt::LeftButton, {}, grip);
            // A collapsed pane stays in the splitter with size 0.
            EXPECT_EQ(demo.splitter->sizes()[0], 0);
            // The inner splitter is toggled by a call instead of a click, so the last picture
            // shows both splitters after a toggle.
            demo.right->ToggleCollapse();
            QTest::qWait(50);
            controlstest::SaveScreenshot(demo.grab().toImage(),
                                         QStringLiteral("QRVFrameControls-collapsed.png"));
        }
    }
    CPackage::SetProgramPackage(nullptr);
}

}  // namespace demo_frame_controls_test
