// The two-part combo box: the split rule, the bold lead drawn before the detail, the item
// colours, and the list of an offscreen box drawn through the box's own delegate.
#include "controls/QRVComboBox.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"

namespace qrvcombo_box_test {

TEST(ComboBoxTest, SplitRule) {
    struct Row {
        const char* text;
        const char* lead;
        const char* detail;
    };
    // Only the first line feed splits, and whatever stands before it is dropped with it. In "Heat
    // 1\nJunior" the feed is at index 6, so the lead is the first five characters. A feed at index
    // 0 has nothing before it to drop.
    const Row rows[] = {
        {"Heat 1\r\nJunior Rotax", "Heat 1", "Junior Rotax"},
        {"All of it detail", "", "All of it detail"},
        {"Heat 1\nJunior", "Heat ", "Junior"},  // the character before the line feed is dropped
        {"\nOnly detail", "", "Only detail"},
        {"Lead\r\n", "Lead", ""},
        {"a\r\nb\r\nc", "a", "b\r\nc"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The old text proves that the lead is cleared when the item has none, instead of being
        // left as it was.
        QString lead = QStringLiteral("old");
        QString detail;
        CQRVComboBox::SplitItem(QString::fromLatin1(row.text), &lead, &detail);
        EXPECT_EQ(lead, QString::fromLatin1(row.lead));
        EXPECT_EQ(detail, QString::fromLatin1(row.detail));
    }
}

// Pixels of text: darker than mid grey.
int InkPixels(const QImage& image) {
    // This works only for dark text on a light ground. A dark selection colour would be counted as
    // ink too.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

TEST(ComboBoxTest, LeadIsBoldAndTheDetailFollowsIt) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    const QPalette palette = QGuiApplication::palette();
    // The magenta fill exposes unpainted areas: the far corner (199, 0) must take the item's
    // background even when the text is short.
    auto draw = [&](const QString& text, bool selected, const CQRVInterface* withLook) {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        CQRVComboBox::DrawItem(painter, image.rect(), text, selected, false, withLook, palette);
        return image;
    };
    // With a line break the whole word is lead and drawn bold. Without one it is all detail in the
    // normal font, so the same word leaves less ink.
    const QImage bold = draw(QStringLiteral("Results\r\n"), false, &look);
    const QImage normal = draw(QStringLiteral("Results"), false, &look);
    EXPECT_GT(InkPixels(bold), InkPixels(normal));
    EXPECT_EQ(bold.pixelColor(199, 0), QColor(255, 255, 255));
    // The interface pointer may be null, and the background is still painted white.
    EXPECT_EQ(draw(QStringLiteral("x"), false, nullptr).pixelColor(199, 0), QColor(255, 255, 255));
    EXPECT_EQ(draw(QStringLiteral("x"), true, &look).pixelColor(199, 0),
              palette.color(QPalette::Active, QPalette::Highlight));

    // The detail starts where the bold lead ends.
    const QSize size = CQRVComboBox::MeasureItem(QStringLiteral("Heat 1\r\nJunior"), &look, QFont());
    // The width is the bold lead plus the normal detail plus 4 pixels of margin, with no gap
    // counted between the two parts.
    EXPECT_EQ(size.width(),
              QFontMetrics(look.GetBoldFont().GetFont()).horizontalAdvance(QStringLiteral("Heat 1")) +
                  QFontMetrics(look.GetNormalFont().GetFont()).horizontalAdvance(QStringLiteral("Junior")) +
                  4);
    const QImage both = draw(QStringLiteral("Heat 1\r\nJunior"), false, &look);
    const QImage leadOnly = draw(QStringLiteral("Heat 1\r\n"), false, &look);
    const int leadEnd =
        QFontMetrics(look.GetBoldFont().GetFont()).horizontalAdvance(QStringLiteral("Heat 1"));
    // Left of the lead's end both images must match pixel for pixel. The last column is skipped,
    // since the edge of the first detail letter may touch it.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < leadEnd - 1; ++x)
            ASSERT_EQ(both.pixel(x, y), leadOnly.pixel(x, y)) << x << "," << y;
    // The left part is equal, so the additional ink can only come from the detail further right.
    EXPECT_GT(InkPixels(both), InkPixels(leadOnly));
}

TEST(ComboBoxTest, ListDrawsThroughTheBox) {
    controlstest::TestApplication();
    // Declared before the box, because the box is given a pointer to it and must not outlive it.
    CQRVInterface look;
    look.Initialize();
    CQRVComboBox box;
    box.Initialize(&look);
    box.addItem(QStringLiteral("Practice\r\nSaturday 9:00"));
    box.addItem(QStringLiteral("Final\r\nSunday 14:00"));
    box.resize(220, box.sizeHint().height());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QAbstractItemView* list = box.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex second = list->model()->index(1, 0);
    // The view asks its delegate for this size, so a match with MeasureItem shows that the box
    // installed its own delegate and passes it the same interface.
    EXPECT_EQ(list->sizeHintForIndex(second),
              CQRVComboBox::MeasureItem(QStringLiteral("Final\r\nSunday 14:00"), &look, list->font()));
    // The list is closed first, so the grab renders the closed box. Only a successful paint is
    // checked, not its pixels.
    box.hidePopup();
    EXPECT_FALSE(box.grab().isNull());
}

}  // namespace qrvcombo_box_test
