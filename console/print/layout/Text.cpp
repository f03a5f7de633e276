/*
 * Implements the text box of the print layout: its saved record, its drawing, its resizing and the
 * controls that change its font and colours. Draw computes the additional text and the height the
 * words need, and keeps both in the object; Resize later relies on that height to stop the box
 * from becoming too small. The font, colour and message dialogs and the clock are replaceable
 * functions, so the methods never open a dialog directly. Drawing passes each rectangle through
 * ToDevice, which converts it only when printing. Methods that change the box finish by calling
 * UpdateRect, so that the base object follows the new edges.
 */
#include "console/print/layout/Text.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cstdlib>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/StandardChoosers.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// The last two characters of "0%d": two digits, a year's last two.
std::string TwoDigits(int value) {
    // 7 gives "07" and 12 gives "012", cut to "12". Callers pass a year as its remainder by 100,
    // so 2005 arrives as 5 and gives "05".
    std::string text = "0" + std::to_string(value);
    return text.substr(text.size() - 2);
}

}  // namespace

// The default dialogs capture this and ask for the window when they are called, not now, and do
// without a parent widget when there is no window. Because they hold this object's address, they
// must not be handed to another object; Assign leaves them out.
CText::CText(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section),
      m_text(CProgramContext::Translate("lgLabel_PlaceYourTextHere")),
      m_font(SLogFont::Arial(-13, SLogFont::kWeightNormal)),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_colourChooser([this](COLORREF& colour) {
          return ChooseStandardColour(colour,
                                      GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr);
      }),
      m_fontChooser([this](SLogFont& font) {
          if (!ChooseStandardFont(font, GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr))
              return false;
          // A text's font carries no effects.
          font.underline = 0;
          // Reached only when a font was accepted; a cancelled dialog has already returned false
          // above.
          font.strikeOut = 0;
          return true;
      }),
      m_teller([this](const std::string& message) {
          QWidget* parent = GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr;
          QMessageBox::warning(parent, QString(), ToQString(message));
      }) {
    // The box size belongs to the base class, so it is set here in the body and cannot stand in
    // the initialiser list.
    m_width = 400;
    m_height = 80;
}

CText::~CText() = default;

// One list of fields serves both loading and saving, which keeps the two orders identical. The
// record has no field names: adding, removing or swapping a line shifts everything read after it.
// The version goes only to the base class, as this part of the record does not depend on it.
BOOL CText::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        auto both = [&](auto& value) {
            // The stream operator is picked by the member's own type, so changing the type of a
            // member also changes the stored record.
            if (save)
                block << value;
            else
                block >> value;
        };
        both(m_text);
        both(m_naturalWidth);
        both(m_textHeight);
        both(m_textColour);
        both(m_backColour);
        both(m_gradientEndColour);
        both(m_fitFont);
        both(m_outlineWhileDragging);
        both(m_textBorderColour);
        both(m_textBorderSize);
        both(m_boxBorderColour);
        both(m_boxBorderSize);
        both(m_transparent);
        both(m_addDataKind);
        both(m_horizontalAlign);
        both(m_verticalAlign);
        both(m_keepProportions);
        both(m_charWidth);
        both(m_widthToHeight);
        both(m_gradient);
        both(m_horizontal);
        both(m_font.charSet);
        both(m_font.clipPrecision);
        both(m_font.escapement);
        both(m_font.faceName);
        both(m_font.height);
        both(m_font.italic);
        both(m_font.orientation);
        both(m_font.outPrecision);
        both(m_font.pitchAndFamily);
        both(m_font.quality);
        both(m_font.strikeOut);
        both(m_font.underline);
        both(m_font.weight);
        both(m_font.width);
        if (!save) {
            // A name that is too long is shortened rather than refused, and this happens before
            // CheckFont looks at the font.
            if (m_font.faceName.size() > SLogFont::kFaceNameMax)
                m_font.faceName.resize(SLogFont::kFaceNameMax);
            // The checks run on loading only, after the whole record has been read; by then the
            // members already hold the loaded values.
            CPrintDatablock::CheckMeasure(
                {m_naturalWidth, m_textHeight, m_textBorderSize, m_boxBorderSize, m_charWidth},
                "text measure");
            CPrintDatablock::CheckRatio(m_widthToHeight, "font width to height");
            CPrintDatablock::CheckFont(m_font);
        }
        return 1;
    }
    QRV_CATCH("CText::Serialize()")
}

// The clock is read once, so date and time come from the same moment. For 5 March 2024 at 14:07:09
// the kinds give "05-03-24", "14:07:09" and, with English month names, "March 5, 2024".
std::string CText::GetAdditionalData() {
    QRV_TRY {
        QDateTime now = m_clock();
        QDate date = now.date();
        QTime time = now.time();
        switch (m_addDataKind) {
            case kAddShortDate:
                return TwoDigits(date.day()) + "-" + TwoDigits(date.month()) + "-" +
                       TwoDigits(date.year() % 100);
            case kAddTime:
                return TwoDigits(time.hour()) + ":" + TwoDigits(time.minute()) + ":" +
                       TwoDigits(time.second());
            // Only the month's name follows the locale; the order of month, day and year is fixed.
            case kAddLongDate:
                return FromQString(QLocale().monthName(date.month(), QLocale::LongFormat)) + " " +
                       std::to_string(date.day()) + ", " + std::to_string(date.year());
            // Also taken by kAddNone and by unknown kinds, for which GetAddText returns an empty
            // string.
            default:
                return GetAddText();
        }
    }
    QRV_CATCH("CText::GetAdditionalData()")
}

std::string CText::GetAddText() {
    QRV_TRY {
        if (m_addDataKind == kAddZeroTime)
            return "00:00:00";
        if (m_addDataKind != kAddRunName)
            return std::string();
        CRun* run = GetContext() != nullptr ? GetContext()->GetActiveRun() : nullptr;
        if (run != nullptr && run->GetID() != static_cast<DWORD>(-1)) {
            // An ID of -1 counts as no run. The name is stored so that it can still be shown once
            // no run is active. The translated "no current run" text is stored in the same member,
            // and the next valid run overwrites it.
            m_runName = run->GetName();
            return m_runName;
        }
        // A run's name once shown stays after its timing ends.
        if (m_runName.empty())
            m_runName = CProgramContext::Translate("lgHeader_No_Current_Run");
        return m_runName;
    }
    QRV_CATCH("CText::GetAddText()")
}

// On the screen, layout units are used as device units unchanged. The same holds for printing
// without a window, as there is nothing to convert with.
QRect CText::ToDevice(QPainter& dc, const QRect& layout) const {
    if (CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr)
        return GetWindow()->ConvertRect(layout);
    return layout;
}

void CText::DrawGradientBack(QPainter* dc) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        QRect area =
            ToDevice(*dc, EdgeRect(m_left + 4, m_top + 3, m_left + m_width - 4, m_top + m_height - 4));
        if (!m_gradient) {
            // Without the gradient flag the gradient's end colour plays no part.
            dc->fillRect(area, ToQColor(m_backColour));
            return;
        }
        int n = m_horizontal ? area.height() : area.width();
        if (n <= 0)
            return;
        double step[3];
        int begin[3] = {GetRValue(m_backColour), GetGValue(m_backColour), GetBValue(m_backColour)};
        int end[3] = {GetRValue(m_gradientEndColour), GetGValue(m_gradientEndColour),
                      GetBValue(m_gradientEndColour)};
        for (int c = 0; c < 3; ++c)
            step[c] = static_cast<double>(end[c] - begin[c]) / n;
        // Bands two units wide, each overlapping the next by one.
        for (int i = 0; i <= n - 3; ++i) {
            // Each channel moves in equal steps. From 255 to 128 over 100 units the step is -1.27,
            // so band 50 has 255 - 63.5, cut to 191. The values stay between the two end colours
            // and so within 0 to 255. The last band, i = n - 3, covers offsets n - 2 and n - 1 and
            // ends exactly at the area's edge.
            QColor colour(static_cast<int>(begin[0] + i * step[0]), static_cast<int>(begin[1] + i * step[1]),
                          static_cast<int>(begin[2] + i * step[2]));
            // The flag names the direction of the bands, not of the change: horizontal bands make
            // the colour run from top to bottom.
            QRect band = m_horizontal ? QRect(area.left(), area.top() + i + 1, area.width(), 2)
                                      : QRect(area.left() + i + 1, area.top(), 2, area.height());
            dc->fillRect(band, colour);
        }
    }
    QRV_CATCH("CText::DrawGradientBack()")
}

// Besides painting, this refreshes m_addText and m_drawnTextHeight, which Resize and
// GetLongestWordWidth use. The height is measured even when only the outline is wanted. If outline
// and plain drawing both apply, the outline wins, because plain is looked at only where
// outlineOnly is false.
void CText::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        QRect r = EdgeRect(m_left + 4, m_top + 4, m_left + m_width - 4, m_top + m_height - 4);
        bool outlineOnly = IsSelected() && m_outlineWhileDragging && leftButton;
        bool plain = m_plainDrawing && IsSelected() && leftButton;
        m_addText = GetAdditionalData();
        std::string written = CProgramContext::Translate(m_text.c_str()) + m_addText;
        QFont font = ToQFont(m_font);
        QRect measure = r.adjusted(2, 2, -2, -2);
        int align = m_horizontalAlign == 1   ? Qt::AlignHCenter
                    : m_horizontalAlign == 2 ? Qt::AlignRight
                                             : Qt::AlignLeft;
        {
            QFontMetrics metrics(font, dc->device());
            m_drawnTextHeight =
                metrics.boundingRect(measure, Qt::TextWordWrap | align, ToQString(written)).height();
        }
        dc->save();
        if (!m_transparent && !outlineOnly) {
            if (plain)
                dc->fillRect(ToDevice(*dc, r), ToQColor(m_backColour));
            else
                DrawGradientBack(dc);
        }
        if (!outlineOnly) {
            dc->setPen(ToQColor(m_textColour));
            // Plain drawing, used while a selected object is handled with the left button down,
            // writes with the painter itself and needs no text services.
            if (plain) {
                dc->setFont(font);
                dc->drawText(ToDevice(*dc, measure), Qt::TextWordWrap | align, ToQString(written));
            } else if (GetWindow() != nullptr && GetWindow()->GetTextServices() != nullptr) {
                // The services belong to the window and not to this text, so style, alignment and
                // font are all set again before the text is formatted. Without a window or
                // services no text is written on this path.
                CTLTextServices& services = *GetWindow()->GetTextServices();
                CTLPainterSurface surface(*dc);
                services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
                services.SetVerticalAlignMode(CTLTextServices::kAlignTop);
                services.SetHorizontalAlignMode(static_cast<int>(m_horizontalAlign));
                // A fitted font has a positive (cell) height; the size is its magnitude either
                // way, so the text does not vanish after a fit.
                services.SetLogFont(m_font, std::abs(m_font.height));
                services.SetText(written.c_str());
                services.FormatText(surface, ToDevice(*dc, measure), 1.0);
            }
            // Four filled strips lie inside the box's edges and overlap at the corners. For a box
            // from 0 to 400 with size 2, the left strip spans 0 to 2 and the right one 398 to 400.
            // They come after the text and so cover it where they meet.
            if (m_boxBorderSize != 0) {
                int b = m_boxBorderSize;
                int right = m_left + m_width;
                int bottom = m_top + m_height;
                for (QRect strip :
                     {EdgeRect(m_left, m_top, m_left + b, bottom), EdgeRect(right - b, m_top, right, bottom),
                      EdgeRect(m_left, m_top, right, m_top + b), EdgeRect(m_left, bottom - b, right, bottom)})
                    dc->fillRect(ToDevice(*dc, strip), ToQColor(m_boxBorderColour));
            }
        }
        dc->restore();
        // An empty, transparent, borderless object stays visible.
        if (m_text.empty() && m_addText.empty() && m_transparent && m_boxBorderSize == 0) {
            QRect frame = ToDevice(*dc, r);
            dc->save();
            // The frame's sides are filled rectangles one unit thick; without a pen no outline is
            // added to that thickness.
            dc->setPen(Qt::NoPen);
            dc->setBrush(Qt::black);
            dc->drawRect(QRect(frame.left(), frame.top(), frame.width(), 1));
            dc->drawRect(QRect(frame.left(), frame.bottom(), frame.width(), 1));
            dc->drawRect(QRect(frame.left(), frame.top(), 1, frame.height()));
            dc->drawRect(QRect(frame.right(), frame.top(), 1, frame.height()));
            dc->restore();
        }
        CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CText::Draw()")
}

void CText::OnControlAction(int id) {
    QRV_TRY {
        if (id == kDeleteControl) {
            // The controls are switched off first, and nothing of the object is used after
            // DeleteThis, which asks the window to remove it.
            DisableControls();
            DeleteThis();
        } else if (id == kFontControl) {
            ChangeFont();
        }
    }
    QRV_CATCH("CText::OnControlAction()")
}

// The controls are off while the dialog is open. The box is measured again and set to the text's
// height even if the dialog was cancelled. The former font is kept in case the new one proves too
// tall.
void CText::ChangeFont() {
    DisableControls();
    const SLogFont before = m_font;
    SLogFont chosen = m_font;
    if (m_fontChooser && m_fontChooser(chosen)) {
        // A fitted font takes its height and width from the box in Resize, so the dialog may
        // change only its other properties.
        if (m_fitFont) {
            chosen.height = before.height;
            chosen.width = before.width;
        }
        m_font = chosen;
    }
    EnableControls();
    InvalidateObject();
    // The text area is the box less 2 on each side; the margin is added back below, so a text 36
    // high gives a box 40 high.
    QRect area = GetBox().adjusted(2, 2, -2, -2);
    int align = m_horizontalAlign == 1   ? Qt::AlignHCenter
                : m_horizontalAlign == 2 ? Qt::AlignRight
                                         : Qt::AlignLeft;
    QFontMetrics metrics(ToQFont(m_font));
    m_textHeight =
        metrics.boundingRect(area, Qt::TextWordWrap | align, ToQString(m_text + GetAdditionalData()))
            .height();
    area.setHeight(m_textHeight);
    QRect header;
    QRect footer;
    // Without a window or page bands there is no limit and any font is accepted.
    if (GetWindow() != nullptr && GetWindow()->GetPageBands(header, footer) &&
        m_textHeight > header.height()) {
        if (m_teller)
            m_teller(CProgramContext::Translate("lgMsgGeneral_Font_Too_Big"));
        area.setHeight(40);
        m_font = before;
    }
    area.adjust(-2, -2, 2, 2);
    m_width = area.width();
    m_height = area.height();
    // The object is invalidated once before the box changes and once after UpdateRect, so that
    // both its former and its new place are redrawn.
    UpdateRect();
    InvalidateObject();
    UpdateColourCombo();
}

// The index is checked against the first and last entry because it then selects from picked, whose
// order must match EColourEntry. The background and gradient flags are set before the dialog and
// stay set if it is cancelled.
void CText::OnComboAction(int id, int index) {
    QRV_TRY {
        if (id != kColourCombo)
            return;
        if (index < kEntryText || index > kEntryGradient) {
            EnableControls();
            return;
        }
        COLORREF* picked[] = {&m_textColour, &m_textBorderColour, &m_boxBorderColour, &m_backColour,
                              &m_gradientEndColour};
        if (index == kEntryBackground)
            m_transparent = 0;
        else if (index == kEntryGradient)
            m_gradient = 1;
        DisableControls();
        COLORREF colour = *picked[index];
        if (m_colourChooser && m_colourChooser(colour))
            *picked[index] = colour;
        UpdateColourCombo();
        EnableControls();
        InvalidateObject();
    }
    QRV_CATCH("CText::OnComboAction()")
}

void CText::UpdateColourCombo() {
    // Works on a copy with a fixed size, so the combo shows the text's face and colours however
    // large the text itself is.
    SLogFont font = m_font;
    font.height = 15;
    font.width = 10;
    ComboUpdate(m_backColour, m_textColour, font, kColourCombo);
}

// The five strings must be added in the order of EColourEntry, since OnComboAction receives only
// the position of the chosen one.
void CText::MakeControls() {
    QRV_TRY {
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteControl,
                  CProgramContext::Translate("lgHint_Delete"));
        AddCombo(kColourPicture, kColourPushedPicture, kColourCombo,
                 CProgramContext::Translate("lgHint_Change_Colors"));
        UpdateColourCombo();
        for (const char* key : {"lgHint_Text", "lgLabel_Textborder", "lgLabel_Boxborder",
                                "lgButton_Background", "lgButton_Gradient_Background"})
            AddStringToCombo(CProgramContext::Translate(key), kColourCombo);
    }
    QRV_CATCH("CText::MakeControls()")
}

void CText::DeleteThis() {
    QRV_TRY {
        if (GetWindow() != nullptr)
            GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CText::DeleteThis()")
}

// The copy is constructed for the document section, whatever the source's section. Assign comes
// before MakeControls because the colour combo is filled from the copy's font and colours.
std::unique_ptr<CDrawObject> CText::Copy() {
    QRV_TRY {
        auto copy = std::make_unique<CText>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->Assign(*this);
        copy->MakeControls();
        return copy;
    }
    QRV_CATCH("CText::Copy()")
}

void CText::Assign(const CText& other) {
    if (&other == this)
        return;
    // The drawn height is not taken over: it stays as it was until the copy's own first drawing,
    // and Resize uses the stored text height while it is 0.
    AssignBase(other);
    m_text = other.m_text;
    m_font = other.m_font;
    m_naturalWidth = other.m_naturalWidth;
    m_textHeight = other.m_textHeight;
    m_textColour = other.m_textColour;
    m_backColour = other.m_backColour;
    m_gradientEndColour = other.m_gradientEndColour;
    m_textBorderColour = other.m_textBorderColour;
    m_boxBorderColour = other.m_boxBorderColour;
    m_textBorderSize = other.m_textBorderSize;
    m_boxBorderSize = other.m_boxBorderSize;
    m_horizontalAlign = other.m_horizontalAlign;
    m_verticalAlign = other.m_verticalAlign;
    m_fitFont = other.m_fitFont;
    m_keepProportions = other.m_keepProportions;
    m_outlineWhileDragging = other.m_outlineWhileDragging;
    m_transparent = other.m_transparent;
    m_gradient = other.m_gradient;
    m_horizontal = other.m_horizontal;
    m_addDataKind = other.m_addDataKind;
    m_charWidth = other.m_charWidth;
    m_widthToHeight = other.m_widthToHeight;
    // The clock goes along, so a copy of an object with a fixed time shows that same time. The
    // default clock captures nothing and can be copied freely, unlike the dialogs.
    m_clock = other.m_clock;
    UpdateRect();
}

void CText::SetFont(const SLogFont& font) {
    // Cut to the same limit that loading applies to the name.
    m_font.faceName = font.faceName.substr(0, SLogFont::kFaceNameMax);
    m_font.charSet = font.charSet;
}

QPoint CText::CalcControlPos(int id) {
    if (id != kDeleteControl)
        return QPoint(0, 0);
    // The button sits at the box's upper right corner. In a narrow box it starts no further left
    // than m_left + 1; in a box lower than the button it moves up until their lower edges meet.
    return QPoint(std::max(m_left + m_width - kControlSize, m_left + 1),
                  std::min(m_top, m_top + m_height - kControlSize));
}

QRect CText::CalcComboPos(int id) {
    if (id != kColourCombo)
        return EdgeRect(0, 0, 10, 10);
    // The combo is normally 80 wide and ends 32 before the box's right edge: left 100 and width
    // 400 give 388 to 468. In a narrow box the right edge stays at least 16 past the box's left:
    // width 40 gives 28 to 116.
    int left = m_left + m_width - 112;
    int top = std::min(m_top, m_top + m_height - kControlSize);
    int right = std::max(m_left + m_width - 32, m_left + 16);
    int bottom = m_top + 2 * m_height + 100;
    return EdgeRect(left, top, right, bottom);
}

// Uses m_addText as last computed, so a caller wanting the present value refreshes it first, as
// Resize does. The two texts are joined without a space: "Run:" followed by "14:07:09" counts as
// one word.
int CText::GetLongestWordWidth(QPainter* dc) {
    QRV_TRY {
        std::string all = m_text + m_addText;
        std::string longest;
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t end = all.find_first_of(" \n\r", start);
            if (end == std::string::npos)
                end = all.size();
            if (end - start > longest.size())
                longest = all.substr(start, end - start);
            // At the end of the text this passes all.size() and ends the loop. Two separators in a
            // row give an empty word, which is never longer than the longest so far.
            start = end + 1;
        }
        if (longest.empty())
            return 10;
        QFontMetrics metrics(ToQFont(m_font), dc != nullptr ? dc->device() : nullptr);
        return metrics.horizontalAdvance(ToQString(longest)) + 10;
    }
    QRV_CATCH("CText::GetLongestWordWidth()")
}

// The base class applies the drag first, and the rest corrects its result with the help of the
// former edges. Without a painter nothing can be measured, so the base result stands.
void CText::Resize(const QPoint& point, QPainter* dc, DWORD handle) {
    QRV_TRY {
        const int x0 = m_left;
        const int y0 = m_top;
        const int w0 = m_width;
        const int h0 = m_height;
        CDrawObject::Resize(point, dc, handle);
        if (dc == nullptr)
            return;
        m_addText = GetAdditionalData();
        const std::string whole = m_text + m_addText;
        if (m_fitFont && !whole.empty()) {
            // The font is kept a little lower than the box: a height of 100 gives 90.
            m_font.height = static_cast<int>(m_height / 1.1);
            if (m_keepProportions) {
                // Undoes the shift of the left edge, because the width is set from the text below.
                // If a box at 100, 400 wide, was dragged to 80 and 420 wide, this gives 80 + 420 -
                // 400 = 100 again.
                if (handle == 2 || handle == 3 || handle == 4)
                    m_left = m_left + m_width - w0;
                m_font.width = static_cast<int>(m_font.height * m_widthToHeight);
                QFontMetrics metrics(ToQFont(m_font), dc->device());
                m_naturalWidth = metrics.horizontalAdvance(ToQString(whole));
                m_width = std::max(m_naturalWidth, kMinimumSize);
            } else if (w0 > 0 && m_font.height != 0) {
                // Each step scales by its own width change, so the steps of one drag multiply
                // to the change since the drag began.
                double v = static_cast<double>(m_width) / w0 * m_charWidth;
                // With a character width of 40, widening from 400 to 500 gives 50. Values of 1 or
                // less are ignored, so a narrow box cannot bring the width to 0, from which no
                // later scaling could raise it.
                if (v > 1)
                    m_charWidth = static_cast<int>(v);
                m_font.width = m_charWidth;
                // Kept for later resizes that keep proportions. The height was checked against 0
                // above.
                m_widthToHeight = static_cast<float>(m_charWidth) / static_cast<float>(m_font.height);
            }
        } else {
            // Taken before the box is enlarged for its text, so the choice of band below rests on
            // where the drag left the box.
            const int centre = (m_top + m_top + m_height) / 2;
            // Zero means not drawn yet; the stored height then serves.
            if (m_drawnTextHeight > 0)
                m_textHeight = m_drawnTextHeight;
            int longest = GetLongestWordWidth(dc);
            // A box too narrow is widened from its former left edge, so it does not wander when
            // the left side is dragged inwards. The height below is treated the same way from the
            // former top.
            if (m_width < longest) {
                m_width = longest;
                m_left = x0;
            }
            if (m_height < m_textHeight) {
                m_height = m_textHeight;
                m_top = y0;
                QRect header;
                QRect footer;
                if (GetWindow() != nullptr && GetWindow()->GetPageBands(header, footer)) {
                    auto middle = [](const QRect& band) {
                        return (band.top() + band.top() + band.height()) / 2;
                    };
                    // Picks the band whose middle is nearer, the header lying above the footer.
                    // With middles at 50 and 950, a centre of 300 compares -650 with -250 and
                    // takes the header; 700 compares -250 with -650 and takes the footer.
                    const QRect& band = centre - middle(footer) < middle(header) - centre ? header : footer;
                    if (m_top + m_height >= band.top() + band.height()) {
                        // Only a box that became narrower gets its old width back; one dragged
                        // wider keeps the gain, while top and height return to their former values
                        // in both cases.
                        if (m_width < w0) {
                            m_left = x0;
                            m_width = w0;
                        }
                        m_top = y0;
                        m_height = h0;
                    }
                }
            }
        }
        UpdateRect();
    }
    QRV_CATCH("CText::Resize()")
}
