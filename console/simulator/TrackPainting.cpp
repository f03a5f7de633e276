#include "console/simulator/TrackPainting.h"

#include <string>

#include <QtCore/QFile>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QPolygon>
#include <QtGui/QTransform>

#include "console/simulator/DataTransfer.h"
#include "console/simulator/TrackModel.h"
#include "kernel/QRVException.h"

namespace {

QColor ColourOf(DWORD colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The label of one drawn loop, rebuilt only when its text or size changes.
struct SLoopLabel {
    int id = 0;
    int channel = 0;
    int fontHeight = 0;
    int ascent = 0;
    bool made = false;
    QString text;
    QFont font;
    QPen pen;
};

struct STrackPaintTools {
    QPen edgePen{QColor(255, 255, 255), 1, Qt::SolidLine};
    QBrush sectionBrush{QColor(60, 60, 60), Qt::SolidPattern};
    QPen sectionPen{QColor(60, 60, 60), 1, Qt::SolidLine};
    QPolygon polygon;  // sized for the longest section, refilled per section
    SLoopLabel labels[2];
    QPen loopPens[2];
    DWORD loopColours[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};

    STrackPaintTools() {
        polygon.reserve(2 * 255 + 2);
        for (SLoopLabel& label : labels)
            label.font = QFont(QStringLiteral("Arial"));
    }
};

void DeleteTools(void* tools) {
    delete static_cast<STrackPaintTools*>(tools);
}

void FillPolygon(QPolygon& polygon, const std::vector<STrackPixel>& pixels) {
    polygon.resize(static_cast<qsizetype>(pixels.size()));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        polygon[static_cast<qsizetype>(i)] = QPoint(pixels[i].x, pixels[i].y);
}

void DrawSection(QPainter& painter, STrackPaintTools& tools, const CTrackSection& section) {
    if (!section.m_visible)
        return;
    painter.setBrush(tools.sectionBrush);
    painter.setPen(tools.sectionPen);
    FillPolygon(tools.polygon, section.m_outline);
    painter.drawPolygon(tools.polygon);
    painter.setPen(tools.edgePen);
    FillPolygon(tools.polygon, section.m_leftEdge);
    painter.drawPolyline(tools.polygon);
    FillPolygon(tools.polygon, section.m_rightEdge);
    painter.drawPolyline(tools.polygon);
}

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

    if (loop.m_core->m_scale < 0.3)
        return;
    SLoopLabel& label = tools.labels[slot];
    if (!label.made || label.id != loop.m_id || label.channel != loop.m_channel) {
        label.text = QString::asprintf(" %d (%d)", loop.m_id, loop.m_channel);
        label.id = loop.m_id;
        label.channel = loop.m_channel;
        label.pen = QPen(ColourOf(loop.m_colour));
        label.made = true;
    }
    if (label.fontHeight != loop.m_fontHeight) {
        label.fontHeight = loop.m_fontHeight;
        label.font.setPixelSize(loop.m_fontHeight);
        label.ascent = QFontMetrics(label.font).ascent();
    }
    const QFont previousFont = painter.font();
    const QTransform previousTransform = painter.transform();
    painter.setFont(label.font);
    painter.setPen(label.pen);
    // The text hangs from its top left corner at the label position; the angle counts
    // counter-clockwise on screen, the painter turns clockwise.
    QTransform turned = previousTransform;
    turned.translate(loop.m_labelPosition.x, loop.m_labelPosition.y);
    turned.rotate(-loop.m_fontEscapement / 10.0);
    painter.setTransform(turned);
    painter.drawText(QPointF(0, label.ascent), label.text);
    painter.setTransform(previousTransform);
    painter.setFont(previousFont);
}

}  // namespace

void CCore::Draw(QPainter* painter) {
    QRV_TRY {
        if (m_paintTools == nullptr)
            m_paintTools = std::unique_ptr<void, void (*)(void*)>(new STrackPaintTools, &DeleteTools);
        auto& tools = *static_cast<STrackPaintTools*>(m_paintTools.get());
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
        m_penHeading = m_startHeading;
        m_penX = m_originX;
        m_penY = m_originY;
    }
    QRV_CATCH("CCore::Draw(QPainter* painter)")
}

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
