// Printing a template document: every page as many times as the copies, into a PDF read back
// with pdfinfo and pdftotext, the progress told before each page, and a printer that is not there
// told to the operator.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <utility>
#include <vector>

#include "common/ProgramContext.h"
#include "console/print/editor/tests/TemplateTestSupport.h"

namespace workspaceprint_test {

using templatetest::Output;

TEST(WorkspacePrint, TwoCopiesOfThreePagesPrintOneTwoThreeTwiceWithProgress) {
    templatetest::STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Objects.pmt", templatetest::Fixture("objects.pmt")));
    t.Document().AddScreen();
    t.Document().AddScreen();
    ASSERT_EQ(3, t.Document().GetNoOfPages());
    t.Document().SetCopies(2);
    std::vector<std::pair<int, int>> progress;
    t.Document().SetPrintProgress([&](int page, int pages) { progress.emplace_back(page, pages); });

    QTemporaryDir folder;
    SPrinterSettings settings;
    settings.output = folder.filePath("report.pdf").toStdString();
    ASSERT_TRUE(t.Document().Print(settings));
    EXPECT_TRUE(t.prompter.told.empty());
    const QString file = QString::fromStdString(settings.output);
    EXPECT_NE(std::string::npos, Output("pdfinfo", {file}).find("Pages:           6"));
    const std::string label = CProgramContext::Translate("lgLabel_Page");
    for (int page = 1; page <= 6; ++page) {
        const std::string text =
            Output("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
        EXPECT_NE(std::string::npos, text.find(label + " " + std::to_string((page - 1) % 3 + 1) + "/3"))
            << "page " << page << ": " << text;
    }
    const std::vector<std::pair<int, int>> expected = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
    EXPECT_EQ(expected, progress);

    // A printer that is not there prints nothing and says so.
    SPrinterSettings missing;
    missing.printer = "No Such Printer Here";
    progress.clear();
    EXPECT_FALSE(t.Document().Print(missing));
    ASSERT_EQ(1U, t.prompter.told.size());
    EXPECT_EQ(CProgramContext::Translate("lgMsgWarning_Printer_Not_Found"), t.prompter.told.front());
    EXPECT_TRUE(progress.empty());

    // No copies: no page, and no file made for none.
    t.Document().SetCopies(0);
    SPrinterSettings none;
    none.output = folder.filePath("none.pdf").toStdString();
    EXPECT_TRUE(t.Document().Print(none));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(none.output)));
    EXPECT_TRUE(progress.empty());
}

}  // namespace workspaceprint_test
