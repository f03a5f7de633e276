// The built-in tracks: both load from the program's resources, close, keep their pit lane beside
// the track, and are painted (pit lane under the track, white edges, the finish loops).
// With TARVEX_SHOTS naming a folder the pictures are saved there as PNG files.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "console/simulator/TrackPainting.h"
#include "console/simulator/model/DataTransfer.h"
#include "console/simulator/model/TrackModel.h"
#include "console/tests/ConsoleTestSupport.h"

namespace track_painting_test {

// The program's one application, the console's: the window tests of this program need widgets.
QGuiApplication& Application() {
    return consoletest::TestApplication();
}

QImage Paint(CCore& core, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 96, 0));
    QPainter painter(&image);
    core.Draw(&painter);
    painter.end();
    return image;
}

int CountColour(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

TEST(BuiltInTrackTest, BothTracksLoadCloseAndArePainted) {
    Application();
    struct Case {
        int id;
        const char* file;
        int lapCount;
    };
    for (const Case& c : {Case{kOvalTrackId, "oval.png", 50}, Case{kRoadTrackId, "road_course.png", 71}}) {
        SCOPED_TRACE(c.file);
        CCore core;
        core.OnSize(800, 600);
        ASSERT_TRUE(LoadBuiltInTrack(core, c.id));
        EXPECT_TRUE(core.m_trackLoaded);
        EXPECT_EQ(core.m_lapCount, c.lapCount);
        ASSERT_FALSE(core.m_trackPoints.empty());
        ASSERT_FALSE(core.m_pitPoints.empty());
        core.CentreTrack(0, 0, 800, 600);

        // The lap closes: its last point is one step from its first.
        const CTrackPoint& first = *core.m_trackPoints.front();
        const CTrackPoint& last = *core.m_trackPoints.back();
        EXPECT_NEAR(std::hypot(first.x - last.x, first.y - last.y), 10 * core.m_scale, 0.5);
        // The pit lane ends beside the track, further round than it left it.
        ASSERT_GE(core.m_pitEndPointIndex, 0);
        const CTrackPoint& pitEnd = *core.m_pitPoints.back();
        const CTrackPoint& rejoin = *core.m_trackPoints[static_cast<std::size_t>(core.m_pitEndPointIndex)];
        EXPECT_LT(std::hypot(pitEnd.x - rejoin.x, pitEnd.y - rejoin.y), 10 * core.m_scale);
        EXPECT_GT(core.m_pitEndPointIndex, core.m_pitEntryPointIndex);
        // Every loop stands on a point; the finish loop on the track, the others in the pit lane.
        EXPECT_NE(core.m_finishLoop->m_point, nullptr);
        for (CLoop* loop : {core.m_pitFinishLoop.get(), core.m_pitInLoop.get(), core.m_pitOutLoop.get()})
            EXPECT_NE(loop->m_point, nullptr);
        for (const auto& loop : core.m_loops)
            EXPECT_NE(loop->m_point, nullptr);
        for (const auto& point : core.m_trackPoints) {
            EXPECT_GT(point->targetSpeed, 20);
            EXPECT_LE(point->targetSpeed, 165);
        }

        const QImage image = Paint(core, 800, 600);
        if (const char* shots = std::getenv("TARVEX_SHOTS")) {
            std::filesystem::create_directories(shots);
            EXPECT_TRUE(image.save(QString::fromStdString((std::filesystem::path(shots) / c.file).string())));
        }
        // The track's centre is grey, its edges white, the corners keep the background.
        const QRgb grey = qRgb(60, 60, 60);
        for (std::size_t i = 0; i < core.m_trackPoints.size(); i += 17) {
            const CTrackPoint& p = *core.m_trackPoints[i];
            EXPECT_EQ(image.pixel(static_cast<int>(p.x), static_cast<int>(p.y)), grey) << i;
        }
        EXPECT_GT(CountColour(image, qRgb(255, 255, 255)), static_cast<int>(core.m_trackPoints.size()));
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 96, 0));
        EXPECT_EQ(image.pixel(799, 599), qRgb(0, 96, 0));
        // The pit lane lies under the track: two steps after the pit entry the track's edge on the
        // pit side runs across the middle of the pit lane, and shows.
        ASSERT_EQ(core.m_pitEntryPointIndex, 0);
        const CTrackSection& straight = *core.m_trackSections[0];
        const STrackPixel pitSideEdge = (core.m_pitSide == 1 ? straight.m_rightEdge : straight.m_leftEdge)[2];
        EXPECT_EQ(image.pixel(pitSideEdge.x, pitSideEdge.y), qRgb(255, 255, 255));
        // The finish loop's flag is drawn beside the track in white.
        const STrackPixel flag = core.m_finishLoop->m_outline[3];
        EXPECT_EQ(image.pixel(flag.x, flag.y), qRgb(255, 255, 255));

        // A second frame paints the same picture.
        EXPECT_EQ(Paint(core, 800, 600), image);
    }
}

TEST(BuiltInTrackTest, LoopLabelsOnlyFromScaleThreeTenths) {
    Application();
    struct Case {
        double scale;
        bool labelled;
    };
    for (const Case& c : {Case{0.25, false}, Case{0.3, true}, Case{1.0, true}}) {
        CCore core;
        core.OnSize(400, 300);
        core.m_scale = c.scale;
        core.m_trackSections.push_back(std::make_unique<CTrackSection>(&core, 20));
        core.MakeTrackPoints(core.m_trackSections, core.m_trackPoints);
        core.m_originX = 20;
        core.m_originY = 250;
        core.m_finishLoop->m_id = 1;
        core.m_finishLoop->m_core = &core;
        core.m_finishLoop->m_point = core.m_trackPoints[10].get();
        core.Recalculate();
        ASSERT_TRUE(core.m_finishLoop->m_visible);
        const QImage one = Paint(core, 400, 300);
        core.m_finishLoop->m_id = 88;
        const QImage other = Paint(core, 400, 300);
        EXPECT_EQ(one != other, c.labelled) << c.scale;
        const STrackPixel flag = core.m_finishLoop->m_outline[2];
        EXPECT_EQ(one.pixel(flag.x, flag.y), qRgb(255, 255, 255)) << c.scale;
    }
}

}  // namespace track_painting_test
