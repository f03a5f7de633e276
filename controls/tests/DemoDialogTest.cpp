// A dialog built from the base dialog and static controls in each scheme of the shared look. With
// TARVEX_SHOTS set it saves each as "QRVDialog-<scheme>.png" there, to be looked at
// (run it under a real display server, such as xvfb-run, with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "common/TarvexPackage.h"
#include "controls/QRVDialog.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/tests/DemoSupport.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace demo_dialog_test {

// A competitor form as the console's dialogs are made: a header picture with the title over it,
// labelled fields, a notice with an icon, and the buttons on a band of the look's gradient.
class CompetitorDemoDialog : public CQRVDialog {
public:
    // The texts are language keys here; the test finds them translated after Initialize and show.
    // The widths may change with that, so sizes are left to the layout apart from the minimum and
    // fixed ones set below.
    explicit CompetitorDemoDialog(CQRVInterface& look) : CQRVDialog(10500, nullptr), m_look(look) {
        setWindowTitle(QStringLiteral("lgTitle_Competitor_Settings"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);

        header = new CQRVStatic(QStringLiteral("lgTitle_Competitor_Settings"), this);
        header->setFixedHeight(56);
        header->SetPNG(1);
        // Has to follow SetPNG, since the width comes from the loaded picture. As a minimum it
        // also keeps the dialog from becoming narrower than its header.
        header->setMinimumWidth(header->GetPictureWidth());
        header->SetBGColor(RGB(255, 255, 255));
        header->SetFGColor(RGB(0, 0, 0));
        header->SetCustomFont(&look.GetTitleFont());
        layout->addWidget(header);

        auto* form = new QGridLayout;
        form->setContentsMargins(16, 4, 16, 0);
        form->setHorizontalSpacing(12);
        const char* const labels[] = {
            "lgLabel_First_Name:", "lgLabel_Last_Name:", "lgLabel_Transponder:", "lgLabel_Class:"};
        const char* const values[] = {"Anna", "Verbeek", "4711-23", "Junior Rotax"};
        // Row n pairs labels[n] with values[n], so the two arrays must stay equally long and as
        // long as the loop's limit.
        for (int row = 0; row < 4; ++row) {
            auto* label = new CQRVStatic(QString::fromLatin1(labels[row]), this);
            // The same colour as the look's background, so the label does not stand out as a box.
            label->SetBGColor(look.GetBackgroundColor());
            label->SetFGColor(look.GetTextColor());
            form->addWidget(label, row, 0);
            auto* edit = new QLineEdit(QString::fromLatin1(values[row]), this);
            edit->setMinimumWidth(220);
            form->addWidget(edit, row, 1);
            // Kept in row order; the test relies on index 2 being the transponder label.
            formLabels.push_back(label);
        }
        layout->addLayout(form);

        auto* notice = new QHBoxLayout;
        notice->setContentsMargins(16, 0, 16, 0);
        icon = new CQRVStatic(this);
        icon->setFixedSize(32, 32);
        icon->SetPNG(2);
        notice->addWidget(icon);
        warning = new CQRVStatic(QStringLiteral("lgLabel_Unrelated_Transponder_Detected"), this);
        warning->SetBGColor(look.GetBackgroundColor());
        warning->SetFGColor(RGB(191, 17, 11));
        warning->setFont(look.GetBoldFont().GetFont());
        notice->addWidget(warning, 1);
        layout->addLayout(notice);

        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(16, 10, 16, 10);
        // Pushes both buttons to the right edge.
        buttons->addStretch(1);
        ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
    }

    CQRVStatic* header;
    std::vector<CQRVStatic*> formLabels;
    CQRVStatic* icon;
    CQRVStatic* warning;
    QPushButton* ok;
    QPushButton* cancel;

protected:
    // The button band: the gradient's 320 columns stretched over the dialog's width.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The 10 is the top margin of the button row, so the band begins where that row does: with
        // the button at y 250 it starts at 240 and reaches the lower edge. A change of that margin
        // has to be made here too.
        const int band = ok->geometry().top() - 10;
        painter.drawImage(QRect(0, band, width(), height() - band), m_look.GetGradientBitmap());
        // Drawn after the gradient, which would otherwise cover this one-pixel line at the band's
        // upper edge.
        painter.fillRect(QRect(0, band, width(), 1), QColor(200, 200, 205));
    }

private:
    // Held by reference and read at each painting, so the look must outlive the dialog; the test
    // declares it first.
    CQRVInterface& m_look;
};

// Builds the form anew for each scheme and checks that the language keys have become texts and
// that no label is cut off. The program folder and the package are set up once, before the first
// dialog, and serve all the schemes.
TEST(DemoDialogTest, CompetitorFormInEachScheme) {
    controlstest::TestApplication();
    TempFolder folder;
    platform::ProgramFolder::Set(folder.Path());
    CTarvexPackage package;
    package.Initialize();
    // Registers a local object for the whole program, to be taken back after the last dialog is
    // gone.
    CPackage::SetProgramPackage(&package);

    for (const auto& [scheme, name] : controlstest::kSchemes) {
        SCOPED_TRACE(name);
        CQRVInterface look;
        look.SetScheme(scheme);
        look.Initialize();
        CompetitorDemoDialog dialog(look);
        // Comes before show, as the texts are checked straight after the dialog is exposed.
        dialog.Initialize(&look);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        // The constructor set "lgTitle_Competitor_Settings", so this text proves the translation;
        // the label's colon and the button's '&' are part of the texts expected below.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Competitor Settings"));
        EXPECT_EQ(dialog.header->text(), QStringLiteral("Competitor Settings"));
        EXPECT_EQ(dialog.formLabels[2]->text(), QStringLiteral("Transponder:"));
        EXPECT_EQ(dialog.cancel->text(), QStringLiteral("&Cancel"));
        // Translated texts differ in length from their keys, so this shows that the layout
        // followed the change.
        for (CQRVStatic* label : dialog.formLabels)
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();

        const QImage shot = dialog.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The layout has no outer margins and the header is 56 pixels high, so (5, 5) lies inside
        // it.
        EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));  // the header picture
        controlstest::SaveScreenshot(shot, QStringLiteral("QRVDialog-%1.png").arg(QLatin1String(name)));
    }
    // The package is destroyed when the test returns, so the global pointer is cleared before
    // that.
    CPackage::SetProgramPackage(nullptr);
}

}  // namespace demo_dialog_test
