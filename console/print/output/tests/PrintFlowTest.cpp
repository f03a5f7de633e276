// A print request on a real timing server's file service: the template read from the folder of
// the printer's paper with its header and footer, two copies printed into a PDF whose pages read
// 1, 2, 1, 2; a template that arrives for a replaced request dropped; a missing template told; a
// template whose table has more columns than a sheet holds refused, saying why.
#include "console/print/output/PrintFlow.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "client/tests/RMServerTestSupport.h"
#include "common/ProgramContext.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/TableFixtureEdit.h"

namespace printflow_test {

namespace fs = std::filesystem;

// Runs an outside program and hands back what it wrote to standard output. A program that cannot
// start or needs more than 30 seconds fails the expectation with its name, but the function still
// returns, so the caller's own search in the text then fails as well.
std::string Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return process.readAllStandardOutput().toStdString();
}

// The base class supplies the server's home folder, the client and the console callbacks. The
// templates go to disk in SetUp, and each test then makes its own flow over Client() and waits for
// it with Settle.
class PrintFlowTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        fs::create_directories(Home() / "Documents" / "A4");
        // Each pair is the name on the server and the fixture its bytes come from. Head and Foot
        // keep their names, while v20.pmt is served as Report.pmt, the name the jobs ask for.
        for (auto [name, fixture] :
             {std::pair{"Head.pmt", "Head.pmt"}, {"Foot.pmt", "Foot.pmt"}, {"Report.pmt", "v20.pmt"}}) {
            const templatetest::Bytes bytes = templatetest::Fixture(fixture);
            // Binary mode keeps the template's bytes as they are; text mode on Windows would put a
            // carriage return before each 0x0A byte.
            std::ofstream out(Home() / "Documents" / "A4" / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop
        // too, so no test body runs without a connected client.
        ASSERT_NO_FATAL_FAILURE(StartWithClient());
    }
    // Pumps the console module's messages and the window timers until the flow has ended.
    void Settle(CPrintFlow& flow) {
        // The steady clock is not moved by changes of the system time, so the limit stays 30
        // seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Failing counts as ending as well. Settle therefore says nothing about success, and each
        // caller has to check which of the two states was reached.
        auto ended = [&] {
            return flow.GetState() == CPrintFlow::EState::kDone ||
                   flow.GetState() == CPrintFlow::EState::kFailed;
        };
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            // The condition is true from the start, so no particular message is waited for here;
            // the loop around it does the waiting.
            m_console.Callback().PumpUntil([] { return true; });
            // The limit of 20 ms on a pass lets the Qt events and the console's messages take
            // turns, and the deadline is looked at again soon.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        // This leaves only Settle, not the test that called it; the state check after each call
        // catches a flow that is still running.
        ASSERT_TRUE(ended()) << "the print-out did not end";
    }
};

TEST_F(PrintFlowTest, TwoCopiesPrintFromThePapersFolderAndAReplacedRequestIsDropped) {
    // Only the path is worked out here and nothing is requested. Legal paper has no folder of its
    // own and takes its templates from Letter.
    CPrintJob legal;
    legal.templateName = "Report.pmt";
    legal.printerSettings.paperCode = CPaper::kLegal;
    EXPECT_EQ("Documents\\Letter\\Report.pmt", CPrintFlow::TemplatePath(legal));

    templatetest::CRecordingPrompter prompter;
    CPrintFlow flow(&Client(), nullptr);
    flow.SetPrompter(&prompter);
    QTemporaryDir folder;
    CPrintJob first;
    first.templateName = "Report.pmt";
    first.printerSettings.paperCode = CPaper::kA4;
    first.printerSettings.output = folder.filePath("first.pdf").toStdString();
    // Made from the first job, so both ask for the same template on the same paper and the path
    // cannot tell their replies apart. Only the copies and the output file differ.
    CPrintJob job = first;
    job.copies = 2;
    job.printerSettings.output = folder.filePath("report.pdf").toStdString();
    // Nothing is pumped between the two calls, so the second request replaces the first before the
    // test has let any reply in.
    flow.Print(first, false);
    flow.Print(job, false);
    Settle(flow);
    // Fatal, because the lines below read the PDF. The message shows the first text the operator
    // was told, and the test for empty keeps front() off an empty list.
    ASSERT_EQ(CPrintFlow::EState::kDone, flow.GetState())
        << (prompter.told.empty() ? "" : prompter.told.front());
    EXPECT_TRUE(flow.WasComplete()) << "the header and footer came within the wait";
    EXPECT_FALSE(fs::exists(first.printerSettings.output)) << "the replaced request printed nothing";
    const QString file = QString::fromStdString(job.printerSettings.output);
    // The spaces are those pdfinfo puts after the label. The report fills two pages, and two
    // copies make four.
    EXPECT_NE(std::string::npos, Output("pdfinfo", {file}).find("Pages:           4"));
    // The label is looked up the way the program does it, so the search does not depend on the
    // language in use.
    const std::string label = CProgramContext::Translate("lgLabel_Page");
    // The numbering starts again with each copy: page 3 gives (3 - 1) % 2 + 1 = 1 and so "1/2",
    // page 4 gives "2/2". The same number for -f and -l picks out one page, and the final dash
    // sends its text to standard output.
    for (int page = 1; page <= 4; ++page) {
        const std::string text =
            Output("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
        EXPECT_NE(std::string::npos, text.find(label + " " + std::to_string((page - 1) % 2 + 1) + "/2"))
            << text;
        EXPECT_NE(std::string::npos, text.find("Header")) << "the header template's text, page " << page;
    }
    EXPECT_EQ(2, flow.Document().GetCopies());

    // A template the server does not have: the server's text, nothing printed.
    CPrintJob missing = job;
    // The same flow is used again after it has ended. The new output name matters: report.pdf
    // already exists and would hide whether this job had printed.
    missing.templateName = "Missing.pmt";
    missing.printerSettings.output = folder.filePath("missing.pdf").toStdString();
    flow.Print(missing, false);
    Settle(flow);
    EXPECT_EQ(CPrintFlow::EState::kFailed, flow.GetState());
    // Must hold before back() is called. The prompter has served the earlier requests too, so the
    // last text is the one that belongs to this job.
    ASSERT_FALSE(prompter.told.empty());
    EXPECT_NE(std::string::npos, prompter.told.back().find("Missing.pmt"));
    EXPECT_FALSE(fs::exists(missing.printerSettings.output));
}

// A report whose table has 300,000 columns (some 30 MB) can print no row: the operator is told
// the file and why, and nothing is printed.
TEST_F(PrintFlowTest, ATableOfMoreColumnsThanASheetHoldsIsRefusedAndNothingPrinted) {
    {
        // The window lives only in this block and needs no client, as it serves just to build the
        // table and write it out as a template.
        CMainWnd window(nullptr, nullptr);
        auto table = std::make_unique<CTable>(nullptr, &window, CDrawObject::kTypeTable,
                                              CDrawObject::kSectionDocument);
        std::vector<std::unique_ptr<CTableColumn>> columns;
        // The columns have a width of 0, so their widths add up to nothing and it is their number
        // alone that gets the table refused.
        for (int i = 0; i < 300000; ++i) {
            columns.push_back(std::make_unique<CTableColumn>());
            columns.back()->width = 0;
        }
        // The columns pass to the table here and the table to the workspace just below.
        // WriteTemplate comes after both, since it writes what the workspace holds.
        table->TakeEditedColumns(STableFixtureEdit::Key(), std::move(columns), 0);
        window.GetWorkspace()->AddDrawObject(std::move(table));
        CPrintDatablock block;
        window.GetWorkspace()->WriteTemplate(block, CDrawObject::kSectionDocument);
        // The stream closes at the end of the block, which flushes the last bytes, so the whole
        // file is on disk before the flow asks for it.
        std::ofstream out(Home() / "Documents" / "A4" / "Wide.pmt", std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.GetData()),
                  static_cast<std::streamsize>(block.GetDataLength()));
    }
    templatetest::CRecordingPrompter prompter;
    CPrintFlow flow(&Client(), nullptr);
    flow.SetPrompter(&prompter);
    QTemporaryDir folder;
    CPrintJob job;
    job.templateName = "Wide.pmt";
    job.printerSettings.paperCode = CPaper::kA4;
    job.printerSettings.output = folder.filePath("wide.pdf").toStdString();
    flow.Print(job, false);
    Settle(flow);
    EXPECT_EQ(CPrintFlow::EState::kFailed, flow.GetState());
    // The refusal is told exactly once. The check is fatal because the lines below read told[0].
    ASSERT_EQ(1U, prompter.told.size());
    EXPECT_NE(std::string::npos, prompter.told[0].find("Wide.pmt")) << prompter.told[0];
    EXPECT_NE(std::string::npos,
              prompter.told[0].find("a table of 300000 columns, more than a sheet has room for"))
        << prompter.told[0];
    // The refusal leaves no file behind, not even an empty or partly written one.
    EXPECT_FALSE(fs::exists(job.printerSettings.output));
}

}  // namespace printflow_test
