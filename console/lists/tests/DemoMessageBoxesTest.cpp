// The message boxes of three of the operator's tasks as the console shows them, with the program's
// English texts: copying database competitors into a group (the update question, the transponder
// refusal) and filling in a competitor (registration refusal), deleting passings while timing,
// and deleting a championship and an event of it. Each must speak in written texts, never a key,
// and take the room of its caption. With TARVEX_SHOTS set it saves each as "MessageBox-<n>.png"
// there; under a real display server with a window manager (QT_QPA_PLATFORM=xcb) the picture is
// taken from the screen, with the title bar.
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/QuestionDialog.h"
#include "controls/QRVInterface.h"
#include "controls/TitleFit.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace demo_message_boxes_test {

struct Seen {
    std::string title;
    std::string text;
    int width = 0;
    int fitWidth = 0;
};

class DemoMessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_look.Initialize();
        m_filter.Install();
    }
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    // Runs `show`, which opens one modal box; the box is looked at, pictured and closed.
    Seen Show(const std::function<void()>& show) {
        Seen seen;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || !box->isVisible())
                return;
            timer.stop();
            if (!QTest::qWaitForWindowExposed(box))
                ADD_FAILURE() << "the box did not show";
            QApplication::processEvents();
            seen.title = box->windowTitle().toStdString();
            seen.width = box->width();
            seen.fitWidth = GetTitleFitWidth(box);
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    seen.text += label->text().toStdString();
            Picture(*box);
            box->close();
        });
        timer.start();
        show();
        return seen;
    }

    void Picture(QWidget& box) {
        const char* folder = std::getenv("TARVEX_SHOTS");
        if (folder == nullptr)
            return;
        const std::string file =
            (std::filesystem::path(folder) / ("MessageBox-" + std::to_string(++m_shots) + ".png")).string();
        QPixmap picture;
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            // The title bar belongs to the window manager: take the box's frame from the screen.
            QTest::qWait(300);
            const QRect frame = box.frameGeometry();
            picture = box.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        } else {
            picture = box.grab();
        }
        picture.save(QString::fromStdString(file));
    }

    std::string T(const char* key) const { return CProgramContext::Translate(key); }

    TempFolder m_folder;
    CTarvexPackage m_package;
    CQRVInterface m_look;
    CTitleFitFilter m_filter;
    int m_shots = 0;
};

TEST_F(DemoMessageBoxesTest, TheBoxesOfThreeTasksSpeakInWrittenTextsAndShowTheirCaptionsWhole) {
    CDialogCopyQuestions questions(&m_look, nullptr);
    CLauncherPrompter& prompter = CMessageBoxPrompter::GetProgramPrompter();
    // The copy loop's texts: "%s [%s %s] %s" of the word, the number and name, and the message.
    const std::string car = T("lgLabel_Car") + " [12 Ahlberg] ";
    const std::string transponder = T("lgLabel_Transponder") + " 50006 [9 Holm] ";
    std::vector<Seen> seen = {
        // Registration: copying database competitors into a group, filling in a competitor.
        Show([&] {
            questions.AskUpdate(T("lgMsgError_Add_Comp_This_Group"),
                                car + T("lgMsgGeneral_AlreadyInThisGroupUpdate"));
        }),
        Show([&] {
            questions.Inform(T("lgMsgError_Add_Comp_This_Group"),
                             transponder + T("lgMsgGeneral_AlreadyInThisGroup"));
        }),
        Show([&] {
            prompter.Tell(T("lgTitle_Please_Check_Registration"),
                          T("lgMsgGeneral_Please_Fill_in_Registration"));
        }),
        // Timing: deleting passings of the run being timed.
        Show([&] {
            prompter.AskYesNo(T("lgTitle_Confirm_Passing_Delete"),
                              T("lgMsgGeneral_Delete_the_selected_passings"), false);
        }),
        // Championships: deleting one, and an event of one.
        Show([&] {
            prompter.AskYesNo(
                T("lgTitle_Confirm_Championship_Delete"),
                CProgramContext::Translate("lgMsgGeneral_Delete_Championship", "Rotax Max 2024"), true);
        }),
        Show([&] {
            prompter.AskYesNo(T("lgTitle_Confirm_Event_Delete"),
                              CProgramContext::Translate("lgMsgGeneral_Delete_Event_from_Championship", ""),
                              true);
        }),
    };
    const std::vector<std::string> titles = {"Add Competitor to This Group", "Add Competitor to This Group",
                                             "Check the Registration",       "Delete Passings",
                                             "Delete Championship",          "Delete Event"};
    ASSERT_EQ(seen.size(), titles.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].title);
        EXPECT_EQ(seen[i].title, titles[i]);
        EXPECT_EQ(seen[i].text.find("lg"), std::string::npos) << seen[i].text;
        EXPECT_GE(seen[i].width, seen[i].fitWidth);
    }
    EXPECT_NE(seen[0].text.find("[12 Ahlberg] is already in this group. Do you want to update it"),
              std::string::npos)
        << seen[0].text;
    EXPECT_NE(seen[3].text.find("?"), std::string::npos) << "a question ends with its question mark";
}

}  // namespace demo_message_boxes_test
