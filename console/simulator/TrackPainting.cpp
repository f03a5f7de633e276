/*
 * Paints the simulator's picture with Qt: track and pit sections, loops, start line, competitors
 * and the race texts. CCore::Draw runs one frame and hands its painter on to the section and loop
 * helpers, to each competitor and to a CDraw that is lent the painter for that frame. Positions
 * come from the model already in pixels, so the code here only adds offsets scaled by m_scale.
 * Pens, brushes and finished text pictures hang on the core and on each competitor behind untyped
 * pointers, made at the first draw and remade when the values they were built from change.
 * Built-in tracks are also read here, from the Qt resources.
 */
#include "console/simulator/TrackPainting.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <QtCore/QFile>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QPolygon>
#include <QtGui/QTransform>

#include "console/simulator/model/DataTransfer.h"
#include "console/simulator/model/TrackModel.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Red sits in the lowest byte, then green, then blue; the top byte is ignored. 0x0000C0FF gives
// red 255, green 192, blue 0.
QColor ColourOf(DWORD colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The label of one drawn loop: its text turned to the loop's angle in a picture of its own,
// remade only when its text, size, angle or colour changes.
struct SLoopLabel {
    // This and the next four fields are the key of the picture: DrawLoop compares them with the
    // loop and redraws the text when one differs. A new value that affects the label's look must
    // join both the comparison and the copying.
    int id = 0;
    int channel = 0;
    int fontHeight = 0;
    int escapement = 0;
    DWORD colour = 0;
    // Keeps a loop whose values happen to equal the zero defaults from being taken for one already
    // drawn.
    bool made = false;
    QFont font;
    QImage picture;
    QPoint origin;  // where the text's top left corner lies in the picture
};

// The drawing tools of one core, kept from frame to frame. The polygon is scratch space shared by
// sections and loops, so its points hold only until the next fill.
struct STrackPaintTools {
    QPen edgePen{QColor(255, 255, 255), 1, Qt::SolidLine};
    QBrush sectionBrush{QColor(60, 60, 60), Qt::SolidPattern};
    QPen sectionPen{QColor(60, 60, 60), 1, Qt::SolidLine};
    QPolygon polygon;  // sized for the longest section, refilled per section
    SLoopLabel labels[2];
    QPen loopPens[2];
    // The top byte is set here, so a colour that uses only the lower three bytes differs and the
    // first DrawLoop makes the pen.
    DWORD loopColours[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};

    // The font of the competitors' labels, not of the loops'. Each competitor compares its own
    // copy with this one, so a change here remakes every label at its next draw.
    QFont labelFont{QStringLiteral("Arial"), 15, QFont::Bold};
    std::unique_ptr<CDraw> drawing;

    explicit STrackPaintTools(CCore* core) : drawing(std::make_unique<CDraw>(core)) {
        // Room for 512 points. Shrinking and growing within that capacity does not allocate; a
        // longer outline still works but makes the list grow.
        polygon.reserve(2 * 255 + 2);
        // Only the family is set here; DrawLoop sets the size in pixels from the loop's own font
        // height.
        for (SLoopLabel& label : labels)
            label.font = QFont(QStringLiteral("Arial"));
    }
};

// The core holds its tools as a void pointer, which cannot run a destructor, so this deleter casts
// back to the real type first.
void DeleteTools(void* tools) {
    delete static_cast<STrackPaintTools*>(tools);
}

// Makes the tools at the first call, whether that comes from a frame, a competitor or DrawingOf.
// The reference stays valid as long as the core keeps its m_paintTools.
STrackPaintTools& ToolsOf(CCore& core) {
    if (core.m_paintTools == nullptr)
        core.m_paintTools = std::unique_ptr<void, void (*)(void*)>(new STrackPaintTools(&core), &DeleteTools);
    // The cast holds only while m_paintTools is filled with this type and nothing else.
    return *static_cast<STrackPaintTools*>(core.m_paintTools.get());
}

// A competitor's brush, outline pens and label, made when they first change and kept, so that
// drawing a competitor allocates nothing: the label with its black shadow is drawn once into a
// picture of its own.
struct SCompetitorTools {
    // The colour the brush was made with. The first draw is recognised by the brush having no
    // style yet, so a competitor whose colour is 0, black, still gets its brush.
    DWORD colour = 0;
    QBrush brush;
    QPen outline;
    QPen retiredOutline;
    // Width 0 is Qt's cosmetic pen: one pixel wide at any scale.
    QPen thin{QColor(0, 0, 0), 0, Qt::SolidLine};
    // The scale cut to a whole number never gives -1 for a scale of zero or more, so the first
    // draw makes both outline pens.
    int penWidth = -1;
    // Holds its three points from the start, since Draw assigns them by index without resizing.
    QPolygon arrow{3};
    QImage label;
    std::string labelSource;
    QFont labelFont;
    // Marks that the picture exists; without it an empty label could match the empty labelSource
    // before anything was drawn.
    bool labelMade = false;
};

void DeleteCompetitorTools(void* tools) {
    delete static_cast<SCompetitorTools*>(tools);
}

// Resizing to the exact count drops points left by a longer section; every remaining point is then
// overwritten. An empty list gives an empty polygon.
void FillPolygon(QPolygon& polygon, const std::vector<STrackPixel>& pixels) {
    polygon.resize(static_cast<qsizetype>(pixels.size()));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        polygon[static_cast<qsizetype>(i)] = QPoint(pixels[i].x, pixels[i].y);
}

// Fills the outline with a pen of the fill's own colour, then lays the white edges over it. Brush
// and pen stay changed on return; CCore::Draw puts the brush back after the last section.
void DrawSection(QPainter& painter, STrackPaintTools& tools, const CTrackSection& section) {
    if (!section.m_visible)
        return;
    painter.setBrush(tools.sectionBrush);
    painter.setPen(tools.sectionPen);
    FillPolygon(tools.polygon, section.m_outline);
    painter.drawPolygon(tools.polygon);
    // The edges must follow the fill, which would otherwise cover them.
    painter.setPen(tools.edgePen);
    FillPolygon(tools.polygon, section.m_leftEdge);
    painter.drawPolyline(tools.polygon);
    FillPolygon(tools.polygon, section.m_rightEdge);
    painter.drawPolyline(tools.polygon);
}

// The slot picks the cached pen and label: 0 for the finish loop, 1 for the pit finish loop.
// Sharing one slot between two loops would remake the label at every draw.
void DrawLoop(QPainter& painter, STrackPaintTools& tools, int slot, const CLoop& loop) {
    if (!loop.m_visible || loop.m_core == nullptr)
        return;
    if (tools.loopColours[slot] != loop.m_colour) {
        tools.loopColours[slot] = loop.m_colour;
        tools.loopPens[slot] = QPen(ColourOf(loop.m_colour), 1, Qt::SolidLine);
    }
    painter.setPen(tools.loopPens[slot]);
    tools.polygon.resize(static_cast<qsizetype>(loop.m_outline.size()));
    for (std::size_t i = 0; i < loop.m_outline.size(); ++i)
        tools.polygon[static_cast<qsizetype>(i)] = QPoint(loop.m_outline[i].x, loop.m_outline[i].y);
    painter.drawPolyline(tools.polygon);

    // Below this scale only the loop's line is drawn, without its label; at exactly 0.3 the label
    // still appears.
    if (loop.m_core->m_scale < 0.3)
        return;
    SLoopLabel& label = tools.labels[slot];
    if (!label.made || label.id != loop.m_id || label.channel != loop.m_channel ||
        label.fontHeight != loop.m_fontHeight || label.escapement != loop.m_fontEscapement ||
        label.colour != loop.m_colour) {
        label.made = true;
        label.id = loop.m_id;
        label.channel = loop.m_channel;
        label.fontHeight = loop.m_fontHeight;
        label.escapement = loop.m_fontEscapement;
        label.colour = loop.m_colour;
        // Qt accepts only pixel sizes above zero, hence the floor of 1 for a loop whose font
        // height came out as 0.
        label.font.setPixelSize(std::max(1, loop.m_fontHeight));
        const QString text = QString::asprintf(" %d (%d)", loop.m_id, loop.m_channel);
        const QFontMetrics metrics(label.font);
        // The text hangs from its top left corner at the label position; the angle counts
        // counter-clockwise on screen, the painter turns clockwise.
        QTransform turn;
        // The escapement counts tenths of a degree: 900 becomes a turn of -90, which makes the
        // text read upwards.
        turn.rotate(-loop.m_fontEscapement / 10.0);
        const QRectF box = turn.mapRect(QRectF(0, 0, metrics.horizontalAdvance(text), metrics.height()));
        // Turned text reaches into negative coordinates, so the origin shifts it back inside the
        // picture with a pixel to spare. For a text 40 by 15 turned by 900, the box runs from (0,
        // -40) to (15, 0), the origin is (1, 41) and the picture 18 by 43.
        label.origin =
            QPoint(static_cast<int>(std::ceil(-box.left())) + 1, static_cast<int>(std::ceil(-box.top())) + 1);
        label.picture =
            QImage(static_cast<int>(std::ceil(box.width())) + 3,
                   static_cast<int>(std::ceil(box.height())) + 3, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the text goes in.
        label.picture.fill(Qt::transparent);
        // This painter ends with the block, so the picture is finished before it is copied to the
        // screen below.
        QPainter picture(&label.picture);
        picture.setFont(label.font);
        picture.setPen(ColourOf(loop.m_colour));
        // Moving before turning makes the text rotate about its own top left corner; the other
        // order would swing the origin as well.
        picture.translate(label.origin);
        picture.rotate(-loop.m_fontEscapement / 10.0);
        // Qt places text by its baseline, so the ascent is added to bring the top of the text to
        // 0.
        picture.drawText(QPointF(0, metrics.ascent()), text);
    }
    // Taking the origin off again puts the text's corner exactly on the label position, whatever
    // the angle.
    painter.drawImage(
        QPoint(loop.m_labelPosition.x - label.origin.x(), loop.m_labelPosition.y - label.origin.y()),
        label.picture);
}

}  // namespace

// Paints back to front: pit sections, track sections, loops, start line, competitors, race texts.
// A loop with id -1 is skipped, but both loop objects must exist. CDraw gets the painter for this
// frame and its former one back at the end. Finally the pen's heading and position return to the
// start heading and origin.
void CCore::Draw(QPainter* painter) {
    QRV_TRY {
        STrackPaintTools& tools = ToolsOf(*this);
        const QBrush previousBrush = painter->brush();
        for (const auto& section : m_pitSections)
            DrawSection(*painter, tools, *section);
        for (const auto& section : m_trackSections)
            DrawSection(*painter, tools, *section);
        painter->setBrush(previousBrush);
        if (m_finishLoop->m_id != -1)
            DrawLoop(*painter, tools, 0, *m_finishLoop);
        if (m_pitFinishLoop->m_id != -1)
            DrawLoop(*painter, tools, 1, *m_pitFinishLoop);
        CDraw& drawing = *tools.drawing;
        QPainter* const previousDC = drawing.GetDC();
        drawing.SetDC(painter);
        if (m_startPoint != nullptr)
            drawing.DrawStartGrid();
        // The labels are drawn in the label font; the leader last, so that it lies on top.
        for (auto it = m_standings.rbegin(); it != m_standings.rend(); ++it)
            (*it)->Draw(painter);
        drawing.DrawStandings();
        drawing.SetDC(previousDC);
        m_penHeading = m_startHeading;
        m_penX = m_originX;
        m_penY = m_originY;
    }
    QRV_CATCH("CCore::Draw(QPainter* painter)")
}

// Track 5 would be read from ":/KXT/5". A resource that cannot be opened and one without content
// both give an empty vector.
std::vector<BYTE> ReadBuiltInTrack(int id) {
    QRV_TRY {
        QFile file(QStringLiteral(":/KXT/%1").arg(id));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        return std::vector<BYTE>(bytes.begin(), bytes.end());
    }
    QRV_CATCH("ReadBuiltInTrack(int id)")
}

// False leaves the core untouched, because the bytes are checked before LoadBytes gets them. True
// means that bytes were found and handed over.
bool LoadBuiltInTrack(CCore& core, int id) {
    QRV_TRY {
        const std::vector<BYTE> bytes = ReadBuiltInTrack(id);
        if (bytes.empty())
            return false;
        core.GetDataTransfer().LoadBytes(bytes, false);
        return true;
    }
    QRV_CATCH("LoadBuiltInTrack(CCore& core, int id)")
}

// Gives the same CDraw that the frames use, creating the core's tools if nothing has been drawn
// yet. The core keeps ownership.
CDraw& DrawingOf(CCore& core) {
    return *ToolsOf(core).drawing;
}

// ---- CTCompetitor's drawing ---------------------------------------------------------------------

void CTCompetitor::Draw(QPainter* painter) {
    // Draws an arrow at the competitor's position, then a filled circle 20 scaled pixels below it
    // with the label on top. The arrow appears only above scale 0.3, circle and label at every
    // scale. The label starts further left by 6 pixels for each character after the first, so
    // "123" gives an m_labelWidth of 12. Pen and brush are put back for the next drawer.
    QRV_TRY {
        if (!m_visible || m_core == nullptr || painter == nullptr)
            return;
        if (m_paintTools == nullptr)
            m_paintTools =
                std::unique_ptr<void, void (*)(void*)>(new SCompetitorTools, &DeleteCompetitorTools);
        auto& tools = *static_cast<SCompetitorTools*>(m_paintTools.get());
        const double s = m_core->m_scale;
        const double a = m_heading;
        const int f = m_core->m_competitorSize;
        if (tools.brush.style() == Qt::NoBrush || tools.colour != m_colour) {
            tools.colour = m_colour;
            tools.brush = QBrush(ColourOf(m_colour), Qt::SolidPattern);
        }
        if (tools.penWidth != static_cast<int>(s)) {
            // The pens change only when the scale passes a whole number: 2.1 and 2.7 both give
            // width 2. Scales below 1 give width 0, which Qt draws one pixel wide.
            tools.penWidth = static_cast<int>(s);
            tools.outline = QPen(QColor(0, 0, 0), tools.penWidth, Qt::SolidLine);
            tools.retiredOutline = QPen(QColor(255, 255, 255), tools.penWidth, Qt::SolidLine);
        }
        const QBrush previousBrush = painter->brush();
        const QPen previousPen = painter->pen();
        painter->setBrush(tools.brush);
        const double c = std::cos(a);
        const double n = std::sin(a);
        if (s > 0.3) {
            // The tip lies 6 scaled pixels ahead, the two tail corners 6 behind and 3 to either
            // side. At (100, 100) with heading 0 and scale 2 the points are (112, 100), (88, 94)
            // and (88, 106).
            tools.arrow[0] = QPoint(static_cast<int>(m_x + 6 * s * c), static_cast<int>(m_y + 6 * s * n));
            tools.arrow[1] = QPoint(static_cast<int>(m_x - 6 * s * c + 3 * s * n),
                                    static_cast<int>(m_y - 6 * s * n - 3 * s * c));
            tools.arrow[2] = QPoint(static_cast<int>(m_x - 6 * s * c - 3 * s * n),
                                    static_cast<int>(m_y - 6 * s * n + 3 * s * c));
            // A retired competitor keeps its fill colour and is told apart by a white outline
            // instead of a black one.
            painter->setPen(m_state == CompetitorState::Retired ? tools.retiredOutline : tools.outline);
            painter->drawPolygon(tools.arrow);
        }
        painter->setPen(tools.thin);
        const int cx = m_x;
        const int cy = m_y + static_cast<int>(20 * s);
        const int r = static_cast<int>(1.2 * f);
        painter->drawEllipse(QRect(QPoint(cx - r, cy - r), QPoint(cx + r - 1, cy + r - 1)));
        m_labelWidth = 6 * (static_cast<int>(m_label.size()) - 1);
        const QFont& font = ToolsOf(*m_core).labelFont;
        if (!tools.labelMade || tools.labelSource != m_label || tools.labelFont != font) {
            tools.labelMade = true;
            tools.labelSource = m_label;
            tools.labelFont = font;
            // The text at (2, 2) of the picture is the label's origin; the shadows lie up and left.
            const QString text = ToQString(m_label);
            const QFontMetrics metrics(tools.labelFont);
            // The 4 extra pixels hold the offset of 2 and the spread of the shadows around the
            // text.
            tools.label = QImage(metrics.horizontalAdvance(text) + 4, metrics.height() + 4,
                                 QImage::Format_ARGB32_Premultiplied);
            tools.label.fill(Qt::transparent);
            QPainter label(&tools.label);
            label.setFont(tools.labelFont);
            label.setPen(Qt::black);
            // The shifts put black copies at (2, 2), (0, 2), (2, 0) and (0, 0), the four corners
            // around the white text.
            for (const QPoint shift : {QPoint(0, 0), QPoint(2, 0), QPoint(0, 2), QPoint(2, 2)})
                label.drawText(QPoint(2 - shift.x(), 2 - shift.y() + metrics.ascent()), text);
            // White comes last, at (1, 1) in the middle of the four copies, so that black shows on
            // every side of it.
            label.setPen(Qt::white);
            label.drawText(QPoint(1, 1 + metrics.ascent()), text);
        }
        const int ox = m_x - m_labelWidth - f / 3;
        const int oy = m_y + static_cast<int>(20 * s) - static_cast<int>(f / 1.5);
        painter->drawImage(QPoint(ox - 2, oy - 2), tools.label);
        painter->setPen(previousPen);
        painter->setBrush(previousBrush);
        m_previousRect = m_rect;
    }
    QRV_CATCH("CTCompetitor::Draw(CDC* pDC)")
}

// ---- CDraw ----------------------------------------------------------------------------------------

// The overlays' texts, drawn into pictures when they change, so that a frame only copies them.
struct CDraw::Fonts {
    QFont standings{QStringLiteral("Arial"), 8};
    // The size given here is replaced before the banner is drawn, since DrawStandings derives it
    // from the window's width.
    QFont banner{QStringLiteral("Arial"), 9};
    QImage distance;
    // Differs from any lap count of zero or more, so the first frame draws the text; bannerWidth
    // starts at -1 to the same end.
    int distanceLaps = -1;
    int distanceToGo = -1;
    QImage bannerImage;
    int bannerWidth = -1;
    QPen startLine{QColor(255, 255, 255), 1, Qt::SolidLine};
    int startLineWidth = -1;
};

namespace {

// `text` in `font` and `colour` at (shift, shift) of a transparent picture.
QImage TextPicture(const QString& text, const QFont& font, const QColor& colour, int shift) {
    const QFontMetrics metrics(font);
    // The shift is added on both sides, plus 2 spare pixels: a text 100 by 20 gives 106 by 26 with
    // shift 2, and 102 by 22 with shift 0.
    QImage picture(metrics.horizontalAdvance(text) + 2 * shift + 2, metrics.height() + 2 * shift + 2,
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPoint(shift, shift + metrics.ascent()), text);
    return picture;
}

}  // namespace

// The core is borrowed, the fonts are owned. Nothing is drawn until SetDC supplies a painter, as
// the drawing methods return without one.
CDraw::CDraw(CCore* core) : m_core(core), m_fonts(new Fonts) {}

// Must stand below the definition of Fonts, because deleting an incomplete type would not run the
// destructors of its fonts and pictures.
CDraw::~CDraw() {
    delete m_fonts;
}

// Draws bands running from black towards a half-bright magenta: red and blue climb together, green
// stays 0. With `horizontal` the bands are rows stacked downwards, otherwise columns going right.
// A height of 64 gives a step of 2 and 62 bands, the last with red and blue at 122. Spans under 3
// draw no band.
void CDraw::DrawGradient(const QRect& rectangle, bool horizontal) {
    QRV_TRY {
        if (m_painter == nullptr)
            return;
        const int span = horizontal ? rectangle.height() : rectangle.width();
        if (span <= 0)
            return;
        const double step[3] = {128.0 / span, 0.0, 128.0 / span};
        double colour[3] = {0, 0, 0};
        int from = horizontal ? rectangle.top() : rectangle.left();
        for (int i = 0; i <= span - 3; ++i) {
            ++from;
            const QColor fill(static_cast<int>(colour[0]), static_cast<int>(colour[1]),
                              static_cast<int>(colour[2]));
            // Each band is two pixels thick and the next one covers its second half, so no gap
            // opens between them.
            if (horizontal)
                m_painter->fillRect(QRect(rectangle.left(), from, rectangle.width(), 2), fill);
            else
                m_painter->fillRect(QRect(from, rectangle.top(), 2, rectangle.height()), fill);
            // The sums stay fractional: a span of 400 adds 0.32 per band, which whole numbers
            // would lose entirely.
            for (int c = 0; c < 3; ++c)
                colour[c] += step[c];
        }
    }
    QRV_CATCH("CDraw::DrawGradient(CRect Rectangle, BOOL Horizontal)")
}

// Runs last in a frame so that the texts lie over the competitors. The check for empty standings
// must come before front(), which is undefined on an empty list. The front entry is the leader,
// whose laps set the distance to go: 20 laps with 5 done gives 15.
void CDraw::DrawStandings() {
    QRV_TRY {
        if (m_painter == nullptr || !m_core->m_trackLoaded || m_core->m_standings.empty())
            return;
        const int laps = m_core->m_lapCount;
        const int toGo = laps - m_core->m_standings.front()->m_laps;
        if (m_fonts->distanceLaps != laps || m_fonts->distanceToGo != toGo) {
            m_fonts->distanceLaps = laps;
            m_fonts->distanceToGo = toGo;
            m_fonts->distance =
                TextPicture(QString::asprintf("Race distance: %d laps  (%d to go)", laps, toGo),
                            m_fonts->standings, QColor(255, 255, 0), 0);
        }
        const int width = m_core->m_clientWidth;
        const int height = m_core->m_clientHeight;
        m_painter->drawImage(QPoint(5, height - 20), m_fonts->distance);
        if (m_core->m_raceFinished) {
            // The banner's picture depends on the width alone; a change of height only moves it.
            if (m_fonts->bannerWidth != width) {
                m_fonts->bannerWidth = width;
                // A font as tall as a fifth of the window, its letters narrowed to a thirtieth.
                const int tall = std::max(1, width / 5);
                m_fonts->banner.setPixelSize(tall);
                // Evaluated left to right in whole numbers: a width of 900 gives 30 * 200 / 180 =
                // 33 percent. Narrow windows can come out at 0, which Qt reads as no stretch
                // wanted, so the lower bound of 1 matters.
                m_fonts->banner.setStretch(std::clamp(width / 30 * 200 / tall, 1, 4000));
                const QString text = QStringLiteral("Race Finished");
                const QImage grey = TextPicture(text, m_fonts->banner, QColor(100, 100, 100), 2);
                const QImage blue = TextPicture(text, m_fonts->banner, QColor(0, 192, 255), 0);
                // Grey at the banner's origin, light blue 2 left and 2 down of it.
                m_fonts->bannerImage =
                    QImage(grey.width() + 2, grey.height() + 2, QImage::Format_ARGB32_Premultiplied);
                m_fonts->bannerImage.fill(Qt::transparent);
                QPainter banner(&m_fonts->bannerImage);
                // Grey first, so the light blue text covers it. The grey text starts at (2, 2)
                // through its shift, the blue one at (0, 4).
                banner.drawImage(QPoint(0, 0), grey);
                banner.drawImage(QPoint(0, 4), blue);
            }
            // Leaves the text's width plus 2, so that the grey text is centred. For a text of 500
            // the picture is 508 wide and cx is 502; in a window of 900 it goes to x = 197 and the
            // grey text starts at 199.
            const int cx = m_fonts->bannerImage.width() - 6;
            m_painter->drawImage(QPoint(width / 2 - cx / 2 - 2, height / 2 - 27), m_fonts->bannerImage);
        }
    }
    QRV_CATCH("CDraw::DrawStandings()")
}

// Draws one line across the track through the start point, at right angles to its heading; the two
// sides may differ in width. With heading 0, scale 2 and both widths 5, it runs from 10 pixels
// above the point to 10 below. The painter's pen is put back afterwards.
void CDraw::DrawStartGrid() {
    QRV_TRY {
        const CTrackPoint* start = m_core->m_startPoint;
        if (m_painter == nullptr || start == nullptr)
            return;
        const double s = m_core->m_scale;
        const double h = start->heading;
        const double left = m_core->m_startLeftWidth;
        const double right = m_core->m_startRightWidth;
        if (m_fonts->startLineWidth != static_cast<int>(2 * s)) {
            // Twice the scale, cut to a whole number: 1.7 gives 3. The pen is remade only when
            // that number changes.
            m_fonts->startLineWidth = static_cast<int>(2 * s);
            m_fonts->startLine = QPen(QColor(255, 255, 255), m_fonts->startLineWidth, Qt::SolidLine);
        }
        const QPen previousPen = m_painter->pen();
        m_painter->setPen(m_fonts->startLine);
        m_painter->drawLine(QPoint(static_cast<int>(start->x + left * s * std::sin(h)),
                                   static_cast<int>(start->y - left * s * std::cos(h))),
                            QPoint(static_cast<int>(start->x - right * s * std::sin(h)),
                                   static_cast<int>(start->y + right * s * std::cos(h))));
        m_painter->setPen(previousPen);
    }
    QRV_CATCH("CDraw::DrawStartGrid()")
}
