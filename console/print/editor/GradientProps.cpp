/*
 * Lets the operator edit a text object's background in place. Initialize lends the text,
 * OnInitDialog records its four background values and fills the style chooser, and from then on
 * the chooser and the colour buttons write straight into the text and ask for a repaint. Painting
 * reads the same fields back, so the text itself is the state that controls and preview share. OK
 * has nothing left to store, while cancelling writes the recorded values back. Initialize must
 * come before OnInitDialog, or there is nothing to record.
 */
#include "console/print/editor/GradientProps.h"

#include <QtGui/QPainter>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "console/print/layout/Text.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

// The template's controls carry no ids.
template <class Widget>
Widget* Place(Widget* widget, const QRect& units) {
    return dialogform::SPlacer{0, dialogform::SPlacer::kDialogUnits}(widget, 0, units);
}

}  // namespace

CGradientProps::CGradientProps(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_style(new QComboBox(this)),
      m_previewSize(new QWidget(this)),
      m_begin(new QPushButton(QStringLiteral("lgLabel_Begincolor"), this)),
      m_end(new QPushButton(QStringLiteral("lgLabel_Endcolor"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)) {
    setWindowTitle(QStringLiteral("Gradient properties"));
    setFixedSize(Units(0, 0, 267, 135).size());
    auto* label = Place(new QLabel(QStringLiteral("lgLabel_Gradient_Style"), this), QRect(7, 20, 97, 8));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(m_style, QRect(108, 17, 104, 12));
    m_style->setObjectName(QStringLiteral("953"));
    // Stays hidden: it is placed in dialog units just to lend its size to PreviewRect, while the
    // preview is painted on the dialog itself.
    Place(m_previewSize, QRect(76, 41, 122, 57))->hide();
    Place(m_begin, QRect(21, 61, 47, 14))->setObjectName(QStringLiteral("848"));
    Place(m_end, QRect(207, 60, 47, 14))->setObjectName(QStringLiteral("849"));
    Place(m_ok, QRect(85, 114, 50, 14));
    Place(m_cancel, QRect(140, 114, 50, 14));
    m_ok->setDefault(true);
    // The default chooser, which SetColourChooser can replace. A cancelled colour dialog returns
    // an invalid QColor; the colour then stays untouched.
    m_chooser = [this](COLORREF& colour) {
        QColor chosen =
            QColorDialog::getColor(ToQColor(colour), nullptr, QString(), QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid())
            return false;
        colour = FromQColor(chosen);
        return true;
    };
    connect(m_style, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeGradTypeCombo(); });
    connect(m_begin, &QPushButton::clicked, this, [this] { OnBeginColor(); });
    connect(m_end, &QPushButton::clicked, this, [this] { OnEndColor(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CGradientProps::~CGradientProps() = default;

void CGradientProps::Initialize(CRMComm* client, CQRVInterface* look, CText* text) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_text = text;
}

BOOL CGradientProps::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_text != nullptr) {
            // Recorded before the chooser is filled, with its signal blocked: adding the first
            // entry moves the index to 0, and ApplyStyle would turn on a horizontal gradient in a
            // text that may have none.
            m_keptGradient = m_text->m_gradient;
            m_keptHorizontal = m_text->m_horizontal;
            m_keptBegin = m_text->m_backColour;
            m_keptEnd = m_text->m_gradientEndColour;
        }
        {
            QSignalBlocker quiet(m_style);
            m_style->clear();
            for (const char* key : {"lgCombo_Horizontal", "lgCombo_Vertical", "lgCombo_None"})
                m_style->addItem(ToQString(CProgramContext::Translate(key)));
            m_style->setCurrentIndex(StyleEntry(m_keptGradient, m_keptHorizontal));
        }
        if (CQRVInterface* look = GetInterface()) {
            look->SetButtonStyle(*m_cancel, QString(), 0, 0);
            look->SetButtonStyle(*m_ok, QString(), 0, 0);
        }
        return 1;
    }
    QRV_CATCH("CGradientProps::OnInitDialog()")
}

// Any gradient value but 0 counts as on: 0 with 1 gives entry 2, 1 with 1 entry 0, 1 with 0 entry
// 1.
int CGradientProps::StyleEntry(int gradient, int horizontal) {
    if (gradient == 0)
        return kStyleNone;
    return horizontal != 0 ? kStyleHorizontal : kStyleVertical;
}

// An entry outside the three, such as the -1 of an empty chooser, changes neither flag.
void CGradientProps::ApplyStyle(int entry, int& gradient, int& horizontal) {
    if (entry == kStyleHorizontal) {
        gradient = 1;
        horizontal = 1;
    } else if (entry == kStyleVertical) {
        gradient = 1;
        horizontal = 0;
    } else if (entry == kStyleNone) {
        gradient = 0;
    }
}

void CGradientProps::OnSelchangeGradTypeCombo() {
    QRV_TRY {
        if (m_text != nullptr)
            ApplyStyle(m_style->currentIndex(), m_text->m_gradient, m_text->m_horizontal);
        update();
    }
    QRV_CATCH("CGradientProps::OnSelchangeGradTypeCombo()")
}

void CGradientProps::OnBeginColor() {
    QRV_TRY {
        if (m_text != nullptr && m_chooser) {
            // The chooser works on a copy, so a cancelled choice leaves the text as it was. This
            // colour is also the plain background when there is no gradient.
            COLORREF colour = m_text->m_backColour;
            if (m_chooser(colour))
                m_text->m_backColour = colour;
        }
        update();
    }
    QRV_CATCH("CGradientProps::OnBeginColor()")
}

void CGradientProps::OnEndColor() {
    QRV_TRY {
        if (m_text != nullptr && m_chooser) {
            COLORREF colour = m_text->m_gradientEndColour;
            if (m_chooser(colour))
                m_text->m_gradientEndColour = colour;
        }
        update();
    }
    QRV_CATCH("CGradientProps::OnEndColor()")
}

// Reckoned from begin for every k, so rounding does not add up from band to band. A channel going
// from 200 to 100 over length 50 has step -2.0, and band 10 gets 180. A length of 0 gives the
// begin colour.
COLORREF CGradientProps::BandColour(COLORREF begin, COLORREF end, int length, int k) {
    auto channel = [&](BYTE from, BYTE to) {
        const double step = length != 0 ? (static_cast<double>(to) - from) / length : 0.0;
        // With k from 0 to length the value stays between the two channels. Beyond that it can
        // wrap: 200 to 250 over 50 gives 260 at k = 60, kept as 4.
        return static_cast<BYTE>(static_cast<int>(from + k * step) & 0xFF);
    };
    return RGB(channel(GetRValue(begin), GetRValue(end)), channel(GetGValue(begin), GetGValue(end)),
               channel(GetBValue(begin), GetBValue(end)));
}

void CGradientProps::PaintPreview(QPainter& dc, const QRect& area, int gradient, int horizontal,
                                  COLORREF begin, COLORREF end) {
    if (gradient == 0) {
        dc.fillRect(area, ToQColor(begin));
    } else {
        const int length = horizontal != 0 ? area.height() : area.width();
        for (int k = 0; k <= length - 3; ++k) {
            // Bands two pixels thick overlapping by one, so that no line is left unpainted.
            QRect band = horizontal != 0 ? QRect(area.x(), area.y() + k + 1, area.width(), 2)
                                         : QRect(area.x() + k + 1, area.y(), 2, area.height());
            dc.fillRect(band, ToQColor(BandColour(begin, end, length, k)));
        }
    }
    const int right = area.x() + area.width() - 1;
    const int bottom = area.y() + area.height() - 1;
    dc.setPen(QColor(225, 225, 225));
    dc.drawLine(area.x(), area.y(), right, area.y());
    dc.drawLine(area.x(), area.y(), area.x(), bottom);
    // Drawn after the light lines, so black wins at the two corners they share.
    dc.setPen(Qt::black);
    dc.drawLine(area.x(), bottom, right, bottom);
    dc.drawLine(right, area.y(), right, bottom);
}

QRect CGradientProps::PreviewRect() const {
    return QRect(QPoint(kPreviewLeft, kPreviewTop), m_previewSize->size());
}

void CGradientProps::OnPaint() {
    QRV_TRY {
        QPainter dc(this);
        if (m_text != nullptr)
            PaintPreview(dc, PreviewRect(), m_text->m_gradient, m_text->m_horizontal, m_text->m_backColour,
                         m_text->m_gradientEndColour);
    }
    QRV_CATCH("CGradientProps::OnPaint()")
}

void CGradientProps::paintEvent(QPaintEvent* /*event*/) {
    // Nothing may leave a paint handler: a failure is reported and the preview stays as it is.
    QRVRunOutermost(
        "CGradientProps::paintEvent()", [this] { OnPaint(); }, ReportTo("The gradient dialog"));
}

void CGradientProps::OnOK() {
    accept();
}

// Calls QDialog::reject by name: the overridden reject() leads back here and would recurse without
// end.
void CGradientProps::OnCancel() {
    QRV_TRY {
        if (m_text != nullptr) {
            m_text->m_gradient = m_keptGradient;
            m_text->m_horizontal = m_keptHorizontal;
            m_text->m_backColour = m_keptBegin;
            m_text->m_gradientEndColour = m_keptEnd;
        }
        QDialog::reject();
    }
    QRV_CATCH("CGradientProps::OnCancel()")
}

void CGradientProps::reject() {
    // Escape and the close box cancel too.
    OnCancel();
}
