/*
 * Shows the viewer's pages in two stacked text views and carries out what CHandheldNavigator
 * decides. A tapped link goes through TapLink to the navigator, which calls back into
 * NavigateView; that fills the hidden view and posts LoadComplete, which swaps the views and
 * reports the completed load. Page files and the resources they name are both read through the one
 * cache reader. A generation number shared by NavigateView, StopView and AbortView makes outdated
 * completions harmless. Feed notices are handed to the window's thread, and a timer drives the
 * navigator's tick.
 */
#include "handheld/HandheldWindow.h"

#include <QtCore/QBuffer>
#include <QtCore/QStringDecoder>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QImageReader>
#include <QtGui/QIntValidator>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <fstream>
#include <optional>

namespace {

// The navigator expects one tick a second; its kLoadTimeoutTicks is counted in this unit.
constexpr int kTickMs = 1000;

// The status button's four pictures: a steady and a lit dot while connected, the same in red
// otherwise.
QIcon StatusIcon(int image) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The upper half of the number picks the colour, its parity the brightness: 3 is not connected
    // and lit, so a lightened red.
    const bool connected = image < 2;
    const bool lit = image % 2 == 1;
    QColor color = connected ? QColor(0, 150, 0) : QColor(190, 0, 0);
    if (lit)
        color = color.lighter(160);
    painter.setBrush(color);
    painter.setPen(QPen(Qt::black, 1));
    // The half-pixel edges put the one-pixel outline on whole pixels, with room left inside the 16
    // by 16 picture.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

// The format is named because a memory buffer has no file suffix to take it from.
QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file already there is kept, so a changed style sheet or picture survives the next start. The
// error_code forms do not throw on a file system failure, so the window still opens without the
// file.
void WriteIfMissing(const std::filesystem::path& path, const QByteArray& bytes) {
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A view that takes every resource a page names from the cache reader, never from the address
// itself: QTextBrowser would read any local file, /dev/zero and FIFOs included. A refusal is an
// empty resource, not none: for none the document would read the file itself.
class CHandheldBrowser : public QTextBrowser {
public:
    CHandheldBrowser(CCacheReader& reader, QWidget* parent) : QTextBrowser(parent), m_reader(reader) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        const QVariant refused = QVariant::fromValue(QByteArray());
        // Relative names depend on the base address NavigateView has set: on the page
        // /cache/home.html, "css/main.css" becomes /cache/css/main.css.
        const QUrl url = document()->baseUrl().resolved(name);
        // Another scheme (http:, data:, qrc:) gives no local path, which the reader refuses.
        const std::optional<std::string> bytes =
            m_reader.Read(url.isLocalFile() ? std::filesystem::path(url.toLocalFile().toStdString())
                                            : std::filesystem::path());
        if (!bytes)
            return refused;
        QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
        if (type == QTextDocument::ImageResource) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            // The size is asked for before the view decodes the picture, so an oversized one is
            // refused before its pixels take up memory. The product is a long long because 100000
            // by 100000 would overflow an int.
            const QSize size = QImageReader(&buffer).size();
            if (size.isValid() &&
                static_cast<long long>(size.width()) * size.height() > CHandheldWindow::kMaxPicturePixels)
                return refused;
        }
        return data;
    }

private:
    CCacheReader& m_reader;
};

}  // namespace

CHandheldWindow::CHandheldWindow(const std::filesystem::path& cacheFolder, QWidget* parent)
    : QMainWindow(parent), m_reader(cacheFolder) {
    setWindowTitle(QStringLiteral("Vexola Handheld"));
    // Done before Start loads the first page, so that a page naming these files can find them.
    WriteLookFiles(cacheFolder);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(central);
    for (int index = 0; index < 2; ++index) {
        QTextBrowser* view = new CHandheldBrowser(m_reader, m_stack);
        // The views must not follow links themselves; a tap only raises anchorClicked, and the
        // navigator decides what is loaded.
        view->setOpenLinks(false);
        view->setFrameShape(QFrame::NoFrame);
        // The handler keeps its own view, because a relative link must be resolved against the
        // page it was tapped on.
        connect(view, &QTextBrowser::anchorClicked, this, [this, view](const QUrl& url) {
            const QString href = url.toString();
            // The viewer's own commands are not addresses; the rest is read against the page.
            if (href.startsWith(QStringLiteral("RDS")))
                TapLink(href);
            else
                TapLink(view->document()->baseUrl().resolved(url).toString());
        });
        m_views[index] = view;
        m_stack->addWidget(view);
    }
    m_stack->setCurrentWidget(m_views[m_shown]);
    layout->addWidget(m_stack, 1);

    m_entry = new QWidget(central);
    auto* entryLayout = new QHBoxLayout(m_entry);
    entryLayout->setContentsMargins(6, 4, 6, 4);
    entryLayout->addWidget(new QLabel(QStringLiteral("IP Adress"), m_entry));
    m_host = new QLineEdit(m_entry);
    m_host->setMaxLength(35);
    entryLayout->addWidget(m_host, 3);
    m_port = new QLineEdit(m_entry);
    m_port->setMaxLength(7);
    // The validator limits typing, but an unfinished entry such as an empty field remains
    // possible, and TapLink passes it on as it is.
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    entryLayout->addWidget(m_port, 1);
    layout->addWidget(m_entry);
    setCentralWidget(central);

    // The menus and views come before the navigator, which calls back into them through the host
    // interface, from Start onwards.
    CreateMenus();
    m_navigator = std::make_unique<CHandheldNavigator>(cacheFolder, *this);
    // Set before Start so that no early notice is lost. A call from a receiver's thread is queued
    // to the window's thread, where ProcessFeed may touch the navigator and the views.
    m_navigator->SetNotify(
        [this] { QMetaObject::invokeMethod(this, [this] { m_navigator->ProcessFeed(); }); });
    m_navigator->Start();
    // Filled after Start, which has read the settings by then.
    m_host->setText(QString::fromStdString(m_navigator->GetHost()));
    m_port->setText(QString::number(m_navigator->GetPort()));
    UpdateEntry();

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_navigator->Tick();
        // The menus and the feed can change the page without passing through TapLink, so each tick
        // brings the entry row in line again.
        UpdateEntry();
    });
    m_timer->start();
    resize(480, 640);
}

CHandheldWindow::~CHandheldWindow() {
    // The receivers stop before the window they post to goes.
    m_navigator.reset();
}

void CHandheldWindow::WriteLookFiles(const std::filesystem::path& cacheFolder) {
    WriteIfMissing(cacheFolder / "css" / "main.css",
                   "body { font-family: sans-serif; font-size: 10pt; }\n"
                   ".pagetitle { font-size: 12pt; font-weight: bold; }\n"
                   ".working { color: #C00000; }\n.loading { color: #0000C0; }\n"
                   ".footer { font-size: 8pt; }\n.button { font-weight: bold; }\n");
    QImage header(162, 35, QImage::Format_RGB32);
    header.fill(Qt::black);
    {
        // The painter ends with this block, so the drawing is finished when PngBytes reads the
        // image.
        QPainter painter(&header);
        painter.setPen(QColor(255, 255, 0));
        QFont font = painter.font();
        font.setBold(true);
        // A size in pixels keeps the text within the 35 pixel high picture whatever the screen's
        // resolution.
        font.setPixelSize(16);
        painter.setFont(font);
        painter.drawText(header.rect().adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Vexola Handheld"));
    }
    // The view reads pictures by their content, whatever their name says.
    WriteIfMissing(cacheFolder / "images" / "header.gif", PngBytes(header));
    // This format has an alpha channel, which the transparent fill needs; the header's RGB32 has
    // none.
    QImage spacer(2, 2, QImage::Format_ARGB32);
    spacer.fill(Qt::transparent);
    WriteIfMissing(cacheFolder / "images" / "spacer.gif", PngBytes(spacer));
}

// Runs before the navigator exists. That works because the handlers read m_navigator only when an
// entry is chosen, after the constructor has finished.
void CHandheldWindow::CreateMenus() {
    m_status = new QToolButton(menuBar());
    m_status->setAutoRaise(true);
    // The first picture is set here because SetStatusImage ignores a number equal to the current
    // one and would leave the button blank.
    m_status->setIcon(StatusIcon(m_statusImage));
    connect(m_status, &QToolButton::clicked, this,
            [this] { m_navigator->Navigate(m_navigator->LocalAddress("home.html")); });
    menuBar()->setCornerWidget(m_status, Qt::TopLeftCorner);

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Minimize"), this, [this] { showMinimized(); });
    file->addSeparator();
    // Goes through close() so that closeEvent runs and the navigator keeps its settings.
    file->addAction(QStringLiteral("Exit"), this, [this] { close(); });

    m_view = menuBar()->addMenu(QStringLiteral("View"));
    m_view->addAction(QStringLiteral("Refresh"), this, [this] { m_navigator->Refresh(); });
    m_view->setEnabled(false);

    m_go = menuBar()->addMenu(QStringLiteral("Go"));
    m_go->addAction(QStringLiteral("Home"), this,
                    [this] { m_navigator->Navigate(m_navigator->LocalAddress("home.html")); });
    m_go->addAction(QStringLiteral("Settings"), this,
                    [this] { m_navigator->Navigate(m_navigator->LocalAddress("settings.html")); });
    m_go->addAction(QStringLiteral("Cache"), this,
                    [this] { m_navigator->Navigate(m_navigator->LocalAddress("cached.html")); });
    m_go->addSeparator();
    m_goToPage = m_go->addMenu(QStringLiteral("Go to page"));
    // The handlers keep only the pointer `name`, so it must point to text that lasts, such as the
    // string literals below.
    const auto page = [this](const QString& text, const char* name) {
        m_goToPage->addAction(text, this, [this, name] { m_navigator->GoToPage(name); });
    };
    page(QStringLiteral("Startpage"), "startpage");
    m_goToPage->addSeparator();
    page(QStringLiteral("Schedule"), "schedule");
    page(QStringLiteral("Run information"), "runinformation");
    page(QStringLiteral("Overall results"), "overall");
    page(QStringLiteral("Announcements"), "announcements");
    // Has its own switch, EnableGoToPage: once EnableMenus has opened "Go", the local pages can be
    // reached while this submenu stays grey.
    m_goToPage->setEnabled(false);
    m_go->setEnabled(false);
}

void CHandheldWindow::UpdateEntry() {
    m_entry->setVisible(m_navigator->IsOnSettingsPage());
}

// Only fills the two fields; the navigator learns of the values when the save link passes through
// TapLink.
void CHandheldWindow::SetManualConnection(const QString& host, const QString& port) {
    m_host->setText(host);
    m_port->setText(port);
}

void CHandheldWindow::TapLink(const QString& href) {
    std::string data;
    // The values are percent-encoded because the navigator splits the form at "&" and "=" and
    // reads "+" as a space: the host "a&b" is sent as "a%26b".
    if (href == QStringLiteral("RDSSAVESETTINGS"))
        data = "hostname=" + QUrl::toPercentEncoding(m_host->text().trimmed()).toStdString() +
               "&tcpport=" + QUrl::toPercentEncoding(m_port->text().trimmed()).toStdString();
    m_navigator->OnLinkClicked(href.toStdString(), data);
    UpdateEntry();
}

// A page still loading in the hidden view does not appear here until LoadComplete has swapped the
// views.
QString CHandheldWindow::ShownText() const {
    return m_views[m_shown]->toPlainText();
}

void CHandheldWindow::NavigateView(const std::string& address) {
    const int hidden = 1 - m_shown;
    QTextBrowser* view = m_views[hidden];
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    if (const std::size_t query = path.find('?'); query != std::string::npos)
        path.erase(query);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    // Must precede the page's text, since setting the text can already make the view ask for
    // resources relative to this address.
    view->document()->setBaseUrl(url);
    if (const std::optional<std::string> page = m_reader.Read(path)) {
        // The page's own meta charset says how to read it (the local pages say UTF-8; a cached
        // feed page is UTF-8 and says nothing, which Qt reads as UTF-8).
        const QByteArray bytes(page->data(), static_cast<qsizetype>(page->size()));
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        // A charset without a usable decoder falls back to UTF-8.
        view->setHtml(decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes));
    } else {
        // A page that cannot be read still completes as a load, so the notice is shown and the
        // navigator is not left waiting. As plain text, the path is not read as markup.
        view->setPlainText(QStringLiteral("The page %1 is not available.").arg(url.toLocalFile()));
    }
    // The view reports the completed load from the event loop, as a browser would.
    const int generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation, hidden] { LoadComplete(generation, hidden); });
}

void CHandheldWindow::LoadComplete(int generation, int view) {
    // Only the newest request counts. If a second NavigateView raises the number from 5 to 6
    // before the event loop runs, the completion carrying 5 ends here.
    if (generation != m_generation)
        return;
    if (view != m_shown) {
        // The swap comes before OnDocumentComplete: if the navigator starts another load from
        // there, NavigateView must already take the other view as the hidden one.
        m_shown = view;
        m_stack->setCurrentWidget(m_views[m_shown]);
    }
    m_navigator->OnDocumentComplete();
    UpdateEntry();
}

void CHandheldWindow::StopView() {
    // Outdates the pending completion. The text already in the hidden view stays unseen until the
    // next NavigateView replaces it.
    ++m_generation;
}

void CHandheldWindow::AbortView() {
    ++m_generation;
    m_views[1 - m_shown]->clear();
}

void CHandheldWindow::EnableMenus() {
    // Nothing in this class disables these two menus again.
    m_view->setEnabled(true);
    m_go->setEnabled(true);
}

void CHandheldWindow::EnableGoToPage(bool enable) {
    m_goToPage->setEnabled(enable);
}

void CHandheldWindow::SetStatusImage(int image) {
    // A repeated number costs no new drawing; the alternating ones each get a fresh icon.
    if (image == m_statusImage)
        return;
    m_statusImage = image;
    m_status->setIcon(StatusIcon(image));
}

void CHandheldWindow::closeEvent(QCloseEvent* event) {
    // Called while the navigator still exists; the destructor only releases it and saves nothing
    // itself.
    m_navigator->OnExit();
    event->accept();
}
