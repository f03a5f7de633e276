/*
 * Checks an error report on each way it can leave the program: as text, in a file, as printed
 * lines, in a mail address, in the rescue window and as a PDF. The fixture builds reports from
 * fixed settings and system lines, and the tests pass a fixed time, so whole texts can be
 * compared; one test leaves the system lines to the running program instead. Files go to a
 * temporary folder that belongs to the single test. The tests that open a window or print set up
 * the Qt application first.
 */
#include "controls/ErrorReport.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "controls/tests/QtTestSupport.h"
#include "kernel/Format.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

namespace error_report_test {

using controlstest::TestApplication;

// Stand in for the lines of the running machine, so that the expected texts are the same
// everywhere. Each label is padded to 21 characters, so the colons line up.
const std::vector<std::string> kSystemLines = {
    "Linux version        : 6.1.0-18-amd64 #1 SMP, x86_64",
    "Qt Widgets version   : 6.4.2, /usr/lib/libQt6Widgets.so.6.4.2",
    "Qt Core version      : 6.4.2, /usr/lib/libQt6Core.so.6.4.2",
    "C library version    : 2.36, /usr/lib/libc.so.6",
    "C++ library version  : 6.0.30, /usr/lib/libstdc++.so.6.0.30",
};

// Reports list the entries in this order, and the window shows the first of them in its label.
const std::vector<std::string> kTrace = {"CKXBuffer::operator>>(DWORD)", "CData::Synchronize()",
                                         "CConsoleApp::Run()"};

// The month counts from 0, so 2 is March, and the year counts from 1900. Day 5 and month 3 differ,
// so the expected "05/03/2024" would expose a swap of the two.
std::tm MakeTime() {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    return time;
}

// Catches the addresses that QDesktopServices would open.
class MailCatcher : public QObject {
    Q_OBJECT

public:
    // Filled by the slot in the order of the calls, so the size tells how often an address was
    // opened.
    QList<QUrl> urls;

public slots:
    // Qt calls this by its name as text, so it has to stay a slot in a class with `Q_OBJECT`. The
    // include of the .moc file at the end belongs to that.
    void Open(const QUrl& url) { urls.append(url); }
};

// A new fixture is made for every test, so a report file written by one test is never seen by
// another.
class ErrorReportTest : public ::testing::Test {
protected:
    // Creates the program folder but not the user folder, so a test can tell from the user
    // folder's existence whether a report went there. Creating a folder that already exists does
    // nothing, so a test may call this repeatedly.
    ErrorReportSettings Settings(bool server = false) const {
        ErrorReportSettings settings;
        settings.productName = "Tarvex";
        settings.productVersion = MakeVersion(3, 1, 563);
        settings.programFolder = m_folder.Path() / "program";
        settings.userFolder = m_folder.Path() / "user";
        settings.supportContact = {"Tarvex timing support", "support@tarvex.example"};
        settings.supportEmail = "support@tarvex.example";
        settings.server = server;
        std::filesystem::create_directories(settings.programFolder);
        return settings;
    }
    // Puts the fixed system lines in place of the live ones. Tests that need other settings build
    // their `CErrorReport` themselves.
    CErrorReport Report(std::vector<std::string> trace, bool server = false) const {
        CErrorReport report(std::move(trace), Settings(server));
        report.SetSystemLines(kSystemLines);
        return report;
    }
    std::string ReadReportFile(const std::filesystem::path& folder) const {
        // A missing file yields a text no report can equal, so a comparison fails with a readable
        // message.
        return platform::ReadWholeFile(folder / "ErrorReport.txt").value_or("<no file>");
    }

    TempFolder m_folder;
};

// The expected text is written out in full, with CR LF line ends and the blank lines. It starts
// with its own row of stars, which sets one report apart from the next when several are in a file.
TEST_F(ErrorReportTest, ReportTextIsLaidOutLineByLine) {
    const std::string expected =
        "\r\n*************************************************************************\r\n\r\n"
        "Tarvex Interface Exception Report\r\n"
        "-------------------------------\r\n"
        "Version: 3.1 Build 563\r\n"
        "Date   : 05/03/2024\r\n"
        "Time   : 07:08:09\r\n"
        "\r\n-------------------------------------------------------------------------\r\n"
        "Linux version        : 6.1.0-18-amd64 #1 SMP, x86_64\r\n"
        "Qt Widgets version   : 6.4.2, /usr/lib/libQt6Widgets.so.6.4.2\r\n"
        "Qt Core version      : 6.4.2, /usr/lib/libQt6Core.so.6.4.2\r\n"
        "C library version    : 2.36, /usr/lib/libc.so.6\r\n"
        "C++ library version  : 6.0.30, /usr/lib/libstdc++.so.6.0.30\r\n"
        "-------------------------------------------------------------------------\r\n\r\n"
        "Function Trace:\r\n"
        "===============\r\n"
        "CKXBuffer::operator>>(DWORD)\r\n"
        "CData::Synchronize()\r\n"
        "CConsoleApp::Run()\r\n";
    EXPECT_EQ(Report(kTrace).BuildReportText(MakeTime()), expected);

    // The server's report and a report without a trace differ in their own lines only.
    std::string server = Report({}, true).BuildReportText(MakeTime());
    EXPECT_NE(server.find("\r\nTarvex Server Exception Report\r\n"), std::string::npos);
    EXPECT_EQ(server.find("Interface"), std::string::npos);
    // The last 64 characters are three lines with their line ends: 17 for the heading, 17 for its
    // underline and 30 for the message.
    EXPECT_EQ(server.substr(server.size() - 64),
              "Function Trace:\r\n===============\r\nNo function trace available!\r\n");
}

TEST_F(ErrorReportTest, EveryWriteAppendsOneCompleteReport) {
    CErrorReport first = Report(kTrace);
    CErrorReport second = Report({"COther::Failed()"});
    ASSERT_TRUE(first.WriteErrorReport(MakeTime()));
    ASSERT_TRUE(second.WriteErrorReport(MakeTime()));
    const std::filesystem::path folder = m_folder.Path() / "program";
    // The second write must neither replace the first report nor add anything between the two.
    EXPECT_EQ(ReadReportFile(folder), first.BuildReportText(MakeTime()) + second.BuildReportText(MakeTime()));
    EXPECT_EQ(first.GetReportPath(), folder / "ErrorReport.txt");
    // As long as the program folder takes the report, the user folder is not even created.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "user"));
}

// The program folder comes first and the user folder is the second choice. `GetReportPath` and the
// mail address have to follow to wherever the report really went.
TEST_F(ErrorReportTest, ReportGoesToTheUserFolderWhenTheProgramFolderCannotTakeIt) {
    struct Case {
        const char* name;
        std::filesystem::path programFolder;
        bool written;
    };
    // Tests may run as root, for whom no permission bit stops a write: a program folder that is
    // a file, or that does not exist, cannot take the report for anyone.
    platform::ReplaceFileAtomically(m_folder.Path() / "a-file", "x");
    const Case cases[] = {
        {"program folder is a file", m_folder.Path() / "a-file", true},
        {"program folder is missing", m_folder.Path() / "missing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReportSettings settings = Settings();
        settings.programFolder = c.programFolder;
        CErrorReport report(kTrace, settings);
        report.SetSystemLines(kSystemLines);
        EXPECT_EQ(report.WriteErrorReport(MakeTime()), c.written);
        // The user folder did not exist before the first case, so writing the report has to create
        // it.
        EXPECT_EQ(report.GetReportPath(), m_folder.Path() / "user" / "ErrorReport.txt");
        EXPECT_NE(report.GetMailAddress().find("/user/ErrorReport.txt"), std::string::npos);
    }
    // Both cases fall back to the same file, so it holds two reports.
    EXPECT_EQ(ReadReportFile(m_folder.Path() / "user"),
              Report(kTrace).BuildReportText(MakeTime()) + Report(kTrace).BuildReportText(MakeTime()));

    // Here the user folder would lie below a plain file and cannot be created either. With no
    // place left, the write returns false instead of throwing.
    ErrorReportSettings nowhere = Settings();
    nowhere.programFolder = m_folder.Path() / "a-file";
    nowhere.userFolder = m_folder.Path() / "a-file" / "user";
    EXPECT_FALSE(CErrorReport(kTrace, nowhere).WriteErrorReport(MakeTime()));
}

// The printed form has its own layout: the contact box at the top, shorter rules, a full stop
// after the title and lines without line ends. The short texts in the box are padded so that its
// right edge stays straight.
TEST_F(ErrorReportTest, PrintedLinesBoxTheSupportContact) {
    const std::vector<std::string> expected = {
        "+------------------------------------+",
        "| Please send this report to:        |",
        "| Tarvex timing support              |",
        "| support@tarvex.example             |",
        "+------------------------------------+",
        "",
        "",
        "Tarvex Interface Exception Report.",
        "----------------------------------",
        "Version: 3.1 Build 563",
        "Date   : 05/03/2024",
        "Time   : 07:08:09",
        "",
        "--------------------------------------------------------------------",
        kSystemLines[0],
        kSystemLines[1],
        kSystemLines[2],
        kSystemLines[3],
        kSystemLines[4],
        "--------------------------------------------------------------------",
        "",
        "",
        "Function Trace:",
        "===============",
        "CKXBuffer::operator>>(DWORD)",
        "CData::Synchronize()",
        "CConsoleApp::Run()",
    };
    EXPECT_EQ(Report(kTrace).BuildPrintLines(MakeTime()), expected);
    // Index 7 is the title line: the box takes 0 to 4 and two empty lines take 5 and 6.
    EXPECT_EQ(Report({}, true).BuildPrintLines(MakeTime())[7], "Tarvex Server Exception Report.");
    EXPECT_EQ(Report({}).BuildPrintLines(MakeTime()).back(), "No function trace available!");
}

TEST_F(ErrorReportTest, MailAddressEncodesWhatItDoesNotControl) {
    ErrorReportSettings settings = Settings();
    // The folder need not exist, since only the address is built. The space, `&`, `?` and `#` all
    // have a meaning in an address or are not allowed there, and come out as %20, %26, %3F and
    // %23; the slashes stay as they are.
    settings.programFolder = "/opt/race day/T&R?#";
    CErrorReport report(kTrace, settings);
    EXPECT_EQ(report.GetMailAddress(),
              "mailto:support@tarvex.example?subject=Tarvex%20Error%20Report"
              "&body=To%20reproduce%20this%20error%20I%20did:%0D%0A%0D%0A%0D%0ABest%20regards,%0D%0A%0D%0A"
              "%22/opt/race%20day/T%26R%3F%23/ErrorReport.txt%22");

    // An address with fields of its own cannot add recipients or replace the body.
    settings.supportEmail = "help@x.example?cc=other@y.example&body=x";
    std::string address = CErrorReport(kTrace, settings).GetMailAddress();
    EXPECT_EQ(address.find("?cc="), std::string::npos);
    // The one `?` and the one `&` left are those the report puts in itself, before the subject and
    // before the body.
    EXPECT_EQ(std::count(address.begin(), address.end(), '?'), 1);
    EXPECT_EQ(std::count(address.begin(), address.end(), '&'), 1);
}

// The only test that keeps the system lines as the report gathers them. Their values depend on the
// machine, so it checks their number and form instead of their exact text.
TEST_F(ErrorReportTest, SystemLinesNameTheRunningProgram) {
    CErrorReport report(kTrace, Settings());
    const std::vector<std::string>& lines = report.GetSystemLines();
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Position 21 is where the padded label ends, as in the fixed lines at the top.
        EXPECT_EQ(line.substr(21, 2), ": ");
    }
    EXPECT_EQ(lines[0].rfind("Linux version        : ", 0), 0u);
    // The C library and the Qt libraries are in every program that shows a report.
    auto matches = [](const std::string& text, const char* pattern) {
        // Anchored, so the pattern has to fit the whole text and not just a part of it.
        return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)))
            .match(QString::fromStdString(text))
            .hasMatch();
    };
    EXPECT_TRUE(matches(GetDllVersionText("libc.so.6"), R"(\d+\.\d+, /.*libc\.so\.6)"));
    // The library is asked for by its short name, but the path in the answer ends in the full
    // version number.
    EXPECT_TRUE(
        matches(GetDllVersionText("libQt6Core.so.6"), R"(6\.\d+\.\d+, /.*libQt6Core\.so\.6\.\d+\.\d+)"));
    // A library that is not loaded gives this message in place of a version.
    EXPECT_EQ(GetDllVersionText("libTarvexNotLoaded.so.1"), "Could not load DLL");
}

// Opening the window is enough to write the report; no button is pressed. Each case opens one
// window, and the file is examined after both.
TEST_F(ErrorReportTest, WindowShowsTheTraceAndWritesTheReport) {
    TestApplication();
    struct Case {
        const char* name;
        std::vector<std::string> trace;
        QString label;
    };
    const Case cases[] = {
        {"five entries", {"CA::A()", "CB::B()", "CC::C()", "CD::D()", "CConsoleApp::Run()"}, "CA::A()"},
        {"no trace", {}, "Class::Function()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorReport report = Report(c.trace);
        CErrorReportDialog dialog(report, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Tarvex Interface Rescue System.");
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dialog.GetFunctionLabel()->text(), c.label);
        QStringList entries;
        for (int i = 0; i < dialog.GetTraceList()->count(); ++i)
            entries << dialog.GetTraceList()->item(i)->text();
        QStringList expected;
        for (const std::string& entry : c.trace)
            expected << QString::fromStdString(entry);
        EXPECT_EQ(entries, expected);

        const QRect screen = dialog.screen()->geometry();
        // The window is centred across the screen but sits 150 pixels below the middle. A window
        // of 400 by 200 on a screen of 800 by 600 at (0, 0) would stand at x 200 and y 200 + 150 =
        // 350.
        EXPECT_EQ(dialog.x(), screen.x() + (screen.width() - dialog.width()) / 2);
        EXPECT_EQ(dialog.y(), screen.y() + (screen.height() - dialog.height()) / 2 + 150);
        if (!c.trace.empty()) {
            EXPECT_TRUE(dialog.grab().save(QStringLiteral("/tmp/tarvex-error-report.png")));
        }
        dialog.close();
    }
    // Each opening appended its report.
    std::string file = ReadReportFile(m_folder.Path() / "program");
    std::size_t reports = 0;
    // A row of exactly 73 stars matches once, because a search starting one character later finds
    // only 72 in a row. The number of matches is therefore the number of reports.
    for (std::size_t at = file.find(std::string(73, '*')); at != std::string::npos;
         at = file.find(std::string(73, '*'), at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u);
    EXPECT_NE(file.find("CD::D()\r\nCConsoleApp::Run()\r\n"), std::string::npos);
    EXPECT_NE(file.find("No function trace available!"), std::string::npos);
}

TEST_F(ErrorReportTest, EmailButtonOpensTheMailAddress) {
    TestApplication();
    MailCatcher catcher;
    // From here on, mailto addresses go to the catcher, so no mail program is started. Qt finds
    // the slot by the name given here.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    CErrorReport report = Report(kTrace);
    CErrorReportDialog dialog(report, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* email = dialog.findChild<QPushButton*>(QStringLiteral("email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), "&Email");
    QTest::mouseClick(email, Qt::LeftButton);
    // Given back right after the click and ahead of the ASSERT below, which would leave the test
    // at once if it failed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // Compared in encoded form, so the address must come through the window unchanged. The check
    // after it decodes the query to show what the user would read.
    EXPECT_EQ(catcher.urls[0].toEncoded().toStdString(), report.GetMailAddress());
    EXPECT_EQ(
        catcher.urls[0].query(QUrl::FullyDecoded).toStdString(),
        "subject=Tarvex Error Report&body=To reproduce this error I did:\r\n\r\n\r\nBest regards,\r\n\r\n\"" +
            (m_folder.Path() / "program" / "ErrorReport.txt").string() + "\"");
}

// The printed pages as text, through pdftotext.
std::string PdfText(const std::filesystem::path& pdf) {
    QProcess process;
    // `-layout` keeps the text where it stands on the page, so the box comes out as printed, and
    // "-" sends it to the standard output, which is read below.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    // Covers a tool that does not start, takes longer than a minute or reports an error. The
    // reason is returned as the text, so the checks that search it print the reason when they
    // fail.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<pdftotext failed: " + process.readAllStandardError().toStdString() + ">";
    return process.readAllStandardOutput().toStdString();
}

TEST_F(ErrorReportTest, PrintsToPdf) {
    TestApplication();
    struct Case {
        const char* name;
        std::vector<std::string> trace;
        bool severalPages;
    };
    std::vector<std::string> longTrace;
    // 150 entries are more than a page holds, so the printing has to go on to a new page within
    // the trace.
    for (int i = 0; i < 150; ++i)
        longTrace.push_back("CStep" + std::to_string(i) + "::Run()");
    const Case cases[] = {
        {"one page", kTrace, false},
        {"a long trace goes on to further pages", longTrace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorReport report = Report(c.trace);
        const std::filesystem::path pdf = m_folder.Path() / (std::string(c.name) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        // The format and file name are set before printing. The PDF is read only after
        // `PrintErrorReport` has returned.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(PrintErrorReport(report, printer));
        EXPECT_EQ(printer.docName(), "Error report");

        const std::string text = PdfText(pdf);
        for (const char* expected :
             {"| Please send this report to:        |", "| Tarvex timing support              |",
              "Tarvex Interface Exception Report.", "Version: 3.1 Build 563",
              "Qt Core version      : 6.4.2, /usr/lib/libQt6Core.so.6.4.2", "Function Trace:"}) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
        std::size_t at = 0;
        for (const std::string& entry : c.trace) {
            // The search goes on from the previous hit, so entries in the wrong order are not
            // found. The added line end makes sure that the entry is the last thing on its line.
            at = text.find(entry + "\n", at);
            ASSERT_NE(at, std::string::npos) << entry << " missing or out of order";
        }
        // pdftotext ends every page with a form feed.
        const auto pages = std::count(text.begin(), text.end(), '\f');
        // The short report has to fit on exactly one page. For the long one the exact number is
        // left open, as it depends on the font and the paper.
        EXPECT_TRUE(c.severalPages ? pages > 1 : pages == 1) << pages << " pages";
    }
}

#include "ErrorReportTest.moc"

}  // namespace error_report_test
