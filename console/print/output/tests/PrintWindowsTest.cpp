// The print windows without a server: the preview's zoom and button rules, its Edit button
// opening the column editor of the page's first editable table, the list a report prints from
// taking over the competitor and merge tables, the template manager's names, the print dialog's
// buttons when a listing never answers, and the progress window.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include <chrono>

#include "client/RMView.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TableEditSupport.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "console/print/output/PreviewControls.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "console/print/output/PrintTemplateDialog.h"
#include "console/print/output/PrintingDialog.h"
#include "console/print/output/TemplateManagerDialog.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"

namespace printwindows_test {

using printtest::SProgramPackage;

TEST(PreviewControls, ZoomStepsAndButtons) {
    // The two flags tell whether each button may still be pressed after the step, not before it.
    struct SStep {
        double from;
        bool in;
        double to;
        bool canIn;
        bool canOut;
    };
    // Zooming in makes the value smaller, in steps of 0.25 down to 0.5, and zooming out makes it
    // larger, up to 2.0. At either end a further step leaves the value alone and that button is
    // off: 0.75 in gives 0.5 with canIn false.
    const SStep steps[] = {
        {1.0, true, 0.75, true, true},   {0.75, true, 0.5, false, true}, {0.5, true, 0.5, false, true},
        {1.75, false, 2.0, true, false}, {2.0, false, 2.0, true, false}, {1.0, false, 1.25, true, true},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(std::to_string(step.from) + (step.in ? " in" : " out"));
        const double zoom =
            step.in ? PreviewControls::ZoomIn(step.from) : PreviewControls::ZoomOut(step.from);
        // Comparing doubles exactly is sound here, because multiples of a quarter have an exact
        // binary form.
        EXPECT_EQ(step.to, zoom);
        // The buttons are worked out from the zoom after the step. The two leading flags say that
        // the page is the first and the last, and the final one says whether the page is being
        // edited.
        const PreviewControls::SButtons buttons = PreviewControls::Buttons(true, true, zoom, false);
        EXPECT_EQ(step.canIn, buttons.zoomIn);
        EXPECT_EQ(step.canOut, buttons.zoomOut);
        EXPECT_FALSE(buttons.tools);
    }
    // One page: all four page buttons off; editing: zoom off, tools on.
    const PreviewControls::SButtons one = PreviewControls::Buttons(true, true, 1.0, true);
    EXPECT_FALSE(one.first || one.previous || one.next || one.last);
    EXPECT_FALSE(one.zoomIn || one.zoomOut);
    EXPECT_TRUE(one.tools);
    // Neither the first nor the last page, so there is somewhere to go both ways.
    const PreviewControls::SButtons middle = PreviewControls::Buttons(false, false, 1.0, false);
    EXPECT_TRUE(middle.first && middle.previous && middle.next && middle.last);
}

TEST(PrintPreviewDialog, OnePageAndTheOperatorsFontForEveryText) {
    controlstest::TestApplication();
    CQRVInterface look;
    look.Initialize();
    templatetest::CTestPrinters printers;
    templatetest::CFakeFileServices files;
    templatetest::CRecordingPrompter prompter;
    CPrintPreviewDialog preview(nullptr, &look, nullptr, &printers);
    preview.SetPrompter(&prompter);
    preview.Document().SetFileServices(&files);
    // An empty document: one page, every page button off.
    EXPECT_EQ(1, preview.Document().GetNoOfPages());
    for (CQRVButton* button :
         {preview.FirstButton(), preview.PreviousButton(), preview.NextButton(), preview.LastButton()})
        EXPECT_FALSE(button->isEnabled());
    // There is nothing to save yet, and the tools stay off until the edit mode is entered.
    EXPECT_FALSE(preview.SaveButton()->isEnabled());
    EXPECT_FALSE(preview.ToolButton(3)->isEnabled());

    // Builds a document as if the file had come from the server. The test keeps it, since
    // LoadDocument is given only the plain pointer.
    std::unique_ptr<CPrintDocument> arrived =
        templatetest::Arrived("Documents\\A4\\Report.pmt", templatetest::Fixture("v20.pmt"));
    ASSERT_TRUE(preview.Document().LoadDocument(arrived.get(), 1));
    // Texts live in two places, among the objects shared by the pages and on the pages themselves,
    // and both have to be searched. GetNext takes no position, so the page itself remembers where
    // the walk is, and a second walk of the same page must not start inside this one.
    auto texts = [&] {
        std::vector<CText*> found;
        for (auto& object : preview.Document().GetSharedObjects())
            if (auto* text = dynamic_cast<CText*>(object.get()))
                found.push_back(text);
        for (const auto& page : preview.Document().GetPages())
            for (CDrawObject* object = page->GetHead(); object != nullptr; object = page->GetNext())
                if (auto* text = dynamic_cast<CText*>(object))
                    found.push_back(text);
        return found;
    };
    // Without a text the loops below would run zero times and pass without checking anything.
    ASSERT_FALSE(texts().empty());
    // A font chosen in the font dialog reaches every text, own font or not; clearing the box
    // gives them Tahoma. Texts keep their own sizes.
    QFont chosen("DejaVu Serif");
    chosen.setPointSize(12);
    preview.ApplyChosenFont(chosen);
    for (CText* text : texts()) {
        EXPECT_EQ("DejaVu Serif", text->GetLogFont().faceName);
        // A negative height gives the size of the characters. 12 points would be 12 * 96 / 72 = 16
        // pixels at 96 dpi, so -13 shows that the face was taken over and the chosen size was not.
        EXPECT_EQ(-13, text->GetLogFont().height);
    }
    // Two presses are needed: the first checks the box, and the second clears it, which is the
    // step that brings Tahoma.
    preview.OwnFontBox()->click();
    EXPECT_TRUE(preview.OwnFontBox()->isChecked());
    preview.OwnFontBox()->click();
    for (CText* text : texts()) {
        EXPECT_EQ("Tahoma", text->GetLogFont().faceName);
        EXPECT_EQ(-13, text->GetLogFont().height);
    }
}

// The preview over a fed client, its document empty, the column editor's hint switched off.
class PreviewEditButton : public tableedittest::FedEditorWindow {
protected:
    void SetUp() override {
        // The base class goes first, because it prepares the client, look and printers that the
        // preview was constructed with.
        FedEditorWindow::SetUp();
        preview.Document().NewDocument();
        preview.resize(1100, 700);
        // A child widget counts as visible only while its window is shown, so the isVisible checks
        // on the column editor depend on this.
        preview.show();
    }
    // A results-like table of the view on every page.
    CTable* AddTable(const std::string& view, const QRect& box) {
        auto made = std::make_unique<CTable>(&client, &preview.Window(), CDrawObject::kTypeTable,
                                             CDrawObject::kSectionDocument);
        FixtureEdit(*made).SetViewName(view);
        // The three lists run side by side: entry i of the widths, the keys and the titles
        // describe the same column.
        made->SelectedColumns(STableFixtureEdit::Key(), {60, 60, 300},
                              {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"}, {"Pos", "No", "Name"});
        made->SetBox(box);
        // The plain pointer is taken before the move, as the unique_ptr is empty afterwards. It
        // stays good for as long as the document keeps the table.
        CTable* table = made.get();
        preview.Document().AddDrawObject(std::move(made));
        return table;
    }

    // As a member of the derived class it is built after the client, look and printers it points
    // to and destroyed before them.
    CPrintPreviewDialog preview{&client, &look, nullptr, &printers};
};

TEST_F(PreviewEditButton, OpensTheColumnEditorOfThePagesFirstEditableTable) {
    CTable* results = AddTable("lgView_Results", QRect(120, 400, 500, 200));
    CTable* lapTimes = AddTable("lgView_LapTimes", QRect(120, 100, 500, 200));
    // The page must begin with the table that cannot be edited. Otherwise opening the first table
    // of all would pass as well, and the search for an editable one would go untested.
    ASSERT_EQ(lapTimes, preview.Document().GetCurrentScreen()->GetHead()) << "the lap times come first";
    // Moves the zoom away from 1.0, so that the scale check below shows the edit mode setting it
    // back.
    preview.ZoomOutButton()->click();

    preview.EditButton()->click();
    ASSERT_TRUE(preview.Window().IsEditMode());
    EXPECT_EQ(1.0, preview.Window().GetScale());
    EXPECT_EQ(results, preview.Window().GetEditor().GetTableInColumnEdit());
    // The editor is asked for only now because, as the next test shows, a window that has opened
    // no table has none.
    CEditListCtrl* editor = preview.Window().GetColumnEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(results, editor->GetTable());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(results->GetListEditing());
    EXPECT_FALSE(lapTimes->GetListEditing());
    // Opening the column editor does not select the table on the page.
    EXPECT_TRUE(preview.Window().GetEditor().GetSelection().empty());

    // Leaving the edit mode applies and closes the editor.
    preview.EditButton()->click();
    EXPECT_FALSE(preview.Window().IsEditMode());
    EXPECT_EQ(nullptr, preview.Window().GetEditor().GetTableInColumnEdit());
    // The editor is hidden and not deleted on leaving, which is why the pointer from before may
    // still be used.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(results->GetListEditing());
}

TEST_F(PreviewEditButton, APageWithoutAnEditableTableOpensNothingAndTheFirstPressDraws) {
    // The only table is of a kind that has no column editing, so the edit mode starts with nothing
    // open.
    CTable* lapTimes = AddTable("lgView_LapTimes", QRect(120, 300, 500, 200));
    preview.EditButton()->click();
    ASSERT_TRUE(preview.Window().IsEditMode());
    EXPECT_EQ(nullptr, preview.Window().GetEditor().GetTableInColumnEdit());
    EXPECT_EQ(nullptr, preview.Window().GetColumnEditor());
    EXPECT_FALSE(lapTimes->GetListEditing());

    // With no editor to close, the first press with the text tool places a text in the header.
    const QRect header = preview.Document().GetCurrentScreen()->GetHeaderBand();
    // An empty band would put the click outside the header and make the checks below meaningless.
    ASSERT_FALSE(header.isEmpty());
    const std::size_t before = preview.Document().GetSharedObjects().size();
    preview.ToolButton(3)->click();
    CMainWnd& window = preview.Window();
    // The mouse event has to be in the viewport's own coordinates: the layout point is converted
    // to device units and then moved by the scroll position. The point lies 300 to the right and 8
    // below the corner of the header.
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {},
                      window.LayoutToDevice(header.topLeft() + QPoint(300, 8)) - window.GetScrollPosition());
    // A text placed in the header joins the shared objects, because the header appears on every
    // page; it is found at the front of the list.
    ASSERT_EQ(before + 1, preview.Document().GetSharedObjects().size());
    EXPECT_NE(nullptr, dynamic_cast<CText*>(preview.Document().GetSharedObjects().front().get()));
}

TEST(PrintList, CompetitorAndMergeTablesTakeTheListsViewAndColumns) {
    templatetest::STemplateWindow window;
    CWorkspace& document = window.Document();
    CRMView list("lgView_Competitors", 7, 1, 0, CParameters(), nullptr, nullptr);
    // The list on screen watches its view too.
    struct SScreenList : CRMViewObserver {
        void OnNotifyData(ENotifyKind, CRMView*) override {}
    } screen;
    // With this observer attached, the tables are not the only ones watching the view, so the view
    // still has a watcher once they let go of it.
    screen.Attach(&list);
    struct STable {
        const char* view;
        bool takesList;
    };
    const STable tables[] = {
        {"lgView_Competitors", true}, {"lgView_MergeResults", true}, {"lgView_Results", false}};
    std::vector<CTable*> made;
    for (const STable& entry : tables) {
        auto table = std::make_unique<CTable>(nullptr, &window.window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        // Each table starts with one column, while the list has two. The column count therefore
        // tells whether the list's columns were taken.
        table->SelectedColumns(STableFixtureEdit::Key(), {100}, {"lgHeader_Pos"}, {"Pos"});
        FixtureEdit(*table).SetViewName(entry.view);
        made.push_back(table.get());
        document.AddDrawObject(std::move(table));
    }
    // The view and its columns travel together, with widths, keys and titles in the same order.
    SPrintList printed;
    printed.view = &list;
    printed.widths = {50, 200};
    printed.keys = {"lgHeader_No", "lgHeader_Name"};
    printed.titles = {"No", "Name"};

    // Without current columns the tables keep their own; a list without a view changes nothing.
    document.AssignView(SPrintList(), 1);
    // The flag was set, but the list carried no view, so even the tables that can take one still
    // have none.
    for (CTable* table : made)
        EXPECT_EQ(nullptr, table->GetView());
    // With the flag at 0 the two matching tables take the view and keep their single column; the
    // results table gets neither.
    document.AssignView(printed, 0);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(tables[i].view);
        EXPECT_EQ(tables[i].takesList ? &list : nullptr, made[i]->GetView());
        EXPECT_EQ(1, made[i]->Record().GetColumnCount());
    }
    // The same list with the flag at 1 now replaces the columns too, giving two in the competitor
    // table. The results table still has its own one.
    document.AssignView(printed, 1);
    EXPECT_EQ(2, made[0]->Record().GetColumnCount());
    EXPECT_EQ("lgHeader_Name", made[0]->Record().Columns()[1]->key);
    EXPECT_EQ(1, made[2]->Record().GetColumnCount());
    // The list's view outlives the tables' hold on it.
    document.NewDocument();
    // Reading the name after the tables are gone shows that dropping them did not take the view
    // along.
    EXPECT_EQ("lgView_Competitors", list.GetName());
    // Both objects live on the stack, so the observer is taken off before either of them goes out
    // of scope.
    screen.Detach(&list, 0);
}

TEST(TemplateManager, ChosenPathsAndNewHeaderAndFooter) {
    // The part from the last Documents folder on is kept, with backslashes, so the path that has
    // Documents twice yields only its A4 end. A separator has to stand before the folder: a path
    // that begins with Documents gives an empty result, as does one without that folder.
    const std::pair<const char*, const char*> paths[] = {
        {"C:\\Data\\Documents\\A4\\Race.pmt", "\\Documents\\A4\\Race.pmt"},
        {"/home/op/Documents/Letter/Head.pmt", "\\Documents\\Letter\\Head.pmt"},
        {"/srv/x/Documents/A/Documents/A4/F.pmt", "\\Documents\\A4\\F.pmt"},
        {"Documents\\A4\\Race.pmt", ""},
        {"/tmp/Race.pmt", ""},
    };
    for (auto [chosen, kept] : paths)
        EXPECT_EQ(kept, CTemplateManagerDialog::KeptPart(chosen)) << chosen;

    templatetest::STemplateWindow window;
    CQRVInterface look;
    look.Initialize();
    CTemplateManagerDialog manager(&window.window, &look);
    std::string chosen = "/home/op/Documents/A4/Head.pmt";
    // The chooser holds the string by reference, so changing it below changes what the next button
    // press receives.
    manager.SetChooser([&] { return chosen; });
    manager.OnButtonHeader();
    // An empty path is how a cancelled chooser reports itself.
    chosen.clear();
    manager.OnButtonFooter();
    EXPECT_EQ("\\Documents\\A4\\Head.pmt", manager.GetHeader());
    EXPECT_EQ("", manager.GetFooter()) << "a cancelled chooser changes nothing";
    // Set directly, without the trimming that a chosen path goes through, so the ".." reaches
    // OnOK.
    manager.SetFooter("Documents\\A4\\..\\Foot.pmt");
    manager.show();
    printtest::SaveShot(manager.grab().toImage(), "template_manager.png");
    // Header and footer are handled apart: the header is fetched and the dialog closes, although
    // the footer is turned down.
    manager.OnOK();
    EXPECT_FALSE(manager.isVisible());
    // The file is asked for without the leading backslash that the dialog shows, and the document
    // stores the name in that form too.
    EXPECT_NE(0U, window.files.Find("Documents\\A4\\Head.pmt"));
    EXPECT_EQ("Documents\\A4\\Head.pmt", window.Document().GetHeaderName());
    // The fake file services have not answered, so the document has the header's name but is still
    // waiting for its contents.
    EXPECT_TRUE(window.Document().IsWaitingForHeaderFooter());
    EXPECT_TRUE(window.window.IsDocumentModified());
    // A name that climbs out of its folder is told and fetched from nowhere.
    EXPECT_EQ("", window.Document().GetFooterName());
    ASSERT_FALSE(window.prompter.told.empty());
    EXPECT_NE(std::string::npos, window.prompter.told.back().find("Foot.pmt"));
}

TEST(PrintTemplateDialog, AListingThatNeverAnswersFreesTheButtonsAndCancelAlwaysWorks) {
    controlstest::TestApplication();
    SProgramPackage package;
    CQRVInterface look;
    look.Initialize();
    templatetest::CFakeFileServices files;
    CPrintTemplateDialog dialog;
    dialog.SetFileServices(&files);
    dialog.Initialize(nullptr, &look, nullptr, "Report.pmt", CParameters("UniqueID", 5));
    // The printer is supplied by the test, so the result does not depend on those installed on the
    // machine.
    dialog.SetPrinters(
        {CPrintTemplateDialog::SPrinterEntry{"Office", "Office", "PDF", "", "", "Idle", 9, true}});
    // A wait of 200 ms keeps the test short; the fake file services leave both listings
    // unanswered, so it has to run out.
    dialog.SetListingWait(200);
    dialog.show();
    // While listings are pending the buttons that would start a print-out are off, but the
    // operator can still leave.
    EXPECT_EQ(2, dialog.GetPendingListings());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.PreviewButton()->isEnabled());
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    EXPECT_FALSE(dialog.ChoicesShown()) << "a given template hides the choices";
    // The box allows 0 to 99, the same range that the request builder accepts.
    EXPECT_EQ(1, dialog.CopiesBox()->value());
    EXPECT_EQ(0, dialog.CopiesBox()->minimum());
    EXPECT_EQ(99, dialog.CopiesBox()->maximum());
    // Far longer than the 200 ms wait, so a slow machine still passes, while buttons that never
    // come back end the loop instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dialog.OkButton()->isEnabled() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // When the wait runs out the unanswered listings are written off, not merely ignored, so the
    // count is back at 0.
    EXPECT_EQ(0, dialog.GetPendingListings());
    printtest::SaveShot(dialog.grab().toImage(), "print_dialog_no_listing.png");
    dialog.CancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    // The dialog was opened with Report.pmt, but after Cancel it names no template, so a caller
    // can tell that nothing is to be printed.
    EXPECT_EQ("", dialog.GetTemplateName());
}

TEST(PrintingDialog, CountsThePagesOfAllCopies) {
    controlstest::TestApplication();
    SProgramPackage package;
    CQRVInterface look;
    look.Initialize();
    CPrintingDialog progress(&look);
    progress.show();
    // The total covers all copies together, for example two copies of three pages. The current
    // page stays 0 until one is reported.
    progress.SetPages(6);
    EXPECT_EQ(6, progress.GetPages());
    EXPECT_EQ(0, progress.GetPage());
    // The page is counted within that total: with two copies of three pages, 4 would be the first
    // page of the second copy.
    progress.SetPage(4);
    EXPECT_EQ(4, progress.GetPage());
    printtest::SaveShot(progress.grab().toImage(), "printing_progress.png");
}

}  // namespace printwindows_test
