#include "console/shell/SplashDlg.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <vector>

#include "common/Package.h"
#include "console/shell/ConsolePictures.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

CSplashDlg::CSplashDlg(QWidget* parent, CQRVInterface* look)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_look(look) {
    QRV_TRY {
        setModal(true);
        setObjectName(QStringLiteral("SplashDlg"));
        resize(dialogform::Units(QRect(0, 0, 430, 215)).size());
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        setPalette(palette);
        AddControl(kIdPicture, QRect(0, 0, 425, 196));
        AddControl(kIdDescription, QRect(16, 153, 225, 17));
        AddControl(kIdCopyright, QRect(16, 174, 280, 19));
        AddControl(kIdVersion, QRect(331, 170, 53, 8));
        AddControl(kIdBuild, QRect(384, 170, 35, 8));
        AddControl(kIdRelease, QRect(340, 180, 74, 8));
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
    }
    QRV_CATCH("CSplashDlg::CSplashDlg()")
}

CSplashDlg::~CSplashDlg() = default;

QLabel* CSplashDlg::AddControl(int id, const QRect& units) {
    auto* control = new QLabel(this);
    control->setObjectName(QStringLiteral("Control%1").arg(id));
    control->setGeometry(dialogform::Units(units));
    // Black text straight on the picture.
    control->setAutoFillBackground(false);
    control->setAttribute(Qt::WA_TranslucentBackground);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_controls[id] = control;
    return control;
}

QLabel* CSplashDlg::GetControl(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QPoint CSplashDlg::GetCentredPosition(const QSize& screen, const QSize& window) {
    return QPoint(screen.width() / 2 - window.width() / 2, screen.height() / 2 - window.height() / 2);
}

void CSplashDlg::showEvent(QShowEvent* event) {
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void CSplashDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape would end a dialog; this window ends only by its timer.
    event->accept();
}

BOOL CSplashDlg::OnInitDialog() {
    QRV_TRY {
        m_timer->start(m_showTime);

        const QImage picture = LoadConsoleBitmap(ConsolePicture::kSplashPicture);
        QLabel* pictureControl = GetControl(kIdPicture);
        pictureControl->setPixmap(QPixmap::fromImage(picture));
        pictureControl->resize(picture.size());

        Setup(LoadConsoleBitmap(ConsolePicture::kSplashMask));

        if (CPackage* package = CPackage::GetProgramPackage())
            ShowProductTexts([this](int id) { return GetControl(id); }, m_look, *package);
        return 1;
    }
    QRV_CATCH("CSplashDlg::OnInitDialog()")
}

void CSplashDlg::ShowProductTexts(const std::function<QLabel*(int id)>& control, const CQRVInterface* look,
                                  const CPackage& package) {
    QRV_TRY {
        if (look != nullptr && look->IsInitialized()) {
            for (int id : {kIdDescription, kIdVersion})
                control(id)->setFont(look->GetBoldFont().GetFont());
            for (int id : {kIdCopyright, kIdBuild})
                control(id)->setFont(look->GetNormalFont().GetFont());
        }
        const DWORD version = package.GetProductVersion();
        control(kIdVersion)->setText(ToQString("Version: " + VersionToString(version, false)));
        control(kIdBuild)->setText(QStringLiteral("Build: %1").arg(version & 0xFFFF));
        control(kIdDescription)->setText(ToQString(package.GetTranslation("lgLabel_Splash_Description")));
        control(kIdCopyright)->setText(ToQString(package.GetTranslation("lgMsgGeneral_Copyright")));
        control(kIdRelease)->setText(ToQString(package.GetReleaseLabel()));
        // The template's places hold the template font's texts; a text that needs more room gets
        // it rather than being cut off.
        for (int id : {kIdDescription, kIdCopyright, kIdVersion, kIdBuild, kIdRelease}) {
            QLabel* label = control(id);
            label->resize(label->size().expandedTo(label->sizeHint()));
        }
        // Version and build share a line that ends where the template's build ends; texts wider
        // than the template's move the pair to the left rather than past that end.
        QLabel* versionLabel = control(kIdVersion);
        QLabel* buildLabel = control(kIdBuild);
        const int gap = versionLabel->fontMetrics().averageCharWidth();
        const int end = dialogform::Units(QRect(384, 170, 35, 8)).right();
        const int width = versionLabel->sizeHint().width() + gap + buildLabel->sizeHint().width();
        if (versionLabel->x() + width > end) {
            versionLabel->move(end - width, versionLabel->y());
            buildLabel->move(end - buildLabel->sizeHint().width(), buildLabel->y());
        } else {
            buildLabel->move(
                std::max(buildLabel->x(), versionLabel->x() + versionLabel->sizeHint().width() + gap),
                buildLabel->y());
        }
    }
    QRV_CATCH("CSplashDlg::ShowProductTexts()")
}

void CSplashDlg::Setup(const QImage& mask) {
    QRV_TRY {
        std::optional<QRegion> region = BitmapToRegion(mask, kKeyColour, kTolerance);
        if (region) {
            setMask(*region);
            resize(mask.size());
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen != nullptr) {
                const QRect area = screen->geometry();
                move(area.topLeft() + GetCentredPosition(area.size(), mask.size()));
            }
        }
        update();
    }
    QRV_CATCH("CSplashDlg::Setup()")
}

std::optional<QRegion> CSplashDlg::BitmapToRegion(const QImage& bitmap, COLORREF key, COLORREF tolerance,
                                                  int chunk) {
    QRV_TRY {
        if (bitmap.isNull())
            return std::nullopt;
        const QImage copy = bitmap.convertToFormat(QImage::Format_RGB32);
        auto high = [](BYTE keyValue, BYTE toleranceValue) {
            return static_cast<int>(std::min(255, keyValue + toleranceValue));
        };
        const int lowR = GetRValue(key), highR = high(GetRValue(key), GetRValue(tolerance));
        const int lowG = GetGValue(key), highG = high(GetGValue(key), GetGValue(tolerance));
        const int lowB = GetBValue(key), highB = high(GetBValue(key), GetBValue(tolerance));
        auto transparent = [&](QRgb pixel) {
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            return r >= lowR && r <= highR && g >= lowG && g <= highG && b >= lowB && b <= highB;
        };

        const int limit = std::max(1, chunk);
        QRegion region;
        std::vector<QRect> rectangles;
        rectangles.reserve(static_cast<std::size_t>(std::min(limit, 4096)));
        auto flush = [&] {
            if (rectangles.empty())
                return;
            // Each row's runs are sorted, one pixel high and never touch: what setRects takes.
            QRegion part;
            part.setRects(rectangles.data(), static_cast<int>(rectangles.size()));
            region = region.united(part);
            rectangles.clear();
        };
        for (int y = 0; y < copy.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
            int x = 0;
            while (x < copy.width()) {
                while (x < copy.width() && transparent(line[x]))
                    ++x;
                const int start = x;
                while (x < copy.width() && !transparent(line[x]))
                    ++x;
                if (x > start) {
                    rectangles.emplace_back(QPoint(start, y), QPoint(x - 1, y));
                    if (static_cast<int>(rectangles.size()) >= limit)
                        flush();
                }
            }
        }
        flush();
        return region;
    }
    QRV_CATCH("CSplashDlg::BitmapToRegion()")
}
