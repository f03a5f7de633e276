// The about box, offscreen: its texts with and without the kernel interface, the agreement, and
// that a key or a right click anywhere in it closes it as OK does.
#include "console/shell/AboutDlg.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdlib>

#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"

namespace about_dlg_test {

// Each test starts with a hidden about box wired to a fake kernel and an initialised look, and
// drives it with synthetic Qt events. The base fixture installs the package and profile before the
// box is built. Tests that need another wiring, or a box per case, build their own from the same
// look. The box is given plain addresses of the kernel and the look, so both must outlive it.
class AboutDlgTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
        m_about = std::make_unique<CAboutDlg>();
        m_about->Initialize(&m_look);
        m_about->SetKernelInterface(&m_kernel);
    }
    void TearDown() override {
        // The box goes while the program's package and profile are still installed; the base
        // TearDown takes those away.
        m_about.reset();
        ProgramTest::TearDown();
    }
    QString Text(int id) const { return m_about->GetControl(id)->text(); }
    // Shows the box and waits until it is up.
    void ShowBox() {
        m_about->show();
        // A failed ASSERT returns from this helper only, which is why it must return void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_about.get()));
    }

    // Declared before the box, so that the kernel and the look are destroyed after it, even if
    // TearDown did not reset it.
    consoletest::FakeKernel m_kernel;
    CQRVInterface m_look;
    std::unique_ptr<CAboutDlg> m_about;
};

TEST_F(AboutDlgTest, ShowsVersionBuildReleaseAndTheTranslatedNotices) {
    ShowBox();
    EXPECT_EQ(m_about->windowTitle(), QStringLiteral("About Tarvex"));
    EXPECT_EQ(Text(CAboutDlg::kIdVersion), QStringLiteral("Version: 3.0"));
    EXPECT_EQ(Text(CAboutDlg::kIdBuild), QStringLiteral("Build: 563"));
    EXPECT_EQ(Text(CAboutDlg::kIdRelease), QStringLiteral("Release 3"));
    EXPECT_TRUE(Text(CAboutDlg::kIdCopyright).startsWith(QStringLiteral("Copyright (C)")));
    EXPECT_EQ(m_about->GetOKButton()->text(), QStringLiteral("&OK"));
    EXPECT_EQ(m_about->GetAgreementButton()->text(), QStringLiteral("Software License Agreement"));
    EXPECT_FALSE(m_about->GetControl(CAboutDlg::kIdPicture)->pixmap().isNull());
    EXPECT_FALSE(m_about->windowIcon().isNull());
    // No text runs past the box or is cut short.
    for (int id : {CAboutDlg::kIdRights, CAboutDlg::kIdCopyright, CAboutDlg::kIdVersion, CAboutDlg::kIdBuild,
                   CAboutDlg::kIdRelease}) {
        const QLabel* label = m_about->GetControl(id);
        // A label narrower than its size hint would cut its text, so a longer notice needs a wider
        // label.
        EXPECT_GE(label->width(), label->sizeHint().width()) << id;
        EXPECT_LE(label->geometry().right(), m_about->width()) << id;
    }
    // Version and build share a row. QRect::right() is x + width - 1: a version label at x 10, 50
    // wide, ends at 59, and a build label at 60 passes.
    EXPECT_LE(m_about->GetControl(CAboutDlg::kIdVersion)->geometry().right(),
              m_about->GetControl(CAboutDlg::kIdBuild)->x());
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        m_about->grab().save(QString::fromLocal8Bit(folder) + "/m6a-about.png");
}

TEST_F(AboutDlgTest, WithoutTheKernelInterfaceOnlyTheBaseTextsShow) {
    // The fixture's box already has its kernel interface, so this case needs one that was never
    // given any.
    CAboutDlg about;
    about.Initialize(&m_look);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_TRUE(about.GetControl(CAboutDlg::kIdVersion)->text().isEmpty());
    EXPECT_TRUE(about.GetControl(CAboutDlg::kIdCopyright)->text().isEmpty());
    // The base dialog still translates the OK button.
    EXPECT_EQ(about.GetOKButton()->text(), QStringLiteral("&OK"));
}

TEST_F(AboutDlgTest, AKeyOrARightClickAnywhereClosesItAsOK) {
    struct Row {
        const char* name;
        std::function<void(CAboutDlg&)> act;
    };
    // Children are targeted as well as the box, because a focused button gets the key first and
    // has its own use for it: an arrow normally moves the focus.
    const Row rows[] = {
        {"a letter on the box", [](CAboutDlg& box) { QTest::keyClick(&box, Qt::Key_A); }},
        {"escape on the OK button",
         [](CAboutDlg& box) { QTest::keyClick(box.GetOKButton(), Qt::Key_Escape); }},
        {"an arrow on the agreement button",
         [](CAboutDlg& box) { QTest::keyClick(box.GetAgreementButton(), Qt::Key_Left); }},
        {"right click on the picture",
         [](CAboutDlg& box) { QTest::mouseClick(box.GetControl(CAboutDlg::kIdPicture), Qt::RightButton); }},
        {"right click on the box", [](CAboutDlg& box) { QTest::mouseClick(&box, Qt::RightButton); }},
        {"right click on a button",
         [](CAboutDlg& box) { QTest::mouseClick(box.GetOKButton(), Qt::RightButton); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new box for each row, since the act closes it and its result must start out as not
        // accepted.
        CAboutDlg box;
        box.Initialize(&m_look);
        box.SetKernelInterface(&m_kernel);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        row.act(box);
        // Nothing waits here, so the box must close while it handles the event.
        EXPECT_FALSE(box.isVisible());
        // QDialog by itself rejects on Escape, so the Escape row passes only if the box overrides
        // that.
        EXPECT_EQ(box.result(), QDialog::Accepted);
    }

    // A left click on the picture does nothing.
    ShowBox();
    QTest::mouseClick(m_about->GetControl(CAboutDlg::kIdPicture), Qt::LeftButton);
    EXPECT_TRUE(m_about->isVisible());
}

TEST_F(AboutDlgTest, TheAgreementButtonShowsTheAgreementWithTheProductsName) {
    std::vector<std::pair<std::string, std::string>> shown;
    // The recorder takes the place of the display and returns at once, so the click below cannot
    // block on a modal window.
    m_about->SetAgreementShower(
        [&](const std::string& caption, const std::string& text) { shown.emplace_back(caption, text); });
    ShowBox();
    QTest::mouseClick(m_about->GetAgreementButton(), Qt::LeftButton);
    // ASSERT, because shown[0] is read next and must exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Software License Agreement");
    const std::string& text = shown[0].second;
    // rfind with position 0 tries the start of the text only, so a result of 0 means "starts
    // with".
    EXPECT_EQ(text.rfind("Software License Agreement\n--------------------------\n", 0), 0u);
    const std::size_t disclaimer = text.find("\nDisclaimer of Warranty\n");
    const std::size_t law = text.find("\nApplicable Law\n");
    // Both headings need their own check: npos is the largest size_t, so a missing second heading
    // would still satisfy the order check below.
    EXPECT_NE(disclaimer, std::string::npos);
    EXPECT_NE(law, std::string::npos);
    EXPECT_LT(disclaimer, law);
    EXPECT_NE(text.find("using Tarvex"), std::string::npos);
    // Another name shows that the product's name is filled in from the argument and is not fixed
    // in the text.
    EXPECT_NE(CAboutDlg::GetAgreementText("Other").find("using Other"), std::string::npos);
    // The box stays open behind the agreement.
    EXPECT_TRUE(m_about->isVisible());
}

}  // namespace about_dlg_test
