// The championship print dialog: the layout and display-mode codes, the tick list, the dialog
// offscreen (the preselected championship and its layout, the orientation kept in the profile
// after Print and Cancel alike, the ticked championships handed over in list order, nothing
// ticked printing nothing), and the dialog opened by the manager's print command, printing the
// standings into a PDF. TARVEX_SHOTS=DIR: a picture of the dialog.
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipManager.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/print/output/ChampionshipChart.h"
#include "console/print/output/tests/PdfReadBack.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "datamodel/BaseChampionship.h"

namespace printchampionshipdialog_test {

namespace fx = championship_fixture;
using Dialog = CPrintChampionshipDialog;

// The layout index numbers the dialog's radio buttons from 0, while the display mode handed to the
// chart runs from 1 to 3. Both use -1 for "no match", so a stored view code such as 3 selects no
// button.
TEST(PrintChampionshipCodes, LayoutButtonsAndDisplayModes) {
    EXPECT_EQ(Dialog::LayoutIndexOf(CChampionship::kViewEvent), 0);
    EXPECT_EQ(Dialog::LayoutIndexOf(CChampionship::kViewRun), 1);
    EXPECT_EQ(Dialog::LayoutIndexOf(CChampionship::kViewRunEvent), 2);
    EXPECT_EQ(Dialog::LayoutIndexOf(3), -1);
    EXPECT_EQ(Dialog::LayoutIndexOf(-1), -1);
    // Each row holds the three button states and the mode expected from them. The last row has two
    // states set at once: event together with both must give 3, so the combined layout wins over
    // the single one.
    const struct {
        bool event, run, both;
        int mode;
    } cases[] = {{true, false, false, 1},
                 {false, true, false, 2},
                 {false, false, true, 3},
                 {false, false, false, -1},
                 {true, false, true, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Dialog::DisplayModeOf(c.event, c.run, c.both), c.mode);
}

// A championship document named `name` with the three-round fixture, shown as `viewmode`.
std::string Doc(const std::string& id, const std::string& name, const std::string& viewmode = "viewevent") {
    std::string text = fx::Document(
        "validmethod=\"validevents\" validcount=\"2\" viewmode=\"" + viewmode + "\"", fx::ThreeRounds());
    // The lengths 7 and 10 are those of the literals id="C1" and name="Cup", so the fixture text
    // must contain exactly these. If one were missing, find would return npos and replace would
    // throw std::out_of_range.
    text.replace(text.find("id=\"C1\""), 7, "id=\"" + id + "\"");
    text.replace(text.find("name=\"Cup\""), 10, "name=\"" + name + "\"");
    return text;
}

// Holds a list of three championships and records what a dialog opened on it printed. Tests drive
// the dialog through Open and then check printed, lastResult and the stored orientation.
class PrintDialogTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        consoletest::ProgramTest::SetUp();
        m_look.Initialize();
        int id = 1;
        // The championships get the ids 1 to 3 in this order, and only Rookies (id 2) is shown by
        // run. The list sorts them its own way, with Endurance at row 0, so an index into
        // m_championships is not a row number.
        for (const char* name : {"Karts", "Rookies", "Endurance"}) {
            CModifyChampionship record;
            record.SetID(static_cast<DWORD>(id));
            record.SetText(Doc("c" + std::to_string(id), name, id == 2 ? "viewrun" : "viewevent"));
            m_championships.push_back(m_list.ModifyChampionship(record));
            ++id;
        }
    }

    // The calls add up over a test, while the other fields describe the last print only. A
    // landscape of -1 means that nothing was printed; a print sets 0 or 1.
    struct SPrinted {
        int calls = 0;
        std::vector<std::string> names;
        int mode = 0;
        int landscape = -1;
    };
    // Opens the dialog for `current`, lets `body` work it, and records what it printed.
    void Open(CChampionship* current, const std::function<void(Dialog&)>& body) {
        // Each call builds a new dialog, so an orientation found again by a second Open has come
        // through the profile.
        Dialog dialog;
        // The list's model keeps the rules of item models while it is filled and worked.
        QAbstractItemModelTester tester(dialog.GetModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        dialog.Initialize(&m_look, nullptr, &m_list);
        dialog.SetChampionship(current);
        // Stands in for the real output. The names are copied here because the chart is only
        // looked at during the call.
        dialog.SetChartPrinter([this](CChampionshipChart& chart) {
            ++printed.calls;
            printed.names.clear();
            for (int i = 0; i < chart.ChampionshipGetCount(); ++i)
                printed.names.push_back(chart.ChampionshipGetAt(i)->GetName());
            printed.mode = chart.GetTotalsMode();
            printed.landscape = chart.GetLandscape();
        });
        // Shown without exec, so body runs straight on and must itself click Print or Cancel
        // before the result is read.
        dialog.show();
        body(dialog);
        lastResult = dialog.result();
    }
    // Clicks the tick picture of list row `row`.
    static void ClickTick(Dialog& dialog, int row) {
        CQRVListCtrl* list = dialog.GetList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // The click must land on the picture and not on the text, hence 8 pixels in from the left
        // edge of the first column.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    }
    // Gives 1 for landscape, 0 for portrait and -1 while nothing has been stored.
    int Profile() const { return m_profile->GetProfileInt("championship", "landscape", -1); }

    CQRVInterface m_look;
    CChampionshipList m_list;
    std::vector<CChampionship*> m_championships;
    SPrinted printed;
    // Starts at -1, which is neither Rejected (0) nor Accepted (1).
    int lastResult = -1;
};

TEST_F(PrintDialogTest, OpensOnTheCurrentChampionshipAndPrintsTheTickedOnesInListOrder) {
    Open(m_championships[1], [&](Dialog& dialog) {
        CChampionshipCheckModel& model = *dialog.GetModel();
        ASSERT_EQ(model.rowCount(), 3);
        EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Endurance"));
        EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("2026"));
        EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Season"));
        std::vector<bool> ticks;
        for (int row = 0; row < model.rowCount(); ++row)
            ticks.push_back(model.IsChecked(row));
        // The row of the tick is searched for, because the list order differs from the order of
        // m_championships.
        const int current = static_cast<int>(std::find(ticks.begin(), ticks.end(), true) - ticks.begin());
        EXPECT_EQ(std::count(ticks.begin(), ticks.end(), true), 1);
        EXPECT_EQ(model.GetChampionship(current), m_championships[1]);
        EXPECT_TRUE(model.data(model.index(current, 0), Qt::DecorationRole).isValid());
        // The championship shows run totals; the first use prints landscape.
        EXPECT_TRUE(dialog.GetLayoutButton(1)->isChecked());
        EXPECT_TRUE(dialog.GetLandscapeButton()->isChecked());
        ClickTick(dialog, 0);
        EXPECT_TRUE(model.IsChecked(0));
        dialog.GetPortraitButton()->click();
        consoletest::ExpectNothingClipped(dialog);
        dialog.GetPrintButton()->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(lastResult, QDialog::Accepted);
    EXPECT_EQ(printed.calls, 1);
    // Endurance is listed first (the list's order), then the current one.
    EXPECT_EQ(printed.names, (std::vector<std::string>{"Endurance", "Rookies"}));
    // Rookies is shown by run, which checks layout button 1, and that button alone gives display
    // mode 2.
    EXPECT_EQ(printed.mode, 2);
    EXPECT_EQ(printed.landscape, 0);
    EXPECT_EQ(Profile(), 0);
}

TEST_F(PrintDialogTest, TheOrientationIsKeptAfterCancelAndNothingTickedPrintsNothing) {
    Open(m_championships[0], [&](Dialog& dialog) {
        EXPECT_TRUE(dialog.GetLayoutButton(0)->isChecked());
        dialog.GetPortraitButton()->click();
        dialog.GetCancelButton()->click();
    });
    EXPECT_EQ(lastResult, QDialog::Rejected);
    // Cancel has stored the portrait choice as well, so the next dialog opens with it.
    EXPECT_EQ(Profile(), 0);
    Open(m_championships[0], [&](Dialog& dialog) {
        EXPECT_TRUE(dialog.GetPortraitButton()->isChecked());
        dialog.GetLandscapeButton()->click();
        // The space bar turns the current row's tick: off for every row.
        CQRVListCtrl* list = dialog.GetList();
        for (int row = 0; row < 3; ++row) {
            // Space toggles, so only ticked rows are touched; pressing it on an unticked row would
            // tick it.
            if (dialog.GetModel()->IsChecked(row)) {
                list->setCurrentIndex(list->model()->index(row, 0));
                QTest::keyClick(list, Qt::Key_Space);
            }
        }
        EXPECT_TRUE(dialog.GetModel()->Checked().empty());
        dialog.GetPrintButton()->click();
    });
    // Print with no ticks still closes the dialog as accepted and stores the orientation, but the
    // chart printer is not called.
    EXPECT_EQ(lastResult, QDialog::Accepted);
    EXPECT_EQ(printed.calls, 0);
    EXPECT_EQ(Profile(), 1);
}

// Runs `body` on the print dialog once it is the modal window, within a deadline.
void WhenShown(const std::function<void(Dialog&)>& body) {
    // Both objects live on the heap because this function returns before the timer fires. The
    // handler holds a copy of body and disposes of both objects, whether the dialog came or the 10
    // seconds ran out.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, body] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && clock->elapsed() < 10000)
            return;
        // Stopped before body runs, so that events processed inside body cannot fire the handler
        // again with the clock already deleted.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog != nullptr)
            body(*dialog);
    });
    timer->start(10);
}

TEST_F(PrintDialogTest, TheManagersPrintCommandOpensTheDialogThatPrintsTheStandings) {
    struct View : CChampionshipManagerView {
        void OnControlsChanged() override {}
        void OnPageChanged(const std::string&) override {}
    } view;
    CDialogFactory factory;
    RegisterChampionshipDialogs(factory);
    consoletest::ScriptedPrompter prompter;
    consoletest::ScriptedFileChooser chooser;
    CLaunchRequest request;
    // Only the look is supplied, with no client, so the championship is fed to the manager's list
    // by a notification below.
    request.services.look = &m_look;
    CChampionshipManager manager;
    manager.Initialize(request, &view, &factory, &prompter, &chooser);
    CModifyChampionship record;
    record.SetID(1);
    record.SetText(Doc("c1", "Karts", "viewrunevent"));
    manager.GetList().OnNotify(ENotifyKind::Add, &record);
    manager.SelectChampionshipByNumber(1);
    ASSERT_NE(manager.GetSelectedChampionship(), nullptr);

    QTemporaryDir folder;
    const std::string file = folder.filePath("standings.pdf").toStdString();
    CPdfDestination destination(file);
    bool shown = false;
    // Must be armed before the command, which returns only after the dialog has closed. The
    // captured locals, the destination among them, have to outlive that call.
    WhenShown([&](Dialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.GetModel()->Checked().size(), 1u);
        EXPECT_TRUE(dialog.GetLayoutButton(2)->isChecked());
        // Has to be set before Print is clicked, so that the chart goes into the PDF file.
        dialog.SetDestination(&destination);
        consoletest::SaveShot(dialog, "print_championship.png");
        dialog.GetPrintButton()->click();
    });
    EXPECT_TRUE(manager.OnCommand(CChampionshipManager::kCommandPrint));
    ASSERT_TRUE(shown);
    // Fatal on a mismatch, because at(0) below would throw for a file without pages.
    ASSERT_EQ(pdfreadback::Pages(file), 1);
    const std::string text = pdfreadback::PageTexts(file).at(0);
    EXPECT_NE(text.find("Championship Standings of Karts"), std::string::npos);
    EXPECT_EQ(pdfreadback::WordsOfLineWith(text, "Bo Dahl").size(), 8u + 7u)
        << "each round's results and total";
    // The orientation was not touched here, so Print stored the landscape default.
    EXPECT_EQ(Profile(), 1);
}

}  // namespace printchampionshipdialog_test
