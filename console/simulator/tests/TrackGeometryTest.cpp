// The track model's geometry: section lengths and walks, widths, the pit entry and end, the
// loops' shape and visibility, centring, standings, the random numbers and the two records.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "console/simulator/model/DataTransfer.h"
#include "console/simulator/model/TrackModel.h"
#include "kernel/QRVException.h"

namespace track_geometry_test {

// The core owns the section through m_trackSections. The returned reference stays good while
// further sections are added, because a growing vector moves the pointers and not the sections
// they point to. No points are made here, so a test sets widths and turns through the reference
// first and then calls Build.
CTrackSection& AddSection(CCore& core, int number, int length, double turn = 0) {
    auto section = std::make_unique<CTrackSection>(&core, length);
    section->m_number = number;
    section->m_turn = turn;
    core.m_trackSections.push_back(std::move(section));
    return *core.m_trackSections.back();
}

// Points and widths for the sections the test added, walked from (100, 100) heading 0.
void Build(CCore& core, int leftWidth = 10, int rightWidth = 10) {
    // m_scale is left to the test: tests that check exact pixels set it to 1 beforehand, the
    // others run at the core's own 0.2.
    core.OnSize(800, 600);
    core.m_originX = 100;
    core.m_originY = 100;
    core.ConstructTrackWidth(leftWidth, rightWidth);
    // These zeros do not decide the pit lane's width: the pit entry test still reads 8 on its
    // first pit point.
    core.ConstructPitsWidth(0, 0);
    core.MakeTrackPoints(core.m_trackSections, core.m_trackPoints);
    core.MakeTrackPoints(core.m_pitSections, core.m_pitPoints);
    // Runs last, since it works on the points made just above.
    core.Recalculate();
}

// Only the low eight bits of a length survive: 300 is 256 + 44 and gives 44, 256 gives 0, and -1,
// with all bits set, gives 255. The arrays follow the kept length, not the one asked for.
TEST(TrackSectionTest, LengthKeepsEightBitsAndSizesTheArrays) {
    struct Case {
        int length, kept;
    };
    for (const Case& c : {Case{300, 44}, Case{0, 0}, Case{256, 0}, Case{255, 255}, Case{-1, 255}}) {
        // Starting from 7, a length none of the cases ends with, shows that SetLength resizes
        // arrays that already exist. It has to manage without a core.
        CTrackSection section(nullptr, 7);
        section.SetLength(c.length);
        EXPECT_EQ(section.GetLength(), c.kept) << c.length;
        // An edge has one entry more than the section has steps, for both ends of each step. A
        // length of 44 gives 45 per edge and 90 in the outline, and a length of 0 still leaves one
        // per edge.
        EXPECT_EQ(section.m_leftEdge.size(), std::size_t(c.kept + 1)) << c.length;
        EXPECT_EQ(section.m_rightEdge.size(), std::size_t(c.kept + 1)) << c.length;
        EXPECT_EQ(section.m_outline.size(), std::size_t(2 * c.kept + 2)) << c.length;
    }
}

TEST(TrackSectionTest, StraightBandAndFullCircle) {
    CCore core;
    core.m_scale = 1;
    AddSection(core, 0, 4);
    // The turn is the heading change per step in radians, here 10 degrees, so 36 steps make the
    // full circle. It starts where the straight ends, at x = 100 + 4 * 10 = 140.
    AddSection(core, 1, 36, 2 * std::numbers::pi / 36);
    Build(core);
    // The straight: 10 pixels per step along x, edges 10 pixels either side, outline closing
    // the band (left edge forward, right edge backward).
    const CTrackSection& straight = *core.m_trackSections[0];
    // Heading 0 runs along positive x and y grows downwards, so the left edge has the smaller y:
    // 100 - 10 = 90.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(straight.m_leftEdge[i], (STrackPixel{100 + 10 * i, 90}));
        EXPECT_EQ(straight.m_rightEdge[i], (STrackPixel{100 + 10 * i, 110}));
    }
    EXPECT_EQ(straight.m_outline[4], (STrackPixel{140, 90}));
    // With 4 steps the outline has 10 entries: 0 to 4 are the left edge, and entry 5 is the far
    // end of the right edge, so the right edge's first pixel comes last, at 9.
    EXPECT_EQ(straight.m_outline[5], (STrackPixel{140, 110}));
    EXPECT_EQ(straight.m_outline[9], (STrackPixel{100, 110}));
    // The circle turns by a full turn and comes back to where it started.
    const CTrackPoint& last = *core.m_trackPoints.back();
    // The heading adds up and is not wrapped back to 0 after a full turn.
    EXPECT_NEAR(last.heading, 2 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(last.x, 140, 1e-6);
    EXPECT_NEAR(last.y, 100, 1e-6);
    EXPECT_EQ(core.m_trackPoints[10]->index, 10);
    EXPECT_TRUE(straight.m_visible);
}

TEST(TrackSectionTest, WidthChangesStepByStepAndStop) {
    struct Case {
        bool left;
        int from;
        double to;
        int steps;
        std::vector<int> widths;  // of the 8 points
    };
    // The first point still has the starting width and each step adds an equal share. From 10 to
    // 15 in 5 steps is 1 per step, so the sixth point is the first to have 15, and the width then
    // stays there. Narrowing from 10 to 7 in 3 steps works the same way with -1.
    const Case cases[] = {
        {true, 10, 15, 5, {10, 11, 12, 13, 14, 15, 15, 15}},
        {false, 10, 15, 5, {10, 11, 12, 13, 14, 15, 15, 15}},
        {true, 10, 7, 3, {10, 9, 8, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        CCore core;
        CTrackSection& section = AddSection(core, 0, 8);
        (c.left ? section.m_leftChangeSteps : section.m_rightChangeSteps) = c.steps;
        (c.left ? section.m_leftTargetWidth : section.m_rightTargetWidth) = c.to;
        Build(core, c.from, c.from);
        std::vector<int> widths;
        for (const auto& point : core.m_trackPoints)
            widths.push_back(c.left ? point->leftWidth : point->rightWidth);
        EXPECT_EQ(widths, c.widths) << c.left << " " << c.to;
        // The other side stays as it started.
        EXPECT_EQ(c.left ? core.m_trackPoints[7]->rightWidth : core.m_trackPoints[7]->leftWidth, c.from);
    }
}

// The entry index is the number of steps before the entry section: 5 + 7 = 12. Side 1 puts the pit
// lane on the right, at the greater y, and side 0 on the left.
TEST(TrackCoreTest, PitEntryAndPitPenFollowTheEntrySectionAndSide) {
    struct Case {
        int side;
        int pitY;  // first pit point's y: the pit pen sits 10 - 8 = 2 metres to that side
    };
    for (const Case& c : {Case{1, 102}, Case{0, 98}}) {
        CCore core;
        core.m_scale = 1;
        AddSection(core, 0, 5);
        AddSection(core, 1, 7);
        AddSection(core, 2, 3);
        core.m_pitSections.push_back(std::make_unique<CTrackSection>(&core, 2));
        core.m_pitEntrySection = 2;
        core.m_pitSide = c.side;
        Build(core);
        EXPECT_EQ(core.m_pitEntryPointIndex, 12);
        ASSERT_EQ(core.m_pitPoints.size(), 2u);
        // The entry section begins 12 steps of 10 pixels from x = 100, and a point lies at the end
        // of its step, hence the further 10.
        EXPECT_DOUBLE_EQ(core.m_pitPoints[0]->x, 100 + 120 + 10);
        EXPECT_DOUBLE_EQ(core.m_pitPoints[0]->y, c.pitY);
        EXPECT_EQ(core.m_pitPoints[0]->leftWidth, 8);
    }
}

// The distance is measured from the last pit point. At x = 150 track points 1 and 2 are both 50
// away and the lower index wins. At 1298 the distance to point 3 is 998 and it is taken, while at
// 1299 it is 999 and the index reads -1.
TEST(TrackCoreTest, PitEndIsTheNearestTrackPointWithinReach) {
    struct Case {
        double pitX, pitY;
        int expected;
    };
    // Track points at x = 0, 100, 200, 300 on y = 0; the first of equally near points wins, and
    // none 999 pixels or more away is taken.
    const Case cases[] = {{110, 5, 1}, {150, 0, 1}, {290, -20, 3}, {1298, 0, 3}, {1299, 0, -1}, {0, 999, -1}};
    for (const Case& c : cases) {
        CCore core;
        for (int i = 0; i < 4; ++i) {
            core.m_trackPoints.push_back(std::make_unique<CTrackPoint>());
            core.m_trackPoints.back()->x = 100.0 * i;
            core.m_trackPoints.back()->index = i;
        }
        // Only the second pit point gets the case's position, so a search from the first one would
        // not give the expected indexes.
        core.m_pitPoints.push_back(std::make_unique<CTrackPoint>());
        core.m_pitPoints.push_back(std::make_unique<CTrackPoint>());
        core.m_pitPoints.back()->x = c.pitX;
        core.m_pitPoints.back()->y = c.pitY;
        core.DetermineEndPitLoc();
        EXPECT_EQ(core.m_pitEndPointIndex, c.expected) << c.pitX << "," << c.pitY;
    }
    // Without pit points there is nothing to measure from, and the index keeps its value. 42 can
    // be told apart from both -1 and a real result.
    CCore noPit;
    noPit.m_pitEndPointIndex = 42;
    noPit.DetermineEndPitLoc();
    EXPECT_EQ(noPit.m_pitEndPointIndex, 42);
}

TEST(TrackCoreTest, CentringFitsEightyFivePercentWithEqualMargins) {
    struct Case {
        int width, height;
        bool byWidth;
    };
    // A 1000 by 320 metre oval: wider than an 800 by 600 window, taller than a 1600 by 300 one.
    for (const Case& c : {Case{800, 600, true}, Case{1600, 300, false}}) {
        CCore core;
        // Two straights of 68 steps are 680 metres long. Each half circle is 50 steps, 500 metres,
        // so its radius is 500 / pi, about 159 metres. That makes the oval about 998 metres wide
        // and 318 high.
        AddSection(core, 0, 68);
        AddSection(core, 1, 50, std::numbers::pi / 50);
        AddSection(core, 2, 68);
        AddSection(core, 3, 50, std::numbers::pi / 50);
        Build(core);
        const auto bounds = [&core] {
            // The bounds start inside out, so the first point replaces all four.
            std::array<double, 4> b{1e9, -1e9, 1e9, -1e9};
            for (const auto& p : core.m_trackPoints) {
                b[0] = std::min(b[0], p->x), b[1] = std::max(b[1], p->x);
                b[2] = std::min(b[2], p->y), b[3] = std::max(b[3], p->y);
            }
            return b;
        };
        const auto before = bounds();
        core.OnSize(c.width, c.height);
        // The rectangle's corner is not at 0, yet the margins below are checked against width and
        // height alone: the corner does not shift the picture.
        core.CentreTrack(10, 20, 10 + c.width, 20 + c.height);
        const auto [minX, maxX, minY, maxY] = bounds();
        if (c.byWidth) {
            EXPECT_NEAR(maxX - minX, 0.85 * c.width, 1.0);
        } else {
            // The height keeps 50 pixels of room at the scale before.
            const double h = before[3] - before[2];
            // At the starting scale of 0.2 the oval is about 64 pixels high, so the result is near
            // 255 * 64 / 114, or 143 pixels, well below the 255 that 85 percent of 300 would give.
            EXPECT_NEAR(maxY - minY, 0.85 * c.height * h / (h + 50), 1.0);
        }
        // Whichever side sets the scale, the other must fit as well.
        EXPECT_LE(maxX - minX, 0.85 * c.width + 1);
        EXPECT_LE(maxY - minY, 0.85 * c.height + 1);
        EXPECT_NEAR(minX, c.width - maxX, 2.0);
        EXPECT_NEAR(minY, c.height - maxY, 2.0);
        EXPECT_TRUE(core.m_trackSections[0]->m_visible);
    }
}

// An empty track has no extent to derive a scale from, so the starting scale of 0.2 must remain.
TEST(TrackCoreTest, CentringAnEmptyTrackChangesNothing) {
    CCore core;
    core.OnSize(800, 600);
    core.CentreTrack(0, 0, 800, 600);
    EXPECT_DOUBLE_EQ(core.m_scale, 0.2);
}

TEST(LoopTest, OutlineLabelAndFontFollowThePointAndFlip) {
    CCore core;
    core.OnSize(800, 600);
    core.m_scale = 1;
    CTrackPoint point;
    point.x = 300;
    point.y = 200;
    point.leftWidth = 10;
    point.rightWidth = 6;
    struct Case {
        int flipped;
        std::array<STrackPixel, 6> outline;
        STrackPixel label;
        int escapement;
    };
    // The outline starts on the right edge, 200 + 6, and crosses to 20 beyond the left one, 200 -
    // 10 - 20 = 170. The flag reaches 85 beyond that edge, to 105, and is 20 wide; the label
    // stands 4 further out. Flipping turns each offset half round the point, so 206 becomes 194
    // and 280 becomes 320, and the text direction changes sign.
    const Case cases[] = {
        {0, {{{300, 206}, {300, 170}, {300, 105}, {280, 105}, {280, 170}, {300, 170}}}, {276, 170}, 900},
        {1, {{{300, 194}, {300, 230}, {300, 295}, {320, 295}, {320, 230}, {300, 230}}}, {324, 230}, -900},
    };
    for (const Case& c : cases) {
        CLoop loop(static_cast<int>(LoopKind::Finish));
        // The loop only borrows its point and core; both must outlive it.
        loop.m_point = &point;
        loop.m_core = &core;
        loop.m_flipped = c.flipped;
        loop.Calculate();
        EXPECT_TRUE(loop.m_visible);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(loop.m_outline[i].x, c.outline[i].x, 1) << c.flipped << " " << i;
            EXPECT_NEAR(loop.m_outline[i].y, c.outline[i].y, 1) << c.flipped << " " << i;
        }
        EXPECT_NEAR(loop.m_labelPosition.x, c.label.x, 1);
        EXPECT_NEAR(loop.m_labelPosition.y, c.label.y, 1);
        EXPECT_NEAR(loop.m_fontEscapement, c.escapement, 1);
        EXPECT_EQ(loop.m_fontHeight, 20);
        EXPECT_EQ(loop.m_fontWidth, 8);
    }
}

TEST(LoopTest, VisibleUpToSeventyMetresOutsideTheWindow) {
    struct Case {
        double x, y;
        bool visible;
    };
    // Scale 0.25: 70 metres are 17.5 pixels; the window is 400 by 300.
    const Case cases[] = {{-20, 100, false}, {-17.5, 100, true}, {417.5, 100, true}, {418, 100, false},
                          {200, -18, false}, {200, 317, true},   {200, 318, false}};
    CCore core;
    core.OnSize(400, 300);
    core.m_scale = 0.25;
    for (const Case& c : cases) {
        CTrackPoint point;
        point.x = c.x;
        point.y = c.y;
        CLoop loop(0);
        loop.m_point = &point;
        loop.m_core = &core;
        loop.Calculate();
        EXPECT_EQ(loop.m_visible, c.visible) << c.x << "," << c.y;
    }
    // A loop without a point must get through Calculate, even with no core, and come out
    // invisible.
    CLoop unplaced(0);
    unplaced.Calculate();
    EXPECT_FALSE(unplaced.m_visible);
}

TEST(LoopTest, KindsGiveColourAndChannel) {
    struct Case {
        int kind;
        DWORD colour;
        int channel;
    };
    // A kind outside 0 to 5 gets colour 0 and channel 0 instead of failing.
    for (const Case& c : {Case{0, 0x00FF00, 1}, Case{1, 0xFFFF00, 3}, Case{2, 0xFFFFFF, 1},
                          Case{3, 0xFFFFFF, 3}, Case{4, 0x00FFFF, 3}, Case{5, 0x0000FF, 3}, Case{9, 0, 0}}) {
        CLoop loop(c.kind);
        EXPECT_EQ(loop.m_colour, c.colour) << c.kind;
        EXPECT_EQ(loop.m_channel, c.channel) << c.kind;
        // Until a record or a caller sets them, id and point index are -1.
        EXPECT_EQ(loop.m_id, -1);
        EXPECT_EQ(loop.m_pointIndex, -1);
        EXPECT_EQ(loop.m_active, 1);
    }
}

// The paired fields get different values, such as 5 and 7 steps, so that two fields swapped
// between Write and Read would show.
TEST(TrackRecordTest, SectionAndLoopRecordsRoundTrip) {
    CTrackSection section(nullptr, 0);
    section.m_number = -3;
    section.SetLength(200);
    section.m_turn = -0.0123;
    section.m_leftChangeSteps = 5;
    section.m_rightChangeSteps = 7;
    section.m_leftTargetWidth = 12.5;
    section.m_rightTargetWidth = 9.25;
    std::vector<BYTE> bytes;
    section.Write(bytes);
    ASSERT_EQ(bytes.size(), CTrackSection::kRecordSize);
    platform::SpanReader reader(bytes);
    // Length 0 at first, so the 402 outline entries checked below, 2 * 200 + 2, can only come from
    // Read sizing the arrays.
    CTrackSection read(nullptr, 0);
    read.Read(reader);
    // Read must use up exactly one record, or the next record in a file would start at the wrong
    // byte.
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(read.m_number, -3);
    EXPECT_EQ(read.GetLength(), 200);
    EXPECT_EQ(read.m_outline.size(), 402u);
    EXPECT_EQ(read.m_turn, -0.0123);
    EXPECT_EQ(read.m_leftChangeSteps, 5);
    EXPECT_EQ(read.m_rightChangeSteps, 7);
    EXPECT_EQ(read.m_leftTargetWidth, 12.5);
    EXPECT_EQ(read.m_rightTargetWidth, 9.25);

    CLoop loop(4);
    loop.m_storedId = 8;
    loop.m_id = 9;
    loop.m_pointIndex = 33;
    loop.m_flipped = 1;
    loop.m_fixedId = 2;
    loop.m_reserved[0] = 1.5;
    loop.m_reserved[1] = -2.5;
    loop.m_channel = 6;
    loop.m_active = 0;
    // The size check counts the loop record alone, so the section's bytes have to go first.
    bytes.clear();
    loop.Write(bytes);
    ASSERT_EQ(bytes.size(), CLoop::kRecordSize);
    // Read into a loop of another kind: the record's kind, flip, channel and activity replace
    // its own, its colour stays that of its own kind.
    platform::SpanReader loopReader(bytes);
    CLoop readLoop(0);
    readLoop.Read(loopReader);
    EXPECT_TRUE(loopReader.IsAtEnd());
    EXPECT_EQ(readLoop.m_storedId, 8);
    // An id that is set survives beside a different stored id; only -1 is replaced.
    EXPECT_EQ(readLoop.m_id, 9);
    EXPECT_EQ(readLoop.m_pointIndex, 33);
    EXPECT_EQ(readLoop.m_kind, 4);
    EXPECT_EQ(readLoop.m_flipped, 1);
    EXPECT_EQ(readLoop.m_fixedId, 2);
    EXPECT_EQ(readLoop.m_reserved[0], 1.5);
    EXPECT_EQ(readLoop.m_reserved[1], -2.5);
    EXPECT_EQ(readLoop.m_channel, 6);
    EXPECT_EQ(readLoop.m_active, 0);
    // 0x00FF00 belongs to kind 0, which the loop was constructed with, although m_kind now says 4.
    EXPECT_EQ(readLoop.m_colour, 0x00FF00u);
}

TEST(TrackRecordTest, LoopWithoutIdTakesTheStoredOneAndShortRecordsFail) {
    CLoop loop(0);
    loop.m_storedId = 5;
    loop.m_id = -1;
    std::vector<BYTE> bytes;
    loop.Write(bytes);
    platform::SpanReader reader(bytes);
    CLoop read(0);
    read.Read(reader);
    EXPECT_EQ(read.m_id, 5);

    // One byte short is enough to make the read fail.
    bytes.pop_back();
    platform::SpanReader shortReader(bytes);
    CLoop failed(0);
    try {
        failed.Read(shortReader);
        ADD_FAILURE() << "a short loop record was read";
    } catch (CQRVException* e) {
        // The exception is thrown as a pointer, so the handler has to take ownership of it to have
        // it freed.
        CQRVExceptionPtr owned(e);
        EXPECT_NE(e->GetReason().find("loop record"), std::string::npos);
    }
    // The failed read took nothing, so the length has to be tested before the first field is read.
    EXPECT_EQ(shortReader.GetPosition(), 0u);
}

// More laps come first whatever the time, so 6 laps in 120 seconds lead 5 laps in 90. On equal
// laps the shorter time wins, 90 before 100.
TEST(TrackCoreTest, StandingsByLapsThenTime) {
    CCore core;
    const struct {
        int laps;
        std::int64_t seconds;
    } entries[] = {{5, 100}, {5, 90}, {6, 120}};
    for (const auto& entry : entries) {
        auto competitor = std::make_unique<CTCompetitor>();
        competitor->m_laps = entry.laps;
        competitor->m_totalRaceTime = entry.seconds * 1000000;
        // m_standings holds plain pointers to what m_competitors owns, and the pointer has to be
        // taken before the move empties the local one.
        core.m_standings.push_back(competitor.get());
        core.m_competitors.push_back(std::move(competitor));
    }
    core.UpdateStandings();
    EXPECT_EQ(core.m_standings[0], core.m_competitors[2].get());
    EXPECT_EQ(core.m_standings[1], core.m_competitors[1].get());
    EXPECT_EQ(core.m_standings[2], core.m_competitors[0].get());
}

TEST(TrackCoreTest, RandomNumbersFollowTheRuntimeGenerator) {
    CCore core;
    core.SeedRandom(1);
    // These are the first numbers of the Microsoft C runtime's rand for seed 1. Its state becomes
    // 1 * 214013 + 2531011 = 2745024, and the bits from 16 upwards give 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(core.NextRandom(), value);

    // The scaled numbers are the same sequence, mapped onto [0, range] or [-range, range].
    core.SeedRandom(12345);
    // Each core keeps its own generator state, and GetRandomNumber draws exactly one number per
    // call. The twin therefore stays in step with two draws per round; an extra draw in either
    // would break all later comparisons.
    CCore twin;
    twin.SeedRandom(12345);
    double low = 0, high = 0;
    for (int i = 0; i < 20000; ++i) {
        const int r = twin.NextRandom();
        const double positive = core.GetRandomNumber(70, true);
        EXPECT_DOUBLE_EQ(positive, r / 32767.0 * 70);
        ASSERT_LE(positive, 70.0);
        const double both = core.GetRandomNumber(30, false);
        // A draw of 0 maps to -30 and the largest, 32767, to 30, so both ends can be reached.
        EXPECT_DOUBLE_EQ(both, twin.NextRandom() / 32767.0 * 60 - 30);
        low = std::min(low, both);
        high = std::max(high, both);
    }
    EXPECT_GE(low, -30.0);
    EXPECT_LE(high, 30.0);
    // The outermost unit at either end is about a sixtieth of the range, so 20000 draws reach it
    // many times over.
    EXPECT_LT(low, -29.0);
    EXPECT_GT(high, 29.0);
}

}  // namespace track_geometry_test
