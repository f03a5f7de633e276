// The menu with command pictures: its records and items, the picture registry, the typed letters,
// and its measuring and drawing (painted into images and through a real popup).
#include "controls/QRVMenu.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStyleOptionMenuItem>

#include "controls/QRVMenuStyle.h"
#include "controls/tests/QtTestSupport.h"
#include "controls/tests/TestPictures.h"

namespace qrvmenu_test {

using controlstest::PictureColour;
using controlstest::PictureStrip;
using controlstest::TestApplication;

// Each command is non-zero, because 0 marks a separator in a toolbar strip and is also what
// TrackPopupMenu returns when nothing was chosen.
constexpr DWORD kOpen = 100;
constexpr DWORD kSave = 101;
constexpr DWORD kPrint = 102;
constexpr DWORD kExit = 103;

// Every test starts with the flat look and an empty picture registry.
class MenuTest : public ::testing::Test {
protected:
    // TestApplication() has to run first, since Qt widgets need an application object. The look
    // and the picture registry are static in CQRVMenu, so without these resets a test would see
    // the look and the pictures that an earlier one left behind.
    void SetUp() override {
        TestApplication();
        CQRVMenu::SetFlatStyle(true);
        CQRVMenu::ReleaseSharedPictures();
    }
    // Resets the same static state again, because several tests end in the classic look or with
    // registered pictures, and code that runs later without this fixture would inherit them.
    void TearDown() override {
        CQRVMenu::SetFlatStyle(true);
        CQRVMenu::ReleaseSharedPictures();
    }

    // A toolbar of open, save, a separator, print: pictures 0, 1, 2 of the test strip.
    static CQRVToolbarStrip Toolbar() { return CQRVToolbarStrip{PictureStrip(3), {kOpen, kSave, 0, kPrint}}; }

    // The picture colour the registry shows for `command`, at the middle of picture 0 (the folder)
    // or picture 2 (the disc).
    static QColor SharedPixel(DWORD command, QPoint at) {
        // A command without an entry gives a negative index, which becomes an invalid QColor here.
        // Tests can therefore check for "no picture" by comparing with QColor() and never read an
        // image at a bad index.
        const int entry = CQRVMenu::FindSharedPicture(command);
        return entry < 0 ? QColor() : CQRVMenu::GetSharedPictures().GetImage(entry).pixelColor(at);
    }
};

// Lists the texts of the records, not of the popup's actions, with a separator as an empty string.
// The two can differ in number, since a record may outlive its item;
// RemovingAPopupTakesItsSubMenuAlong relies on seeing that.
std::vector<QString> Texts(const CQRVMenu& menu) {
    std::vector<QString> texts;
    for (int i = 0; i < menu.GetItemCount(); ++i)
        texts.push_back(menu.GetItemData(i)->text);
    return texts;
}

TEST_F(MenuTest, LightenAndDarkenMoveEachChannelByTheFactor) {
    struct Case {
        const char* name;
        COLORREF colour;
        double factor;
        COLORREF lighter;
        COLORREF darker;
    };
    // The factor works from 0 to 1 with both ends included, and outside that range the colour
    // comes back untouched. Results are truncated, not rounded: 0.3 × 255 = 76.5 gives 76.
    const Case cases[] = {
        {"factor 0 changes nothing", RGB(10, 100, 200), 0.0, RGB(10, 100, 200), RGB(10, 100, 200)},
        {"factor 1 gives white and black", RGB(10, 100, 200), 1.0, RGB(255, 255, 255), RGB(0, 0, 0)},
        {"factor 1.5 changes nothing", RGB(10, 100, 200), 1.5, RGB(10, 100, 200), RGB(10, 100, 200)},
        {"negative factor changes nothing", RGB(10, 100, 200), -0.5, RGB(10, 100, 200), RGB(10, 100, 200)},
        // 10 + 0.5 × 245 = 132.5, 100 + 77.5, 200 + 27.5; 10 − 5, 100 − 50, 200 − 100.
        {"half way, truncated", RGB(10, 100, 200), 0.5, RGB(132, 177, 227), RGB(5, 50, 100)},
        // A changed colour loses its top byte; an unchanged one keeps it.
        {"top byte", 0x7F000000u | RGB(0, 0, 0), 0.3, RGB(76, 76, 76), RGB(0, 0, 0)},
        {"top byte kept", 0x7F000000u, 2.0, 0x7F000000u, 0x7F000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CQRVMenu::LightenColor(c.colour, c.factor), c.lighter);
        EXPECT_EQ(CQRVMenu::DarkenColor(c.colour, c.factor), c.darker);
    }
}

// MeasureItem gets the plain font but must answer with the bold width, so a caller that passes a
// bold font to get the same effect is not needed. The look decides the fixed extra width and the
// minimum height.
TEST_F(MenuTest, ItemsAreMeasuredFromTheBoldTextInEachLook) {
    const QFont font = CQRVMenu::GetMenuFont();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QString text = QStringLiteral("&Open file\tCtrl+O");
    // The tab counts as one space and the "&" stays in the measured string, so the expected width
    // is that of the text with only the tab replaced.
    const int textWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("&Open file Ctrl+O"));
    const int bar = CQRVMenu::GetMenuBarHeight();
    ASSERT_GE(bar, 19);

    CQRVMenu::SetFlatStyle(true);
    EXPECT_EQ(CQRVMenu::MeasureItem(text, false, font), QSize(textWidth + 31, std::max(bar, 23)));
    EXPECT_EQ(CQRVMenu::MeasureItem(QString(), true, font), QSize(0, 3));
    // In the classic look a separator takes half the bar height but at least 10: a bar of 24 gives
    // 12, while a bar of 19 gives 9 and is raised to 10. The flat look has a fixed 3 instead.
    CQRVMenu::SetFlatStyle(false);
    EXPECT_EQ(CQRVMenu::MeasureItem(text, false, font), QSize(textWidth + 33, std::max(bar, 20)));
    EXPECT_EQ(CQRVMenu::MeasureItem(QString(), true, font), QSize(0, std::max(10, bar / 2)));
}

TEST_F(MenuTest, TheStyleMeasuresOwnPopupsAndLeavesOtherMenusAlone) {
    CQRVMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    QMenu* popup = menu.GetPopup();
    EXPECT_EQ(popup->style(), CQRVMenuStyle::Instance());

    QStyleOptionMenuItem option;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("&Print\tCtrl+P");
    // The style is expected to build on this same measurement, so the test derives its numbers
    // from MeasureItem and stays independent of the font installed on the machine.
    const QSize measured = CQRVMenu::MeasureItem(option.text, false, popup->font());
    // QMenu widens its column by the accelerator on its own; the system's check room is added.
    const int accelerator = QFontMetrics(popup->font()).horizontalAdvance(QStringLiteral("Ctrl+P"));
    // The content size of 5 × 5 passed in plays no part in the answer for an own popup. The
    // accelerator is subtracted in the popup's regular font, although the item itself was measured
    // in bold.
    EXPECT_EQ(CQRVMenuStyle::Instance()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(5, 5), popup),
              QSize(measured.width() + CQRVMenu::kCheckRoom - accelerator, measured.height()));

    option.menuItemType = QStyleOptionMenuItem::Separator;
    option.text.clear();
    // MeasureItem gives a flat separator a width of 0; the style hands it on as 1, with the height
    // of 3 unchanged.
    EXPECT_EQ(CQRVMenuStyle::Instance()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(5, 5), popup),
              QSize(1, 3));

    // This menu does not belong to a CQRVMenu, so the style must pass the request on to its base
    // style, with the same option and content size. Otherwise unrelated menus would take on the
    // measurements of this one.
    QMenu other;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("Other");
    EXPECT_EQ(CQRVMenuStyle::Instance()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(5, 5), &other),
              CQRVMenuStyle::Instance()->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &option,
                                                                       QSize(5, 5), &other));

    // A popup lays its items out at those heights.
    menu.AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    menu.AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    // adjustSize() makes the popup lay itself out without being shown, so that the action
    // rectangles below reflect the style's heights.
    popup->adjustSize();
    EXPECT_EQ(popup->actionGeometry(popup->actions().at(0)).height(),
              std::max(CQRVMenu::GetMenuBarHeight(), 23));
    EXPECT_EQ(popup->actionGeometry(popup->actions().at(1)).height(), 3);
}

TEST_F(MenuTest, TypedLettersPickTheMarkedItemWhateverTheCase) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    menu.AppendItem(QStringLiteral("Save &As"), MF_STRING, kSave);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    menu.AppendItem(QStringLiteral("E&xit\tAlt+F4"), MF_STRING, kExit);
    QWidget* popup = menu.GetSafeHmenu();

    struct Case {
        QChar letter;
        DWORD answer;
    };
    // The answer is 0x20000 plus the item's position, with separators counted: "E&xit" follows two
    // items and a separator, so x gives 0x20003. Only the letter after "&" matters, which is why s
    // finds nothing in "Save &As", and 0 means no match.
    const Case cases[] = {{u'o', 0x20000}, {u'O', 0x20000}, {u'a', 0x20001}, {u'A', 0x20001},
                          {u'x', 0x20003}, {u'X', 0x20003}, {u's', 0},       {u'q', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.letter).toStdString());
        EXPECT_EQ(CQRVMenu::OnMenuChar(c.letter, MF_POPUP, popup), c.answer);
    }
    // Only popups of menu objects answer.
    EXPECT_EQ(CQRVMenu::OnMenuChar(u'o', 0, popup), 0u);
    EXPECT_EQ(CQRVMenu::OnMenuChar(u'o', MF_POPUP, nullptr), 0u);
    QMenu plain;
    plain.addAction(QStringLiteral("&Open"));
    EXPECT_EQ(CQRVMenu::OnMenuChar(u'o', MF_POPUP, &plain), 0u);

    // An item that other code added is found once the records follow the items.
    menu.GetPopup()->addAction(QStringLiteral("&Quit"));
    EXPECT_EQ(CQRVMenu::OnMenuChar(u'Q', MF_POPUP, popup), 0x20004u);
}

TEST_F(MenuTest, RebuildingThePopupKeepsEachItemOnce) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    // The list has three pictures, and the first item below takes number 2. The item keeps a list
    // of its own, separate from this one, and the loop checks that it survives the rebuild.
    const CQRVImageList pictures = [] {
        CQRVImageList list;
        list.Add(PictureStrip(3));
        return list;
    }();
    menu.AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen, &pictures, 2);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    CQRVMenu* recent = menu.AppendPopup(QStringLiteral("&Recent"));
    menu.AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    // Items other code adds and removes behind the menu's back.
    QMenu* popup = menu.GetPopup();
    // These two calls change only the QMenu. insertSeparator(extra) puts the separator before the
    // extra item, so the four appended items plus these two make six, with the separator at
    // position 4.
    QAction* extra = popup->addAction(QStringLiteral("&Window 1"));
    popup->insertSeparator(extra);

    // The second round proves that an update of records that already match adds and drops nothing.
    // An update that only appended would pass the first round and fail here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CQRVMenu::UpdateMenu(popup);
        ASSERT_EQ(menu.GetItemCount(), 6);
        EXPECT_EQ(Texts(menu),
                  (std::vector<QString>{QStringLiteral("&Open"), QString(), QStringLiteral("&Recent"),
                                        QStringLiteral("E&xit"), QString(), QStringLiteral("&Window 1")}));
        // Record i must belong to action i, because lookups by position use the same number for
        // both.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(menu.GetItemData(i)->action.data(), popup->actions().at(i)) << i;
        // The own picture survives.
        EXPECT_EQ(menu.GetItemData(0)->pictureSource, 0);
        // The own list holds four images: the chosen picture and its three derived states. The
        // other two pictures of the source list are not carried over.
        EXPECT_EQ(menu.GetItemData(0)->ownPictures->GetImageCount(), 4);
        EXPECT_EQ(menu.GetItemData(2)->popup.data(), recent->GetPopup());
        // The item that came from outside is taken over as owner-drawn too, so it looks like its
        // neighbours.
        EXPECT_NE(menu.GetItemData(5)->flags & MF_OWNERDRAW, 0u);
    }

    // Deleting a QAction takes it out of its menu, which leaves a record without an item.
    // SynchronizeItems drops that record; the foreign separator still has its action, so it stays
    // and is now the last of five.
    delete extra;
    menu.SynchronizeItems();
    EXPECT_EQ(menu.GetItemCount(), 5);
    EXPECT_EQ(menu.GetItemData(4)->flags & MF_SEPARATOR, MF_SEPARATOR);
}

TEST_F(MenuTest, ToolbarPicturesReachEveryItemOfTheirCommand) {
    // The command of print sits in two different sub-menus, so the test can tell a lookup that
    // walks the whole menu tree from one that stops at the first match.
    CQRVMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_NE(bar.GetMenuBar(), nullptr);
    CQRVMenu* file = bar.AppendPopup(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    // Top-level items stay plain; the sub-menu is owner-drawn.
    EXPECT_EQ(bar.GetItemData(0)->flags, MF_POPUP | MF_BYPOSITION);
    EXPECT_TRUE(CQRVMenu::IsOwnerDrawnMenu(file->GetPopup()));
    EXPECT_EQ(file->GetPopup()->style(), CQRVMenuStyle::Instance());

    file->AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    file->AppendItem(QStringLiteral("&Print"), MF_STRING, kPrint);
    CQRVMenu* tools = bar.AppendPopup(QStringLiteral("&Tools"));
    tools->AppendItem(QStringLiteral("Print &again"), MF_STRING, kPrint);
    // Before a toolbar is loaded the registry is empty, and -1 is the mark for an item without a
    // shared picture.
    EXPECT_EQ(file->GetItemData(0)->sharedPicture, -1);

    // The call goes to the menu bar, while the items with commands are in its sub-menus, so
    // loading must descend into them and fill in their records.
    ASSERT_TRUE(bar.LoadToolbar(Toolbar()));
    // Open has picture 0 of the strip, print picture 2 (after save and the separator).
    EXPECT_EQ(SharedPixel(kOpen, QPoint(5, 8)), PictureColour(0));
    EXPECT_EQ(SharedPixel(kPrint, QPoint(8, 8)), PictureColour(2));
    EXPECT_EQ(SharedPixel(kSave, QPoint(5, 8)), QColor()) << "no menu item, no picture";
    // Both items of print share one entry; each registered command has its three states.
    const int print = CQRVMenu::FindSharedPicture(kPrint);
    EXPECT_EQ(file->GetItemData(1)->sharedPicture, print);
    EXPECT_EQ(tools->GetItemData(0)->sharedPicture, print);
    EXPECT_TRUE(CQRVMenu::HasPictureStates(print));
    // Two commands are registered with four images each, the picture and its three states, which
    // makes 8. Save is in the toolbar but has no item, so it adds nothing.
    EXPECT_EQ(CQRVMenu::GetSharedPictures().GetImageCount(), 8);

    // An item appended later for a command with a picture shows it without naming it.
    file->AppendItem(QStringLiteral("&Open again"), MF_STRING, kOpen);
    EXPECT_EQ(file->GetItemData(2)->sharedPicture, CQRVMenu::FindSharedPicture(kOpen));

    // ModifyItem changes the text and picture of every item of the command.
    CQRVImageList other;
    other.Add(PictureStrip(3));
    const QString text = QStringLiteral("&Print...");
    // The new picture must replace the old one in place. The records of both print items hold the
    // entry's index, so the index and the count of 8 stay the same while the pixels change from
    // the disc to the folder.
    ASSERT_TRUE(bar.ModifyItem(&text, kPrint, &other, 0));
    EXPECT_EQ(file->GetItemData(1)->text, text);
    EXPECT_EQ(tools->GetItemData(0)->text, text);
    EXPECT_EQ(file->GetPopup()->actions().at(1)->text(), text);
    EXPECT_EQ(tools->GetItemData(0)->sharedPicture, print);
    EXPECT_EQ(SharedPixel(kPrint, QPoint(5, 8)), PictureColour(0));
    EXPECT_EQ(CQRVMenu::GetSharedPictures().GetImageCount(), 8);
    // A command that no item has changes nothing.
    EXPECT_FALSE(bar.ModifyItem(&text, kSave, &other, 0));
    EXPECT_EQ(file->GetItemCount(), 3);

    // An item without a toolbar picture for its command gets none from that toolbar.
    CQRVToolbarStrip toolbar = Toolbar();
    file->AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit, &toolbar);
    EXPECT_EQ(file->GetItemData(3)->sharedPicture, -1);
}

TEST_F(MenuTest, ClassicPicturesHaveNoStatesAndOwnListsTheirs) {
    // The two looks share one registry but fill it differently: an entry made in the classic look
    // is a single image, while one made in the flat look brings its states along. The look at the
    // time of adding decides this, not the look at the time of drawing.
    CQRVImageList list;
    list.Add(PictureStrip(3));
    CQRVMenu::SetFlatStyle(false);
    EXPECT_EQ(CQRVMenu::AddSharedPicture(list, 0, kOpen), 0);
    EXPECT_EQ(CQRVMenu::AddSharedPicture(list, 2, kSave), 1);
    EXPECT_FALSE(CQRVMenu::HasPictureStates(0));
    // The list has pictures 0 to 2, so 7 is out of range. The call answers -1 and registers
    // nothing, which the count of 2 confirms.
    EXPECT_EQ(CQRVMenu::AddSharedPicture(list, 7, kPrint), -1);
    EXPECT_EQ(CQRVMenu::GetSharedPictures().GetImageCount(), 2);

    CQRVMenu::SetFlatStyle(true);
    // The entry follows the two classic ones at index 2. Entries therefore do not start at
    // multiples of four, and code must ask HasPictureStates before it reads the images behind one.
    EXPECT_EQ(CQRVMenu::AddSharedPicture(list, 1, kPrint), 2);
    EXPECT_TRUE(CQRVMenu::HasPictureStates(2));

    // The derived states: faded lightens, shadow and disabled are greys; the background stays clear.
    const QImage picture = list.GetImage(2);
    const QImage faded = CQRVMenu::MakePictureState(picture, CQRVMenu::StateFaded);
    const COLORREF disc = FromQColor(PictureColour(2));
    EXPECT_EQ(FromQColor(faded.pixelColor(8, 8)), CQRVMenu::LightenColor(disc, 0.3));
    EXPECT_EQ(faded.pixelColor(0, 0).alpha(), 0);
    const QImage shadow = CQRVMenu::MakePictureState(picture, CQRVMenu::StateShadow);
    // The shadow is a single colour taken from the palette, so it does not depend on the colour of
    // the picture, whereas the faded state is computed from the picture's own pixels.
    EXPECT_EQ(FromQColor(shadow.pixelColor(8, 8)), CQRVMenu::LightenColor(GetSysColor(QPalette::Dark), 0.49));
    const QImage disabled = CQRVMenu::MakePictureState(picture, CQRVMenu::StateDisabled);
    EXPECT_EQ(disabled.pixelColor(8, 8).red(), disabled.pixelColor(8, 8).blue());
}

TEST_F(MenuTest, BitmapsGetTheDesktopButtonColours) {
    // A 16-colour strip: its grey background becomes the button face, which is the mask.
    QImage sixteen(32, 16, QImage::Format_Indexed8);
    sixteen.setColorTable({qRgb(192, 192, 192), qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 0, 0)});
    sixteen.fill(0);
    sixteen.setPixel(3, 3, 1);
    sixteen.setPixel(4, 3, 3);
    CQRVImageList list;
    ASSERT_TRUE(CQRVMenu::AddBitmapToList(list, sixteen));
    EXPECT_FALSE(CQRVMenu::IsRawBitmap());
    ASSERT_EQ(list.GetImageCount(), 2);
    const QImage first = list.GetImage(0);
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(FromQColor(first.pixelColor(3, 3)), GetSysColor(QPalette::ButtonText));
    EXPECT_EQ(first.pixelColor(4, 3), QColor(255, 0, 0));

    // An empty image is refused and leaves the list alone. The next strip therefore lands at index
    // 2, right after the two pictures of the first one.
    EXPECT_FALSE(CQRVMenu::AddBitmapToList(list, QImage()));
    // A true-colour strip with an alpha channel keeps its own transparency.
    ASSERT_TRUE(CQRVMenu::AddBitmapToList(list, PictureStrip(1)));
    // IsRawBitmap is static and tells about the bitmap added last: it was false after the indexed
    // strip and is true after the one with an alpha channel.
    EXPECT_TRUE(CQRVMenu::IsRawBitmap());
    EXPECT_EQ(list.GetImage(2).pixelColor(5, 8), PictureColour(0));
    EXPECT_EQ(list.GetImage(2).pixelColor(15, 15).alpha(), 0);
}

// Builds three levels: the menu holds "Recent", which holds "More", which holds the print command.
// Deleting the middle level must therefore also remove a popup that the deleted item does not hold
// directly.
TEST_F(MenuTest, RemovingAPopupTakesItsSubMenuAlong) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    CQRVMenu* recent = menu.AppendPopup(QStringLiteral("&Recent"));
    recent->AppendItem(QStringLiteral("&1 Race.ini"), MF_STRING, kSave);
    CQRVMenu* deeper = recent->AppendPopup(QStringLiteral("&More"));
    deeper->AppendItem(QStringLiteral("&2 Old.ini"), MF_STRING, kPrint);
    menu.AppendItem(QStringLiteral("Named"), MF_SEPARATOR, 0);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    // The QPointers turn null when the popups are destroyed. The plain pointer keeps its value, so
    // it can serve afterwards as a key to check that the handle is no longer known as owner-drawn;
    // it must not be used as a widget then.
    QPointer<QMenu> recentPopup = recent->GetPopup();
    const QWidget* recentHandle = recent->GetPopup();
    QPointer<QMenu> deeperPopup = deeper->GetPopup();

    // By command the item is found in the sub-menu that holds it.
    int position = -1;
    // FindCommand returns the menu object that holds the item and writes the position within that
    // menu, so print is at 0 of the innermost one. When nothing is found, it returns null and sets
    // the position to -1.
    EXPECT_EQ(menu.FindCommand(kPrint, position), deeper);
    EXPECT_EQ(position, 0);
    QString text;
    EXPECT_TRUE(menu.GetItemText(static_cast<int>(kSave), text, MF_BYCOMMAND));
    EXPECT_EQ(text, QStringLiteral("&1 Race.ini"));
    EXPECT_FALSE(menu.GetItemText(9, text, MF_BYPOSITION));

    ASSERT_TRUE(menu.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(Texts(menu),
              (std::vector<QString>{QStringLiteral("&Open"), QStringLiteral("Named"), QString()}));
    EXPECT_TRUE(recentPopup.isNull());
    EXPECT_TRUE(deeperPopup.isNull());
    EXPECT_FALSE(CQRVMenu::IsOwnerDrawnMenu(recentHandle));
    EXPECT_EQ(menu.FindCommand(kPrint, position), nullptr);
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(menu.RemoveMenu(static_cast<int>(kPrint), MF_BYCOMMAND));

    // Deleting a separator keeps a record that has a text; removing one frees it.
    ASSERT_TRUE(menu.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    EXPECT_EQ(menu.GetItemCount(), 3);
    ASSERT_TRUE(menu.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(menu.GetItemCount(), 2);
    ASSERT_TRUE(menu.RemoveMenu(static_cast<int>(kOpen), MF_BYCOMMAND));
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    EXPECT_EQ(Texts(menu), (std::vector<QString>{QStringLiteral("Named")}));
}

TEST_F(MenuTest, RemovingOneItemOfACommandKeepsTheOthersRecord) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Print"), MF_STRING, kPrint);
    menu.AppendItem(QStringLiteral("Print &again"), MF_STRING, kPrint);
    // Both items have the same command, so a search for the record by command would find the first
    // and drop the wrong one. The record must be picked by the item at that position, and the one
    // left must still point to the action that is left.
    ASSERT_TRUE(menu.RemoveMenu(1, MF_BYPOSITION));
    ASSERT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(menu.GetItemData(0)->text, QStringLiteral("&Print"));
    EXPECT_EQ(menu.GetItemData(0)->action.data(), menu.GetItemAction(0));
}

TEST_F(MenuTest, InsertingByCommandGoesBeforeItInItsSubMenu) {
    CQRVMenu bar;
    bar.CreateMenu();
    CQRVMenu* file = bar.AppendPopup(QStringLiteral("&File"));
    file->AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    file->AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    CQRVImageList list;
    list.Add(PictureStrip(3));
    // Without MF_BYPOSITION the first argument is a command, and the item is put into the sub-menu
    // that holds it. Exit then moves from position 1 to 2, so the next insertion before exit lands
    // after "Save".
    ASSERT_TRUE(bar.InsertItem(static_cast<int>(kExit), QStringLiteral("&Save"), MF_STRING, kSave, &list, 2));
    ASSERT_TRUE(bar.InsertItem(static_cast<int>(kExit), QString(), MF_STRING, 0));
    // The command to insert before is in no menu, so the call fails and leaves the texts below
    // unaffected.
    EXPECT_FALSE(bar.InsertItem(static_cast<int>(kPrint), QStringLiteral("&Print"), MF_STRING, kPrint));
    EXPECT_EQ(Texts(*file), (std::vector<QString>{QStringLiteral("&Open"), QStringLiteral("&Save"), QString(),
                                                  QStringLiteral("E&xit")}));
    // An empty text with command 0 turned the MF_STRING item into a separator, and the record
    // keeps the flags of the separator.
    EXPECT_EQ(file->GetItemData(2)->flags, MF_SEPARATOR | MF_OWNERDRAW | MF_BYPOSITION);
    EXPECT_EQ(file->GetMenuItemID(1), kSave);
    EXPECT_EQ(file->GetMenuItemID(2), 0u);
    // A sub-menu has no command of its own and answers with all bits set, which keeps it apart
    // from a separator's 0.
    EXPECT_EQ(bar.GetMenuItemID(0), 0xFFFFFFFFu);
    // An inserted picture is registered for its command.
    EXPECT_EQ(file->GetItemData(1)->sharedPicture, CQRVMenu::FindSharedPicture(kSave));
    EXPECT_EQ(SharedPixel(kSave, QPoint(8, 8)), PictureColour(2));
    // Inserted without a picture, an item shows none even when its command has one.
    ASSERT_TRUE(file->InsertItem(0, QStringLiteral("Save &first"), MF_BYPOSITION, kSave));
    EXPECT_EQ(file->GetItemData(0)->sharedPicture, -1);
}

TEST_F(MenuTest, StatesFollowWhatTheProgramSets) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open"), MF_GRAYED, kOpen);
    menu.AppendItem(QStringLiteral("&Save"), MF_CHECKED, kSave);
    menu.AppendItem(QStringLiteral("&Print"), MF_RADIOCHECK, kPrint);
    EXPECT_EQ(menu.GetMenuState(kOpen, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(kSave, MF_BYCOMMAND), MF_CHECKED);
    // An unknown command gives all bits set, because 0 is already the state of an enabled,
    // unchecked item.
    EXPECT_EQ(menu.GetMenuState(kExit, MF_BYCOMMAND), 0xFFFFFFFFu);

    // EnableMenuItem and CheckMenuItem return the state from before the call. Flags without
    // MF_GRAYED enable the item, so the call reports MF_GRAYED and the state read afterwards is 0.
    EXPECT_EQ(menu.EnableMenuItem(kOpen, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(0, MF_BYPOSITION), 0u);
    EXPECT_EQ(menu.CheckMenuItem(kPrint, MF_CHECKED), 0u);
    EXPECT_EQ(menu.GetMenuState(kPrint, MF_BYCOMMAND), MF_CHECKED | MF_RADIOCHECK);

    // Choosing a checked item leaves its check to the program.
    QAction* save = menu.GetItemAction(1);
    // Qt toggles a checkable action when it is triggered, which would clear the check here. The
    // menu has to undo that, since a command handler is expected to decide about the check.
    save->trigger();
    EXPECT_EQ(menu.GetMenuState(kSave, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(CQRVMenu::GetActionCommand(save), kSave);
}

TEST_F(MenuTest, AcceleratorsLineUpAfterTheTabAndStaySo) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open...\tCtrl+O"), MF_STRING, kOpen);
    menu.AppendItem(QStringLiteral("&Print the whole results list\tCtrl+P"), MF_STRING, kPrint);
    menu.AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    // Alignment pads the part before the tab with spaces until it reaches the widest command plus
    // one space. Widths come in steps of a space, so the columns match only to within one space.
    menu.AlignAccelerators();
    const QFontMetrics metrics(menu.GetSafeHmenu()->font());
    auto commandWidth = [&](int i) {
        const QString& text = menu.GetItemData(i)->text;
        return metrics.horizontalAdvance(text.left(text.indexOf(u'\t')));
    };
    const int widest = metrics.horizontalAdvance(QStringLiteral("&Print the whole results list "));
    // Together these two checks pin the number of spaces: the padded text is wide enough, and with
    // one space less it would be too narrow.
    EXPECT_GE(commandWidth(0), widest);
    EXPECT_LT(commandWidth(0) - metrics.horizontalAdvance(u' '), widest);
    EXPECT_TRUE(menu.GetItemData(0)->text.endsWith(QStringLiteral("\tCtrl+O")));
    EXPECT_EQ(menu.GetItemAction(0)->text(), menu.GetItemData(0)->text);
    // An item without a tab has no accelerator to align and keeps its text unchanged.
    EXPECT_EQ(menu.GetItemData(2)->text, QStringLiteral("E&xit"));

    const std::vector<QString> aligned = Texts(menu);
    // Aligning again must not add more spaces, and rebuilding the records must keep the padded
    // texts. Otherwise the popup would grow wider each time it is updated.
    menu.AlignAccelerators();
    CQRVMenu::UpdateMenu(menu.GetSafeHmenu());
    EXPECT_EQ(Texts(menu), aligned);
}

// ---- Drawing ---------------------------------------------------------------------------------------

class MenuDrawTest : public MenuTest {
protected:
    static constexpr int kWidth = 160;
    // Matches the minimum height of a flat item. The pixel positions in the tests rest on it: a
    // picture of 16 is centred at (23 − 16 + 1) / 2 = 4.
    static constexpr int kHeight = 23;

    QImage Draw(const CQRVMenuDrawItem& item) {
        QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
        // Magenta stands for "not painted", so a gap in the drawing fails a colour comparison
        // instead of passing by chance. The format has no alpha channel, which keeps the
        // comparisons exact.
        canvas.fill(Qt::magenta);
        QPainter painter(&canvas);
        CQRVMenu::DrawItem(painter, item);
        return canvas;
    }
    // The draw item only points to the record, so the record must outlive it. A separator is drawn
    // with a null record.
    CQRVMenuDrawItem Item(const CQRVMenuItemData* data, DWORD state) {
        CQRVMenuDrawItem item;
        item.rect = QRect(0, 0, kWidth, kHeight);
        item.state = state;
        item.data = data;
        item.palette = QGuiApplication::palette();
        item.font = CQRVMenu::GetMenuFont();
        return item;
    }
    // Builds a record without a menu or the registry. The picture goes into its own list first and
    // the states follow as faded, shadow, disabled, so index 0 is the untouched picture. With a
    // null list the record has no picture at all.
    static CQRVMenuItemData Record(const QString& text, const CQRVImageList* list, int index) {
        CQRVMenuItemData data;
        data.text = text;
        if (list != nullptr) {
            CQRVImageList own;
            own.Add(list->GetImage(index));
            for (auto state : {CQRVMenu::StateFaded, CQRVMenu::StateShadow, CQRVMenu::StateDisabled})
                own.Add(CQRVMenu::MakePictureState(list->GetImage(index), state));
            data.ownPictures = std::make_unique<CQRVImageList>(own);
            data.ownPicture = 0;
            data.pictureSource = 0;
        }
        return data;
    }
    static COLORREF Pixel(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }
    // The columns in which anything other than `background` was drawn, between x0 and x1.
    static std::pair<int, int> InkColumns(const QImage& image, int x0, int x1, COLORREF background) {
        int first = -1;
        int last = -1;
        for (int x = x0; x < x1; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (Pixel(image, x, y) != background) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }

    // The desktop colours, read once the application exists.
    void SetUp() override {
        // The base class has to go first: it sets up the application that the palette needs. The
        // colours are derived with the same functions the menu offers, so the tests hold for any
        // palette.
        MenuTest::SetUp();
        m_highlight = GetSysColor(QPalette::Highlight);
        m_column = CQRVMenu::LightenColor(GetSysColor(QPalette::Button), 0.25);
        m_background = CQRVMenu::DarkenColor(GetSysColor(QPalette::Base), 0.02);
    }

    COLORREF m_highlight = 0;
    COLORREF m_column = 0;
    COLORREF m_background = 0;
};

TEST_F(MenuDrawTest, FlatItemsShowTheColumnAndALightSelection) {
    const CQRVMenuItemData data = Record(QStringLiteral("&Results"), nullptr, 0);
    const QImage plain = Draw(Item(&data, 0));
    // The picture column covers x from 0 to 22 and the text area begins at 23; the two probes on
    // each side of that border pin its width.
    EXPECT_EQ(Pixel(plain, 0, 0), m_column);
    EXPECT_EQ(Pixel(plain, 22, 12), m_column);
    EXPECT_EQ(Pixel(plain, 23, 0), m_background);
    EXPECT_EQ(Pixel(plain, kWidth - 1, kHeight - 1), m_background);
    // The text starts at 31.
    EXPECT_GE(InkColumns(plain, 23, kWidth, m_background).first, 31);
    // The first letter may begin slightly right of the text origin, depending on the font, so two
    // extra pixels are allowed.
    EXPECT_LE(InkColumns(plain, 23, kWidth, m_background).first, 33);

    const QImage selected = Draw(Item(&data, ODS_SELECTED));
    EXPECT_EQ(Pixel(selected, 0, 0), m_highlight);
    EXPECT_EQ(Pixel(selected, kWidth - 1, kHeight - 1), m_highlight);
    // The selection is a frame in the full highlight colour with a much lighter fill, so an edge
    // pixel and an inner one must differ.
    EXPECT_EQ(Pixel(selected, 5, 5), CQRVMenu::LightenColor(m_highlight, 0.85));

    // A grayed item looks the same whether the mouse is over it or not.
    EXPECT_EQ(Draw(Item(&data, ODS_GRAYED | ODS_SELECTED)), Draw(Item(&data, ODS_GRAYED)));
}

TEST_F(MenuDrawTest, CheckedItemsShowTheirPictureRaisedOrATick) {
    CQRVImageList list;
    list.Add(PictureStrip(3));
    const CQRVMenuItemData withPicture = Record(QStringLiteral("&Timing"), &list, 0);
    const COLORREF folder = FromQColor(PictureColour(0));

    // The picture sits at (4, 4); checked, it moves to (3, 3) inside a framed box.
    const QImage plain = Draw(Item(&withPicture, 0));
    EXPECT_EQ(Pixel(plain, 4 + 5, 4 + 8), CQRVMenu::LightenColor(folder, 0.3)) << "faded while not selected";
    const QImage checked = Draw(Item(&withPicture, ODS_CHECKED));
    EXPECT_EQ(Pixel(checked, 3 + 5, 3 + 8), folder);
    EXPECT_EQ(Pixel(checked, 1, 1), m_highlight);
    // The box ends before x = 21, so column 20 is its right frame line and (19, 19) already shows
    // the fill. When the item is also selected, the fill is darker: 0.55 instead of 0.85.
    EXPECT_EQ(Pixel(checked, 20, 20), m_highlight);
    EXPECT_EQ(Pixel(checked, 19, 19), CQRVMenu::LightenColor(m_highlight, 0.85));
    const QImage selectedChecked = Draw(Item(&withPicture, ODS_CHECKED | ODS_SELECTED));
    EXPECT_EQ(Pixel(selectedChecked, 19, 19), CQRVMenu::LightenColor(m_highlight, 0.55));
    // Selected without a check: the shadow below right, the picture above left.
    const QImage selected = Draw(Item(&withPicture, ODS_SELECTED));
    EXPECT_EQ(Pixel(selected, 3 + 5, 3 + 8), folder);
    // The shadow is drawn at (5, 5) and the picture over it at (3, 3). The probe (18, 17) is pixel
    // (13, 12) of the shadow but (15, 14) of the picture, which is clear there and lets the shadow
    // show.
    EXPECT_EQ(Pixel(selected, 5 + 13, 5 + 12), CQRVMenu::LightenColor(GetSysColor(QPalette::Dark), 0.49));

    // Without a picture a checked item gets the thin tick in the box; the classic look a thick
    // one, a line longer.
    const CQRVMenuItemData noPicture = Record(QStringLiteral("&Timing"), nullptr, 0);
    const COLORREF text =
        FromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
    // Counts the pixels in one column that have exactly the text colour, which gives the thickness
    // of the tick there.
    auto tickHeight = [&](const QImage& image, int x) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            count += Pixel(image, x, y) == text ? 1 : 0;
        return count;
    };
    const QImage thin = Draw(Item(&noPicture, ODS_CHECKED));
    // Box (1, 1)-(21, 22): the tick starts at (1 + 7, 1 + 7); its first line runs 2 down to 4.
    EXPECT_EQ(tickHeight(thin, 8), 2);
    EXPECT_EQ(Pixel(thin, 8, 8 + 2), text);
    EXPECT_EQ(tickHeight(thin, 10), 2);
    CQRVMenu::SetFlatStyle(false);
    const QImage thick = Draw(Item(&noPicture, ODS_CHECKED));
    // Box (1, 3)-(17, 19) with dy 1: the tick starts at (5, 7).
    EXPECT_EQ(tickHeight(thick, 5), 3);
    EXPECT_EQ(Pixel(thick, 5, 7 + 2), text);

    // A radio item gets a dot instead.
    CQRVMenu::SetFlatStyle(true);
    CQRVMenuDrawItem radio = Item(&noPicture, ODS_CHECKED);
    // The radio mark is a field of its own and not a bit of the state; the item still has to be
    // checked for the dot to appear.
    radio.radio = true;
    const QImage dot = Draw(radio);
    EXPECT_EQ(Pixel(dot, 8 + 3, 8 + 3), text);
    EXPECT_EQ(Pixel(dot, 8 + 3, 8 + 4), text);
    // The thin tick reaches (14, 8) while the dot does not. Checking first that the tick does
    // paint this pixel makes the comparison with the dot below meaningful.
    EXPECT_EQ(Pixel(thin, 8 + 6, 8), text);
    EXPECT_NE(Pixel(dot, 8 + 6, 8), text) << "no tick";
}

TEST_F(MenuDrawTest, AcceleratorsEndSixteenPixelsBeforeTheEdge) {
    const CQRVMenuItemData data = Record(QStringLiteral("&Open\tCtrl+O"), nullptr, 0);
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "classic");
        CQRVMenu::SetFlatStyle(flat);
        const QImage image = Draw(Item(&data, 0));
        // The looks have different backgrounds, so the colour is read from the top right corner,
        // where neither draws text.
        const COLORREF background = Pixel(image, kWidth - 1, 0);
        // Searching from the middle at 80 keeps the command text on the left out of the result.
        // The text must end before 160 − 16 = 144, and 3 pixels are allowed for the empty edge of
        // the last letter.
        const auto [first, last] = InkColumns(image, kWidth / 2, kWidth, background);
        EXPECT_GT(first, kWidth / 2) << "the accelerator sits at the right";
        EXPECT_LT(last, kWidth - 16);
        EXPECT_GE(last, kWidth - 16 - 3);
    }
}

TEST_F(MenuDrawTest, ClassicItemsUseTheMenuColourAndAFullSelection) {
    CQRVMenu::SetFlatStyle(false);
    const COLORREF menu = FromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Window));
    CQRVImageList list;
    list.Add(PictureStrip(3));
    const CQRVMenuItemData data = Record(QStringLiteral("&Results"), &list, 2);
    const QImage plain = Draw(Item(&data, 0));
    EXPECT_EQ(Pixel(plain, 0, 0), menu);
    // The classic picture sits at (2, 3), so this probe is its pixel (8, 8), in the middle of the
    // disc. The classic look draws it in full colour even when the item is not selected.
    EXPECT_EQ(Pixel(plain, 2 + 8, 1 + 2 + 8), FromQColor(PictureColour(2))) << "the picture, unfaded";
    const QImage selected = Draw(Item(&data, ODS_SELECTED));
    EXPECT_EQ(Pixel(selected, 21, 0), m_highlight);
    EXPECT_EQ(Pixel(selected, 20, 0), menu) << "the picture keeps its box";
    // Raised frame around the picture while selected.
    EXPECT_EQ(Pixel(selected, 0, 1), GetSysColor(QPalette::Light));
    // The frame runs from (0, 1) to (19, 20), light at the top left and dark at the bottom right.
    // The highlight begins only at 21, so it does not cover the frame.
    EXPECT_EQ(Pixel(selected, 19, 1 + 19), GetSysColor(QPalette::Dark));
    // A grayed item keeps its selected look.
    EXPECT_EQ(Pixel(Draw(Item(&data, ODS_SELECTED | ODS_GRAYED)), 21, 0), m_highlight);

    const QImage separator = [&] {
        CQRVMenuDrawItem item = Item(nullptr, 0);
        item.separator = true;
        // With a height of 10 the dark line is at 10 / 2 = 5 and the light one directly below at
        // 6, which gives an engraved look across the whole width.
        item.rect = QRect(0, 0, kWidth, 10);
        return Draw(item);
    }();
    EXPECT_EQ(Pixel(separator, 0, 5), GetSysColor(QPalette::Dark));
    EXPECT_EQ(Pixel(separator, kWidth - 1, 6), GetSysColor(QPalette::Light));
    EXPECT_EQ(Pixel(separator, 0, 4), menu);
}

TEST_F(MenuDrawTest, GradientStepsCountTheWidthPlusOne) {
    // The canvas is one column wider and one row taller than the area painted, so that drawing
    // past the right or bottom edge would show.
    QImage canvas(12, 3, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    QPainter painter(&canvas);
    // Width 10: strips 0 … 8, strip k at k × 110 / 11 = 10 k.
    CQRVMenu::DrawGradieant(painter, 1, 0, 11, 2, RGB(0, 0, 0), RGB(110, 220, 0));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(1, 0), QColor(0, 0, 0));
    // Column 4 of the area lies in strip 4: red is 4 × 110 / 11 = 40 and green 4 × 220 / 11 = 80.
    // Since the last strip is number 8, the end colour itself is never reached.
    EXPECT_EQ(canvas.pixelColor(1 + 4, 1), QColor(40, 80, 0));
    EXPECT_EQ(canvas.pixelColor(1 + 9, 0), QColor(80, 160, 0)) << "the last strip's second column";
    EXPECT_EQ(canvas.pixelColor(11, 0), QColor(Qt::magenta));
    EXPECT_EQ(canvas.pixelColor(1, 2), QColor(Qt::magenta));
}

TEST_F(MenuDrawTest, APopupDrawsItsItemsThroughTheStyle) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open\tCtrl+O"), MF_STRING, kOpen);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    menu.AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    CQRVToolbarStrip toolbar = Toolbar();
    // The toolbar comes after the items, so loading it must give the existing open item its
    // picture before the popup is drawn.
    ASSERT_TRUE(menu.LoadToolbar(toolbar));
    QMenu* popup = menu.GetPopup();
    CQRVMenu::UpdateMenu(popup);
    popup->adjustSize();
    // grab() renders the popup without showing it, through the same style calls as on the screen.
    // The conversion gives the image the format that the other drawing tests compare in.
    const QImage shot = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect open = popup->actionGeometry(popup->actions().at(0));
    const QRect exit = popup->actionGeometry(popup->actions().at(2));
    // The flat column, and the open picture faded in it.
    EXPECT_EQ(Pixel(shot, exit.left() + 1, exit.top() + 1), m_column);
    // The same centring as in the direct drawing tests, but with the real height of the item,
    // which can exceed 23 when the menu bar font is large.
    const int dy = (open.height() - 16 + 1) / 2;
    EXPECT_EQ(Pixel(shot, open.left() + 4 + 5, open.top() + dy + 8),
              CQRVMenu::LightenColor(FromQColor(PictureColour(0)), 0.3));
    EXPECT_EQ(Pixel(shot, exit.right() - 1, exit.top() + 1), m_background);
    EXPECT_GE(open.width(),
              CQRVMenu::MeasureItem(QStringLiteral("&Open\tCtrl+O"), false, popup->font()).width());
}

TEST_F(MenuTest, TrackingReturnsTheChosenCommand) {
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(QStringLiteral("&Open"), MF_STRING, kOpen);
    menu.AppendItem(QStringLiteral("E&xit"), MF_STRING, kExit);
    QMenu* popup = menu.GetPopup();
    // The typed letter is Qt's own mnemonic handling of the same "&" marks.
    QTimer::singleShot(0, popup, [popup] { QTest::keyClick(popup, Qt::Key_X); });
    EXPECT_EQ(menu.TrackPopupMenu(QPoint(40, 40)), kExit);
    QTimer::singleShot(0, popup, [popup] { QTest::keyClick(popup, Qt::Key_Escape); });
    // Closing with Escape chooses nothing and gives 0, which is not the command of an item.
    EXPECT_EQ(menu.TrackPopupMenu(QPoint(40, 40)), 0u);
}

}  // namespace qrvmenu_test
