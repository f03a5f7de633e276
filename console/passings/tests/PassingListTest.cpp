// The passing list as a window (offscreen) over a client fed as the result manager sends it:
// following new passings only while the end is in sight, selecting a passing, the separator
// lines of a race, a flag row's name shown whole over the cells it leaves empty, dragging a flag
// row or a manual passing (what is sent, what is refused, the scrolling), and the export and
// print-out read back as files (python's csv and html.parser, pdftotext).
#include <QtCore/QDate>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QBackingStore>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QScrollBar>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>

#include "common/ProgramContext.h"
#include "console/areas/ConsoleAreas.h"
#include "console/passings/PassingCells.h"
#include "console/passings/PassingCounterDialog.h"
#include "console/passings/PassingListCtrl.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/ListLayout.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseRun.h"

namespace passinglist_test {

using namespace passingstest;

// A race of `laps` leader laps: the green flag, then Smith and Jones each lap, a manual passing
// between them every fifth lap.
std::vector<Lap> Laps(int laps) {
    std::vector<Lap> rows = {{.id = 1, .time = kTen, .flags = Flag(1, 0)}};
    DWORD id = 2;
    for (int lap = 1; lap <= laps; ++lap) {
        const QRVTIME start = kTen + lap * 60 * kSecond;
        const WORD lead = static_cast<WORD>(lap);
        rows.push_back({.id = id++,
                        .time = start,
                        .competitor = kSmith,
                        .lap = lead,
                        .leadLap = lead,
                        .lapTime = 60 * kSecond,
                        .hits = static_cast<WORD>(lap == 2 ? 12 : 40)});
        if (lap % 5 == 0)
            rows.push_back({.id = id++, .time = start + kSecond, .flags = Under(1, 0, 3), .leadLap = lead});
        rows.push_back({.id = id++,
                        .time = start + 2 * kSecond,
                        .competitor = kJones,
                        .lap = lead,
                        .leadLap = lead,
                        .lapTime = 61 * kSecond});
    }
    return rows;
}

// The rows of Laps(laps).
size_t LapCount(int laps) {
    return Laps(laps).size();
}

// The output of the export reader.
std::string ReadBack(const char* kind, const std::string& path) {
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral(READ_EXPORT), QString::fromLatin1(kind), QString::fromStdString(path)});
    EXPECT_TRUE(reader.waitForFinished(30000));
    return reader.readAllStandardOutput().toStdString();
}

class PassingListTest : public ClientFixture {
protected:
    // The list printed to a PDF file named `name`, read back as laid-out text.
    std::string PrintedText(const std::string& name) {
        const std::string pdf = (m_files.Path() / (name + ".pdf")).string();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        list.PrintTo(printer, list.GetTitle(), m_look, false);
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / ("passing_list_" + name + ".pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
        if (!text.waitForFinished(30000)) {
            ADD_FAILURE() << "pdftotext did not finish";
            return {};
        }
        return text.readAllStandardOutput().toStdString();
    }
    // The list printed on A4 to the PDF file `file`, kept as `shot` beside the screenshots; its path.
    std::string PrintedOnA4(const std::string& file, const std::string& shot) {
        const std::string pdf = (m_files.Path() / file).string();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(QString::fromStdString(pdf));
        list.PrintTo(printer, list.GetTitle(), m_look, false);
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / shot,
                                       std::filesystem::copy_options::overwrite_existing);
        return pdf;
    }
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        list.Initialize(&m_look, &client, nullptr);
        list.resize(900, 260);
        list.show();
        list.Connect(Run());
    }
    int TopRow() { return list.indexAt(QPoint(1, 1)).row(); }
    // Runs `check` in English, then in the shipped German, with the run connected anew in each;
    // English again afterwards.
    void InEachLanguage(const std::function<void(bool german)>& check) {
        const DWORD english = m_package.GetCurrentLanguageId();
        m_package.LoadLanguages();
        for (const bool german : {false, true}) {
            SCOPED_TRACE(german ? "German" : "English");
            if (german && m_package.SwitchLanguage(7) != 1) {
                ADD_FAILURE() << "the shipped German is not beside the program";
                break;
            }
            list.Disconnect();
            list.Connect(Run());
            check(german);
        }
        m_package.SwitchLanguage(english);
    }
    // The list has done what the new rows asked of it (laid out, followed or not).
    void Settle() {
        QDeadlineTimer deadline(10000);
        while (list.IsFollowPending() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        ASSERT_FALSE(list.IsFollowPending());
        QCoreApplication::processEvents();
    }
    bool LastRowVisible() { return RowVisible(list.GetItemCount() - 1); }
    bool RowVisible(int row) {
        const QRect box = list.visualRect(list.model()->index(row, 0));
        return box.isValid() && box.top() >= 0 && box.bottom() <= list.viewport()->height();
    }

    CQRVInterface m_look;
    CPassingListCtrl list;
    TempFolder m_files;
};

TEST_F(PassingListTest, FollowsNewPassingsOnlyWhileTheEndIsInSight) {
    consoletest::SaveShot(list, "passing-list-empty.png");
    LoadRows(Laps(20));
    ASSERT_EQ(list.GetItemCount(), 45);
    Settle();
    EXPECT_TRUE(LastRowVisible()) << "a load shows the end";
    AddRow({.id = 100, .time = kTen + 30 * 60 * kSecond, .competitor = kSmith, .lap = 21, .leadLap = 21});
    Settle();
    EXPECT_TRUE(LastRowVisible()) << "the end was in sight: followed";

    // Scrolled up: a new passing leaves the list where it is.
    list.scrollToTop();
    AddRow({.id = 101, .time = kTen + 31 * 60 * kSecond, .competitor = kJones, .lap = 21, .leadLap = 21});
    Settle();
    EXPECT_EQ(TopRow(), 0);
    EXPECT_FALSE(LastRowVisible());

    // Separator lines where the leader lap changes (a race).
    list.scrollToTop();
    list.grab();
    EXPECT_EQ(list.GetPaintedSeparators().front(), 1) << "between the flag row and the first lap";
    consoletest::SaveShot(list, "passing-list-race.png");

    // SelectPassing: found and shown; unknown: nothing selected.
    list.SelectPassing(100);
    ASSERT_EQ(list.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.selectionModel()->selectedRows().front().row(), 45);
    EXPECT_TRUE(RowVisible(45));
    list.SelectPassing(9999);
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

// As after a restart: the run's passings load while the window has yet to get its size, then the
// window changes its size (the splitters take their saved places) and passings keep coming, some
// of them within one pass of the event loop.
TEST_F(PassingListTest, ALoadShowsTheEndWhateverTheSizeAndFollowsNewPassings) {
    list.resize(900, 90);
    LoadRows(Laps(150));
    Settle();
    ASSERT_TRUE(LastRowVisible());
    for (int height : {400, 130, 260, 111}) {
        SCOPED_TRACE(height);
        list.resize(900, height);
        QCoreApplication::processEvents();
        EXPECT_TRUE(LastRowVisible()) << "the end stays in sight";
    }
    // Bursts inside a running event loop, as the console gets them: each burst is laid out in
    // one go once a frame has passed.
    DWORD id = 1000;
    const QRVTIME start = kTen + 200 * 60 * kSecond;
    for (int burst = 1; burst <= 3; ++burst) {
        SCOPED_TRACE(burst);
        QEventLoop loop;
        bool fed = false;
        bool waited = false;
        QTimer::singleShot(0, &loop, [&] {
            for (int i = 0; i < burst * 7; ++i, ++id)
                AddRow({.id = id,
                        .time = start + id * kSecond,
                        .competitor = kSmith,
                        .lap = 151,
                        .leadLap = 151});
            waited = list.IsFollowPending();
            fed = true;
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (fed && !list.IsFollowPending())
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(waited) << "the burst waited for its frame";
        EXPECT_EQ(list.GetItemCount(), static_cast<int>(LapCount(150) + id - 1000));
        EXPECT_TRUE(LastRowVisible()) << "new passings followed";
    }
    // Scrolled away, a change of size does not bring the end back.
    list.scrollToTop();
    list.resize(900, 200);
    AddRow({.id = id, .time = start + id * kSecond, .competitor = kJones, .lap = 151, .leadLap = 151});
    Settle();
    EXPECT_EQ(TopRow(), 0);
    EXPECT_FALSE(list.IsFollowingEnd());
}

// New passings and scrolls paint only the rows that came into sight, the rest moved as it was: the
// window's picture is then what a paint of the whole list shows, separator lines included.
TEST(PassingListFlushTest, NewPassingsWaitForAFrameOrTheLayoutsShareButNeverLong) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::chrono::nanoseconds layout, since;
        milliseconds wait;
    };
    const Case cases[] = {
        {"a quick layout: a frame", microseconds(10), microseconds(0), milliseconds(16)},
        {"part of the frame gone", microseconds(10), microseconds(10000), milliseconds(6)},
        {"the frame gone: now", microseconds(10), microseconds(20000), milliseconds(0)},
        {"a layout of 2 ms: fifty times that", microseconds(2000), microseconds(0), milliseconds(100)},
        {"a layout of 100 ms: a quarter second, not five", microseconds(100000), microseconds(0),
         milliseconds(250)},
        {"no layout yet", microseconds(0), std::chrono::nanoseconds::max(), milliseconds(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPassingListCtrl::FlushWait(c.layout, c.since), c.wait);
    }
}

TEST_F(PassingListTest, PiecemealPaintsShowWhatAWholePaintShows) {
    LoadRows(Laps(30));
    Settle();
    const auto painted = [&] {
        QCoreApplication::sendPostedEvents(&list, QEvent::UpdateRequest);
        const auto* store = dynamic_cast<QImage*>(list.backingStore()->paintDevice());
        if (store == nullptr)
            return QImage();
        const QRect place(list.viewport()->mapTo(&list, QPoint(0, 0)), list.viewport()->size());
        return store->copy(place).convertToFormat(QImage::Format_RGB32);
    };
    const auto whole = [&] {
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_FALSE(painted().isNull()) << "the offscreen window paints into an image";
    DWORD id = 500;
    WORD lap = 31;
    const auto next = [&] {
        AddRow({.id = id, .time = kTen + id * kSecond, .competitor = kSmith, .lap = lap, .leadLap = lap});
        ++id;
        ++lap;
    };
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"a new passing followed", next},
        {"another, of the next leader lap", next},
        {"a row up", [&] { list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"three rows up",
         [&] {
             for (int i = 0; i < 3; ++i)
                 list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
         }},
        {"a row down",
         [&] { list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"to the end and a passing",
         [&] {
             list.scrollToBottom();
             next();
         }},
    };
    for (const auto& row : steps) {
        SCOPED_TRACE(row.name);
        row.step();
        Settle();
        EXPECT_TRUE(painted() == whole());
    }
}

TEST_F(PassingListTest, FilteredListShowsTheChosenCompetitorAndTheFlags) {
    LoadRows(Laps(6));
    list.SetCompetitorFilter({kJones});
    EXPECT_FALSE(list.ShowAllPassings());
    EXPECT_EQ(list.PassingGetCount(), 7) << "the green flag and Jones's six laps";
    EXPECT_FALSE(list.OnStartDrag(0)) << "nothing is dragged while filtered";
    consoletest::SaveShot(list, "passing-list-filtered.png");
    list.ResetFilter();
    EXPECT_EQ(list.PassingGetCount(), 14);
}

TEST_F(PassingListTest, DraggingMovesAFlagRowOrAManualPassingByOneMillisecond) {
    LoadRows(Laps(6));
    TakeSent();
    // Rows: 0 flag 10:00:00, 1 Smith 10:01:00, 2 Jones 10:01:02, ..., 10 manual 10:05:01.
    ASSERT_EQ(list.PassingGetAt(10)->GetRowKind(), 3);
    EXPECT_FALSE(list.OnStartDrag(1)) << "a transponder passing";

    // The green flag dragged down onto Jones's first lap.
    ASSERT_TRUE(list.OnStartDrag(0));
    EXPECT_TRUE(list.IsDragScrolling());
    list.OnCreateDragImage();
    EXPECT_FALSE(list.GetDragImage().isNull());
    ASSERT_TRUE(list.DropOnRow(2));
    EXPECT_EQ(SentModifications(), (std::vector<std::pair<DWORD, QRVTIME>>{{1, kTen + 62 * kSecond + kMs}}));

    // The manual passing dragged up onto Smith's second lap, then onto itself.
    ASSERT_TRUE(list.OnStartDrag(10));
    ASSERT_TRUE(list.DropOnRow(3));
    EXPECT_EQ(SentModifications(),
              (std::vector<std::pair<DWORD, QRVTIME>>{{11, kTen + 120 * kSecond - kMs}}));
    ASSERT_TRUE(list.OnStartDrag(10));
    ASSERT_TRUE(list.DropOnRow(10));
    EXPECT_EQ(SentModifications(),
              (std::vector<std::pair<DWORD, QRVTIME>>{{11, kTen + 301 * kSecond - kMs}}));
    EXPECT_EQ(list.selectionModel()->selectedRows().front().row(), 10);

    // Held above the rows the list scrolls up a line, below them down.
    LoadRows(Laps(40));
    list.scrollToBottom();
    const int bottom = list.verticalScrollBar()->value();
    list.OnDragScroll(-4);
    EXPECT_EQ(list.verticalScrollBar()->value(), bottom - list.verticalScrollBar()->singleStep());
    list.OnDragScroll(list.viewport()->height() + 4);
    EXPECT_EQ(list.verticalScrollBar()->value(), bottom);
    list.OnDragScroll(list.viewport()->height() / 2);
    EXPECT_EQ(list.verticalScrollBar()->value(), bottom) << "over a row: no scrolling";
}

TEST_F(PassingListTest, ExportAndPrintCarryTheTitleAndTheCells) {
    LoadRows(Laps(2));
    // The event, the group and the run: the print-out and the file name the meeting.
    EXPECT_EQ(list.GetTitle(), "Cup - Group - Race - Passings");
    const std::string csv = (m_files.Path() / "passings").string();
    ASSERT_TRUE(list.ExportChosen("Save Passings File", csv, 1));
    const std::string rows = ReadBack("csv", csv + ".csv");
    // In the list's order: the time of day beside the lap time, as the list opens.
    EXPECT_EQ(rows.substr(0, rows.find('\n')),
              "# | No | Name | Laps | Lap Time | Time of Day | Lead | Speed | Elapsed Time | Hits | "
              "Strength | Noise | Photo Time | Car/Bike Tx")
        << rows;
    EXPECT_NE(
        rows.find("2 | 7 | Smith | 1 | 1:00.000 | 10:01:00.000 | 1 |  | 1:00.000 | 40 | 100 | 5 | -.--- | 0"),
        std::string::npos)
        << rows;
    EXPECT_NE(rows.find("1 |  | Green Flag |  |  | 10:00:00.000 |  |  | 0.000"), std::string::npos) << rows;
    ASSERT_TRUE(list.ExportChosen("Save Passings File", csv, 2));
    EXPECT_EQ(ReadBack("txt", csv + ".txt"), rows) << "the text file holds the same cells";
    ASSERT_TRUE(list.ExportChosen("Save Passings File", csv, 3));
    const std::string html = ReadBack("html", csv + ".html");
    EXPECT_NE(html.find("Smith | 1 | 1:00.000 | 10:01:00.000 | 1"), std::string::npos) << html;

    const std::string printed = PrintedText("passings");
    EXPECT_NE(printed.find("Cup - Group - Race - Passings"), std::string::npos) << printed;
    EXPECT_NE(printed.find("10:01:02.000"), std::string::npos) << printed;
}

// A print-out of three sheets: every sheet starts with the captions, whole, and ends with its
// page number, every word stays on the sheet, a name too long for its column ends in an
// ellipsis, and the PDF's title is the list's.
TEST_F(PassingListTest, EverySheetOfThePrintOutHasItsCaptionsAndPageNumberInsideTheSheet) {
    constexpr DWORD kLong = 11;
    const std::string name = "Maximilian-Alexander von Hohenzollern-Sigmaringen";
    FromServer(
        DataMessage::kCompetitorsAdd,
        Concat({Le32(kRunID), clienttest::CompetitorList(
                                  {{.id = kLong, .registration = "L-9", .lastName = name, .number = "9"}})}));
    std::vector<Lap> rows = Laps(70);
    rows.push_back({.id = 1000,
                    .time = kTen + 71 * 60 * kSecond,
                    .competitor = kLong,
                    .lap = 1,
                    .leadLap = 71,
                    .lapTime = 60 * kSecond});
    LoadRows(rows);
    const std::string pdf = PrintedOnA4("sheets.pdf", "passing_list_print.pdf");

    EXPECT_EQ(pdfpages::Title(QString::fromStdString(pdf)), "Cup - Group - Race - Passings");
    const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(QString::fromStdString(pdf));
    ASSERT_EQ(3U, sheets.size());
    const std::vector<std::string> texts = pdfpages::PageTexts(QString::fromStdString(pdf));
    ASSERT_EQ(3U, texts.size());
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        SCOPED_TRACE("sheet " + std::to_string(index + 1));
        const pdfpages::SPageWords& sheet = sheets[index];
        const std::string number = std::to_string(index + 1) + "/3";
        double lowest = 0;
        const pdfpages::SWord* page = nullptr;
        const pdfpages::SWord* caption = nullptr;
        for (const pdfpages::SWord& word : sheet.words) {
            EXPECT_TRUE(word.xMin >= 0 && word.xMax <= sheet.width && word.yMin >= 0 &&
                        word.yMax <= sheet.height)
                << "\"" << word.text << "\" at " << word.xMin << " to " << word.xMax;
            lowest = std::max(lowest, word.yMax);
            if (word.text == number)
                page = &word;
            if (word.text == "#" && caption == nullptr)
                caption = &word;
        }
        ASSERT_NE(nullptr, page);
        EXPECT_GE(page->yMax, lowest - 1) << "the page number is the lowest line";
        ASSERT_NE(nullptr, caption) << "the captions head every sheet";
        EXPECT_LT(caption->yMax, sheet.height / 8);
        // Every caption is printed whole, on one line or broken onto a second between its words:
        // the captions' band (from "#" down to the first row) holds every word of every caption
        // and no "…".
        double firstRow = sheet.height;
        for (const pdfpages::SWord& word : sheet.words)
            if (word.text == "Smith" || word.text == "Jones" || word.text == "Green")
                firstRow = std::min(firstRow, word.yMin);
        std::vector<std::string> band;
        for (const pdfpages::SWord& word : sheet.words)
            if (word.yMin >= caption->yMin - 1 && word.yMin < firstRow - 1)
                band.push_back(word.text);
        const auto inBand = [&](const std::string& word) {
            return std::find(band.begin(), band.end(), word) != band.end();
        };
        for (const std::string& word : band)
            EXPECT_EQ(std::string::npos, word.find("\u2026")) << word;
        for (const std::string heading :
             {"#", "No", "Name", "Laps", "Lap Time", "Time of Day", "Lead", "Speed", "Elapsed Time", "Hits",
              "Strength", "Noise", "Photo Time", "Car/Bike Tx"}) {
            std::istringstream words(heading);
            for (std::string word; words >> word;) {
                const std::size_t slash = word.find('/');
                EXPECT_TRUE(inBand(word) ||
                            (slash != std::string::npos && inBand(word.substr(0, slash + 1)) &&
                             inBand(word.substr(slash + 1))))
                    << word << " of " << heading;
            }
        }
        // The names of an ordinary field are printed whole.
        const std::string& text = texts[index];
        for (const char* name : {"Green Flag", "Smith", "Jones"})
            if (index == 0 || std::string(name) != "Green Flag") {
                EXPECT_NE(std::string::npos, text.find(std::string(" ") + name + " ")) << name << "\n"
                                                                                       << text;
            }
    }
    // The long name, whole or cut at a letter with an ellipsis, never cut through a letter.
    const std::string last = texts.back();
    const std::size_t at = last.find(" Max");
    ASSERT_NE(std::string::npos, at) << last;
    const std::string line = last.substr(at, last.find('\n', at) - at);
    EXPECT_TRUE(line.find(name) != std::string::npos || line.find("\u2026") != std::string::npos) << line;
}

// Names are code page 1252, as the server keeps them: an accented name and run name show in the
// list, the export and the print-out as themselves.
// The operator's own column order outlives the console; the default order is only a start.
// A flag row leaves its number, laps and lap time empty: the flag's name runs on over them and
// shows whole at the columns' first widths, in English and in the shipped German; the captions,
// laid out in English, show whole in German once a run is connected.
TEST_F(PassingListTest, AFlagRowsNameRunsOnOverTheCellsItLeavesEmpty) {
    InEachLanguage([&](bool german) {
        for (int column = 0; column < CPassingCells::kColumnCount; ++column) {
            const QString caption = list.model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(list.GetHeaderCtrl()->sectionSize(column),
                      list.fontMetrics().horizontalAdvance(caption) +
                          2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin))
                << caption.toStdString() << " is cut";
        }
        LoadRows({{.id = 1, .time = kTen, .flags = Flag(0, 0)},
                  {.id = 2, .time = kTen + 60 * kSecond, .flags = Flag(1, 0)},
                  {.id = 3, .time = kTen + 61 * kSecond, .flags = Flag(3, 0)},
                  {.id = 4, .time = kTen + 62 * kSecond, .flags = Flag(4, 3)},
                  {.id = 5,
                   .time = kTen + 63 * kSecond,
                   .competitor = kSmith,
                   .lap = 1,
                   .leadLap = 1,
                   .lapTime = 60 * kSecond}});
        Settle();
        ASSERT_EQ(list.GetItemCount(), 5);
        // The extra flag stops the run: its row says so in German too (the product's English
        // calls it so through its substitution, which this test's plain package does not make).
        EXPECT_EQ(list.model()->index(3, CPassingCells::kName).data().toString().toStdString(),
                  german ? "Lauf gestoppt" : CProgramContext::Translate("lgLabel_Extra_Flag"));
        const long long cut = list.GetCellDrawer()->GetCutTexts();
        const long long drawn = list.GetCellDrawer()->GetDrawnCells();
        list.viewport()->repaint();
        EXPECT_GT(list.GetCellDrawer()->GetDrawnCells(), drawn);
        EXPECT_EQ(list.GetCellDrawer()->GetCutTexts(), cut) << "a name ended in an ellipsis";
        // A paint of the laps cell alone keeps the name that runs over it.
        const auto painted = [&] {
            QCoreApplication::sendPostedEvents(&list, QEvent::UpdateRequest);
            const auto* store = dynamic_cast<QImage*>(list.backingStore()->paintDevice());
            const QRect place(list.viewport()->mapTo(&list, QPoint(0, 0)), list.viewport()->size());
            return store != nullptr ? store->copy(place).convertToFormat(QImage::Format_RGB32) : QImage();
        };
        const QImage whole = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        list.viewport()->update(list.visualRect(list.model()->index(3, CPassingCells::kLaps)));
        EXPECT_TRUE(painted() == whole);
        consoletest::SaveShot(list, german ? "passing-list-flags-de.png" : "passing-list-flags.png");
    });
}

// A passing on the day after the run's shows its date before its time, in the date form of the
// console's language, and the time-of-day column makes room for both at the list's own width.
TEST_F(PassingListTest, APassingOnTheNextDayShowsItsDateAndTimeWhole) {
    const QDate nextDay = QDate(1970, 1, 1).addDays(kTen / (86'400 * kSecond) + 1);
    InEachLanguage([&](bool german) {
        LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
                  {.id = 2, .time = kTen + 60 * kSecond, .competitor = kSmith, .lap = 1, .leadLap = 1},
                  {.id = 3,
                   .time = kTen + 14 * 3'600 * kSecond + 5 * kSecond,
                   .competitor = kSmith,
                   .lap = 2,
                   .leadLap = 2,
                   .lapTime = 61 * kSecond}});
        Settle();
        ASSERT_EQ(list.GetItemCount(), 3);
        const QString date =
            nextDay.toString(german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("MM/dd/yyyy"));
        const QString text = list.model()->index(2, CPassingCells::kTimeOfDay).data().toString();
        EXPECT_EQ(text, date + QStringLiteral(" 0:00:05.000"));
        // Painted once, the column has made room: the text and the cell's margins.
        list.viewport()->repaint();
        QCoreApplication::processEvents();
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        EXPECT_GE(list.GetHeaderCtrl()->sectionSize(CPassingCells::kTimeOfDay),
                  list.fontMetrics().horizontalAdvance(text) + margins)
            << text.toStdString();
        EXPECT_TRUE(list.viewport()->rect().contains(
            list.visualRect(list.model()->index(2, CPassingCells::kTimeOfDay))))
            << "the time of day in sight at the list's width";
        consoletest::SaveShot(list, german ? "passing-list-next-day-de.png" : "passing-list-next-day.png");
    });
}

// A field of thousands: a four-digit number shows whole, not cut to "26...", and the columns up
// to the time of day still fit the timing page's left column as it first opens (its width less
// the list's frame and scroll bar), with every caption whole, in English and in the shipped
// German, whose captions of the laps and the lap time are longer: for a list laid out in English
// that takes the German at connection, as a console does from its server, and for one laid out
// in German.
TEST_F(PassingListTest, AFourDigitNumberShowsWholeAndTheOpeningColumnsStillFitTheirPane) {
    constexpr DWORD kFar = 78;
    FromServer(
        DataMessage::kCompetitorsAdd,
        Concat({Le32(kRunID),
                clienttest::CompetitorList(
                    {{.id = kFar, .registration = "T-2634", .lastName = "Thousand", .number = "2634"}})}));
    const auto openingFits = [&](CPassingListCtrl& shown) {
        const int margins =
            2 * (shown.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &shown) + 1);
        const QString number = shown.model()->index(1, CPassingCells::kNumber).data().toString();
        EXPECT_EQ(number, QStringLiteral("2634"));
        EXPECT_GE(shown.GetHeaderCtrl()->sectionSize(CPassingCells::kNumber),
                  shown.fontMetrics().horizontalAdvance(number) + margins);
        int opening = 0;
        for (const int column : CPassingCells::DefaultOrder()) {
            const QString caption = shown.model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(shown.GetHeaderCtrl()->sectionSize(column),
                      shown.fontMetrics().horizontalAdvance(caption) +
                          2 * shown.style()->pixelMetric(QStyle::PM_HeaderMargin))
                << caption.toStdString() << " is cut";
            opening += shown.GetHeaderCtrl()->sectionSize(column);
            if (column == CPassingCells::kTimeOfDay)
                break;
        }
        const int room = CTimingFrameWnd::kResultDefault - 2 * shown.frameWidth() -
                         shown.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &shown);
        EXPECT_LE(opening, room) << "the time of day cut off at the pane's edge";
    };
    InEachLanguage([&](bool german) {
        LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
                  {.id = 2,
                   .time = kTen + 60 * kSecond,
                   .competitor = kFar,
                   .lap = 1,
                   .leadLap = 1,
                   .lapTime = 60 * kSecond}});
        Settle();
        ASSERT_EQ(list.GetItemCount(), 2);
        {
            SCOPED_TRACE("laid out in English, German at connection");
            openingFits(list);
        }
        list.resize(CTimingFrameWnd::kResultDefault, 260);
        consoletest::SaveShot(
            list, german ? "passing-list-four-digit-number-de.png" : "passing-list-four-digit-number.png");
        list.resize(900, 260);
        if (!german)
            return;
        // A list made in German lays its columns out in it from the start (no layout saved yet).
        CPassingListCtrl fresh;
        fresh.Initialize(&m_look, &client, nullptr);
        fresh.resize(CTimingFrameWnd::kResultDefault, 260);
        fresh.show();
        fresh.Connect(Run());
        QDeadlineTimer deadline(10000);
        while ((fresh.IsFollowPending() || fresh.GetItemCount() < 2) && !deadline.hasExpired())
            QCoreApplication::processEvents();
        ASSERT_EQ(fresh.GetItemCount(), 2);
        SCOPED_TRACE("laid out in German");
        openingFits(fresh);
    });
}

// The passing list on paper: the stopped run's row and the footer beside the page number speak the
// console's language, English or German.
TEST_F(PassingListTest, ThePrintNamesTheStopAndItsFooterInTheConsolesLanguage) {
    InEachLanguage([&](bool german) {
        LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
                  {.id = 2, .time = kTen + 60 * kSecond, .flags = Flag(1, 3)}});
        Settle();
        const std::string text = PrintedText(german ? "gestoppt" : "stopped");
        const std::string stop = german ? "Lauf gestoppt" : CProgramContext::Translate("lgLabel_Extra_Flag");
        EXPECT_NE(text.find(stop), std::string::npos) << text;
        EXPECT_NE(text.find(german ? "Gedruckt mit Tarvex Zeitnahme" : "Printed with Tarvex race timing"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(german ? "Seite 1/1" : "Page 1/1"), std::string::npos) << text;
        if (german) {
            EXPECT_EQ(text.find("Printed with"), std::string::npos) << text;
        }
        // The stop's elapsed time is whole: the columns that hold nothing here give it their room.
        EXPECT_TRUE(std::regex_search(text, std::regex(R"((^|\s)1:00\.000(\s|$))"))) << text;
    });
}

// The list printed in the shipped German, whose captions are longer than the English: every
// name, flag and time prints whole on A4, the captions breaking or shortened where they must.
TEST_F(PassingListTest, TheGermanListPrintsEveryNameFlagAndTimeWhole) {
    const DWORD english = m_package.GetCurrentLanguageId();
    m_package.LoadLanguages();
    ASSERT_EQ(m_package.SwitchLanguage(7), 1) << "the shipped German is beside the program";
    list.Disconnect();
    list.Connect(Run());
    const std::string name = "Maximiliane von Hohenstein";
    FromServer(
        DataMessage::kCompetitorsAdd,
        Concat({Le32(kRunID), clienttest::CompetitorList(
                                  {{.id = 77, .registration = "L-7", .lastName = name, .number = "7"}})}));
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
              {.id = 2,
               .time = kTen + 60 * kSecond,
               .competitor = kSmith,
               .lap = 1,
               .leadLap = 1,
               .lapTime = 60 * kSecond},
              {.id = 3,
               .time = kTen + 61 * kSecond,
               .competitor = 77,
               .lap = 1,
               .leadLap = 1,
               .lapTime = 61 * kSecond},
              {.id = 4, .time = kTen + 62 * kSecond, .flags = Flag(3, 0)}});
    Settle();
    ASSERT_EQ(list.GetItemCount(), 4);
    const std::string pdf = PrintedOnA4("german.pdf", "passing_list_print_de.pdf");
    const std::vector<std::string> texts = pdfpages::PageTexts(QString::fromStdString(pdf));
    ASSERT_EQ(1U, texts.size());
    const std::string& text = texts.front();
    const std::string flag = list.model()->index(0, CPassingCells::kName).data().toString().toStdString();
    ASSERT_FALSE(flag.empty());
    for (const std::string& whole : {name, std::string("Smith"), flag})
        EXPECT_NE(std::string::npos, text.find(whole)) << whole << "\n" << text;
    // No value loses a letter: the times of day, elapsed and lap times, numbers.
    for (const pdfpages::SPageWords& sheet : pdfpages::PageWords(QString::fromStdString(pdf)))
        for (const pdfpages::SWord& word : sheet.words)
            if (!word.text.empty() && std::isdigit(static_cast<unsigned char>(word.text.front())) != 0) {
                EXPECT_EQ(std::string::npos, word.text.find("\u2026")) << "a value cut: " << word.text;
            }
    m_package.SwitchLanguage(english);
}

TEST_F(PassingListTest, ASavedColumnOrderWinsOverTheOrderTheListOpensWith) {
    const std::vector<int> byNumber = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<int> widths;
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        widths.push_back(list.GetHeaderCtrl()->sectionSize(column));
    EXPECT_EQ(list.GetHeaderCtrl()->GetOrderArray(), CPassingCells::DefaultOrder()) << "nothing saved yet";
    ASSERT_TRUE(CListLayout::Save(*m_profile, CPassingListCtrl::kLayoutName, byNumber, widths));
    CPassingListCtrl reopened;
    reopened.Initialize(&m_look, &client, nullptr);
    EXPECT_EQ(reopened.GetHeaderCtrl()->GetOrderArray(), byNumber);
}

TEST_F(PassingListTest, AccentedNamesShowExportAndPrintAsThemselves) {
    constexpr DWORD kZoe = 10;
    FromServer(DataMessage::kCompetitorsAdd,
               Concat({Le32(kRunID), clienttest::CompetitorList({{.id = kZoe,
                                                                  .registration = "Z-3",
                                                                  .lastName = "Zo\xEB \xC5ngstr\xF6m",
                                                                  .number = "3"}})}));
    ModifyRun(kRunID, RunFlags(), "R\xE9union");
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)},
              {.id = 2,
               .time = kTen + 60 * kSecond,
               .competitor = kZoe,
               .lap = 1,
               .leadLap = 1,
               .lapTime = 60 * kSecond}});
    ASSERT_EQ(list.GetItemCount(), 2);
    const QString zoe = QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m");
    EXPECT_EQ(list.model()->index(1, CPassingCells::kName).data().toString(), zoe);
    EXPECT_TRUE(list.model()->index(1, CPassingCells::kName).data(Qt::ToolTipRole).toString().contains(zoe));
    EXPECT_EQ(list.GetTitle(), "Cup - Group - R\xE9union - Passings");
    consoletest::SaveShot(list, "passing_list_accents.png");

    const std::string csv = (m_files.Path() / "accents").string();
    ASSERT_TRUE(list.ExportChosen("Save Passings File", csv, 1));
    EXPECT_NE(ReadBack("csv", csv + ".csv").find("3 | Zo\u00EB \u00C5ngstr\u00F6m | 1"), std::string::npos);
    ASSERT_TRUE(list.ExportToHTML(csv + ".html", list.GetTitle(), "", ""));
    std::ifstream html(csv + ".html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(html)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("<TITLE>Cup - Group - R\u00E9union - Passings"), std::string::npos)
        << page.substr(0, 400);

    const std::string printed = PrintedText("accents");
    EXPECT_NE(printed.find("Cup - Group - R\u00E9union - Passings"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Zo\u00EB \u00C5ngstr\u00F6m"), std::string::npos) << printed;
}

TEST(PassingsAreaTest, TheProgramsTimingPageHoldsTheListAndTheCounter) {
    consoletest::TestApplication();
    CConsolePageFactory pages;
    std::unique_ptr<CTarvexPage> page(pages.CreatePage(CTarvexPageFactory::kTiming));
    auto* timing = qobject_cast<COperatorPage*>(page.get());
    ASSERT_NE(timing, nullptr);
    timing->OnInitialize();
    auto* view = dynamic_cast<CPassingView*>(
        timing->GetTimingDialog()->GetFrame()->GetView(CTimingFrameWnd::kPassingPane));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CPassingListCtrl*>(view->GetPassingList()), nullptr);
    EXPECT_EQ(view->GetListPlace(), dynamic_cast<CPassingListCtrl*>(view->GetPassingList()));
    EXPECT_NE(dynamic_cast<CPassingCounterDialog*>(view->GetTool(CPassingView::kCounter)), nullptr);
}

}  // namespace passinglist_test
