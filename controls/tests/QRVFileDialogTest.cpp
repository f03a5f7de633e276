// The file dialog's filters and result, and the folder browser offscreen: caption, the default
// instruction, the trimmed start folder, a root it cannot leave, and CheckFolder deciding OK.
#include "controls/QRVFileDialogEx.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QTimer>
#include <QtGui/QFileSystemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <functional>

#include "controls/tests/QtTestSupport.h"
#include "platform/tests/TempFolder.h"

namespace qrvfile_dialog_test {

// Runs `check` on the modal dialog once it is open (the dialog runs its own event loop).
void WhenModal(std::function<void(QWidget*)> check) {
    // Allocated without a parent because it must outlive this call: the caller opens the dialog
    // afterwards and blocks in it. The lambda holds a copy of `check` for the same reason. The
    // check has to close the dialog, or the caller's blocking call does not return.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog may not be open at the first tick; the timer then simply tries again 10 ms
        // later.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the check runs, because a check that processes events could otherwise be
        // entered again by the next tick.
        timer->stop();
        // Deleted later and not at once, since this code runs inside the timer's own signal and
        // its captures live in that connection.
        timer->deleteLater();
        check(modal);
    });
    timer->start();
}

TEST(FileDialogTest, FiltersAndStartFolders) {
    // Names and patterns alternate between the bars, and a double bar ends the list. Semicolons
    // become spaces, and "*.*" becomes "*", which in Qt also matches names without a dot.
    EXPECT_EQ(CQRVFileDialogEx::ConvertFilter(QStringLiteral("Text files|*.txt;*.csv|All files|*.*||")),
              QStringList({QStringLiteral("Text files (*.txt *.csv)"), QStringLiteral("All files (*)")}));
    // Patterns already written in the name are kept, and the real ones are added after them.
    EXPECT_EQ(CQRVFileDialogEx::ConvertFilter(QStringLiteral("HTML (*.htm)|*.htm")),
              QStringList({QStringLiteral("HTML (*.htm) (*.htm)")}));
    EXPECT_TRUE(CQRVFileDialogEx::ConvertFilter(QString()).isEmpty());

    struct Row {
        const char* given;
        const char* trimmed;
    };
    for (const Row& row : {Row{"/data/backups/", "/data/backups"}, Row{"C:\\Data\\ \t", "C:\\Data"},
                           Row{"/data//", "/data/"}, Row{"/data", "/data"}, Row{"", ""}})
        EXPECT_EQ(CQRVDirDialog::TrimStartFolder(QString::fromLatin1(row.given)),
                  QString::fromLatin1(row.trimmed))
            << row.given;
}

TEST(FileDialogTest, SaveDialogReturnsTheChosenFile) {
    controlstest::TestApplication();
    TempFolder folder;
    const QString base = QString::fromStdString(folder.Path().string());
    {
        // The name is given without an extension, so the default "csv" has to be appended to give
        // results.csv. The test creates no such file, so there is nothing to confirm overwriting.
        CQRVFileDialogEx dialog(false, QStringLiteral("csv"), base + QStringLiteral("/results"),
                                CQRVFileDialogEx::kOverwritePrompt,
                                QStringLiteral("CSV files|*.csv|All files|*.*||"));
        // Needed so that the dialog is a Qt widget that WhenModal can find; a system dialog would
        // not appear as the active modal widget.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(dialog.nameFilters().first(), QStringLiteral("CSV files (*.csv)"));
        // Set up before DoModal, which blocks until the dialog closes. The cast to QDialog is
        // needed because accept is protected in QFileDialog but public in its base.
        WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
        EXPECT_EQ(dialog.DoModal(), CQRVFileDialogEx::kOk);
        EXPECT_EQ(dialog.GetPathName(), base + QStringLiteral("/results.csv"));
        EXPECT_EQ(dialog.GetFileName(), QStringLiteral("results.csv"));
        // The extension comes without its dot, and the title is the file name without the
        // extension.
        EXPECT_EQ(dialog.GetFileExt(), QStringLiteral("csv"));
        EXPECT_EQ(dialog.GetFileTitle(), QStringLiteral("results"));
    }
    CQRVFileDialogEx dialog(true, QString(), QString(), CQRVFileDialogEx::kFileMustExist);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Opening with kFileMustExist limits the choice to one existing file.
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialog.DoModal(), CQRVFileDialogEx::kCancel);
    EXPECT_TRUE(dialog.GetPathName().isEmpty());
}

// Refuses folders named "locked" and says why.
class BackupFolderDialog : public CQRVDirDialog {
public:
    // The result decides whether OK is enabled, and the text is set on both paths so that no
    // message from the previous folder stays. The comparison uses the last part of the path, which
    // QFileInfo reports as empty if the path ends with a slash.
    bool CheckFolder(const QString& path, QString& statusText) override {
        if (QFileInfo(path).fileName() == QStringLiteral("locked")) {
            statusText = QStringLiteral("Backups cannot go there");
            return false;
        }
        statusText = QStringLiteral("Free");
        return true;
    }
};

TEST(FolderDialogTest, BrowsesBelowTheRootAndAsksCheckFolder) {
    controlstest::TestApplication();
    TempFolder folder;
    const QString root = QString::fromStdString(folder.Path().string());
    for (const char* name : {"events", "locked", "events/2024"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));

    BackupFolderDialog dialog;
    dialog.m_caption = QStringLiteral("Backup folder");
    dialog.m_rootFolder = root;
    // The slash and the blank at the end must be trimmed before the folder is looked up; the tree
    // is expected to start on "events".
    dialog.m_startFolder = root + QStringLiteral("/events/ ");
    dialog.m_statusText = true;
    // Shows that the expectations inside the callback really ran; they would be skipped silently
    // if no dialog opened.
    bool checked = false;
    WhenModal([&](QWidget* modal) {
        checked = true;
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Backup folder"));
        // No instruction was set, so the default text appears.
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("instruction"))->text(), QStringLiteral("Open"));
        auto* tree = modal->findChild<QTreeView*>(QStringLiteral("tree"));
        // The tree shows a proxy over the file system model, so an index must be mapped to the
        // source before its path is read, and a path's index mapped back before it is selected.
        auto* proxy = static_cast<QSortFilterProxyModel*>(tree->model());
        auto* model = static_cast<QFileSystemModel*>(proxy->sourceModel());
        auto path = [&](const QModelIndex& index) { return model->filePath(proxy->mapToSource(index)); };
        auto select = [&](const QString& at) {
            tree->setCurrentIndex(proxy->mapFromSource(model->index(at)));
        };
        auto* status = modal->findChild<QLabel*>(QStringLiteral("status"));
        QPushButton* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_EQ(path(tree->currentIndex()), root + QStringLiteral("/events"));
        // The root is the only item at the top: nothing beside or above it shows.
        ASSERT_EQ(proxy->rowCount(tree->rootIndex()), 1);
        EXPECT_EQ(path(proxy->index(0, 0, tree->rootIndex())), root);
        // The start folder has already been through CheckFolder when the dialog opens, before
        // anything is selected by hand.
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(status->text(), QStringLiteral("Free"));

        select(root + QStringLiteral("/locked"));
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(status->text(), QStringLiteral("Backups cannot go there"));
        select(root + QStringLiteral("/events/2024"));
        EXPECT_TRUE(ok->isEnabled());
        // Clicking OK is what ends DoBrowse, and a button ignores clicks while disabled, so a
        // folder that CheckFolder accepts must be selected first.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.DoBrowse(nullptr));
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog.m_folder, root + QStringLiteral("/events/2024"));

    // A custom instruction, and cancelling.
    CQRVDirDialog plain;
    plain.m_instruction = QStringLiteral("Choose the folder for exports");
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("instruction"))->text(),
                  QStringLiteral("Choose the folder for exports"));
        // The status label exists even when m_statusText is left unset, but it is hidden.
        // isVisibleTo asks for the label's own state relative to the dialog.
        EXPECT_FALSE(modal->findChild<QLabel*>(QStringLiteral("status"))->isVisibleTo(modal));
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(plain.DoBrowse(nullptr));
    EXPECT_TRUE(plain.m_folder.isEmpty());

    // A root that is not there opens nothing.
    CQRVDirDialog missing;
    // No WhenModal is set up here because DoBrowse must return false without opening a dialog that
    // would need closing.
    missing.m_rootFolder = root + QStringLiteral("/not-there");
    EXPECT_FALSE(missing.DoBrowse(nullptr));
}

}  // namespace qrvfile_dialog_test
