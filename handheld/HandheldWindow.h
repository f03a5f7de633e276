// The handheld viewer's window: a menu bar (the status button, File, View, Go), two text views of
// which the hidden one loads and then swaps in, the manual connection's entry fields below the
// settings page, and the one-second tick. What it shows and when is decided by
// CHandheldNavigator; this class only carries it out.
//
// The views read the page files and everything the pages pull in (pictures, style sheets)
// through one CCacheReader: nothing outside the cache folder, no device or FIFO, nothing over its
// bound, and no picture whose pixels alone would fill the device.
//
// Threads: the GUI thread; the feed's receivers post their packets here.
#pragma once

#include <QtWidgets/QMainWindow>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "handheld/CacheReader.h"
#include "handheld/HandheldNavigator.h"

class QAction;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QToolButton;

class CHandheldWindow : public QMainWindow, public IHandheldViewHost {
public:
    explicit CHandheldWindow(const std::filesystem::path& cacheFolder, QWidget* parent = nullptr);
    ~CHandheldWindow() override;

    CHandheldNavigator& Navigator() { return *m_navigator; }
    // The text the shown view holds (for tests and pictures).
    QString ShownText() const;
    int StatusImage() const { return m_statusImage; }
    // What the views read and refused.
    const CCacheReader& GetCacheReader() const { return m_reader; }
    // A picture of more pixels than this is refused (16 MB decoded).
    static constexpr long long kMaxPicturePixels = 2048LL * 2048;
    // The manual connection's fields under the settings page.
    void SetManualConnection(const QString& host, const QString& port);
    // As if the user tapped the link.
    void TapLink(const QString& href);

    // IHandheldViewHost
    void NavigateView(const std::string& address) override;
    void StopView() override;
    void AbortView() override;
    void EnableMenus() override;
    void EnableGoToPage(bool enable) override;
    void SetStatusImage(int image) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void LoadComplete(int generation, int view);
    void UpdateEntry();
    static void WriteLookFiles(const std::filesystem::path& cacheFolder);

    CCacheReader m_reader;
    std::unique_ptr<CHandheldNavigator> m_navigator;
    QStackedWidget* m_stack = nullptr;
    std::array<QTextBrowser*, 2> m_views{};
    int m_shown = 1;
    int m_generation = 0;
    QWidget* m_entry = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QToolButton* m_status = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_go = nullptr;
    QMenu* m_goToPage = nullptr;
    QTimer* m_timer = nullptr;
    int m_statusImage = 2;
};
