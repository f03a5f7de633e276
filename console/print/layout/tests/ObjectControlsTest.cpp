// The in-place controls of layout objects, driven by real mouse and key events: what they tell
// their owner, which picture they show, where they stand, and a control that deletes its owner.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include "console/print/layout/Line.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "controls/QRVEdges.h"

namespace object_controls_test {

using printtest::CRecordingObject;
using printtest::CRecordingWindow;

// Drives the buttons and combo boxes that layout objects place over the page, and checks what
// reaches the owner. Two fixtures build a recording window, an owner and its control, then select
// the owner and draw once so that the control stands at its place. Mouse and key events go to the
// widget, and the owner records the resulting ids and choices. Control ids link the parts: the
// same number adds a control, positions it, finds it and comes back in the recorded action.
constexpr int kButton = 10008;
constexpr int kCombo = 10020;

// The picture is thrown away; the call matters for its side effect, since drawing is when the
// widgets are moved to the positions their owner gives. Tests that change a position or a combo
// area must draw again before they look at the geometry.
void DrawControlsOnce(CDrawObject& object) {
    QImage picture(400, 300, QImage::Format_RGB32);
    QPainter painter(&picture);
    object.DrawControls(&painter, 0);
}

// The window is declared before the object that points to it, so it is built first and destroyed
// last. The button pointer is only borrowed from the object.
struct SButtonFixture {
    CRecordingWindow window;
    CRecordingObject object{&window};
    CObjectButton* button = nullptr;

    SButtonFixture() {
        // A Qt child widget is visible only while its parent is shown.
        window.Widget().show();
        object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kButton, "Delete");
        // The position is set before drawing, because a button without one is parked far outside
        // the window.
        object.controlPositions[kButton] = QPoint(50, 60);
        object.SelectToggle(1);
        DrawControlsOnce(object);
        button = object.FindButton(kButton);
    }
};

// Qt reports the second press of a double click as an event type of its own. Two actions show that
// the button treats it like a normal press, so quick clicking loses nothing.
TEST(ObjectControls, AClickIsOneActionAndADoubleClickTwo) {
    SButtonFixture f;
    ASSERT_NE(nullptr, f.button);
    EXPECT_EQ(QRect(50, 60, 16, 16), f.button->geometry());
    EXPECT_EQ("Delete", f.button->toolTip().toStdString());

    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(std::vector<int>{kButton}, f.object.actions);
    // Cleared so that the next check counts the double click alone.
    f.object.actions.clear();
    // What the system sends for a double click: press, release, double click, release.
    QTest::mousePress(f.button, Qt::LeftButton);
    QTest::mouseRelease(f.button, Qt::LeftButton);
    QTest::mouseDClick(f.button, Qt::LeftButton);
    QTest::mouseRelease(f.button, Qt::LeftButton);
    EXPECT_EQ((std::vector<int>{kButton, kButton}), f.object.actions);
}

TEST(ObjectControls, TheButtonsPictureFollowsPressedAndToggled) {
    SButtonFixture f;
    // The pictures are compared by address, so this reference has to be taken while the button is
    // neither pressed nor toggled.
    const CPngImage* normal = &f.button->GetCurrentPicture();
    struct Row {
        const char* name;
        bool toggled;
        bool pushedAtRest;
    } rows[] = {{"a plain button", false, false}, {"a toggled button", true, true}};
    // Both rows use the same button, so the plain row must come first: the second one toggles it
    // and leaves it toggled.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.toggled)
            f.object.ToggleButton(kButton);
        EXPECT_EQ(row.toggled, f.button->IsToggled() != 0);
        EXPECT_EQ(row.pushedAtRest, &f.button->GetCurrentPicture() != normal);
        // Emptied after the toggle, so that only the press and the release are counted below.
        f.window.ClearInvalidated();
        QTest::mousePress(f.button, Qt::LeftButton);
        EXPECT_TRUE(f.button->IsPressed());
        // Pressing swaps the picture whichever one is showing. A plain button goes normal, pushed,
        // normal; a toggled one goes pushed, normal, pushed.
        EXPECT_EQ(!row.pushedAtRest, &f.button->GetCurrentPicture() != normal);
        QTest::mouseRelease(f.button, Qt::LeftButton);
        EXPECT_FALSE(f.button->IsPressed());
        EXPECT_EQ(row.pushedAtRest, &f.button->GetCurrentPicture() != normal);
        // Press and release each repaint the owner, so its picture follows.
        EXPECT_EQ(2u, f.window.Invalidated().size());
    }
}

TEST(ObjectControls, ButtonsArePlacedInWindowPixelsOrParkedOutOfSight) {
    CRecordingWindow window;
    window.SetZoom(0.5);
    window.SetScroll(QPoint(10, 5));
    CRecordingObject object(&window);
    object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kButton, "");
    object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kButton, "");
    object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, 10016, "");
    ASSERT_EQ(3u, object.GetButtons().size());  // a second button with the same id is kept
    // Only this id gets a position. The two buttons sharing the other id have none, which is why
    // the first of them is expected at 10000, 10000.
    object.controlPositions[10016] = QPoint(100, 80);
    DrawControlsOnce(object);
    EXPECT_EQ(QRect(10000, 10000, 16, 16), object.GetButtons()[0]->geometry());
    // The position is scaled by the zoom and then moved by the scroll: 100 * 0.5 - 10 = 40 and 80
    // * 0.5 - 5 = 35. The button keeps its 16 pixels at any zoom, and GetPosition still returns
    // the unscaled 100, 80.
    EXPECT_EQ(QRect(40, 35, 16, 16), object.GetButtons()[2]->geometry());
    EXPECT_EQ(QPoint(100, 80), object.GetButtons()[2]->GetPosition());

    object.SelectToggle(1);
    // isHidden reads the button's own state; isVisible would also depend on the parent, which this
    // test does not show.
    EXPECT_FALSE(object.GetButtons()[2]->isHidden());
    object.SelectToggle(0);
    EXPECT_TRUE(object.GetButtons()[2]->isHidden());

    // Without a parent window an object makes no controls.
    window.SetWithControls(false);
    CRecordingObject bare(&window);
    bare.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kButton, "");
    bare.AddCombo(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kCombo, "");
    EXPECT_TRUE(bare.GetButtons().empty());
    EXPECT_TRUE(bare.GetCombos().empty());
}

TEST(ObjectControls, ALinesDeleteButtonRemovesTheLineFromInsideItsOwnClick) {
    CRecordingWindow window;
    window.Widget().show();
    // The window owns the line and the test keeps a bare pointer, which must not be followed after
    // the click.
    CLine* line = window.Own(std::make_unique<CLine>(nullptr, &window, CDrawObject::kTypeLine, 0));
    line->SetBox(QRect(100, 100, 200, 10));
    line->MakeControls();
    line->SelectToggle(1);
    DrawControlsOnce(*line);
    // QPointer turns null by itself when the widget is destroyed, which lets the test tell a
    // living button from a deleted one.
    QPointer<CObjectButton> button = line->FindButton(CDrawObject::kDeleteControl);
    ASSERT_TRUE(button);
    EXPECT_EQ(QRect(284, 94, 16, 16), button->geometry());
    EXPECT_EQ("Delete", button->toolTip().toStdString());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(1u, window.Removed().size());
    // Only the address is compared, because the line is already gone.
    EXPECT_EQ(line, window.Removed()[0]);
    // The button outlived its owner until its handler returned, and goes with the event loop.
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden());
    // No event loop runs in this test, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button);
}

struct SComboFixture {
    CRecordingWindow window;
    CRecordingObject object{&window};
    CObjectCombo* combo = nullptr;

    explicit SComboFixture(int ownerLeft) {
        window.Widget().show();
        // The right edge stays at 400 whatever the left one is, so the two owners differ only in
        // how far they reach to the left.
        object.SetBox(QRect(ownerLeft, 100, 400 - ownerLeft, 40));
        object.AddCombo(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kCombo, "Columns");
        // The repeated id must be ignored, unlike for buttons, where a second one is kept. The
        // tooltip and the single combo checked later show that the first call wins.
        object.AddCombo(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kCombo, "Again");
        for (const char* text : {"Position", "Name", "Laps"})
            object.AddStringToCombo(text, kCombo);
        object.comboArea = EdgeRect(284, 100, 300, 116);
        object.SelectToggle(1);
        DrawControlsOnce(object);
        combo = object.FindCombo(kCombo);
    }
};

// Opened, the list is 200 wide and ends at the closed combo's right edge, 300, so it starts at 300
// - 200 = 100. An owner starting at 50 leaves room for that. One starting at 200 cuts the list off
// there, and it is only 100 wide.
TEST(ObjectControls, AComboOpensWideEndingAtItsRightEdgeButNotLeftOfItsOwner) {
    struct Row {
        const char* name;
        int ownerLeft;
        QRect open;
    } rows[] = {
        {"a wide owner", 50, EdgeRect(100, 100, 300, 116)},
        {"an owner narrower than the list", 200, EdgeRect(200, 100, 300, 116)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SComboFixture f(row.ownerLeft);
        ASSERT_EQ(1u, f.object.GetCombos().size());  // the second AddCombo changed nothing
        ASSERT_NE(nullptr, f.combo);
        EXPECT_EQ("Columns", f.combo->toolTip().toStdString());
        EXPECT_EQ(3, f.combo->count());
        EXPECT_EQ(QRect(284, 100, 16, 16), f.combo->geometry());
        EXPECT_EQ(QPoint(284, 100), f.combo->GetPicturePosition());

        f.combo->showPopup();
        EXPECT_TRUE(f.combo->IsDropped());
        EXPECT_EQ(row.open, f.combo->geometry());
        EXPECT_EQ(0, f.combo->currentIndex());
        // The owner set no colours: black text on white.
        EXPECT_EQ(RGB(0, 0, 0), f.combo->GetTextColour());
        EXPECT_EQ(RGB(255, 255, 255), f.combo->GetBackColour());
        EXPECT_EQ(QColor(255, 255, 255), f.combo->view()->palette().color(QPalette::Base));
        f.combo->hidePopup();
        EXPECT_FALSE(f.combo->IsDropped());
        // Closing must bring back the small rectangle, or the wide combo would go on covering the
        // page.
        EXPECT_EQ(EdgeRect(284, 100, 300, 116), f.combo->geometry());
    }
}

TEST(ObjectControls, ChoosingAnItemTellsTheOwnerAndOpeningAgainShowsIt) {
    SComboFixture f(50);
    // The first colour is the background and the second the text, as the two palette checks below
    // show.
    f.object.ComboUpdate(RGB(0, 0, 80), RGB(255, 255, 0), SLogFont::Arial(-10, SLogFont::kWeightBold),
                         kCombo);
    f.combo->showPopup();
    EXPECT_EQ(QColor(0, 0, 80), f.combo->view()->palette().color(QPalette::Base));
    EXPECT_EQ(QColor(255, 255, 0), f.combo->view()->palette().color(QPalette::Text));
    // The list opens on entry 0, so two steps down reach entry 2, "Laps", and Return chooses it.
    // The owner receives the combo's id together with the index.
    QTest::keyClick(f.combo->view(), Qt::Key_Down);
    QTest::keyClick(f.combo->view(), Qt::Key_Down);
    QTest::keyClick(f.combo->view(), Qt::Key_Return);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kCombo, 2}}), f.object.comboActions);
    EXPECT_EQ(2, f.combo->GetSelection());
    EXPECT_FALSE(f.combo->IsDropped());
    EXPECT_FALSE(f.combo->IsPressed());

    DrawControlsOnce(f.object);
    // Moves the widget's own index away from the choice. Opening again must restore 2 from the
    // stored selection, which shows that neither this change nor the redraw before it overwrites
    // what the user chose.
    f.combo->setCurrentIndex(0);
    f.combo->showPopup();
    EXPECT_EQ(2, f.combo->currentIndex());
    f.combo->hidePopup();

    f.object.ResetCombo("ignored", kCombo);
    EXPECT_EQ(0, f.combo->count());
}

}  // namespace object_controls_test
