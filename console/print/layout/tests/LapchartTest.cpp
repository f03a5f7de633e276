// The lap chart object: its page split, its record read from a fixture written by a writer of its
// own and written back byte for byte, and a chart bound to a lap chart view that this test feeds
// as the result manager: the pages it asks for, which laps and positions each printed page shows
// (read back from a PDF), its empty states, its delete button and its copy.
#include "console/print/layout/Lapchart.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/ProgramContext.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace lapchart_test {

using templatetest::Bytes;

TEST(LapchartSplit, LapsPerPageAndPagesFollowTheWidth) {
    struct Case {
        int width;
        int lapsPerPage;
    };
    for (Case c : {Case{200, 1}, Case{600, 21}, Case{270, 5}, Case{170, 0}, Case{160, -1}, Case{100, -3}})
        EXPECT_EQ(c.lapsPerPage, CLapchart::LapsPerPage(c.width)) << c.width;
    // Ten laps: ten pages with one lap a page, four with three; a chart too narrow for a lap
    // counts one lap a page from the first lap.
    struct Pages {
        int laps;
        int perPage;
        int pages;
    };
    for (Pages c :
         {Pages{10, 1, 10}, Pages{10, 3, 4}, Pages{9, 3, 3}, Pages{0, 3, 0}, Pages{4, 0, 4}, Pages{4, -3, 4}})
        EXPECT_EQ(c.pages, CLapchart::PagesFor(c.laps, c.perPage)) << c.laps << " at " << c.perPage;
    EXPECT_EQ(0, CLapchart::OffsetFor(1, 5));
    EXPECT_EQ(5, CLapchart::OffsetFor(2, 5));
    EXPECT_EQ(2, CLapchart::OffsetFor(3, 0));
}

TEST(LapchartSplit, AFieldLongerThanTheBoxGoesOnOverFurtherPages) {
    // Rows of 13 units: the headings, the lap numbers, then the positions.
    for (auto [height, positions] : {std::pair{51, 2}, {63, 2}, {64, 3}, {700, 51}, {20, 0}})
        EXPECT_EQ(positions, CLapchart::PositionsPerPage(height)) << height;
    struct Pages {
        const char* what;
        int laps, lapsPerPage, positions, perPage, pages;
    };
    for (Pages c : {Pages{"every lap and competitor on one page", 10, 21, 24, 51, 1},
                    Pages{"500 competitors", 10, 21, 500, 51, 10},
                    Pages{"laps and competitors both go on", 10, 5, 3, 2, 4},
                    Pages{"no lap yet: the grid alone", 0, 5, 120, 51, 3},
                    Pages{"a box without room for a position", 4, 5, 3, 0, 1}})
        EXPECT_EQ(c.pages, CLapchart::PagesFor(c.laps, c.lapsPerPage, c.positions, c.perPage)) << c.what;
    // Two pages of laps for every block of positions: the leaders over all laps first.
    struct Place {
        int page, lapPage, first;
    };
    for (Place c : {Place{1, 1, 0}, Place{2, 2, 0}, Place{3, 1, 51}, Place{4, 2, 51}, Place{5, 1, 102}}) {
        const CLapchart::SPagePlace place = CLapchart::PlaceOf(c.page, 2, 51);
        EXPECT_EQ(c.lapPage, place.lapPage) << "page " << c.page;
        EXPECT_EQ(c.first, place.firstPosition) << "page " << c.page;
    }
}

TEST(LapchartRecord, IsReadWithoutConnectingAndWrittenBackByteForByte) {
    const Bytes stored = templatetest::Fixture("lapchart_v20.rec");
    CPrintDatablock block;
    block.SetSize(static_cast<DWORD>(stored.size()));
    std::memcpy(block.GetData(), stored.data(), stored.size());
    block.SetPosition(0);
    int type = 0;
    block >> type;
    ASSERT_EQ(CDrawObject::kTypeLapchart, type);
    printtest::CRecordingWindow window;
    FakeHostModule module;
    CRMComm client(&module);
    CLapchart chart(&client, &window, type, CDrawObject::kSectionDocument);
    EXPECT_EQ(QRect(0, 0, 200, 100), chart.GetBox()) << "a new chart's size";
    chart.Serialize(block, 20, 0);
    EXPECT_EQ(0U, block.GetBytesLeft());
    EXPECT_EQ(QRect(150, 300, 600, 200), chart.GetBox());
    EXPECT_EQ(7, chart.GetReservedA());
    EXPECT_EQ(8, chart.GetReservedB());
    EXPECT_EQ(0x40000005, chart.GetRunId());
    EXPECT_EQ(nullptr, chart.GetView()) << "a chart read waits for the print request";
    EXPECT_TRUE(client.GetViews().empty());

    CPrintDatablock written;
    chart.Serialize(written, 20, 1);
    EXPECT_EQ(stored, templatetest::BlockBytes(written));
}

// The text of each page of a PDF as pdftotext reads it; with TARVEX_SHOTS set the PDF is kept
// there under `keep` when one is given.
std::vector<std::string> PdfPages(const std::function<void(QPainter&, int)>& draw, int pages,
                                  printtest::CRecordingWindow& window, const char* keep = nullptr) {
    QTemporaryDir folder;
    const QString file = folder.filePath("chart.pdf");
    {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        window.SetPrintScale(300.0 / 82.0);
        QPainter painter(&pdf);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                pdf.newPage();
            draw(painter, page);
        }
    }
    if (const char* shots = std::getenv("TARVEX_SHOTS"); shots != nullptr && keep != nullptr) {
        QFile::remove(QDir(shots).filePath(keep));
        QFile::copy(file, QDir(shots).filePath(keep));
    }
    std::vector<std::string> texts;
    for (int page = 1; page <= pages; ++page) {
        QProcess process;
        process.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
        EXPECT_TRUE(process.waitForFinished(30000));
        texts.push_back(process.readAllStandardOutput().toStdString());
    }
    return texts;
}

// A chart bound to a lap chart view that the test feeds.
class LiveChart : public ::testing::Test {
protected:
    static constexpr DWORD kRun = datatest::kRunID;

    void SetUp() override {
        controlstest::TestApplication();
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, clienttest::DataSet());
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Lapchart"}));
    }
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    // Competitor, lap, positions 0 to 2.
    static std::vector<CVGColumn> Columns() {
        std::vector<CVGColumn> columns = {CVGColumn(kColumnText, "", "", 100, 0),
                                          CVGColumn(kColumnText, "Lap", "lgHeader_Lap", 30, 0)};
        for (int i = 0; i < 3; ++i)
            columns.emplace_back(kColumnText, std::to_string(i), std::to_string(i), 20, 0);
        return columns;
    }
    // The grid row, then ten laps numbered 21 to 30 (numbers no other text of the chart holds);
    // the leader of lap 23 is flagged 11, the last of lap 24 written grey.
    static std::vector<viewfeed::Row> Rows() {
        std::vector<viewfeed::Row> rows = {
            {1,
             {viewfeed::Text("grid"), viewfeed::Text(""), viewfeed::Text("Alpha (A)"),
              viewfeed::Text("Bravo (B)"), viewfeed::Text("Charlie (C)")}}};
        for (DWORD lap = 1; lap <= 10; ++lap) {
            CViewCell first = viewfeed::Text(lap % 2 ? "A" : "B");
            CViewCell last = viewfeed::Text("C");
            if (lap == 3)
                first.flags = CLapchart::kFilledFlag;
            if (lap == 4)
                last.flags = CLapchart::kGreyFlag;
            rows.push_back({lap + 1,
                            {viewfeed::Text(""), viewfeed::Text(std::to_string(20 + lap)), first,
                             viewfeed::Text(lap % 2 ? "B" : "A"), last}});
        }
        return rows;
    }
    std::unique_ptr<CLapchart> Bound(int width) {
        auto chart = std::make_unique<CLapchart>(&client, &window, CDrawObject::kTypeLapchart,
                                                 CDrawObject::kSectionDocument);
        chart->SetBox(QRect(120, 40, width, 120));
        CParameters parameters("UniqueID", kRun);
        chart->Connect("ignored", &parameters);
        return chart;
    }

    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    printtest::CRecordingWindow window;
};

TEST_F(LiveChart, PagesFollowTheLapsAndEachPrintedPageShowsItsLaps) {
    auto chart = Bound(270);
    CRMView* view = chart->GetView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("lgView_Lapchart", view->GetName());
    EXPECT_EQ(kRun, static_cast<DWORD>(chart->GetRunId()));
    EXPECT_EQ(0, chart->NeedsNoOfPages()) << "no rows yet";
    feed.Structure(view, Columns());
    const int checks = window.PageChecks();
    feed.All(view, Rows());
    EXPECT_GT(window.PageChecks(), checks) << "new rows let the document check its pages";
    EXPECT_EQ(5, chart->GetLapsPerPage());
    EXPECT_EQ(2, chart->NeedsNoOfPages());

    const std::vector<std::string> pages =
        PdfPages([&](QPainter& painter, int page) { chart->Draw(&painter, 0, page); }, 2, window);
    auto has = [](const std::string& text, int lap) {
        return text.find(std::to_string(lap)) != std::string::npos;
    };
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_NE(std::string::npos, pages[page].find(CProgramContext::Translate("lgLabel_Competitors")));
        EXPECT_NE(std::string::npos, pages[page].find("Charlie (C)")) << "every page names the grid";
        for (int lap = 21; lap <= 30; ++lap)
            EXPECT_EQ(page == (lap - 21) / 5, has(pages[page], lap)) << "lap " << lap;
    }
    // The grid's positions stand beside the names on every page.
    for (const char* position : {"1", "2", "3"})
        EXPECT_NE(std::string::npos, pages[1].find(position));

    // A wider chart holds every lap on one page.
    auto wide = Bound(600);
    feed.Structure(wide->GetView(), Columns());
    feed.All(wide->GetView(), Rows());
    EXPECT_EQ(1, wide->NeedsNoOfPages());

    QImage screen(420, 180, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        painter.translate(-100, -20);
        chart->Draw(&painter, 0, 1);
    }
    printtest::SaveShot(screen, "lapchart_page1.png");
    // Lap 23's leader (third lap column, position 1 in row 2) is filled light blue.
    const int lapLeft = 120 + CLapchart::kDriverColumnWidth + CLapchart::kLapColumnWidth + 4;
    const QPoint filled(lapLeft + 2 * CLapchart::kLapColumnWidth + 2 - 100, 40 + 1 + 2 * 13 + 6 - 20);
    EXPECT_EQ(QColor(200, 200, 255), screen.pixelColor(filled));
}

TEST_F(LiveChart, APageShowsTheBlockOfPositionsItsBoxHoldsAndEveryCompetitorIsPrinted) {
    // Two positions a page and five laps a page: four pages.
    auto chart = Bound(270);
    chart->SetBox(QRect(120, 40, 270, 51));
    feed.Structure(chart->GetView(), Columns());
    feed.All(chart->GetView(), Rows());
    ASSERT_EQ(4, chart->NeedsNoOfPages());
    const std::vector<std::string> pages =
        PdfPages([&](QPainter& painter, int page) { chart->Draw(&painter, 0, page); }, 4, window);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page + 1);
        const bool leaders = page < 2;
        EXPECT_EQ(leaders, pages[page].find("Alpha (A)") != std::string::npos) << pages[page];
        EXPECT_EQ(leaders, pages[page].find("Bravo (B)") != std::string::npos) << pages[page];
        EXPECT_EQ(!leaders, pages[page].find("Charlie (C)") != std::string::npos) << pages[page];
        for (int lap = 21; lap <= 30; ++lap)
            EXPECT_EQ(page % 2 == (lap - 21) / 5, pages[page].find(std::to_string(lap)) != std::string::npos)
                << "lap " << lap;
    }
}

TEST_F(LiveChart, FiveHundredCompetitorsArePrintedEachOnceOverTheirPages) {
    constexpr int kField = 500;
    std::vector<CVGColumn> columns = {CVGColumn(kColumnText, "", "", 100, 0),
                                      CVGColumn(kColumnText, "Lap", "lgHeader_Lap", 30, 0)};
    for (int i = 0; i < kField; ++i)
        columns.emplace_back(kColumnText, std::to_string(i), std::to_string(i), 20, 0);
    std::vector<viewfeed::Row> rows(4);
    rows[0].id = 1;
    rows[0].cells = {viewfeed::Text("grid"), viewfeed::Text("")};
    for (int i = 1; i <= kField; ++i)
        rows[0].cells.push_back(
            viewfeed::Text("Driver" + std::to_string(i) + " (" + std::to_string(i) + ")"));
    for (DWORD lap = 1; lap <= 3; ++lap) {
        rows[lap].id = lap + 1;
        rows[lap].cells = {viewfeed::Text(""), viewfeed::Text(std::to_string(lap))};
        for (int i = 1; i <= kField; ++i)
            rows[lap].cells.push_back(viewfeed::Text(std::to_string(i)));
    }
    // The body of an upright A4 page.
    auto chart = Bound(600);
    chart->SetBox(QRect(134, 130, 609, 700));
    feed.Structure(chart->GetView(), columns);
    feed.All(chart->GetView(), rows);
    const int perPage = CLapchart::PositionsPerPage(700);
    const int pages = (kField + perPage - 1) / perPage;
    ASSERT_EQ(pages, chart->NeedsNoOfPages());
    const std::vector<std::string> texts =
        PdfPages([&](QPainter& painter, int page) { chart->Draw(&painter, 0, page); }, pages, window,
                 "lapchart_500.pdf");
    std::string all;
    for (const std::string& text : texts)
        all += text;
    for (int i = 1; i <= kField; ++i) {
        const std::string name = "Driver" + std::to_string(i) + " (";
        const std::size_t at = all.find(name);
        ASSERT_NE(std::string::npos, at) << name << " is not printed";
        EXPECT_EQ(std::string::npos, all.find(name, at + 1)) << name << " is printed twice";
    }
}

TEST_F(LiveChart, EmptyStatesDeleteButtonAndCopy) {
    // Unbound, waiting and too small.
    CLapchart unbound(&client, &window, CDrawObject::kTypeLapchart, CDrawObject::kSectionDocument);
    unbound.SetBox(QRect(300, 100, 200, 100));
    auto waiting = Bound(200);
    CLapchart small(&client, &window, CDrawObject::kTypeLapchart, CDrawObject::kSectionDocument);
    small.SetBox(QRect(300, 400, 50, 100));
    const std::vector<std::string> pages = PdfPages(
        [&](QPainter& painter, int page) {
            if (page == 1)
                unbound.Draw(&painter, 0, 1);
            else if (page == 2)
                waiting->Draw(&painter, 0, 1);
            else
                small.Draw(&painter, 0, 1);
        },
        3, window);
    EXPECT_NE(std::string::npos, pages[0].find(CProgramContext::Translate("lgHeader_No_Run_Selected")));
    EXPECT_NE(std::string::npos, pages[1].find(CProgramContext::Translate("lgLabel_Retrieving_Data")));
    EXPECT_EQ(std::string::npos, pages[2].find_first_not_of(" \n\f")) << pages[2];

    // The delete button: top-left for a chart 16 wide, top-right from 17 on.
    unbound.SetBox(QRect(300, 100, 16, 100));
    EXPECT_EQ(QPoint(300, 100), unbound.CalcControlPos(CDrawObject::kDeleteControl));
    unbound.SetBox(QRect(300, 100, 17, 100));
    EXPECT_EQ(QPoint(301, 100), unbound.CalcControlPos(CDrawObject::kDeleteControl));
    EXPECT_EQ(QPoint(0, 0), unbound.CalcControlPos(10017));

    // A copy shows the same run with a view of its own, at the same place.
    waiting->SetReserved(4, 5);
    std::unique_ptr<CDrawObject> copy = waiting->Copy();
    auto* chart = dynamic_cast<CLapchart*>(copy.get());
    ASSERT_NE(nullptr, chart);
    EXPECT_EQ(waiting->GetBox(), chart->GetBox());
    EXPECT_EQ(waiting->GetRunId(), chart->GetRunId());
    EXPECT_EQ(4, chart->GetReservedA());
    ASSERT_NE(nullptr, chart->GetView());
    EXPECT_NE(waiting->GetView(), chart->GetView());

    // The delete button disconnects and asks the window to remove the chart.
    CLapchart* owned = window.Own(std::make_unique<CLapchart>(&client, &window, CDrawObject::kTypeLapchart,
                                                              CDrawObject::kSectionDocument));
    CParameters parameters("UniqueID", kRun);
    owned->Connect("", &parameters);
    ASSERT_NE(nullptr, owned->GetView());
    owned->OnControlAction(CDrawObject::kDeleteControl);
    ASSERT_EQ(1U, window.Removed().size());
    EXPECT_EQ(owned, window.Removed().front());

    // The document font's face reaches all three fonts; heights and weights stay.
    SLogFont face = SLogFont::Arial(-20, 400);
    face.faceName = "DejaVu Sans";
    waiting->SetFont(face);
    EXPECT_EQ("DejaVu Sans", waiting->GetLapFont().faceName);
    EXPECT_EQ(700, waiting->GetHeaderFont().weight);
    EXPECT_EQ(-9, waiting->GetNormalFont().height);
}

}  // namespace lapchart_test
