// The new round wizard's decisions (event order, the round from each source, the classes page,
// taking the round back), the round list and the result editor's apply rules without a display,
// and the wizard's pages, the round dialog and the result editor offscreen.
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "console/championship/RoundDialogs.h"
#include "console/championship/RoundEditing.h"
#include "console/championship/RoundWizard.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/Round.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "platform/Path.h"
#include "platform/tests/CommaLocale.h"

namespace rounddialogs_test {

using namespace RoundWizard;
using EStep = CNewRoundFlow::EStep;

// Local seconds of a day at noon.
DWORD Day(int year, int month, int day) {
    // The date and time are read as UTC, so the number comes out the same on every machine
    // whatever its time zone. Noon leaves twelve hours on either side before the calendar date
    // would change.
    return static_cast<DWORD>(QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
}

// A points file as the export writes it: three competitors of classes A, B, A; its own import date.
const char* const kPointsFile = R"(<?xml version="1.0"?>
<round name="Spring &amp; &quot;Sun&quot;" date="12.04.2026" importdate="old" description="Club">
<result name="Final" shortname="F" id="7"/>
<competitor no="1" class="A" firstname="Ann" lastname="Lee" position="1"><resultrow id="7" points="25" position="1"/></competitor>
<competitor no="2" class="B" firstname="Bo" lastname="Dahl" position="2"><resultrow id="7" points="20" position="2"/></competitor>
<competitor no="3" class="A" firstname="Cy" lastname="Eng" position="3"><resultrow id="7" points="16" position="3"/></competitor>
</round>)";

// Renders each competitor as number@place in stored order, so one comparison covers who is left,
// in which order and at which place. "3@2" is competitor number 3 at place 2.
std::vector<std::string> Numbers(CRound& round) {
    std::vector<std::string> numbers;
    for (int index = 0; index < round.CompetitorGetCount(); ++index)
        numbers.push_back(round.CompetitorGetAt(index)->no + "@" +
                          std::to_string(round.CompetitorGetAt(index)->position));
    return numbers;
}

TEST(RoundWizardTest, EventsNewestFirstByNameUnderTheirYears) {
    // The second value is the id of the enclosing event, with 0xFFFFFFFF at the top level: "Heat
    // group" lies in "Juniors", which lies in "Spring". The last two rows are dated 2027, so if
    // either got through, a 2027 heading would appear at the top of the expected list.
    const std::vector<SEvent> events = {
        {0x80000001, 0xFFFFFFFF, 0, Day(2026, 4, 12), "Spring"},
        {0x80000002, 0xFFFFFFFF, 0, Day(2025, 10, 3), "Autumn"},
        {0x80000003, 0xFFFFFFFF, 0, Day(2026, 4, 12), "Cup 2"},
        {0x80000004, 0xFFFFFFFF, 0, Day(2026, 4, 12), "Cup"},
        {0x80000005, 0x80000001, 0, Day(2026, 4, 12), "Juniors"},
        {0x80000006, 0x80000005, 0, Day(2026, 4, 12), "Heat group"},
        {0x80000007, 0xFFFFFFFF, 1, Day(2027, 1, 1), "Deleted"},
        {0x80000000, 0xFFFFFFFF, 0, Day(2027, 1, 1), "Competitor database"},
    };
    // A fixed locale keeps the date texts independent of the settings of the machine that runs the
    // test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::vector<SEventItem> items = EventItems(events, english);
    // Each item is flattened to indent:text:data, so a mismatch prints the whole list in readable
    // form.
    std::vector<std::string> seen;
    for (const SEventItem& item : items)
        seen.push_back(std::to_string(item.indent) + ":" + item.text + ":" + std::to_string(item.data));
    // The long date is checked once against a literal part of its text. The expected list below
    // then reuses the function's output, so it tests order and layout rather than the exact date
    // format.
    const std::string spring = LongDate(Day(2026, 4, 12), english);
    EXPECT_NE(spring.find("April 12, 2026"), std::string::npos) << spring;
    // Year headings have indent 0 and data -1, events indent 3 and their id as data. The three
    // events of April 12 come in as Spring, Cup 2, Cup and must come out as Cup, Cup 2, Spring.
    // Nested events are not listed.
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "0:2026:-1", "3:Cup, " + spring + ":" + std::to_string(0x80000004),
                  "3:Cup 2, " + spring + ":" + std::to_string(0x80000003),
                  "3:Spring, " + spring + ":" + std::to_string(0x80000001), "0:2025:-1",
                  "3:Autumn, " + LongDate(Day(2025, 10, 3), english) + ":" + std::to_string(0x80000002)}));
    // A group selects its top-level event; no event or an unknown one selects nothing.
    EXPECT_EQ(FindEventItem(items, TopLevelEvent(events, 0x80000006)), 3);
    // Headings carry -1 as their data, so a plain search for -1 would hit the "2026" heading at
    // index 0. Expecting -1 here makes sure that a heading is never taken for the selected event.
    EXPECT_EQ(FindEventItem(items, TopLevelEvent(events, -1)), -1);
    EXPECT_EQ(FindEventItem(items, TopLevelEvent(events, 0x80000099)), -1);
}

TEST(RoundWizardTest, EachSourceAddsItsRoundAndTheClassesPageFilters) {
    CChampionship championship(1, -1);
    // The flow changes this championship directly while the pages are walked, not just at the end,
    // which is why the round count is checked after individual steps.
    CNewRoundFlow flow(&championship);
    flow.SetSource(ESource::kPointsFile);
    EXPECT_FALSE(flow.IsBackEnabled());
    EXPECT_EQ(flow.NextFromSource(), EStep::kPage);
    EXPECT_EQ(flow.GetPage(), kPagePointsFile);
    // A missing text (nullopt) and a text that holds no round are different cases: the first keeps
    // the user on the page, the second finishes the wizard with nothing added, as tested further
    // down.
    EXPECT_EQ(flow.NextWithText(std::nullopt, 0), EStep::kStay) << "an unreadable file";
    EXPECT_EQ(championship.RoundGetCount(), 0);

    // A fixed time makes the import date reproducible; the same value goes to the flow and to
    // ImportDate below.
    const std::time_t now = 1'700'000'000;
    // The file has two classes, so the classes page follows. The round is already in the
    // championship at this point, before any class has been chosen.
    ASSERT_EQ(flow.NextWithText(std::string(kPointsFile), now), EStep::kPage);
    EXPECT_EQ(flow.GetPage(), kPageClasses);
    ASSERT_EQ(championship.RoundGetCount(), 1);
    // The pointer stays in use after NextWithClasses: filtering removes competitors from this same
    // round instead of building a new one.
    CRound* round = flow.GetNewRound();
    EXPECT_EQ(round->name, "Spring & \"Sun\"");
    // The file's own importdate "old" is replaced by the time of the import.
    EXPECT_EQ(round->importdate, ImportDate(now));
    // 24 characters such as "Fri Dec 18 10:00:00 2026" plus a line feed. The line feed is part of
    // the stored value, so whatever displays the date has to cope with it.
    EXPECT_EQ(round->importdate.size(), 25u);
    EXPECT_EQ(round->importdate.back(), '\n');
    EXPECT_EQ(flow.GetClassRows(), (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 1}}));
    // With no class chosen the flow stays on the page, and the round remains available for the
    // next attempt.
    EXPECT_EQ(flow.NextWithClasses({}), EStep::kStay);
    EXPECT_EQ(flow.NextWithClasses({"A"}), EStep::kFinish);
    // Competitor 2 of class B is gone, so competitor 3 moves up from place 3 to place 2.
    EXPECT_EQ(Numbers(*round), (std::vector<std::string>{"1@1", "3@2"})) << "places numbered anew";

    // Back from the classes page takes the round back; a text without a round then adds nothing
    // and finishes, without the earlier classes.
    CChampionship second(1, -1);
    CNewRoundFlow again(&second);
    again.SetSource(ESource::kPointsFile);
    again.NextFromSource();
    ASSERT_EQ(again.NextWithText(std::string(kPointsFile), now), EStep::kPage);
    // Going back has to remove the round that the previous step added; otherwise another Next
    // would leave it there twice.
    again.Back();
    EXPECT_EQ(again.GetPage(), kPagePointsFile);
    EXPECT_TRUE(again.IsBackEnabled());
    EXPECT_EQ(second.RoundGetCount(), 0);
    // Not a round, or not even a document: nothing added, the wizard finishes.
    for (const char* text : {"<notes/>", "", "<round name=\"cut", "<round><round>"}) {
        // The texts all go through the same flow: finishing without a round leaves it on the
        // points file page, ready for another text. The last two are a tag cut off inside an
        // attribute and elements that are never closed.
        EXPECT_EQ(again.NextWithText(std::string(text), now), EStep::kFinish) << text;
        EXPECT_EQ(second.RoundGetCount(), 0) << text;
    }
    // The earlier pass had filled the rows with A and B; a text without a round must not leave
    // them behind.
    EXPECT_TRUE(again.GetClassRows().empty());
    // Cancel on the classes page leaves the championship as it was.
    ASSERT_EQ(again.NextWithText(std::string(kPointsFile), now), EStep::kPage);
    again.Cancel();
    EXPECT_EQ(second.RoundGetCount(), 0);

    // By hand: finished at once, the name exactly as typed, one result "R1".
    for (const std::string& name : {std::string("Bo's \"R&B\" <night>"), std::string()}) {
        // The second name is empty, and a round is made all the same. The first holds quotes, an
        // ampersand and angle brackets, which come back unchanged only if ManualRoundText escapes
        // them for the XML parser.
        CChampionship manual(1, -1);
        CNewRoundFlow byHand(&manual);
        byHand.SetSource(ESource::kManual);
        byHand.NextFromSource();
        EXPECT_EQ(byHand.GetPage(), kPageManual);
        // A manual round has no competitors and so no classes to choose from, which is why it
        // skips the classes page.
        ASSERT_EQ(byHand.NextWithText(ManualRoundText(name), now), EStep::kFinish);
        ASSERT_EQ(manual.RoundGetCount(), 1);
        CRound* made = manual.RoundGetAt(0);
        EXPECT_EQ(made->name, name);
        ASSERT_EQ(made->ResultGetCount(), 1);
        EXPECT_EQ(made->ResultGetAt(0)->name, "R1");
        EXPECT_EQ(made->ResultGetAt(0)->shortname, "R1");
        EXPECT_EQ(made->ResultGetAt(0)->id, 0);
        EXPECT_EQ(made->CompetitorGetCount(), 0);
    }

    // A result of one class finishes right after its page; every competitor stays.
    CChampionship oneClass(1, -1);
    CNewRoundFlow fromResult(&oneClass);
    // SetSource is not called here, so this also pins down the default source: the page for a run
    // or merge.
    fromResult.NextFromSource();
    EXPECT_EQ(fromResult.GetPage(), kPageRunOrMerge);
    std::string single = kPointsFile;
    // The nine characters are exactly class="B", so competitor 2 moves to class A and the rest of
    // the file stays as it is.
    single.replace(single.find("class=\"B\""), 9, "class=\"A\"");
    EXPECT_EQ(fromResult.NextWithText(single, now), EStep::kFinish);
    EXPECT_EQ(oneClass.RoundGetAt(0)->CompetitorGetCount(), 3);
}

TEST(RoundWizardTest, RoundTextsFromResultsAndFiles) {
    // Only runs and merges give a text; without the points export it is empty (no round).
    EXPECT_EQ(ResultText(0x80000001, nullptr), std::nullopt);
    EXPECT_EQ(ResultText(-1, nullptr), std::nullopt);
    // The empty string differs from nullopt on purpose: passed to NextWithText, nullopt keeps the
    // page, while an empty text finishes the wizard without a round.
    EXPECT_EQ(ResultText(0x40000001, nullptr), std::string());
    EXPECT_EQ(ResultText(0x20000003, nullptr), std::string());

    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "points.xml";
    // The length of 4 is given because the literal contains a zero byte, which would otherwise end
    // the string at once. With the CR LF pair and a byte that is not valid UTF-8, this shows that
    // the file is read byte for byte, without newline or encoding conversion.
    const std::string bytes = std::string(kPointsFile) + std::string("\0\r\n\xE9", 4);
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before it is read back.
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(PointsFileText(file), bytes);
    EXPECT_EQ(PointsFileText(folder.Path() / "missing.xml"), std::nullopt);
    EXPECT_EQ(PointsFileText(folder.Path()), std::nullopt);
    const std::filesystem::path huge = folder.Path() / "huge.xml";
    std::ofstream(huge, std::ios::binary) << "<round name=\"x\"/>";
    // Grows the file to one byte past the limit. It starts with a readable round, so its size is
    // what has to turn it down.
    std::filesystem::resize_file(huge, kPointsFileLimit + 1);
    EXPECT_EQ(PointsFileText(huge), std::nullopt);
}

// A round of three results (ids 1-3) with two competitors: Ann with a row for R2 only, Bo with
// rows for all three.
std::unique_ptr<CRound> ThreeResults() {
    CXmlDocument document;
    // EXPECT is used because ASSERT can't be used in a function that returns a value. The data
    // carries the edge cases for the tests below: a place of 65535, a place of 0, points too small
    // to display, negative points and an import date ending in a line feed.
    EXPECT_TRUE(document.DocumentParse(
        R"(<round name="Club" date="1.5.2026" importdate="Fri Dec 18 10:00:00 2026&#10;">)"
        R"(<result name="R1" id="1"/><result name="R2" id="2"/><result name="R3" id="3"/>)"
        R"(<competitor no="7" firstname="Ann" lastname="Lee" class="A" position="0">)"
        R"(<resultrow id="2" points="12.5" position="65535"/></competitor>)"
        R"(<competitor no="8" firstname="Bo" lastname="Dahl" class="B" position="2">)"
        R"(<resultrow id="1" points="0.00001" position="3"/><resultrow id="2" points="-4" position="2"/>)"
        R"(<resultrow id="3" points="10" position="1"/></competitor></round>)"));
    // Moves the document to the round element, which has to happen before Load reads from it.
    document.ElementFind("round");
    auto round = std::make_unique<CRound>();
    round->Load(document);
    return round;
}

TEST(RoundEditingTest, ListRowsAndTheEditorsForm) {
    auto round = ThreeResults();
    EXPECT_EQ(RoundEditing::ResultColumns(*round), (std::vector<std::string>{"R1", "R2", "R3"}));
    const std::vector<RoundEditing::SListRow> rows = RoundEditing::ListRows(*round);
    ASSERT_EQ(rows.size(), 2u);
    // Five fixed cells (place, number, first name, last name, class) are followed by one for each
    // result. Place 0 shows as "?", and a result without a row as "--", which keeps it apart from
    // a row with 0 points.
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"?", "7", "Ann", "Lee", "A", "--", "12.5", "--"}));
    // The 0.00001 points of R1 are shown as "0", not in exponent form.
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"2", "8", "Bo", "Dahl", "B", "0", "-4", "10"}));
    EXPECT_EQ(rows[1].competitor, round->CompetitorGetAt(1));

    // The form holds the texts for the editor's boxes. Ann has no row for R1 or R3, so those boxes
    // are empty, while her stored place 65535 for R2 is shown as "?".
    const RoundEditing::SForm ann = RoundEditing::ReadCompetitor(*round, round->CompetitorGetAt(0));
    EXPECT_EQ(ann.labels, (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(ann.points[0], "");
    EXPECT_EQ(ann.points[1], "12.5");
    EXPECT_EQ(ann.positions[1], "?");
    EXPECT_EQ(ann.positions[2], "");
    EXPECT_FALSE(ann.previous);
    EXPECT_TRUE(ann.next);
    // A null competitor stands for a new one: the form is blank and has no neighbours to step to,
    // though the round already has two competitors.
    const RoundEditing::SForm none = RoundEditing::ReadCompetitor(*round, nullptr);
    EXPECT_EQ(none.no, "");
    EXPECT_FALSE(none.next);
    EXPECT_FALSE(none.previous);

    // Applied unchanged: rows for every result, the new ones 0 points at place 0; "?" keeps the
    // stored place; the round place of a round of several results is left alone.
    CCompetitor* target = RoundEditing::ApplyCompetitor(*round, round->CompetitorGetAt(0), ann);
    EXPECT_EQ(target, round->CompetitorGetAt(0));
    ASSERT_EQ(target->ResultGetCount(), 3);
    EXPECT_EQ(target->ResultFind(1)->points, 0.0);
    EXPECT_EQ(target->ResultFind(1)->position, 0);
    // The box said "?", so the stored 65535 is kept rather than replaced by a number read from the
    // text.
    EXPECT_EQ(target->ResultFind(2)->position, 65535);
    EXPECT_EQ(target->position, 0);
    // A new competitor is appended at place 0; texts are kept as typed, non-numbers read as 0.
    RoundEditing::SForm added = none;
    added.no = "12";
    added.firstName = "D'Arcy <\"Jr\">";
    added.className = "New class";
    // There are six entries but the round has three results, so the last three go unused. The
    // first three cover a fraction, a text that is no number and an empty box.
    added.points = {"7.5", "abc", "", "", "", ""};
    added.positions = {"1", "x", "?", "", "", ""};
    CCompetitor* made = RoundEditing::ApplyCompetitor(*round, nullptr, added);
    ASSERT_EQ(round->CompetitorGetCount(), 3);
    // The returned pointer is the competitor now stored in the round, not a separate copy.
    EXPECT_EQ(round->CompetitorGetAt(2), made);
    EXPECT_EQ(made->firstname, "D'Arcy <\"Jr\">");
    EXPECT_EQ(made->className, "New class");
    EXPECT_EQ(made->position, 0);
    EXPECT_EQ(made->ResultFind(1)->points, 7.5);
    EXPECT_EQ(made->ResultFind(2)->points, 0.0);
    EXPECT_EQ(made->ResultFind(2)->position, 0);
    // An existing row keeps its place at "?", but this row was only just created and has no
    // earlier place, so it ends up at -1. The "x" typed for R2 became 0 instead.
    EXPECT_EQ(made->ResultFind(3)->position, -1) << "a new row left at \"?\"";
    EXPECT_EQ(RoundEditing::ListRows(*round)[2].cells[0], "?");
}

TEST(RoundEditingTest, InARoundOfOneResultThePlaceIsTheRoundPlace) {
    struct Case {
        const char* box;
        int position;
        const char* shown;
    };
    // With a single result, its place box also sets the competitor's place in the round. The list
    // shows "?" for place 0 only, so a new competitor left at "?" gets -1 and is listed as "-1",
    // whereas an empty box gives 0 and is listed as "?".
    for (const Case& each : {Case{"4", 4, "4"}, Case{"?", -1, "-1"}, Case{"", 0, "?"}}) {
        SCOPED_TRACE(each.box);
        CRound round;
        CXmlDocument document;
        ASSERT_TRUE(document.DocumentParse(ManualRoundText("By hand")));
        document.ElementFind("round");
        round.Load(document);
        RoundEditing::SForm form = RoundEditing::ReadCompetitor(round, nullptr);
        ASSERT_EQ(form.labels, std::vector<std::string>{"R1"});
        form.positions[0] = each.box;
        CCompetitor* made = RoundEditing::ApplyCompetitor(round, nullptr, form);
        EXPECT_EQ(made->position, each.position);
        EXPECT_EQ(RoundEditing::ListRows(round)[0].cells[0], each.shown);
    }
}

// ---- the windows ------------------------------------------------------------------------------

class RoundWindowsTest : public consoletest::ProgramTest {
protected:
    // The base class sets up first, then the shared look is initialized, because each test hands
    // it to its dialogs.
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
    }
    // A member of the fixture, so it outlives the dialogs, which are locals of the tests and keep
    // working with it until they are destroyed.
    CQRVInterface m_look;
};

TEST_F(RoundWindowsTest, TheWizardWalksItsPagesAndCancelTakesTheRoundBack) {
    const std::filesystem::path file = m_folder.Path() / "points.xml";
    std::ofstream(file, std::ios::binary) << kPointsFile;
    CChampionship championship(1, -1);
    // Stands in for the system's file dialog: it answers with the queued paths and records each
    // request in "asked".
    consoletest::ScriptedFileChooser chooser;
    chooser.paths.push_back(file);
    CNewRoundDialog wizard;
    wizard.Initialize(&m_look, nullptr, nullptr, &championship);
    wizard.SetFileChooser(&chooser);
    // Shown without a modal loop, so the test goes on and can click the buttons itself. The window
    // must be shown before the visibility checks, since a Qt widget only counts as visible when
    // its parents are.
    wizard.show();
    EXPECT_TRUE(wizard.GetSourceButton(ESource::kResult)->isChecked());
    EXPECT_FALSE(wizard.GetBackButton()->isEnabled());
    EXPECT_EQ(wizard.windowTitle().toStdString(), CProgramContext::Translate("lgTitle_New_Event_Result"));
    consoletest::ExpectNothingClipped(wizard);
    consoletest::SaveShot(wizard, "round_wizard_source.png");

    wizard.GetSourceButton(ESource::kPointsFile)->setChecked(true);
    wizard.GetNextButton()->click();
    EXPECT_TRUE(wizard.GetFileEdit()->isVisible());
    EXPECT_FALSE(wizard.GetSourceButton(ESource::kResult)->isVisible());
    EXPECT_EQ(wizard.GetCaption()->text().toStdString(),
              CProgramContext::Translate("lgLabel_Points_Files") + ":");
    // Next without a file must leave the wizard on the same page.
    wizard.GetNextButton()->click();
    EXPECT_EQ(wizard.GetFlow().GetPage(), kPagePointsFile) << "no file yet";
    // The browse button is found by its object name, which is its command id written as a number.
    QTest::mouseClick(wizard.findChild<QPushButton*>(QString::number(CNewRoundDialog::kIdBrowse)),
                      Qt::LeftButton);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, CProgramContext::Translate("lgTitle_Select_Points_File"));
    EXPECT_EQ(wizard.GetFileEdit()->text().toStdString(), file.string());
    consoletest::ExpectNothingClipped(wizard);
    consoletest::SaveShot(wizard, "round_wizard_file.png");

    wizard.GetNextButton()->click();
    ASSERT_TRUE(wizard.GetClassList()->isVisible());
    ASSERT_EQ(wizard.GetClassList()->topLevelItemCount(), 2);
    EXPECT_EQ(wizard.GetClassList()->topLevelItem(0)->text(1), QStringLiteral("2"));
    EXPECT_EQ(wizard.GetClassList()->headerItem()->text(1).toStdString(),
              CProgramContext::Translate("lgHeader_Competitor_Count"));
    // The round is in the championship while the classes page is still open; that is what Cancel
    // has to undo below.
    EXPECT_EQ(championship.RoundGetCount(), 1);
    consoletest::ExpectNothingClipped(wizard);
    consoletest::SaveShot(wizard, "round_wizard_classes.png");
    wizard.GetCancelButton()->click();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_EQ(championship.RoundGetCount(), 0);

    // By hand, from a fresh wizard.
    CNewRoundDialog manual;
    // The same championship is used again. It was just checked to be empty, so the one round found
    // at the end comes from this wizard.
    manual.Initialize(&m_look, nullptr, nullptr, &championship);
    manual.show();
    manual.GetSourceButton(ESource::kManual)->setChecked(true);
    manual.GetNextButton()->click();
    ASSERT_TRUE(manual.GetNameEdit()->isVisible());
    manual.GetNameEdit()->setText(QStringLiteral("Night & \"Day\""));
    consoletest::ExpectNothingClipped(manual);
    consoletest::SaveShot(manual, "round_wizard_manual.png");
    // Back and forth changes nothing.
    manual.GetBackButton()->click();
    EXPECT_TRUE(manual.GetSourceButton(ESource::kManual)->isVisible());
    // The first click returns to the name page, the second finishes. The name typed before going
    // back must still be there, as it is not entered again.
    manual.GetNextButton()->click();
    manual.GetNextButton()->click();
    EXPECT_EQ(manual.result(), QDialog::Accepted);
    ASSERT_EQ(championship.RoundGetCount(), 1);
    EXPECT_EQ(championship.RoundGetAt(0)->name, "Night & \"Day\"");
}

TEST_F(RoundWindowsTest, TheRoundDialogAddsEditsAndDeletesThroughTheEditor) {
    auto round = ThreeResults();
    CChampionship championship(1, -1);
    consoletest::ScriptedPrompter prompter;
    // The answers are used in order, one for each question: No to the first delete, Yes to the
    // second.
    prompter.yes = {false, true};
    CRoundDialog dialog;
    dialog.Initialize(&m_look, nullptr);
    // The look is set first and the data second, both before the dialog is shown.
    dialog.Initialize(round.get(), &championship);
    dialog.SetPrompter(&prompter);
    int editorRuns = 0;
    // The runner takes the place of running the editor modally: the dialog calls it for both Add
    // and Edit, and it plays the user. A null competitor tells the two apart.
    dialog.SetEditorRunner([&](CEditResultDialog& editor) {
        ++editorRuns;
        editor.show();
        if (editor.GetCompetitor() == nullptr) {
            // Added: a new competitor appended at place 0.
            EXPECT_TRUE(editor.GetNumberEdit()->text().isEmpty());
            EXPECT_FALSE(editor.GetNextButton()->isEnabled());
            editor.GetNumberEdit()->setText(QStringLiteral("9"));
            editor.GetLastNameEdit()->setText(QStringLiteral("Fry"));
            editor.GetClassCombo()->setEditText(QStringLiteral("C"));
            editor.GetPointsBox(0)->setText(QStringLiteral("3"));
            editor.GetOKButton()->click();
            return;
        }
        // Ann: only three rows shown, R1 and R3 empty; Next applies her and shows Bo.
        EXPECT_TRUE(editor.GetResultLabel(2)->isVisible());
        // Index 3 is the fourth row. The round has three results, so this row stays hidden.
        EXPECT_FALSE(editor.GetResultLabel(3)->isVisible());
        EXPECT_EQ(editor.GetResultLabel(1)->text(), QStringLiteral("R2"));
        EXPECT_EQ(editor.GetPointsBox(1)->text(), QStringLiteral("12.5"));
        EXPECT_EQ(editor.GetPositionBox(1)->text(), QStringLiteral("?"));
        EXPECT_TRUE(editor.GetPointsBox(0)->text().isEmpty());
        EXPECT_FALSE(editor.GetPreviousButton()->isEnabled());
        consoletest::ExpectNothingClipped(editor);
        consoletest::SaveShot(editor, "round_editor.png");
        editor.GetPointsBox(1)->setText(QStringLiteral("14"));
        editor.GetNextButton()->click();
        EXPECT_EQ(editor.GetFirstNameEdit()->text(), QStringLiteral("Bo"));
        EXPECT_EQ(editor.GetPositionBox(0)->text(), QStringLiteral("3"));
        EXPECT_TRUE(editor.GetPreviousButton()->isEnabled());
        editor.GetFirstNameEdit()->setText(QStringLiteral("Dropped"));
        // Ann's 14 points were applied by Next and survive the cancel. Bo's changed first name was
        // never applied, so it is lost.
        editor.reject();
    });
    dialog.show();
    EXPECT_EQ(dialog.GetNameEdit()->text(), QStringLiteral("Club"));
    // The expected text ends after the year: the line feed stored at the end of the import date is
    // not shown.
    EXPECT_EQ(dialog.GetImportNote()->text().toStdString(),
              CProgramContext::Translate("lgLabel_This_Result_was_added") + ": Fri Dec 18 10:00:00 2026");
    const QAbstractItemModel* model = dialog.GetList()->model();
    ASSERT_EQ(model->columnCount(), 8);
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("R1"));
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("--"));
    consoletest::ExpectNothingClipped(dialog);
    consoletest::SaveShot(dialog, "round_dialog.png");

    // Edit and Delete want a row.
    dialog.OnEditCompetitor();
    // With no row selected neither command may open the editor or ask a question.
    dialog.OnDeleteCompetitor();
    EXPECT_EQ(editorRuns, 0);
    EXPECT_TRUE(prompter.asked.empty());

    dialog.SelectRow(0);
    dialog.OnCommand(CRoundDialog::kCommandEdit);
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(round->CompetitorGetAt(0)->ResultFind(2)->points, 14.0);
    EXPECT_EQ(round->CompetitorGetAt(1)->firstname, "Bo") << "the shown competitor's boxes are dropped";
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("14"));
    // This cell showed "--" before. Applying Ann's form gave her a row for every result, so R1 now
    // has 0 points.
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("0"));

    dialog.OnCommand(CRoundDialog::kCommandAdd);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("?"));
    EXPECT_EQ(model->index(2, 3).data().toString(), QStringLiteral("Fry"));

    // Delete asks; No keeps the competitor, Yes removes it.
    dialog.SelectRow(2);
    dialog.OnCommand(CRoundDialog::kCommandDelete);
    EXPECT_EQ(model->rowCount(), 3);
    dialog.SelectRow(2);
    dialog.OnCommand(CRoundDialog::kCommandDelete);
    EXPECT_EQ(model->rowCount(), 2);
    ASSERT_EQ(prompter.asked.size(), 2u);
    // The prompter records each question as title and text joined by "|".
    EXPECT_EQ(prompter.asked[0],
              CProgramContext::Translate("lgTitle_Confirm_Competitor_Delete") + "|" +
                  CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_competitors"));

    // Name and date reach the round on OK only.
    dialog.GetNameEdit()->setText(QStringLiteral("Renamed"));
    // The emptied date is not refused and does not fall back to the old one: the round ends up
    // with an empty date.
    dialog.GetDateEdit()->setText(QString());
    dialog.GetOKButton()->click();
    EXPECT_EQ(round->name, "Renamed");
    EXPECT_EQ(round->date, "");
}

// Under a German user's settings: stepping through the editor with Next keeps a competitor's
// 12.5 points as they are (the box shows them with a point and reads them back so), and a typed
// comma counts as the decimal separator, the operator's own.
// In German the competitor tasks ("Teilnehmer hinzufügen", "Teilnehmer bearbeiten") are longer
// than the layout's column: the panel and the dialog grow so that no task ends in "…".
TEST_F(RoundWindowsTest, TheRoundDialogsTasksShowWholeInGerman) {
    const std::filesystem::path languages = m_folder.Path() / "Languages";
    // The language file is copied into the test's own folder, and this has to be done before
    // LoadLanguages looks for it.
    std::filesystem::create_directories(languages);
    std::filesystem::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                               languages / "Deutsch.lang");
    // Remembered so that the language can be switched back at the end and the German texts don't
    // carry over.
    const DWORD english = m_package.GetCurrentLanguageId();
    m_package.LoadLanguages();
    ASSERT_EQ(m_package.SwitchLanguage(7), 1) << "the shipped German is beside the program";
    auto round = ThreeResults();
    CChampionship championship(1, -1);
    CRoundDialog dialog;
    dialog.Initialize(&m_look, nullptr);
    dialog.Initialize(round.get(), &championship);
    dialog.show();
    const auto* tasks = dialog.findChild<CQRVTasksControl*>();
    ASSERT_NE(tasks, nullptr);
    // The panel must be at least as wide as its longest task needs. The check after it makes sure
    // that the wider panel doesn't push the list out of the dialog.
    EXPECT_GE(tasks->width(), tasks->GetWholeWidth());
    EXPECT_LE(dialog.findChild<CQRVListCtrl*>()->geometry().right(), dialog.width())
        << "the list stays inside";
    consoletest::SaveShot(dialog, "round-dialog-de.png");
    m_package.SwitchLanguage(english);
}

TEST_F(RoundWindowsTest, NextKeepsFractionalPointsUnderACommaLocale) {
    CommaLocale comma;
    ASSERT_COMMA_LOCALE(comma);
    CommaDesktop desktop;
    auto round = ThreeResults();
    CChampionship championship(1, -1);
    CRoundDialog dialog;
    dialog.Initialize(&m_look, nullptr);
    dialog.Initialize(round.get(), &championship);
    dialog.SetEditorRunner([&](CEditResultDialog& editor) {
        editor.show();
        ASSERT_EQ(editor.GetPointsBox(1)->text(), QStringLiteral("12.5"));
        // Ann's boxes are untouched, yet Next still reads them back and stores them, so the text
        // "12.5" has to survive the round trip under a locale that writes decimals with a comma.
        editor.GetNextButton()->click();
        ASSERT_EQ(editor.GetFirstNameEdit()->text(), QStringLiteral("Bo"));
        editor.GetPointsBox(0)->setText(QStringLiteral("2.75"));
        // A point in one box and a comma in another: both must be read as decimal separators,
        // giving 2.75 and 1.5.
        editor.GetPointsBox(2)->setText(QStringLiteral("1,5"));
        consoletest::SaveShot(editor, "round_editor_comma_locale.png");
        // Previous applies the shown competitor as Next does, so Bo's points are stored here. OK
        // then stores Ann's a second time.
        editor.GetPreviousButton()->click();
        EXPECT_EQ(editor.GetPointsBox(1)->text(), QStringLiteral("12.5"));
        editor.GetOKButton()->click();
    });
    dialog.show();
    dialog.SelectRow(0);
    dialog.OnCommand(CRoundDialog::kCommandEdit);
    EXPECT_EQ(round->CompetitorGetAt(0)->ResultFind(2)->points, 12.5);
    EXPECT_EQ(round->CompetitorGetAt(1)->ResultFind(1)->points, 2.75);
    // Bo's R2 box was not edited; its negative value must come through unchanged as well.
    EXPECT_EQ(round->CompetitorGetAt(1)->ResultFind(2)->points, -4.0);
    EXPECT_EQ(round->CompetitorGetAt(1)->ResultFind(3)->points, 1.5);
    const QAbstractItemModel* model = dialog.GetList()->model();
    // The list writes fractions with a point too, whatever the locale, just as the editor's boxes
    // do.
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("12.5"));
    EXPECT_EQ(model->index(1, 5).data().toString(), QStringLiteral("2.75"));
}

}  // namespace rounddialogs_test
