/*
 * Turns mouse input on the bar into pane sizes and paints the bar. A release on the handle reaches
 * OnBarReleased, which either has the state object work out new sizes for setSizes or ends the
 * collapse. LoadSettings and SaveSettings carry the same state from and to the profile. Painting,
 * the hover cursor and the click test all take their positions from GetGripLayout, so a change
 * there moves the three together.
 */
#include "controls/QRVSplitterWnd.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

#include "controls/Profile.h"
#include "kernel/QRVException.h"

// ---- CQRVSplitterState ----

CQRVSplitterState::Sizes CQRVSplitterState::ToggleCollapse(const Sizes& current) {
    const int total = current.pane0 + current.pane1;
    int size = 0;
    // -1 means not collapsed. With panes of 150 and 450 and the default side, the first call
    // stores 150 and returns 0 and 600; the second returns 150 and 450 and clears the mark.
    if (m_restorePosition == -1) {
        if (current.pane0 > kCollapsedLimit) {
            m_restorePosition = current.pane0;
            size = m_collapseSide ? 0 : total;
        } else {
            // Nothing is stored here: pane 0 is merely opened, so the splitter still counts as
            // uncollapsed. A pane of 6 pixels opens to 200 by default.
            size = m_expandedSize;
        }
    } else {
        size = m_restorePosition;
        m_restorePosition = -1;
    }
    return {size, std::max(total - size, 0)};
}

CQRVSplitterState::Sizes CQRVSplitterState::Load(int collapsed, int position, int total) {
    if (!collapsed) {
        m_restorePosition = -1;
        return {position, std::max(total - position, 0)};
    }
    // The position becomes the size to come back to, while the result describes the collapsed
    // panes. Position 150 with a total of 0 gives a room of 150, so side 1 returns 0 and 150.
    m_restorePosition = position;
    // A splitter without a size yet still needs some room for the pane that stays.
    const int room = std::max(total, std::max(position, 1));
    return m_collapseSide ? Sizes{0, room} : Sizes{room, 0};
}

// While collapsed, pane 0's present size says nothing about the one to restore, so the stored size
// is saved instead.
CQRVSplitterState::Saved CQRVSplitterState::Save(int pane0) const {
    if (IsCollapsed())
        return {1, m_restorePosition};
    return {0, pane0};
}

// ---- CQRVSplitterHandle ----

CQRVSplitterHandle::CQRVSplitterHandle(Qt::Orientation orientation, CQRVSplitterWnd* parent)
    : QSplitterHandle(orientation, parent), m_splitter(parent) {
    // Without tracking, Qt reports moves only while a button is held, and the cursor could not
    // change on mere hovering.
    setMouseTracking(true);
}

void CQRVSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_splitter->OnDrawSplitter(painter, rect());
}

void CQRVSplitterHandle::mousePressEvent(QMouseEvent* event) {
    if (m_splitter->IsActive())
        QSplitterHandle::mousePressEvent(event);
}

void CQRVSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        const QRect grip =
            CQRVSplitterWnd::GetGripLayout(rect(), m_splitter->GetState().GetCollapseSide()).grip;
        const bool overGrip = m_splitter->IsActive() && grip.contains(event->position().toPoint());
        if (overGrip && m_splitter->GetGripCursor())
            setCursor(*m_splitter->GetGripCursor());
        else
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    if (m_splitter->IsActive())
        QSplitterHandle::mouseMoveEvent(event);
}

void CQRVSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_splitter->IsActive())
        return;
    // Qt's handle finishes the drag first, so OnBarReleased reads the final sizes and the drag
    // cannot overwrite the sizes it sets.
    QSplitterHandle::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_splitter->OnBarReleased(event->position().toPoint());
}

// ---- CQRVSplitterWnd ----

CQRVSplitterWnd::CQRVSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), m_barColour(GetSysColor(QPalette::Button)) {
    setHandleWidth(kBarWidth);
    // Lets setSizes shrink a pane to 0 despite the minimum size that LoadSettings gives pane 0;
    // otherwise the pane would stop at that minimum.
    setChildrenCollapsible(true);
    setFrameShape(QFrame::NoFrame);
}

CQRVSplitterWnd::~CQRVSplitterWnd() = default;

QSplitterHandle* CQRVSplitterWnd::createHandle() {
    return new CQRVSplitterHandle(orientation(), this);
}

CQRVSplitterHandle* CQRVSplitterWnd::GetBar() const {
    // Qt makes one handle per widget and keeps the one at index 0 hidden, so the bar between two
    // panes is handle 1. The cast relies on createHandle making every handle.
    return count() > 1 ? static_cast<CQRVSplitterHandle*>(handle(1)) : nullptr;
}

void CQRVSplitterWnd::SetCollapseSide(int side) {
    m_state.SetCollapseSide(side);
    if (CQRVSplitterHandle* bar = GetBar())
        bar->update();
}

void CQRVSplitterWnd::SetBarColor(COLORREF colour) {
    m_barColour = colour;
    if (CQRVSplitterHandle* bar = GetBar())
        bar->update();
}

void CQRVSplitterWnd::SetActive(bool active) {
    m_active = active;
    if (CQRVSplitterHandle* bar = GetBar())
        bar->update();
}

void CQRVSplitterWnd::ToggleCollapse() {
    QRV_TRY {
        const QList<int> current = sizes();
        if (current.size() < 2)
            return;
        const CQRVSplitterState::Sizes next = m_state.ToggleCollapse({current[0], current[1]});
        setSizes({next.pane0, next.pane1});
    }
    QRV_CATCH("CQRVSplitterWnd::ToggleCollapse()")
}

void CQRVSplitterWnd::OnBarReleased(const QPoint& atBar) {
    QRV_TRY {
        const CQRVSplitterHandle* bar = GetBar();
        if (bar && GetGripLayout(bar->rect(), m_state.GetCollapseSide()).grip.contains(atBar))
            ToggleCollapse();
        else
            m_state.EndCollapse();
    }
    QRV_CATCH("CQRVSplitterWnd::OnLButtonUp()")
}

// Call it after both panes are added, since with fewer it returns before reading anything. The
// minimum size applies to pane 0 only, along the split direction.
void CQRVSplitterWnd::LoadSettings(const std::string& section, const std::string& key, int defaultPosition,
                                   int minimumSize) {
    QRV_TRY {
        const CProfile* profile = CProfile::GetProgramProfile();
        if (!profile || count() < 2)
            return;
        const int collapsed = profile->GetProfileInt(section, key + "Collapsed", 0);
        const int position = profile->GetProfileInt(section, key, defaultPosition);
        if (QWidget* pane = widget(0)) {
            if (orientation() == Qt::Horizontal)
                pane->setMinimumWidth(minimumSize);
            else
                pane->setMinimumHeight(minimumSize);
        }
        const QList<int> current = sizes();
        const int total = current.size() >= 2 ? current[0] + current[1] : 0;
        const CQRVSplitterState::Sizes next = m_state.Load(collapsed, position, total);
        setSizes({next.pane0, next.pane1});
    }
    QRV_CATCH("CQRVSplitterWnd::LoadSettings()")
}

void CQRVSplitterWnd::SaveSettings(const std::string& section, const std::string& key) {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (!profile)
            return;
        const QList<int> current = sizes();
        const CQRVSplitterState::Saved saved = m_state.Save(current.isEmpty() ? 0 : current[0]);
        profile->WriteProfileInt(section, key + "Collapsed", saved.collapsed);
        profile->WriteProfileInt(section, key, saved.position);
    }
    QRV_CATCH("CQRVSplitterWnd::SaveSettings()")
}

namespace {

// (left, top, right, bottom) with right and bottom exclusive.
QRect Rect(int l, int t, int r, int b) {
    // A QRect built from two points includes both, hence the minus 1: Rect(0, 174, 8, 219) is 8
    // wide and 45 high.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

}  // namespace

CQRVSplitterWnd::GripLayout CQRVSplitterWnd::GetGripLayout(const QRect& bar, int collapseSide) {
    // The framed bar shrinks by a pixel on every side.
    const int l = bar.left() + 1;
    const int t = bar.top() + 1;
    const int r = bar.left() + bar.width() - 1;
    const int b = bar.top() + bar.height() - 1;
    GripLayout layout;
    // An upright bar is narrower than it is high. For 8 by 400 at the origin, y is (399 - 1 - 50)
    // / 2 = 174: the grip covers rows 174 to 218 over the full width, the arrows start at rows 174
    // and 214, and the dots fill columns 2 to 6 of rows 185 to 211.
    if (bar.width() < bar.height()) {
        const int y = ((b - t) - 50) / 2;
        layout.direction = collapseSide ? Left : Right;
        layout.grip = Rect(l - 1, y, r + 1, y + 45);
        layout.triangles[0] = QPoint(l + 2, y);
        layout.dots = Rect(l + 1, t + y + 10, r, t + y + 37);
        layout.triangles[1] = QPoint(l + 2, y + 40);
    } else {
        const int x = ((r - l) - 50) / 2;
        layout.direction = collapseSide ? Up : Down;
        layout.grip = Rect(x, t - 1, x + 45, b + 1);
        layout.triangles[0] = QPoint(x, t + 2);
        layout.dots = Rect(l + x + 10, t + 1, l + x + 37, b);
        layout.triangles[1] = QPoint(x + 40, t + 2);
    }
    return layout;
}

CQRVSplitterWnd::Triangle CQRVSplitterWnd::GetTriangle(Direction direction, int x, int y) {
    switch (direction) {
        case Left:
            return {{QPoint(x, y + 4), QPoint(x + 4, y), QPoint(x + 4, y + 8)},
                    QPoint(x, y + 4),
                    QPoint(x + 4, y)};
        case Right:
            return {
                {QPoint(x, y), QPoint(x + 4, y + 4), QPoint(x, y + 8)}, QPoint(x, y), QPoint(x + 4, y + 4)};
        case Up:
            return {{QPoint(x, y + 4), QPoint(x + 4, y), QPoint(x + 8, y + 4)},
                    QPoint(x, y + 4),
                    QPoint(x + 4, y)};
        case Down:
            break;
    }
    return {{QPoint(x, y), QPoint(x + 8, y), QPoint(x + 4, y + 4)}, QPoint(x, y), QPoint(x, y + 4)};
}

std::vector<CQRVSplitterWnd::Dot> CQRVSplitterWnd::GetPoints(int left, int top, int right, int bottom) {
    std::vector<Dot> dots;
    const int width = right - left;
    int x = left;
    int y = top;
    // Rows of light and dark pairs every 3 pixels, each row starting one column over.
    while (y + 1 < bottom) {
        // The dark dot sits one right of and one below the light one, so x + 1 and y + 1 must lie
        // inside the exclusive limits. Pairs follow 3 columns apart.
        while (x + 1 < right) {
            dots.push_back({QPoint(x, y), RGB(240, 240, 242)});
            ++x;
            ++y;
            dots.push_back({QPoint(x, y), RGB(128, 128, 128)});
            x += 2;
            --y;
        }
        // Goes back by the width, or one less when it is odd. Between 2 and 7 the rows start at 2,
        // 4, 3 and then 2 again. With an odd width, as the dotted field has on the 8-pixel bar, no
        // row starts left of the field.
        x += width % 2 - width;
        y += 3;
    }
    return dots;
}

void CQRVSplitterWnd::DrawTriangle(QPainter& dc, Direction direction, int x, int y) {
    const Triangle triangle = GetTriangle(direction, x, y);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(ToQColor(GetSysColor(QPalette::Dark)), 1));
    dc.setBrush(QColor(80, 80, 80));
    dc.drawPolygon(triangle.corners, 3);
    // The end point is left out, as a line of one pixel ends before its last point.
    const QPoint step(triangle.lightTo.x() > triangle.lightFrom.x() ? 1 : 0,
                      triangle.lightTo.y() > triangle.lightFrom.y()   ? 1
                      : triangle.lightTo.y() < triangle.lightFrom.y() ? -1
                                                                      : 0);
    dc.setPen(QPen(ToQColor(GetSysColor(QPalette::Light)), 1));
    // Qt paints both ends of a line, so the end is pulled back one step: from (3, 178) to (7, 174)
    // the step is (1, -1) and the last pixel is (6, 175).
    dc.drawLine(triangle.lightFrom, triangle.lightTo - step);
    dc.restore();
}

void CQRVSplitterWnd::DrawPoints(QPainter& dc, int left, int top, int right, int bottom) {
    for (const Dot& dot : GetPoints(left, top, right, bottom))
        dc.fillRect(QRect(dot.at, QSize(1, 1)), ToQColor(dot.colour));
}

void CQRVSplitterWnd::OnDrawSplitter(QPainter& dc, const QRect& bar) const {
    if (!m_active) {
        dc.fillRect(bar, ToQColor(m_barColour));
        return;
    }
    const QColor light = ToQColor(GetSysColor(QPalette::Light));
    const QColor shadow = ToQColor(GetSysColor(QPalette::Dark));
    dc.fillRect(QRect(bar.topLeft(), QSize(bar.width(), 1)), light);
    dc.fillRect(QRect(bar.topLeft(), QSize(1, bar.height())), light);
    // The shadow comes after the light lines and so takes the top right and bottom left corners.
    dc.fillRect(QRect(QPoint(bar.right(), bar.top()), QSize(1, bar.height())), shadow);
    dc.fillRect(QRect(QPoint(bar.left(), bar.bottom()), QSize(bar.width(), 1)), shadow);
    dc.fillRect(bar.adjusted(1, 1, -1, -1), ToQColor(m_barColour));

    const GripLayout layout = GetGripLayout(bar, m_state.GetCollapseSide());
    DrawTriangle(dc, layout.direction, layout.triangles[0].x(), layout.triangles[0].y());
    const QRect& dots = layout.dots;
    // Left plus width gives the exclusive limit that GetPoints expects; QRect::right() would be
    // one short.
    DrawPoints(dc, dots.left(), dots.top(), dots.left() + dots.width(), dots.top() + dots.height());
    DrawTriangle(dc, layout.direction, layout.triangles[1].x(), layout.triangles[1].y());
}
