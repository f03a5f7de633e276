// Where a print into a file proposes to write: the documents folder, else home, never the folder
// the test runs in; names made safe from the title; and the list print's dialog opened with that
// proposal (when the computer has no printer, as the print dialog then offers only the file).
#include "controls/PrintFileProposal.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <functional>
#include <string>
#include <vector>

#include "controls/FileFolder.h"
#include "controls/Profile.h"
#include "controls/QRVListCtrl.h"
#include "controls/tests/PrintFileProposalTest.h"
#include "controls/tests/QtTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace printfileproposal_test {

TEST(PrintFileProposalTest, TheTitleBecomesASafeFileName) {
    const struct {
        const char* title;
        const char* name;
    } rows[] = {
        {"Race Results of Winter Cup 2026 - Open Karts - Heat 1",
         "Race Results of Winter Cup 2026 - Open Karts - Heat 1.pdf"},
        {"Heat 1/2: \"A\" <B> | C?*", "Heat 1 2 A B C.pdf"},
        {"../../etc/passwd", "etc passwd.pdf"},
        {"Tab\there\nand there", "Tab here and there.pdf"},
        {"  ...  ", "Tarvex.pdf"},
        {"", "Tarvex.pdf"},
        {"Gro\u00DFer Preis S\u00FCd", "Gro\u00DFer Preis S\u00FCd.pdf"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CPrintFileProposal::GetFileName(QString::fromUtf8(row.title)).toStdString(), row.name)
            << row.title;
    const QString longName = CPrintFileProposal::GetFileName(QString(300, QChar(0x00FC)));
    EXPECT_LE(longName.toUtf8().size(), CPrintFileProposal::kMaxNameBytes);
    EXPECT_TRUE(longName.endsWith(".pdf"));
}

TEST(PrintFileProposalTest, TheDocumentsFolderElseHome) {
    TempFolder home;
    const QString documents = QString::fromStdString((home.Path() / "Papers").string());
    const QString homePath = QString::fromStdString(home.Path().string());
    EXPECT_EQ(CPrintFileProposal::GetFolder(documents, homePath), homePath) << "not made yet";
    EXPECT_EQ(CPrintFileProposal::GetFolder(QString(), homePath), homePath);
    QDir().mkpath(documents);
    EXPECT_EQ(CPrintFileProposal::GetFolder(documents, homePath), documents);

    // As the desktop names them.
    for (bool made : {false, true}) {
        TempFolder other;
        printfiletest::ScopedDocuments scope(other.Path(), made);
        const std::filesystem::path expected = made ? other.Path() / "Papers" : other.Path();
        EXPECT_EQ(CPrintFileProposal::GetFolder().toStdString(), expected.string()) << made;
        EXPECT_EQ(CPrintFileProposal::Propose("Event Schedule of Winter Cup 2026").toStdString(),
                  (expected / "Event Schedule of Winter Cup 2026.pdf").string());
    }
}

// Every window that saves or opens a file starts in the documents folder (else home), then in
// the folder it used last while that folder is there; each window keeps its own.
TEST(PrintFileProposalTest, FileWindowsProposeTheirLastFolderElseTheDocumentsFolder) {
    TempFolder home;
    printfiletest::ScopedDocuments scope(home.Path(), true);
    const QString documents = QString::fromStdString((home.Path() / "Papers").string());
    CProfile profile((home.Path() / "Tarvex.ini").string());
    CProfile::SetProgramProfile(&profile);
    EXPECT_EQ(CFileFolder::Proposed("Export"), documents);
    EXPECT_EQ(CFileFolder::InProposed("Export", QString()), documents + "/");
    EXPECT_EQ(CFileFolder::InProposed("Export", "Heat 1.csv"), documents + "/Heat 1.csv");
    EXPECT_EQ(CFileFolder::InProposed("Export", "/tmp/Heat 1.csv"), "/tmp/Heat 1.csv")
        << "a folder of its own";

    const std::filesystem::path used = home.Path() / "Stick" / "Results 2026";
    std::filesystem::create_directories(used);
    CFileFolder::Remember("Export", QString::fromStdString((used / "Heat 1.csv").string()));
    EXPECT_EQ(CFileFolder::Proposed("Export").toStdString(), used.string());
    EXPECT_EQ(CFileFolder::Proposed("ImportCompetitor"), documents) << "another window's own";
    // A folder that went away (a memory stick taken out) gives the documents folder again.
    std::filesystem::remove_all(home.Path() / "Stick");
    EXPECT_EQ(CFileFolder::Proposed("Export"), documents);
    CProfile::SetProgramProfile(nullptr);
    EXPECT_EQ(CFileFolder::Proposed("Export"), documents) << "no profile, no memory";
    EXPECT_EQ(CFileFolder::Choose(QString(), "/fallback"), "/fallback");
}

// Runs `check` on the modal dialog once it is open (the dialog runs its own event loop).
void WhenModal(std::function<void(QWidget*)> check) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
    });
    timer->start();
}

TEST(PrintFileProposalTest, TheListPrintDialogProposesTheFileBeforeItShows) {
    controlstest::TestApplication();
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog prints on it, no file is proposed";
    TempFolder home;
    printfiletest::ScopedDocuments scope(home.Path(), true);
    std::string proposed;
    std::string named;
    WhenModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            proposed = dialog->printer()->outputFileName().toStdString();
            named = dialog->printer()->docName().toStdString();
        }
        modal->close();
    });
    bool printed = false;
    EXPECT_FALSE(CQRVListCtrl::PrintFor(nullptr, "Winter Cup 2026 - Open Karts - Heat 1 - Passings",
                                        [&](QPrinter&, bool) { printed = true; }));
    EXPECT_FALSE(printed);
    EXPECT_EQ(proposed,
              (home.Path() / "Papers" / "Winter Cup 2026 - Open Karts - Heat 1 - Passings.pdf").string());
    EXPECT_EQ(named, "Winter Cup 2026 - Open Karts - Heat 1 - Passings");
}

// A list's export (the passing list's among them) opens its save window in the documents folder
// first, then in the folder of the export before: never in the folder the program started from.
TEST(PrintFileProposalTest, TheListExportOpensInTheDocumentsThenInTheFolderLastUsed) {
    controlstest::TestApplication();
    TempFolder home;
    printfiletest::ScopedDocuments scope(home.Path(), true);
    CProfile profile((home.Path() / "Tarvex.ini").string());
    CProfile::SetProgramProfile(&profile);
    const std::filesystem::path elsewhere = home.Path() / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::vector<QString> opened;
    std::vector<std::string> written;
    const auto exportAs = [&](const QString& file) {
        WhenModal([&opened, file](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            opened.push_back(QDir::cleanPath(dialog->directory().absolutePath()));
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        return CQRVListCtrl::ExportToFileFor(nullptr, "Save Passings File", "Heat 1",
                                             [&written](const std::string& path, int) -> BOOL {
                                                 written.push_back(path);
                                                 return 1;
                                             });
    };
    ASSERT_TRUE(exportAs(QString::fromStdString((elsewhere / "heat.csv").string())));
    ASSERT_TRUE(exportAs(QStringLiteral("heat again.csv")));
    CProfile::SetProgramProfile(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QString::fromStdString((home.Path() / "Papers").string()));
    EXPECT_EQ(opened[1], QString::fromStdString(elsewhere.string()));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], (elsewhere / "heat again.csv").string());
}

}  // namespace printfileproposal_test
