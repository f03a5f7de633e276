// The question dialog run modally offscreen: each answer by its button, Enter, Escape and the
// close box; its texts translated and its caption the caller's, an empty one too.
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "console/lists/QuestionDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"

namespace question_dialog_test {

// Runs the real dialog modally and compares what GetAnswer holds after its loop has ended with the
// way it was left. Ask builds a new dialog for each run, queues the caller's action and then
// blocks in exec, so the action runs inside the dialog's own event loop and has to close it: one
// that leaves it open would hang the test. Checks on texts belong inside that action, because the
// dialog is destroyed when Ask returns.
class QuestionDialogTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        look.Initialize();
    }
    // Runs the dialog; `act` runs once it shows. The answer.
    int Ask(const std::string& caption, const std::function<void(CQuestionDialog&)>& act) {
        CQuestionDialog dialog(nullptr);
        dialog.Initialize(&look, nullptr);
        dialog.SetText(
            "Car [12 Ahlberg] is already in this group. Do you want to update it with the copied data?",
            caption);
        // Queued before exec, which does not return until the dialog closes; the zero timer fires
        // once the event loop turns. With the dialog as its context the callback cannot outlive
        // it, and the captured references stay valid because Ask is still waiting in exec.
        QTimer::singleShot(0, &dialog, [&] {
            // The failure is only recorded and act still runs, since returning here would leave
            // exec waiting.
            if (!QTest::qWaitForWindowExposed(&dialog))
                ADD_FAILURE() << "the dialog did not show";
            act(dialog);
        });
        dialog.exec();
        return dialog.GetAnswer();
    }

    CQRVInterface look;
};

TEST_F(QuestionDialogTest, EveryWayOutGivesItsAnswer) {
    struct Case {
        const char* name;
        std::function<void(CQuestionDialog&)> act;
        int answer;
    };
    // The id is copied into the returned lambda: the parameter is gone by the time Ask calls it.
    const auto click = [](int id) {
        return [id](CQuestionDialog& dialog) { QTest::mouseClick(dialog.GetButton(id), Qt::LeftButton); };
    };
    const Case cases[] = {
        {"Yes", click(CQuestionDialog::kIdYes), QuestionAnswer::kYes},
        {"Yes to all", click(CQuestionDialog::kIdYesToAll), QuestionAnswer::kYesToAll},
        {"No", click(CQuestionDialog::kIdNo), QuestionAnswer::kNo},
        {"No to all", click(CQuestionDialog::kIdNoToAll), QuestionAnswer::kNoToAll},
        {"Cancel", click(CQuestionDialog::kIdCancel), QuestionAnswer::kCancel},
        {"Enter: Yes is the default", [](CQuestionDialog& d) { QTest::keyClick(&d, Qt::Key_Return); },
         QuestionAnswer::kYes},
        {"Escape", [](CQuestionDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QuestionAnswer::kCancel},
        {"the close box", [](CQuestionDialog& d) { d.close(); }, QuestionAnswer::kCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask("Add Competitor to This Group", c.act), c.answer);
    }
}

TEST_F(QuestionDialogTest, ShowsTheQuestionUnderTheCallersCaptionWithTranslatedButtons) {
    std::string title = "unset";
    Ask("Add Competitor to This Group", [&](CQuestionDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        EXPECT_EQ(
            dialog.GetQuestion()->text(),
            "Car [12 Ahlberg] is already in this group. Do you want to update it with the copied data?");
        EXPECT_EQ(dialog.GetButton(CQuestionDialog::kIdYesToAll)->text(), "Yes to All");
        EXPECT_EQ(dialog.GetButton(CQuestionDialog::kIdNoToAll)->text(), "No to All");
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "question.png");
        dialog.reject();
    });
    EXPECT_EQ(title, "Add Competitor to This Group");
    // title still holds the first caption here, so the check below passes only if this callback
    // ran and read an empty title.
    Ask("", [&](CQuestionDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        dialog.reject();
    });
    EXPECT_EQ(title, "") << "the template's caption never shows";
}

}  // namespace question_dialog_test
