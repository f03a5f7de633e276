// The list, its header and the tree as widgets: the empty text, rows that hold the accents over
// capitals, sort marks, the minimum column width, the keyboard context-menu point, saved layouts, the
// header's own column drag, export and printing to PDF, and drags between lists, trees and other windows.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QTreeView>

#include <cstdio>
#include <functional>
#include <memory>

#include "controls/ListLayout.h"
#include "controls/Profile.h"
#include "controls/QRVFlatListCtrl.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCellDelegate.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVTreeCtrl.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace qrvlist_ctrl_test {

// Builds a model whose texts name their own place: row 0, column 2 holds "r0c2" under the caption
// "Col 2". Tests that reorder or export columns can thus read the order from the text alone. The
// caller owns the model and the model owns its items; rows may be 0, which leaves just the
// captions.
std::unique_ptr<QStandardItemModel> MakeModel(int columns, int rows) {
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int c = 0; c < columns; ++c)
        model->setHeaderData(c, Qt::Horizontal, QStringLiteral("Col %1").arg(c));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    return model;
}

// The program's profile in a temporary folder for the test's time.
class ProgramProfile {
public:
    // Registers the address of a member, so the object must stay where it was made for as long as
    // controls read the program's profile.
    ProgramProfile() : m_profile((m_folder.Path() / "Tarvex.ini").string()) {
        CProfile::SetProgramProfile(&m_profile);
    }
    // Runs before the members are destroyed, so the program's profile is unset while m_profile
    // still exists. Tests declare this object ahead of their lists, which are then gone by the
    // time the profile is.
    ~ProgramProfile() { CProfile::SetProgramProfile(nullptr); }
    CProfile& Get() { return m_profile; }
    const TempFolder& Folder() const { return m_folder; }

private:
    // Must stay above m_profile: members are built in this order, and the profile's path is taken
    // from the folder. On the way out the profile goes first, then its folder.
    TempFolder m_folder;
    CProfile m_profile;
};

// Widgets need an application object, so it is asked for before the body of a test makes its first
// one.
class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override { controlstest::TestApplication(); }
};

// Long names, English and German, in a list with room beside its columns: the cut columns take the
// room (a moment after the rows came) until no cell of theirs ends in "..."; without room they stay.
TEST_F(ListCtrlTest, CutColumnsTakeTheRoomBesideThemBeforeATextIsCut) {
    // The three columns start at 70 pixels, 210 in all. A list 900 wide leaves hundreds of pixels
    // to share out, one of 230 leaves at most 20, too few for the names.
    const struct {
        const char* name;
        int width;
        bool whole;
    } rows[] = {{"room beside the columns", 900, true}, {"no room", 230, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStandardItemModel model(2, 3);
        const QString texts[2][3] = {
            {QStringLiteral("7"), QStringLiteral("Lukasz Wisniewski-Sadowski"),
             QStringLiteral("Senioren Klasse B")},
            {QStringLiteral("8"), QStringLiteral("Hannelore M\u00FChlh\u00E4user-Gro\u00DF"),
             QStringLiteral("Senior Drivers Cup")}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(texts[r][c]));
        // Declared after the model, so the view is destroyed before the data it shows.
        CQRVListCtrl list;
        list.resize(row.width, 200);
        list.setModel(&model);
        for (int c = 0; c < 3; ++c)
            list.setColumnWidth(c, 70);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // True once the columns hold their texts in both rows. The 6 pixels on top of the text's
        // advance stand for the space a cell keeps beside its text; without them a column could
        // pass and still show an ellipsis.
        const auto whole = [&] {
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    if (list.columnWidth(c) < list.fontMetrics().horizontalAdvance(texts[r][c]) + 6)
                        return false;
            return true;
        };
        if (row.whole) {
            // The widening comes from a delayed call, so the condition is polled while events run,
            // for up to five seconds.
            EXPECT_TRUE(QTest::qWaitFor(whole, 5000));
            controlstest::SaveScreenshot(list.grab().toImage(), QStringLiteral("list-long-names-room.png"));
            EXPECT_EQ(list.columnWidth(0), 70) << "a column that shows its text whole keeps its width";
        } else {
            // That something does not happen cannot be polled for. Waiting twice the list's own
            // delay gives a fit the time to run before the widths are judged.
            QTest::qWait(CQRVListCtrl::kFitDelayMs * 2);
            EXPECT_FALSE(whole());
        }
        // The header's length is the sum of its column widths. The 210 is the starting sum, a
        // floor for a list narrower than its columns; with 900 and 230 the list's width is the
        // larger and sets the limit.
        EXPECT_LE(list.header()->length(), std::max(row.width, 210)) << "the room is not exceeded";
    }
}

// Only the rows on screen count: a long text far down a long list widens its column once it is
// scrolled into view, and not before (a live list of thousands changes many times a second).
TEST_F(ListCtrlTest, OnlyTheShownRowsWidenAColumn) {
    // A list 200 pixels high shows a small part of 400 rows, so row 300 is well out of sight at
    // the start. Setting an item there replaces the one MakeModel put in, which the model deletes.
    auto model = MakeModel(2, 400);
    const QString name = QStringLiteral("Hannelore M\u00FChlh\u00E4user-Gro\u00DF");
    model->setItem(300, 1, new QStandardItem(name));
    CQRVListCtrl list;
    list.resize(600, 200);
    list.setModel(model.get());
    list.setColumnWidth(0, 70);
    list.setColumnWidth(1, 70);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Read before the first fit: a fit that limits its measuring to the shown rows must put the
    // header's precision back, or later size hints would be measured differently.
    const int precision = list.header()->resizeContentsPrecision();
    // Called directly instead of waiting for the delayed fit, so the width can be checked on the
    // next line.
    list.FitColumnsToRoom();
    EXPECT_LT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(name));
    // Nothing but the scroll position changes between the two fits, so the wider column can be put
    // down to the row now in view.
    list.scrollTo(model->index(300, 1));
    list.FitColumnsToRoom();
    EXPECT_GE(list.columnWidth(1), list.fontMetrics().horizontalAdvance(name));
    EXPECT_EQ(list.header()->resizeContentsPrecision(), precision) << "other measures keep the header's own";
}

// The model has columns but no rows, the state in which the text is to appear. One appended row
// must end it.
TEST_F(ListCtrlTest, EmptyTextShowsUntilTheFirstItem) {
    CQRVListCtrl list;
    auto model = MakeModel(3, 0);
    list.setModel(model.get());
    list.resize(300, 120);
    list.SetEmptyText("Nothing here");
    // Grabbing renders the list into a picture without showing it, so no window has to be exposed
    // here.
    const QImage empty = list.grab().toImage();
    // Ten pixels below the header the text starts: some dark pixels in the middle band.
    const int top = list.GetHeaderCtrl()->height() + 10;
    // Counts pixels darker than grey 100 over the full width, from row `from` up to but not
    // including `to`. Neighbouring bands that share a bound therefore count no pixel twice.
    auto darkIn = [](const QImage& image, int from, int to) {
        int dark = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    // The two bands meet at `top`: the 8 pixel rows above it must be blank and the 20 below it
    // must hold text, which pins the text's start and not just its presence.
    EXPECT_EQ(darkIn(empty, top - 8, top), 0);
    EXPECT_GT(darkIn(empty, top, top + 20), 0);
    model->appendRow(new QStandardItem(QStringLiteral("x")));
    const QImage filled = list.grab().toImage();
    EXPECT_EQ(darkIn(filled, top + 25, top + 40), 0);
}

// The dots over capitals are inside their row: the row shows as many dark pixels of a text as
// the text drawn on its own has, in both forms of the list and in small and large fonts.
TEST_F(ListCtrlTest, RowsHoldTheAccentsOverCapitals) {
    const QString text = QStringLiteral(u"ÖÜÄ Ömer Ü40");
    // Both bounds are inside the box, because QRect's bottom() and right() name the last pixel,
    // not the one after it. The limit of 160 also takes in the greyer edge pixels of smoothed
    // letters.
    auto darkIn = [](const QImage& image, const QRect& box) {
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 160;
        return dark;
    };
    // The two lists are different classes, so they are made through a factory and handled as
    // QAbstractItemView; the steps that need the header go through a dynamic_cast.
    struct Form {
        const char* name;
        std::function<std::unique_ptr<QAbstractItemView>()> make;
    };
    const Form forms[] = {
        {"list", [] { return std::make_unique<CQRVListCtrl>(); }},
        {"flat list", [] { return std::make_unique<CQRVFlatListCtrl>(); }},
    };
    for (const Form& form : forms) {
        // 0 stands for the application's font at its own size; 7 and 11 replace the point size.
        for (const int points : {0, 7, 11}) {
            SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(points) + " points");
            QFont font = QApplication::font();
            if (points > 0)
                font.setPointSize(points);
            std::unique_ptr<QAbstractItemView> list = form.make();
            list->setFont(font);
            // Three rows with text in the middle one alone: the neighbours are empty, so dark
            // pixels counted in the middle row do not come from them.
            QStandardItemModel model(3, 1);
            for (int row = 0; row < 3; ++row)
                model.setItem(row, 0, new QStandardItem(row == 1 ? text : QString()));
            list->setModel(&model);
            // Room for the whole text: no ellipsis.
            if (auto* tree = dynamic_cast<CQRVListCtrl*>(list.get()))
                tree->GetHeaderCtrl()->resizeSection(0, 280);
            if (auto* flat = dynamic_cast<CQRVFlatListCtrl*>(list.get()))
                flat->GetHeaderCtrl()->resizeSection(0, 280);
            list->resize(300, 150);
            list->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
            // visualRect answers in viewport coordinates and the viewport is what is grabbed, so
            // the rectangle can be used on the picture unchanged.
            const QRect row = list->visualRect(model.index(1, 0));
            const QImage shown = list->viewport()->grab().toImage();
            // The reference: the same text in the same font, with its baseline at y 50 of a 100
            // pixel high picture, so there is room above for the dots and below for descenders.
            QImage alone(300, 100, QImage::Format_RGB32);
            alone.fill(Qt::white);
            {
                // The painter lives in its own block so that it has finished with the picture
                // before the pixels are counted.
                QPainter painter(&alone);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(QPoint(10, 50), text);
            }
            // Dots cut off at the row's top edge would be missing from the row's count. Two pixels
            // of difference are allowed: if the text alone has 400 dark pixels, the row must show
            // at least 398.
            EXPECT_GE(darkIn(shown, row), darkIn(alone, alone.rect()) - 2) << "row height " << row.height();
        }
    }
}

// A cell of one line of text, left or right in its cell, is drawn directly, to the pixels the
// Fusion style draws; every other cell (a picture, a check box, selected, focused, cut, more
// lines, right to left, centred) is left to the style.
TEST_F(ListCtrlTest, PlainCellsDrawAsTheStyleDrawsThem) {
    // Not shown; it supplies the palette and the widget that the style option is filled from, and
    // that the style receives when it draws.
    QTreeView owner;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_NE(fusion, nullptr);
    // setStyle does not take ownership, so the unique_ptr keeps holding the style while the cells
    // are drawn.
    owner.setStyle(fusion.get());
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont large = QApplication::font();
    large.setPointSize(15);
    QFont italic = QApplication::font();
    italic.setItalic(true);
    const QPixmap picture = [] {
        QPixmap made(12, 12);
        made.fill(Qt::red);
        return made;
    }();
    // What sets a cell apart beyond its text, font and colours. The switch below turns it into
    // state flags or features of the style option.
    enum Form { kPlain, kSelected, kFocused, kPicture, kCheck, kInactive, kDisabled };
    const struct {
        const char* name;
        const char16_t* text;
        Qt::Alignment alignment;
        QSize size;
        QFont font;
        QColor background;  // invalid: none
        QColor colour;
        Form form;
        // The expected answer of PaintPlainCell: true when it has to draw the cell itself, false
        // when it has to refuse and leave the picture untouched.
        bool plain;
    } cells[] = {
        // name, text, alignment, size, font, background, colour, form, drawn directly
        {"name left",
         u"Driver 12",
         Qt::AlignLeft,
         {140, 20},
         {},
         QColor(255, 255, 204),
         Qt::black,
         kPlain,
         true},
        {"time right", u"1:01.500", Qt::AlignRight, {85, 19}, {}, {}, Qt::black, kPlain, true},
        {"the same time, large", u"1:01.500", Qt::AlignRight, {120, 30}, large, {}, Qt::black, kPlain, true},
        {"odd height", u"A", Qt::AlignLeft, {41, 23}, {}, QColor(204, 255, 255), Qt::blue, kPlain, true},
        {"accents, bold",
         u"Hannelore M\u00FChlh\u00E4user",
         Qt::AlignLeft,
         {220, 21},
         bold,
         Qt::white,
         Qt::black,
         kPlain,
         true},
        {"large, right", u"12,345", Qt::AlignRight, {120, 30}, large, {}, Qt::darkGreen, kPlain, true},
        {"italic", u"fin", Qt::AlignLeft, {60, 18}, italic, {}, Qt::black, kPlain, true},
        {"empty with background",
         u"",
         Qt::AlignLeft,
         {50, 20},
         {},
         QColor(255, 204, 204),
         Qt::black,
         kPlain,
         true},
        {"inactive window", u"Pit", Qt::AlignLeft, {60, 20}, {}, {}, Qt::black, kInactive, true},
        {"disabled", u"DNS", Qt::AlignRight, {60, 20}, {}, {}, Qt::black, kDisabled, true},
        {"too long: cut",
         u"Lukasz Wisniewski-Sadowski",
         Qt::AlignLeft,
         {60, 20},
         {},
         {},
         Qt::black,
         kPlain,
         false},
        {"centred", u"A", Qt::AlignHCenter, {41, 20}, {}, {}, Qt::black, kPlain, false},
        {"two lines", u"a\nb", Qt::AlignLeft, {60, 40}, {}, {}, Qt::black, kPlain, false},
        {"right to left",
         u"\u05E9\u05DC\u05D5\u05DD",
         Qt::AlignLeft,
         {60, 20},
         {},
         {},
         Qt::black,
         kPlain,
         false},
        {"top aligned", u"x", Qt::AlignLeft | Qt::AlignTop, {60, 20}, {}, {}, Qt::black, kPlain, false},
        {"selected", u"7", Qt::AlignRight, {40, 20}, {}, {}, Qt::black, kSelected, false},
        {"focused", u"7", Qt::AlignRight, {40, 20}, {}, {}, Qt::black, kFocused, false},
        {"picture", u"1", Qt::AlignRight, {40, 20}, {}, {}, Qt::black, kPicture, false},
        {"check box", u"1", Qt::AlignLeft, {40, 20}, {}, {}, Qt::black, kCheck, false},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.name);
        QStyleOptionViewItem option;
        option.initFrom(&owner);
        option.widget = &owner;
        // The cell is set in from the corner by 3 and 2 pixels, and the canvas below is 6 wider
        // and 4 higher than the cell. A cell of 140 x 20 so gets a canvas of 146 x 24 with a
        // margin on all sides, where paint that strays out of the cell shows up in the comparison.
        option.rect = QRect(QPoint(3, 2), cell.size);
        option.font = cell.font;
        // The option holds font and metrics as separate fields; setting the font alone would leave
        // the metrics of the owner's font, and the text would be measured wrongly.
        option.fontMetrics = QFontMetrics(cell.font);
        option.text = QString::fromUtf16(cell.text);
        option.features = QStyleOptionViewItem::HasDisplay;
        // A case that names no vertical alignment gets the vertical centre: AlignRight becomes
        // AlignRight with AlignVCenter, while AlignTop, having a vertical part already, stays as
        // it is.
        option.displayAlignment =
            cell.alignment | (cell.alignment & Qt::AlignVertical_Mask ? Qt::Alignment() : Qt::AlignVCenter);
        option.textElideMode = Qt::ElideRight;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        // Without a colour group this sets the colour for active, inactive and disabled alike, so
        // the last two forms are also drawn in the case's own colour.
        option.palette.setColor(QPalette::Text, cell.colour);
        if (cell.background.isValid())
            option.backgroundBrush = cell.background;
        switch (cell.form) {
            case kSelected:
                option.state |= QStyle::State_Selected;
                break;
            case kFocused:
                option.state |= QStyle::State_HasFocus;
                break;
            case kPicture:
                // The style draws an icon when the feature flag is set, so the flag goes with the
                // icon and its size.
                option.features |= QStyleOptionViewItem::HasDecoration;
                option.icon = QIcon(picture);
                option.decorationSize = picture.size();
                break;
            case kCheck:
                option.features |= QStyleOptionViewItem::HasCheckIndicator;
                option.checkState = Qt::Checked;
                break;
            case kInactive:
                option.state &= ~QStyle::State_Active;
                break;
            case kDisabled:
                option.state &= ~QStyle::State_Enabled;
                break;
            case kPlain:
                break;
        }
        const QSize canvas = cell.size + QSize(6, 4);
        // Kept unpainted as the third picture: a refused cell is compared with it. The other two
        // are copies, so they start from the same pixels.
        QImage blank(canvas, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        QImage byStyle = blank.copy();
        QImage direct = blank.copy();
        {
            // Both painters are closed by their blocks before the pictures are compared.
            QPainter painter(&byStyle);
            fusion->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &owner);
        }
        bool drawn = false;
        {
            QPainter painter(&direct);
            // Tells by its return value whether it drew. On false nothing may have been painted,
            // since the style then draws the cell and would do so over the leftovers.
            drawn = CQRVListCellDelegate::PaintPlainCell(&painter, option);
        }
        EXPECT_EQ(drawn, cell.plain);
        // On a difference the two pictures are saved, so they can be looked at side by side after
        // the run.
        if (drawn && !(direct == byStyle)) {
            byStyle.save(QStringLiteral("/tmp/z34rate-style.png"));
            direct.save(QStringLiteral("/tmp/z34rate-direct.png"));
        }
        if (drawn)
            EXPECT_TRUE(direct == byStyle) << "the pixels differ";
        else
            EXPECT_TRUE(direct == blank) << "drew a cell it leaves to the style";
    }
}

// The second argument of SetSortColumn is the direction and also the index of the picture shown: 0
// gives picture 0, 1 gives picture 1, and a column without a mark has picture -1.
TEST_F(ListCtrlTest, SortMarkMovesAndColumnsKeepTheirMinimum) {
    CQRVListCtrl list;
    auto model = MakeModel(3, 2);
    list.setModel(model.get());
    CQRVHeaderCtrl* header = list.GetHeaderCtrl();
    list.SetSortColumn(0, 0);
    EXPECT_EQ(header->GetItem(0).picture, 0);
    list.SetSortColumn(2, 1);
    EXPECT_EQ(header->GetItem(0).picture, -1);
    EXPECT_EQ(header->GetItem(2).picture, 1);
    EXPECT_TRUE(header->GetItem(2).format & HDF_BITMAP_ON_RIGHT);
    // Looks for pixels of exactly the triangle's colour inside the column's part of the header.
    // The header is grabbed anew on each call, so the answer follows the current sort column.
    auto triangleOn = [&](int column) {
        const QImage shot = header->grab().toImage();
        const int left = header->sectionViewportPosition(column);
        int pixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = left; x < left + header->sectionSize(column); ++x)
                pixels += shot.pixelColor(x, y) == QColor(172, 168, 153);
        return pixels > 0;
    };
    // Sized before the first grab, to give the three columns room inside the header's picture.
    list.resize(400, 100);
    EXPECT_TRUE(triangleOn(2));
    EXPECT_FALSE(triangleOn(0));
    int direction = 0;
    EXPECT_EQ(list.GetSortColumn(&direction), 2);
    EXPECT_EQ(direction, 1);
    // Column -1 takes the mark away from the column that had it.
    list.SetSortColumn(-1, 0);
    EXPECT_EQ(list.GetSortColumn(), -1);
    EXPECT_EQ(header->GetItem(2).picture, -1);
    // The triangles: down with its point at (6, 9), up with its point at (7, 4).
    ASSERT_EQ(list.GetSortPictures().size(), 2u);
    const QImage down = list.GetSortPictures()[0].toImage();
    const QImage up = list.GetSortPictures()[1].toImage();
    // Probes three pixels from the point on the inside, where the triangle is filled, and two
    // pixels past it, where the picture must be transparent: for the down one y 6 and 11 around 9,
    // for the up one y 7 and 2 around 4.
    EXPECT_EQ(down.pixelColor(6, 6), QColor(172, 168, 153));
    EXPECT_EQ(down.pixelColor(6, 11).alpha(), 0);
    EXPECT_EQ(up.pixelColor(7, 7), QColor(172, 168, 153));
    EXPECT_EQ(up.pixelColor(7, 2).alpha(), 0);
    EXPECT_EQ(header->minimumSectionSize(), 10);
}

// A column as wide as its caption makes room for the sort mark when it is sorted ("Kurz-Nr." was
// cut to "Kur…"); a wider one keeps its width.
TEST_F(ListCtrlTest, ASortedColumnMakesRoomForItsMarkBesideItsCaption) {
    CQRVListCtrl list;
    auto model = MakeModel(2, 1);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Kurz-Nr."));
    list.setModel(model.get());
    list.resize(400, 100);
    CQRVHeaderCtrl* header = list.GetHeaderCtrl();
    header->resizeSection(0, 200);
    // The size hint of the unsorted column is the width that just holds the caption, the tightest
    // start for the mark to be fitted into.
    header->resizeSection(1, header->sectionSizeHint(1));
    const int unsorted = header->sectionSize(1);
    list.SetSortColumn(1, 1);
    // The first check wants growth by at least the header's margin; the second shows that the hint
    // itself grows once the column is sorted, and that the column takes exactly that width.
    EXPECT_GE(header->sectionSize(1), unsorted + header->GetMargin());
    EXPECT_EQ(header->sectionSize(1), header->sectionSizeHint(1));
    // 200 pixels are more than this caption and a mark need, so sorting must not shrink the column
    // to its hint.
    list.SetSortColumn(0, 1);
    EXPECT_EQ(header->sectionSize(0), 200);
}

// The mark goes on the side away from the caption's text, so that neither covers the other. Column
// 0 is aligned right through its header data; column 1 keeps the default, left.
TEST_F(ListCtrlTest, TheSortMarkLeavesARightAlignedCaptionFree) {
    CQRVListCtrl list;
    auto model = MakeModel(2, 1);
    model->setHeaderData(0, Qt::Horizontal, QVariant(Qt::AlignRight | Qt::AlignVCenter),
                         Qt::TextAlignmentRole);
    list.setModel(model.get());
    list.resize(400, 100);
    CQRVHeaderCtrl* header = list.GetHeaderCtrl();
    header->resizeSection(0, 100);
    header->resizeSection(1, 100);
    // The mark's pixels: in the left or the right half of the column.
    auto markHalves = [&](int column) {
        const QImage shot = header->grab().toImage();
        const int left = header->sectionViewportPosition(column);
        // Starts at zero for both halves. For a column of 100 pixels the first 50 count as left
        // and the rest as right, so a mark across the middle would fail the zero checks.
        std::pair<int, int> halves;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = left; x < left + header->sectionSize(column); ++x)
                if (shot.pixelColor(x, y) == QColor(172, 168, 153))
                    (x < left + header->sectionSize(column) / 2 ? halves.first : halves.second)++;
        return halves;
    };
    list.SetSortColumn(0, 1);
    const auto right = markHalves(0);
    EXPECT_GT(right.first, 0) << "a right-aligned caption: the mark on the left";
    EXPECT_EQ(right.second, 0);
    list.SetSortColumn(1, 1);
    const auto left = markHalves(1);
    EXPECT_EQ(left.first, 0) << "a left-aligned caption: the mark on the right";
    EXPECT_GT(left.second, 0);
}

TEST_F(ListCtrlTest, CheckPointTurnsKeyboardPointsIntoScreenPoints) {
    CQRVListCtrl list;
    auto model = MakeModel(2, 5);
    list.setModel(model.get());
    list.resize(200, 200);
    list.show();
    // (-1, -1) is the sign for a menu opened from the keyboard. CheckPoint replaces it in place;
    // with no row selected the result is 5 pixels inside the list's corner.
    QPoint point(-1, -1);
    list.CheckPoint(point);
    EXPECT_EQ(point, list.mapToGlobal(QPoint(5, 5)));
    // A point from the mouse is in screen coordinates already and has to come back unchanged.
    point = QPoint(100, 200);
    list.CheckPoint(point);
    EXPECT_EQ(point, QPoint(100, 200));
    // Row 3 is selected before row 1, yet the menu belongs at row 1: the topmost selected row
    // counts, not the first one chosen.
    list.selectionModel()->select(model->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(model->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The sign must be set again, since the calls above left a real point in the variable.
    point = QPoint(-1, -1);
    list.CheckPoint(point);
    // 15 to the right and 8 below the row's corner, reckoned from the viewport because visualRect
    // is relative to it. Without a selection the point was reckoned from the list itself.
    EXPECT_EQ(point,
              list.viewport()->mapToGlobal(list.visualRect(model->index(1, 0)).topLeft() + QPoint(15, 8)));
}

TEST_F(ListCtrlTest, HeaderSetupSurvivesAndACorruptedOneIsIgnored) {
    ProgramProfile profile;
    auto model = MakeModel(5, 1);
    {
        // This list is destroyed before the next one is made, so what the next one shows can have
        // come through the profile alone.
        CQRVListCtrl list;
        list.setModel(model.get());
        list.GetHeaderCtrl()->SetOrderArray({4, 3, 2, 1, 0});
        list.GetHeaderCtrl()->resizeSection(1, 77);
        // The name is the first part of the profile key: the order is kept under
        // "ResultsColumnOrder" in the section "ListCtrl", which the corrupted entry further down
        // overwrites.
        list.SaveHeaderSetup("Results");
    }
    {
        CQRVListCtrl list;
        list.setModel(model.get());
        list.LoadHeaderSetup("Results");
        EXPECT_EQ(list.GetHeaderCtrl()->GetOrderArray(), (std::vector<int>{4, 3, 2, 1, 0}));
        EXPECT_EQ(list.GetHeaderCtrl()->sectionSize(1), 77);
    }
    // A corrupted order (a column twice) is ignored, the sound widths still apply.
    profile.Get().WriteProfileBinary("ListCtrl", "ResultsColumnOrder",
                                     CListLayout::EncodeInts({0, 1, 1, 3, 4}));
    // A new list starts in the natural order. The stored order {0, 1, 1, 3, 4} has column 1 twice
    // and lacks column 2, so it is dropped whole and that natural order remains, while width 77 is
    // still loaded.
    CQRVListCtrl list;
    list.setModel(model.get());
    list.LoadHeaderSetup("Results");
    EXPECT_EQ(list.GetHeaderCtrl()->GetOrderArray(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.GetHeaderCtrl()->sectionSize(1), 77);
}

TEST_F(ListCtrlTest, HeaderDragMovesTheThirdColumnToPositionOne) {
    CQRVListCtrl list;
    auto model = MakeModel(5, 3);
    list.setModel(model.get());
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    CQRVHeaderCtrl* header = list.GetHeaderCtrl();
    // Widths of 100 make the positions below easy to read: x 250 is the middle of column 2, and x
    // 70 lies in the right half of column 0.
    for (int c = 0; c < 5; ++c)
        header->resizeSection(c, 100);
    QWidget* area = header->viewport();
    const int y = header->height() / 2;
    // Pressed in the middle of a caption, away from the dividers, where a press would resize a
    // column instead.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(250, y));
    // The first move takes the mouse 50 pixels from the press, to start the drag; the next brings
    // it back over the dragged caption.
    QTest::mouseMove(area, QPoint(200, y));
    // Over its own caption: no arrows.
    QTest::mouseMove(area, QPoint(240, y));
    EXPECT_TRUE(header->IsDragging());
    EXPECT_EQ(header->GetHotDivider(), -1);
    EXPECT_EQ(header->GetDropWnd(), nullptr);
    ASSERT_NE(header->GetDragWnd(), nullptr);
    // Over the right half of the first caption: gap 1, arrows 20 pixels higher than the header.
    QTest::mouseMove(area, QPoint(70, y));
    // Gap n lies before the caption at position n, so gap 1 is between the first and the second
    // column.
    EXPECT_EQ(header->GetHotDivider(), 1);
    ASSERT_NE(header->GetDropWnd(), nullptr);
    EXPECT_EQ(header->GetDropWnd()->GetWindowHeight(), header->height() + 20);
    EXPECT_EQ(header->GetDropWnd()->width(), 12);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(70, y));
    // Column 2 is put into gap 1, ahead of column 1. Both helper windows exist during the drag
    // alone and must be gone after the release.
    EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_FALSE(header->IsDragging());
    EXPECT_EQ(header->GetDropWnd(), nullptr);
    EXPECT_EQ(header->GetDragWnd(), nullptr);

    // An owner that refuses the end keeps the order.
    header->SetDragVeto(nullptr, [](int) { return true; });
    // x 350 is on the fourth caption, column 3, and the release at x 20 is in the left half of the
    // first, where the column would move to the front. The veto returns true, which refuses the
    // move.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(350, y));
    QTest::mouseMove(area, QPoint(300, y));
    QTest::mouseMove(area, QPoint(20, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(20, y));
    EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{0, 2, 1, 3, 4}));
}

TEST_F(ListCtrlTest, ExportChosenWritesTheFormatAndRemembersIt) {
    ProgramProfile profile;
    CQRVListCtrl list;
    auto model = MakeModel(3, 2);
    // Quotes, a comma and a tag in one cell: the three formats treat these characters differently,
    // and the checks below compare the results.
    model->setItem(0, 1, new QStandardItem(QStringLiteral("Say \"hi\", <b>")));
    list.setModel(model.get());
    // Entry n is the column shown at position n, so the files must start with Col 2, then Col 0,
    // then Col 1.
    list.GetHeaderCtrl()->SetOrderArray({2, 0, 1});
    const std::string base = (profile.Folder().Path() / "list").string();
    // The name has no extension here and gets ".txt"; the format number 2 is remembered under the
    // dialog's title.
    ASSERT_TRUE(list.ExportChosen("Export results", base, 2));
    EXPECT_EQ(profile.Get().GetProfileInt("ListCtrl", "Export results", -1), 2);
    EXPECT_EQ(platform::ReadWholeFile(base + ".txt").value_or(""),
              "Col 2\tCol 0\tCol 1\r\nr0c2\tr0c0\tSay \"hi\", <b>\r\nr1c2\tr1c0\tr1c1\r\n");
    // This name ends in ".csv" already: nothing is added to it, the content is CSV, and the number
    // remembered is 0 although 1 was passed.
    ASSERT_TRUE(list.ExportChosen("Export results", base + ".csv", 1));
    EXPECT_EQ(profile.Get().GetProfileInt("ListCtrl", "Export results", -1), 0);
    // Fields are quoted and a quote inside is doubled. The 56 bytes are the caption line with its
    // line end (25), the first two cells with their commas (14) and the third cell (17), so the
    // comparison stops just before the end of the first data row.
    EXPECT_EQ(platform::ReadWholeFile(base + ".csv").value_or("").substr(0, 56),
              "\"Col 2\",\"Col 0\",\"Col 1\"\r\n\"r0c2\",\"r0c0\",\"Say \"\"hi\"\", <b>\"");
    // The maker and the font faces are settings.
    profile.Get().WriteProfileString("Export", "FontFace", "Verdana");
    // Written after the list was made and used by the next export, so the settings are read when
    // exporting, not when the list is built.
    profile.Get().WriteProfileString("Export", "MakerName", "Club timing");
    ASSERT_TRUE(list.ExportChosen("Export results", base, 3));
    const std::string page = platform::ReadWholeFile(base + ".html").value_or("");
    EXPECT_NE(page.find("Say &quot;hi&quot;, &lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("<FONT face=\"Verdana\" size=\"2\">"), std::string::npos);
    EXPECT_NE(page.find(">Club timing\r\n</a>"), std::string::npos);
    // A second face beside Verdana: setting FontFace does not change this one.
    EXPECT_NE(page.find("face=\"Arial Bold\""), std::string::npos);
    // The folder "no" does not exist, so the file cannot be opened and the export must report
    // failure.
    EXPECT_FALSE(list.ExportToCSV((profile.Folder().Path() / "no" / "x.csv").string()));
}

TEST_F(ListCtrlTest, HundredRowsPrintOnA4Pdf) {
    TempFolder folder;
    CQRVListCtrl list;
    auto model = MakeModel(3, 100);
    for (int r = 0; r < 100; ++r)
        model->setItem(r, 1, new QStandardItem(QStringLiteral("Driver%1").arg(r + 1)));
    // Names as typed: accents, and "fi", which a font's ligature would turn into one glyph.
    const QString names[] = {QStringLiteral("Sofia Rossi"), QStringLiteral("J\u00FCrgen M\u00FC\u00DFig"),
                             QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m")};
    for (int r = 0; r < 3; ++r)
        model->setItem(r, 2, new QStandardItem(names[r]));
    list.setModel(model.get());
    CQRVInterface look;
    look.Initialize(QApplication::font());
    // The PDF lies in the temporary folder, which is declared first and so outlives the printer
    // and the list.
    const QString pdf = QString::fromStdString((folder.Path() / "list.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    list.PrintTo(printer, "Heat 1 results", look, false);

    // The path is quoted because the command goes through a shell; the "-" sends the extracted
    // text to standard output. The test needs the pdftotext program on the machine.
    const std::string command = "pdftotext '" + pdf.toStdString() + "' -";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    // A status other than 0 also covers a missing program, since the shell then ends with an error
    // and popen itself still succeeds.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_NE(text.find("Heat 1 results"), std::string::npos) << text;
    EXPECT_NE(text.find("Col 1"), std::string::npos);
    // The line end keeps "Driver10" and "Driver100" from passing as "Driver1". "Driver100" is the
    // last row, so finding it shows that the printing went on to the end.
    EXPECT_NE(text.find("Driver1\n"), std::string::npos);
    EXPECT_NE(text.find("Driver100"), std::string::npos);
    for (const QString& name : names)
        EXPECT_NE(text.find(name.toStdString()), std::string::npos) << name.toStdString() << "\n" << text;
    // Two pages (a form feed ends each), each with the notice; the title only once.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
    // Counts the notice by searching on from one character past the last find, until nothing more
    // is found.
    std::size_t notices = 0;
    for (std::size_t at = text.find(CQRVListCtrl::GetPrintNotice()); at != std::string::npos;
         at = text.find(CQRVListCtrl::GetPrintNotice(), at + 1))
        ++notices;
    EXPECT_EQ(notices, 2u);
    // First and last find at the same place means one occurrence; that there is one at all was
    // checked above, otherwise two failed searches would also be equal.
    EXPECT_EQ(text.find("Heat 1 results"), text.rfind("Heat 1 results"));
}

// A list and a tree that record the hooks the drags call.
class RecordingList : public CQRVListCtrl {
public:
    // Both roles are switched on here, so the same control can start a drag and take a drop.
    RecordingList() {
        m_dragSource = true;
        m_dropTarget = true;
    }
    // Counts and then hands on to the base class, so the highlight and the drop item behave as
    // they do in the list itself.
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override {
        ++overs;
        return CQRVListCtrl::OnDragOver(source, screenPoint);
    }
    void OnDragLeave(QWidget* source, QPoint screenPoint) override {
        ++leaves;
        CQRVListCtrl::OnDragLeave(source, screenPoint);
    }
    void OnDrop(QWidget* source) override {
        // Taken before the base class runs: once the drop is over the list answers -1, as
        // TreeToList checks.
        drops.push_back({source, GetDropItem()});
        CQRVListCtrl::OnDrop(source);
    }
    int overs = 0;
    int leaves = 0;
    std::vector<std::pair<QWidget*, int>> drops;
};

class RecordingTree : public CQRVTreeCtrl {
public:
    RecordingTree() {
        m_dragSource = true;
        m_dropTarget = true;
    }
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override {
        ++overs;
        return CQRVTreeCtrl::OnDragOver(source, screenPoint);
    }
    void OnDrop(QWidget* source) override {
        // Keeps the item's text and not its index, since the highlight is no longer valid after
        // the drop.
        drops.push_back({source, GetDropItem().data().toString()});
        CQRVTreeCtrl::OnDrop(source);
    }
    int overs = 0;
    std::vector<std::pair<QWidget*, QString>> drops;
};

class DragTest : public ListCtrlTest {
protected:
    // The base class comes first, because it asks for the application that the widgets below need.
    void SetUp() override {
        ListCtrlTest::SetUp();
        m_listModel = MakeModel(2, 6);
        m_treeModel = std::make_unique<QStandardItemModel>();
        for (const char* name : {"Track A", "Track B", "Track C"})
            m_treeModel->appendRow(new QStandardItem(QString::fromLatin1(name)));
        // Held as plain pointers: adding the widgets to the layout makes them children of
        // m_window, which deletes them.
        m_list = new RecordingList;
        m_list->setModel(m_listModel.get());
        m_tree = new RecordingTree;
        m_tree->setModel(m_treeModel.get());
        m_button = new QPushButton(QStringLiteral("Button"));
        // Made here: the fixture's members come before the application in a test run alone.
        m_window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_window.get());
        layout->addWidget(m_list);
        layout->addWidget(m_tree);
        layout->addWidget(m_button);
        m_window->resize(700, 300);
        m_window->show();
        // A fatal failure in SetUp keeps the test body from running, so no drag is tried on a
        // window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // `at` in `widget`'s viewport coordinates, as a point of the viewport `from`.
    static QPoint In(QWidget* from, QWidget* widget, QPoint at) {
        // While a button is held, the moves go to the viewport where it was pressed, even when the
        // mouse is over another widget. Points on the target are therefore taken through the
        // screen into the coordinates of the source, where they may lie outside its area.
        return from->mapFromGlobal(widget->mapToGlobal(at));
    }
    QPoint ListRow(int row) const { return m_list->visualRect(m_listModel->index(row, 0)).center(); }
    QPoint TreeRow(int row) const { return m_tree->visualRect(m_treeModel->index(row, 0)).center(); }

    // The models stand above the window on purpose: members are destroyed from the last to the
    // first, so the window and its views go before the data they show.
    std::unique_ptr<QStandardItemModel> m_listModel;
    std::unique_ptr<QStandardItemModel> m_treeModel;
    std::unique_ptr<QWidget> m_window;
    RecordingList* m_list = nullptr;
    RecordingTree* m_tree = nullptr;
    QPushButton* m_button = nullptr;
};

TEST_F(DragTest, ListToTree) {
    QWidget* from = m_list->viewport();
    QTest::mousePress(from, Qt::LeftButton, {}, ListRow(1));
    // 30 pixels to the right stay in the same row, and are enough for the list to start the drag.
    QTest::mouseMove(from, ListRow(1) + QPoint(30, 0));
    ASSERT_TRUE(m_list->IsDragging());
    // Onto the tree: the list's own highlight is left at the same move.
    QTest::mouseMove(from, In(from, m_tree->viewport(), TreeRow(2)));
    // One leave and one over for a single move: the list is told that the mouse is gone in the
    // same step in which the tree hears of it.
    EXPECT_EQ(m_list->leaves, 1);
    EXPECT_EQ(m_tree->overs, 1);
    EXPECT_EQ(m_tree->GetDropHighlight().data().toString(), "Track C");
    // Within the same item nothing changes, but the hook is called.
    QTest::mouseMove(from, In(from, m_tree->viewport(), TreeRow(2) + QPoint(1, 0)));
    EXPECT_EQ(m_tree->overs, 2);
    QTest::mouseRelease(from, Qt::LeftButton, {}, In(from, m_tree->viewport(), TreeRow(2) + QPoint(1, 0)));
    // Asserted, not just expected, because the next lines read the first entry.
    ASSERT_EQ(m_tree->drops.size(), 1u);
    // The source handed to the hook is the control, not the viewport that received the mouse.
    EXPECT_EQ(m_tree->drops[0].first, m_list);
    EXPECT_EQ(m_tree->drops[0].second, "Track C");
    EXPECT_FALSE(m_tree->GetDropHighlight().isValid());
    EXPECT_TRUE(m_list->drops.empty());
    EXPECT_FALSE(m_list->IsDragging());
}

TEST_F(DragTest, TreeToList) {
    QWidget* from = m_tree->viewport();
    QTest::mousePress(from, Qt::LeftButton, {}, TreeRow(0));
    // One move does both: it starts the drag and marks the item now under the mouse, as the tree
    // is a drop target for its own drags too.
    QTest::mouseMove(from, TreeRow(1));
    ASSERT_TRUE(m_tree->IsDragging());
    EXPECT_EQ(m_tree->GetDropHighlight().data().toString(), "Track B");
    QTest::mouseMove(from, In(from, m_list->viewport(), ListRow(4)));
    EXPECT_EQ(m_list->GetDropItem(), 4);
    // A tree's drag tells nobody it left: its own highlight stays.
    EXPECT_EQ(m_tree->GetDropHighlight().data().toString(), "Track B");
    QTest::mouseRelease(from, Qt::LeftButton, {}, In(from, m_list->viewport(), ListRow(4)));
    ASSERT_EQ(m_list->drops.size(), 1u);
    // Source and row are those of the moment of the drop; afterwards the list has no drop item
    // left, which it tells by -1.
    EXPECT_EQ(m_list->drops[0].first, m_tree);
    EXPECT_EQ(m_list->drops[0].second, 4);
    EXPECT_EQ(m_list->GetDropItem(), -1);
}

TEST_F(DragTest, OntoAButtonNothingIsDropped) {
    QWidget* from = m_tree->viewport();
    QTest::mousePress(from, Qt::LeftButton, {}, TreeRow(0));
    QTest::mouseMove(from, TreeRow(1));
    ASSERT_TRUE(m_tree->GetDropHighlight().isValid());
    const QPoint button = In(from, m_button, m_button->rect().center());
    QTest::mouseMove(from, button);
    // Over a widget that takes no drops the tree's highlight is cleared, unlike over the list in
    // TreeToList, where it stays.
    EXPECT_FALSE(m_tree->GetDropHighlight().isValid());
    QTest::mouseRelease(from, Qt::LeftButton, {}, button);
    EXPECT_TRUE(m_tree->drops.empty());
    EXPECT_TRUE(m_list->drops.empty());

    // A list's drag onto the button, and one cancelled by the right button.
    QWidget* list = m_list->viewport();
    QTest::mousePress(list, Qt::LeftButton, {}, ListRow(0));
    QTest::mouseMove(list, ListRow(0) + QPoint(30, 0));
    QTest::mouseMove(list, In(list, m_button, m_button->rect().center()));
    QTest::mouseRelease(list, Qt::LeftButton, {}, In(list, m_button, m_button->rect().center()));
    EXPECT_TRUE(m_list->drops.empty());
    QTest::mousePress(list, Qt::LeftButton, {}, ListRow(0));
    // 40 pixels down is still over the list, which takes drops. The empty record at the end is
    // thus due to the right button and not to the place of the release.
    QTest::mouseMove(list, ListRow(0) + QPoint(0, 40));
    ASSERT_TRUE(m_list->IsDragging());
    QTest::mouseRelease(list, Qt::RightButton, {}, ListRow(0) + QPoint(0, 40));
    EXPECT_FALSE(m_list->IsDragging());
    EXPECT_TRUE(m_list->drops.empty());
}

}  // namespace qrvlist_ctrl_test
