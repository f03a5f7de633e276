/*
 * Runs the settings dialog of one picture object, with one button that loads an image and one that
 * gives the object its image's natural size. For the natural size, the image's pixels and
 * resolution become hundredths of a millimetre, then pixels at the window's resolution, and the
 * result is cut to the page band the object belongs to. Both buttons act directly on the picture
 * and the dialog holds no pending values, so OK and Cancel only set the dialog's result.
 * Initialize has to supply the picture and the window before the buttons can do anything.
 */
#include "console/print/editor/PicturePropDlg.h"

#include <QtGui/QImage>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "common/ProgramContext.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/Picture.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Hundredths of a millimetre in an inch.
constexpr int kHimetricInch = 2540;
// Dots a metre at 96 dots an inch, for a picture that names no resolution.
constexpr int kDefaultDotsPerMeter = 3780;

// MulDiv's rounding: to the nearest, halves away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // A zero denominator yields -1, not a division fault.
    if (denominator == 0)
        return -1;
    // Widened before multiplying, since the product of two ints can exceed an int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    // Half the denominator is added to the magnitude and the sign put back afterwards, so
    // negatives round as positives do: 1000 * 96 / 2540 is 37.8 and gives 38, and -1000 gives -38.
    const long long rounded = (product >= 0) == (denominator > 0)
                                  ? (std::llabs(product) + half) / std::llabs(denominator)
                                  : -((std::llabs(product) + half) / std::llabs(denominator));
    return static_cast<int>(rounded);
}

}  // namespace

CPicturePropDlg::CPicturePropDlg(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_originalSize(new CQRVButton(QStringLiteral("lgButton_Set_Original_Size"), this)),
      m_load(new CQRVButton(QStringLiteral("lgButton_Load_Picture"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_group(new CQRVGroupCtrl(this)) {
    setWindowTitle(QStringLiteral("Picture Settings"));
    auto* layout = new QVBoxLayout(this);
    // This layout belongs to the group, so adding the two action buttons to it also makes them the
    // group's children.
    auto* inside = new QVBoxLayout(m_group);
    inside->setContentsMargins(12, 28, 12, 12);
    for (CQRVButton* button : {m_originalSize, m_load}) {
        button->setMinimumSize(135, 23);
        inside->addWidget(button);
    }
    layout->addWidget(m_group);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_originalSize, &QPushButton::clicked, this, [this] { OnButtonOriginalSize(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnButtonLoad(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CPicturePropDlg::~CPicturePropDlg() = default;

// The pointers are borrowed and must stay valid while the dialog is in use. The button handlers
// test for a null picture, and the resize also for a null window, and then do nothing.
void CPicturePropDlg::Initialize(CRMComm* client, CQRVInterface* look, CMainWnd* window, CPicture* picture) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_window = window;
    m_picture = picture;
}

BOOL CPicturePropDlg::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_group->Initialize(GetInterface(), ToQString(CProgramContext::Translate("lgButton_Options")));
        if (CQRVInterface* look = GetInterface()) {
            // Without a look the buttons keep their default style and the dialog still opens.
            for (CQRVButton* button : {m_load, m_originalSize, m_ok, m_cancel})
                look->SetButtonStyle(*button, QString(), 0, 0);
        }
        return 1;
    }
    QRV_CATCH("CPicturePropDlg::OnInitDialog()")
}

void CPicturePropDlg::OnButtonLoad() {
    QRV_TRY {
        if (m_picture != nullptr)
            m_picture->OnControlAction(CPicture::kLoadControl);
    }
    QRV_CATCH("CPicturePropDlg::OnButtonLoad()")
}

// Each axis uses its own resolution and falls back separately when the image names none. 378
// pixels at 3780 dots a metre give 10000, which is 100 mm. The product is widened because it would
// pass an int's range from 21475 pixels on.
QSize CPicturePropDlg::HimetricSize(const QImage& image) {
    auto himetric = [](int pixels, int dotsPerMeter) {
        if (dotsPerMeter <= 0)
            dotsPerMeter = kDefaultDotsPerMeter;
        // Pixels over dots a metre is metres; a metre holds 100000 hundredths of a millimetre.
        return static_cast<int>(static_cast<long long>(pixels) * 100000 / dotsPerMeter);
    };
    return QSize(himetric(image.width(), image.dotsPerMeterX()),
                 himetric(image.height(), image.dotsPerMeterY()));
}

// Takes the size back to pixels at the given resolution: 10000 at 96 dots an inch gives 378.
QSize CPicturePropDlg::HimetricToPixels(const QSize& himetric, int dpiX, int dpiY) {
    return QSize(MulDiv(himetric.width(), dpiX, kHimetricInch),
                 MulDiv(himetric.height(), dpiY, kHimetricInch));
}

QSize CPicturePropDlg::OriginalSize(const QRect& box, const QSize& natural, const QRect& header,
                                    const QRect& footer) {
    const int y = box.y();
    // Edges are taken as origin plus size because QRect::bottom() and right() lie one unit short
    // of that.
    const int headerBottom = header.y() + header.height();
    // A box starting above the header's bottom edge gives a negative left side and so always takes
    // the header; a tie takes the footer. With the header ending at 100 and the footer starting at
    // 1000, y 300 compares 200 with 700 and picks the header.
    const QRect& band = y - headerBottom < std::abs(y - footer.y()) ? header : footer;
    // Width and height are limited independently, so the proportions can change: a natural 400 by
    // 300 with only 100 units left below the top becomes 400 by 100.
    const int width = std::min(natural.width(), band.x() + band.width() - box.x());
    const int height = std::min(natural.height(), band.y() + band.height() - y);
    // A limit below the minimum (an object below the header band yet nearer to it) leaves the
    // object at the smallest size an object can have.
    return QSize(std::max(width, CDrawObject::kMinimumSize), std::max(height, CDrawObject::kMinimumSize));
}

// The box keeps its top left corner and only its size changes. The new box is set before the
// repaint is requested, so that the repaint shows the new size.
void CPicturePropDlg::OnButtonOriginalSize() {
    QRV_TRY {
        if (m_picture == nullptr || !m_picture->HasPicture() || m_window == nullptr)
            return;
        const QSize natural = HimetricToPixels(HimetricSize(m_picture->GetImage()), m_window->logicalDpiX(),
                                               m_window->logicalDpiY());
        QRect header;
        QRect footer;
        m_window->GetBands(header, footer);
        QRect box = m_picture->GetBox();
        box.setSize(OriginalSize(box, natural, header, footer));
        m_picture->SetBox(box);
        m_window->InvalidateAll();
        m_picture->UpdateRect();
    }
    QRV_CATCH("CPicturePropDlg::OnButtonOriginalSize()")
}

void CPicturePropDlg::OnOK() {
    accept();
}

void CPicturePropDlg::OnCancel() {
    // The qualified call goes straight to Qt's reject, past any override in a derived dialog
    // class.
    QDialog::reject();
}
