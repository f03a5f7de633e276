// A shipped report template through the real editor window offscreen, its tables bound to views
// fed as the result manager sends them: one column widened in the column editor and saved
// changes only that column, the table's width and the width sum, field by field against the
// shipped file; bound and saved without an edit it comes back byte for byte; opening the column
// editor and closing the document with no change asks nothing; a column added in the editor is
// stored by its view column's key; the picture tool makes a picture with a click or a drag in a
// band, also as the preview's first press, and the context menu then offers its commands. Every
// shipped report shown and saved without an edit comes back as shipped.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "console/print/editor/EditListCtrl.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TableEditSupport.h"
#include "console/print/editor/tests/TemplateFields.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Picture.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "controls/QRVButton.h"

namespace template_round_trip_test {

using tableedittest::Column;
using templatetest::Bytes;

const char* const kReport = "Documents\\A4\\CompetitorsInEvent.pmt";
const char* const kHeader = "Documents\\A4\\Header.pmt";
const char* const kFooter = "Documents\\A4\\Footer.pmt";

Bytes Shipped(const std::string& name) {
    std::ifstream in(std::filesystem::path(SHIPPED_DOCUMENTS) / "A4" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The view columns a table names, each captioned as the server's English captions read.
std::vector<CVGColumn> ViewColumnsOf(const CTable& table) {
    std::vector<CVGColumn> columns;
    for (const auto& column : table.Record().Columns()) {
        std::string caption = column->key.substr(column->key.find('_') + 1);
        columns.push_back(Column(column->key, caption, 60));
    }
    return columns;
}

// The shipped report read as the preview reads it, with its header and footer, every table bound
// to its view and the view's rows there.
class ShippedReport : public tableedittest::FedEditorWindow {
protected:
    void SetUp() override {
        FedEditorWindow::SetUp();
        window.resize(1000, 800);
        window.show();
        window.SetEditMode(false);
        Document().SetFileServices(&files);
        Document().SetPrompter(&prompter);
        shipped = Shipped("CompetitorsInEvent.pmt");
        Document().NewDocument();
        ASSERT_TRUE(Document().LoadDocument(templatetest::Arrived(kReport, shipped).get(), 1));
        for (const auto& [name, file] : {std::pair{kHeader, "Header.pmt"}, {kFooter, "Footer.pmt"}}) {
            const DWORD id = files.Find(name);
            ASSERT_NE(0U, id) << name;
            files.AnswerRead(id, Shipped(file));
        }
        Document().GetPrintParameters() = CParameters("UniqueID", static_cast<DWORD>(7));
        Document().AssignParameters();
        for (const auto& object : Document().GetSharedObjects()) {
            auto* table = dynamic_cast<CTable*>(object.get());
            if (table == nullptr)
                continue;
            ASSERT_NE(nullptr, table->GetView()) << table->Record().GetViewName();
            Feed(*table, table->GetView());
            if (table->Record().GetViewName() == "lgView_Competitors")
                report = table;
        }
        ASSERT_NE(nullptr, report);
        QCoreApplication::processEvents();
        window.grab();
    }
    CWorkspace& Document() { return *window.GetWorkspace(); }
    void Feed(const CTable& table, CRMView* view) {
        feed.Structure(view, ViewColumnsOf(table));
        std::vector<viewfeed::Row> rows;
        for (DWORD id = 1; id <= 3; ++id) {
            viewfeed::Row row{id, {}};
            for (std::size_t c = 0; c < table.Record().Columns().size(); ++c)
                row.cells.push_back(viewfeed::Text("Cell " + std::to_string(id) + "." + std::to_string(c)));
            rows.push_back(row);
        }
        feed.All(view, rows);
    }
    // The edit mode as the preview's Edit button starts it: the report's table in its column
    // editor, which gets its view's rows.
    CEditListCtrl& StartEditing() {
        Document().KeepArrivedSections();
        window.SetEditMode(true);
        window.EditTheTable(report);
        CEditListCtrl* editor = window.GetColumnEditor();
        EXPECT_NE(nullptr, editor);
        Feed(*report, editor->GetView());
        QCoreApplication::processEvents();
        return *editor;
    }
    // The edit mode left as the preview leaves it, and the document saved.
    Bytes Save() {
        window.SetEditMode(false);
        Document().NoteSectionEdits();
        window.SaveSequence();
        EXPECT_NE(0U, files.Find(kReport, true)) << "the report was not written";
        EXPECT_EQ(0U, files.Find(kHeader, true)) << "the shared header was written";
        EXPECT_EQ(0U, files.Find(kFooter, true)) << "the shared footer was written";
        files.AnswerWrites();
        return files.written[kReport];
    }
    QPoint Pixel(const QPoint& layout) { return window.LayoutToDevice(layout) - window.GetScrollPosition(); }
    // The right end of the header's and footer's rules.
    int RulesRight() {
        int right = 0;
        for (const auto& object : Document().GetSharedObjects())
            if (object->GetType() == CDrawObject::kTypeLine)
                right = std::max(right, object->GetLeft() + object->GetWidth());
        return right;
    }

    templatetest::CFakeFileServices files;
    templatetest::CRecordingPrompter prompter;
    Bytes shipped;
    CTable* report = nullptr;
};

TEST_F(ShippedReport, OneWidenedColumnIsAllTheSaveChanges) {
    CEditListCtrl& editor = StartEditing();
    ASSERT_EQ(6, editor.header()->count());
    printtest::SaveShot(window.grab().toImage(), "round_trip_column_editor.png");
    editor.header()->resizeSection(1, editor.header()->sectionSize(1) + 20);  // the name column
    QCoreApplication::processEvents();
    const Bytes saved = Save();
    EXPECT_EQ(
        (std::vector<std::string>{"object 2 width: 609 -> 629", "object 2 total column width: 609 -> 629",
                                  "object 2 column 2 width: 193 -> 213"}),
        templatefields::Changes(shipped, saved));
    // The captions stay language keys, though the table shows the views' captions.
    EXPECT_EQ("Name", report->Record().Columns()[1]->headerText);
    for (const auto& [name, value] : templatefields::Read(saved)) {
        if (name.ends_with("view title") || name.ends_with("header text")) {
            EXPECT_TRUE(value.starts_with("lgHeader_")) << name << ": " << value;
        }
    }
    EXPECT_TRUE(prompter.told.empty()) << prompter.told.front();
}

TEST_F(ShippedReport, AColumnAddedInTheEditorIsStoredByItsKey) {
    CEditListCtrl& editor = StartEditing();
    std::vector<CVGColumn> columns = ViewColumnsOf(*report);
    columns.push_back(Column("lgHeader_Nationality", "Nation", 60));
    feed.Structure(editor.GetView(), columns);
    editor.SetColumnDialog(
        [&](CEditListCtrl& list) { tableedittest::TickInColumnDialog(list, client, look, "Nation"); });
    editor.OnChangeColumnSettings();
    ASSERT_EQ(7, editor.header()->count());
    const Bytes saved = Save();
    ASSERT_EQ(7U, report->Record().Columns().size());
    EXPECT_EQ("Nation", report->Record().Columns()[6]->headerText);
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : templatefields::Read(saved))
        fields[name] = value;
    EXPECT_EQ("lgHeader_Nationality", fields["object 2 column 7 key"]);
    EXPECT_EQ("lgHeader_Nationality", fields["object 2 column 7 view title"]);
    EXPECT_EQ("lgHeader_Nationality", fields["object 2 column 7 header text"]);
    EXPECT_EQ("lgHeader_Name", fields["object 2 column 2 header text"]);
}

TEST_F(ShippedReport, BoundAndSavedWithoutAnEditItComesBackByteForByte) {
    window.SetDocumentModified(true);
    const Bytes saved = Save();
    EXPECT_EQ(std::vector<std::string>{}, templatefields::Changes(shipped, saved));
    EXPECT_EQ(shipped, saved);
    EXPECT_LE(report->GetLeft() + report->GetWidth(), RulesRight()) << "the table passes the rules";
}

TEST_F(ShippedReport, ClosingWithNoChangeAsksNothing) {
    CEditListCtrl& editor = StartEditing();
    ASSERT_TRUE(editor.isVisible());
    // A press beside the table closes the column editor, as the operator does it.
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, Pixel(QPoint(400, 1000)));
    EXPECT_FALSE(editor.isVisible());
    window.SetEditMode(false);
    Document().NoteSectionEdits();
    prompter.answer = true;
    Document().NewDocument();  // what closing the preview does
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front();
    EXPECT_TRUE(files.written.empty());
}

TEST_F(ShippedReport, ThePreviewsPictureToolMakesAPicture) {
    CPrintPreviewDialog preview{&client, &look, nullptr, &printers};
    preview.Document().SetFileServices(&files);
    preview.Document().SetPrompter(&prompter);
    preview.Document().NewDocument();
    ASSERT_TRUE(preview.Document().LoadDocument(templatetest::Arrived(kReport, shipped).get(), 1));
    preview.resize(1100, 700);
    preview.show();
    preview.EditButton()->click();
    CMainWnd& shown = preview.Window();
    const QRect header = preview.Document().GetCurrentScreen()->GetHeaderBand();
    ASSERT_NE(nullptr, shown.GetColumnEditor());
    ASSERT_TRUE(shown.GetColumnEditor()->isVisible()) << "the edit mode opens the table's column editor";
    preview.ToolButton(5)->click();
    EXPECT_EQ(5, shown.GetTool());
    EXPECT_FALSE(shown.GetColumnEditor()->isVisible()) << "the tool applies the column editor";
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {},
                      shown.LayoutToDevice(header.topLeft() + QPoint(20, 10)) - shown.GetScrollPosition());
    int pictures = 0;
    for (const auto& object : preview.Document().GetSharedObjects())
        pictures += dynamic_cast<CPicture*>(object.get()) != nullptr ? 1 : 0;
    EXPECT_EQ(1, pictures) << "the first press makes the picture";
    printtest::SaveShot(preview.grab().toImage(), "round_trip_preview_picture.png");
}

// What the preview's edit mode gives a shipped report: objects of the header are selected and
// dragged inside their band (the shipped header's own lie mostly below it, so one is made there);
// a press on the report's table opens its column editor (its columns, widths, order and font are
// what the operator edits there); the report's own title text is not selected.
TEST_F(ShippedReport, InThePreviewsEditModeHeaderObjectsMoveAndTheTableOpensItsColumnEditor) {
    CPrintPreviewDialog preview{&client, &look, nullptr, &printers};
    preview.SetPrompter(&prompter);
    CWorkspace& document = preview.Document();
    document.SetFileServices(&files);
    document.SetPrompter(&prompter);
    document.NewDocument();
    ASSERT_TRUE(document.LoadDocument(templatetest::Arrived(kReport, shipped).get(), 1));
    for (const auto& [name, file] : {std::pair{kHeader, "Header.pmt"}, {kFooter, "Footer.pmt"}})
        files.AnswerRead(files.Find(name), Shipped(file));
    document.GetPrintParameters() = CParameters("UniqueID", static_cast<DWORD>(7));
    document.AssignParameters();
    CTable* table = nullptr;
    CDrawObject* title = nullptr;
    const QRect band = [&] {
        preview.resize(1100, 700);
        preview.show();
        QCoreApplication::processEvents();
        return document.GetCurrentScreen()->GetHeaderBand();
    }();
    for (const auto& object : document.GetSharedObjects()) {
        if (object->GetSection() != CDrawObject::kSectionDocument)
            continue;
        if (object->GetType() == CDrawObject::kTypeTable)
            table = static_cast<CTable*>(object.get());
        if (object->GetType() == CDrawObject::kTypeText)
            title = object.get();
    }
    ASSERT_NE(nullptr, table);
    ASSERT_NE(nullptr, title);
    CMainWnd& shown = preview.Window();
    auto at = [&](const QPoint& layout) { return shown.LayoutToDevice(layout) - shown.GetScrollPosition(); };
    preview.EditButton()->click();
    ASSERT_TRUE(shown.GetColumnEditor()->isVisible());
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at(title->GetBox().center()));
    EXPECT_FALSE(shown.GetColumnEditor()->isVisible()) << "the first press applies the column editor";

    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at(title->GetBox().center()));
    EXPECT_TRUE(shown.GetEditor().GetSelection().empty()) << "the report's title is not selected";

    preview.ToolButton(5)->click();
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at(band.topLeft() + QPoint(40, 10)));
    ASSERT_EQ(1U, shown.GetEditor().GetSelection().size());
    CDrawObject* logo = shown.GetEditor().GetSelection().front();
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at(title->GetBox().center()));
    const QPoint from = logo->GetBox().center();
    const QPoint left = logo->GetBox().topLeft();
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, at(from));
    EXPECT_EQ((std::vector<CDrawObject*>{logo}), shown.GetEditor().GetSelection());
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(shown.viewport(), at(from + QPoint(5 * step, 0)));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, at(from + QPoint(20, 0)));
    EXPECT_GT(logo->GetLeft(), left.x()) << "the header object is dragged";
    EXPECT_EQ(left.y(), logo->GetTop());
    EXPECT_TRUE(band.contains(logo->GetBox().topLeft()));

    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at(table->GetBox().topLeft() + QPoint(20, 30)));
    EXPECT_TRUE(shown.GetColumnEditor()->isVisible()) << "a press on the table opens its column editor";
    EXPECT_EQ(table, shown.GetColumnEditor()->GetTable());
    for (const auto& object : document.GetSharedObjects())
        if (auto* shared = dynamic_cast<CTable*>(object.get());
            shared != nullptr && shared->GetView() != nullptr)
            Feed(*shared, shared->GetView());
    Feed(*table, shown.GetColumnEditor()->GetView());
    QCoreApplication::processEvents();
    printtest::SaveShot(preview.grab().toImage(), "preview_edit_mode_table_pressed.png");
}

TEST_F(ShippedReport, ThePictureToolMakesAPictureByClickOrDrag) {
    window.SetEditMode(true);
    const QRect header = Document().GetCurrentScreen()->GetHeaderBand();
    auto pictures = [&] {
        std::vector<CPicture*> found;
        for (const auto& object : Document().GetSharedObjects())
            if (auto* picture = dynamic_cast<CPicture*>(object.get()))
                found.push_back(picture);
        return found;
    };
    // A click.
    window.SetTool(5);
    const QPoint click(header.left() + 20, header.top() + 10);
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, Pixel(click));
    ASSERT_EQ(1U, pictures().size());
    EXPECT_EQ(click, pictures().front()->GetBox().topLeft());
    EXPECT_EQ(CEditorController::kToolSelect, window.GetTool());
    // A drag sizes the new picture.
    window.SetTool(5);
    const QPoint from(header.left() + 300, header.top() + 5);
    const QPoint to(from + QPoint(120, 50));
    QTest::mousePress(window.viewport(), Qt::LeftButton, {}, Pixel(from));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window.viewport(), Pixel(from + (to - from) * step / 4));
    QTest::mouseRelease(window.viewport(), Qt::LeftButton, {}, Pixel(to));
    ASSERT_EQ(2U, pictures().size());
    CPicture* dragged = pictures().front();
    EXPECT_EQ(QRect(from, QSize(120, 50)), dragged->GetBox());
    EXPECT_EQ((std::vector<CDrawObject*>{dragged}), window.GetEditor().GetSelection());
    printtest::SaveShot(window.grab().toImage(), "round_trip_picture_made.png");

    // The context menu over the new picture offers its commands.
    std::vector<std::pair<std::string, bool>> offered;
    window.SetMenuWatcher([&](QMenu& menu) -> DWORD {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                offered.emplace_back(action->text().toStdString(), action->isEnabled());
        printtest::SaveShot(menu.grab().toImage(), "round_trip_picture_menu.png");
        return 0;
    });
    QTest::mouseClick(window.viewport(), Qt::RightButton, {}, Pixel(dragged->GetBox().center()));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Cut", true},      {"Copy", true},           {"Paste", false},
        {"Delete", true},   {"Bring to Front", true}, {"Send to Back", true},
        {"Deselect", true}, {"Properties", true}};
    EXPECT_EQ(expected, offered);
}

// The shipped templates of both papers; without the headers and footers, which are read with the
// reports, when `reportsOnly`.
std::vector<std::string> ShippedTemplateNames(bool reportsOnly) {
    std::vector<std::string> names;
    for (const char* paper : {"A4", "Letter"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(SHIPPED_DOCUMENTS) / paper)) {
            const std::string file = entry.path().filename().string();
            if (!reportsOnly || (!file.starts_with("Header") && !file.starts_with("Footer")))
                names.push_back(std::string("Documents\\") + paper + "\\" + file);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ShippedFile(const std::string& name) {
    std::string path = name.substr(std::string("Documents\\").size());
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(std::filesystem::path(SHIPPED_DOCUMENTS) / path, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The view columns a table names, captioned as the server captions them: the lap history's
// spacer column has no caption at all.
std::vector<CVGColumn> ServerColumnsOf(const CTable& table) {
    std::vector<CVGColumn> columns;
    for (const auto& column : table.Record().Columns()) {
        const std::string caption =
            column->key == "lgHeader_Space" ? std::string() : column->key.substr(column->key.find('_') + 1);
        columns.push_back(Column(column->key, caption, 60));
    }
    return columns;
}

// A shipped report in the console's print preview as a print request shows it: its header and
// footer arrive, every table is bound to its view and the view's rows are there.
class ShippedReportInThePreview : public tableedittest::FedEditorWindow,
                                  public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        FedEditorWindow::SetUp();
        preview.SetPrompter(&prompter);
        Document().SetFileServices(&files);
        Document().SetPrompter(&prompter);
        shipped = ShippedFile(GetParam());
        Document().NewDocument();
        ASSERT_TRUE(Document().LoadDocument(templatetest::Arrived(GetParam(), shipped).get(), 1));
        for (const std::string& name : {Document().GetHeaderName(), Document().GetFooterName()}) {
            if (name.empty())
                continue;
            const DWORD id = files.Find(name);
            ASSERT_NE(0U, id) << name;
            files.AnswerRead(id, ShippedFile(name));
        }
        Document().GetPrintParameters() = CParameters("UniqueID", static_cast<DWORD>(7));
        Document().AssignParameters();
        std::vector<CDrawObject*> objects;
        for (const auto& object : Document().GetSharedObjects())
            objects.push_back(object.get());
        for (const auto& page : Document().GetPages())
            for (const auto& object : page->GetObjects())
                objects.push_back(object.get());
        for (CDrawObject* object : objects) {
            auto* table = dynamic_cast<CTable*>(object);
            if (table != nullptr && table->GetView() != nullptr)
                Feed(*table, table->GetView());
        }
        preview.resize(1100, 700);
        preview.show();
        QCoreApplication::processEvents();
    }
    CWorkspace& Document() { return preview.Document(); }
    // Names longer than any column holds, so that the column editor widens its name column into
    // the room beside its last one.
    void Feed(const CTable& table, CRMView* view) {
        feed.Structure(view, ServerColumnsOf(table));
        std::vector<viewfeed::Row> rows;
        for (DWORD id = 1; id <= 3; ++id) {
            viewfeed::Row row{id, {}};
            for (std::size_t c = 0; c < table.Record().Columns().size(); ++c)
                row.cells.push_back(viewfeed::Text(
                    table.Record().ColumnAt(c).key == "lgHeader_Name"
                        ? "Maximiliane Alexandra von Hohenstein-Reichenbach " + std::to_string(id)
                        : "Cell " + std::to_string(id) + "." + std::to_string(c)));
            rows.push_back(row);
        }
        feed.All(view, rows);
    }
    // The document printed to a PDF file, as the preview's Print does.
    void PrintToPdf() {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QPdfWriter pdf(folder.filePath(QStringLiteral("report.pdf")));
        EXPECT_TRUE(Document().PrintOn(pdf));
    }
    // The Edit button pressed, the column editor it opens given its view's rows, and pressed again.
    void EditWithoutAChange() {
        preview.EditButton()->click();
        if (CEditListCtrl* editor = preview.Window().GetColumnEditor();
            editor != nullptr && editor->isVisible()) {
            const CTable* table = editor->GetTable();
            ASSERT_NE(nullptr, table);
            Feed(*table, editor->GetView());
            EXPECT_EQ(static_cast<int>(table->Record().Columns().size()), editor->header()->count())
                << "the column editor lists every column of the table";
            QCoreApplication::processEvents();
            editor->FitColumnsToRoom();
            if (GetParam() == "Documents\\A4\\LaptimesEx.pmt") {
                QCoreApplication::processEvents();
                printtest::SaveShot(preview.grab().toImage(), "round_trip_preview_edit_mode.png");
            }
        }
        QCoreApplication::processEvents();
        preview.EditButton()->click();
    }

    templatetest::CFakeFileServices files;
    templatetest::CRecordingPrompter prompter;
    CPrintPreviewDialog preview{&client, &look, nullptr, &printers};
    Bytes shipped;
};

// Shown with names longer than their columns, printed, edited without a change and saved, every
// shipped report comes back byte for byte, and neither the Save button nor closing the preview
// asks anything when nothing was changed.
TEST_P(ShippedReportInThePreview, EditedWithoutAChangeItComesBackByteForByte) {
    PrintToPdf();
    EditWithoutAChange();
    PrintToPdf();
    preview.SaveButton()->click();
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front();
    EXPECT_TRUE(files.requests.empty()) << "nothing was changed, nothing is written";

    // Saved all the same, it is what was shipped.
    preview.Window().SetDocumentModified(true);
    preview.Window().SaveSequence();
    files.AnswerWrites();
    EXPECT_EQ(std::vector<std::string>{}, templatefields::Changes(shipped, files.written[GetParam()]));
    EXPECT_EQ(shipped, files.written[GetParam()]);
    EXPECT_EQ(1U, files.written.size()) << "a shared header or footer was written";

    // A press on the page marks the document as touched; closing still asks nothing.
    EditWithoutAChange();
    preview.CancelButton()->click();
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front();
}

// Every shipped template, read, shown and saved without an edit in a window of no server, comes
// back field for field.
TEST(ShippedReports, ShownAndSavedWithoutAnEditTheyComeBackAsShipped) {
    for (const std::string& name : ShippedTemplateNames(false)) {
        SCOPED_TRACE(name);
        templatetest::STemplateWindow t;
        const Bytes stored = ShippedFile(name);
        ASSERT_TRUE(t.Load(name, stored));
        t.Document().AssignParameters();
        t.window.grab();
        t.window.SetDocumentModified(true);
        t.window.SaveSequence();
        t.files.AnswerWrites();
        EXPECT_EQ(std::vector<std::string>{}, templatefields::Changes(stored, t.files.written[name]));
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedReportInThePreview, ::testing::ValuesIn(ShippedTemplateNames(true)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(std::string("Documents\\").size());
                             std::erase_if(
                                 name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

}  // namespace template_round_trip_test
