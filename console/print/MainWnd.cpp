/*
 * Keeps layout units, viewport pixels and printer pixels in step for the template document it
 * shows. The two scroll bars are the only store of the scroll position, in layout units; painting
 * and conversions read it back from them, and m_scale says how many units one pixel covers. A
 * paint event runs through OnDraw to NormalDraw or ZoomDraw, which lay down the background and let
 * the workspace draw over it. Changing the scale or the print factors only stores numbers, so a
 * caller follows SetScale with RecalculateScrollBars, and sets the print scale before it converts
 * rectangles for a printer.
 */
#include "console/print/MainWnd.h"

#include <QtGui/QImage>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

#include "common/ProgramContext.h"
#include "console/print/DrawObject.h"
#include "console/print/Paper.h"
#include "console/print/ResultScreen.h"
#include "console/print/TLTextServices.h"
#include "console/print/Table.h"
#include "console/print/Workspace.h"
#include "controls/QRVBufferDC.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using EScroll = CMainWndGeometry::EScroll;

// The text services exist before the workspace, which receives this window and may ask it for
// them. m_workspace is still null while the workspace's own constructor runs, so methods it could
// call back meanwhile have to allow for that.
CMainWnd::CMainWnd(CRMComm* client, CQRVInterface* look, QWidget* parent, CPrinterAccess* printers)
    : QAbstractScrollArea(parent), m_textServices(std::make_unique<CTLTextServices>()) {
    m_textServices->Clear();
    m_workspace = std::make_unique<CWorkspace>(client, this, look, printers);
    setWindowTitle(ToQString(CProgramContext::Translate("lgLabel_Resultviewer")));
    // Qt no longer clears the viewport before painting, which avoids flicker. In return each paint
    // must cover the whole exposed area, and FillArea does that before the objects are drawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, CMainWndGeometry::kScrollMaximum);
        bar->setSingleStep(1);
        // The action signal arrives before the bar takes its new value, so OnScrollAction can
        // still replace the position.
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, bar](int action) { OnScrollAction(bar, action); });
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

CMainWnd::~CMainWnd() {
    // The objects' controls are children of the viewport: the document goes while it is there.
    QRVRunOutermost(
        "CMainWnd::~CMainWnd()", [this] { m_workspace.reset(); }, ReportTo("The template window"));
    // Comes after the document is gone, because its objects write with these services until they
    // are destroyed.
    m_textServices->Terminate();
}

void CMainWnd::paintEvent(QPaintEvent* /*event*/) {
    // Nothing may leave a paint handler: a failure is reported and the window stays as it is.
    QRVRunOutermost(
        "CMainWnd::paintEvent()",
        [this] {
            QPainter painter(viewport());
            OnDraw(painter);
        },
        ReportTo("The template window"));
}

// The exact comparison is enough, since 1.0 passes through the clamp in SetScale unchanged. A
// computed scale that is only close to 1.0 is drawn by ZoomDraw.
void CMainWnd::OnDraw(QPainter& dc) {
    QRV_TRY {
        if (m_scale == 1.0)
            NormalDraw(dc);
        else
            ZoomDraw(dc);
    }
    QRV_CATCH("CMainWnd::OnDraw()")
}

void CMainWnd::FillArea(QPainter& dc, const QRect& area) const {
    dc.fillRect(area, ToQColor(kBackground));
}

// Draws only the exposed part, in layout units. With the scroll at (0, 200) and 800 x 600 pixels
// exposed at the origin, the translation turns the area into (0, 200, 800, 600). The inner block
// ends the buffer's life while the translation still holds; restoring the painter earlier would
// move the picture.
void CMainWnd::NormalDraw(QPainter& dc) {
    QRV_TRY {
        QPoint scroll = GetScroll();
        dc.save();
        dc.translate(-scroll.x(), -scroll.y());
        {
            QRect area = CQRVBufferDC::GetClipBox(dc);
            CQRVBufferDC buffer(dc, area);
            QPainter& memory = buffer.GetDC();
            FillArea(memory, area);
            m_workspace->OnDraw(&memory, area);
            if (!m_band.isEmpty()) {
                memory.save();
                memory.setPen(Qt::NoPen);
                memory.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
                // The frame is the band less the same band drawn in by one unit on each side: 100
                // x 50 leaves out the inner 98 x 48. Intersecting with the present clip keeps the
                // hatching inside the exposed area. A band at most two units wide or high has no
                // inside and is hatched whole.
                QRegion frame = QRegion(m_band).subtracted(QRegion(m_band.adjusted(1, 1, -1, -1)));
                memory.setClipRegion(frame, Qt::IntersectClip);
                memory.drawRect(m_band);
                memory.restore();
            }
        }
        dc.restore();
    }
    QRV_CATCH("CMainWnd::NormalDraw()")
}

// Redraws the whole viewport, not just the exposed part. At scale 2.0 a window of 800 x 600 pixels
// shows 1600 x 1200 units. Scaling is set before the translation, so the scroll counts in layout
// units. Rounding up covers a last partial unit: 801 pixels at 0.75 give 600.75, so 601 units are
// filled. The inner block ends the painter on the picture before the picture is copied to the
// window.
void CMainWnd::ZoomDraw(QPainter& dc) {
    QRV_TRY {
        QPoint scroll = GetScroll();
        QSize pixels = viewport()->size();
        if (pixels.isEmpty())
            return;
        // One layout unit covers 1 / scale pixels; the layout point at the scroll positions comes
        // to the window's top-left corner.
        QImage picture(pixels, QImage::Format_RGB32);
        {
            QPainter memory(&picture);
            memory.scale(1.0 / m_scale, 1.0 / m_scale);
            memory.translate(-scroll.x(), -scroll.y());
            QRect area(scroll, QSize(static_cast<int>(std::ceil(pixels.width() * m_scale)),
                                     static_cast<int>(std::ceil(pixels.height() * m_scale))));
            FillArea(memory, area);
            m_workspace->OnDraw(&memory, area);
        }
        dc.drawImage(0, 0, picture);
    }
    QRV_CATCH("CMainWnd::ZoomDraw()")
}

// Stores the scale, held within the limits, and nothing else: the bars' page steps and the picture
// follow with RecalculateScrollBars.
void CMainWnd::SetScale(double scale) {
    m_scale = std::clamp(scale, CMainWndGeometry::kMinimumScale, CMainWndGeometry::kMaximumScale);
}

void CMainWnd::RecalculateScrollBars() {
    QRV_TRY {
        horizontalScrollBar()->setRange(0, CMainWndGeometry::kScrollMaximum);
        horizontalScrollBar()->setPageStep(CMainWndGeometry::PageSize(width(), m_scale));
        verticalScrollBar()->setRange(0, CMainWndGeometry::kScrollMaximum);
        verticalScrollBar()->setPageStep(CMainWndGeometry::PageSize(height(), m_scale));
        viewport()->update();
    }
    QRV_CATCH("CMainWnd::RecalculateScrollBars()")
}

// The page steps depend on the window's size, so they are worked out anew after the base class has
// handled the event.
void CMainWnd::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RecalculateScrollBars();
}

// Qt calls this when a bar's value changes. The distances are not needed, because drawing reads
// the positions from the bars; the viewport is redrawn as a whole instead of being shifted.
void CMainWnd::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

CMainWndGeometry::SScrollBar CMainWnd::GetHorizontalBar() const {
    const QScrollBar* bar = horizontalScrollBar();
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
}

CMainWndGeometry::SScrollBar CMainWnd::GetVerticalBar() const {
    const QScrollBar* bar = verticalScrollBar();
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
}

QPoint CMainWnd::GetScroll() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The geometry rules give the new position from the bar's present state, and setValue holds it
// within the bar's range. The repaint happens at once, even when the position did not change.
void CMainWnd::OnHScroll(EScroll code, int thumb) {
    QRV_TRY {
        horizontalScrollBar()->setValue(CMainWndGeometry::Scrolled(GetHorizontalBar(), code, thumb));
        viewport()->repaint();
    }
    QRV_CATCH("CMainWnd::OnHScroll()")
}

void CMainWnd::OnVScroll(EScroll code, int thumb) {
    QRV_TRY {
        verticalScrollBar()->setValue(CMainWndGeometry::Scrolled(GetVerticalBar(), code, thumb));
        viewport()->repaint();
    }
    QRV_CATCH("CMainWnd::OnVScroll()")
}

// Treated as a thumb dropped at the new position: from 300, a delta of 120 leads to 180. From 50
// it would be -70, and the bar's range stops it at 0.
void CMainWnd::OnMouseWheel(int delta) {
    OnVScroll(EScroll::kThumbPosition, GetVerticalBar().position - delta);
}

// Only the vertical turn is used. Accepting the event keeps it from going on to the parent widget.
void CMainWnd::wheelEvent(QWheelEvent* event) {
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

void CMainWnd::OnScrollAction(QScrollBar* bar, int action) {
    // The bar's own step would stop its bottom end at the maximum; the window's rules decide.
    EScroll code = EScroll::kEnd;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = EScroll::kLineUp;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = EScroll::kLineDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = EScroll::kPageUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = EScroll::kPageDown;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = EScroll::kTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = EScroll::kBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = EScroll::kThumbTrack;
            break;
        // Leaves the position to the bar itself for an action without a scroll code.
        default:
            return;
    }
    // At this moment value() is still the old position, while sliderPosition() already holds the
    // one the bar proposes, such as the place a thumb was dragged to. Setting the slider position
    // here decides the value the bar then takes.
    CMainWndGeometry::SScrollBar state{bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
    bar->setSliderPosition(CMainWndGeometry::Scrolled(state, code, bar->sliderPosition()));
}

// Pages are added before empty ones are looked for. The signal goes out after both steps whether
// or not the count changed, so a listener must compare for itself.
void CMainWnd::CheckPages() {
    QRV_TRY {
        m_workspace->CheckForNewPage();
        m_workspace->CheckForEmptyPage();
        emit pagesChanged();
    }
    QRV_CATCH("CMainWnd::CheckPages()")
}

// For example, 2400 printable pixels over a paper 800 units wide give a factor of 3.0. A paper
// without width or height gives 0.0 instead of a division by zero. The cast keeps the fraction
// that an integer division would lose.
void CMainWnd::SetPrintScale(int printableWidth, int printableHeight) {
    QSize paper = m_workspace->GetPaper().GetScreenSize();
    m_printFactorX = paper.width() != 0 ? static_cast<double>(printableWidth) / paper.width() : 0.0;
    m_printFactorY = paper.height() != 0 ? static_cast<double>(printableHeight) / paper.height() : 0.0;
}

void CMainWnd::SetPrintScale(const QPaintDevice& printer) {
    SetPrintScale(printer.width(), printer.height());
}

QRect CMainWnd::ConvertRect(const QRect& layout) const {
    return CMainWndGeometry::ConvertRect(layout, m_workspace->GetPaper().GetOffSet(), m_printFactorX,
                                         m_printFactorY);
}

int CMainWnd::GetUseBlackHeader() const {
    return m_workspace->GetPrintJob().blackHeader;
}

// Null while the workspace is being built or destroyed, as unique_ptr's reset() clears the pointer
// before it deletes the object.
CFileServices* CMainWnd::GetFileServices() {
    return m_workspace != nullptr ? m_workspace->GetFileServices() : nullptr;
}

void CMainWnd::SetTool(int tool) {
    m_tool = tool;
}

// Goes through the shared objects and the objects of every page, not only the current one, so no
// selection stays behind on a hidden page.
void CMainWnd::RemoveAllSelItems() {
    QRV_TRY {
        if (m_workspace == nullptr)
            return;
        auto deselect = [](const CDrawObjectList& list) {
            for (const auto& object : list) {
                if (object->IsSelected())
                    object->SelectToggle(0);
            }
        };
        deselect(m_workspace->GetSharedObjects());
        for (const auto& page : m_workspace->GetPages())
            deselect(page->GetObjects());
    }
    QRV_CATCH("CMainWnd::RemoveAllSelItems()")
}

void CMainWnd::RepaintWindow() {
    viewport()->update();
}

void CMainWnd::SaveSequence() {
    m_workspace->SaveSequence();
}

// The fraction is cut toward zero: 101 units at scale 2.0 become pixel 50. The scroll is not
// subtracted here; callers do that with GetScrollPosition.
QPoint CMainWnd::LayoutToDevice(const QPoint& layout) const {
    return QPoint(static_cast<int>(layout.x() / m_scale), static_cast<int>(layout.y() / m_scale));
}

// Converts the two outer corners instead of the size, so rectangles that touch in layout units
// still touch in pixels. The far corner is x plus width, because QRect's own bottomRight() lies
// one less.
QRect CMainWnd::LayoutToDevice(const QRect& layout) const {
    QPoint topLeft = LayoutToDevice(layout.topLeft());
    QPoint bottomRight = LayoutToDevice(QPoint(layout.x() + layout.width(), layout.y() + layout.height()));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

QPoint CMainWnd::GetScrollPosition() const {
    return LayoutToDevice(GetScroll());
}

// The area is in viewport pixels with the scroll already taken off, as RemoveObject computes it.
void CMainWnd::InvalidateRect(const QRect& area) {
    viewport()->update(area);
}

// Takes the object from the current page or, failing that, from the shared objects, and destroys
// it; the caller's pointer is dead afterwards. An object found in neither place is left alone. Its
// rectangle is read before it goes, because the repaint needs it, and OnDisconnect runs while it
// is still whole. The page check comes last, when the object no longer holds a page open.
void CMainWnd::RemoveObject(CDrawObject* object) {
    QRV_TRY {
        if (object == nullptr)
            return;
        std::unique_ptr<CDrawObject> taken;
        if (CResultScreen* page = m_workspace->GetCurrentScreen())
            taken = page->RemoveItem(object);
        if (taken == nullptr) {
            CDrawObjectList& shared = m_workspace->GetSharedObjects();
            auto it = std::find_if(shared.begin(), shared.end(), [&](auto& o) { return o.get() == object; });
            if (it != shared.end()) {
                // Ownership moves out before the entry is erased; erasing first would destroy the
                // object while its rectangle is still needed.
                taken = std::move(*it);
                shared.erase(it);
            }
        }
        if (taken == nullptr)
            return;
        QRect area = LayoutToDevice(taken->GetInvalidateRect()).translated(-GetScrollPosition());
        taken->OnDisconnect();
        taken.reset();
        viewport()->update(area);
        CheckPages();
    }
    QRV_CATCH("CMainWnd::RemoveObject()")
}

// Only an original table, with copy number -1, gets a child. The workspace takes ownership and the
// caller receives a plain pointer, saved before the move empties the unique_ptr. Border, controls
// and page number are set before the copy joins the document; it is placed and measured after
// that.
CDrawObject* CMainWnd::CreateChild(CDrawObject* parent, const QPoint& at) {
    QRV_TRY {
        auto* table = dynamic_cast<CTable*>(parent);
        if (table == nullptr || table->GetCopyNumber() != -1 || table->IsCopy())
            return nullptr;
        std::unique_ptr<CTable> copy = table->CreateCopy();
        copy->SetBorder(table->GetBorder());
        copy->MakeControls();
        copy->SetPageNumber(table->GetPageNumber());
        CTable* made = copy.get();
        m_workspace->AddDrawObject(std::move(copy));
        made->PlaceAt(at);
        made->UpdateRect();
        return made;
    }
    QRV_CATCH("CMainWnd::CreateChild()")
}

QWidget* CMainWnd::GetControlParent() {
    return viewport();
}

// With no current page the answer is false and both rectangles keep what the caller put in them.
bool CMainWnd::GetPageBands(QRect& header, QRect& footer) const {
    CResultScreen* page = m_workspace != nullptr ? m_workspace->GetCurrentScreen() : nullptr;
    if (page == nullptr)
        return false;
    header = page->GetHeaderBand();
    footer = page->GetFooterBand();
    return true;
}
