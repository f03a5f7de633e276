// The template editor end to end on a real timing server: in the print preview's edit mode a
// text and a line are drawn in the header band with the tools and the pointer, the text is typed
// in its property dialog, the template is saved to the server, read again by a second console
// and printed to PDF with both.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include "client/FileServices.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/print/editor/TextPage.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"

namespace editorserver_test {

using First = clienttest::RMClientModule<0x31>;
using Second = clienttest::RMClientModule<0x33>;

// Takes one template through a whole cycle on a running server: read by the first client, edited
// with simulated mouse input, saved, read by the second client and printed. Read is used for both
// consoles and returns only when the main template and its header and footer are in the document,
// so the editing and the checks never start on a half-loaded one. Stored gives the bytes in the
// server's folder, which is how the test sees that the save has arrived. The server's templates
// are put in place before the two clients are started.
class EditorServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        templatetest::PutServerTemplates(Home());
        ASSERT_NO_FATAL_FAILURE(StartWithTwoClients());
    }
    templatetest::Bytes Stored(const std::string& name) { return templatetest::StoredOnServer(Home(), name); }
    // Reads "Documents\A4\Main.pmt" with its header and footer into the document.
    void Read(CWorkspace& document, CFileServices& files, CPrintPrompter& prompter) {
        document.SetFileServices(&files);
        templatetest::CDocumentReader reader(document);
        auto* transfer = new CPrintDocument();
        transfer->Initialize(&files, &reader, &prompter);
        transfer->ReadFile("Documents\\A4\\Main.pmt");
        // The reader is a local object that the transfer reports to, so this wait has to end
        // before Read returns. The header and footer come as separate answers after the main
        // template, hence the second wait.
        PumpUntil([&] { return reader.arrived; }, "the template did not arrive");
        ASSERT_TRUE(reader.loaded);
        PumpUntil([&] { return !document.IsWaitingForHeaderFooter(); },
                  "the header and footer did not arrive");
    }
};

// The window pixel of a layout point.
QPoint Pixel(CMainWnd& window, const QPoint& layout) {
    // The scroll offset is in layout units, so it comes off before the division. The scale counts
    // layout units per pixel: with no scroll and a scale of 2.0, layout x 300 is pixel 150.
    // Fractions are cut off.
    const QPoint scrolled = layout - window.GetScroll();
    return QPoint(static_cast<int>(scrolled.x() / window.GetScale()),
                  static_cast<int>(scrolled.y() / window.GetScale()));
}

TEST_F(EditorServerTest, ATextAndALineDrawnInTheHeaderAreSavedReadOnAnotherConsoleAndPrinted) {
    printtest::SProgramPackage package;
    CQRVInterface look;
    look.Initialize();
    templatetest::CTestPrinters printers;
    templatetest::CRecordingPrompter prompter;
    prompter.answer = true;
    CRMCommFileServices firstFiles(First::Slot()->Client());
    // Both points outlive the preview's block because the second console's objects are compared
    // with them.
    QPoint textAt;
    QPoint lineAt;
    {
        CPrintPreviewDialog preview(&First::Slot()->Client(), &look, nullptr, &printers);
        preview.SetPrompter(&prompter);
        preview.Document().SetPrompter(&prompter);
        preview.resize(1100, 700);
        preview.show();
        ASSERT_NO_FATAL_FAILURE(Read(preview.Document(), firstFiles, prompter));
        // The header band already holds objects from the template, so the new text is checked
        // against this count and not against a fixed number.
        const std::size_t before = preview.Document().GetSharedObjects().size();
        CMainWnd& window = preview.Window();
        const QRect header = preview.Document().GetCurrentScreen()->GetHeaderBand();

        preview.EditButton()->click();
        ASSERT_TRUE(window.IsEditMode());
        textAt = header.topLeft() + QPoint(300, 8);
        preview.ToolButton(3)->click();
        EXPECT_EQ(3, window.GetTool());
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, Pixel(window, textAt));
        // A tool places one object and then drops back to tool 0, so the next click on the text
        // selects it and draws nothing.
        EXPECT_EQ(0, window.GetTool());
        EXPECT_TRUE(preview.ToolButton(0)->GetCheck());
        EXPECT_FALSE(preview.ToolButton(3)->GetCheck());
        ASSERT_EQ(before + 1, preview.Document().GetSharedObjects().size());
        // A newly drawn object goes to the front of the shared objects; the line below is found
        // the same way.
        auto* text = dynamic_cast<CText*>(preview.Document().GetSharedObjects().front().get());
        ASSERT_NE(nullptr, text);

        // A double click: its first press selects the text, the second opens its dialog.
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, Pixel(window, textAt + QPoint(4, 4)));
        ASSERT_EQ(std::vector<CDrawObject*>{text}, window.GetEditor().GetSelection());
        // The watcher must be set before the double click, since the property dialog opens during
        // that click. It types the text and accepts the dialog in place of an operator.
        window.SetDialogWatcher([&](QDialog& dialog) {
            auto* page = qobject_cast<CTextPage*>(&dialog);
            ASSERT_NE(nullptr, page);
            page->show();
            page->TextEdit()->setPlainText("Editor heading");
            page->OnOK();
        });
        QTest::mouseDClick(window.viewport(), Qt::LeftButton, {}, Pixel(window, textAt + QPoint(4, 4)));
        EXPECT_EQ("Editor heading", text->m_text);

        lineAt = header.topLeft() + QPoint(40, 50);
        preview.ToolButton(2)->click();
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, Pixel(window, lineAt));
        auto* line = dynamic_cast<CLine*>(preview.Document().GetSharedObjects().front().get());
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(std::vector<CDrawObject*>{line}, window.GetEditor().GetSelection());
        printtest::SaveShot(preview.grab().toImage(), "preview_editing.png");

        ASSERT_TRUE(preview.SaveButton()->isEnabled());
        preview.SaveButton()->click();
        // The save is answered by the server later, so the test pumps until the stored header
        // differs from the fixture it started as. Head.pmt is the file to watch because both
        // objects were drawn in the header band.
        PumpUntil([&] { return Stored("Head.pmt") != templatetest::Fixture("Head.pmt"); },
                  "the header template was not saved");
        // The streamed front() is evaluated only when the expectation fails, that is when the list
        // has an entry.
        EXPECT_TRUE(prompter.told.empty()) << prompter.told.front();
    }

    // A second console reads the template as it was saved.
    CRMCommFileServices secondFiles(Second::Slot()->Client());
    // This window shares no objects with the closed preview, so a text or line found in it can
    // only have come through the server.
    templatetest::STemplateWindow again;
    ASSERT_NO_FATAL_FAILURE(Read(again.Document(), secondFiles, again.prompter));
    CText* text = nullptr;
    CLine* line = nullptr;
    for (const auto& object : again.Document().GetSharedObjects()) {
        // The shared objects also include those of other sections; only the header's count here.
        if (object->GetSection() != CDrawObject::kSectionHeader)
            continue;
        if (auto* t = dynamic_cast<CText*>(object.get()); t != nullptr && t->m_text == "Editor heading")
            text = t;
        // A line has no text to know it by, so its top-left corner identifies it. The text is
        // found by its words, and its position is checked separately below.
        if (auto* l = dynamic_cast<CLine*>(object.get()); l != nullptr && l->GetBox().topLeft() == lineAt)
            line = l;
    }
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(textAt, text->GetBox().topLeft());

    QTemporaryDir folder;
    SPrinterSettings settings;
    settings.output = folder.filePath("report.pdf").toStdString();
    ASSERT_TRUE(again.Document().Print(settings));
    // Equal -f and -l values limit the output to page 1, and the closing "-" sends it to standard
    // output, where Output reads it.
    const std::string printed = templatetest::Output(
        "pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(settings.output), "-"});
    EXPECT_NE(std::string::npos, printed.find("Editor heading")) << printed;
}

}  // namespace editorserver_test
