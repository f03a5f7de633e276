// The points schemes on a real timing server's file service: the folder holds a.xml, b.txt,
// readme.doc and the two shipped built-in schemes; the general settings' "Edit Point Schemes"
// opens the schemes dialog, which lists them once loaded (b.txt converted into b.xml and then
// removed), and its editor is typed into from the keyboard (Enter moves on, Delete removes a
// row) and saves the scheme on the server.
//
// TARVEX_SHOTS=DIR saves the schemes dialog and the scheme editor.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "client/FileServices.h"
#include "client/tests/RMServerTestSupport.h"
#include "common/TarvexPackage.h"
#include "console/championship/PointsDialogs.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/settings/GeneralSettingsPages.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/TextCodec.h"
#include "platform/tests/CommaLocale.h"

namespace pointsserver_test {

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PointsServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_look.Initialize();
        RegisterPointsDialogs(m_factory);
    }
    void TearDown() override {
        m_timers.clear();
        clienttest::RMServerTest::TearDown();
        CPackage::SetProgramPackage(nullptr);
    }
    void Start() {
        const std::filesystem::path points = Home() / "Points";
        std::filesystem::create_directories(points);
        std::ofstream(points / "a.xml", std::ios::binary)
            << "<POINTS name=\"Sprint\" assigntype=\"0\">\r\n<POS pos=\"1\" points=\"25\"/>\r\n<POS "
               "pos=\"2\" "
               "points=\"18\"/>\r\n</POINTS>\r\n";
        std::ofstream(points / "b.txt", std::ios::binary) << "Club\r\n10\r\n8\r\n";
        std::ofstream(points / "readme.doc", std::ios::binary) << "not a scheme";
        for (const char* shipped : {"Ascending.xml", "Descending.xml"})
            std::filesystem::copy_file(std::filesystem::path(TARVEX_RESOURCES) / "Points" / shipped,
                                       points / shipped);
        ASSERT_NO_FATAL_FAILURE(StartWithClient());
    }
    // Runs `act` on the first modal window of type W that shows. Each act has a timer of its
    // own: a timer does not fire again while its own act runs (a window the act opens).
    template <class W>
    void WhenShown(std::function<void(W&)> act) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(10);
        QTimer* raw = timer.get();
        QObject::connect(raw, &QTimer::timeout, [raw, act] {
            auto* shown = dynamic_cast<W*>(QApplication::activeModalWidget());
            if (shown == nullptr)
                return;
            raw->stop();
            act(*shown);
            // A failed act leaves the window open; it must not wait for the operator.
            if (shown->isVisible())
                shown->done(QDialog::Rejected);
        });
        raw->start();
        m_timers.push_back(std::move(timer));
    }
    // Acts as the user-interface thread until `done` holds.
    void Wait(const std::function<bool()>& done, const std::string& what) {
        PumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            what);
    }
    // Waits on the windows alone (no answer of the server is involved).
    static void WaitForWindows(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(QTest::qWaitFor(done, 20000)) << what;
    }
    static std::vector<std::string> Names(CPointSchemesDialog& dialog) {
        std::vector<std::string> names;
        for (const CPointsScheme* scheme : dialog.GetRows())
            names.push_back(scheme->GetName());
        return names;
    }
    static void Shot(QWidget& window, const std::string& name) {
        QApplication::processEvents();
        consoletest::SaveShot(window, name);
        consoletest::ExpectNothingClipped(window);
    }
    QLineEdit* Editor(CPointsEditDialog& editor, int row) {
        QWidget* widget = editor.GetTable()->indexWidget(editor.GetTable()->model()->index(row, 1));
        return qobject_cast<QLineEdit*>(widget);
    }

    CTarvexPackage m_package;
    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

TEST_F(PointsServerTest, EditPointSchemesListsConvertsAndSavesTheServersSchemes) {
    // The DQ points are typed with a German operator's comma.
    CommaDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(Start());
    CLauncher launcher(nullptr, &m_factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    CGeneralPage general(nullptr);
    general.Initialize(&Client(), &m_look, &launcher);

    bool edited = false;
    WhenShown<CPointsEditDialog>([&](CPointsEditDialog& editor) {
        ASSERT_EQ(editor.GetNameEdit()->text().toStdString(), "Club");
        ASSERT_EQ(editor.GetPointsTable().GetRowCount(), 3);
        Shot(editor, "points-scheme-editor.png");
        // A click on the first row edits its points; Enter moves on to the next position.
        CQRVListCtrl* table = editor.GetTable();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        WaitForWindows([&] { return Editor(editor, 0) != nullptr; }, "the first row was not edited");
        Editor(editor, 0)->selectAll();
        QTest::keyClicks(Editor(editor, 0), "25");
        QTest::keyClick(Editor(editor, 0), Qt::Key_Return);
        WaitForWindows([&] { return Editor(editor, 1) != nullptr; }, "Enter did not move on");
        Editor(editor, 1)->selectAll();
        QTest::keyClicks(Editor(editor, 1), "12.5");
        QTest::keyClick(Editor(editor, 1), Qt::Key_Return);
        WaitForWindows([&] { return Editor(editor, 2) != nullptr; }, "Enter did not move on again");
        // Escape leaves the empty last row as it is.
        QTest::keyClick(Editor(editor, 2), Qt::Key_Escape);
        WaitForWindows([&] { return Editor(editor, 2) == nullptr; }, "Escape did not end the edit");
        EXPECT_EQ(editor.GetPointsTable().GetRowCount(), 3);
        // Delete on the first row: the others move up one position.
        table->setCurrentIndex(table->model()->index(0, 1));
        QTest::keyClick(table, Qt::Key_Delete);
        ASSERT_EQ(editor.GetPointsTable().GetRowCount(), 2);
        EXPECT_EQ(table->model()->index(0, 0).data().toString().toStdString(), "1");
        EXPECT_EQ(table->model()->index(0, 1).data().toString().toStdString(), "12.5");
        // A fixed DQ rule.
        editor.GetMethod(2)->setCurrentIndex(CPointsScheme::kFixedPoints);
        emit editor.GetMethod(2)->activated(CPointsScheme::kFixedPoints);
        EXPECT_FALSE(editor.GetFixedPoints(2)->isHidden());
        editor.GetFixedPoints(2)->setText("-2,5");
        editor.OnOK();
        edited = true;
    });
    WhenShown<CPointSchemesDialog>([&](CPointSchemesDialog& dialog) {
        Wait([&] { return dialog.GetRows().size() == 4u; }, "the schemes did not load");
        // The German desktop chooses German: the built-in schemes carry their German names.
        EXPECT_EQ(Names(dialog),
                  (std::vector<std::string>{"Club", "Sprint", "Eingebaut: aufsteigendes Schema",
                                            "Eingebaut: absteigendes Schema"}));
        EXPECT_EQ(dialog.GetList()->model()->index(1, 1).data().toString().toStdString(), "25 18");
        Wait(
            [&] {
                return std::filesystem::exists(Home() / "Points" / "b.xml") &&
                       !std::filesystem::exists(Home() / "Points" / "b.txt");
            },
            "b.txt was not converted");
        EXPECT_TRUE(std::filesystem::exists(Home() / "Points" / "readme.doc"));
        dialog.GetList()->selectionModel()->select(
            dialog.GetList()->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Shot(dialog, "point-schemes.png");
        // Deleting a built-in scheme is refused silently.
        m_prompter.yes = {true};
        dialog.GetList()->selectionModel()->select(
            dialog.GetList()->model()->index(3, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dialog.OnDeleteButton();
        EXPECT_EQ(dialog.GetRows().size(), 4u);
        dialog.GetList()->selectionModel()->select(
            dialog.GetList()->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dialog.OnEditButton();
        EXPECT_TRUE(edited);
        // Shown in the German console's form; the scheme file keeps its point (below).
        EXPECT_EQ(dialog.GetList()->model()->index(0, 1).data().toString().toStdString(), "12,5");
        dialog.OnOK();
    });
    general.GetEditSchemesButton()->click();
    ASSERT_TRUE(edited);
    Wait(
        [&] {
            return Read(Home() / "Points" / "b.xml").find("<POS pos=\"1\" points=\"12.5\"/>") !=
                   std::string::npos;
        },
        "the edited scheme was not saved");
    const std::string saved = Read(Home() / "Points" / "b.xml");
    EXPECT_EQ(saved.find("pos=\"2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<DQ method=\"1\" points=\"-2.5\"/>"), std::string::npos) << saved;
}

// A new scheme made in the editor under a German desktop (points typed with a comma, a name with
// a code page 1252 letter) is a file of the server's Points folder, read again by a list of its
// own; a scheme the server cannot store is reported, not dropped in silence.
TEST_F(PointsServerTest, ANewSchemeIsSavedOnTheServerAndAFailedSaveIsTold) {
    CommaDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(Start());
    // A folder where the file would go: the server cannot write the scheme "Broken".
    std::filesystem::create_directories(Home() / "Points" / "Broken.xml");
    CLauncher launcher(nullptr, &m_factory, &m_prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    CGeneralPage general(nullptr);
    general.Initialize(&Client(), &m_look, &launcher);

    const std::string pokal = "Pokal H\xE4lfte";
    int made = 0;
    const auto make = [&](const std::string& name, const char* first, const char* fixed) {
        WhenShown<CPointsEditDialog>([&, name, first, fixed](CPointsEditDialog& editor) {
            editor.GetNameEdit()->setText(ToQString(name));
            CQRVListCtrl* table = editor.GetTable();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(0, 1)).center());
            WaitForWindows([&] { return Editor(editor, 0) != nullptr; }, "the first row was not edited");
            QTest::keyClicks(Editor(editor, 0), QString::fromLatin1(first));
            QTest::keyClick(Editor(editor, 0), Qt::Key_Return);
            WaitForWindows([&] { return Editor(editor, 1) != nullptr; }, "Enter did not move on");
            QTest::keyClick(Editor(editor, 1), Qt::Key_Escape);
            editor.GetMethod(1)->setCurrentIndex(CPointsScheme::kFixedPoints);
            emit editor.GetMethod(1)->activated(CPointsScheme::kFixedPoints);
            editor.GetFixedPoints(1)->setText(QString::fromLatin1(fixed));
            editor.OnOK();
            ++made;
        });
    };
    WhenShown<CPointSchemesDialog>([&](CPointSchemesDialog& dialog) {
        Wait([&] { return dialog.GetRows().size() == 4u; }, "the schemes did not load");
        // Points that are no number keep the editor open, with a word naming the entry, told in
        // the German desktop's language (code page 1252 quotes).
        make(pokal, "10,5x", "0");
        dialog.OnNewButton();
        ASSERT_EQ(made, 1);
        ASSERT_EQ(m_prompter.told.size(), 1u);
        EXPECT_NE(m_prompter.told[0].find("Punkte: \x84"
                                          "10,5x\x93 kann nicht als Zahl gelesen werden"),
                  std::string::npos)
            << m_prompter.told[0];
        EXPECT_EQ(dialog.GetRows().size(), 4u);
        make(pokal, "10,5", "-1,25");
        dialog.OnNewButton();
        make("Broken", "3", "0");
        dialog.OnNewButton();
        EXPECT_EQ(dialog.GetRows().size(), 6u);
        Wait([&] { return m_prompter.told.size() == 2u; }, "the failed save was not told");
        EXPECT_EQ(m_prompter.told[1].rfind("Das Punkteschema wurde nicht gespeichert|Das Punkteschema \x84"
                                           "Broken\x93 konnte nicht auf dem Server gespeichert werden",
                                           0),
                  0u)
            << m_prompter.told[1];
        EXPECT_NE(m_prompter.told[1].find("Broken"), std::string::npos) << m_prompter.told[1];
        dialog.OnOK();
    });
    general.GetEditSchemesButton()->click();
    const std::filesystem::path file = Home() / "Points" / (pokal + ".xml");
    Wait([&] { return std::filesystem::exists(file); }, "the new scheme was not saved");
    Wait([&] { return Read(file).find("</POINTS>") != std::string::npos; }, "the new scheme is not whole");
    const std::string saved = Read(file);
    EXPECT_NE(saved.find("name=\"" + pokal + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<POS pos=\"1\" points=\"10.5\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("points=\"-1.25\""), std::string::npos) << saved;

    // A list of its own, as the dialog opened again or another console makes it, has the scheme.
    struct Loaded : CPointsSchemeListObserver {
        void OnPointsSchemeReceived() override { done = true; }
        void OnPointsSchemeNotSaved(const std::string&, const std::string&) override {}
        bool done = false;
    } loaded;
    CRMCommFileServices files(Client());
    CPointsSchemeList again;
    again.Initialize(&files, &loaded);
    again.LoadPointSchemes();
    Wait([&] { return loaded.done; }, "the schemes were not read again");
    CPointsScheme* found = again.PointsSchemeFind(pokal);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetPoints(), (std::vector<double>{10.5}));
    EXPECT_EQ(again.PointsSchemeFind("Broken"), nullptr);
}

}  // namespace pointsserver_test
