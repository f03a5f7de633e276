// The template editor in a real window offscreen: objects made with the tools and selected with
// the pointer, the context menu's items and commands, linked table copies, the property dialogs
// by type, and each property dialog's rules: the gradient preview's bands and Cancel, the text
// page's borders, additional data, OK and Cancel, the picture's original size and the line's
// thickness.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

#include <string>
#include <vector>

#include "console/print/editor/GradientProps.h"
#include "console/print/editor/LinePropDlg.h"
#include "console/print/editor/PicturePropDlg.h"
#include "console/print/editor/TextPage.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Picture.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"

namespace editorwindows_test {

// A template window in edit mode with the program's texts and the shared look.
struct SEditor {
    // The application has to exist before any widget, and the look is set up before the window
    // that is made with it. NewDocument supplies the page that Page() dereferences, so it comes
    // before anything that asks for a band.
    SEditor() {
        controlstest::TestApplication();
        look.Initialize();
        t = std::make_unique<templatetest::STemplateWindow>();
        t->Document().NewDocument();
        Window().SetEditMode(true);
        Window().show();
    }
    CMainWnd& Window() { return t->window; }
    CResultScreen& Page() { return *t->Document().GetCurrentScreen(); }
    // The window pixel of a layout point (the window is at scale 1.0, not scrolled).
    QPoint Pixel(const QPoint& layout) const { return layout - t->window.GetScroll(); }
    QPoint Header(int dx, int dy) { return Page().GetHeaderBand().topLeft() + QPoint(dx, dy); }
    // An object made with a tool by a click at the layout point.
    CDrawObject* Make(int tool, const QPoint& at) {
        // The tool is set for each object, since it falls back to 0 after one. The point must lie
        // in a band: elsewhere nothing is made, and front() would be an older object or an empty
        // list's front. The document owns the result.
        Window().SetTool(tool);
        QTest::mouseClick(Window().viewport(), Qt::LeftButton, {}, Pixel(at));
        return t->Document().GetSharedObjects().front().get();
    }
    void Click(const QPoint& at) { QTest::mouseClick(Window().viewport(), Qt::LeftButton, {}, Pixel(at)); }

    printtest::SProgramPackage package;
    CQRVInterface look;
    // Held by pointer, so that it can be built in the constructor body after the application. As
    // the last member it is destroyed first, while the look and the program's texts still exist.
    std::unique_ptr<templatetest::STemplateWindow> t;
};

// The items of a menu as their texts, "-" before a greyed one, "|" for a separator.
std::vector<std::string> Items(const QMenu& menu) {
    // Gives a test one comparable list for both the wording and the state of a menu, built from
    // the real actions and so showing the translated texts.
    std::vector<std::string> items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            items.push_back("|");
        else
            items.push_back((action->isEnabled() ? "" : "-") + action->text().toStdString());
    }
    return items;
}

TEST(TemplateEditor, ObjectsMadeInTheHeaderBandAreSelectedAndShown) {
    SEditor e;
    CDrawObject* line = e.Make(2, e.Header(40, 40));
    CDrawObject* text = e.Make(3, e.Header(200, 10));
    EXPECT_EQ(CDrawObject::kTypeLine, line->GetType());
    EXPECT_EQ(CDrawObject::kTypeText, text->GetType());
    EXPECT_EQ(0, e.Window().GetTool());
    EXPECT_TRUE(e.Window().IsDocumentModified());
    // Making the text has replaced the line as the selection.
    EXPECT_EQ(std::vector<CDrawObject*>{text}, e.Window().GetEditor().GetSelection());
    // A press on the line selects it alone.
    e.Click(line->GetBox().topLeft() + QPoint(2, 2));
    EXPECT_EQ(std::vector<CDrawObject*>{line}, e.Window().GetEditor().GetSelection());
    EXPECT_FALSE(text->IsSelected());
    // The text is selected again here, because the arrow keys below act on the current selection.
    e.Click(text->GetBox().topLeft() + QPoint(2, 2));
    printtest::SaveShot(e.Window().grab().toImage(), "editor_selection.png");

    // The arrow keys move it by one unit.
    const QPoint before = text->GetBox().topLeft();
    // The keys go to the window itself, not to its viewport as the mouse events do.
    QTest::keyClick(&e.Window(), Qt::Key_Right);
    QTest::keyClick(&e.Window(), Qt::Key_Down);
    EXPECT_EQ(before + QPoint(1, 1), text->GetBox().topLeft());
}

TEST(TemplateEditor, TheContextMenuShowsTranslatedItemsByStateAndRunsTheChosenCommand) {
    SEditor e;
    CDrawObject* line = e.Make(2, e.Header(40, 40));
    std::vector<std::string> shown;
    // The watcher receives the finished menu and its return value is run as the chosen command, so
    // no user has to pick an item. The first watcher answers Copy, the second Paste.
    e.Window().SetMenuWatcher([&](QMenu& menu) -> DWORD {
        shown = Items(menu);
        menu.popup(e.Window().mapToGlobal(QPoint(200, 100)));
        printtest::SaveShot(menu.grab().toImage(), "editor_context_menu.png");
        for (QAction* action : menu.actions()) {
            // Text keys begin with "lg", so an item starting that way would be one that was not
            // translated.
            EXPECT_FALSE(action->text().startsWith("lg"));
        }
        menu.hide();
        return CEditorController::kCommandCopy;
    });
    // The line is still selected from being made, so the commands that need a selection are
    // enabled. Paste is greyed because the clipboard is empty.
    QTest::mouseClick(e.Window().viewport(), Qt::RightButton, {}, e.Pixel(e.Header(300, 30)));
    EXPECT_EQ((std::vector<std::string>{"Cut", "Copy", "-Paste", "Delete", "|", "Bring to Front",
                                        "Send to Back", "|", "Deselect", "Properties"}),
              shown)
        << ::testing::PrintToString(shown);
    ASSERT_EQ(1U, e.Window().GetEditor().GetClipboard().size());

    // Paste at the pointer's last place: a second line in the header band.
    e.Window().SetMenuWatcher([&](QMenu& menu) -> DWORD {
        shown = Items(menu);
        return CEditorController::kCommandPaste;
    });
    QTest::mouseMove(e.Window().viewport(), e.Pixel(e.Header(300, 30)));
    // The pointer position is set directly as well, so that the place of the paste doesn't depend
    // on how the offscreen platform delivers the mouse move.
    e.Window().GetEditor().SetLastPoint(e.Header(300, 30));
    QTest::mouseClick(e.Window().viewport(), Qt::RightButton, {}, e.Pixel(e.Header(300, 30)));
    // The same item as before, now without the "-", because the first command filled the
    // clipboard.
    EXPECT_EQ("Paste", shown[2]);
    ASSERT_EQ(2U, e.t->Document().GetSharedObjects().size());
    CDrawObject* pasted = e.t->Document().GetSharedObjects().front().get();
    EXPECT_NE(line, pasted);
    EXPECT_EQ(e.Header(300, 30), pasted->GetBox().topLeft());
    EXPECT_EQ(std::vector<CDrawObject*>{pasted}, e.Window().GetEditor().GetSelection());

    // Delete through the object's own removal: it leaves the document and the selection.
    e.Window().OnCommand(CEditorController::kCommandDelete);
    EXPECT_EQ(1U, e.t->Document().GetSharedObjects().size());
    EXPECT_TRUE(e.Window().GetEditor().GetSelection().empty());
}

TEST(TemplateEditor, LinkedCopiesAreMadeOfTablesOnlyAndShowOnlyDelete) {
    SEditor e;
    auto table =
        std::make_unique<CTable>(nullptr, &e.Window(), CDrawObject::kTypeTable, CDrawObject::kSectionHeader);
    table->SetBox(QRect(e.Header(20, 5), QSize(150, 60)));
    // Kept before the table is moved into the document, which owns it from then on.
    CTable* source = table.get();
    e.t->Document().AddDrawObject(std::move(table));
    CDrawObject* line = e.Make(2, e.Header(400, 20));
    e.Window().AddToSelItems(source);
    e.Window().AddToSelItems(line);
    // Both a table and a line are selected, yet the count goes from two to three: the line is
    // passed over.
    e.Window().OnCommand(CEditorController::kCommandCreateChild);
    ASSERT_EQ(3U, e.t->Document().GetSharedObjects().size());
    auto* copy = dynamic_cast<CTable*>(e.t->Document().GetSharedObjects().front().get());
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->IsCopy());
    // The copy is placed directly to the right of its source: 20 plus 150 puts it 170 from the
    // band's left edge, at the same top.
    EXPECT_EQ(QPoint(source->GetLeft() + source->GetWidth(), source->GetTop()), copy->GetBox().topLeft());
    // A copy makes no further copy.
    EXPECT_EQ(nullptr, e.Window().CreateChild(copy, QPoint(600, 30)));

    // With a linked copy among the selection the menu holds only Delete.
    copy->SetSection(CDrawObject::kSectionHeader);
    // The earlier objects needn't be deselected, since a linked copy cuts the menu down to Delete
    // even in a mixed selection.
    e.Window().AddToSelItems(copy);
    std::vector<std::string> shown;
    e.Window().SetMenuWatcher([&](QMenu& menu) -> DWORD {
        shown = Items(menu);
        return 0;
    });
    e.Window().OnRButtonDown(e.Pixel(e.Header(300, 30)));
    EXPECT_EQ(std::vector<std::string>{"Delete"}, shown);
}

TEST(TemplateEditor, PropertiesOpenTheDialogOfTheOneSelectedObject) {
    SEditor e;
    CDrawObject* line = e.Make(2, e.Header(40, 40));
    CDrawObject* text = e.Make(3, e.Header(300, 10));
    std::vector<std::string> opened;
    // Each dialog is noted by its class name and rejected at once, so it neither waits for input
    // nor changes its object.
    e.Window().SetDialogWatcher([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        dialog.reject();
    });
    // The text is still selected from being made, so this makes two selected objects, and
    // properties for two open nothing.
    e.Window().AddToSelItems(line);
    e.Window().OnProperties();
    EXPECT_TRUE(opened.empty());
    e.Window().RemoveAllSelItems();
    e.Window().AddToSelItems(line);
    // A double click on the object has to lead to the same dialog as the menu command used for the
    // text below.
    QTest::mouseDClick(e.Window().viewport(), Qt::LeftButton, {},
                       e.Pixel(line->GetBox().topLeft() + QPoint(3, 3)));
    e.Window().RemoveAllSelItems();
    e.Window().AddToSelItems(text);
    e.Window().OnCommand(CEditorController::kCommandProperties);
    EXPECT_EQ((std::vector<std::string>{"CLinePropDlg", "CTextPage"}), opened);
}

TEST(GradientProps, BandsRunFromTheBeginToTheEndColour) {
    struct SRow {
        int k;
        int grey;
    };
    // The colour part is 255 * k / 100 with the fraction dropped: 127.5 gives 127 for band 50, and
    // 247.35 gives 247 for band 97.
    for (const SRow& row : {SRow{0, 0}, SRow{50, 127}, SRow{97, 247}}) {
        SCOPED_TRACE(row.k);
        EXPECT_EQ(RGB(row.grey, row.grey, row.grey),
                  CGradientProps::BandColour(RGB(0, 0, 0), RGB(255, 255, 255), 100, row.k));
    }
    // Vertical bands over a preview 100 wide: band k starts k + 1 pixels in.
    controlstest::TestApplication();
    QImage picture(100, 40, QImage::Format_RGB32);
    // Red appears in none of the expected colours, so a pixel left unpainted would fail the
    // checks.
    picture.fill(Qt::red);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter dc(&picture);
        CGradientProps::PaintPreview(dc, picture.rect(), 1, 0, RGB(0, 0, 0), RGB(255, 255, 255));
    }
    // Pixel 51 belongs to band 50 and pixel 98 to band 97, which gives the same greys as the table
    // above.
    EXPECT_EQ(QColor(127, 127, 127), picture.pixelColor(51, 20));
    EXPECT_EQ(QColor(247, 247, 247), picture.pixelColor(98, 20));
    // The outermost rows show an edge and not the bands: band 49 would be 124 at this x, but the
    // top row is 225 and the bottom row black.
    EXPECT_EQ(QColor(225, 225, 225), picture.pixelColor(50, 0));
    EXPECT_EQ(QColor(Qt::black), picture.pixelColor(50, 39));
    // Equal colours draw a uniform preview; no gradient shows the begin colour only.
    for (int gradient : {1, 0}) {
        QPainter dc(&picture);
        // With the gradient off the end colour is passed as black on purpose. It would darken part
        // of the picture if it were used.
        CGradientProps::PaintPreview(dc, picture.rect(), gradient, 1, RGB(10, 200, 30),
                                     gradient ? RGB(10, 200, 30) : RGB(0, 0, 0));
        dc.end();
        for (int y : {2, 20, 37})
            EXPECT_EQ(QColor(10, 200, 30), picture.pixelColor(40, y)) << gradient << " " << y;
    }
}

TEST(GradientProps, StylesAndCancelRestoreTheFourValues) {
    SEditor e;
    auto* text = static_cast<CText*>(e.Make(3, e.Header(300, 10)));
    // The begin and end colours differ from those set later, so the checks after the dialog can
    // tell restored values from leftovers.
    text->m_gradient = 0;
    text->m_horizontal = 0;
    text->m_backColour = RGB(1, 2, 3);
    text->m_gradientEndColour = RGB(4, 5, 6);
    {
        CGradientProps dialog;
        dialog.Initialize(nullptr, &e.look, text);
        dialog.show();
        EXPECT_EQ(CGradientProps::kStyleNone, dialog.StyleCombo()->currentIndex());
        EXPECT_EQ("Horizontal", dialog.StyleCombo()->itemText(0).toStdString());
        // A change of style is written into the text object at once and not first on OK. That is
        // why Cancel has to put the old values back.
        dialog.StyleCombo()->setCurrentIndex(CGradientProps::kStyleHorizontal);
        EXPECT_EQ(1, text->m_gradient);
        EXPECT_EQ(1, text->m_horizontal);
        dialog.SetColourChooser([](COLORREF& colour) {
            colour = RGB(250, 250, 0);
            return true;
        });
        dialog.BeginButton()->click();
        dialog.EndButton()->click();
        EXPECT_EQ(RGB(250, 250, 0), text->m_backColour);
        // The colours are written straight into the object. The repainted preview follows them,
        // which shows that it reads the object and keeps no colours of its own.
        text->m_backColour = RGB(20, 40, 160);
        text->m_gradientEndColour = RGB(240, 240, 255);
        dialog.repaint();
        printtest::SaveShot(dialog.grab().toImage(), "gradient_dialog.png");
        const QRect preview = dialog.PreviewRect();
        const QImage shown = dialog.grab().toImage();
        // One pixel below the preview's top edge is where the first horizontal band lies, so it
        // has the begin colour.
        EXPECT_EQ(QColor(20, 40, 160), shown.pixelColor(preview.center().x(), preview.y() + 1));
        // None keeps the horizontal flag.
        dialog.StyleCombo()->setCurrentIndex(CGradientProps::kStyleVertical);
        // Vertical has just set the flag to 0, and None must leave it so while it switches the
        // gradient off.
        dialog.StyleCombo()->setCurrentIndex(CGradientProps::kStyleNone);
        EXPECT_EQ(0, text->m_gradient);
        EXPECT_EQ(0, text->m_horizontal);
        dialog.StyleCombo()->setCurrentIndex(CGradientProps::kStyleHorizontal);
        // Escape rejects a QDialog, so this takes the Cancel path. The style is set to horizontal
        // just before, so that both flags really have something to restore.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }
    EXPECT_EQ(0, text->m_gradient);
    EXPECT_EQ(0, text->m_horizontal);
    EXPECT_EQ(RGB(1, 2, 3), text->m_backColour);
    EXPECT_EQ(RGB(4, 5, 6), text->m_gradientEndColour);
}

TEST(TextPage, BordersAndAdditionalDataItems) {
    struct SRow {
        const char* text;
        int value;
    };
    // Leading digits count and the rest is ignored: "12px" is 12, while "x3" has none and gives 0.
    // Results stop at 99, including for a number too long for an int.
    for (const SRow& row : {SRow{"", 0}, SRow{"7", 7}, SRow{"12px", 12}, SRow{"x3", 0}, SRow{"150", 99},
                            SRow{"99999999999999", 99}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.value, CTextPage::BorderValue(row.text));
    }
    // A fixed moment is passed in, so that the expected texts don't depend on the clock. Single
    // digits are filled up with zeros in the short date and the time.
    const auto items = CTextPage::AdditionalDataItems(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)), "Date");
    ASSERT_EQ(4U, items.size());
    EXPECT_EQ((std::pair<std::string, int>{"None", -1}), items[0]);
    EXPECT_EQ((std::pair<std::string, int>{"Date (07-03-26)", 0}), items[1]);
    EXPECT_EQ((std::pair<std::string, int>{"Date (March 7, 2026)", 2}), items[2]);
    EXPECT_EQ((std::pair<std::string, int>{"09:05:04", 1}), items[3]);
    // List positions and kinds aren't the same: kind 2 stands at position 2 but kind 1 at position
    // 3. A kind that isn't in the list, such as 5, falls back to position 0, None.
    for (const auto& [kind, item] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 1}, {2, 2}, {1, 3}, {5, 0}})
        EXPECT_EQ(item, CTextPage::ItemOfKind(kind)) << kind;
}

TEST(TextPage, LiveEditsOkSizesTheTextAndCancelGivesBackWhatItKept) {
    SEditor e;
    auto* text = static_cast<CText*>(e.Make(3, e.Header(300, 10)));
    text->m_text = "Results";
    // This kind isn't among the dialog's items, so the list shows None. The object must still have
    // it after Cancel.
    text->m_addDataKind = CText::kAddRunName;
    text->m_transparent = 1;
    text->m_fitFont = 1;
    text->SetBox(QRect(e.Header(300, 10), QSize(120, 30)));
    {
        CTextPage page;
        page.Initialize(nullptr, &e.look, &e.Window(), text);
        // The page has to be shown before the visibility check, because children of a hidden
        // window count as invisible anyway.
        page.show();
        EXPECT_EQ("Results", page.TextEdit()->toPlainText().toStdString());
        EXPECT_EQ(0, page.AddDataCombo()->currentIndex());
        EXPECT_FALSE(page.GradientButton()->isEnabled());
        EXPECT_FALSE(page.TextBorderEdit()->isVisible());
        // The gradient needs a filled background, so its button becomes available only once the
        // text isn't transparent.
        page.TransparentBox()->setChecked(false);
        EXPECT_TRUE(page.GradientButton()->isEnabled());
        printtest::SaveShot(page.grab().toImage(), "text_page.png");
        // Border edits: 150 shows 99 and stores it, empty stores 0; alignment changes at once.
        page.TextBorderEdit()->setText("150");
        EXPECT_EQ("99", page.TextBorderEdit()->text().toStdString());
        EXPECT_EQ(99, text->m_textBorderSize);
        page.BoxBorderEdit()->setText("");
        EXPECT_EQ(0, text->m_boxBorderSize);
        page.HorizontalCombo()->setCurrentIndex(2);
        EXPECT_EQ(2U, text->m_horizontalAlign);
        page.TextEdit()->setPlainText("Changed");
        // Typed text reaches the object when the edit box loses the focus. The handler is called
        // directly, and it keeps the former text aside as the previous one.
        page.OnKillfocusTextEditBox();
        EXPECT_EQ("Changed", text->m_text);
        EXPECT_EQ("Results", text->m_previousText);
        // These two are changed behind the dialog's back, so that Cancel has a different fit flag
        // and box to restore.
        text->m_fitFont = 0;
        text->SetBox(QRect(text->GetBox().topLeft(), QSize(500, 60)));
        page.OnCancel();
    }
    EXPECT_EQ("Results", text->m_text);
    EXPECT_EQ(CText::kAddRunName, text->m_addDataKind);
    EXPECT_EQ(1, text->m_fitFont);
    EXPECT_EQ(120, text->GetWidth());
    // The alignment and the border size aren't among the values that Cancel gives back; both edits
    // made in the dialog stay.
    EXPECT_EQ(2U, text->m_horizontalAlign);
    EXPECT_EQ(99, text->m_textBorderSize);

    // An additional-data choice erases the typed text; OK sizes the box to the lines.
    text->m_fitFont = 0;
    // Runs a whole dialog up to OK and returns the resulting height, so that two texts can be
    // compared under equal conditions.
    auto heightAfterOk = [&](const QString& typed) {
        CTextPage page;
        page.Initialize(nullptr, &e.look, &e.Window(), text);
        page.show();
        page.AddDataCombo()->setCurrentIndex(3);
        // setCurrentIndex doesn't emit activated, which Qt sends for a user's choice only. It is
        // emitted by hand, since the dialog's reaction would otherwise not run.
        emit page.AddDataCombo()->activated(3);
        EXPECT_TRUE(page.TextEdit()->toPlainText().isEmpty());
        EXPECT_EQ(CText::kAddTime, text->m_addDataKind);
        // Back to None before typing, so that the box holds free text again when OK is pressed.
        page.AddDataCombo()->setCurrentIndex(0);
        emit page.AddDataCombo()->activated(0);
        page.TextEdit()->setPlainText(typed);
        page.TransparentBox()->setChecked(false);
        page.OnOK();
        EXPECT_EQ(QDialog::Accepted, page.result());
        return text->GetHeight();
    };
    const int one = heightAfterOk("One line");
    const int two = heightAfterOk("One line\nand another");
    EXPECT_EQ("One line\nand another", text->m_text);
    // The heights depend on the fonts at hand, so the test only asks that a second line adds
    // clearly more than rounding would.
    EXPECT_GT(two, one + 5);
    EXPECT_EQ(0, text->m_transparent);
}

TEST(PicturePropDlg, OriginalSizeInPixelsKeptInsideItsBand) {
    // There are 2540 of these units to an inch: 2000 * 96 / 2540 is 75.6 and 1000 gives 37.8,
    // rounded to 76 and 38.
    EXPECT_EQ(QSize(76, 38), CPicturePropDlg::HimetricToPixels(QSize(2000, 1000), 96, 96));
    QImage image(200, 100, QImage::Format_RGB32);
    // 3780 dots per metre is about 96 per inch, so at 96 the picture's size comes back as its own
    // 200 by 100 pixels.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    EXPECT_EQ(QSize(200, 100),
              CPicturePropDlg::HimetricToPixels(CPicturePropDlg::HimetricSize(image), 96, 96));
    const QRect header(100, 20, 677, 75);
    const QRect footer(100, 908, 677, 70);
    struct SRow {
        const char* name;
        QRect box;
        QSize size;
    };
    // The picture keeps its top-left corner and is cut to what is left of its band. In the header,
    // which ends at y 95, a top of 30 leaves 65. The right edge at 777 leaves 50 from 727, and the
    // footer's end at 978 leaves 58 from 920.
    const SRow rows[] = {
        {"fits", QRect(200, 30, 20, 20), QSize(200, 65)},
        {"50 from the right edge", QRect(727, 30, 20, 20), QSize(50, 65)},
        {"footer", QRect(200, 920, 20, 20), QSize(200, 58)},
        // Below the header band yet nearer to it: the height limit is below zero.
        {"below the header band", QRect(200, 150, 20, 20), QSize(200, 14)},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.size, CPicturePropDlg::OriginalSize(row.box, QSize(200, 100), header, footer));
    }

    SEditor e;
    auto picture = std::make_unique<CPicture>(nullptr, &e.Window(), CDrawObject::kTypePicture,
                                              CDrawObject::kSectionHeader);
    picture->SetBox(QRect(e.Header(50, 5), QSize(30, 30)));
    CPicture* object = picture.get();
    e.t->Document().AddDrawObject(std::move(picture));
    CPicturePropDlg dialog;
    dialog.Initialize(nullptr, &e.look, &e.Window(), object);
    dialog.show();
    printtest::SaveShot(dialog.grab().toImage(), "picture_dialog.png");
    // Without a picture nothing changes.
    dialog.OriginalSizeButton()->click();
    EXPECT_EQ(QSize(30, 30), object->GetBox().size());
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    // With a resolution of about 96 per inch, the expected width below is simply 40 scaled by the
    // window's own resolution.
    logo.setDotsPerMeterX(3780);
    logo.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // The object takes the encoded file's bytes, not pixels, so the image is first written as PNG
    // into a memory buffer.
    object->LoadPicture(std::vector<BYTE>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(object->HasPicture());
    dialog.OriginalSizeButton()->click();
    // The resolution is asked of the window, because it can differ from platform to platform.
    const double dpi = e.Window().logicalDpiX();
    EXPECT_EQ(static_cast<int>(40 * dpi / 96 + 0.5), object->GetWidth());
    dialog.OnCancel();
    // Cancel doesn't take back a size set with the button.
    EXPECT_EQ(static_cast<int>(40 * dpi / 96 + 0.5), object->GetWidth());
}

TEST(LinePropDlg, TheThicknessStaysBetweenOneAndThirteen) {
    struct SRow {
        const char* typed;
        int stored;
    };
    // Text is read up to the first character that isn't a digit, then limited to 1 through 13.
    // Empty text gives 1, and a number too long for an int still ends at 13.
    for (const SRow& row : {SRow{"0", 1}, SRow{"5", 5}, SRow{"13", 13}, SRow{"99", 13}, SRow{"", 1},
                            SRow{"7x", 7}, SRow{"123456789012", 13}}) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(row.stored, CLinePropDlg::Thickness(row.typed));
    }
    SEditor e;
    auto* line = static_cast<CLine*>(e.Make(2, e.Header(40, 40)));
    line->SetThickness(4);
    {
        CLinePropDlg dialog;
        dialog.Initialize(nullptr, &e.look, line);
        dialog.show();
        EXPECT_EQ(4, dialog.Spin()->value());
        printtest::SaveShot(dialog.grab().toImage(), "line_dialog.png");
        dialog.Spin()->setValue(9);
        // The spin box already shows 9 here, so the 4 checked below proves that the line has its
        // old thickness.
        dialog.OnCancel();
    }
    EXPECT_EQ(4, line->GetThickness());
    CLinePropDlg dialog;
    dialog.Initialize(nullptr, &e.look, line);
    dialog.show();
    // The text is put into the spin box's inner edit field as if typed, because setValue would
    // itself limit the number to the box's range. What is stored after OK is 13.
    dialog.Spin()->findChild<QLineEdit*>()->setText("99");
    dialog.OnOK();
    EXPECT_EQ(13, line->GetThickness());
}

}  // namespace editorwindows_test
