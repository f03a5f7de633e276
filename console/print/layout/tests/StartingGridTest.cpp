// The starting grid object: competitors per page and pages, where the boxes of a page go for each
// pole side and direction, its labels, its records of versions 15, 16 and 20 read from fixtures
// written by a writer of their own (the newest written back byte for byte) with the row layout
// taken from the default run, and what a new grid starts with.
#include "console/print/layout/StartingGrid.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace startinggrid_test {

using templatetest::Bytes;
using Grid = CStartingGrid;

TEST(StartingGridLayout, CompetitorsPerPageAndPages) {
    struct Case {
        int height;
        int odd;
        int even;
        int distance;
        int perPage;
    };
    // A distance or row count of 0 counts as 1 rather than dividing by zero.
    for (Case c : {Case{140, 2, 2, 30, 8}, Case{100, 2, 2, 30, 4}, Case{400, 3, 2, 35, 25},
                   Case{79, 2, 2, 30, 0}, Case{30, 2, 2, 0, 20}, Case{140, 0, 0, 30, 4}})
        EXPECT_EQ(c.perPage, Grid::PerPage(c.height, c.odd, c.even, c.distance))
            << c.height << " " << c.odd << "/" << c.even << " " << c.distance;
    EXPECT_EQ(3, Grid::PagesFor(25, 10));
    EXPECT_EQ(2, Grid::PagesFor(20, 10));
    EXPECT_EQ(0, Grid::PagesFor(1, 10)) << "a single car needs no page";
    EXPECT_EQ(0, Grid::PagesFor(25, 0));
}

TEST(StartingGridLayout, BoxesFollowThePoleSideDirectionAndRowCounts) {
    Grid::SGeometry g;
    g.left = 100;
    g.top = 50;
    g.width = 450;
    g.height = 500;
    g.oddRows = 2;
    g.evenRows = 2;
    g.stagger = 10;
    g.rowDistance = 70;
    g.perPage = 10;
    const int s = (450 - 50) / 2;

    // Pole left, top down: the pole at x + 50, the second car a box to the right and set back.
    Grid::SPage page = Grid::Layout(g, 1, 25);
    ASSERT_EQ(10U, page.places.size());
    EXPECT_EQ(1, page.places[0].position);
    EXPECT_EQ(QRect(150, 80, s, 50), page.places[0].box);
    EXPECT_EQ(QRect(150 + s, 90, s, 50), page.places[1].box);
    EXPECT_EQ(QRect(150, 150, s, 50), page.places[2].box) << "the next row, 70 lower";
    EXPECT_EQ(1, page.places[2].place);
    ASSERT_EQ(5U, page.rows.size());
    EXPECT_EQ(1, page.rows[0].number);
    EXPECT_EQ(QRect(102, 80, 100, 30), page.rows[0].rect);

    // Page 2 goes on with positions 11 to 20 and row numbers from 6.
    page = Grid::Layout(g, 2, 25);
    ASSERT_EQ(10U, page.places.size());
    EXPECT_EQ(11, page.places.front().position);
    EXPECT_EQ(20, page.places.back().position);
    EXPECT_EQ(6, page.rows.front().number);
    EXPECT_EQ(3U, Grid::Layout(g, 3, 23).places.size());

    // Pole right: the pole box ends 50 inside the right edge and the row runs leftwards; every box
    // stays within the object.
    g.poleLeft = false;
    page = Grid::Layout(g, 1, 4);
    EXPECT_EQ(QRect(100 + 450 - 50 - s, 80, s, 50), page.places[0].box);
    EXPECT_EQ(QRect(100 + 450 - 50 - 2 * s, 90, s, 50), page.places[1].box);
    for (const Grid::SPlace& place : page.places)
        EXPECT_TRUE(QRect(100, 50, 450, 500).contains(place.box)) << place.position;
    EXPECT_EQ(QRect(100 + 450 - 80, 80, 80, 30), page.rows[0].rect);

    // Bottom pole: the first row's line 20 above the bottom edge, later rows above it.
    g.poleLeft = true;
    g.topPole = false;
    page = Grid::Layout(g, 1, 4);
    EXPECT_EQ(QRect(150, 550 - 20 - 25, s, 85), page.places[0].box);
    EXPECT_EQ(QRect(150, 550 - 20 - 70 - 25, s, 85), page.places[2].box);
    EXPECT_EQ(550 - 20 - 70 - 45, page.rows[1].rect.top());

    // Three cars in odd rows, two in even ones: the short rows start half a box further in.
    g.topPole = true;
    g.oddRows = 3;
    g.evenRows = 2;
    g.perPage = 10;
    const int third = (450 - 50) / 3;
    page = Grid::Layout(g, 1, 10);
    EXPECT_EQ(150, page.places[0].box.left());
    EXPECT_EQ(4, page.places[3].position);
    EXPECT_EQ(150 + third / 2, page.places[3].box.left());
    EXPECT_EQ(3, page.places[2].place);
    EXPECT_EQ(1, page.places[3].place);
}

TEST(StartingGridLayout, LettersLabelTheFirstSixPlacesOfARow) {
    EXPECT_EQ("A", Grid::Label(9, 1, true));
    EXPECT_EQ("D", Grid::Label(12, 4, true));
    EXPECT_EQ("F", Grid::Label(14, 6, true));
    EXPECT_EQ("15", Grid::Label(15, 7, true));
    EXPECT_EQ("9", Grid::Label(9, 1, false));
}

// A grid read from a fixture record (type code first), with the client's mirror when given.
std::unique_ptr<Grid> Read(const std::string& fixture, DWORD version, CRMComm* client,
                           size_t* left = nullptr) {
    const Bytes stored = templatetest::Fixture(fixture);
    CPrintDatablock block;
    block.SetSize(static_cast<DWORD>(stored.size()));
    std::memcpy(block.GetData(), stored.data(), stored.size());
    block.SetPosition(0);
    int type = 0;
    block >> type;
    EXPECT_EQ(CDrawObject::kTypeStartingGrid, type);
    auto grid = std::make_unique<Grid>(client, nullptr, type, CDrawObject::kSectionDocument);
    grid->Serialize(block, version, 0);
    if (left != nullptr)
        *left = block.GetBytesLeft();
    return grid;
}

TEST(StartingGridRecord, RecordsOfEachVersionAndTheNewestWrittenBackByteForByte) {
    size_t left = 1;
    // Version 15: no pair count; the stored flags stay, a row distance of 0 reads as 1.
    auto old = Read("grid_v15.rec", 15, nullptr, &left);
    EXPECT_EQ(0U, left);
    EXPECT_EQ(0, old->m_poleLeft);
    EXPECT_EQ(1, old->m_ascending);
    EXPECT_EQ(1, old->m_rowDistance);
    EXPECT_EQ(12, old->m_perPage) << "kept as stored before version 16";
    EXPECT_EQ("Spare", old->m_spareText);
    EXPECT_EQ("Information", old->m_infoText);
    EXPECT_EQ(3, old->m_reservedA);
    EXPECT_EQ(50, old->m_reservedB);
    EXPECT_EQ(6, old->m_stagger);
    EXPECT_EQ(0, old->m_rowNumbers);
    EXPECT_EQ(1, old->m_numberOnly);
    EXPECT_EQ(0x40000009, old->m_runId);

    // Version 16: the pairs are skipped whole and the competitors per page computed again.
    auto pairs = Read("grid_v16.rec", 16, nullptr, &left);
    EXPECT_EQ(0U, left);
    EXPECT_EQ(0x40000009, pairs->m_runId);
    EXPECT_EQ(20, pairs->m_perPage) << "(2 + 2) × ((380 / 35) / 2)";

    auto newest = Read("grid_v20.rec", 20, nullptr);
    CPrintDatablock written;
    newest->Serialize(written, 20, 1);
    EXPECT_EQ(templatetest::Fixture("grid_v20.rec"), templatetest::BlockBytes(written));
}

TEST(StartingGridRecord, TheRowLayoutComesFromTheDefaultRunWhenRead) {
    FakeHostModule module;
    CRMComm client(&module);
    client.OnInitialize(1);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    auto fromServer = [&](WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    };
    fromServer(DataMessage::kConnect, Le32(0));
    clienttest::DataSetFields fields;
    // Pole right, bottom up, three in odd rows, an even-row count of 0 (a count the layout cannot
    // use), letters; "Ascending" absent.
    fields.defaults = {{"PoleLeft", "0"}, {"OddRows", "3"}, {"EvenRows", "0"}, {"AlphaNumeric", "1"}};
    fromServer(DataMessage::kGetAll, clienttest::DataSet(fields));
    ASSERT_NE(nullptr, client.GetDefaultRun());

    auto grid = Read("grid_v20.rec", 20, &client);
    EXPECT_EQ(0, grid->m_poleLeft);
    EXPECT_EQ(1, grid->m_ascending) << "absent: the default";
    EXPECT_EQ(3, grid->m_oddRows);
    EXPECT_EQ(1, grid->m_evenRows) << "at least one car a row";
    EXPECT_EQ(1, grid->m_alphaNumeric);
    EXPECT_EQ((3 + 1) * ((400 - 20) / 35 / 2), grid->m_perPage);
    // Version 15 keeps its own flags.
    EXPECT_EQ(0, Read("grid_v15.rec", 15, &client)->m_alphaNumeric);
}

TEST(StartingGridObject, ANewGridAndItsFontsCopyAndButton) {
    printtest::CRecordingWindow window;
    Grid grid(nullptr, &window, CDrawObject::kTypeStartingGrid, CDrawObject::kSectionDocument);
    EXPECT_EQ(-1, grid.m_runId);
    EXPECT_EQ(0, grid.NeedsNoOfPages());
    EXPECT_EQ(QRect(0, 0, 35, 35), grid.GetBox());
    for (const SLogFont* font : {&grid.m_titleFont, &grid.m_textFont, &grid.m_smallBoldFont,
                                 &grid.m_positionFont, &grid.m_largeBoldFont})
        EXPECT_EQ("Arial", font->faceName);
    EXPECT_EQ(-15, grid.m_positionFont.height);
    EXPECT_EQ(-28, grid.m_largeBoldFont.height);

    grid.SetBox(QRect(100, 100, 300, 140));
    grid.Resize(QPoint(400, 240), nullptr, 0);
    EXPECT_EQ(8, grid.m_perPage) << "resized to 140 high";

    SLogFont face = SLogFont::Arial(-30, 400);
    face.faceName = "DejaVu Sans";
    grid.SetFont(face);
    EXPECT_EQ("DejaVu Sans", grid.m_textFont.faceName);
    EXPECT_EQ(-10, grid.m_textFont.height);
    EXPECT_EQ(700, grid.m_smallBoldFont.weight);

    grid.m_numberOnly = 1;
    grid.m_oddRows = 3;
    std::unique_ptr<CDrawObject> copy = grid.Copy();
    auto* other = dynamic_cast<Grid*>(copy.get());
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(grid.GetBox(), other->GetBox());
    EXPECT_EQ(1, other->m_numberOnly);
    EXPECT_EQ(3, other->m_oddRows);
    EXPECT_EQ(8, other->m_perPage);

    EXPECT_EQ(QPoint(383, 101), grid.CalcControlPos(CDrawObject::kDeleteControl));
    grid.SetBox(QRect(100, 100, 10, 10));
    EXPECT_EQ(QPoint(101, 93), grid.CalcControlPos(CDrawObject::kDeleteControl));
}

}  // namespace startinggrid_test
