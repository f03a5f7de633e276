// The wizard frame: its navigation without a window (skips at both ends, finishing, refusals,
// automatic advance, cancelling) and the frame offscreen with real pages (buttons, caption of
// Next, Enter and Escape inside a page, the modal result).
#include "console/merges/MergeDialog.h"
#include "console/shell/WizardDialog.h"
#include "console/shell/WizardFrames.h"
#include "console/upload/UploadWizardPages.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/WizardTestSupport.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"

namespace wizard_dialog_test {

using wizardtest::Answers;
using wizardtest::End;
using wizardtest::FakePage;
using wizardtest::Step;

// ---- navigation without a window --------------------------------------------------------------

struct NavigationCase {
    // Shown by SCOPED_TRACE, so a failure names its row.
    const char* name;
    // One set of answers for each page, in page order; an empty pair of braces is a page with the
    // default answers.
    std::vector<Answers> pages;
    // Each step names an action, the page index expected after it and, where it matters, how the
    // step is expected to end.
    std::vector<Step> steps;
};

TEST(WizardNavigation, StepsFollowThePagesAnswers) {
    const Answers skip{.skip = true};
    const Answers refuse{.next = false};
    const Answers disabled{.nextEnabled = false};
    const Answers finished{.finished = true};
    const Answers stay{.cancel = false};
    const Answers autoNext{.autoNext = true};
    // Skipping stops at either end of the wizard, even on a page that asks to be skipped. With
    // pages {}, skip, skip, skip, a step from 0 passes 1 and 2 and lands on 3 because nothing
    // follows it; in the same way Back from page 1 lands on a skipping page 0. A refused step
    // leaves the index unchanged.
    const NavigationCase cases[] = {
        {"start skips leading pages", {skip, skip, {}, {}}, {{Step::Start, 2}}},
        {"start on all-skipping pages ends on the last", {skip, skip}, {{Step::Start, 1}}},
        {"next skips a run of pages up to the last",
         {{}, skip, skip, skip},
         {{Step::Start, 0}, {Step::NextForced, 3}}},
        {"next skips a run in the middle", {{}, skip, skip, {}}, {{Step::Start, 0}, {Step::NextForced, 3}}},
        {"refusing OnNext keeps the page",
         {refuse, {}},
         {{Step::Start, 0}, {Step::NextForced, 0, End::Refused}}},
        {"disabled Next keeps the page",
         {disabled, {}},
         {{Step::Start, 0}, {Step::NextForced, 0, End::Refused}}},
        {"finish on the first page",
         {finished, {}, {}},
         {{Step::Start, 0}, {Step::NextForced, 0, End::Finished}}},
        {"the last page without finishing stays current",
         {{}, {}},
         {{Step::Start, 0}, {Step::NextForced, 1}, {Step::NextForced, 1}, {Step::Next, 1}}},
        {"back on the first page does nothing", {{}, {}}, {{Step::Start, 0}, {Step::Back, 0}}},
        {"back over skipped pages ends on the first",
         {{}, skip, skip, {}},
         {{Step::Start, 0}, {Step::NextForced, 3}, {Step::Back, 0}}},
        {"back over a skipping first page still ends on it",
         {skip, {}, {}},
         {{Step::Start, 1}, {Step::NextForced, 2}, {Step::Back, 1}, {Step::Back, 0}}},
        {"cancel refused keeps the wizard", {stay}, {{Step::Start, 0}, {Step::Cancel, 0, End::Refused}}},
        {"cancel agreed ends it", {{}}, {{Step::Start, 0}, {Step::Cancel, 0, End::Cancelled}}},
        {"automatic advance leaves the page", {autoNext, {}}, {{Step::Start, 0}, {Step::Auto, 1}}},
        {"no automatic advance without the page asking",
         {{}, {}},
         {{Step::Start, 0}, {Step::Auto, 0, End::Refused}}},
    };
    for (const NavigationCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The vector is filled completely before the addresses of its elements are handed to the
        // navigation. Adding a page later could move the elements and leave the navigation with
        // dangling pointers.
        std::vector<FakePage> pages(row.pages.begin(), row.pages.end());
        CWizardNavigation navigation;
        for (FakePage& page : pages)
            navigation.AddPage(&page);
        wizardtest::RunSteps(navigation, row.steps);
    }
}

TEST(WizardNavigation, UnforcedStepsAskOnlyTheLastPage) {
    // Automatic advance before the last page passes without OnNext; on the last page the checks
    // hold, so a finished last page ends the wizard and an unfinished one stays.
    FakePage first({.next = false, .autoNext = true});
    // This page agrees to OnNext but is not finished, so the first check on it calls OnNext once
    // and stays.
    FakePage last({.next = true, .finished = false, .autoNext = true});
    CWizardNavigation navigation;
    navigation.AddPage(&first);
    navigation.AddPage(&last);
    navigation.Start();
    // The first page would refuse in OnNext, and the step passes all the same. The count of 0
    // below confirms that the page was not asked.
    EXPECT_EQ(navigation.CheckAutoNext(), End::None);
    EXPECT_EQ(navigation.GetCurrent(), 1);
    EXPECT_EQ(first.onNext, 0);
    EXPECT_EQ(navigation.CheckAutoNext(), End::None);
    EXPECT_EQ(navigation.GetCurrent(), 1);
    EXPECT_EQ(last.onNext, 1);
    // The answers are changed on the live page; the next check has to ask again and not use an
    // earlier reply.
    last.answers.finished = true;
    EXPECT_EQ(navigation.CheckAutoNext(), End::Finished);
}

TEST(WizardNavigation, ButtonsFollowTheCurrentPage) {
    FakePage first({.previousEnabled = true});
    FakePage second({.nextEnabled = false, .previousEnabled = false, .cancelEnabled = false});
    FakePage third({.finished = true});
    CWizardNavigation navigation;
    using Buttons = CWizardNavigation::Buttons;
    // Without pages there is no current page to ask, and the buttons keep their default values.
    EXPECT_EQ(navigation.GetButtons(), Buttons{});
    for (FakePage* page : {&first, &second, &third})
        navigation.AddPage(page);
    navigation.Start();
    // Back never on the first page, whatever the page says.
    EXPECT_EQ(navigation.GetButtons(), (Buttons{false, true, true, false}));
    navigation.ShowNextPage(true);
    EXPECT_EQ(navigation.GetButtons(), (Buttons{false, false, false, false}));
    // A forced step is refused while the current page disables Next, so the page has to allow it
    // before the navigation can reach the third one.
    second.answers.nextEnabled = true;
    navigation.ShowNextPage(true);
    EXPECT_EQ(navigation.GetButtons(), (Buttons{true, true, true, true}));
}

// ---- the frame offscreen ----------------------------------------------------------------------

class SamplePage : public CWizardPageCallback {
public:
    // The parameter hides the member of the same name in the initializer and the body. The label
    // and the button get the page as parent, so Qt deletes them with it.
    SamplePage(CWizardDialog* wizard, std::string title, Answers answers)
        : CWizardPageCallback(22002, wizard), answers(answers), m_title(std::move(title)) {
        auto* label = new QLabel(QStringLiteral("Which runs go into the merged result?"), this);
        label->move(12, 12);
        label->adjustSize();
        edit = new QPushButton(QStringLiteral("Choose..."), this);
        edit->move(12, 40);
        // Enter on the button goes to the page, as on a page without a default button.
        edit->setAutoDefault(false);
    }
    // This and the other overrides read the answers at each call and cache nothing, so a test can
    // change a page's behaviour while the wizard is open.
    int SkipPage() override { return answers.skip; }
    // Counts showings only; a call that hides the page adds nothing.
    void ShowPage(bool shown) override { shownCalls += shown ? 1 : 0; }
    int OnNext() override { return answers.next; }
    int IsPreviousEnabled() override { return answers.previousEnabled; }
    int IsNextEnabled() override { return answers.nextEnabled; }
    int IsCancelEnabled() override { return answers.cancelEnabled; }
    int IsFinished() override { return answers.finished; }
    int CancelPage() override { return answers.cancel; }
    int AutoNavigateToNextPage() override { return answers.autoNext; }
    std::string GetTitle() override { return m_title; }
    std::string GetExtraInfo() override { return "Step of the sample wizard: " + m_title; }

    // Public on purpose: tests write to it through SampleWizard::Page.
    Answers answers;
    QPushButton* edit = nullptr;
    int shownCalls = 0;

private:
    std::string m_title;
};

class SampleWizard : public CWizardDialog {
public:
    // The answers are only stored here. Virtual calls from the base constructor would not reach
    // this class, and m_answers is not set at that time, so the pages have to be built later, in
    // InitializePages.
    explicit SampleWizard(std::vector<Answers> answers) : m_answers(std::move(answers)) {}
    // The cast holds because InitializePages adds nothing but SamplePage objects.
    SamplePage* Page(int index) const { return static_cast<SamplePage*>(GetPage(index)); }

protected:
    void InitializePages() override {
        setWindowTitle(QStringLiteral("Merge wizard"));
        int number = 1;
        // Titles count from 1 and page indexes from 0, so the page at index 2 is titled Page 3.
        for (const Answers& answers : m_answers) {
            auto* page = new SamplePage(this, "Page " + std::to_string(number++), answers);
            AddPage(page);
        }
    }

private:
    std::vector<Answers> m_answers;
};

using WizardDialog = consoletest::ProgramTest;

TEST_F(WizardDialog, FrameShowsTheCurrentPageAndPollsItsButtons) {
    SampleWizard wizard({{}, {.skip = true}, {.nextEnabled = false}});
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 0);
    EXPECT_TRUE(wizard.Page(0)->isVisible());
    EXPECT_FALSE(wizard.Page(2)->isVisible());
    EXPECT_EQ(wizard.GetTitleControl()->text(), QStringLiteral("Page 1"));
    EXPECT_TRUE(wizard.Page(0)->geometry() == wizard.GetPageRect());
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
    EXPECT_TRUE(wizard.GetTitleControl()->font().bold());
    consoletest::SaveShot(wizard, "m2-wizard-first-page.png");

    // Page 1 asks to be skipped, so one click leads from index 0 to index 2.
    QTest::mouseClick(wizard.GetNextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 2);
    EXPECT_TRUE(wizard.Page(2)->isVisible());
    EXPECT_FALSE(wizard.Page(0)->isVisible());
    EXPECT_EQ(wizard.GetSubtitleControl()->text(), QStringLiteral("Step of the sample wizard: Page 3"));
    EXPECT_TRUE(wizard.GetBackButton()->isEnabled());
    EXPECT_FALSE(wizard.GetNextButton()->isEnabled());

    // The page becomes ready and finished: the timer's tick enables Next and makes it Finish.
    wizard.Page(2)->answers.nextEnabled = true;
    wizard.Page(2)->answers.finished = true;
    // The caption is compared with the translated text, so the test does not depend on the wording
    // of the language in use.
    const QString finish = ToQString(CProgramContext::Translate("lgButton_Finish"));
    // Nothing tells the frame that the answers changed; it finds out when its timer polls the
    // page. The wait ends as soon as the caption matches and gives up after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.GetNextButton()->text() == finish; }, 2000));
    EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
    consoletest::SaveShot(wizard, "m2-wizard-finish-page.png");

    QTest::mouseClick(wizard.GetBackButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 0);
    // Page 0 is not finished, so the caption turns back from Finish. It is checked right after the
    // click, without waiting as above, so the page change itself must update the button.
    EXPECT_EQ(wizard.GetNextButton()->text(), ToQString(CProgramContext::Translate("lgButton_Wiz_Next")));
}

TEST_F(WizardDialog, EnterAndEscapeInsideAPageActOnTheFrame) {
    SampleWizard wizard({{.cancel = false}, {.finished = true}});
    // The starting value of -1 is neither QDialog::Accepted nor QDialog::Rejected, so it shows
    // that the dialog has not ended.
    int result = -1;
    QObject::connect(&wizard, &QDialog::finished, [&](int code) { result = code; });
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));

    // Escape on a page that refuses to be cancelled keeps the wizard open.
    QTest::keyClick(wizard.Page(0)->edit, Qt::Key_Escape);
    EXPECT_TRUE(wizard.isVisible());
    // Closing the window must ask the page just as Escape does; otherwise the title bar would be a
    // way around a page that refuses to be cancelled.
    wizard.close();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(result, -1);

    // The key is sent to a button inside the page, so the test covers the way from a child control
    // up to the frame. Here it acts as Next.
    QTest::keyClick(wizard.Page(0)->edit, Qt::Key_Return);
    EXPECT_EQ(wizard.GetCurrentPageIndex(), 1);
    EXPECT_TRUE(wizard.isVisible());
    // Qt has separate codes for the main Return key and the keypad's Enter, and both must work.
    // The page is finished, so the key now ends the wizard as accepted.
    QTest::keyClick(wizard.Page(1)->edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(WizardDialog, CancelButtonEndsTheWizardRejected) {
    SampleWizard wizard({{}, {}});
    int result = -1;
    QObject::connect(&wizard, &QDialog::finished, [&](int code) { result = code; });
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    // With the default answers the page agrees to be cancelled, unlike the first page of the
    // previous test.
    QTest::mouseClick(wizard.GetCancelButton(), Qt::LeftButton);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(WizardDialog, AutomaticAdvanceLeavesThePageWithinTheTimer) {
    // The first page refuses OnNext, which does not hold up an automatic advance before the last
    // page. The second does not ask to advance, so the wizard comes to rest there and the wait
    // below cannot miss it.
    SampleWizard wizard({{.next = false, .autoNext = true}, {}});
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.GetCurrentPageIndex() == 1; }, 2000));
    EXPECT_TRUE(wizard.Page(1)->isVisible());
}

TEST_F(WizardDialog, TableFramesBuildTheirPagesInOrder) {
    const CWizardFrameInfo* merge = &MergeWizardFrame(false);
    ASSERT_NE(merge, nullptr);
    std::vector<std::string> asked;
    // The frame takes its pages from the table and asks this function to build each one. Recording
    // the class names shows which pages were requested and in what order, including the one that
    // is not built.
    CTableWizardDialog wizard(*merge,
                              [&](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
                                  asked.push_back(info.pageClass);
                                  // The requirement page's area is missing: the frame goes on without it.
                                  if (std::string(info.pageClass) == "CMergeRequirementPage")
                                      return nullptr;
                                  // The class name doubles as the page's title, so the title
                                  // control shows which entry of the table is current.
                                  return new SamplePage(frame, info.pageClass, {});
                              });
    wizard.SetPictureStrip(10086);
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_EQ(asked, (std::vector<std::string>{"CMergeGeneralPage", "CMergeSelectItemPage",
                                               "CMergeRequirementPage", "CMergeFinishPage"}));
    // Four pages were asked for and one came back null. It leaves no gap: the finish page moves up
    // to index 2.
    ASSERT_EQ(wizard.GetPageCount(), 3);
    EXPECT_EQ(wizard.windowTitle(), ToQString(CProgramContext::Translate("lgTitle_Merge_Wizard")));
    // The general page gets no picture strip, the others the frame's.
    EXPECT_EQ(wizard.GetPage(0)->GetPictureStrip(), -1);
    EXPECT_EQ(wizard.GetPage(1)->GetPictureStrip(), 10086);
    EXPECT_EQ(wizard.GetPage(2)->GetPictureStrip(), 10086);
    EXPECT_EQ(wizard.GetTitleControl()->text(), QStringLiteral("CMergeGeneralPage"));
    consoletest::SaveShot(wizard, "m2-wizard-merge-frame.png");

    const CWizardFrameInfo* simple = &MergeWizardFrame(true);
    ASSERT_NE(simple, nullptr);
    // Fatal on purpose, because the next line reads the first element. The easy variant of the
    // merge wizard has this one page.
    ASSERT_EQ(simple->pages.size(), 1u);
    // The class names are C strings, so their text is compared; a plain equality test would
    // compare pointers.
    EXPECT_STREQ(simple->pages[0].pageClass, "CMergeEasyPage");
    // The upload frame: seven pages, the run selection's tree with the frame's picture strip.
    const CWizardFrameInfo* upload = &UploadWizardFrame();
    ASSERT_NE(upload, nullptr);
    ASSERT_EQ(upload->pages.size(), 7u);
    EXPECT_STREQ(upload->pages[1].pageClass, "CUploadRunPage");
    // For a table entry this is a flag that says whether the page gets a strip; the number of the
    // strip comes from the frame, as with SetPictureStrip above.
    EXPECT_TRUE(upload->pages[1].pictureStrip);
}

}  // namespace wizard_dialog_test
