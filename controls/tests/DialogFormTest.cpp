// The dialog form kit: dialog units in pixels as the templates' font has them, the ids a placer
// marks, and the header band with its rule and the texts drawn over it, placed or laid out.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "controls/DialogForm.h"
#include "controls/tests/QtTestSupport.h"

namespace dialogform_test {

// A unit is 6/4 pixels wide and 13/8 high. 284 units give 461.5 and so 461 pixels, and (3, 5)
// gives 4.5 and 8.125, so (4, 8). Position and size are rounded separately: x 3 with width 1 ends
// at 4 + 1 = 5, although 4 units from the left edge would be 6.
TEST(DialogFormTest, DialogUnitsAreSixByThirteenPixelsPerFourByEightUnitsRoundedDown) {
    EXPECT_EQ(dialogform::Units(0, 0, 390, 284), QRect(0, 0, 585, 461));
    EXPECT_EQ(dialogform::Units(3, 5, 1, 1), QRect(4, 8, 1, 1));
    EXPECT_EQ(dialogform::Units(QRect(10, 47, 370, 205)), QRect(15, 76, 555, 333));
}

// Each row names a placer, the id given to it and the marks expected on the label. The rows cover
// each mark alone, both together, and id 0, which leaves no mark even with both asked for.
TEST(DialogFormTest, APlacerMarksTheIdsItIsToldAndNeverAZeroId) {
    struct Row {
        const char* name;
        // A placer is called like a function and returns the widget it was given with its own
        // type, so creating and placing fit in one expression.
        dialogform::SPlacer placer;
        int id;
        QString objectName;
        QVariant controlId;
        QRect geometry;
    };
    controlstest::TestApplication();
    const QRect rect(4, 8, 40, 16);
    const Row rows[] = {
        {"object name, pixels", dialogform::Place, 1203, QStringLiteral("1203"), QVariant(), rect},
        {"help id in dialog units",
         {dialogform::kIdAsControlId, dialogform::SPlacer::kDialogUnits},
         1203,
         QString(),
         QVariant(1203),
         dialogform::Units(rect)},
        {"both marks",
         {dialogform::kIdAsObjectName | dialogform::kIdAsControlId},
         77,
         QStringLiteral("77"),
         QVariant(77),
         rect},
        {"no id", {dialogform::kIdAsObjectName | dialogform::kIdAsControlId}, 0, QString(), QVariant(), rect},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget dialog;
        QLabel* label = row.placer(new QLabel(&dialog), row.id, rect);
        // Placing must not move the label to another parent.
        EXPECT_EQ(label->parent(), &dialog);
        EXPECT_EQ(label->objectName(), row.objectName);
        // A property that was never set reads as an invalid QVariant, which equals the empty one
        // in the table. The comparison therefore also shows that no mark was left.
        EXPECT_EQ(label->property(dialogform::kControlIdProperty), row.controlId);
        EXPECT_EQ(label->geometry(), row.geometry);
    }
}

TEST(DialogFormTest, TheHeaderBandIsWhiteWithItsRuleAndShowsThroughTheTextsOverIt) {
    controlstest::TestApplication();
    QWidget dialog;
    auto* title = new QLabel(QStringLiteral("Title"), &dialog);
    // Switched on here so that the check further down can show the header band turning it off.
    // Otherwise the label would paint its own background over the white.
    title->setAutoFillBackground(true);
    dialogform::SHeaderBandLook look;
    // 30 units are 48.75 and so 48 pixels high, which covers rows 0 to 47. The rule's y of 30
    // units also becomes 48, so it follows the band without a gap.
    look.band = dialogform::Units(0, 0, 200, 30);
    look.rule = dialogform::Units(0, 30, 200, 1);
    look.ruleShadow = QFrame::Sunken;
    look.lower = true;
    look.name = QStringLiteral("HeaderBand");
    QFrame* band = dialogform::PlaceHeaderBand(&dialog, look, {title});

    EXPECT_EQ(band->objectName(), "HeaderBand");
    EXPECT_EQ(band->geometry(), look.band);
    EXPECT_TRUE(band->autoFillBackground());
    EXPECT_EQ(band->palette().color(QPalette::Window), QColor(Qt::white));
    // Lowered under the title made before it.
    EXPECT_EQ(dialog.children().indexOf(band), 0);
    EXPECT_FALSE(title->autoFillBackground());
    EXPECT_TRUE(title->testAttribute(Qt::WA_TranslucentBackground));
    // A QLabel is a QFrame as well, so this list also holds the title and the band. The rule is
    // picked out by its shape.
    const auto frames = dialog.findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
    const auto rule = std::find_if(frames.begin(), frames.end(),
                                   [](QFrame* frame) { return frame->frameShape() == QFrame::HLine; });
    ASSERT_NE(rule, frames.end());
    EXPECT_EQ((*rule)->geometry(), look.rule);
    EXPECT_EQ((*rule)->frameShadow(), QFrame::Sunken);

    QWidget plain;
    // With the rule left at its default and no texts given, the band itself is the only frame that
    // may appear.
    dialogform::SHeaderBandLook noRule;
    noRule.band = dialogform::Units(0, 0, 100, 20);
    dialogform::PlaceHeaderBand(&plain, noRule);
    EXPECT_EQ(plain.findChildren<QFrame*>().size(), 1) << "an empty rule rectangle places no rule";
}

TEST(DialogFormTest, ALaidOutHeaderBandIsWhiteAsHighAsTheLayoutMakesIt) {
    controlstest::TestApplication();
    QWidget dialog;
    // The grey differs from the band's white, so one pixel near the bottom is enough to show that
    // the band does not fill the whole dialog.
    QPalette grey = dialog.palette();
    grey.setColor(QPalette::Window, QColor(212, 208, 200));
    dialog.setPalette(grey);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QFrame* band = dialogform::MakeHeaderBand(&dialog);
    auto* title = new QLabel(QStringLiteral("Title"), band);
    dialogform::DrawOverBand(title);
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(12, 8, 12, 8);
    bandLayout->addWidget(title);
    layout->addWidget(band);
    layout->addWidget(new QLabel(QStringLiteral("Below"), &dialog));
    dialog.resize(200, 120);
    // The dialog is never shown. `grab` lays it out first, so the band's geometry is valid
    // afterwards.
    const QImage shot = dialog.grab().toImage();

    EXPECT_EQ(band->frameShape(), QFrame::NoFrame);
    // Two pixels in from the corner lies inside the band's margins of 12 and 8, so no letter of
    // the title can be hit.
    EXPECT_EQ(shot.pixelColor(band->geometry().topLeft() + QPoint(2, 2)), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(QPoint(2, 118)), QColor(212, 208, 200)) << "the band stops at its own height";
}

}  // namespace dialogform_test
