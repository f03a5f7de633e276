// The setup wizards' frame: its navigation rules without a window (the first page whatever it
// answers, skipping both ways, Cancel that never asks the page and acts as Next on the last page,
// automatic advance), then the frame offscreen with real pages (buttons only after the first
// tick, the Finish caption, Enter and Escape inside a page, the modal result).
#include "console/shell/WizardDialog.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "console/setup/SetupWidgets.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/WizardTestSupport.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"

namespace setup_wizard_frame_test {

using wizardtest::Answers;
using wizardtest::End;
using wizardtest::FakePage;
using wizardtest::Step;

// Combines the two policies the table below depends on: page 0 shows even if it asks to be
// skipped, and Cancel on the last page takes the path of Next. The dialog tests further down get
// their frame from setupui::WizardFrame() instead, so these values are not read from there.
CWizardNavigation SetupNavigation() {
    return CWizardNavigation(CWizardNavigation::StartPolicy::FirstPage,
                             CWizardNavigation::CancelPolicy::LastPageActsAsNext);
}

// One row is a whole run of the wizard. onNext needs one entry for each page, because the check
// loop indexes it by page number without a bounds test.
struct NavigationCase {
    const char* name;
    std::vector<Answers> pages;
    // Each step names an action, the page index expected after it and, where given, how the step
    // ends.
    std::vector<Step> steps;
    // OnNext calls per page over the whole case.
    std::vector<int> onNext;
};

// Runs each row on fresh pages and a fresh navigation, so neither the current page nor the call
// counts carry over from one row to the next.
TEST(SetupWizardNavigation, StepsFollowTheFramesPolicy) {
    const Answers skip{.skip = true};
    const Answers refuse{.next = false};
    const Answers finished{.finished = true};
    const Answers autoNext{.autoNext = true};
    // In "next over skipping pages", Next leaves page 0, passes page 1 and stops on page 2, which
    // also asks to be skipped but has no page after it. The counts {1, 0, 0} show that only the
    // page being left gets OnNext. In the last row page 0 gets one call from Next, and page 1 gets
    // two, one per automatic tick, although leaving a page by automatic advance makes no such
    // call.
    const NavigationCase cases[] = {
        {"the first page shows first though it asks to be skipped", {skip, {}}, {{Step::Start, 0}}, {0, 0}},
        {"a refusing page stays and nothing finishes",
         {refuse, {}},
         {{Step::Start, 0}, {Step::NextForced, 0, End::Refused}},
         {1, 0}},
        {"next on an unfinished last page shows it again",
         {{}, {}},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::NextForced, 1}},
         {1, 1}},
        {"next over skipping pages ends on the last",
         {{}, skip, skip},
         {{Step::Start, 0}, {Step::NextForced, 2}},
         {1, 0, 0}},
        {"back over skipping pages ends on the first",
         {skip, skip, {}},
         {{Step::Start, 0}, {Step::NextForced, 2}, {Step::Back, 0}},
         {1, 0, 0}},
        {"cancel before the last page ends at once",
         {{}, {}},
         {{Step::Start, 0}, {Step::Cancel, 0, End::Cancelled}},
         {0, 0}},
        {"cancel on a finishing last page finishes",
         {{}, finished},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::Cancel, 1, End::Finished}},
         {1, 1}},
        {"cancel on an unfinished last page acts as next",
         {{}, {}},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::Cancel, 1, End::None}},
         {1, 1}},
        {"cancel on a refusing last page is refused",
         {{}, refuse},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::Cancel, 1, End::Refused}},
         {1, 1}},
        {"automatic advance leaves a page without its OnNext",
         {autoNext, {}},
         {{Step::Start, 0}, {Step::Auto, 1}},
         {0, 0}},
        {"automatic advance on the last page checks it at every tick",
         {{}, {.autoNext = true}},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::Auto, 1}, {Step::Auto, 1}},
         {1, 2}},
    };
    for (const NavigationCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The vector is built at its full size before the navigation takes any page's address.
        // Growing it afterwards could move the pages and leave those pointers dangling.
        std::vector<FakePage> pages(row.pages.begin(), row.pages.end());
        CWizardNavigation navigation = SetupNavigation();
        // The loop has to go by reference, since the address handed over must be that of the
        // element in the vector. The order of adding gives the page index.
        for (FakePage& page : pages)
            navigation.AddPage(&page);
        wizardtest::RunSteps(navigation, row.steps);
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].onNext, row.onNext[i]) << "page " << i;
            // This frame never asks a page whether it may be cancelled.
            EXPECT_EQ(pages[i].cancelAsked, 0) << "page " << i;
        }
    }
}

// On page 0 the position alone turns Back off, and the page is not consulted. On page 1 the page's
// own answer decides.
TEST(SetupWizardNavigation, BackOnTheFirstPageIsNeverAsked) {
    // This page would allow Back, so a disabled button can only come from its being the first one.
    FakePage first({.previousEnabled = true});
    FakePage second({.previousEnabled = false});
    CWizardNavigation navigation = SetupNavigation();
    navigation.AddPage(&first);
    navigation.AddPage(&second);
    navigation.Start();
    EXPECT_FALSE(navigation.GetButtons().back);
    EXPECT_EQ(first.previousAsked, 0);
    navigation.ShowNextPage(true);
    EXPECT_FALSE(navigation.GetButtons().back);
    // The answer changes while the page is showing. GetButtons has to ask the page again on each
    // call for the next check to hold.
    second.answers.previousEnabled = true;
    EXPECT_TRUE(navigation.GetButtons().back);
}

// ---- the frame offscreen ----------------------------------------------------------------------

class SamplePage : public CWizardPageCallback {
public:
    // In the initializer answers(answers), the outer name is the member and the inner one the
    // parameter. The label and button are children of the page, so Qt deletes them with it.
    SamplePage(CWizardDialog* wizard, std::string title, Answers answers)
        : CWizardPageCallback(12019, wizard), answers(answers), m_title(std::move(title)) {
        auto* label = new QLabel(QStringLiteral("Where is the event held?"), this);
        label->move(12, 12);
        label->adjustSize();
        button = new QPushButton(QStringLiteral("Choose..."), this);
        button->move(12, 40);
        // Inside a dialog a push button is auto-default unless told otherwise, and Enter would
        // then click it while it has the focus. Turning that off lets Enter reach the frame, which
        // the key test below needs.
        button->setAutoDefault(false);
    }
    int SkipPage() override { return answers.skip; }
    // Keeps only the last call, so a test can tell whether the frame left the page shown or
    // hidden.
    void ShowPage(bool shown) override { shownNow = shown; }
    // Counts before answering, so a refused Next is counted too.
    int OnNext() override {
        ++onNext;
        return answers.next;
    }
    int IsPreviousEnabled() override { return answers.previousEnabled; }
    int IsNextEnabled() override { return answers.nextEnabled; }
    int IsCancelEnabled() override { return 1; }
    int IsFinished() override { return answers.finished; }
    // Only the count matters here: the tests expect it to stay 0, because this frame cancels
    // without asking the page.
    int CancelPage() override {
        ++cancelAsked;
        return 0;
    }
    std::string GetTitle() override { return m_title; }
    std::string GetExtraInfo() override { return m_title + " in detail"; }

    Answers answers;
    QPushButton* button = nullptr;
    bool shownNow = false;
    int onNext = 0;
    int cancelAsked = 0;

private:
    std::string m_title;
};

// Fill answers before the window is shown, since InitializePages makes one page per entry. The
// pointers in pages are there for the tests to read, and this class does not delete them.
class SampleWizard : public CWizardDialog {
public:
    SampleWizard() : CWizardDialog(setupui::WizardFrame()) {}

    std::vector<Answers> answers;
    std::vector<SamplePage*> pages;

protected:
    void InitializePages() override {
        setWindowTitle(QStringLiteral("Sample Wizard"));
        GetPictureControl()->SetPNG(12078);
        for (size_t i = 0; i < answers.size(); ++i) {
            auto* page = new SamplePage(this, "Step " + std::to_string(i + 1), answers[i]);
            // Each page takes the strip the wizard has at this moment, so a strip set on the
            // wizard later would not reach the page through this line.
            page->SetPictureStrip(GetPictureStrip());
            pages.push_back(page);
            AddPage(page);
        }
    }
};

class SetupWizardFrame : public consoletest::ProgramTest {
protected:
    // The answers and the strip have to be in place before show(). A failed ASSERT only leaves
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(SampleWizard& wizard, std::vector<Answers> answers) {
        wizard.answers = std::move(answers);
        wizard.SetPictureStrip(10086);
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    }
};

TEST_F(SetupWizardFrame, ButtonsWaitForTheFirstTickAndNextBecomesFinish) {
    SampleWizard wizard;
    ASSERT_NO_FATAL_FAILURE(Open(wizard, {{.skip = true}, {.finished = true}}));
    ASSERT_EQ(wizard.GetPageCount(), 2);
    EXPECT_EQ(wizard.pages[0]->GetPictureStrip(), 10086);
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 0);
    EXPECT_TRUE(wizard.pages[0]->isVisible());
    EXPECT_FALSE(wizard.pages[1]->isVisible());
    EXPECT_EQ(wizard.GetTitleControl()->text(), "Step 1");
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
    // The tick is called by hand. Next was disabled until now, and click() on a disabled button
    // does nothing, so the click below has to come after it.
    wizard.OnTimer();
    EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    wizard.GetNextButton()->click();
    // After a page change the buttons take the new page's state at once.
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 1);
    EXPECT_TRUE(wizard.GetBackButton()->isEnabled());
    EXPECT_EQ(wizard.GetNextButton()->text(), ToQString(CProgramContext::Translate("lgButton_Finish")));
    EXPECT_EQ(wizard.GetSubtitleControl()->text(), "Step 2 in detail");
    consoletest::ExpectNothingClipped(wizard);
    consoletest::SaveShot(wizard, "setup_wizard_frame.png");
    // The second page reports itself finished, so this Next ends the dialog as accepted instead of
    // changing the page.
    wizard.GetNextButton()->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(SetupWizardFrame, KeysInsideAPageActOnTheFrame) {
    struct Case {
        const char* name;
        int pageIndex;  // where the key is pressed (after Next as often)
        Qt::Key key;
        bool visibleAfter;
        QDialog::DialogCode result;
        int currentAfter;
    };
    // In the third row one Next leads to page 1. Escape there is Cancel on the last page, which
    // acts as Next, and since the page is finished the result is Accepted rather than Rejected.
    const Case cases[] = {
        {"enter moves on", 0, Qt::Key_Return, true, QDialog::Rejected, 1},
        {"escape before the last page cancels at once", 0, Qt::Key_Escape, false, QDialog::Rejected, 0},
        {"escape on the finishing last page finishes", 1, Qt::Key_Escape, false, QDialog::Accepted, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SampleWizard wizard;
        ASSERT_NO_FATAL_FAILURE(Open(wizard, {{}, {.finished = true}}));
        // The handler is called directly because the button itself may still be disabled before
        // the first tick.
        for (int i = 0; i < row.pageIndex; ++i)
            wizard.OnNextButton();
        SamplePage* page = wizard.pages[static_cast<size_t>(row.pageIndex)];
        // The key goes to a child of the page, so it has to travel up to the frame to have an
        // effect.
        page->button->setFocus();
        QTest::keyClick(page->button, row.key);
        EXPECT_EQ(wizard.isVisible(), row.visibleAfter);
        // While the dialog is still open there is no result to compare, so the Rejected in the
        // first row is not checked.
        if (!row.visibleAfter) {
            EXPECT_EQ(wizard.result(), row.result);
        }
        EXPECT_EQ(wizard.GetCurrentPageIndex(), row.currentAfter);
        for (SamplePage* each : wizard.pages)
            EXPECT_EQ(each->cancelAsked, 0);
    }
}

// Closing the window on the last page acts as Cancel and therefore as Next. The single OnNext on
// page 1 comes from close(), since the earlier Next was counted on page 0.
TEST_F(SetupWizardFrame, ClosingOnAnUnfinishedLastPageShowsItAgain) {
    SampleWizard wizard;
    ASSERT_NO_FATAL_FAILURE(Open(wizard, {{}, {}}));
    wizard.OnNextButton();
    wizard.close();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 1);
    EXPECT_EQ(wizard.pages[1]->onNext, 1);
    EXPECT_TRUE(wizard.pages[1]->shownNow);
}

}  // namespace setup_wizard_frame_test
