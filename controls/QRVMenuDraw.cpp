// Measuring and drawing of the menu items, their colours and pictures, and the shared picture
// registry.
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>

#include "controls/QRVEdges.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "kernel/QRVException.h"

namespace {

// The shared picture registry: one list and, per entry, the command it shows.
struct SharedPictures {
    // Runs parallel to `commands`: picture i shows command i, so whatever adds to or clears one
    // must do the same to the other.
    CQRVImageList list{CQRVMenu::kPictureSize, CQRVMenu::kPictureSize};
    // With the flat look on, a new command takes four entries in a row under the same id: the
    // picture, then its faded, shadow and disabled states. HasPictureStates recognises such a
    // group by the repeated id.
    std::vector<DWORD> commands;
};

// A function-local static, built at the first call, so the registry exists whenever it is first
// asked for, even during static initialisation.
SharedPictures& Shared() {
    static SharedPictures shared;
    return shared;
}

// The desktop colours the items are drawn in, from a palette.
struct MenuColours {
    // Taken from the Base role, while `menu` comes from the Window role. The flat look starts from
    // this colour and the classic look from `menu`.
    COLORREF window;     // window background
    COLORREF face;       // button face
    COLORREF menu;       // menu background
    COLORREF highlight;  // selection
    COLORREF highlightText;
    COLORREF text;  // menu text
    COLORREF grayText;
    COLORREF shadow;           // button shadow
    COLORREF buttonHighlight;  // button highlight

    explicit MenuColours(const QPalette& palette)
        : window(Role(palette, QPalette::Base)),
          face(Role(palette, QPalette::Button)),
          menu(Role(palette, QPalette::Window)),
          highlight(Role(palette, QPalette::Highlight)),
          highlightText(Role(palette, QPalette::HighlightedText)),
          text(Role(palette, QPalette::WindowText)),
          grayText(FromQColor(palette.color(QPalette::Disabled, QPalette::Text))),
          shadow(Role(palette, QPalette::Dark)),
          buttonHighlight(Role(palette, QPalette::Light)) {}

    // Reads the Active group, so the items keep their colours when the widget's window is
    // inactive. `grayText` does not come through here because it needs the Disabled group.
    static COLORREF Role(const QPalette& palette, QPalette::ColorRole role) {
        return FromQColor(palette.color(QPalette::Active, role));
    }
};

void Frame(QPainter& painter, int left, int top, int right, int bottom, COLORREF colour) {
    FrameEdges(painter, left, top, right, bottom, colour, colour);
}

// The etched line of a separator: shadow over highlight.
void Etched(QPainter& painter, int left, int right, int y, const MenuColours& colours) {
    FillEdges(painter, left, y, right, y + 1, colours.shadow);
    FillEdges(painter, left, y + 1, right, y + 2, colours.buttonHighlight);
}

// Seven vertical lines x … x + 6; the thin tick ends each one pixel earlier.
void Tick(QPainter& painter, int x, int y, COLORREF colour, bool thin) {
    // Column i covers rows kFrom[i] to kTo[i] − 1, three pixels, or two when thin. The columns
    // step down to column 2 (rows 4 to 6) and then up again to column 6 (rows 0 to 2), which gives
    // the short and the long stroke.
    static constexpr int kFrom[7] = {2, 3, 4, 3, 2, 1, 0};
    static constexpr int kTo[7] = {5, 6, 7, 6, 5, 4, 3};
    for (int i = 0; i < 7; ++i)
        FillEdges(painter, x + i, y + kFrom[i], x + i + 1, y + kTo[i] - (thin ? 1 : 0), colour);
}

// The painter is saved and restored because the pen, brush and render hint set here would
// otherwise carry over to the item's text and arrow.
void RadioDot(QPainter& painter, int x, int y, COLORREF colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(colour));
    painter.drawEllipse(QRect(x, y, 6, 6));
    painter.restore();
}

// The picture drawn over the button face, as the system renders a picture before it reads it back.
QImage OnFace(const QImage& picture, COLORREF face) {
    // The result is an opaque 16 × 16 image whatever the picture's size: a smaller picture leaves
    // face colour around it and a larger one is cut off. Callers then find the background by
    // comparing with the face, so a picture pixel of exactly that colour counts as background too.
    QImage copy(CQRVMenu::kPictureSize, CQRVMenu::kPictureSize, QImage::Format_ARGB32);
    copy.fill(ToQColor(face));
    QPainter painter(&copy);
    painter.drawImage(0, 0, picture);
    return copy;
}

// Compares the three channels and ignores alpha. The two types store red and blue in opposite
// order, so they cannot be compared as plain numbers.
bool SameColour(QRgb pixel, COLORREF colour) {
    return qRed(pixel) == GetRValue(colour) && qGreen(pixel) == GetGValue(colour) &&
           qBlue(pixel) == GetBValue(colour);
}

COLORREF PixelColour(QRgb pixel) {
    return RGB(static_cast<BYTE>(qRed(pixel)), static_cast<BYTE>(qGreen(pixel)),
               static_cast<BYTE>(qBlue(pixel)));
}

// The channel sum is divided as an integer before it is scaled: (100, 100, 101) gives 301 / 3 =
// 100 and then about 0.392. Black gives 0.0 and white exactly 1.0, both within what LightenColor
// accepts or passes through.
double GreyLevel(QRgb pixel) {
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3 / 255.0;
}

QRgb Opaque(COLORREF colour) {
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The embossed form of a grayed picture over `background`.
void DrawEmbossed(QPainter& painter, const QImage& picture, QPoint at, COLORREF background,
                  const MenuColours& colours) {
    // The relief is a shadow-coloured shape with a highlight copy one pixel below and to the
    // right. `work` is opaque, so the second drawImage covers the first except for its last column
    // and row. The first draw therefore supplies the part of the highlight that falls outside the
    // 16 × 16 square.
    const int size = CQRVMenu::kPictureSize;
    const QImage copy = OnFace(picture, colours.face);
    // True marks the pixels that form the shape. Face pixels are background, and
    // highlight-coloured pixels are left out as well, so that the light edges of a button picture
    // do not thicken the relief.
    std::vector<bool> mask(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = copy.pixel(x, y);
            mask[static_cast<std::size_t>(y * size + x)] =
                !SameColour(pixel, colours.face) && !SameColour(pixel, colours.buttonHighlight);
        }
    }
    QImage work(size, size, QImage::Format_RGB32);
    {
        // The inner scope ends this painter before paintMask writes to the image directly and
        // before the image is drawn itself.
        QPainter workPainter(&work);
        CQRVMenu::DrawGradieant(workPainter, 0, 0, size, size, background, RGB(255, 255, 255));
    }
    auto paintMask = [&](int dx, int dy, COLORREF colour) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // The offsets are 0 or 1, so the upper bounds are enough: a mask pixel at x = 15
                // moved by 1 would land on column 16 and is dropped.
                if (mask[static_cast<std::size_t>(y * size + x)] && x + dx < size && y + dy < size)
                    work.setPixel(x + dx, y + dy, Opaque(colour));
            }
        }
    };
    paintMask(0, 0, colours.buttonHighlight);
    painter.drawImage(at + QPoint(1, 1), work);
    // The highlight goes in before the shadow, so that where the two shapes overlap the shadow
    // wins. It also overwrites the highlight left at offset 0 by the first pass.
    paintMask(1, 1, colours.buttonHighlight);
    paintMask(0, 0, colours.shadow);
    painter.drawImage(at, work);
}

// The washed-out form of a grayed picture (pictures from raw bitmaps, classic look).
void DrawWashedOut(QPainter& painter, const QImage& picture, QPoint at, COLORREF background,
                   const MenuColours& colours) {
    // Keeps the picture's shading but in tones of the shadow colour. A black pixel has grey level
    // 0, which LightenColor returns as plain shadow; (128, 128, 128) lightens it by about 0.5, and
    // white becomes full white. Background pixels turn into `background`, so the opaque square
    // blends into the item.
    QImage copy = OnFace(picture, colours.face);
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x) {
            const QRgb pixel = copy.pixel(x, y);
            copy.setPixel(x, y,
                          SameColour(pixel, colours.face)
                              ? Opaque(background)
                              : Opaque(CQRVMenu::LightenColor(colours.shadow, GreyLevel(pixel))));
        }
    }
    painter.drawImage(at, copy);
}

// Where an item's picture comes from.
struct ItemPicture {
    // Borrowed from the record or from the registry, so an ItemPicture is meant to live for one
    // drawing and not beyond a change to either.
    const CQRVImageList* list = nullptr;
    int index = -1;
    bool states = false;

    explicit ItemPicture(const CQRVMenuItemData* data) {
        if (data == nullptr)
            return;
        // A record set to its own picture does not fall back to the shared one: if its list is
        // missing or the index is out of range, the item is drawn without a picture.
        if (data->pictureSource != -1) {
            if (data->ownPictures && data->ownPicture >= 0 &&
                data->ownPicture < data->ownPictures->GetImageCount()) {
                list = data->ownPictures.get();
                index = data->ownPicture;
                // MakeOwnPictures builds a list of one picture, or of four with the states behind
                // picture 0. A count above two at index 0 therefore means that the states are
                // there.
                states = index == 0 && list->GetImageCount() > 2;
            }
        } else if (data->sharedPicture >= 0 && data->sharedPicture < Shared().list.GetImageCount()) {
            list = &Shared().list;
            index = data->sharedPicture;
            states = CQRVMenu::HasPictureStates(index);
        }
    }
    bool Has() const { return list != nullptr; }
    // `state` is an offset from the base picture, which is why the PictureState values are 1 to 3.
    // Pass a nonzero one only when `states` is true; otherwise it would reach another command's
    // picture or run past the list.
    void Draw(QPainter& painter, QPoint at, int state = 0) const { list->Draw(painter, index + state, at); }
    QImage Image() const { return list->GetImage(index); }
};

// The command part at the left of the text rectangle, the accelerator part at its right, 16
// pixels before the item's right edge when there is one.
void DrawItemText(QPainter& painter, const QString& text, int left, int top, int right, int bottom,
                  COLORREF colour, bool underline) {
    if (text.isEmpty())
        return;
    // The command part ends at the first tab and the accelerator starts after the last, so
    // "Open\tCtrl+O" gives "Open" and "Ctrl+O", while in "A\tB\tC" the middle part is not drawn.
    const qsizetype tab = text.indexOf(u'\t');
    const QRect rect = EdgeRect(left, top - 1, tab < 0 ? right : right - CQRVMenu::kPictureSize, bottom - 1);
    // Both flags take the "&" out of the drawn text and differ in the underline. With neither of
    // them the "&" itself would appear.
    const int mnemonic = underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter.setPen(ToQColor(colour));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic,
                     tab < 0 ? text : text.left(tab));
    if (tab >= 0)
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic,
                         text.mid(text.lastIndexOf(u'\t') + 1));
}

// The arrow of a popup item, in the room at the right edge.
void DrawSubMenuArrow(QPainter& painter, int right, int top, int bottom, COLORREF colour) {
    // Four columns of 7, 5, 3 and 1 pixels centred on y form a triangle pointing right. It fits in
    // the 16 pixels that DrawItemText keeps free beside an accelerator.
    const int x = right - 12;
    const int y = top + (bottom - top) / 2;
    for (int i = 0; i < 4; ++i)
        FillEdges(painter, x + i, y - 3 + i, x + i + 1, y + 4 - i, colour);
}

void DrawFlat(QPainter& painter, const CQRVMenuDrawItem& item, const MenuColours& colours) {
    const int left = item.rect.left();
    const int top = item.rect.top();
    // Computed from the width because QRect::right() is the last pixel inside: for left 0 and
    // width 100 it returns 99, while the edge drawing here needs the exclusive edge 100. The same
    // holds for the bottom.
    const int right = left + item.rect.width();
    const int bottom = top + item.rect.height();
    const int height = bottom - top;
    const int column = CQRVMenu::kFlatColumn;

    const bool grayed = (item.state & ODS_GRAYED) != 0;
    // A grayed item never shows as selected.
    const bool selected = (item.state & ODS_SELECTED) != 0 && !grayed;
    const bool checked = (item.state & ODS_CHECKED) != 0;

    const COLORREF background = CQRVMenu::DarkenColor(colours.window, 0.02);
    const COLORREF columnColour = CQRVMenu::LightenColor(colours.face, 0.25);
    const COLORREF selection = CQRVMenu::LightenColor(colours.highlight, 0.85);
    // On a selected item the box lies on a fill already lightened by 0.85, so it takes the
    // stronger 0.55 tint to stand out.
    const COLORREF checkedBox = CQRVMenu::LightenColor(colours.highlight, selected ? 0.55 : 0.85);

    if (item.separator) {
        FillEdges(painter, left, top, right, bottom, background);
        FillEdges(painter, left, top, left + column, bottom, columnColour);
        // The line starts 7 pixels right of the picture column, which stays unbroken. In the
        // measured height of 3 the shadow falls on row 1 and the highlight on row 2.
        Etched(painter, left + column + 7, right, top + height / 2, colours);
        return;
    }
    if (selected) {
        FillEdges(painter, left, top, right, bottom, selection);
        Frame(painter, left, top, right, bottom, colours.highlight);
    } else {
        FillEdges(painter, left, top, right, bottom, background);
        FillEdges(painter, left, top, left + column, bottom, columnColour);
    }

    // The picture box and the picture's place in it, centred with halves rounded up.
    const int boxLeft = left + 1;
    const int boxTop = top + 1;
    const int boxRight = left + column - 2;
    const int boxBottom = bottom - 1;
    // With a column of 23 the offset is (23 − 16 + 1) / 2 = 4, the exact 3.5 rounded up. The max
    // keeps the picture from starting above an item lower than 16 pixels.
    const QPoint origin(left + std::max(0, (column - CQRVMenu::kPictureSize + 1) / 2),
                        top + std::max(0, (height - CQRVMenu::kPictureSize + 1) / 2));

    const ItemPicture picture(item.data);
    if (picture.Has() && !grayed) {
        if (checked) {
            FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, checkedBox);
            Frame(painter, boxLeft, boxTop, boxRight, boxBottom, colours.highlight);
            // One pixel up and left puts the picture at columns 3 to 18 of a box that spans
            // columns 1 to 20, with two pixels free on each side.
            picture.Draw(painter, origin - QPoint(1, 1));
        } else if (selected) {
            FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, selection);
            if (picture.states) {
                // The shadow must come first, since the picture partly covers it. The two lie two
                // pixels apart on each axis, so the picture seems lifted. Without states there is
                // no shadow entry to draw, and the picture stays in place.
                picture.Draw(painter, origin + QPoint(1, 1), CQRVMenu::StateShadow);
                picture.Draw(painter, origin - QPoint(1, 1));
            } else {
                picture.Draw(painter, origin);
            }
        } else {
            FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, columnColour);
            picture.Draw(painter, origin, picture.states ? CQRVMenu::StateFaded : 0);
        }
    } else if (picture.Has()) {
        // A picture stored while the classic look applied has no disabled state, so the grayed
        // form is worked out at each drawing instead.
        if (picture.states)
            picture.Draw(painter, origin, CQRVMenu::StateDisabled);
        else
            DrawEmbossed(painter, picture.Image(), origin, columnColour, colours);
    } else if (checked) {
        FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, checkedBox);
        Frame(painter, boxLeft, boxTop, boxRight, boxBottom, colours.highlight);
        // Centres the 7-pixel tick: the box is 20 wide, so x is boxLeft + 10 − 3, and the tick
        // covers columns 8 to 14 of the item.
        const int x = boxLeft + std::max(0, (boxRight - boxLeft) / 2 - 3);
        const int y = boxTop + std::max(0, (boxBottom - boxTop) / 2 - 3);
        if (item.radio)
            RadioDot(painter, x, y, colours.text);
        else
            Tick(painter, x, y, colours.text, true);
    }

    const COLORREF textColour = grayed ? CQRVMenu::LightenColor(colours.grayText, 0.4) : colours.text;
    // The text starts at 23 + 8 = 31 pixels, the same 31 that MeasureItem adds to the text width
    // in the flat look. Change the two together, or texts will be cut off or leave a gap.
    DrawItemText(painter, item.data != nullptr ? item.data->text : item.text, left + column + 8, top, right,
                 bottom, textColour, item.underlineMnemonic);
    if (item.subMenu)
        DrawSubMenuArrow(painter, right, top, bottom, textColour);
}

void DrawClassic(QPainter& painter, const CQRVMenuDrawItem& item, const MenuColours& colours) {
    const int left = item.rect.left();
    const int top = item.rect.top();
    const int right = left + item.rect.width();
    const int bottom = top + item.rect.height();
    const int height = bottom - top;
    const int size = CQRVMenu::kPictureSize;
    // Centres the 20-pixel frame, which is the picture plus two pixels on each side: height 24
    // gives (24 − 16 − 4) / 2 = 2. Heights below 20 give 0, so the frame stays at the top edge.
    const int dy = std::max(0, (height - size - 4) / 2);

    const bool grayed = (item.state & ODS_GRAYED) != 0;
    // A grayed item keeps its selected look.
    const bool selected = (item.state & ODS_SELECTED) != 0;
    const bool checked = (item.state & ODS_CHECKED) != 0;
    const COLORREF background = colours.menu;

    if (item.separator) {
        FillEdges(painter, left, top, right, bottom, background);
        Etched(painter, left, right, top + height / 2, colours);
        return;
    }
    const ItemPicture picture(item.data);
    COLORREF textColour = colours.text;
    if (selected) {
        // The box part left of the selection keeps the background.
        FillEdges(painter, left, top, right, bottom, background);
        // With a picture or a check mark the selection starts at left + 21, one pixel past the
        // 20-pixel frame; otherwise it fills the whole row.
        FillEdges(painter, picture.Has() || checked ? left + size + 5 : left, top, right, bottom,
                  colours.highlight);
        textColour = colours.highlightText;
    } else {
        FillEdges(painter, left, top, right, bottom, background);
    }

    if (picture.Has()) {
        const int boxLeft = left + 1;
        const int boxTop = top + dy + 1;
        const int boxRight = left + size + 3;
        const int boxBottom = top + dy + size + 3;
        const QPoint origin(left + 2, top + dy + 2);
        Frame(painter, boxLeft, boxTop, boxRight, boxBottom, background);
        // Swapping the two edge colours turns the raised frame into a sunken one. Sunken stands
        // for checked and raised for selected but not checked; an item that is neither gets no
        // outer frame.
        auto outer = [&](bool sunken) {
            FrameEdges(painter, left, top + dy, left + size + 4, top + dy + size + 4,
                       sunken ? colours.shadow : colours.buttonHighlight,
                       sunken ? colours.buttonHighlight : colours.shadow);
        };
        if (grayed) {
            FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, background);
            // The flag is process-wide, so one raw bitmap added anywhere changes how every grayed
            // picture of the classic look is drawn, including those from 16-colour bitmaps.
            if (CQRVMenu::IsRawBitmap())
                DrawWashedOut(painter, picture.Image(), origin, background, colours);
            else
                DrawEmbossed(painter, picture.Image(), origin, background, colours);
        } else {
            if (!selected && checked) {
                FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom,
                          CQRVMenu::LightenColor(background, 0.6));
                outer(true);
            } else if (!selected) {
                FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, background);
            } else {
                FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom, background);
                outer(checked);
            }
            // Draws the base picture even when states are stored, because the classic look shows
            // selection and check through the frame alone.
            picture.Draw(painter, origin);
        }
    } else if (checked) {
        const int boxLeft = left + 1;
        const int boxTop = top + dy + 2;
        const int boxRight = left + 17;
        const int boxBottom = top + dy + 18;
        FillEdges(painter, boxLeft, boxTop, boxRight, boxBottom,
                  selected ? background : CQRVMenu::LightenColor(background, 0.6));
        FrameEdges(painter, boxLeft, boxTop, boxRight, boxBottom, colours.shadow, colours.buttonHighlight);
        // The dot is 6 pixels wide and the tick 7, hence the different offsets: in the 16-pixel
        // box the dot has 5 pixels free on each side, the tick 4 on the left and 5 on the right.
        if (item.radio)
            RadioDot(painter, boxLeft + 5, boxTop + 4, colours.text);
        else
            Tick(painter, boxLeft + 4, boxTop + 4, colours.text, false);
    }

    const QString& text = item.data != nullptr ? item.data->text : item.text;
    const int textLeft = left + size + 9;
    if (grayed) {
        // On the selection bar the text is drawn once in the background colour. Elsewhere it is
        // etched: a highlight copy one pixel down and right, then the gray text over it, in that
        // order so that the gray stays on top.
        if (selected) {
            DrawItemText(painter, text, textLeft, top, right, bottom, background, item.underlineMnemonic);
        } else {
            DrawItemText(painter, text, textLeft + 1, top + 1, right + 1, bottom + 1, colours.buttonHighlight,
                         item.underlineMnemonic);
            DrawItemText(painter, text, textLeft, top, right, bottom, colours.grayText,
                         item.underlineMnemonic);
        }
    } else {
        DrawItemText(painter, text, textLeft, top, right, bottom, textColour, item.underlineMnemonic);
    }
    if (item.subMenu)
        DrawSubMenuArrow(painter, right, top, bottom, grayed ? colours.grayText : textColour);
}

}  // namespace

// ---- Colours ------------------------------------------------------------------------------------------

COLORREF CQRVMenu::LightenColor(COLORREF colour, double factor) {
    // Written as a negated range test so that a NaN factor, for which both comparisons are false,
    // also returns the colour unchanged.
    if (!(factor > 0.0 && factor <= 1.0))
        return colour;
    // For x = 192 and a factor of 0.3 this is 192 + 18.9 = 210.9, stored as 210. A factor of at
    // most 1 keeps the result within 255, so the cast cannot overflow.
    auto channel = [factor](BYTE x) { return static_cast<BYTE>(x + factor * (255 - x)); };
    return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

COLORREF CQRVMenu::DarkenColor(COLORREF colour, double factor) {
    if (!(factor > 0.0 && factor <= 1.0))
        return colour;
    // For x = 255 and a factor of 0.02 this is 255 − 5.1 = 249.9, stored as 249; a factor of 1
    // gives 0.
    auto channel = [factor](BYTE x) { return static_cast<BYTE>(x - factor * x); };
    return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

// ---- Pictures -----------------------------------------------------------------------------------------

QImage CQRVMenu::MakePictureState(const QImage& picture, PictureState state) {
    // These colours are read once and end up in the stored pixels, unlike those of DrawItem, which
    // come from the item's palette at each drawing. A change of the desktop colours reaches the
    // states when the picture is registered again.
    const COLORREF face = GetSysColor(QPalette::Button);
    const COLORREF shadow = GetSysColor(QPalette::Dark);
    QImage copy = OnFace(picture, face);
    for (int y = 0; y < copy.height(); ++y) {
        // The cast relies on OnFace returning Format_ARGB32, where each pixel is one QRgb.
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            const QRgb pixel = line[x];
            // The button face is the background, left clear as the mask colour leaves it.
            if (SameColour(pixel, face)) {
                line[x] = 0;
                continue;
            }
            COLORREF colour = 0;
            // Faded keeps the picture's own colours, 30 percent lighter. Shadow gives every pixel
            // the same tone, so just the outline remains. Disabled keeps the light and dark of the
            // picture but in tones of the shadow colour.
            switch (state) {
                case StateFaded:
                    colour = LightenColor(PixelColour(pixel), 0.3);
                    break;
                case StateShadow:
                    colour = LightenColor(shadow, 0.49);
                    break;
                case StateDisabled:
                    colour = LightenColor(shadow, GreyLevel(pixel));
                    break;
            }
            line[x] = Opaque(colour);
        }
    }
    return copy;
}

std::unique_ptr<CQRVImageList> CQRVMenu::MakeOwnPictures(const CQRVImageList& list, int index) {
    const QImage picture = list.GetImage(index);
    if (picture.isNull())
        return nullptr;
    auto own = std::make_unique<CQRVImageList>(kPictureSize, kPictureSize);
    // copy() cuts a larger picture to 16 × 16 and pads a smaller one with clear pixels. The record
    // thus has pictures of its own that do not depend on the caller's list.
    own->Add(picture.copy(0, 0, kPictureSize, kPictureSize));
    if (IsFlatStyle()) {
        // The order has to match the PictureState values, since drawing adds the state to the base
        // index. AddSharedPicture follows the same order.
        for (PictureState state : {StateFaded, StateShadow, StateDisabled})
            own->Add(MakePictureState(picture, state));
    }
    return own;
}

int CQRVMenu::AddSharedPicture(const CQRVImageList& list, int index, DWORD command) {
    // The null test can wait until after the crop because a copy of a null image is null. The copy
    // shares nothing with `list`, so the registry's own list may be passed as the source.
    const QImage picture = list.GetImage(index).copy(0, 0, kPictureSize, kPictureSize);
    if (picture.isNull())
        return -1;
    std::vector<QImage> states;
    if (IsFlatStyle()) {
        for (PictureState state : {StateFaded, StateShadow, StateDisabled})
            states.push_back(MakePictureState(picture, state));
    }
    SharedPictures& shared = Shared();
    const int entry = FindSharedPicture(command);
    // The base picture goes in ahead of its states, so that FindSharedPicture, which returns the
    // first match, finds the base.
    if (entry < 0) {
        const int added = shared.list.Add(picture);
        shared.commands.push_back(command);
        for (const QImage& state : states) {
            shared.list.Add(state);
            shared.commands.push_back(command);
        }
        return added;
    }
    // Replacing in place keeps the entry number, which the records of existing items hold as
    // `sharedPicture`. An entry without states gets none here, since inserting them would shift
    // the numbers of all later entries.
    shared.list.Replace(entry, picture);
    if (!states.empty() && HasPictureStates(entry)) {
        for (int i = 0; i < 3 && entry + 1 + i < shared.list.GetImageCount(); ++i)
            shared.list.Replace(entry + 1 + i, states[static_cast<std::size_t>(i)]);
    }
    return entry;
}

int CQRVMenu::FindSharedPicture(DWORD command) {
    const auto& commands = Shared().commands;
    const auto found = std::find(commands.begin(), commands.end(), command);
    return found == commands.end() ? -1 : static_cast<int>(found - commands.begin());
}

const CQRVImageList& CQRVMenu::GetSharedPictures() {
    return Shared().list;
}

// Meant for a command's first entry: in a group at 0 to 3, entry 1 also has two equal neighbours
// and would pass. A negative entry turns into a huge index, but the first test stops the
// evaluation before it is used.
bool CQRVMenu::HasPictureStates(int entry) {
    const auto& commands = Shared().commands;
    const auto at = static_cast<std::size_t>(entry);
    return entry >= 0 && at + 2 < commands.size() && commands[at + 1] == commands[at] &&
           commands[at + 2] == commands[at];
}

// List and commands are emptied together to stay parallel. Records may still hold old entry
// numbers; while the registry is empty, the range check in ItemPicture makes their items draw
// without a picture.
void CQRVMenu::ReleaseSharedPictures() {
    Shared().list.RemoveAll();
    Shared().commands.clear();
    ResetRawBitmap();
}

BOOL CQRVMenu::AddBitmapToList(CQRVImageList& list, const QImage& bitmap) {
    if (bitmap.isNull())
        return 0;
    const COLORREF face = GetSysColor(QPalette::Button);
    // Has to be read from the source bitmap, because `work` is ARGB32 in both branches and would
    // report an alpha channel every time.
    const bool ownAlpha = bitmap.hasAlphaChannel();
    QImage work;
    // colorCount() is 0 for an image without a colour table, so true-colour bitmaps take the raw
    // branch, as do tables of more than 16 colours.
    if (bitmap.colorCount() > 0 && bitmap.colorCount() <= 16) {
        // The standard button colours of a 16-colour bitmap become the desktop's.
        QImage mapped = bitmap;
        QList<QRgb> table = mapped.colorTable();
        for (QRgb& entry : table) {
            // Stands for "no mapping" here: an entry that matches none of the four cases keeps its
            // colour.
            COLORREF to = CLR_SYSTEM;
            switch (entry & 0x00FFFFFFu) {
                case 0x000000u:
                    to = GetSysColor(QPalette::ButtonText);
                    break;
                case 0x808080u:
                    to = GetSysColor(QPalette::Dark);
                    break;
                case 0xC0C0C0u:
                    to = face;
                    break;
                case 0xFFFFFFu:
                    to = GetSysColor(QPalette::Light);
                    break;
                default:
                    break;
            }
            if (to != CLR_SYSTEM)
                entry = qRgba(GetRValue(to), GetGValue(to), GetBValue(to), qAlpha(entry));
        }
        // Changing the table recolours all pixels at once and must precede the conversion, after
        // which there is no table. `mapped` detaches on this write, so the caller's bitmap keeps
        // its colours.
        mapped.setColorTable(table);
        work = mapped.convertToFormat(QImage::Format_ARGB32);
    } else {
        SetRawBitmap();
        work = bitmap.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < work.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = 0; x < work.width(); ++x) {
                if ((line[x] & 0x00FFFFFFu) == 0xC0C0C0u)
                    line[x] = qRgba(GetRValue(face), GetGValue(face), GetBValue(face), qAlpha(line[x]));
            }
        }
    }
    // Pixels mapped to the face become clear through the mask colour. A bitmap with its own alpha
    // passes kNoMask instead, so that its face-coloured pixels stay visible.
    return list.Add(work, ownAlpha ? CQRVImageList::kNoMask : face) >= 0 ? 1 : 0;
}

// ---- Measuring and drawing ----------------------------------------------------------------------------

QFont CQRVMenu::GetMenuFont() {
    return QApplication::font("QMenu");
}

int CQRVMenu::GetMenuBarHeight() {
    // A font 15 pixels high gives 21; one of 12 gives 18, which is raised to 19.
    return std::max(19, QFontMetrics(GetMenuFont()).height() + 6);
}

QSize CQRVMenu::MeasureItem(const QString& text, bool separator, const QFont& menuFont) {
    const bool flat = IsFlatStyle();
    const int extra = flat ? kFlatExtra : kClassicExtra;
    // Width 0 keeps a separator from widening the menu. In the classic look a bar height of 21
    // gives max(20 / 2, 21 / 2) = 10.
    if (separator)
        return QSize(0, flat ? 3 : std::max((kPictureSize + extra) / 2, GetMenuBarHeight() / 2));
    // Bold is usually wider than the normal weight, so a text drawn in either still fits the
    // measured width.
    QFont bold = menuFont;
    bold.setWeight(QFont::Bold);
    // The tab is measured as a space: its advance in a proportional font means nothing.
    QString measured = text;
    measured.replace(u'\t', u' ');
    const int textWidth = QFontMetrics(bold).horizontalAdvance(measured);
    // Flat adds 16 + 7 + 8 = 31, exactly where DrawFlat starts the text. Classic adds 33 while
    // DrawClassic starts at 25, which leaves 8 pixels after the text.
    const int width = flat ? kPictureSize + extra + textWidth + 8 : 2 * kPictureSize + textWidth + 1;
    return QSize(width, std::max(GetMenuBarHeight(), kPictureSize + extra));
}

void CQRVMenu::DrawItem(QPainter& painter, const CQRVMenuDrawItem& item) {
    const MenuColours colours(item.palette);
    painter.save();
    painter.setFont(item.font);
    // A device of 8 bits or fewer has too few colours for the pale tints of the flat look, so it
    // gets the classic one whatever the setting.
    const bool palettized = painter.device() != nullptr && painter.device()->depth() <= 8;
    if (palettized || !IsFlatStyle())
        DrawClassic(painter, item, colours);
    else
        DrawFlat(painter, item, colours);
    painter.restore();
}

void CQRVMenu::DrawGradieant(QPainter& painter, int left, int top, int right, int bottom, COLORREF from,
                             COLORREF to) {
    // The last argument is the width plus one, the divisor of the colour steps: 17 for the
    // 16-pixel square of DrawEmbossed. The last strip therefore stops a little short of `to`.
    QRV_TRY {
        CQRVInterface::DrawGradientStrips(painter, left, top, right, bottom, from, to, false,
                                          right - left + 1);
    }
    QRV_CATCH("DrawGradieant()")
}
