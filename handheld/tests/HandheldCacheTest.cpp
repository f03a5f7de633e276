// What the viewer's HTML view reads: page files and everything they pull in, from the cache folder
// only, regular files within a bound; and the window with a page whose pictures name a device, a
// FIFO and files outside the cache beside one of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "handheld/CacheReader.h"
#include "handheld/HandheldWindow.h"
#include "handheld/tests/HandheldTestSupport.h"
#include "handheld/tests/HandheldView.h"
#include "platform/tests/TempFolder.h"

namespace handheldcache_test {

using namespace handheldtest;

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CacheReaderTest, ReadsRegularFilesInsideTheCacheWithinTheBoundOnly) {
    TempFolder temp;
    const std::filesystem::path cache = temp.Path() / "rds";
    Write(cache / "123" / "index.html", "<p>page</p>");
    Write(cache / "123" / "images" / "logo.gif", "GIF89a");
    Write(cache / "123" / "large.css", std::string(2000, 'c'));
    Write(temp.Path() / "secret.txt", "secret");
    ASSERT_EQ(::mkfifo((temp.Path() / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((cache / "123" / "fifo.gif").c_str(), 0600), 0);
    std::filesystem::create_symlink(temp.Path() / "secret.txt", cache / "123" / "out.gif");
    std::filesystem::create_symlink(cache / "123" / "index.html", cache / "123" / "in.html");
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* bytes;  // none: refused
        bool hostile;
    };
    const Case cases[] = {
        {"a page of the cache", cache / "123" / "index.html", "<p>page</p>", false},
        {"a picture below it", cache / "123" / "images" / "logo.gif", "GIF89a", false},
        {"a link inside the cache", cache / "123" / "in.html", "<p>page</p>", false},
        {"a file beside the cache", cache / "123" / ".." / ".." / "secret.txt", nullptr, true},
        {"an endless device", "/dev/zero", nullptr, true},
        {"a FIFO elsewhere", temp.Path() / "fifo", nullptr, true},
        {"a FIFO in the cache", cache / "123" / "fifo.gif", nullptr, true},
        {"a link out of the cache", cache / "123" / "out.gif", nullptr, true},
        {"a file over the bound", cache / "123" / "large.css", nullptr, true},
        {"the cache folder itself", cache, nullptr, true},
        {"a relative path", "123/index.html", nullptr, true},
        {"a missing file", cache / "123" / "missing.html", nullptr, false},
    };
    CCacheReader reader(cache, 1000);
    std::size_t refused = 0;
    std::size_t hostile = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> bytes = reader.Read(c.path);
        EXPECT_EQ(bytes.has_value(), c.bytes != nullptr);
        if (bytes && c.bytes != nullptr) {
            EXPECT_EQ(*bytes, c.bytes);
        }
        refused += c.bytes == nullptr ? 1 : 0;
        hostile += c.hostile ? 1 : 0;
        EXPECT_EQ(reader.GetRefusedCount(), refused);
        EXPECT_EQ(reader.GetHostileCount(), hostile);
    }
}

// The picture sources of a received page: /dev/zero once froze the viewer and took 2.5 GB, a
// FIFO elsewhere was opened. Now only the cache's own picture is shown, and the page with it.
TEST(CacheReaderTest, TheWindowShowsOnlyTheCachesOwnPictures) {
    TestApplication();
    TempFolder temp;
    const std::filesystem::path cache = temp.Path() / "rds";
    const std::filesystem::path site = cache / "4311744639";
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    std::filesystem::create_directories(site / "images");
    ASSERT_TRUE(red.save(QString::fromStdString((site / "images" / "red.png").string())));
    QImage blue(40, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((temp.Path() / "blue.png").string())));
    // More pixels than a handheld shows: refused by its size, before it is decoded.
    QImage huge(3000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::green);
    ASSERT_TRUE(huge.save(QString::fromStdString((site / "images" / "huge.png").string())));
    ASSERT_EQ(::mkfifo((temp.Path() / "fifo.png").c_str(), 0600), 0);
    Write(site / "results" / "pictures.html",
          "<html><body><p>Pictures</p>"
          "<img src='file:///dev/zero'><img src='file://" +
              (temp.Path() / "fifo.png").string() + "'><img src='../../../blue.png'>" +
              "<img src='../images/huge.png'><img src='../images/red.png'>"
              "<link rel='stylesheet' href='file:///dev/zero'></body></html>");

    CHandheldWindow window(cache);
    window.show();
    CHandheldNavigator& navigator = window.Navigator();
    navigator.Navigate("file://" + (site / "results" / "pictures.html").string());
    ASSERT_TRUE(PumpUntil([] { QApplication::processEvents(QEventLoop::AllEvents, 20); },
                          [&] { return window.ShownText().contains("Pictures"); }))
        << window.ShownText().toStdString();
    QApplication::processEvents();
    const QImage shown = window.grab().toImage();
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        std::filesystem::create_directories(folder);
        shown.save(
            QString::fromStdString((std::filesystem::path(folder) / "handheld_pictures.png").string()));
    }
    int reds = 0;
    int blues = 0;
    int greens = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            reds += colour == QColor(Qt::red) ? 1 : 0;
            blues += colour == QColor(Qt::blue) ? 1 : 0;
            greens += colour == QColor(Qt::green) ? 1 : 0;
        }
    EXPECT_GE(reds, 40 * 40 / 2) << "the cache's own picture is shown";
    EXPECT_EQ(blues, 0) << "a picture outside the cache is not read";
    EXPECT_EQ(greens, 0) << "a picture of too many pixels is not decoded";
    // /dev/zero (a picture and a style sheet, one address), the FIFO and the file elsewhere.
    EXPECT_EQ(window.GetCacheReader().GetHostileCount(), 3u);
    window.close();
}

}  // namespace handheldcache_test
