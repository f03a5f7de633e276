#include "controls/QRVDialog.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "common/Package.h"
#include "controls/PngImage.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace qrvdialog_test {

using controlstest::TestApplication;

// A program folder with the built-in English texts as the program's package, and a profile in
// it as the program's profile.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }

    TempFolder m_folder;
    // German texts for the form dialog's label and buttons, longer than the English ones.
    void SwitchToFormGerman() {
        CLanguageFile german;
        german.fileTag = 0x12345678;
        german.languageId = 7;
        german.name = "Deutsch";
        german.entries = {{"lgButton_OK", "&OK"},
                          {"lgButton_Cancel", "&Abbrechen"},
                          {"lgLabel_Password", "Kennwort des Servers"}};
        std::filesystem::create_directories(m_folder.Path() / "Languages");
        ASSERT_TRUE(WriteLanguageFile((m_folder.Path() / "Languages" / "Deutsch.lang").string(), german));
        m_package.LoadLanguages();
        m_package.SwitchLanguage(7);
    }

    CPackage m_package;
    std::unique_ptr<CProfile> m_profile;
};

TEST_F(DialogTest, LanguageKeysAreTranslatedWithTheColonAtTheEnd) {
    struct Case {
        const char* text;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"lgButton_OK", "&OK"},
        {"lgLabel_Name:", "Name:"},
        {"lgLabel_Na:me", "Name:"},            // a colon anywhere moves to the end
        {"lgLabel_Name::", "lgLabel_Name::"},  // only the first: "lgLabel_Name:" is no key
        {"lgNo_Such_Key", "lgNo_Such_Key"},
        {"lgNo_Such_Key:", "lgNo_Such_Key:"},
        {"lg", "lg"},
        {"Name:", std::nullopt},
        {"LgButton_OK", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CQRVDialog::TranslateControlText(c.text, m_package), c.shown);
    }
}

// A dialog as derived dialogs build theirs: controls made in the constructor.
class SampleDialog : public CQRVDialog {
public:
    explicit SampleDialog(QWidget* parent = nullptr, const char* caption = "lgTitle_Announcements")
        : CQRVDialog(10123, parent) {
        setWindowTitle(QString::fromLatin1(caption));
        auto* layout = new QVBoxLayout(this);
        name = new CQRVStatic(QStringLiteral("lgLabel_Name:"), this);
        plain = new CQRVStatic(QStringLiteral("Plain text"), this);
        group = new QGroupBox(QStringLiteral("lgLabel_Class"), this);
        auto* inner = new QVBoxLayout(group);
        inside = new CQRVStatic(QStringLiteral("lgLabel_First_Name:"), group);
        inner->addWidget(inside);
        ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        layout->addWidget(name);
        layout->addWidget(plain);
        layout->addWidget(group);
        layout->addWidget(ok);
    }
    int initCount = 0;
    BOOL OnInitDialog() override {
        CQRVDialog::OnInitDialog();
        ++initCount;
        return 1;
    }

    CQRVStatic* name;
    CQRVStatic* plain;
    QGroupBox* group;
    CQRVStatic* inside;
    QPushButton* ok;
};

TEST_F(DialogTest, OpeningTranslatesCaptionAndControlsOnce) {
    CQRVInterface look;
    look.SetScheme(CQRVInterface::SchemeWhite);
    look.Initialize();

    SampleDialog dialog;
    auto* child = new SampleDialog(&dialog, "lgTitle_Announcements");
    child->setWindowFlags(Qt::Widget);
    child->hide();
    dialog.Initialize(&look);
    // Not created yet: nothing is translated, but the colours are the look's.
    EXPECT_FALSE(dialog.IsCreated());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("lgTitle_Announcements"));
    EXPECT_EQ(dialog.GetBackgroundColor(), RGB(255, 255, 255));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(CQRVDialog::GetWindowTemplateID(&dialog), 0u);

    dialog.show();
    EXPECT_TRUE(dialog.IsCreated());
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Announcements"));
    EXPECT_EQ(dialog.name->text(), QStringLiteral("Name:"));
    EXPECT_EQ(dialog.plain->text(), QStringLiteral("Plain text"));
    EXPECT_EQ(dialog.group->title(), QStringLiteral("Class"));
    EXPECT_EQ(dialog.inside->text(), QStringLiteral("First Name:"));
    EXPECT_EQ(dialog.ok->text(), QStringLiteral("&OK"));
    EXPECT_EQ(CQRVDialog::GetWindowTemplateID(&dialog), 10123u);
    // A dialog inside translates itself when it opens.
    EXPECT_EQ(child->name->text(), QStringLiteral("lgLabel_Name:"));
    child->show();
    EXPECT_EQ(child->name->text(), QStringLiteral("Name:"));

    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.initCount, 1);

    // Any caption is translated; one that is no key stays.
    SampleDialog other(nullptr, "Track editor");
    other.show();
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Track editor"));
    EXPECT_EQ(other.GetBackgroundColor(), GetSysColor(QPalette::Button));
}

// A dialog laid out for English: a label with its edit, and OK and Cancel under the edit's right
// end, in a fixed size.
class FormDialog : public CQRVDialog {
public:
    FormDialog() : CQRVDialog(10124, nullptr) {
        setFixedSize(300, 120);
        label = new QLabel(QStringLiteral("lgLabel_Password:"), this);
        label->setGeometry(10, 10, 60, 20);
        edit = new QLineEdit(this);
        edit->setGeometry(75, 10, 200, 20);
        ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        ok->setGeometry(150, 80, 60, 24);
        cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        cancel->setGeometry(215, 80, 60, 24);
    }
    QLabel* label;
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
};

TEST_F(DialogTest, ControlsGrowToTheirTranslatedTextsAndPushWhatLiesRightOfThem) {
    ASSERT_NO_FATAL_FAILURE(SwitchToFormGerman());

    FormDialog dialog;
    dialog.show();
    ASSERT_EQ(dialog.cancel->text(), QStringLiteral("&Abbrechen"));
    ASSERT_EQ(dialog.label->text(), QStringLiteral("Kennwort des Servers:"));
    const QFontMetrics metrics = dialog.cancel->fontMetrics();
    EXPECT_GE(dialog.cancel->width(),
              metrics.horizontalAdvance(QStringLiteral("Abbrechen")) + 2 * CQRVDialog::kButtonTextMargin);
    EXPECT_GE(dialog.label->width(), dialog.label->sizeHint().width());
    // The edit and the buttons moved along with the label; OK, which needed nothing, kept its width.
    EXPECT_GE(dialog.edit->x(), dialog.label->x() + dialog.label->width());
    EXPECT_EQ(dialog.edit->width(), 200 + dialog.cancel->width() - 60);
    EXPECT_EQ(dialog.ok->width(), 60);
    EXPECT_EQ(dialog.cancel->x(), dialog.ok->x() + 65);
    // The edit still ends with Cancel, and the dialog keeps its right margin, still fixed.
    EXPECT_EQ(dialog.edit->geometry().right(), dialog.cancel->geometry().right());
    EXPECT_EQ(dialog.width(), dialog.cancel->geometry().right() + 1 + 25);
    EXPECT_EQ(dialog.minimumWidth(), dialog.maximumWidth());
    EXPECT_EQ(dialog.height(), 120);
}

// A header band drawn wider than its window is cut at the window's edge: the room it seems to
// give is none, and a translation that pushes the buttons right makes the window grow all the
// same, with the margin the buttons had.
TEST_F(DialogTest, ABandWiderThanTheWindowGivesNoRoomToWhatATranslationPushes) {
    ASSERT_NO_FATAL_FAILURE(SwitchToFormGerman());

    FormDialog dialog;
    auto* band = new QFrame(&dialog);
    band->setGeometry(0, 0, 400, 5);
    dialog.show();
    ASSERT_GT(dialog.cancel->geometry().right(), 275) << "the translation pushed Cancel";
    EXPECT_EQ(dialog.width(), dialog.cancel->geometry().right() + 1 + 25);
    EXPECT_EQ(band->width(), 400);
}

TEST_F(DialogTest, SavedPlacementIsUsedWhileItReachesIntoTheScreen) {
    const QRect desktop(0, 0, 1024, 768);
    const QRect parent(100, 100, 600, 400);  // centre (399, 299)
    const QSize size(200, 100);
    const QRect centred(300, 250, 200, 100);
    struct Case {
        const char* name;
        QRect saved;
        QRect placed;
    };
    const Case cases[] = {
        {"inside", QRect(50, 60, 300, 200), QRect(50, 60, 300, 200)},
        {"one pixel over the left margin", QRect(-300, 100, 341, 50), QRect(-300, 100, 341, 50)},
        {"ending at the left margin", QRect(-300, 100, 340, 50), centred},
        {"one pixel over the bottom margin", QRect(100, 727, 50, 50), QRect(100, 727, 50, 50)},
        {"beyond the bottom margin", QRect(100, 728, 50, 50), centred},
        {"far away", QRect(5000, 5000, 300, 200), centred},
        {"no size", QRect(100, 100, 0, 0), centred},
        {"upside down", QRect(QPoint(300, 300), QPoint(100, 100)), centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CQRVDialog::ChooseWindowPlacement(c.saved, size, parent, desktop), c.placed);
    }
}

TEST_F(DialogTest, PlacementRoundTripsThroughTheProfile) {
    {
        SampleDialog dialog;
        dialog.setGeometry(110, 120, 300, 210);
        dialog.SaveWindowPlacement("Simulator");
    }
    const std::string file = platform::ReadWholeFile(m_profile->GetFileName()).value_or("");
    for (const char* line :
         {"SimulatorTop=120", "SimulatorLeft=110", "SimulatorBottom=330", "SimulatorRight=410"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;

    SampleDialog restored;
    restored.setGeometry(10, 10, 250, 200);
    restored.LoadWindowPlacement("Simulator");
    EXPECT_EQ(restored.geometry(), QRect(110, 120, 300, 210));

    // No saved placement: the dialog stays.
    SampleDialog fresh;
    fresh.setGeometry(60, 70, 250, 200);
    fresh.LoadWindowPlacement("CompetitorDatabase");
    EXPECT_EQ(fresh.geometry(), QRect(60, 70, 250, 200));

    // Saved far outside the screen: centred over its parent in its own size.
    m_profile->WriteProfileInt("Window", "PenaltiesViewTop", 9000);
    m_profile->WriteProfileInt("Window", "PenaltiesViewLeft", 9000);
    m_profile->WriteProfileInt("Window", "PenaltiesViewBottom", 9100);
    m_profile->WriteProfileInt("Window", "PenaltiesViewRight", 9100);
    QWidget parent;
    parent.setGeometry(100, 100, 400, 300);
    SampleDialog lost(&parent);
    lost.setGeometry(0, 0, 200, 100);
    lost.LoadWindowPlacement("PenaltiesView");
    EXPECT_EQ(lost.geometry().size(), QSize(200, 100));
    EXPECT_EQ(lost.geometry().center(), parent.geometry().center());
}

// Renders a control on its own into an image.
QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_F(DialogTest, StaticColoursFallBackToTheSystemOnes) {
    CQRVStatic label(QStringLiteral("Text"), nullptr);
    EXPECT_EQ(label.GetFGColor(), GetSysColor(QPalette::ButtonText));
    EXPECT_EQ(label.GetBGColor(), GetSysColor(QPalette::Button));
    EXPECT_FALSE(label.IsBackgroundSet());

    label.SetFGColor(RGB(200, 10, 20));
    label.SetBGColor(RGB(1, 100, 200));
    EXPECT_TRUE(label.IsBackgroundSet());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(200, 10, 20));
    label.resize(60, 20);
    const QImage image = Render(label);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(1, 100, 200));

    label.SetFGColor(CLR_SYSTEM);
    label.SetBGColor(CLR_SYSTEM);
    EXPECT_EQ(label.GetFGColor(), GetSysColor(QPalette::ButtonText));
    EXPECT_EQ(label.GetBGColor(), GetSysColor(QPalette::Button));
    EXPECT_TRUE(label.IsBackgroundSet());
}

TEST_F(DialogTest, StaticPictureCarriesTextOnlyOnceABackgroundIsSet) {
    CQRVInterface look;
    look.Initialize();
    CQRVStatic header(QStringLiteral("Announcements"), nullptr);
    header.resize(400, 56);
    header.SetPNG(1);
    ASSERT_NE(header.GetPicture(), nullptr);
    EXPECT_EQ(header.GetPictureWidth(), 400);
    EXPECT_EQ(header.GetPictureHeight(), 56);
    header.SetFGColor(RGB(255, 0, 0));
    // Without a background colour: only the picture.
    const QImage bare = Render(header);
    EXPECT_FALSE(HasColour(bare, QColor(255, 0, 0)));
    EXPECT_EQ(bare.pixelColor(10, 10), QColor(255, 255, 255));  // the picture's white band

    header.SetBGColor(RGB(255, 255, 255));
    header.SetCustomFont(&look.GetTitleFont());
    const QImage titled = Render(header);
    EXPECT_TRUE(HasColour(titled, QColor(255, 0, 0)));
    // Nothing left of the text rectangle's left edge is touched.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x <= 10; ++x)
            ASSERT_EQ(titled.pixelColor(x, y), bare.pixelColor(x, y)) << x << "," << y;

    // Right-aligned: the picture hugs the right edge, the area left of it stays the parent's.
    CQRVStatic flag(nullptr);
    flag.resize(50, 32);
    flag.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    flag.SetPNG(2);
    const QImage right = Render(flag);
    EXPECT_EQ(right.pixelColor(5, 5), QColor(1, 2, 3));
    EXPECT_NE(right.pixelColor(50 - 32 + 12, 10), QColor(1, 2, 3));

    // A picture that cannot be loaded is empty and draws nothing.
    CQRVStatic missing(QStringLiteral("Text"), nullptr);
    missing.resize(30, 20);
    missing.SetPNG(424242);
    missing.SetBGColor(RGB(0, 0, 255));
    ASSERT_NE(missing.GetPicture(), nullptr);
    EXPECT_TRUE(missing.GetPicture()->IsEmpty());
    EXPECT_EQ(missing.GetPictureWidth(), 0);
}

// Records the areas its paint events cover.
class PaintRecorder : public QWidget {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        QPainter(this).fillRect(event->rect(), Qt::white);
    }
};

TEST_F(DialogTest, NewStaticTextRepaintsTheParentBehindIt) {
    PaintRecorder parent;
    parent.resize(200, 100);
    // Text over a picture: the control paints no background of its own.
    auto* label = new CQRVStatic(QStringLiteral("Old"), &parent);
    label->setGeometry(20, 30, 80, 20);
    label->SetPNG(2);
    label->SetBGColor(RGB(255, 255, 255));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::qWait(0);
    parent.painted = QRegion();

    EXPECT_EQ(label->SetWindowText("Zandv\xE9"
                                   "rt"),
              1);
    EXPECT_EQ(label->text(), QStringLiteral("Zandv\u00E9rt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return parent.painted.contains(QRect(20, 30, 80, 20)); }));

    CQRVStatic orphan(QStringLiteral("Old"), nullptr);
    EXPECT_EQ(orphan.SetWindowText("New"), 0);
    EXPECT_EQ(orphan.text(), QStringLiteral("New"));

    QSignalSpy clicks(label, &CQRVStatic::Clicked);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace qrvdialog_test
