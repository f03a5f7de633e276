// A run settings dialog built from the dialog controls in each scheme of the shared look: picture
// buttons (styled by the look, one hovered, one latched, one disabled), the two-part combo box,
// time entries in a group box, tab bars at the top and at the bottom and progress bars; then the
// combo box's open list and the folder browser. With TARVEX_SHOTS set it saves
// "QRVControls-<scheme>.png", "QRVComboBox-list.png" and "QRVDirDialog.png" there, to be looked at
// (run it under a real display server, such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVImageList.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/QRVTabCtrl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"
#include "platform/tests/TempFolder.h"

namespace demo_controls_test {

// Times are counted in microseconds, so 456'000 is 0.456 s.
constexpr INT64 kSecond = 1'000'000;

// A plain widget that builds its whole content in the constructor. It reads the colours of the
// look once, there, so the look has to be initialised before; the test declares look and pictures
// ahead of the widget, which makes them outlive it.
class RunSettingsDemo : public QWidget {
public:
    RunSettingsDemo(CQRVInterface& look, const CQRVImageList& pictures) {
        setWindowTitle(QStringLiteral("Run Settings"));
        QPalette colours = palette();
        colours.setColor(QPalette::Window, ToQColor(look.GetBackgroundColor()));
        setPalette(colours);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);

        tabs = new CQRVTabCtrl(this);
        tabs->SetImageList(&pictures);
        tabs->SetBkColor(look.GetBackgroundColor());
        for (const char* name : {"General", "Timing", "Flags"})
            tabs->addTab(QString::fromLatin1(name));
        // Tabs 0, 1 and 2 take pictures 3, 4 and 5; the bottom bar takes 0, 1 and 2, so the two
        // bars use different entries of the list.
        for (int i = 0; i < 3; ++i)
            tabs->SetItemImage(i, i + 3);
        tabs->setCurrentIndex(1);
        layout->addWidget(tabs);

        auto* run = new QHBoxLayout;
        run->addWidget(new QLabel(QStringLiteral("Run:"), this));
        combo = new CQRVComboBox(this);
        combo->Initialize(&look);
        // The line break parts the two halves of an entry. The fourth entry has none, so the list
        // also shows how a text in one piece is drawn.
        combo->addItem(QStringLiteral("Heat 1\r\n  Junior Rotax, 12 laps"));
        combo->addItem(QStringLiteral("Heat 2\r\n  Senior Rotax, 15 laps"));
        combo->addItem(QStringLiteral("Final\r\n  Senior Rotax, 20 laps"));
        combo->addItem(QStringLiteral("Practice (no lead text)"));
        combo->setMinimumWidth(260);
        run->addWidget(combo, 1);
        layout->addLayout(run);

        group = new CQRVGroupCtrl(this);
        group->Initialize(&look, QStringLiteral("Timing"));
        auto* times = new QGridLayout(group);
        times->setContentsMargins(12, 18 + 10, 12, 10);
        times->addWidget(new QLabel(QStringLiteral("Duration:"), group), 0, 0);
        duration = new CQRVTimeCtrl(group);
        duration->SetFormat(true, true, true, 3);
        // 3723 s is 1 h (3600) + 2 min (120) + 3 s, which with the 456 ms reads "01:02:03.456",
        // the text the test expects.
        duration->SetTime(3723 * kSecond + 456'000);
        times->addWidget(duration, 0, 1);
        times->addWidget(new QLabel(QStringLiteral("Minimum lap:"), group), 1, 0);
        auto* lap = new CQRVTimeCtrl(group);
        lap->SetFormat(false, true, true, 3);
        lap->SetTime(38 * kSecond + 120'000);
        times->addWidget(lap, 1, 1);
        times->addWidget(new QLabel(QStringLiteral("Start time:"), group), 2, 0);
        auto* start = new CQRVTimeCtrl(group);
        start->SetFormat(true, true, false, 0);
        // 60 days are 5,184,000 s and 14:30 is 52,200 s, together 5,236,200 s. In microseconds
        // that is far beyond 32 bits, so the product has to be formed with the 64-bit kSecond.
        start->SetTime(60LL * 86'400 * kSecond + (14 * 3600 + 30 * 60) * kSecond);
        times->addWidget(start, 2, 1);
        times->setColumnStretch(2, 1);
        layout->addWidget(group);

        auto* progress = new QGridLayout;
        // 49 and 50 are neighbours around the half, so a change in drawing there can be seen by
        // comparing two bars.
        const int positions[] = {0, 49, 50, 100};
        for (int i = 0; i < 4; ++i) {
            auto* bar = new CQRVProgressBar(this);
            bar->SetQRVInterface(&look);
            bar->SetPos(positions[i]);
            bar->setFixedHeight(20);
            // Bars 0 and 1 fill the first row, 2 and 3 the second.
            progress->addWidget(bar, i / 2, i % 2);
        }
        layout->addLayout(progress);

        auto* bottom = new CQRVTabCtrl(this);
        bottom->SetBottomTabs(true);
        bottom->SetImageList(&pictures);
        bottom->SetBkColor(look.GetBackgroundColor());
        for (const char* name : {"Results", "Laps", "Chart"})
            bottom->addTab(QString::fromLatin1(name));
        for (int i = 0; i < 3; ++i)
            bottom->SetItemImage(i, i);
        layout->addWidget(bottom);

        auto* buttons = new QHBoxLayout;
        // Puts its buttons into the row in the order of the calls. It captures by reference, which
        // holds because it is used inside the constructor alone.
        auto make = [&](const QString& text, DWORD picture) {
            auto* button = new CQRVButton(text, this);
            button->setMinimumSize(92, 30);
            look.SetButtonStyle(*button, QStringLiteral("Tip"), picture, 0);
            buttons->addWidget(button);
            return button;
        };
        print = make(QStringLiteral("&Print"), 2);
        latched = make(QStringLiteral("Latched"), 0);
        latched->SetCheck(true);
        disabled = make(QStringLiteral("Disabled"), 2);
        disabled->setEnabled(false);
        // Takes up the spare width, so the buttons made before it stay at the left and OK and
        // Cancel go to the right edge.
        buttons->addStretch(1);
        ok = make(QStringLiteral("&OK"), 0);
        ok->setDefault(true);
        cancel = make(QStringLiteral("&Cancel"), 0);
        layout->addLayout(buttons);
    }

    // The constructor sets all of these. The widgets belong to the demo through their Qt parents
    // (the time entry through the group box), so nothing here deletes them.
    CQRVTabCtrl* tabs;
    CQRVComboBox* combo;
    CQRVGroupCtrl* group;
    CQRVTimeCtrl* duration;
    CQRVButton* print;
    CQRVButton* latched;
    CQRVButton* disabled;
    CQRVButton* ok;
    CQRVButton* cancel;
};

// Makes a new look and a new dialog for each scheme, so no colour or state of one pass reaches the
// next; the picture list alone is shared. The pictures are for the eye, while the checks cover
// hover, the time text and the widths.
TEST(DemoControlsTest, RunSettingsInEachScheme) {
    controlstest::TestApplication();
    CQRVImageList pictures;
    pictures.Add(controlstest::PictureStrip(6));
    for (const auto& [scheme, name] : controlstest::kSchemes) {
        SCOPED_TRACE(name);
        CQRVInterface look;
        // The scheme is chosen before Initialize, and both come before the dialog, whose
        // constructor copies colours from the look.
        look.SetScheme(scheme);
        look.Initialize();
        RunSettingsDemo demo(look, pictures);
        demo.resize(560, 420);
        demo.show();
        demo.activateWindow();
        // A widget gets the keyboard focus in an active window, so setFocus below depends on this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&demo));
        // The hover state follows from events that the loop delivers, hence a wait for it and not
        // a plain check.
        controlstest::PointAt(demo.print, demo.print->rect().center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return demo.print->IsHover(); }));
        demo.duration->setFocus();
        demo.duration->SelectField(2);

        EXPECT_EQ(demo.duration->GetEntry().GetText(), "01:02:03.456");
        // A width below the size hint would mean that the layout cuts the entry off.
        EXPECT_GE(demo.duration->width(), demo.duration->sizeHint().width());
        EXPECT_GE(demo.combo->width(), 260);
        const QImage shot = demo.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        controlstest::SaveScreenshot(shot, QStringLiteral("QRVControls-%1.png").arg(QLatin1String(name)));

        // The open list is taken in one scheme, which gives a single file whose name needs no
        // scheme.
        if (scheme == CQRVInterface::SchemeShaded) {
            demo.combo->setCurrentIndex(1);
            demo.combo->showPopup();
            // The list opens in a top-level window of its own, so a grab of the dialog would not
            // contain it. The united frames of both are taken from the screen instead.
            QWidget* list = demo.combo->view()->window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
            // The window with its open list, as the screen shows them.
            const QRect area = demo.frameGeometry().united(list->frameGeometry());
            QScreen* screen = demo.screen();
            const QImage open =
                screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            // Where the platform gives no picture of the screen, the image is null or next to
            // empty, and the list is grabbed by itself.
            controlstest::SaveScreenshot(open.isNull() || open.width() < 10 ? list->grab().toImage() : open,
                                         QStringLiteral("QRVComboBox-list.png"));
            demo.combo->hidePopup();
        }
        // Takes the pointer off the button to the dialog's corner, so that pointing at the button
        // in the next pass is a real move again.
        controlstest::PointAt(&demo, QPoint(2, 2));
    }
}

// DoBrowse does not return while its dialog is open, so a timer started before it plays the
// operator: it finds the modal window, saves its picture and accepts it.
TEST(DemoControlsTest, FolderBrowser) {
    controlstest::TestApplication();
    TempFolder folder;
    const QString root = QString::fromStdString(folder.Path().string());
    // mkpath makes the missing parents too, so "Backups/2023" also creates "Backups".
    for (const char* name : {"Backups/2023", "Backups/2024", "Exports", "Templates/A4", "Templates/Letter"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));
    CQRVDirDialog dialog;
    dialog.m_caption = QStringLiteral("Backup Folder");
    dialog.m_instruction = QStringLiteral("Choose the folder that keeps the backups of the race data.");
    dialog.m_rootFolder = root;
    // Given with a slash at the end, while the result is expected without one.
    dialog.m_startFolder = root + QStringLiteral("/Backups/2024/");
    dialog.m_statusText = true;
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Ticks are counted from when the dialog is visible: the first 14 return and the 15th acts,
    // after about 15 x 20 = 300 ms.
    int waited = 0;
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Let the folder model read the folders first.
        if (++waited < 15)
            return;
        // Stopped before the rest, so that no later tick saves and accepts a second time.
        timer->stop();
        controlstest::SaveScreenshot(modal->grab().toImage(), QStringLiteral("QRVDirDialog.png"));
        // Ends the modal loop with success, and DoBrowse returns. Nothing was chosen by hand, so
        // the folder stays the one it started with.
        static_cast<QDialog*>(modal)->accept();
    });
    timer->start();
    EXPECT_TRUE(dialog.DoBrowse(nullptr));
    // The slot refers to locals of this test, so the timer goes before they do.
    delete timer;
    EXPECT_EQ(dialog.m_folder, root + QStringLiteral("/Backups/2024"));
}

}  // namespace demo_controls_test
