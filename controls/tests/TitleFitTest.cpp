// Windows widened to their titles: base dialogs as they first show and when their caption changes,
// message boxes and other dialogs through the application's filter. With TARVEX_SHOTS set it saves
// the message boxes as "TitleFit-<n>.png" there (run it under a real display server with a window
// manager to see the title bars).
#include "controls/TitleFit.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <filesystem>

#include "common/Package.h"
#include "controls/QRVDialog.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace title_fit_test {

using controlstest::TestApplication;

// Must need more room than the 180-pixel dialogs below offer, or the tests of growing would have
// nothing to show.
constexpr const char* kLongTitle = "Confirm the Deletion of the Selected Passings";

// Gives each test a program package, a temporary program folder and the title filter installed in
// the application.
class TitleFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the filter is installed, since the filter works through the application.
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_filter.Install();
    }
    // The package is a member and dies with the fixture, so the global pointer to it must not
    // outlive the test.
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    TempFolder m_folder;
    CPackage m_package;
    CTitleFitFilter m_filter;
};

// A dialog placed by hand, as the console's templates are: a band across its whole width, a label
// on the left and OK at its right edge.
class SmallDialog : public CQRVDialog {
public:
    SmallDialog(const char* title, int width) : CQRVDialog(10518, nullptr) {
        setWindowTitle(QString::fromLatin1(title));
        // Sets minimum and maximum alike, so widening the dialog means moving both limits and not
        // just resizing it.
        setFixedSize(width, 80);
        band = new QLabel(this);
        band->setGeometry(0, 0, width, 20);
        label = new QLabel(QStringLiteral("Laps"), this);
        label->setGeometry(10, 30, 60, 20);
        ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        // Leaves 10 pixels to the right edge: at width 180 the button runs from 110 to 170.
        ok->setGeometry(width - 70, 50, 60, 24);
    }
    QLabel* band;
    QLabel* label;
    QPushButton* ok;
};

// The three children stand for the three ways of following a wider dialog: the band stretches, the
// label stays, and OK moves with the right edge.
TEST_F(TitleFitTest, ADialogPlacedByHandGrowsToItsTitleAndOnlyEverGrows) {
    struct Row {
        const char* name;
        const char* title;
        int width;
        bool grows;
    } rows[] = {
        {"a title longer than the dialog", kLongTitle, 180, true},
        {"a title that fits", "Laps", 500, false},
        {"no title", "", 180, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmallDialog dialog(row.title, row.width);
        dialog.show();
        // Asked for after show(), when the dialog has already been fitted. A row that does not
        // grow must keep its own width, even the 500 pixels that "Laps" is far from needing.
        const int width = row.grows ? GetTitleFitWidth(&dialog) : row.width;
        EXPECT_EQ(dialog.width(), width);
        // Equal limits mean the user still cannot resize the dialog after it has grown.
        EXPECT_EQ(dialog.minimumWidth(), dialog.maximumWidth()) << "a fixed size stays fixed";
        EXPECT_EQ(dialog.height(), 80);
        EXPECT_EQ(dialog.band->width(), width) << "the band spans the dialog still";
        EXPECT_EQ(dialog.label->geometry(), QRect(10, 30, 60, 20));
        // The distance to the right edge is kept, not the position: a dialog grown from 180 to 400
        // would have OK at 330 instead of 110.
        EXPECT_EQ(dialog.ok->geometry(), QRect(width - 70, 50, 60, 24)) << "OK keeps to the right edge";
    }
}

TEST_F(TitleFitTest, ACaptionSetWhileShownWidensTheDialog) {
    SmallDialog dialog("", 180);
    dialog.show();
    // Without a caption there is nothing to make room for, so the widening below can come only
    // from the new one.
    ASSERT_EQ(dialog.width(), 180);
    // No events are processed before the check, so the dialog has to widen within this call.
    dialog.setWindowTitle(QString::fromLatin1(kLongTitle));
    EXPECT_EQ(dialog.width(), GetTitleFitWidth(&dialog));
    const int wide = dialog.width();
    // Fitting only ever adds width; shrinking again would make the dialog jump with each change of
    // caption.
    dialog.setWindowTitle(QStringLiteral("Laps"));
    EXPECT_EQ(dialog.width(), wide) << "a shorter caption leaves the width";
    EXPECT_EQ(dialog.ok->x(), wide - 70);
}

TEST_F(TitleFitTest, GetTitleFitWidthGivesTheTitleRoomBesideTheTitleBarsButtons) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Exit Program"));
    // The title is measured in bold here, and at least 100 pixels more are asked for beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Exit Program"));
    EXPECT_GT(GetTitleFitWidth(&window), text + 100);
    // 400 wide letters stand for a title of any length; the result is capped at the screen's
    // available width.
    window.setWindowTitle(QString(400, QChar(u'W')));
    EXPECT_LE(GetTitleFitWidth(&window), window.screen()->availableGeometry().width())
        << "never wider than the screen";
}

TEST_F(TitleFitTest, MessageBoxesAndOtherDialogsTakeTheirTitlesRoomThroughTheFilter) {
    QMessageBox exit(QMessageBox::Question, QStringLiteral("Exit Program"), QStringLiteral("Exit?"),
                     QMessageBox::Yes | QMessageBox::No);
    QMessageBox confirm(QMessageBox::Question, QString::fromLatin1(kLongTitle),
                        QStringLiteral("Do you want to delete the selected passings?"),
                        QMessageBox::Yes | QMessageBox::No);
    // Neither a message box nor derived from CQRVDialog, and sized by a layout, so here the filter
    // alone can give the title its room.
    QDialog plain;
    plain.setWindowTitle(QString::fromLatin1(kLongTitle));
    auto* layout = new QVBoxLayout(&plain);
    layout->addWidget(new QLabel(QStringLiteral("Laps"), &plain));
    int shot = 0;
    for (QWidget* window :
         {static_cast<QWidget*>(&exit), static_cast<QWidget*>(&confirm), static_cast<QWidget*>(&plain)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // At least, not exactly: the contents may need more width than the title does.
        EXPECT_GE(window->width(), GetTitleFitWidth(window));
        // The counter rises only when a picture is saved, so the files are numbered 1 to 3 in the
        // order of the windows.
        if (const char* folder = std::getenv("TARVEX_SHOTS"))
            window->grab().save(QString::fromStdString(
                (std::filesystem::path(folder) / ("TitleFit-" + std::to_string(++shot) + ".png")).string()));
    }
    // A box whose caption grows while it is shown.
    exit.setWindowTitle(QString::fromLatin1(kLongTitle));
    // Unlike the base dialog above, the box is checked only after a round of events.
    QApplication::processEvents();
    EXPECT_GE(exit.width(), GetTitleFitWidth(&exit));
}

// A centred title too wide for its place keeps its start and ends in "...", line by line; one that
// fits stays as it is.
TEST(CentredTitleTest, KeepsItsStartAndEndsInAnEllipsis) {
    // This test has no fixture, and the application must exist before its font can be measured.
    TestApplication();
    const QFontMetrics metrics(QApplication::font());
    const QString event =
        QStringLiteral("Gruppe A - Rennen Eins - Gro\u00DFer Preis von Mecklenburg-Vorpommern");
    // Half of what the text needs in the current font, so it is too wide whatever font the machine
    // has.
    const int half = metrics.horizontalAdvance(event) / 2;
    const struct {
        const char* name;
        QString text;
        int width;
        QStringList lines;  // each shown line's start, "" when whole
    } rows[] = {
        {"fits", QStringLiteral("Final"), 400, {QString()}},
        {"too wide", event, half, {QStringLiteral("Gruppe A")}},
        {"two lines, the first too wide",
         event + QStringLiteral("\nLoading Results"),
         half,
         {QStringLiteral("Gruppe A"), QString()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList shown = FitCentredTitle(row.text, metrics, row.width).split(QLatin1Char('\n'));
        const QStringList given = row.text.split(QLatin1Char('\n'));
        // Checked first, because the loop indexes the expected and the given lines by the shown
        // ones.
        ASSERT_EQ(shown.size(), row.lines.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Holds for cut lines too, so the ellipsis has to fit within the width along with the
            // text kept.
            EXPECT_LE(metrics.horizontalAdvance(shown[i]), row.width);
            if (row.lines[i].isEmpty()) {
                EXPECT_EQ(shown[i], given[i]);
            } else {
                EXPECT_TRUE(shown[i].startsWith(row.lines[i])) << shown[i].toStdString();
                // The ending is the single character U+2026, not three full stops.
                EXPECT_TRUE(shown[i].endsWith(QChar(0x2026))) << shown[i].toStdString();
            }
        }
    }
}

}  // namespace title_fit_test
